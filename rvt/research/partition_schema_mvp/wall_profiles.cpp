/*
 * Turns the sketch lines of walls into fields on the decoded walls: profile openings, pockets, the
 * plan extent and the height range. Two routes, chosen by release, gather the curves of a wall as
 * segments, and both end in write_profile_fields. There the segments are placed in one vertical
 * plane and chained into a loop of (u, z) points, u running along the plan direction and z being
 * the height. The loop is then compared with its bounding rectangle for the openings and with its
 * convex hull for the pockets, and the polygons go back to model coordinates. A wall with an
 * unusable curve gets no profile fields at all. The readers at the end parse the stored fields
 * back into points and outlines.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/wall_profiles.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_sketch_lists.hpp"

namespace rvt::research::partition_schema_mvp::wall_profiles {

namespace {

// One tolerance, in coordinate units, for the chaining, the plane test, the rectangle sides, the
// hull and the record boxes.
constexpr double kTol = 0.001;
constexpr std::int64_t kSketchLines = -2000045;

// Heights are ignored, so the two ends of a vertical line are 0 apart.
double plan_distance(const Point3& a, const Point3& b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// The pair of points farthest apart in plan, the first found on ties.
std::pair<std::size_t, std::size_t> farthest(const std::vector<Point3>& points, double& distance) {
    std::pair<std::size_t, std::size_t> best{0, 0};
    // Starts below zero so that the first pair, a point with itself at 0, replaces it. With no
    // points it stays -1, which fails the callers' test against the tolerance.
    distance = -1;
    // Pairs are tried both ways, but the strict comparison keeps the first, so the direction runs
    // from the earlier point to the later one. plane_of and write_profile_fields pass the same
    // list and therefore get the same direction.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = 0; j < points.size(); ++j)
            if (const double d = plan_distance(points[i], points[j]); d > distance) {
                distance = d;
                best = {i, j};
            }
    return best;
}

std::vector<Point3> end_points(std::span<const Segment> segments) {
    std::vector<Point3> out;
    for (const auto& s : segments) {
        out.push_back(s.start);
        out.push_back(s.end);
    }
    return out;
}

// The tolerance applies to u and z separately, not to the distance between the points.
bool near(const Point2& a, const Point2& b) { return std::abs(a.first - b.first) <= kTol && std::abs(a.second - b.second) <= kTol; }

// Twice the signed area, positive when the ring runs counter-clockwise in (u, z): a 10 by 3
// rectangle gives 60 or -60. It is not halved because the callers need just the sign or a
// comparison.
double shoelace(const std::vector<Point2>& p) {
    // Negative zero is the exact identity of floating-point addition; starting from 0.0 would turn
    // a sum of negative zeros into positive zero.
    double sum = -0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        sum += a.first * b.second - a.second * b.first;
    }
    return sum;
}

// Maps a (u, z) point back to model space: u steps along the unit direction from the base point,
// and z is already the model height.
Point3 model(const ProfileLoop& loop, const Point2& p) {
    return {loop.base[0] + p.first * loop.direction[0], loop.base[1] + p.first * loop.direction[1], p.second};
}

// The bounding rectangle of a loop in (u, z), with side tests that allow for the tolerance.
struct Rect {
    double umin, umax, zmin, zmax;
    double w() const { return umax - umin; }
    double h() const { return zmax - zmin; }
    double perimeter() const { return 2 * (w() + h()); }
    bool bottom(const Point2& p) const { return std::abs(p.second - zmin) <= kTol; }
    bool right(const Point2& p) const { return std::abs(p.first - umax) <= kTol; }
    bool top(const Point2& p) const { return std::abs(p.second - zmax) <= kTol; }
    bool left(const Point2& p) const { return std::abs(p.first - umin) <= kTol; }
    // The number of sides a point lies on: 0 off the boundary, normally 1 along a side and 2 at a
    // corner.
    int sides(const Point2& p) const { return bottom(p) + right(p) + top(p) + left(p); }
    // Distance along the perimeter, counter-clockwise from the bottom left corner, or nothing for
    // a point off the boundary. In a rectangle 10 wide and 5 high with its corner at (0, 0), the
    // point (6, 5) on top is at 10 + 5 + 4 = 19.
    std::optional<double> position(const Point2& p) const {
        if (bottom(p)) return p.first - umin;
        if (right(p)) return w() + (p.second - zmin);
        if (top(p)) return w() + h() + (umax - p.first);
        if (left(p)) return 2 * w() + h() + (zmax - p.second);
        return std::nullopt;
    }
};

// The limits start inverted, so the first point sets all four; an empty list would leave them
// infinite.
Rect bounds(const std::vector<Point2>& points) {
    Rect r{INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (const auto& [u, z] : points) {
        r.umin = std::min(r.umin, u);
        r.umax = std::max(r.umax, u);
        r.zmin = std::min(r.zmin, z);
        r.zmax = std::max(r.zmax, z);
    }
    return r;
}

// fmod keeps the sign of its first argument, so a negative remainder is lifted by one period: -6
// with period 30 gives 24.
double modulo(double v, double p) {
    double r = std::fmod(v, p);
    if (r < 0) r += p;
    return r;
}

// Stores points as a list of three-number lists, the shape point_item expects when reading.
InstanceField point_list(const std::vector<Point3>& points) {
    std::vector<InstanceField> items;
    for (const auto& p : points) items.push_back(InstanceField::list_of({float8(p[0]), float8(p[1]), float8(p[2])}));
    return InstanceField::list_of(std::move(items));
}

}  // namespace

namespace {

// The vertical plane through every end point: its base point and unit plan
// direction, from the two points farthest apart in plan.
std::optional<ProfileLoop> plane_of(std::span<const Segment> segments) {
    if (segments.empty()) return std::nullopt;
    const auto points = end_points(segments);
    double distance = 0;
    const auto [i, j] = farthest(points, distance);
    // Written as a negated test so that NaN fails too. A sketch with no plan length has no
    // direction, and the division below would break.
    if (!(distance > kTol)) return std::nullopt;
    ProfileLoop plane;
    plane.base = {points[i][0], points[i][1]};
    plane.direction = {(points[j][0] - points[i][0]) / distance, (points[j][1] - points[i][1]) / distance};
    const auto& d = plane.direction;
    // The direction has unit length, so this cross product is the plan distance of a point from
    // the line through the base. One point off the plane rejects the whole sketch.
    for (const auto& p : points)
        if (!(std::abs(d[1] * (p[0] - plane.base[0]) - d[0] * (p[1] - plane.base[1])) <= kTol)) return std::nullopt;
    return plane;
}

// Chains untaken segments from `first` on into `loop` (which holds the plane).
// With `until_closed` the chain ends as soon as it is back at its first point;
// otherwise it takes `steps` further segments. The chain must close.
bool chain_loop(std::span<const Segment> segments, std::vector<bool>& taken, std::size_t first, ProfileLoop& loop,
                bool until_closed, std::size_t steps) {
    const auto& d = loop.direction;
    // Projects a model point to (u, z). The sideways offset is dropped, which plane_of has already
    // limited to the tolerance.
    auto along = [&](const Point3& p) { return Point2{d[0] * (p[0] - loop.base[0]) + d[1] * (p[1] - loop.base[1]), p[2]}; };
    taken[first] = true;
    loop.points.push_back(along(segments[first].start));
    loop.edges.push_back(segments[first].curve);
    Point2 current = along(segments[first].end);
    // In the closed mode the test runs before any step, so a first segment that already ends at
    // its start gives a loop of one point, which the caller has to reject.
    for (std::size_t step = 0; until_closed ? !near(current, loop.points.front()) : step < steps; ++step) {
        std::optional<std::size_t> next;
        bool from_start = true;
        // Takes the first untaken segment in list order that touches the current point with either
        // end; one met at its end is walked backwards.
        for (std::size_t k = 0; k < segments.size() && !next; ++k) {
            if (taken[k]) continue;
            if (near(along(segments[k].start), current)) next = k;
            else if (near(along(segments[k].end), current)) {
                next = k;
                from_start = false;
            }
        }
        if (!next) return false;
        taken[*next] = true;
        // The point and the edge are added together, so edges[i] is the curve that leaves
        // points[i].
        loop.points.push_back(current);
        loop.edges.push_back(segments[*next].curve);
        current = along(from_start ? segments[*next].end : segments[*next].start);
    }
    if (!near(current, loop.points.front())) return false;
    // Makes the loop counter-clockwise, which the opening and area steps rely on. The first point
    // stays in place while the edges are reversed whole: points 0 1 2 3 with edges a b c d become
    // 0 3 2 1 with d c b a, and d still leaves point 0.
    if (shoelace(loop.points) < 0) {
        std::reverse(loop.points.begin() + 1, loop.points.end());
        std::reverse(loop.edges.begin(), loop.edges.end());
    }
    return true;
}

// Even-odd test of a point against a closed ring.
bool inside(const std::vector<Point2>& ring, const Point2& p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto& a = ring[i];
        const auto& b = ring[j];
        // The ends of the edge must lie on different sides of the point's height, so the division
        // is never by zero, and a vertex level with the point is not counted twice where the ring
        // passes through it.
        if ((a.second > p.second) != (b.second > p.second) &&
            p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first)
            in = !in;
    }
    return in;
}

}  // namespace

// Reads the segments as one single loop, or gives nothing. An empty list is already refused by
// plane_of, so the count less one cannot wrap around.
std::optional<ProfileLoop> profile_loop(std::span<const Segment> segments) {
    auto loop = plane_of(segments);
    if (!loop) return std::nullopt;
    std::vector<bool> taken(segments.size(), false);
    // Asks for all remaining segments in one chain. A sketch with separate inner loops runs out of
    // touching segments and fails here, and write_profile_fields then tries holed_profile.
    if (!chain_loop(segments, taken, 0, *loop, false, segments.size() - 1)) return std::nullopt;
    return loop;
}

namespace {

// Splits the segments into closed loops in one shared plane, then sorts them into an outline and
// its holes. A chain that does not close rejects the whole sketch.
std::optional<HoledProfile> holed_profile(std::span<const Segment> segments) {
    if (segments.size() > kMaxProfileSegments) return std::nullopt;
    const auto plane = plane_of(segments);
    if (!plane) return std::nullopt;
    std::vector<ProfileLoop> loops;
    std::vector<bool> taken(segments.size(), false);
    for (std::size_t first = 0; first < segments.size(); ++first) {
        if (taken[first]) continue;
        ProfileLoop loop{{}, {}, plane->base, plane->direction};
        // A loop of fewer than three points encloses no area, for example two curves running over
        // the same pair of points.
        if (!chain_loop(segments, taken, first, loop, true, 0) || loop.points.size() < 3) return std::nullopt;
        loops.push_back(std::move(loop));
    }
    // The outline is the loop of largest area; every other loop must lie
    // wholly inside it, away from its bounding rectangle.
    std::size_t outer = 0;
    // chain_loop has made the loops counter-clockwise, so the signed values compare as areas; the
    // first loop wins a tie.
    for (std::size_t k = 1; k < loops.size(); ++k)
        if (shoelace(loops[k].points) > shoelace(loops[outer].points)) outer = k;
    const Rect r = bounds(loops[outer].points);
    HoledProfile out;
    for (std::size_t k = 0; k < loops.size(); ++k) {
        if (k == outer) continue;
        Outline hole;
        for (std::size_t i = 0; i < loops[k].points.size(); ++i) {
            const auto& p = loops[k].points[i];
            // Touching the rectangle counts as failure even when the point is inside the outline,
            // and one such point drops the whole profile, not just the hole.
            if (r.sides(p) > 0 || !inside(loops[outer].points, p)) return std::nullopt;
            hole.polygon.push_back(model(loops[k], p));
            // An outline carries a single curve id, the greatest among its edges.
            hole.tag = std::max(hole.tag, loops[k].edges[i]);
        }
        out.holes.push_back(std::move(hole));
    }
    // Moved out last, because the hole tests above still read the outline.
    out.outline = std::move(loops[outer]);
    return out;
}

}  // namespace

// Finds the areas between the loop and its bounding rectangle. Each run of edges that leaves the
// boundary is closed along the rectangle back to its start. The loop must be counter-clockwise,
// with edges matching its points.
std::vector<Outline> elevation_profile_cuts(const ProfileLoop& loop) {
    std::vector<Outline> out;
    const auto& p = loop.points;
    const std::size_t n = p.size();
    if (n < 3) return out;
    const Rect r = bounds(p);
    const double per = r.perimeter();
    // Both ends must share one side: an edge from the right side to the top has both ends on the
    // boundary but cuts off a corner.
    auto on_boundary = [&](std::size_t e) {
        const auto& a = p[e];
        const auto& b = p[(e + 1) % n];
        return (r.bottom(a) && r.bottom(b)) || (r.right(a) && r.right(b)) || (r.top(a) && r.top(b)) || (r.left(a) && r.left(b));
    };
    // Looks for a boundary edge followed by one off the boundary, so that the walk begins at the
    // start of a run and no run is split by the wrap-around.
    std::optional<std::size_t> c;
    for (std::size_t e = 0; e < n && !c; ++e)
        if (on_boundary(e) && !on_boundary((e + 1) % n)) c = e;
    // Nothing to cut when the loop follows the rectangle all round, nor when no edge lies on it.
    if (!c) return out;
    // The rectangle corners with their perimeter positions, on the same scale as Rect::position.
    const std::array<std::pair<Point2, double>, 4> corners{{{{r.umin, r.zmin}, 0},
                                                            {{r.umax, r.zmin}, r.w()},
                                                            {{r.umax, r.zmax}, r.w() + r.h()},
                                                            {{r.umin, r.zmax}, 2 * r.w() + r.h()}}};
    for (std::size_t q = *c + 1; q <= *c + n;) {
        const std::size_t j = q % n;
        if (on_boundary(j)) {
            ++q;
            continue;
        }
        std::size_t m = 0;
        while (m < n && !on_boundary((j + m) % n)) ++m;
        const std::size_t a = j, b = (j + m) % n;
        const auto sa = r.position(p[a]), sb = r.position(p[b]);
        // The way from the run's start to its end, counter-clockwise along the rectangle. With the
        // loop (0,0) (10,0) (10,3) (6,5) (0,5) the run goes from 13 to 19, so d is 6. It is 0 when
        // either end is off the boundary, and the run is then skipped.
        const double d = sa && sb ? modulo(*sb - *sa, per) : 0;
        if (d > kTol) {
            Outline o;
            std::vector<Point2> poly;
            for (std::size_t k = 0; k <= m; ++k) poly.push_back(p[(a + k) % n]);
            // Picks the rectangle corners strictly between the two ends, measured backwards from
            // the run's end. In the same loop the corner (10,5) at 15 is 4 back, less than 6, and
            // is kept; (10,0) at 10 is 9 back and is not.
            std::vector<std::pair<double, std::size_t>> picked;
            for (std::size_t k = 0; k < corners.size(); ++k)
                if (const double off = modulo(*sb - corners[k].second, per); off > kTol && off < d - kTol) picked.emplace_back(off, k);
            // Nearest to the run's end first, so that the polygon goes on from there back to its
            // start.
            std::stable_sort(picked.begin(), picked.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& [off, k] : picked) poly.push_back(corners[k].first);
            // Run plus return path goes clockwise, so it is reversed: the example gives (10,5)
            // (6,5) (10,3).
            std::reverse(poly.begin(), poly.end());
            for (std::size_t k = 0; k < m; ++k) o.tag = std::max(o.tag, loop.edges[(a + k) % n]);
            for (const auto& pt : poly) o.polygon.push_back(model(loop, pt));
            out.push_back(std::move(o));
        }
        // Continues at the boundary edge that ended the run.
        q += std::max<std::size_t>(m, 1);
    }
    return out;
}

// Gives the indices of the convex hull corners, counter-clockwise from the point of least u, by
// building a lower and then an upper chain over the sorted points. Points on a straight hull side
// are left out, and fewer than two points give an empty result.
std::vector<std::size_t> hull_corners(std::span<const Point2> points) {
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Orders doubles by their bits: flipping the lower 63 bits of negative values makes the
    // integer order match the numeric one. Negative zero sorts before zero and NaN has a fixed
    // place, so the sort keeps a consistent order for any input.
    auto total_less = [](double a, double b) {
        const auto ia = std::bit_cast<std::int64_t>(a), ib = std::bit_cast<std::int64_t>(b);
        const auto ka = ia < 0 ? ia ^ INT64_MAX : ia, kb = ib < 0 ? ib ^ INT64_MAX : ib;
        return ka < kb;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (total_less(points[a].first, points[b].first)) return true;
        if (total_less(points[b].first, points[a].first)) return false;
        return total_less(points[a].second, points[b].second);
    });
    auto cross = [&](std::size_t o, std::size_t a, std::size_t b) {
        return (points[a].first - points[o].first) * (points[b].second - points[o].second) -
               (points[a].second - points[o].second) * (points[b].first - points[o].first);
    };
    std::vector<std::size_t> chain;
    for (const auto i : order) {
        while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), i) <= 0) chain.pop_back();
        chain.push_back(i);
    }
    // The lower chain is complete here; the upper pass must not pop anything below this size.
    const std::size_t k = chain.size();
    // Walks back from the last but one point, since the last already ends the lower chain.
    for (std::size_t r = order.size(); r-- > 1;) {
        const auto i = order[r - 1];
        while (chain.size() > k && cross(chain[chain.size() - 2], chain.back(), i) <= 0) chain.pop_back();
        chain.push_back(i);
    }
    // The upper pass ends on the starting point again, so the repeat is removed.
    if (!chain.empty()) chain.pop_back();
    return chain;
}

// Finds the places where the loop turns inward from its convex hull. A plain sloped corner is a
// single edge between hull points and gives no pocket, though elevation_profile_cuts reports it.
std::vector<Outline> profile_pockets(const ProfileLoop& loop) {
    std::vector<Outline> out;
    const auto& p = loop.points;
    const std::size_t n = p.size();
    if (n < 3) return out;
    const auto hull = hull_corners(p);
    // Distance to the segment rather than to its endless line. A segment of no length uses its
    // first point, which avoids dividing by zero.
    auto segment_distance = [&](const Point2& x, const Point2& a, const Point2& b) {
        const double du = b.first - a.first, dz = b.second - a.second, len2 = du * du + dz * dz;
        double t = len2 > 0 ? ((x.first - a.first) * du + (x.second - a.second) * dz) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(x.first - (a.first + t * du), x.second - (a.second + t * dz));
    };
    // Loop points on the hull, including those along a straight side that hull_corners leaves out,
    // so that two notches in one side stay separate.
    std::vector<std::size_t> on;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < hull.size(); ++k)
            if (segment_distance(p[i], p[hull[k]], p[hull[(k + 1) % hull.size()]]) <= kTol) {
                on.push_back(i);
                break;
            }
    if (on.empty()) return out;
    const Rect r = bounds(p);
    for (std::size_t k = 0; k < on.size(); ++k) {
        const std::size_t g = on[k], e = on[(k + 1) % on.size()];
        // Edges from g to e around the ring; n is added first because the indices are unsigned.
        // With n = 10, g = 8 and e = 1 this is 3. Below 2 there is no point in between.
        const std::size_t span = (n + e - g) % n;
        if (span < 2) continue;
        std::vector<Point2> poly;
        for (std::size_t s = 0; s <= span; ++s) poly.push_back(p[(g + s) % n]);
        const double cu = p[e].first - p[g].first, cz = p[e].second - p[g].second, length = std::hypot(cu, cz);
        if (!(length > kTol)) continue;
        // Signed distance from the chord g to e, positive to its left.
        auto depth = [&](const Point2& x) { return (cu * (x.second - p[g].second) - cz * (x.first - p[g].first)) / length; };
        double deepest = 0;
        for (std::size_t s = 1; s < span; ++s)
            if (const double dd = depth(p[(g + s) % n]); std::abs(dd) > std::abs(deepest)) deepest = dd;
        // A dent no deeper than the tolerance is not a pocket.
        if (!(std::abs(deepest) > kTol)) continue;
        const auto& a = p[g];
        const auto& b = p[e];
        // With both ends on one rectangle side the chord already closes the pocket. On different
        // sides the chord would cut across the corner, so the rectangle corner is added where it
        // is well defined.
        if (r.sides(a) > 0 && r.sides(b) > 0) {
            const bool same = (r.top(a) && r.top(b)) || (r.left(a) && r.left(b)) || (r.right(a) && r.right(b)) ||
                              (r.bottom(a) && r.bottom(b));
            if (!same) {
                const bool a_vertical = r.left(a) || r.right(a), b_vertical = r.left(b) || r.right(b);
                // Opposite sides have no single corner between them, and an end at a corner
                // belongs to two sides; such pockets are dropped.
                if (a_vertical == b_vertical || r.sides(a) != 1 || r.sides(b) != 1) continue;
                const Point2& v = a_vertical ? a : b;
                const Point2& h = a_vertical ? b : a;
                const Point2 corner{r.left(v) ? r.umin : r.umax, r.bottom(h) ? r.zmin : r.zmax};
                // The corner must lie across the chord from the deepest point. For (10,3) (6,3)
                // (6,5) in the 10 by 5 rectangle the depths are about 1.79 and -1.79, so (10,5) is
                // added and the pocket becomes a 4 by 2 rectangle.
                if (!(depth(corner) * deepest < 0)) continue;
                poly.push_back(corner);
            }
        }
        if (shoelace(poly) < 0) std::reverse(poly.begin(), poly.end());
        Outline o;
        // The tag is the curve that leaves the first hull point of the pocket, unlike an opening,
        // which takes the greatest id.
        o.tag = loop.edges[g];
        for (const auto& pt : poly) o.polygon.push_back(model(loop, pt));
        out.push_back(std::move(o));
    }
    return out;
}

// Writes the profile of one wall. Nothing is added unless the sketch chains into loops and leaves
// at least one opening, so pockets, extent and height never appear without an opening.
void write_profile_fields(std::vector<std::pair<std::string, InstanceField>>& fields, std::span<const Segment> segments) {
    // A sketch that is one closed loop departs from its rectangle only at the
    // sides; one with inner loops also has holes, which are openings too.
    auto loop = profile_loop(segments);
    std::vector<Outline> holes;
    if (!loop) {
        auto holed = holed_profile(segments);
        if (!holed) return;
        loop = std::move(holed->outline);
        holes = std::move(holed->holes);
    }
    auto openings = elevation_profile_cuts(*loop);
    for (auto& h : holes) openings.push_back(std::move(h));
    if (openings.empty()) return;
    const auto points = end_points(segments);
    double distance = 0;
    const auto [i, j] = farthest(points, distance);
    if (distance > kTol) {
        const double dx = (points[j][0] - points[i][0]) / distance, dy = (points[j][1] - points[i][1]) / distance;
        // Finds the two sketch ends along the plan direction. On ties lo keeps the first point and
        // hi takes the last, which decides the heights stored with them.
        std::size_t lo = 0, hi = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double s = dx * (points[k][0] - points[i][0]) + dy * (points[k][1] - points[i][1]);
            const double slo = dx * (points[lo][0] - points[i][0]) + dy * (points[lo][1] - points[i][1]);
            const double shi = dx * (points[hi][0] - points[i][0]) + dy * (points[hi][1] - points[i][1]);
            if (s < slo) lo = k;
            if (s >= shi) hi = k;
        }
        push(fields, field_names::profile_extent, point_list({points[lo], points[hi]}));
    }
    double zmin = INFINITY, zmax = -INFINITY;
    for (const auto& p : points) {
        zmin = std::min(zmin, p[2]);
        zmax = std::max(zmax, p[2]);
    }
    if (std::isfinite(zmin) && std::isfinite(zmax))
        push(fields, field_names::profile_height, InstanceField::list_of({float8(zmin), float8(zmax)}));
    const auto pockets = profile_pockets(*loop);
    for (const auto& [prefix, list] :
         {std::pair<const char*, const std::vector<Outline>*>{field_names::profile_opening, &openings},
          {field_names::profile_pocket, &pockets}})
        for (std::size_t k = 0; k < list->size(); ++k) {
            // Outlines are numbered from 0 without gaps, each with its tag beside it;
            // indexed_outlines relies on both when it reads them back.
            push(fields, fmt::format("{}_{}", prefix, k), point_list((*list)[k].polygon));
            push(fields, fmt::format("{}_{}_tag", prefix, k), element_ref((*list)[k].tag));
        }
}

namespace {

using partition_element_records::PartitionElementRecord;

// Whether a curve lies within its record box (with the tolerance) on every axis.
bool within_box(const Segment& s, const PartitionElementRecord& box) {
    for (const auto& pt : {s.start, s.end})
        for (std::size_t k = 0; k < 3; ++k)
            if (!(pt[k] >= box.lower_corner[k] - kTol && pt[k] <= box.upper_corner[k] + kTol)) return false;
    return true;
}

// The older layouts keep no sketch lists: a wall names its sketch among its
// references, and each sketch line names that sketch and its neighbouring
// lines in the loop (some lines of a sketch have no record of their own). The
// wall's curves are the lines that share a reference with the wall, and
// their neighbours; the sketch and the wall themselves are left out. Walls
// name the walls they join, and the lines of other sketches (a floor's
// boundary picked from walls) name walls too, so a shared wall id does not
// make a line the wall's.
void attach_record_profile_openings(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls) {
    std::set<std::uint32_t> wall_ids;
    for (const auto& w : walls)
        if (w.id) wall_ids.insert(*w.id);
    if (wall_ids.empty()) return;
    // References are 64 bits wide, so the range is checked before narrowing; otherwise a larger
    // value could be cut down to the id of a wall.
    auto is_wall = [&](std::uint64_t id) { return id <= 0xFFFFFFFFull && wall_ids.contains(static_cast<std::uint32_t>(id)); };
    // The maps and lists below hold pointers into these records, so they must stay alive and
    // unchanged until the end.
    const auto records = partition_element_records_2023::scan_records_into(file, release, nullptr);
    std::map<std::uint32_t, std::set<std::uint64_t>> wall_refs;
    std::map<std::uint32_t, const PartitionElementRecord*> boxes;
    std::vector<const PartitionElementRecord*> lines;
    for (const auto& r : records) {
        // A wall may have several records; their references are merged.
        if (wall_ids.contains(r.element_id)) wall_refs[r.element_id].insert(r.references.begin(), r.references.end());
        if (r.category == kSketchLines) {
            lines.push_back(&r);
            // The first record of a line supplies its box; later ones are ignored.
            boxes.try_emplace(r.element_id, &r);
        }
    }
    if (lines.empty()) return;
    std::map<std::uint32_t, std::set<std::uint32_t>> wall_curves;
    std::set<std::uint32_t> all_curves;
    for (const auto& [wall, refs] : wall_refs) {
        std::set<std::uint32_t> curves;
        for (const auto* line : lines) {
            const bool shares = std::any_of(line->references.begin(), line->references.end(),
                                            [&](std::uint64_t id) { return refs.contains(id) && !is_wall(id); });
            if (!shares) continue;
            curves.insert(line->element_id);
            // The line's own references add its neighbours, including lines without a record. Ids
            // the wall refers to as well are left out, which removes the sketch itself.
            for (const auto id : line->references)
                if (id <= 0xFFFFFFFFull && !refs.contains(id) && !is_wall(id))
                    curves.insert(static_cast<std::uint32_t>(id));
            // Past the limit the wall is skipped below, so collecting more lines would be wasted
            // work.
            if (curves.size() > kMaxProfileSegments) break;
        }
        if (curves.empty() || curves.size() > kMaxProfileSegments) continue;
        all_curves.insert(curves.begin(), curves.end());
        wall_curves.emplace(wall, std::move(curves));
    }
    if (wall_curves.empty()) return;
    namespace pba = partition_beam_axes;
    const auto curves = pba::scan_first_records<pba::SketchCurve>(file, release, all_curves, pba::first_sketch_curve,
                                                                  pba::Copies::Current, "sketch_curve");
    if (!curves) return;
    for (auto& w : walls) {
        if (!w.id) continue;
        const auto ids = wall_curves.find(*w.id);
        if (ids == wall_curves.end()) continue;
        std::vector<Segment> segments;
        bool readable = true;
        for (const auto id : ids->second) {
            // Ids with no curve are the sketch's other members (its plane).
            const auto c = curves->find(id);
            if (c == curves->end()) continue;
            // One arc or one curve without a line drops the whole wall, since a loop with a side
            // left out would give false openings.
            if (!c->second.line || c->second.arc) {
                readable = false;
                break;
            }
            const Segment s{c->second.line->start(), id, c->second.line->end()};
            // A line without a record has no box to check and is accepted here, whereas the route
            // for 2024 demands one.
            if (const auto box = boxes.find(id); box != boxes.end() && !within_box(s, *box->second)) {
                readable = false;
                break;
            }
            segments.push_back(s);
        }
        if (readable) write_profile_fields(w.fields, segments);
    }
}

}  // namespace

// Releases 2008 to 2023 go through the record references, 2024 through the sketch lists, and for
// others the walls are left unchanged. A scan that yields nothing also leaves them unchanged.
void attach_wall_profile_openings(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls) {
    if (release >= 2008 && release <= 2023) return attach_record_profile_openings(file, release, walls);
    if (release != 2024) return;
    std::set<std::uint32_t> wall_ids;
    for (const auto& w : walls)
        if (w.id) wall_ids.insert(*w.id);
    if (wall_ids.empty()) return;
    const auto table = elem_table::parse_records(file);
    if (!table) return;
    const auto& declared = elem_table::declared_ids(*table);
    const std::int64_t wanted[] = {kSketchLines};
    const auto records = partition_element_records::scan_category_records_multi(file, release, wanted, declared);
    if (!records) return;
    std::set<std::uint32_t> line_ids;
    std::map<std::uint32_t, const partition_element_records::PartitionElementRecord*> boxes;
    for (const auto& r : *records) {
        line_ids.insert(r.element_id);
        boxes.try_emplace(r.element_id, &r);
    }
    std::map<std::uint32_t, std::vector<std::uint32_t>> sketches;
    std::set<std::uint32_t> curve_ids;
    for (auto& [owner, curves] : partition_sketch_lists::scan_sketch_curve_lists(file, release, line_ids))
        if (wall_ids.contains(owner)) {
            // The ids are copied before the list is moved into the map. Gathering them for all
            // walls lets one scan fetch the curves.
            curve_ids.insert(curves.begin(), curves.end());
            sketches.emplace(owner, std::move(curves));
        }
    if (sketches.empty()) return;
    const auto curves = partition_beam_axes::scan_sketch_curves(file, release, curve_ids);
    if (!curves) return;
    for (auto& w : walls) {
        if (!w.id) continue;
        const auto sketch = sketches.find(*w.id);
        if (sketch == sketches.end()) continue;
        std::vector<Segment> segments;
        bool readable = true;
        for (const auto id : sketch->second) {
            const auto c = curves->find(id);
            const auto box = boxes.find(id);
            // Each listed curve must be a straight line with a box of its own; otherwise the wall
            // gets no profile.
            if (c == curves->end() || !c->second.line || c->second.arc || box == boxes.end()) {
                readable = false;
                break;
            }
            const auto& line = *c->second.line;
            const Segment s{line.start(), id, line.end()};
            if (!within_box(s, *box->second)) {
                readable = false;
                break;
            }
            segments.push_back(s);
        }
        if (readable) write_profile_fields(w.fields, segments);
    }
}

// ---- Readers -------------------------------------------------------------------

namespace {

// Reads one point written by point_list. Fewer than three items or a value that is not a float
// gives nothing; items past the third are ignored.
std::optional<Point3> point_item(const InstanceField& item) {
    using K = InstanceField::Kind;
    if (item.kind != K::List || item.list.size() < 3) return std::nullopt;
    Point3 p{};
    for (std::size_t k = 0; k < 3; ++k) {
        if (item.list[k].kind != K::Float) return std::nullopt;
        p[k] = item.list[k].number;
    }
    return p;
}

}  // namespace

// Gives the low and high end in stored order, or nothing unless there are exactly two readable
// points.
std::optional<std::array<Point3, 2>> profile_extent_from_fields(const Fields& fields) {
    const auto* f = first_of(fields, field_names::profile_extent, InstanceField::Kind::List);
    if (!f || f->list.size() != 2) return std::nullopt;
    const auto lo = point_item(f->list[0]);
    const auto hi = point_item(f->list[1]);
    if (!lo || !hi) return std::nullopt;
    return std::array<Point3, 2>{*lo, *hi};
}

// Reads the outlines written under prefix_0, prefix_1 and so on, together with their tags.
std::vector<Outline> indexed_outlines(const Fields& fields, std::string_view prefix) {
    std::vector<Outline> out;
    for (std::size_t k = 0;; ++k) {
        const auto name = fmt::format("{}_{}", prefix, k);
        const auto* list = first_of(fields, name, InstanceField::Kind::List);
        const auto tag = first_ref_id(fields, fmt::format("{}_tag", name));
        // The first number lacking its list or its tag ends the reading, so outlines after a gap
        // are not seen.
        if (!list || !tag) break;
        Outline o;
        o.tag = *tag;
        bool readable = true;
        for (const auto& item : list->list) {
            const auto p = point_item(item);
            if (!p) {
                readable = false;
                break;
            }
            o.polygon.push_back(*p);
        }
        // An unreadable point discards its outline and ends the reading; the outlines before it
        // are kept.
        if (!readable) break;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace rvt::research::partition_schema_mvp::wall_profiles
