#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk_annotations.hpp"
#include "plotwerk/io/dwg/entity_walk_views.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_cmc;
using detail::read_h;
using detail::read_tv;

ViewportData read_viewport(DwgMergedReader& r, DwgVersion dwg) {
    return entity_walk::read_walked<ViewportData>(r, dwg);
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
