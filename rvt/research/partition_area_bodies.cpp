/*
 * Works out a body for each Area: an outline with holes, a base elevation and a height up to the
 * next storey. Boundary line records are first sorted into groups by Level and scheme, and each
 * needed group is arranged into faces once. An Area's point then picks a face, which is weighed
 * against the region the plan topology gives, if there is one. Each Area ends either with a body
 * or with a refusal code, and doubt about the lines leads to a refusal rather than a guess. Some
 * failures, such as a declared line that was not met, refuse the whole run.
 */
#include "rvt/research/partition_area_bodies.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "rvt/reader.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_area_bodies {

namespace {

using partition_area_boundaries::inside_ring;
using partition_area_boundaries::Ring;

constexpr std::int64_t kAreaBoundaryLines = -2000079;
// Height tolerance in feet, used for the flatness of a line, for a line against its Level and for
// telling two Levels apart.
constexpr double kFlat = 0.001;
// A line counts as running along an axis only when its extent on that axis is greater than this.
constexpr double kAxis = 1e-5;
constexpr double kMaxCoordinate = 1e7;
constexpr double kNear = 0.01;
constexpr std::string_view kNoSingleRegion = "point_in_no_single_region";
constexpr std::string_view kNotReadable = "boundary_lines_not_readable";

// Keeps the height of a line that could not be placed, so that line_group can refuse the groups at
// that height. A height that is not finite could belong to any group, so it is flagged and
// area_bodies_from refuses the whole run.
void stray_height(BoundaryLines& out, double z) {
    if (std::isfinite(z)) out.heights.push_back(z);
    else out.missing_height = true;
}

// Gives the one id that is in both sets. No match and two matches both give nothing, so an
// ambiguous Level or scheme is treated like a missing one.
std::optional<std::uint32_t> only(const std::set<std::uint32_t>& named, const std::set<std::uint32_t>& of) {
    std::optional<std::uint32_t> found;
    for (const auto id : named)
        if (of.contains(id)) {
            if (found) return std::nullopt;
            found = id;
        }
    return found;
}

// fmin and fmax pass over a NaN.
std::array<double, 4> box_ignoring_nan(double x0, double y0, double x1, double y1) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {std::fmin(std::fmin(inf, x0), x1), std::fmin(std::fmin(inf, y0), y1), std::fmax(std::fmax(-inf, x0), x1),
            std::fmax(std::fmax(-inf, y0), y1)};
}

// The sign follows the winding: the unit square (0,0), (1,0), (1,1), (0,1) gives +1, and the
// reverse order gives -1. Holes wound against their outline therefore subtract when the areas are
// summed.
double shoelace(std::span<const Point> loop) {
    double twice = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Point& p = loop[i];
        const Point& q = loop[(i + 1) % loop.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2;
}

double perimeter(std::span<const Point> loop) {
    double sum = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Point& p = loop[i];
        const Point& q = loop[(i + 1) % loop.size()];
        sum += std::hypot(q.x - p.x, q.y - p.y);
    }
    return sum;
}

double distance_to_edge(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // An edge of no length is measured as a point, which avoids dividing by zero.
    if (!(len2 > 0)) return std::hypot(p.x - a.x, p.y - a.y);
    // The clamp holds the nearest point between a and b, so a point beyond an end is measured to
    // that end and not to the endless line.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Tests one direction only, the vertices of a against the edges of b. An empty a passes, which is
// why same_outline rejects empty loops first.
bool vertices_near(std::span<const Point> a, std::span<const Point> b) {
    for (const Point& p : a) {
        bool near = false;
        for (std::size_t i = 0; i < b.size() && !near; ++i) near = distance_to_edge(p, b[i], b[(i + 1) % b.size()]) <= 1e-4;
        if (!near) return false;
    }
    return true;
}

bool has_arc(const AreaRegion& r) {
    auto any = [](const std::vector<std::optional<Point>>& arcs) {
        return std::any_of(arcs.begin(), arcs.end(), [](const auto& a) { return a.has_value(); });
    };
    return any(r.outline_arcs) || std::any_of(r.hole_arcs.begin(), r.hole_arcs.end(), any);
}

// Whether the plan topology's region is the face the lines give: no arc,
// the same holes, the same area within the perimeter's tolerance and the
// same loops.
bool regions_agree(const AreaRegion& r, const AreaFace& f) {
    if (has_arc(r) || r.holes.size() != f.holes.size()) return false;
    double region_area = shoelace(r.outline);
    for (const auto& h : r.holes) region_area += shoelace(h);
    double line_area = shoelace(f.outline);
    double length = perimeter(f.outline);
    for (const auto& h : f.holes) {
        line_area += shoelace(h);
        length += perimeter(h);
    }
    const double m = std::max({std::abs(region_area), std::abs(line_area), 1.0});
    // The tolerance grows with the boundary length and the area. For a 10 by 10 square without
    // holes it is 40 * 0.0001 + 100 * 0.000001 = 0.0041. The areas are compared with their signs,
    // so loops wound in opposite directions do not agree.
    if (!(std::abs(region_area - line_area) <= length * 0.0001 + m * 0.000001)) return false;
    if (!same_outline(r.outline, f.outline)) return false;
    // Each hole from the lines can be matched once, so two holes of the region cannot both pair
    // with the same one.
    std::vector<bool> taken(f.holes.size(), false);
    for (const auto& hole : r.holes) {
        bool found = false;
        for (std::size_t k = 0; k < f.holes.size() && !found; ++k)
            if (!taken[k] && same_outline(hole, f.holes[k])) taken[k] = found = true;
        if (!found) return false;
    }
    return true;
}

AreaFace face_of_region(const AreaRegion& r) { return AreaFace{r.outline, r.outline_arcs, r.holes, r.hole_arcs, r.line_ids, false}; }

// The data objects of a stream, for the points of the wide layout: the tag
// is the object's first payload word, 16 bytes after its start, whose low
// half is the class tag.
std::vector<DataObject> data_objects_of(RevitFile& file, std::string_view stream) {
    std::vector<DataObject> out;
    const auto objects = partition_data_objects::memoised_partition_data_objects(file, stream);
    if (!objects || !*objects) return out;
    out.reserve((*objects)->size());
    for (const auto& [start, o] : **objects) out.push_back({start, o.end, o.id, o.head});
    return out;
}

}  // namespace

// Sorts the records into usable lines and reasons for doubt. A line is usable when it is flat,
// placed, outside a container, in the main model or a primary option, and names exactly one Level
// and one scheme. What fails this still leaves a trace, so that line_group can refuse the groups
// it may belong to.
BoundaryLines boundary_lines_from(std::span<const PartitionElementRecord> records, const LineReading& reading) {
    BoundaryLines out;
    for (const auto& r : records) {
        // Noted before any test, so a line that was met and rejected can be told apart from one
        // that was not met at all.
        out.seen.insert(r.element_id);
        std::set<std::uint32_t> named;
        for (const auto v : r.references)
            if (v <= 0xFFFFFFFFull) named.insert(static_cast<std::uint32_t>(v));
        const auto level = only(named, reading.level_ids);
        const auto scheme = only(named, reading.scheme_ids);
        const bool names_one = level && scheme;
        // A record in a design option counts only when the options were read and its option is not
        // a non-primary one. If they were not read, it is handled like a non-primary line.
        const bool main = !r.design_option || (reading.options_read && !reading.options.is_non_primary(*r.design_option));
        const double z0 = r.lower_corner[2];
        if (!main) {
            // When the pair is known, only that group is marked. Otherwise the height is all there
            // is to go by.
            if (names_one) out.non_primary_groups.insert({*level, *scheme});
            else stray_height(out, z0);
            continue;
        }
        bool finite = true;
        for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(r.lower_corner[k]) && std::isfinite(r.upper_corner[k]);
        const bool usable = finite && std::abs(r.upper_corner[2] - z0) <= kFlat &&
                            r.placement_kind == partition_element_records::kPlacedInstance &&
                            r.container_reference == partition_element_records::kNoContainer && names_one;
        if (!usable) {
            stray_height(out, z0);
            continue;
        }
        LineRecord line{r.lower_corner[0], r.lower_corner[1], r.upper_corner[0], r.upper_corner[1], z0, *level, *scheme, named};
        const auto it = out.lines.find(r.element_id);
        // The first copy of an element is the one stored, and it enters its group once, however
        // many copies follow.
        if (it == out.lines.end()) {
            out.groups[{*level, *scheme}].push_back(r.element_id);
            if (reading.keep_sources) out.sources[r.element_id] = {r.stream, r.offset};
            out.lines.emplace(r.element_id, std::move(line));
            continue;
        }
        if (it->second == line) continue;
        out.differing.insert(r.element_id);
        // Copies that agree on Level, scheme and height differ only in plan or in the ids they
        // name, so the line still belongs to a known group. With bases 10.0 and 10.0005 it is only
        // differing. With 10.0 and 13.0 it is also conflicting, and both heights count as stray.
        if (it->second.level == line.level && it->second.scheme == line.scheme && std::abs(it->second.base - line.base) <= kFlat)
            continue;
        out.heights.push_back(it->second.base);
        out.heights.push_back(line.base);
        out.conflicting.insert(r.element_id);
    }
    return out;
}

namespace {

// The table of the line records of the file's partitions.
BoundaryLines boundary_lines(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& declared,
                             const LineReading& reading) {
    std::vector<PartitionElementRecord> records;
    // The subtraction is unsigned, so this one test covers 2008 to 2023: 2023 gives 15, 2024 gives
    // 16, and 2007 wraps to a huge number. area_bodies makes the same split when it picks the
    // point layout.
    if (release - 2008u < 16) {
        for (auto& r : partition_element_records_2023::scan_records_into(file, release, nullptr))
            if (r.category == kAreaBoundaryLines) records.push_back(std::move(r));
    } else {
        const std::int64_t wanted[] = {kAreaBoundaryLines};
        // A failed scan leaves the records empty. The table then has no lines, and the run is
        // refused later on.
        if (auto scanned = partition_element_records::scan_category_records_multi(file, release, wanted, declared))
            records = std::move(*scanned);
    }
    return boundary_lines_from(records, reading);
}

}  // namespace

// Tells whether the outline's bounding box comes within kNear of the box of a line that could not
// be arranged. Such a line might cut the face, so face_at reports the lines as not readable. Boxes
// are stored as min x, min y, max x, max y.
bool GroupArrangement::blocks(std::span<const Point> outline) const {
    if (outline.empty() || off_axis_boxes.empty()) return false;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double left = inf, bottom = inf, right = -inf, top = -inf;
    for (const auto& p : outline) {
        left = std::fmin(left, p.x);
        right = std::fmax(right, p.x);
        bottom = std::fmin(bottom, p.y);
        top = std::fmax(top, p.y);
    }
    for (const auto& b : off_axis_boxes)
        if (b[0] <= right + kNear && b[2] >= left - kNear && b[1] <= top + kNear && b[3] >= bottom - kNear) return true;
    return false;
}

// Gathers the lines of one Level and scheme at the Level's elevation. Signs of an unplaced or
// misplaced line are checked before geometry is built, because a missing line could merge two
// faces into one without notice.
Group line_group(const BoundaryLines& lines, GroupKey key, double elevation) {
    const Group unreadable;
    // A line of unknown group lies at this height and might belong here.
    for (const double h : lines.heights)
        if (std::abs(h - elevation) <= kFlat) return unreadable;
    if (lines.non_primary_groups.contains(key)) return unreadable;
    const auto members = lines.groups.find(key);
    if (members == lines.groups.end()) return unreadable;

    std::vector<partition_area_boundaries::Segment> segments;
    std::vector<const LineRecord*> segment_lines;
    partition_area_boundaries::Joins joins;
    std::set<std::uint32_t> off_axis;
    GroupArrangement out;
    bool marked = false;
    for (const auto id : members->second) {
        const auto it = lines.lines.find(id);
        if (it == lines.lines.end() || lines.conflicting.contains(id) || std::abs(it->second.base - elevation) > kFlat)
            return unreadable;
        // The loop goes on after a differing line, because a later member may still make the group
        // unreadable, and that outcome takes precedence over CopiesDiffer.
        if (lines.differing.contains(id)) {
            marked = true;
            continue;
        }
        const LineRecord& l = it->second;
        bool in_range = true;
        for (const double v : {l.min_x, l.min_y, l.max_x, l.max_y})
            in_range = in_range && std::isfinite(v) && std::abs(v) <= kMaxCoordinate;
        const bool along_x = l.max_x - l.min_x > kAxis;
        const bool along_y = l.max_y - l.min_y > kAxis;
        // Only a line along exactly one axis is fully given by its min and max corners. (0,0) to
        // (10,0) becomes a segment. (0,0) to (10,5) could run either way across its box, so only
        // the box is kept, as it is for a line with almost no extent.
        if (in_range && along_x != along_y) {
            segments.push_back({l.min_x, l.min_y, l.max_x, l.max_y, id});
            segment_lines.push_back(&l);
            if (!l.named.empty()) joins[id] = l.named;
        } else {
            off_axis.insert(id);
            out.off_axis_boxes.push_back(box_ignoring_nan(l.min_x, l.min_y, l.max_x, l.max_y));
        }
    }
    if (marked) return Group{Group::State::CopiesDiffer, std::nullopt};
    if (segments.empty()) return Group{Group::State::NoArrangement, std::nullopt};
    // A straight line that names an off-axis line may meet it, so its box blocks faces too. This
    // needs a second loop because off_axis is complete only after the first.
    for (const auto* l : segment_lines)
        if (std::any_of(l->named.begin(), l->named.end(), [&](std::uint32_t id) { return off_axis.contains(id); }))
            out.off_axis_boxes.push_back(box_ignoring_nan(l->min_x, l->min_y, l->max_x, l->max_y));
    auto arrangement = Arrangement::build(segments, joins);
    if (!arrangement) return Group{Group::State::NoArrangement, std::nullopt};
    out.arrangement = std::move(*arrangement);
    return Group{Group::State::Arranged, std::move(out)};
}

// Collects the readings of one Area's point. The same point again changes nothing, and the first
// offset stays. A different or empty reading clears the entry, and a cleared entry is not filled
// again, so the order of the readings does not decide which point wins.
void PointReadings::offer(std::uint32_t id, std::optional<AreaPoint> reading) {
    auto [it, fresh] = entries_.try_emplace(id, reading);
    if (fresh || !it->second) return;
    if (!reading || !(reading->point == it->second->point)) it->second.reset();
}

void PointReadings::wide(std::span<const std::byte> b, std::span<const DataObject> objects, const AreaRecords& records,
                         const std::set<std::uint32_t>& areas_here) {
    for (const auto& o : objects) {
        if (!areas_here.contains(o.id)) continue;
        const auto r = records.find(o.id);
        // The object's head word holds the class tag in its low half; the
        // upper half is not part of it (often 0xFFFF).
        if (r == records.end() || r->second.length < 76 || r->second.word(74, 2) != (o.tag & 0xFFFFu)) continue;
        // The second coordinate starts at 135 and takes 8 bytes, so the object must span at least
        // 143.
        if (o.start > o.end || o.end - o.start < 143) continue;
        const auto x = support::read_le_at<double>(b, o.start + 127);
        const auto y = support::read_le_at<double>(b, o.start + 135);
        std::optional<AreaPoint> reading;
        // Here the object is known to be the Area's, so bad coordinates are offered as an empty
        // reading, which rules the Area's point out. The narrow layout merely skips such a match.
        if (x && y && std::isfinite(*x) && std::isfinite(*y) && std::abs(*x) <= 1e30 && std::abs(*y) <= 1e30)
            reading = AreaPoint{{*x, *y}, o.start};
        offer(o.id, reading);
    }
}

// Finds points by searching for the four bytes of a little-endian 1. From the start of a match,
// the Area id is at 4, its Level at 8, x at 43 and y at 51.
void PointReadings::narrow(std::span<const std::byte> b, const AreaRecords& records, const std::set<std::uint32_t>& areas_here,
                           const std::set<std::uint32_t>& level_ids) {
    constexpr std::array<std::byte, 4> one{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    std::uint64_t from = 0;
    while (const auto m = partition_element_records::find_subslice_from(b, one, from)) {
        // The byte 1 occurs only at the front of the pattern, so two matches cannot overlap and
        // stepping over all four bytes misses none.
        from = *m + 4;
        const auto id = support::read_le_at<std::uint32_t>(b, *m + 4);
        if (!id || !areas_here.contains(*id)) continue;
        const auto r = records.find(*id);
        if (r == records.end()) continue;
        const auto level = support::read_le_at<std::uint32_t>(b, *m + 8);
        const auto x = support::read_le_at<double>(b, *m + 43);
        const auto y = support::read_le_at<double>(b, *m + 51);
        if (!level || !x || !y || !(std::abs(*x) <= 1e30) || !(std::abs(*y) <= 1e30)) continue;
        // The four bytes are common, so a match counts only when the Level stored beside it is the
        // one Level that the Area's record names.
        if (r->second.named_one(level_ids) != *level) continue;
        if (!std::isfinite(*x) || !std::isfinite(*y)) continue;
        offer(*id, AreaPoint{{*x, *y}, *m});
    }
}

// Entries cleared by disagreement are left out, so to the caller they look the same as points that
// were not found.
AreaPoints PointReadings::take() && {
    AreaPoints out;
    for (auto& [id, reading] : entries_)
        if (reading) out.emplace(id, *reading);
    return out;
}

// Both directions are needed. The triangle (0,0), (1,0), (1,1) has all its vertices on the unit
// square, but the square's corner (0,1) is about 0.7 from the triangle. Extra vertices along a
// straight edge do no harm.
bool same_outline(std::span<const Point> a, std::span<const Point> b) {
    if (a.empty() || b.empty()) return false;
    return vertices_near(a, b) && vertices_near(b, a);
}

// These codes mean that a region was found but its geometry failed a test. choose_region lets them
// overrule a face from the lines, which other topology codes do not.
bool topology_failed_a_check(std::string_view code) {
    return code == "area_arc_not_finite" || code == "area_circuit_too_large" || code == "area_circuit_area_differs" ||
           code == "area_point_outside_circuit";
}

// Returns the face around the point with its holes, or a code. A result of 2 from inside_ring is
// taken as undecided and ends the search with no region, both for the point and for the nodes that
// test the holes.
FaceResult face_at(const GroupArrangement& group, std::optional<Point> point) {
    const Arrangement& a = group.arrangement;
    if (!point) return std::string("point_not_read");
    const std::string no_region(kNoSingleRegion);
    if (!std::isfinite(point->x) || !std::isfinite(point->y) || a.faces.empty()) return no_region;
    // The smallest face ring around the point; two of (nearly) one area
    // leave the point in no single region.
    std::optional<std::size_t> chosen;
    for (const auto i : a.faces) {
        const int where = inside_ring(a.rings[i], point->x, point->y);
        if (where == 2) return no_region;
        if (where != 1) continue;
        if (!chosen || a.rings[*chosen].area > a.rings[i].area) {
            chosen = i;
        } else if (std::abs(a.rings[*chosen].area - a.rings[i].area) <= 1e-6) {
            return no_region;
        }
    }
    if (!chosen || !a.rings[*chosen].simple) return no_region;
    const Ring& face = a.rings[*chosen];

    // Holes: the outer rings of other components that lie directly inside
    // the face ring, with no smaller face between.
    std::vector<std::size_t> holes;
    for (const auto& [component, outer] : a.outer_rings) {
        if (component == face.component) continue;
        if (a.multiple_outer.contains(component)) return no_region;
        // One node stands for the whole outer ring when its place among the faces is looked up.
        const Point test = a.nodes[a.rings[outer].nodes.front()];
        const int where = inside_ring(face, test.x, test.y);
        if (where == 0) continue;
        if (where == 2) return no_region;
        std::optional<std::size_t> smallest;
        for (const auto i : a.faces) {
            // A component's own faces are passed over, since the question is which face of the
            // others surrounds it.
            if (a.rings[i].component == component) continue;
            const int at = inside_ring(a.rings[i], test.x, test.y);
            if (at == 2) return no_region;
            if (at == 1 && (!smallest || a.rings[i].area < a.rings[*smallest].area)) smallest = i;
        }
        // Only direct holes count. If a ring of area 25 lies in a face of 100 and a separate ring
        // of 4 lies inside the 25, the smallest face around the 4 is the 25, so it is no hole of
        // the 100.
        if (smallest != *chosen) continue;
        if (!a.rings[outer].simple) return no_region;
        holes.push_back(outer);
    }
    std::stable_sort(holes.begin(), holes.end(),
                     [&](std::size_t x, std::size_t y) { return std::abs(a.rings[x].area) > std::abs(a.rings[y].area); });

    AreaFace out;
    out.line_ids = face.line_ids;
    out.joined = face.added;
    for (const auto h : holes) {
        // The lines around the holes count as lines of the face, so an Area that names one of them
        // still passes the check in area_bodies_from.
        out.line_ids.insert(a.rings[h].line_ids.begin(), a.rings[h].line_ids.end());
        out.joined = out.joined || a.rings[h].added;
        auto corners = a.corners(a.rings[h].nodes);
        if (!corners) return no_region;
        out.holes.push_back(std::move(*corners));
    }
    auto outline = a.corners(face.nodes);
    if (!outline) return no_region;
    if (group.blocks(*outline)) return std::string(kNotReadable);
    out.outline = std::move(*outline);
    return out;
}

// Weighs the face from the lines against the plan topology's entry, which is either a region or a
// code. An unreadable group is refused whatever the topology says. When both sides give a region
// they must agree, and the topology's is the one returned.
RegionChoice choose_region(const Group& group, std::optional<Point> point, std::optional<TopologyEntry> topology) {
    const std::string not_readable(kNotReadable);
    if (group.state == Group::State::Unreadable) return RegionChoice{not_readable, {}, false, false};
    const bool differ = group.state == Group::State::CopiesDiffer;
    // Only an arranged group can give a face. The other states carry the not-readable code into
    // the choices below.
    FaceResult lines = group.state == Group::State::Arranged ? face_at(*group.arranged, point) : FaceResult(not_readable);
    if (!topology) return RegionChoice{std::move(lines), {}, false, false};
    if (const auto* code = std::get_if<std::string>(&*topology)) {
        const bool failed = topology_failed_a_check(*code);
        if (std::holds_alternative<AreaFace>(lines)) {
            // A face from the lines survives a topology code unless that code reports a failed
            // check.
            if (failed) return RegionChoice{*code, {}, false, false};
            return RegionChoice{std::move(lines), {}, false, false};
        }
        // With differing copies and no failed check, the doubt about the lines is reported instead
        // of the topology's code.
        if (differ && !failed) return RegionChoice{not_readable, {}, false, false};
        return RegionChoice{*code, {}, false, false};
    }
    auto& region = std::get<AreaRegion>(*topology);
    // The region stands alone when the lines give no face, even if the Area's point was not read.
    // The last flag records that the copies of some line differed.
    if (!std::holds_alternative<AreaFace>(lines)) return RegionChoice{face_of_region(region), std::move(region.sources), true, differ};
    if (!regions_agree(region, std::get<AreaFace>(lines))) return RegionChoice{std::string("area_regions_disagree"), {}, false, false};
    return RegionChoice{face_of_region(region), std::move(region.sources), true, false};
}

namespace {

// What the first pass of area_bodies_from learns about one Area. When early is set, the choice,
// level and scheme still hold their initial values and must not be used.
struct Located {
    std::optional<std::string> early;
    RegionChoice choice{std::string{}, {}, false, false};
    std::uint32_t level = 0;
    std::uint32_t scheme = 0;
};

const PartitionLevel* level_by_id(std::span<const PartitionLevel> levels, std::uint32_t id) {
    for (const auto& l : levels)
        if (l.element_id == id) return &l;
    return nullptr;
}

// The elevation of the next building storey above the Area's Level, when
// the Levels prove it: the lowest Level above, clear of every other Level
// by more than 0.001 ft, and a building storey itself.
std::optional<double> next_storey(std::span<const PartitionLevel> levels, std::uint32_t level) {
    const auto* own = level_by_id(levels, level);
    if (!own || own->building_storey != true || !std::isfinite(own->elevation)) return std::nullopt;
    const double e = own->elevation;
    const PartitionLevel* held = nullptr;
    for (const auto& l : levels) {
        if (l.element_id == level) continue;
        // This comes before the test for lower Levels, so a Level anywhere in the list with an
        // unusable height, or one level with the Area's own, leaves nothing proven.
        if (!std::isfinite(l.elevation) || std::abs(l.elevation - e) <= kFlat) return std::nullopt;
        if (l.elevation < e) continue;
        if (held && std::abs(held->elevation - l.elevation) <= kFlat) return std::nullopt;
        if (!held || l.elevation < held->elevation) held = &l;
    }
    // A Level that is not a building storey is not skipped in favour of a higher one. With Levels
    // at 0, 10 and 20, if the one at 10 is no storey, the Level at 0 gets no height.
    if (!held || held->building_storey != true) return std::nullopt;
    return held->elevation;
}

// Compares exact bits and vertex order, with no tolerance. Two Areas that pick the same face of
// one arrangement get the same corners in the same order.
bool outlines_bitwise_equal(const std::vector<Point>& a, const std::vector<Point>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::bit_cast<std::uint64_t>(a[k].x) != std::bit_cast<std::uint64_t>(b[k].x) ||
            std::bit_cast<std::uint64_t>(a[k].y) != std::bit_cast<std::uint64_t>(b[k].y))
            return false;
    return true;
}

// Where the Levels were read: one part per Level, in list order; none when
// some Level has no noted block with its stream and offset.
std::optional<ValueSource> area_levels_source(RevitFile& file, std::span<const PartitionLevel> levels) {
    const auto& notes = file.value_sources();
    if (!notes || levels.empty()) return std::nullopt;
    std::vector<SourcePart> parts;
    for (const auto& l : levels) {
        const ValueSource* block = nullptr;
        if (const auto it = notes->find(l.element_id); it != notes->end())
            for (const auto& s : it->second)
                if (s.field == "level_block") {
                    block = &s;
                    break;
                }
        if (!block || !block->stream || !block->held_at) return std::nullopt;
        parts.push_back({*block->stream, *block->held_at, l.element_id});
    }
    return ValueSource::from_parts("area_levels", 4, std::move(parts));
}

void note_sources(RevitFile& file, std::uint32_t id, const AreaBody& body, const AreaRecord& record,
                  std::span<const PartitionLevel> levels, const BoundaryLines& lines, const AreaPoints& points) {
    if (auto source = area_levels_source(file, levels)) file.note_value_source(id, std::move(*source));
    // A body from the plan topology is credited to that alone. The lines and the point are noted
    // only for a body built from the lines.
    if (body.plan_topology) {
        if (!body.sources.empty()) file.note_value_source(id, ValueSource::from_parts("area_plan_topology", 3, body.sources));
        return;
    }
    std::vector<SourcePart> parts;
    for (const auto line : body.face.line_ids)
        if (const auto it = lines.sources.find(line); it != lines.sources.end())
            parts.push_back({it->second.first, it->second.second, line});
    if (!parts.empty()) file.note_value_source(id, ValueSource::from_parts("area_boundary_lines", 1, std::move(parts)));
    if (const auto p = points.find(id); p != points.end()) {
        ValueSource point;
        point.field = "area_point";
        point.stream = *record.stream;
        point.held_at = p->second.offset;
        point.trail_parts = 1;
        point.kind = 4;
        file.note_value_source(id, std::move(point));
    }
}

}  // namespace

// Runs in two passes, because whether two Areas share a region is known only once all of them are
// located. The whole-run checks come first. In the second pass the first check that fails gives
// the Area its code, so reordering the checks changes which code is reported.
AreaBodies area_bodies_from(const AreaRecords& records, const std::set<std::uint32_t>& line_ids, const AreaContext& context,
                            const BoundaryLines& lines, const AreaPoints& points, AreaRegions regions, RevitFile* notes) {
    AreaBodies out;
    auto refuse_all = [&](std::string_view code) {
        for (const auto& [id, r] : records) out.refusals.emplace(id, std::string(code));
        return out;
    };
    if (records.empty()) return out;
    if (context.levels.empty()) return refuse_all("levels_not_recovered");
    if (lines.missing_height) return refuse_all("boundary_line_not_read");
    // A declared line that was not met could bound a face in some group, so it refuses all the
    // Areas.
    for (const auto id : line_ids)
        if (!lines.seen.contains(id)) return refuse_all("boundary_line_not_read");
    if (lines.lines.empty()) return refuse_all("no_boundary_lines");

    std::map<std::uint32_t, Located> located;
    std::map<GroupKey, Group> groups;  // built once per pair
    for (const auto& [id, record] : records) {
        std::optional<TopologyEntry> entry;
        if (auto it = regions.find(id); it != regions.end()) {
            entry = std::move(it->second);
            regions.erase(it);
        }
        Located& l = located[id];
        const auto point = points.find(id);
        // A missing point is fatal only when the topology brings no region, since a region does
        // not need the point.
        if (point == points.end() && (!entry || std::holds_alternative<std::string>(*entry))) {
            l.early = "point_not_read";
            continue;
        }
        const auto level = record.named_one(context.level_ids);
        const auto scheme = record.named_one(context.scheme_ids);
        if (!level || !scheme) {
            l.early = "level_or_scheme_not_named";
            continue;
        }
        const auto* own = level_by_id(context.levels, *level);
        if (!own || !std::isfinite(own->elevation)) {
            l.early = "next_storey_not_proven";
            continue;
        }
        const GroupKey key{*level, *scheme};
        auto group = groups.find(key);
        if (group == groups.end()) group = groups.emplace(key, line_group(lines, key, own->elevation)).first;
        l.level = *level;
        l.scheme = *scheme;
        l.choice = choose_region(group->second, point == points.end() ? std::nullopt : std::optional(point->second.point),
                                 std::move(entry));
    }

    // Areas of one Level and scheme with the very same outline share it.
    std::set<std::uint32_t> sharing;
    for (auto a = located.begin(); a != located.end(); ++a) {
        const auto* fa = std::get_if<AreaFace>(&a->second.choice.face);
        if (a->second.early || !fa) continue;
        for (auto b = std::next(a); b != located.end(); ++b) {
            const auto* fb = std::get_if<AreaFace>(&b->second.choice.face);
            if (b->second.early || !fb || a->second.level != b->second.level || a->second.scheme != b->second.scheme) continue;
            if (outlines_bitwise_equal(fa->outline, fb->outline)) {
                // Both Areas are marked, not just the later one, as nothing here tells which of
                // them owns the region.
                sharing.insert(a->first);
                sharing.insert(b->first);
            }
        }
    }

    std::set<std::uint32_t> universe = line_ids;
    for (const auto& [id, line] : lines.lines) universe.insert(id);
    for (const auto& [id, record] : records) {
        auto refuse = [&](std::string code) { out.refusals.emplace(id, std::move(code)); };
        const auto found = located.find(id);
        if (found == located.end()) {
            refuse("point_not_read");
            continue;
        }
        const Located& l = found->second;
        if (l.early) {
            refuse(*l.early);
            continue;
        }
        const auto named = record.named_ids(&universe, 1000);
        // An Area that names no known line is refused, because nothing would tie it to the region
        // found.
        bool lines_ok = !named.empty();
        for (const auto line : named) {
            // Differing copies are tolerated when the region comes from the plan topology and the
            // copies agree on group and height.
            if (lines.differing.contains(line) && !(l.choice.plan_topology && !lines.conflicting.contains(line))) lines_ok = false;
            const auto it = lines.lines.find(line);
            if (it == lines.lines.end() || it->second.level != l.level || it->second.scheme != l.scheme) lines_ok = false;
        }
        if (!lines_ok) {
            refuse("named_lines_not_in_scheme_and_level");
            continue;
        }
        const auto next = next_storey(context.levels, l.level);
        if (!next) {
            refuse("next_storey_not_proven");
            continue;
        }
        if (const auto* code = std::get_if<std::string>(&l.choice.face)) {
            refuse(*code);
            continue;
        }
        const auto& face = std::get<AreaFace>(l.choice.face);
        // The named lines must all lie on the region, but the region may have more lines than the
        // Area names.
        if (named.size() > face.line_ids.size() ||
            std::any_of(named.begin(), named.end(), [&](std::uint32_t n) { return !face.line_ids.contains(n); })) {
            refuse("named_lines_not_on_region");
            continue;
        }
        if (sharing.contains(id)) {
            refuse("two_areas_one_region");
            continue;
        }
        const double base = level_by_id(context.levels, l.level)->elevation;
        // The height is the distance to the next storey: a base of 10 with the next storey at 22.5
        // gives 12.5. next_storey accepts only a gap above kFlat, so the height is positive.
        AreaBody body{face, l.choice.sources, base, *next - base, face.joined, l.choice.plan_topology, l.choice.unchecked};
        // This reads the body, so it has to run before the body is moved into the result.
        if (notes && notes->value_sources()) note_sources(*notes, id, body, record, context.levels, lines, points);
        out.bodies.emplace(id, std::move(body));
    }
    return out;
}

// Does the reading for area_bodies_from: the lines first, then the points one partition stream at
// a time.
AreaBodies area_bodies(RevitFile& file, std::uint32_t release, const AreaRecords& records,
                       const std::set<std::uint32_t>& line_ids, const AreaContext& context,
                       const partition_design_options::DesignOptions& options, AreaRegions regions) {
    // A refusal of the whole run reads nothing further.
    if (records.empty() || context.levels.empty()) return area_bodies_from(records, line_ids, context, {}, {}, {}, nullptr);
    const LineReading reading{context.level_ids, context.scheme_ids, options, context.options_read,
                              file.value_sources().has_value()};
    const auto lines = boundary_lines(file, release, context.declared, reading);
    // Repeats the whole-run tests of area_bodies_from to avoid inflating streams for nothing. The
    // refusal code is still chosen there, so the two sets of tests must stay in step.
    bool whole_run_refused = lines.missing_height || lines.lines.empty();
    for (const auto id : line_ids) whole_run_refused = whole_run_refused || !lines.seen.contains(id);
    if (whole_run_refused) return area_bodies_from(records, line_ids, context, lines, {}, {}, nullptr);

    std::map<std::string, std::set<std::uint32_t>> by_stream;
    // Grouping by stream means each one is inflated once here, and a reading counts only for Areas
    // whose record is in that stream. Each record must have its stream set.
    for (const auto& [id, r] : records) by_stream[*r.stream].insert(id);
    PointReadings readings;
    for (const auto& [stream, ids] : by_stream) {
        auto inflated = file.inflated_partition(stream);
        // A stream that cannot be inflated costs its Areas their points, not the whole run. Those
        // with a topology region can still get a body.
        if (!inflated || !*inflated) continue;
        if (release - 2008u < 16) readings.narrow((*inflated)->data(), records, ids, context.level_ids);
        else readings.wide((*inflated)->data(), data_objects_of(file, stream), records, ids);
    }
    return area_bodies_from(records, line_ids, context, lines, std::move(readings).take(), std::move(regions), &file);
}

}  // namespace rvt::research::partition_area_bodies
