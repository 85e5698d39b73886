#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::read_h;
using detail::read_tv;

CommonDimensionData read_common_dimension_data(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    CommonDimensionData d;
    if (dwg >= DwgVersion::AC24) d.version = m.read_byte();
    d.extrusion = m.read_3bit_double();
    d.text_midpoint = m.read_2raw_double();
    d.elevation = m.read_bit_double();
    d.flags = m.read_byte();
    d.user_text = read_tv(r);
    d.text_rotation = m.read_bit_double();
    d.horizontal_direction = m.read_bit_double();
    d.insertion_scale = m.read_3bit_double();
    d.insertion_rotation = m.read_bit_double();
    if (dwg >= DwgVersion::AC15) {
        d.attachment_point = m.read_bit_short();
        d.line_spacing_style = m.read_bit_short();
        d.line_spacing_factor = m.read_bit_double();
        d.actual_measurement = m.read_bit_double();
    }
    if (dwg >= DwgVersion::AC21) {
        d.first_flag = m.read_bit();
        d.flip_arrow1 = m.read_bit();
        d.flip_arrow2 = m.read_bit();
    }
    d.clone_insertion_point = m.read_2raw_double();
    d.dimension_style = read_h(r);
    d.block = read_h(r);
    return d;
}

AlignedDimensionData read_dimension_aligned(DwgMergedReader& r, DwgVersion dwg) {
    AlignedDimensionData d;
    d.common = read_common_dimension_data(r, dwg);
    DwgBitReader& m = r.main();
    d.point13 = m.read_3bit_double();
    d.point14 = m.read_3bit_double();
    d.point10 = m.read_3bit_double();
    d.extension_line_rotation = m.read_bit_double();
    return d;
}

// An aligned dimension with its rotation.
LinearDimensionData read_dimension_linear(DwgMergedReader& r, DwgVersion dwg) {
    AlignedDimensionData a = read_dimension_aligned(r, dwg);
    LinearDimensionData d;
    d.common = std::move(a.common);
    d.point13 = a.point13;
    d.point14 = a.point14;
    d.point10 = a.point10;
    d.extension_line_rotation = a.extension_line_rotation;
    d.rotation = r.main().read_bit_double();
    return d;
}

OrdinateDimensionData read_dimension_ordinate(DwgMergedReader& r, DwgVersion dwg) {
    OrdinateDimensionData d;
    d.common = read_common_dimension_data(r, dwg);
    DwgBitReader& m = r.main();
    d.point10 = m.read_3bit_double();
    d.point13 = m.read_3bit_double();
    d.point14 = m.read_3bit_double();
    d.x_type = m.read_byte() == 1;
    return d;
}

RadialDimensionData read_dimension_radius(DwgMergedReader& r, DwgVersion dwg) {
    RadialDimensionData d;
    d.common = read_common_dimension_data(r, dwg);
    DwgBitReader& m = r.main();
    d.second_point = m.read_3bit_double();
    d.first_point = m.read_3bit_double();
    d.leader_length = m.read_bit_double();
    return d;
}

RadialDimensionData read_dimension_diameter(DwgMergedReader& r, DwgVersion dwg) { return read_dimension_radius(r, dwg); }

Angular3PtDimensionData read_dimension_angular_3pt(DwgMergedReader& r, DwgVersion dwg) {
    Angular3PtDimensionData d;
    d.common = read_common_dimension_data(r, dwg);
    DwgBitReader& m = r.main();
    d.point10 = m.read_3bit_double();
    d.point13 = m.read_3bit_double();
    d.point14 = m.read_3bit_double();
    d.point15 = m.read_3bit_double();
    return d;
}

Angular2LnDimensionData read_dimension_angular_2ln(DwgMergedReader& r, DwgVersion dwg) {
    Angular2LnDimensionData d;
    d.common = read_common_dimension_data(r, dwg);
    DwgBitReader& m = r.main();
    d.point16 = m.read_2raw_double();
    d.point13 = m.read_3bit_double();
    d.point14 = m.read_3bit_double();
    d.point15 = m.read_3bit_double();
    d.point10 = m.read_3bit_double();
    return d;
}

LargeRadialDimensionData read_dimension_large_radial(DwgMergedReader& r, DwgVersion dwg) {
    LargeRadialDimensionData d;
    d.common = read_common_dimension_data(r, dwg);
    DwgBitReader& m = r.main();
    d.first_point = m.read_3bit_double();
    d.second_point = m.read_3bit_double();
    d.jog_angle = m.read_bit_double();
    d.third_point = m.read_3bit_double();
    d.fourth_point = m.read_3bit_double();
    return d;
}

ArcDimensionData read_dimension_arc(DwgMergedReader& r, DwgVersion dwg) {
    ArcDimensionData d;
    d.common = read_common_dimension_data(r, dwg);
    DwgBitReader& m = r.main();
    d.point10 = m.read_3bit_double();
    d.point13 = m.read_3bit_double();
    d.point14 = m.read_3bit_double();
    d.point15 = m.read_3bit_double();
    d.partial = m.read_bit();
    d.arc_start = m.read_bit_double();
    d.arc_end = m.read_bit_double();
    d.has_leader = m.read_bit();
    d.leader_point1 = m.read_3bit_double();
    d.leader_point2 = m.read_3bit_double();
    return d;
}

ToleranceData read_tolerance(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    ToleranceData d;
    if (dwg <= DwgVersion::AC12) {
        d.value = m.read_bit_short();
        d.height = m.read_bit_double();
        d.gap = m.read_bit_double();
    }
    d.insertion_point = m.read_3bit_double();
    d.x_direction = m.read_3bit_double();
    d.extrusion = m.read_3bit_double();
    d.text = read_tv(r);
    d.dimension_style = read_h(r);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
