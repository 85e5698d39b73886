#pragma once
// What the file-version reader needs of the AC1009 (R12) header reader: the
// maintenance version, the objects start and the table directory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "plotwerk/error.hpp"

namespace plotwerk::io::dwg {

struct Ac1009TableEntry {
    std::uint32_t start = 0;
    std::uint16_t entry_size = 0;
    std::uint16_t entry_count = 0;
};

struct Ac1009Header {
    std::uint8_t maintenance_version = 0;
    std::int64_t objects_start = 0;
    // BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE, VX.
    std::array<Ac1009TableEntry, 10> tables{};
};

inline constexpr std::array<const char*, 10> kAc1009TableNames = {
    "BLOCK", "LAYER", "STYLE", "LTYPE", "VIEW", "UCS", "VPORT", "APPID", "DIMSTYLE", "VX"};

// Reads the AC1009 header of a whole file. Until the R12 codec is in place
// this answers NotImplemented; it never returns a made-up header.
DxfResult<Ac1009Header> read_header_with_code_page(std::span<const std::byte> file,
                                                   std::optional<std::uint16_t> code_page);

}  // namespace plotwerk::io::dwg
