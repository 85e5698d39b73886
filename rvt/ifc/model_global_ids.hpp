#pragma once
// The GlobalIds the Revit file decides for the model: stored in IFC GlobalId
// parameters, or derived from the document's creation GUID and element ids
// the way Revit derives them. Never fails: a source that cannot be read
// only removes the GlobalIds that depend on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rvt/ifc/model.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/revit_global_ids.hpp"

namespace rvt::ifc {

// Side tables of the typed mapping, keyed by element id.
struct TypedSideTables {
    std::map<std::uint32_t, std::uint32_t> type_ids;    // element -> its type element
    std::map<std::uint32_t, std::uint32_t> symbol_ids;  // element -> family symbol; 0xFFFFFFFF is none
    std::map<std::uint32_t, bool> facing_flips;          // hosted door or window -> flipped
};

// What the file gives, read once.
struct GlobalIdSources {
    std::optional<std::string> document_guid;
    // Without a document GUID every derived GlobalId would be the same in
    // all such files; the digest of the partitions' decoded content seeds
    // them instead (of the file's bytes when the partitions give nothing).
    std::optional<std::string> content_seed;
    std::optional<std::uint32_t> release;
    std::vector<PartitionLevel> levels;
    research::revit_global_ids::StoredGlobalIds stored;
    std::optional<std::array<std::uint8_t, 16>> episode;
    std::map<std::uint32_t, std::string> element_table;
};

// The document's creation GUID from the inflated history: 16 bytes at 22,
// repeated at 38, 54 and 86, not all zero, for releases 2017 to 2027.
std::optional<std::array<std::uint8_t, 16>> episode_guid(std::span<const std::byte> history,
                                                         std::optional<std::uint32_t> release);

GlobalIdSources read_global_id_sources(RevitFile& file);

RevitGlobalIds global_ids_from_sources(const GlobalIdSources& sources, const std::vector<entities::IfcEntity>& entities,
                                       const std::vector<Storey>& storeys, const TypedSideTables& tables);

RevitGlobalIds model_global_ids(RevitFile& file, const std::vector<entities::IfcEntity>& entities,
                                const std::vector<Storey>& storeys, const TypedSideTables& tables);

}  // namespace rvt::ifc
