#pragma once
// Reads the handles section ("AcDb:Handles", the object map of the
// R13-R2000 layout): for every handle, the location of its record in the
// objects data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plotwerk/handle_map.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::handle_reader {

// The largest chunk size (size bytes and pairs) a reader accepts.
inline constexpr std::uint32_t kMaxChunkSize = 2048;

using HandleLocations = HandleHashMap<std::int64_t>;

// What the reading found wrong with the section: chunks whose CRC does not
// match (their pairs are kept as read) and where the map ended other than
// with its final empty chunk (the rest of the section is not read).
struct HandleMapFaults {
    struct Chunk {
        std::uint64_t offset = 0;  // of the chunk's size bytes in the section
        std::uint16_t stored = 0;
        std::uint16_t computed = 0;
    };
    std::vector<Chunk> bad_chunks;
    std::optional<std::uint64_t> ended_early_at;  // offset of a chunk size outside 3..2048, or of a cut chunk
    bool empty() const noexcept { return bad_chunks.empty() && !ended_early_at; }
};

// Never fails: a chunk size outside 3..2048 ends the map and trailing bytes
// are ignored. A repeated handle keeps its last location. With `faults`, the
// chunk CRCs are verified and what went wrong is recorded there.
HandleLocations read_handles(std::span<const std::byte> section, HandleMapFaults* faults = nullptr);

}  // namespace plotwerk::io::dwg::dwg_stream_readers::handle_reader
