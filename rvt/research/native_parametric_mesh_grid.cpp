// Face grids of curved faces: the trim loops read into the surface's
// parameters and checked in model space, the edges shared with planar faces,
// and the grid lines in u and v from the surface's curvature or twist.

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <numbers>
#include <string>

#include <fmt/format.h>

#include "rvt/research/native_parametric_mesh.hpp"
#include "rvt/research/native_saved_mesh.hpp"
#include "support/try.hpp"

namespace rvt::research::native_parametric_mesh {

using native_saved_mesh::fail;
using native_saved_mesh::PointerIndex;

namespace {

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double len(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The resolved target of a face's "m_pSurf"; errors count as none.
std::optional<std::size_t> surface_target(const ObjectGraph& graph, PointerIndex index, std::size_t face) {
    // The value must be known to be an object before a field is looked up in it; a face index past
    // the end of the graph also ends here as "none".
    if (face >= graph.objects.size() || !graph.objects[face].value.as_obj()) return std::nullopt;
    const Fv* s = graph.objects[face].value.get("m_pSurf");
    if (!s) return std::nullopt;
    const auto r = index.resolve(face, *s);
    return r ? *r : std::nullopt;
}

bool is_plane(const ObjectGraph& graph, std::optional<std::size_t> i) {
    return i && *i < graph.objects.size() && graph.objects[*i].class_name == "Plane";
}

}  // namespace

// Accepts only a list of exactly two finite numbers. face_grid takes its trim points solely from
// here, so its later comparisons, clamps and sorts never meet a NaN.
Result<UV> uv_point(const Fv& value) {
    const auto* list = value.as_list();
    if (!list) return fail("UV array");
    if (list->size() != 2) return fail("UV dimension");
    const auto u = (*list)[0].as_f64();
    if (!u) return fail("UV number");
    const auto v = (*list)[1].as_f64();
    if (!v) return fail("UV number");
    if (!std::isfinite(*u) || !std::isfinite(*v)) return fail("nonfinite UV");
    return UV{*u, *v};
}

// There are three outcomes. Each trim segment is assigned to the side of the lo..hi box it lies
// on, and one segment off the sides gives false, which means an ordinary curved trim. Once all
// segments lie on sides, each side must be covered end to end, and a gap or overlap there is an
// error rather than false. A side may be absent only where the surface shrinks to a single point.
Result<bool> trim_is_rectangle(const ParametricSurface& surface, const std::vector<std::vector<UV>>& edges,
                               const UV& lo, const UV& hi) {
    // Sides run in the order v = lo, u = hi, v = hi, u = lo. Sides 0 and 2 hold spans of u, sides
    // 1 and 3 spans of v.
    std::vector<std::pair<double, double>> sides[4];
    for (const auto& e : edges)
        for (std::size_t i = 0; i + 1 < e.size(); ++i) {
            const UV& a = e[i];
            const UV& b = e[i + 1];
            // A repeated point has no direction; at a corner it would match the first side tested
            // and add an empty span there.
            if (std::abs(a[0] - b[0]) < 1e-12 && std::abs(a[1] - b[1]) < 1e-12) continue;
            auto near = [](double x, double y) { return std::abs(x - y) < 1e-7; };
            // Spans are stored low to high, so the direction in which an edge was saved doesn't
            // matter.
            auto u_span = std::pair{std::min(a[0], b[0]), std::max(a[0], b[0])};
            auto v_span = std::pair{std::min(a[1], b[1]), std::max(a[1], b[1])};
            if (near(a[1], lo[1]) && near(b[1], lo[1]))
                sides[0].push_back(u_span);
            else if (near(a[0], hi[0]) && near(b[0], hi[0]))
                sides[1].push_back(v_span);
            else if (near(a[1], hi[1]) && near(b[1], hi[1]))
                sides[2].push_back(u_span);
            else if (near(a[0], lo[0]) && near(b[0], lo[0]))
                sides[3].push_back(v_span);
            else
                return false;
        }
    const auto* ruled = surface.as<ParametricSurface::Ruled>();
    for (int side = 0; side < 4; ++side) {
        auto& list = sides[side];
        const bool along_u = side == 0 || side == 2;
        if (!list.empty()) {
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& x, const auto& y) { return std::strong_order(x.first, y.first) < 0; });
            // The cursor walks the sorted spans, and each one must start where the last ended. On
            // a side from 0 to 1, spans 0..0.4 and 0.4..1 move it 0, 0.4, 1 and pass; 0..0.5 and
            // 0.4..1 fail because 0.4 is not within 1e-7 of 0.5.
            double cursor = along_u ? lo[0] : lo[1];
            for (const auto& [l, h] : list) {
                if (!(std::abs(l - cursor) <= 1e-7)) return fail("overlapping or incomplete trim perimeter");
                cursor = h;
            }
            if (!(std::abs(cursor - (along_u ? hi[0] : hi[1])) <= 1e-7)) return fail("incomplete trim perimeter");
            continue;
        }
        // Only a side of constant v can collapse to a point here, so a missing side of constant u
        // is an error at once.
        if (!along_u) return fail("missing rectangular trim side");
        const double v = side == 0 ? lo[1] : hi[1];
        bool allowed = surface.as<ParametricSurface::Revolution>() != nullptr;
        // For a ruled surface the point profile must be the one at this very v: the first profile
        // at v = 0, the second at v = 1. The comparison is exact.
        if (ruled)
            allowed = (v == 0.0 && ruled->first.as<Curve::Point>()) || (v == 1.0 && ruled->second.as<Curve::Point>());
        if (!allowed) return fail("missing rectangular trim side");
        const Vec3 a = TRY(surface.evaluate(lo[0], v));
        // The middle sample is needed because the two ends of a full turn coincide even on a wide
        // circle; only the point half way round tells that circle from a true pole.
        const Vec3 m = TRY(surface.evaluate((lo[0] + hi[0]) / 2, v));
        const Vec3 b = TRY(surface.evaluate(hi[0], v));
        if (!(len(sub(m, a)) < 1e-9) || !(len(sub(b, a)) < 1e-9)) return fail("missing noncollapsed trim side");
    }
    return true;
}

// Returns the v values where a ring turns back in u or runs at constant u, which are the heights
// the grid needs as lines of their own. Points passed while u keeps rising or keeps falling are
// left out. In the ring (0,0), (0.5,0.2), (1,0), (1,1), (0,1) the point at 0.5 is passed through,
// so 0.2 is dropped and only 0 and 1 come out, with repeats.
std::vector<double> trim_steps(const std::vector<std::vector<UV>>& rings) {
    std::vector<double> out;
    const double d = 1e-9;
    for (const auto& r : rings) {
        const std::size_t n = r.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The index wraps round, so a ring must not repeat its first point at the end; ring_of
            // removes that copy.
            const UV& prev = r[(i + n - 1) % n];
            const UV& p = r[i];
            const UV& next = r[(i + 1) % n];
            // The end of a constant-u segment is caught here. Its start is caught below, since the
            // next u is then not beyond p by more than d.
            if (std::abs(prev[0] - p[0]) <= d) {
                out.push_back(p[1]);
                continue;
            }
            const bool through = (prev[0] > p[0] + d && next[0] < p[0] - d) || (prev[0] < p[0] - d && next[0] > p[0] + d);
            if (!through) out.push_back(p[1]);
        }
    }
    return out;
}

// Estimates from above how far the profile gets from the z axis between t0 and t1. It takes the
// largest of 65 sampled distances and adds what the curve can travel in half a sample interval at
// the given speed. An arc of radius 2 over a span of 3.2 gets 0.5 * 2 * 3.2 / 64 = 0.05 added.
double profile_reach(const Curve& curve, double t0, double t1, double speed) {
    double best = 0;
    for (int i = 0; i <= 64; ++i) {
        const Vec3 q = curve.eval(t0 + (t1 - t0) * i / 64);
        const double r = std::hypot(q[0], q[1]);
        if (r > best) best = r;
    }
    return best + 0.5 * speed * std::abs(t1 - t0) / 64;
}

// Collects the faces reachable from this one across edges that join two faces, whatever surface
// kind those faces have. Starting from another face of the same component gives the same set, and
// ruled_steps depends on that to give neighbours equal steps.
Result<RuledComponent> ruled_surface_component(const ObjectGraph& graph, std::size_t face) {
    const PointerIndex index(graph);
    std::map<std::size_t, std::set<std::size_t>> adjacent;
    std::set<std::size_t> irregular;
    for (std::size_t e = 0; e < graph.objects.size(); ++e) {
        const auto& object = graph.objects[e];
        if (object.class_name != "Edge" || !object.value.as_obj()) continue;
        const Fv* faces = object.value.get("m_pFace");
        const auto* list = faces ? faces->as_list() : nullptr;
        if (!list) continue;
        std::vector<std::size_t> found;
        for (const auto& entry : *list) {
            const auto r = index.resolve(e, entry);
            if (r && *r && **r < graph.objects.size() && graph.objects[**r].class_name == "Face") found.push_back(**r);
        }
        // An edge links faces only if it lists exactly two entries and both resolve to a Face.
        // Otherwise the faces that did resolve are marked irregular, because a neighbour across
        // that edge is unknown.
        if (list->size() == 2 && found.size() == 2) {
            adjacent[found[0]].insert(found[1]);
            adjacent[found[1]].insert(found[0]);
        } else {
            irregular.insert(found.begin(), found.end());
        }
    }
    RuledComponent out;
    out.faces.insert(face);
    std::deque<std::size_t> queue{face};
    while (!queue.empty()) {
        const std::size_t f = queue.front();
        queue.pop_front();
        if (const auto it = adjacent.find(f); it != adjacent.end())
            for (const auto g : it->second)
                if (out.faces.insert(g).second) queue.push_back(g);
    }
    for (const auto f : out.faces) {
        const auto s = surface_target(graph, index, f);
        // An irregular edge on a ruled face is an error. On a face of another kind it only sets
        // touches_irregular, which makes ruled_steps size the face from its own shape instead of
        // the whole component's.
        if (s && *s < graph.objects.size() && graph.objects[*s].class_name == "RuledSurf" && irregular.contains(f))
            return fail(fmt::format("malformed ruled-surface edge is connected to face {}", f));
        if (irregular.contains(f)) out.touches_irregular = true;
    }
    return out;
}

namespace {

// The largest angle whose chord stays within 0.001 of a circle of radius r. The gap of a chord
// over angle A is r * (1 - cos(A/2)) = 2r * sin²(A/4), and the formula solves this for A. For r =
// 1 it gives about 0.0894, so a full turn takes 71 steps.
double chord_angle(double r) {
    // A tiny, negative or NaN radius counts as 0.001, which keeps the asin argument in range. The
    // result is then cut to a quarter turn.
    const double rr = std::isnan(r) ? 0.001 : std::max(r, 0.001);
    return std::min(4 * std::asin(std::sqrt(0.001 / (2 * rr))), std::numbers::pi / 2);
}

// Rounds a real count up to an integer. Zero, negatives and NaN give 0, so callers put a floor of
// 1 where they need one.
std::uint64_t ceil_count(double x) {
    if (!(x > 0)) return 0;
    // Converting a double that the integer type cannot hold is undefined in C++, so huge values
    // saturate instead. The step made from such a count is so small that grid_axis refuses an axis
    // of ordinary length.
    if (!std::isfinite(x) || x > 1e18) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::ceil(x));
}

// Steps of a ruled profile along its whole range.
std::uint64_t profile_steps(const Curve& c) {
    const auto r = c.parameter_range();
    const double span = std::abs(r[1] - r[0]);
    if (const auto* a = c.as<Curve::Arc>()) return ceil_count(span / chord_angle(a->radius));
    // An ellipse is a circle stretched by its two lengths, so for one parameter step its chord gap
    // is at most that of a circle whose radius is the longer length.
    if (const auto* e = c.as<Curve::Ellipse>()) return ceil_count(span / chord_angle(std::max(e->x_length, e->y_length)));
    if (c.as<Curve::HermiteSpline>()) return c.spline_steps(r[0], r[1]);
    // Lines and points need no subdivision for their own shape.
    return 1;
}

// The vector from the start of the curve's range to its end, not its length.
Vec3 chord(const Curve& c) {
    const auto r = c.parameter_range();
    return sub(c.eval(r[1]), c.eval(r[0]));
}

// Step sizes in parameter units, not counts: a smaller value means a finer grid. grid_axis divides
// the trimmed range by them.
struct Steps {
    double u = 1, v = 1;
};

// Picks the steps in one of two ways. If the component has an irregular edge, the face is sized
// alone from the twist of its four corners. Otherwise one count m is taken over all ruled faces of
// the component and used for both u and v, so that each of them arrives at the same spacing.
Result<Steps> ruled_steps(const ObjectGraph& graph, std::size_t face, const ParametricSurface& surface) {
    const auto& ruled = *surface.as<ParametricSurface::Ruled>();
    const auto component = TRY(ruled_surface_component(graph, face));
    if (component.touches_irregular) {
        const auto& e = surface.envelope();
        const Vec3 p00 = TRY(surface.evaluate(e[0], e[1]));
        const Vec3 p10 = TRY(surface.evaluate(e[2], e[1]));
        const Vec3 p01 = TRY(surface.evaluate(e[0], e[3]));
        const Vec3 p11 = TRY(surface.evaluate(e[2], e[3]));
        // Zero when the four corners form a parallelogram; otherwise how far p11 lies from where a
        // parallelogram would put it.
        const Vec3 w{p00[0] - p10[0] - p01[0] + p11[0], p00[1] - p10[1] - p01[1] + p11[1],
                     p00[2] - p10[2] - p01[2] + p11[2]};
        const Vec3 n = cross(sub(p10, p00), sub(p01, p00));
        const double nn = dot(n, n);
        // The part of w along n is the height of p11 above the plane of the other three corners.
        // Below 1e-8 the corners are flat and the twist counts as none. If the corner at p00 has
        // no area there is no plane to test, and the full length of w is used.
        const double twist = nn > 0 && std::abs(dot(w, n)) / std::sqrt(nn) < 1e-8 ? 0 : len(w);
        const bool lines = ruled.first.as<Curve::Line>() && ruled.second.as<Curve::Line>();
        // The counts are chosen so that nu * nv is at least q. With two line profiles and p11
        // lifted 0.3 off a unit square, q = 75, nu = ceil(8.66) = 9 and nv = ceil(75 / 9) = 9. If
        // a curved profile forces nu up to 20, the same q needs only nv = 4.
        const double q = twist / (lines ? 0.004 : 0.001);
        const std::uint64_t nu =
            std::max({ceil_count(std::sqrt(q)), profile_steps(ruled.first), profile_steps(ruled.second), std::uint64_t{1}});
        const std::uint64_t nv = std::max<std::uint64_t>(ceil_count(q / static_cast<double>(nu)), 1);
        return Steps{1.0 / static_cast<double>(nu), 1.0 / static_cast<double>(nv)};
    }
    std::uint64_t m = 1;
    for (const auto f : component.faces) {
        const auto& object = graph.objects[f];
        const Fv* s = object.value.as_obj() ? object.value.get("m_pSurf") : nullptr;
        if (!s) continue;
        // A neighbour whose surface pointer or data cannot be read fails this face too; leaving it
        // out could give this face a different m.
        const auto target = TRY(native_saved_mesh::pointer(graph, f, *s));
        if (!target || graph.objects[*target].class_name != "RuledSurf") continue;
        const auto other = TRY(ParametricSurface::read(graph, *target));
        const auto* r = other.as<ParametricSurface::Ruled>();
        if (!r) continue;
        auto steps = [](const Curve& c) -> std::uint64_t {
            if (c.as<Curve::Point>()) return 1;
            // A line is cut about once per unit of its length, so one 3.2 long asks for 4 steps.
            if (c.as<Curve::Line>()) return ceil_count(len(chord(c)));
            return profile_steps(c);
        };
        // Over the full profiles this equals the length of the corner twist, without the flatness
        // test of the other branch. As m serves both directions, its square has to reach gap /
        // 0.001: a gap of 0.3 gives ceil(17.3) = 18.
        const double gap = len(sub(chord(r->first), chord(r->second)));
        m = std::max({m, ceil_count(std::sqrt(gap / 0.001)), steps(r->first), steps(r->second)});
    }
    return Steps{1.0 / static_cast<double>(m), 1.0 / static_cast<double>(m)};
}

// Chooses the u and v steps for each surface kind. For revolutions and cones u is an angle, sized
// for the widest radius inside the trim; v follows the profile. What is neither of these is taken
// to be ruled, which holds for surfaces made by ParametricSurface::read.
Result<Steps> grid_steps(const ObjectGraph& graph, std::size_t face, const ParametricSurface& surface, const UV& lo,
                         const UV& hi) {
    if (const auto* rev = surface.as<ParametricSurface::Revolution>()) {
        const Curve& c = rev->profile;
        if (const auto* l = c.as<Curve::Line>()) {
            auto reach = [&](double t) { return std::hypot(l->origin[0] + t * l->direction[0], l->origin[1] + t * l->direction[1]); };
            // Distance from an axis along a straight line has no peak between its ends, so the two
            // ends suffice. The v step of 1 / length moves one model unit along the line.
            return Steps{chord_angle(std::max(reach(lo[1]), reach(hi[1]))), 1 / len(l->direction)};
        }
        if (const auto* a = c.as<Curve::Arc>())
            return Steps{chord_angle(profile_reach(c, lo[1], hi[1], a->radius)), chord_angle(a->radius)};
        if (const auto* e = c.as<Curve::Ellipse>()) {
            const double big = std::max(e->x_length, e->y_length);
            return Steps{chord_angle(profile_reach(c, lo[1], hi[1], big)), chord_angle(big)};
        }
        if (c.as<Curve::HermiteSpline>())
            return Steps{chord_angle(profile_reach(c, lo[1], hi[1], c.speed(lo[1], hi[1]))),
                         (hi[1] - lo[1]) / c.spline_steps(lo[1], hi[1])};
        return fail("point revolution profile is unqualified");
    }
    // On a cone v is the distance from the apex, so the radius there is v * sin(half_angle), and a
    // v step of 1 is one model unit along the slant.
    if (const auto* cone = surface.as<ParametricSurface::Cone>())
        return Steps{chord_angle(std::sin(cone->half_angle) * std::max(std::abs(lo[1]), std::abs(hi[1]))), 1};
    auto steps = TRY(ruled_steps(graph, face, surface));
    const auto& ruled = *surface.as<ParametricSurface::Ruled>();
    // Between a point and one chord of the arc the surface piece is a flat triangle, so further
    // lines in v add nothing, whatever the component asked for.
    if (ruled.first.as<Curve::Point>() || ruled.second.as<Curve::Point>()) steps.v = 1;
    return steps;
}

// Builds rising grid values from an even division of lo..hi plus the extra values from the trim.
// For 0..1 with step 0.3 and the extra 0.6, n is 4 and the result is 0, 0.25, 0.5, 0.6, 0.75, 1.
Result<std::vector<double>> grid_axis(double lo, double hi, double step, const std::vector<double>& extra) {
    double n = std::ceil((hi - lo) / step);
    if (std::isnan(n)) n = 1;
    n = std::max(n, 1.0);
    // Tested before the conversion to int and before any values are stored. The extra values don't
    // count towards the limit.
    if (n > 10000) return fail("parametric axis budget exceeded");
    std::vector<double> values;
    for (int i = 0; i <= static_cast<int>(n); ++i) values.push_back(lo + (i * (hi - lo)) / n);
    values.insert(values.end(), extra.begin(), extra.end());
    std::sort(values.begin(), values.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    std::vector<double> out;
    // Of values within 1e-12 of the last one kept, the lowest stays, so there are no grid cells of
    // practically zero width.
    for (const double v : values)
        if (out.empty() || !(std::abs(v - out.back()) <= 1e-12)) out.push_back(v);
    return out;
}

// True when the edge runs along one parameter while the other stays within 1e-7 of its start at
// each point. An edge whose ends coincide in both parameters gives false. The list must not be
// empty.
bool isoparametric(const std::vector<UV>& pts) {
    const UV& a = pts.front();
    const UV& b = pts.back();
    if (std::abs(a[1] - b[1]) < 1e-7 && std::abs(a[0] - b[0]) > 1e-7)
        return std::all_of(pts.begin(), pts.end(), [&](const UV& p) { return std::abs(p[1] - a[1]) < 1e-7; });
    if (std::abs(a[0] - b[0]) < 1e-7 && std::abs(a[1] - b[1]) > 1e-7)
        return std::all_of(pts.begin(), pts.end(), [&](const UV& p) { return std::abs(p[0] - a[0]) < 1e-7; });
    return false;
}

struct TrimEdge {
    std::size_t index = 0;
    // Set only for an edge that is not isoparametric and has a plane on its other face; face_grid
    // then reports it and its segments separately.
    bool plane = false;
    // In the saved order of the edge, which may run against the loop. closes_in_model and ring_of
    // find the direction themselves.
    std::vector<UV> points;
};

bool joined(const Vec3& a, const Vec3& b) { return len(sub(a, b)) < 1e-7; }

// Whether the loop's edges chain and close in model space.
Result<bool> closes_in_model(const ParametricSurface& s, const std::vector<TrimEdge>& edges) {
    auto at = [&](const UV& p) { return s.evaluate(p[0], p[1]); };
    // The first edge is tried both ways, since its saved direction says nothing about the loop's.
    // Each later edge joins with whichever end meets the cursor, front first. Comparing model
    // points rather than parameters lets a loop cross a seam, where u = 0 and u = 2π are the same
    // place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto& first = edges.front().points;
        UV cursor = attempt == 0 ? first.back() : first.front();
        const UV start = attempt == 0 ? first.front() : first.back();
        bool ok = true;
        for (std::size_t i = 1; i < edges.size() && ok; ++i) {
            const auto& pts = edges[i].points;
            const Vec3 c = TRY(at(cursor));
            if (joined(TRY(at(pts.front())), c))
                cursor = pts.back();
            else if (joined(TRY(at(pts.back())), c))
                cursor = pts.front();
            else
                ok = false;
        }
        if (ok && joined(TRY(at(cursor)), TRY(at(start)))) return true;
    }
    return false;
}

bool same_uv(const UV& a, const UV& b) { return std::abs(a[0] - b[0]) <= 1e-9 && std::abs(a[1] - b[1]) <= 1e-9; }

// The loop's edges joined into one ring of parameters; none when they do
// not close there.
Result<std::optional<std::vector<UV>>> ring_of(const ParametricSurface& s, const std::vector<TrimEdge>& edges) {
    auto at = [&](const UV& p) { return s.evaluate(p[0], p[1]); };
    // The same walk as closes_in_model, but the joints must also agree in u and v within 1e-9. A
    // loop that closes only across a seam therefore gives none. The list of edges must not be
    // empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<UV> ring = edges.front().points;
        if (attempt == 1) std::reverse(ring.begin(), ring.end());
        bool ok = true;
        for (std::size_t i = 1; i < edges.size() && ok; ++i) {
            const auto& pts = edges[i].points;
            const Vec3 end = TRY(at(ring.back()));
            if (joined(TRY(at(pts.front())), end)) {
                ok = same_uv(pts.front(), ring.back());
                // The joint is already the last point of the ring, so the first point of the
                // appended edge is skipped.
                if (ok) ring.insert(ring.end(), pts.begin() + 1, pts.end());
            } else if (joined(TRY(at(pts.back())), end)) {
                ok = same_uv(pts.back(), ring.back());
                if (ok) ring.insert(ring.end(), pts.rbegin() + 1, pts.rend());
            } else {
                ok = false;
            }
        }
        if (!ok || !same_uv(ring.front(), ring.back()) || !joined(TRY(at(ring.front())), TRY(at(ring.back())))) continue;
        // The ring is closed by implication from here on: its last point equals its first and is
        // dropped, as trim_steps expects.
        ring.pop_back();
        if (ring.size() < 3) return fail("a trim loop needs three points");
        return std::optional<std::vector<UV>>{std::move(ring)};
    }
    return std::optional<std::vector<UV>>{};
}

}  // namespace

Result<FaceGrid> face_grid(const ObjectGraph& graph, std::size_t face) {
    if (face >= graph.objects.size()) return fail("face index");
    const auto& object = graph.objects[face];
    if (object.class_name != "Face") return fail("not Face");
    const Fv& f = object.value;
    const auto* regions = f["m_faceRegions"].as_list();
    // The field must be present and empty; a face divided into regions is not handled as a single
    // grid.
    if (!regions || !regions->empty()) return fail("face regions need subdivision");
    const PointerIndex index(graph);
    const auto surface_index = TRY(index.resolve(face, f["m_pSurf"]));
    if (!surface_index) return fail("face surface");
    auto surface = TRY(ParametricSurface::read(graph, *surface_index));
    const auto& env = surface.envelope();
    // Looking for plane neighbours is switched off for ruled surfaces unless a profile is a
    // spline; other surface kinds always get it.
    bool plane_test = true;
    if (const auto* r = surface.as<ParametricSurface::Ruled>())
        plane_test = r->first.as<Curve::HermiteSpline>() || r->second.as<Curve::HermiteSpline>();

    std::vector<std::vector<TrimEdge>> loops;
    auto loop = TRY(index.resolve(face, f["m_pFirstLoop"]));
    if (!loop) return fail("face loop");
    // Loops and edges are linked lists read from data, so the visited sets turn a circular link
    // into an error instead of an endless walk.
    std::set<std::size_t> seen_loops;
    while (loop) {
        if (!seen_loops.insert(*loop).second) return fail("trim loop cycle");
        if (loops.size() == 64) return fail("too many trim loops");
        const auto& lo_object = graph.objects[*loop];
        if (lo_object.class_name != "EdgeLoop" && lo_object.class_name != "EdgeLoopWithChainEnvelopes")
            return fail("unsupported trim loop");
        const Fv& lv = lo_object.value;
        const auto* open = lv["m_open"].as_bool();
        if (!open || *open) return fail("open trim loop");
        const auto owner = TRY(index.resolve(*loop, lv["m_pFace"]));
        if (!owner || *owner != face) return fail("loop owner mismatch");
        auto edge = TRY(index.resolve(*loop, lv["m_next"]));
        if (!edge) return fail("empty trim");
        if (*edge == *loop) return fail("too few parametric edges");
        std::vector<TrimEdge> edges;
        std::set<std::size_t> seen_edges;
        while (true) {
            if (!seen_edges.insert(*edge).second) return fail("trim edge cycle");
            const auto& eo = graph.objects[*edge];
            if (eo.class_name != "Edge") return fail("nonedge trim member");
            const Fv& ev = eo.value;
            const auto* faces = ev["m_pFace"].as_list();
            if (!faces) return fail("edge face pair");
            if (faces->size() != 2) return fail("edge face pair length");
            const auto f0 = TRY(index.resolve(*edge, (*faces)[0]));
            const auto f1 = TRY(index.resolve(*edge, (*faces)[1]));
            // The slot this face holds in the edge's face pair. The same slot selects this face's
            // parameters in each sample and its own chain in m_next, so a wrong side would read
            // the neighbour's trim.
            std::size_t side;
            if (f1 && *f1 == face) {
                if (f0 && *f0 == face) return fail("ambiguous face side");
                side = 1;
            } else if (f0 && *f0 == face) {
                side = 0;
            } else {
                return fail("edge does not belong to face");
            }
            const auto* ends = ev["m_firstAndLastEdgePnts"].as_list();
            if (!ends) return fail("edge endpoints");
            if (ends->size() != 2) return fail("edge endpoint count");
            const auto* interior = ev["m_interiorEdgePnts"].as_list();
            auto uv = [side](const Fv& sample) -> const Fv& {
                const auto* l = sample["uv"].as_list();
                // The lambda returns a reference, so the fallback for a missing slot has to
                // outlive the call.
                static const Fv null;
                return l && side < l->size() ? (*l)[side] : null;
            };
            TrimEdge te;
            te.index = *edge;
            te.points.push_back(TRY(uv_point(uv((*ends)[0]))));
            if (!interior) return fail("edge interior points");
            for (const auto& s : *interior) te.points.push_back(TRY(uv_point(uv(s))));
            te.points.push_back(TRY(uv_point(uv((*ends)[1]))));
            if (plane_test && !isoparametric(te.points)) {
                // Errors on the far side of the edge only mean "not a plane"; they don't fail this
                // face.
                const auto other = native_saved_mesh::pointer(graph, *edge, (*faces)[1 - side]);
                te.plane = other && *other && is_plane(graph, surface_target(graph, index, **other));
            }
            edges.push_back(std::move(te));
            const auto* next = ev["m_next"].as_list();
            if (!next || side >= next->size() || (*next)[side].is_null()) return fail("null trim next");
            const auto target = TRY(index.resolve(*edge, (*next)[side]));
            if (!target) return fail("null trim next");
            // The chain of edges ends by pointing back at its loop object, not at its first edge.
            if (*target == *loop) break;
            edge = target;
        }
        // The first loop needs two edges, while later loops may be one closed edge, such as a
        // round hole.
        if (edges.size() < (loops.empty() ? 2u : 1u)) return fail("too few parametric edges");
        for (auto& e : edges)
            for (auto& p : e.points) {
                // Points up to 1e-7 outside the envelope are accepted and pulled onto it. This
                // must come before closes_in_model, because evaluate tolerates only 1e-9: a point
                // 5e-8 outside passes here but would be refused there.
                if (!(p[0] >= env[0] - 1e-7 && p[0] <= env[2] + 1e-7 && p[1] >= env[1] - 1e-7 && p[1] <= env[3] + 1e-7))
                    return fail("trim outside surface envelope");
                p[0] = std::clamp(p[0], env[0], env[2]);
                p[1] = std::clamp(p[1], env[1], env[3]);
            }
        if (!TRY(closes_in_model(surface, edges))) return fail("disconnected parametric trim in model coordinates");
        loops.push_back(std::move(edges));
        loop = TRY(index.resolve(*loop, lv["m_nextLoop"]));
    }

    std::vector<UV> trim;
    std::set<std::size_t> plane_edges;
    std::vector<std::pair<UV, UV>> plane_segments;
    for (const auto& l : loops)
        for (const auto& e : l) {
            trim.insert(trim.end(), e.points.begin(), e.points.end());
            if (!e.plane) continue;
            plane_edges.insert(e.index);
            for (std::size_t i = 0; i + 1 < e.points.size(); ++i) plane_segments.emplace_back(e.points[i], e.points[i + 1]);
        }
    // trim has at least one point, since the first loop was required and has two or more edges.
    UV lo = trim.front(), hi = trim.front();
    for (const auto& p : trim)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    if (!(hi[0] > lo[0]) || !(hi[1] > lo[1])) return fail("degenerate parametric domain");
    bool rectangular = false;
    if (loops.size() == 1) {
        std::vector<std::vector<UV>> polylines;
        for (const auto& e : loops[0]) polylines.push_back(e.points);
        // An error from here stops the face; only a plain false leads on to the rings below.
        rectangular = TRY(trim_is_rectangle(surface, polylines, lo, hi));
    }
    if (const auto* r = surface.as<ParametricSurface::Ruled>();
        r && (r->first.as<Curve::Point>() || r->second.as<Curve::Point>()) && !rectangular)
        return fail("unqualified collapsed ruled trim");
    std::vector<std::vector<UV>> rings;
    if (!rectangular)
        for (const auto& l : loops) {
            auto ring = TRY(ring_of(surface, l));
            if (!ring) return fail("a trim loop does not close in the surface's parameters");
            rings.push_back(std::move(*ring));
        }
    const auto steps = TRY(grid_steps(graph, face, surface, lo, hi));
    std::vector<double> us, vs;
    // Each trim point gets a grid line at its u, so between two neighbouring u lines each trim
    // edge runs straight. In v a rectangular trim also uses all its points, while other trims add
    // only the heights where a ring turns.
    for (const auto& p : trim) us.push_back(p[0]);
    if (rectangular)
        for (const auto& p : trim) vs.push_back(p[1]);
    else
        vs = trim_steps(rings);
    auto u_values = TRY(grid_axis(lo[0], hi[0], steps.u, us));
    auto v_values = TRY(grid_axis(lo[1], hi[1], steps.v, vs));
    FaceGrid out{std::move(surface), std::move(u_values), std::move(v_values), std::move(trim), std::move(rings),
                 std::move(plane_segments), lo, hi, std::move(plane_edges), rectangular};
    return out;
}

}  // namespace rvt::research::native_parametric_mesh
