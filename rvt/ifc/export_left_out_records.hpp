#pragma once
// The element records of the partitions that the export leaves out on
// purpose: boxes without volume, shaft openings it does not cut, records of
// non-primary design options, elements and rooms outside the export phase,
// and the panels of empty curtain panel families. The groups are found from
// records already scanned, so that they can be built and tested apart from
// a file.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/phases.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_names.hpp"

namespace rvt::ifc::left_out_records {

using research::partition_element_records::PartitionElementRecord;

// What the group finder reads; absent parts give no group.
struct RecordScans {
    std::uint32_t release = 0;
    // The scan of the built-in categories (2024 to 2027 layouts).
    std::vector<PartitionElementRecord> categories;
    // The frame scan of the 2015 to 2023 layouts.
    std::vector<PartitionElementRecord> frames;
    std::vector<PartitionElementRecord> shafts;
    // Curtain panels scanned alone; only looked at with `names`.
    std::vector<PartitionElementRecord> panels;
    const research::partition_design_options::DesignOptions* options = nullptr;
    const phases::PhaseFilter* phases = nullptr;
    const research::partition_names::ElementNames* names = nullptr;
};

struct Group {
    std::string reason;
    std::optional<std::string> detail;
    std::vector<LeftOutElement> records;
};

struct Groups {
    std::vector<Group> groups;  // in report order, none empty
    // The types of the left-out empty panels, whose materials are checked.
    std::set<std::uint32_t> empty_panel_types;
};

Groups find_groups(const RecordScans& scans);

// The types among `types` one of whose id objects in the stream names a
// material.
std::set<std::uint32_t> types_naming_material(std::span<const std::byte> stream, const std::set<std::uint32_t>& types);

// Scans the file and reports every group with `record_left_out`; returns
// the empty panel types that carry a material. Never fails: a scan that
// fails gives no group.
std::set<std::uint32_t> report_left_out_records(RevitFile& file, std::optional<std::uint32_t> release,
                                                std::vector<SkippedExportItem>& skipped,
                                                std::vector<ExportDecision>& decisions);

// The note on empty panel types that carry a material, or none.
std::optional<std::string> empty_panel_material_note(const std::set<std::uint32_t>& types);

}  // namespace rvt::ifc::left_out_records
