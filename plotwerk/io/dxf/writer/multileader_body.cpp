// The MULTILEADER body: the annotation context block with its leader roots
// and lines, then the entity-level properties.

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/try.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// Keeps the 16 bits and changes only the sign they are read with: 3 stays 3, while 40000 is
// written as -25536.
std::int16_t u16(std::uint16_t v) noexcept { return static_cast<std::int16_t>(v); }

// The group is written even without a handle, as 0, so that repeated entries such as leader lines
// and block attributes keep the same set of groups.
DxfResult<void> handle_or_zero(DxfStreamWriter& w, std::int32_t code, const std::optional<Handle>& h) {
    return w.write_handle(code, h.value_or(Handle{}));
}

// Only an empty optional leaves the group out; a handle that is present but null is still written.
DxfResult<void> handle_if_present(DxfStreamWriter& w, std::int32_t code, const std::optional<Handle>& h) {
    if (!h) return {};
    return w.write_handle(code, *h);
}

DxfResult<void> write_breaks(DxfStreamWriter& w, std::span<const StartEndPointPair> breaks) {
    for (const StartEndPointPair& b : breaks) {
        TRY(w.write_point3d(11, b.start));
        TRY(w.write_point3d(12, b.end));
    }
    return {};
}

}  // namespace

// A line holds its breaks either as groups, one per segment, or as a single segment index with one
// list. The groups win when there are some: groups for segments 0 and 2 give 90 = 0 with its 11
// and 12 pairs, then 90 = 2 with its own.
DxfResult<void> SectionWriter::write_mleader_line_breaks(const LeaderLine& line) {
    DxfStreamWriter& w = w_;
    if (!line.break_info.empty()) {
        for (const LeaderLineBreakInfo& group : line.break_info) {
            TRY(w.write_i32(90, group.segment_index));
            TRY(write_breaks(w, group.breaks));
        }
        return {};
    }
    // A line without breaks gets no 90 at all, so its segment index is not written.
    if (line.segment_breaks.empty()) return {};
    TRY(w.write_i32(90, line.segment_index));
    return write_breaks(w, line.segment_breaks);
}

// Writes three nested levels, each opened and closed by text groups: 300 and 301 around the
// context, 302 and 303 around a leader root, 304 and 305 around a leader line. Codes are reused
// between levels, 290 being the text flag in the context and the last-point flag in a root, so a
// group moved across a bracket changes its meaning.
DxfResult<void> SectionWriter::write_mleader_context_data(const MultiLeaderAnnotContext& c) {
    DxfStreamWriter& w = w_;
    TRY(w.write_string(300, "CONTEXT_DATA{"));
    TRY(w.write_double(40, c.overall_scale));
    TRY(w.write_point3d(10, c.content_base_point));
    TRY(w.write_double(41, c.text_height));
    TRY(w.write_double(140, c.arrowhead_size));
    TRY(w.write_double(145, c.landing_gap));
    TRY(w.write_i16(174, u16(c.left_attachment)));
    TRY(w.write_i16(175, u16(c.right_attachment)));
    TRY(w.write_i16(176, u16(c.text_align_type)));
    TRY(w.write_i16(177, u16(c.attachment_type)));
    // The flag is written in both cases, and the text groups follow only when it is true. The same
    // holds for 296 and the block groups below.
    TRY(w.write_bool(290, c.has_text_contents));
    if (c.has_text_contents) {
        TRY(w.write_string(304, c.text_label));
        TRY(w.write_point3d(11, c.text_normal));
        TRY(handle_if_present(w, 340, c.text_style_handle));
        TRY(w.write_point3d(12, c.text_location));
        TRY(w.write_point3d(13, c.text_direction));
        TRY(w.write_double(42, c.text_rotation));
        TRY(w.write_double(43, c.boundary_width));
        TRY(w.write_double(44, c.boundary_height));
        TRY(w.write_double(45, c.line_spacing_factor));
        TRY(w.write_i16(170, u16(c.line_spacing_style)));
        // Colours in this entity go out as whole 32-bit values through write_color_i32, not as
        // 16-bit colour numbers, so no 421 has to follow a true colour.
        TRY(write_color_i32(w, 90, c.text_color));
        TRY(w.write_i16(171, u16(c.text_alignment)));
        TRY(w.write_i16(172, u16(c.flow_direction)));
        TRY(write_color_i32(w, 91, c.background_color));
        TRY(w.write_double(141, c.background_scale_factor));
        TRY(w.write_i32(92, c.background_transparency));
        TRY(w.write_bool(291, c.background_fill_enabled));
        TRY(w.write_bool(292, c.background_mask_fill_on));
        TRY(w.write_i16(173, u16(c.column_type)));
        TRY(w.write_bool(293, c.text_height_automatic));
        TRY(w.write_double(142, c.column_width));
        TRY(w.write_double(143, c.column_gutter));
        TRY(w.write_bool(294, c.column_flow_reversed));
        // One group 144 per column with no count before it; an empty list writes nothing.
        for (double size : c.column_sizes) TRY(w.write_double(144, size));
        if (at_least(DxfVersion::AC1027)) TRY(w.write_bool(295, c.word_break));
    }
    TRY(w.write_bool(296, c.has_block_contents));
    if (c.has_block_contents) {
        TRY(handle_if_present(w, 341, c.block_content_handle));
        TRY(w.write_point3d(14, c.block_normal));
        TRY(w.write_point3d(15, c.block_location));
        TRY(w.write_point3d(16, c.block_scale));
        TRY(w.write_double(46, c.block_rotation));
        TRY(write_color_i32(w, 93, c.block_color));
        // The elements share code 47, so their stored order is all that places them in the matrix.
        for (double v : c.block_transform) TRY(w.write_double(47, v));
    }
    TRY(w.write_point3d(110, c.base_point));
    TRY(w.write_point3d(111, c.base_direction));
    TRY(w.write_point3d(112, c.base_vertical));
    TRY(w.write_bool(297, c.normal_reversed));
    for (const LeaderRoot& root : c.leader_roots) {
        TRY(w.write_string(302, "LEADER{"));
        TRY(w.write_bool(290, root.has_last_leader_line_point));
        TRY(w.write_bool(291, root.has_dogleg_vector));
        TRY(w.write_point3d(10, root.last_leader_line_point));
        TRY(w.write_point3d(11, root.dogleg_vector));
        TRY(w.write_i32(90, root.leader_index));
        // A root's breaks use 12 and 13, not the 11 and 12 of write_breaks, because 11 already
        // holds the dogleg vector at this level.
        for (const StartEndPointPair& b : root.breaks) {
            TRY(w.write_point3d(12, b.start));
            TRY(w.write_point3d(13, b.end));
        }
        TRY(w.write_double(40, root.dogleg_length));
        for (const LeaderLine& line : root.lines) {
            TRY(w.write_string(304, "LEADER_LINE{"));
            // The vertices come first, as a run of 10 groups without a count, and the breaks that
            // refer to their segments follow.
            for (const Vector3& p : line.points) TRY(w.write_point3d(10, p));
            TRY(write_mleader_line_breaks(line));
            TRY(w.write_i32(91, line.line_index));
            TRY(w.write_i16(170, line.leader_type));
            TRY(write_color_i32(w, 92, line.line_color));
            // Line type and arrow symbol are written as 0 when the line has none, unlike the
            // optional handles of the context, which are left out.
            TRY(handle_or_zero(w, 340, line.line_type_handle));
            TRY(w.write_i16(171, line.line_weight.to_dxf()));
            TRY(w.write_double(40, line.arrow_size));
            TRY(handle_or_zero(w, 341, line.arrow_symbol_handle));
            TRY(w.write_i32(93, line.flags));
            TRY(w.write_string(305, "}"));
        }
        if (at_least(DxfVersion::AC1024)) TRY(w.write_i16(271, root.attachment_direction));
        TRY(w.write_string(303, "}"));
    }
    // These two belong to the context, so they come after the last root has closed but before the
    // closing 301. Older versions than AC1024 get neither them nor the 271 of each root.
    if (at_least(DxfVersion::AC1024)) {
        TRY(w.write_i16(272, u16(c.bottom_attachment)));
        TRY(w.write_i16(273, u16(c.top_attachment)));
    }
    return w.write_string(301, "}");
}

// The context block goes between the class version and the entity's own properties. Many codes
// return after it with another meaning: 170 is the line spacing style inside the context and the
// leader line type here.
DxfResult<void> SectionWriter::write_multileader_body(const MultiLeader& m, Handle owner) {
    DxfStreamWriter& w = w_;
    TRY(w.write_string(0, "MULTILEADER"));
    TRY(write_common_entity_data(m.common, owner));
    TRY(w.write_string(100, "AcDbMLeader"));
    if (at_least(DxfVersion::AC1024)) TRY(w.write_i16(270, u16(m.class_version)));
    TRY(write_mleader_context_data(m.context));
    TRY(handle_if_present(w, 340, m.style_handle));
    TRY(w.write_i32(90, static_cast<std::int32_t>(m.property_override_flags)));
    TRY(w.write_i16(170, u16(m.leader_line_type)));
    TRY(write_color_i32(w, 91, m.leader_line_color));
    // Without a line type of its own the leader takes ByBlock.
    Handle line_type = m.leader_line_type_handle && !m.leader_line_type_handle->is_null() ? *m.leader_line_type_handle
                                                                                           : by_block_line_type();
    // If the ByBlock line type turns out null as well, 341 is left out instead of being written as
    // 0.
    if (!line_type.is_null()) TRY(w.write_handle(341, line_type));
    TRY(w.write_i16(171, m.leader_line_weight.to_dxf()));
    TRY(w.write_bool(290, m.landing_enabled));
    TRY(w.write_bool(291, m.dogleg_enabled));
    TRY(w.write_double(41, m.dogleg_length));
    // Stricter than handle_if_present: a null arrowhead is left out too, not just an absent one.
    if (m.arrowhead_handle && !m.arrowhead_handle->is_null()) TRY(w.write_handle(342, *m.arrowhead_handle));
    TRY(w.write_double(42, m.arrowhead_size));
    TRY(w.write_i16(172, u16(m.content_type)));
    TRY(handle_if_present(w, 343, m.text_style_handle));
    TRY(w.write_i16(173, u16(m.text_left_attachment)));
    // The right attachment is a 32-bit group 95, while the left one above is a 16-bit 173, so it
    // does not pass through u16.
    TRY(w.write_i32(95, m.text_right_attachment));
    TRY(w.write_i16(174, u16(m.text_angle_type)));
    TRY(w.write_i16(175, u16(m.text_alignment_type)));
    TRY(write_color_i32(w, 92, m.text_color));
    TRY(w.write_bool(292, m.text_box_enabled));
    TRY(handle_if_present(w, 344, m.block_content_handle));
    TRY(write_color_i32(w, 93, m.block_content_color));
    TRY(w.write_point3d(10, m.block_content_scale));
    TRY(w.write_double(43, m.block_content_rotation));
    TRY(w.write_double(45, m.scale_factor));
    TRY(w.write_i16(176, u16(m.block_content_connection)));
    TRY(w.write_bool(293, m.annotation_scale_enabled));
    // Each override is a pair, the leader index and then its arrowhead. A missing arrowhead is
    // written as 0 so that the pair stays whole.
    for (const MultiLeaderArrowheadOverride& o : m.arrowhead_overrides) {
        TRY(w.write_i32(94, o.leader_index));
        TRY(handle_or_zero(w, 345, o.arrowhead_handle));
    }
    // Four groups per attribute, in fixed order and without a count. The 302 here is the
    // attribute's text; inside the context the same code opens a leader root, so these must stay
    // after the context has closed.
    for (const BlockAttribute& a : m.block_attributes) {
        TRY(handle_or_zero(w, 330, a.attribute_definition_handle));
        TRY(w.write_i16(177, a.index));
        TRY(w.write_double(44, a.width));
        TRY(w.write_string(302, a.text));
    }
    TRY(w.write_bool(294, m.text_direction_negative));
    TRY(w.write_i16(178, m.text_align_in_ipe));
    TRY(w.write_i16(179, u16(m.text_attachment_point)));
    // Codes 271 to 273 also occur within the context, under the same version test; these are the
    // entity's own values and are taken from m, not from m.context.
    if (at_least(DxfVersion::AC1024)) {
        TRY(w.write_i16(271, u16(m.text_attachment_direction)));
        TRY(w.write_i16(272, u16(m.text_bottom_attachment)));
        TRY(w.write_i16(273, u16(m.text_top_attachment)));
    }
    // In the context 295 is the word break flag, likewise from AC1027 on; here it tells whether
    // the leader extends to the text.
    if (at_least(DxfVersion::AC1027)) TRY(w.write_bool(295, m.extend_leader_to_text));
    return {};
}

}  // namespace plotwerk::io::dxf::writer
