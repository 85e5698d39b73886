#pragma once
// The framing of one objects-section record: its size as a modular short,
// from R2010 the handle-stream size in bits as an unsigned modular char,
// the record bytes and the CRC-16 over all of them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plotwerk::io::dwg {

// 15-bit groups, lowest first, each a little-endian word; bit 15 set on
// every word but the last.
void append_modular_short(std::vector<std::byte>& out, std::uint64_t value);
// 7-bit groups, lowest first; bit 7 set on every byte but the last. No
// sign bit: 0 is the single byte 0x00.
void append_unsigned_modular_char(std::vector<std::byte>& out, std::uint64_t value);
void append_framed_record(std::vector<std::byte>& out, std::span<const std::byte> record, bool with_handle_size,
                          std::uint64_t handle_stream_bits);

}  // namespace plotwerk::io::dwg
