#pragma once
// AC1009 entity records: the common header (layer, colour, line type,
// thickness, elevation, handle, extended data, extra word), the body of each
// kind as told by its option word, the CRC, and JUMP records; and the
// sections built from record lists with SEQEND owner links.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/r12_record.hpp"

namespace plotwerk::io::dwg::r12::entities {

inline constexpr std::uint8_t kJump = 18;

// The kind of a type code (1 to 24), or nothing.
std::optional<std::string_view> kind_name(std::uint8_t code) noexcept;
// The type code of a kind (MINSERT writes as INSERT), or 0.
std::uint8_t type_code(std::string_view kind) noexcept;

struct DecodedRecord {
    EntityRecord record;
    std::optional<std::uint32_t> owner;  // SEQEND only
};

// One record's bytes without its CRC (length and CRC already checked).
DxfResult<DecodedRecord> decode_record(std::span<const std::byte> bytes, const EntityTables& tables,
                                       const LegacyEncoding& encoding);
DxfResult<std::vector<std::uint8_t>> encode_record(const EntityRecord& record, const EntityTables& tables,
                                                   std::uint32_t owner, const LegacyEncoding& encoding);
DxfResult<std::vector<std::uint8_t>> encode_entities(const std::vector<EntityRecord>& records,
                                                     const EntityTables& tables, std::uint32_t base,
                                                     std::string_view code_page);

DxfResult<void> decode_eed(std::span<const std::byte> bytes, const EntityTables& tables,
                           const LegacyEncoding& encoding, EntityRecord& record);
DxfResult<std::vector<std::uint8_t>> encode_eed(const EntityRecord& record, const EntityTables& tables,
                                                const LegacyEncoding& encoding);
DxfResult<std::vector<std::uint8_t>> parse_hex(std::string_view text);

}  // namespace plotwerk::io::dwg::r12::entities
