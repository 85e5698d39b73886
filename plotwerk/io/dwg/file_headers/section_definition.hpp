#pragma once
// What a DWG file's header says about its sections: the R13-R2000 locator
// records, the R2004-style and R2007 page maps and section descriptors.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg21_metadata.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"

namespace plotwerk::io::dwg {

// One page of a section as the section map lists it. The R2004-style map
// fills number, offset, decompressed_size and compressed_size; the R2007
// map fills every field.
struct DwgPageCrcInfo {
    std::int64_t number = 0;          // page number (R2004) or page id (R2007)
    std::int64_t offset = 0;          // start of the page's data within the section
    std::int64_t page_size = 0;       // R2007: size on disk
    std::int64_t decompressed_size = 0;
    std::int64_t compressed_size = 0;
    std::int64_t checksum = 0;  // R2007 only
    std::int64_t crc = 0;       // R2007 only
};

struct DwgSectionInfo {
    std::string name;
    std::vector<DwgPageCrcInfo> pages;
    std::uint64_t size = 0;           // decompressed total (R2007: data size)
    std::uint64_t max_page_size = 0;
    std::int64_t encrypted = 0;
    std::int64_t compressed = 0;      // R2004: 2 when the pages are compressed
    std::uint64_t page_count = 0;     // as declared
    std::int64_t hash_code = 0;       // R2007 only
    std::int64_t encoding = 0;        // R2007: 1 stored, 4 compressed
};

// A page's place in the file: address (absolute for R2004, relative to
// 0x480 for R2007) and size.
struct DwgPageLocation {
    std::int64_t address = 0;
    std::int64_t size = 0;
};

struct DwgFileHeaderInfo {
    std::string version_text;
    DwgVersion version = DwgVersion::Unknown;
    std::uint8_t maintenance_version = 0;
    std::uint32_t preview_address = 0;
    std::uint8_t app_version = 0;
    std::uint8_t app_maintenance_version = 0;
    std::uint16_t code_page = 0;
    std::uint32_t security_flags = 0;
    std::uint32_t summary_info_address = 0;
    std::uint32_t vba_project_address = 0;

    // R13-R2000 (and AC1009 table directory): name -> (seeker, size).
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> locators;
    std::int64_t objects_start = 0;

    // R2004-style layout.
    bool ac18_layout = false;
    // Both paged layouts: page number (R2007: |page id|) -> location.
    std::map<std::int32_t, DwgPageLocation> page_map;
    std::vector<DwgSectionInfo> sections;

    // R2007 layout.
    bool r2007 = false;
    std::optional<std::uint64_t> ac21_header_crc;
    std::optional<std::uint64_t> ac21_key;
    std::optional<std::uint64_t> ac21_metadata_crc;
    Dwg21CompressedMetadata ac21_metadata;

    const DwgSectionInfo* find_section(std::string_view name) const noexcept {
        for (const auto& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    }
};

// One R13-R2000 locator record; writer_value is kept for the layout writer.
struct DwgSectionLocatorRecord {
    std::int64_t seeker = 0;
    std::int64_t size = 0;
    std::optional<std::uint8_t> number;
    std::optional<std::int64_t> writer_value;
};

}  // namespace plotwerk::io::dwg
