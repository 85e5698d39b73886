#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/framing.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_record_column_cuts.hpp"
#include "rvt/research/partition_column_nodes.hpp"
#include "rvt/research/partition_instance_transforms.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "rvt/value_source.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"

namespace rvt::research::partition_schema_mvp::framing {

namespace {

// Column records of this placement kind supply the envelopes that type_symbol compares with the
// other columns.
constexpr std::uint32_t kTypeSymbolKind = 0xFFFF8000;
// Bounds the work in difference_box, which visits the product of three grids and tests each cell
// against the cuts.
constexpr std::size_t kMaxCuts = 16;

// The lower corner fills places 0 to 2 and the upper corner 3 to 5, so k and k + 3 are the two
// ends of one axis throughout this code.
Box box_of(const PartitionElementRecord& r) {
    return {r.lower_corner[0], r.lower_corner[1], r.lower_corner[2], r.upper_corner[0], r.upper_corner[1], r.upper_corner[2]};
}

// The smaller (larger) of two values, a NaN giving way to the other.
double lesser(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
// The NaN tests are needed because std::max and std::min return their first argument when a
// comparison with NaN fails, so the result would depend on the order of the arguments. Two NaNs
// still give NaN.
double greater(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

bool overlaps(const Box& a, const Box& b) {
    // The boxes must share more than 1e-9 on all three axes, so mere contact is no overlap: a
    // column from 0 to 1 and a wall from 1 to 2 share 1 - 1 = 0. Writing the test as a negated
    // "greater than" makes a NaN result count as no overlap.
    for (std::size_t k = 0; k < 3; ++k)
        if (!(lesser(a[k + 3], b[k + 3]) - greater(a[k], b[k]) > 1e-9)) return false;
    return true;
}

bool finite(const Box& b) {
    return std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v); });
}

// The first type-symbol envelope before the record's own id in its
// reference list, when its plan size agrees with the record's box.
std::optional<std::pair<std::uint32_t, Box>> type_symbol(const PartitionElementRecord& r, const std::map<std::uint32_t, Box>& envelopes) {
    const auto& refs = r.references;
    const auto own = std::find(refs.begin(), refs.end(), std::uint64_t{r.element_id});
    // Without its own id in the list, or with that id in first place, there is nothing in front of
    // the record to search.
    if (own == refs.end() || own == refs.begin()) return std::nullopt;
    // Walks backwards, so the envelope nearest to the own id is the one examined. With references
    // 10, 20, 30, 40, own id 40 and envelopes for 10 and 20, 30 is passed over and 20 is taken; 10
    // is not tried.
    for (auto it = own; it != refs.begin();) {
        --it;
        if (*it > 0xFFFFFFFFu) continue;
        const auto found = envelopes.find(static_cast<std::uint32_t>(*it));
        if (found == envelopes.end()) continue;
        const Box& b = found->second;
        const double w = b[3] - b[0], d = b[4] - b[1];
        const double rw = r.upper_corner[0] - r.lower_corner[0], rd = r.upper_corner[1] - r.lower_corner[1];
        // A mismatch ends the search instead of moving on to an earlier envelope, which could fit
        // by chance. Width and depth must be finite, positive and within 1e-6 of the record's;
        // height is not compared.
        if (!(std::isfinite(w) && std::isfinite(d) && w > 0 && d > 0) || !(std::abs(w - rw) <= 1e-6) || !(std::abs(d - rd) <= 1e-6))
            return std::nullopt;
        return *found;
    }
    return std::nullopt;
}

// Overwrites each field of that name, whatever its kind, with an 8-byte float, and adds none: an
// element that lacks the field stays without it.
void set_float(Fields& fields, std::string_view name, double v) {
    for (auto& [n, f] : fields)
        if (n == name) f = float8(v);
}

}  // namespace

// Subtracts the cuts from the column by splitting it into grid cells and keeping those outside the
// cuts. A result comes back only when the kept cells form one box that differs from the column;
// with no cuts, more than kMaxCuts, or a value that is not finite, there is none.
std::optional<Box> difference_box(const Box& column, const std::vector<Box>& cuts) {
    if (!finite(column) || cuts.empty() || cuts.size() > kMaxCuts) return std::nullopt;
    for (const auto& c : cuts)
        if (!finite(c)) return std::nullopt;
    std::array<std::vector<double>, 3> grids;
    for (int k = 0; k < 3; ++k) {
        grids[static_cast<std::size_t>(k)] = element_record_column_cuts::grid(column, cuts, k);
        // Fewer than two planes on an axis leave no cell to visit.
        if (grids[static_cast<std::size_t>(k)].size() < 2) return std::nullopt;
    }
    // The inverted infinite box lets the first kept cell set all six bounds through min and max.
    Box remaining{INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    double volume = 0;
    bool any = false;
    for (std::size_t x = 0; x + 1 < grids[0].size(); ++x)
        for (std::size_t y = 0; y + 1 < grids[1].size(); ++y)
            for (std::size_t z = 0; z + 1 < grids[2].size(); ++z) {
                const Box cell{grids[0][x], grids[1][y], grids[2][z], grids[0][x + 1], grids[1][y + 1], grids[2][z + 1]};
                const Point3 centre{(cell[0] + cell[3]) * 0.5, (cell[1] + cell[4]) * 0.5, (cell[2] + cell[5]) * 0.5};
                // One test of the centre decides for the whole cell, which holds as long as the
                // grid has a plane at each cut face that crosses the column. The cut boxes are
                // closed and widened by 1e-9 to absorb rounding.
                const bool removed = std::any_of(cuts.begin(), cuts.end(), [&](const Box& c) {
                    for (std::size_t k = 0; k < 3; ++k)
                        if (!(c[k] - 1e-9 <= centre[k] && centre[k] <= c[k + 3] + 1e-9)) return false;
                    return true;
                });
                if (removed) continue;
                any = true;
                for (std::size_t k = 0; k < 3; ++k) {
                    remaining[k] = std::min(remaining[k], cell[k]);
                    remaining[k + 3] = std::max(remaining[k + 3], cell[k + 3]);
                }
                volume += (cell[3] - cell[0]) * (cell[4] - cell[1]) * (cell[5] - cell[2]);
            }
    // The cuts covered the whole column, so there is no body to report.
    if (!any) return std::nullopt;
    // The kept cells fill their bounding box only if the two volumes agree. A column of 2 by 2 by
    // 1 that loses a 1 by 1 corner keeps volume 3 in a box of 4 and is rejected; losing a full
    // strip of 0.5 along one side leaves 3 in a box of 3 and passes.
    const double box_volume = (remaining[3] - remaining[0]) * (remaining[4] - remaining[1]) * (remaining[5] - remaining[2]);
    if (!(std::abs(box_volume - volume) <= 1e-9)) return std::nullopt;
    bool unchanged = true;
    for (std::size_t k = 0; k < 6; ++k) unchanged = unchanged && std::abs(remaining[k] - column[k]) <= 1e-9;
    // Cuts that take nothing away count as no result, so the caller keeps the recorded box and
    // writes no body source.
    if (unchanged) return std::nullopt;
    return remaining;
}

ElementList column_instances_from_records(std::vector<PartitionElementRecord> columns, const std::set<std::uint32_t>& level_ids,
                                          std::span<const PartitionElementRecord> walls) {
    // Being stable, the sort keeps copies of one id in their input order, so the last of them
    // provides the envelope in the map below.
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.element_id < b.element_id; });
    std::map<std::uint32_t, Box> envelopes, wall_boxes;
    for (const auto& r : columns)
        if (r.placement_kind == kTypeSymbolKind) envelopes.insert_or_assign(r.element_id, box_of(r));
    for (const auto& w : walls) wall_boxes.insert_or_assign(w.element_id, box_of(w));
    // The records are moved away here, so the envelopes have to be collected beforehand.
    const auto selected = records::select_instance_records(std::move(columns));

    ElementList out;
    out.reserve(selected.size());
    for (const auto& [id, r] : selected) {
        const Box column = box_of(r);
        std::vector<Box> cuts;
        std::set<std::uint32_t> joined;
        // A wall cuts the column only if the record refers to it and the two boxes overlap. A wall
        // referred to twice enters cuts twice, which does not alter the remaining shape, while the
        // set of joined walls holds it once and in id order.
        for (const std::uint64_t ref : r.references) {
            if (ref > 0xFFFFFFFFu) continue;
            const auto wall = wall_boxes.find(static_cast<std::uint32_t>(ref));
            if (wall == wall_boxes.end() || !overlaps(column, wall->second)) continue;
            cuts.push_back(wall->second);
            joined.insert(wall->first);
        }
        DecodedElement e = element_record_decoded(r, "Column", &level_ids);
        for (const auto wall : joined) push(e.fields, field_names::column_joined_wall, element_ref(wall));
        // The profile is the plan size of the type's envelope, not of the cut body, so it keeps
        // the full section even when walls shorten the column below.
        if (const auto symbol = type_symbol(r, envelopes)) {
            const Box& b = symbol->second;
            push(e.fields, field_names::type_symbol_id, element_ref(symbol->first));
            push(e.fields, field_names::type_profile_width, float8(b[3] - b[0]));
            push(e.fields, field_names::type_profile_depth, float8(b[4] - b[1]));
            push(e.fields, field_names::type_profile_source,
                 InstanceField::text_value("family_type_symbol_envelope"));
        }
        // The location becomes the plan centre and the bottom of the remaining box. A body from 0
        // to 1.5 in x gives locationX 0.75 and bboxWidth 1.5. Joined walls are listed above even
        // when no such body results.
        if (const auto body = difference_box(column, cuts)) {
            const Box& b = *body;
            set_float(e.fields, field_names::locationX, (b[0] + b[3]) * 0.5);
            set_float(e.fields, field_names::locationY, (b[1] + b[4]) * 0.5);
            set_float(e.fields, field_names::locationZ, b[2]);
            set_float(e.fields, field_names::bboxWidth, b[3] - b[0]);
            set_float(e.fields, field_names::bboxDepth, b[4] - b[1]);
            set_float(e.fields, field_names::bboxHeight, b[5] - b[2]);
            push(e.fields, field_names::column_body_source,
                 InstanceField::text_value("partition_element_record_join_cut"));
            push(e.fields, field_names::column_cut_walls, InstanceField::integer(cuts.size(), 8, false));
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>> column_partners_from_fields(mep::FieldSpan fields) {
    auto read = [&](std::string_view name) -> std::optional<std::vector<std::uint32_t>> {
        for (const auto& [n, v] : fields) {
            if (n != name || v.kind != InstanceField::Kind::List) continue;
            // A list that holds anything but references is passed over, and a later field of the
            // same name may still serve. An empty list passes the test and returns an empty
            // vector, which means known to have no partners, unlike an absent field.
            if (!std::all_of(v.list.begin(), v.list.end(), [](const InstanceField& f) { return f.kind == InstanceField::Kind::Reference; }))
                continue;
            std::vector<std::uint32_t> ids;
            for (const auto& f : v.list) ids.push_back(f.reference_id());
            return ids;
        }
        return std::nullopt;
    };
    auto cut = read(field_names::column_cut_partners);
    auto clean = read(field_names::column_clean_partners);
    if (!cut || !clean) return std::nullopt;
    return std::pair{std::move(*cut), std::move(*clean)};
}

namespace {

// Framing that already has a body source is left alone by the line and axis steps.
bool beam_candidate(const DecodedElement& e) {
    return e.class_name == "StructuralFraming" && e.id && !has_field(e.fields, field_names::beam_body_source);
}

}  // namespace

// Collects the ids first so that one scan serves all beams. Outside releases 2015 to 2027, without
// candidates, or when the scan gives no result, the elements stay unchanged.
void attach_beam_axes(RevitFile& file, std::uint32_t release, ElementList& elements) {
    if (release < 2015 || release > 2027) return;
    std::set<std::uint32_t> ids;
    for (const auto& e : elements)
        if (beam_candidate(e)) ids.insert(*e.id);
    if (ids.empty()) return;
    namespace pba = partition_beam_axes;
    const auto lines = pba::scan_records_noting_current<pba::BoundedLine>(file, release, ids, pba::first_bounded_line,
                                                                          pba::Copies::Current, "bounded_line");
    if (lines) attach_beam_lines(elements, *lines);
}

void attach_beam_lines(ElementList& elements, const partition_beam_axes::NotedCurves<partition_beam_axes::BoundedLine>& lines) {
    namespace pba = partition_beam_axes;
    for (auto& e : elements) {
        if (!beam_candidate(e)) continue;
        const auto line = lines.curves.find(*e.id);
        if (line == lines.curves.end()) continue;
        // A beam without a rotation field does not count as unrotated: the value 0 must be present
        // as a float.
        const bool zero_rotation = std::any_of(e.fields.begin(), e.fields.end(), [](const auto& f) {
            return f.first == field_names::beam_cross_section_rotation &&
                   f.second.kind == InstanceField::Kind::Float && f.second.number == 0;
        });
        const Point3 s = line->second.start(), t = line->second.end();
        const auto record = element_record_bbox(e.fields);
        if (record) {
            // Both end points must lie in the record box on all axes, with 1e-6 to spare. For a
            // box from 0 to 10, an end at 10.0000005 passes and one at 10.00001 does not.
            bool inside = true;
            for (std::size_t k = 0; k < 3; ++k)
                for (const double v : {s[k], t[k]})
                    inside = inside && record->min[k] - 1e-6 <= v && v <= record->max[k] + 1e-6;
            // Lying inside the box is enough for the line fields; the axis fields further down
            // need the stricter fit, so a beam can have a line and no axis.
            if (inside) mep::push_point_pair(e.fields, field_names::beam_line_prefix, s, t);
        }
        if (!record) continue;
        // Copies that disagree (a brace moved after it was first saved) are
        // settled by the current partition, as for walls; that copy must
        // then be an axis of the box itself, not a box fitted along it.
        const bool from_current = lines.from_current.contains(*e.id);
        const pba::Box box{record->min[0], record->min[1], record->min[2], record->max[0], record->max[1], record->max[2]};
        // A direct fit of the line to the box is accepted for any beam. The second way, a body
        // fitted within the box, also needs a rotation of 0 and a line that was not settled by the
        // current partition.
        const bool accepted = std::holds_alternative<pba::BeamFit>(pba::beam_check(box, s, t)) ||
                              (!from_current && zero_rotation && pba::beam_body_in_box(box, s, t).has_value());
        if (accepted) mep::push_point_pair(e.fields, field_names::beam_axis_prefix, s, t);
    }
}

namespace {

bool is_column(const DecodedElement& e) { return (e.class_name == "StructuralColumn" || e.class_name == "Column") && e.id; }

// The record boxes of the columns of both lists that pass the test.
template <typename Test>
std::map<std::uint32_t, Box> column_boxes(std::initializer_list<const ElementList*> lists, Test&& test) {
    std::map<std::uint32_t, Box> out;
    for (const auto* list : lists)
        for (const auto& e : *list) {
            if (!is_column(e)) continue;
            const auto b = element_record_bbox(e.fields);
            // When both lists hold a column of the same id, the box from the later list replaces
            // the earlier one.
            if (b && test(*b)) out.insert_or_assign(*e.id, Box{b->min[0], b->min[1], b->min[2], b->max[0], b->max[1], b->max[2]});
        }
    return out;
}

}  // namespace

void apply_column_node_bottoms(RevitFile& file, ElementList& columns, ElementList& instances) {
    // Only columns whose recorded bottom is exactly 0 are looked up, with no tolerance; others
    // keep the bottom they have.
    const auto boxes = column_boxes({&columns, &instances}, [](const RecordBox& b) { return b.min[2] == 0.0; });
    if (boxes.empty()) return;
    std::map<std::uint32_t, double> bottoms;
    for (const auto& [id, pairs] : partition_column_nodes::column_nodes(file, boxes))
        if (const auto b = partition_column_nodes::column_bottoms(id, pairs, boxes)) bottoms.insert_or_assign(b->first, b->second);
    for (auto* list : {&columns, &instances})
        for (auto& e : *list) {
            if (!is_column(e)) continue;
            const auto bottom = bottoms.find(*e.id);
            const auto box = boxes.find(*e.id);
            if (bottom == bottoms.end() || box == boxes.end()) continue;
            set_float(e.fields, field_names::locationZ, bottom->second);
            // The top stays where the record put it and the height is measured anew: a top of 12
            // with a node bottom of -1.5 gives 13.5. Changing locationZ alone would shift the top
            // too.
            set_float(e.fields, field_names::bboxHeight, box->second[5] - bottom->second);
            push(e.fields, field_names::column_z_source,
                 InstanceField::text_value("partition_geometry_node"));
        }
}

// Takes in every column with a record box, not just those standing at 0, and stores bottom and top
// as fields of their own. Location and box fields stay as they were.
void apply_column_cut_bodies(RevitFile& file, ElementList& columns, ElementList& instances) {
    const auto boxes = column_boxes({&columns, &instances}, [](const RecordBox&) { return true; });
    if (boxes.empty()) return;
    std::map<std::uint32_t, std::pair<double, double>> extents;
    for (const auto& [id, pairs] : partition_column_nodes::column_nodes(file, boxes))
        if (const auto x = partition_column_nodes::column_cut_extents(id, pairs, boxes))
            extents.insert_or_assign(std::get<0>(*x), std::pair{std::get<1>(*x), std::get<2>(*x)});
    for (auto* list : {&columns, &instances})
        for (auto& e : *list) {
            if (!is_column(e)) continue;
            const auto x = extents.find(*e.id);
            if (x == extents.end()) continue;
            push(e.fields, field_names::column_body_bottom, float8(x->second.first));
            push(e.fields, field_names::column_body_top, float8(x->second.second));
        }
}

void attach_beam_rotations(RevitFile& file, std::uint32_t release, ElementList& elements, const native_graph_reads::RecordWalk& walk) {
    native_graph_reads::Ids ids;
    for (const auto& e : elements)
        if (e.class_name == "StructuralFraming" && e.id) ids.insert(*e.id);
    if (ids.empty()) return;
    // An id whose copies disagree keeps the absent value; so does one without.
    std::map<std::uint64_t, std::optional<std::optional<double>>> rotations;
    // Both layers of the optional must be set before a value is used further down: one stands for
    // the agreement of the copies, the other for the value itself.
    std::map<std::uint64_t, std::optional<std::optional<std::uint64_t>>> usages;
    const auto walked = walk(file, native_graph_reads::walk_options(ids, {2015, 2027}), [&](native_graph_reads::Record r) {
        if (!r.graph) return;
        std::optional<double> rotation;
        // The first curve driver that has the member decides. One without it is passed over, but a
        // value that is not a finite number still ends the search and leaves the rotation empty.
        for (const auto& o : r.graph->objects) {
            if (o.class_name != "FamInstCurveDriver" || !o.value.as_obj()) continue;
            const auto* m = native_graph_reads::member(o, "m_rotation");
            if (!m) continue;
            if (const auto d = native_graph_reads::number(m); d && std::isfinite(*d)) rotation = d;
            break;
        }
        std::optional<std::uint64_t> usage;
        if (!r.graph->objects.empty())
            usage = native_graph_reads::unsigned_integer(native_graph_reads::member(r.graph->objects.front(), "m_structUsage"));
        // Empty values are merged as well, so a copy that lacks the rotation or usage still takes
        // part in the comparison. Records without a graph were left out earlier.
        copy_agreement::merge(rotations, r.element_id, rotation);
        copy_agreement::merge(usages, r.element_id, usage);
    });
    // The maps may be partly filled when the walk fails; nothing is written from them, since
    // copies not yet seen could disagree.
    if (!walked) return;
    for (auto& e : elements) {
        if (e.class_name != "StructuralFraming" || !e.id) continue;
        // The cast to signed drops values with the top bit set: 0xFFFFFFFFFFFFFFFF becomes -1 and
        // is not written.
        if (const auto u = usages.find(*e.id); u != usages.end() && u->second && *u->second &&
                                                 static_cast<std::int64_t>(**u->second) >= 0) {
            push(e.fields, field_names::struct_usage, InstanceField::integer(**u->second, 4, false));
            if (release == 2027 && **u->second == 8)
                push(e.fields, field_names::brace_type, InstanceField::boolean(true));
        }
        // This test comes after the usage has been pushed, so a beam with a body source still gets
        // its usage but no rotation.
        if (has_field(e.fields, field_names::beam_body_source)) continue;
        if (const auto r = rotations.find(*e.id); r != rotations.end() && r->second && *r->second)
            push(e.fields, field_names::beam_cross_section_rotation, float8(**r->second));
    }
}

void attach_beam_sections(RevitFile& file, std::uint32_t release, ElementList& elements) {
    // Together with the release limits below, columns take part from 2024 to 2027, while framing
    // does from 2017.
    const bool columns = release < 2008 || release > 2023;
    auto considered = [&](const DecodedElement& e) {
        return e.class_name == "StructuralFraming" || (columns && e.class_name == "StructuralColumn");
    };
    std::set<std::uint32_t> types;
    for (const auto& e : elements)
        if (considered(e))
            if (const auto t = first_ref_id(e.fields, field_names::type_id)) types.insert(*t);
    if (types.empty() || release < 2017 || release > 2027) return;
    const auto read = partition_type_parameters::type_i_sections_at(file, release, types);
    if (read.sections.empty()) return;
    std::map<std::uint32_t, partition_instance_transforms::InstanceTransform> transforms;
    // Transforms are read just for columns whose type has a section, to give the section a
    // direction in plan. If the scan fails the map stays empty, and the sections are attached
    // without axis fields.
    if (release >= 2024) {
        std::set<std::uint32_t> ids;
        for (const auto& e : elements)
            if (e.class_name == "StructuralColumn" && e.id)
                if (const auto t = first_ref_id(e.fields, field_names::type_id);
                    t && read.sections.contains(*t))
                    ids.insert(*e.id);
        if (!ids.empty())
            if (auto found = partition_instance_transforms::scan_transforms_in_layout(file, release, ids)) transforms = std::move(*found);
    }
    static constexpr std::int64_t kParameters[] = {-1005502, -1005503, -1005525, -1005524, -1005508, -1005509};
    for (auto& e : elements) {
        if (!considered(e)) continue;
        const auto t = first_ref_id(e.fields, field_names::type_id);
        const auto section = t ? read.sections.find(*t) : read.sections.end();
        if (section == read.sections.end()) continue;
        const auto& s = section->second;
        push(e.fields, field_names::i_section_width, float8(s.width));
        push(e.fields, field_names::i_section_depth, float8(s.depth));
        push(e.fields, field_names::i_section_web, float8(s.web));
        push(e.fields, field_names::i_section_flange, float8(s.flange));
        if (!e.id) continue;
        std::vector<SourcePart> parts;
        for (const auto p : kParameters)
            if (const auto o = read.origins.find({*t, p}); o != read.origins.end()) parts.push_back({o->second.first, o->second.second, *t});
        // The source is noted only when the origins of all six parameters were found; otherwise
        // the four section fields stand without a note.
        if (parts.size() == std::size(kParameters)) file.note_value_source(*e.id, ValueSource::from_parts("type_i_section", 0, std::move(parts)));
        const auto tr = transforms.find(*e.id);
        if (tr == transforms.end()) continue;
        const auto& r = tr->second.rotation;
        // The third triple of the rotation must be 0, 0, 1 within 1e-9, so the column stands
        // upright. A leaning column, or one turned over with -1 in the last place, gets the
        // section sizes but no axis.
        if (!(std::abs(r[6]) <= 1e-9 && std::abs(r[7]) <= 1e-9 && std::abs(r[8] - 1) <= 1e-9)) continue;
        // Takes the first triple if it lies flat, else the second, else no axis.
        const double* axis = std::abs(r[2]) <= 1e-9 ? &r[0] : std::abs(r[5]) <= 1e-9 ? &r[3] : nullptr;
        if (!axis) continue;
        const double plan = std::hypot(axis[0], axis[1]);
        // Dividing by the plan length gives a unit direction: (1.2, 1.6) has length 2 and becomes
        // (0.6, 0.8). The limit of 0.5 rules out a near-zero divisor, and the negated test also
        // turns away NaN.
        if (!(plan > 0.5)) continue;
        push(e.fields, field_names::i_section_axis_x, float8(axis[0] / plan));
        push(e.fields, field_names::i_section_axis_y, float8(axis[1] / plan));
    }
}

// Chooses a profile from a type's named lengths. The number of pairs returned tells the shapes
// apart: four for a hollow section, two for a rectangle, one for a circle and none if nothing
// fits; attach_column_sections relies on the four.
std::vector<std::pair<std::string, double>> section_fields(const std::map<std::string, double>& m, bool framing) {
    auto get = [&](const char* name) -> std::optional<double> {
        const auto it = m.find(name);
        return it == m.end() ? std::nullopt : std::optional<double>(it->second);
    };
    auto hollow = [](const std::optional<partition_type_parameters::HollowSection>& h) {
        std::vector<std::pair<std::string, double>> out;
        if (h)
            out = {{field_names::hollow_section_width, h->width},
                   {field_names::hollow_section_height, h->height},
                   {field_names::hollow_section_wall, h->wall},
                   {field_names::hollow_section_radius, h->radius}};
        return out;
    };
    if (framing) {
        const auto bf = get("bf"), d = get("d"), tf = get("tf"), tw = get("tw"), ri = get("ri"), ra = get("ra");
        // A framing type counts as a tube only if flange and web are equally thick and the inner
        // radius exceeds the outer name's value by that thickness: tf = tw = 0.25 and ri = 0.5
        // require ra = 0.25. Framing ends in this branch and is not tried as a rectangle or
        // circle.
        if (!bf || !d || !tf || !tw || !ri || !ra || !(std::abs(*tf - *tw) <= 1e-9) || !(std::abs(*ri - *tf - *ra) <= 1e-9)) return {};
        return hollow(partition_type_parameters::hollow_section({{"b", *bf}, {"Ht", *d}, {"t", *tf}, {"kr", *ri}}));
    }
    if (auto h = hollow(partition_type_parameters::hollow_section(m)); !h.empty()) return h;
    const auto good = [](double v) { return std::isfinite(v) && v > 0; };
    if (const auto b = get("b")) {
        // The map may hold nothing else, since a further length would point to another shape. A
        // lone b of 2 gives a square of 2 by 2, b = 2 with h = 3 gives 2 by 3, and b with any
        // second name but h gives no rectangle.
        const auto h = m.size() == 1 ? b : m.size() == 2 ? get("h") : std::nullopt;
        if (h && good(*b) && good(*h))
            return {{field_names::column_rect_b, *b}, {field_names::column_rect_h, *h}};
    }
    if (const auto d = get("Diameter"); d && good(*d)) {
        // The two offsets are tolerated only at exactly 0; any other name, or an offset that is
        // set, rules out the plain circle.
        const bool only = std::all_of(m.begin(), m.end(), [](const auto& e) {
            return e.first == "Diameter" || ((e.first == "Offset Top" || e.first == "Offset Base") && e.second == 0);
        });
        if (only) return {{field_names::column_round_diameter, *d}};
    }
    return {};
}

void attach_column_sections(RevitFile& file, std::uint32_t release, ElementList& columns, ElementList& instances) {
    auto selected = [&](const DecodedElement& e) {
        const bool cls = e.class_name == "Column" || e.class_name == "StructuralColumn" ||
                         (release == 2024 && e.class_name == "StructuralFraming");
        return cls && !beam_i_section_from_fields(e.fields);
    };
    std::set<std::uint32_t> types;
    for (const auto* list : {&columns, &instances})
        for (const auto& e : *list)
            if (selected(e))
                if (const auto t = first_ref_id(e.fields, field_names::type_id)) types.insert(*t);
    if (types.empty()) return;
    const auto read = partition_type_parameters::type_named_lengths_at(file, release, types, file.value_sources().has_value());
    for (auto* list : {&columns, &instances})
        for (auto& e : *list) {
            if (!selected(e)) continue;
            const auto t = first_ref_id(e.fields, field_names::type_id);
            const auto lengths = t ? read.lengths.find(*t) : read.lengths.end();
            if (lengths == read.lengths.end()) continue;
            const bool framing = e.class_name == "StructuralFraming";
            const auto fields = section_fields(lengths->second, framing);
            for (const auto& [name, value] : fields) push(e.fields, name, float8(value));
            // Four fields mean a hollow section, the one shape given a source note here.
            // Rectangles and circles keep their fields without one.
            if (!e.id || fields.size() != 4) continue;
            // These are the names the lengths were read under, not the field names written: a tube
            // rests on six parameters though it yields four fields, so all six origins are needed
            // for its note.
            const auto names = framing ? std::vector<std::string>{"bf", "d", "tf", "tw", "ri", "ra"}
                                       : std::vector<std::string>{"b", "Ht", "t", "kr"};
            std::vector<SourcePart> parts;
            for (const auto& n : names)
                if (const auto o = read.origins.find({*t, n}); o != read.origins.end()) parts.push_back({o->second.first, o->second.second, *t});
            if (parts.size() == names.size())
                file.note_value_source(*e.id, ValueSource::from_parts(framing ? "type_tube_section" : "type_hollow_section", 0, std::move(parts)));
        }
}

// Gives back the sizes written by attach_beam_sections, taking the first float of each name. If
// one of the four is missing there is no section, which is also how attach_column_sections decides
// that an element is still open.
std::optional<ISection> beam_i_section_from_fields(mep::FieldSpan fields) {
    auto first = [&](std::string_view name) -> std::optional<double> {
        for (const auto& [n, v] : fields)
            if (n == name && v.kind == InstanceField::Kind::Float) return v.number;
        return std::nullopt;
    };
    const auto w = first(field_names::i_section_width), d = first(field_names::i_section_depth),
               web = first(field_names::i_section_web), f = first(field_names::i_section_flange);
    if (!w || !d || !web || !f) return std::nullopt;
    return ISection{*w, *d, *web, *f};
}

// Needs both end points; a beam that got line fields but whose axis was not accepted gives no
// result here.
std::optional<std::pair<Point3, Point3>> beam_axis_from_fields(mep::FieldSpan fields) {
    const auto s = mep::point_from_fields(fields, field_names::beam_axis_start_x,
                                          field_names::beam_axis_start_y, field_names::beam_axis_start_z);
    const auto t = mep::point_from_fields(fields, field_names::beam_axis_end_x, field_names::beam_axis_end_y,
                                          field_names::beam_axis_end_z);
    if (!s || !t) return std::nullopt;
    return std::pair{*s, *t};
}

}  // namespace rvt::research::partition_schema_mvp::framing
