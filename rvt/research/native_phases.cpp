/*
 * Walks the native document once, folds its phase records into a Collected, and turns that into
 * the filter deciding which elements an export drops. compute_phase_filter drives it: collect runs
 * on each delivered record until one fails, filter_of derives the order, export phase and
 * exclusions, and the room fallback is settled last because it needs a separate scan for placed
 * rooms. Contradictory phase lists end in an error, while contradictory phases for one room only
 * leave that room without a phase.
 */
#include "rvt/research/native_phases.hpp"
#include "rvt/research/native_walk_notes.hpp"

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_json.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"

namespace rvt::research::native_phases {

using graph_value::Fv;
using rvt::error::Error;

namespace {

// Empty when the value is no object, lacks the member, or holds something that is not an
// identifier. A stored -1 comes back as -1, so callers can tell "no reference" from "not
// readable".
std::optional<std::int64_t> id_member(const Fv& root, std::string_view name) {
    const auto* m = root.as_obj() ? root.get(name) : nullptr;
    return m ? native_json::identifier_i64(*m) : std::nullopt;
}

// The placed rooms of the main model: category Rooms, no container, placed
// as an instance, not in a secondary design option.
std::optional<std::set<std::uint32_t>> placed_rooms(RevitFile& file) {
    // An empty optional means the rooms could not be determined, which differs from an empty set,
    // meaning that the scan found no placed room.
    auto release = file.layout_release();
    if (!release) return std::nullopt;
    constexpr std::int64_t kRooms = -2000160;
    std::vector<partition_element_records::PartitionElementRecord> records;
    // The two release ranges have different record scanners. Up to 2023 the scan result is taken
    // as it comes; from 2024 the scanner also needs the ids declared in the element table, so a
    // table that does not parse ends the attempt.
    if (*release >= 2015 && *release <= 2023) {
        records = rvt::partition_element_records_2023::scan_records_into(file, *release, nullptr);
    } else if (*release >= 2024 && *release <= 2027) {
        auto table = elem_table::parse_records(file);
        if (!table) return std::nullopt;
        const std::array<std::int64_t, 1> wanted = {kRooms};
        auto scanned = partition_element_records::scan_category_records_multi(file, *release, wanted,
                                                                              elem_table::declared_ids(*table));
        if (!scanned) return std::nullopt;
        records = std::move(*scanned);
    } else {
        return std::nullopt;
    }
    const auto options = partition_design_options::memoised_design_options(file);
    std::set<std::uint32_t> out;
    // An all-ones container reference stands for no container. A record without a design option
    // passes without the options being consulted.
    for (const auto& r : records)
        if (r.category == kRooms && r.container_reference == ~std::uint64_t{0} &&
            r.placement_kind == partition_element_records::kPlacedInstance &&
            (!r.design_option || !options->is_non_primary(*r.design_option)))
            out.insert(r.element_id);
    return out;
}

}  // namespace

std::expected<void, Error> collect(const native_document::Record& record, Collected& into) {
    // A record with a base carries its phases in the identity values, so its graph is not looked
    // at. The created phase decides whether an entry is made; the demolished phase is copied even
    // when it is -1.
    if (record.base) {
        const auto& ids = record.base->identity_values;
        if (ids[native_element::CreatedPhase] != -1)
            into.element_phases.push_back(
                {record.element_id, ids[native_element::CreatedPhase], ids[native_element::DemolishedPhase]});
        return {};
    }
    if (!record.graph || record.graph->objects.empty()) return {};
    const auto& root = record.graph->objects.front();
    const Fv& v = root.value;
    // Room graphs feed two results: the created and demolished phases go to the general element
    // list, and the room's own phase to room_phases.
    if (root.class_name == "RoomElem") {
        if (auto created = id_member(v, "m_createdPhaseId"); created && *created != -1)
            into.element_phases.push_back({record.element_id, *created, id_member(v, "m_demolishedPhaseId").value_or(-1)});
        std::optional<std::int64_t> phase = id_member(v, "m_phaseId");
        // From here on -1 and an unreadable phase are the same: no phase.
        if (phase == -1) phase.reset();
        auto [it, fresh] = into.room_phases.try_emplace(record.element_id, phase);
        // A room delivered more than once keeps its phase only while all copies agree. Phases 5,
        // 7, 5 give 5, then empty, and stay empty, because an emptied entry can no longer match.
        if (!fresh && !(it->second && phase && *it->second == *phase)) it->second.reset();
        return {};
    }
    if (root.class_name == "ProjectPhase") {
        // A phase that names a family is skipped, while one whose m_famId is missing or unreadable
        // is still taken.
        if (auto fam = id_member(v, "m_famId"); fam && *fam != -1) return {};
        const auto* name = v.as_obj() ? v.get("m_name") : nullptr;
        // Ids from 2^63 up would turn negative in the signed key, so they get no name.
        if (name && name->as_str() && record.element_id < (std::uint64_t{1} << 63))
            into.phase_names[static_cast<std::int64_t>(record.element_id)] = *name->as_str();
        return {};
    }
    // Stricter than the phase test above: the list counts only when m_famId is present and exactly
    // -1, since an empty optional also differs from -1.
    if (id_member(v, "m_famId") != -1) return {};
    std::vector<std::int64_t> list;
    if (const auto* ids = v.as_obj() ? v.get("m_phaseIds") : nullptr; ids && ids->as_list())
        for (const auto& item : *ids->as_list())
            if (auto id = native_json::identifier_i64(item)) list.push_back(*id);
    // The comparison covers order as well as content, so {3, 8} and {8, 3} disagree. An identical
    // repeat passes.
    if (into.phase_list && *into.phase_list != list)
        return std::unexpected(Error::invalid_input("two project phase lists disagree"));
    into.phase_list = std::move(list);
    return {};
}

phases::PhaseFilter filter_of(Collected c) {
    phases::PhaseFilter f;
    // Rooms whose phase is unknown or contradictory are left out of the map.
    for (const auto& [room, phase] : c.room_phases)
        if (phase) f.room_phases.emplace(room, *phase);
    f.element_phases = std::move(c.element_phases);
    f.phase_names = std::move(c.phase_names);
    // Without a list, or with an empty one, the order, export phase and exclusions stay at their
    // defaults. The last position decides, not the highest id: {3, 8, 5} exports phase 5. The
    // exclusions read f's own members, so the moves into f must come first.
    if (c.phase_list && !c.phase_list->empty()) {
        f.phase_order = std::move(*c.phase_list);
        f.export_phase = f.phase_order.back();
        f.exclusions = phases::exclusions(f.phase_order, *f.export_phase, f.element_phases);
    }
    return f;
}

phases::PhaseFilter compute_phase_filter(RevitFile& file) {
    auto release = file.layout_release();
    if (!release || *release < 2015 || *release > 2027) return {};
    native_document::Options options;
    options.graph_classes = std::set<std::string>{"AllProjectPhases", "ProjectPhase", "RoomElem"};
    options.channels = {102};
    options.releases = {2015, 2027};
    options.remember_index = true;
    Collected collected;
    std::optional<Error> failed;
    auto walked = native_document::extract_graphs(file, options, [&](native_document::Record r) {
        // The visitor returns nothing to the walk, so after the first error the remaining records
        // are passed over and that error is kept.
        if (failed) return;
        if (auto ok = collect(r, collected); !ok) failed = std::move(ok.error());
    });
    // On failure whatever was collected is dropped; the filter carries just the error text.
    if (!walked || failed) {
        phases::PhaseFilter f;
        f.error = (walked ? *failed : walked.error()).text();
        return f;
    }
    phases::PhaseFilter f = filter_of(std::move(collected));
    // The placed-room scan is a further pass over the file, so it runs only when the fallback
    // depends on it. If it yields nothing, the filter is returned unsettled.
    if (phases::fallback_needs_placed_rooms(f))
        if (auto placed = placed_rooms(file)) phases::settle_room_fallback(f, *placed);
    return f;
}

bool leaves_out(const phases::PhaseFilter& filter, std::uint64_t element, bool is_room) {
    return is_room ? filter.room_outside_export_phase(element) : filter.exclusions.contains(element);
}

}  // namespace rvt::research::native_phases
