/*
 * Turns the metadata block into a struct of 64-bit numbers and back. Both directions walk one
 * shared list of fields, so reading and writing cannot disagree on the order. Values pass through
 * unchecked and no checksum is computed or compared here.
 */
#include "plotwerk/io/dwg/dwg21_metadata.hpp"

#include <cstring>

#include "support/byte_cursor.hpp"

namespace plotwerk::io::dwg {
namespace {

// The fields in file order; one list serves both directions.
template <typename M, typename F>
void for_each_field(M& m, F&& f) {
    // The order here sets each field's byte position: entry i lies at 8 * i, so sections_amount,
    // entry 20, starts at byte 160. A field added here needs kSize raised by 8, or to_bytes would
    // write past its array.
    for (auto* p : {&m.header_size, &m.file_size, &m.pages_map_crc_compressed, &m.pages_map_correction_factor,
                    &m.pages_map_crc_seed, &m.pages_map2_offset, &m.pages_map2_id, &m.pages_map_offset,
                    &m.pages_map_id, &m.header2_offset, &m.pages_map_size_compressed,
                    &m.pages_map_size_uncompressed, &m.pages_amount, &m.pages_max_id, &m.unknown_0x20,
                    &m.unknown_0x40, &m.pages_map_crc_uncompressed, &m.unknown_0xf800, &m.unknown_4, &m.unknown_1,
                    &m.sections_amount, &m.sections_map_crc_uncompressed, &m.sections_map_size_compressed,
                    &m.sections_map2_id, &m.sections_map_id, &m.sections_map_size_uncompressed,
                    &m.sections_map_crc_compressed, &m.sections_map_correction_factor, &m.sections_map_crc_seed,
                    &m.stream_version, &m.crc_seed, &m.crc_seed_encoded, &m.random_seed, &m.header_crc64}) {
        f(*p);
    }
}

}  // namespace

DxfResult<Dwg21CompressedMetadata> Dwg21CompressedMetadata::from_bytes(std::span<const std::byte> bytes) {
    // A longer buffer is accepted, and what follows the first 272 bytes is ignored.
    if (bytes.size() < kSize) {
        return std::unexpected(DxfError::invalid_format(fmt::format(
            "AC1021 metadata buffer too small: {} bytes, expected at least 0x110 (272)", bytes.size())));
    }
    Dwg21CompressedMetadata m;
    support::ByteCursor c(bytes);
    for_each_field(m, [&](std::uint64_t& v) { v = c.u64().value_or(0); });
    return m;
}

std::array<std::byte, Dwg21CompressedMetadata::kSize> Dwg21CompressedMetadata::to_bytes() const {
    std::array<std::byte, kSize> out{};
    std::size_t pos = 0;
    // The list hands out mutable references, which a const object cannot give, hence the copy.
    Dwg21CompressedMetadata copy = *this;
    for_each_field(copy, [&](std::uint64_t& v) {
        // Low byte first: 0x60100 becomes 00 01 06 and five zero bytes.
        for (int k = 0; k < 8; ++k) out[pos++] = static_cast<std::byte>((v >> (8 * k)) & 0xFF);
    });
    return out;
}

}  // namespace plotwerk::io::dwg
