/*
 * Cuts a polygon with optional holes into triangles by ear clipping and returns them as triples of
 * indices into the caller's points. Rings are circular linked lists inside one growing vector of
 * nodes: the outer ring runs counter-clockwise, holes run clockwise, and holes are joined to the
 * outer ring by bridges before clipping starts. Clipping cuts off convex corners that hold no
 * other point; when a ring offers none, it is cleaned, then repaired, then split in two and
 * clipped again. A single work budget is shared by all these steps, and once it reaches zero they
 * wind down with whatever triangles exist so far.
 */
#include "support/triangulate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/saturating_cast.hpp"

namespace support::triangulate {

namespace {

// Stands for no link, the end of the z list and a ring that has collapsed.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Each split of a stuck ring recurses once; deeper than this the rest of the
// ring is left untriangulated.
constexpr int kMaxSplitDepth = 64;

// Rings with more points than this find blocking points through a z-order
// index instead of walking the whole ring for every candidate ear.
constexpr std::size_t kIndexFrom = 80;

// One corner of a ring. A point can have several nodes, because bridges and splits copy corners,
// so code that asks for the same point compares index and not node numbers. Links are positions in
// the node vector, which stay valid when it grows.
struct Node {
    std::uint32_t index;  // into the caller's points
    double x, y;
    std::size_t prev = kNone;
    std::size_t next = kNone;
    // Neighbours in z order while the ring is indexed.
    std::uint32_t z = 0;
    std::size_t prev_z = kNone;
    std::size_t next_z = kNone;
};

// Interleaves the bits of two 15-bit grid coordinates.
std::uint32_t morton(std::uint32_t x, std::uint32_t y) noexcept {
    // Each step halves the groups of bits and doubles the gaps, so 3 (binary 11) becomes 5 (binary
    // 101), and morton(3, 1) is 5 | 2 = 7. The result never falls when x or y rises, which
    // is_ear_indexed depends on.
    auto spread = [](std::uint32_t v) {
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    };
    return spread(x) | (spread(y) << 1);
}

// Positive when a, b, c turn counter-clockwise.
double cross(const Node& a, const Node& b, const Node& c) noexcept {
    // The value is twice the signed area, and zero when the three are collinear: (0,0), (2,0),
    // (0,2) gives 4.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
double cross(double ax, double ay, double bx, double by, double cx, double cy) noexcept {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
bool same_place(const Node& a, const Node& b) noexcept { return a.x == b.x && a.y == b.y; }
int sign(double v) noexcept { return (v > 0) - (v < 0); }

// Inside or on the border of the triangle, whatever its winding.
bool in_triangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                 double py) noexcept {
    // A point on an edge gives zero there, which counts for neither side, so only a mix of
    // positive and negative means outside.
    const double d1 = cross(ax, ay, bx, by, px, py);
    const double d2 = cross(bx, by, cx, cy, px, py);
    const double d3 = cross(cx, cy, ax, ay, px, py);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// q on segment p-r, given that the three are collinear.
bool on_segment(const Node& p, const Node& q, const Node& r) noexcept {
    return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
           q.y >= std::min(p.y, r.y);
}

// Touching counts as intersecting, shared end points included, so callers must leave out edges
// that meet the other segment by design. The first test settles proper crossings; the other four
// settle an end point that lies on the other segment's line.
bool segments_intersect(const Node& p1, const Node& q1, const Node& p2, const Node& q2) noexcept {
    const int o1 = sign(cross(p1, q1, p2));
    const int o2 = sign(cross(p1, q1, q2));
    const int o3 = sign(cross(p2, q2, p1));
    const int o4 = sign(cross(p2, q2, q1));
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && on_segment(p1, p2, q1)) return true;
    if (o2 == 0 && on_segment(p1, q2, q1)) return true;
    if (o3 == 0 && on_segment(p2, p1, q2)) return true;
    if (o4 == 0 && on_segment(p2, q1, q2)) return true;
    return false;
}

// Holds the rings, the budget and the output for one polygon. Call link_ring for the outer ring
// and for each hole, then eliminate_holes, then clip, and take last. Adding nodes may move the
// vector, so references into nodes_ must not be kept across insert or split_ring.
class Clipper {
public:
    Clipper(std::span<const Point> points, const Options& options) : points_(points), budget_(options.max_work) {
        // Each bridge or split adds two nodes, so the spare room covers eight of them before the
        // vector has to grow.
        nodes_.reserve(points.size() + 16);
        if (points.size() > kIndexFrom) {
            double max_x = points[0].x, max_y = points[0].y;
            min_x_ = max_x;
            min_y_ = max_y;
            for (const Point& p : points) {
                min_x_ = std::min(min_x_, p.x);
                min_y_ = std::min(min_y_, p.y);
                max_x = std::max(max_x, p.x);
                max_y = std::max(max_y, p.y);
            }
            // Both axes use the longer side as their scale, so coordinates fit the 15 bits morton
            // takes. A box 100 wide and 50 high gets 327.67 cells per unit, and its y values reach
            // only about 16383.
            const double size = std::max(max_x - min_x_, max_y - min_y_);
            // A zero or overflowing extent leaves the ring unindexed.
            inv_size_ = size > 0 && std::isfinite(size) ? 32767 / size : 0;
        }
    }

    // Links points [begin, end) into a ring of the wanted winding; kNone when
    // fewer than three distinct points remain.
    std::size_t link_ring(std::size_t begin, std::size_t end, bool counter_clockwise) {
        // The range must not be empty, since j starts at the last point to cover the closing edge.
        // The unit square (0,0), (1,0), (1,1), (0,1) sums to 2.
        double area2 = 0;
        for (std::size_t i = begin, j = end - 1; i < end; j = i++) {
            area2 += (points_[j].x - points_[i].x) * (points_[j].y + points_[i].y);
        }
        // area2 is twice the signed area, positive when counter-clockwise.
        if (area2 == 0 || !std::isfinite(area2)) return kNone;
        // A ring that already has the wanted winding is read front to back, any other back to
        // front. Node indices still name the caller's points either way.
        const bool forward = counter_clockwise == (area2 > 0);
        std::size_t last = kNone;
        for (std::size_t k = 0; k < end - begin; ++k) {
            const std::size_t i = forward ? begin + k : end - 1 - k;
            last = insert(static_cast<std::uint32_t>(i), last);
        }
        // The last node's successor is the first node, so this drops a closing point that repeats
        // the start.
        if (last != kNone && same_place(nodes_[last], nodes_[nodes_[last].next])) {
            std::size_t n = nodes_[last].next;
            remove(last);
            last = n;
        }
        last = filter(last, kNone);
        // Equal neighbours mean only two nodes are left, which enclose nothing.
        if (last == kNone || nodes_[last].next == nodes_[last].prev) return kNone;
        return last;
    }

    // Merges the holes into the outer ring one after another, so a later hole may bridge to the
    // points of an earlier one. Bridges are sought to the left, hence the order: what lies to the
    // left of a hole is merged first. Returns a node of the merged ring, or kNone if it collapsed.
    std::size_t eliminate_holes(std::size_t outer, const std::vector<std::size_t>& holes) {
        // Leftmost point of every hole, holes taken from left to right.
        std::vector<std::size_t> lefts;
        for (std::size_t h : holes) {
            std::size_t left = h, p = h;
            do {
                if (nodes_[p].x < nodes_[left].x || (nodes_[p].x == nodes_[left].x && nodes_[p].y < nodes_[left].y))
                    left = p;
                p = nodes_[p].next;
            } while (p != h && spend());
            lefts.push_back(left);
        }
        // The ties on y and node number give a total order, so the result does not depend on how
        // std::sort treats equal elements.
        std::sort(lefts.begin(), lefts.end(), [&](std::size_t a, std::size_t b) {
            if (nodes_[a].x != nodes_[b].x) return nodes_[a].x < nodes_[b].x;
            if (nodes_[a].y != nodes_[b].y) return nodes_[a].y < nodes_[b].y;
            return a < b;
        });
        for (std::size_t hole : lefts) {
            if (out_of_budget()) break;
            outer = eliminate_hole(hole, outer);
            if (outer == kNone) return kNone;
        }
        return outer;
    }

    // Clips one ring until two nodes remain. The pass says what was tried already: 0 is a fresh
    // ring, 1 a filtered one, 2 one with local crossings cured. A ring goes through each pass at
    // most once before it is split, and the halves start again at pass 0 one level deeper, so the
    // recursion ends.
    void clip(std::size_t ear, int pass, int depth) {
        if (ear == kNone) return;
        const bool indexed = inv_size_ > 0;
        // Later passes reuse this index: they only remove nodes, and remove keeps the z list
        // linked. Splitting adds nodes, but its halves come back through pass 0.
        if (pass == 0 && indexed) index_ring(ear);
        std::size_t stop = ear;
        while (nodes_[ear].prev != nodes_[ear].next) {
            if (out_of_budget()) return;
            const std::size_t prev = nodes_[ear].prev;
            const std::size_t next = nodes_[ear].next;
            if (indexed ? is_ear_indexed(ear) : is_ear(ear)) {
                emit(prev, ear, next);
                remove(ear);
                // Skipping a corner avoids fans of thin triangles around one point: after ear 1 of
                // the ring 0 to 5 is cut, the search goes on at 3. The ring has changed, so a full
                // turn is counted anew from there.
                ear = nodes_[next].next;
                stop = ear;
                continue;
            }
            ear = next;
            if (ear == stop) {
                // No ear in a full turn: drop degenerate corners, then undo
                // small self-crossings, then split the ring in two.
                if (pass == 0) {
                    clip(filter(ear, kNone), 1, depth);
                } else if (pass == 1) {
                    clip(cure_local_intersections(filter(ear, kNone)), 2, depth);
                } else if (depth < kMaxSplitDepth) {
                    split(ear, depth);
                }
                return;
            }
        }
    }

    // Moves the triangles out, so it gives them only once.
    std::vector<std::uint32_t> take() { return std::move(out_); }
    bool exhausted() const noexcept { return out_of_budget(); }

private:
    // A cost larger than what is left empties the budget, so a failed call makes out_of_budget
    // true for all the other steps as well. A budget used up to exactly zero counts as exhausted
    // too.
    bool spend(std::uint64_t n = 1) noexcept {
        if (budget_ < n) {
            budget_ = 0;
            return false;
        }
        budget_ -= n;
        return true;
    }
    bool out_of_budget() const noexcept { return budget_ == 0; }

    // Appends a node for point i after last and returns it as the new tail; the first node of a
    // ring links to itself.
    std::size_t insert(std::uint32_t i, std::size_t last) {
        nodes_.push_back(Node{i, points_[i].x, points_[i].y});
        const std::size_t n = nodes_.size() - 1;
        if (last == kNone) {
            nodes_[n].prev = n;
            nodes_[n].next = n;
        } else {
            nodes_[n].next = nodes_[last].next;
            nodes_[n].prev = last;
            nodes_[nodes_[last].next].prev = n;
            nodes_[last].next = n;
        }
        return n;
    }

    // Takes the node out of its ring and its z list. The node stays in the vector and keeps its
    // own links, which filter reads right after removing it.
    void remove(std::size_t n) noexcept {
        nodes_[nodes_[n].next].prev = nodes_[n].prev;
        nodes_[nodes_[n].prev].next = nodes_[n].next;
        if (nodes_[n].prev_z != kNone) nodes_[nodes_[n].prev_z].next_z = nodes_[n].next_z;
        if (nodes_[n].next_z != kNone) nodes_[nodes_[n].next_z].prev_z = nodes_[n].prev_z;
    }

    std::uint32_t z_of(double x, double y) const noexcept {
        return morton(saturating_cast<std::uint32_t>((x - min_x_) * inv_size_),
                      saturating_cast<std::uint32_t>((y - min_y_) * inv_size_));
    }

    // Links the nodes of one ring in z order (ties by node number, so the
    // order depends on the input alone).
    void index_ring(std::size_t start) {
        // Links left over from an earlier, larger ring are overwritten for every node collected
        // here, so the z list never leads out of the ring.
        std::vector<std::size_t> ring;
        std::size_t p = start;
        do {
            nodes_[p].z = z_of(nodes_[p].x, nodes_[p].y);
            ring.push_back(p);
            p = nodes_[p].next;
        } while (p != start && spend());
        std::sort(ring.begin(), ring.end(), [&](std::size_t a, std::size_t b) {
            return nodes_[a].z != nodes_[b].z ? nodes_[a].z < nodes_[b].z : a < b;
        });
        for (std::size_t i = 0; i < ring.size(); ++i) {
            nodes_[ring[i]].prev_z = i > 0 ? ring[i - 1] : kNone;
            nodes_[ring[i]].next_z = i + 1 < ring.size() ? ring[i + 1] : kNone;
        }
        // Charges the sorting and linking on top of the walk: a ring of 100 nodes costs 99 + 100
        // units.
        spend(ring.size());
    }

    void emit(std::size_t a, std::size_t b, std::size_t c) {
        // Triangles come out counter-clockwise whichever order the caller gives; those from
        // cure_local_intersections can arrive either way round.
        if (cross(nodes_[a], nodes_[b], nodes_[c]) < 0) std::swap(b, c);
        out_.push_back(nodes_[a].index);
        out_.push_back(nodes_[b].index);
        out_.push_back(nodes_[c].index);
    }

    // Removes repeated and collinear points between start and end (the
    // whole ring when end is kNone); returns a node of what remains, or
    // kNone when the ring collapsed.
    std::size_t filter(std::size_t start, std::size_t end) {
        if (start == kNone) return kNone;
        if (end == kNone) end = start;
        std::size_t p = start;
        bool again;
        do {
            again = false;
            if (!spend()) return p;
            const std::size_t next = nodes_[p].next;
            // Both tests are exact, with no tolerance. A spike that doubles back, such as (0,0),
            // (3,0), (1,0), also has a zero cross product and goes.
            if (same_place(nodes_[p], nodes_[next]) || cross(nodes_[nodes_[p].prev], nodes_[p], nodes_[next]) == 0) {
                remove(p);
                // Removing a node changes the corner at its predecessor, which may now be flat
                // itself. The walk therefore resumes there and makes a full turn, even if the
                // caller asked for a short stretch.
                p = end = nodes_[p].prev;
                if (p == nodes_[p].next) return kNone;
                again = true;
            } else {
                p = next;
            }
        } while (again || p != end);
        return end;
    }

    // The corner must be convex and its triangle free of other points. Only reflex or flat points
    // are tested as blockers, because if any point of a simple ring lies inside, a reflex one does
    // too.
    bool is_ear(std::size_t ear) {
        const Node& a = nodes_[nodes_[ear].prev];
        const Node& b = nodes_[ear];
        const Node& c = nodes_[nodes_[ear].next];
        if (cross(a, b, c) <= 0) return false;  // reflex or flat
        const double min_x = std::min({a.x, b.x, c.x}), max_x = std::max({a.x, b.x, c.x});
        const double min_y = std::min({a.y, b.y, c.y}), max_y = std::max({a.y, b.y, c.y});
        for (std::size_t p = nodes_[b.next].next; p != b.prev; p = nodes_[p].next) {
            // Running out of budget reports no ear, so an unchecked triangle is never emitted;
            // clip then stops at its next budget check.
            if (!spend()) return false;
            const Node& n = nodes_[p];
            if (n.x < min_x || n.x > max_x || n.y < min_y || n.y > max_y) continue;
            // Bridges leave several nodes in one place, and a copy of a would otherwise block this
            // ear.
            if (same_place(n, a)) continue;
            if (in_triangle(a.x, a.y, b.x, b.y, c.x, c.y, n.x, n.y) &&
                cross(nodes_[n.prev], n, nodes_[n.next]) <= 0)
                return false;
        }
        return true;
    }

    // The same test, visiting only the nodes whose z value lies within the
    // triangle's bounding box.
    bool is_ear_indexed(std::size_t ear) {
        const std::size_t ai = nodes_[ear].prev, ci = nodes_[ear].next;
        const Node& a = nodes_[ai];
        const Node& b = nodes_[ear];
        const Node& c = nodes_[ci];
        if (cross(a, b, c) <= 0) return false;
        const double min_x = std::min({a.x, b.x, c.x}), max_x = std::max({a.x, b.x, c.x});
        const double min_y = std::min({a.y, b.y, c.y}), max_y = std::max({a.y, b.y, c.y});
        // Every point in the box has a z value between those of its corners, but not the reverse:
        // cells (1,1) to (2,2) span 3 to 12, and cell (3,0) has 5 although it lies outside. That
        // is why blocks tests the box again.
        const std::uint32_t min_z = z_of(min_x, min_y), max_z = z_of(max_x, max_y);
        auto blocks = [&](std::size_t p) {
            const Node& n = nodes_[p];
            return p != ai && p != ci && n.x >= min_x && n.x <= max_x && n.y >= min_y && n.y <= max_y &&
                   !same_place(n, a) && in_triangle(a.x, a.y, b.x, b.y, c.x, c.y, n.x, n.y) &&
                   cross(nodes_[n.prev], n, nodes_[n.next]) <= 0;
        };
        // The z list is sorted, so walking outwards from the ear in both directions can stop at
        // the first value out of range.
        for (std::size_t p = b.prev_z; p != kNone && nodes_[p].z >= min_z; p = nodes_[p].prev_z) {
            if (!spend() || blocks(p)) return false;
        }
        for (std::size_t p = b.next_z; p != kNone && nodes_[p].z <= max_z; p = nodes_[p].next_z) {
            if (!spend() || blocks(p)) return false;
        }
        return true;
    }

    // Whether the diagonal a-b leaves a into the polygon's inside.
    bool locally_inside(std::size_t ai, std::size_t bi) const noexcept {
        const Node& a = nodes_[ai];
        const Node& b = nodes_[bi];
        const Node& prev = nodes_[a.prev];
        const Node& next = nodes_[a.next];
        // At a convex corner b must lie on the inner side of both edges, at a reflex one the inner
        // side of either is enough. With prev (0,1), a (0,0) and next (1,0), the point (1,1)
        // passes and (-1,1) fails. Only the corner at a is looked at; crossings elsewhere are left
        // to crosses_ring.
        if (cross(prev, a, next) >= 0) return cross(a, next, b) >= 0 && cross(a, b, prev) >= 0;
        return cross(a, next, b) > 0 || cross(a, b, prev) > 0;
    }

    // Counts the edges to the right of the diagonal's midpoint; an odd number means inside.
    // Comparing with > on both ends counts a vertex at the midpoint's height once, not twice, and
    // skips horizontal edges before the division.
    bool middle_inside(std::size_t ai, std::size_t bi) {
        const double px = (nodes_[ai].x + nodes_[bi].x) / 2, py = (nodes_[ai].y + nodes_[bi].y) / 2;
        bool inside = false;
        std::size_t p = ai;
        do {
            if (!spend()) return false;
            const Node& n = nodes_[p];
            const Node& m = nodes_[n.next];
            if ((n.y > py) != (m.y > py) && m.y != n.y && px < (m.x - n.x) * (py - n.y) / (m.y - n.y) + n.x)
                inside = !inside;
            p = n.next;
        } while (p != ai);
        return inside;
    }

    bool crosses_ring(std::size_t ai, std::size_t bi) {
        const Node& a = nodes_[ai];
        const Node& b = nodes_[bi];
        std::size_t p = ai;
        do {
            if (!spend()) return true;
            const Node& n = nodes_[p];
            const Node& m = nodes_[n.next];
            // Edges that start or end at a or b touch the diagonal by nature. Comparing point
            // indices also exempts edges at other copies of these two corners.
            if (n.index != a.index && m.index != a.index && n.index != b.index && m.index != b.index &&
                segments_intersect(n, m, a, b))
                return true;
            p = n.next;
        } while (p != ai);
        return false;
    }

    bool valid_diagonal(std::size_t ai, std::size_t bi) {
        const Node& a = nodes_[ai];
        const Node& b = nodes_[bi];
        // A neighbour is already joined to a by an edge, and cutting there would split nothing
        // off.
        if (nodes_[a.next].index == b.index || nodes_[a.prev].index == b.index) return false;
        if (crosses_ring(ai, bi)) return false;
        if (locally_inside(ai, bi) && locally_inside(bi, ai) && middle_inside(ai, bi) &&
            (cross(nodes_[a.prev], a, nodes_[b.prev]) != 0 || cross(a, nodes_[b.prev], b) != 0))
            return true;
        // Two coincident reflex corners can be separated by a zero-length cut.
        return same_place(a, b) && cross(nodes_[a.prev], a, nodes_[a.next]) < 0 &&
               cross(nodes_[b.prev], b, nodes_[b.next]) < 0;
    }

    // Links a to b by two new nodes so that the ring becomes two rings (or a
    // hole joins the outer ring); returns the copy of b.
    std::size_t split_ring(std::size_t a, std::size_t b) {
        // With a = 1 and b = 4 in the ring 0 to 5, one ring becomes 1, 4, 5, 0 and the other 4',
        // 1', 2, 3. When b belongs to a hole, the same links give one ring that crosses to the
        // hole, goes round it and returns along the copies.
        nodes_.push_back(Node{nodes_[a].index, nodes_[a].x, nodes_[a].y});
        const std::size_t a2 = nodes_.size() - 1;
        nodes_.push_back(Node{nodes_[b].index, nodes_[b].x, nodes_[b].y});
        const std::size_t b2 = nodes_.size() - 1;
        const std::size_t an = nodes_[a].next;
        const std::size_t bp = nodes_[b].prev;
        nodes_[a].next = b;
        nodes_[b].prev = a;
        nodes_[a2].next = an;
        nodes_[an].prev = a2;
        nodes_[b2].next = a2;
        nodes_[a2].prev = b2;
        nodes_[bp].next = b2;
        nodes_[b2].prev = bp;
        return b2;
    }

    // Looks at four nodes in a row, a, p, next and b. Where the edge a-p meets next-b, it emits
    // the triangle a, p, b and drops the middle two, so a links straight to b. The walk then
    // starts a new turn at b, since the change may expose another crossing.
    std::size_t cure_local_intersections(std::size_t start) {
        if (start == kNone) return kNone;
        std::size_t p = start;
        do {
            if (!spend()) return p;
            const std::size_t a = nodes_[p].prev;
            const std::size_t next = nodes_[p].next;
            const std::size_t b = nodes_[next].next;
            if (!same_place(nodes_[a], nodes_[b]) &&
                segments_intersect(nodes_[a], nodes_[p], nodes_[next], nodes_[b]) && locally_inside(a, b) &&
                locally_inside(b, a)) {
                emit(a, p, b);
                remove(p);
                remove(next);
                p = start = b;
                if (nodes_[b].next == nodes_[b].prev) return b;
            }
            p = nodes_[p].next;
        } while (p != start);
        return filter(p, kNone);
    }

    // Tries the pairs of corners that are not neighbours and cuts along the first valid diagonal.
    // If none is found, the ring stays as it is and adds no triangles.
    void split(std::size_t start, int depth) {
        std::size_t a = start;
        do {
            for (std::size_t b = nodes_[nodes_[a].next].next; b != nodes_[a].prev; b = nodes_[b].next) {
                if (out_of_budget()) return;
                if (nodes_[a].index != nodes_[b].index && valid_diagonal(a, b)) {
                    std::size_t c = split_ring(a, b);
                    // Filtering starts at the new edge and ends just past it unless something is
                    // removed there.
                    a = filter(a, nodes_[a].next);
                    c = filter(c, nodes_[c].next);
                    clip(a, 0, depth + 1);
                    clip(c, 0, depth + 1);
                    return;
                }
            }
            a = nodes_[a].next;
        } while (a != start);
    }

    std::size_t eliminate_hole(std::size_t hole, std::size_t outer) {
        std::size_t bridge = find_bridge(hole, outer);
        if (bridge == kNone) return outer;  // the hole lies outside: ignored
        // The hole's leftmost point and the bridge node now exist twice, once for each direction
        // of the cut, so both ends are filtered for corners that became flat.
        std::size_t back = split_ring(bridge, hole);
        filter(back, nodes_[back].next);
        return filter(bridge, nodes_[bridge].next);
    }

    // The outer-ring node to which the hole's leftmost point can be joined
    // without crossing an edge: cast a ray to the left, take the nearest edge
    // it hits, then prefer a reflex vertex inside the triangle so formed.
    std::size_t find_bridge(std::size_t hole, std::size_t outer) {
        const double hx = nodes_[hole].x, hy = nodes_[hole].y;
        double qx = -std::numeric_limits<double>::infinity();
        std::size_t m = kNone;
        std::size_t p = outer;
        do {
            if (!spend()) return kNone;
            const Node& n = nodes_[p];
            const Node& nx = nodes_[n.next];
            // Edges that run downwards face the ray from the inside.
            if (hy <= n.y && hy >= nx.y && nx.y != n.y) {
                // Where the edge meets the ray's height: from (0,4) to (2,0) with the hole point
                // at (5,2), x is 0 + (-2) * 2 / (-4) = 1. Among the hits not beyond the hole
                // point, the largest x is the nearest edge.
                const double x = n.x + (hy - n.y) * (nx.x - n.x) / (nx.y - n.y);
                if (x <= hx && x > qx) {
                    qx = x;
                    m = n.x < nx.x ? p : n.next;
                    if (x == hx) return m;  // the hole touches the edge
                }
            }
            p = n.next;
        } while (p != outer);
        if (m == kNone) return kNone;

        const std::size_t stop = m;
        // The triangle is built on the edge end found first, so its position is saved before m
        // moves to better nodes.
        const double mx = nodes_[m].x, my = nodes_[m].y;
        double best_tan = std::numeric_limits<double>::infinity();
        p = m;
        do {
            if (!spend()) return m;
            const Node& n = nodes_[p];
            if (hx >= n.x && n.x >= mx && hx != n.x &&
                in_triangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, n.x, n.y)) {
                // The node with the smallest angle to the ray wins: seen from (5,2), (3,3) gives
                // 0.5 and beats (4,3) with 1. On equal angles the larger x is nearer, and between
                // nodes in the same place sector_contains decides.
                const double tan = std::abs(hy - n.y) / (hx - n.x);
                if (locally_inside(p, hole) &&
                    (tan < best_tan ||
                     (tan == best_tan && (n.x > nodes_[m].x || (n.x == nodes_[m].x && sector_contains(m, p)))))) {
                    m = p;
                    best_tan = tan;
                }
            }
            p = n.next;
        } while (p != stop);
        return m;
    }

    // Whether the corner at p lies within the corner at m (same position).
    bool sector_contains(std::size_t m, std::size_t p) const noexcept {
        return cross(nodes_[nodes_[m].prev], nodes_[m], nodes_[nodes_[p].prev]) > 0 &&
               cross(nodes_[nodes_[p].next], nodes_[m], nodes_[nodes_[m].next]) > 0;
    }

    // A view only, so the caller's points must outlive the Clipper.
    std::span<const Point> points_;
    std::uint64_t budget_;
    double min_x_ = 0, min_y_ = 0, inv_size_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> out_;
};

}  // namespace

// Returns three indices per triangle. The result is empty when the input is refused or the outer
// ring encloses no area.
std::vector<std::uint32_t> triangulate(std::span<const Point> points, std::span<const std::size_t> hole_starts,
                                       const Options& options) {
    const std::size_t n = points.size();
    // Nodes and results store indices in 32 bits.
    if (n < 3 || n > std::numeric_limits<std::uint32_t>::max()) return {};
    for (const Point& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    std::size_t prev = 0;
    for (std::size_t s : hole_starts) {
        // Starts must rise strictly from above 0 to below n, so no ring is empty, as link_ring
        // requires. With 8 points, {4} gives an outer ring 0 to 3 and a hole 4 to 7, while {0},
        // {4, 4} and {8} are refused.
        if (s <= prev || s >= n) return {};
        prev = s;
    }

    Clipper clipper(points, options);
    const std::size_t outer_end = hole_starts.empty() ? n : hole_starts.front();
    // Opposite windings keep the polygon's inside to the left of every edge, so a bridged ring
    // still has one consistent winding.
    std::size_t outer = clipper.link_ring(0, outer_end, true);
    if (outer == kNone) return {};
    std::vector<std::size_t> holes;
    for (std::size_t h = 0; h < hole_starts.size(); ++h) {
        const std::size_t end = h + 1 < hole_starts.size() ? hole_starts[h + 1] : n;
        std::size_t ring = clipper.link_ring(hole_starts[h], end, false);
        // A hole without area is left out, and the rest of the polygon is still triangulated.
        if (ring != kNone) holes.push_back(ring);
    }
    if (!holes.empty()) outer = clipper.eliminate_holes(outer, holes);
    clipper.clip(outer, 0, 0);
    // Without this option, a run that exhausts its budget returns the triangles found up to then.
    if (options.whole_or_nothing && clipper.exhausted()) return {};
    return clipper.take();
}

std::vector<std::uint32_t> triangulate_rings(std::span<const Point> outer,
                                             std::span<const std::vector<Point>> holes, const Options& options) {
    // The returned indices count through the outer points first and then the holes in order: with
    // 4 outer points and two holes of 3, the holes begin at 4 and 7.
    std::vector<Point> all(outer.begin(), outer.end());
    std::vector<std::size_t> starts;
    for (const auto& h : holes) {
        // An empty hole would repeat a start or put one at the end, and triangulate would refuse
        // the whole input.
        if (h.empty()) continue;
        starts.push_back(all.size());
        all.insert(all.end(), h.begin(), h.end());
    }
    if (outer.empty()) return {};
    return triangulate(all, starts, options);
}

// Positive for a counter-clockwise ring, using the same sum as link_ring: (0,0), (4,0), (0,3) sums
// to 12 and gives 6. The closing edge is implied, so the first point need not be repeated.
double signed_area(std::span<const Point> ring) noexcept {
    if (ring.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        sum += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
    }
    return sum / 2;
}

}  // namespace support::triangulate
