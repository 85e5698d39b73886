#pragma once
// The main data of a VIEWPORT (its references follow in the handle stream
// and are read apart), and the body of a drawing view's border (the
// class-numbered DRAWINGVIEW entity, walked on the model's record itself),
// each one walk that both directions share (see entity_walk_io.hpp).

#include "plotwerk/entities/views.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

// R13 and R14 keep only the place and size here, the rest in the
// viewport's extended data.
template <typename Io>
void walk(Io& io, object_reader::entities::ViewportData& d) {
    io.bd3(d.center);
    io.bd(d.width);
    io.bd(d.height);
    if (io.version <= DwgVersion::AC12) return;
    io.bd3(d.view_target);
    io.bd3(d.view_direction);
    reals(io, d.twist_angle, d.view_height, d.lens_length, d.front_clip, d.back_clip, d.snap_angle);
    io.rd2(d.view_center);
    io.rd2(d.snap_base);
    io.rd2(d.snap_spacing);
    io.rd2(d.grid_spacing);
    io.bs(d.circle_zoom);
    if (io.version >= DwgVersion::AC21) io.bs(d.grid_major);
    io.bl(d.frozen_layer_count);
    io.bl(d.status_flags);
    io.tv(d.style_sheet);
    io.rc(d.render_mode);
    io.b(d.ucs_at_origin);
    io.b(d.ucs_per_viewport);
    points(io, d.ucs_origin, d.ucs_x_axis, d.ucs_y_axis);
    io.bd(d.ucs_elevation);
    io.bs(d.ucs_ortho_view_type);
    if (io.version >= DwgVersion::AC18) io.bs(d.shade_plot_mode);
    if (io.version >= DwgVersion::AC21) {
        io.b(d.use_default_lights);
        io.rc(d.default_lighting_type);
        io.bd(d.brightness);
        io.bd(d.contrast);
        io.cmc(d.ambient_color);
    } else {
        d.ambient_color = Color::by_block();
    }
}

template <typename Io>
void walk(Io& io, ViewBorder& v) {
    io.h(4, v.soft_reference);
    io.h(5, v.hard_reference);
    io.bs(v.flags);
    io.rd(v.first_corner.x);
    io.rd(v.first_corner.y);
    io.rd(v.second_corner.x);
    io.rd(v.second_corner.y);
    for (double& x : v.values) io.rd(x);
}

}  // namespace plotwerk::io::dwg::entity_walk
