#pragma once
// Check values of the DWG layouts: the 16-bit CRC of record and section
// trailers, the 32-bit CRC of the R2004-style inner header, the page
// checksums of paged layouts and the R2007 CRC-64 variants, which run over a
// word-reordered copy of their input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plotwerk::io::dwg {

// Seed every DWG structure passes to dwg_crc16.
inline constexpr std::uint16_t kDwgCrc16Seed = 0xC0C1;

// CRC-16/ARC update from a seed, no final XOR.
std::uint16_t dwg_crc16(std::uint16_t seed, std::span<const std::byte> data) noexcept;
// CRC-32/ISO-HDLC (as zlib).
std::uint32_t dwg_crc32(std::span<const std::byte> data) noexcept;

// The R2007 CRC input order: each full 8-byte block has its four 16-bit
// words reversed; a tail of 4..7 bytes swaps its first two words.
std::vector<std::byte> reorder_for_crc(std::span<const std::byte> data);

// ECMA-182 CRC-64, most significant bit first, over the reordered input.
std::uint64_t dwg_ac21_check_data_normal_crc64(std::uint64_t seed, std::span<const std::byte> data);
// The mirrored (least significant bit first) CRC-64, not inverted at the end.
std::uint64_t dwg_ac21_check_data_mirrored_crc64(std::uint64_t seed, std::span<const std::byte> data);

// The CRC of the R2007 metadata block: its first 264 bytes and eight zero
// bytes in place of the stored CRC, reordered, through the normal CRC-64
// loop from a fixed register start; 0 for fewer than 264 bytes.
std::uint64_t dwg_ac21_header_crc64(std::span<const std::byte> metadata);

// Two Adler-style sums started from the seed's halves (low: first sum,
// high: second sum), reduced modulo 65521; the R2004-style page checksum.
std::uint32_t dwg_ac18_page_checksum(std::uint32_t seed, std::span<const std::byte> data) noexcept;
// The R2007 data-page checksum: the same sums, started from the seed plus
// the input length advanced by one step of the format's generator.
std::uint32_t dwg_ac21_page_checksum(std::uint32_t seed, std::span<const std::byte> data) noexcept;

}  // namespace plotwerk::io::dwg
