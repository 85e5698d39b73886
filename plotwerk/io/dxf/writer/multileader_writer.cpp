// The MULTILEADER body: the annotation context block with its leader roots
// and lines, then the entity-level properties.

#include "plotwerk/io/dxf/multileader_context_groups.hpp"
#include "plotwerk/io/dxf/writer/multileader_groups.hpp"
#include "plotwerk/io/dxf/writer/pair_collector.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// Keeps the 16 bits and only changes the sign reading, so 65535 goes out as -1 while values up to
// 32767 are unchanged.
std::int16_t u16(std::uint16_t v) noexcept { return static_cast<std::int16_t>(v); }

// For records whose group must stay in place: without a handle, a default Handle{} is written, so
// the run of groups keeps its shape.
DxfResult<void> handle_or_zero(StickyWriter& w, std::int32_t code, const std::optional<Handle>& h) {
    return w.write_handle(code, h.value_or(Handle{}));
}

// An empty optional leaves the group out, but a handle that is set and null is still written. The
// skipping path returns the writer's status, so an earlier failure is still reported.
DxfResult<void> handle_if_present(StickyWriter& w, std::int32_t code, const std::optional<Handle>& h) {
    if (!h) return w.status();
    return w.write_handle(code, *h);
}

// Breaks of a leader line go out as 11/12 pairs; those of a leader root use 12/13 instead, as 11
// holds the root's dogleg vector.
DxfResult<void> write_breaks(StickyWriter& w, std::span<const StartEndPointPair> breaks) {
    for (const StartEndPointPair& b : breaks) {
        w.write_point3d(11, b.start);
        w.write_point3d(12, b.end);
    }
    return w.status();
}

// A line can hold its breaks in two forms, and break_info wins: segment_index and segment_breaks
// are used only when it is empty. Two groups for segments 0 and 2 with one break each give 90=0,
// 11, 12, 90=2, 11, 12.
DxfResult<void> line_breaks(StickyWriter& w, const LeaderLine& line) {
    if (!line.break_info.empty()) {
        for (const LeaderLineBreakInfo& group : line.break_info) {
            w.write_i32(90, group.segment_index);
            write_breaks(w, group.breaks);
        }
        return w.status();
    }
    // Without breaks no 90 is written either, so the segment index alone never reaches the file.
    if (line.segment_breaks.empty()) return w.status();
    w.write_i32(90, line.segment_index);
    return write_breaks(w, line.segment_breaks);
}

// The context's groups of one part, in table order, as far as the version
// has them.
void write_context_part(StickyWriter& w, const MultiLeaderAnnotContext& c, multileader_context_groups::Part part,
                        DxfVersion version) {
    namespace mc = multileader_context_groups;
    using K = mc::Kind;
    using mc::value;
    // The whole table is scanned for each part, so the order of its rows is the order in the file.
    // A row whose since is later than the target version is passed over.
    for (const mc::Group& g : mc::kContext) {
        if (g.part != part || version < g.since) continue;
        // The type asked of value() has to suit the row's kind. There is no default, so a kind
        // without a case here would write nothing.
        switch (g.kind) {
        case K::Real: w.write_double(g.code, value<double>(c, g)); break;
        case K::Point: w.write_point3d(g.code, value<Vector3>(c, g)); break;
        case K::Attachment:
        case K::Choice:
        case K::Unsigned: w.write_i16(g.code, u16(value<std::uint16_t>(c, g))); break;
        case K::Flag: w.write_bool(g.code, value<bool>(c, g)); break;
        case K::Color: write_color_i32(w, g.code, value<Color>(c, g)); break;
        case K::Long: w.write_i32(g.code, value<std::int32_t>(c, g)); break;
        case K::Text: w.write_string(g.code, value<std::string>(c, g)); break;
        case K::Handle: handle_if_present(w, g.code, value<std::optional<Handle>>(c, g)); break;
        }
    }
}

}  // namespace

DxfResult<void> SectionWriter::write_mleader_line_breaks(const LeaderLine& line) { return line_breaks(w_, line); }

// Single groups come from the table, part by part; the lists of varying length (column sizes,
// block transform, leader roots) are written by hand between the parts. Moving a table row to
// another part therefore moves it across one of these lists.
DxfResult<void> write_multileader_context_block(StickyWriter& w, const MultiLeaderAnnotContext& c, DxfVersion version) {
    using Part = multileader_context_groups::Part;
    const auto at_least = [&](DxfVersion v) { return version >= v; };
    const auto part = [&](Part p) { write_context_part(w, c, p, version); };
    w.write_string(300, "CONTEXT_DATA{");
    part(Part::Head);
    if (c.has_text_contents) {
        part(Part::Text);
        for (double size : c.column_sizes) w.write_double(144, size);
        part(Part::TextEnd);
    }
    // Written with or without block contents; only the Block part and the transform depend on the
    // flag.
    part(Part::BlockFlag);
    if (c.has_block_contents) {
        part(Part::Block);
        for (double v : c.block_transform) w.write_double(47, v);
    }
    part(Part::Base);
    // Codes are reused by nesting level: 40 is the dogleg length in a root but the arrow size in a
    // line, and 10 is the root's last point but a line's vertex. Only the 302/303 and 304/305
    // brackets tell them apart, so each must be closed in its place.
    for (const LeaderRoot& root : c.leader_roots) {
        w.write_string(302, "LEADER{");
        // Both points follow even when their flags are false.
        w.write_bool(290, root.has_last_leader_line_point);
        w.write_bool(291, root.has_dogleg_vector);
        w.write_point3d(10, root.last_leader_line_point);
        w.write_point3d(11, root.dogleg_vector);
        w.write_i32(90, root.leader_index);
        for (const StartEndPointPair& b : root.breaks) {
            w.write_point3d(12, b.start);
            w.write_point3d(13, b.end);
        }
        w.write_double(40, root.dogleg_length);
        for (const LeaderLine& line : root.lines) {
            w.write_string(304, "LEADER_LINE{");
            // One 10 per vertex, with no count written before them.
            for (const Vector3& p : line.points) w.write_point3d(10, p);
            line_breaks(w, line);
            w.write_i32(91, line.line_index);
            w.write_i16(170, line.leader_type);
            write_color_i32(w, 92, line.line_color);
            handle_or_zero(w, 340, line.line_type_handle);
            w.write_i16(171, line.line_weight.to_dxf());
            w.write_double(40, line.arrow_size);
            handle_or_zero(w, 341, line.arrow_symbol_handle);
            w.write_i32(93, line.flags);
            w.write_string(305, "}");
        }
        if (at_least(DxfVersion::AC1024)) w.write_i16(271, root.attachment_direction);
        w.write_string(303, "}");
    }
    part(Part::Attachments);
    return w.write_string(301, "}");
}

DxfResult<void> SectionWriter::write_mleader_context_data(const MultiLeaderAnnotContext& c) {
    return write_multileader_context_block(w_, c, version_);
}

// Runs the same block writer into a collector instead of a file, so both routes give the same
// groups. They suit the version passed in, since the table and the 271 of each root depend on it.
PreservedPairs multileader_context_groups(const MultiLeaderAnnotContext& context, DxfVersion version) {
    PairCollector out;
    StickyWriter w(out);
    (void)write_multileader_context_block(w, context, version);
    // The explicit move is needed because a member of a local is not moved from on return by
    // itself.
    return std::move(out.pairs);
}

// The context block has to be closed before the properties start, because 340, 90, 170 and others
// come again here with another meaning.
DxfResult<void> SectionWriter::write_multileader_body(const MultiLeader& m, Handle owner) {
    StickyWriter& w = write_entity_head("MULTILEADER", m.common, owner, "AcDbMLeader");
    if (at_least(DxfVersion::AC1024)) w.write_i16(270, u16(m.class_version));
    write_mleader_context_data(m.context);
    handle_if_present(w, 340, m.style_handle);
    w.write_i32(90, static_cast<std::int32_t>(m.property_override_flags));
    w.write_i16(170, u16(m.leader_line_type));
    write_color_i32(w, 91, m.leader_line_color);
    // Without a line type of its own the leader takes ByBlock.
    Handle line_type = m.leader_line_type_handle && !m.leader_line_type_handle->is_null() ? *m.leader_line_type_handle
                                                                                           : by_block_line_type();
    // The ByBlock fallback can itself be null, and then 341 is left out.
    if (!line_type.is_null()) w.write_handle(341, line_type);
    w.write_i16(171, m.leader_line_weight.to_dxf());
    w.write_bool(290, m.landing_enabled);
    w.write_bool(291, m.dogleg_enabled);
    w.write_double(41, m.dogleg_length);
    // Unlike the style handles, a null arrowhead is left out just as an unset one is.
    if (m.arrowhead_handle && !m.arrowhead_handle->is_null()) w.write_handle(342, *m.arrowhead_handle);
    w.write_double(42, m.arrowhead_size);
    w.write_i16(172, u16(m.content_type));
    handle_if_present(w, 343, m.text_style_handle);
    w.write_i16(173, u16(m.text_left_attachment));
    w.write_i32(95, m.text_right_attachment);
    w.write_i16(174, u16(m.text_angle_type));
    w.write_i16(175, u16(m.text_alignment_type));
    write_color_i32(w, 92, m.text_color);
    w.write_bool(292, m.text_box_enabled);
    handle_if_present(w, 344, m.block_content_handle);
    write_color_i32(w, 93, m.block_content_color);
    w.write_point3d(10, m.block_content_scale);
    w.write_double(43, m.block_content_rotation);
    w.write_double(45, m.scale_factor);
    w.write_i16(176, u16(m.block_content_connection));
    w.write_bool(293, m.annotation_scale_enabled);
    // Each override is a 94/345 pair. If the first of two has no handle, its 345 still goes out
    // with a null one, so the second 94 does not follow the first directly.
    for (const MultiLeaderArrowheadOverride& o : m.arrowhead_overrides) {
        w.write_i32(94, o.leader_index);
        handle_or_zero(w, 345, o.arrowhead_handle);
    }
    // Four groups repeat per attribute; 302 carries its text here, not the opening of a leader.
    for (const BlockAttribute& a : m.block_attributes) {
        handle_or_zero(w, 330, a.attribute_definition_handle);
        w.write_i16(177, a.index);
        w.write_double(44, a.width);
        w.write_string(302, a.text);
    }
    w.write_bool(294, m.text_direction_negative);
    w.write_i16(178, m.text_align_in_ipe);
    w.write_i16(179, u16(m.text_attachment_point));
    // This 271 is the entity's own direction, separate from the one in each leader root.
    if (at_least(DxfVersion::AC1024)) {
        w.write_i16(271, u16(m.text_attachment_direction));
        w.write_i16(272, u16(m.text_bottom_attachment));
        w.write_i16(273, u16(m.text_top_attachment));
    }
    if (at_least(DxfVersion::AC1027)) w.write_bool(295, m.extend_leader_to_text);
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
