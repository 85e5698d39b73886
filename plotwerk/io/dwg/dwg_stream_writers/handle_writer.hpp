#pragma once
// Writes the handles section (object map): (handle, offset) pairs sorted
// by handle, delta-coded in CRC-checked chunks, ended by an empty chunk.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace plotwerk::io::dwg::dwg_stream_writers::handle_writer {

// The largest chunk the writer makes, counting its two size bytes.
inline constexpr std::size_t kMaxWrittenChunk = 2032;

// bias is added to every offset (32-bit, wrapping).
std::vector<std::byte> write_handles(std::span<const std::pair<std::uint64_t, std::uint32_t>> pairs,
                                     std::uint32_t bias);

// Fills the chunk size (end - start, big-endian) into the two bytes at
// start, then appends the CRC of start..end, high byte first.
void finalize_chunk(std::vector<std::byte>& out, std::size_t start);

}  // namespace plotwerk::io::dwg::dwg_stream_writers::handle_writer
