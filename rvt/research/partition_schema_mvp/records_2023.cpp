/*
 * Turns the element records scanned from a file's partitions into decoded elements, sorted into
 * lists by class. recover_2023_records gathers the inputs (records, names, design options, phases,
 * levels) and build_2023_records does the choosing: one copy per element id, then the exclusions,
 * then types, wall joins, beam cuts and host candidates. Types are looked up on the full scan
 * before any record is dropped, because the type symbols are themselves records that the choice
 * discards. RecordStages travels through the run and counts, per stream, where records leave it.
 * mark_curtain_walls_2023 works on lists already filled and takes a reference map of the kind
 * build_2023_records returns.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"

#include <algorithm>
#include <array>

#include "rvt/elem_table.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "rvt/research/partition_schema_mvp/rooms.hpp"
#include "rvt/research/partition_schema_mvp/wall_joins.hpp"

namespace rvt::research::partition_schema_mvp::records_2023 {

namespace {

using Mvp = PartitionSchemaMvp;
using partition_element_records::kTypeSymbol;
using partition_element_records_2023::LeftOutElement;
using partition_element_records_2023::RecordStages;

constexpr std::int64_t kColumns = -2000100;
constexpr std::int64_t kStructuralColumns = -2001330;
constexpr std::int64_t kWindows = -2000014;
constexpr std::int64_t kDoors = -2000023;
// The categories for which system_type_names_2023 looks for a type; records of other categories
// get no entry from it.
constexpr std::int64_t kSystemFamilyCategories[] = {-2000011, -2000032, -2000035, -2000038};
constexpr std::int64_t kSketchLines = -2000045;
// Openings cut in roofs, floors and ceilings.
constexpr std::int64_t kSlabOpenings[] = {-2000897, -2000898, -2000899};
constexpr std::int64_t kShaftOpenings = -2000996;

// Counter n (numbered from 1) of a stage.
std::uint64_t& counter(RecordStages& stages, std::string_view stream, int n) {
    // The number is not checked, so n must be at least 1: 0 would wrap to a huge index.
    // build_2023_records uses 9 to 20.
    return stages.counts_mut(stream)[static_cast<std::size_t>(n - 1)];
}

// References are 64-bit while element ids are 32-bit. Without this test before a cast, 0x100000005
// would be cut down to 5 and match an unrelated element.
bool small(std::uint64_t id) { return id <= 0xFFFFFFFFull; }

// The one entry of a list that passes the test; none when none or several
// entries (even equal ones) pass.
template <typename Test>
std::optional<std::uint32_t> only_entry(std::span<const std::uint64_t> list, Test&& test) {
    // For example, with a test that accepts 7 and 9, the list {7, 3} gives 7, while {7, 9} and {7,
    // 7} both give none.
    std::optional<std::uint32_t> found;
    for (const auto x : list) {
        if (!small(x) || !test(static_cast<std::uint32_t>(x))) continue;
        if (found) return std::nullopt;
        found = static_cast<std::uint32_t>(x);
    }
    return found;
}

// Classes without a list of their own fall through to Instances. StructuralFraming is one of them,
// and apply_beam_cuts looks for it there.
Mvp::List list_of_class(std::string_view cls) {
    if (cls == "Room") return Mvp::Rooms;
    if (cls == "Column") return Mvp::Columns;
    if (cls == "Wall") return Mvp::Walls;
    if (cls == "Door") return Mvp::Doors;
    if (cls == "Window") return Mvp::Windows;
    if (cls == "Floor" || cls == "BuildingPad") return Mvp::Floors;
    return Mvp::Instances;
}

// The copy choice of these layouts: the higher partition, then the later
// offset.
bool replaces(const PartitionElementRecord& fresh, const PartitionElementRecord& held) {
    // A stream name without a partition number counts as partition 0. With equal partition and
    // offset the result is false, so the copy already held stays.
    const auto a = partition_room_parameters::partition_number(fresh.stream).value_or(0);
    const auto b = partition_room_parameters::partition_number(held.stream).value_or(0);
    return a > b || (a == b && fresh.offset > held.offset);
}

// Shortens framing elements where they run into columns, using beam_column_trim on the selected
// records. Columns nested in an opening are not exported and so do not cut. It must run after the
// Instances list is filled and before build_2023_records moves the references out of the selected
// records, since the trim reads them.
void apply_beam_cuts(const records::SelectedRecords& selected, const std::set<std::uint32_t>& nested, Mvp& mvp) {
    std::vector<const PartitionElementRecord*> columns;
    for (const auto& [id, r] : selected)
        if ((r.category == kColumns || r.category == kStructuralColumns) && !nested.contains(id)) columns.push_back(&r);
    for (auto& e : mvp[Mvp::Instances]) {
        if (e.class_name != "StructuralFraming" || !e.id) continue;
        const auto it = selected.find(*e.id);
        if (it == selected.end()) continue;
        const auto cut = beam_column_trim(it->second, columns);
        if (!cut) continue;
        // The cut lies along one plan axis, so one centre coordinate and one extent change. A cut
        // from 0.5 to 9.5 on axis 0 sets locationX to 5 and bboxWidth to 9. The values are
        // replaced in place; a field that is absent is not added.
        const std::string_view centre = cut->axis == 0 ? field_names::locationX : field_names::locationY;
        const std::string_view extent = cut->axis == 0 ? field_names::bboxWidth : field_names::bboxDepth;
        for (auto& [name, value] : e.fields) {
            if (name == centre) value = float8((cut->start + cut->end) * 0.5);
            if (name == extent) value = float8(cut->end - cut->start);
        }
        push(e.fields, field_names::beam_body_source,
             InstanceField::text_value("partition_element_record_column_cut"));
    }
}

// Collects names in two steps. The declared ids give the named entries; then the ids that records
// refer to, but that have neither a record nor an entry, are searched for in the partition data.
// The second step depends on the first, because referencing_categories leaves out what the entries
// already name.
RecordNames read_names(RevitFile& file, std::uint32_t release, std::span<const PartitionElementRecord> scanned,
                       const std::set<std::uint32_t>& declared) {
    RecordNames names;
    names.entries = partition_names::name_entries_2023(file, declared);
    std::set<std::uint32_t> wanted;
    for (const auto& [id, cats] : referencing_categories(scanned, names.entries)) wanted.insert(id);
    partition_names::NameVotes votes;
    // Inflating the partitions is costly, so it is skipped when no id is wanted. A stream that
    // cannot be inflated is passed over and the others still vote.
    if (!wanted.empty())
        for (const auto& stream : file.partition_stream_names()) {
            auto inflated = file.inflated_partition(stream);
            if (!inflated || !*inflated) continue;
            for (auto& [id, name] : partition_names::find_element_data_names_32((*inflated)->data(), release, wanted))
                votes.note(id, std::move(name));
        }
    names.referenced = std::move(votes).decided();
    return names;
}

}  // namespace

// Finds type and family in two hops. A placed instance must refer to exactly one named symbol of
// its own category, and that symbol to exactly one named id that has no record. If instance 10
// refers to symbol 20 and symbol 20 to id 30, the entries of 20 and 30 give the type and family
// names. An ambiguous or missing hop leaves the instance out of the map.
std::map<std::uint32_t, InstanceType> instance_types_2023(std::span<const PartitionElementRecord> scanned,
                                                          const std::map<std::uint32_t, std::string>& entries) {
    std::map<std::uint32_t, InstanceType> out;
    std::set<std::uint32_t> record_ids;
    std::map<std::int64_t, std::set<std::uint32_t>> symbols;
    std::map<std::uint32_t, const PartitionElementRecord*> symbol_records;
    for (const auto& r : scanned) {
        record_ids.insert(r.element_id);
        if (r.placement_kind != kTypeSymbol) continue;
        symbols[r.category].insert(r.element_id);
        // When a symbol has several copies, the last one scanned supplies the references for the
        // family hop.
        symbol_records[r.element_id] = &r;
    }
    for (const auto& r : scanned) {
        if (!records::is_placed(r)) continue;
        const auto s = symbols.find(r.category);
        if (s == symbols.end()) continue;
        const auto type = only_entry(r.references, [&](std::uint32_t x) { return s->second.contains(x) && entries.contains(x); });
        if (!type) continue;
        const auto* symbol = symbol_records.at(*type);
        const auto family = only_entry(symbol->references, [&](std::uint32_t x) {
            return x != *type && !record_ids.contains(x) && entries.contains(x);
        });
        if (!family) continue;
        // Copies of one element are resolved separately, and the last copy that resolves sets the
        // entry.
        out[r.element_id] = InstanceType{*type, entries.at(*type), entries.at(*family)};
    }
    return out;
}

// Maps each id that is referred to but has neither a record nor an entry to the categories of the
// records that refer to it. All scanned records count here, not just placed instances. The keys
// tell read_names what to search for, and the category sets let system_type_names_2023 tell
// candidates apart.
std::map<std::uint32_t, std::set<std::int64_t>> referencing_categories(std::span<const PartitionElementRecord> scanned,
                                                                       const std::map<std::uint32_t, std::string>& entries) {
    std::set<std::uint32_t> record_ids;
    for (const auto& r : scanned) record_ids.insert(r.element_id);
    std::map<std::uint32_t, std::set<std::int64_t>> out;
    for (const auto& r : scanned)
        for (const auto x : r.references) {
            if (!small(x)) continue;
            const auto id = static_cast<std::uint32_t>(x);
            if (!record_ids.contains(id) && !entries.contains(id)) out[id].insert(r.category);
        }
    return out;
}

// Picks, among the named ids a record refers to, the one whose referring categories are a strict
// subset of those of every other candidate. If id 50 is referred to from category A alone and id
// 60 from A and B, 50 is taken. With equal or merely overlapping sets there is no winner and the
// record gets no entry. A single candidate wins without comparison.
std::map<std::uint32_t, std::pair<std::uint32_t, std::string>> system_type_names_2023(
    std::span<const PartitionElementRecord> scanned, const std::map<std::uint32_t, std::set<std::int64_t>>& categories,
    const std::map<std::uint32_t, std::string>& referenced) {
    std::map<std::uint32_t, std::pair<std::uint32_t, std::string>> out;
    static const std::set<std::int64_t> none;
    auto cats = [&](std::uint32_t id) -> const std::set<std::int64_t>& {
        const auto it = categories.find(id);
        return it == categories.end() ? none : it->second;
    };
    for (const auto& r : scanned) {
        if (!records::is_placed(r) ||
            std::find(std::begin(kSystemFamilyCategories), std::end(kSystemFamilyCategories), r.category) ==
                std::end(kSystemFamilyCategories))
            continue;
        // A set, so an id listed twice in the references does not compete with itself.
        std::set<std::uint32_t> candidates;
        for (const auto x : r.references)
            if (small(x) && referenced.contains(static_cast<std::uint32_t>(x))) candidates.insert(static_cast<std::uint32_t>(x));
        for (const auto e : candidates) {
            const auto& mine = cats(e);
            const bool below_all = std::all_of(candidates.begin(), candidates.end(), [&](std::uint32_t t) {
                if (t == e) return true;
                const auto& theirs = cats(t);
                // std::includes also accepts equal sets; the size comparison makes the subset
                // strict. That allows at most one winner, which is why the loop can stop at the
                // first.
                return mine.size() < theirs.size() && std::includes(theirs.begin(), theirs.end(), mine.begin(), mine.end());
            });
            if (!below_all) continue;
            out[r.element_id] = {e, referenced.at(e)};
            break;
        }
    }
    return out;
}

// Works out where a beam's box should start and end when columns stand at its ends. A beam from 0
// to 10 with a column box from -0.5 to 0.5 at its start and one from 9.5 to 10.5 at its end is cut
// to 0.5 and 9.5. An end without a column keeps its own coordinate; with no column at either end
// there is no cut.
std::optional<BeamCut> beam_column_trim(const PartitionElementRecord& beam,
                                        std::span<const PartitionElementRecord* const> columns) {
    const auto& lo = beam.lower_corner;
    const auto& hi = beam.upper_corner;
    const double dx = hi[0] - lo[0];
    const double dy = hi[1] - lo[1];
    // The longer plan side gives the beam's direction. A square outline has none, so nothing is
    // cut.
    if (dx == dy) return std::nullopt;
    const std::size_t axis = dx > dy ? 0 : 1;
    const std::size_t cross = 1 - axis;
    const double centre = (lo[cross] + hi[cross]) * 0.5;
    // Finds the columns at one end: the beam must refer to them, their plan box must contain the
    // end point on the beam's centre line, and their heights must overlap. The plan limits are
    // inclusive but the height test is strict, so a column whose top just touches the beam's
    // underside does not count.
    auto at = [&](double p) {
        std::vector<const PartitionElementRecord*> found;
        for (const auto* c : columns) {
            if (std::find(beam.references.begin(), beam.references.end(), std::uint64_t{c->element_id}) ==
                beam.references.end())
                continue;
            const auto& cl = c->lower_corner;
            const auto& ch = c->upper_corner;
            if (cl[axis] <= p && p <= ch[axis] && cl[cross] <= centre && centre <= ch[cross] && cl[2] < hi[2] &&
                lo[2] < ch[2])
                found.push_back(c);
        }
        return found;
    };
    const auto starts = at(lo[axis]);
    const auto ends = at(hi[axis]);
    // Two columns at one end leave it open which face should limit the beam, so the whole cut is
    // given up, even if the other end is clear.
    if (starts.size() > 1 || ends.size() > 1 || (starts.empty() && ends.empty())) return std::nullopt;
    const double start = starts.empty() ? lo[axis] : starts.front()->upper_corner[axis];
    const double end = ends.empty() ? hi[axis] : ends.front()->lower_corner[axis];
    // Columns that meet or overlap along the beam leave no length. Faces at 0.6 and 0.4 would give
    // a negative extent, as would one column covering both ends.
    if (end <= start) return std::nullopt;
    return BeamCut{static_cast<int>(axis), start, end};
}

// Works in two passes: first the walls found in types become CurtainWall and take their type from
// there, then mullions and panels are linked to the wall they refer to. The second pass relies on
// the ids gathered by the first.
void mark_curtain_walls_2023(const std::map<std::uint32_t, CurtainWallType>& types, std::vector<DecodedElement>& walls,
                             std::vector<DecodedElement>& instances, const ReferenceMap& references) {
    std::set<std::uint32_t> curtain_walls;
    for (auto& w : walls) {
        if (!w.id) continue;
        const auto it = types.find(*w.id);
        // A type id beyond 32 bits cannot be written as an element reference, so such a wall keeps
        // its class and fields.
        if (it == types.end() || it->second.type_id > 0xFFFFFFFFull) continue;
        curtain_walls.insert(*w.id);
        w.class_name = "CurtainWall";
        // The earlier type fields go first so that the pushes below do not leave two values under
        // one name. A curtain type without a name leaves the wall with a type id but no type name.
        remove_fields(w.fields, {field_names::family_name, field_names::type_name, field_names::type_id});
        push(w.fields, field_names::type_id, element_ref(static_cast<std::uint32_t>(it->second.type_id)));
        if (it->second.name)
            push(w.fields, field_names::type_name, InstanceField::text_value(*it->second.name));
    }
    if (curtain_walls.empty()) return;
    for (auto& e : instances) {
        if ((e.class_name != "CurtainWallMullion" && e.class_name != "CurtainWallPanel") || !e.id) continue;
        const auto refs = references.find(*e.id);
        if (refs == references.end()) continue;
        std::set<std::uint32_t> wholes;
        for (const auto r : refs->second)
            if (r <= 0xFFFFFFFFull && curtain_walls.contains(static_cast<std::uint32_t>(r))) wholes.insert(static_cast<std::uint32_t>(r));
        // Repeated references to one wall collapse in the set and still link. References to two
        // different curtain walls are ambiguous, and the part gets no whole.
        if (wholes.size() == 1) push(e.fields, field_names::aggregate_whole, element_ref(*wholes.begin()));
    }
}

// Fills the lists of mvp from one scan and returns the references of the selected records by id.
// Null names, options, phases or native_types switch off the matching step. The counters balance:
// 10 is 11 plus 12, 12 is 13 plus 14 plus 15, and 15 is the sum of 16 to 20. Five copies with
// volume of three elements, one of them a nested component, give 5 in counter 12, 2 in 13, 1 in 14
// and 2 in 15.
ReferenceMap build_2023_records(std::vector<PartitionElementRecord> scanned, const RecordNames* names,
                                const partition_design_options::DesignOptions* options, const phases::PhaseFilter* phases,
                                std::optional<std::uint16_t> family_instance_tag, const std::set<std::uint32_t>* level_ids,
                                PartitionSchemaMvp& mvp, RecordStages& stages, const NativeTypes* native_types) {
    std::map<std::uint32_t, InstanceType> instance_types;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::string>> system_types;
    // Must come before the selection loop, which passes over type symbols and moves records out of
    // the scan.
    if (names) {
        instance_types = instance_types_2023(scanned, names->entries);
        system_types = system_type_names_2023(scanned, referencing_categories(scanned, names->entries), names->referenced);
    }

    records::SelectedRecords selected;
    for (auto& r : scanned) {
        if (!records::is_placed(r)) {
            ++counter(stages, r.stream, 9);
            continue;
        }
        ++counter(stages, r.stream, 10);
        if (!records::has_volume(r)) {
            ++counter(stages, r.stream, 11);
            if (stages.keep_left_out) stages.left_out.push_back(LeftOutElement{"without_volume", r.stream, r.offset, std::nullopt, r.element_id});
            continue;
        }
        ++counter(stages, r.stream, 12);
        auto it = selected.find(r.element_id);
        if (it == selected.end()) {
            selected.emplace(r.element_id, std::move(r));
        } else if (replaces(r, it->second)) {
            // The losing copy is counted under its own stream, so this has to happen before the
            // assignment overwrites it.
            ++counter(stages, it->second.stream, 13);
            it->second = std::move(r);
        } else {
            ++counter(stages, r.stream, 13);
        }
    }
    for (const auto id : records::nested_component_ids(selected)) {
        // The stream is read before the erase. Each id must be listed once, because at() throws
        // for an id already removed.
        ++counter(stages, selected.at(id).stream, 14);
        selected.erase(id);
    }
    for (const auto& [id, r] : selected) ++counter(stages, r.stream, 15);
    for (auto it = selected.begin(); it != selected.end();) {
        const auto& r = it->second;
        // The option is tested before the phase, so an element that fails both is counted in 16
        // and not in 17. In both branches the count comes before the erase, which destroys the
        // record r refers to.
        if (options && r.design_option && options->is_non_primary(*r.design_option)) {
            ++counter(stages, r.stream, 16);
            it = selected.erase(it);
        } else if (phases && records::outside_export_phase(*phases, r)) {
            ++counter(stages, r.stream, 17);
            it = selected.erase(it);
        } else {
            ++it;
        }
    }

    // Taken after the option and phase exclusions, so a door or window left out above is not in
    // the map and cannot hold back an instance that remains.
    const auto nested = records::nested_in_openings(selected, family_instance_tag);
    // Doors and windows the records leave without a type take it from their
    // native records.
    std::map<std::uint32_t, NativeType> native;
    // Both the pointer and the callable behind it may be empty. The lookup is asked just for the
    // doors and windows still lacking a type, and not at all when there are none.
    if (native_types && *native_types) {
        std::set<std::uint32_t> untyped;
        for (const auto& [id, r] : selected)
            if ((r.category == kWindows || r.category == kDoors) && !nested.contains(id) && !instance_types.contains(id))
                untyped.insert(id);
        if (!untyped.empty()) native = (*native_types)(untyped);
    }
    for (const auto& [id, r] : selected) {
        if (nested.contains(id)) {
            // A nested instance is not exported, but its record stays in selected, so its
            // references still reach the returned map.
            ++counter(stages, r.stream, 18);
            continue;
        }
        const auto cls = partition_element_records::recovered_class(r.category);
        if (!cls) {
            ++counter(stages, r.stream, 19);
            continue;
        }
        ++counter(stages, r.stream, 20);
        stages.exported_classes[id] = std::string(*cls);
        auto e = element_record_decoded(r, *cls, level_ids);
        // The sources are tried in order: the type found through the records, then the native
        // record, then the system type. The second is flagged with type_from_native_record, and
        // the third has no family name to give. A native type id beyond 32 bits is passed over.
        if (const auto t = instance_types.find(id); t != instance_types.end()) {
            push(e.fields, field_names::type_id, element_ref(t->second.type_id));
            push(e.fields, field_names::type_name, InstanceField::text_value(t->second.type_name));
            push(e.fields, field_names::family_name, InstanceField::text_value(t->second.family_name));
        } else if (const auto n = native.find(id); n != native.end() && n->second.type_id <= 0xFFFFFFFFull) {
            push(e.fields, field_names::type_id, element_ref(static_cast<std::uint32_t>(n->second.type_id)));
            push(e.fields, field_names::type_name, InstanceField::text_value(n->second.type_name));
            push(e.fields, field_names::family_name, InstanceField::text_value(n->second.family_name));
            push(e.fields, field_names::type_from_native_record, InstanceField::boolean(true));
        } else if (const auto s = system_types.find(id); s != system_types.end()) {
            push(e.fields, field_names::type_id, element_ref(s->second.first));
            push(e.fields, field_names::type_name, InstanceField::text_value(s->second.second));
        }
        mvp[list_of_class(*cls)].push_back(std::move(e));
    }

    {
        // The trims work on copies of the wall records, because selected is still needed for the
        // beam cuts and the host candidates.
        std::vector<PartitionElementRecord> wall_records;
        for (const auto& w : mvp[Mvp::Walls])
            if (w.id)
                if (const auto it = selected.find(*w.id); it != selected.end()) wall_records.push_back(it->second);
        wall_joins::apply_join_trims(wall_records, mvp[Mvp::Walls]);
    }
    apply_beam_cuts(selected, nested, mvp);

    // The loop above runs by ascending id across all classes, so a door with id 100 is decoded
    // before its wall with id 200. The wall ids are therefore collected once all lists are filled.
    std::set<std::uint32_t> wall_ids;
    for (const auto& w : mvp[Mvp::Walls])
        if (w.id) wall_ids.insert(*w.id);
    for (const auto list : {Mvp::Doors, Mvp::Windows})
        for (auto& e : mvp[list]) {
            if (!e.id) continue;
            if (const auto it = selected.find(*e.id); it != selected.end())
                records::attach_host_candidates(it->second, wall_ids, e);
        }

    ReferenceMap out;
    // Moving the references has to come last: the beam cuts and the host candidates read them from
    // selected.
    for (auto& [id, r] : selected) out.emplace(id, std::move(r.references));
    return out;
}

// Runs the whole recovery for one file: scan, side lists, names, options and phases, then
// build_2023_records, then room parameters and the notes kept on the file. The three output maps
// are optional, and a null pointer skips that list. The returned map holds the references of the
// selected records.
ReferenceMap recover_2023_records(RevitFile& file, std::uint32_t release, PartitionSchemaMvp& mvp,
                                  const NativeTypes* native_types, ReferenceMap* sketch_lines,
                                  ReferenceMap* slab_openings, ShaftRecords* shafts) {
    RecordStages stages;
    stages.release = release;
    stages.keep_left_out = partition_element_records_2023::record_stage_switch(file);
    auto scanned = partition_element_records_2023::scan_records_into(file, release, &stages);
    // Picks one copy per element id within the given categories by the same rule as the main
    // selection, but without asking for a placed instance or a volume. The result points into
    // scanned, so it must be used before scanned is moved into build_2023_records.
    auto chosen = [&](std::span<const std::int64_t> categories) {
        std::map<std::uint32_t, const PartitionElementRecord*> out;
        for (const auto& r : scanned) {
            if (std::find(categories.begin(), categories.end(), r.category) == categories.end()) continue;
            const auto [it, fresh] = out.try_emplace(r.element_id, &r);
            if (!fresh && replaces(r, *it->second)) it->second = &r;
        }
        return out;
    };
    auto chosen_references = [&](std::span<const std::int64_t> categories, ReferenceMap& out) {
        // An id already in the caller's map is overwritten; its other entries stay.
        for (const auto& [id, r] : chosen(categories)) out.insert_or_assign(id, r->references);
    };
    if (sketch_lines) chosen_references(std::array{kSketchLines}, *sketch_lines);
    if (slab_openings) chosen_references(kSlabOpenings, *slab_openings);
    if (shafts)
        for (const auto& [id, r] : chosen(std::array{kShaftOpenings}))
            shafts->insert_or_assign(id, ShaftRecord{r->references, r->lower_corner, r->upper_corner});

    // Without a readable element table names stays empty, and build_2023_records then finds no
    // types through the records. Doors and windows can still get theirs from native_types.
    std::optional<RecordNames> names;
    if (const auto table = elem_table::parse_records(file))
        names = read_names(file, release, scanned, elem_table::declared_ids(*table));

    std::optional<std::uint16_t> family_instance_tag;
    if (const auto schema = file.memoised_schema_classes())
        if (const auto* cls = (*schema)->find("FamilyInstance")) family_instance_tag = cls->tag;

    // Design options and the export phase apply from 2015 on.
    std::optional<partition_design_options::DesignOptions> options;
    // The shared pointer keeps the filter alive while build_2023_records uses the raw pointer. If
    // it is null, no element is left out for its phase.
    std::shared_ptr<const phases::PhaseFilter> phases;
    if (release >= 2015) {
        options = partition_design_options::design_options(file, release);
        phases = file.memoised_phase_filter();
    }

    const auto level_ids = levels::level_element_ids(file, release);
    // scanned is given away here, so whatever needs the raw records has to run above this call.
    auto refs = build_2023_records(std::move(scanned), names ? &*names : nullptr, options ? &*options : nullptr,
                                   phases.get(), family_instance_tag, &level_ids, mvp, stages, native_types);
    // The rooms take their numbers and names from their parameter entries.
    std::set<std::uint32_t> room_ids;
    for (const auto& room : mvp[Mvp::Rooms])
        if (room.id) room_ids.insert(*room.id);
    rooms::attach_room_parameter_entries(file, release, room_ids, mvp[Mvp::Rooms]);
    // The file keeps which ids this run exported, replacing an earlier run's,
    // so that the walker can note those it already held.
    partition_element_records_2023::StagedRecordIds kept;
    // Copied out before stages is moved away below; after that move exported_classes can no longer
    // be relied on.
    for (const auto& [id, cls] : stages.exported_classes) kept.staged_ids.insert(id);
    file.memos().note(partition_element_records_2023::kStagedRecordIds) = std::move(kept);
    partition_element_records_2023::keep_record_stages(file, std::move(stages));
    return refs;
}

}  // namespace rvt::research::partition_schema_mvp::records_2023
