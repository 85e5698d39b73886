/*
 * Turns decoded sketch curves, shaft outlines and slab shape edits into plan geometry and
 * accept-or-refuse decisions, with no state kept between calls. Curve lists are narrowed first;
 * the narrowed lists then decide which records a solve takes and which sketches changed. Lines and
 * arcs found for the curves become plan segments, and a single curve that does not fit refuses its
 * whole sketch. Shaft curves are closed into a ring, which a slab takes as a void only if its
 * height range and outline allow it. Shape edits end as a plane, a flat height or a reason code.
 * Failure is reported through an empty optional or that code.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/slabs.hpp"

#include <algorithm>
#include <cmath>

#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::slabs {

namespace {

namespace pp = element_record_plan_profiles;
using partition_beam_axes::Point3;
using Fv = graph_value::Fv;

// One tolerance for different quantities: coordinate differences, the z parts of arc axes and, in
// crossing_filter, cross products. Changing it moves all of these tests together.
constexpr double kD = 1e-6;

// The box holds its minimum at k and its maximum at k + 3. The test is written as a negated
// conjunction so that a NaN coordinate counts as outside.
bool in_grown(const Box& b, const Point3& p, double d) {
    for (std::size_t k = 0; k < 3; ++k)
        if (!(p[k] >= b[k] - d && p[k] <= b[k + 3] + d)) return false;
    return true;
}

pp::PlanPoint plan(const Point3& p) { return {p[0], p[1]}; }

// Dropping z is only valid for a level arc, so both axes must have a z part within kD; a tilted
// arc is refused instead of being flattened into a wrong shape. n sampled points give n - 1
// chained segments. A null box skips the extent check.
std::optional<std::vector<Line2>> arc_segments(const partition_beam_axes::BoundedArc& arc, const Box* box) {
    if (!(std::abs(arc.x_axis[2]) <= kD) || !(std::abs(arc.y_axis[2]) <= kD)) return std::nullopt;
    const auto points = pp::arc_points(arc);
    if (!points) return std::nullopt;
    // Each sampled point is checked, not just the two ends, because an arc can bulge out of the
    // box between ends that lie within it.
    if (box)
        for (const auto& p : *points)
            if (!in_grown(*box, p, kD)) return std::nullopt;
    std::vector<Line2> out;
    for (std::size_t i = 0; i + 1 < points->size(); ++i) out.push_back({plan((*points)[i]), plan((*points)[i + 1])});
    return out;
}

pp::PlanPoint midpoint(const Line2& l) { return {(l.first.x + l.second.x) / 2, (l.first.y + l.second.y) / 2}; }

// Positive when b points counter-clockwise from a: (1, 0) and (0, 1) give 1. The side tests below
// rely on this sign.
double cross(pp::PlanPoint a, pp::PlanPoint b) { return a.x * b.y - a.y * b.x; }
pp::PlanPoint sub(pp::PlanPoint a, pp::PlanPoint b) { return {a.x - b.x, a.y - b.y}; }

// Even-odd test with a ray towards larger x. Comparing y with a strict less-than at both ends
// counts a corner shared by two edges once and skips horizontal edges, so the division never has a
// zero divisor. For the square 0,0 to 2,2 and the point 1,1, the edge at x = 2 flips the result
// and the edge at x = 0 does not, so the point is inside. A point exactly on the boundary may fall
// either way, which is why callers add edge tests.
bool inside(const Ring& ring, pp::PlanPoint pt) {
    bool in = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto p = ring[i], q = ring[(i + 1) % ring.size()];
        if ((pt.y < p.y) != (pt.y < q.y) && pt.x < p.x + (q.x - p.x) * (pt.y - p.y) / (q.y - p.y)) in = !in;
    }
    return in;
}

// True for an empty point list, while any_inside is false for one.
bool all_inside(const Ring& points, const Ring& ring) {
    return std::all_of(points.begin(), points.end(), [&](const auto& p) { return inside(ring, p); });
}
bool any_inside(const Ring& points, const Ring& ring) {
    return std::any_of(points.begin(), points.end(), [&](const auto& p) { return inside(ring, p); });
}

std::optional<double> number(const Fv* v) { return v ? v->as_f64() : std::nullopt; }

}  // namespace

// Sketches in to_solve that have no list get no entry here; assign_curve_records can still reach
// their records through the owner reference.
CurveLists select_curve_lists(const CurveLists& lists, const std::set<std::uint32_t>& to_solve, const std::set<std::uint32_t>& excluded) {
    CurveLists out;
    for (const auto& [sketch, curves] : lists) {
        if (!to_solve.contains(sketch)) continue;
        // The entry is made before the curves are filtered, so a sketch whose curves are all
        // excluded stays in the result with an empty list. Later steps test for the key, and an
        // absent key means something else to them.
        auto& kept = out[sketch];
        for (const auto c : curves)
            if (!excluded.contains(c)) kept.push_back(c);
    }
    return out;
}

// A record goes to the sketch that lists it; otherwise to its owner, but only if that owner has no
// selected list, since a list is taken as complete. With lists 10: {5} and 12: {5}, record 5 goes
// to 12, an unlisted record owned by 12 is skipped, and one owned by 20 goes to 20. Records
// sharing an element id each get their own entry, in record order.
std::vector<std::pair<std::size_t, std::uint32_t>> assign_curve_records(const std::vector<PartitionElementRecord>& records,
                                                                         const std::set<std::uint32_t>& excluded,
                                                                         const CurveLists& selected) {
    // A curve listed by several sketches belongs to the one with the highest
    // id: the lists come in ascending order, so the last one wins.
    std::map<std::uint32_t, std::uint32_t> sketch_of;
    for (const auto& [sketch, curves] : selected)
        for (const auto c : curves) sketch_of.insert_or_assign(c, sketch);
    std::vector<std::pair<std::size_t, std::uint32_t>> out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        if (excluded.contains(r.element_id)) continue;
        if (const auto it = sketch_of.find(r.element_id); it != sketch_of.end())
            out.emplace_back(i, it->second);
        else if (r.owner_reference && !selected.contains(*r.owner_reference))
            out.emplace_back(i, *r.owner_reference);
    }
    return out;
}

// Compares as sets, so order and repeats do not matter: a list 3, 1, 3 equals a held set of 1 and
// 3. A sketch with nothing held counts as changed even if its list is empty; one that is held but
// not selected is not reported.
std::vector<std::uint32_t> changed_sketches(const CurveLists& selected, const std::map<std::uint32_t, std::set<std::uint32_t>>& held) {
    std::vector<std::uint32_t> out;
    for (const auto& [sketch, curves] : selected) {
        const auto it = held.find(sketch);
        if (it == held.end() || std::set<std::uint32_t>(curves.begin(), curves.end()) != it->second) out.push_back(sketch);
    }
    return out;
}

// Ids come in order of sketch and then curve; a curve held by two sketches appears twice.
std::vector<std::uint32_t> all_curve_ids(const std::map<std::uint32_t, std::map<std::uint32_t, Box>>& sketches) {
    std::vector<std::uint32_t> out;
    for (const auto& [sketch, curves] : sketches)
        for (const auto& [id, box] : curves) out.push_back(id);
    return out;
}

// Ids found in neither map are skipped without an error. The points have the form sketch_segments
// expects as its ends, where they explain point-sized curves.
std::vector<Point3> curve_end_points(const std::set<std::uint32_t>& curves, const Lines& lines, const Arcs& arcs) {
    std::vector<Point3> out;
    for (const auto id : curves)
        if (const auto l = lines.find(id); l != lines.end()) {
            out.push_back(l->second.start());
            out.push_back(l->second.end());
        }
    for (const auto id : curves)
        if (const auto a = arcs.find(id); a != arcs.end()) {
            out.push_back(a->second.point(a->second.start_angle));
            out.push_back(a->second.point(a->second.end_angle));
        }
    return out;
}

// Each curve must resolve to exactly one shape that fits its own box. One unresolved curve refuses
// the whole sketch, because leaving it out would silently change the outline.
std::optional<std::vector<CurveSegments>> sketch_segments(const std::map<std::uint32_t, Box>& curves, const Lines& lines,
                                                          const Arcs& arcs, const std::vector<Point3>& ends) {
    std::vector<CurveSegments> out;
    for (const auto& [id, box] : curves) {
        const auto line = lines.find(id);
        const auto arc = arcs.find(id);
        // A box with no extent may be skipped only when the curve has no line or arc and the box
        // sits on a known curve end. Any other point-sized curve goes on to the checks below and
        // is refused there if nothing fits.
        const bool point_sized = box[3] - box[0] <= kD && box[4] - box[1] <= kD && box[5] - box[2] <= kD;
        if (point_sized && line == lines.end() && arc == arcs.end() &&
            std::any_of(ends.begin(), ends.end(), [&](const Point3& e) {
                return std::abs(box[0] - e[0]) <= kD && std::abs(box[1] - e[1]) <= kD && std::abs(box[2] - e[2]) <= kD;
            }))
            continue;  // a point on a curve end
        std::optional<CurveSegments> as_line, as_arc;
        if (line != lines.end()) {
            const auto a = line->second.start(), b = line->second.end();
            // The ends must also share a height, since the plan segment loses z.
            if (in_grown(box, a, kD) && in_grown(box, b, kD) && std::abs(a[2] - b[2]) <= kD)
                as_line = CurveSegments{{{plan(a), plan(b)}}, id, false};
        }
        if (arc != arcs.end())
            if (auto segments = arc_segments(arc->second, &box)) as_arc = CurveSegments{std::move(*segments), id, true};
        // Equal flags mean that neither shape fits or that both do, and both cases are refused. If
        // a curve has a line and an arc but only one fits the box, that one is taken.
        if (as_line.has_value() == as_arc.has_value()) return std::nullopt;
        out.push_back(as_line ? std::move(*as_line) : std::move(*as_arc));
    }
    return out;
}

// For an arc the mark lies on the middle of its first chord, not halfway along the arc. The last
// value is true for straight curves, the reverse of the arc flag.
std::vector<SketchMark> record_marks(const std::vector<CurveSegments>& curves) {
    std::vector<SketchMark> out;
    for (const auto& c : curves)
        if (!c.segments.empty()) out.push_back({c.curve, midpoint(c.segments.front()), !c.arc});
    return out;
}

// Copies are compared exactly, without a tolerance, so the smallest difference makes a record
// disputed. A single copy never differs from itself in value, and a disputed id without a
// partitions entry is left out.
std::vector<std::pair<std::uint32_t, std::set<std::uint32_t>>> disputed_records(
    const std::map<std::uint32_t, std::vector<Box>>& copies, const std::map<std::uint32_t, std::set<std::uint32_t>>& partitions) {
    std::vector<std::pair<std::uint32_t, std::set<std::uint32_t>>> out;
    for (const auto& [id, boxes] : copies) {
        const bool differ = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b != boxes.front(); });
        const auto p = partitions.find(id);
        if (differ && p != partitions.end()) out.emplace_back(id, p->second);
    }
    return out;
}

// Unlike sketch_segments there is no box to choose by, so a line wins when an id has both shapes.
// An id with neither, a sloping line or a tilted arc refuses the whole shaft.
std::optional<std::vector<ShaftItem>> shaft_curve_segments(const std::set<std::uint32_t>& curves, const Lines& lines, const Arcs& arcs) {
    std::vector<ShaftItem> out;
    for (const auto id : curves) {
        if (const auto l = lines.find(id); l != lines.end()) {
            const auto a = l->second.start(), b = l->second.end();
            if (!(std::abs(a[2] - b[2]) <= kD)) return std::nullopt;
            out.push_back({{{plan(a), plan(b)}}, true});
        } else if (const auto arc = arcs.find(id); arc != arcs.end()) {
            auto segments = arc_segments(arc->second, nullptr);
            if (!segments) return std::nullopt;
            out.push_back({std::move(*segments), false});
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Drops straight lines that cross another straight line in their interiors, such as the diagonals
// drawn across an opening. Each item is tested against the full input, so both lines of a crossing
// pair go, whatever their order. Arcs are kept and never count as a crossing partner.
std::vector<Line2> crossing_filter(const std::vector<ShaftItem>& items) {
    std::vector<Line2> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        bool crossed = false;
        if (item.straight && !item.segments.empty()) {
            const auto [a, b] = item.segments.front();
            for (std::size_t j = 0; j < items.size() && !crossed; ++j) {
                if (j == i || !items[j].straight || items[j].segments.empty()) continue;
                const auto [c, d] = items[j].segments.front();
                // u and v tell on which sides of a-b the points d and c lie, w1 and w2 on which
                // sides of c-d the points a and b lie. Diagonals 0,0 to 2,2 and 0,2 to 2,0 give u
                // = -4, v = 4, w1 = -4, w2 = 4, so they cross. A side that meets a diagonal at a
                // corner has a zero among the four and stays, which keeps the outline closed.
                const double u = cross(sub(b, a), sub(d, a)), v = cross(sub(b, a), sub(c, a));
                const double w1 = cross(sub(d, c), sub(a, c)), w2 = cross(sub(d, c), sub(b, c));
                crossed = std::abs(u) > kD && std::abs(v) > kD && std::abs(w1) > kD && std::abs(w2) > kD && u * v < 0 && w1 * w2 < 0;
            }
        }
        if (!crossed) out.insert(out.end(), item.segments.begin(), item.segments.end());
    }
    return out;
}

std::optional<Ring> shaft_ring(const std::set<std::uint32_t>& curves, const Lines& lines, const Arcs& arcs,
                               const std::array<double, 4>& box) {
    const auto items = shaft_curve_segments(curves, lines, arcs);
    if (!items) return std::nullopt;
    // The crossing lines must go before the profile is built, so that only the outline is left to
    // close.
    auto profile = pp::plan_profile_from_lines(crossing_filter(*items));
    if (!profile || !profile->inner.empty() || !profile->pieces.empty() || profile->outer.empty()) return std::nullopt;
    const auto& outer = profile->outer;
    double x0 = outer[0].x, y0 = outer[0].y, x1 = x0, y1 = y0;
    for (const auto& p : outer) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    // With a box from 0,0 to 4,3, a ring reaching x = 4.0005 passes and one reaching 4.002 is
    // refused. A NaN in the box refuses too.
    if (!(std::abs(x0 - box[0]) <= 0.001 && std::abs(y0 - box[1]) <= 0.001 && std::abs(x1 - box[2]) <= 0.001 &&
          std::abs(y1 - box[3]) <= 0.001))
        return std::nullopt;
    return std::move(profile->outer);
}

std::vector<Ring> accepted_shaft_voids(const std::vector<ShaftOutline>& outlines, double z, double h, const Ring& outer,
                                       const std::vector<Ring>& holes) {
    constexpr double tol = 0.001;
    std::vector<Ring> out;
    for (const auto& s : outlines) {
        // The shaft must span the full slab height. A slab with z = 10 and h = 1 fits a shaft from
        // 0 to 11, but not one from 0 to 10.5.
        if (!(z >= s.bottom - tol && z + h <= s.top + tol) || s.ring.size() <= 2 || outer.size() <= 2) continue;
        // Corners inside are not enough for a concave outline, where an edge of the ring can still
        // pass over a recess. The reverse corner test and the edge test cover that.
        if (!all_inside(s.ring, outer) || any_inside(outer, s.ring) || pp::edges_meet(s.ring, outer)) continue;
        // Both directions are needed, as the hole may lie in the shaft or the shaft in the hole;
        // the edge test catches rings that cross with no corner inside each other.
        const bool clear = std::all_of(holes.begin(), holes.end(), [&](const Ring& hole) {
            return !any_inside(hole, s.ring) && !any_inside(s.ring, hole) && !pp::edges_meet(hole, s.ring);
        });
        if (clear) out.push_back(s.ring);
    }
    return out;
}

namespace {

// The projection is clamped to the edge, so beyond an end the distance is to that end: from 3,1 to
// the edge 0,0 to 2,0, t is cut from 1.5 to 1 and the result is about 1.414. An edge of zero
// length is treated as its point a.
double distance_to_edge(pp::PlanPoint p, pp::PlanPoint a, pp::PlanPoint b) {
    const auto d = sub(b, a), w = sub(p, a);
    const double l2 = d.x * d.x + d.y * d.y;
    const double t = l2 > 0 ? std::clamp((w.x * d.x + w.y * d.y) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(w.x - t * d.x, w.y - t * d.y);
}

// Whether a corner of `points` lies within tol of an edge of `ring`.
bool corner_on_edges(const Ring& points, const Ring& ring, double tol) {
    // The negated comparison makes a NaN distance count as touching, which leads notched_outline
    // to refuse.
    for (const auto& p : points)
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (!(distance_to_edge(p, ring[i], ring[(i + 1) % ring.size()]) > tol)) return true;
    return false;
}

// A place on a ring's boundary: edge k (from point k to point k + 1) at t.
struct Crossing {
    std::size_t edge[2];  // on the outline, on the cut
    // Fraction along the edge with the same index; notched_outline records only values strictly
    // between 0 and 1.
    double t[2];
    pp::PlanPoint at;
};

// The boundary of a ring from one place forward to another, both ends
// included.
Ring boundary_path(const Ring& ring, std::size_t from_edge, double from_t, std::size_t to_edge, double to_t,
                   pp::PlanPoint from, pp::PlanPoint to) {
    Ring out{from};
    // Going forward on the same edge passes no corner. If the target lies behind the start on that
    // edge, the path goes all the way round: on a four-corner ring, edge 0 at 0.7 to edge 0 at 0.2
    // collects corners 1, 2, 3 and 0. From edge 0 to edge 2 it collects 1 and 2.
    if (!(from_edge == to_edge && to_t > from_t))
        for (std::size_t k = (from_edge + 1) % ring.size(), n = 0; n < ring.size(); k = (k + 1) % ring.size(), ++n) {
            out.push_back(ring[k]);
            if (k == to_edge) break;
        }
    out.push_back(to);
    return out;
}

}  // namespace

// For the square 0,0 to 4,4 and a cut from 3,1 to 5,2, the crossings are 4,1 and 4,2. The outline
// is kept the long way from 4,2 to 4,1, then the cut adds 3,1 and 3,2, leaving an area of 15 out
// of 16.
std::optional<Ring> notched_outline(const Ring& outer, const std::vector<Ring>& holes, const Ring& cut) {
    constexpr double tol = 1e-6;
    if (outer.size() <= 2 || cut.size() <= 2) return std::nullopt;
    // Must come before the crossing search: its strict 0 to 1 tests could miss a crossing at a
    // corner, and the count of two would then mean nothing.
    if (corner_on_edges(outer, cut, tol) || corner_on_edges(cut, outer, tol)) return std::nullopt;
    for (const auto& hole : holes)
        if (any_inside(hole, cut) || any_inside(cut, hole) || pp::edges_meet(hole, cut)) return std::nullopt;
    std::vector<Crossing> crossings;
    for (std::size_t i = 0; i < outer.size(); ++i)
        for (std::size_t j = 0; j < cut.size(); ++j) {
            const auto a = outer[i], b = outer[(i + 1) % outer.size()], c = cut[j], d = cut[(j + 1) % cut.size()];
            const auto r = sub(b, a), s = sub(d, c);
            const double denom = cross(r, s);
            if (!(std::abs(denom) > 1e-12)) continue;
            // Solves a + t r = c + u s for the two fractions; near-parallel edges were skipped
            // above because denom divides here.
            const double t = cross(sub(c, a), s) / denom, u = cross(sub(c, a), r) / denom;
            if (!(t > 0 && t < 1 && u > 0 && u < 1)) continue;
            if (crossings.size() == 2) return std::nullopt;
            crossings.push_back({{i, j}, {t, u}, {a.x + t * r.x, a.y + t * r.y}});
        }
    // No crossing means the ring lies wholly inside or outside, or encloses the outline; none of
    // these makes a notch.
    if (crossings.size() != 2) return std::nullopt;
    const auto& x0 = crossings[0];
    const auto& x1 = crossings[1];
    auto path = [](const Ring& ring, int side, const Crossing& from, const Crossing& to) {
        return boundary_path(ring, from.edge[side], from.t[side], to.edge[side], to.t[side], from.at, to.at);
    };
    auto starts_inside = [](const Ring& p, const Ring& ring) {
        return inside(ring, midpoint({p[0], p[1]}));
    };
    // The outline from P to Q that stays outside the cut, then the cut from Q
    // back to P inside the outline.
    auto kept = path(outer, 0, x0, x1);
    const Crossing* p = &x0;
    const Crossing* q = &x1;
    // Testing the first segment is enough: with exactly two crossings, the path between them stays
    // on one side of the cut.
    if (starts_inside(kept, cut)) {
        kept = path(outer, 0, x1, x0);
        std::swap(p, q);
    }
    auto back = path(cut, 1, *q, *p);
    // The cut may run in either direction, so if the forward path leaves the outline, the other
    // part of the cut is taken and reversed to run from Q to P again.
    if (!starts_inside(back, outer)) {
        back = path(cut, 1, *p, *q);
        std::reverse(back.begin(), back.end());
        if (!starts_inside(back, outer)) return std::nullopt;
    }
    Ring out(kept.begin(), kept.end());
    // The first and last points of the way back are the crossings already in the kept part, so
    // they are left out to avoid doubled points.
    out.insert(out.end(), back.begin() + 1, back.end() - 1);
    const double area = pp::signed_area(out);
    // A notch can only remove area, so a result that is empty or not smaller than the outline
    // means the parts were joined wrongly.
    if (!(std::abs(area) > tol) || !(std::abs(area) < std::abs(pp::signed_area(outer)))) return std::nullopt;
    if (area < 0) std::reverse(out.begin(), out.end());
    return out;
}

// Takes only one-piece slabs whose profile is marked as coming from sketch lines; z and h are the
// range that accepted_shaft_voids compares with the shaft.
std::optional<ShaftSlab> shaft_slab(const DecodedElement& slab) {
    const auto* source = first_of(slab.fields, field_names::plan_profile_source, InstanceField::Kind::Text);
    if (!source || source->text != "partition_element_record_sketch_lines") return std::nullopt;
    auto profile = pp::plan_profile_from_fields(slab.fields);
    const auto z = first_float(slab.fields, field_names::locationZ),
               h = first_float(slab.fields, field_names::bboxHeight);
    if (!profile || !z || !h || !profile->pieces.empty()) return std::nullopt;
    return ShaftSlab{std::move(*profile), *z, *h};
}

// Corner offsets are relative to the original face height H. The order of the tests decides which
// reason code is returned when several apply.
SlabStep read_slab_step(const Fv& step) {
    constexpr std::string_view kNotRead = "shape_edit_fields_not_read";
    const auto* corners = step.get("m_cornerVertices");
    const auto* interior = step.get("m_interiorVertices");
    const auto* edges = step.get("m_edgeVertices");
    const auto* creases = step.get("m_explicitCreases");
    const auto H = number(step.get("m_originalFaceHeight"));
    // A missing list is refused while an empty one is accepted: absence means the step was not
    // understood, not that it has no such vertices.
    if (!corners || !corners->as_list() || !interior || !interior->as_list() || !edges || !edges->as_list() || !creases ||
        !creases->as_list() || !H)
        return kNotRead;
    std::vector<Point3> points;
    for (const auto& item : *corners->as_list()) {
        const auto* vertex = item.get("m_vertex");
        if (!vertex || !vertex->as_obj()) return kNotRead;
        const auto* xy = vertex->get("m_xyLocation");
        const auto* list = xy ? xy->as_list() : nullptr;
        const auto v = number(vertex->get("m_offset"));
        if (!list || list->size() < 2 || !v) return kNotRead;
        const auto x = (*list)[0].as_f64(), y = (*list)[1].as_f64();
        if (!x || !y) return kNotRead;
        if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*v)) return "corner_vertex_not_finite";
        points.push_back({*x, *y, *H + *v});
    }
    const bool extras = !interior->as_list()->empty() || !edges->as_list()->empty() || !creases->as_list()->empty();
    const bool level = std::all_of(points.begin(), points.end(), [&](const Point3& p) { return std::abs(p[2] - *H) <= 1e-5; });
    // Flatness is settled before the dormant flag is looked at, so a level step without extras
    // gives its height even when that flag is set or missing. A step with no corners also counts
    // as level.
    if (level && !extras) return FlatStep{*H};
    const auto* dormant = step.get("m_dormant");
    // Only an explicit false lets the shape through; a missing or non-boolean flag is treated like
    // a set one.
    if (!dormant || !dormant->as_bool() || *dormant->as_bool()) return "shape_edit_dormant_or_unmarked";
    if (extras) return "interior_edge_vertices_or_creases";
    if (points.size() < 3 || !std::isfinite(*H)) return "fewer_than_three_corner_vertices";
    const auto &p0 = points[0], &p1 = points[1], &p2 = points[2];
    // Fits z = c + a x + b y through the first three corners by Cramer's rule; det is twice their
    // signed plan area, so a near-zero value means no unique plane. With H = 10 and corners 0,0,
    // 10,0, 10,10 and 0,10 offset by 0, 0, 2 and 2, det = 100, a = 0, b = 0.2 and c = 10.
    const double det = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p2[0] - p0[0]) * (p1[1] - p0[1]);
    if (std::abs(det) < 1e-9) return "first_three_corners_collinear";
    const double a = ((p1[2] - p0[2]) * (p2[1] - p0[1]) - (p2[2] - p0[2]) * (p1[1] - p0[1])) / det;
    const double b = ((p1[0] - p0[0]) * (p2[2] - p0[2]) - (p2[0] - p0[0]) * (p1[2] - p0[2])) / det;
    const double c = p0[2] - a * p0[0] - b * p0[1];
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return "corners_not_in_one_plane";
    SlabShape shape{{}, a, b, c};
    for (const auto& p : points) {
        // The remaining corners must agree with that plane: in the example 0,10 must be at 12, so
        // an offset of 1 there would refuse the shape.
        if (!(std::abs(a * p[0] + b * p[1] + c - p[2]) <= 1e-5)) return "corners_not_in_one_plane";
        shape.corners.push_back({p[0], p[1]});
    }
    return shape;
}

// Gives one result per shape edit, in object order, refusals included, so a caller can tell an
// unread edit from none at all, which gives an empty list.
std::vector<SlabStep> slab_shape(const std::vector<native_parameters::GraphObject>& objects) {
    std::vector<SlabStep> out;
    for (const auto& o : objects)
        if (o.class_name == "SlabShapeEditGStep") out.push_back(read_slab_step(o.value));
    return out;
}

// Sketches without marks add nothing, and the rest follow in ascending sketch id. The result is a
// flat list that no longer tells which sketch a value came from.
std::vector<std::uint32_t> retag_voids_by_first_line(const std::map<std::uint32_t, PlanProfile>& profiles,
                                                     const std::map<std::uint32_t, std::vector<SketchMark>>& marks) {
    std::vector<std::uint32_t> out;
    for (const auto& [sketch, profile] : profiles) {
        const auto m = marks.find(sketch);
        if (m == marks.end()) continue;
        const auto lines = pp::void_first_lines(profile, m->second);
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

}  // namespace rvt::research::partition_schema_mvp::slabs
