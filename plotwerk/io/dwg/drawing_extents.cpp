#include "plotwerk/io/dwg/drawing_extents.hpp"

#include <array>
#include <cmath>

#include "plotwerk/entity_in_order.hpp"

namespace plotwerk::io::dwg {

namespace {

// nan_min and nan_max without a call for the usual operands: of two numbers
// the smaller (larger), the second when they compare equal, as the
// library's fmin and fmax give; a NaN goes to the library.
double extent_min(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) [[unlikely]]
        return nan_min(a, b);
    return a < b ? a : b;
}
double extent_max(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) [[unlikely]]
        return nan_max(a, b);
    return a > b ? a : b;
}

void grow(std::optional<BoundingBox3D>& box, const BoundingBox3D& b) {
    if (!box) {
        box = b;
        return;
    }
    box->min = {extent_min(box->min.x, b.min.x), extent_min(box->min.y, b.min.y), extent_min(box->min.z, b.min.z)};
    box->max = {extent_max(box->max.x, b.max.x), extent_max(box->max.y, b.max.y), extent_max(box->max.z, b.max.z)};
}

// A box that holds something: finite and ordered.
bool measurable(const BoundingBox3D& b) {
    for (double v : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z})
        if (!std::isfinite(v)) return false;
    return b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z;
}

// Kinds that stand for no geometry of a block: its delimiters, the end of
// a run of sub-records, records the drawing keeps unread, and attribute
// definitions, whose inserts show attributes of their own instead.
bool adds_nothing(const EntityType& e) {
    return e.get_if<BlockEnd>() || e.get_if<Seqend>() || e.get_if<UnknownEntity>() ||
           e.get_if<AttributeDefinition>();
}

}  // namespace

void DrawingExtents::add(const EntityType& entity) {
    if (const Insert* insert = entity.get_if<Insert>()) {
        if (const auto placed = placed_contents(*insert, 0)) grow(box_, *placed);
        return;
    }
    grow(box_, entity.bounding_box());
}

std::optional<BoundingBox3D> DrawingExtents::contents_of(const BlockRecord& block, int depth) {
    if (auto it = blocks_.find(&block); it != blocks_.end())
        return it->second.measuring ? std::nullopt : it->second.box;
    blocks_.try_emplace(&block);
    std::optional<BoundingBox3D> box;
    Vector3 base = block.base_point;
    if (!block.is_xref && !block.is_overlay) {
        std::size_t hint = 0;
        for (const Handle h : block.entity_handles) {
            const EntityType* e = entity_in_order(*document_, h, hint);
            if (!e) continue;
            if (const Block* b = e->get_if<Block>()) {
                base = b->base_point;  // the base point the block is written with
                continue;
            }
            if (adds_nothing(*e)) continue;
            if (const Insert* insert = e->get_if<Insert>()) {
                if (const auto placed = placed_contents(*insert, depth + 1)) grow(box, *placed);
                continue;
            }
            grow(box, e->bounding_box());
        }
    }
    if (box && measurable(*box)) {
        box->min = box->min - base;
        box->max = box->max - base;
    } else {
        box.reset();
    }
    // Measuring may have added blocks (and moved this one's slot).
    Contents& slot = blocks_.find(&block)->second;
    slot.measuring = false;
    slot.box = box;
    return box;
}

std::optional<BoundingBox3D> DrawingExtents::placed_contents(const Insert& insert, int depth) {
    if (depth > kMaxNesting) return std::nullopt;
    const BlockRecord* block = document_->block_records.get(insert.block_name);
    if (!block) return std::nullopt;
    const std::optional<BoundingBox3D> inner = contents_of(*block, depth);
    if (!inner) return std::nullopt;
    // Most inserts are not rotated: cos and sin of a zero angle are 1 and
    // the angle itself (of its sign), exactly.
    const double r = insert.rotation;
    const double c = r == 0 ? 1.0 : std::cos(r), s = r == 0 ? r : std::sin(r);
    const Vector3 n = insert.normal;
    const bool world_plane = n.x == 0 && n.y == 0 && n.z == 1;
    const Matrix3 axes = world_plane ? Matrix3{} : Matrix3::arbitrary_axis(n);
    const Vector3 at = insert.insertion_point;
    // The cells of a multiple insert are offset along the rotated axes,
    // unscaled; the corner cells hold the extremes of them all.
    const double last_column = insert.column_count > 1 ? (insert.column_count - 1) * insert.column_spacing : 0;
    const double last_row = insert.row_count > 1 ? (insert.row_count - 1) * insert.row_spacing : 0;
    std::optional<BoundingBox3D> out;
    for (const double dx : {0.0, last_column})
        for (const double dy : {0.0, last_row})
            for (const double x : {inner->min.x, inner->max.x})
                for (const double y : {inner->min.y, inner->max.y})
                    for (const double z : {inner->min.z, inner->max.z}) {
                        const double u = x * insert.x_scale + dx, v = y * insert.y_scale + dy;
                        const Vector3 ocs{at.x + u * c - v * s, at.y + u * s + v * c, at.z + z * insert.z_scale};
                        const Vector3 p = world_plane ? ocs : axes * ocs;
                        grow(out, {p, p});
                    }
    if (!measurable(*out)) return std::nullopt;
    return out;
}

}  // namespace plotwerk::io::dwg
