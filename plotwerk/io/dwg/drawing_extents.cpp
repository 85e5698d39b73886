#include "plotwerk/io/dwg/drawing_extents.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/entity_in_order.hpp"
#include "plotwerk/io/dwg/mtext_extent.hpp"
#include "plotwerk/reference_blocks.hpp"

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

// Kinds that stand for no geometry: the end of a block or of a run of
// sub-records, records the drawing keeps unread, and lines without end,
// which reach as far as one zooms.
bool stands_for_nothing(const EntityType& e) {
    return e.get_if<BlockEnd>() || e.get_if<Seqend>() || e.get_if<UnknownEntity>() || e.get_if<Ray>() ||
           e.get_if<XLine>();
}

// Within a block attribute definitions add nothing either: the block's
// inserts show attributes of their own instead.
bool adds_nothing_to_block(const EntityType& e) { return stands_for_nothing(e) || e.get_if<AttributeDefinition>(); }

double style_width_factor(const CadDocument& document, const std::string& style) {
    const TextStyle* s = document.text_styles.get(style);
    return s ? s->width_factor : 1.0;
}

// An attribute's line of text, or the box of its multi-line text.
BoundingBox3D attribute_extent(const CadDocument& document, const AttributeEntity& a) {
    if (a.is_multiline && a.mtext.allocated()) {
        MText m;
        apply_attribute_mtext(a.mtext.get(), m);
        if (!(m.height > 0)) m.height = a.height;
        return mtext_extent(m, style_width_factor(document, m.style));
    }
    // The line's box turned by its rotation about its start, in its plane.
    const Vector3 p = a.insertion_point;
    const double w = a.estimated_width(), h = a.height, r = a.rotation;
    const double c = r == 0 ? 1.0 : std::cos(r), s = r == 0 ? r : std::sin(r);
    BoundingBox3D box{p, p};
    for (const double u : {0.0, w})
        for (const double v : {0.0, h}) box.extend(Vector3{p.x + u * c - v * s, p.y + u * s + v * c, p.z});
    return BoundingBox3D::ocs_to_wcs(box, a.normal);
}

// Whether a table's rows run up from its insertion point: as its own
// cell style marks it (the property word says it is given, the override
// word that it runs upward), else as its override of the older form, else
// as its table style.
bool flows_upward(const CadDocument& document, const TableEntity& t) {
    if (t.table_style && !t.table_style->legacy && (t.table_style->property_flags & kFlowUpwardProperty))
        return (t.table_style->property_override_flags & kFlowUpwardProperty) != 0;
    if (t.legacy_override && (t.legacy_override->flags & 0x4))
        return t.legacy_override->flow_direction.value_or(0) != 0;
    const ObjectType* style = t.style_handle ? document.objects.find(*t.style_handle) : nullptr;
    const TableStyle* s = style ? style->get_if<TableStyle>() : nullptr;
    return s && s->flow_direction == 1;
}

// A table's box in its flow direction: the entity's box has its rows run
// down from the insertion point; rows that run up reach as far the other
// way, so the box moves back by their height along the downward axis.
BoundingBox3D table_extent(const CadDocument& document, const TableEntity& t, const BoundingBox3D& downward) {
    if (!flows_upward(document, t)) return downward;
    double h = 0;
    for (const TableRow& row : t.rows) h += row.height;
    const Vector3 x = t.direction.length() > 1e-12 ? t.direction.normalized() : Vector3{1, 0, 0};
    const Vector3 n = t.normal.length() > 1e-12 ? t.normal.normalized() : Vector3{0, 0, 1};
    Vector3 down = x.cross(n);
    down = down.length() > 1e-12 ? down.normalized() : Vector3{0, -1, 0};
    return {downward.min - down * h, downward.max - down * h};
}

}  // namespace

struct DrawingExtents::Placement {
    Vector3 at;
    double x_scale = 1, y_scale = 1, z_scale = 1;
    double rotation = 0;
    Vector3 normal{0, 0, 1};
    std::uint16_t columns = 1, rows = 1;
    double column_spacing = 0, row_spacing = 0;

    static Placement of(const Insert& i) {
        return {.at = i.insertion_point,
                .x_scale = i.x_scale,
                .y_scale = i.y_scale,
                .z_scale = i.z_scale,
                .rotation = i.rotation,
                .normal = i.normal,
                .columns = i.column_count,
                .rows = i.row_count,
                .column_spacing = i.column_spacing,
                .row_spacing = i.row_spacing};
    }
    // A dimension's block is inserted as the dimension gives it.
    static Placement of(const DimensionBase& d) {
        return {.at = d.clone_insertion_point,
                .x_scale = d.insertion_scale[0],
                .y_scale = d.insertion_scale[1],
                .z_scale = d.insertion_scale[2],
                .rotation = d.insertion_rotation,
                .normal = d.normal};
    }
    // Where a box of the block's coordinates goes.
    std::optional<BoundingBox3D> place(const BoundingBox3D& inner) const;
};

void DrawingExtents::Measured::take(const Measured& inner) {
    if (inner.box) grow(box, *inner.box);
    levels = std::max(levels, inner.levels);
    cut = cut || inner.cut;
}

void DrawingExtents::add(const EntityType& entity) {
    if (stands_for_nothing(entity)) return;
    Measured m;
    measure(entity, 0, m);
    if (m.box) grow(box_, *m.box);
}

void DrawingExtents::measure(const EntityType& e, int depth, Measured& into) {
    if (const Insert* insert = e.get_if<Insert>()) {
        into.take(placed_contents(insert->block_name, Placement::of(*insert), depth));
        // Attributes stand where the insert put them, in the coordinates
        // the insert itself is in.
        for (const AttributeEntity& a : insert->attributes)
            if (!a.flags.invisible) grow(into.box, attribute_extent(*document_, a));
        return;
    }
    if (const Dimension* dim = e.get_if<Dimension>()) {
        grow(into.box, e.bounding_box());
        into.take(placed_contents(dim->base().block_name, Placement::of(dim->base()), depth));
        return;
    }
    if (const MText* text = e.get_if<MText>()) {
        grow(into.box, mtext_extent(*text, style_width_factor(*document_, text->style)));
        return;
    }
    if (const TableEntity* table = e.get_if<TableEntity>()) {
        grow(into.box, table_extent(*document_, *table, e.bounding_box()));
        return;
    }
    const BoundingBox3D box = e.bounding_box();
    // The zero box of a record of a class whose geometry is not kept (a
    // proxy, a camera) says only that there is nothing to measure.
    if (e.get_if<ExtendedEntity>() && box == BoundingBox3D{}) return;
    grow(into.box, box);
}

DrawingExtents::Measured DrawingExtents::contents_of(const BlockRecord& block, int depth) {
    if (!blocks_[&block].placed) find_knots(block);
    BlockState& state = blocks_.find(&block)->second;
    // A block met while it is still being measured adds nothing to that
    // measurement.
    if (state.measuring) return {};
    const Opened opened{&block, open_members(state)};
    if (auto it = whole_.find(opened); it != whole_.end() && depth + it->second.levels <= kMaxNesting)
        return it->second;
    const std::pair<Opened, int> at_depth{opened, depth};
    if (auto it = cut_.find(at_depth); it != cut_.end()) return {it->second, 0, true};
    state.measuring = true;
    const bool unfollowed = state.knot >= 0 && !knots_[static_cast<std::size_t>(state.knot)].followed;
    const std::int32_t around = std::exchange(within_knot_, unfollowed ? state.knot : -1);
    Measured m = measure_contents(block, depth);
    within_knot_ = around;
    // Measuring may have added blocks (and moved this one's state).
    blocks_.find(&block)->second.measuring = false;
    if (m.cut) cut_.try_emplace(at_depth, m.box);
    else whole_.insert_or_assign(opened, m);
    return m;
}

DrawingExtents::Measured DrawingExtents::measure_contents(const BlockRecord& block, int depth) {
    Measured m;
    Vector3 base = block.base_point;
    if (!is_reference_block(block)) {
        std::size_t hint = 0;
        for (const Handle h : block.entity_handles) {
            const EntityType* e = entity_in_order(*document_, h, hint);
            if (!e) continue;
            if (const Block* b = e->get_if<Block>()) {
                base = b->base_point;  // the base point the block is written with
                continue;
            }
            if (!adds_nothing_to_block(*e)) measure(*e, depth + 1, m);
        }
    }
    if (m.box && measurable(*m.box)) {
        m.box->min = m.box->min - base;
        m.box->max = m.box->max - base;
    } else {
        m.box.reset();
    }
    return m;
}

std::uint32_t DrawingExtents::open_members(const BlockState& state) const {
    if (state.knot < 0) return 0;
    const Knot& knot = knots_[static_cast<std::size_t>(state.knot)];
    if (!knot.followed) return 0;
    std::uint32_t open = 0;
    for (std::size_t i = 0; i < knot.members.size(); ++i)
        if (blocks_.find(knot.members[i])->second.measuring) open |= std::uint32_t{1} << i;
    return open;
}

std::vector<const BlockRecord*> DrawingExtents::inserted_blocks(const BlockRecord& block) const {
    std::vector<const BlockRecord*> out;
    if (is_reference_block(block)) return out;  // its contents are not measured
    std::size_t hint = 0;
    for (const Handle h : block.entity_handles) {
        const EntityType* e = entity_in_order(*document_, h, hint);
        const std::string* name = nullptr;
        if (const Insert* insert = e ? e->get_if<Insert>() : nullptr) name = &insert->block_name;
        else if (const Dimension* dim = e ? e->get_if<Dimension>() : nullptr) name = &dim->base().block_name;
        if (const BlockRecord* b = name ? document_->block_records.get(*name) : nullptr) out.push_back(b);
    }
    return out;
}

void DrawingExtents::find_knots(const BlockRecord& from) {
    // Tarjan's strongly connected components over the blocks not yet
    // placed, without recursion: a knot is a component of more than one
    // block, or one block that inserts itself. Blocks placed before are
    // in no component with these (a component is found whole).
    struct Visit {
        const BlockRecord* block;
        std::vector<const BlockRecord*> next;
        std::size_t at = 0;
        bool itself = false;  // the block inserts itself
    };
    struct Order {
        std::size_t index, low;
        bool on_stack;
    };
    absl::flat_hash_map<const BlockRecord*, Order> order;
    std::vector<const BlockRecord*> stack;
    std::vector<Visit> visits;
    const auto enter = [&](const BlockRecord& b) {
        order.emplace(&b, Order{order.size(), order.size(), true});
        stack.push_back(&b);
        visits.push_back({&b, inserted_blocks(b)});
    };
    enter(from);
    while (!visits.empty()) {
        Visit& v = visits.back();
        Order& o = order.find(v.block)->second;
        if (v.at < v.next.size()) {
            const BlockRecord* w = v.next[v.at++];
            v.itself = v.itself || w == v.block;
            if (blocks_[w].placed) continue;
            if (auto it = order.find(w); it == order.end()) enter(*w);
            else if (it->second.on_stack) o.low = std::min(o.low, it->second.index);
            continue;
        }
        if (o.low == o.index) {
            // The component is the stack from this block up (found from the
            // top: the stack may be long, the component short).
            std::size_t first = stack.size() - 1;
            while (stack[first] != v.block) --first;
            const bool knot = stack.size() - first > 1 || v.itself;
            Knot k;
            k.followed = stack.size() - first <= kMaxKnotFollowed;
            for (std::size_t i = first; i < stack.size(); ++i) {
                order.find(stack[i])->second.on_stack = false;
                BlockState& state = blocks_[stack[i]];
                state.placed = true;
                if (!knot) continue;
                state.knot = static_cast<std::int32_t>(knots_.size());
                k.members.push_back(stack[i]);
            }
            stack.resize(first);
            if (knot) knots_.push_back(std::move(k));
        }
        const std::size_t low = o.low;
        visits.pop_back();
        if (!visits.empty()) {
            Order& parent = order.find(visits.back().block)->second;
            parent.low = std::min(parent.low, low);
        }
    }
}

DrawingExtents::Measured DrawingExtents::placed_contents(const std::string& block_name, const Placement& placement,
                                                         int depth) {
    const BlockRecord* block = document_->block_records.get(block_name);
    if (!block) return {};
    // In a knot too large to follow, a member's inserts of the others add
    // nothing.
    if (within_knot_ >= 0) {
        auto it = blocks_.find(block);
        if (it != blocks_.end() && it->second.knot == within_knot_) return {};
    }
    if (depth > kMaxNesting) return {std::nullopt, 0, true};
    const Measured inner = contents_of(*block, depth);
    Measured out{std::nullopt, inner.levels + 1, inner.cut};
    if (inner.box) out.box = placement.place(*inner.box);
    return out;
}

std::optional<BoundingBox3D> DrawingExtents::Placement::place(const BoundingBox3D& inner) const {
    // Most inserts are not rotated: cos and sin of a zero angle are 1 and
    // the angle itself (of its sign), exactly.
    const double r = rotation;
    const double c = r == 0 ? 1.0 : std::cos(r), s = r == 0 ? r : std::sin(r);
    const Vector3 n = normal;
    const bool world_plane = n.x == 0 && n.y == 0 && n.z == 1;
    const Matrix3 axes = world_plane ? Matrix3{} : Matrix3::arbitrary_axis(n);
    // The cells of a multiple insert are offset along the rotated axes,
    // unscaled; the corner cells hold the extremes of them all.
    const double last_column = columns > 1 ? (columns - 1) * column_spacing : 0;
    const double last_row = rows > 1 ? (rows - 1) * row_spacing : 0;
    std::optional<BoundingBox3D> out;
    for (const double dx : {0.0, last_column})
        for (const double dy : {0.0, last_row})
            for (const double x : {inner.min.x, inner.max.x})
                for (const double y : {inner.min.y, inner.max.y})
                    for (const double z : {inner.min.z, inner.max.z}) {
                        const double u = x * x_scale + dx, v = y * y_scale + dy;
                        const Vector3 ocs{at.x + u * c - v * s, at.y + u * s + v * c, at.z + z * z_scale};
                        const Vector3 p = world_plane ? ocs : axes * ocs;
                        grow(out, {p, p});
                    }
    if (!measurable(*out)) return std::nullopt;
    return out;
}

}  // namespace plotwerk::io::dwg
