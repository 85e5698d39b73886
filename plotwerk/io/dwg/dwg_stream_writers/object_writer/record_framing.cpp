/*
 * Appends size codes and whole framed records to a byte vector. The codes are first built in small
 * stack buffers by the header's put functions; a framed record then grows the vector once and is
 * filled in place.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/record_framing.hpp"

#include <cstring>

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg {

void append_modular_short(std::vector<std::byte>& out, std::uint64_t value) {
    std::byte code[10];
    out.insert(out.end(), code, code + put_modular_short(code, value));
}

void append_unsigned_modular_char(std::vector<std::byte>& out, std::uint64_t value) {
    std::byte code[10];
    out.insert(out.end(), code, code + put_unsigned_modular_char(code, value));
}

void append_framed_record(std::vector<std::byte>& out, std::span<const std::byte> record, bool with_handle_size,
                          std::uint64_t handle_stream_bits) {
    // The sizes, the record and the CRC go into room made once.
    std::byte head[20];
    // A 64-bit value needs at most five 15-bit units or ten 7-bit units, ten bytes either way, so
    // both sizes fit in 20.
    std::size_t n = put_modular_short(head, record.size());
    if (with_handle_size) n += put_unsigned_modular_char(head + n, handle_stream_bits);
    const std::size_t start = out.size();
    out.resize(start + n + record.size() + 2);
    std::byte* at = out.data() + start;
    std::memcpy(at, head, n);
    if (!record.empty()) std::memcpy(at + n, record.data(), record.size());
    // The CRC covers the size bytes as well as the record, and is stored low byte first.
    const std::uint16_t crc = dwg_crc16(kDwgCrc16Seed, std::span<const std::byte>(at, n + record.size()));
    at[n + record.size()] = std::byte(crc & 0xFF);
    at[n + record.size() + 1] = std::byte(crc >> 8);
}

}  // namespace plotwerk::io::dwg
