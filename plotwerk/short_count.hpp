#pragma once
// What a 16-bit count holds, for the DXF and DWG writers alike (a DXF count
// group, a DWG BS count): a list behind such a count is cut to this many
// entries, so that the count written always counts the entries after it.

#include <cstddef>

namespace plotwerk {

inline constexpr std::size_t kMaxShortCount = 32767;

// The entries of a list of `n` that its 16-bit count holds.
inline constexpr std::size_t bs_list_size(std::size_t n) { return n < kMaxShortCount ? n : kMaxShortCount; }

}  // namespace plotwerk
