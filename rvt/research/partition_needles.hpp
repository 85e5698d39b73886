#pragma once
// Visiting every occurrence of a fixed byte string, left to right.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "rvt/research/partition_element_records.hpp"

namespace rvt::research::partition_needles {

// Calls visit(offset) for each occurrence of needle in bytes; after an
// occurrence at m the search resumes at m + advance (at least one byte on).
// visit returns false to stop.
template <typename Visit>
void for_each_hit(std::span<const std::byte> bytes, std::span<const std::byte> needle, std::uint64_t advance, Visit&& visit) {
    if (needle.empty()) return;
    if (advance == 0) advance = 1;
    std::uint64_t from = 0;
    while (from < bytes.size()) {
        const auto m = partition_element_records::find_subslice_from(bytes, needle, from);
        if (!m) return;
        if (!visit(*m)) return;
        from = *m + advance;
    }
}

// Little-endian bytes of an integer, for needles.
template <typename T>
std::array<std::byte, sizeof(T)> le_bytes_of(T v) noexcept {
    std::array<std::byte, sizeof(T)> out{};
    const auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::byte>((static_cast<std::uint64_t>(u) >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace rvt::research::partition_needles
