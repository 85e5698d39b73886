/*
 * Holds the metadata block in memory as plain numbers, with a parser that builds it from bytes and
 * a writer that gives the same fixed length back. A default-constructed value already carries the
 * non-zero constants below, so a writer fills in only the rest.
 */
#pragma once
// The 272-byte metadata block of an R2007 file header page: 34 unsigned
// 64-bit fields, page addresses relative to 0x480.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "plotwerk/error.hpp"

namespace plotwerk::io::dwg {

struct Dwg21CompressedMetadata {
    // 34 fields of 8 bytes each, 0x110 in hexadecimal; it is both the least input and the exact
    // output length.
    static constexpr std::size_t kSize = 0x110;

    std::uint64_t header_size = 0x70;
    std::uint64_t file_size = 0;
    std::uint64_t pages_map_crc_compressed = 0;
    std::uint64_t pages_map_correction_factor = 0;
    std::uint64_t pages_map_crc_seed = 0;
    std::uint64_t pages_map2_offset = 0;
    std::uint64_t pages_map2_id = 0;
    std::uint64_t pages_map_offset = 0;
    std::uint64_t pages_map_id = 0;
    std::uint64_t header2_offset = 0;
    std::uint64_t pages_map_size_compressed = 0;
    std::uint64_t pages_map_size_uncompressed = 0;
    std::uint64_t pages_amount = 0;
    std::uint64_t pages_max_id = 0;
    // This default, like the others, matters only for a block built afresh: from_bytes overwrites
    // every field with what it reads, even where that differs from the constant.
    std::uint64_t unknown_0x20 = 0x20;
    std::uint64_t unknown_0x40 = 0x40;
    std::uint64_t pages_map_crc_uncompressed = 0;
    std::uint64_t unknown_0xf800 = 0xF800;
    std::uint64_t unknown_4 = 4;
    std::uint64_t unknown_1 = 1;
    std::uint64_t sections_amount = 0;
    std::uint64_t sections_map_crc_uncompressed = 0;
    std::uint64_t sections_map_size_compressed = 0;
    std::uint64_t sections_map2_id = 0;
    std::uint64_t sections_map_id = 0;
    std::uint64_t sections_map_size_uncompressed = 0;
    std::uint64_t sections_map_crc_compressed = 0;
    std::uint64_t sections_map_correction_factor = 0;
    std::uint64_t sections_map_crc_seed = 0;
    std::uint64_t stream_version = 0x60100;
    std::uint64_t crc_seed = 0;
    std::uint64_t crc_seed_encoded = 0;
    std::uint64_t random_seed = 0;
    std::uint64_t header_crc64 = 0;

    // The fields in order from at least 272 bytes; InvalidFormat otherwise.
    static DxfResult<Dwg21CompressedMetadata> from_bytes(std::span<const std::byte> bytes);
    // Writes header_crc64 and the other checksum fields as they stand, so they must be set before
    // the call.
    std::array<std::byte, kSize> to_bytes() const;
};

}  // namespace plotwerk::io::dwg
