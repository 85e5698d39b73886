#pragma once
// Records that a DXF file names but does not define, made once the file is
// read so that what names them keeps its name: line types that entities
// and layers use without an LTYPE record, and blocks that inserts name
// without a BLOCK. Many writers leave the TABLES section out, or a block
// out of BLOCKS. What is made is said in one note each.

#include <span>
#include <string>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::reader {

// Each line type name that an entity, an attribute of an insert, a vertex
// or face of a polyface mesh, or a layer uses and the line type table lacks
// gets a record of that name without a pattern, in the order of first use.
// The empty name (by layer) is left alone.
DxfResult<void> add_undeclared_line_types(CadDocument& doc);
// Each block name that an insert names and no block record holds gets an
// empty block, in the order of first use, so that each insert keeps its
// own name rather than share a made-up one. The empty name is left alone.
DxfResult<void> add_undeclared_blocks(CadDocument& doc);

// Names for a note: each quoted, joined by ", ", the first 16 and then a
// count of the others.
std::string quoted_names(std::span<const std::string> names);

}  // namespace plotwerk::io::dxf::reader
