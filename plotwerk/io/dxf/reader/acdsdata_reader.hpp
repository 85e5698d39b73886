#pragma once
// The ACDSDATA section: keeps the binary ACIS data that it stores for
// solids, regions, bodies and surfaces and moves it onto those entities.

#include <cstdint>
#include <vector>

#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk {
class CadDocument;
}  // namespace plotwerk

namespace plotwerk::passes {
class HandleMoves;
}  // namespace plotwerk::passes

namespace plotwerk::io::dxf::reader {

// The binary ACIS data the section stores for one entity, named by the
// handle the file gave the entity.
struct AcisEntry {
    Handle entity;
    std::vector<std::uint8_t> bytes;
};

// Reads the section after its name up to its end (ends_section: its ENDSEC,
// or the next section's begin or the EOF marker, handed back) or the end of
// the stream, adding its entries to `entries`; a read error adds nothing.
DxfResult<void> read_acdsdata_section(DxfStreamReader& stream, std::vector<AcisEntry>& entries);

// Once every record of the read stands under its final handle, puts each
// entry's data on the solid, region, body or surface the file meant: the
// entity of those kinds standing under the entry's handle and those that
// moved off it, in the order they moved. Entries apply in order: the n-th
// entry that names a handle goes to the n-th of them, so that solids that
// shared a handle keep one body each; an entry past the last goes to none,
// said once for its handle.
void apply_acis_entries(CadDocument& doc, const std::vector<AcisEntry>& entries, const passes::HandleMoves& moves);

}  // namespace plotwerk::io::dxf::reader
