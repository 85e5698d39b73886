// The circuits of an area plan rebuilt along their boundary curves: each
// curve cut down to its segment, its pieces shifted by the offsets of the
// area scheme, consecutive sides made to meet in a corner, remaining gaps
// closed by short lines, and vertices where more than two segments end marked.

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>

#include "rvt/research/native_area_regions.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::native_area_regions {

namespace {

// The side limit applies to one circuit before its spurs are removed. The other two bound running
// totals in the EdgeBudget, which carry over between calls that share it.
constexpr std::size_t kMaxSides = 10'000;
constexpr std::uint64_t kMaxScheme = 20'000;
constexpr std::uint64_t kMaxEdges = 10'000;
constexpr double kTwoPi = 2 * std::numbers::pi;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double length(Point a) { return std::hypot(a.x, a.y); }
double distance(Point a, Point b) { return length(a - b); }

// A wrapped sum could slip back under a limit; a saturated one stays above it.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out = 0;
    return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// True for the two directions of one segment: the same element and major, sub values of opposite
// sign, and the same sub once segment_of has removed the direction.
bool reverses(const SegmentKey& a, const SegmentKey& b) {
    return a.element == b.element && a.major == b.major && ((a.sub < 0) != (b.sub < 0)) &&
           segment_of(a).sub == segment_of(b).sub;
}

std::pair<double, double> range_of(const BoundaryCurve& curve) {
    return std::visit([](const auto& c) { return std::pair{c.start, c.end}; }, curve.geometry);
}

// The curve's point at segment fraction u, and its derivative along u.
struct Sample {
    Point point, tangent;
};
// Maps the fraction onto the curve's own range: with a range of 2 to 6, u = 0.25 gives t = 3. The
// tangent carries the factor e - s, so it points along increasing u even where the range runs
// downwards.
Sample sample(const BoundaryCurve& curve, double u) {
    const auto [s, e] = range_of(curve);
    const double t = s + u * (e - s);
    if (const auto* line = std::get_if<LineCarrier>(&curve.geometry))
        return {line->origin + line->direction * t, line->direction * (e - s)};
    const auto& arc = std::get<ArcCarrier>(curve.geometry);
    const double c = std::cos(t), n = std::sin(t);
    return {arc.centre + (arc.x_axis * c + arc.y_axis * n) * arc.radius,
            (arc.y_axis * c - arc.x_axis * n) * (arc.radius * (e - s))};
}

// The offset of the first scheme segment holding the parameter, or 0.
double offset_at(const BoundaryCurve& curve, double u) {
    // Both ends are inclusive, so on a bound shared by two segments the first listed wins. Callers
    // wanting one side's value must sample off the bound.
    for (const auto& s : curve.scheme_segments)
        if (s.start <= u && u <= s.end) return s.offset;
    return 0;
}

// The side's edges in ascending parameter order, or none.
std::optional<std::vector<RegionEdge>> side_pieces(const BoundaryCurve& curve, const Segment& segment) {
    // Starts from the segment's own ends and adds each scheme bound strictly inside them where the
    // offset really changes, probing 1e-9 to either side.
    std::vector<double> split{segment.param0, segment.param1};
    for (const auto& s : curve.scheme_segments)
        for (const double b : {s.start, s.end})
            if (b - segment.param0 > 1e-9 && segment.param1 - b > 1e-9 && offset_at(curve, b - 1e-9) != offset_at(curve, b + 1e-9))
                split.push_back(b);
    // strong_order ranks every double, NaN included, so the sort has a valid ordering for any
    // input.
    std::sort(split.begin(), split.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    // Two adjoining scheme segments contribute their common bound twice; without this a piece of
    // zero length would appear.
    split.erase(std::unique(split.begin(), split.end()), split.end());
    std::vector<RegionEdge> out;
    for (std::size_t k = 0; k + 1 < split.size(); ++k) {
        const double ua = split[k], ub = split[k + 1];
        // Taken at the middle, away from the bounds where two offsets could apply.
        const double d = offset_at(curve, (ua + ub) / 2);
        const Sample a = sample(curve, ua), b = sample(curve, ub);
        const double ta = length(a.tangent), tb = length(b.tangent);
        // Written as a negated comparison so that NaN is refused along with zero; the shift below
        // divides by these lengths.
        if (!(ta > 0) || !(tb > 0)) return std::nullopt;
        // Shifted to the right of the direction of increasing parameter.
        const Point qa = a.point + Point{a.tangent.y, -a.tangent.x} * (d / ta);
        // For a tangent of (2, 0) and an offset of 0.5 the shift is (0, -2) * 0.25 = (0, -0.5).
        const Point qb = b.point + Point{b.tangent.y, -b.tangent.x} * (d / tb);
        if (std::holds_alternative<LineCarrier>(curve.geometry)) {
            out.emplace_back(LineEdge{qa, qb});
            continue;
        }
        // The shifted arc keeps its centre and only its radius changes: a counterclockwise arc of
        // radius 5 with offset 0.5 gets radius 5.5.
        const Point centre = std::get<ArcCarrier>(curve.geometry).centre;
        const Point ra = qa - centre, rb = qb - centre;
        const double radius = length(ra);
        if (!(radius > 0)) return std::nullopt;
        const double start = std::atan2(ra.y, ra.x);
        double sweep = std::atan2(rb.y, rb.x) - start;
        const double turn = cross(ra, a.tangent);
        // The angle difference alone does not tell which way round the arc goes, so the tangent
        // decides. Counterclockwise from 170 to -170 degrees the difference is -340, corrected to
        // 20. Equal angles become a full turn.
        if (turn <= 0 && sweep >= 0) sweep -= kTwoPi;
        else if (turn > 0 && sweep <= 0) sweep += kTwoPi;
        out.emplace_back(ArcEdge{radius, start, sweep, centre});
    }
    return out;
}

// Reverses the order of the edges and the direction of each, so the side still runs end to start.
// An arc with start 0.5 and sweep 1 becomes start 1.5 and sweep -1.
void reverse_side(std::vector<RegionEdge>& edges) {
    std::reverse(edges.begin(), edges.end());
    for (auto& e : edges) {
        if (auto* line = std::get_if<LineEdge>(&e)) {
            std::swap(line->start, line->end);
        } else {
            auto& arc = std::get<ArcEdge>(e);
            arc.start_angle += arc.sweep;
            arc.sweep = -arc.sweep;
        }
    }
}

// The candidate corners on the carriers of two edges, in their order.
std::vector<Point> carrier_crossings(const RegionEdge& p, const RegionEdge& j) {
    // Lines count as endless and arcs as full circles, so a crossing may lie beyond the edges
    // themselves; junction() picks among the results.
    const auto* lp = std::get_if<LineEdge>(&p);
    const auto* lj = std::get_if<LineEdge>(&j);
    if (lp && lj) {
        const Point d1 = lp->end - lp->start, d2 = lj->end - lj->start;
        const double c = cross(d1, d2);
        // The cross product is compared with the product of the lengths, so the limit is on the
        // sine of the angle and not on the size. Zero-length lines are caught as well.
        if (std::abs(c) <= 1e-12 * length(d1) * length(d2)) return {};
        // For (0,0)-(2,0) and (3,-1)-(3,1), c is 4 and the numerator 6, so the factor 1.5 gives
        // the corner (3,0).
        return {lp->start + d1 * (cross(lj->start - lp->start, d2) / c)};
    }
    if (lp || lj) {
        const LineEdge& line = lp ? *lp : *lj;
        const ArcEdge& arc = std::get<ArcEdge>(lp ? j : p);
        const Point s = line.start, d = line.end - line.start, sc = s - arc.centre;
        const double a = dot(d, d), b = 2 * dot(d, sc), c = dot(sc, sc) - arc.radius * arc.radius;
        const double disc = b * b - 4 * a * c;
        // A line of zero length would divide by zero below, and a negative discriminant means that
        // the line misses the circle.
        if (a == 0 || disc < 0) return {};
        const double root = std::sqrt(disc);
        return {s + d * ((-b - root) / (2 * a)), s + d * ((root - b) / (2 * a))};
    }
    const auto& a1 = std::get<ArcEdge>(p);
    const auto& a2 = std::get<ArcEdge>(j);
    const Point between = a2.centre - a1.centre;
    const double dist = length(between), r1 = a1.radius, r2 = a2.radius;
    // No crossing when the circles share a centre, lie too far apart, or one lies inside the
    // other.
    if (dist == 0 || dist > r1 + r2 || dist < std::abs(r1 - r2)) return {};
    // Here a is the distance from the first centre to the common chord and h half the chord: radii
    // 5 and 5 at distance 6 give a = 3, h = 4. The max keeps rounding at a touching point from
    // taking the root of a negative number.
    const double a = (r1 * r1 - r2 * r2 + dist * dist) / (2 * dist);
    const double h = std::sqrt(std::max(r1 * r1 - a * a, 0.0));
    const Point m = a1.centre + between * (a / dist);
    const Point across = Point{-between.y, between.x} * (h / dist);
    return {m + across, m - across};
}

// When unresolved, both edges keep their ends and circuit_edges closes the gap with a line.
struct Junction {
    bool resolved = false;
    Point corner;
};

Junction junction(const RegionEdge& p, const RegionEdge& j, Point v) {
    const Point a = end_point(p), b = start_point(j);
    if (distance(a, b) <= 1e-6) return {true, a};
    // Nearly parallel sides cross far away, so corners beyond this reach are refused. With both
    // ends 0.1 from the vertex the reach is 0.8.
    const double reach = 4 * (distance(a, v) + distance(b, v));
    Junction out;
    double best = 0;
    for (const Point c : carrier_crossings(p, j)) {
        const double d = distance(c, v);
        // Takes the candidate nearest the vertex; on a tie the earlier one stays.
        if (!(d <= reach) || (out.resolved && !(d < best))) continue;
        out = {true, c};
        best = d;
    }
    return out;
}

// Whether more than two segment end points of the plan lie within 1e-5 of v.
bool branches_at(const Plan& plan, Point v) {
    if (plan.endpoints.empty()) return false;
    // The end points are looked up by square cells of 0.001. The eight neighbouring cells are
    // searched too, since a point within 1e-5 may lie across a cell border.
    const auto cx = support::saturating_cast<std::int64_t>(std::floor(v.x / 0.001));
    const auto cy = support::saturating_cast<std::int64_t>(std::floor(v.y / 0.001));
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min(), kMax = std::numeric_limits<std::int64_t>::max();
    // Saturated cell numbers are refused, because stepping one cell beyond them would overflow.
    if (cx == kMin || cx == kMax || cy == kMin || cy == kMax) return false;
    std::size_t count = 0;
    for (std::int64_t x = cx - 1; x <= cx + 1; ++x)
        for (std::int64_t y = cy - 1; y <= cy + 1; ++y)
            if (const auto it = plan.endpoints.find({x, y}); it != plan.endpoints.end())
                for (const Point& q : it->second)
                    if (distance(q, v) <= 1e-5) ++count;
    return count > 2;
}

// The nearest angle to `near` that points like `angle`, a whole number of
// turns away.
double turned_like(double angle, double near) { return angle + kTwoPi * std::round((near - angle) / kTwoPi); }

// On an arc the end angle stays fixed and the sweep absorbs the change. The new start angle is
// taken in the turn nearest the old one: with start 3.1 and a corner at -3.1 it becomes about
// 3.18, so the arc gains no extra turn.
void move_start(RegionEdge& edge, Point corner) {
    if (auto* line = std::get_if<LineEdge>(&edge)) {
        line->start = corner;
        return;
    }
    auto& arc = std::get<ArcEdge>(edge);
    const double end = arc.start_angle + arc.sweep;
    arc.start_angle = turned_like(std::atan2(corner.y - arc.centre.y, corner.x - arc.centre.x), arc.start_angle);
    arc.sweep = end - arc.start_angle;
}

// The counterpart of move_start: the start angle stays and only the sweep changes.
void move_end(RegionEdge& edge, Point corner) {
    if (auto* line = std::get_if<LineEdge>(&edge)) {
        line->end = corner;
        return;
    }
    auto& arc = std::get<ArcEdge>(edge);
    const double end = turned_like(std::atan2(corner.y - arc.centre.y, corner.x - arc.centre.x), arc.start_angle + arc.sweep);
    arc.sweep = end - arc.start_angle;
}

}  // namespace

// A negative sub is the bitwise complement of the segment's own: -4 becomes 3, while 3 stays 3.
SegmentKey segment_of(SegmentKey side) noexcept { return {side.element, side.major, side.sub ^ (side.sub >> 63)}; }

Point start_point(const RegionEdge& edge) noexcept {
    if (const auto* line = std::get_if<LineEdge>(&edge)) return line->start;
    const auto& arc = std::get<ArcEdge>(edge);
    return arc.centre + Point{std::cos(arc.start_angle), std::sin(arc.start_angle)} * arc.radius;
}

Point end_point(const RegionEdge& edge) noexcept {
    if (const auto* line = std::get_if<LineEdge>(&edge)) return line->end;
    const auto& arc = std::get<ArcEdge>(edge);
    const double a = arc.start_angle + arc.sweep;
    return arc.centre + Point{std::cos(a), std::sin(a)} * arc.radius;
}

// Drops stretches walked out and straight back. The stack also removes nested ones: A, B, B
// reversed, A reversed, C leaves C.
std::vector<SegmentKey> without_spurs(std::span<const SegmentKey> sides) {
    std::vector<SegmentKey> stack;
    for (const auto& side : sides) {
        if (!stack.empty() && reverses(stack.back(), side)) stack.pop_back();
        else stack.push_back(side);
    }
    std::size_t first = 0, last = stack.size();
    if (stack.size() > 1)
        while (last - first >= 2 && reverses(stack[first], stack[last - 1])) {
            ++first;
            --last;
        }
    return {stack.begin() + static_cast<std::ptrdiff_t>(first), stack.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Gives none when a side has no segment or curve, does not fit its curve, or a limit is passed;
// only the last sets too_large. A circuit made up of spurs alone also gives none.
std::optional<CircuitLoop> circuit_edges(const Plan& plan, std::span<const SegmentKey> sides, const Curves& curves,
                                         EdgeBudget& budget) {
    if (sides.size() > kMaxSides) {
        budget.too_large = true;
        return std::nullopt;
    }
    // How many edges the side contributed, and the unshifted point where it ends, from which its
    // corner is sought.
    struct SideEnd {
        std::size_t edges = 0;
        Point vertex;
    };
    std::vector<RegionEdge> loop;
    std::vector<SideEnd> ends;
    for (const auto& side : without_spurs(sides)) {
        const auto segment = plan.segments.find(segment_of(side));
        const auto curve = curves.find(side.element);
        if (segment == plan.segments.end() || curve == curves.end() || side.major != 0) return std::nullopt;
        const Segment& s = segment->second;
        const Point at0 = sample(curve->second, s.param0).point, at1 = sample(curve->second, s.param1).point;
        // The curve must still pass through the segment's stored end points; otherwise its
        // parameters do not describe this segment.
        if (distance(at0, s.start) > 1e-6 || distance(at1, s.end) > 1e-6) return std::nullopt;
        budget.scheme = saturating_add(budget.scheme, curve->second.scheme_segments.size());
        if (budget.scheme > kMaxScheme) {
            budget.too_large = true;
            return std::nullopt;
        }
        auto pieces = side_pieces(curve->second, s);
        if (!pieces) return std::nullopt;
        const bool backwards = side.sub < 0;
        if (backwards) reverse_side(*pieces);
        budget.edges = saturating_add(budget.edges, pieces->size());
        if (budget.edges > kMaxEdges) {
            budget.too_large = true;
            return std::nullopt;
        }
        loop.insert(loop.end(), pieces->begin(), pieces->end());
        ends.push_back({pieces->size(), backwards ? at0 : at1});
    }
    if (loop.empty()) return std::nullopt;
    const std::size_t n = loop.size();

    // Entry j describes the vertex between edge j - 1 and edge j. Only vertices between sides are
    // filled in; between pieces of one side the entry stays unresolved, so a jump in offset is
    // bridged by a line later.
    std::vector<Junction> junctions(n);
    std::vector<bool> flags(n, false);
    std::size_t count = 0;
    for (const auto& end : ends) {
        count += end.edges;
        // With sides of 1 and 3 edges, n is 4: the first side ends at j = 1, p = 0, the last wraps
        // round to j = 0, p = 3.
        const std::size_t j = count % n, p = (count + n - 1) % n;
        junctions[j] = junction(loop[p], loop[j], end.vertex);
        flags[j] = branches_at(plan, end.vertex);
    }
    // Runs after all junctions are known, so each corner was found from edges not yet moved.
    for (std::size_t i = 0; i < n; ++i) {
        if (junctions[i].resolved) move_start(loop[i], junctions[i].corner);
        if (const auto& next = junctions[(i + 1) % n]; next.resolved) move_end(loop[i], next.corner);
    }
    CircuitLoop out;
    for (std::size_t i = 0; i < n; ++i) {
        out.edges.push_back(loop[i]);
        // Stays parallel to the edges: the flag belongs to the vertex where the edge starts, so an
        // inserted closing line gets its own entry.
        out.branch.push_back(flags[i]);
        const Point end = end_point(loop[i]), next = start_point(loop[(i + 1) % n]);
        if (distance(end, next) > 1e-6) {
            out.edges.emplace_back(LineEdge{end, next});
            out.branch.push_back(false);
        }
    }
    return out;
}

}  // namespace rvt::research::native_area_regions
