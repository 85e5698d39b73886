/*
 * Builds the solid of a sloped roof from its eave lines, slope angles and plan outline. The entry
 * point shifts the outline into element-local coordinates and picks a builder by the rafter cut
 * and the arrow-plane flag. A lone slope can be meshed directly as a sheared slab; several slopes
 * become planes, each limited to a plan region by its neighbours, and go to the shared envelope
 * mesher. The builders compare the height they get with the record box height h and return nothing
 * on a mismatch, which lets the entry point try one reading of the cut and fall back to another.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/roof_slope_bodies.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"

namespace rvt::ifc::mapping {

namespace {

namespace bg = body_geometry;
using entities::Point2;
using entities::Point3;
using entities::SolidShape;
using research::partition_roof_slopes::RafterCut;

// The working values of one eave in element-local plan coordinates.
struct Eave {
    // All eave geometry is stored for the direction start to end; sigma, set later by testing the
    // outline, flips it when the roof lies on the right.
    Point2 d, n;      // unit direction, left normal
    double c = 0;     // n . (x, y) + c is the left distance of a local point
    Point2 start, end, probe_base;  // local ends and midpoint
    double tan_a = 0, thickness = 0, plate = 0;
    double sigma = 1;
    // Height is tan_a times the distance inward from the eave line, plus the plate offset. At 45
    // degrees with plate 0, a point 3 inside the eave has height 3, whichever way the eave was
    // drawn.
    bg::TopPlane plane() const { return {sigma * tan_a * n.x, sigma * tan_a * n.y, sigma * tan_a * c + plate}; }
    bg::Line constraint() const { return {sigma * n.x, sigma * n.y, sigma * c}; }
    // A point 0.001 inward from the eave's midpoint, used to tell which side of a dividing line
    // belongs to this eave.
    Point2 probe() const { return {probe_base.x + sigma * 0.001 * n.x, probe_base.y + sigma * 0.001 * n.y}; }
};

// Guards the divisions in eave_of: the length must be nonzero and the angle strictly between 0 and
// a right angle. NaN fails the comparisons too.
bool valid(const RoofSlope& s) {
    const double len = std::hypot(s.end_x - s.start_x, s.end_y - s.start_y);
    return s.angle < std::numbers::pi / 2 && s.angle > 0 && std::isfinite(s.angle) && len > 1e-9 && s.thickness > 0;
}

Eave eave_of(const RoofSlope& s, double ox, double oy) {
    Eave e;
    const double len = std::hypot(s.end_x - s.start_x, s.end_y - s.start_y);
    e.d = {(s.end_x - s.start_x) / len, (s.end_y - s.start_y) / len};
    e.n = {-e.d.y, e.d.x};
    // This is n dotted with (origin - start). For an eave from (10, 0) to (10, 5) and origin (12,
    // 2), n is (-1, 0) and c is -2: the origin lies 2 to the right.
    e.c = (oy - s.start_y) * e.d.x - (ox - s.start_x) * e.d.y;
    e.start = {s.start_x - ox, s.start_y - oy};
    e.end = {s.end_x - ox, s.end_y - oy};
    e.probe_base = {(e.start.x + e.end.x) / 2, (e.start.y + e.end.y) / 2};
    e.tan_a = std::tan(s.angle);
    // Thickness is given square to the slope and kept here as a vertical measure: 0.2 at 45
    // degrees becomes about 0.283.
    e.thickness = s.thickness / std::cos(s.angle);
    e.plate = s.plate_offset;
    return e;
}

// The even-odd test counting crossings to the right of the point.
bool inside(const Ring& ring, Point2 q) {
    bool in = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2 a = ring[i], b = ring[(i + 1) % ring.size()];
        // The first comparison is true only when the edge's ends lie on different sides of q.y, so
        // horizontal edges are skipped before the division and a shared corner is not counted
        // twice.
        if ((a.y > q.y) != (b.y > q.y) && a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y) > q.x) in = !in;
    }
    return in;
}

// Tries all four pairings of ends, since neighbouring eaves may be drawn in opposite directions.
bool ends_meet(const Eave& u, const Eave& w, double tolerance) {
    for (const auto& p : {u.start, u.end})
        for (const auto& q : {w.start, w.end})
            if (std::abs(p.x - q.x) < tolerance && std::abs(p.y - q.y) < tolerance) return true;
    return false;
}

// The difference of two planes, oriented to be non-negative at the probe;
// none when the planes are parallel.
std::optional<bg::Line> wedge(const bg::TopPlane& u, const bg::TopPlane& w, Point2 probe) {
    // The zero line of this difference is where the two planes have equal height, that is the hip
    // or valley seen in plan. The sign is chosen so that the eave owning the probe keeps its own
    // side.
    bg::Line l{u.a - w.a, u.b - w.b, u.c - w.c};
    if (!(std::hypot(l.nx, l.ny) >= 1e-12)) return std::nullopt;
    if (l.nx * probe.x + l.ny * probe.y + l.d < 0) l = {-l.nx, -l.ny, -l.d};
    return l;
}

bg::TopPlane raised(bg::TopPlane p, double by) { return {p.a, p.b, p.c + by}; }

std::optional<SolidShape> brep_of(const bg::Mesh& mesh) {
    if (mesh.points.empty()) return std::nullopt;
    for (const auto& p : mesh.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
    return SolidShape{SolidShape::FacetedBrep{mesh.points, mesh.triangles}};
}

// Gives minus infinity for an empty mesh; callers test for that first.
double top_of(const bg::Mesh& mesh) {
    double z = -INFINITY;
    for (const auto& p : mesh.points) z = std::max(z, p.z);
    return z;
}

Ring shifted(const Ring& ring, double ox, double oy) {
    Ring out;
    for (const auto& p : ring) out.push_back({p.x - ox, p.y - oy});
    return out;
}

// The sine of the turn at corner i, times the ring's orientation sign: positive at a convex
// corner, negative at a reentrant one, for either winding. A zero-length edge counts as no turn.
double turn_at(const Ring& r, std::size_t i, double sign) {
    const std::size_t n = r.size();
    const Point2 p0 = r[(i + n - 1) % n], p1 = r[i], p2 = r[(i + 1) % n];
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, bx = p2.x - p1.x, by = p2.y - p1.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0 || lb == 0) return 0;
    return sign * (ax * by - ay * bx) / (la * lb);
}

}  // namespace

// Handles one slope itself and hands two or more to roof_planes_solid with the single-cut setting,
// where the fascia argument is not used.
std::optional<SolidShape> plumb_roof_solid(const std::vector<RoofSlope>& slopes, double ox, double oy, double h, const Ring& outer,
                                           const std::vector<Ring>& inner) {
    if (slopes.empty()) return std::nullopt;
    if (slopes.size() >= 2) return roof_planes_solid(ox, oy, h, 0.0, slopes, outer, inner, false);
    const auto& s = slopes.front();
    const double len = std::hypot(s.end_x - s.start_x, s.end_y - s.start_y);
    if (!(s.angle < std::numbers::pi / 2 && s.angle > 0 && std::isfinite(s.angle) && len > 1e-9)) return std::nullopt;
    const double dx = (s.end_x - s.start_x) / len, dy = (s.end_y - s.start_y) / len;
    // Signed left distance from the eave line; adding ox and oy takes the local point back to the
    // coordinates of the slope.
    auto delta = [&](Point2 local) { return dx * (local.y + oy - s.start_y) - dy * (local.x + ox - s.start_x); };
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& p : outer) lo = std::min(lo, delta(p)), hi = std::max(hi, delta(p));
    // The roof rises toward the side on which the outline reaches farther. An outline that crosses
    // the eave line by more than 1e-6 is refused, as part of it would fall below the eave.
    const double sigma = std::abs(lo) <= std::abs(hi) ? 1 : -1;
    if ((sigma > 0 && lo < -1e-6) || (sigma < 0 && hi > 1e-6)) return std::nullopt;
    const double run = sigma > 0 ? hi : -lo;
    const double t = s.thickness / std::cos(s.angle), tan_a = std::tan(s.angle);
    // The vertical thickness plus the rise over the run must equal the box height. With thickness
    // 0.2 at 45 degrees and a run of 4, h has to be within 1e-4 of 4.283. An empty outline leaves
    // the run infinite and fails here.
    if (!(t > 0) || !std::isfinite(t) || !(std::abs(t + run * tan_a - h) <= 1e-4)) return std::nullopt;
    const auto section = bg::build_section(outer, inner, true);
    if (!section) return std::nullopt;
    auto height = [&](Point2 q) { return tan_a * sigma * delta(q); };
    SolidShape::FacetedBrep brep;
    const auto count = static_cast<std::uint32_t>(section->points.size());
    for (const auto& q : section->points) brep.vertices.push_back({q.x, q.y, height(q)});
    for (const auto& q : section->points) brep.vertices.push_back({q.x, q.y, t + height(q)});
    // The lower face reverses the winding so that it faces away from the upper one.
    for (const auto& [i, j, k] : section->triangles) {
        brep.triangles.push_back({i, k, j});
        brep.triangles.push_back({i + count, j + count, k + count});
    }
    for (const auto& ring : section->rings)
        for (std::size_t e = 0; e < ring.size(); ++e) {
            const Point2 a = ring[e], b = ring[(e + 1) % ring.size()];
            // Each wall has its own four vertices, ordered low a, low b, high b, high a, so a
            // counterclockwise ring gets outward-facing walls.
            const auto g = static_cast<std::uint32_t>(brep.vertices.size());
            brep.vertices.push_back({a.x, a.y, height(a)});
            brep.vertices.push_back({b.x, b.y, height(b)});
            brep.vertices.push_back({b.x, b.y, t + height(b)});
            brep.vertices.push_back({a.x, a.y, t + height(a)});
            brep.triangles.push_back({g, g + 1, g + 2});
            brep.triangles.push_back({g, g + 2, g + 3});
        }
    for (const auto& p : brep.vertices)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
    return SolidShape{std::move(brep)};
}

// Callers must pass at least one slope. Each eave contributes a top and a bottom plane, valid over
// its own plan region.
std::optional<SolidShape> roof_planes_solid(double ox, double oy, double h, double fascia, const std::vector<RoofSlope>& slopes,
                                            const Ring& outer, const std::vector<Ring>& inner, bool two_cut) {
    if (outer.size() < 3) return std::nullopt;
    std::vector<Eave> eaves;
    for (const auto& s : slopes) {
        if (!valid(s)) return std::nullopt;
        auto e = eave_of(s, ox, oy);
        // Steps 0.001 to the left of the eave's midpoint; if that lands in the outline, the roof
        // is on the left.
        e.sigma = inside(outer, {e.probe_base.x + 0.001 * e.n.x, e.probe_base.y + 0.001 * e.n.y}) ? 1 : -1;
        eaves.push_back(e);
    }
    std::vector<bg::Region> regions;
    for (std::size_t u = 0; u < eaves.size(); ++u) {
        // A region starts as the inward side of the eave line and is cut down only by eaves that
        // share an end with it; eaves that don't touch set no limit here.
        bg::Region r{eaves[u].constraint()};
        for (std::size_t w = 0; w < eaves.size(); ++w)
            if (w != u && ends_meet(eaves[u], eaves[w], 1e-6))
                if (const auto l = wedge(eaves[u].plane(), eaves[w].plane(), eaves[u].probe())) r.push_back(*l);
        regions.push_back(std::move(r));
    }
    double e = fascia;
    if (!two_cut) {
        // Without a two-cut end, the smallest vertical thickness serves as the common raise. With
        // 0.3 and 0.25, both tops rise by 0.25 and the bottoms move by -0.05 and 0.
        e = INFINITY;
        for (const auto& v : eaves) e = std::min(e, v.thickness);
    }
    std::vector<bg::TopPlane> tops;
    std::vector<bg::BottomPlane> bottoms;
    for (const auto& v : eaves) {
        tops.push_back(raised(v.plane(), e));
        const auto b = raised(v.plane(), e - v.thickness);
        bottoms.push_back({b.a, b.b, b.c, two_cut ? v.plate : 0.0});
    }
    const auto mesh = bg::envelope_slab_mesh_split(outer, inner, tops, bottoms, regions, regions);
    if (!mesh || mesh->points.empty() || !(std::abs(top_of(*mesh) - h) <= 1e-4)) return std::nullopt;
    return brep_of(*mesh);
}

// Extends both edges at each reentrant corner into the outline and marks the sloped edge they hit
// first away from its ends. The answer is true when a marked edge also meets another sloped edge
// at a convex corner. In the L (0,0), (4,0), (4,2), (2,2), (2,4), (0,4), the rays from (2,2) hit
// the bottom and left edges halfway; if both are sloped, they share the convex corner (0,0) and
// the result is true.
bool arrow_roof_hip_ambiguous(const Ring& r, const std::vector<bool>& sloped) {
    const std::size_t n = r.size();
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += r[i].x * r[(i + 1) % n].y - r[(i + 1) % n].x * r[i].y;
    const double sign = area > 0 ? 1 : area < 0 ? -1 : 0;
    std::vector<bool> split(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(turn_at(r, i, sign) < -1e-9)) continue;
        const Point2 p = r[i], prev = r[(i + n - 1) % n], next = r[(i + 1) % n];
        // One ray continues the incoming edge past the corner, the other runs the outgoing edge
        // backward.
        for (const Point2 ray : {Point2{p.x - prev.x, p.y - prev.y}, Point2{p.x - next.x, p.y - next.y}}) {
            std::optional<std::size_t> hit;
            double best = INFINITY, hit_mu = 0;
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i || (j + 1) % n == i) continue;  // the two edges at the corner
                const Point2 a = r[j], b = r[(j + 1) % n];
                const Point2 e{b.x - a.x, b.y - a.y};
                const double den = ray.x * e.y - ray.y * e.x;
                if (std::abs(den) < 1e-12) continue;
                const Point2 w{a.x - p.x, a.y - p.y};
                // Solves p + tau * ray = a + mu * e: tau orders the hits along the ray, and mu
                // from 0 to 1 places the hit on the edge.
                const double tau = (w.x * e.y - w.y * e.x) / den, mu = (w.x * ray.y - w.y * ray.x) / den;
                if (!(tau > 1e-9 && mu >= -1e-9 && mu <= 1.000000001)) continue;
                if (!hit || tau < best - 1e-12) hit = j, best = tau, hit_mu = mu;
            }
            if (!hit) continue;
            const Point2 a = r[*hit], b = r[(*hit + 1) % n];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            // mu is scaled by the edge length so that the 1e-6 margin is a distance; a hit at an
            // end does not split the edge.
            if (hit_mu * len > 1e-6 && (1 - hit_mu) * len > 1e-6 && sloped[*hit]) split[*hit] = true;
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (!split[j]) continue;
        if (turn_at(r, j, sign) > 1e-9 && sloped[(j + n - 1) % n]) return true;
        if (turn_at(r, (j + 1) % n, sign) > 1e-9 && sloped[(j + 1) % n]) return true;
    }
    return false;
}

// Stricter than roof_planes_solid: each slope must lie on an outline edge of its own, in either
// direction, with no plate offset.
std::optional<SolidShape> roof_arrow_planes_solid(const std::vector<RoofSlope>& slopes, double ox, double oy, double h,
                                                  const Ring& outer) {
    const std::size_t n = outer.size();
    std::vector<bool> sloped(n, false);
    std::vector<Eave> eaves;
    for (const auto& s : slopes) {
        if (!valid(s) || s.plate_offset != 0) return std::nullopt;
        auto e = eave_of(s, ox, oy);
        auto near = [](Point2 a, Point2 b) { return std::abs(a.x - b.x) <= 1e-4 && std::abs(a.y - b.y) <= 1e-4; };
        std::optional<std::size_t> edge;
        for (std::size_t j = 0; j < n && !edge; ++j) {
            const Point2 a = outer[j], b = outer[(j + 1) % n];
            if ((near(a, e.start) && near(b, e.end)) || (near(a, e.end) && near(b, e.start))) edge = j;
        }
        if (!edge || sloped[*edge]) return std::nullopt;
        sloped[*edge] = true;
        e.sigma = inside(outer, {e.probe_base.x + 0.001 * e.n.x, e.probe_base.y + 0.001 * e.n.y}) ? 1 : -1;
        eaves.push_back(e);
    }
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += outer[i].x * outer[(i + 1) % n].y - outer[(i + 1) % n].x * outer[i].y;
    area /= 2;
    // Needs the per-edge flags filled in above. A nearly flat ring is refused here because its
    // orientation sign would mean nothing to the corner test.
    if (!std::isfinite(area) || !(std::abs(area) > 1e-9) || arrow_roof_hip_ambiguous(outer, sloped)) return std::nullopt;
    std::vector<bg::TopPlane> tops;
    std::vector<bg::BottomPlane> bottoms;
    std::vector<bg::Region> top_regions, bottom_regions;
    for (std::size_t u = 0; u < eaves.size(); ++u) {
        const auto b = eaves[u].plane();
        const auto t = raised(b, eaves[u].thickness);
        tops.push_back(t);
        bottoms.push_back({b.a, b.b, b.c, 0.0});
        // Top and bottom get separate regions because unequal thicknesses move the hip. For
        // 45-degree eaves along x = 0 and y = 0 with vertical thicknesses 0.3 and 0.2, the lower
        // hip is x - y = 0 and the upper one x - y + 0.1 = 0. Only the bottom region is bounded by
        // the eave line.
        bg::Region top_r, bottom_r{eaves[u].constraint()};
        for (std::size_t w = 0; w < eaves.size(); ++w) {
            if (w == u || !ends_meet(eaves[u], eaves[w], 1e-4)) continue;
            if (const auto l = wedge(t, raised(eaves[w].plane(), eaves[w].thickness), eaves[u].probe())) top_r.push_back(*l);
            if (const auto l = wedge(b, eaves[w].plane(), eaves[u].probe())) bottom_r.push_back(*l);
        }
        top_regions.push_back(std::move(top_r));
        bottom_regions.push_back(std::move(bottom_r));
    }
    const auto mesh = bg::envelope_slab_mesh_split(outer, {}, tops, bottoms, top_regions, bottom_regions);
    if (!mesh || mesh->points.empty()) return std::nullopt;
    double low = INFINITY;
    for (const auto& p : mesh->points) low = std::min(low, p.z);
    // Both ends of the height range are checked: the top against h and the lowest point against 0.
    if (!(std::abs(top_of(*mesh) - h) <= 1e-4) || !(std::abs(low) <= 1e-4)) return std::nullopt;
    return brep_of(*mesh);
}

// Expects ox and oy in the same coordinates as the plan profile and the slopes.
std::optional<SolidShape> roof_slope_solid(Fields fields, double ox, double oy, double h, const PlanProfile& plan) {
    const std::vector<std::pair<std::string, InstanceField>> owned(fields.begin(), fields.end());
    const auto slopes = research::partition_schema_mvp::roofs::roof_slopes_from_fields(owned);
    const auto fascia_field = float_field(fields, field_names::roof_fascia_depth);
    const double fascia = fascia_field.value_or(0.0);
    const auto outer = shifted(plan.outer, ox, oy);
    std::vector<Ring> inner;
    for (const auto& r : plan.inner) inner.push_back(shifted(r, ox, oy));
    const auto cut = research::partition_schema_mvp::roofs::roof_rafter_cut_from_fields(owned);
    if (integer_field(fields, field_names::roof_arrow_planes) == 1) {
        // The fascia field must be present and zero here; an absent field does not pass, unlike in
        // the branches below, which read it as 0. A flagged roof that misses a condition gets no
        // solid rather than another builder.
        if (cut == RafterCut::Plumb && fascia_field == 0.0 && inner.empty() && slopes.size() >= 2 && outer.size() > 2)
            return roof_arrow_planes_solid(slopes, ox, oy, h, outer);
        return std::nullopt;
    }
    if (cut == RafterCut::Plumb) return plumb_roof_solid(slopes, ox, oy, h, outer, inner);
    if (cut == RafterCut::TwoCutPlumb) {
        if (slopes.empty()) return std::nullopt;
        return roof_planes_solid(ox, oy, h, fascia, slopes, outer, inner, true);
    }
    if (cut == RafterCut::TwoCutSquare) {
        if (fascia != 0 || slopes.empty()) return std::nullopt;
        return roof_planes_solid(ox, oy, h, fascia, slopes, outer, inner, true);
    }
    // No recognised cut: the plumb reading is tried first and kept if its height agrees with h,
    // otherwise the two-cut reading gets the same test.
    if (auto solid = plumb_roof_solid(slopes, ox, oy, h, outer, inner)) return solid;
    if (slopes.empty()) return std::nullopt;
    return roof_planes_solid(ox, oy, h, fascia, slopes, outer, inner, true);
}

}  // namespace rvt::ifc::mapping
