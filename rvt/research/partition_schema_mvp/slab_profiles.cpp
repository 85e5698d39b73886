/*
 * Rebuilds the plan outlines of sketched elements from the bounding boxes of their curve records,
 * and from exact line and arc ends where the boxes do not settle the shape.
 * solve_sketch_plan_profiles reduces the record copies, gives each record an owner, solves each
 * owner through profile_from_record_boxes, drops results that fail a check and then redraws owners
 * still without a profile from their curves. sketch_plan_profiles wraps that solve, tags void
 * openings again and notes sources, with ProfileEvidence carrying what the later passes need. The
 * steps depend on their order, since each works on what the one before has kept. Two small readers
 * at the end take slab values back out of decoded fields.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/slab_profiles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"
#include "rvt/research/partition_schema_mvp/slabs.hpp"
#include "rvt/research/partition_sketch_lists.hpp"

namespace rvt::research::partition_schema_mvp::slabs {

namespace {

namespace pp = element_record_plan_profiles;
using pp::PlanPoint;
using pp::Ring;
using partition_beam_axes::Point3;

// Two coordinates within kSame count as one, and a box side this short counts as no extent.
// kBoxFit is looser and serves only the comparison of a whole outline with its plan box.
constexpr double kSame = 1e-6;
constexpr double kBoxFit = 0.001;

// The three lower coordinates come first, so index k pairs with k + 3. in_grown and the extent
// tests in step 8 rely on that layout.
Box box_of(const PartitionElementRecord& r) {
    return {r.lower_corner[0], r.lower_corner[1], r.lower_corner[2], r.upper_corner[0], r.upper_corner[1], r.upper_corner[2]};
}

// The partition number of a copy's stream: "Partitions/" and a number.
std::optional<std::uint32_t> copy_partition(std::string_view stream) {
    // The prefix is 11 characters long, so a name of 11 or fewer has no number behind it.
    if (stream.size() <= 11 || !stream.starts_with("Partitions/")) return std::nullopt;
    return partition_room_parameters::partition_number(stream.substr(11));
}

// The midpoint of the box is the midpoint of a straight line whichever diagonal the line takes, so
// the mark holds before the direction is known. For an arc it is only the middle of the box.
SketchMark box_mark(const PartitionElementRecord& r) {
    return {r.element_id, {(r.lower_corner[0] + r.upper_corner[0]) / 2, (r.lower_corner[1] + r.upper_corner[1]) / 2}, true};
}

// Edges have no direction, so both orders of the pair are compared.
bool edge_present(const pp::Edges& edges, std::size_t a, std::size_t b) {
    return std::any_of(edges.begin(), edges.end(), [&](const auto& e) { return (e.first == a && e.second == b) || (e.first == b && e.second == a); });
}

// Places the slanted records on the one diagonal (or side) of their box
// whose corners are open vertices; false when the boxes cannot all be placed.
bool place_diagonals(pp::Vertices& v, pp::Edges& edges, std::vector<std::array<double, 4>> pending) {
    // Each pass places one record and then starts over, because a new edge closes vertices and can
    // leave a single choice for a box that had several. Every pass that goes on removes one
    // pending box, so the loop ends.
    while (!pending.empty()) {
        bool resolved = false;
        for (std::size_t k = 0; k < pending.size() && !resolved; ++k) {
            const auto [x0, y0, x1, y1] = pending[k];
            // The size of the coming scan is charged before it runs, and a refused charge gives up
            // the whole solve.
            if (!v.charge(v.points.size())) return false;
            std::vector<std::size_t> candidates;
            for (std::size_t i = 0; i < v.points.size(); ++i) {
                const auto& p = v.points[i];
                // A vertex that already has two edges is finished and cannot take another line.
                // The box is widened by kSame so that a corner stored with a tiny difference still
                // counts.
                if (v.degrees[i] <= 1 && p.x >= x0 - kSame && p.x <= x1 + kSame && p.y >= y0 - kSame && p.y <= y1 + kSame)
                    candidates.push_back(i);
            }
            std::vector<std::pair<std::size_t, std::size_t>> diagonal, side;
            for (std::size_t i = 0; i < candidates.size(); ++i)
                for (std::size_t j = i + 1; j < candidates.size(); ++j) {
                    const auto a = candidates[i], b = candidates[j];
                    // A second edge between the same two vertices would close a loop of only two
                    // points.
                    if (edge_present(edges, a, b)) continue;
                    if (!v.charge(edges.size())) return false;
                    const auto& pa = v.points[a];
                    const auto& pb = v.points[b];
                    const double xa = std::min(pa.x, pb.x), xb = std::max(pa.x, pb.x);
                    const double ya = std::min(pa.y, pb.y), yb = std::max(pa.y, pb.y);
                    // For the box (0, 0, 4, 3), the points (0, 3) and (4, 0) span both axes and
                    // form a diagonal. The points (0, 0) and (4, 0) span x alone at one height and
                    // form a side, as the ends of an arc can: a half circle of radius 2 over them
                    // has the box (0, 0, 4, 2).
                    const bool x_span = std::abs(xa - x0) <= kSame && std::abs(xb - x1) <= kSame;
                    const bool y_span = std::abs(ya - y0) <= kSame && std::abs(yb - y1) <= kSame;
                    if (x_span && y_span) diagonal.emplace_back(a, b);
                    else if ((x_span && std::abs(pa.y - pb.y) <= kSame) || (y_span && std::abs(pa.x - pb.x) <= kSame))
                        side.emplace_back(a, b);
                }
            // Side pairs count only when no diagonal fits. With no pair or with several the box
            // waits, since a guess here could close the wrong outline.
            const auto& pairs = diagonal.empty() ? side : diagonal;
            if (pairs.size() != 1) continue;
            const auto [a, b] = pairs.front();
            // Erasing shifts the later entries, which does no harm because resolved ends the scan
            // over k right after.
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
            if (!pp::push_edge(v, edges, v.points[a], v.points[b])) return false;
            resolved = true;
        }
        // A full pass without a placement would repeat unchanged, so the remaining boxes are
        // ambiguous or have no open corners to join.
        if (!resolved) return false;
    }
    return true;
}

// The closed loops of a graph whose every vertex has two edges.
std::optional<std::vector<Ring>> trace_loops(const pp::Vertices& v, const pp::Edges& edges) {
    // For each vertex, the edges that touch it with the vertex at their far end. Each edge is
    // entered twice, so it can be walked from either side.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> at(v.points.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        at[edges[e].first].emplace_back(e, edges[e].second);
        at[edges[e].second].emplace_back(e, edges[e].first);
    }
    std::vector<bool> walked(edges.size(), false);
    // Any edge not yet walked, other than the one just arrived by. With nullopt as arrived no edge
    // is excluded, which is how a walk starts.
    auto next_edge = [&](std::size_t vertex, std::optional<std::size_t> arrived) -> std::optional<std::pair<std::size_t, std::size_t>> {
        for (const auto& [e, other] : at[vertex])
            if (!walked[e] && e != arrived) return std::pair{e, other};
        return std::nullopt;
    };
    std::vector<Ring> loops;
    for (std::size_t start = 0; start < v.points.size(); ++start) {
        // A vertex whose edges are all walked belongs to a loop already traced.
        if (!next_edge(start, std::nullopt)) continue;
        Ring loop{v.points[start]};
        std::size_t current = start;
        std::optional<std::size_t> arrived;
        for (std::size_t steps = 0;; ++steps) {
            const auto leave = next_edge(current, arrived);
            // A walk that finds no way on is an open chain, and the step bound stops a walk that
            // does not return to its start.
            if (!leave || steps > edges.size()) return std::nullopt;
            walked[leave->first] = true;
            arrived = leave->first;
            current = leave->second;
            // The start point is not repeated at the end, so a triangle gives three points.
            if (current == start) break;
            loop.push_back(v.points[current]);
        }
        if (loop.size() < 3) return std::nullopt;
        loops.push_back(std::move(loop));
    }
    // An edge left over means the loops do not account for every record, and a partial outline is
    // refused.
    if (std::find(walked.begin(), walked.end(), false) != walked.end()) return std::nullopt;
    return loops;
}

// The test is written as a negated "inside", so a NaN coordinate counts as outside.
bool in_grown(const Box& b, const Point3& p) {
    for (std::size_t k = 0; k < 3; ++k)
        if (!(p[k] >= b[k] - kSame && p[k] <= b[k + 3] + kSame)) return false;
    return true;
}

// An arc that a record-box solve took for a straight diagonal.
bool arc_in_box(const partition_beam_axes::SketchCurve& curve, const Box& box) {
    // A line whose ends both lie in the box confirms the straight reading, even when the curve
    // also carries an arc.
    if (curve.line && in_grown(box, curve.line->start()) && in_grown(box, curve.line->end())) return false;
    if (!curve.arc) return false;
    const auto points = pp::arc_points(*curve.arc);
    return points && std::all_of(points->begin(), points->end(), [&](const Point3& p) { return in_grown(box, p); });
}

}  // namespace

// Numbers are compared before names, so "Partitions/9" ranks below "Partitions/10", which plain
// text order would reverse. Two copies equal in all three parts are neither lower, so the one
// already held stays.
bool lower_copy(const PartitionElementRecord& a, const PartitionElementRecord& b) {
    return std::make_tuple(copy_partition(a.stream).value_or(0), std::string_view(a.stream), a.offset) <
           std::make_tuple(copy_partition(b.stream).value_or(0), std::string_view(b.stream), b.offset);
}

// Boxes with no width on one axis give their line directly, while the others wait for
// place_diagonals. For a triangle (0, 0), (4, 0), (0, 3) the two straight sides go in first and
// leave (4, 0) and (0, 3) with one edge each, so the box (0, 0, 4, 3) can only join those two. An
// outline of slanted lines alone has no vertex to start from and yields nullopt.
std::optional<BoxSolve> profile_from_record_boxes(std::span<const PartitionElementRecord> records) {
    if (records.size() < 3) return std::nullopt;
    pp::Vertices v;
    pp::Edges edges;
    std::vector<std::array<double, 4>> pending;
    for (const auto& r : records) {
        const double x0 = r.lower_corner[0], y0 = r.lower_corner[1], x1 = r.upper_corner[0], y1 = r.upper_corner[1];
        // A NaN extent would fail both narrow tests below and pass for a slanted line, so it has
        // to be refused here.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
        const bool narrow_x = std::abs(x1 - x0) <= kSame, narrow_y = std::abs(y1 - y0) <= kSame;
        // A box without extent on either axis is a point and gives no direction to draw.
        if (narrow_x && narrow_y) return std::nullopt;
        if (narrow_x) {
            if (!pp::push_edge(v, edges, {x0, y0}, {x0, y1})) return std::nullopt;
        } else if (narrow_y) {
            if (!pp::push_edge(v, edges, {x0, y0}, {x1, y0})) return std::nullopt;
        } else {
            // The box fits two diagonals, and which one is drawn shows only once the neighbouring
            // lines have set its corners.
            pending.push_back({x0, y0, x1, y1});
        }
    }
    if (!place_diagonals(v, edges, std::move(pending))) return std::nullopt;
    // A vertex with one edge is a gap and one with three or more is a branch. trace_loops needs
    // exactly two at each vertex to have a single way on.
    if (std::any_of(v.degrees.begin(), v.degrees.end(), [](std::uint64_t d) { return d != 2; })) return std::nullopt;
    auto loops = trace_loops(v, edges);
    if (!loops) return std::nullopt;
    auto profile = pp::profile_from_loops(std::move(*loops));
    if (!profile) return std::nullopt;
    BoxSolve out{std::move(*profile), {}};
    for (const auto& r : records) out.first_lines.push_back(box_mark(r));
    // No line ends are known at this stage, hence the null. sketch_plan_profiles may tag the
    // openings again once it has read them.
    pp::tag_voids(out.profile, out.first_lines, nullptr);
    // Without further pieces there is nothing to choose between, so first_piece keeps its value.
    if (!out.profile.pieces.empty()) {
        std::vector<Ring> rings{out.profile.outer};
        for (const auto& piece : out.profile.pieces) rings.push_back(piece.outer);
        if (const auto first = pp::first_drawn_piece(rings, out.first_lines)) out.profile.first_piece = *first;
    }
    for (const auto& r : records) out.profile.segments.push_back(r.element_id);
    return out;
}

// An owner without a plan box does not fit. Only the outer rings are measured, not the holes.
bool fits_plan_box(const PlanBoxes& boxes, std::uint32_t owner, const PlanProfile& profile) {
    const auto it = boxes.find(owner);
    if (it == boxes.end()) return false;
    // The limits start inverted so that the first real coordinate replaces them. If every x or y
    // is NaN they stay infinite and the comparison below fails.
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, y0 = inf, x1 = -inf, y1 = -inf;
    bool any = false;
    auto take = [&](const Ring& ring) {
        for (const auto& p : ring) {
            any = true;
            if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            if (!std::isnan(p.y)) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    };
    take(profile.outer);
    for (const auto& piece : profile.pieces) take(piece.outer);
    if (!any) return false;
    const auto& b = it->second;
    // A largest x of 10.0005 fits a box that ends at 10, while 10.002 does not.
    return std::abs(x0 - b[0]) <= kBoxFit && std::abs(y0 - b[1]) <= kBoxFit && std::abs(x1 - b[2]) <= kBoxFit &&
           std::abs(y1 - b[3]) <= kBoxFit;
}

Profiles solve_sketch_plan_profiles(RevitFile& file, std::uint32_t release, std::span<const PartitionElementRecord> records,
                                    const PlanBoxes& plan_boxes, const std::set<std::uint32_t>& left_out_ids, bool read_curves,
                                    ProfileEvidence& evidence) {
    const bool notes = file.value_sources().has_value();

    // 1. One agreeing copy, or the current partition's copies of a split record.
    std::map<std::uint32_t, std::vector<Box>> boxes;
    std::map<std::uint32_t, std::set<std::uint32_t>> partitions;
    for (const auto& r : records) {
        boxes[r.element_id].push_back(box_of(r));
        if (const auto p = copy_partition(r.stream)) partitions[r.element_id].insert(*p);
    }
    std::vector<PartitionElementRecord> kept(records.begin(), records.end());
    // Only records whose copies are in dispute are thinned out. Of those, the copies in the
    // current partition stay, and a record with no current partition found loses all its copies.
    if (const auto split = disputed_records(boxes, partitions); !split.empty()) {
        std::map<std::uint32_t, std::set<std::uint32_t>> holders(split.begin(), split.end());
        for (const auto& [id, held] : split) evidence.split_copy_ids.insert(id);
        const auto current = native_document::current_partitions(file, holders);
        std::erase_if(kept, [&](const PartitionElementRecord& r) {
            if (!holders.contains(r.element_id)) return false;
            const auto c = current.find(r.element_id);
            return c == current.end() || copy_partition(r.stream) != c->second;
        });
    }

    // 2. The owners' curve lists.
    CurveLists selected;
    // With read_curves off, selected stays empty, and the owner assignment and the comparison in
    // step 4 work without lists.
    if (read_curves) {
        std::set<std::uint32_t> ids;
        for (const auto& r : kept) ids.insert(r.element_id);
        std::set<std::uint32_t> owners;
        for (const auto& [owner, box] : plan_boxes) owners.insert(owner);
        selected = select_curve_lists(partition_sketch_lists::scan_sketch_curve_lists(file, release, ids), owners, left_out_ids);
    }

    // 3. Owned records, each copy carrying its chosen owner.
    std::vector<PartitionElementRecord> owned;
    // The indices point into kept, so kept must not change between the call and this loop. The
    // chosen owner overwrites the recorded one, and the steps below dereference owner_reference on
    // the strength of this assignment.
    for (const auto& [index, owner] : assign_curve_records(kept, left_out_ids, selected)) {
        owned.push_back(kept[index]);
        owned.back().owner_reference = owner;
    }

    // 4. Owners whose curve list names other records than they own.
    std::map<std::uint32_t, std::set<std::uint32_t>> held;
    for (const auto& r : owned) held[*r.owner_reference].insert(r.element_id);
    const auto changed = changed_sketches(selected, held);
    const std::set<std::uint32_t> disagreeing(changed.begin(), changed.end());

    // 5 and 6. The lowest copy of each owned record, then the record-box solves.
    std::map<std::uint32_t, std::map<std::uint32_t, const PartitionElementRecord*>> lowest;
    // The map holds pointers into owned, which must not grow from here on.
    for (const auto& r : owned) {
        auto& slot = lowest[*r.owner_reference][r.element_id];
        if (!slot || lower_copy(r, *slot)) slot = &r;
    }
    if (notes)
        for (const auto& [owner, by_id] : lowest)
            for (const auto& [id, r] : by_id) evidence.curve_sources[owner][id] = {r->stream, r->offset};
    Profiles result;
    // The inner map is keyed by record id, which gives profile_from_record_boxes its one copy per
    // record in ascending order. An owner that fails here is tried again in step 9.
    for (const auto& [owner, by_id] : lowest) {
        std::vector<PartitionElementRecord> list;
        for (const auto& [id, r] : by_id) list.push_back(*r);
        auto solved = profile_from_record_boxes(list);
        if (!solved) continue;
        if (!solved->profile.void_openings.empty()) evidence.first_lines[owner] = solved->first_lines;
        result.emplace(owner, std::move(solved->profile));
    }

    // 7. The plan-box checks.
    std::erase_if(result, [&](const auto& entry) {
        const auto& [owner, profile] = entry;
        if (!plan_boxes.contains(owner)) return true;
        return disagreeing.contains(owner) && !fits_plan_box(plan_boxes, owner, profile);
    });
    if (!read_curves) return result;

    // 8. Arcs that the record-box solve drew as straight diagonals.
    std::map<std::uint32_t, std::pair<std::uint32_t, Box>> wide;
    // An arc has extent on both axes, so records with a narrow box need no curve read. Owners
    // already without a profile are passed over, as step 9 reads their curves anyway.
    for (const auto& r : owned) {
        const auto b = box_of(r);
        if (b[3] - b[0] > kSame && b[4] - b[1] > kSame && result.contains(*r.owner_reference))
            wide[r.element_id] = {*r.owner_reference, b};
    }
    if (!wide.empty()) {
        std::set<std::uint32_t> ids;
        for (const auto& [id, v] : wide) ids.insert(id);
        // One such arc discards the owner's whole profile, which leaves the owner open for step 9.
        // If the scan fails, the straight outlines stay.
        if (const auto curves = partition_beam_axes::scan_sketch_curves(file, release, ids))
            for (const auto& [id, curve] : *curves)
                if (const auto it = wide.find(id); it != wide.end() && arc_in_box(curve, it->second.second))
                    result.erase(it->second.first);
    }

    // 9. Outlines from the exact ends of the recorded lines and arcs.
    std::map<std::uint32_t, std::map<std::uint32_t, Box>> open;
    // Owners with a plan box and still no profile. The first copy met gives the box of a record.
    for (const auto& r : owned)
        if (plan_boxes.contains(*r.owner_reference) && !result.contains(*r.owner_reference))
            open[*r.owner_reference].try_emplace(r.element_id, box_of(r));
    if (open.empty()) return result;
    const auto ids_list = all_curve_ids(open);
    const std::set<std::uint32_t> ids(ids_list.begin(), ids_list.end());
    Lines lines;
    // For other releases lines stays empty, and sketch_segments gets only the boxes and the arcs
    // found below. A failed scan here or below returns the profiles solved so far.
    if (release >= 2024 && release <= 2027) {
        auto found = partition_beam_axes::scan_records_noting_current<partition_beam_axes::BoundedLine>(
            file, release, ids, partition_beam_axes::first_bounded_line, partition_beam_axes::Copies::Current, "sketch_line");
        if (!found) return result;
        lines = std::move(found->curves);
    }
    const auto curves = partition_beam_axes::scan_sketch_curves(file, release, ids);
    if (!curves) return result;
    Arcs arcs;
    for (const auto& [id, curve] : *curves)
        if (curve.arc) arcs.emplace(id, *curve.arc);
    for (const auto& [owner, by_id] : open) {
        std::set<std::uint32_t> own;
        for (const auto& [id, box] : by_id) own.insert(id);
        const auto segments = sketch_segments(by_id, lines, arcs, curve_end_points(own, lines, arcs));
        if (!segments) continue;
        const auto marks = record_marks(*segments);
        std::vector<pp::Line2> all;
        bool any_arc = false;
        for (const auto& c : *segments) {
            all.insert(all.end(), c.segments.begin(), c.segments.end());
            any_arc = any_arc || c.arc;
        }
        auto profile = pp::plan_profile_from_lines(all);
        if (!profile) continue;
        // Outlines with an arc, or with a disagreeing curve list, must match the plan box.
        // Straight outlines with an agreeing list are taken unmeasured.
        if ((any_arc || disagreeing.contains(owner)) && !fits_plan_box(plan_boxes, owner, *profile)) continue;
        pp::tag_voids(*profile, marks, nullptr);
        if (!profile->void_openings.empty()) evidence.first_lines[owner] = marks;
        profile->segments.assign(own.begin(), own.end());
        if (notes) evidence.exact_end_owners.insert(owner);
        result.insert_or_assign(owner, std::move(*profile));
    }
    return result;
}

Profiles sketch_plan_profiles(RevitFile& file, std::uint32_t release, std::span<const PartitionElementRecord> records,
                              const PlanBoxes& plan_boxes, const std::set<std::uint32_t>& left_out_ids, bool read_curves) {
    ProfileEvidence evidence;
    auto result = solve_sketch_plan_profiles(file, release, records, plan_boxes, left_out_ids, read_curves, evidence);

    if (read_curves) {
        std::set<std::uint32_t> first;
        // Only the lines that the retagging asks for are read, not every sketch curve of the file.
        for (const auto& id : retag_voids_by_first_line(result, evidence.first_lines)) first.insert(id);
        pp::LineEnds ends;
        if (!first.empty())
            if (const auto curves = partition_beam_axes::scan_sketch_curves(file, release, first))
                for (const auto& [id, curve] : *curves)
                    if (curve.line) {
                        // The height is dropped, as openings are tagged in plan.
                        const auto a = curve.line->start(), b = curve.line->end();
                        ends.emplace(id, pp::Line2{{a[0], a[1]}, {b[0], b[1]}});
                    }
        // This runs even when no line was read. ends is then empty and the tags rest on the marks
        // alone.
        for (auto& [owner, profile] : result)
            if (const auto marks = evidence.first_lines.find(owner); marks != evidence.first_lines.end())
                pp::tag_voids(profile, marks->second, &ends);
    }

    if (!file.value_sources()) return result;
    for (const auto& [owner, profile] : result) {
        if (const auto it = evidence.curve_sources.find(owner); it != evidence.curve_sources.end() && !it->second.empty()) {
            std::vector<SourcePart> parts;
            bool split = false;
            // The parts follow ascending curve id. One curve with disputed copies marks the whole
            // owner as split.
            for (const auto& [id, at] : it->second) {
                parts.push_back({at.first, at.second, id});
                split = split || evidence.split_copy_ids.contains(id);
            }
            file.note_value_source(owner, ValueSource::from_parts("sketch_lines", split ? 2 : 1, std::move(parts)));
        }
        // Only owners drawn in step 9 took values from exact curve ends, so only they get the
        // second source note.
        if (!evidence.exact_end_owners.contains(owner) || file.value_sources()->empty()) continue;
        const std::set<std::uint32_t> lines(profile.segments.begin(), profile.segments.end());
        roofs::note_line_source(file, owner, "sketch_line_data", lines, {"sketch_curve", "sketch_circle", "sketch_line"});
    }
    return result;
}

std::optional<std::array<double, 3>> slab_top_plane_from_fields(std::span<const std::pair<std::string, InstanceField>> fields) {
    for (const auto& [name, value] : fields) {
        if (name != field_names::slab_top_plane || value.kind != InstanceField::Kind::List ||
            value.list.size() != 3)
            continue;
        // One entry that is not a float rules out this list, but the search goes on to a later
        // field of the same name.
        if (std::all_of(value.list.begin(), value.list.end(), [](const InstanceField& v) { return v.kind == InstanceField::Kind::Float; }))
            return std::array<double, 3>{value.list[0].number, value.list[1].number, value.list[2].number};
    }
    return std::nullopt;
}

// The returned view points into the text held by fields, so the fields must outlive it.
std::optional<std::string_view> slab_shape_unread_from_fields(std::span<const std::pair<std::string, InstanceField>> fields) {
    for (const auto& [name, value] : fields)
        if (name == field_names::slab_shape_unread && value.kind == InstanceField::Kind::Text)
            return std::string_view(value.text);
    return std::nullopt;
}

}  // namespace rvt::research::partition_schema_mvp::slabs
