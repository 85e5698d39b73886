/*
 * Reads typed wall, slab and profile values out of an element's field list. Plan profiles are
 * parsed by the research reader and copied here into the mapping's own types, while the other
 * readers pick fields by name. A reader that lacks a required field returns nothing, so callers
 * never get a value filled in by half. No state is kept between calls.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"

#include "rvt/research/element_record_plan_profiles.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace rvt::ifc::mapping {

namespace {

using K = InstanceField::Kind;
namespace plans = research::element_record_plan_profiles;

// Copies the coordinates one by one because the reader's point type is separate from the
// mapping's. Order and winding are unchanged.
Ring ring_of(const plans::Ring& r) {
    Ring out;
    out.reserve(r.size());
    for (const auto& p : r) out.push_back({p.x, p.y});
    return out;
}

std::vector<Ring> rings_of(const std::vector<plans::Ring>& rings) {
    std::vector<Ring> out;
    out.reserve(rings.size());
    for (const auto& r : rings) out.push_back(ring_of(r));
    return out;
}

}  // namespace

// Shoelace sum, left doubled: the unit square (0,0), (1,0), (1,1), (0,1) gives 2, and the same
// square clockwise gives -2. An empty ring gives 0 because the loop, and so the modulo, never
// runs.
double doubled_signed_area(const Ring& ring) {
    double s = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        s += a.x * b.y - a.y * b.x;
    }
    return s;
}

std::optional<Ring> points_from_field(const InstanceField& value) {
    auto ring = plans::points_from_field(value);
    if (!ring) return std::nullopt;
    return ring_of(*ring);
}

// Validation is left to the reader: if it rejects the fields there is no profile, and otherwise
// its rings are copied as they are.
std::optional<PlanProfile> plan_profile_from_fields(Fields fields) {
    auto read = plans::plan_profile_from_fields(fields);
    if (!read) return std::nullopt;
    PlanProfile p;
    p.outer = ring_of(read->outer);
    p.inner = rings_of(read->inner);
    // Only the number of segments is carried over, not the segments themselves.
    p.segment_count = read->segments.size();
    p.vertices = read->vertex_count();
    for (const auto& piece : read->pieces) p.pieces.push_back({ring_of(piece.outer), rings_of(piece.inner)});
    for (const auto& v : read->void_openings)
        p.void_openings.push_back({ring_of(v.points), static_cast<std::int64_t>(v.piece), v.first_line});
    // Set only when the reader names a first piece, so a missing one is not mistaken for piece 0.
    if (read->first_piece) p.first_piece = static_cast<std::int64_t>(*read->first_piece);
    // The reader accepted the profile, so its last source tag is an accepted one.
    for (const auto& [name, v] : fields)
        if (name == field_names::plan_profile_source && v.kind == K::Text) p.source = v.text;
    return p;
}

std::optional<WallAxis> wall_axis_from_fields(Fields fields) {
    const auto sx = float_field(fields, field_names::wall_axis_start_x);
    const auto sy = float_field(fields, field_names::wall_axis_start_y);
    const auto ex = float_field(fields, field_names::wall_axis_end_x);
    const auto ey = float_field(fields, field_names::wall_axis_end_y);
    const auto t = float_field(fields, field_names::wall_type_thickness);
    // All four coordinates and the thickness are required. The reaches read below are optional and
    // do not make the axis fail.
    if (!sx || !sy || !ex || !ey || !t) return std::nullopt;
    WallAxis a;
    a.start = {*sx, *sy};
    a.end = {*ex, *ey};
    a.thickness = *t;
    a.start_trim = float_field(fields, field_names::wall_join_start_reach);
    a.end_trim = float_field(fields, field_names::wall_join_end_reach);
    // Records only that the marker field was found; its value is not read here.
    a.exact = has_field(fields, field_names::wall_axis_box_must_close);
    return a;
}

// The order of the names fixes the meaning of v[0] to v[9] below, so a change to the list must be
// matched in the return statement.
std::optional<WallArc> wall_arc_from_fields(Fields fields) {
    constexpr std::array<std::string_view, 10> kNames{
        field_names::wall_arc_centre_x,    field_names::wall_arc_centre_y,  field_names::wall_arc_radius,
        field_names::wall_arc_start_angle, field_names::wall_arc_end_angle, field_names::wall_arc_x_axis_x,
        field_names::wall_arc_x_axis_y,    field_names::wall_arc_y_axis_x,  field_names::wall_arc_y_axis_y,
        field_names::wall_type_thickness};
    const auto f = floats_named(fields, kNames);
    if (!f) return std::nullopt;
    const auto& v = *f;
    // The centre comes first, then radius, start and end angle, the x and y axis directions, and
    // the thickness last.
    return WallArc{{v[0], v[1]}, v[2], v[3], v[4], {v[5], v[6]}, {v[7], v[8]}, v[9]};
}

std::optional<SlabTopPlane> slab_top_plane_from_fields(Fields fields) {
    for (const auto& [n, v] : fields) {
        if (n != field_names::slab_top_plane) continue;
        // A field that does not hold three numbers is passed over, so a later one with the same
        // name can still give the plane.
        if (auto abc = float_list(v, 3)) return SlabTopPlane{(*abc)[0], (*abc)[1], (*abc)[2]};
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> family_and_type(Fields fields) {
    const auto family = text_field(fields, field_names::family_name);
    const auto type = text_field(fields, field_names::type_name);
    if (!family || !type) return std::nullopt;
    // Copies both texts into owned strings, so the pair does not depend on the field list staying
    // alive.
    return std::pair{std::string(*family), std::string(*type)};
}

}  // namespace rvt::ifc::mapping
