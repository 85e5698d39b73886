#pragma once
// The AC1009 (R12) DWG header image: version, section words, the ten table
// locators and the header variables at fixed offsets, closed by a CRC and
// the entity sentinel; and the 170-byte aux header that closes a file. One
// two-way codec describes the variables for reading and writing, so both
// directions agree on every offset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plotwerk/error.hpp"
#include "plotwerk/header.hpp"

namespace plotwerk::io::dwg {

struct TableLocator {
    std::uint16_t record_size = 0;
    std::uint16_t record_count = 0;
    std::uint16_t flags = 0;
    std::uint32_t address = 0;
};

// Table slots of the current layer, text style, line type, UCS and paper
// space UCS.
struct HeaderReferences {
    std::int16_t layer = 0, text_style = 0, linetype = 0, ucs = -1, paper_ucs = -1;
};

struct SectionLayout {
    std::uint32_t entities_start = 0, entities_end = 0, blocks_start = 0, blocks_size = 0, extras_start = 0,
                  extras_size = 0;
};

struct R12Header {
    HeaderVariables variables;
    std::vector<std::uint8_t> raw_header;  // the image without CRC and sentinel
    SectionLayout sections;
    std::array<TableLocator, 10> tables{};
    HeaderReferences references;
    std::uint16_t variable_count = 205;
    std::uint8_t byte_11 = 0;
    std::uint16_t code_page_number = 0;

    // Decodes the variables of the raw image into vars (overwriting what the
    // image holds) and attaches the legacy view state.
    void apply_variables(HeaderVariables& vars, std::optional<std::string_view> code_page) const;
};

inline constexpr std::array<const char*, 10> kAc1009TableNames = {
    "BLOCK", "LAYER", "STYLE", "LTYPE", "VIEW", "UCS", "VPORT", "APPID", "DIMSTYLE", "VX"};

// Reads and checks the header of a whole file. A code-page name, when given
// and known, replaces the header's own code page for the texts.
DxfResult<R12Header> read_header_with_code_page(std::span<const std::byte> file,
                                                std::optional<std::string_view> code_page);

// The header image, its CRC and sentinel: 1743 bytes, or 1741 when the
// stored image is a 204-variable one.
DxfResult<std::vector<std::uint8_t>> write_header(const HeaderVariables& vars, const SectionLayout& layout,
                                                  const std::array<TableLocator, 10>& tables,
                                                  const HeaderReferences& refs, std::uint8_t byte_11,
                                                  const std::vector<std::uint8_t>* raw_header);

std::vector<std::uint8_t> write_auxheader(const SectionLayout& layout, const std::array<TableLocator, 10>& tables,
                                          std::uint64_t next_handle, std::uint32_t own_offset);

}  // namespace plotwerk::io::dwg
