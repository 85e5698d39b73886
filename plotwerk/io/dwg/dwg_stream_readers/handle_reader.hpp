#pragma once
// Reads the handles section ("AcDb:Handles", the object map of the
// R13-R2000 layout): for every handle, the location of its record in the
// objects data.

#include <cstddef>
#include <cstdint>
#include <span>

#include "plotwerk/handle_map.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::handle_reader {

// The largest chunk size (size bytes and pairs) a reader accepts.
inline constexpr std::uint32_t kMaxChunkSize = 2048;

using HandleLocations = HandleHashMap<std::int64_t>;

// Never fails: a chunk size outside 3..2048 ends the map, trailing bytes
// are ignored and the chunk CRCs are not verified. A repeated handle keeps
// its last location.
HandleLocations read_handles(std::span<const std::byte> section);

}  // namespace plotwerk::io::dwg::dwg_stream_readers::handle_reader
