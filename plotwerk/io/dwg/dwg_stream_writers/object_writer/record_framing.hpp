#pragma once
// The framing of one objects-section record: its size as a modular short,
// from R2010 the handle-stream size in bits as an unsigned modular char,
// the record bytes and the CRC-16 over all of them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plotwerk::io::dwg {

// A modular code into room of at least ten bytes, giving the bytes used:
// units of `Bytes` bytes, lowest first, each a little-endian word of
// 8 * Bytes - 1 value bits whose top bit is set on every unit but the last.
template <std::size_t Bytes>
std::size_t put_modular_units(std::byte* at, std::uint64_t value) {
    constexpr int kBits = 8 * static_cast<int>(Bytes) - 1;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;
    std::size_t n = 0;
    do {
        std::uint64_t unit = value & kMask;
        value >>= kBits;
        if (value) unit |= kMask + 1;
        for (std::size_t i = 0; i < Bytes; ++i) at[n++] = std::byte(static_cast<std::uint8_t>(unit >> (8 * i)));
    } while (value);
    return n;
}
inline std::size_t put_modular_short(std::byte* at, std::uint64_t value) { return put_modular_units<2>(at, value); }
inline std::size_t put_unsigned_modular_char(std::byte* at, std::uint64_t value) {
    return put_modular_units<1>(at, value);
}

// 15-bit groups, lowest first, each a little-endian word; bit 15 set on
// every word but the last.
void append_modular_short(std::vector<std::byte>& out, std::uint64_t value);
// 7-bit groups, lowest first; bit 7 set on every byte but the last. No
// sign bit: 0 is the single byte 0x00.
void append_unsigned_modular_char(std::vector<std::byte>& out, std::uint64_t value);
void append_framed_record(std::vector<std::byte>& out, std::span<const std::byte> record, bool with_handle_size,
                          std::uint64_t handle_stream_bits);

}  // namespace plotwerk::io::dwg
