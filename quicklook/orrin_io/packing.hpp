#pragma once
// Packing and unpacking of the application's documents: the document text
// compressed as zstd frames (RFC 8878).

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quicklook/orrin_io/error.hpp"

namespace orrin::io {

// The text of the first frame only, decompressed in one call into a buffer of
// the size its header declares. The size must be declared and at most `limit`
// bytes, and the frame must end within `packed`; later frames are never read.
std::expected<std::string, Error> unpackFirstFrame(std::span<const std::byte> packed, std::size_t limit);

// The text of all frames, streamed, at most `limit` bytes in total.
std::expected<std::string, Error> unpack(std::span<const std::byte> packed, std::size_t limit);

// One frame with content size and checksum, level 9. Texts over 1 MiB also
// use long-distance matching with a 128 MiB window and up to 8 worker threads,
// which are joined before this returns.
std::expected<std::vector<std::byte>, Error> pack(std::string_view text);

}  // namespace orrin::io
