#pragma once
// Records that a DXF file names but does not define, made once the file is
// read so that what names them keeps its name: many writers leave the
// TABLES section out, or a record out of its table, or a block out of
// BLOCKS. Each kind made is said in one note.

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::reader {

// Makes, in this order and each in the order of first use, the header's
// current records first (the empty name left alone):
// - a layer of default properties for $CLAYER and each layer that an
//   entity, a block entity, an attribute, a vertex or a polyface face
//   stands on or a layer name (1003) of extended data names;
// - a line type without a pattern for $CELTYPE, the header's dimension line
//   types and each that they or a layer use;
// - an empty block for each that an insert or a dimension names;
// - a text style of default properties for $TEXTSTYLE, $DIMTXSTY and each
//   that a text, a multiline text, an attribute (definition) or a
//   dimension style names;
// - a dimension style for $DIMSTYLE and each that a dimension, a tolerance
//   or a leader names: the current one ($DIMSTYLE) with the header's
//   dimension values, the others with default values;
// - an application for each that extended data (of an entity, a table
//   record or an object) names and no APPID declares, so that the data is
//   kept;
// - a multiline style as a new drawing's Standard one for $CMLSTYLE (but
//   "Standard", which every header names) and each that a multiline names
//   by name and no style of the drawing has; such a multiline takes the
//   style's handle.
// Only a drawing whose handles ran out fails.
DxfResult<void> add_undeclared_names(CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
