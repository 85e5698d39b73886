#pragma once
// The TABLES section of a DXF file: the symbol tables are recognised by
// name and their records read into the document's tables. Unknown tables
// are skipped whole.

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Reads from just after the section's name pair to "ENDSEC" or the end of
// the stream. Strictly, the first error ends the section; in failsafe mode
// a damaged table is recovered record by record and reading goes on at the
// next table.
DxfResult<void> read_tables(SectionReader& section, CadDocument& doc);

// The readers of four tables, each from just after the table's name pair up
// to and including its "ENDTAB" (or the end of the stream).
DxfResult<void> read_appid_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_vport_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_linetype_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_textstyle_table(SectionReader& section, CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
