#pragma once
// The body of a MULTILEADER and its annotation context, which the
// multileader's object context data carries as well: one walk that both
// directions share (see entity_walk_io.hpp). The reader keeps an
// enumerated value only when it is one the format knows.

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

namespace multileader_detail {

// The fewest main-data bits of a root and of a line.
inline constexpr std::int64_t kMinRootBits = 22;
inline constexpr std::int64_t kMinLineBits = 6;

// A short that the reader maps through `known` (to the value it keeps for
// one it does not know); the writer writes the field as it stands.
template <typename Io, typename T, typename Known>
void known_short(Io& io, T& v, Known&& known) {
    auto s = static_cast<std::int16_t>(v);
    io.bs(s);
    if constexpr (Io::kReads) v = static_cast<T>(known(s));
}

inline std::int16_t attachment(std::int16_t v) {
    return static_cast<std::uint16_t>(v) > 10 ? 2 : v;
}

// A list of items that each take at least `bits` of the main data: its
// count is checked against the whole record, then against the main data.
template <typename Io, typename T, typename F>
void checked_list(Io& io, std::vector<T>& list, std::int64_t bits, F&& item) {
    auto n = support::saturating_cast<std::int32_t>(list.size());
    io.bl(n);
    std::int64_t count = n;
    if constexpr (Io::kReads) count = ent::detail::checked_items(io.r, n, bits);
    items(io, list, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), Until::AnyFailure, item);
}

template <typename Io>
void point_pairs(Io& io, std::vector<StartEndPointPair>& pairs) {
    counted(io, pairs, [&](StartEndPointPair& p) { points(io, p.start, p.end); });
}

}  // namespace multileader_detail

// Before R2010 a line's settings are the entity's (the reader gives the
// defaults here and the entity's own values after its body).
template <typename Io>
void walk(Io& io, LeaderLine& line) {
    using namespace multileader_detail;
    counted(io, line.points, [&](Vector3& p) { io.bd3(p); });
    // A line read with one stored break segment and no list writes that
    // segment as a list of one.
    std::vector<LeaderLineBreakInfo> single;
    std::vector<LeaderLineBreakInfo>* breaks = &line.break_info;
    if constexpr (!Io::kReads) {
        if (line.break_info.empty() && !line.segment_breaks.empty()) {
            single.push_back({line.segment_index, line.segment_breaks});
            breaks = &single;
        }
    }
    counted(io, *breaks, [&](LeaderLineBreakInfo& b) {
        io.bl(b.segment_index);
        point_pairs(io, b.breaks);
    });
    io.bl(line.line_index);
    if (io.version >= DwgVersion::AC24) {
        known_short(io, line.leader_type, [](std::int16_t t) { return t == 0 || t == 2 ? t : 1; });
        io.cmc(line.line_color);
        io.oh(line.line_type_handle, 5);
        std::int32_t weight = line.line_weight.to_dxf();
        io.bl(weight);
        if constexpr (Io::kReads) line.line_weight = ent::detail::line_weight_from_word(weight);
        io.bd(line.arrow_size);
        io.oh(line.arrow_symbol_handle, 5);
        io.bl(line.flags);
    } else if constexpr (Io::kReads) {
        line.leader_type = 1;
        line.line_color = Color::by_block();
        line.line_weight = LineWeight::by_block();
    }
}

template <typename Io>
void walk(Io& io, LeaderRoot& root) {
    using namespace multileader_detail;
    bits(io, root.has_last_leader_line_point, root.has_dogleg_vector);
    points(io, root.last_leader_line_point, root.dogleg_vector);
    point_pairs(io, root.breaks);
    io.bl(root.leader_index);
    io.bd(root.dogleg_length);
    checked_list(io, root.lines, kMinLineBits, [&](LeaderLine& line) { walk(io, line); });
    if (io.version >= DwgVersion::AC24)
        known_short(io, root.attachment_direction, [](std::int16_t v) { return v == 1 ? 1 : 0; });
}

// object_context: the record is a multileader object context, which may
// store at most two roots behind flag bits instead of a count (the writer
// keeps that form for a context read in it).
template <typename Io>
void walk(Io& io, MultiLeaderAnnotContext& c, bool object_context) {
    using namespace multileader_detail;
    std::int64_t roots = 0;
    bool compact = false;
    if constexpr (Io::kReads) {
        std::int32_t n = 0;
        io.bl(n);
        roots = ent::detail::checked_items(io.r, n, kMinRootBits);
        compact = roots == 0 && object_context && !io.r.has_error();
    } else {
        roots = static_cast<std::int64_t>(c.leader_roots.size());
        // In a context record a count of 0 announces the flag bits, so a
        // context without roots has only that form.
        compact = object_context && (roots == 0 || (c.root_variant_read && roots <= 2));
        std::int32_t n = compact ? 0 : support::saturating_cast<std::int32_t>(c.leader_roots.size());
        io.bl(n);
    }
    if (compact) {
        for (unsigned bit = 0; bit < 5; ++bit) {
            bool set = ((c.root_variant_mask >> bit) & 1u) != 0;
            io.b(set);
            if (set) c.root_variant_mask = static_cast<std::uint8_t>(c.root_variant_mask | 1u << bit);
        }
        bool two = roots == 2;
        bool one = roots == 1;
        bits(io, two, one);
        if constexpr (Io::kReads) {
            roots = two ? 2 : one ? 1 : 0;
            c.root_variant_read = true;
        }
    }
    items(io, c.leader_roots, static_cast<std::size_t>(roots), Until::AnyFailure,
          [&](LeaderRoot& root) { walk(io, root); });
    io.bd(c.overall_scale);
    io.bd3(c.content_base_point);
    doubles(io, c.text_height, c.arrowhead_size, c.landing_gap);
    known_short(io, c.left_attachment, attachment);
    known_short(io, c.right_attachment, attachment);
    known_short(io, c.text_align_type, [](std::int16_t v) { return v == 1 || v == 2 ? v : 0; });
    known_short(io, c.attachment_type, [](std::int16_t v) { return v == 1 ? 1 : 0; });
    io.b(c.has_text_contents);
    if (c.has_text_contents) {
        io.t(c.text_label);
        io.bd3(c.text_normal);
        io.oh(c.text_style_handle, 5);
        points(io, c.text_location, c.text_direction);
        doubles(io, c.text_rotation, c.boundary_width, c.boundary_height, c.line_spacing_factor);
        known_short(io, c.line_spacing_style, [](std::int16_t v) { return v == 2 ? 2 : 1; });
        io.cmc(c.text_color);
        known_short(io, c.text_alignment, [](std::int16_t v) { return v == 3 || v == 1 ? v : 2; });
        known_short(io, c.flow_direction, [](std::int16_t v) { return v == 3 || v == 5 ? v : 1; });
        io.cmc(c.background_color);
        io.bd(c.background_scale_factor);
        io.bl(c.background_transparency);
        bits(io, c.background_fill_enabled, c.background_mask_fill_on);
        io.bs(c.column_type);
        io.b(c.text_height_automatic);
        doubles(io, c.column_width, c.column_gutter);
        io.b(c.column_flow_reversed);
        counted(io, c.column_sizes, [&](double& s) { io.bd(s); });
        bits(io, c.word_break, c.text_extra_flag);
    } else {
        io.b(c.has_block_contents);
        if (c.has_block_contents) {
            io.oh(c.block_content_handle, 4);
            points(io, c.block_normal, c.block_location, c.block_scale);
            io.bd(c.block_rotation);
            io.cmc(c.block_color);
            for (double& v : c.block_transform) io.bd(v);
        }
    }
    points(io, c.base_point, c.base_direction, c.base_vertical);
    io.b(c.normal_reversed);
    if (io.version >= DwgVersion::AC24) {
        known_short(io, c.top_attachment, attachment);
        known_short(io, c.bottom_attachment, attachment);
    }
}

// Before R2010 the leader-line settings are the entity's alone, and the
// arrowhead overrides follow its content settings.
template <typename Io>
void walk(Io& io, ent::MultiLeaderData& d) {
    const bool r2010 = io.version >= DwgVersion::AC24;
    if (r2010) io.bs(d.class_version);
    walk(io, d.context, false);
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
        fields(io, a.text, a.index, a.width);
    });
    fields(io, d.text_direction_negative, d.in_place_editor_alignment, d.justification, d.scale_factor);
    if (r2010) shorts(io, d.attachment_direction, d.top_text_attachment_direction, d.bottom_text_attachment_direction);
    if (io.dxf >= DxfVersion::AC1027) io.b(d.extended_to_text);
}

}  // namespace plotwerk::io::dwg::entity_walk
