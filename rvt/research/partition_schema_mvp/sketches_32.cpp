/*
 * Works out which sketch, curves and element belong together from the ids their records reference,
 * then writes outlines, slopes, holes and wall joins as fields on the decoded elements.
 * attach_footprint_sketches_32 gives lines an owner, reads their geometry, closes it into a plan
 * profile and adds slope data. The steps that stretch joined roofs, cut openings and join wall
 * tops read those fields back, so they find nothing to work on until the outline and slope fields
 * are present. The steps share no state beyond the element lists and the reference maps handed in.
 * Data that is missing or ambiguous makes a step pass over the element or return early.
 */
#include "rvt/research/partition_schema_mvp/sketches_32.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"
#include "rvt/research/partition_schema_mvp/slab_steps.hpp"
#include "rvt/research/partition_schema_mvp/slabs.hpp"
#include "rvt/research/partition_sketch_lists.hpp"

namespace rvt::research::partition_schema_mvp::sketches_32 {

namespace {

using element_record_plan_profiles::Line2;
using K = InstanceField::Kind;

// Tests the id as well as the class, so code behind this check can dereference e.id directly.
bool sketched(const DecodedElement& e) {
    return e.id && (e.class_name == "Floor" || e.class_name == "Roof" || e.class_name == "Ceiling");
}

// References are 64 bits wide while record ids are 32. This must be asked before a reference is
// narrowed, or a large value would be cut down to the id of an unrelated record.
bool small(std::uint64_t id) { return id <= 0xFFFFFFFFull; }

}  // namespace

// Turns the maps round, from record to ids into id to records. The sets count a record once
// however often it repeats an id: {7: [5, 5], 8: [5]} gives 5: {7, 8}. The single-owner test of
// sketch_line_owners relies on this.
Referencing referencing_of(std::initializer_list<const ReferenceMap*> maps) {
    Referencing out;
    for (const auto* map : maps)
        for (const auto& [id, refs] : *map)
            for (const auto r : refs) out[r].insert(id);
    return out;
}

// Filters the references of one element by elimination: an id stays a candidate until something
// shows it to be a known record or to be shared with an outsider. Several candidates can remain;
// only_list later picks the one that holds a curve list.
std::set<std::uint32_t> lone_sketches(std::uint32_t element, const std::vector<std::uint64_t>& refs,
                                      const std::set<std::uint32_t>& also_named_by, const ReferenceMap& sketch_lines,
                                      const ReferenceMap& references, const Referencing& referencing) {
    std::set<std::uint32_t> out;
    for (const auto r : refs) {
        if (!small(r) || r == element || also_named_by.contains(static_cast<std::uint32_t>(r))) continue;
        const auto x = static_cast<std::uint32_t>(r);
        // An id that has a record in either map is an element or a sketch line, so it cannot be
        // the sketch looked for.
        if (references.contains(x) || sketch_lines.contains(x)) continue;
        const auto it = referencing.find(r);
        // An id absent from referencing has no outside user among the indexed records and is
        // accepted. This can happen because the slab-opening step indexes references but takes an
        // opening's ids from a separate map.
        if (it == referencing.end() || std::all_of(it->second.begin(), it->second.end(), [&](std::uint32_t by) {
                return by == element || also_named_by.contains(by) || sketch_lines.contains(by);
            }))
            out.insert(x);
    }
    return out;
}

// With lines {10: [50, 900], 11: [50]} and elements {3: [50, 900], 4: [900]}, id 50 is referenced
// by element 3 alone and id 900 by two elements, so 900 is ignored and both lines go to element 3.
// The outcome depends on which elements are passed in, because an id counts as shared only through
// them.
std::map<std::uint32_t, std::uint32_t> sketch_line_owners(const ReferenceMap& lines, const ReferenceMap& elements) {
    const auto referencing = referencing_of({&elements});
    std::map<std::uint32_t, std::uint32_t> out;
    for (const auto& [line, refs] : lines) {
        std::optional<std::uint32_t> owner;
        bool agreed = true;
        for (const auto r : refs) {
            if (!small(r) || lines.contains(static_cast<std::uint32_t>(r)) || elements.contains(static_cast<std::uint32_t>(r)))
                continue;
            const auto it = referencing.find(r);
            // A shared or unknown id tells nothing about the owner, so it is skipped and does not
            // disqualify the line.
            if (it == referencing.end() || it->second.size() != 1) continue;
            const auto element = *it->second.begin();
            // Once cleared, agreed stays false, so a line whose ids point to elements 3, 4 and 4
            // is still dropped although owner ends as 4.
            if (owner && *owner != element) agreed = false;
            owner = element;
        }
        if (owner && agreed) out.emplace(line, *owner);
    }
    return out;
}

// Example: a line from (0, 0) to (10, 0), an outline reaching y = 10, a slope of 0.1 and a box
// height of 2 give a rise of 1 and a thickness of 1. With the level at 0, a bottom of -2 puts the
// box top at the level and gives z = -0.1 y; a bottom of -1 puts the low end there and gives z =
// 0.1 y.
std::optional<std::array<double, 3>> floor_slope_plane(const element_record_plan_profiles::Ring& outer,
                                                        const BoundedLine& line, double angle, double bottom,
                                                        double height, double level) {
    constexpr double tol = 1e-3;
    const auto s = line.start(), e = line.end();
    const double run = std::hypot(e[0] - s[0], e[1] - s[1]);
    const double slope = std::tan(angle);
    // The negated comparisons also turn away NaN. A line with almost no plan length must stop here
    // because the normal below divides by run.
    if (outer.size() <= 2 || !(run > 1e-9) || !std::isfinite(slope) || !(slope > 0)) return std::nullopt;
    // The unit normal of the line that points into the outline.
    double nx = -(e[1] - s[1]) / run, ny = (e[0] - s[0]) / run;
    // lo and hi become the smallest and largest signed distance of the outline's corners from the
    // line, measured along the normal.
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& p : outer) {
        const double d = nx * (p.x - s[0]) + ny * (p.y - s[1]);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // The normal is turned when the outline reaches farther on its negative side. Distances from
    // -10 to 0 become 0 to 10, so hi is the full reach away from the line.
    if (hi < -lo) {
        nx = -nx, ny = -ny;
        std::swap(lo, hi);
        lo = -lo, hi = -hi;
    }
    // After the turn, a clearly negative lo means the outline also extends behind the line, where
    // one plane hinged on the line would not fit the box height. A tiny hi means there is no width
    // to slope across.
    if (!(lo >= -1e-6) || !(hi > 1e-6)) return std::nullopt;
    // The box height is the rise across the outline plus the vertical thickness, so taking off the
    // rise leaves the thickness.
    const double thickness = height - slope * hi;
    if (!(thickness > 1e-6)) return std::nullopt;
    double sign = 0, at_line = 0;
    // The falling case is tested first and wins when the rise is so small that both ends of the
    // box meet the level within the tolerance.
    if (std::abs(bottom + height - level) <= tol) sign = -1, at_line = bottom + height;
    else if (std::abs(bottom + thickness - level) <= tol) sign = 1, at_line = bottom + thickness;
    else return std::nullopt;
    // a and b are the height change per unit of x and y. The constant is solved so that the plane
    // passes through the line's start at height at_line.
    const double a = sign * slope * nx, b = sign * slope * ny;
    return std::array{a, b, at_line - a * s[0] - b * s[1]};
}

// The order of the input is kept for the ids stored in the profile's segments, so callers that
// need a stable order must pass the lines sorted.
std::optional<PlanProfile> sketch_outline(const std::vector<std::pair<std::uint32_t, BoundedLine>>& lines) {
    if (lines.empty()) return std::nullopt;
    const double z = lines.front().second.start()[2];
    std::vector<Line2> plan;
    std::vector<std::uint32_t> ids;
    for (const auto& [id, line] : lines) {
        const auto s = line.start(), e = line.end();
        // Each test is written as a negated "within tolerance", so a NaN coordinate rejects the
        // sketch and does not slip through.
        if (!(std::abs(line.direction[2]) <= 1e-9) || !(std::abs(s[2] - z) <= 1e-6) || !(std::abs(e[2] - z) <= 1e-6))
            return std::nullopt;
        plan.push_back({{s[0], s[1]}, {e[0], e[1]}});
        ids.push_back(id);
    }
    auto profile = element_record_plan_profiles::plan_profile_from_lines(plan);
    if (!profile) return std::nullopt;
    // The profile carries the sketch line ids as its segments, which ties the outline back to the
    // records it came from.
    profile->segments = std::move(ids);
    return profile;
}

std::optional<std::vector<SlopeLine>> roof_slope_lines(const std::vector<std::pair<std::uint32_t, BoundedLine>>& lines,
                                                       const std::map<std::uint32_t, EdgeSlope>& slopes) {
    std::vector<SlopeLine> out;
    for (const auto& [id, line] : lines) {
        const auto it = slopes.find(id);
        if (it == slopes.end()) return std::nullopt;
        if (it->second.defines) out.push_back({id, line, it->second.angle});
    }
    if (out.empty()) return std::nullopt;
    return out;
}

namespace {

// A floor whose sketch has one slope-defining line gets its top plane, with
// its outline's corners as the corners the plane spans.
void attach_floor_slope(DecodedElement& floor, const element_record_plan_profiles::Ring& outer,
                        const std::vector<std::pair<std::uint32_t, BoundedLine>>& lines,
                        const std::map<std::uint32_t, EdgeSlope>& slopes, const std::map<std::uint32_t, double>& levels) {
    const auto edges = roof_slope_lines(lines, slopes);
    const auto level = first_ref_id(floor.fields, field_names::levelId);
    const auto bottom = first_float(floor.fields, field_names::locationZ), height = first_float(floor.fields, field_names::bboxHeight);
    // Everything is checked before the first push, so a floor that fails a test keeps its fields
    // unchanged. Two or more sloping lines are refused because floor_slope_plane describes a
    // single plane hinged on one line.
    if (!edges || edges->size() != 1 || !level || !levels.contains(*level) || !bottom || !height) return;
    const auto plane = floor_slope_plane(outer, edges->front().line, edges->front().angle, *bottom, *height, levels.at(*level));
    if (!plane) return;
    std::vector<double> corners;
    // The corners are written flat as x, y, x, y in ring order, so a four-corner outline gives
    // eight numbers.
    for (const auto& p : outer) corners.insert(corners.end(), {p.x, p.y});
    push(floor.fields, field_names::slab_top_plane, floats({(*plane)[0], (*plane)[1], (*plane)[2]}));
    push(floor.fields, field_names::slab_shape_corners, floats(corners));
}

// The element's plan box from its record: smallest x, smallest y, largest x,
// largest y.
std::optional<std::array<double, 4>> plan_box(const DecodedElement& e) {
    // The location is taken as the centre of the box: x = 5 with a width of 4 spans 3 to 7.
    const auto x = first_float(e.fields, field_names::locationX), y = first_float(e.fields, field_names::locationY),
               w = first_float(e.fields, field_names::bboxWidth), d = first_float(e.fields, field_names::bboxDepth);
    if (!x || !y || !w || !d) return std::nullopt;
    return std::array{*x - *w / 2, *y - *d / 2, *x + *w / 2, *y + *d / 2};
}

// Compares the extents of the ring and the box, not their shapes, so an L-shaped ring passes when
// its outermost points meet the box. A NaN on either side fails the negated test.
bool fills_box(const element_record_plan_profiles::Ring& ring, const std::array<double, 4>& box) {
    if (ring.empty()) return false;
    std::array<double, 4> b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const auto& p : ring) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
    for (std::size_t k = 0; k < 4; ++k)
        if (!(std::abs(b[k] - box[k]) <= 1e-3)) return false;
    return true;
}

// The curve list of the one sketch among candidates that holds one.
const std::vector<std::uint32_t>* only_list(const std::set<std::uint32_t>& candidates,
                                            const std::map<std::uint32_t, std::vector<std::uint32_t>>& lists) {
    // A second candidate with a list makes the choice ambiguous and gives null, even if both lists
    // are equal. The pointer returned leads into lists, so that map must outlive its use.
    const std::vector<std::uint32_t>* found = nullptr;
    for (const auto sketch : candidates)
        if (const auto it = lists.find(sketch); it != lists.end()) {
            if (found) return nullptr;
            found = &it->second;
        }
    return found;
}

// Element -> the curves of its own sketch, for the elements of candidates
// that own no sketch-line record.
std::map<std::uint32_t, std::vector<std::uint32_t>> own_sketch_curves(RevitFile& file, std::uint32_t release,
                                                                      const ReferenceMap& sketch_lines,
                                                                      const ReferenceMap& references,
                                                                      const ReferenceMap& candidates,
                                                                      const std::set<std::uint32_t>& owning) {
    // Sketch lines are indexed too, but lone_sketches lets them name a candidate; other elements
    // that name it rule it out.
    const auto referencing = referencing_of({&references, &sketch_lines});
    std::map<std::uint32_t, std::set<std::uint32_t>> sketches_of;
    std::set<std::uint32_t> every;
    for (const auto& [element, refs] : candidates) {
        if (owning.contains(element)) continue;
        auto sketches = lone_sketches(element, refs, {}, sketch_lines, references, referencing);
        if (sketches.empty()) continue;
        every.insert(sketches.begin(), sketches.end());
        sketches_of.emplace(element, std::move(sketches));
    }
    std::map<std::uint32_t, std::vector<std::uint32_t>> out;
    if (every.empty()) return out;
    // Candidates of the different elements are gathered first so that the file is scanned once for
    // them together.
    const auto lists = partition_sketch_lists::scan_own_curve_lists_32(file, release, every);
    for (const auto& [element, sketches] : sketches_of)
        if (const auto* curves = only_list(sketches, lists)) out.emplace(element, *curves);
    return out;
}

}  // namespace

void attach_footprint_sketches_32(RevitFile& file, std::uint32_t release, const ReferenceMap& sketch_lines,
                                  const ReferenceMap& references, std::span<std::vector<DecodedElement>* const> lists) {
    if (release < 2008 || release > 2023) return;
    // Holds just the floors, roofs and ceilings of the lists. A reference to a sketch from an
    // element of another class therefore does not count against the single owner in
    // sketch_line_owners.
    ReferenceMap owners_refs;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (sketched(e))
                if (const auto it = references.find(*e.id); it != references.end()) owners_refs.insert(*it);
    if (owners_refs.empty()) return;
    auto owners = sketch_line_owners(sketch_lines, owners_refs);
    // Elements that own no sketch-line record (a floor copied to another
    // level keeps its lines inside its sketch's own record) take the curves
    // of their own sketch; their outline must then fill their record box.
    std::set<std::uint32_t> owning, from_own_sketch;
    for (const auto& [line, owner] : owners) owning.insert(owner);
    for (const auto& [element, curves] : own_sketch_curves(file, release, sketch_lines, references, owners_refs, owning)) {
        // A curve that already has an owner disqualifies the whole element, since an outline built
        // from part of its curves would be wrong. The loop runs in element id order and adds to
        // owners as it goes, so of two elements claiming one curve the lower id keeps it.
        if (std::any_of(curves.begin(), curves.end(), [&](std::uint32_t c) { return owners.contains(c); })) continue;
        for (const auto curve : curves) owners.emplace(curve, element);
        from_own_sketch.insert(element);
    }
    std::set<std::uint32_t> wanted;
    for (const auto& [line, owner] : owners) wanted.insert(line);
    if (wanted.empty()) return;
    const auto curves = partition_beam_axes::scan_first_records<BoundedLine>(
        file, release, wanted, partition_beam_axes::first_bounded_line, partition_beam_axes::Copies::Current, "sketch_line");
    if (!curves) return;

    // Element id -> its lines in id order; an element one of whose lines has
    // no exact line gets no outline.
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, BoundedLine>>> sketches;
    std::set<std::uint32_t> incomplete;
    // owners is sorted by line id, which puts the lines of each sketch in id order and so fixes
    // the numbering of the slope edges written below.
    for (const auto& [line, owner] : owners) {
        const auto it = curves->find(line);
        if (it == curves->end()) incomplete.insert(owner);
        else sketches[owner].emplace_back(line, it->second);
    }
    std::map<std::uint32_t, std::array<double, 4>> boxes;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (sketched(e) && from_own_sketch.contains(*e.id))
                if (const auto box = plan_box(e)) boxes.emplace(*e.id, *box);
    std::map<std::uint32_t, PlanProfile> profiles;
    for (const auto& [owner, lines] : sketches) {
        if (incomplete.contains(owner)) continue;
        auto profile = sketch_outline(lines);
        if (!profile) continue;
        // Curves found through the element's own sketch are weaker evidence than owned line
        // records, so an outline without a matching box is dropped, as is one whose element has no
        // box to compare.
        if (from_own_sketch.contains(owner) && !(boxes.contains(owner) && fills_box(profile->outer, boxes.at(owner)))) continue;
        profiles.emplace(owner, std::move(*profile));
    }
    if (profiles.empty()) return;

    // Slopes of the roofs that have an outline, and their types' layers.
    // Floors may be sloped by a line of their sketch too.
    std::set<std::uint32_t> roof_ids, sloped_lines, roof_types;
    for (const auto* list : lists)
        for (const auto& e : *list) {
            // Every id in profiles is also a key of sketches, which is why the at() calls here and
            // in the writing loop find their entry.
            if (!e.id || !profiles.contains(*e.id)) continue;
            if (e.class_name == "Roof")
                if (const auto type = first_ref_id(e.fields, field_names::type_id)) {
                    roof_ids.insert(*e.id);
                    roof_types.insert(*type);
                    for (const auto& [line, curve] : sketches.at(*e.id)) sloped_lines.insert(line);
                }
            if (e.class_name == "Floor")
                for (const auto& [line, curve] : sketches.at(*e.id)) sloped_lines.insert(line);
        }
    const auto slopes = partition_roof_slopes::scan_edge_slopes_32(file, release, sloped_lines);
    // Level heights serve the floor planes and the maps after them serve the roofs, so without any
    // slope the scans that fill them are skipped.
    std::map<std::uint32_t, double> level_heights;
    if (!slopes.empty())
        if (const auto levels = recover_partition_levels(file, release))
            for (const auto& l : *levels) level_heights.emplace(l.element_id, l.elevation);
    // thickness is keyed by roof type id, while fascia and rafter_cuts are keyed by the id of the
    // roof itself.
    std::map<std::uint32_t, double> thickness, fascia;
    std::map<std::uint32_t, partition_roof_slopes::RafterCut> rafter_cuts;
    if (!slopes.empty()) {
        fascia = partition_roof_slopes::scan_fascia_depths_32(file, release, roof_ids);
        rafter_cuts = partition_roof_slopes::scan_rafter_cuts_32(file, release, roof_ids);
        if (const auto table = elem_table::parse_records(file)) {
            const auto& declared = elem_table::declared_ids(*table);
            if (const auto materials = layers::materials_and_names(file, release, declared))
                if (const auto layers =
                        partition_compound_structure::scan_type_layers(file, release, roof_types, materials->ids, declared))
                    for (const auto& [type, list] : *layers) {
                        // Negative zero is the neutral start of a floating-point sum, as it leaves
                        // even a -0.0 width unchanged. A type without layers totals zero and is
                        // refused by the test below.
                        double total = -0.0;
                        for (const auto& l : list) total += l.width;
                        if (std::isfinite(total) && total > 0) thickness.emplace(type, total);
                    }
        }
    }

    // The elements are changed from here on; the part above gathers data and can return without
    // having touched them.
    for (auto* list : lists)
        for (auto& e : *list) {
            if (!sketched(e)) continue;
            const auto profile = profiles.find(*e.id);
            if (profile == profiles.end()) continue;
            for (auto& f : profile->second.fields()) e.fields.push_back(std::move(f));
            if (e.class_name == "Floor") {
                attach_floor_slope(e, profile->second.outer, sketches.at(*e.id), slopes, level_heights);
                continue;
            }
            if (e.class_name != "Roof") continue;
            const auto type = first_ref_id(e.fields, field_names::type_id);
            const auto t = type ? thickness.find(*type) : thickness.end();
            // A roof whose type has no usable thickness, or whose lines do not all have a slope
            // entry, keeps the plan profile just added but gets no slope fields.
            if (t == thickness.end()) continue;
            const auto edges = roof_slope_lines(sketches.at(*e.id), slopes);
            if (!edges) continue;
            // Source notes are taken only when the file collects them. The slope angle and the
            // line geometry are noted separately because they come from different scans.
            if (file.value_sources()) {
                std::set<std::uint32_t> line_set;
                for (const auto& edge : *edges) line_set.insert(edge.id);
                roofs::note_line_source(file, *e.id, "roof_slope_edges", line_set, {"edge_slope"});
                roofs::note_line_source(file, *e.id, "roof_line_data", line_set, {"sketch_line"});
                file.attribute_value_source(*type, "type_layers", *e.id, "roof_type_layers");
            }
            // Edges are numbered from 0 by their position in edges, not by line id. The five
            // values must stay in the order of the names: start x, start y, end x, end y, angle.
            for (std::size_t i = 0; i < edges->size(); ++i) {
                const auto& edge = (*edges)[i];
                const auto s = edge.line.start(), end = edge.line.end();
                const auto names = roofs::roof_slope_edge_fields(static_cast<std::uint32_t>(i));
                const double values[] = {s[0], s[1], end[0], end[1], edge.angle};
                for (std::size_t k = 0; k < 5; ++k) push(e.fields, names[k], float8(values[k]));
            }
            push(e.fields, field_names::roof_type_thickness, float8(t->second));
            if (const auto f = fascia.find(*e.id); f != fascia.end())
                push(e.fields, field_names::roof_fascia_depth, float8(f->second));
            if (const auto c = rafter_cuts.find(*e.id); c != rafter_cuts.end())
                push(e.fields, field_names::roof_rafter_cut, InstanceField::text_value(roofs::rafter_cut_text(c->second)));
        }
}

// Example: an outline over x 0 to 10 and y 0 to 6 in a box of {0, 0, 12, 6} falls short by 2 on
// side 2, so its corners at x = 10 move to 12 and the others stay.
std::optional<element_record_plan_profiles::Ring> stretched_to_box(const element_record_plan_profiles::Ring& outer,
                                                                   const std::array<double, 4>& box,
                                                                   const std::vector<roofs::SlopeEdge>& edges) {
    constexpr double tol = 1e-3, on = 1e-6;
    if (outer.size() <= 2) return std::nullopt;
    // Sides 0 to 3: smallest x, smallest y, largest x, largest y.
    std::array<double, 4> bounds{outer[0].x, outer[0].y, outer[0].x, outer[0].y};
    for (const auto& p : outer)
        bounds = {std::min(bounds[0], p.x), std::min(bounds[1], p.y), std::max(bounds[2], p.x), std::max(bounds[3], p.y)};
    std::optional<std::size_t> side;
    for (std::size_t k = 0; k < 4; ++k) {
        // Positive where the outline stops short of the box and negative where it sticks out.
        // Sticking out by more than the tolerance refuses the stretch.
        const double short_by = k < 2 ? bounds[k] - box[k] : box[k] - bounds[k];
        if (!std::isfinite(short_by) || short_by < -tol) return std::nullopt;
        if (short_by <= tol) continue;
        // A second short side leaves more than one way to stretch, so none is chosen.
        if (side) return std::nullopt;
        side = k;
    }
    if (!side) return std::nullopt;
    // Even sides are bounds on x and odd sides bounds on y, so one index selects both the
    // coordinate to test and the one to move.
    auto coord = [&](double x, double y) { return *side % 2 == 0 ? x : y; };
    auto on_side = [&](double x, double y) { return std::abs(coord(x, y) - bounds[*side]) <= on; };
    for (const auto& e : edges)
        if (on_side(e.start_x, e.start_y) && on_side(e.end_x, e.end_y)) return std::nullopt;
    auto out = outer;
    // on_side compares with the bounds of the original outline, so moving one corner does not
    // affect the test of the next. The three sides that agree keep their own coordinates and are
    // not snapped to the box.
    for (auto& p : out)
        if (on_side(p.x, p.y)) (*side % 2 == 0 ? p.x : p.y) = box[*side];
    return out;
}

void stretch_joined_roofs_32(const ReferenceMap& references, std::span<std::vector<DecodedElement>* const> roof_lists) {
    // The sloped roofs of all lists are collected first, because a roof may reference one that
    // stands in a later list.
    std::set<std::uint32_t> sloped;
    for (auto* list : roof_lists)
        for (auto& e : *list)
            if (e.class_name == "Roof" && e.id && !roofs::roof_slopes_from_fields(e.fields).empty()) sloped.insert(*e.id);
    for (auto* list : roof_lists)
        for (auto& e : *list) {
            if (!e.id || !sloped.contains(*e.id)) continue;
            const auto refs = references.find(*e.id);
            // The reference works one way: the roof that names another sloped roof is stretched,
            // and the named roof changes only if it names one itself. A reference to itself does
            // not count.
            if (refs == references.end() ||
                std::none_of(refs->second.begin(), refs->second.end(), [&](std::uint64_t r) {
                    return r != *e.id && small(r) && sloped.contains(static_cast<std::uint32_t>(r));
                }))
                continue;
            const auto profile = element_record_plan_profiles::plan_profile_from_fields(e.fields);
            const auto box = plan_box(e);
            if (!profile || !profile->pieces.empty() || !box) continue;
            const auto stretched = stretched_to_box(profile->outer, *box, roofs::roof_slopes_from_fields(e.fields));
            if (!stretched) continue;
            // The stretch moves the outline outwards only, so its holes stay inside.
            for (auto& [name, value] : e.fields)
                if (name == field_names::plan_profile_outer) {
                    value = element_record_plan_profiles::loop_field(*stretched);
                    break;
                }
        }
}

std::optional<element_record_plan_profiles::Ring> opening_ring(
    const std::vector<std::uint32_t>& curves, const std::map<std::uint32_t, BoundedLine>& lines,
    const std::map<std::uint32_t, partition_beam_axes::BoundedArc>& circles) {
    std::vector<Line2> segments;
    for (const auto id : curves) {
        if (const auto l = lines.find(id); l != lines.end()) {
            const auto s = l->second.start(), e = l->second.end();
            // A plumb line projects to a single point in plan and would add a segment without
            // length.
            if (!(std::hypot(e[0] - s[0], e[1] - s[1]) > 1e-6)) return std::nullopt;
            segments.push_back({{s[0], s[1]}, {e[0], e[1]}});
        } else if (const auto c = circles.find(id); c != circles.end()) {
            if (!(std::abs(c->second.x_axis[2]) <= 1e-6 && std::abs(c->second.y_axis[2]) <= 1e-6)) return std::nullopt;
            const auto points = element_record_plan_profiles::arc_points(c->second);
            if (!points || points->size() < 2) return std::nullopt;
            // A circle enters the outline as chords between neighbouring points: five points give
            // four segments.
            for (std::size_t k = 0; k + 1 < points->size(); ++k)
                segments.push_back({{(*points)[k][0], (*points)[k][1]}, {(*points)[k + 1][0], (*points)[k + 1][1]}});
        } else {
            return std::nullopt;
        }
    }
    const auto profile = element_record_plan_profiles::plan_profile_from_lines(segments);
    if (!profile || profile->outer.size() <= 2 || !profile->inner.empty() || !profile->pieces.empty()) return std::nullopt;
    return profile->outer;
}

// Runs in three stages: find the host and sketch of each opening, read the sketch curves, then cut
// working copies of the outlines. The fields are written in the last loop alone, so every cut is
// judged against the outline as already changed by lower ids.
void attach_slab_openings_32(RevitFile& file, std::uint32_t release, const SlabOpenings& openings,
                             const ReferenceMap& sketch_lines, const ReferenceMap& references,
                             std::span<std::vector<DecodedElement>* const> lists) {
    if (release < 2008 || release > 2023 || (openings.openings.empty() && openings.shafts.empty())) return;
    // Keeps pointers into the vectors of lists, so those vectors must not grow or be reordered
    // while this function runs.
    std::map<std::uint32_t, DecodedElement*> hosts;
    for (auto* list : lists)
        for (auto& e : *list)
            if (sketched(e) && slabs::shaft_slab(e)) hosts.emplace(*e.id, &e);
    if (hosts.empty()) return;

    const auto referencing = referencing_of({&references});
    struct Opening {
        std::vector<std::uint32_t> hosts;
        std::set<std::uint32_t> sketches;
        const records_2023::ShaftRecord* shaft = nullptr;
    };
    std::map<std::uint32_t, Opening> found;
    std::set<std::uint32_t> all_sketches;
    for (const auto& [id, refs] : openings.openings) {
        std::optional<std::uint32_t> host;
        bool one_host = true;
        for (const auto r : refs)
            if (small(r) && r != id && hosts.contains(static_cast<std::uint32_t>(r))) {
                // The same host named twice is accepted; two different hosts clear one_host and
                // the opening is skipped.
                one_host = one_host && (!host || *host == r);
                host = static_cast<std::uint32_t>(r);
            }
        if (!host || !one_host) continue;
        // The sketch: named by no record but the opening, its host and sketch lines.
        Opening o{{*host}, lone_sketches(id, refs, {*host}, sketch_lines, references, referencing)};
        all_sketches.insert(o.sketches.begin(), o.sketches.end());
        found.emplace(id, std::move(o));
    }
    // A shaft cuts the slabs whose records name it (they keep the openings
    // that cut them); its sketch is named by no record but the shaft, those
    // that name it and sketch lines.
    for (const auto& [id, shaft] : openings.shafts) {
        const auto named = referencing.find(id);
        if (named == referencing.end()) continue;
        Opening o{{}, lone_sketches(id, shaft.references, named->second, sketch_lines, references, referencing), &shaft};
        for (const auto by : named->second)
            if (by != id && hosts.contains(by)) o.hosts.push_back(by);
        if (o.hosts.empty()) continue;
        all_sketches.insert(o.sketches.begin(), o.sketches.end());
        // emplace keeps an existing entry, so an id present in both maps stays an ordinary
        // opening.
        found.emplace(id, std::move(o));
    }
    if (found.empty()) return;

    // The curves of the one candidate that holds a curve list.
    const auto lists_of = partition_sketch_lists::scan_own_curve_lists_32(file, release, all_sketches);
    std::map<std::uint32_t, std::vector<std::uint32_t>> curves_of;
    std::set<std::uint32_t> all_curves;
    for (const auto& [id, o] : found) {
        const auto* curves = only_list(o.sketches, lists_of);
        if (!curves) continue;
        all_curves.insert(curves->begin(), curves->end());
        curves_of.emplace(id, *curves);
    }
    if (curves_of.empty()) return;
    const auto lines = partition_beam_axes::scan_first_records<BoundedLine>(
        file, release, all_curves, partition_beam_axes::first_bounded_line, partition_beam_axes::Copies::Current, "sketch_line");
    const auto circles = partition_beam_axes::scan_first_records<partition_beam_axes::BoundedArc>(
        file, release, all_curves, partition_beam_axes::first_circle, partition_beam_axes::Copies::Current, "sketch_circle");
    if (!lines || !circles) return;

    // Per host, in opening id order: an opening's ring inside the outline
    // becomes a hole, one across its edge a notch; a shaft's ring becomes a
    // hole of the hosts whose height it spans, never a notch. Each must be
    // clear of the holes already there and of those taken before it.
    using element_record_plan_profiles::Ring;
    // The working copy of one host, filled at its first cut. holes is what new rings must keep
    // clear of, while rings and ids run in parallel and hold just the new cuts to be written.
    struct Cut {
        Ring outer;
        double z = 0, h = 0;
        bool notched = false;
        std::vector<Ring> holes;  // the outline's own, then the rings taken
        std::vector<Ring> rings;
        std::vector<std::uint32_t> ids;
    };
    std::map<std::uint32_t, Cut> cuts;
    for (const auto& [id, curves] : curves_of) {
        const auto& opening = found.at(id);
        const auto* shaft = opening.shaft;
        const auto ring =
            shaft ? slabs::shaft_ring({curves.begin(), curves.end()}, *lines, *circles,
                                      {shaft->lower[0], shaft->lower[1], shaft->upper[0], shaft->upper[1]})
                  : opening_ring(curves, *lines, *circles);
        if (!ring) continue;
        for (const auto host : opening.hosts) {
            auto [it, fresh] = cuts.try_emplace(host);
            auto& cut = it->second;
            if (fresh) {
                // A host was admitted only if shaft_slab gave a value, and its fields have not
                // changed since, so the result can be dereferenced here.
                auto slab = slabs::shaft_slab(*hosts.at(host));
                cut.outer = std::move(slab->profile.outer);
                cut.holes = std::move(slab->profile.inner);
                cut.z = slab->z;
                cut.h = slab->h;
            }
            // A shaft is tested with its real height range. An ordinary opening gets the range 0
            // to 1 for both ring and slab, so height cannot decide and the plan test remains.
            const auto accepted =
                shaft ? slabs::accepted_shaft_voids({{*ring, shaft->lower[2], shaft->upper[2]}}, cut.z, cut.h, cut.outer, cut.holes)
                      : slabs::accepted_shaft_voids({{*ring, 0.0, 1.0}}, 0.0, 1.0, cut.outer, cut.holes);
            if (!accepted.empty()) {
                cut.holes.push_back(*ring);
                cut.rings.push_back(*ring);
                cut.ids.push_back(id);
            } else if (!shaft) {
                // A notch becomes part of the outline, so openings handled later for this host are
                // tested against the notched edge.
                if (auto notched = slabs::notched_outline(cut.outer, cut.holes, *ring)) {
                    cut.outer = std::move(*notched);
                    cut.notched = true;
                }
            }
        }
    }
    for (auto& [host, cut] : cuts) {
        auto& fields = hosts.at(host)->fields;
        // The outer loop is rewritten only after a notch; a host that gained nothing but holes
        // keeps its original field.
        if (cut.notched)
            for (auto& [name, value] : fields)
                if (name == field_names::plan_profile_outer) {
                    value = element_record_plan_profiles::loop_field(cut.outer);
                    break;
                }
        if (!cut.rings.empty()) slabs::add_void_openings_to_fields(*hosts.at(host), cut.rings, cut.ids);
    }
}

void attach_roof_top_joins_32(const ReferenceMap& references, std::vector<DecodedElement>& walls,
                              std::span<std::vector<DecodedElement>* const> roof_lists) {
    std::map<std::uint32_t, DecodedElement*> sloped;
    for (auto* list : roof_lists)
        for (auto& e : *list)
            if (e.class_name == "Roof" && e.id && !roofs::roof_slopes_from_fields(e.fields).empty()) sloped.emplace(*e.id, &e);
    if (sloped.empty()) return;
    std::set<std::uint32_t> cutting;
    for (auto& wall : walls) {
        const auto* joined = first_of(wall.fields, field_names::wall_top_joined, K::Bool);
        // Without a joined top there is nothing to cut, and existing cutters take precedence over
        // the ones derived here.
        if (!wall.id || !joined || !joined->flag || has_field(wall.fields, field_names::wall_top_cutters)) continue;
        const auto refs = references.find(*wall.id);
        if (refs == references.end()) continue;
        std::vector<InstanceField> cutters;
        std::set<std::uint32_t> seen;
        for (const auto r : refs->second)
            if (small(r) && sloped.contains(static_cast<std::uint32_t>(r)) && seen.insert(static_cast<std::uint32_t>(r)).second)
                cutters.push_back(element_ref(static_cast<std::uint32_t>(r)));
        if (cutters.empty()) continue;
        cutting.insert(seen.begin(), seen.end());
        push(wall.fields, field_names::wall_top_cutters, InstanceField::list_of(std::move(cutters)));
    }
    // Roofs are marked after the walls are done, so one that cuts several walls gets the flag
    // once. The field check also keeps a flag that was already there from being doubled.
    for (const auto id : cutting)
        if (!has_field(sloped.at(id)->fields, field_names::roof_cuts_wall_tops))
            push(sloped.at(id)->fields, field_names::roof_cuts_wall_tops, InstanceField::boolean(true));
}

}  // namespace rvt::research::partition_schema_mvp::sketches_32
