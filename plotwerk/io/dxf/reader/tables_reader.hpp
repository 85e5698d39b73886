#pragma once
// The TABLES section of a DXF file: the symbol tables are recognised by
// name and their records read into the document's tables. Unknown tables
// are skipped whole.

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Reads from just after the section's name pair to its end (ends_section:
// its ENDSEC, or the next section's begin or the EOF marker, handed back) or
// the end of the stream. A TABLE whose name is missing is read as the table
// its records tell, said; where they tell nothing it is an error. Strictly, the first error ends the section; in failsafe mode
// a damaged table is recovered record by record and reading goes on at the
// next table.
DxfResult<void> read_tables(SectionReader& section, CadDocument& doc);

// Reads a record of a table's type (is_table_name) that stands outside any
// table (its code-0 pair read last, in the section named section_name)
// into its table, as the table would read it, said once the file is read;
// a record of another type is dropped.
DxfResult<void> read_record_outside_table(std::string_view type, std::string_view section_name,
                                          SectionReader& section, CadDocument& doc);

// The tables of the drawing a read begins with, none given by the file yet.
PlacedInTables tables_before_the_read(const CadDocument& doc);

// Puts every table the file gave (placed_in, see SectionReader) in the
// order the file lists its records, each once: a table read in many parts
// costs one pass. The new drawing's records that the file does not list
// come first, the records put in the table otherwise last, each in the
// order they were put in.
void order_tables_as_read(CadDocument& doc, const PlacedInTables& placed_in);

// The readers of four tables, each from just after the table's name pair up
// to and including its "ENDTAB" (or the end of the stream).
DxfResult<void> read_appid_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_vport_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_linetype_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_textstyle_table(SectionReader& section, CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
