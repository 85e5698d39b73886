// Plan profiles from loose lines and closed loops, and the sketch-mark rules
// that tag void openings and the piece drawn first.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

#include "rvt/budget.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::element_record_plan_profiles {

namespace {

// Counted in vertices and edges looked at by the linear searches, not in time, so a given input
// stops at the same point on each run.
constexpr std::uint64_t kSolveBudget = 100'000'000;
// Sketch ends this close on each axis count as one vertex.
constexpr double kSame = 1e-6;
// How far a mark may lie from a ring's segment and still count as on it.
constexpr double kOnRing = 1e-4;

// Without saturation a huge amount could wrap the work back below the budget and let a spent solve
// go on.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) noexcept { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Adds to the solve's work; false once it is spent (the stop is recorded when
// this call crossed the budget).
bool spend(std::uint64_t& work, std::uint64_t amount) {
    // The old value tells the crossing call from later ones. From 99999990, adding 20 passes the
    // budget and records the stop; the next call starts above it and only returns false.
    const std::uint64_t before = work;
    work = sat_add(work, amount);
    if (work <= kSolveBudget) return true;
    if (before <= kSolveBudget) budget::stopped("sketch_loop_solve");
    return false;
}

double cross(PlanPoint a, PlanPoint b) noexcept { return a.x * b.y - a.y * b.x; }
PlanPoint sub(PlanPoint a, PlanPoint b) noexcept { return {a.x - b.x, a.y - b.y}; }
double norm(PlanPoint a) noexcept { return std::hypot(a.x, a.y); }

// Projects the point onto the line and clamps the foot to the segment's ends. For (5, 1) against
// (0, 0) to (4, 0), t is 20 / 16 = 1.25, clamped to 1, so the distance is measured to (4, 0) and
// is about 1.414. A segment without length measures to its start.
double distance_to_segment(PlanPoint p, PlanPoint a, PlanPoint b) noexcept {
    const PlanPoint ab = sub(b, a);
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    double t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * ab.x), p.y - (a.y + t * ab.y));
}

bool segment_has_length(PlanPoint a, PlanPoint b) noexcept { return a.x != b.x || a.y != b.y; }

// The first segment of the ring, of non-zero length, within 1e-4 of the point.
std::optional<std::size_t> segment_holding(const Ring& ring, PlanPoint p) noexcept {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const PlanPoint a = ring[i], b = ring[(i + 1) % ring.size()];
        if (segment_has_length(a, b) && distance_to_segment(p, a, b) <= kOnRing) return i;
    }
    return std::nullopt;
}

// Counts the edges crossed by a ray towards growing x; an odd count means inside. The comparison
// of y is strict on one side only, so a corner shared by two edges is not counted twice, and a
// level edge fails it before the division by q.y - p.y could be by zero.
bool inside(const Ring& ring, PlanPoint pt) noexcept {
    bool in = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const PlanPoint p = ring[i], q = ring[(i + 1) % ring.size()];
        if ((pt.y < p.y) != (pt.y < q.y) && pt.x < p.x + (q.x - p.x) * (pt.y - p.y) / (q.y - p.y)) in = !in;
    }
    return in;
}

// Drops every point that lies on the line through its neighbours.
Ring without_collinear(const Ring& r) {
    Ring out;
    const std::size_t n = r.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PlanPoint a = sub(r[i], r[(i + n - 1) % n]);
        const PlanPoint b = sub(r[(i + 1) % n], r[i]);
        // The cross product over both lengths is the sine of the turn, so the test does not depend
        // on the ring's scale. For (0, 0), (2, 0), (4, 0) it is 0 and the middle point goes.
        // Neighbours are taken from the input ring, not from the points kept so far, and a point
        // equal to a neighbour has ab = 0 and stays.
        const double ab = norm(a) * norm(b);
        if (ab > 0 && std::abs(cross(a, b)) / ab < 1e-9) continue;
        out.push_back(r[i]);
    }
    return out;
}

// The holes in tagging order, with the number of the outline that holds them.
std::vector<std::pair<std::uint64_t, const Ring*>> holes_of(const PlanProfile& p) {
    // The pointers lead into the profile's own rings, so its holes and pieces must not change
    // while the list is in use.
    std::vector<std::pair<std::uint64_t, const Ring*>> out;
    for (const auto& h : p.inner) out.emplace_back(0, &h);
    for (std::size_t k = 0; k < p.pieces.size(); ++k)
        for (const auto& h : p.pieces[k].inner) out.emplace_back(k + 1, &h);
    return out;
}

// A sketch mark found on a hole: the index of the hole's segment, the mark's curve id and whether
// that curve is straight.
struct Hit {
    std::size_t segment = 0;
    std::uint32_t curve = 0;
    bool straight = false;
};

// Gives an answer only when each segment of the hole has exactly one hit and all are straight. The
// hits must be sorted by curve id, since the front one is taken as the smallest; its line's stored
// ends are then compared with the segment it lies on to learn which way the line was drawn.
std::optional<std::uint32_t> exact_first_line(const Ring& h, const std::vector<Hit>& hits, const LineEnds* ends, double area) {
    const std::size_t n = h.size();
    if (n < 3 || hits.size() != n || !ends) return std::nullopt;
    std::vector<bool> seen(n, false);
    for (const auto& hit : hits) {
        if (!hit.straight || seen[hit.segment]) return std::nullopt;
        seen[hit.segment] = true;
    }
    const auto line = ends->find(hits.front().curve);
    if (line == ends->end()) return std::nullopt;
    const std::size_t s0 = hits.front().segment;
    const PlanPoint a = h[s0], b = h[(s0 + 1) % n];
    const auto [p0, p1] = line->second;
    const double forward = std::max(norm(sub(p0, a)), norm(sub(p1, b)));
    const double backward = std::max(norm(sub(p0, b)), norm(sub(p1, a)));
    // Exactly one direction may fit within 0.005. On a segment so short that both fit, the
    // direction is unknown and the fallback decides.
    const bool fwd = forward <= 0.005 && backward > 0.005;
    const bool bwd = backward <= 0.005 && forward > 0.005;
    if (!fwd && !bwd) return std::nullopt;
    auto on_segment = [&](std::size_t s) {
        for (const auto& hit : hits)
            if (hit.segment == s) return hit.curve;
        return hits.front().curve;
    };
    // A line that runs clockwise round the hole is itself the first line. Otherwise the answer is
    // the curve on the segment that meets the line's end point: the next segment when the line
    // runs with the ring, the previous one when it runs against it.
    if ((fwd && area <= 0) || (bwd && area > 0)) return hits.front().curve;
    if (fwd) return on_segment((s0 + 1) % n);
    // Adding n first keeps the unsigned index from wrapping: segment 0 of 4 gives 3.
    return on_segment((s0 + n - 1) % n);
}

// Judges by the order of the curve ids alone when the line ends settle nothing. It needs at least
// one hit, sorted by curve id. If the ids run step by step clockwise round the hole the last curve
// is taken, and in each other case the first.
std::uint32_t fallback_first_line(std::size_t n, const std::vector<Hit>& hits, double area) {
    if (hits.size() == 1) return hits.front().curve;
    const std::size_t m = hits.size();
    bool straight = true;
    for (const auto& hit : hits) straight = straight && hit.straight;
    if (m == 2 || n < 3 || !straight) return hits.front().curve;
    bool ascending = true, descending = true;
    for (std::size_t u = 0; u < m; ++u) {
        // The step from one hit's segment to the next, modulo n and including the step from the
        // last hit back to the first. On four segments hit in the order 0, 1, 2, 3 the closing
        // step is (4 - 3 + 0) % 4 = 1, so the order is ascending.
        const std::size_t d = (n - hits[u].segment + hits[(u + 1) % m].segment) % n;
        ascending = ascending && d == 1;
        descending = descending && d == n - 1;
    }
    // Both can be equal only as false here, because a step of 1 is also n - 1 only for n = 2,
    // which has returned above.
    if (ascending == descending) return hits.front().curve;
    return ascending == (area <= 0) ? hits.back().curve : hits.front().curve;
}

}  // namespace

// The shoelace sum; a ring of fewer than three points gives 0.
double signed_area(const Ring& ring) noexcept {
    double s = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) s += cross(ring[i], ring[(i + 1) % ring.size()]);
    return s / 2;
}

bool Vertices::charge(std::uint64_t amount) { return spend(work, amount); }

// Searches linearly and returns the first match, so a merged vertex keeps the coordinates it was
// first given. The search is charged before it runs, one unit per known point. points and degrees
// must grow together, as they share the index.
std::optional<std::size_t> Vertices::intern(double x, double y) {
    if (!spend(work, points.size())) return std::nullopt;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::abs(points[i].x - x) <= kSame && std::abs(points[i].y - y) <= kSame) return i;
    points.push_back({x, y});
    degrees.push_back(0);
    return points.size() - 1;
}

// Both ends are interned before the checks, so a refused edge may still have added vertices. The
// false result also covers a spent budget.
bool push_edge(Vertices& v, Edges& edges, PlanPoint start, PlanPoint end) {
    const auto a = v.intern(start.x, start.y);
    if (!a) return false;
    const auto b = v.intern(end.x, end.y);
    if (!b || *a == *b) return false;
    if (!spend(v.work, edges.size())) return false;
    for (const auto& [p, q] : edges)
        if ((p == *a && q == *b) || (p == *b && q == *a)) return false;
    // A refused third edge leaves its vertices' degrees raised.
    ++v.degrees[*a];
    ++v.degrees[*b];
    if (v.degrees[*a] > 2 || v.degrees[*b] > 2) return false;
    edges.emplace_back(*a, *b);
    return true;
}

// Stricter than push_edge: a single bad or degenerate line rejects the whole set. The lines are
// joined at shared vertices, followed into closed rings and handed to profile_from_loops for
// nesting.
std::optional<PlanProfile> plan_profile_from_lines(const std::vector<Line2>& lines) {
    if (lines.size() < 3) return std::nullopt;
    Vertices v;
    Edges edges;
    for (const auto& [s, e] : lines) {
        // A NaN never compares as near another point, so it must be refused before intern.
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(e.x) || !std::isfinite(e.y)) return std::nullopt;
        const auto a = v.intern(s.x, s.y);
        if (!a) return std::nullopt;
        const auto b = v.intern(e.x, e.y);
        if (!b || *a == *b) return std::nullopt;
        ++v.degrees[*a];
        ++v.degrees[*b];
        edges.emplace_back(*a, *b);
    }
    // With exactly two edges at each vertex the edges fall into separate closed loops, which the
    // walk below relies on. A line given twice on its own passes as a two-point ring and is
    // refused later by profile_from_loops.
    for (const auto d : v.degrees)
        if (d != 2) return std::nullopt;
    std::vector<std::vector<std::size_t>> at(v.points.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        at[edges[i].first].push_back(i);
        at[edges[i].second].push_back(i);
    }
    std::vector<bool> used(edges.size(), false);
    std::vector<Ring> rings;
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (used[e]) continue;
        used[e] = true;
        const std::size_t start = edges[e].first;
        Ring ring{v.points[start]};
        std::size_t current = edges[e].second;
        // Every vertex has two edges, so each step uses one edge: at most as
        // many steps as there are edges.
        while (current != start) {
            ring.push_back(v.points[current]);
            std::optional<std::size_t> next;
            for (const auto k : at[current])
                if (!used[k]) {
                    next = k;
                    break;
                }
            if (!next) return std::nullopt;
            used[*next] = true;
            // An edge is stored in the direction of its line, so the walk moves to whichever end
            // it is not standing on.
            current = edges[*next].first == current ? edges[*next].second : edges[*next].first;
        }
        rings.push_back(std::move(ring));
    }
    return profile_from_loops(std::move(rings));
}

// Sorts rings into outlines and holes by how deeply they are nested. The winding of the input does
// not matter, because each ring is turned to suit its role.
std::optional<PlanProfile> profile_from_loops(std::vector<Ring> rings) {
    if (rings.empty()) return std::nullopt;
    for (auto& r : rings) {
        if (r.empty()) return std::nullopt;
        r = without_collinear(r);
        if (r.size() < 3) return std::nullopt;
    }
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i < rings.size(); ++i) order.emplace_back(std::abs(signed_area(rings[i])), i);
    // Largest first, so a ring can only be contained in one placed before it. Equal areas keep
    // their input order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Ring> sorted;
    sorted.reserve(rings.size());
    for (const auto& [area, i] : order) sorted.push_back(std::move(rings[i]));

    const std::size_t n = sorted.size();
    std::vector<std::optional<std::size_t>> parent(n);
    std::vector<std::size_t> depth(n, 0);
    for (std::size_t j = 1; j < n; ++j) {
        for (std::size_t k = 0; k < j; ++k) {
            std::size_t in = 0;
            for (const auto& p : sorted[j]) in += inside(sorted[k], p) ? 1 : 0;
            if (in > 0 && in < sorted[j].size()) return std::nullopt;  // the rings cross or touch
            // The rings shrink as k grows, so the last container found is the smallest and becomes
            // the direct parent. With nested rings of area 100, 25 and 4, the third gets parent 1
            // and depth 2.
            if (in == sorted[j].size()) parent[j] = k;
        }
        if (parent[j]) depth[j] = depth[*parent[j]] + 1;
    }
    std::vector<PlanPiece> pieces;
    std::vector<std::size_t> piece_of(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        Ring& r = sorted[j];
        const double area = signed_area(r);
        // Even depth is solid and odd depth is a hole: of those three nested rings, the second is
        // a hole in the first and the third starts a piece of its own.
        if (depth[j] % 2 == 0) {
            if (area < 0) std::reverse(r.begin(), r.end());
            piece_of[j] = pieces.size();
            pieces.push_back(PlanPiece{std::move(r), {}});
        } else {
            if (area > 0) std::reverse(r.begin(), r.end());
            // The parent of an odd ring has even depth and a smaller index, so its piece already
            // exists.
            pieces[piece_of[*parent[j]]].inner.push_back(std::move(r));
        }
    }
    PlanProfile p;
    // The first ring has no parent and depth 0, so there is at least one piece, and the largest
    // outline becomes the main one.
    p.outer = std::move(pieces.front().outer);
    p.inner = std::move(pieces.front().inner);
    p.pieces.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
    return p;
}

// Tests each pair of segments for having its ends on opposite sides of the other. The products may
// be zero, so an end that just touches counts. A ring lying wholly inside the other without
// contact gives false.
bool edges_meet(const Ring& a, const Ring& b) noexcept {
    if (a.empty() || b.empty()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const PlanPoint p0 = a[i], p1 = a[(i + 1) % a.size()];
        for (std::size_t j = 0; j < b.size(); ++j) {
            const PlanPoint q0 = b[j], q1 = b[(j + 1) % b.size()];
            const double d1 = cross(sub(p1, p0), sub(q0, p0));
            const double d2 = cross(sub(p1, p0), sub(q1, p0));
            const double d3 = cross(sub(q1, q0), sub(p0, q0));
            const double d4 = cross(sub(q1, q0), sub(p1, q0));
            if (d1 * d2 <= 0 && d3 * d4 <= 0) return true;
        }
    }
    return false;
}

std::optional<std::vector<partition_beam_axes::Point3>> arc_points(const partition_beam_axes::BoundedArc& arc) {
    const double span = arc.end_angle - arc.start_angle;
    // Written as a negation so that a NaN span is refused too.
    if (!(span > 0) || !std::isfinite(span) || span > 2 * std::numbers::pi) return std::nullopt;
    // Half the angle of a chord whose middle is 5e-4 off the arc. For radius 1 it is about 0.0316,
    // so a quarter circle needs 24.8, rounded up to 25 chords and 26 points.
    const double half = std::acos(std::clamp(1 - 5e-4 / arc.radius, -1.0, 1.0));
    auto steps = support::saturating_cast<std::uint64_t>(std::ceil(span / (2 * half)));
    steps = std::clamp<std::uint64_t>(steps, 1, 512);
    std::vector<partition_beam_axes::Point3> out;
    out.reserve(steps + 1);
    for (std::uint64_t i = 0; i <= steps; ++i)
        out.push_back(arc.point(arc.start_angle + span * static_cast<double>(i) / static_cast<double>(steps)));
    return out;
}

void tag_voids(PlanProfile& profile, const std::vector<SketchMark>& marks, const LineEnds* line_ends) {
    std::vector<VoidOpening> voids;
    for (const auto& [piece, hole] : holes_of(profile)) {
        const Ring& h = *hole;
        std::vector<Hit> hits;
        for (const auto& m : marks)
            if (const auto s = segment_holding(h, m.point)) hits.push_back({*s, m.curve_id, m.straight});
        // A hole that no mark lies on is not tagged as a void opening.
        if (hits.empty()) continue;
        // Both first-line functions take hits.front() as the smallest curve id, so the sort must
        // come before them.
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            return std::tie(a.curve, a.segment, a.straight) < std::tie(b.curve, b.segment, b.straight);
        });
        const double area = signed_area(h);
        const auto exact = exact_first_line(h, hits, line_ends, area);
        const std::uint32_t first = exact ? *exact : fallback_first_line(h.size(), hits, area);
        // The opening's points run opposite to the hole: a clockwise hole gives a
        // counter-clockwise ring.
        voids.push_back(VoidOpening{piece, first, Ring(h.rbegin(), h.rend())});
    }
    profile.void_openings = std::move(voids);
}

// Answers only when the two marks of the lowest curve ids lie on the same ring and on no other. A
// mark on two rings, or on none, leaves the question open.
std::optional<std::size_t> first_drawn_piece(const std::vector<Ring>& rings, std::vector<SketchMark> marks) {
    auto unique_ring = [&](PlanPoint p) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        for (std::size_t k = 0; k < rings.size(); ++k) {
            if (!segment_holding(rings[k], p)) continue;
            if (found) return std::nullopt;
            found = k;
        }
        return found;
    };
    std::stable_sort(marks.begin(), marks.end(), [](const SketchMark& a, const SketchMark& b) { return a.curve_id < b.curve_id; });
    if (marks.size() < 2) return std::nullopt;
    const auto first = unique_ring(marks[0].point);
    const auto second = unique_ring(marks[1].point);
    if (!first || !second || *first != *second) return std::nullopt;
    return first;
}

std::vector<std::uint32_t> void_first_lines(const PlanProfile& profile, const std::vector<SketchMark>& marks) {
    std::vector<std::uint32_t> out;
    for (const auto& [piece, hole] : holes_of(profile)) {
        std::optional<std::uint32_t> smallest;
        for (const auto& m : marks)
            if (segment_holding(*hole, m.point) && (!smallest || m.curve_id < *smallest)) smallest = m.curve_id;
        // Holes without a mark add nothing, so positions in the result do not correspond to hole
        // numbers.
        if (smallest) out.push_back(*smallest);
    }
    return out;
}

}  // namespace rvt::research::element_record_plan_profiles
