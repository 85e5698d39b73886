#pragma once
// The body of a MULTILEADER around its annotation context, one walk that
// both directions share (see entity_walk_io.hpp). The context, which the
// multileader's object context data carries as well, each direction reads
// or writes by its own code (`context`).

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

// Before R2010 the leader-line settings are the entity's alone, and the
// arrowhead overrides follow its content settings.
template <typename Io, typename Context>
void walk(Io& io, ent::MultiLeaderData& d, Context&& context) {
    const bool r2010 = io.version >= DwgVersion::AC24;
    if (r2010) io.bs(d.class_version);
    context(io, d.context);
    io.oh(d.style, 5);
    io.bl(d.property_override_flags);
    io.bs(d.leader_line_type_value);
    io.cmc(d.leader_line_color);
    io.oh(d.leader_line_type, 5);
    io.bl(d.leader_line_weight);
    bits(io, d.landing_enabled, d.dogleg_enabled);
    io.bd(d.landing_distance);
    io.oh(d.arrowhead, 5);
    io.bd(d.arrowhead_size);
    io.bs(d.content_type);
    io.oh(d.text_style, 5);
    shorts(io, d.text_left_attachment, d.text_right_attachment, d.text_angle_type, d.text_alignment);
    io.cmc(d.text_color);
    io.b(d.text_frame_enabled);
    io.oh(d.block_content, 5);
    io.cmc(d.block_content_color);
    io.bd3(d.block_content_scale);
    io.bd(d.block_content_rotation);
    io.bs(d.block_connection_type);
    io.b(d.annotation_scale_enabled);
    if (!r2010) {
        if constexpr (Io::kReads) {
            // These files keep the leader-line settings only on the entity.
            const std::int16_t t = d.leader_line_type_value;
            for (LeaderRoot& root : d.context.leader_roots)
                for (LeaderLine& line : root.lines) {
                    line.leader_type = t == 0 || t == 2 ? t : 1;
                    line.line_color = d.leader_line_color;
                    line.line_type_handle = d.leader_line_type;
                    line.line_weight = ent::detail::line_weight_from_word(d.leader_line_weight);
                    line.arrow_symbol_handle = d.arrowhead;
                    line.arrow_size = d.arrowhead_size;
                }
        }
        counted(io, d.arrowhead_overrides, [&](ent::MultiLeaderArrowheadOverrideData& o) {
            io.b(o.is_default);
            io.oh(o.arrowhead, 5);
        });
    }
    counted(io, d.block_labels, [&](BlockAttribute& a) {
        io.oh(a.attribute_definition_handle, 5);
        io.t(a.text);
        io.bs(a.index);
        io.bd(a.width);
    });
    io.b(d.text_direction_negative);
    shorts(io, d.in_place_editor_alignment, d.justification);
    io.bd(d.scale_factor);
    if (r2010) shorts(io, d.attachment_direction, d.top_text_attachment_direction, d.bottom_text_attachment_direction);
    if (io.dxf >= DxfVersion::AC1027) io.b(d.extended_to_text);
}

}  // namespace plotwerk::io::dwg::entity_walk
