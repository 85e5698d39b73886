#pragma once
// Decoders of the typed values that tables, table contents and fields
// store, and of the cell content formats and cell styles that the table
// content repeats for the table, its columns, rows, cells and contents.

#include <cstdint>
#include <optional>
#include <string>

#include "plotwerk/entities/table_entity.hpp"
#include "plotwerk/io/dxf/cell_style_defaults.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

// One content format block, as read.
struct CellContentFormat {
    std::uint32_t content_override_flags = 0;
    std::uint32_t content_property_flags = 0;
    std::uint32_t value_data_type = 0;
    std::uint32_t value_unit_type = 0;
    std::string value_format;
    double rotation = 0;
    double block_scale = 1.0;
    std::uint32_t alignment = 0;
    Color content_color = Color::by_block();
    std::optional<Handle> text_style;
    double text_height = 0.18;
};

// allow_general: a value of the General type (0x200) is read as such; else
// that bit is cleared before the type is looked at.
CellValue read_cad_value_with_schema(DwgMergedReader& r, DwgVersion dwg, bool allow_general);
// The length-prefixed string form of a value (main data only).
std::string read_string_cad_value(DwgMergedReader& r, DwgVersion dwg);

CellContentFormat read_cell_content_format(DwgMergedReader& r);
// None when the style stores no data.
std::optional<CellStyle> read_cell_style(DwgMergedReader& r);

// A new content with the defaults of the binary form (a new style:
// dxf::default_cell_style()).
CellContent default_cell_content();
void apply_content_format(const CellContentFormat& f, CellStyle& style);
void apply_content_format(const CellContentFormat& f, CellContent& content);

}  // namespace plotwerk::io::dwg::object_reader::entities
