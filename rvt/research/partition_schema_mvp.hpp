#pragma once
// The partition-schema recovery: elements recovered from the element records
// of the partition streams, with the named m_ fields the IFC export reads,
// in ten lists; and the one builder of an element from an element record.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt::research {

struct PartitionSchemaMvp {
    // Indices of the ten lists, in their order.
    enum List : std::size_t { Levels, Materials, Rooms, Areas, Columns, Walls, Doors, Windows, Floors, Instances };
    std::array<std::vector<DecodedElement>, 10> lists;

    std::vector<DecodedElement>& operator[](List l) noexcept { return lists[l]; }
    // The ten lists joined, list after list.
    std::vector<DecodedElement> into_elements() &&;
};

namespace partition_schema_mvp {
struct RecoverySteps;
}

// Runs the recovery for a file of the given release with the standard
// steps. Progress goes to the file as numbered sections; the recovery of the
// 2008 to 2023 layouts never fails, later releases fail only for the scans
// whose records every later section needs.
std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile& file, std::uint32_t release,
                                                                                 const WalkScanLimits& limits);
// The same with the walk's control, whose cancel flag is looked at before
// each section (a cancelled run ends with the cancel error), and optionally
// the steps of the other recoveries to call.
std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile& file, std::uint32_t release,
                                                                                 const WalkScanLimits& limits,
                                                                                 const WalkerControl& control);
std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(
    RevitFile& file, std::uint32_t release, const WalkScanLimits& limits, const WalkerControl& control,
    const partition_schema_mvp::RecoverySteps& steps);

using partition_element_records::PartitionElementRecord;

// The element of a record: its box as location and extent, its identity in
// the file, and its Level when the record names exactly one of level_ids.
DecodedElement element_record_decoded(const PartitionElementRecord& record, std::string_view class_name,
                                      const std::set<std::uint32_t>* level_ids);

struct RecordBox {
    std::array<double, 3> min{};
    std::array<double, 3> max{};
};
// The box back from the fields element_record_decoded wrote.
std::optional<RecordBox> element_record_bbox(const std::vector<std::pair<std::string, InstanceField>>& fields);
// The record's first reference list, read again from its stream, with its
// category.
std::optional<std::pair<std::vector<std::uint64_t>, std::int64_t>> record_references(
    RevitFile& file, const std::vector<std::pair<std::string, InstanceField>>& fields);

}  // namespace rvt::research
