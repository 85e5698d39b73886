#pragma once
// Decoders of the multileader: its annotation context (leader roots and
// lines, text or block content, base and attachment settings), which the
// MULTILEADER entity and the multileader object context data both carry,
// and the MULTILEADER body around it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct MultiLeaderArrowheadOverrideData {
    bool is_default = false;
    std::optional<Handle> arrowhead;
};

// Numbers are kept as read.
struct MultiLeaderData {
    MultiLeaderAnnotContext context;
    std::vector<MultiLeaderArrowheadOverrideData> arrowhead_overrides;  // before R2010
    std::vector<BlockAttribute> block_labels;
    std::optional<Handle> style;
    std::optional<Handle> leader_line_type;
    std::optional<Handle> arrowhead;
    std::optional<Handle> text_style;
    std::optional<Handle> block_content;
    Color leader_line_color = Color::by_block();
    Color text_color = Color::by_block();
    Color block_content_color = Color::by_block();
    DwgPoint3 block_content_scale;
    double landing_distance = 0;
    double arrowhead_size = 0;
    double block_content_rotation = 0;
    double scale_factor = 0;
    std::uint32_t property_override_flags = 0;
    std::int32_t leader_line_weight = 0;
    std::int16_t class_version = 2;
    std::int16_t leader_line_type_value = 0;
    std::int16_t content_type = 0;
    std::int16_t text_left_attachment = 0;
    std::int16_t text_right_attachment = 0;
    std::int16_t text_angle_type = 0;
    std::int16_t text_alignment = 0;
    std::int16_t block_connection_type = 0;
    std::int16_t in_place_editor_alignment = 0;
    std::int16_t justification = 0;
    std::int16_t attachment_direction = 0;         // R2010+
    std::int16_t top_text_attachment_direction = 9;     // R2010+
    std::int16_t bottom_text_attachment_direction = 9;  // R2010+
    bool landing_enabled = false;
    bool dogleg_enabled = false;
    bool text_frame_enabled = false;
    bool annotation_scale_enabled = false;
    bool text_direction_negative = false;
    bool extended_to_text = false;  // R2013+
};

// object_context: the record is a multileader object context, which may
// store its roots behind flag bits instead of a count.
MultiLeaderAnnotContext read_multileader_annotation_context(DwgMergedReader& r, DwgVersion dwg, bool object_context);
MultiLeaderData read_multileader(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);

}  // namespace plotwerk::io::dwg::object_reader::entities
