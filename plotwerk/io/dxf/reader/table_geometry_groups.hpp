#pragma once
// The values of a TABLEGEOMETRY from its groups, taken one pair at a time:
// the DXF reader feeds the pairs it reads, and the DWG writer the groups of
// an object kept as read.

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/objects/table_geometry.hpp"

namespace plotwerk::io::dxf::reader {

// One group of the object body, given after the handle, the owner and the
// reactor and extension-dictionary groups (which the caller takes): 90 the
// rows, 91 the columns, 93 opens a cell, 10 opens a content of the last
// cell. A group that needs a cell or a content before one is opened is
// ignored, as is every other code; a value of the wrong kind gives 0.
void take_table_geometry_group(TableGeometry& geometry, const DxfCodePair& pair);

}  // namespace plotwerk::io::dxf::reader
