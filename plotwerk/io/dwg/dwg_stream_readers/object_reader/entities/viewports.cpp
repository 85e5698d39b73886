#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk_annotations.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_cmc;
using detail::read_h;
using detail::read_tv;

ViewportData read_viewport(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    ViewportData d;
    d.center = m.read_3bit_double();
    d.width = m.read_bit_double();
    d.height = m.read_bit_double();
    if (dwg <= DwgVersion::AC12) return d;

    d.view_target = m.read_3bit_double();
    d.view_direction = m.read_3bit_double();
    d.twist_angle = m.read_bit_double();
    d.view_height = m.read_bit_double();
    d.lens_length = m.read_bit_double();
    d.front_clip = m.read_bit_double();
    d.back_clip = m.read_bit_double();
    d.snap_angle = m.read_bit_double();
    d.view_center = m.read_2raw_double();
    d.snap_base = m.read_2raw_double();
    d.snap_spacing = m.read_2raw_double();
    d.grid_spacing = m.read_2raw_double();
    d.circle_zoom = m.read_bit_short();
    if (dwg >= DwgVersion::AC21) d.grid_major = m.read_bit_short();
    d.frozen_layer_count = m.read_bit_long();
    d.status_flags = m.read_bit_long();
    d.style_sheet = read_tv(r);
    d.render_mode = m.read_byte();
    d.ucs_at_origin = m.read_bit();
    d.ucs_per_viewport = m.read_bit();
    d.ucs_origin = m.read_3bit_double();
    d.ucs_x_axis = m.read_3bit_double();
    d.ucs_y_axis = m.read_3bit_double();
    d.ucs_elevation = m.read_bit_double();
    d.ucs_ortho_view_type = m.read_bit_short();
    if (dwg >= DwgVersion::AC18) d.shade_plot_mode = m.read_bit_short();
    if (dwg >= DwgVersion::AC21) {
        d.use_default_lights = m.read_bit();
        d.default_lighting_type = m.read_byte();
        d.brightness = m.read_bit_double();
        d.contrast = m.read_bit_double();
        d.ambient_color = read_cmc(r);
    } else {
        d.ambient_color = Color::by_block();
    }
    return d;
}

MLineData read_mline(DwgMergedReader& r) { return entity_walk::read_walked<MLineData>(r); }

LightData read_light(DwgMergedReader& r, bool photometric) {
    DwgBitReader& m = r.main();
    LightData d;
    d.photometric = photometric;
    d.class_version = m.read_bit_long();
    d.name = read_tv(r);
    d.light_type = m.read_bit_long();
    d.status = m.read_bit();
    d.color = read_cmc(r);
    d.plot_glyph = m.read_bit();
    d.intensity = m.read_bit_double();
    d.position = m.read_3bit_double();
    d.target = m.read_3bit_double();
    d.attenuation_type = m.read_bit_long();
    d.use_attenuation_limits = m.read_bit();
    d.attenuation_start = m.read_bit_double();
    d.attenuation_end = m.read_bit_double();
    d.hotspot_angle = m.read_bit_double();
    d.falloff_angle = m.read_bit_double();
    d.cast_shadows = m.read_bit();
    d.shadow_type = m.read_bit_long();
    d.shadow_map_size = m.read_bit_short();
    d.shadow_map_softness = m.read_byte();
    if (!photometric) return d;
    d.photometric_data_present = m.read_bit();
    if (!d.photometric_data_present) return d;
    d.has_web_file = m.read_bit();
    d.web_file = read_tv(r);
    LightPhotometricValues& p = d.photometric_values;
    p.s1 = m.read_bit_short();
    p.d1 = m.read_bit_double();
    p.d2 = m.read_bit_double();
    p.s2 = m.read_bit_short();
    p.d3 = m.read_bit_double();
    p.s3 = m.read_bit_short();
    p.web_rotation = m.read_3bit_double();
    p.s4 = m.read_bit_short();
    p.d4 = m.read_bit_double();
    p.d5 = m.read_bit_double();
    p.d6 = m.read_bit_double();
    p.s5 = m.read_bit_short();
    p.s6 = m.read_bit_short();
    p.s7 = m.read_bit_short();
    for (double& v : p.d7) v = m.read_bit_double();
    p.s8 = m.read_bit_short();
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
