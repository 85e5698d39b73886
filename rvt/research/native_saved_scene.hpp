#pragma once
// The saved graphics of a set of elements, read and meshed in memory-bounded
// batches: self-drawing owners are streamed in small buffers, instance
// owners are grouped so that the shared symbol graphics of one batch are
// read, meshed with it on worker threads and released before the next.
// Every meshed element leaves through the caller's operation, in order.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rvt/error.hpp"
#include "rvt/progress.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_index.hpp"
#include "rvt/research/native_saved_graphics.hpp"

namespace rvt::research::native_saved_scene {

using native_document::Record;
using native_document::RecordSource;
using native_graph_reads::RecordWalk;
using Records = std::map<std::uint64_t, Record>;

inline constexpr std::string_view kDecodedSavedGraphics = "decoded_saved_graphics";
// Some issue, or some face left without a mesh that is no empty trim.
inline constexpr std::string_view kPartialSavedGraphics = "partial_saved_graphics";

// The meshes of one graphics owner.
struct SavedElement {
    native_index::Identity identity;
    std::string status;  // kDecodedSavedGraphics or kPartialSavedGraphics
    native_saved_graphics::GraphicsMeshes meshes;
    nlohmann::json source;  // the owner record's source
    std::uint64_t element_id = 0;
    std::map<std::uint64_t, nlohmann::json> symbol_sources;  // the sources of the symbol owners its primitives name
};

// Elements meshed so far in one extraction.
struct ProgressCounter {
    std::mutex lock;
    std::uint64_t done = 0;
};

struct MeshingContext {
    std::uint64_t detail_level = 3;
    std::uint64_t total = 0;  // graphics owners of the extraction
    const WalkerControl& control;
    ProgressCounter& progress;
    bool include_hidden = false;
    bool include_conditional = false;
    bool legacy_instances = false;
};

// Online processors; 1 when the system reports none or cannot tell.
unsigned workers();

// Meshes the elements in the order of `ids`, on one worker per online
// processor (`processors` overrides the count the system reports), or the
// first error in that order.
std::expected<std::vector<SavedElement>, rvt::error::Error> mesh_elements(std::span<const std::uint64_t> ids,
                                                                          const Records& owners, const Records& shared,
                                                                          const MeshingContext& context,
                                                                          std::optional<unsigned> processors = std::nullopt);

using Operation = std::function<void(SavedElement)>;

// Reads, meshes and delivers the saved graphics of the candidate elements
// that `options` asks for.
std::expected<void, rvt::error::Error> extract_in_batches_with_control(RevitFile& file, const native_document::Options& options,
                                                                       const WalkerControl& control, const Operation& operation);
// The same over a given record walk.
std::expected<void, rvt::error::Error> extract_in_batches_with_control(RevitFile& file, const native_document::Options& options,
                                                                       const WalkerControl& control, const Operation& operation,
                                                                       const RecordWalk& walk);

// The fields graph decoding keeps for saved graphics (sorted).
const std::vector<std::string>& saved_graphics_fields();
// The symbol ids the "InstanceInfo" objects of a record's graph place, in
// graph order, duplicates kept.
std::vector<std::uint64_t> instance_symbols(const Record& record);
// Where a record lies, as a JSON object.
nlohmann::json source_json(const RecordSource& source);

}  // namespace rvt::research::native_saved_scene
