#pragma once
// The ACDSDATA section: keeps the binary ACIS data that it stores for
// solids, regions, bodies and surfaces and moves it onto those entities.

#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk {
class CadDocument;
}  // namespace plotwerk

namespace plotwerk::io::dxf::reader {

// Reads the section after its name up to its end (ends_section: its ENDSEC,
// or the next section's begin or the EOF marker, handed back) or the end of
// the stream; a read error applies nothing.
DxfResult<void> read_acdsdata_section(DxfStreamReader& stream, CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
