#pragma once
// Little-endian 16-bit text units.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rvt::le_bytes {

// Consecutive byte pairs read little-endian; a last odd byte is ignored.
inline std::vector<std::uint16_t> u16_units(std::span<const std::byte> bytes) {
    std::vector<std::uint16_t> out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[i]) |
                                                 (std::to_integer<unsigned>(bytes[i + 1]) << 8)));
    return out;
}

}  // namespace rvt::le_bytes
