#pragma once
// Writing a drawing as an AC1009 (R12) DWG file: the drawing is rendered as
// AC1009 DXF text, parsed back into EntityRecord lists by section and table,
// completed from what the drawing holds and the text cannot carry, and
// encoded into the header, entity, block and table sections. The drawing is
// only read.

#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/r12_record.hpp"
#include "plotwerk/io/dwg/r12_tables.hpp"

namespace plotwerk::io::dwg::r12 {

struct DxfRecords {
    std::vector<EntityRecord> entities;
    std::vector<EntityRecord> blocks;
    tables::TableLists tables;
};

// The pairs of AC1009 DXF text sorted into records; a malformed text is a
// parse error.
DxfResult<DxfRecords> parse_dxf_records(std::span<const std::uint8_t> text, const std::optional<LegacyEncoding>& encoding);

DxfResult<std::vector<std::uint8_t>> write_document(const CadDocument& doc);

}  // namespace plotwerk::io::dwg::r12
