// The saved-mesh pass: record boxes of the exported elements replaced by
// the meshes Revit saved for display, element by element as the batch
// extractor delivers them, and a refusal note on every box that stays.

#include "rvt/ifc/saved_mesh_pass.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "rvt/field_names.hpp"
#include "rvt/ifc/mesh_vectors.hpp"
#include "rvt/research/element_walk.hpp"
#include "support/text.hpp"

namespace rvt::ifc::saved_meshes {

namespace {

using entities::Aggregate;
using entities::Element;
using entities::EntityIndex;
using entities::IfcEntity;
using entities::Property;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;

// The one category for which accept lets a collapsed ruled profile through.
constexpr std::int64_t kDuctFittings = -2008010;
// Compared with the end of a note, so a note may carry any prefix. Notes that end this way do not
// make a mesh partial.
constexpr std::array<std::string_view, 2> kHarmless = {"nested detail-family filter requires view semantics",
                                                       "surface-bearing component requires qualified owner/view visibility"};
// Walls are measured also from graphics whose instances are resolved per view.
constexpr std::string_view kHarmlessForWalls = "view-resolved instance is unsupported";
// accept adds this note itself, so that partial_refusal reports a left-out face in the same way as
// an issue from the extractor.
constexpr std::string_view kUnmeshedFace = "face without edge loops that is no empty trim";

// Null for an index past the end and for an entity that is no element. The pointer is only good
// while the vector does not grow.
Element* element_at(std::vector<IfcEntity>& entities, EntityIndex i) {
    return i < entities.size() ? std::get_if<Element>(&entities[i].value) : nullptr;
}

bool harmless(std::string_view note) {
    return std::any_of(kHarmless.begin(), kHarmless.end(), [&](std::string_view h) { return note.ends_with(h); });
}

// Reasons are only queued here; attach_with_walk writes them onto the elements after the
// extraction.
void refuse_all(SavedMeshPassState& state, const std::vector<EntityIndex>& indices, const std::string& text) {
    for (const auto i : indices) state.refusals.emplace_back(i, text);
}

// Whether a partial mesh may stand for the element's record box: no body
// yet, a box extrusion and mesh extents within a quarter of the box's.
bool partial_mesh_fits_box(const Element& e, std::span<const Primitive> primitives) {
    // A partial mesh is refused for these classes however well its extents match the box.
    static constexpr std::array<std::string_view, 9> kNever = {"IFCBEAM",   "IFCROOF",     "IFCSLAB",
                                                               "IFCWALL",   "IFCPLATE",    "IFCMEMBER",
                                                               "IFCCOLUMN", "IFCCOVERING", "IFCCURTAINWALL"};
    // A profile without an inner outline is the plain box of length, width and depth that the
    // extents are compared with below.
    if (!e.location || !e.profile || e.solid || e.profile->profile) return false;
    if (std::any_of(kNever.begin(), kNever.end(), [&](std::string_view c) { return support::text::equals_ignore_ascii_case(c, e.class_name); }))
        return false;
    // Measured in the element's own system, because the world extents of a turned element differ
    // from the sides of its box.
    const auto mesh = local_mesh(primitives, *e.location, e.rotation);
    if (mesh.triangles.empty()) return false;
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const auto& p : mesh.points) {
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    const double sx = e.profile->length, sy = e.profile->width, sh = e.profile->depth;
    if (!(sx > 0 && sy > 0 && sh > 0) || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return false;
    // The two bounds are reciprocal, so neither size may exceed the other by more than a quarter:
    // for a side of 2.0 the mesh may measure 1.6 to 2.5.
    const auto within = [](double d, double s) { return 0.8 * s <= d && d <= 1.25 * s; };
    if (!within(dz, sh)) return false;
    // The two plan sides may be swapped between box and mesh; the height has to match by itself.
    return (within(dx, sx) && within(dy, sy)) || (within(dy, sx) && within(dx, sy));
}

// Changes properties that are already there and adds none, so a caller that needs the property to
// exist must push it itself, as replace_embedded_wall does.
void set_text(std::vector<Property>& props, std::string_view name, std::string_view text) {
    for (auto& p : props)
        if (p.name == name) p.value = PropertyValue::Text(std::string(text));
}

bool is_class(const Element& e, std::string_view name) { return support::text::equals_ignore_ascii_case(e.class_name, name); }

// An id held by several entities fails, since one saved mesh cannot be assigned to one of them.
// index is only written on success.
bool only_one(const Ids& table, std::uint64_t id, EntityIndex& index) {
    const auto it = table.find(id);
    if (it == table.end() || it->second.size() != 1) return false;
    index = it->second.front();
    return true;
}

// A zero origin and no angle keep the saved coordinates. That is enough for beams and columns,
// whose prism areas, lengths and volumes do not depend on where the element stands.
body_geometry::Mesh world_mesh(std::span<const Primitive> primitives) { return local_mesh(primitives, {0, 0, 0}, std::nullopt); }

BeamQuantities beam_quantities(const mesh_volume::FlatPrism& p) {
    // The third value is the whole surface, sides plus both caps: a side area of 10 and a cap area
    // of 0.5 give 11.
    return {p.cap_area, p.side_area, p.side_area + 2 * p.cap_area, p.volume};
}

ColumnQuantities column_quantities(const mesh_volume::FlatPrism& p) { return {p.length, p.cap_area, p.side_area, p.volume}; }

// The width of a plate whose mesh fills its upright bounding box.
std::optional<double> plate_width(const body_geometry::Mesh& mesh, double volume) {
    // Starting from inverted infinities makes a mesh without triangles end with negative extents,
    // which the d > 0 test below refuses.
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const auto& t : mesh.triangles)
        for (const auto k : t) {
            if (k >= mesh.points.size()) return std::nullopt;
            const auto& p = mesh.points[k];
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    for (const double d : {dx, dy, dz})
        if (!(d > 0) || !std::isfinite(d)) return std::nullopt;
    // The bounding box must hold the mesh's volume to one part in ten thousand, which rules out
    // plates that stand skew to the axes or have cut corners. The thinner plan side must also be
    // less than the height. A plate of 1.0 by 0.1 by 3.0 passes with a volume of 0.3 and has the
    // width 1.0.
    if (!(std::min(dx, dy) < dz) || !(std::abs(dx * dy * dz - volume) <= 1e-4 * volume)) return std::nullopt;
    return std::max(dx, dy);
}

// The volume the faces enclose, each triangle wound as its normals say,
// measured from the element's origin.
std::optional<double> oriented_volume(std::span<const Primitive> primitives, entities::Point3 origin) {
    using namespace mesh_vectors;
    double sum = 0.0;
    for (const auto& p : primitives) {
        if (p.normals.size() != p.points.size()) return std::nullopt;
        for (const auto& t : p.triangles) {
            if (t[0] >= p.points.size() || t[1] >= p.points.size() || t[2] >= p.points.size()) return std::nullopt;
            // Taking the origin off first keeps the products small when the element lies far from
            // the world's zero point, so less precision is lost in the sum.
            Point3 a = sub(point(p.points[t[0]]), origin), b = sub(point(p.points[t[1]]), origin),
                   c = sub(point(p.points[t[2]]), origin);
            const Point3 normals = add(add(point(p.normals[t[0]]), point(p.normals[t[1]])), point(p.normals[t[2]]));
            // Swapping two corners reverses the winding and with it the sign of this triangle's
            // share.
            if (dot(normal_of(a, b, c), normals) < 0) std::swap(b, c);
            // This is the signed volume of the tetrahedron between the origin and the triangle.
            // Over a closed surface the parts outside the body cancel, so the origin need not lie
            // inside it.
            sum += dot(a, cross(b, c)) / 6.0;
        }
    }
    // The negated comparison refuses zero, negative and not-a-number sums alike.
    if (!(sum > 0) || !std::isfinite(sum)) return std::nullopt;
    return sum;
}

std::optional<double> height_of(const body_geometry::Mesh& mesh) {
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& p : mesh.points) {
        lo = std::min(lo, p.z);
        hi = std::max(hi, p.z);
    }
    // For a mesh without points this is minus infinity, which the next test refuses.
    const double h = hi - lo;
    if (!(h > 0) || !std::isfinite(h)) return std::nullopt;
    return h;
}

// The mullion's mesh as a prism along its stored axis, turned into the
// element's system; the cap centroids go back to world coordinates.
std::optional<MemberMesh> member_mesh(const SavedMeshPassState& state, std::uint64_t id, EntityIndex index,
                                      const Element& e, const body_geometry::Mesh& mesh) {
    // The mullion tables are keyed by 32-bit ids; a larger id would be cut down to the key of some
    // other element.
    if (id > std::numeric_limits<std::uint32_t>::max() || !state.mullion_axes) return std::nullopt;
    const auto axis = state.mullion_axes->find(static_cast<std::uint32_t>(id));
    if (axis == state.mullion_axes->end()) return std::nullopt;
    const double angle = e.rotation.value_or(0.0), c = std::cos(angle), s = std::sin(angle);
    const auto& [x, y, z] = axis->second;
    // The mesh is already in the element's system, so the axis is turned back by the rotation just
    // as local_mesh turns the points. At 90 degrees the axis (1, 0, 0) becomes (0, -1, 0).
    const auto prism = mesh_volume::prism_along(mesh.points, mesh.triangles, {x * c + y * s, y * c - x * s, z});
    if (!prism) return std::nullopt;
    // Read without a test: replace_body, the caller, has already returned for an element that has
    // no location.
    const auto o = *e.location;
    const auto world = [&](entities::Point3 p) {
        // The inverse of local_mesh: turn forward by the angle, then add the origin back.
        return entities::Point3{c * p.x - s * p.y + o.x, s * p.x + c * p.y + o.y, p.z + o.z};
    };
    // The stored axis goes in as it was read, not turned, to match the cap centroids in world
    // coordinates.
    MemberMesh m{*prism, index, world(prism->caps[0].centroid), world(prism->caps[1].centroid),
                 {prism->caps[0].area, prism->caps[1].area}, {x, y, z}, std::nullopt};
    if (state.mullion_kept_ends)
        if (const auto kept = state.mullion_kept_ends->find(static_cast<std::uint32_t>(id)); kept != state.mullion_kept_ends->end())
            m.kept_ends = kept->second;
    return m;
}

// Step of the per-element work that replaces a candidate's body.
void replace_body(SavedMeshPassState& state, EntityIndex index, const SavedElement& saved,
                  const std::optional<std::string>& partial) {
    const auto& primitives = saved.meshes.primitives;
    // With nothing to draw, the partial reason is preferred over the general one because it says
    // why the faces are missing.
    if (primitives.empty()) {
        state.refusals.emplace_back(index, partial ? *partial : std::string("no_saved_mesh"));
        return;
    }
    Element* e = element_at(state.entities, index);
    // Only a partial mesh has to resemble the record box. A complete one replaces the box whatever
    // its extents are.
    if (partial) {
        if (!e || !partial_mesh_fits_box(*e, primitives)) {
            ++state.outcome.refused;
            state.refusals.emplace_back(index, *partial);
            return;
        }
    }
    if (!e || !e->location || !e->property_set) return;
    auto mesh = local_mesh(primitives, *e->location, e->rotation);
    if (mesh.triangles.empty()) {
        state.refusals.emplace_back(index, "no_triangles");
        return;
    }
    std::optional<double> volume;
    // The volume is known only when the faces are flat and the mesh is closed. The plate, member,
    // beam and column prism quantities below depend on it; a column's oriented volume and height
    // do not.
    if (mesh_volume::all_faces_flat(primitives))
        if (const auto closed = mesh_volume::closed_mesh(mesh.points, mesh.triangles)) volume = closed->volume;

    std::optional<MemberMesh> member;
    std::optional<BeamQuantities> beam;
    std::optional<ColumnQuantities> column;
    std::optional<double> column_volume, column_height, width;
    if (is_class(*e, "IFCCOLUMN")) {
        // Uses the primitives and not the local mesh, since the point normals that settle the
        // winding are not carried over into the mesh.
        column_volume = oriented_volume(primitives, *e->location);
        column_height = height_of(mesh);
    }
    if (volume) {
        if (is_class(*e, "IFCPLATE")) {
            width = plate_width(mesh, *volume);
        } else if (is_class(*e, "IFCMEMBER")) {
            member = member_mesh(state, saved.element_id, index, *e, mesh);
        } else if (is_class(*e, "IFCBEAM")) {
            if (const auto prism = mesh_volume::longest_flat_prism(mesh.points, mesh.triangles)) beam = beam_quantities(*prism);
        } else if (is_class(*e, "IFCCOLUMN")) {
            // The prism has to run within about 0.8 degrees of the vertical; a leaning column gets
            // no prism quantities.
            if (const auto prism = mesh_volume::longest_flat_prism(mesh.points, mesh.triangles);
                prism && std::abs(prism->direction.z) >= 0.9999)
                column = column_quantities(*prism);
        }
    }

    ++state.outcome.meshed;
    state.outcome.triangles += mesh.triangles.size();
    // The points and triangles are moved out here, so whatever is measured from the mesh has to be
    // measured above.
    e->solid = entities::SolidShape{entities::SolidShape::TriangulatedMesh{std::move(mesh.points), std::move(mesh.triangles)}};
    // Measurements are queued by entity index; attach_with_walk hands them to write_back once the
    // extraction has succeeded.
    if (volume) state.mesh_volumes.emplace_back(index, *volume);
    if (member) state.member_meshes.push_back(std::move(*member));
    if (beam) state.beam_quantities.emplace_back(index, *beam);
    if (column) state.column_quantities.emplace_back(index, *column);
    if (column_volume) state.column_volumes.emplace_back(index, *column_volume);
    if (column_height) state.column_lengths.emplace_back(index, *column_height);
    if (width) state.plate_widths.emplace_back(index, *width);

    auto& props = e->property_set->properties;
    if (partial) {
        // Erasing before adding leaves exactly one such property, even if the element already
        // carried one.
        std::erase_if(props, [](const Property& p) { return p.name == "SavedMeshPartial"; });
        props.push_back(Property{"SavedMeshPartial", PropertyValue::Text(*partial)});
    }
    set_text(props, "SpaceOutlineSource", "saved_mesh");
    for (auto& p : props)
        if (p.name == "ProfileResolved") p.value = PropertyValue::Boolean(false);
    set_text(props, "BodySource", "saved_graphics_mesh");
    std::erase_if(props, [](const Property& p) {
        return p.name == "ProfileVertexCount" || p.name == "ProfileVoidCount" || p.name == "SlabShapeRefusal" ||
               p.name == "ProfileSource";
    });
}

// Measures without touching the wall's body. The result depends on wall_openings, which has to be
// filled before the extraction starts.
void measure_wall(SavedMeshPassState& state, const SavedElement& saved) {
    EntityIndex index = 0;
    if (!only_one(state.walls, saved.element_id, index)) return;
    // Reads the notes themselves instead of partial_refusal's result, because walls tolerate one
    // ending more than other elements do.
    for (const auto& note : saved.meshes.issues)
        if (!harmless(note) && !note.ends_with(kHarmlessForWalls)) return;
    // Stands for a wall with no recorded openings; being static, it gives the reference below a
    // target that lasts.
    static const WallOpenings kNone;
    const auto it = state.wall_openings.find(index);
    const WallOpenings& openings = it == state.wall_openings.end() ? kNone : it->second;
    if (auto q = mesh_wall_quantities::wall_mesh_quantities(saved.meshes.primitives, openings.boxes,
                                                           !state.read_wall_ids.contains(saved.element_id), openings.angle))
        state.wall_quantities.emplace_back(index, *q);
}

// accept calls this only for a mesh without partial notes whose faces are all flat, so neither is
// tested again here.
void measure_beam(SavedMeshPassState& state, const SavedElement& saved) {
    EntityIndex index = 0;
    if (!only_one(state.beams, saved.element_id, index)) return;
    const auto mesh = world_mesh(saved.meshes.primitives);
    if (const auto prism = mesh_volume::longest_flat_prism(mesh.points, mesh.triangles))
        state.beam_quantities.emplace_back(index, beam_quantities(*prism));
}

// The column's index when its prism's cap disagrees with its profile, so
// that its body is replaced by the mesh.
std::optional<EntityIndex> measure_column(SavedMeshPassState& state, const SavedElement& saved) {
    EntityIndex index = 0;
    if (!only_one(state.columns, saved.element_id, index)) return std::nullopt;
    const auto mesh = world_mesh(saved.meshes.primitives);
    const auto prism = mesh_volume::longest_flat_prism(mesh.points, mesh.triangles);
    if (!prism || !(std::abs(prism->direction.z) >= 0.9999)) return std::nullopt;
    std::optional<double> reference;
    // The profile's area is length times width for a plain box and the product of the two sides
    // for a rectangle. Other shapes leave the reference empty, so such a column is measured and
    // keeps its body.
    if (const Element* e = element_at(state.entities, index); e && e->profile) {
        if (!e->profile->profile)
            reference = e->profile->length * e->profile->width;
        else if (const auto* r = std::get_if<entities::ProfileDef::Rectangle>(&e->profile->profile->shape))
            reference = r->x_dim * r->y_dim;
    }
    // The limit is 0.1 percent of the profile's area. A profile of 0.5 by 0.5 has 0.25: a cap of
    // 0.251 sends the column on to be replaced, one of 0.2502 does not.
    if (reference && std::isfinite(*reference) && *reference > 0 && std::isfinite(prism->cap_area) &&
        std::abs(prism->cap_area - *reference) > 0.001 * *reference) {
        // Counted here because attach_with_walk counts only the elements it enters in the
        // candidates table.
        ++state.outcome.candidates;
        return index;
    }
    // Queued only for a column that keeps its body; a replaced one is measured again in
    // replace_body.
    state.column_quantities.emplace_back(index, column_quantities(*prism));
    return std::nullopt;
}

// A ceiling's area from one tile of its first face, confirmed by a face of
// the same area on another level facing the other way.
std::optional<double> tiled_ceiling_area(std::span<const Primitive> primitives) {
    if (primitives.empty()) return std::nullopt;
    const auto first = horizontal_triangles(primitives.front());
    if (first.empty()) return std::nullopt;
    std::vector<Corners> corners;
    for (const auto& entry : first) {
        // One triangle that is tilted, unusable, on another level or facing the other way ends the
        // attempt. The first turn of the loop also makes sure that the front entry is set, since
        // it is read without a test from then on.
        if (!entry || entry->level != first.front()->level || entry->up != first.front()->up) return std::nullopt;
        corners.push_back(entry->corners);
    }
    // A face in one piece is no tiling, and the caller has already tried one_piece_face_area for
    // that case.
    if (pieces(corners) < 2) return std::nullopt;
    const auto roots = part_roots(corners);
    double area = 0.0;
    // Only the piece that holds the first triangle is added up: two separate tiles of 4 each give
    // 4, not 8.
    for (std::size_t k = 0; k < first.size(); ++k)
        if (roots[k] == roots.front()) area += first[k]->area;
    const bool up = first.front()->up;
    std::map<std::int64_t, std::vector<HorizontalTriangle>> others;
    // The first primitive supplied the tile, so the confirming face must come from the others.
    // With a single primitive nothing is collected and the result is none.
    for (const auto& p : primitives.subspan(1))
        for (auto& entry : horizontal_triangles(p))
            if (entry && entry->up != up) others[entry->level].push_back(std::move(*entry));
    for (const auto& [level, entries] : others) {
        std::vector<Corners> triangles;
        for (const auto& e : entries) triangles.push_back(e.corners);
        const auto level_roots = part_roots(triangles);
        std::map<std::size_t, double> by_piece;
        // Triangles are summed per connected piece within a level, because the matching face may
        // consist of several triangles and may have other tiles beside it.
        for (std::size_t k = 0; k < entries.size(); ++k) by_piece[level_roots[k]] += entries[k].area;
        for (const auto& [piece, a] : by_piece)
            if (std::abs(a - area) <= 0.001 * std::max(a, area)) return area;
    }
    return std::nullopt;
}

void measure_coverings(SavedMeshPassState& state, const SavedElement& saved) {
    const auto& primitives = saved.meshes.primitives;
    if (const auto it = state.ceilings_without_area.find(saved.element_id);
        it != state.ceilings_without_area.end() && !it->second.empty()) {
        // The whole-face measure goes first; a single tile's area is taken only when that one
        // fails. If several entities share the ceiling's id, the first of them receives the area.
        auto area = one_piece_face_area(primitives);
        if (!area) area = tiled_ceiling_area(primitives);
        if (area) state.covering_areas.emplace_back(it->second.front(), *area);
    }
    EntityIndex index = 0;
    // Family coverings are held to more than ceilings: the id must belong to one entity, the whole
    // mesh must be one connected part, and there is no fallback to a tile.
    if (only_one(state.family_coverings_without_area, saved.element_id, index) && one_part(primitives))
        if (const auto area = one_piece_face_area(primitives)) state.covering_areas.emplace_back(index, *area);
}

// An embedded wall takes its saved mesh when the mesh starts at least half
// a foot above its base and below its top.
void replace_embedded_wall(SavedMeshPassState& state, EntityIndex index, const SavedElement& saved) {
    const auto& primitives = saved.meshes.primitives;
    if (primitives.empty()) return;
    // Only the general harmless endings are accepted here; the additional one that measure_wall
    // tolerates for measuring still refuses a replacement.
    if (!std::all_of(saved.meshes.issues.begin(), saved.meshes.issues.end(), harmless)) {
        ++state.outcome.embedded_refused;
        return;
    }
    Element* e = element_at(state.entities, index);
    if (!e || !e->location || !e->profile) return;
    double zmin = INFINITY;
    for (const auto& p : primitives)
        for (const auto& q : p.points) zmin = std::min(zmin, q[2]);
    const double base = e->location->z, top = base + e->profile->depth;
    // With a base of 10 and a depth of 8, the lowest mesh point must lie from 10.5 to 17.5.
    // Otherwise the wall keeps its body and no note is made.
    if (!(zmin - base >= 0.5) || !(top - zmin >= 0.5)) return;
    auto mesh = local_mesh(primitives, *e->location, e->rotation);
    if (mesh.triangles.empty()) return;
    ++state.outcome.embedded_replaced;
    e->solid = entities::SolidShape{entities::SolidShape::TriangulatedMesh{std::move(mesh.points), std::move(mesh.triangles)}};
    // The body is already replaced at this point; the property set is needed only to record where
    // the body came from.
    if (!e->property_set) return;
    auto& props = e->property_set->properties;
    if (std::none_of(props.begin(), props.end(), [](const Property& p) { return p.name == "BodySource"; }))
        props.push_back(Property{"BodySource", PropertyValue::Text("saved_graphics_mesh")});
    else
        set_text(props, "BodySource", "saved_graphics_mesh");
}

// The entity indices that an aggregation names as its whole (ramps are
// drawn by themselves).
std::set<EntityIndex> wholes_of(const std::vector<IfcEntity>& entities) {
    std::set<EntityIndex> out;
    for (const auto& entity : entities) {
        const auto* a = entity.as<Aggregate>();
        if (!a) continue;
        const auto* whole = a->whole < entities.size() ? entities[a->whole].as<Element>() : nullptr;
        if (whole && whole->class_name == "IFCRAMP") continue;
        // An index past the end, or a whole that is no element, is kept too. That does no harm,
        // since the set is only asked whether it contains an index.
        out.insert(a->whole);
    }
    return out;
}

}  // namespace

// Accepts digits with at most one leading plus: "+123" gives 123, while "+", "" and "12a" give
// none.
std::optional<std::uint64_t> tag_element_id(std::string_view tag) {
    if (tag.starts_with('+')) tag.remove_prefix(1);
    if (tag.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : tag) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap around silently and
        // yield the id of another element.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// Boils an element's notes down to one text. The part up to the first ": " is dropped and each
// digit becomes "#", so "face 12: loop 7 open" and "face 31: loop 9 open" both turn into "loop #
// open", which is listed once.
std::optional<std::string> partial_refusal(std::span<const std::string> notes) {
    std::vector<std::string> kept;
    for (const auto& note : notes) {
        if (harmless(note)) continue;
        const auto colon = note.find(": ");
        std::string reduced = colon == std::string::npos ? note : note.substr(colon + 2);
        for (auto& c : reduced)
            if (c >= '0' && c <= '9') c = '#';
        kept.push_back(std::move(reduced));
    }
    // None stands for a complete mesh; accept and replace_body use it as their test for that.
    if (kept.empty()) return std::nullopt;
    // unique removes only equal neighbours, so the sort has to come first. It also makes the text
    // independent of the order of the notes.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::string out = "partial: ";
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (k) out += "; ";
        out += kept[k];
    }
    return out;
}

// Joins the primitives into one mesh, moved to the origin and turned back by the angle. With the
// origin (10, 0, 0) and 90 degrees, the point (10, 2, 0) becomes (2, 0, 0).
body_geometry::Mesh local_mesh(std::span<const Primitive> primitives, entities::Point3 origin, std::optional<double> angle) {
    const double c = angle ? std::cos(*angle) : 1.0, s = angle ? std::sin(*angle) : 0.0;
    body_geometry::Mesh mesh;
    for (const auto& p : primitives) {
        // A primitive's triangles count from its own first point, so base shifts them into the
        // joined list. A triangle with a bad index is dropped, while the points all stay, so the
        // shifts remain right.
        const auto base = static_cast<std::uint32_t>(mesh.points.size());
        for (const auto& q : p.points) {
            const double dx = q[0] - origin.x, dy = q[1] - origin.y;
            mesh.points.push_back({dx * c + dy * s, dy * c - dx * s, q[2] - origin.z});
        }
        const auto n = p.points.size();
        for (const auto& t : p.triangles)
            if (t[0] < n && t[1] < n && t[2] < n) mesh.triangles.push_back({base + t[0], base + t[1], base + t[2]});
    }
    return mesh;
}

// A new reason takes the place of an earlier one, so with several reasons queued for an element
// the last one stays. An element without a property set gets no note.
void note_refusal(std::vector<IfcEntity>& entities, EntityIndex index, std::string text) {
    Element* e = element_at(entities, index);
    if (!e || !e->property_set) return;
    auto& props = e->property_set->properties;
    std::erase_if(props, [](const Property& p) { return p.name == "SavedMeshRefusal"; });
    props.push_back(Property{"SavedMeshRefusal", PropertyValue::Text(std::move(text))});
}

// Picks boxes by the same test as attach_with_walk. That test is only reached with a property set
// present, so note_refusal does write and the count is right.
std::uint64_t note_not_offered(IfcModel& model, std::string_view reason) {
    const std::string text = std::string("not_offered: ") + std::string(reason);
    std::uint64_t marked = 0;
    for (EntityIndex i = 0; i < model.entities.size(); ++i) {
        const auto* e = model.entities[i].as<Element>();
        if (!e || !e->property_set || !is_replaceable_box(e->class_name, e->property_set->properties)) continue;
        note_refusal(model.entities, i, text);
        ++marked;
    }
    return marked;
}

// Handles one element as the extractor delivers it. The order matters: the note on left-out faces
// is added before the notes are reduced, a collapsed profile ends the work early, and measuring
// comes before replacing. An embedded wall or a column with a deviating cap returns before the
// ordinary candidate path, so the body is replaced at most once.
void accept(SavedMeshPassState& state, SavedElement element) {
    const auto id = element.element_id;
    const auto candidate = state.candidates.find(id);
    // Recorded before any test can return, so that "no_saved_graphics" is later noted only on ids
    // that were not delivered at all.
    if (candidate != state.candidates.end()) state.graphics_seen.insert(id);
    // A face the meshing left out without an issue (it has no edge loops
    // and is no recognised empty trim) makes the graphics partial as an
    // issue does: every test below that reads the issues sees it too.
    if (element.status == research::native_saved_scene::kPartialSavedGraphics && element.meshes.unqualified_empty_faces != 0)
        element.meshes.issues.emplace_back(kUnmeshedFace);
    const auto partial = partial_refusal(element.meshes.issues);
    const auto embedded = state.embedded_walls.find(id);

    if (element.meshes.collapsed_ruled_profile) {
        bool duct_fitting = false;
        // Categories are keyed by 32-bit ids, so a larger id is not looked up and counts as no
        // duct fitting.
        if (id <= std::numeric_limits<std::uint32_t>::max()) {
            const auto it = state.categories.find(static_cast<std::uint32_t>(id));
            duct_fitting = it != state.categories.end() && it->second == kDuctFittings;
        }
        if (!duct_fitting) {
            const std::string reason = partial ? *partial : "collapsed ruled profile outside the measured duct fittings";
            if (candidate != state.candidates.end()) {
                // Counts entities and not ids: a shared id adds one for each entity that holds it.
                state.outcome.refused += candidate->second.size();
                refuse_all(state, candidate->second, reason);
            }
            if (embedded != state.embedded_walls.end()) {
                ++state.outcome.embedded_refused;
                state.refusals.emplace_back(embedded->second, reason);
            }
            return;
        }
    }

    measure_wall(state, element);
    // The table lookups stand first, so the faces are tested for flatness only for beams and
    // columns.
    const bool plain = !partial && (state.beams.contains(id) || state.columns.contains(id)) &&
                       mesh_volume::all_faces_flat(element.meshes.primitives);
    if (plain) measure_beam(state, element);
    const auto column = plain ? measure_column(state, element) : std::nullopt;
    if (!partial) measure_coverings(state, element);
    if (embedded != state.embedded_walls.end()) {
        replace_embedded_wall(state, embedded->second, element);
        return;
    }

    // This column need not be in the candidates table, which is why it is dealt with before the
    // lookup result is tested.
    if (column) {
        replace_body(state, *column, element, partial);
        return;
    }
    if (candidate == state.candidates.end()) return;
    // The mesh cannot be matched to one of several entities with the same id, so all of them keep
    // their boxes and get the note.
    if (candidate->second.size() != 1) {
        refuse_all(state, candidate->second, "element_id_shared");
        return;
    }
    replace_body(state, candidate->second.front(), element, partial);
}

std::map<std::uint32_t, std::optional<std::int64_t>> categories_of(const ElementList* elements) {
    std::map<std::uint32_t, std::optional<std::int64_t>> out;
    // Without an element list no id has a category, and accept then treats a collapsed ruled
    // profile as outside the duct fittings.
    if (!elements) return out;
    for (const auto& e : *elements) {
        if (!e.id) continue;
        std::optional<std::int64_t> category;
        for (const auto& [name, field] : e.fields)
            if (name == field_names::builtinCategory && field.kind == InstanceField::Kind::Integer) {
                category = static_cast<std::int64_t>(field.value);
                break;
            }
        // An id whose elements disagree keeps no category.
        const auto [it, fresh] = out.try_emplace(*e.id, category);
        // A missing category also counts as disagreement, and once cleared the entry stays empty:
        // 5, 5, 7, 5 ends with none.
        if (!fresh && (!it->second || it->second != category)) it->second.reset();
    }
    return out;
}

// Lists the coverings of one "RevitClass" value that have no "GrossArea" yet, keyed by element id.
// An id is left out altogether as soon as one of its entities has an area, since the others stand
// for the same element.
Ids coverings_without_area(const std::vector<IfcEntity>& entities, const std::set<EntityIndex>& wholes,
                           bool doors_and_windows_only, std::string_view revit_class) {
    std::set<EntityIndex> covered;
    for (const auto& entity : entities)
        if (const auto* q = entity.as<entities::ElementPropertySet>(); q && q->set.name == "Qto_CoveringBaseQuantities")
            if (std::any_of(q->set.properties.begin(), q->set.properties.end(), [](const Property& p) { return p.name == "GrossArea"; }))
                covered.insert(q->element);
    Ids out;
    if (doors_and_windows_only) return out;
    std::set<std::uint64_t> covered_ids;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* e = entities[i].as<Element>();
        if (!e || !e->tag || !e->property_set || e->class_name != "IFCCOVERING" || wholes.contains(i)) continue;
        const auto& props = e->property_set->properties;
        const auto revit = std::find_if(props.begin(), props.end(), [](const Property& p) { return p.name == "RevitClass"; });
        if (revit == props.end() || revit->value.kind != Kind::Text || revit->value.text != revit_class) continue;
        const auto id = tag_element_id(*e->tag);
        if (!id) continue;
        if (covered.contains(i)) covered_ids.insert(*id);
        else out[*id].push_back(i);
    }
    // Done after the loop, because an entity with an area may come later than one without it under
    // the same id.
    for (const auto id : covered_ids) out.erase(id);
    return out;
}

// Sorts the entities into tables by element id, asks the extractor for just the ids in those
// tables and lets accept work on each element as it arrives. Queued measurements are written next
// and refusal notes last.
std::expected<SavedMeshOutcome, rvt::error::Error> attach_with_walk(RevitFile& file, IfcModel& model,
                                                                    bool doors_and_windows_only,
                                                                    const WalkerControl& control,
                                                                    const research::native_graph_reads::RecordWalk& walk) {
    SavedMeshPassState state{{}, {}, {}, {}, {}, model.entities};
    state.categories = categories_of(research::element_walk::last_walk(file).get());
    auto& entities = model.entities;
    const auto wholes = wholes_of(entities);
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* e = entities[i].as<Element>();
        if (!e || !e->property_set || !is_replaceable_box(e->class_name, e->property_set->properties)) continue;
        const auto id = e->tag ? tag_element_id(*e->tag) : std::nullopt;
        std::optional<std::string_view> reason;
        // The first test that holds names the reason, so a whole that also lacks a location is
        // noted as drawn by its parts.
        if (wholes.contains(i))
            reason = "whole_drawn_by_its_parts";
        else if (!e->location)
            reason = "no_location";
        else if (!id)
            reason = "no_element_id";
        else if (doors_and_windows_only && e->class_name != "IFCWINDOW" && e->class_name != "IFCDOOR")
            reason = "class_not_in_scope";
        if (reason) {
            state.refusals.emplace_back(i, "not_a_candidate: " + std::string(*reason));
            continue;
        }
        ++state.outcome.candidates;
        // Entities that share an id are gathered in one list; accept refuses a list longer than
        // one.
        state.candidates[*id].push_back(i);
    }

    // These tables are filled independently of the candidates, so an element may stand in several
    // and be both measured and replaced.
    if (!doors_and_windows_only) {
        for (EntityIndex i = 0; i < entities.size(); ++i) {
            const auto* e = entities[i].as<Element>();
            const auto id = e && e->tag && !wholes.contains(i) ? tag_element_id(*e->tag) : std::nullopt;
            if (!id) continue;
            if (e->class_name == "IFCWALLSTANDARDCASE" || e->class_name == "IFCWALL") state.walls[*id].push_back(i);
            if (!e->property_set) continue;
            const auto& props = e->property_set->properties;
            const auto body = std::find_if(props.begin(), props.end(),
                                           [](const Property& p) { return p.name == "BodySource" && p.value.kind == Kind::Text; });
            const std::string_view source = body == props.end() ? std::string_view{} : std::string_view(body->value.text);
            if (source == "partition_beam_axis" && is_class(*e, "IFCBEAM")) state.beams[*id].push_back(i);
            const bool resolved = std::any_of(props.begin(), props.end(), [](const Property& p) {
                return p.name == "ProfileResolved" && p.value.kind == Kind::Boolean && p.value.flag;
            });
            // Only columns with a resolved profile are entered, as measure_column compares the
            // mesh with that profile.
            if (source == "partition_element_record_bbox" && resolved && is_class(*e, "IFCCOLUMN")) state.columns[*id].push_back(i);
        }
    }
    state.ceilings_without_area = coverings_without_area(entities, wholes, doors_and_windows_only, "Ceiling");
    state.family_coverings_without_area = coverings_without_area(entities, wholes, doors_and_windows_only, "FamilyInstance");
    // Has to run before the ids are gathered, because the embedded walls add theirs to the request
    // below.
    find_embedded_walls(state, file, walk);

    research::native_document::Options options;
    for (const Ids* table : {&state.candidates, &state.walls, &state.beams, &state.columns, &state.ceilings_without_area,
                             &state.family_coverings_without_area})
        for (const auto& [id, list] : *table) options.ids.insert(id);
    for (const auto& [id, index] : state.embedded_walls) options.ids.insert(id);
    // With no id to ask for, the file is not read for graphics, but the queued refusals are still
    // written below.
    if (!options.ids.empty()) {
        options.channels = {102};
        options.group_bytes = 268'435'456;
        options.value_budget = 1'000'000;
        options.object_budget = 1'000'000;
        options.source_label = "saved_graphics";
        options.releases = {2023, 2027};
        options.remember_index = true;
        // The mullion tables and the wall openings must be in place before the extraction starts,
        // since accept reads them while elements arrive.
        state.mullion_axes = research::partition_schema_mvp::curtain::mullion_axes_memo(file);
        state.mullion_kept_ends = research::partition_schema_mvp::curtain::mullion_kept_ends_memo(file);
        find_wall_openings(state, file, model, walk);
        auto run = research::native_saved_scene::extract_in_batches_with_control(
            file, options, control, [&](SavedElement e) { accept(state, std::move(e)); }, walk);
        // A failed run returns here, before write_back and before the refusal notes.
        if (!run) return std::unexpected(std::move(run.error()));
        write_back(state);
    }

    for (const auto& [id, list] : state.candidates)
        if (!state.graphics_seen.contains(id)) refuse_all(state, list, "no_saved_graphics");
    for (auto& [i, text] : state.refusals) note_refusal(entities, i, std::move(text));
    return std::move(state.outcome);
}

std::expected<SavedMeshOutcome, rvt::error::Error> attach_scoped_with_control(RevitFile& file, IfcModel& model,
                                                                            bool doors_and_windows_only,
                                                                            const WalkerControl& control) {
    // Supplies the record walk that attach_with_walk passes on to the extractor and to the
    // searches for embedded walls and wall openings.
    return attach_with_walk(file, model, doors_and_windows_only, control, research::native_graph_reads::extract_graphs());
}

}  // namespace rvt::ifc::saved_meshes
