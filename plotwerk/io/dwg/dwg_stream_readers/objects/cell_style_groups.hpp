#pragma once
// A cell style of the later layout (a table style's named cell styles and a
// cell style map's) kept whole beside the model's values: its DXF groups,
// made from the record a DWG file holds and read back into one, so that
// margins, border line types, merge flags and ids go from one format to the
// other as they came.

#include <optional>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"

namespace plotwerk::io::dwg::object_reader::objects {

// The groups of the style, in the layout of a DXF cell style map; each
// border's visibility is 1 for a shown border, written as the DXF
// invisibility (0 shown).
PreservedPairs cell_style_groups(const CellStyleRecord& style);
// The record the style's kept groups give, when they still give the
// model's values of the style (an edited style has none); borders with a
// visibility of 1 for a shown border.
std::optional<CellStyleRecord> cell_style_record_for(const NamedTableCellStyle& style);

}  // namespace plotwerk::io::dwg::object_reader::objects
