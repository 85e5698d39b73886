#pragma once
// The main data of a VIEWPORT (its references follow in the handle stream
// and are read apart), the body of a LIGHT, and the body of a drawing
// view's border (the class-numbered DRAWINGVIEW entity, walked on the
// model's record itself), each one walk that both directions share (see
// entity_walk_io.hpp).

#include "plotwerk/entities/views.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

// R13 and R14 keep only the place and size here, the rest in the
// viewport's extended data.
template <typename Io>
void walk(Io& io, object_reader::entities::ViewportData& d) {
    io.bd3(d.center);
    doubles(io, d.width, d.height);
    if (io.version <= DwgVersion::AC12) return;
    points(io, d.view_target, d.view_direction);
    doubles(io, d.twist_angle, d.view_height, d.lens_length, d.front_clip, d.back_clip, d.snap_angle);
    io.rd2(d.view_center);
    io.rd2(d.snap_base);
    io.rd2(d.snap_spacing);
    io.rd2(d.grid_spacing);
    io.bs(d.circle_zoom);
    if (io.version >= DwgVersion::AC21) io.bs(d.grid_major);
    io.bl(d.frozen_layer_count);
    io.bl(d.status_flags);
    io.t(d.style_sheet);
    io.rc(d.render_mode);
    bits(io, d.ucs_at_origin, d.ucs_per_viewport);
    points(io, d.ucs_origin, d.ucs_x_axis, d.ucs_y_axis);
    io.bd(d.ucs_elevation);
    io.bs(d.ucs_ortho_view_type);
    if (io.version >= DwgVersion::AC18) io.bs(d.shade_plot_mode);
    if (io.version >= DwgVersion::AC21) {
        default_lighting(io, d);
        io.true_color(d.ambient_color);
    } else {
        d.ambient_color = Color::by_block();
    }
}

// The photometric part comes only with `photometric` set: from the
// drawing's lighting units when reading, from the light's own values when
// writing.
template <typename Io>
void walk(Io& io, object_reader::entities::LightData& d) {
    fields(io, d.class_version, d.name, d.light_type, d.status);
    io.cmc(d.color);
    fields(io, d.plot_glyph, d.intensity, d.position, d.target, d.attenuation_type, d.use_attenuation_limits,
           d.attenuation_start, d.attenuation_end, d.hotspot_angle, d.falloff_angle, d.cast_shadows, d.shadow_type,
           d.shadow_map_size, d.shadow_map_softness);
    if (!d.photometric) return;
    io.b(d.photometric_data_present);
    if (!d.photometric_data_present) return;
    io.b(d.has_web_file);
    std::string web = d.web_file.value_or(std::string());
    io.t(web);
    d.web_file = std::move(web);
    auto& p = d.photometric_values;
    fields(io, p.s1, p.d1, p.d2, p.s2, p.d3, p.s3, p.web_rotation, p.s4, p.d4, p.d5, p.d6, p.s5, p.s6, p.s7);
    for (double& v : p.d7) io.bd(v);
    io.bs(p.s8);
}

template <typename Io>
void walk(Io& io, ViewBorder& v) {
    io.h(v.soft_reference, 4);
    io.h(v.hard_reference, 5);
    io.bs(v.flags);
    io.rd(v.first_corner.x);
    io.rd(v.first_corner.y);
    io.rd(v.second_corner.x);
    io.rd(v.second_corner.y);
    for (double& x : v.values) io.rd(x);
}

}  // namespace plotwerk::io::dwg::entity_walk
