#pragma once
// Writer of the R2004-style container (AC1018, AC1024, AC1027, AC1032):
// sections split into pages of a fixed size, compressed or stored, each
// behind a masked 32-byte header; then the section map, the page map, the
// inner header (twice) and the file header at offset 0.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/compression.hpp"
#include "plotwerk/io/dwg/compressor_pool.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"

namespace plotwerk::io::dwg {

inline constexpr std::uint32_t kAc18DataPageType = 0x4163043B;
inline constexpr std::uint32_t kAc18SectionMapType = 0x4163003B;
inline constexpr std::uint32_t kAc18PageMapType = 0x41630E3B;

struct DwgAc18PageRecord {
    std::uint64_t start_offset = 0, compressed_size = 0, decompressed_size = 0;
    std::uint64_t file_position = 0, size_on_disk = 0;
    std::uint32_t page_size_field = 0;
    std::int32_t number = 0;
    std::uint32_t header_checksum = 0, data_checksum = 0;
};

struct DwgSectionDescriptor {
    std::string name;
    std::vector<DwgAc18PageRecord> pages;
    std::uint64_t size = 0;
    std::uint32_t max_page_size = 0, page_type = kAc18DataPageType;
    std::uint32_t compressed = 1, section_number = 0, page_count = 0, encrypted = 0;
};

class DwgFileHeaderWriterAC18 {
public:
    // version_text: "AC1018", "AC1024", "AC1027" or "AC1032".
    DwgFileHeaderWriterAC18(std::string version_text, std::uint16_t code_page, std::uint8_t maintenance_version);

    // Writes the section's pages at the output's position (a multiple of 32)
    // and records its descriptor (replacing one of the same name).
    DxfResult<void> add_section(OutputCursor& out, std::string_view name, std::span<const std::byte> data,
                                bool compressed, std::size_t page_size);
    // The same for a compressed section whose pages (those of
    // PageCompressorPool::finish) are compressed already.
    void add_compressed_section(OutputCursor& out, std::string_view name, std::size_t size, std::size_t page_size,
                                std::vector<CompressedPage> pages);
    // Section map, page map, inner header copy and the file header.
    DxfResult<void> write_file(OutputCursor& out);

    const std::vector<DwgSectionDescriptor>& descriptors() const noexcept { return descriptors_; }
    const std::vector<DwgAc18PageRecord>& pages() const noexcept { return pages_; }

    // The 32 unmasked header bytes of a data page.
    static void write_data_section_header(std::vector<std::byte>& buffer, const DwgSectionDescriptor& descriptor,
                                          const DwgAc18PageRecord& page, std::uint32_t page_type);
    // The 108 scrambled inner header bytes from the values write_file set.
    std::vector<std::byte> build_inner_file_header() const;

private:
    DwgSectionDescriptor new_descriptor(std::string_view name, std::size_t size, bool compressed,
                                        std::size_t page_size);
    // Writes one page of the section at the output's position and records it.
    void write_page(OutputCursor& out, DwgSectionDescriptor& descriptor, std::uint64_t start_offset,
                    std::size_t decompressed_size, std::span<const std::byte> page_data, std::uint32_t data_checksum);
    // Records a section's descriptor, in place of one of the same name.
    void enter(DwgSectionDescriptor descriptor);
    void write_descriptors(OutputCursor& out);
    // Writes a compressed system page at the output's position; returns its
    // on-disk size without fill.
    std::size_t compress_checksum(OutputCursor& out, std::uint32_t page_type, std::span<const std::byte> data);
    std::uint64_t first_page_address(std::string_view name) const;
    // Compresses each page into packed_ (the same index) with its checksum.
    void compressed_pages(std::span<const std::span<const std::byte>> pages);

    // Pages compressed before any is written; enough that workers share
    // them evenly, few enough that their bytes stay small beside the file.
    static constexpr std::size_t kPageBatch = 128;
    static constexpr std::size_t kPagesPerWorker = 8;
    static constexpr std::size_t kMaxWorkers = 8;
    struct Packed {
        std::vector<std::byte> bytes;
        std::uint32_t checksum = 0;
    };
    struct Helper {
        DwgLZ77AC18Compressor::Table table{};
        DwgLZ77AC18Compressor compressor;
    };
    // Scratch room of the helpers: a copy of the writer starts without.
    struct Helpers {
        std::vector<std::unique_ptr<Helper>> list;
        Helpers() = default;
        Helpers(const Helpers&) {}
        Helpers& operator=(const Helpers&) { return *this; }
        Helpers(Helpers&&) = default;
        Helpers& operator=(Helpers&&) = default;
    };
    std::vector<Packed> packed_;
    Helpers helpers_;

    std::string version_text_;
    std::uint16_t code_page_;
    std::uint8_t maintenance_;
    std::vector<DwgSectionDescriptor> descriptors_;
    std::vector<DwgAc18PageRecord> pages_;
    std::uint32_t section_counter_ = 0;
    DwgLZ77AC18Compressor::Table table_{};
    DwgLZ77AC18Compressor compressor_;

    // Inner header values, set by write_file.
    std::uint64_t page_map_position_ = 0, page_map_recorded_size_ = 0, second_header_position_ = 0;
    std::uint32_t last_page_number_ = 0, total_pages_ = 0, page_map_number_ = 0, section_map_number_ = 0;
};

}  // namespace plotwerk::io::dwg
