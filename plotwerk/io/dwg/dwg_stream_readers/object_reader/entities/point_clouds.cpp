#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/point_clouds.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_h;
using detail::read_tv;

namespace {

PointCloudClip read_clip(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    PointCloudClip c;
    c.inverted = m.read_bit();
    c.clip_type = m.read_bit_short();
    const std::int64_t count = c.clip_type == 3 ? r.read_count() : 2;
    for (std::int64_t i = 0; i < count && more(r); ++i) c.vertices.push_back(m.read_2raw_double());
    if (c.clip_type == 1) {
        c.low_limit = m.read_bit_double();
        c.high_limit = m.read_bit_double();
    }
    return c;
}

PointCloudExCrop read_crop(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    PointCloudExCrop c;
    c.crop_type = m.read_byte();
    c.inside = m.read_bit();
    c.inverted = m.read_bit();
    c.plane = m.read_3bit_double();
    c.x_direction = m.read_3bit_double();
    c.y_direction = m.read_3bit_double();
    const std::int64_t count = r.read_count();
    for (std::int64_t i = 0; i < count && more(r); ++i) c.vertices.push_back(m.read_3bit_double());
    return c;
}

void read_texts(DwgMergedReader& r, std::vector<std::string>& out) {
    const std::int64_t count = r.read_count();
    for (std::int64_t i = 0; i < count && more(r); ++i) out.push_back(read_tv(r));
}

}  // namespace

PointCloudData read_point_cloud(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    PointCloudData d;
    d.class_version = m.read_bit_short();
    d.origin = m.read_3bit_double();
    d.saved_file_name = read_tv(r);
    read_texts(r, d.source_files);
    d.extents_min = m.read_3bit_double();
    d.extents_max = m.read_3bit_double();
    d.point_count = m.read_bit_long_long();
    d.ucs_name = read_tv(r);
    d.ucs_origin = m.read_3bit_double();
    d.ucs_x_axis = m.read_3bit_double();
    d.ucs_y_axis = m.read_3bit_double();
    d.ucs_z_axis = m.read_3bit_double();
    if (dxf >= DxfVersion::AC1027) return d;
    d.definition = read_h(r);
    d.reactor = read_h(r);
    d.show_intensity = m.read_bit();
    d.intensity_scheme = m.read_bit_short();
    d.intensity_min = m.read_bit_double();
    d.intensity_max = m.read_bit_double();
    d.intensity_low = m.read_bit_double();
    d.intensity_high = m.read_bit_double();
    d.show_clipping = m.read_bit();
    const std::int64_t clips = r.read_count();
    for (std::int64_t i = 0; i < clips && more(r); ++i) d.clips.push_back(read_clip(r));
    return d;
}

PointCloudExData read_point_cloud_ex(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    PointCloudExData d;
    d.class_version = m.read_bit_short();
    d.extents_min = m.read_3bit_double();
    d.extents_max = m.read_3bit_double();
    d.ucs_origin = m.read_3bit_double();
    d.ucs_x_axis = m.read_3bit_double();
    d.ucs_y_axis = m.read_3bit_double();
    d.ucs_z_axis = m.read_3bit_double();
    d.locked = m.read_bit();
    d.definition = read_h(r);
    d.reactor = read_h(r);
    d.name = read_tv(r);
    d.show_intensity = m.read_bit();
    d.show_cropping = m.read_bit();
    const std::int64_t crops = r.read_count();
    for (std::int64_t i = 0; i < crops && more(r); ++i) d.crops.push_back(read_crop(r));
    read_texts(r, d.scan_names);
    const std::int64_t values = r.read_count();
    for (std::int64_t i = 0; i < values && more(r); ++i) d.values.push_back(m.read_bit_long());
    PointCloudExDisplay& s = d.display;
    s.s1 = m.read_bit_short();
    for (auto& t : s.texts) t = read_tv(r);
    for (auto& v : s.doubles) v = m.read_bit_double();
    for (auto& v : s.longs) v = m.read_bit_long();
    for (auto& v : s.shorts) v = m.read_bit_short();
    for (auto& v : s.flags) v = m.read_bit();
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
