#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/leader.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_h;

LeaderData read_leader(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    const bool r14 = dwg == DwgVersion::AC12;
    LeaderData d;
    d.leading_flag = m.read_bit();
    d.annotation_type = m.read_bit_short();
    d.path_type = m.read_bit_short();
    const std::int64_t count = r.read_count();
    for (std::int64_t i = 0; i < count && more(r); ++i) d.vertices.push_back(m.read_3bit_double());
    d.origin = m.read_3bit_double();
    d.extrusion = m.read_3bit_double();
    d.x_direction = m.read_3bit_double();
    d.block_offset = m.read_3bit_double();
    if (dxf >= DxfVersion::AC1014) d.end_point_projection = m.read_3bit_double();
    if (r14) d.dimension_gap = m.read_bit_double();
    if (dxf <= DxfVersion::AC1021) {
        d.box_height = m.read_bit_double();
        d.box_width = m.read_bit_double();
    }
    d.hook_line_on_x_direction = m.read_bit();
    d.arrowhead_on = m.read_bit();
    if (r14) {
        d.arrowhead_type = m.read_bit_short();
        d.arrowhead_size = m.read_bit_double();
        d.r14_flag1 = m.read_bit();
        d.r14_flag2 = m.read_bit();
        d.leader_value = m.read_bit_short();
        d.by_block_color = m.read_bit_short();
    } else {
        d.leader_value = m.read_bit_short();
    }
    d.trailing_flag1 = m.read_bit();
    d.trailing_flag2 = m.read_bit();
    d.annotation = read_h(r);
    d.dimension_style = read_h(r);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
