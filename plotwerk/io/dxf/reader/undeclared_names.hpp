#pragma once
// Records that a DXF file names but does not define, made once the file is
// read so that what names them keeps its name: many writers leave the
// TABLES section out, or a record out of its table, or a block out of
// BLOCKS. Each kind made is said in one note.

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::reader {

// Makes, in this order and each in the order of first use (the empty name
// left alone):
// - a layer of default properties for each layer that an entity, a block
//   entity, an attribute, a vertex or a polyface face stands on;
// - a line type without a pattern for each that they or a layer use;
// - an empty block for each that an insert or a dimension names;
// - a text style of default properties for each that a text, a multiline
//   text, an attribute (definition) or a dimension style names;
// - a dimension style for each that a dimension, a tolerance or a leader
//   names: the current one ($DIMSTYLE) with the header's dimension values,
//   the others with default values;
// - an application for each that extended data (of an entity, a table
//   record or an object) names and no APPID declares, so that the data is
//   kept.
// Only a drawing whose handles ran out fails.
DxfResult<void> add_undeclared_names(CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
