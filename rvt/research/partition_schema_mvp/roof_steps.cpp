/*
 * Recovers plan profiles and slopes of sketched roofs, and the profiles of ceilings, and appends
 * them to the elements as fields. sketch_lines_of supplies the sketch records both steps start
 * from. attach_roof_profiles adds outlines; attach_roof_slopes accepts just roofs that already
 * carry one, so the profiles must be attached first. The slope step sorts a roof into one of three
 * cases, slope-defining edges, a single slope arrow or a group of arrows, and reduces them to the
 * same edge records before writing. Small helpers convert the rafter cut to and from text and note
 * where values were read.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"

#include <cmath>
#include <map>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_roof_edge_slopes.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"
#include "rvt/research/partition_schema_mvp/slab_profiles.hpp"
#include "rvt/research/partition_sketch_lists.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace rvt::research::partition_schema_mvp::roofs {

namespace {

constexpr std::int64_t kSketchLines = -2000045;

bool roof_or_ceiling(const DecodedElement& e) { return e.class_name == "Roof" || e.class_name == "Ceiling"; }

namespace rs = partition_roof_slopes;
using partition_beam_axes::BoundedLine;
using Lines = std::map<std::uint32_t, BoundedLine>;

// One slope edge: start, end, angle and plate offset.
struct EdgeRecord {
    partition_beam_axes::Point3 start{}, end{};
    double angle = 0, plate_offset = 0;
};

// Gives rise per unit of run, not an angle. Heights of 0 at the tail and 3 at the head over a run
// of 6 give 0.5. The callers refuse a run near zero before calling, as it is the divisor.
double arrow_slope(const rs::ArrowHeights& a, double run) {
    return a.by_slope ? std::tan(a.angle) : (a.head_height - a.tail_height) / run;
}

// A unit edge through the arrow's tail, square to the arrow.
std::optional<std::vector<EdgeRecord>> single_arrow_edge(const std::pair<std::uint32_t, rs::ArrowHeights>& arrow, const Lines& lines) {
    // The outline is not consulted: the edge starts at the tail and is one unit long. An arrow
    // from (0, 0) to (4, 0) gives the edge (0, 0) to (0, 1), so the roof rises to the right of the
    // edge's direction.
    const auto it = lines.find(arrow.first);
    if (it == lines.end()) return std::nullopt;
    const auto s = it->second.start(), e = it->second.end();
    const double dx = e[0] - s[0], dy = e[1] - s[1], run = std::hypot(dx, dy);
    if (!(run > 1e-9)) return std::nullopt;
    const double slope = arrow_slope(arrow.second, run);
    // Flat and falling arrows are refused, as is a slope that isn't finite; the check also covers
    // NaN.
    if (!std::isfinite(slope) || !(slope > 0)) return std::nullopt;
    return std::vector<EdgeRecord>{{s, {s[0] - dy / run, s[1] + dx / run, s[2]}, std::atan(slope), 0.0}};
}

bool head_inside(const element_record_plan_profiles::Ring& ring, double x, double y) {
    if (ring.empty()) return false;
    bool in = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto p = ring[i], q = ring[(i + 1) % ring.size()];
        // Counts outline crossings to one side of the point; an odd count means inside. The first
        // condition skips level edges, so q.y - p.y is not zero in the division, and it counts a
        // vertex shared by two edges once. The modulo closes the ring.
        if ((p.y > y) != (q.y > y) && x < p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y)) in = !in;
    }
    return in;
}

// One edge per arrow: the outline line its tail starts on, square to it.
std::optional<std::vector<EdgeRecord>> arrow_group_edges(const Fields& fields,
                                                         const std::pair<std::vector<std::uint32_t>, std::vector<std::pair<std::uint32_t, rs::ArrowHeights>>>& group,
                                                         const Lines& lines) {
    // One arrow that fails a test refuses the whole group, because a roof with some of its planes
    // missing would have the wrong shape. Profiles with further pieces are refused as well.
    const auto profile = element_record_plan_profiles::plan_profile_from_fields(fields);
    if (!profile || !profile->pieces.empty() || lines.empty()) return std::nullopt;
    std::vector<EdgeRecord> out;
    std::set<std::uint32_t> served;
    for (const auto& [arrow_id, arrow] : group.second) {
        const auto it = lines.find(arrow_id);
        if (it == lines.end()) return std::nullopt;
        const auto s = it->second.start(), e = it->second.end();
        const double dx = e[0] - s[0], dy = e[1] - s[1], run = std::hypot(dx, dy);
        if (!(run > 1e-9)) return std::nullopt;
        const double slope = arrow_slope(arrow, run);
        // Stricter than the single arrow: the slope must come from heights, the tail must sit at
        // height zero and the arrow's line must be level. The slope is then the head height over
        // the run.
        if (!std::isfinite(slope) || !(slope > 0) || arrow.by_slope || !(std::abs(arrow.tail_height) < 1e-9) ||
            !(std::abs(e[2] - s[2]) < 1e-6))
            return std::nullopt;
        if (!head_inside(profile->outer, e[0], e[1])) return std::nullopt;
        const double ux = dx / run, uy = dy / run;
        std::optional<std::uint32_t> matched;
        for (const auto outline_id : group.first) {
            const auto o = lines.find(outline_id);
            if (o == lines.end()) continue;
            const auto os = o->second.start(), oe = o->second.end();
            const double len = std::hypot(oe[0] - os[0], oe[1] - os[1]);
            if (!(len >= 1e-9)) continue;
            const double vx = (oe[0] - os[0]) / len, vy = (oe[1] - os[1]) / len;
            // along is the tail's position on the outline line and across its distance from it.
            // For a line from (0, 0) to (10, 0) and an arrow from (5, 0) to (5, 4), along is 5,
            // across is 0 and the directions' product is 0, so the line matches.
            const double along = vx * (s[0] - os[0]) + vy * (s[1] - os[1]);
            const double across = std::abs(vx * (s[1] - os[1]) - vy * (s[0] - os[0]));
            if (!(along >= -1e-4 && along <= len + 1e-4 && across <= 1e-4 && std::abs(vx * ux + vy * uy) <= 1e-6)) continue;
            // Two matching lines, such as overlapping ones, leave the choice open, so the group is
            // refused instead of taking the first.
            if (matched) return std::nullopt;
            matched = outline_id;
        }
        // An outline line may serve one arrow; a second arrow starting on it would give the same
        // edge two slopes.
        if (!matched || !served.insert(*matched).second) return std::nullopt;
        const auto& o = lines.at(*matched);
        // Here the edge is the full outline line with its own direction, unlike the unit edge of a
        // single arrow.
        out.push_back({o.start(), o.end(), std::atan(slope), 0.0});
    }
    return out;
}

}  // namespace

// Gives nothing when the element table or the record scan fails, so callers can tell that from a
// file without sketch lines. Curve lists cost another scan and stay empty unless asked for;
// attach_roof_profiles does without them.
std::optional<SketchLines> sketch_lines_of(RevitFile& file, std::uint32_t release, bool curve_lists) {
    const auto table = elem_table::parse_records(file);
    if (!table) return std::nullopt;
    SketchLines out;
    out.declared = elem_table::declared_ids(*table);
    const std::int64_t wanted[] = {kSketchLines};
    auto records = partition_element_records::scan_category_records_multi(file, release, wanted, out.declared);
    if (!records) return std::nullopt;
    out.records = std::move(*records);
    if (curve_lists) {
        std::set<std::uint32_t> ids;
        for (const auto& r : out.records) ids.insert(r.element_id);
        out.curve_lists = partition_sketch_lists::scan_sketch_curve_lists(file, release, ids);
    }
    return out;
}

namespace {
// The values tried when text is read back. A cut that rafter_cut_text can name but this list lacks
// would be written and then not recognised.
constexpr rs::RafterCut kCuts[] = {rs::RafterCut::Plumb, rs::RafterCut::TwoCutPlumb, rs::RafterCut::TwoCutSquare};
}  // namespace

const char* rafter_cut_text(rs::RafterCut cut) {
    switch (cut) {
        case rs::RafterCut::Plumb: return "plumb";
        case rs::RafterCut::TwoCutPlumb: return "two_cut_plumb";
        case rs::RafterCut::TwoCutSquare: return "two_cut_square";
    }
    // Reached for a value that matches no case, which is then written as plumb.
    return "plumb";
}

std::optional<rs::RafterCut> roof_rafter_cut_from_fields(const std::vector<std::pair<std::string, InstanceField>>& fields) {
    for (const auto& [name, v] : fields) {
        // Fields of another kind or with unknown text are passed over, so a later field of the
        // same name can still supply the cut.
        if (name != field_names::roof_rafter_cut || v.kind != InstanceField::Kind::Text) continue;
        for (const auto cut : kCuts)
            if (v.text == rafter_cut_text(cut)) return cut;
    }
    return std::nullopt;
}

void note_line_source(RevitFile& file, std::uint32_t element, std::string_view label, const std::set<std::uint32_t>& lines,
                      std::initializer_list<std::string_view> names) {
    // Does nothing unless sources are being collected, so callers need no check of their own for
    // this.
    if (!file.value_sources() || lines.empty()) return;
    const auto& noted = *file.value_sources();
    std::vector<SourcePart> parts;
    bool split = false;
    for (const auto id : lines) {
        const auto it = noted.find(id);
        if (it == noted.end()) continue;
        for (const auto& source : it->second) {
            // The first source of a line that bears one of the names decides, and the break ends
            // the search even if it has no stream or position; a line thus adds at most one part.
            if (std::find(names.begin(), names.end(), source.field) == names.end()) continue;
            if (source.stream && source.held_at) {
                parts.push_back({*source.stream, *source.held_at, id});
                // A single part of kind 2 makes the combined source kind 2; otherwise it is 1.
                split = split || source.kind == 2;
            }
            break;
        }
    }
    if (parts.empty()) return;
    // Called after the loop because it adds to the file's sources, which noted refers to; the
    // parts are copies by then.
    file.note_value_source(element, ValueSource::from_parts(std::string(label), split ? 2 : 1, std::move(parts)));
}

void attach_roof_profiles(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements) {
    slabs::PlanBoxes boxes;
    for (const auto& [id, r] : footprint_rectangles(elements)) boxes[id] = {r.x0, r.y0, r.x1, r.y1};
    // Checked before the sketch scan, so files without a matching footprint or release don't pay
    // for it.
    if (boxes.empty() || release < 2024 || release > 2027) return;
    const auto sketches = sketch_lines_of(file, release, false);
    if (!sketches) return;
    const auto* records = &sketches->records;
    std::set<std::uint32_t> line_ids, arrows, roof_ids;
    for (const auto& r : *records) line_ids.insert(r.element_id);
    // Slope arrows are sketch lines too but no part of an outline, so their ids are passed to the
    // profile builder. A failed scan leaves the set empty and the profiles are still built.
    if (const auto found = partition_roof_slopes::scan_arrow_heights(file, release, line_ids))
        for (const auto& [id, arrow] : *found) arrows.insert(id);
    for (const auto& e : elements)
        if (e.class_name == "Roof" && e.id) roof_ids.insert(*e.id);

    slabs::PlanBoxes late_roofs, others;
    // From release 2026 on, roofs go through the profile builder apart from the rest, with its
    // last argument false instead of true. For release 2025 everything lands in others; for 2026
    // ceilings still do. An id is in just one of the two maps, so merging the results overwrites
    // nothing.
    for (const auto& [id, box] : boxes) (release >= 2026 && roof_ids.contains(id) ? late_roofs : others)[id] = box;
    slabs::Profiles profiles;
    if (!others.empty()) profiles = slabs::sketch_plan_profiles(file, release, *records, others, arrows, true);
    if (!late_roofs.empty())
        for (auto& [id, profile] : slabs::sketch_plan_profiles(file, release, *records, late_roofs, arrows, false))
            profiles.insert_or_assign(id, std::move(profile));
    for (auto& e : elements) {
        if (!roof_or_ceiling(e) || !e.id) continue;
        const auto it = profiles.find(*e.id);
        if (it == profiles.end()) continue;
        for (auto& f : it->second.fields()) e.fields.push_back(std::move(f));
    }
}

void attach_roof_slopes(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements) {
    if (release != 2024 && release != 2025) return;
    std::set<std::uint32_t> candidates;
    // A roof needs both a type, for its thickness, and a plan profile in its fields. Without a
    // candidate the function ends before the first scan.
    for (const auto& e : elements)
        if (e.class_name == "Roof" && e.id && first_ref_id(e.fields, field_names::type_id) &&
            element_record_plan_profiles::plan_profile_from_fields(e.fields))
            candidates.insert(*e.id);
    if (candidates.empty()) return;
    const auto sketches = sketch_lines_of(file, release, true);
    if (!sketches) return;
    const auto& declared = sketches->declared;
    const auto* records = &sketches->records;
    const auto& curve_lists = sketches->curve_lists;

    std::map<std::uint32_t, std::set<std::uint32_t>> roof_lines;
    // Owner references fill in for roofs without a curve list; a listed roof takes its lines from
    // the list alone. Sets absorb repeated copies of a record.
    for (const auto& r : *records)
        if (r.owner_reference && candidates.contains(*r.owner_reference) && !curve_lists.contains(*r.owner_reference))
            roof_lines[*r.owner_reference].insert(r.element_id);
    for (const auto& [owner, curves] : curve_lists)
        if (candidates.contains(owner)) roof_lines[owner].insert(curves.begin(), curves.end());
    std::set<std::uint32_t> all_lines;
    for (const auto& [roof, lines] : roof_lines) all_lines.insert(lines.begin(), lines.end());
    const auto edge_slopes = rs::scan_edge_slopes(file, release, all_lines);
    std::set<std::uint32_t> plain;
    // Lines without an edge slope are the possible arrows. Unlike in attach_roof_profiles a failed
    // arrow scan ends the work, since arrows and unknown lines could not be told apart.
    for (const auto id : all_lines)
        if (!edge_slopes.contains(id)) plain.insert(id);
    const auto arrows = rs::scan_arrow_heights(file, release, plain);
    if (!arrows) return;

    EdgeSlopes edges;
    ArrowSlopes singles;
    SketchSlopes groups;
    for (const auto& [roof, lines] : roof_lines) {
        // with holds lines that have an edge slope record, whether or not they define a slope;
        // without holds the rest. For release 2025, four outline lines of which one defines a
        // slope land in edges; four that define none plus one arrow land in singles, and plus two
        // arrows in groups. A roof enters at most one of the three maps.
        std::vector<std::uint32_t> with, without;
        bool defining = false;
        for (const auto id : lines) {
            if (const auto s = edge_slopes.find(id); s != edge_slopes.end()) {
                with.push_back(id);
                defining = defining || s->second.defines;
            } else {
                without.push_back(id);
            }
        }
        // If no line defines a slope the list stays empty and the roof gets no slope fields.
        if (without.empty()) {
            std::vector<std::tuple<std::uint32_t, double, double>> list;
            for (const auto id : with)
                if (const auto& s = edge_slopes.at(id); s.defines) list.emplace_back(id, s.angle, s.value);
            if (!list.empty()) edges.emplace(roof, std::move(list));
        } else if (without.size() == 1) {
            // A lone line that isn't an arrow, or an arrow next to a slope-defining edge, leaves
            // the roof without slopes.
            if (const auto a = arrows->find(without.front()); a != arrows->end() && !defining) singles.emplace(roof, *a);
        } else if (release == 2025 && !with.empty() && !defining) {
            std::vector<std::pair<std::uint32_t, rs::ArrowHeights>> group;
            for (const auto id : without)
                if (const auto a = arrows->find(id); a != arrows->end()) group.push_back(*a);
            // The sizes differ when some line is neither outline nor arrow, and the roof is then
            // left out.
            if (group.size() == without.size()) groups.emplace(roof, std::pair{with, std::move(group)});
        }
    }
    if (edges.empty() && singles.empty() && groups.empty()) return;

    const auto source_ids = slope_source_ids(edges, singles, groups);
    const std::set<std::uint32_t> wanted_lines(source_ids.begin(), source_ids.end());
    const auto types = sloped_roof_types(elements, edges, singles, groups);
    std::set<std::uint32_t> materials;
    if (const auto found = partition_type_records::scan_type_records(file, release, -2000700, declared))
        for (const auto& t : *found) materials.insert(t.element_id);
    std::set<std::uint32_t> roof_ids;
    for (const auto& [id, v] : edges) roof_ids.insert(id);
    for (const auto& [id, v] : singles) roof_ids.insert(id);
    for (const auto& [id, v] : groups) roof_ids.insert(id);
    const auto fascia = rs::scan_fascia_depths(file, release, roof_ids);
    const auto rafter_cuts = rs::scan_rafter_cuts(file, release, roof_ids);
    const auto lines = partition_beam_axes::scan_sketch_bounded_lines(file, release, wanted_lines);
    const auto layers = partition_compound_structure::scan_type_layers(file, release, types, materials, declared);
    // Lines and layers are required, while a failed fascia scan just leaves out that field further
    // down.
    if (!lines || !layers) return;

    for (auto& e : elements) {
        const auto type = first_ref_id(e.fields, field_names::type_id);
        if (e.class_name != "Roof" || !e.id || !type) continue;
        const auto type_layers = layers->find(*type);
        if (type_layers == layers->end()) continue;
        std::optional<std::vector<EdgeRecord>> built;
        std::set<std::uint32_t> line_set;
        bool arrow_planes = false;
        if (const auto s = singles.find(*e.id); s != singles.end()) {
            built = single_arrow_edge(s->second, *lines);
            line_set = {s->second.first};
        } else if (const auto g = groups.find(*e.id); g != groups.end()) {
            built = arrow_group_edges(e.fields, g->second, *lines);
            line_set.insert(g->second.first.begin(), g->second.first.end());
            for (const auto& [id, a] : g->second.second) line_set.insert(id);
            arrow_planes = true;
        } else if (const auto l = edges.find(*e.id); l != edges.end()) {
            std::vector<EdgeRecord> out;
            for (const auto& [id, angle, offset] : l->second) {
                const auto line = lines->find(id);
                // A defining edge without its line would leave a plane out, so the list is emptied
                // and the roof skipped.
                if (line == lines->end()) {
                    out.clear();
                    break;
                }
                out.push_back({line->second.start(), line->second.end(), angle, offset});
                line_set.insert(id);
            }
            if (!out.empty()) built = std::move(out);
        }
        if (!built) continue;
        // Negative zero is the neutral start of a floating-point sum. A type without layers keeps
        // it and fails the test below, so no slope fields are written without a positive
        // thickness.
        double thickness = -0.0;
        for (const auto& layer : type_layers->second) thickness += layer.width;
        if (!std::isfinite(thickness) || !(thickness > 0)) continue;
        if (file.value_sources()) {
            note_line_source(file, *e.id, "roof_slope_edges", line_set, {"edge_slope", "arrow_heights"});
            note_line_source(file, *e.id, "roof_line_data", line_set, {"sketch_line"});
            file.attribute_value_source(*type, "type_layers", *e.id, "roof_type_layers");
        }
        // Marks edges that came from a group of arrows, which otherwise look the same in the
        // fields as slope-defining edges.
        if (arrow_planes) push(e.fields, field_names::roof_arrow_planes, InstanceField::integer(1, 8, false));
        for (std::size_t i = 0; i < built->size(); ++i) {
            const auto& edge = (*built)[i];
            const auto names = roof_slope_edge_fields(static_cast<std::uint32_t>(i));
            // The order has to match the names from roof_slope_edge_fields. The z of both ends is
            // dropped.
            const double values[5] = {edge.start[0], edge.start[1], edge.end[0], edge.end[1], edge.angle};
            for (std::size_t k = 0; k < 5; ++k) push(e.fields, names[k], float8(values[k]));
            // A zero offset is not written, so a missing field stands for zero. The first edge
            // uses the plain name and later ones the prefix with their index, so the third edge
            // ends in 2.
            if (edge.plate_offset != 0.0)
                push(e.fields,
                     i == 0 ? std::string(field_names::roof_slope_plate_offset)
                            : field_names::roof_slope_plate_offset_prefix + std::to_string(i),
                     float8(edge.plate_offset));
        }
        push(e.fields, field_names::roof_type_thickness, float8(thickness));
        if (fascia)
            if (const auto f = fascia->find(*e.id); f != fascia->end())
                push(e.fields, field_names::roof_fascia_depth, float8(f->second));
        if (const auto c = rafter_cuts.find(*e.id); c != rafter_cuts.end())
            push(e.fields, field_names::roof_rafter_cut, InstanceField::text_value(rafter_cut_text(c->second)));
    }
}

}  // namespace rvt::research::partition_schema_mvp::roofs
