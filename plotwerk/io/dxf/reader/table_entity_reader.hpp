#pragma once
// The ACAD_TABLE (TABLE) reader for the form that carries every cell inline
// after the table header.

#include "plotwerk/entities/table_entity.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Reads one table up to the next code-0 pair (pushed back) or the end of
// the input: header, legacy style and border overrides, row heights, column
// widths and the cells, which are placed into rows at the end.
DxfResult<TableEntity> read_table_entity(SectionReader& section);

// Gives the cell its one content when it has none yet.
void ensure_content(TableCell& cell);

}  // namespace plotwerk::io::dxf::reader
