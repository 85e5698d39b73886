/*
 * Turns scanned element records into decoded instances, one per element id. Records outside the
 * export phase or in a non-primary design option are removed first, then select_instance_records
 * keeps the best placed copy of each element and drops nested components, and the survivors are
 * decoded. Products are scanned together and decoded category by category, while openings are
 * scanned for one category and also get host candidates from the walls their records refer to.
 * Those hosts are provisional until bind_opening_hosts, which needs the finished walls, settles
 * them.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <tuple>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_phases.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::partition_schema_mvp::records {

namespace {

using partition_element_records::kNoContainer;
using partition_element_records::kPlacedInstance;

constexpr std::int64_t kNestedComponentCategories[] = {-2008087, -2001040, -2001060};
constexpr std::int64_t kWindows = -2000014;
constexpr std::int64_t kDoors = -2000023;
constexpr std::int64_t kRooms = -2000160;
constexpr std::string_view kHostProvenance = "partition_element_record_reference_list";

// The order of the rows is the order of the classes in the product list. Each category stands here
// once; a second row for it would find its group already used up. Doors, windows and rooms are not
// products here.
constexpr std::pair<std::int64_t, std::string_view> kProductCategories[] = {
    {-2000080, "Furniture"},          {-2001000, "Casework"},
    {-2001100, "FurnitureSystem"},    {-2001160, "PlumbingFixture"},
    {-2001350, "SpecialtyEquipment"}, {-2000038, "Ceiling"},
    {-2000171, "CurtainWallMullion"}, {-2000170, "CurtainWallPanel"},
    {-2000126, "Railing"},            {-2000181, "WallSweep"},
    {-2008000, "Duct"},               {-2008010, "DuctFitting"},
    {-2008044, "Pipe"},               {-2008049, "PipeFitting"},
    {-2008132, "Conduit"},            {-2008128, "ConduitFitting"},
    {-2001391, "Gutter"},             {-2001320, "StructuralFraming"},
    {-2001330, "StructuralColumn"},   {-2001300, "StructuralFoundation"},
    {-2000151, "GenericModel"},       {-2001120, "LightingFixture"},
    {-2008013, "DuctTerminal"},       {-2001043, "FoodServiceEquipment"},
    {-2001360, "Planting"},           {-2001180, "Parking"},
    {-2001370, "Entourage"},          {-2001036, "Hardscape"},
    {-2001052, "VerticalCirculation"}, {-2000180, "Ramp"},
    {-2000120, "Stair"},              {-2000919, "StairsRun"},
    {-2000920, "StairsLanding"},      {-2000123, "StairsStringer"},
    {-2000035, "Roof"},               {-2001392, "SlabEdge"},
    {-2008087, "LightingDevice"},     {-2008085, "FireAlarmDevice"},
    {-2008083, "DataDevice"},         {-2001060, "ElectricalFixture"},
    {-2001040, "ElectricalEquipment"}, {-2001140, "MechanicalEquipment"},
    {-2003400, "Mass"},
};

bool wide_layout(std::int64_t release) { return release >= 2024 && release <= 2027; }

// The declared ids of a 2024 to 2027 file's element table; none when it does
// not parse.
std::set<std::uint32_t> declared_ids_of(RevitFile& file) {
    const auto table = elem_table::parse_records(file);
    if (!table) return {};
    return elem_table::declared_ids(*table);
}

bool is_opening(std::int64_t category) { return category == kWindows || category == kDoors; }

bool lists(const PartitionElementRecord& r, std::uint64_t id) {
    return std::find(r.references.begin(), r.references.end(), id) != r.references.end();
}

// The order in which a copy of an element beats another.
auto copy_rank(const PartitionElementRecord& r) {
    // The height is compared in steps of 0.0001, so tiny differences do not decide: 3.00001 and
    // 3.00004 both become 30000 and the stream name decides next. The saturating cast keeps a huge
    // height from overflowing the integer.
    const auto height = support::saturating_cast<std::int64_t>(std::round((r.upper_corner[2] - r.lower_corner[2]) * 10000.0));
    // The partition number weighs most, with 0 for a stream that has none; the offset separates
    // copies within one stream. The tuple views the record's stream name, so the record must stay
    // alive and unmoved while ranks are compared.
    return std::tuple(partition_room_parameters::partition_number(r.stream).value_or(0), height, std::string_view(r.stream),
                      r.offset);
}

}  // namespace

bool is_placed(const PartitionElementRecord& r) {
    return r.container_reference == kNoContainer && r.placement_kind == kPlacedInstance;
}

// The box must extend more than 1e-6 along all three axes, so flat, inverted and non-finite boxes
// fail. Selection tests this before ranking, so copy_rank sees finite, positive heights there.
bool has_volume(const PartitionElementRecord& r) {
    for (std::size_t k = 0; k < 3; ++k) {
        const double extent = r.upper_corner[k] - r.lower_corner[k];
        if (!std::isfinite(extent) || !(extent > 1e-6)) return false;
    }
    return true;
}

SelectedRecords select_instance_records(std::vector<PartitionElementRecord> records) {
    SelectedRecords selected;
    for (auto& r : records) {
        if (!is_placed(r) || !has_volume(r)) continue;
        auto it = selected.find(r.element_id);
        if (it == selected.end()) {
            selected.emplace(r.element_id, std::move(r));
        } else if (copy_rank(r) > copy_rank(it->second)) {
            it->second = std::move(r);
        }
    }
    // The ids are gathered against the full selection and erased afterwards. Erasing along the way
    // would let the removal of one component hide that another is nested in it.
    for (const auto id : nested_component_ids(selected)) selected.erase(id);
    return selected;
}

// A component is nested when a selected record of the same category has a lower id and the two
// list each other. If 100 and 105, both of category -2001040, refer to each other, 105 is returned
// and 100 stays; a reference in one direction only is not enough.
std::vector<std::uint32_t> nested_component_ids(const SelectedRecords& selected) {
    std::vector<std::uint32_t> out;
    for (const auto& [id, r] : selected) {
        if (std::find(std::begin(kNestedComponentCategories), std::end(kNestedComponentCategories), r.category) ==
            std::end(kNestedComponentCategories))
            continue;
        for (const auto x : r.references) {
            // References are wider than element ids, so large ones are skipped before the cast,
            // which would cut them down to some unrelated id. The second test also rules out a
            // record that lists itself.
            if (x > 0xFFFFFFFFull || x >= id) continue;
            const auto other = selected.find(static_cast<std::uint32_t>(x));
            if (other == selected.end()) continue;
            if (other->second.category == r.category && lists(other->second, id)) {
                out.push_back(id);
                // One partner is enough; going on could add the same id twice.
                break;
            }
        }
    }
    return out;
}

// Finds family instances that share a mutual reference with a selected door or window. Unlike
// nested_component_ids it compares neither ids nor equal categories, and doors and windows are
// never reported themselves. Without a known class tag the result is empty.
std::set<std::uint32_t> nested_in_openings(const SelectedRecords& selected, std::optional<std::uint16_t> family_instance_tag) {
    std::set<std::uint32_t> out;
    if (!family_instance_tag) return out;
    for (const auto& [id, r] : selected) {
        if (r.class_tag != *family_instance_tag || is_opening(r.category)) continue;
        for (const auto x : r.references) {
            if (x > 0xFFFFFFFFull) continue;
            const auto opening = selected.find(static_cast<std::uint32_t>(x));
            if (opening != selected.end() && is_opening(opening->second.category) && lists(opening->second, id)) {
                out.insert(id);
                break;
            }
        }
    }
    return out;
}

bool outside_export_phase(const phases::PhaseFilter& phases, const PartitionElementRecord& r) {
    return native_phases::leaves_out(phases, r.element_id, r.category == kRooms);
}

// Null phases switches off only the phase test; the design option test applies either way. A
// record without a design option is never removed by the first test.
std::vector<PartitionElementRecord> without_non_primary_options(const partition_design_options::DesignOptions& options,
                                                                const phases::PhaseFilter* phases,
                                                                std::vector<PartitionElementRecord> records) {
    std::erase_if(records, [&](const PartitionElementRecord& r) {
        if (r.design_option && options.is_non_primary(*r.design_option)) return true;
        return phases && outside_export_phase(*phases, r);
    });
    return records;
}

std::vector<PartitionElementRecord> without_non_primary_options(RevitFile& file, std::uint32_t release,
                                                                std::vector<PartitionElementRecord> records) {
    // Held in a local until the call returns, because only a raw pointer is handed on.
    const auto phases = file.memoised_phase_filter();
    return without_non_primary_options(partition_design_options::design_options(file, release), phases.get(),
                                       std::move(records));
}

// Filters neither phases nor design options, so the caller must have done that before.
std::vector<DecodedElement> instances_from_records(std::vector<PartitionElementRecord> records, std::string_view class_name,
                                                   const std::set<std::uint32_t>* level_ids) {
    std::vector<DecodedElement> out;
    for (const auto& [id, r] : select_instance_records(std::move(records)))
        out.push_back(element_record_decoded(r, class_name, level_ids));
    return out;
}

// An unsupported release or an element table that yields no ids gives an empty list, not an error;
// only a failed scan is reported as one.
std::expected<std::vector<DecodedElement>, rvt::error::Error> product_instances_from_partition_records(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>* level_ids) {
    std::vector<DecodedElement> out;
    if (!wide_layout(release)) return out;
    const auto declared = declared_ids_of(file);
    if (declared.empty()) return out;
    std::vector<std::int64_t> wanted;
    for (const auto& [category, cls] : kProductCategories) wanted.push_back(category);
    auto scanned = partition_element_records::scan_category_records_multi(file, release, wanted, declared);
    if (!scanned) return std::unexpected(std::move(scanned.error()));
    auto kept = without_non_primary_options(file, release, std::move(*scanned));
    // Grouped by category because the decoder takes one class name per call, which the table row
    // supplies.
    std::map<std::int64_t, std::vector<PartitionElementRecord>> groups;
    for (auto& r : kept) groups[r.category].push_back(std::move(r));
    for (const auto& [category, cls] : kProductCategories) {
        const auto group = groups.find(category);
        if (group == groups.end()) continue;
        for (auto& e : instances_from_records(std::move(group->second), cls, level_ids)) out.push_back(std::move(e));
        groups.erase(group);
    }
    return out;
}

std::expected<std::vector<DecodedElement>, rvt::error::Error> openings_from_partition_category_records(
    RevitFile& file, std::int32_t release, std::int64_t category, std::string_view class_name,
    const std::set<std::uint32_t>& wall_ids, const std::set<std::uint32_t>* level_ids) {
    std::vector<DecodedElement> out;
    if (!wide_layout(release)) return out;
    const auto declared = declared_ids_of(file);
    if (declared.empty()) return out;
    const auto year = static_cast<std::uint32_t>(release);
    auto scanned = partition_element_records::scan_category_records_multi(file, year, std::span(&category, 1), declared);
    if (!scanned) return std::unexpected(std::move(scanned.error()));
    // Filtering must come before selection. Otherwise a copy in a non-primary option could win the
    // ranking and then be removed, and the element would be lost although a valid copy existed.
    const auto selected = select_instance_records(without_non_primary_options(file, year, std::move(*scanned)));
    for (const auto& [id, r] : selected) {
        auto e = element_record_decoded(r, class_name, level_ids);
        attach_host_candidates(r, wall_ids, e);
        out.push_back(std::move(e));
    }
    return out;
}

// Candidates are the referenced walls, those with lower ids than the element first and in reverse
// order of reference, then the others in their given order. For element 50 with references 20, 70
// and 40, all walls, the list is 40, 20, 70 and the host is 40. The order follows the references
// and is not sorted by id. Without a matching wall no field is written.
void attach_host_candidates(const PartitionElementRecord& record, const std::set<std::uint32_t>& wall_ids,
                            DecodedElement& element) {
    if (record.references.empty() || wall_ids.empty()) return;
    std::vector<std::uint32_t> lower, other;
    for (const auto x : record.references) {
        if (x > 0xFFFFFFFFull || x == record.element_id || !wall_ids.contains(static_cast<std::uint32_t>(x))) continue;
        (x < record.element_id ? lower : other).push_back(static_cast<std::uint32_t>(x));
    }
    std::vector<InstanceField> candidates;
    for (auto it = lower.rbegin(); it != lower.rend(); ++it) candidates.push_back(element_ref(*it));
    for (const auto id : other) candidates.push_back(element_ref(id));
    if (candidates.empty()) return;
    // Copied out before the list is moved into its field on the next line.
    const InstanceField first = candidates.front();
    push(element.fields, field_names::hostCandidateIds, InstanceField::list_of(std::move(candidates)));
    push(element.fields, field_names::hostId, first);
    push(element.fields, field_names::host_provenance,
         InstanceField::text_value(std::string(kHostProvenance)));
}

// Replaces the provisional host of each opening that has candidates; openings without any keep
// their fields as they are. The host becomes the first candidate that is not a curtain wall: with
// 40 a curtain wall and 20 a plain one, candidates 40, 20 give host 20.
void bind_opening_hosts(std::span<const DecodedElement> walls, std::span<DecodedElement> openings) {
    std::set<std::uint32_t> curtain_walls;
    for (const auto& w : walls)
        if (w.class_name == "CurtainWall" && w.id) curtain_walls.insert(*w.id);
    for (auto& o : openings) {
        const auto candidates = levels::element_ids_field(o.fields, field_names::hostCandidateIds);
        if (candidates.empty()) continue;
        std::optional<std::uint32_t> host;
        // An opening that is already part of an aggregate gets no host, and the one it had is
        // removed below.
        if (std::none_of(o.fields.begin(), o.fields.end(),
                         [](const auto& f) { return f.first == field_names::aggregate_whole; })) {
            if (curtain_walls.empty()) {
                host = candidates.front();
            } else {
                for (const auto c : candidates)
                    if (!curtain_walls.contains(c)) {
                        host = c;
                        break;
                    }
            }
        }
        // All three fields go even when no host was found, so a rejected curtain wall does not
        // linger as host. The candidate list goes too, so a second call leaves the opening alone.
        remove_fields(o.fields,
                      {field_names::hostId, field_names::host_provenance, field_names::hostCandidateIds});
        if (!host) continue;
        push(o.fields, field_names::hostId, element_ref(*host));
        push(o.fields, field_names::host_provenance, InstanceField::text_value(std::string(kHostProvenance)));
    }
}

}  // namespace rvt::research::partition_schema_mvp::records
