/*
 * Builds a planar arrangement from axis-parallel segments and answers point-in-ring and corner
 * queries on it. The build turns segments into lines, lengthens or bridges joined ones, cuts them
 * where they meet, merges the cut points into numbered nodes and prunes the edges that lead
 * nowhere. It then walks the remaining edges as half-edges into rings, whose signed area separates
 * faces from outer boundaries. Later stages refer to nodes by index, so the node list must be
 * complete before rings are traced. A stage that cannot give an unambiguous result makes the whole
 * build return nothing.
 */
#include "rvt/research/partition_area_boundaries.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "support/saturating_cast.hpp"

namespace rvt::research::partition_area_boundaries {

namespace {

// One tolerance serves line positions, line ends, node merging and the cell size of the node grid.
// The grid search over neighbouring cells depends on cell size and merge distance being equal.
constexpr double kEps = 1e-5;
// Joins, free ends and crossings compare lines pairwise, so the cost grows with the square of the
// count: 2048 lines give about 2.1 million pairs.
constexpr std::size_t kMaxSegments = 2048;
// At 1e7 the spacing of doubles is about 2e-9, still far finer than kEps, and the grid cell index
// stays near 1e12, well within 64 bits.
constexpr double kMaxCoordinate = 1e7;
// Bounds both how far an end may be extended and how wide a jog a connector may bridge.
constexpr double kMaxJoinReach = 1.0;
constexpr std::uint64_t kWorkLimit = 200000;

// position is the fixed coordinate, y for a horizontal line and x for a vertical one; low and high
// run along the other axis. Extensions move low and high, while drawn_low and drawn_high keep the
// original extent so that added pieces can be told apart later.
struct Line {
    double position = 0;
    double low = 0, high = 0;
    double drawn_low = 0, drawn_high = 0;
    std::uint32_t id = 0;
    bool horizontal = false;
    // A connector has no source line; its id stays 0 and is not passed on to its edges.
    bool connector = false;
};

enum class End : std::uint8_t { Low = 0, High = 1 };
using EndKey = std::pair<std::size_t, End>;

double end_value(const Line& l, End e) { return e == End::Low ? l.low : l.high; }

// Whether another line passes through the end point of line i.
bool end_is_free(const std::vector<Line>& lines, std::size_t i, End e) {
    const Line& l = lines[i];
    const double along = end_value(l, e);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (j == i) continue;
        const Line& m = lines[j];
        // The end point's coordinate across m and along m.
        const double across = m.horizontal == l.horizontal ? l.position : along;
        // For a perpendicular m the two coordinates swap roles. A horizontal line at y = 0 ending
        // at x = 4 meets a vertical at x = 4 running from -1 to 3: across is 4 and on is 0, so the
        // end is not free. A collinear line touching the end also makes it not free.
        const double on = m.horizontal == l.horizontal ? along : l.position;
        if (std::abs(across - m.position) <= kEps && m.low - kEps <= on && on <= m.high + kEps) return false;
    }
    return true;
}

// Closes small gaps between lines that name each other, in two ways: free ends are extended to a
// perpendicular line, and the free ends left over may be bridged by a connector. Decisions are
// collected first and applied to lines at the end, so the result does not depend on extensions
// already made.
void resolve_joins(std::vector<Line>& lines, const Joins& joins) {
    const std::vector<Line> drawn = lines;  // every test reads the lines as drawn
    std::vector<EndKey> free_ends;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (const End e : {End::Low, End::High})
            if (end_is_free(drawn, i, e)) free_ends.emplace_back(i, e);

    // Extension candidates: the mutually joined perpendicular line reached
    // furthest within 1 ft beyond the end.
    std::map<EndKey, std::pair<std::size_t, double>> targets;
    for (const auto& [i, e] : free_ends) {
        const Line& l = drawn[i];
        std::optional<std::pair<std::size_t, double>> best;
        double best_distance = 0;
        for (std::size_t j = 0; j < drawn.size(); ++j) {
            const Line& m = drawn[j];
            if (m.horizontal == l.horizontal || !name_each_other(joins, l.id, m.id)) continue;
            // Signed distance from the end outwards to m, positive when m lies beyond the end for
            // either End value.
            const double d = e == End::High ? m.position - end_value(l, e) : end_value(l, e) - m.position;
            if (!(d >= -kEps && d <= kMaxJoinReach)) continue;
            // The strict comparison keeps the earlier line when two targets are equally far.
            if (!best || d > best_distance) {
                best = std::pair{j, m.position};
                best_distance = d;
            }
        }
        if (best) targets.emplace(EndKey{i, e}, *best);
    }
    std::set<EndKey> reached;
    // Filled before the settling loop, so an end whose extension is dropped there still does not
    // become a candidate for a jog.
    for (const auto& [key, target] : targets) reached.insert(key);

    // Settle: an extension holds only while the target line, widened by its
    // own extensions, still passes the extended line.
    for (bool removed = true; removed;) {
        // Dropping one extension can narrow a line that another extension relied on, so passes
        // repeat until one removes nothing; each further pass needs a removal, which bounds the
        // loop.
        removed = false;
        for (auto it = targets.begin(); it != targets.end();) {
            const std::size_t m = it->second.first;
            double low = drawn[m].drawn_low;
            double high = drawn[m].drawn_high;
            if (const auto t = targets.find({m, End::Low}); t != targets.end()) low = std::min(low, t->second.second);
            if (const auto t = targets.find({m, End::High}); t != targets.end()) high = std::max(high, t->second.second);
            // Take a horizontal at y = 0 ending at x = 4 and a vertical at x = 4.5 starting at y =
            // 0.5. If both ends are extended, the vertical reaches down to 0 and the corner holds.
            // Without the vertical's extension, 0 lies below 0.5 and the horizontal's extension is
            // dropped.
            const double p = drawn[it->first.first].position;
            if (p < low - kEps || p > high + kEps) {
                it = targets.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }

    // Jogs: two mutually joined parallel lines whose dangling ends stop at
    // the same place are bridged by a connector.
    std::vector<EndKey> dangling;
    for (const auto& key : free_ends)
        if (!reached.contains(key)) dangling.push_back(key);
    // Finds the dangling ends that could face end a across a jog. The ends must be of opposite
    // kind, one line's high end against the other's low end, so the lines carry on past the jog
    // instead of doubling back. A gap within kEps is no jog, since the lines are then collinear.
    auto partners = [&](const EndKey& a) {
        std::vector<EndKey> out;
        const Line& l = drawn[a.first];
        for (const auto& b : dangling) {
            if (b == a || b.second == a.second) continue;
            const Line& m = drawn[b.first];
            const double gap = std::abs(m.position - l.position);
            if (m.horizontal != l.horizontal || !(gap > kEps && gap <= kMaxJoinReach)) continue;
            if (!name_each_other(joins, l.id, m.id)) continue;
            if (std::abs(end_value(m, b.second) - end_value(l, a.second)) <= kEps) out.push_back(b);
        }
        return out;
    };
    std::vector<Line> connectors;
    for (const auto& a : dangling) {
        const auto mine = partners(a);
        // An end with several possible partners is left alone as ambiguous. The index test handles
        // a pair once, from its lower-numbered line.
        if (mine.size() != 1 || mine.front().first < a.first) continue;
        const auto theirs = partners(mine.front());
        if (theirs.size() != 1 || theirs.front() != a) continue;
        const Line& l = drawn[a.first];
        const Line& m = drawn[mine.front().first];
        Line c;
        c.horizontal = !l.horizontal;
        // Horizontals at y = 0 from 0 to 5 and at y = 0.3 from 5 to 9 get a vertical connector at
        // x = 5 from 0 to 0.3.
        c.position = end_value(l, a.second);
        c.low = c.drawn_low = std::min(l.position, m.position);
        c.high = c.drawn_high = std::max(l.position, m.position);
        c.connector = true;
        connectors.push_back(c);
    }

    for (const auto& [key, target] : targets) {
        Line& l = lines[key.first];
        // The target may lie up to kEps short of the end, so max and min keep an extension from
        // shortening the line.
        if (key.second == End::High) l.high = std::max(l.high, target.second);
        else l.low = std::min(l.low, target.second);
    }
    lines.insert(lines.end(), connectors.begin(), connectors.end());
}

// Merges points within 1e-5 in both coordinates, looking only at the grid
// cells around a point.
class Nodes {
public:
    // Returns the index of a stored point within kEps, or stores p as a new one. Comparison is
    // with stored points, not with those merged into them: after 0, a point at 0.9e-5 merges into
    // it, but one at 1.8e-5 becomes a new node.
    std::size_t intern(Point p) {
        const auto cx = cell(p.x);
        const auto cy = cell(p.y);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = grid_.find({cx + dx, cy + dy});
                if (it == grid_.end()) continue;
                for (const auto k : it->second)
                    if (std::abs(points_[k].x - p.x) <= kEps && std::abs(points_[k].y - p.y) <= kEps) return k;
            }
        points_.push_back(p);
        grid_[{cx, cy}].push_back(points_.size() - 1);
        return points_.size() - 1;
    }
    std::vector<Point> take() && { return std::move(points_); }

private:
    // A cell is kEps wide, so two points that may merge are at most one cell apart on each axis.
    static std::int64_t cell(double v) { return support::saturating_cast<std::int64_t>(std::floor(v / kEps)); }
    std::vector<Point> points_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> grid_;
};

// line is empty for a connector's edge; added marks an edge that no segment was drawn along, be it
// a connector or an extension.
struct EdgeValue {
    std::optional<std::uint32_t> line;
    bool added = false;
};

// Tracks which nodes hang together. There is no union method: the caller finds both roots and
// links one to the other.
struct UnionFind {
    std::vector<std::size_t> parent;
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), std::size_t{0}); }
    std::size_t find(std::size_t a) {
        // The first loop finds the root, the second points the nodes passed on the way straight at
        // it, which keeps later lookups short.
        std::size_t root = a;
        while (parent[root] != root) root = parent[root];
        while (parent[a] != root) a = std::exchange(parent[a], root);
        return root;
    }
};

}  // namespace

// A join counts when both ids have an entry and each lists the other; a one-sided mention is not
// enough.
bool name_each_other(const Joins& joins, std::uint32_t a, std::uint32_t b) {
    const auto x = joins.find(a);
    const auto y = joins.find(b);
    return x != joins.end() && y != joins.end() && x->second.contains(b) && y->second.contains(a);
}

// Returns 0 for outside, 1 for inside and 2 for within kEps of an edge. The ring must have gone
// through measure_ring first, because the box test comes before the edges are looked at.
int inside_ring(const Ring& ring, double x, double y) {
    // Wider than kEps, so the box test does not throw out a point that would count as lying on an
    // edge.
    constexpr double kBox = 2e-5;
    if (ring.points.empty() || y > ring.top + kBox || y < ring.bottom - kBox || x < ring.left - kBox || x > ring.right + kBox)
        return 0;
    const std::size_t n = ring.points.size();
    int crossings = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& s = ring.points[i];
        const Point& e = ring.points[(i + 1) % n];
        const double dx = e.x - s.x;
        const double dy = e.y - s.y;
        const double len2 = dx * dx + dy * dy;
        // Projects the point onto the edge and limits it to the edge's ends; a zero-length edge is
        // measured from its start point.
        const double t = len2 > 0 ? std::clamp(((x - s.x) * dx + (y - s.y) * dy) / len2, 0.0, 1.0) : 0.0;
        if (std::hypot(x - (s.x + t * dx), y - (s.y + t * dy)) <= kEps) return 2;
        // Counts edges hit by a ray towards +x. The half-open comparison counts a vertex at the
        // ray's height consistently for its two edges, and it rules out dy = 0 before the
        // division. In a square from 0 to 4, the point (1, 2) meets only the edge at x = 4, giving
        // 1.
        if ((s.y > y) != (e.y > y) && s.x + dx * ((y - s.y) / dy) > x) ++crossings;
    }
    return crossings % 2;
}

// Sets the ring's box and its signed area, positive for a counterclockwise ring. An empty ring
// keeps an inverted infinite box and area 0.
void measure_ring(Ring& ring) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    ring.left = ring.bottom = inf;
    ring.right = ring.top = -inf;
    double twice = 0;
    const std::size_t n = ring.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = ring.points[i];
        const Point& q = ring.points[(i + 1) % n];
        // fmin and fmax pass over a NaN.
        ring.left = std::fmin(ring.left, p.x);
        ring.right = std::fmax(ring.right, p.x);
        ring.bottom = std::fmin(ring.bottom, p.y);
        ring.top = std::fmax(ring.top, p.y);
        twice += p.x * q.y - q.x * p.y;
    }
    // For (0,0), (2,0), (2,2), (0,2) the cross terms are 0, 4, 4 and 0, so twice is 8 and the area
    // 4; the reverse order gives -4.
    ring.area = twice / 2;
}

namespace {

using Edge = std::pair<std::pair<std::size_t, std::size_t>, EdgeValue>;

// The segments as lines along the axes; none when a segment is not finite,
// lies too far out or runs slanted.
std::optional<std::vector<Line>> lines_of(std::span<const Segment> segments) {
    std::vector<Line> lines;
    lines.reserve(segments.size());
    for (const auto& s : segments) {
        for (const double v : {s.x0, s.y0, s.x1, s.y1})
            if (!std::isfinite(v) || std::abs(v) > kMaxCoordinate) return std::nullopt;
        // A segment must be longer than kEps along exactly one axis. One that is shorter on both,
        // practically a point, is refused like a slanted one, and a single refusal discards the
        // whole set.
        const double dx = std::abs(s.x1 - s.x0);
        const double dy = std::abs(s.y1 - s.y0);
        Line l;
        l.id = s.id;
        if (dx <= kEps && dy > kEps) {
            // A slight skew within the tolerance is levelled to the mean of the two ends.
            l.position = (s.x0 + s.x1) / 2;
            l.low = std::min(s.y0, s.y1);
            l.high = std::max(s.y0, s.y1);
        } else if (dx > kEps && dy <= kEps) {
            l.horizontal = true;
            l.position = (s.y0 + s.y1) / 2;
            l.low = std::min(s.x0, s.x1);
            l.high = std::max(s.x0, s.x1);
        } else {
            return std::nullopt;
        }
        l.drawn_low = l.low;
        l.drawn_high = l.high;
        lines.push_back(l);
    }
    return lines;
}

// Where the other lines cross each line; none when two collinear lines
// overlap or the crossings pass the work limit.
std::optional<std::vector<std::vector<double>>> crossings(const std::vector<Line>& lines) {
    std::vector<std::vector<double>> cuts(lines.size());
    std::uint64_t cut_values = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const Line& a = lines[i];
            const Line& b = lines[j];
            if (a.horizontal != b.horizontal) {
                const std::size_t vi = a.horizontal ? j : i;
                const std::size_t hi = a.horizontal ? i : j;
                const Line& v = lines[vi];
                const Line& h = lines[hi];
                // The tolerance lets a line that just touches or stops within kEps of the other
                // count as crossing, so T-joints and corners become shared nodes.
                if (h.low - kEps <= v.position && v.position <= h.high + kEps && v.low - kEps <= h.position &&
                    h.position <= v.high + kEps) {
                    cuts[hi].push_back(v.position);
                    cuts[vi].push_back(h.position);
                    cut_values += 2;
                }
            } else if (std::abs(a.position - b.position) <= kEps && std::min(a.high, b.high) - std::max(a.low, b.low) > kEps) {
                // Two lines over the same stretch would leave the owner of the edge undecided.
                // Collinear lines that merely meet end to end pass.
                return std::nullopt;
            }
        }
    // Counts two ends per line plus two values per crossing. A grid of 300 by 300 lines gives 1200
    // + 180000 and passes; 320 by 320 gives 1280 + 204800 and is refused.
    if (2 * static_cast<std::uint64_t>(lines.size()) + cut_values > kWorkLimit) return std::nullopt;
    return cuts;
}

// The lines cut at their crossings, ends and drawn ends into edges between
// merged nodes; false when two lines claim one edge.
bool add_edges(const std::vector<Line>& lines, std::vector<std::vector<double>>& cuts, Nodes& nodes,
               std::map<std::pair<std::size_t, std::size_t>, EdgeValue>& edges) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        auto& values = cuts[i];
        values.push_back(l.low);
        values.push_back(l.high);
        // Cutting at the drawn ends too keeps an edge from being partly drawn and partly added, so
        // one flag per edge is enough.
        values.push_back(std::clamp(l.drawn_low, l.low, l.high));
        values.push_back(std::clamp(l.drawn_high, l.low, l.high));
        std::sort(values.begin(), values.end());
        std::vector<std::pair<double, std::size_t>> placed;
        for (const double raw : values) {
            // A crossing may lie up to kEps beyond the end; clamping keeps its node on the line.
            const double c = std::clamp(raw, l.low, l.high);
            const Point p = l.horizontal ? Point{c, l.position} : Point{l.position, c};
            placed.emplace_back(c, nodes.intern(p));
        }
        for (std::size_t k = 0; k + 1 < placed.size(); ++k) {
            const auto [ca, na] = placed[k];
            const auto [cb, nb] = placed[k + 1];
            // Cuts that merged into one node would give an edge of no length.
            if (na == nb) continue;
            const double mid = (ca + cb) / 2;
            EdgeValue value;
            if (!l.connector) value.line = l.id;
            // A line drawn from 0 to 4 and extended to 4.5 yields the edge 0 to 4 with midpoint 2,
            // not added, and the edge 4 to 4.5 with midpoint 4.25, added.
            value.added = l.connector || mid < l.drawn_low - kEps || mid > l.drawn_high + kEps;
            auto [it, fresh] = edges.try_emplace({std::min(na, nb), std::max(na, nb)}, value);
            if (!fresh) {
                // The key is the sorted node pair, so direction plays no part. Two different
                // source lines, or a line and a connector, on one edge fail the build; two
                // connectors compare equal because neither has a line.
                if (it->second.line != value.line) return false;
                it->second = value;
            }
        }
    }
    return true;
}

// The edges that remain once the dangling trees are pruned, in their order.
std::vector<Edge> without_dangling_trees(const std::map<std::pair<std::size_t, std::size_t>, EdgeValue>& edges,
                                         std::size_t n) {
    // Repeatedly removes the edge at a node of degree 1 until none is left. Edges on cycles stay,
    // and so does a chain linking two cycles, since its nodes keep at least two edges.
    std::vector<Edge> listed(edges.begin(), edges.end());
    std::vector<bool> live(listed.size(), true);
    std::vector<std::size_t> count(n, 0);
    std::vector<std::vector<std::size_t>> incident(n);
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const auto [a, b] = listed[k].first;
        ++count[a];
        ++count[b];
        incident[a].push_back(k);
        incident[b].push_back(k);
    }
    std::vector<std::size_t> stack;
    for (std::size_t v = 0; v < n; ++v)
        if (count[v] == 1) stack.push_back(v);
    while (!stack.empty()) {
        const std::size_t v = stack.back();
        stack.pop_back();
        // A node may have lost its last edge since it was stacked, as happens to the second end of
        // an isolated edge.
        if (count[v] != 1) continue;
        for (const auto k : incident[v]) {
            if (!live[k]) continue;
            live[k] = false;
            const auto [a, b] = listed[k].first;
            --count[a];
            --count[b];
            const std::size_t other = a == v ? b : a;
            if (count[other] == 1) stack.push_back(other);
            // With a count of 1 there is a single live edge at v, so the search can stop.
            break;
        }
    }
    std::vector<Edge> kept;
    for (std::size_t k = 0; k < listed.size(); ++k)
        if (live[k]) kept.push_back(listed[k]);
    return kept;
}

// The rings of half-edges around the faces and the outer boundaries, each
// with its lines, its measures and its component.
void trace_rings(Arrangement& out, const std::vector<Edge>& kept) {
    // Needs out.nodes filled in. Pruned nodes remain in the list with degree 0, so the indices
    // held by the edges stay valid.
    const std::size_t n = out.nodes.size();
    UnionFind components(n);
    for (const auto& [key, value] : kept) {
        const std::size_t ra = components.find(key.first);
        const std::size_t rb = components.find(key.second);
        components.parent[ra] = rb;
    }

    // Half-edges 2k (first node to second) and 2k + 1 (back), sorted by
    // angle around their start nodes.
    const std::size_t halves = 2 * kept.size();
    auto from = [&](std::size_t h) { return h % 2 == 0 ? kept[h / 2].first.first : kept[h / 2].first.second; };
    auto to = [&](std::size_t h) { return h % 2 == 0 ? kept[h / 2].first.second : kept[h / 2].first.first; };
    std::vector<std::vector<std::size_t>> around(n);
    for (std::size_t h = 0; h < halves; ++h) around[from(h)].push_back(h);
    std::vector<std::size_t> slot(halves, 0);
    out.degree.assign(n, 0);
    for (std::size_t v = 0; v < n; ++v) {
        auto angle = [&](std::size_t h) {
            const Point& a = out.nodes[v];
            const Point& b = out.nodes[to(h)];
            return std::atan2(b.y - a.y, b.x - a.x);
        };
        std::stable_sort(around[v].begin(), around[v].end(), [&](std::size_t a, std::size_t b) { return angle(a) < angle(b); });
        for (std::size_t k = 0; k < around[v].size(); ++k) slot[around[v][k]] = k;
        // Degree after pruning; corners relies on it to tell a plain bend or straight point from a
        // junction.
        out.degree[v] = around[v].size();
    }

    std::vector<bool> used(halves, false);
    for (std::size_t first = 0; first < halves; ++first) {
        if (used[first]) continue;
        Ring ring;
        std::size_t h = first;
        do {
            ring.nodes.push_back(from(h));
            const auto& value = kept[h / 2].second;
            if (value.line) ring.line_ids.insert(*value.line);
            ring.added = ring.added || value.added;
            used[h] = true;
            const std::size_t twin = h ^ 1u;
            const auto& ring_at = around[from(twin)];
            // Takes the half-edge just clockwise of the way back, which is the sharpest left turn
            // and keeps the face on the left. Arriving eastwards at a node with edges east, north
            // and west, the twin is west in slot 2, so the walk goes on north in slot 1. Adding
            // size - 1 avoids unsigned wrap-around at slot 0.
            h = ring_at[(slot[twin] + ring_at.size() - 1) % ring_at.size()];
        } while (h != first && ring.nodes.size() <= 2 * kept.size());
        for (const auto v : ring.nodes) ring.points.push_back(out.nodes[v]);
        measure_ring(ring);
        ring.component = components.find(ring.nodes.front());
        // False when the walk passes a node twice, as around two loops that touch in one point or
        // are linked by a chain.
        ring.simple = std::set<std::size_t>(ring.nodes.begin(), ring.nodes.end()).size() == ring.nodes.size();
        out.rings.push_back(std::move(ring));
    }
}

// The faces (the rings of positive area) and the outer ring (of negative
// area) of each component.
void classify_rings(Arrangement& out) {
    for (std::size_t i = 0; i < out.rings.size(); ++i) {
        const Ring& r = out.rings[i];
        // Rings with an area between -1e-6 and 1e-6 count as neither face nor outer boundary.
        if (r.area > 1e-6) out.faces.push_back(i);
        if (r.area < -1e-6) {
            auto [it, fresh] = out.outer_rings.try_emplace(r.component, i);
            if (!fresh) {
                // A further negative ring replaces the earlier one, and the component is marked so
                // that callers can tell its outer ring is not unique.
                it->second = i;
                out.multiple_outer.insert(r.component);
            }
        }
    }
}

}  // namespace

// Returns nothing for no segments, too many, a slanted or out-of-range one, overlapping collinear
// lines, too many crossings or an edge claimed twice. Joins must be resolved before the crossings
// are computed, because extensions and connectors create new ones.
std::optional<Arrangement> Arrangement::build(std::span<const Segment> segments, const Joins& joins) {
    if (segments.empty() || segments.size() > kMaxSegments) return std::nullopt;
    auto lines = lines_of(segments);
    if (!lines) return std::nullopt;
    if (!joins.empty()) resolve_joins(*lines, joins);
    auto cuts = crossings(*lines);
    if (!cuts) return std::nullopt;
    Nodes nodes;
    std::map<std::pair<std::size_t, std::size_t>, EdgeValue> edges;
    if (!add_edges(*lines, *cuts, nodes, edges)) return std::nullopt;

    Arrangement out;
    out.nodes = std::move(nodes).take();
    trace_rings(out, without_dangling_trees(edges, out.nodes.size()));
    classify_rings(out);
    return out;
}

// Reduces a ring of node indices to its corner points. A straight node is dropped only at degree
// 2; one where another edge branches off stays, even though the outline does not bend there. Gives
// nothing when fewer than three points remain.
std::optional<std::vector<Point>> Arrangement::corners(std::span<const std::size_t> v) const {
    const std::size_t n = v.size();
    std::vector<Point> out;
    for (std::size_t i = 0; i < n; ++i) {
        // Neighbours come from the full ring, not from the points kept so far, so several straight
        // nodes in a row are all dropped.
        const Point& prev = nodes[v[(i + n - 1) % n]];
        const Point& cur = nodes[v[i]];
        const Point& next = nodes[v[(i + 1) % n]];
        const bool vertical = std::abs(prev.x - cur.x) <= kEps && std::abs(cur.x - next.x) <= kEps;
        const bool horizontal = std::abs(prev.y - cur.y) <= kEps && std::abs(cur.y - next.y) <= kEps;
        if (degree[v[i]] == 2 && (vertical || horizontal)) continue;
        out.push_back(cur);
    }
    if (out.size() < 3) return std::nullopt;
    return out;
}

}  // namespace rvt::research::partition_area_boundaries
