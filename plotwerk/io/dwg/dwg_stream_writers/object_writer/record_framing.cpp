#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/record_framing.hpp"

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg {

void append_modular_short(std::vector<std::byte>& out, std::uint64_t value) {
    do {
        std::uint16_t word = value & 0x7FFF;
        value >>= 15;
        if (value) word |= 0x8000;
        out.push_back(std::byte(word & 0xFF));
        out.push_back(std::byte(word >> 8));
    } while (value);
}

void append_unsigned_modular_char(std::vector<std::byte>& out, std::uint64_t value) {
    do {
        std::uint8_t b = value & 0x7F;
        value >>= 7;
        if (value) b |= 0x80;
        out.push_back(std::byte(b));
    } while (value);
}

void append_framed_record(std::vector<std::byte>& out, std::span<const std::byte> record, bool with_handle_size,
                          std::uint64_t handle_stream_bits) {
    const std::size_t start = out.size();
    append_modular_short(out, record.size());
    if (with_handle_size) append_unsigned_modular_char(out, handle_stream_bits);
    out.insert(out.end(), record.begin(), record.end());
    const std::uint16_t crc = dwg_crc16(kDwgCrc16Seed, std::span(out).subspan(start));
    out.push_back(std::byte(crc & 0xFF));
    out.push_back(std::byte(crc >> 8));
}

}  // namespace plotwerk::io::dwg
