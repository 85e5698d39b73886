// Sketch loops written as indexed curves with true arcs, and rebuilt
// extrusions as placed extrusion solids.

#include <cmath>

#include "rvt/ifc/family_form_pass.hpp"

namespace rvt::ifc::family_form_pass {

using entities::CurveSegment;
using entities::IndexedCurve;
using entities::ProfileDef;
using entities::SolidShape;

namespace {

entities::Point3 point(const fg::Point3& p) { return {p[0], p[1], p[2]}; }

}  // namespace

std::optional<IndexedCurve> indexed_curve(std::span<const fg::Curve> loop, bool counter_clockwise, double mirror) {
    if (loop.empty()) return std::nullopt;
    std::vector<fg::Curve> curves(loop.begin(), loop.end());
    // Mirroring y flips the sign of the area, so the orientation is judged after the mirror: an
    // area of 4 with mirror -1 counts as -4, which is clockwise. Turning a loop round needs both
    // steps, the order of the curves and the direction of each curve, or the ends would no longer
    // meet.
    if ((mirror * fg::Loop::signed_area(curves) > 0) != counter_clockwise) {
        std::reverse(curves.begin(), curves.end());
        for (auto& c : curves) c = c.reversed();
    }
    IndexedCurve out;
    const auto append = [&](fg::Point2 p) {
        out.points.push_back({p[0], mirror * p[1]});
        return static_cast<std::uint32_t>(out.points.size() - 1);
    };
    // The start of the first curve takes index 0, and the last segment refers back to it. A square
    // therefore gives four points and the segments 0-1, 1-2, 2-3 and 3-0, with no repeated closing
    // point.
    append(curves.front().start_point());
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const bool last_curve = k + 1 == curves.size();
        if (const auto* l = std::get_if<fg::Curve::Line>(&curves[k].kind)) {
            const std::uint32_t end =
                last_curve ? 0 : append({l->start[0] + (l->end[0] - l->start[0]) * 1.0, l->start[1] + (l->end[1] - l->start[1]) * 1.0});
            out.segments.push_back(CurveSegment::line(previous, end));
            previous = end;
            continue;
        }
        const auto& a = std::get<fg::Curve::Arc>(curves[k].kind);
        const double sweep = std::abs(a.end_angle - a.start_angle);
        // The limit lies 1e-9 above pi, so a half circle with rounding noise stays one arc. A
        // longer sweep is halved: 270 degrees become two arcs of 135, and a full circle gets two
        // arcs with distinct ends.
        const int pieces = sweep > 3.141592654589793 ? 2 : 1;
        // The height of the piece's arc above its chord; below 1.6e-5 the piece is written as a
        // line. Radius 1 and sweep 0.01 give about 1.25e-5, a line; sweep 0.02 gives about 5e-5,
        // an arc.
        const bool flat = a.radius * (1 - std::cos(sweep / pieces * 0.5)) < 1.6e-5;
        for (int n = 0; n < pieces; ++n) {
            std::uint32_t middle = 0;
            // Added before the end point so that the points follow the loop. A flat piece adds no
            // middle point, as its line would not use it.
            if (!flat) middle = append(curves[k].point_at((n + 0.5) / pieces));
            const std::uint32_t end = last_curve && n + 1 == pieces ? 0 : append(curves[k].point_at(static_cast<double>(n + 1) / pieces));
            out.segments.push_back(flat ? CurveSegment::line(previous, end) : CurveSegment::arc(previous, middle, end));
            previous = end;
        }
    }
    return out;
}

std::optional<std::vector<SolidShape>> placed_extrusions(const fg::ExtrusionSolid& solid) {
    const double depth = solid.end - solid.start;
    // Written as a negation so that a depth that is not a number fails too; the second test
    // catches infinity.
    if (!(depth > 1e-9) || !std::isfinite(depth)) return std::nullopt;
    const auto& x = solid.x_axis;
    const auto& y = solid.y_axis;
    const auto& z = solid.normal;
    // The triple product of the three axes, negative for a left-handed frame. The placement
    // written below carries only the axis and the reference direction, which imply a right-handed
    // y, so a left-handed sketch has its y values negated instead. With x = (1,0,0), y = (0,-1,0)
    // and z = (0,0,1) the product is -1.
    const double handed = (x[1] * y[2] - x[2] * y[1]) * z[0] + (x[2] * y[0] - x[0] * y[2]) * z[1] + (x[0] * y[1] - x[1] * y[0]) * z[2];
    const double mirror = handed < 0 ? -1.0 : 1.0;
    const auto& p = solid.sketch_profile;
    const std::size_t n = p.loops.size();
    if (p.depths.size() != n) return std::nullopt;
    std::vector<std::optional<std::size_t>> parent(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= p.polygons.size() || p.polygons[i].empty()) continue;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || j >= p.polygons.size() || p.polygons[j].empty() || !fg::encloses(p.polygons[j], p.polygons[i].front()))
                continue;
            // Keeps the deepest of the loops around loop i. For nested loops of depths 0, 1 and 2
            // the innermost is enclosed by both others and gets the one of depth 1.
            if (!parent[i] || p.depths[j] >= p.depths[*parent[i]]) parent[i] = j;
        }
    }
    std::vector<SolidShape> out;
    for (std::size_t m = 0; m < n; ++m) {
        // Even depths are outer boundaries and odd depths are holes. An island of depth 2 inside a
        // hole therefore starts a solid of its own, and the hole goes to the loop directly around
        // it.
        if (p.depths[m] % 2 != 0) continue;
        auto outer = indexed_curve(p.loops[m].curves, true, mirror);
        if (!outer) return std::nullopt;
        std::vector<IndexedCurve> holes;
        for (std::size_t k = 0; k < n; ++k) {
            if (p.depths[k] % 2 == 0 || parent[k] != m) continue;
            auto hole = indexed_curve(p.loops[k].curves, false, mirror);
            if (!hole) return std::nullopt;
            holes.push_back(std::move(*hole));
        }
        SolidShape::PlacedExtrusion x_solid;
        // The base is moved along the normal to the start offset, so that the depth ends at
        // solid.end. Start -2 and end 3 put the base 2 behind the sketch plane with a depth of 5.
        x_solid.origin = point({solid.origin[0] + z[0] * solid.start, solid.origin[1] + z[1] * solid.start,
                                solid.origin[2] + z[2] * solid.start});
        x_solid.axis = point(z);
        x_solid.reference_direction = point(x);
        x_solid.depth = depth;
        if (holes.empty()) x_solid.profile.shape = ProfileDef::IndexedPolyCurve{std::move(*outer)};
        else x_solid.profile.shape = ProfileDef::IndexedPolyCurveWithVoids{std::move(*outer), std::move(holes)};
        out.push_back(SolidShape{std::move(x_solid)});
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace rvt::ifc::family_form_pass
