#pragma once
// The TABLECONTENT object: its common data with the class's type code (105
// when the drawing has no such class), then the table content fields the
// R2010 and later table entity carries too, from the values its DXF groups
// give.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

void write_table_content_object(DwgObjectWriter& w, const TableContent& content);

}  // namespace plotwerk::io::dwg
