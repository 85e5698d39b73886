#pragma once
// The groups of the modern table objects, made from their values: the cell
// style map and the table content. An object held as its groups is written
// from them, so these give the object as the OBJECTS section writes it (the
// record name, the handle and the owner aside).

#include <vector>

#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "plotwerk/objects/styles.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::writer {

// From 100 "AcDbCellStyleMap" on. A style whose kept groups still give its
// values keeps them (with what the model has no place for); any other is
// made from its values, in the layout the binary form gives them.
PreservedPairs cell_style_map_groups(const std::vector<NamedTableCellStyle>& styles);
// From 100 "AcDbLinkedData" on, for the given file version.
PreservedPairs table_content_groups(const reader::TableContentValues& content, DxfVersion version);

}  // namespace plotwerk::io::dxf::writer
