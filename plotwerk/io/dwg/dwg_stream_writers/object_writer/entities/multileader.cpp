// The MULTILEADER entity and the annotation context it shares with the
// multileader's object context data.

#include <algorithm>
#include <limits>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walk_multileader.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace ent = object_reader::entities;
namespace tc = type_code;

namespace {

DwgPoint3 p3(Vector3 v) { return {v.x, v.y, v.z}; }

std::int32_t count32(std::size_t n) {
    return static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t value_of(const std::optional<Handle>& h) { return h.value_or(Handle{}).value; }

}  // namespace

void DwgObjectWriter::write_point_pairs(const std::vector<StartEndPointPair>& pairs) {
    DwgBitWriter& m = merged.main();
    m.write_bit_long(count32(pairs.size()));
    for (const StartEndPointPair& p : pairs) {
        m.write_3bit_double(p3(p.start));
        m.write_3bit_double(p3(p.end));
    }
}

void DwgObjectWriter::write_leader_line(const LeaderLine& line) {
    DwgBitWriter& m = merged.main();
    DwgBitWriter& h = merged.handles();
    m.write_bit_long(count32(line.points.size()));
    for (const Vector3& p : line.points) m.write_3bit_double(p3(p));
    // A line read with one stored break segment and no list writes that
    // segment as a list of one.
    if (!line.break_info.empty()) {
        m.write_bit_long(count32(line.break_info.size()));
        for (const LeaderLineBreakInfo& b : line.break_info) {
            m.write_bit_long(b.segment_index);
            write_point_pairs(b.breaks);
        }
    } else if (!line.segment_breaks.empty()) {
        m.write_bit_long(1);
        m.write_bit_long(line.segment_index);
        write_point_pairs(line.segment_breaks);
    } else {
        m.write_bit_long(0);
    }
    m.write_bit_long(line.line_index);
    if (version >= DwgVersion::AC24) {
        m.write_bit_short(line.leader_type);
        merged.write_cm_color(line.line_color);
        h.write_handle(5, value_of(line.line_type_handle));
        m.write_bit_long(line.line_weight.to_dxf());
        m.write_bit_double(line.arrow_size);
        h.write_handle(5, value_of(line.arrow_symbol_handle));
        m.write_bit_long(line.flags);
    }
}

void DwgObjectWriter::write_multileader_annotation_context(const MultiLeaderAnnotContext& c, bool entity_form) {
    DwgBitWriter& m = merged.main();
    DwgBitWriter& t = merged.text_stream();
    DwgBitWriter& h = merged.handles();
    // The compact header of context data read in that form names at most
    // two roots; with more it cannot say how many follow, so the counted
    // header is written instead.
    const std::size_t roots = c.leader_roots.size();
    if (!entity_form && c.root_variant_read && roots <= 2) {
        m.write_bit_long(0);
        for (unsigned bit = 0; bit < 5; ++bit) m.write_bit((c.root_variant_mask >> bit) & 1u);
        m.write_bit(roots == 2);
        m.write_bit(roots == 1);
    } else {
        m.write_bit_long(count32(roots));
    }
    for (const LeaderRoot& root : c.leader_roots) {
        m.write_bit(root.has_last_leader_line_point);
        m.write_bit(root.has_dogleg_vector);
        m.write_3bit_double(p3(root.last_leader_line_point));
        m.write_3bit_double(p3(root.dogleg_vector));
        write_point_pairs(root.breaks);
        m.write_bit_long(root.leader_index);
        m.write_bit_double(root.dogleg_length);
        m.write_bit_long(count32(root.lines.size()));
        for (const LeaderLine& line : root.lines) write_leader_line(line);
        if (version >= DwgVersion::AC24) m.write_bit_short(root.attachment_direction);
    }
    m.write_bit_double(c.overall_scale);
    m.write_3bit_double(p3(c.content_base_point));
    m.write_bit_double(c.text_height);
    m.write_bit_double(c.arrowhead_size);
    m.write_bit_double(c.landing_gap);
    m.write_bit_short(static_cast<std::int16_t>(c.left_attachment));
    m.write_bit_short(static_cast<std::int16_t>(c.right_attachment));
    m.write_bit_short(static_cast<std::int16_t>(c.text_align_type));
    m.write_bit_short(static_cast<std::int16_t>(c.attachment_type));
    m.write_bit(c.has_text_contents);
    if (c.has_text_contents) {
        t.write_variable_text(c.text_label);
        m.write_3bit_double(p3(c.text_normal));
        h.write_handle(5, value_of(c.text_style_handle));
        m.write_3bit_double(p3(c.text_location));
        m.write_3bit_double(p3(c.text_direction));
        m.write_bit_double(c.text_rotation);
        m.write_bit_double(c.boundary_width);
        m.write_bit_double(c.boundary_height);
        m.write_bit_double(c.line_spacing_factor);
        m.write_bit_short(static_cast<std::int16_t>(c.line_spacing_style));
        merged.write_cm_color(c.text_color);
        m.write_bit_short(static_cast<std::int16_t>(c.text_alignment));
        m.write_bit_short(static_cast<std::int16_t>(c.flow_direction));
        merged.write_cm_color(c.background_color);
        m.write_bit_double(c.background_scale_factor);
        m.write_bit_long(c.background_transparency);
        m.write_bit(c.background_fill_enabled);
        m.write_bit(c.background_mask_fill_on);
        m.write_bit_short(static_cast<std::int16_t>(c.column_type));
        m.write_bit(c.text_height_automatic);
        m.write_bit_double(c.column_width);
        m.write_bit_double(c.column_gutter);
        m.write_bit(c.column_flow_reversed);
        m.write_bit_long(count32(c.column_sizes.size()));
        for (double s : c.column_sizes) m.write_bit_double(s);
        m.write_bit(c.word_break);
        m.write_bit(c.text_extra_flag);
    } else {
        m.write_bit(c.has_block_contents);
        if (c.has_block_contents) {
            h.write_handle(4, value_of(c.block_content_handle));
            m.write_3bit_double(p3(c.block_normal));
            m.write_3bit_double(p3(c.block_location));
            m.write_3bit_double(p3(c.block_scale));
            m.write_bit_double(c.block_rotation);
            merged.write_cm_color(c.block_color);
            for (double v : c.block_transform) m.write_bit_double(v);
        }
    }
    m.write_3bit_double(p3(c.base_point));
    m.write_3bit_double(p3(c.base_direction));
    m.write_3bit_double(p3(c.base_vertical));
    m.write_bit(c.normal_reversed);
    if (version >= DwgVersion::AC24) {
        m.write_bit_short(static_cast<std::int16_t>(c.top_attachment));
        m.write_bit_short(static_cast<std::int16_t>(c.bottom_attachment));
    }
}

void DwgObjectWriter::write_multileader(const MultiLeader& ml) {
    write_common_entity_data(class_number_or("MULTILEADER", tc::kMultiLeader), ml.common);
    ent::MultiLeaderData d;
    entity_kinds::multileader_pairs(ml, d, entity_kinds::ToRecord{});
    // Without a line type of its own the leader takes ByBlock.
    Handle line_type = ml.leader_line_type_handle.value_or(Handle{});
    if (line_type.is_null()) {
        const LineType* by_block = document->line_types.get("ByBlock");
        line_type = by_block ? by_block->handle : document->header.byblock_line_type;
    }
    d.leader_line_type = line_type;
    d.leader_line_weight = ml.leader_line_weight.to_dxf();
    // The model keeps an override's leader index; an override without an
    // arrowhead of its own is the default one.
    for (const MultiLeaderArrowheadOverride& o : ml.arrowhead_overrides)
        d.arrowhead_overrides.push_back({!o.arrowhead_handle.has_value(), o.arrowhead_handle});
    record_walk::Writing io{merged, version, dxf_version};
    entity_walk::walk(io, d, [&](record_walk::Writing&, const MultiLeaderAnnotContext&) {
        write_multileader_annotation_context(ml.context, true);
    });
}

}  // namespace plotwerk::io::dwg
