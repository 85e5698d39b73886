#include "plotwerk/io/dwg/dwg_stream_readers/section_envelope.hpp"

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg {

std::optional<SectionCrc> section_crc(std::span<const std::byte> bytes, DxfVersion version,
                                      std::uint8_t maintenance_version) noexcept {
    const std::size_t offset = section_data_offset(version, maintenance_version);
    if (bytes.size() < offset) return std::nullopt;
    const std::uint64_t end = std::uint64_t{offset} + section_size_field(bytes);
    if (end > bytes.size() || bytes.size() - end < 2) return std::nullopt;
    SectionCrc crc;
    crc.stored = static_cast<std::uint16_t>(std::to_integer<std::uint8_t>(bytes[end]) |
                                            std::to_integer<std::uint8_t>(bytes[end + 1]) << 8);
    crc.computed = dwg_crc16(kDwgCrc16Seed, bytes.subspan(16, static_cast<std::size_t>(end) - 16));
    return crc;
}

}  // namespace plotwerk::io::dwg
