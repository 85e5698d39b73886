/*
 * Holds one multileader as plain values: entity settings with a context inside, which carries the
 * content's placement and a tree of leader roots, their lines and the lines' points. The tree is
 * owned by value through vectors, so copying a multileader copies its branches, while styles,
 * blocks and line types are named by optional handles. Nothing here validates or synchronises
 * fields, so code that changes one of two related values must change the other itself. Equality
 * compares member by member and doubles exactly, without a tolerance.
 */
#pragma once
// Multileader: leader branches with one content, multiline text or a block.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

// The ones sit at indices 0, 5, 10 and 15, so the array reads the same by rows or by columns.
inline constexpr std::array<double, 16> kIdentityMatrix16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct StartEndPointPair {
    Vector3 start{};
    Vector3 end{};
    friend bool operator==(const StartEndPointPair&, const StartEndPointPair&) = default;
};

struct LeaderLineBreakInfo {
    // Not checked against the number of points in the line that owns this entry.
    std::int32_t segment_index = 0;
    std::vector<StartEndPointPair> breaks;
    friend bool operator==(const LeaderLineBreakInfo&, const LeaderLineBreakInfo&) = default;
};

struct LeaderLine {
    std::vector<Vector3> points;
    // Breaks are kept in two forms: this list, where each entry names its own segment, and the
    // single segment_index with segment_breaks below. Neither is derived from the other.
    std::vector<LeaderLineBreakInfo> break_info;
    std::int32_t segment_index = 0;
    std::vector<StartEndPointPair> segment_breaks;
    std::int32_t line_index = 0;
    std::int16_t leader_type = 0;
    Color line_color = Color::by_block();
    std::optional<Handle> line_type_handle;
    LineWeight line_weight = LineWeight::by_layer();
    double arrow_size = 0;
    std::optional<Handle> arrow_symbol_handle;
    std::int32_t flags = 0;
    friend bool operator==(const LeaderLine&, const LeaderLine&) = default;
};

struct LeaderRoot {
    // The flags tell an absent point or vector from one that is stored as zero, since both vectors
    // default to zero. Setting a vector does not raise its flag.
    bool has_last_leader_line_point = false;
    bool has_dogleg_vector = false;
    Vector3 last_leader_line_point{};
    Vector3 dogleg_vector{};
    std::int32_t leader_index = 0;
    // These belong to the root itself and are separate from the breaks inside each of its lines.
    std::vector<StartEndPointPair> breaks;
    double dogleg_length = 0;
    std::vector<LeaderLine> lines;
    std::int16_t attachment_direction = 0;
    friend bool operator==(const LeaderRoot&, const LeaderRoot&) = default;
};

struct MultiLeaderAnnotContext {
    double overall_scale = 1.0;
    Vector3 content_base_point{};
    double text_height = 0.18;
    double arrowhead_size = 0.18;
    double landing_gap = 0.09;
    std::uint16_t left_attachment = 2, right_attachment = 2;
    std::uint16_t text_align_type = 0;
    std::uint16_t attachment_type = 0;
    // Independent of has_block_contents: both start false, and the type does not stop both from
    // being true. Code that switches the content from text to block has to update the two flags
    // together.
    bool has_text_contents = false;
    std::string text_label;
    Vector3 text_normal{0, 0, 1};
    std::optional<Handle> text_style_handle;
    Vector3 text_location{};
    Vector3 text_direction{1, 0, 0};
    double text_rotation = 0;
    double boundary_width = 0, boundary_height = 0;
    double line_spacing_factor = 1.0;
    std::uint16_t line_spacing_style = 1;
    Color text_color = Color::by_block();
    std::uint16_t text_alignment = 2;
    std::uint16_t flow_direction = 1;
    Color background_color = Color::by_block();
    double background_scale_factor = 1.5;
    std::int32_t background_transparency = 0;
    bool background_fill_enabled = false, background_mask_fill_on = false;
    std::uint16_t column_type = 0;
    bool text_height_automatic = false;
    double column_width = 0, column_gutter = 0;
    bool column_flow_reversed = false;
    std::vector<double> column_sizes;
    bool word_break = true;
    bool has_block_contents = false;
    std::optional<Handle> block_content_handle;
    Vector3 block_normal{0, 0, 1};
    Vector3 block_location{};
    // Ones rather than zeros, so a block without a stored scale keeps its size instead of
    // collapsing to a point.
    Vector3 block_scale{1, 1, 1};
    double block_rotation = 0;
    Color block_color = Color::by_block();
    // Kept beside block_location, block_scale and block_rotation, not computed from them. Moving
    // the block by changing block_location alone leaves this matrix as it was.
    std::array<double, 16> block_transform = kIdentityMatrix16;
    Vector3 base_point{};
    Vector3 base_direction{1, 0, 0};
    Vector3 base_vertical{0, 1, 0};
    bool normal_reversed = false;
    std::vector<LeaderRoot> leader_roots;
    std::uint16_t bottom_attachment = 9, top_attachment = 9;
    // The DWG form's further fields: the flag after the word-break flag,
    // and the root flags of an object context stored without a root count.
    bool text_extra_flag = false;
    // Zero is also the default, so the mask alone cannot tell a stored zero from a value that was
    // not set.
    std::uint8_t root_variant_mask = 0;
    bool root_variant_read = false;
    // Covers the DWG-only fields too, so two contexts that agree in everything else but differ in
    // text_extra_flag are unequal.
    friend bool operator==(const MultiLeaderAnnotContext&, const MultiLeaderAnnotContext&) = default;
};

struct MultiLeaderArrowheadOverride {
    std::int32_t leader_index = 0;
    std::optional<Handle> arrowhead_handle;
    friend bool operator==(const MultiLeaderArrowheadOverride&, const MultiLeaderArrowheadOverride&) = default;
};

struct BlockAttribute {
    std::optional<Handle> attribute_definition_handle;
    std::int16_t index = 0;
    double width = 0;
    std::string text;
    friend bool operator==(const BlockAttribute&, const BlockAttribute&) = default;
};

struct MultiLeader {
    EntityCommon common;
    std::uint16_t class_version = 2;
    // Several settings exist both here and in the entity, such as text_color, text_style_handle
    // and arrowhead_size. Their defaults match, but writing one copy leaves the other unchanged.
    MultiLeaderAnnotContext context{};
    std::optional<Handle> style_handle;
    std::uint32_t property_override_flags = 0;
    std::uint16_t leader_line_type = 1;
    Color leader_line_color = Color::by_block();
    std::optional<Handle> leader_line_type_handle;
    LineWeight leader_line_weight = LineWeight::by_layer();
    bool landing_enabled = true;
    bool dogleg_enabled = true;
    double dogleg_length = 0.36;
    std::optional<Handle> arrowhead_handle;
    double arrowhead_size = 0.18;
    std::uint16_t content_type = 2;
    std::optional<Handle> text_style_handle;
    std::uint16_t text_left_attachment = 2;
    std::uint16_t text_right_attachment = 2;
    std::uint16_t text_angle_type = 1;
    std::uint16_t text_alignment_type = 0;
    Color text_color = Color::by_block();
    bool text_box_enabled = false;
    std::optional<Handle> block_content_handle;
    Color block_content_color = Color::by_block();
    Vector3 block_content_scale{1, 1, 1};
    double block_content_rotation = 0;
    double scale_factor = 1.0;
    std::uint16_t block_content_connection = 0;
    bool annotation_scale_enabled = false;
    std::vector<MultiLeaderArrowheadOverride> arrowhead_overrides;
    std::vector<BlockAttribute> block_attributes;
    double attribute_width = 0.18;  // the entity's own attribute width, apart from each attribute's
    bool text_direction_negative = false;
    std::int16_t text_align_in_ipe = 0;
    std::uint16_t text_attachment_point = 2;
    std::uint16_t text_attachment_direction = 0;
    std::uint16_t text_bottom_attachment = 9, text_top_attachment = 9;
    bool extend_leader_to_text = false;
    // The empty braces apply the default member initialisers, so the result has no leader roots,
    // no handles set and both content flags false.
    static MultiLeader make() { return {}; }
    friend bool operator==(const MultiLeader&, const MultiLeader&) = default;
};

}  // namespace plotwerk
