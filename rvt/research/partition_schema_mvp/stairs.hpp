#pragma once
// The recovery steps that tie stair parts to their stairs and give stairs,
// runs and railings their dimensions: the part-to-whole links of runs,
// landings and stringers, riser counts, riser heights, tread depths and
// tread counts, railing heights from their types and railing lengths along
// the stair slope. Every step only appends fields.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_stairs.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::stairs {

// Each run, landing and stringer whose record refers to exactly one stair
// or curtain wall gets it as "m_aggregate_whole" (every release).
void attach_aggregate_wholes(RevitFile& file, std::span<DecodedElement> elements);
// The same with the ids a part's record refers to given by the caller.
using References = std::function<std::optional<std::vector<std::uint64_t>>(const DecodedElement&)>;
void attach_aggregate_wholes(std::span<DecodedElement> elements, const References& references);

// Riser counts, riser heights and tread depths of stairs and runs: from the
// object graphs for 2025 to 2027 (with the runs' tread counts), from the
// partition records for 2024.
using native_graph_reads::RecordWalk;
void attach_stair_dimensions(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RecordWalk& walk = native_graph_reads::extract_graphs());

// Stairs and their runs, landings and stringers of 2024 files: type ids and
// names, system family names by the kind of type, element names
// ("{family}:Stair:{id}", "{stair name} Run {ordinal}") from the partition
// records, and the one stair of parts whose records name several.
void attach_stair_names(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements);
// The same with what it reads from the file given.
struct StairNameSources {
    // The type definitions of a category.
    std::function<std::set<std::uint32_t>(std::int64_t category)> type_ids;
    References references;
    std::function<std::map<std::uint32_t, partition_stairs::ComponentType>(partition_stairs::ComponentKind,
                                                                          const std::set<std::uint32_t>&)>
        component_types;
    std::function<std::map<std::uint32_t, partition_stairs::RunType>(const std::set<std::uint32_t>&)> run_types;
    // The partition records of the run, landing and stringer categories.
    std::function<std::vector<partition_element_records::PartitionElementRecord>()> part_records;
};
void attach_stair_names(std::uint32_t release, std::span<DecodedElement> elements, const StairNameSources& sources);

// Stairs and their runs, landings and stringers of 2025 to 2027 files: type
// ids and names, system family names and element names ("{family}:Stair:{id}",
// "{stair name} Run {ordinal}") from the object graphs.
void attach_native_stair_names(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements);
// The same with the run types, landing types and record references given.
struct PartReferences {
    std::function<std::optional<std::uint32_t>(const DecodedElement&)> run_type, landing_type;
    References references;
};
void attach_native_stair_names(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                               const PartReferences& parts, const RecordWalk& walk);

// Railings (2024 to 2027): the top rail height of their type, and their
// length along the stair slope with the stair (or, in 2024 files, the ramp)
// they belong to.
void attach_railing_heights(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                            const RecordWalk& walk = native_graph_reads::extract_graphs());
void attach_railing_lengths(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                            const RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::partition_schema_mvp::stairs
