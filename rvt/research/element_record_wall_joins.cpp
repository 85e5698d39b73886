// Butt and tee joins of straight wall ends.

#include "rvt/research/element_record_wall_joins.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace rvt::research::element_record_wall_joins {

namespace {

// Works out, for both ends of straight walls, which neighbour an end meets and how far the body or
// its layers run past the end point; positive values go beyond the point, negative ones stop
// short. butt_joins looks for wall ends that coincide in plan and overlap in height, hands a lone
// partner to the one-sided or joined-entry rules, and tries tee when there is no partner.
// Perpendicular joins use plain offsets from the partner's centre line, while oblique ones
// intersect layer faces with edge lines in edge_reaches. An empty slot means that no join was
// settled for that end.
constexpr double kSame = 1e-6;
constexpr double kParallel = 0.7071067811865476;  // within 45 degrees

Point2 sub(Point2 a, Point2 b) { return {a[0] - b[0], a[1] - b[1]}; }
Point2 add(Point2 a, Point2 b) { return {a[0] + b[0], a[1] + b[1]}; }
Point2 scale(Point2 a, double s) { return {a[0] * s, a[1] * s}; }
double dot(Point2 a, Point2 b) { return a[0] * b[0] + a[1] * b[1]; }
double cross(Point2 a, Point2 b) { return a[0] * b[1] - a[1] * b[0]; }
double length(Point2 a) { return std::hypot(a[0], a[1]); }

// The shared height must exceed kSame, so a wall standing exactly on top of another does not count
// as meeting it.
bool overlap_vertically(const WallLine& a, const WallLine& b) {
    return std::fmin(a.top, b.top) - std::fmax(a.base, b.base) > kSame;
}

// Divides by the length, so it relies on butt_joins having dropped lines of 1e-9 or shorter.
Point2 unit_of(const WallLine& l) {
    const Point2 v = sub(l.end, l.start);
    return scale(v, 1 / length(v));
}

// Widths are left out on purpose of the comparison: two walls match when their function sequences
// agree, even if the layers differ in thickness.
std::vector<std::uint32_t> functions(const std::vector<Layer>& layers, bool reversed) {
    std::vector<std::uint32_t> f;
    for (const auto& l : layers) f.push_back(l.second);
    if (reversed) std::reverse(f.begin(), f.end());
    return f;
}

// A run has at least two values, each one more than the last: {7, 8, 9} passes, {7, 9} and {7} do
// not. The cast lets the step wrap, so 0 may follow 4294967295. A missing list is no run.
bool is_run(const std::vector<std::uint32_t>* values) {
    if (!values || values->size() < 2) return false;
    for (std::size_t i = 1; i < values->size(); ++i)
        if ((*values)[i] != static_cast<std::uint32_t>((*values)[i - 1] + 1)) return false;
    return true;
}

const std::vector<std::uint32_t>* joined_list(const JoinedEntries& entries, std::uint32_t wall, std::uint32_t other) {
    const auto w = entries.find(wall);
    if (w == entries.end()) return nullptr;
    const auto o = w->second.find(other);
    return o == w->second.end() ? nullptr : &o->second;
}

bool listed(const Partners& partners, std::uint32_t wall, std::uint32_t other) {
    const auto it = partners.find(wall);
    return it != partners.end() && it->second.contains(other);
}

struct End {
    Point2 point, inward;
};

// Settles perpendicular corners where exactly one of the two lists, self's entry for q or q's for
// self, is a run. If it is self's, self stops at the near face of q, so a q 0.5 thick gives -0.25;
// if it is q's, self ends on the end point with reach 0. Layered walls get the same value for
// every layer.
std::optional<ButtJoin> joined_entry_rule(const WallLine& self, const WallLine& q, double c, const JoinedEntries* entries) {
    if (c > kSame || !entries) return std::nullopt;
    const bool a = is_run(joined_list(*entries, self.id, q.id));
    const bool b = is_run(joined_list(*entries, q.id, self.id));
    if (a == b) return std::nullopt;
    const double reach = a ? -q.thickness / 2 : 0.0;
    ButtJoin j{q.id, false, reach, {}, {}};
    if (self.layers.size() >= 2) j.layer_reaches = std::vector<double>(self.layers.size(), reach);
    return j;
}

Point2 far_point(const WallLine& q, Point2 p) { return length(sub(q.start, p)) <= kSame ? q.end : q.start; }

bool same_height(const WallLine& a, const WallLine& b) {
    return std::abs(a.base - b.base) <= 0.001 && std::abs(a.top - b.top) <= 0.001;
}

// Self ends on faces of q that run at a slant to it. When the layers cannot be paired, the join
// still names q and its through state but carries no reaches.
ButtJoin one_sided_oblique(const WallLine& self, const WallLine& q, End e, bool through) {
    ButtJoin j{q.id, through, {}, {}, {}};
    const Point2 v = sub(far_point(q, e.point), e.point);
    const double lv = length(v);
    if (!std::isfinite(lv) || lv <= 1e-9) return j;
    const Point2 w = scale(v, 1 / lv);
    Point2 p{w[1], -w[0]};
    // Turned away from self's body, p makes bounds[0] the far face of q and the last bound the
    // near face.
    if (dot(p, e.inward) > 0) p = scale(p, -1);
    const auto [bounds, ordered] = boundaries_from(q, p);
    const std::size_t n = self.layers.size();
    std::vector<EdgeLine> edges;
    auto edge_at = [&](std::size_t x) { return EdgeLine{add(e.point, scale(p, bounds[x])), w}; };
    if (n == 1) {
        if (q.layers.size() == 1) edges.push_back(edge_at(through ? 0 : 1));
    } else if (n >= 2) {
        // True when q runs off toward self's exterior side. Self's exterior is then inside the
        // corner, so its layers are read backwards to compare both walls from the outside of the
        // corner inwards.
        const bool reversed = dot(w, self.exterior) >= 0;
        if (q.layers.size() == n && same_height(self, q) && functions(self.layers, reversed) == functions(ordered, false)) {
            // q has n + 1 boundaries for n layers. A through wall takes the first n, starting at
            // the far face; a butting wall skips that one and ends with the near face.
            const std::size_t s = through ? 0 : 1;
            for (std::size_t k = 0; k < n; ++k) edges.push_back(edge_at(s + k));
            // edge_reaches pairs edges with layers by index, so the order must return to exterior
            // first.
            if (reversed) std::reverse(edges.begin(), edges.end());
        }
    }
    if (!edges.empty()) j.layer_edge_reaches = edge_reaches(self, edges, e.point, e.inward);
    return j;
}

// The right-angle counterpart of one_sided_oblique, where each layer needs a single number. For a
// q 0.5 thick with layers 0.1, 0.3 and 0.1, the boundaries are 0.25, 0.15, -0.15 and -0.25; a
// through wall takes the first three, a butting one the last three.
ButtJoin one_sided_perpendicular(const WallLine& self, const WallLine& q, End e, bool through, std::uint8_t end_flag) {
    ButtJoin j{q.id, through, {}, {}, {}};
    const double h = q.thickness / 2;
    const std::size_t n = self.layers.size();
    if (n == 1) {
        if (q.layers.size() == 1) j.reach = through ? h : -h;
        return j;
    }
    if (n == 0 || n != q.layers.size() || !same_height(self, q)) return j;
    // Positive when q's exterior face lies beyond the end point, as seen from self's body.
    const double sign = dot(e.inward, q.exterior) <= 0 ? 1 : -1;
    std::vector<double> bounds{sign * h};
    double run = 0;
    for (const auto& l : q.layers) {
        run += l.first;
        bounds.push_back(sign * (h - run));
    }
    const double g = dot(self.exterior, sub(far_point(q, e.point), e.point));
    if (functions(self.layers, g > 0) != functions(q.layers, sign < 0)) return j;
    // With a negative sign the bounds were built from the near face up; sorting puts the far face
    // first in both cases.
    std::sort(bounds.begin(), bounds.end(), [](double a, double b) { return std::strong_order(a, b) > 0; });
    std::vector<double> taken(bounds.begin() + (through ? 0 : 1), bounds.begin() + (through ? 0 : 1) + static_cast<std::ptrdiff_t>(n));
    if (g > 0) std::reverse(taken.begin(), taken.end());
    // A flagged butting end is squared off: once one layer stops at q's near face, all of them do.
    if (!through && end_flag != 0 && std::any_of(taken.begin(), taken.end(), [&](double v) { return std::abs(h + v) <= kSame; }))
        std::fill(taken.begin(), taken.end(), -h);
    j.layer_reaches = std::move(taken);
    return j;
}

// Finds the one wall whose side this end lands on, away from that wall's own ends. Each layer of
// self then passes the layers of that wall with a higher function number and stops at the first
// whose number is equal or lower.
std::optional<ButtJoin> tee(const WallLine& self, const std::vector<const WallLine*>& usable, End e) {
    const WallLine* found = nullptr;
    for (const auto* r : usable) {
        if (r->id == self.id || !overlap_vertically(self, *r)) continue;
        const Point2 ur = unit_of(*r);
        const double s2 = std::max(1 - dot(ur, e.inward) * dot(ur, e.inward), 0.0);
        if (s2 == 0) continue;
        const Point2 rel = sub(e.point, r->start);
        const double a = dot(ur, rel);
        // Half of self's footprint measured along r, which grows as the angle sharpens: a wall 0.4
        // thick needs 0.2 at a right angle and about 0.283 at 45 degrees. The whole footprint must
        // fit between r's ends.
        const double margin = (self.thickness / 2) / std::sqrt(s2) - kSame;
        if (!(std::abs(cross(rel, ur)) <= kSame) || !(margin < a && a < length(sub(r->end, r->start)) - margin)) continue;
        if (found) return std::nullopt;  // two tee partners
        found = r;
    }
    if (!found) return std::nullopt;
    const WallLine& r = *found;
    const Point2 ur = unit_of(r);
    const double c = std::abs(dot(ur, e.inward));
    if (c > kParallel || self.layers.empty() || r.layers.empty()) return std::nullopt;
    if (c > kSame) {
        Point2 p{ur[1], -ur[0]};
        if (dot(p, e.inward) < 0) p = scale(p, -1);
        const auto [bounds, ordered] = boundaries_from(r, p);
        std::vector<EdgeLine> edges;
        for (const auto& layer : self.layers) {
            // x counts the layers of r passed from the near face. It can reach ordered.size(),
            // which is still valid because bounds has one entry more. A single-layer wall stays at
            // the near face.
            std::size_t x = 0;
            if (self.layers.size() > 1)
                while (x < ordered.size() && ordered[x].second > layer.second) ++x;
            edges.push_back({add(e.point, scale(p, bounds[x])), ur});
        }
        auto reaches = edge_reaches(self, edges, e.point, e.inward);
        if (!reaches) return std::nullopt;
        return ButtJoin{r.id, false, {}, {}, std::move(reaches)};
    }
    const double h = r.thickness / 2;
    if (self.layers.size() == 1) return ButtJoin{r.id, false, -h, {}, {}};
    const bool toward_exterior = dot(e.inward, r.exterior) > 0;
    std::vector<Layer> facing = r.layers;
    // Puts the layer of r nearest to self first, so that passed grows from the near face inwards.
    if (!toward_exterior) std::reverse(facing.begin(), facing.end());
    std::vector<double> reaches;
    double offset = 0;
    for (const auto& [width, function] : self.layers) {
        double passed = 0;
        for (const auto& l : facing) {
            if (l.second <= function) break;
            passed += l.first;
        }
        double reach = passed - h;
        // A layer lying wholly within self's core reaches at least to r's core face. With r 0.5
        // thick and 0.15 of non-core on that side, a reach of -0.25 is raised to -0.1.
        if (self.core_offsets && r.core_offsets && offset >= self.core_offsets->first - kSame &&
            offset + width <= self.thickness - self.core_offsets->second + kSame) {
            const double q = toward_exterior ? r.core_offsets->first : r.core_offsets->second;
            reach = std::max(reach, q - h);
        }
        reaches.push_back(reach);
        offset += width;
    }
    return ButtJoin{r.id, false, {}, std::move(reaches), {}};
}

}  // namespace

std::pair<std::vector<double>, std::vector<Layer>> boundaries_from(const WallLine& line, Point2 direction) {
    std::vector<Layer> layers = line.layers;
    if (!(dot(direction, line.exterior) > 0)) std::reverse(layers.begin(), layers.end());
    std::vector<double> bounds{line.thickness / 2};
    double run = 0;
    for (const auto& l : layers) {
        run += l.first;
        bounds.push_back(line.thickness / 2 - run);
    }
    return {std::move(bounds), std::move(layers)};
}

// Needs one edge per layer, exterior first. Each pair holds the reach along the layer's exterior
// side, then its interior side. One edge parallel to the wall, or one non-finite result, voids the
// whole answer.
std::optional<std::vector<std::pair<double, double>>> edge_reaches(const WallLine& line, const std::vector<EdgeLine>& edges,
                                                                   Point2 point, Point2 d) {
    if (edges.size() != line.layers.size()) return std::nullopt;
    std::vector<std::pair<double, double>> out;
    double s = line.thickness / 2;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto& [E, dir] = edges[i];
        const double den = d[0] * dir[1] - d[1] * dir[0];
        if (std::abs(den) < 1e-12) return std::nullopt;
        auto meet = [&](double offset) {
            const Point2 q = add(point, scale(line.exterior, offset));
            // Solves for the distance along d, which points into the wall, and negates it so that
            // reaching past the end point is positive.
            return -((E[0] - q[0]) * dir[1] - (E[1] - q[1]) * dir[0]) / den;
        };
        const double t1 = meet(s);
        s -= line.layers[i].first;
        const double t2 = meet(s);
        if (!std::isfinite(t1) || !std::isfinite(t2)) return std::nullopt;
        out.emplace_back(t1, t2);
    }
    return out;
}

Joins butt_joins(const std::vector<WallLine>& lines, const Partners* partners, const JoinedEntries* joined_entries) {
    std::vector<const WallLine*> usable;
    for (const auto& l : lines) {
        const double L = length(sub(l.end, l.start));
        if (std::isfinite(L) && L > 1e-9) usable.push_back(&l);
    }
    std::vector<std::pair<Point2, std::size_t>> ends;
    for (std::size_t i = 0; i < usable.size(); ++i) {
        ends.emplace_back(usable[i]->start, i);
        ends.emplace_back(usable[i]->end, i);
    }
    // The lower_bound below must use this same ordering on x to be valid.
    std::stable_sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return std::strong_order(a.first[0], b.first[0]) < 0; });

    Joins out;
    for (std::size_t i = 0; i < usable.size(); ++i) {
        const WallLine& self = *usable[i];
        const Point2 u = unit_of(self);
        std::array<std::optional<ButtJoin>, 2> slots;
        for (std::size_t k = 0; k < 2; ++k) {
            const End e{k == 0 ? self.start : self.end, k == 0 ? u : scale(u, -1)};
            const double lo = e.point[0] - kSame, hi = e.point[0] + kSame;
            auto it = std::lower_bound(ends.begin(), ends.end(), lo,
                                       [](const auto& entry, double x) { return std::strong_order(entry.first[0], x) < 0; });
            // A set, because a very short neighbour can match with both of its ends and must still
            // count as one.
            std::set<std::size_t> found;
            for (; it != ends.end() && !(it->first[0] > hi); ++it)
                if (it->second != i && std::abs(it->first[1] - e.point[1]) <= kSame && overlap_vertically(self, *usable[it->second]))
                    found.insert(it->second);
            if (found.empty()) {
                slots[k] = tee(self, usable, e);
                continue;
            }
            // With several partners the slot stays empty; tee is not tried either.
            if (found.size() > 1) continue;
            const WallLine& q = *usable[*found.begin()];
            const double c = std::abs(dot(u, unit_of(q)));
            if (c > kParallel) continue;
            if (partners) {
                const bool a = listed(*partners, self.id, q.id), b = listed(*partners, q.id, self.id);
                // Only a one-way listing decides: the wall that lists the other runs through.
                // Mutual or absent listings fall to joined_entry_rule.
                if (a != b) {
                    slots[k] = c > kSame ? one_sided_oblique(self, q, e, a) : one_sided_perpendicular(self, q, e, a, self.end_flags[k]);
                    continue;
                }
            }
            slots[k] = joined_entry_rule(self, q, c, joined_entries);
        }
        if (slots[0] || slots[1]) out.insert_or_assign(self.id, std::move(slots));
    }
    return out;
}

std::optional<std::pair<double, double>> agreement(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    // fmin and fmax skip NaN, so the first real number replaces the seed. If all values are NaN,
    // the negated test below still rejects them.
    double lo = NAN, hi = NAN;
    for (const double v : values) {
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    }
    if (!(hi - lo <= 0.001)) return std::nullopt;
    return std::pair{lo, hi};
}

}  // namespace rvt::research::element_record_wall_joins
