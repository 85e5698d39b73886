/*
 * Stored fields become a body struct, and the struct becomes a solid, in two separate steps for
 * each of three stair parts. The readers return none as soon as a needed value is missing or
 * malformed, and the builders rely on that instead of checking their input again. Each builder
 * subtracts the element origin o, and settles the winding of its outline or mesh before handing
 * over the shape.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/stair_bodies.hpp"

#include <algorithm>
#include <cmath>

#include "rvt/ifc/mapping/field_readers.hpp"

namespace rvt::ifc::mapping {

namespace {

using entities::CurveSegment;
using entities::IndexedCurve;
using entities::Point2;
using entities::Point3;
using entities::ProfileDef;
using entities::SolidShape;
using K = InstanceField::Kind;

// The profile's x axis follows reference and its y axis is axis cross reference, so a caller must
// lay out its points in that frame.
SolidShape placed(Point3 origin, Point3 axis, Point3 reference, double depth, ProfileDef profile) {
    SolidShape::PlacedExtrusion x;
    x.origin = origin;
    x.axis = axis;
    x.reference_direction = reference;
    x.depth = depth;
    x.profile = std::move(profile);
    return SolidShape{std::move(x)};
}

}  // namespace

std::optional<StairRunBody> stair_run_body_from_fields(Fields fields) {
    StairRunBody b;
    bool have_profile = false;
    // A field with the right name that does not read as points is passed over, and the search goes
    // on to the next one.
    for (const auto& [n, v] : fields) {
        if (n != field_names::stair_run_profile) continue;
        if (auto ring = points_from_field(v)) {
            b.profile = std::move(*ring);
            have_profile = true;
            break;
        }
    }
    if (!have_profile) return std::nullopt;
    // Absent pieces are fine and leave the list empty, which later selects the extrusion; a single
    // bad piece rejects the whole run, so no partial stair comes out.
    if (const auto* pieces = first_named(fields, field_names::stair_run_pieces)) {
        if (pieces->kind != K::List) return std::nullopt;
        for (const auto& item : pieces->list) {
            auto ring = points_from_field(item);
            if (!ring || ring->size() < 3) return std::nullopt;
            b.pieces.push_back(std::move(*ring));
        }
    }
    // The order of names here fixes the indices used below: origin 0 to 2, climb 3 and 4, across 5
    // and 6, width 7.
    const auto v = floats_named(fields, std::array<std::string_view, 8>{
                                            field_names::stair_run_origin_x, field_names::stair_run_origin_y,
                                            field_names::stair_run_origin_z, field_names::stair_run_climb_x,
                                            field_names::stair_run_climb_y, field_names::stair_run_across_x,
                                            field_names::stair_run_across_y, field_names::stair_run_width});
    if (!v || b.profile.size() < 3) return std::nullopt;
    b.origin = {(*v)[0], (*v)[1], (*v)[2]};
    b.climb = {(*v)[3], (*v)[4]};
    b.across = {(*v)[5], (*v)[6]};
    b.width = (*v)[7];
    return b;
}

// One unreadable tread rejects the run, as does an empty tread list. The angles go to cos and sin
// unchanged later, so they are in radians about the centre.
std::optional<SpiralRunBody> spiral_run_body_from_fields(Fields fields) {
    const auto* treads = list_field(fields, field_names::spiral_run_treads);
    if (!treads) return std::nullopt;
    SpiralRunBody b;
    for (const auto& item : *treads) {
        const auto t = float_list(item, 5);
        if (!t) return std::nullopt;
        // Stored as bottom, top, start angle, end angle at the outer radius,
        // end angle at the inner radius.
        b.treads.push_back({(*t)[0], (*t)[1], (*t)[2], (*t)[3], (*t)[4]});
    }
    const auto v =
        floats_named(fields, std::array<std::string_view, 4>{
                                 field_names::spiral_run_centre_x, field_names::spiral_run_centre_y,
                                 field_names::spiral_run_inner_radius, field_names::spiral_run_outer_radius});
    if (!v || b.treads.empty()) return std::nullopt;
    b.centre = {(*v)[0], (*v)[1]};
    b.inner_radius = (*v)[2];
    b.outer_radius = (*v)[3];
    return b;
}

// Each outline row starts with a tag that must agree with its length: 0 and two points for a line,
// 1 and three points for an arc.
std::optional<LandingTreadBody> landing_tread_body_from_fields(Fields fields) {
    const auto* outline = list_field(fields, field_names::landing_tread_outline);
    if (!outline) return std::nullopt;
    LandingTreadBody b;
    for (const auto& item : *outline) {
        const auto v = floats_of(item);
        if (!v) return std::nullopt;
        if (v->size() == 5 && (*v)[0] == 0.0) {
            b.outline.push_back({false, {(*v)[1], (*v)[2]}, {}, {(*v)[3], (*v)[4]}});
        } else if (v->size() == 7 && (*v)[0] == 1.0) {
            b.outline.push_back({true, {(*v)[1], (*v)[2]}, {(*v)[3], (*v)[4]}, {(*v)[5], (*v)[6]}});
        } else {
            return std::nullopt;
        }
    }
    const auto bottom = float_field(fields, field_names::landing_tread_bottom);
    const auto top = float_field(fields, field_names::landing_tread_top);
    // Written as a negated comparison so that equal heights and NaN are refused along with a top
    // below the bottom; the extrusion depth is therefore positive.
    if (!bottom || !top || b.outline.size() < 3 || !(*bottom < *top)) return std::nullopt;
    b.bottom = *bottom;
    b.top = *top;
    return b;
}

// With pieces, the profile and every piece become closed prisms in one mesh; without them, the
// profile alone is extruded along the across direction.
SolidShape stair_run_solid(const StairRunBody& b, const std::array<double, 3>& o) {
    if (!b.pieces.empty()) {
        SolidShape::TriangulatedMesh mesh;
        // The profile counts as the first polygon, so pieces add to it and do not replace it.
        std::vector<const std::vector<Point2>*> polygons{&b.profile};
        for (const auto& p : b.pieces) polygons.push_back(&p);
        for (const auto* poly : polygons) {
            const auto n = static_cast<std::uint32_t>(poly->size());
            // Indices of this prism start at N: the near side takes N to N + n - 1 and the far
            // side, shifted by the width, N + n to N + 2n - 1.
            const auto N = static_cast<std::uint32_t>(mesh.vertices.size());
            const std::size_t first_triangle = mesh.triangles.size();
            for (const auto& p : *poly)
                mesh.vertices.push_back({b.origin[0] + b.climb.x * p.x - o[0], b.origin[1] + b.climb.y * p.x - o[1],
                                         b.origin[2] + p.y - o[2]});
            for (std::uint32_t i = 0; i < n; ++i) {
                const Point3 v = mesh.vertices[N + i];
                mesh.vertices.push_back({v.x + b.across.x * b.width, v.y + b.across.y * b.width, v.z});
            }
            // Each cap is a fan from the polygon's first point, so it tiles the polygon only if
            // every part of it can be seen from that point. The two caps wind opposite ways, to
            // agree with the side faces.
            for (std::uint32_t j = 0; j + 3 <= n; ++j) mesh.triangles.push_back({N, N + j + 2, N + j + 1});
            for (std::uint32_t j = 0; j + 3 <= n; ++j) mesh.triangles.push_back({N + n, N + n + j + 1, N + n + j + 2});
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t k = (i + 1) % n;
                mesh.triangles.push_back({N + i, N + k, N + k + n});
                mesh.triangles.push_back({N + i, N + k + n, N + i + n});
            }
            // Sum of the signed tetrahedra from the coordinate origin, positive when the faces
            // point outward. It covers this prism alone, because each polygon may have its own
            // direction.
            double volume = 0.0;
            for (std::size_t t = first_triangle; t < mesh.triangles.size(); ++t) {
                const auto& a = mesh.vertices[mesh.triangles[t][0]];
                const auto& c = mesh.vertices[mesh.triangles[t][1]];
                const auto& d = mesh.vertices[mesh.triangles[t][2]];
                volume += (a.x * (c.y * d.z - c.z * d.y) - a.y * (c.x * d.z - c.z * d.x) + a.z * (c.x * d.y - c.y * d.x)) / 6;
            }
            if (volume < 0)
                for (std::size_t t = first_triangle; t < mesh.triangles.size(); ++t)
                    std::swap(mesh.triangles[t][1], mesh.triangles[t][2]);
        }
        return SolidShape{std::move(mesh)};
    }
    // In the extrusion frame x is up and y is across cross up, which runs along the climb or
    // against it. Climb (1, 0) with across (0, 1) gives turn 1 and keeps s; across (0, -1) gives
    // turn -1, so s is negated to still rise in the climb direction.
    const double turn = b.climb.x * b.across.y - b.climb.y * b.across.x;
    std::vector<Point2> points;
    for (const auto& p : b.profile) points.push_back({p.y, turn >= 0 ? p.x : -p.x});
    if (doubled_signed_area(points) < 0 && points.size() >= 2) std::reverse(points.begin(), points.end());
    return placed({b.origin[0] - o[0], b.origin[1] - o[1], b.origin[2] - o[2]}, {b.across.x, b.across.y, 0}, {0, 0, 1},
                  b.width, ProfileDef{ProfileDef::Polygon{std::move(points)}});
}

SolidShape spiral_run_solid(const SpiralRunBody& b, const std::array<double, 3>& o) {
    SolidShape::Compound compound;
    const double R = b.outer_radius, r = b.inner_radius;
    auto at = [](double radius, double a) { return Point2{radius * std::cos(a), radius * std::sin(a)}; };
    for (const auto& t : b.treads) {
        IndexedCurve c;
        // Out along the outer arc and back along the inner one, each with its own midpoint: start
        // 0, outer_end 1 and inner_end 0.8 put the middles at 0.5 and 0.4.
        c.points = {at(R, t.start),        at(R, (t.outer_end + t.start) / 2), at(R, t.outer_end),
                    at(r, t.inner_end),    at(r, (t.inner_end + t.start) / 2), at(r, t.start)};
        // Reversing the six points keeps the segment list valid, since arc, line, arc, line reads
        // the same from either end.
        if (doubled_signed_area(c.points) < 0) std::reverse(c.points.begin(), c.points.end());
        c.segments = {CurveSegment::arc(0, 1, 2), CurveSegment::line(2, 3), CurveSegment::arc(3, 4, 5),
                      CurveSegment::line(5, 0)};
        compound.members.push_back(placed({b.centre.x - o[0], b.centre.y - o[1], t.bottom - o[2]}, {0, 0, 1}, {1, 0, 0},
                                          t.top - t.bottom, ProfileDef{ProfileDef::IndexedPolyCurve{std::move(c)}}));
    }
    return SolidShape{std::move(compound)};
}

// Takes the body by value because the outline may be reversed in place. The outline must not be
// empty, which the reader ensures.
SolidShape landing_tread_solid(LandingTreadBody b, const std::array<double, 3>& o) {
    // Shoelace sum over the chords only; arc bulges are left out, as just the sign is used.
    double chord = 0.0;
    for (const auto& c : b.outline) chord += c.start.x * c.end.y - c.start.y * c.end.x;
    if (chord < 0) {
        std::reverse(b.outline.begin(), b.outline.end());
        // Reversing the order alone would leave each curve running backwards; an arc's middle
        // point stays where it is.
        for (auto& c : b.outline) std::swap(c.start, c.end);
    }
    const Point2 s = b.outline.front().start;
    auto rel = [&](Point2 p) { return Point2{p.x - s.x, p.y - s.y}; };
    IndexedCurve curve;
    std::vector<std::uint32_t> starts;
    for (const auto& c : b.outline) {
        starts.push_back(static_cast<std::uint32_t>(curve.points.size()));
        curve.points.push_back(rel(c.start));
        if (c.arc) curve.points.push_back(rel(c.middle));
    }
    for (std::size_t i = 0; i < b.outline.size(); ++i) {
        const std::uint32_t from = starts[i];
        const std::uint32_t to = i + 1 < starts.size() ? starts[i + 1] : 0;
        curve.segments.push_back(b.outline[i].arc ? CurveSegment::arc(from, from + 1, to) : CurveSegment::line(from, to));
    }
    return placed({s.x - o[0], s.y - o[1], b.bottom - o[2]}, {0, 0, 1}, {1, 0, 0}, b.top - b.bottom,
                  ProfileDef{ProfileDef::IndexedPolyCurve{std::move(curve)}});
}

}  // namespace rvt::ifc::mapping
