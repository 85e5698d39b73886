#pragma once
// The first occurrence of a byte sequence in a longer one.
//
// Made for the binary streams of the file formats we read, which are full
// of zero bytes, all-ones words and small counts: the search looks for the
// needle's least common byte by those lights with memchr and compares the
// whole needle only there. It never reads past the match it returns, so
// repeated searches through one stream stay linear, and it gives exactly
// what memmem gives.

#include <cstddef>
#include <optional>
#include <span>

namespace support::bytes {

// The offset of the first occurrence of `needle` that starts at or after
// `from`; an empty needle is found at `from` (when `from` is within the
// haystack).
std::optional<std::size_t> find(std::span<const std::byte> haystack, std::span<const std::byte> needle,
                                std::size_t from = 0) noexcept;

}  // namespace support::bytes
