#pragma once
// The elements of the 2008 to 2023 layouts built from their element records:
// the placed instances, one copy per element id, their classes and lists,
// their type and family names, beam cuts at columns and the host walls of
// doors and windows.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rvt/phases.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_schema_mvp.hpp"

namespace rvt::research::partition_schema_mvp::records_2023 {

using partition_element_records::PartitionElementRecord;
using ReferenceMap = std::map<std::uint32_t, std::vector<std::uint64_t>>;

// The types of doors and windows read from their native records, by
// element id, for the wanted ids.
struct NativeType {
    std::uint64_t type_id = 0;
    std::string type_name;
    std::string family_name;
};
using NativeTypes = std::function<std::map<std::uint32_t, NativeType>(const std::set<std::uint32_t>&)>;

// A shaft opening's record: its first reference list and its box.
struct ShaftRecord {
    std::vector<std::uint64_t> references;
    std::array<double, 3> lower{}, upper{};
};
using ShaftRecords = std::map<std::uint32_t, ShaftRecord>;

// Builds the elements into the lists of mvp and returns the first reference
// list of every selected record; sketch_lines and slab_openings, when given,
// receive the first reference list of every sketch-line record and of every
// floor, roof and ceiling opening, and shafts the record of every shaft
// opening (each the copy of the higher partition, then the later offset).
// Never fails.
ReferenceMap recover_2023_records(RevitFile& file, std::uint32_t release, PartitionSchemaMvp& mvp,
                                  const NativeTypes* native_types = nullptr, ReferenceMap* sketch_lines = nullptr,
                                  ReferenceMap* slab_openings = nullptr, ShaftRecords* shafts = nullptr);

// The same from records already scanned, with the name entries of the
// partitions (id → name) and the element-data names of the ids that records
// reference without a name entry; options, when given, drops the records of
// non-primary design options and phases those outside the export phase;
// stages receives the counters.
struct RecordNames {
    std::map<std::uint32_t, std::string> entries;
    // Element-data names by id; an id whose streams disagree is absent.
    std::map<std::uint32_t, std::string> referenced;
};
ReferenceMap build_2023_records(std::vector<PartitionElementRecord> scanned, const RecordNames* names,
                                const partition_design_options::DesignOptions* options, const phases::PhaseFilter* phases,
                                std::optional<std::uint16_t> family_instance_tag, const std::set<std::uint32_t>* level_ids,
                                PartitionSchemaMvp& mvp, partition_element_records_2023::RecordStages& stages,
                                const NativeTypes* native_types = nullptr);

// The type, and family, of each record-built element.
struct InstanceType {
    std::uint32_t type_id = 0;
    std::string type_name;
    std::string family_name;
};
std::map<std::uint32_t, InstanceType> instance_types_2023(std::span<const PartitionElementRecord> scanned,
                                                          const std::map<std::uint32_t, std::string>& entries);
// The ids a scan's records reference that are not records and have no name
// entry, with the categories of the records that reference them.
std::map<std::uint32_t, std::set<std::int64_t>> referencing_categories(std::span<const PartitionElementRecord> scanned,
                                                                       const std::map<std::uint32_t, std::string>& entries);
// The types of walls, floors, roofs and ceilings: the named id whose
// referencing categories are a proper subset of every other's.
std::map<std::uint32_t, std::pair<std::uint32_t, std::string>> system_type_names_2023(
    std::span<const PartitionElementRecord> scanned, const std::map<std::uint32_t, std::set<std::int64_t>>& categories,
    const std::map<std::uint32_t, std::string>& referenced);

// The curtain-wall type of a wall (its type id and name), for the walls of a
// curtain-wall type that are not panels of another curtain wall.
struct CurtainWallType {
    std::uint64_t type_id = 0;
    std::optional<std::string> name;
};
// Walls of a curtain-wall type become curtain walls of that type, and the
// mullions and panels whose records name one of them become its parts.
void mark_curtain_walls_2023(const std::map<std::uint32_t, CurtainWallType>& types, std::vector<DecodedElement>& walls,
                             std::vector<DecodedElement>& instances, const ReferenceMap& references);

// Beams cut back to the faces of the columns their records name: per beam
// id the axis (0 x, 1 y) and the new start and end along it.
struct BeamCut {
    int axis = 0;
    double start = 0;
    double end = 0;
};
std::optional<BeamCut> beam_column_trim(const PartitionElementRecord& beam,
                                        std::span<const PartitionElementRecord* const> columns);

}  // namespace rvt::research::partition_schema_mvp::records_2023
