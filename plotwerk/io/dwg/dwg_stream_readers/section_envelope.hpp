#pragma once
// The envelope the header and classes sections share: a 16-byte start
// sentinel, a 32-bit data size, from AC1024 with a late maintenance release
// (and always from AC1032) a second 32-bit word for the size's high half,
// then the data, its CRC-16 and the end sentinel.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "plotwerk/error.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg {

using SectionSentinel = std::array<std::uint8_t, 16>;

// Where the section's data begins: 24 when the high size word is present,
// else 20.
constexpr std::size_t section_data_offset(DxfVersion version, std::uint8_t maintenance_version) noexcept {
    const bool high = ((version == DxfVersion::AC1024 || version == DxfVersion::AC1027) && maintenance_version > 3) ||
                      version == DxfVersion::AC1032;
    return high ? 24 : 20;
}

inline bool starts_with_sentinel(std::span<const std::byte> bytes, const SectionSentinel& sentinel) noexcept {
    return bytes.size() >= sentinel.size() &&
           std::equal(sentinel.begin(), sentinel.end(), bytes.begin(),
                      [](std::uint8_t a, std::byte b) { return a == static_cast<std::uint8_t>(b); });
}

inline std::uint32_t section_size_field(std::span<const std::byte> bytes) noexcept {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(bytes[16 + i])} << (8 * i);
    return v;
}

// The data size of a section longer than `shortest` bytes that starts with
// the sentinel and whose size has no top bit set (a size that cannot be a
// real section, refused before anything is allocated); else an error that
// names the section (`name`: "Classes", "Header").
DxfResult<std::uint32_t> section_size(std::span<const std::byte> bytes, const SectionSentinel& start,
                                      std::size_t shortest, std::string_view name);

// The section's CRC-16 as stored after the data and as the size field or
// fields and the data give it; nothing when the bytes end before it.
struct SectionCrc {
    std::uint16_t stored = 0;
    std::uint16_t computed = 0;
};
std::optional<SectionCrc> section_crc(std::span<const std::byte> bytes, DxfVersion version,
                                      std::uint8_t maintenance_version) noexcept;

}  // namespace plotwerk::io::dwg
