#pragma once
// Decoders of table data: the table content (columns, rows, cells and
// their contents, field references, merged ranges) that the TABLECONTENT
// object and AC1024+ tables carry, and the ACAD_TABLE entity in both of its
// layouts, the older one storing one record per cell.
//
// Where the table model's fields have model names, the decoder fills them
// so: a column's and a row's value1 is its custom data word and value2 its
// cell style id; a cell's extended_flags is the flag word of the newer
// layout (the word in front of the AC1021 value in the older one),
// override_flags its custom data word, text its tooltip, link_flags bit 1
// and link_values the linked data, value_40 and value_41 the sizes with
// gaps, first_handle the content handle of the older layout and
// third_handle the table geometry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/table_entity.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/line_weight.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct MergedRangeData {
    std::uint64_t first_row = 0, first_column = 0, last_row = 0, last_column = 0;
};

struct TableContentData {
    std::optional<CellStyle> cell_style;
    std::string name;
    std::string description;
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
    std::vector<Handle> field_refs;
    std::vector<MergedRangeData> merged_ranges;
    Handle table_style;
};

struct TableBreakHeightData {
    DwgPoint3 position;
    double height = 0;
    std::uint32_t flags = 0;
};

struct TableBreakRowRangeData {
    DwgPoint3 position;
    std::uint32_t first_row = 0, last_row = 0;
};

// A table-wide override group of the older layout: its flags word and one
// value per set bit, in bit order.
template <typename T>
struct TableOverrideGroup {
    std::uint32_t flags = 0;
    std::vector<T> values;
};

// The table-wide overrides of the older layout. The three-bit groups hold
// one entry per set bit (title, header, data rows in bit order); fill_on
// keeps the bit as read, which is set when the row is not filled.
using LegacyTableOverrides = LegacyTableStyleOverride;

// A table: the content it embeds from AC1024 on (before, only the columns,
// rows and style are filled), then its own fields.
struct TableEntityData : TableContentData {
    InsertData insert;
    DwgPoint3 horizontal_direction;
    std::vector<TableBreakHeightData> break_heights;
    std::vector<TableBreakRowRangeData> break_row_ranges;
    std::optional<LegacyTableOverrides> legacy_overrides;
    std::optional<TableOverrideGroup<Color>> border_color_overrides;
    std::optional<TableOverrideGroup<LineWeight>> border_line_weight_overrides;
    std::optional<TableOverrideGroup<bool>> border_visibility_overrides;
    Handle further_handle;  // between words.head_byte and words.head_word
    TableRecordWords words;
    double break_spacing = 0;
    std::uint32_t break_option_flags = 0;
    std::uint32_t break_flow_direction = 0;
    std::int16_t table_value_flags = 0;
};

// dwg decides only how the cell values are read.
TableContentData read_table_content(DwgMergedReader& r, DwgVersion dwg);
// One cell record of the older layout.
TableCell read_legacy_table_cell(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);
TableEntityData read_table(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);

}  // namespace plotwerk::io::dwg::object_reader::entities
