#pragma once
// The checksum block of a whole page of a paged Revit stream. The block's
// bits (least significant first within each byte) are, from bit 12 to bit
// 2816, 2,805 check bits and, from bit 0 to bit 11, 12 more; the check bits,
// then the page's 64,896 data bytes, then the 12 bits, read as one bit string
// (least significant bit of each byte first) and as a polynomial over GF(2)
// whose first bit is the highest term, are a multiple of
// x^2805 + x^510 + 1. The block's last 7 bits take no part.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rvt::page_checksum {

// Whether a whole page (64,896 data bytes, then the 353-byte block) matches
// its block; false for a span of another length.
bool page_matches(std::span<const std::byte> page);

// The offsets in the stored stream of the whole pages that do not match
// their blocks; a tail shorter than a page has no block.
std::vector<std::uint64_t> mismatched_pages(std::span<const std::byte> stored);

}  // namespace rvt::page_checksum
