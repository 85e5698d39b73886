#pragma once
// Decoders of the text-bearing entities: TEXT, ATTRIB and ATTDEF (with the
// AC1032 embedded multi-line text), MTEXT with its background and columns,
// and the class-backed RTEXT and ARCALIGNEDTEXT. Texts come from the
// record's text stream when it has one, else from the main data.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct TextData {
    std::string text;
    DwgPoint3 insertion_point;  // z is the elevation
    DwgPoint3 alignment_point;  // z is the elevation
    // The record stores an alignment point: from AC1015 its flags say so;
    // before, it always holds one, and one at the origin counts as none.
    bool has_alignment_point = false;
    DwgPoint3 extrusion;
    double thickness = 0;
    double oblique_angle = 0;
    double rotation = 0;
    double height = 0;
    double width_factor = 1.0;
    Handle style;
    std::int16_t generation = 0;
    std::int16_t horizontal_alignment = 0;
    std::int16_t vertical_alignment = 0;
};

struct MTextData {
    std::string text;
    std::vector<double> column_heights;
    DwgPoint3 insertion_point;
    DwgPoint3 extrusion;
    DwgPoint3 x_axis_direction;
    double rectangle_width = 0;
    double rectangle_height = 0;
    double text_height = 0;
    double extents_height = 0;
    double extents_width = 0;
    Handle style;
    double line_spacing_factor = 1.0;
    double background_scale_factor = 1.5;
    double column_width = 0;
    double gutter = 0;
    Color background_color = Color::by_block();
    std::uint32_t background_flags = 0;
    std::uint32_t background_transparency = 0;
    std::int32_t column_count = 0;
    std::int16_t attachment = 0;
    std::int16_t drawing_direction = 0;
    std::int16_t line_spacing_style = 1;
    std::int16_t column_type = 0;
    bool extra_bit = false;
    bool annotative = false;
    bool flow_reversed = false;
    bool auto_height = false;
    // The R2018 text frame block of a text that is not annotative: its
    // version and default flag, a handle, and a copy of the attachment,
    // direction, insertion point and four sizes (read and not kept).
    std::int16_t frame_version = 4;
    bool frame_default = true;
    Handle frame_handle;
    std::int32_t frame_attachment = 0;
    DwgPoint3 frame_x_direction;
    DwgPoint3 frame_insertion_point;
    std::array<double, 4> frame_sizes{};
};

// Which parts of the MTEXT body a record holds.
struct MTextLayout {
    bool rectangle_height = false;  // R2007+
    bool spacing = false;           // R2000+
    bool background = false;        // R2004+
    bool frame_fields = false;      // flags 0x10 alone brings the background fields
    bool ac1032_block = false;
};

struct AttributeData {
    TextData text;
    std::string tag;
    std::string prompt;  // ATTDEF only
    std::optional<MTextData> mtext;
    std::int16_t field_length = 0;
    std::uint8_t flags = 0;
    bool lock_position = false;
    std::uint8_t version = 0;
    std::uint8_t definition_version = 0;  // ATTDEF, R2010+
    std::uint8_t attribute_type = 1;
};

struct RemoteTextData {
    DwgPoint3 insertion_point;
    DwgPoint3 extrusion;
    double rotation = 0;
    double height = 0;
    std::int16_t flags = 0;
    std::string text;
    Handle style;
};

// Fields named by the DXF group codes that carry the same data.
struct ArcAlignedTextData {
    double text_height = 0;        // 42
    double width_factor = 0;       // 41
    double char_spacing = 0;       // 43
    std::string style_name;        // 7
    std::string font_name;         // 2
    std::string bigfont_name;      // 3
    std::string text;              // 1
    double offset_from_arc = 0;    // 44
    double right_offset = 0;       // 45
    double left_offset = 0;        // 46
    DwgPoint3 center;              // 10
    double radius = 0;             // 40
    double start_angle = 0;        // 50, radians
    double end_angle = 0;          // 51, radians
    DwgPoint3 normal;              // 210
    std::int32_t color = 0;        // 90
    std::int16_t char_set = 0;     // 77
    std::int16_t pitch_and_family = 0;  // 78
    // The flags read as 0 or 1.
    std::uint8_t font_type = 0;    // 79
    std::uint8_t bold = 0;         // 74
    std::uint8_t italic = 0;       // 75
    std::uint8_t underline = 0;    // 76
    std::int16_t alignment = 0;    // 72
    std::uint8_t reversed = 0;     // 70
    std::uint8_t wizard = 0;       // 280
    std::int16_t side = 0;         // 73
    std::int16_t direction = 0;    // 71
    Handle arc;                    // 330
};

// The TEXT part of TEXT, ATTRIB and ATTDEF (style handle 0).
TextData read_text_entity_data(DwgMergedReader& r, DwgVersion dwg);
TextData read_text(DwgMergedReader& r, DwgVersion dwg);
AttributeData read_attribute_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);
AttributeData read_attribute_definition(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);
// AC1032: a text frame without fill is read a second time with the frame
// fields; when that reading ends exactly at the end of the main data it
// replaces r, else r carries "Invalid frame-only MTEXT layout".
MTextData read_mtext(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);
MTextData read_mtext_layout(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, bool frame_only);
// layout_version: AC1032 from ATTRIB and ATTDEF, the record's version from
// POSITIONMARKER.
MTextData read_embedded_mtext(DwgMergedReader& r, DxfVersion layout_version);
RemoteTextData read_remote_text(DwgMergedReader& r);
ArcAlignedTextData read_arc_aligned_text(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::entities
