#pragma once
// The header names the blocks drawn as dimension arrowheads twice: by name
// ("$DIMBLK", "$DIMBLK1", "$DIMBLK2", "$DIMLDRBLK", the DXF form) and by
// the handle of the block record (the DWG form). A drawing read from one
// format has one of the two; these functions keep the pairs in step.

#include <array>
#include <string>
#include <string_view>

#include "plotwerk/table.hpp"
#include "plotwerk/tables.hpp"

namespace plotwerk {
class CadDocument;
struct HeaderVariables;
}  // namespace plotwerk

namespace plotwerk::passes {

// The four slots resolved: both ends, the first end, the second end, the
// leader arrow; names then handles, in that order.
struct ArrowHeader {
    std::array<std::string, 4> names;
    std::array<Handle, 4> handles{};
    friend bool operator==(const ArrowHeader&, const ArrowHeader&) = default;
};

// One slot against the block records: a handle that names a record stays,
// else the trimmed name (with or without its leading "_") finds one; an
// empty name or "." is the default arrow, named after the record its
// handle gives.
void resolve_arrow_slot(const Table<BlockRecord>& blocks, std::string& name, Handle& handle);
ArrowHeader resolve_dimension_arrow_header(const Table<BlockRecord>& blocks, const HeaderVariables& header);
// Resolves the document's four slots and writes names and handles back.
void sync_dimension_arrow_header(CadDocument& doc);
// The name the DXF writer writes for one slot.
std::string dimension_arrow_dxf_name(const Table<BlockRecord>& blocks, std::string_view name, Handle handle);

}  // namespace plotwerk::passes
