#pragma once
// Reading an AC1009 (R12) DWG file: the header, the ten tables and the three
// record sections become EntityRecord lists, the ownership walk checks how
// blocks, compound entities and JUMP chains hold together, every record gets
// a handle of a fixed scheme, and the records are rendered as AC1009 DXF
// text that the DXF reader turns into the drawing. Fix-ups afterwards
// restore what DXF cannot carry. Every problem ends the read with an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/document.hpp"
#include "plotwerk/handle_allocator.hpp"
#include "plotwerk/io/dwg/r12_header.hpp"
#include "plotwerk/io/dwg/r12_record.hpp"
#include "plotwerk/io/dwg/r12_tables.hpp"

namespace plotwerk::io::dwg::r12 {

using FontMapper = std::shared_ptr<const std::function<std::string(std::string_view)>>;

DxfResult<CadDocument> read_document(std::span<const std::byte> file, FontMapper font_mapper = nullptr,
                                     std::optional<std::string> code_page = std::nullopt);

struct PositionedRecord {
    std::optional<EntityRecord> record;  // absent for a deleted record
    std::optional<std::uint32_t> jump_target;
    std::optional<std::uint32_t> owner_address;
    std::uint32_t offset = 0;
    std::uint32_t address = 0;
    std::uint16_t length = 0;
};

struct SectionRecords {
    std::vector<PositionedRecord> records;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

DxfResult<SectionRecords> section_records(std::span<const std::byte> file, std::uint32_t start, std::uint32_t size,
                                          std::uint32_t prelude, std::size_t sentinel, const EntityTables& tables,
                                          const LegacyEncoding& encoding, const TableLocator* vx);

EntityTables ensure_table_defaults(EntityTables tables);
void assign_compound_owners(std::vector<EntityRecord>& records);

// The ownership walk over the entity, blocks and extras sections.
struct WalkResult {
    std::vector<EntityRecord> entities;
    std::vector<EntityRecord> blocks;
};
DxfResult<void> reassemble_sections(const std::array<const SectionRecords*, 3>& sections);
DxfResult<WalkResult> walk_sections(const SectionRecords& entities, const SectionRecords& blocks,
                                    const SectionRecords& extras);

// Handles of one read, all derived from the header's handle seed: the
// fixed places lie at offsets from the base, and every other handle is
// counted by the allocator the drawing then goes on with, from its first
// free place up and above every handle the file gives a record.
struct ImportHandles {
    std::uint64_t base = 1;
    std::uint64_t reserved = 0;
    HandleAllocator allocator;

    static DxfResult<ImportHandles> assign(tables::TableLists& tables, std::vector<EntityRecord>& blocks,
                                           std::vector<EntityRecord>& entities,
                                           const absl::flat_hash_map<std::uint32_t, std::size_t>& address_order,
                                           std::uint64_t handle_seed, const FontMapper& font_mapper);
};

std::vector<std::uint8_t> records_to_dxf(const std::vector<EntityRecord>& entities,
                                         const std::vector<EntityRecord>& blocks, const tables::TableLists& tables,
                                         std::uint64_t base);

}  // namespace plotwerk::io::dwg::r12
