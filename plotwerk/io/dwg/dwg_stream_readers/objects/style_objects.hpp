#pragma once
// Decoders of the style objects: table styles, multileader styles,
// materials and visual styles. Each reads one record body after the common object data;
// none fails (problems become the reader's sticky error, which the caller
// checks).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/objects/styles.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::objects {

// A multileader style as stored: enumerations as raw numbers, the four
// handles 0 when absent.
struct MultiLeaderStyleData {
    std::string description, default_text;
    std::int16_t content_type = 0, draw_multileader_order = 0, draw_leader_order = 0, leader_type = 0;
    std::int32_t max_leader_points = 0;
    double first_segment_angle = 0, second_segment_angle = 0;
    Color leader_line_color = Color::by_block();
    Handle leader_line_type, arrow_head_block, text_style, block;
    std::int32_t leader_line_weight = 0;
    bool landing_enabled = false, dogleg_enabled = false;
    double landing_gap = 0, dogleg_length = 0, arrow_head_size = 0;
    std::int16_t left_attachment = 0, right_attachment = 0, text_angle_type = 0, text_alignment = 0;
    Color text_color = Color::by_block();
    double text_height = 0;
    bool text_frame = false, text_always_left = false;
    double align_space = 0;
    Color block_color = Color::by_block();
    std::array<double, 3> block_scale{1, 1, 1};
    bool block_scale_enabled = false;
    double block_rotation = 0;
    bool block_rotation_enabled = false;
    std::int16_t block_connection = 0;
    double scale_factor = 0;
    bool property_changed = false, annotative = false;
    double break_size = 0;
    std::int16_t attachment_direction = 0, bottom_attachment = 0, top_attachment = 0;
    bool text_extended_to_leader_end = false;
    friend bool operator==(const MultiLeaderStyleData&, const MultiLeaderStyleData&) = default;
};

MultiLeaderStyleData read_multileader_style(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);

// A border of a cell style record, its words as stored: the type 2 for a
// double line, the lineweight word, 0 visibility for a hidden border.
struct CellStyleBorderRecord {
    std::int32_t edge_flags = 0, overrides = 0, type = 1;
    Color color = Color::by_block();
    std::int32_t line_weight = -2;
    Handle line_type;
    std::int32_t visibility = 1;
    double spacing = 0;
};

// A cell style of the table-style layout from AC1024 on and of a cell
// style map, as the record holds it; margins holds the vertical and
// horizontal margin first.
struct CellStyleRecord {
    std::int32_t style_type = 5;
    std::int16_t data_flags = 1;
    std::int32_t property_overrides = 0, merge_flags = 0;
    Color background = Color::by_layer();
    std::int32_t content_layout = 1, format_overrides = 0, format_flags = 0;
    std::int32_t data_type = 512, unit_type = 0;
    std::string format;
    double rotation = 0, block_scale = 1;
    std::int32_t alignment = 5;
    Color content_color = Color::by_block();
    Handle text_style;
    double text_height = 0.18;
    std::int16_t margin_flags = 0;
    std::array<double, 6> margins{};
    std::vector<CellStyleBorderRecord> borders;
    std::int32_t id = 0, class_id = 0;
    std::string name;
};

// The table style with its rows filled in both layouts; text style
// handles are kept, their names left for the caller to resolve.
TableStyle read_table_style(DwgMergedReader& r, DwgVersion dwg);
// A cell style of the later layout. The table style's record holds each
// border's visibility (0 hidden); a cell style map holds its invisibility
// (0 shown), as the same drawing's DXF groups do.
NamedTableCellStyle read_named_table_cell_style(DwgMergedReader& r, bool invisibility = false);
// The model's values of a cell style record (borders with a visibility of
// 1 for a shown border).
NamedTableCellStyle named_cell_style(const CellStyleRecord& style);

// The material with its colours, maps and procedural textures; lists of
// textures nest at most eight deep.
Material read_material(DwgMergedReader& r, DwgVersion dwg);

// The visual style's description, type, named settings and property list
// in read order (24, 28 or 58 entries by version).
VisualStyle read_visual_style(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);

}  // namespace plotwerk::io::dwg::object_reader::objects
