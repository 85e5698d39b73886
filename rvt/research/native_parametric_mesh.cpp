// Meshes of curved faces: the whole lattice when the trim is the parameter
// rectangle, else the trim cut into strips at the u values and bands at the
// v values, with vertices shared through quantized parameters, points on
// edges shared with planar faces snapped onto the plane's straight chords,
// and triangles filtered in model space.

#include "rvt/research/native_parametric_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "rvt/research/native_saved_mesh.hpp"
#include "support/saturating_cast.hpp"
#include "support/try.hpp"

namespace rvt::research::native_parametric_mesh {

using native_saved_mesh::fail;

namespace {

// Turns one curved face into points, normals and triangles through two entry points that share the
// model-space triangle filter. tessellate_uv joins a plain grid of knots, while tessellate_trimmed
// passes the trim loops through a chain of steps: match the edges shared with planar faces, turn
// the edges into segments, cut strips and then bands, and weld the corners in parameter space.
// Only after that does it evaluate the surface. The steps hand their results on through Cells,
// whose summed area must agree with an area computed separately from the loops. The order matters
// because cutting relies on each trim point lying on a u knot and on segments running from smaller
// to larger u.
constexpr std::uint64_t kVertices = TrimCaps{}.vertices;

// Rounds a parameter to a whole number of 1e-9 steps so it can serve as a map key; 0.25 becomes
// 250000000. Values too large for the integer saturate instead of overflowing. Two values closer
// than one step can still round to neighbouring keys.
std::int64_t q(double x) { return support::saturating_cast<std::int64_t>(std::round(x * 1e9)); }

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double sq(const Vec3& a) { return a[0] * a[0] + a[1] * a[1] + a[2] * a[2]; }

// An empty list passes, so callers check the size themselves. Equal neighbours fail, which rules
// out cells and strips of zero width.
bool strictly_rising(const std::vector<double>& v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i]) || (i > 0 && !(v[i] > v[i - 1]))) return false;
    return true;
}

// Swapping the last two corners reverses the winding and leaves the first corner in place.
Triangle wound(const Triangle& t, bool keep_order) { return keep_order ? t : Triangle{t[0], t[2], t[1]}; }

// The kept triangles; an error for a flat triangle that is not collapsed.
struct Filtered {
    std::vector<Triangle> kept;
    // When this is set, the scan stopped early and kept holds only part of the triangles, so
    // callers must not use it.
    bool degenerate = false;
};

// Dropped triangles disappear without an error, and their points stay in the point list, so the
// indices of the kept triangles remain valid.
Filtered filter(const std::vector<Vec3>& points, const std::vector<Triangle>& triangles, bool keep_order) {
    Filtered out;
    for (const auto& t : triangles) {
        const auto r = keep_triangle(points[t[0]], points[t[1]], points[t[2]]);
        if (r == TriangleTest::degenerate) {
            out.degenerate = true;
            return out;
        }
        if (r == TriangleTest::keep) out.kept.push_back(wound(t, keep_order));
    }
    return out;
}

// A face whose sense is opposite to its surface gets the negated normal. A normal the surface
// can't give is passed on as the error.
Result<Vec3> oriented_normal(const ParametricSurface& s, double u, double v, bool same_sense) {
    auto n = TRY(s.normal(u, v));
    if (!same_sense) n = {-n[0], -n[1], -n[2]};
    return n;
}

}  // namespace

// The length of the cross product, twice the triangle's area, decides first. A triangle too thin
// for that is dropped when it has collapsed, meaning two corners coincide or the whole triangle is
// tiny; otherwise it is degenerate. Corners at x = 0, 1 and 2 on one line give squared edges 1, 1
// and 4, so they are degenerate; corners at 0, 1 and 1 have a zero edge and are dropped.
TriangleTest keep_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = sub(b, a), ac = sub(c, a);
    const Vec3 n{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
    const double r = std::hypot(n[0], std::hypot(n[1], n[2]));
    // A NaN or infinite corner ends up here, so it counts as an error and not as a triangle to
    // drop quietly.
    if (!std::isfinite(r)) return TriangleTest::degenerate;
    if (r > 1e-12) return TriangleTest::keep;
    const double e1 = sq(ab), e2 = sq(sub(c, b)), e3 = sq(sub(a, c));
    const double largest = std::max({e1, e2, e3}), smallest = std::min({e1, e2, e3});
    // Both limits apply to squared lengths: the longest edge must exceed 1e-4 and the shortest
    // 1e-8 before a flat triangle counts as degenerate.
    if (largest > 1e-8 && smallest > 1e-16) return TriangleTest::degenerate;
    return TriangleTest::drop;
}

// Walks the closed polygon and keeps the side of the line v = cut that is asked for, adding a
// point wherever an edge changes sides. The unit square kept above 0.5 becomes (1, 0.5), (1, 1),
// (0, 1), (0, 0.5). Points on the cut count as inside for both directions, so a corner lying on it
// can come out twice; cut_band removes such repeats.
std::vector<UV> clip_v(const std::vector<UV>& polygon, bool keep_above, double cut) {
    std::vector<UV> out;
    auto inside = [&](const UV& p) { return keep_above ? p[1] >= cut : p[1] <= cut; };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const UV& p = polygon[i];
        const UV& n = polygon[(i + 1) % polygon.size()];
        // An edge of constant v divides by zero here, but both its ends are on the same side, so
        // that crossing is never used. Setting v to cut itself, not to an interpolated value,
        // gives the bands above and below identical border points.
        const UV crossing{p[0] + (n[0] - p[0]) * ((cut - p[1]) / (n[1] - p[1])), cut};
        if (inside(p)) {
            out.push_back(p);
            if (!inside(n)) out.push_back(crossing);
        } else if (inside(n)) {
            out.push_back(crossing);
        }
    }
    return out;
}

Result<ParametricMesh> tessellate_uv(const ParametricSurface& surface, const std::vector<double>& us,
                                     const std::vector<double>& vs, const UV& lo, const UV& hi, bool same_sense) {
    if (us.size() < 2 || vs.size() < 2) return fail("invalid parametric mesh budget");
    if (!strictly_rising(us) || !strictly_rising(vs)) return fail("knots must be finite and strictly increasing");
    if (!std::isfinite(lo[0]) || !std::isfinite(lo[1]) || !std::isfinite(hi[0]) || !std::isfinite(hi[1]) ||
        !(hi[0] > lo[0]) || !(hi[1] > lo[1]))
        return fail("invalid trim rectangle");
    // The envelope is ordered smallest u, smallest v, largest u, largest v. The comparison is
    // written negated so that a NaN bound is refused too.
    const auto& e = surface.envelope();
    if (!(lo[0] >= e[0] && hi[0] <= e[2] && lo[1] >= e[1] && hi[1] <= e[3])) return fail("trim outside surface envelope");
    // Knots may stop short of the rectangle; the mesh then covers only the span of the knots.
    if (!(us.front() >= lo[0] && us.back() <= hi[0] && vs.front() >= lo[1] && vs.back() <= hi[1]))
        return fail("knots outside trim rectangle");
    // The division comes first so that the product after it can't overflow. The cap also keeps
    // every vertex number within the 32 bits of a triangle index.
    if (us.size() > kVertices / vs.size() || us.size() * vs.size() > kVertices)
        return fail("parametric mesh vertex budget exceeded");
    ParametricMesh out;
    // Points are stored row by row with u running fastest, which the index arithmetic below
    // depends on.
    for (const double v : vs)
        for (const double u : us) {
            out.points.push_back(TRY(surface.evaluate(u, v)));
            out.normals.push_back(TRY(oriented_normal(surface, u, v, same_sense)));
        }
    const auto nu = static_cast<std::uint32_t>(us.size());
    std::vector<Triangle> cells;
    for (std::uint32_t j = 0; j + 1 < vs.size(); ++j)
        for (std::uint32_t i = 0; i + 1 < nu; ++i) {
            // Here a is the cell's corner at low u and low v, and d the one above it in v. With
            // three u knots, the first cell of the second row has a = 3 and d = 6 and gives the
            // triangles 3, 4, 7 and 3, 7, 6.
            const std::uint32_t a = j * nu + i, d = a + nu;
            cells.push_back({a, a + 1, d + 1});
            cells.push_back({a, d + 1, d});
        }
    // The cells are wound counterclockwise in (u, v). That order is kept when the face's sense
    // equals the surface's orientation flag and reversed when they differ.
    auto kept = filter(out.points, cells, same_sense == surface.orient_flag());
    if (kept.degenerate) return fail("noncollapsed degenerate parametric triangle");
    if (kept.kept.empty()) return fail("parametric surface produced no triangles");
    out.triangles = std::move(kept.kept);
    return out;
}

namespace {

using EdgeId = std::pair<std::size_t, std::size_t>;  // (loop, edge)

struct Segment {
    // Set only if the trim edge is shared with a planar face; cut_band copies it to vertices lying
    // on this segment.
    std::optional<EdgeId> plane_edge;
    UV start{};
    UV end{};

    // Near an end the stored v is returned as it is, so segments meeting at a knot agree there
    // exactly. The division is sound because upright edges never become segments. From (0, 0) to
    // (2, 1), u = 1 gives 0.5.
    double v_at(double u) const {
        if (std::abs(u - start[0]) <= 1e-9) return start[1];
        if (std::abs(u - end[0]) <= 1e-9) return end[1];
        return start[1] + (u - start[0]) * (end[1] - start[1]) / (end[0] - start[0]);
    }
    // The ends are left out, so a corner of the trim gets no owner from this test and is not moved
    // along a chord.
    bool holds(const UV& p) const {
        return start[0] + 1e-9 < p[0] && p[0] < end[0] - 1e-9 && std::abs(p[1] - v_at(p[0])) <= 1e-9;
    }
};

struct VerticalPlaneEdge {
    double v_low, v_high;
    EdgeId edge;
};

// The closing edge from last point to first is included. An edge of zero length is measured from
// its start point, which avoids dividing by zero.
double distance_to_ring(const UV& p, const std::vector<UV>& ring) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const UV& a = ring[i];
        const UV& b = ring[(i + 1) % ring.size()];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double dd = dx * dx + dy * dy;
        double t = dd == 0 ? 0 : ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / dd;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy)));
    }
    return best;
}

bool contains(const std::vector<UV>& ring, const UV& p) {
    bool in = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const UV& a = ring[i];
        const UV& b = ring[(i + 1) % ring.size()];
        // Counts the edges crossed by a ray towards larger u; an odd count means inside. Testing
        // one end with > and the other the same way counts a corner shared by two edges correctly
        // and skips edges of constant v, so the divisor is never zero.
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) / (b[1] - a[1]) * (b[0] - a[0])) in = !in;
    }
    return in;
}

// Adds the area of loops at even nesting depth and subtracts those at odd depth, whatever
// direction the loops run in. A 4 by 4 loop with a 1 by 1 hole gives 16 - 1 = 15. Each ring needs
// at least one point, which tessellate_trimmed checks beforehand.
double expected_area(const std::vector<std::vector<UV>>& rings) {
    double total = -0.0;
    for (std::size_t l = 0; l < rings.size(); ++l) {
        const auto& ring = rings[l];
        // A point on another ring's border can't tell inside from outside, so the first point more
        // than 1e-9 away from all other rings is preferred. If there is none, the ring's first
        // point is used.
        UV test = ring.front();
        for (const auto& p : ring) {
            bool apart = true;
            for (std::size_t o = 0; o < rings.size() && apart; ++o)
                if (o != l && !(distance_to_ring(p, rings[o]) > 1e-9)) apart = false;
            if (apart) {
                test = p;
                break;
            }
        }
        std::size_t depth = 0;
        for (std::size_t o = 0; o < rings.size(); ++o)
            if (o != l && contains(rings[o], test)) ++depth;
        double area = 0;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const UV& a = ring[k];
            const UV& b = ring[(k + 1) % ring.size()];
            area += a[0] * b[1] - a[1] * b[0];
        }
        area = std::abs(0.5 * area);
        total += depth % 2 == 0 ? area : -area;
    }
    return total;
}

// The vertices of the cell stage: parameters, owners and the weld table.
struct Vertices {
    std::vector<UV> points;
    // Runs parallel to points: the shared planar edge each vertex lies on, or none.
    std::vector<std::optional<EdgeId>> owners;
    std::map<std::pair<std::int64_t, std::int64_t>, std::uint32_t> table;

    // Points with the same rounded parameters become one vertex, and the first one's coordinates
    // stay. A later call can supply an owner that was missing but doesn't replace one already set,
    // so the order of calls decides between two edges.
    std::uint32_t add(const UV& p, std::optional<EdgeId> owner) {
        const auto key = std::pair{q(p[0]), q(p[1])};
        if (const auto it = table.find(key); it != table.end()) {
            if (!owners[it->second]) owners[it->second] = owner;
            return it->second;
        }
        const auto i = static_cast<std::uint32_t>(points.size());
        points.push_back(p);
        owners.push_back(owner);
        table.emplace(key, i);
        return i;
    }
};

using PlaneIndex = std::map<EdgeId, std::pair<UV, UV>>;
using VerticalEdges = std::map<std::int64_t, std::vector<VerticalPlaneEdge>>;

// The trim edges that lie on an edge shared with a planar face, by loop and
// edge, with the planar face's chord.
PlaneIndex plane_edges_of(const std::vector<std::vector<UV>>& rings,
                          const std::vector<std::pair<UV, UV>>& plane_edge_segments) {
    using Key = std::array<std::int64_t, 4>;
    std::map<Key, std::pair<UV, UV>> by_key;
    for (const auto& [a, b] : plane_edge_segments) {
        // Each chord is entered in both directions because the trim may run along the edge the
        // other way. The stored pair keeps its given order either way.
        by_key[{q(a[0]), q(a[1]), q(b[0]), q(b[1])}] = {a, b};
        by_key[{q(b[0]), q(b[1]), q(a[0]), q(a[1])}] = {a, b};
    }
    PlaneIndex plane_index;
    for (std::size_t l = 0; l < rings.size(); ++l)
        for (std::size_t i = 0; i < rings[l].size(); ++i) {
            const UV& s = rings[l][i];
            const UV& e = rings[l][(i + 1) % rings[l].size()];
            if (const auto it = by_key.find({q(s[0]), q(s[1]), q(e[0]), q(e[1])}); it != by_key.end())
                plane_index[{l, i}] = it->second;
        }
    return plane_index;
}

// The trim edges as segments rising in u, and the upright edges shared with
// a planar face by their u; every trim point's u is one of the knots.
Result<void> trim_segments(const std::vector<std::vector<UV>>& rings, const std::vector<double>& us,
                           const PlaneIndex& plane_index, std::vector<Segment>& segments, VerticalEdges& vertical) {
    for (std::size_t l = 0; l < rings.size(); ++l)
        for (std::size_t i = 0; i < rings[l].size(); ++i) {
            const UV& s = rings[l][i];
            const UV& e = rings[l][(i + 1) % rings[l].size()];
            if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(e[0]) || !std::isfinite(e[1]))
                return fail("nonfinite trim point");
            // Finds the first knot not below the point, less the tolerance; with knots 0, 1, 2 a
            // point at 1.5 finds 2 and is refused. Testing only the edge's start is enough, since
            // each trim point starts one edge. Without this rule a segment could end inside a
            // strip and be missed by cut_strips.
            const auto knot = std::lower_bound(us.begin(), us.end(), s[0] - 1e-9);
            if (knot == us.end() || !(std::abs(*knot - s[0]) <= 1e-9))
                return fail("a trim point's u is not on the grid's knots");
            const bool plane = plane_index.contains({l, i});
            const bool upright = std::abs(e[0] - s[0]) <= 1e-9;
            if (upright) {
                // An upright edge has no width in u and so bounds no band. It is remembered only
                // to give an owner to vertices along it.
                if (plane) vertical[q(s[0])].push_back({std::min(s[1], e[1]), std::max(s[1], e[1]), {l, i}});
                continue;
            }
            Segment seg;
            if (plane) seg.plane_edge = EdgeId{l, i};
            // The loop's direction is given up here; cut_strips tells lower from upper by v alone.
            seg.start = s[0] < e[0] ? s : e;
            seg.end = s[0] < e[0] ? e : s;
            segments.push_back(seg);
        }
    return {};
}

// The triangles of the cell stage over their shared vertices, the area they
// cover and the band cuts made so far.
struct Cells {
    Vertices vertices;
    std::vector<Triangle> triangles;
    // Measured in parameter space, for comparison with expected_area.
    double area = 0;
    std::uint64_t cuts = 0;
};

// The band between a lower and an upper segment across the strip from ul
// to ur, cut at the v values and fanned into triangles; a vertex on a trim
// edge shared with a planar face remembers that edge.
Result<void> cut_band(const Segment& lower, const Segment& upper, double ul, double ur, const std::vector<double>& vs,
                      const VerticalEdges& vertical, const TrimCaps& caps, Cells& cells) {
    const double low_l = lower.v_at(ul), low_r = lower.v_at(ur), up_l = upper.v_at(ul), up_r = upper.v_at(ur);
    auto& cuts = cells.cuts;
    // The sum stops at the largest value instead of wrapping, so the cap test still catches it.
    // Each band is charged the full number of v values because the loop below reads them all.
    cuts = vs.size() > std::numeric_limits<std::uint64_t>::max() - cuts ? std::numeric_limits<std::uint64_t>::max()
                                                                         : cuts + vs.size();
    if (cuts > caps.cut_work) return fail("trim cut budget exceeded");
    const double bottom = std::min(low_l, low_r), top = std::max(up_l, up_r);
    // Knots within 1e-9 of either limit are skipped to avoid sliver bands. A bottom of 0.2 and a
    // top of 0.9 with knots 0, 0.5 and 1 give the cuts 0.2, 0.5, 0.9.
    std::vector<double> band_cuts{bottom};
    for (const double v : vs)
        if (v > bottom + 1e-9 && v < top - 1e-9) band_cuts.push_back(v);
    band_cuts.push_back(top);
    // The corners run counterclockwise, which makes the areas of the fanned triangles positive.
    const std::vector<UV> region{{ul, low_l}, {ur, low_r}, {ur, up_r}, {ul, up_l}};
    auto vertex = [&](const UV& p) {
        std::optional<EdgeId> owner;
        if (lower.plane_edge && lower.holds(p))
            owner = lower.plane_edge;
        else if (upper.plane_edge && upper.holds(p))
            owner = upper.plane_edge;
        else {
            const std::int64_t key = q(p[0]);
            // Rounding can put one u under neighbouring keys, so the keys on both sides are
            // searched as well. The limits guard against overflow at saturated keys.
            const std::int64_t from = key == std::numeric_limits<std::int64_t>::min() ? key : key - 1;
            const std::int64_t to = key == std::numeric_limits<std::int64_t>::max() ? key : key + 1;
            for (auto it = vertical.lower_bound(from); it != vertical.end() && it->first <= to && !owner; ++it)
                for (const auto& e : it->second)
                    if (e.v_low + 1e-9 < p[1] && p[1] < e.v_high - 1e-9) {
                        owner = e.edge;
                        break;
                    }
        }
        return cells.vertices.add(p, owner);
    };
    for (std::size_t c = 0; c + 1 < band_cuts.size(); ++c) {
        // The region between two straight segments over one strip is convex, and clipping keeps it
        // so, which is why a fan from its first corner covers it.
        const auto clipped = clip_v(clip_v(region, true, band_cuts[c]), false, band_cuts[c + 1]);
        std::vector<UV> band;
        for (const auto& p : clipped)
            if (band.empty() || !(std::abs(p[0] - band.back()[0]) <= 1e-12 && std::abs(p[1] - band.back()[1]) <= 1e-12))
                band.push_back(p);
        // The list is closed, so the last point may repeat the first.
        if (band.size() >= 2 && std::abs(band.back()[0] - band.front()[0]) <= 1e-12 &&
            std::abs(band.back()[1] - band.front()[1]) <= 1e-12)
            band.pop_back();
        if (band.size() < 3) continue;
        const std::uint32_t i0 = vertex(band[0]);
        for (std::size_t j = 1; j + 1 < band.size(); ++j) {
            const UV& a = band[0];
            const UV& b = band[j];
            const UV& cc = band[j + 1];
            const double t = 0.5 * ((b[0] - a[0]) * (cc[1] - a[1]) - (b[1] - a[1]) * (cc[0] - a[0]));
            // Flat or reversed fan triangles are left out of both the list and the area.
            if (!(t > 0)) continue;
            const std::uint32_t ib = vertex(b);
            const std::uint32_t ic = vertex(cc);
            cells.triangles.push_back({i0, ib, ic});
            cells.area += t;
        }
        if (cells.triangles.size() > caps.triangles) return fail("trim triangle count overflow");
    }
    return {};
}

// The strips between consecutive u values: the segments spanning each
// strip, sorted by v at its middle, pair up into bands.
Result<void> cut_strips(const std::vector<Segment>& segments, const std::vector<double>& us, const std::vector<double>& vs,
                        const VerticalEdges& vertical, const TrimCaps& caps, Cells& cells) {
    std::vector<const Segment*> spanning;
    for (std::size_t k = 0; k + 1 < us.size(); ++k) {
        const double ul = us[k], ur = us[k + 1], mid = (ul + ur) / 2;
        spanning.clear();
        // Takes only segments that reach across the entire strip.
        for (const auto& s : segments)
            if (s.start[0] <= ul + 1e-9 && s.end[0] >= ur - 1e-9) spanning.push_back(&s);
        if (spanning.empty()) continue;
        std::stable_sort(spanning.begin(), spanning.end(), [mid](const Segment* a, const Segment* b) {
            return std::strong_order(a->v_at(mid), b->v_at(mid)) < 0;
        });
        if (spanning.size() % 2 != 0) return fail("a trim loop is open or crosses itself");
        double prev_l = -std::numeric_limits<double>::infinity(), prev_r = prev_l;
        for (std::size_t pi = 0; pi < spanning.size(); pi += 2) {
            const Segment& lower = *spanning[pi];
            const Segment& upper = *spanning[pi + 1];
            const double low_l = lower.v_at(ul), low_r = lower.v_at(ur), up_l = upper.v_at(ul), up_r = upper.v_at(ur);
            // Segments are straight, so comparing both ends of the strip is enough to find a
            // crossing within it. Each band must also start no lower than the previous one ended,
            // with 1e-9 allowed for touching.
            if (!(low_r >= prev_r - 1e-9 && up_l >= low_l - 1e-9 && up_r >= low_r - 1e-9 && low_l >= prev_l - 1e-9))
                return fail("trim segments cross inside a strip");
            prev_l = up_l;
            prev_r = up_r;
            // Skipped only if closed at both ends; a band closed at one end is still a triangle.
            if (up_l - low_l <= 1e-9 && up_r - low_r <= 1e-9) continue;
            TRY(cut_band(lower, upper, ul, ur, vs, vertical, caps, cells));
        }
    }
    return {};
}

// The points with every vertex on an edge shared with a planar face moved
// onto that face's straight chord; none when no vertex moves or a chord's
// end does not evaluate.
std::optional<std::vector<Vec3>> snapped_points(const ParametricSurface& surface, const Vertices& vertices,
                                                const PlaneIndex& plane_index, const std::vector<Vec3>& points) {
    std::vector<Vec3> moved = points;
    // Each chord's ends are evaluated once and reused by all vertices on that edge.
    std::map<EdgeId, std::pair<Vec3, Vec3>> ends;
    bool moved_any = false;
    for (std::size_t i = 0; i < vertices.points.size(); ++i) {
        const auto& owner = vertices.owners[i];
        if (!owner) continue;
        const auto& [a, b] = plane_index.at(*owner);
        const double dx = b[0] - a[0], dy = b[1] - a[1], dd = dx * dx + dy * dy;
        if (!(dd > 0)) continue;
        const UV& p = vertices.points[i];
        const double t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / dd;
        // The chord's end points stay where the surface puts them.
        if (!(t > 0 && t < 1)) continue;
        auto it = ends.find(*owner);
        if (it == ends.end()) {
            const auto pa = surface.evaluate(a[0], a[1]);
            const auto pb = surface.evaluate(b[0], b[1]);
            if (!pa || !pb) return std::nullopt;
            it = ends.emplace(*owner, std::pair{*pa, *pb}).first;
        }
        const auto& [pa, pb] = it->second;
        // The fraction along the edge in parameters is applied to the chord in model space. For an
        // edge from (0, 0) to (2, 0), a vertex at (0.5, 0) has t = 0.25 and lands a quarter of the
        // way along.
        moved[i] = {pa[0] + t * (pb[0] - pa[0]), pa[1] + t * (pb[1] - pa[1]), pa[2] + t * (pb[2] - pa[2])};
        moved_any = true;
    }
    if (!moved_any) return std::nullopt;
    return moved;
}

}  // namespace

Result<ParametricMesh> tessellate_trimmed(const ParametricSurface& surface, const std::vector<std::vector<UV>>& rings,
                                          const std::vector<double>& us, const std::vector<double>& vs,
                                          const std::vector<std::pair<UV, UV>>& plane_edge_segments, bool same_sense,
                                          const TrimCaps& caps) {
    const PlaneIndex plane_index = plane_edges_of(rings, plane_edge_segments);
    if (rings.empty()) return fail("a trim loop needs three points");
    for (const auto& r : rings)
        if (r.size() < 3) return fail("a trim loop needs three points");
    if (us.size() < 2 || vs.size() < 2 || !strictly_rising(us) || !strictly_rising(vs))
        return fail("knots must be finite and strictly increasing");

    std::vector<Segment> segments;
    VerticalEdges vertical;
    TRY(trim_segments(rings, us, plane_index, segments, vertical));
    const double expected = expected_area(rings);
    // The test for no segments protects the division, and the division protects the product from
    // overflow.
    if (segments.size() != 0 &&
        (us.size() - 1 > caps.strip_work / segments.size() || (us.size() - 1) * segments.size() > caps.strip_work))
        return fail("trim strip budget exceeded");

    Cells cells;
    TRY(cut_strips(segments, us, vs, vertical, caps, cells));
    const auto& vertices = cells.vertices;
    // Catches crossings that the strip tests let through. The tolerance is relative, 1.5e-8 for an
    // area of 15, with a floor so that tiny trims aren't held to zero.
    if (cells.triangles.empty() || !(std::abs(cells.area - expected) <= 1e-9 * std::max(std::abs(expected), 1e-9)))
        return fail("the trim loops cross each other or themselves");
    if (vertices.points.size() > caps.vertices) return fail("parametric mesh vertex budget exceeded");
    ParametricMesh out;
    for (const auto& p : vertices.points) {
        out.points.push_back(TRY(surface.evaluate(p[0], p[1])));
        // Normals come from the surface at the vertex's parameters and stay the same when the
        // point is later snapped.
        out.normals.push_back(TRY(oriented_normal(surface, p[0], p[1], same_sense)));
    }
    const bool keep_order = same_sense == surface.orient_flag();
    std::optional<std::vector<Vec3>> snapped;
    if (!plane_index.empty()) snapped = snapped_points(surface, vertices, plane_index, out.points);
    if (snapped) {
        auto kept = filter(*snapped, cells.triangles, keep_order);
        // If snapping flattens a triangle into a degenerate one, the snapped points are given up
        // and the filter runs again on the surface points below.
        if (!kept.degenerate) {
            if (kept.kept.empty()) return fail("parametric surface produced no triangles");
            out.points = std::move(*snapped);
            out.triangles = std::move(kept.kept);
            return out;
        }
    }
    auto kept = filter(out.points, cells.triangles, keep_order);
    if (kept.degenerate) return fail("noncollapsed degenerate parametric triangle");
    if (kept.kept.empty()) return fail("parametric surface produced no triangles");
    out.triangles = std::move(kept.kept);
    return out;
}

}  // namespace rvt::research::native_parametric_mesh
