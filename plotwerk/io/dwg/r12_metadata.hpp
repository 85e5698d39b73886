#pragma once
// What DXF text cannot carry of an AC1009 entity record: its extra word and
// those of its child records, and the shape number and style index of a
// SHAPE. Restored onto the drawing after a read, put back on the records
// before a write.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/r12_record.hpp"

namespace plotwerk::io::dwg::r12::metadata {

// The records that belong to the record at k: the ATTRIBs of an INSERT with
// attributes or the VERTEXes of a POLYLINE, and the SEQEND right after them.
std::pair<std::size_t, std::size_t> child_range(const std::vector<EntityRecord>& records, std::size_t k);
// The trimmed hexadecimal code-5 value; 0 counts as none.
std::optional<std::uint64_t> record_handle(const EntityRecord& record);

DxfResult<void> restore(CadDocument& doc, const std::vector<EntityRecord>& entities,
                        const std::vector<EntityRecord>& blocks, const std::vector<EntityRecord>& styles);
DxfResult<void> prepare(const CadDocument& doc, std::vector<EntityRecord>& records,
                        const std::vector<EntityRecord>& styles);

}  // namespace plotwerk::io::dwg::r12::metadata
