// Sketch curves chained into closed loops, and loops into profiles with
// holes.

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/research/native_form_geometry.hpp"

namespace rvt::research::native_form_geometry {

namespace {

// These limits bound work that grows with the square of the count: the search for the next curve,
// the loop pairs, and the edge pairs of two polygons.
constexpr std::size_t kMaxCurves = 4096;
constexpr std::size_t kMaxLoops = 256;
constexpr std::size_t kMaxPieces = 20'000;
constexpr double kJoin = 1e-4;

double distance(Point2 a, Point2 b) noexcept { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// Cuts an arc into pieces of at most a 32nd of pi: 64 for a full circle, 16 for a quarter. The
// negated test also sends a zero sweep or a value that is not a number to one piece, before the
// cast could meet it.
std::size_t arc_pieces(const Curve::Arc& a) noexcept {
    const double n = std::ceil(std::abs(a.end_angle - a.start_angle) / (M_PI / 32));
    if (!(n >= 1)) return 1;
    return n > 4096 ? 4096 : static_cast<std::size_t>(n);
}

// Twice the signed area of the triangle o, a, b; positive when b lies left of the direction from o
// to a.
double cross2(Point2 o, Point2 a, Point2 b) noexcept { return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]); }

// The strict signs count proper crossings only. Segments that touch at an end point or overlap on
// one line do not cross, so loops that merely touch are accepted.
bool edges_cross(Point2 p, Point2 q, Point2 r, Point2 s) noexcept {
    return cross2(p, q, r) * cross2(p, q, s) < 0 && cross2(r, s, p) * cross2(r, s, q) < 0;
}

struct Bounds {
    // Starts inverted, so the first point replaces all four limits. The box of an empty polygon
    // stays inverted and fails the overlap test in profile().
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
};
Bounds bounds_of(const std::vector<Point2>& points) noexcept {
    Bounds b;
    for (const auto& p : points) {
        b.x0 = std::min(b.x0, p[0]);
        b.y0 = std::min(b.y0, p[1]);
        b.x1 = std::max(b.x1, p[0]);
        b.y1 = std::max(b.y1, p[1]);
    }
    return b;
}

bool polygons_cross(const std::vector<Point2>& a, const std::vector<Point2>& b) noexcept {
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Point2 p = a[i], q = a[(i + 1) % a.size()];
        for (std::size_t j = 0; j < b.size(); ++j)
            if (edges_cross(p, q, b[j], b[(j + 1) % b.size()])) return true;
    }
    return false;
}

double segment_distance(Point2 p, Point2 a, Point2 b) noexcept {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double len2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero below, so it is treated as a point.
    if (len2 == 0) return distance(p, a);
    const double t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2, 0.0, 1.0);
    return distance(p, {a[0] + t * dx, a[1] + t * dy});
}

double curve_distance(Point2 p, const Curve& c) noexcept {
    if (const auto* l = std::get_if<Curve::Line>(&c.kind)) return segment_distance(p, l->start, l->end);
    const auto& a = std::get<Curve::Arc>(c.kind);
    const double dx = p[0] - a.centre[0], dy = p[1] - a.centre[1];
    const double u = dx * a.x_axis[0] + dy * a.x_axis[1];
    const double v = dx * a.y_axis[0] + dy * a.y_axis[1];
    const double phi = std::atan2(v, u);
    const double lo = std::min(a.start_angle, a.end_angle), hi = std::max(a.start_angle, a.end_angle);
    // Measures the angle from the lower end of the sweep, wrapped into one turn. For a sweep from
    // 3pi/2 to 5pi/2 and phi = 0, the remainder -3pi/2 becomes pi/2, which is within the sweep of
    // pi.
    double rel = std::fmod(phi - lo, 2 * M_PI);
    if (rel < 0) rel += 2 * M_PI;
    // Within the sweep the closest point lies on the same ray from the centre; outside it, one of
    // the two end points is closest.
    if (rel <= hi - lo) return std::abs(std::hypot(u, v) - a.radius);
    return std::fmin(distance(p, c.start_point()), distance(p, c.end_point()));
}

}  // namespace

// Counts the edges crossed by a ray towards positive x; an odd count means inside. An empty
// polygon encloses nothing.
bool encloses(std::span<const Point2> polygon, Point2 p) noexcept {
    bool in = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        const Point2 a = polygon[j], b = polygon[i];
        // The strict comparison on both ends counts a shared vertex once and drops horizontal
        // edges, so the division never has a zero denominator.
        if ((p[1] < a[1]) != (p[1] < b[1]) && p[0] < b[0] + (a[0] - b[0]) * (p[1] - b[1]) / (a[1] - b[1])) in = !in;
    }
    return in;
}

// Integrates half of x dy - y dx along the curves, with arcs taken in full rather than as chords.
// The result is an area only for a closed chain, positive when it runs counterclockwise. A full
// circle has p0 = p1, so radius 2 leaves 0.5 * 4 * 2pi, about 12.57; the axis determinant turns
// the sign for mirrored arc axes.
double Loop::signed_area(std::span<const Curve> curves) noexcept {
    double sum = 0.0;
    for (const auto& c : curves) {
        if (const auto* l = std::get_if<Curve::Line>(&c.kind)) {
            sum += 0.5 * (l->start[0] * l->end[1] - l->end[0] * l->start[1]);
            continue;
        }
        const auto& a = std::get<Curve::Arc>(c.kind);
        const Point2 p0 = c.start_point(), p1 = c.end_point();
        sum += 0.5 * (a.centre[0] * (p1[1] - p0[1]) - a.centre[1] * (p1[0] - p0[0]) +
                      a.radius * a.radius * (a.x_axis[0] * a.y_axis[1] - a.x_axis[1] * a.y_axis[0]) *
                          (a.end_angle - a.start_angle));
    }
    return sum;
}

// Grows a loop from the first unused curve, appending the one curve that meets its open end until
// that end returns to the start. The curves may come in any order and direction.
std::expected<std::vector<Loop>, std::string> assemble_loops(std::span<const Curve> curves) {
    if (curves.size() > kMaxCurves) return std::unexpected(std::string("too many curves"));
    std::vector<bool> used(curves.size(), false);
    std::vector<Loop> loops;
    for (std::size_t first = 0; first < curves.size(); ++first) {
        if (used[first]) continue;
        used[first] = true;
        Loop loop;
        loop.curves.push_back(curves[first]);
        const Point2 s = curves[first].start_point();
        Point2 e = curves[first].end_point();
        // Closure is tested before a search, so a full circle forms a loop by itself and the first
        // curve need not be found again.
        while (distance(s, e) > kJoin) {
            std::optional<std::pair<std::size_t, bool>> candidate;
            std::size_t found = 0;
            for (std::size_t k = 0; k < curves.size(); ++k) {
                if (used[k]) continue;
                if (distance(curves[k].start_point(), e) <= kJoin) candidate = {k, false};
                else if (distance(curves[k].end_point(), e) <= kJoin) candidate = {k, true};
                else continue;
                // The scan continues after a match to see whether a second unused curve meets the
                // same point; the path would then depend on input order, so it is refused.
                if (++found > 1) return std::unexpected(std::string("branching sketch"));
            }
            if (!candidate) return std::unexpected(std::string("open loop"));
            used[candidate->first] = true;
            const Curve next = candidate->second ? curves[candidate->first].reversed() : curves[candidate->first];
            loop.curves.push_back(next);
            e = next.end_point();
        }
        // Closes a remaining gap of up to kJoin with a short line. Gaps between inner neighbours
        // are left as they are; revolution() recognises this extra line by the curve count.
        if (distance(s, e) > 1e-9) loop.curves.push_back(Curve{Curve::Line{e, s}});
        loops.push_back(std::move(loop));
    }
    return loops;
}

std::expected<Profile, std::string> profile(std::vector<Loop> loops) {
    if (loops.empty()) return std::unexpected(std::string("no loop"));
    if (loops.size() > kMaxLoops) return std::unexpected(std::string("too many loops"));
    std::size_t pieces = 0;
    for (const auto& loop : loops)
        for (const auto& c : loop.curves) {
            const auto* a = std::get_if<Curve::Arc>(&c.kind);
            pieces += a ? arc_pieces(*a) : 1;
        }
    // Counted before a polygon is built, so an oversized sketch is refused without allocating its
    // points.
    if (pieces > kMaxPieces) return std::unexpected(std::string("too many curve pieces"));
    Profile out;
    for (const auto& loop : loops) {
        auto& polygon = out.polygons.emplace_back();
        for (const auto& c : loop.curves) {
            const auto* a = std::get_if<Curve::Arc>(&c.kind);
            if (!a) {
                // Adds start points only, as the next curve supplies the end; the arc loop below
                // stops short of its end for the same reason.
                polygon.push_back(c.start_point());
                continue;
            }
            const std::size_t n = arc_pieces(*a);
            for (std::size_t k = 0; k < n; ++k) polygon.push_back(c.point_at(static_cast<double>(k) / static_cast<double>(n)));
        }
    }
    std::vector<double> areas;
    for (const auto& loop : loops) {
        areas.push_back(std::abs(Loop::signed_area(loop.curves)));
        // The negated comparison also refuses an area that is not a number.
        if (!(areas.back() >= 1e-9)) return std::unexpected(std::string("loop with no area"));
    }
    std::vector<Bounds> boxes;
    for (const auto& p : out.polygons) boxes.push_back(bounds_of(p));
    for (std::size_t i = 0; i < loops.size(); ++i)
        for (std::size_t j = i + 1; j < loops.size(); ++j) {
            const auto& a = boxes[i];
            const auto& b = boxes[j];
            // Loops with disjoint boxes cannot cross, which spares them the test of each edge
            // pair.
            if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) continue;
            if (polygons_cross(out.polygons[i], out.polygons[j])) return std::unexpected(std::string("loops cross"));
        }
    for (std::size_t i = 0; i < loops.size(); ++i) {
        std::size_t depth = 0;
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (j != i && !out.polygons[i].empty() && encloses(out.polygons[j], out.polygons[i].front())) ++depth;
        out.depths.push_back(depth);
        // Even depth adds and odd depth subtracts: an outline of 100 with a hole of 20 and an
        // island of 5 in it gives 100 - 20 + 5 = 85.
        out.area += depth % 2 ? -areas[i] : areas[i];
    }
    out.loops = std::move(loops);
    return out;
}

// Negative inside the material, positive in holes and outside. The magnitude comes from the true
// curves but the sign from the polygons, so between an arc and its chord the sign follows the
// chord.
double Profile::signed_distance(Point2 p) const noexcept {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& loop : loops)
        for (const auto& c : loop.curves) best = std::fmin(best, curve_distance(p, c));
    std::size_t count = 0;
    for (const auto& polygon : polygons)
        if (encloses(polygon, p)) ++count;
    return count % 2 ? -best : best;
}

}  // namespace rvt::research::native_form_geometry
