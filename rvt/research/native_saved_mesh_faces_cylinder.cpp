// Cylindrical faces: the trim rings in the cylinder's (angle, height)
// parameters meshed on breakpoints along the angle (from a chord tolerance)
// and the height, as a full grid, strip by strip, or band by band.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "support/triangulate.hpp"
#include "support/try.hpp"

namespace rvt::research::native_saved_mesh {

namespace {

// Upper bound on angle breakpoints times ring points, the number of edge visits made when a trim
// is cut into strips.
constexpr std::uint64_t kStripWork = 20'000'000;
// Given afresh to the triangulation of each strip, so it is not a total for the face.
constexpr std::uint64_t kTriangulationWork = 100'000'000;

// Relies on the unit, orthogonal axes that cylinder_face checks. With standard axes, center at the
// origin and radius 2, the point at u = π/2, v = 3 is (0,2,3).
Vec3 surface_point(const AnalyticCylinder& c, double u, double v) {
    const double cu = std::cos(u), su = std::sin(u);
    Vec3 p;
    for (int i = 0; i < 3; ++i)
        p[i] = c.center[i] + c.radius * (cu * c.x_axis[i] + su * c.y_axis[i]) + v * c.z_axis[i];
    return p;
}

// The result has unit length because the axes are orthonormal and s is 1 or -1.
Vec3 radial_normal(const AnalyticCylinder& c, double u, double s) {
    const double cu = std::cos(u), su = std::sin(u);
    return {s * (cu * c.x_axis[0] + su * c.y_axis[0]), s * (cu * c.x_axis[1] + su * c.y_axis[1]),
            s * (cu * c.x_axis[2] + su * c.y_axis[2])};
}

// h is 1 for right-handed axes and -1 for left-handed ones. Triangles counter-clockwise in (u, v)
// face away from the axis only in a right-handed basis, so both signs are needed to make the
// normals agree with the winding.
double sign_of(bool ccw, double h) { return ccw ? h : -h; }

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Tells whether a·b exceeds the limit without computing the product, which could wrap. For a = 3
// and limit 10 the quotient is 3, so b = 3 passes and b = 4 is over.
bool mul_over(std::uint64_t a, std::uint64_t b, std::uint64_t limit) { return a != 0 && b > limit / a; }

// The area enclosed by a ring in either direction; the modulo supplies the closing edge. Lobes
// running in opposite directions cancel, which strip_mesh uses to detect a ring that crosses
// itself.
double shoelace(const std::vector<Vec2>& ring) {
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        sum += p[0] * q[1] - q[0] * p[1];
    }
    return std::abs(sum) / 2;
}

}  // namespace

double cylinder_angle_step(double radius) {
    return std::min(4 * std::asin(std::sqrt(std::min(0.001 / (2 * radius), 1.0))), std::numbers::pi / 2);
}

// Divides the range into equal steps no longer than `step` and adds the extra values lying
// strictly inside. From 0 to 1 with step 0.3 there are 4 steps, at 0, 0.25, 0.5, 0.75 and 1, and
// an extra 0.6 goes between 0.5 and 0.75.
Result<std::vector<double>> tessellation_axis(const std::vector<double>& extra, double low, double high, double step) {
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || !std::isfinite(step) || !(step > 0))
        return fail("invalid tessellation axis");
    const double n = std::ceil((high - low) / step);
    // The limit is tested on the floating-point count, before the conversion to an integer could
    // go out of range.
    if (!std::isfinite(n) || n < 1 || n > 2'000'000) return fail("tessellation axis too large");
    const auto count = static_cast<std::size_t>(n);
    std::vector<double> values;
    values.reserve(count + 1 + extra.size());
    for (std::size_t i = 0; i <= count; ++i) values.push_back(low + (high - low) * static_cast<double>(i) / n);
    // The bounds are already present, and a NaN fails both comparisons, so it cannot upset the
    // sort.
    for (const double x : extra)
        if (low < x && x < high) values.push_back(x);
    std::sort(values.begin(), values.end());
    std::vector<double> out;
    // Each value is compared with the last one kept, not with its neighbour, so a run of close
    // values is thinned out rather than merged into one.
    for (const double v : values)
        if (out.empty() || !(std::abs(v - out.back()) <= 1e-12)) out.push_back(v);
    if (out.size() < 2) return fail("degenerate tessellation axis");
    return out;
}

// Keeps the part of a polygon on one side of the line u = c, walking its edges and adding a point
// where an edge changes sides. Points on the line count as inside for both directions, so
// neighbouring strips meet without a gap. A concave polygon cut into several pieces stays one
// ring, joined along the line.
Ring clip_u(const Ring& polygon, double c, bool keep_above) {
    Ring out;
    auto inside = [&](const Vec2& p) { return keep_above ? p[0] >= c : p[0] <= c; };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2& p = polygon[i];
        const Vec2& q = polygon[(i + 1) % polygon.size()];
        const bool pi = inside(p), qi = inside(q);
        if (pi) out.push_back(p);
        // The ends lie on different sides, so their u values differ and the division is defined.
        // For the edge (0,0) to (2,4) and c = 1 the new point is (1,2); its u is set to c itself,
        // not interpolated.
        if (pi != qi) out.push_back({c, p[1] + (c - p[0]) / (q[0] - p[0]) * (q[1] - p[1])});
    }
    return out;
}

// Meshes a single trim ring by cutting it at each angle breakpoint and triangulating every strip
// on its own, so no triangle spans more than one angle step. Points on a cut are repeated in both
// strips. The summed triangle area is finally compared with the ring's own area.
Result<TriMesh> strip_mesh(const Ring& ring, const std::vector<double>& u_axis, bool ccw,
                           const AnalyticCylinder& cylinder, double h, std::uint64_t triangle_cap) {
    // The first test has to come first: it guards the multiplication in the second against
    // wrapping.
    if (mul_over(u_axis.size(), ring.size(), kStripWork) || u_axis.size() * ring.size() > kStripWork)
        return fail("cylinder trim strip budget exceeded");
    const double s = sign_of(ccw, h);
    TriMesh out;
    double area = 0;
    std::vector<support::triangulate::Point> flat;
    for (std::size_t k = 0; k + 1 < u_axis.size(); ++k) {
        const Ring part = clip_u(clip_u(ring, u_axis[k], true), u_axis[k + 1], false);
        if (part.size() <= 2) continue;
        flat.clear();
        // Angles become arc lengths here, so the triangulation and the area tests work on the
        // unrolled surface in true proportions.
        for (const auto& p : part) flat.push_back({p[0] * cylinder.radius, p[1]});
        support::triangulate::Options options;
        options.max_work = kTriangulationWork;
        options.whole_or_nothing = true;
        const auto indices = support::triangulate::triangulate(flat, {}, options);
        if (out.points.size() + part.size() > std::numeric_limits<std::uint32_t>::max())
            return fail("cylinder triangle count overflow");
        const auto base = static_cast<std::uint32_t>(out.points.size());
        for (const auto& p : part) {
            out.points.push_back(surface_point(cylinder, p[0], p[1]));
            out.normals.push_back(radial_normal(cylinder, p[0], s));
        }
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a >= part.size() || b >= part.size() || c >= part.size()) return fail("triangle bounds");
            const double cr = (flat[b].x - flat[a].x) * (flat[c].y - flat[a].y) -
                              (flat[b].y - flat[a].y) * (flat[c].x - flat[a].x);
            // Skips slivers, such as those from points that clipping repeated on a cut line, and
            // areas that are NaN.
            if (!(std::abs(cr) > 1e-12)) continue;
            area += std::abs(cr) / 2;
            // The triangulation's own winding does not matter: a triangle is turned whenever its
            // sign disagrees with the wanted one. With ccw set and cr = -2, b and c change places.
            if (ccw == (cr > 0))
                out.triangles.push_back({base + a, base + b, base + c});
            else
                out.triangles.push_back({base + a, base + c, base + b});
        }
        if (out.triangles.size() > triangle_cap) return fail("cylinder triangle count overflow");
    }
    std::vector<Vec2> unrolled;
    for (const auto& p : ring) unrolled.push_back({p[0] * cylinder.radius, p[1]});
    const double expected = shoelace(unrolled);
    // The tolerance is one millionth of the area, but at least 1e-12; an area of 50 may be off by
    // 0.00005. A strip that came back without triangles also shows up here as missing area.
    if (out.triangles.empty() || !(std::abs(area - expected) <= 1e-6 * std::max(expected, 1e-6)))
        return fail("self-intersecting cylinder trim");
    return out;
}

// Meshes several rings together by the even-odd rule. Within a strip, the edges running across it
// are sorted by height and taken in pairs, each pair bounding one quad. An outer ring from 0 to 10
// around a hole from 4 to 6 gives the heights 0, 4, 6, 10 and so quads 0 to 4 and 6 to 10. This
// needs every ring vertex to be an angle breakpoint, so that no edge ends inside a strip.
Result<TriMesh> band_mesh(const std::vector<Ring>& rings, const std::vector<double>& u_axis, bool ccw,
                          const AnalyticCylinder& cylinder, double h, std::uint64_t triangle_cap) {
    std::uint64_t total = 0;
    for (const auto& r : rings) total += r.size();
    if (mul_over(u_axis.size(), total, kStripWork) || u_axis.size() * total > kStripWork)
        return fail("cylinder trim strip budget exceeded");
    const double s = sign_of(ccw, h);
    TriMesh out;
    std::vector<std::pair<double, double>> crossings;
    for (std::size_t k = 0; k + 1 < u_axis.size(); ++k) {
        const double u0 = u_axis[k], u1 = u_axis[k + 1];
        const double mid = u0 + (u1 - u0) * 0.5;
        crossings.clear();
        for (const auto& ring : rings)
            for (std::size_t i = 0; i < ring.size(); ++i) {
                Vec2 lo = ring[i], hi = ring[(i + 1) % ring.size()];
                if (lo[0] > hi[0]) std::swap(lo, hi);
                // The slack of 1e-9 allows for breakpoints that tessellation_axis merged with a
                // nearby value. The strict test against the middle drops edges that merely touch a
                // very narrow strip, and edges of constant angle, which would divide by zero
                // below.
                if (!(lo[0] <= u0 + 1e-9 && hi[0] >= u1 - 1e-9 && lo[0] < mid && mid < hi[0])) continue;
                const double t0 = std::clamp((u0 - lo[0]) / (hi[0] - lo[0]), 0.0, 1.0);
                const double t1 = std::clamp((u1 - lo[0]) / (hi[0] - lo[0]), 0.0, 1.0);
                crossings.emplace_back(lo[1] + (hi[1] - lo[1]) * t0, lo[1] + (hi[1] - lo[1]) * t1);
            }
        // A closed ring crosses a strip an even number of times. With an odd count the pairs would
        // shift and fill holes instead of material.
        if (crossings.size() % 2 != 0) return fail("cylinder trim rings cross a strip an odd number of times");
        std::sort(crossings.begin(), crossings.end(), [](const auto& a, const auto& b) {
            // The sum of both end heights orders the edges by their height at mid-strip. Edges
            // that meet at one end are still told apart: (0,0) comes before (0,2).
            return std::strong_order(a.first + a.second, b.first + b.second) < 0;
        });
        for (std::size_t i = 0; i < crossings.size(); i += 2) {
            const auto [l0, l1] = crossings[i];
            const auto [h0, h1] = crossings[i + 1];
            // A piece is dropped only if it has no height at either end; one that closes at a
            // single end is kept.
            if (std::abs(h0 - l0) <= 1e-9 && std::abs(h1 - l1) <= 1e-9) continue;
            if (out.points.size() + 4 > std::numeric_limits<std::uint32_t>::max())
                return fail("cylinder triangle count overflow");
            const auto base = static_cast<std::uint32_t>(out.points.size());
            // The four corners run counter-clockwise in (u, v): lower left, lower right, upper
            // right, upper left. The triangles below depend on this order.
            out.points.push_back(surface_point(cylinder, u0, l0));
            out.points.push_back(surface_point(cylinder, u1, l1));
            out.points.push_back(surface_point(cylinder, u1, h1));
            out.points.push_back(surface_point(cylinder, u0, h0));
            out.normals.push_back(radial_normal(cylinder, u0, s));
            out.normals.push_back(radial_normal(cylinder, u1, s));
            out.normals.push_back(radial_normal(cylinder, u1, s));
            out.normals.push_back(radial_normal(cylinder, u0, s));
            if (ccw) {
                out.triangles.push_back({base, base + 1, base + 2});
                out.triangles.push_back({base, base + 2, base + 3});
            } else {
                out.triangles.push_back({base, base + 2, base + 1});
                out.triangles.push_back({base, base + 3, base + 2});
            }
        }
        if (out.triangles.size() > triangle_cap) return fail("cylinder triangle count overflow");
    }
    if (out.triangles.empty()) return fail("empty cylinder trim");
    return out;
}

namespace {

// The envelope bound read from corner `entry`, coordinate `coordinate`.
Result<double> envelope_bound(const Fv::List& corners, std::size_t entry, std::size_t coordinate, const char* context) {
    // The caller has already made sure that `entry` exists; the size of the corner itself is
    // checked here.
    const auto* corner = corners[entry].as_list();
    if (!corner || corner->empty() || coordinate >= corner->size()) return fail(context);
    const auto v = (*corner)[coordinate].as_f64();
    if (!v) return fail(context);
    return *v;
}

// True when the trim runs once around its bounding box. Every edge must lie on one of the four
// sides, and the lengths collected per side must match the box, so a side may be split by extra
// vertices but not traced twice. A notch has an edge on none of the sides and ends the test at
// once.
bool is_rectangle(const std::vector<Vec2>& trim, double umin, double umax, double vmin, double vmax) {
    if (trim.size() < 4) return false;
    double perimeter = 0, bottom = 0, right = 0, top = 0, left = 0;
    for (std::size_t i = 0; i < trim.size(); ++i) {
        const auto& p = trim[i];
        const auto& q = trim[(i + 1) % trim.size()];
        const double l = std::hypot(q[0] - p[0], q[1] - p[1]);
        perimeter += l;
        const bool flat_v = std::abs(q[1] - p[1]) < 1e-7;
        const bool flat_u = std::abs(q[0] - p[0]) < 1e-7;
        if (flat_v && std::abs(p[1] - vmin) < 1e-7)
            bottom += l;
        else if (flat_u && std::abs(p[0] - umax) < 1e-7)
            right += l;
        else if (flat_v && std::abs(p[1] - vmax) < 1e-7)
            top += l;
        else if (flat_u && std::abs(p[0] - umin) < 1e-7)
            left += l;
        else
            return false;
    }
    const double w = umax - umin, hh = vmax - vmin;
    return std::abs(perimeter - (2 * w + 2 * hh)) <= 1e-7 * std::max(2 * w + 2 * hh, 1.0) &&
           std::abs(bottom - w) <= 1e-7 && std::abs(top - w) <= 1e-7 && std::abs(right - hh) <= 1e-7 &&
           std::abs(left - hh) <= 1e-7;
}

// Lays out the points row by row, one row per height, and shares them between neighbouring cells.
// The 32-bit indices suffice because cylinder_face limits the grid to 2,000,000 points.
TriMesh grid_mesh(const std::vector<double>& us, const std::vector<double>& vs, bool ccw, const AnalyticCylinder& c,
                  double h) {
    const double s = sign_of(ccw, h);
    TriMesh out;
    for (const double v : vs)
        for (const double u : us) {
            out.points.push_back(surface_point(c, u, v));
            out.normals.push_back(radial_normal(c, u, s));
        }
    const auto nu = static_cast<std::uint32_t>(us.size());
    for (std::uint32_t r = 0; r + 1 < vs.size(); ++r)
        for (std::uint32_t col = 0; col + 1 < nu; ++col) {
            // a is the cell's lower left corner and d the point above it. With 3 columns, row 1
            // and column 1 give a = 4 and d = 7, hence the triangles (4,5,8) and (4,8,7).
            const std::uint32_t a = r * nu + col, d = a + nu;
            if (ccw) {
                out.triangles.push_back({a, a + 1, d + 1});
                out.triangles.push_back({a, d + 1, d});
            } else {
                out.triangles.push_back({a, d + 1, a + 1});
                out.triangles.push_back({a, d, d + 1});
            }
        }
    return out;
}

}  // namespace

// Validates the cylinder and its envelope, reads the trim rings in (angle, height), and then picks
// a mesher by the shape of the trim. The order matters: the meshers assume orthonormal axes, a
// positive radius and breakpoints taken from the trim vertices, and do not test for them.
Result<FaceMesh> cylinder_face(const ObjectGraph& graph, std::size_t face) {
    if (face >= graph.objects.size()) return fail("face index");
    const auto& object = graph.objects[face];
    if (object.class_name != "Face") return fail("not Face");
    const Fv& f = object.value;
    const PointerIndex index(graph);
    const auto* regions = f["m_faceRegions"].as_list();
    if (!regions || !regions->empty()) return fail("face regions need subdivision");
    const auto surface = TRY(index.resolve(face, f["m_pSurf"]));
    if (!surface) return fail("face surface");
    if (graph.objects[*surface].class_name != "CylSurf")
        return fail(fmt::format("unsupported surface {}", graph.objects[*surface].class_name));
    const Fv& s = graph.objects[*surface].value;

    AnalyticCylinder cyl;
    cyl.center = TRY(point<3>(s["m_center"]));
    const auto radius = s["m_radius"].as_f64();
    if (!radius) return fail("cylinder radius");
    if (!std::isfinite(*radius) || !(*radius > 0)) return fail("invalid cylinder radius");
    cyl.radius = *radius;
    cyl.x_axis = TRY(point<3>(s["m_xVec"]));
    cyl.y_axis = TRY(point<3>(s["m_yVec"]));
    cyl.z_axis = TRY(point<3>(s["m_zVec"]));
    for (const auto* a : {&cyl.x_axis, &cyl.y_axis, &cyl.z_axis})
        if (!(std::abs(length(*a) - 1) <= 1e-7)) return fail("cylinder basis not unit");
    if (!(std::abs(dot(cyl.x_axis, cyl.y_axis)) < 1e-7) || !(std::abs(dot(cyl.x_axis, cyl.z_axis)) < 1e-7) ||
        !(std::abs(dot(cyl.y_axis, cyl.z_axis)) < 1e-7))
        return fail("cylinder basis not orthogonal");
    // The axes have just been found orthonormal, so this product is close to 1 or -1 and its sign
    // is reliable. With z = (0,0,-1) and standard x and y it gives -1.
    const double h = dot(cross(cyl.x_axis, cyl.y_axis), cyl.z_axis) > 0 ? 1.0 : -1.0;

    const auto* corners = s["m_Envelope"]["m_corners"].as_list();
    if (!corners) return fail("cylinder envelope");
    if (corners->size() != 2) return fail("cylinder envelope bounds");
    cyl.u_low = TRY(envelope_bound(*corners, 0, 0, "u min"));
    cyl.u_high = TRY(envelope_bound(*corners, 1, 0, "u max"));
    cyl.v_low = TRY(envelope_bound(*corners, 0, 1, "v min"));
    cyl.v_high = TRY(envelope_bound(*corners, 1, 1, "v max"));
    if (!std::isfinite(cyl.u_low) || !std::isfinite(cyl.u_high) || !std::isfinite(cyl.v_low) ||
        !std::isfinite(cyl.v_high))
        return fail("nonfinite cylinder envelope");
    // The angle range may reach a full turn plus 1e-7 for rounding. The negated comparisons also
    // reject NaN.
    if (!(cyl.u_low < cyl.u_high) || !(cyl.u_high - cyl.u_low <= 6.2831854071795865) || !(cyl.v_high > cyl.v_low))
        return fail("invalid cylinder envelope or seam crossing");

    std::vector<std::size_t> loops;
    auto loop = TRY(index.resolve(face, f["m_pFirstLoop"]));
    if (!loop) return fail("cylinder trim loop");
    while (loop) {
        // Besides limiting the work, this ends a list that loops back on itself. Exactly 64 loops
        // are still accepted.
        if (loops.size() == 64) return fail("cylinder trim loops run on without end");
        loops.push_back(*loop);
        loop = TRY(index.resolve(*loop, graph.objects[*loop].value["m_nextLoop"]));
    }
    std::vector<Ring> rings;
    if (loops.size() == 1) {
        rings.push_back(TRY(ring_impl(graph, index, face, loops[0], true, kCylinderRingPoints)));
    } else {
        if (std::abs(cyl.u_high - cyl.u_low - 2 * std::numbers::pi) <= 1e-7)
            return fail("two cylinder trim loops on a full turn unsupported");
        // Several rings divide the face's point budget equally: with 4 loops each may use a
        // quarter of it.
        for (const auto l : loops)
            rings.push_back(TRY(ring_impl(graph, index, face, l, true, kCylinderRingPoints / loops.size())));
    }
    std::vector<Vec2> trim;
    for (const auto& r : rings) trim.insert(trim.end(), r.begin(), r.end());
    if (trim.empty()) return fail("empty cylinder trim");
    double umin = trim[0][0], umax = trim[0][0], vmin = trim[0][1], vmax = trim[0][1];
    for (const auto& p : trim) {
        umin = std::min(umin, p[0]);
        umax = std::max(umax, p[0]);
        vmin = std::min(vmin, p[1]);
        vmax = std::max(vmax, p[1]);
    }
    if (!(umax - umin > 1e-12) || !(vmax - vmin > 1e-12)) return fail("degenerate cylinder trim");
    for (std::size_t i = 0; i < trim.size(); ++i) {
        const auto& p = trim[i];
        const auto& q = trim[(i + 1) % trim.size()];
        // Vertices may overstep the stored envelope by 1e-7, and the mesh later follows the trim's
        // own bounds, not the envelope's.
        if (!(cyl.u_low - 1e-7 <= p[0] && p[0] <= cyl.u_high + 1e-7 && cyl.v_low - 1e-7 <= p[1] &&
              p[1] <= cyl.v_high + 1e-7))
            return fail("cylinder trim outside envelope");
        if (!(std::hypot(q[0] - p[0], q[1] - p[1]) > 1e-7)) return fail("repeated cylinder trim vertex");
    }
    const bool rectangle = rings.size() == 1 && is_rectangle(trim, umin, umax, vmin, vmax);

    std::vector<double> us, vs;
    // Passing the trim vertices as extra breakpoints makes the strips and grid lines run through
    // them, which band_mesh relies on.
    for (const auto& p : trim) {
        us.push_back(p[0]);
        vs.push_back(p[1]);
    }
    auto grid_context = [](const rvt::error::Error& e) { return with_context("cylinder tessellation grid too large", e); };
    auto u_axis = tessellation_axis(us, umin, umax, cylinder_angle_step(cyl.radius));
    if (!u_axis) return std::unexpected(grid_context(u_axis.error()));
    auto v_axis = tessellation_axis(vs, vmin, vmax, 1.0);
    if (!v_axis) return std::unexpected(grid_context(v_axis.error()));
    // This limit is applied before the mesher is chosen, so it also binds trims meshed by strips
    // or bands, although those use only the angle axis.
    if (mul_over(u_axis->size(), v_axis->size(), 2'000'000) || u_axis->size() * v_axis->size() > 2'000'000)
        return fail("cylinder tessellation grid too large");

    const auto* orient = s["m_orientFlag"].as_bool();
    if (!orient) return fail("cylinder orientation");
    const auto* flags = f["m_faceFlags_v9"].as_u64();
    if (!flags) return fail("face flags");
    // The same rule as for planar faces: bit 2 set with a false orientation, or clear with a true
    // one, gives counter-clockwise triangles.
    cyl.ccw = ((*flags & 2) != 0) != *orient;

    TriMesh mesh;
    // Several rings need the even-odd pairing, one rectangular ring fills the whole grid, and any
    // other single ring is cut into strips.
    if (rings.size() > 1)
        mesh = TRY(band_mesh(rings, *u_axis, cyl.ccw, cyl, h));
    else if (rectangle)
        mesh = grid_mesh(*u_axis, *v_axis, cyl.ccw, cyl, h);
    else
        mesh = TRY(strip_mesh(rings[0], *u_axis, cyl.ccw, cyl, h));

    FaceMesh out;
    out.points = std::move(mesh.points);
    out.normals = std::move(mesh.normals);
    out.triangles = std::move(mesh.triangles);
    // The rings stay joined in loop order, without a marker where one ends and the next begins.
    out.trim_uv = std::move(trim);
    out.cylinder = cyl;
    out.face = face;
    out.tag = face_tag(f);
    out.render_style = TRY(face_render_style(f));
    if (!out.normals.empty()) out.normal = out.normals.front();
    return out;
}

}  // namespace rvt::research::native_saved_mesh
