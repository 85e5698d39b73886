// Trims of walls built from element record boxes: each elongated box is a
// plan segment, and an end is cut back to where it butts into a
// perpendicular segment that its record references.

#include <algorithm>
#include <cmath>

#include "rvt/research/element_record_wall_joins.hpp"

namespace rvt::research::element_record_wall_joins {

namespace {

// Turns elongated record boxes into axis-aligned plan segments and finds how much to cut from both
// ends of each. The Solver constructor builds the segments and the reference table, candidates
// picks the perpendicular segments at an end, and trim_at reduces them to one half thickness.
// join_trims runs this over all segments and keeps those with a settled trim at both ends and some
// length left.
constexpr double kSame = 1e-6;

bool overlap(const TrimSegment& a, const TrimSegment& b) { return std::fmin(a.top, b.top) - std::fmax(a.base, b.base) > kSame; }

// Half the common thickness of the segments, or none when they differ.
std::optional<double> common_half(const std::vector<const TrimSegment*>& segments) {
    for (const auto* s : segments)
        if (!(std::abs(s->thickness - segments.front()->thickness) <= kSame)) return std::nullopt;
    // Reads front(), so callers check for an empty list first.
    return segments.front()->thickness / 2;
}

}  // namespace

Solver::Solver(const std::vector<partition_element_records::PartitionElementRecord>& records) {
    std::set<std::uint32_t> ids;
    for (const auto& r : records) ids.insert(r.element_id);
    for (const auto& r : records) {
        const double dx = r.upper_corner[0] - r.lower_corner[0], dy = r.upper_corner[1] - r.lower_corner[1];
        // Square, flat or non-finite boxes give no segment, as they have no clear long axis. A box
        // 10 by 0.4 becomes a segment along x, 0.4 thick.
        if (std::isfinite(dx) && std::isfinite(dy) && std::abs(dx - dy) > kSame && std::min(dx, dy) > 0) {
            TrimSegment s;
            s.axis = dy > dx ? 1 : 0;
            s.thickness = std::min(dx, dy);
            s.centre = s.axis == 0 ? (r.lower_corner[1] + r.upper_corner[1]) / 2 : (r.lower_corner[0] + r.upper_corner[0]) / 2;
            s.start = r.lower_corner[s.axis];
            s.end = r.upper_corner[s.axis];
            s.base = r.lower_corner[2];
            s.top = r.upper_corner[2];
            s.wall = r.element_id;
            // Stores the index about to be filled, so it must come before the push_back. One wall
            // may own several segments.
            by_wall_[s.wall].push_back(segments_.size());
            segments_.push_back(s);
        }
        std::set<std::uint32_t> refs;
        for (const auto ref : r.references)
            if (ref < (std::uint64_t{1} << 32) && ref != r.element_id && ids.contains(static_cast<std::uint32_t>(ref)))
                refs.insert(static_cast<std::uint32_t>(ref));
        // Runs even for records without a segment; a later record with the same id replaces the
        // earlier references.
        refs_.insert_or_assign(r.element_id, std::move(refs));
    }
}

// Follows references one way, from the segment's wall to others. A match is perpendicular, has its
// centre line at `at`, spans the segment's centre line and overlaps it in height. `excluded`
// matters only when strict is set.
std::vector<std::size_t> Solver::candidates(std::size_t segment, bool strict, double at, double excluded) const {
    const TrimSegment& s = segments_[segment];
    std::vector<std::size_t> indices;
    if (const auto r = refs_.find(s.wall); r != refs_.end())
        for (const auto id : r->second)
            if (const auto w = by_wall_.find(id); w != by_wall_.end()) indices.insert(indices.end(), w->second.begin(), w->second.end());
    std::sort(indices.begin(), indices.end());
    std::vector<std::size_t> out;
    for (const auto i : indices) {
        const TrimSegment& q = segments_[i];
        if (q.wall == s.wall || q.axis == s.axis || !(std::abs(q.centre - at) <= kSame)) continue;
        if (strict && !(std::abs(q.centre - excluded) > kSame)) continue;
        if (!(q.start - kSame <= s.centre && s.centre <= q.end + kSame) || !overlap(q, s)) continue;
        out.push_back(i);
    }
    return out;
}

// Zero means nothing to cut; an empty result means the butted segments differ in thickness, so no
// single trim fits.
std::optional<double> Solver::trim_at(std::size_t segment, double at) const {
    const TrimSegment& s = segments_[segment];
    const auto first = candidates(segment, false, at, 0);
    if (first.empty()) return 0.0;
    auto margin = [&](std::size_t r, double x) {
        std::vector<const TrimSegment*> list;
        // Leaves out segments on s's own centre line, so that s does not shorten the wall it butts
        // into at a corner.
        for (const auto i : candidates(r, true, x, s.centre)) list.push_back(&segments_[i]);
        if (list.empty()) return 0.0;
        return common_half(list).value_or(0.0);
    };
    std::vector<const TrimSegment*> remaining;
    for (const auto i : first) {
        const TrimSegment& r = segments_[i];
        // r counts only if s meets the part left after r's own ends are cut. If a wall 0.4 thick
        // cuts r at 0, r begins at 0.2 and an s centred at 0.1 is dropped.
        if (r.start + margin(i, r.start) - kSame <= s.centre && s.centre <= r.end - margin(i, r.end) + kSame) remaining.push_back(&r);
    }
    if (remaining.empty()) return 0.0;
    return common_half(remaining);
}

std::map<std::uint32_t, JoinTrim> join_trims(const std::vector<partition_element_records::PartitionElementRecord>& records) {
    std::map<std::uint32_t, JoinTrim> out;
    const Solver solver(records);
    for (std::size_t i = 0; i < solver.segments().size(); ++i) {
        const TrimSegment& s = solver.segments()[i];
        const auto a = solver.trim_at(i, s.start), b = solver.trim_at(i, s.end);
        // Trims of 0.1 and 0.2 on a segment from 0 to 10 leave 9.7, so it is kept. Zero trims are
        // recorded too, and a later segment of the same wall replaces an earlier one.
        if (a && b && (s.end - *b) - (s.start + *a) > kSame) out.insert_or_assign(s.wall, JoinTrim{s.axis, s.thickness, *a, *b});
    }
    return out;
}

}  // namespace rvt::research::element_record_wall_joins
