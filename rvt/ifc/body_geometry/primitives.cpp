// Mesh operations and the plan-polygon primitives: areas, cleaning,
// self-crossing, cover test, hull, half-plane and band clipping, ear
// clipping. Plain loops without spatial indexing; callers bound the input.

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/body_geometry/internal.hpp"

namespace rvt::ifc::body_geometry {

namespace {

// Serves both as the distance at which points count as one and as the half-width of the zone
// around a clipping line.
constexpr double kSame = 1e-9;

bool near(Point2 a, Point2 b) { return std::abs(a.x - b.x) <= kSame && std::abs(a.y - b.y) <= kSame; }

// Twice the signed area of the triangle, positive when r lies to the left of the way from p to q.
double orient(Point2 p, Point2 q, Point2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); }

}  // namespace

// A plain less-than is no valid sort order once a NaN is present; this one is.
bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }

Point2 minus(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }

// ---- meshes ----------------------------------------------------------------

void append_within(Mesh& mesh, Mesh other, std::uint64_t point_limit) {
    const std::uint64_t base = mesh.points.size();
    // Summed in 64 bits so that it cannot wrap, and tested before anything is changed: a refused
    // mesh leaves the target as it was.
    if (base + other.points.size() > point_limit) return;
    // An index of the other mesh is not validated, so a shifted index can
    // still leave the 32-bit range; such a triangle is dropped, not wrapped.
    constexpr std::uint64_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();
    mesh.points.insert(mesh.points.end(), other.points.begin(), other.points.end());
    mesh.triangles.reserve(mesh.triangles.size() + other.triangles.size());
    for (const auto& t : other.triangles) {
        const std::uint64_t a = base + t[0], b = base + t[1], c = base + t[2];
        if (a > kMaxIndex || b > kMaxIndex || c > kMaxIndex) continue;
        mesh.triangles.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c)});
    }
}

// With 2^32 points the highest position is 2^32 - 1, the last one a 32-bit index can hold.
void Mesh::append(Mesh other) { append_within(*this, std::move(other), std::uint64_t{1} << 32); }

Mesh Mesh::two_sided() && {
    // The count is fixed first because the loop extends the list it reads. Both copies of a
    // triangle share the same points.
    const std::size_t n = triangles.size();
    triangles.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const Triangle t = triangles[i];
        triangles.push_back({t[0], t[2], t[1]});
    }
    return std::move(*this);
}

// ---- plan primitives ---------------------------------------------------------

double signed_area(const Ring& ring) {
    // The sum starts at negative zero, so an empty ring keeps that sign.
    double sum = -0.0;
    const std::size_t n = ring.size();
    // The modulo joins the last point to the first; an empty ring never reaches it.
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 p = ring[i];
        const Point2 q = ring[(i + 1) % n];
        sum += p.x * q.y - p.y * q.x;
    }
    return sum * 0.5;
}

// The orientation is left as it came. For example (0,0), (0,0), (4,0), (4,3), (0,0) becomes three
// points of area 6: the second is a repeat and the last a copy of the first.
std::optional<Ring> clean(const Ring& ring) {
    if (ring.empty()) return std::nullopt;
    Ring kept;
    kept.reserve(ring.size());
    for (const Point2 p : ring) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        // Measured against the last point kept, so a run of near-equal points collapses to its
        // first.
        if (!kept.empty() && near(p, kept.back())) continue;
        kept.push_back(p);
    }
    while (kept.size() >= 2 && near(kept.back(), kept.front())) kept.pop_back();
    if (kept.size() < 3) return std::nullopt;
    // Written as a negation so that a NaN area, possible when huge coordinates overflow, is
    // refused too.
    if (!(std::abs(signed_area(kept)) > 1e-12)) return std::nullopt;
    return kept;
}

bool ring_contains(const Ring& ring, Point2 p) {
    bool in = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = ring[i], b = ring[(i + 1) % n];
        // The half-open comparison counts a vertex shared by two edges once when the ring passes
        // through its height. It also skips horizontal edges, so the division never meets a zero.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

bool crosses_itself(const Ring& ring) {
    const std::size_t n = ring.size();
    // In a triangle any two edges share an end.
    if (n < 4) return false;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        const Point2 a = ring[i], b = ring[i + 1];
        for (std::size_t j = i + 2; j < n; ++j) {
            // The last edge ends where the first begins, so these two are neighbours although
            // their indices are far apart.
            if ((j + 1) % n == i) continue;
            const Point2 c = ring[j], d = ring[(j + 1) % n];
            // Each edge must have the other's ends strictly on opposite sides; touching or
            // collinear edges give a zero product and do not count.
            if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) return true;
        }
    }
    return false;
}

bool covers_plan(const Ring& points, const std::vector<Triangle>& triangles, const Ring& outer,
                 const std::vector<Ring>& holes) {
    double expected = std::abs(signed_area(outer));
    for (const auto& h : holes) expected -= std::abs(signed_area(h));
    double covered = 0.0;
    for (const auto& t : triangles) {
        // An index out of range makes the sum infinite, so the comparison at the end fails without
        // the point being read.
        if (t[0] >= points.size() || t[1] >= points.size() || t[2] >= points.size()) {
            covered += std::numeric_limits<double>::infinity();
            continue;
        }
        const Point2 a = points[t[0]], b = points[t[1]], c = points[t[2]];
        covered += std::abs(cross(minus(b, a), minus(c, a))) * 0.5;
    }
    // The tolerance has a relative and an absolute part: for an expected area of 1000 both are
    // 1e-6, together 2e-6. Holes that use up the whole outer area are refused.
    return expected > 0 && std::abs(covered - expected) <= expected * 1e-9 + 1e-6;
}

Ring convex_hull(Ring points) {
    std::erase_if(points, [](Point2 p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
    if (points.size() < 2) return points;
    // Sorting by x, then y, is what lets one sweep in each direction build the lower and upper
    // chains.
    std::stable_sort(points.begin(), points.end(), [](Point2 a, Point2 b) {
        if (total_less(a.x, b.x)) return true;
        if (total_less(b.x, a.x)) return false;
        return total_less(a.y, b.y);
    });
    Ring unique;
    unique.reserve(points.size());
    for (const Point2 p : points)
        if (unique.empty() || !near(p, unique.back())) unique.push_back(p);
    if (unique.size() < 3) return unique;
    // Removes the last point while it makes no strict left turn, so collinear points do not stay
    // as hull corners.
    auto chain = [](auto first, auto last) {
        Ring c;
        for (auto it = first; it != last; ++it) {
            while (c.size() >= 2 && cross(minus(c.back(), c[c.size() - 2]), minus(*it, c[c.size() - 2])) <= 0) c.pop_back();
            c.push_back(*it);
        }
        return c;
    };
    Ring lower = chain(unique.begin(), unique.end());
    const Ring upper = chain(unique.rbegin(), unique.rend());
    // The upper chain starts at the point where the lower one ends, so one copy goes. It finishes
    // at the first point, which closes the ring.
    lower.pop_back();
    lower.insert(lower.end(), upper.begin(), upper.end());
    return lower;
}

Ring clip_convex(const Ring& ring, const Line& line, bool keep_positive) {
    const std::size_t n = ring.size();
    Ring out;
    out.reserve(n + 2);
    auto raw = [&](Point2 p) { return line.d + line.nx * p.x + line.ny * p.y; };
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 p = ring[i], q = ring[(i + 1) % n];
        const double rp = raw(p), rq = raw(q);
        const double si = keep_positive ? rp : -rp;
        const double sj = keep_positive ? rq : -rq;
        // A point within the tolerance is kept whichever side is asked for, and the crossing below
        // needs both ends clearly beyond it. A corner on the line is therefore not joined by a
        // near-copy of itself.
        if (si >= -kSame) out.push_back(p);
        if ((si > kSame && sj < -kSame) || (si < -kSame && sj > kSame)) {
            // From the lexicographically smaller end, so that two rings
            // sharing the edge get bit-identical crossings.
            const bool p_first = p.x < q.x || (p.x == q.x && p.y <= q.y);
            const Point2 start = p_first ? p : q, end = p_first ? q : p;
            const double s_start = p_first ? rp : rq, s_end = p_first ? rq : rp;
            // The ends have opposite signs here, so the divisor is not zero. Values 1 and -3 put
            // the crossing a quarter of the way from the start.
            const double t = s_start / (s_start - s_end);
            out.push_back({start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t});
        }
    }
    return out;
}

namespace {

// One pass of the band clip: keeps the projections at or below the bound
// (or at or above it when keep_above is set).
Ring band_pass(const Ring& ring, Point2 dir, double bound, bool keep_above) {
    const std::size_t n = ring.size();
    Ring out;
    out.reserve(n + 2);
    // Exact, without the tolerance used in the convex clip.
    auto inside = [&](double v) { return keep_above ? v >= bound : v <= bound; };
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 p = ring[i], q = ring[(i + 1) % n];
        const double u = p.x * dir.x + p.y * dir.y;
        const double v = q.x * dir.x + q.y * dir.y;
        const auto crossing = [&] {
            // Used only when the ends fall on different sides of the bound, so u and v differ.
            const double t = (bound - u) / (v - u);
            return Point2{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
        };
        if (inside(u)) {
            out.push_back(p);
            if (!inside(v)) out.push_back(crossing());
        } else if (inside(v)) {
            out.push_back(crossing());
        }
    }
    return out;
}

}  // namespace

Ring clip_ring_to_band(const Ring& ring, Point2 direction, double lo, double hi) {
    // The direction is not normalised, so the bounds scale with its length: with (2, 0) an upper
    // bound of 4 keeps x up to 2.
    Ring r = band_pass(band_pass(ring, direction, hi, false), direction, lo, true);
    if (r.size() <= 2) return r;
    std::size_t l = 0;
    while (r.size() >= 3 && l < r.size()) {
        const std::size_t m = r.size();
        const Point2 prev = r[(l + m - 1) % m], cur = r[l], next = r[(l + 1) % m];
        // Zero when the corner lies on the line through its neighbours, which also removes a
        // repeated point.
        if (std::abs((next.y - cur.y) * (cur.x - prev.x) - (next.x - cur.x) * (cur.y - prev.y)) <= 1e-12) {
            r.erase(r.begin() + static_cast<std::ptrdiff_t>(l));
            // Removal gives the previous corner a new neighbour, so it has to be tested again.
            if (l > 0) --l;
        } else {
            ++l;
        }
    }
    return r;
}

std::optional<std::vector<Triangle>> ear_clip(const Ring& ring) {
    const std::size_t n = ring.size();
    std::vector<Triangle> out;
    if (n < 3) return out;
    if (n - 1 > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    // Positions of the corners not yet cut off. Triangles are made from these, so they index the
    // caller's ring.
    std::vector<std::uint32_t> rest(n);
    for (std::size_t i = 0; i < n; ++i) rest[i] = static_cast<std::uint32_t>(i);
    auto convex = [&](Point2 prev, Point2 cur, Point2 next) {
        // Strict, so a flat corner is not an ear; it is true for a left turn in a
        // counter-clockwise ring.
        return (cur.x - prev.x) * (next.y - prev.y) > (cur.y - prev.y) * (next.x - prev.x);
    };
    std::size_t start = 0;
    while (rest.size() > 3) {
        const std::size_t m = rest.size();
        bool clipped = false;
        for (std::size_t k = 0; k < m && !clipped; ++k) {
            const std::size_t i = (start + k) % m;
            const std::uint32_t ip = rest[(i + m - 1) % m], ic = rest[i], in = rest[(i + 1) % m];
            const Point2 prev = ring[ip], cur = ring[ic], next = ring[in];
            if (!convex(prev, cur, next)) continue;
            bool blocked = false;
            for (const std::uint32_t r : rest) {
                if (r == ip || r == ic || r == in) continue;
                const Point2 p = ring[r];
                // A ring with holes bridged into it visits some places twice. Those copies touch
                // the triangle's corners and would otherwise block valid ears.
                if (near(p, prev) || near(p, cur) || near(p, next)) continue;
                // On or left of all three sides means inside or on the border, and either one
                // rules the ear out.
                if (cross(minus(cur, prev), minus(p, prev)) >= 0 && cross(minus(next, cur), minus(p, cur)) >= 0 &&
                    cross(minus(prev, next), minus(p, next)) >= 0) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) continue;
            out.push_back({ip, ic, in});
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
            // The search goes on at the corner after the one removed, or at 0 if that was the last
            // in the list.
            start = i < rest.size() ? i : 0;
            clipped = true;
        }
        if (clipped) continue;
        // No ear: drop the first degenerate corner, else give up.
        bool dropped = false;
        for (std::size_t k = 0; k < m; ++k) {
            const Point2 prev = ring[rest[(k + m - 1) % m]], cur = ring[rest[k]], next = ring[rest[(k + 1) % m]];
            // Dropping a corner of no area loses no cover. Each round removes a corner or gives
            // up, so the loop ends.
            if (std::abs(cross(minus(cur, prev), minus(next, prev))) <= 1e-12) {
                rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
                dropped = true;
                break;
            }
        }
        if (!dropped) return std::nullopt;
    }
    // A flat remainder adds no triangle, so the list may hold fewer than n - 2. A unit square
    // listed counter-clockwise from its lower left corner gives (3, 0, 1) and then (1, 2, 3).
    if (rest.size() == 3 && convex(ring[rest[0]], ring[rest[1]], ring[rest[2]])) out.push_back({rest[0], rest[1], rest[2]});
    return out;
}

}  // namespace rvt::ifc::body_geometry
