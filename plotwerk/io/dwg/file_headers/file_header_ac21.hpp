#pragma once
// Writer of the R2007 container (AC1021): sections as Reed-Solomon coded
// data pages from 0x480 on, then the section map and the page map as
// system pages (each written twice), the metadata block inside the file
// header page (at 0x80 and again at the end of the file) and the fixed
// 0x80-byte prefix.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg21_metadata.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"

namespace plotwerk::io::dwg {

// Pages start here; page map addresses are relative to it.
inline constexpr std::uint64_t kAc21PageBase = 0x480;

// How a section of a given name is stored: encoding 1 keeps the bytes,
// 4 compresses them; page size is the section's largest page.
struct Ac21SectionRow {
    std::int64_t encoding = 1;
    std::uint32_t hash_code = 0;
    std::optional<std::uint64_t> page_size;
};
std::optional<Ac21SectionRow> ac21_section_info(std::string_view name);

// One page of a section, in section map order of fields.
struct AC21SectionPageRecord {
    std::int64_t offset = 0, page_size = 0, page_id = 0;
    std::int64_t data_size = 0, compressed_size = 0, checksum = 0, crc = 0;
};

// One page of the file: id, size on disk (a multiple of 32), absolute address.
struct AC21PageRecord {
    std::int64_t id = 0;
    std::uint64_t padded_size = 0, address = 0;
};

struct AC21SectionInfo {
    std::string name;
    std::vector<AC21SectionPageRecord> pages;
    std::int64_t encoding = 1, encryption = 0;
    std::uint64_t page_size = 0, data_size = 0;
    std::uint32_t hash_code = 0;
};

struct EncodedDataPage {
    std::vector<std::byte> stored;
    std::uint64_t data_size = 0, compressed_size = 0, checksum = 0, crc = 0;
};

// A system page coded for the file, with what the metadata records of it.
struct Ac21SystemPage {
    std::vector<std::byte> coded;
    std::int64_t id = 0;
    std::uint64_t address = 0, compressed_size = 0, uncompressed_size = 0;
    std::uint64_t compressed_crc = 0, uncompressed_crc = 0, correction_factor = 1;
};

// The generator of filler bytes, keys and encoded seeds: a fixed-seed
// 64-bit linear congruential source handing out 32-bit words from a
// refreshed block of sixteen.
class CrcRandomEncoder {
public:
    static constexpr std::uint64_t kFixedSeed = 0x4163303231ULL;  // "AC021"

    CrcRandomEncoder() : CrcRandomEncoder(kFixedSeed) {}
    explicit CrcRandomEncoder(std::uint64_t seed);

    std::uint32_t next_u32();
    // Two words, the first in the low half.
    std::uint64_t next_u64();
    // Words four bytes at a time, low byte first.
    void fill_random(std::span<std::byte> out);
    // The seed with the next two words: the first word as the low half, the
    // seed rotated by it and mixed with the second as the high half.
    std::uint64_t encode_crc_seed(std::uint32_t seed);

private:
    void update_index();

    std::uint64_t state_;
    std::array<std::uint32_t, 16> words_{};
    std::size_t index_ = 0;
};

// The CRC-64 seed of a page CRC over length bytes, from a base seed.
std::uint64_t ac21_page_crc_seed(std::uint64_t base, std::uint64_t length);

// A data page ready for the file. Option bit 0 stores encoding-4 pages
// uncompressed.
EncodedDataPage encode_data_page(std::span<const std::byte> data, std::int64_t encoding, std::uint32_t options);

class DwgFileHeaderWriterAC21 {
public:
    // code_page goes into the prefix.
    explicit DwgFileHeaderWriterAC21(std::uint16_t code_page = 30, std::uint32_t options = 0);

    // Writes the section's pages at the output's end. Names outside the
    // section table are refused with "Unknown AC21 section: {}".
    DxfResult<void> add_section(OutputCursor& out, std::string_view name, std::span<const std::byte> data);
    // Section map, page map, the file header page twice and the prefix.
    DxfResult<void> write_file(OutputCursor& out);

    std::vector<std::byte> build_section_map() const;
    std::vector<std::byte> build_page_map_ordered(std::int64_t page_map_id, std::int64_t copy_id,
                                                  std::uint64_t reserved) const;
    Ac21SystemPage encode_system_page(std::span<const std::byte> payload, std::uint64_t reserved) const;
    Ac21SystemPage write_system_page(OutputCursor& out, std::span<const std::byte> payload);
    Ac21SystemPage write_system_page_at(OutputCursor& out, std::span<const std::byte> payload, std::uint64_t address,
                                        std::int64_t id, std::uint64_t reserved) const;
    // The 1024-byte file header page: three codewords holding copies of the
    // page header and the metadata, filler, and the 40-byte check record.
    static std::vector<std::byte> build_file_header_page(const Dwg21CompressedMetadata& metadata,
                                                         CrcRandomEncoder& generator,
                                                         std::span<const std::byte, 40> check);
    // The first 0x80 bytes.
    void write_metadata(OutputCursor& out) const;

    // Reserve of a system page of n payload bytes, and of the page map for c
    // page records.
    static std::uint64_t system_page_reserve(std::uint64_t n);
    static std::uint64_t page_map_reserve(std::uint64_t records);

    const std::vector<AC21SectionInfo>& sections() const noexcept { return sections_; }
    const std::vector<AC21PageRecord>& pages() const noexcept { return pages_; }
    const Dwg21CompressedMetadata& metadata() const noexcept { return metadata_; }

private:
    std::uint64_t first_page_address(std::string_view name) const;

    std::uint16_t code_page_;
    std::uint32_t options_;
    std::vector<AC21SectionInfo> sections_;
    std::vector<AC21PageRecord> pages_;
    std::uint64_t crc_seed_base_ = 0;
    std::int64_t next_page_id_ = 1;
    Dwg21CompressedMetadata metadata_;
};

}  // namespace plotwerk::io::dwg
