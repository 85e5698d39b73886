#pragma once
// Which element records stand for placed instances, the choice of one copy
// per element id, the nested components and families nested in openings
// that are not exported, and the host walls of doors and windows.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/phases.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::records {

using partition_element_records::PartitionElementRecord;
using SelectedRecords = std::map<std::uint32_t, PartitionElementRecord>;

// No container and the placed-instance kind.
bool is_placed(const PartitionElementRecord& r);
// Every box extent finite and above 1e-6.
bool has_volume(const PartitionElementRecord& r);

// One placed instance per element id (the copy of the highest partition,
// then the tallest, then by stream name and offset), without nested
// components.
SelectedRecords select_instance_records(std::vector<PartitionElementRecord> records);
// The ids of the records that nest as a shared component in another record
// of their category (lighting devices, electrical equipment and fixtures).
std::vector<std::uint32_t> nested_component_ids(const SelectedRecords& selected);
// The ids of the family instances (class tag family_instance_tag) nested in a
// door or window that lists them back.
std::set<std::uint32_t> nested_in_openings(const SelectedRecords& selected, std::optional<std::uint16_t> family_instance_tag);

// Whether the export phase leaves the record out: a room judged by the
// rooms' phase, any other element by its created and demolished phases.
bool outside_export_phase(const phases::PhaseFilter& phases, const PartitionElementRecord& r);

// The records that remain after leaving out the alternatives of non-primary
// design options and, with a phase filter, the elements outside the export
// phase, in input order.
std::vector<PartitionElementRecord> without_non_primary_options(const partition_design_options::DesignOptions& options,
                                                                const phases::PhaseFilter* phases,
                                                                std::vector<PartitionElementRecord> records);
// The same with the file's design options and phase filter.
std::vector<PartitionElementRecord> without_non_primary_options(RevitFile& file, std::uint32_t release,
                                                                std::vector<PartitionElementRecord> records);

// One element per selected record, by ascending id.
std::vector<DecodedElement> instances_from_records(std::vector<PartitionElementRecord> records, std::string_view class_name,
                                                   const std::set<std::uint32_t>* level_ids);

// The product elements of the 43 product categories of a 2024 to 2027 file,
// category by category, each by ascending id.
std::expected<std::vector<DecodedElement>, rvt::error::Error> product_instances_from_partition_records(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>* level_ids);
// The doors or windows of a 2024 to 2027 file, with their host candidates.
std::expected<std::vector<DecodedElement>, rvt::error::Error> openings_from_partition_category_records(
    RevitFile& file, std::int32_t release, std::int64_t category, std::string_view class_name,
    const std::set<std::uint32_t>& wall_ids, const std::set<std::uint32_t>* level_ids);

// Writes the candidate host walls of an opening from its reference list.
void attach_host_candidates(const PartitionElementRecord& record, const std::set<std::uint32_t>& wall_ids,
                            DecodedElement& element);
// Settles the one host of each opening, passing over curtain walls.
void bind_opening_hosts(std::span<const DecodedElement> walls, std::span<DecodedElement> openings);

}  // namespace rvt::research::partition_schema_mvp::records
