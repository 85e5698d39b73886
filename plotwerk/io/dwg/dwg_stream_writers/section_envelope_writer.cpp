/*
 * Appends the parts of the envelope to one buffer in file order, so the sequence of the calls is
 * itself the layout.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/section_envelope_writer.hpp"

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg {
namespace {

void put_u32(std::vector<std::byte>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
}

void put_sentinel(std::vector<std::byte>& out, const SectionSentinel& s) {
    for (std::uint8_t b : s) out.push_back(static_cast<std::byte>(b));
}

}  // namespace

std::vector<std::byte> wrap_section(const SectionSentinel& start, const SectionSentinel& end, DxfVersion version,
                                    std::uint8_t maintenance_version, std::span<const std::byte> data) {
    std::vector<std::byte> out;
    out.reserve(data.size() + 66);
    put_sentinel(out, start);
    // Sections are built in memory; a size beyond 32 bits cannot occur.
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // 24 is the 16-byte start sentinel plus two 4-byte size halves, so the high half is written
    // just where the shared offset rule places the data after it.
    if (section_data_offset(version, maintenance_version) == 24) put_u32(out, 0);
    out.insert(out.end(), data.begin(), data.end());
    // The span runs to the buffer's current end, so this must come before the CRC and end sentinel
    // are appended; 16 skips the start sentinel.
    const std::uint16_t crc = dwg_crc16(kDwgCrc16Seed, std::span(out).subspan(16));
    out.push_back(static_cast<std::byte>(crc & 0xFF));
    out.push_back(static_cast<std::byte>(crc >> 8));
    put_sentinel(out, end);
    if (version >= DxfVersion::AC1018) out.insert(out.end(), 8, std::byte{0});
    return out;
}

}  // namespace plotwerk::io::dwg
