/*
 * Checks a section's size word and compares its stored CRC-16 with one computed from its bytes.
 * The two functions work independently on the same span, and section_crc does not test the
 * sentinel or the size's top bit itself.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/section_envelope.hpp"

#include <fmt/format.h>

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg {

DxfResult<std::uint32_t> section_size(std::span<const std::byte> bytes, const SectionSentinel& start,
                                      std::size_t shortest, std::string_view name) {
    if (bytes.size() <= shortest) return std::unexpected(DxfError::parse(fmt::format("{} section too short", name)));
    if (!starts_with_sentinel(bytes, start))
        return std::unexpected(DxfError::invalid_sentinel(fmt::format("{} section start sentinel mismatch", name)));
    // The size word is bytes 16 to 19, read unchecked, so `shortest` must be at least 19.
    const std::uint32_t size = section_size_field(bytes);
    if (size & 0x80000000u)
        return std::unexpected(DxfError::parse(fmt::format("{} section has a negative size", name)));
    return size;
}

std::optional<SectionCrc> section_crc(std::span<const std::byte> bytes, DxfVersion version,
                                      std::uint8_t maintenance_version) noexcept {
    const std::size_t offset = section_data_offset(version, maintenance_version);
    if (bytes.size() < offset) return std::nullopt;
    // Summed in 64 bits so that a size near 2^32 cannot wrap past the bounds check.
    const std::uint64_t end = std::uint64_t{offset} + section_size_field(bytes);
    if (end > bytes.size() || bytes.size() - end < 2) return std::nullopt;
    SectionCrc crc;
    crc.stored = static_cast<std::uint16_t>(std::to_integer<std::uint8_t>(bytes[end]) |
                                            std::to_integer<std::uint8_t>(bytes[end + 1]) << 8);
    // The sum skips the sentinel but covers the size words: with offset 20 and size 100 it takes
    // bytes 16 to 119, and the stored CRC is bytes 120 and 121.
    crc.computed = dwg_crc16(kDwgCrc16Seed, bytes.subspan(16, static_cast<std::size_t>(end) - 16));
    return crc;
}

}  // namespace plotwerk::io::dwg
