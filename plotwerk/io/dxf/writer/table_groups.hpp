#pragma once
// The groups of the modern table objects, made from their values: the cell
// style map and the table content. An object held as its groups is written
// from them, so these give the object as the OBJECTS section writes it (the
// record name, the handle and the owner aside).

#include <vector>

#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "plotwerk/objects/styles.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::writer {

// From 100 "AcDbCellStyleMap" on. A style whose kept groups still give its
// values keeps them (with what the model has no place for); any other is
// made from its values, in the layout the binary form gives them.
PreservedPairs cell_style_map_groups(const std::vector<NamedTableCellStyle>& styles);
// A value of a FIELD object, for the given file version: the value without
// its size groups, then from AC1021 304 "ACVALUE_END".
DxfResult<void> write_field_value_dxf(StickyWriter& w, DxfVersion version, const CellValue& value);
// The same as groups.
PreservedPairs field_value_groups(const CellValue& value, DxfVersion version);
// From 100 "AcDbLinkedData" on, for the given file version.
PreservedPairs table_content_groups(const reader::TableContentValues& content, DxfVersion version);

// One table or field value: from AC1021 with its flags (93), unit, format
// and formatted text around the type (90) and the value groups; before
// AC1021 the type and the value only. with_size adds the size group (92)
// of a point value, as table cells and custom data carry it.
DxfResult<void> write_cell_value_dxf_masked(StickyWriter& w, DxfVersion version, const CellValue& value, bool with_size);

}  // namespace plotwerk::io::dxf::writer
