#pragma once
// The bodies of LEADER, TOLERANCE and MLINE, one walk per kind that both
// directions share (see entity_walk_io.hpp).

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/leader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

// R13 and R14 keep a gap, an arrowhead and two more flags and words; the
// text box size goes from AC1024 on.
template <typename Io>
void walk(Io& io, ent::LeaderData& d) {
    const bool r14 = io.version <= DwgVersion::AC12;
    io.b(d.leading_flag);
    shorts(io, d.annotation_type, d.path_type);
    counted(io, d.vertices, [&](DwgPoint3& p) { io.bd3(p); });
    points(io, d.origin, d.extrusion, d.x_direction, d.block_offset);
    if (io.dxf >= DxfVersion::AC1014) io.bd3(d.end_point_projection);
    if (r14) io.bd(d.dimension_gap);
    if (io.dxf <= DxfVersion::AC1021) {
        doubles(io, d.box_height, d.box_width);
    }
    bits(io, d.hook_line_on_x_direction, d.arrowhead_on);
    if (r14) {
        io.bs(d.arrowhead_type);
        io.bd(d.arrowhead_size);
        bits(io, d.r14_flag1, d.r14_flag2);
        shorts(io, d.leader_value, d.by_block_color);
    } else {
        io.bs(d.leader_value);
    }
    bits(io, d.trailing_flag1, d.trailing_flag2);
    handles(io, 5, d.annotation, d.dimension_style);
}

// R13 and R14 lead with a word, the text height and the gap.
template <typename Io>
void walk(Io& io, ent::ToleranceData& d) {
    if (io.version <= DwgVersion::AC12) {
        io.bs(d.value);
        doubles(io, d.height, d.gap);
    }
    points(io, d.insertion_point, d.x_direction, d.extrusion);
    io.t(d.text);
    io.h(d.dimension_style, 5);
}

// A list of doubles after its BS count.
template <typename Io>
void short_list(Io& io, std::vector<double>& v) {
    auto n = static_cast<std::int16_t>(v.size());
    io.bs(n);
    const std::int64_t count = io.checked(n);
    for (std::int64_t k = 0; io.more(k, count); ++k) io.bd(item(io, v, k));
}

// Each vertex holds one entry per line of the style, each entry its
// segment and fill parameters.
template <typename Io>
void walk(Io& io, ent::MLineData& d) {
    io.bd(d.scale);
    io.rc(d.justification);
    points(io, d.base_point, d.extrusion);
    io.bs(d.open_closed);
    io.rc(d.lines_per_vertex);
    io.bs(d.vertex_count);
    const std::int64_t vertices = io.checked(d.vertex_count);
    for (std::int64_t i = 0; io.more(i, vertices); ++i) {
        ent::MLineVertexData& v = item(io, d.vertices, i);
        points(io, v.point, v.direction, v.miter_direction);
        for (unsigned line = 0; io.more(line, d.lines_per_vertex); ++line) {
            ent::MLineSegment& s = item(io, v.segments, line);
            short_list(io, s.parameters);
            short_list(io, s.area_fill_parameters);
        }
    }
    io.h(d.style, 5);
}

}  // namespace plotwerk::io::dwg::entity_walk
