#pragma once
// The ten AC1009 symbol tables: fixed-size records with a flags byte, a
// 32-byte name, a table word, the table's own fields and a CRC. Decoding
// turns each record into a table EntityRecord; encoding turns the records
// back into the record arrays.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/io/dwg/r12_header.hpp"
#include "plotwerk/io/dwg/r12_record.hpp"

namespace plotwerk::io::dwg::r12::tables {

using TableLists = std::array<std::vector<EntityRecord>, 10>;

// Record size of each table, CRC included.
std::uint16_t record_size(std::size_t table) noexcept;

DxfResult<std::size_t> table_index(std::string_view name);
DxfResult<std::span<const std::byte>> table_payload(std::span<const std::byte> file, const TableLocator& locator,
                                                    std::size_t table);
DxfResult<std::vector<EntityRecord>> decode_table(std::string_view name, std::span<const std::byte> payload,
                                                  std::uint16_t size, std::uint16_t count,
                                                  const std::vector<std::string>& linetypes,
                                                  std::string_view code_page);
// Block name (upper case) to its offset in the block section.
using BlockOffsets = absl::flat_hash_map<std::string, std::uint32_t>;
DxfResult<std::array<std::vector<std::uint8_t>, 10>> encode_tables(const TableLists& lists,
                                                                   const BlockOffsets& block_offsets,
                                                                   std::string_view code_page);
EntityTables entity_tables(const TableLists& lists);

DxfResult<std::string> linetype_name(const std::vector<std::string>& linetypes, std::int16_t index);
DxfResult<std::uint16_t> linetype_index(const std::vector<std::string>& linetypes, std::string_view name);

}  // namespace plotwerk::io::dwg::r12::tables
