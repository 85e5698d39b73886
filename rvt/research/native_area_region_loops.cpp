// Area loops in their written form (vertices, with arcs through a middle
// point), their exact areas, and the flattened polylines the point tests use.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvt/research/native_area_regions.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::native_area_regions {

namespace {

// The keys are views of string literals, so they stay valid for as long as a caller keeps them in
// an outcome.
constexpr std::string_view kArcNotFinite = "area_arc_not_finite";
constexpr std::string_view kAreaDiffers = "area_circuit_area_differs";
constexpr double kTwoPi = 2 * std::numbers::pi;
// The slack of 1e-9 lets a full circle through when rounding has put its sweep just past 2π.
constexpr double kFullTurn = 6.283185308179586;  // 2π and a little
// With the same slack, a half circle stays one piece even if its sweep came out slightly above π.
constexpr double kHalfTurn = 3.141592654589793;  // π and a little
constexpr double kPolylineStep = 0.03490658503988659;  // two degrees
constexpr std::uint64_t kMaxArcSteps = 100'000;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
Point on_circle(Point centre, double radius, double angle) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

}  // namespace

// Writes one vertex per line and one or two per arc, leaving out line starts where the loop only
// runs straight on. The result still has to pass written_area and the area check in checked_loop,
// which would notice a dropped corner that mattered.
std::expected<WrittenLoop, std::string_view> written_loop(std::span<const RegionEdge> edges, const std::vector<bool>& flags) {
    WrittenLoop out;
    const std::size_t n = edges.size();
    for (std::size_t i = 0; i < n; ++i) {
        const RegionEdge& edge = edges[i];
        // Adding n before the modulo makes edge 0 look back at the last edge without unsigned
        // wrap.
        const RegionEdge& before = edges[(i + n - 1) % n];
        if (const auto* line = std::get_if<LineEdge>(&edge)) {
            // A start after an arc is kept, and so is a flagged one, even on a straight run. What
            // is left has a line before it, so the std::get below cannot throw.
            bool written = (i < flags.size() && flags[i]) || std::holds_alternative<ArcEdge>(before);
            if (!written) {
                const Point from = std::get<LineEdge>(before).start;
                const Point u{line->start.x - from.x, line->start.y - from.y};
                const Point w{line->end.x - line->start.x, line->end.y - line->start.y};
                // The dot product rules out a line doubling back, and the cross product bounds the
                // sine of the turn by 1e-8. Zero-length lines and NaN coordinates fail the test,
                // so their vertex is written and the finite check at the end sees it.
                const bool straight_on = u.x * w.x + u.y * w.y > 0 &&
                                         std::abs(u.x * w.y - u.y * w.x) <= 1e-8 * std::hypot(u.x, u.y) * std::hypot(w.x, w.y);
                written = !straight_on;
            }
            if (written) {
                out.vertices.push_back(line->start);
                out.arcs.push_back({});
            }
            continue;
        }
        const auto& arc = std::get<ArcEdge>(edge);
        if (!std::isfinite(arc.centre.x) || !std::isfinite(arc.centre.y) || !std::isfinite(arc.radius) ||
            !std::isfinite(arc.start_angle) || !std::isfinite(arc.sweep) || std::abs(arc.sweep) > kFullTurn)
            return std::unexpected(kArcNotFinite);
        // A full circle has equal start and end points, which give no circle through three points,
        // so it needs two pieces. A sweep of 270 degrees from angle 0 gives vertices at 0 and 135
        // degrees with middle points at 67.5 and 202.5.
        const int pieces = std::abs(arc.sweep) > kHalfTurn ? 2 : 1;
        const double h = arc.sweep / pieces;
        for (int j = 0; j < pieces; ++j) {
            const double a = arc.start_angle + h * j;
            out.vertices.push_back(on_circle(arc.centre, arc.radius, a));
            // A piece flatter than its sagitta limit is written straight.
            ArcMark mark;
            // At radius 1, a piece of 0.01 rad has a sagitta of 1.25e-5 and becomes straight,
            // while one of 0.02 rad has 5e-5 and stays an arc.
            mark.bulge = !(arc.radius * (1 - std::cos(std::abs(h) / 2)) < 1.6e-5);
            if (mark.bulge) mark.mid = on_circle(arc.centre, arc.radius, a + h / 2);
            out.arcs.push_back(mark);
        }
    }
    for (std::size_t k = 0; k < out.vertices.size(); ++k)
        if (!finite(out.vertices[k]) || (out.arcs[k].bulge && !finite(out.arcs[k].mid))) return std::unexpected(kArcNotFinite);
    // Two vertices pass only when both edges bulge, as for a circle cut into halves. An empty edge
    // list also ends here.
    if (out.vertices.size() < 3 && !(out.vertices.size() == 2 && out.arcs[0].bulge && out.arcs[1].bulge))
        return std::unexpected(kAreaDiffers);
    return out;
}

// Sums the integral of x dy - y dx over the edges and halves it, finding each arc's centre again
// from its three points. An edge without a mark counts as straight.
std::optional<double> written_area(std::span<const Point> vertices, std::span<const ArcMark> marks) {
    const std::size_t n = vertices.size();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point p = vertices[i], q = vertices[(i + 1) % n];
        if (i >= marks.size() || !marks[i].bulge) {
            sum += p.x * q.y - p.y * q.x;
            continue;
        }
        const Point m = marks[i].mid;
        const Point a{m.x - p.x, m.y - p.y}, b{q.x - p.x, q.y - p.y};
        // The sign of d gives the turn: positive when p, m, q run counterclockwise. It is zero
        // when they lie on one line or two of them coincide, and then no circle exists.
        const double d = 2 * (a.x * b.y - a.y * b.x);
        if (d == 0 || !std::isfinite(d)) return std::nullopt;
        const double aa = a.x * a.x + a.y * a.y, bb = b.x * b.x + b.y * b.y;
        const Point c{p.x + (b.y * aa - a.y * bb) / d, p.y + (a.x * bb - b.x * aa) / d};
        const double r = std::hypot(c.x - p.x, c.y - p.y);
        if (!finite(c) || !std::isfinite(r) || !(r > 0)) return std::nullopt;
        // The angle difference is brought into [0, 2π) and moved below zero for a clockwise arc.
        // From (1,0) through (0,1) to (-1,0), d is 4, the centre (0,0) and s is π, so with the
        // closing chord the area is π/2.
        double s = std::fmod(std::atan2(q.y - c.y, q.x - c.x) - std::atan2(p.y - c.y, p.x - c.x), kTwoPi);
        if (s < 0) s += kTwoPi;
        if (d <= 0) s -= kTwoPi;  // the arc runs clockwise
        sum += c.x * (q.y - p.y) - c.y * (q.x - p.x) + r * r * s;
    }
    const double area = sum / 2;
    if (!std::isfinite(area)) return std::nullopt;
    return area;
}

// Turns the direction of a loop while keeping each arc mark on its own edge, since marks belong to
// edges and not to vertices.
WrittenLoop reversed_loop(const WrittenLoop& loop) {
    const std::size_t n = loop.vertices.size();
    if (n == 0) return loop;
    WrittenLoop out;
    for (std::size_t k = 0; k < n; ++k) {
        out.vertices.push_back(loop.vertices[n - 1 - k]);
        // New edge k is old edge n-2-k run backwards; the extra n avoids unsigned wrap at k = n-1.
        // With n = 4, k = 0 takes mark 2 and k = 3 takes mark 3.
        const std::size_t from = (2 * n - 2 - k) % n;
        out.arcs.push_back(from < loop.arcs.size() ? loop.arcs[from] : ArcMark{});
    }
    return out;
}

std::vector<Point> edges_polyline(std::span<const RegionEdge> edges) {
    std::vector<Point> out;
    for (const auto& edge : edges) {
        out.push_back(start_point(edge));
        const auto* arc = std::get_if<ArcEdge>(&edge);
        if (!arc) continue;
        // A sweep of 0.1 rad gives three steps: the start and two points between. The arc's end is
        // not added, because the next edge starts there. The lower bound of 1 keeps a zero sweep
        // from dividing by zero.
        const auto steps = std::clamp<std::uint64_t>(
            support::saturating_cast<std::uint64_t>(std::ceil(std::abs(arc->sweep) / kPolylineStep)), 1, kMaxArcSteps);
        for (std::uint64_t j = 1; j < steps; ++j)
            out.push_back(on_circle(arc->centre, arc->radius,
                                    arc->start_angle + arc->sweep * static_cast<double>(j) / static_cast<double>(steps)));
    }
    return out;
}

bool inside(std::span<const Point> polygon, Point point) noexcept {
    bool in = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % n];
        // The half-open comparison counts a vertex level with the point once, not twice, and skips
        // horizontal edges, so b.y - a.y is never zero here.
        if ((point.y < a.y) != (point.y < b.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

// Uses the same integral as written_area, but with the stored centre and sweep of each arc, so the
// two results check each other.
double edge_loop_area(std::span<const RegionEdge> edges) noexcept {
    double sum = 0;
    for (const auto& edge : edges) {
        const Point s = start_point(edge), e = end_point(edge);
        if (const auto* arc = std::get_if<ArcEdge>(&edge))
            sum += arc->radius * arc->radius * arc->sweep + arc->centre.x * (e.y - s.y) - arc->centre.y * (e.x - s.x);
        else
            sum += s.x * e.y - s.y * e.x;
    }
    return sum / 2;
}

}  // namespace rvt::research::native_area_regions
