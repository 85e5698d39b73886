#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;

namespace {

// The kinds whose body is one walk shared with the writer.
template <typename D>
D walked(DwgMergedReader& r, DwgVersion dwg = {}) {
    D d;
    entity_walk::Reading io{r.main(), dwg};
    entity_walk::walk(io, d);
    return d;
}

}  // namespace

PointData read_point(DwgMergedReader& r) { return walked<PointData>(r); }

CircleData read_circle(DwgMergedReader& r) { return walked<CircleData>(r); }

ArcData read_arc(DwgMergedReader& r) { return walked<ArcData>(r); }

LineData read_line(DwgMergedReader& r, DwgVersion dwg) { return walked<LineData>(r, dwg); }

EllipseData read_ellipse(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    EllipseData d;
    d.center = m.read_3bit_double();
    d.major_axis = m.read_3bit_double();
    d.extrusion = m.read_3bit_double();
    d.axis_ratio = m.read_bit_double();
    d.start_parameter = m.read_bit_double();
    d.end_parameter = m.read_bit_double();
    return d;
}

SolidData read_solid(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    SolidData d;
    d.thickness = m.read_bit_thickness();
    d.elevation = m.read_bit_double();
    for (auto& c : d.corners) c = m.read_2raw_double();
    d.extrusion = m.read_bit_extrusion();
    return d;
}

Face3dData read_face3d(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    Face3dData d;
    if (dwg <= DwgVersion::AC12) {
        for (auto& c : d.corners) c = m.read_3bit_double();
        d.invisible_edges = static_cast<std::uint16_t>(m.read_bit_short());
        return d;
    }
    const bool has_no_flags = m.read_bit();
    const bool z_is_zero = m.read_bit();
    d.corners[0].x = m.read_raw_double();
    d.corners[0].y = m.read_raw_double();
    if (!z_is_zero) d.corners[0].z = m.read_raw_double();
    for (std::size_t i = 1; i < 4; ++i) {
        const DwgPoint3& prev = d.corners[i - 1];
        d.corners[i].x = m.read_bit_double_with_default(prev.x);
        d.corners[i].y = m.read_bit_double_with_default(prev.y);
        d.corners[i].z = m.read_bit_double_with_default(prev.z);
    }
    if (!has_no_flags) d.invisible_edges = static_cast<std::uint16_t>(m.read_bit_short());
    return d;
}

ShapeData read_shape(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    ShapeData d;
    d.insertion_point = m.read_3bit_double();
    d.scale = m.read_bit_double();
    d.rotation = m.read_bit_double();
    d.width_factor = m.read_bit_double();
    d.oblique_angle = m.read_bit_double();
    d.thickness = m.read_bit_double();
    d.shape_number = m.read_bit_short();
    d.extrusion = m.read_3bit_double();
    d.style = detail::read_h(r);
    return d;
}

SplineData read_spline(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    SplineData d;
    d.scenario = m.read_bit_long();
    if (dxf >= DxfVersion::AC1027) {
        d.spline_flags = m.read_bit_long();
        d.knot_parameter = m.read_bit_long();
        d.scenario = ((d.spline_flags & 8) && d.knot_parameter != 15) ? 2 : 1;
    }
    d.degree = m.read_bit_long();
    if (d.scenario == 1) {
        d.rational = m.read_bit();
        d.closed = m.read_bit();
        d.periodic = m.read_bit();
        d.knot_tolerance = m.read_bit_double();
        d.control_tolerance = m.read_bit_double();
        const std::int64_t knots = r.read_count();
        const std::int64_t points = r.read_count();
        const bool weighted = m.read_bit();
        for (std::int64_t i = 0; i < knots && more(r); ++i) d.knots.push_back(m.read_bit_double());
        for (std::int64_t i = 0; i < points && more(r); ++i) {
            d.control_points.push_back(m.read_3bit_double());
            if (weighted) d.weights.push_back(m.read_bit_double());
        }
        return d;
    }
    d.fit_tolerance = m.read_bit_double();
    d.start_tangent = m.read_3bit_double();
    d.end_tangent = m.read_3bit_double();
    const std::int64_t fits = r.read_count();
    for (std::int64_t i = 0; i < fits && more(r); ++i) d.fit_points.push_back(m.read_3bit_double());
    d.closed = (d.spline_flags & 4) != 0;
    return d;
}

InsertData read_insert(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    InsertData d;
    d.insertion_point = m.read_3bit_double();
    if (dwg <= DwgVersion::AC12) {
        d.scale_x = m.read_bit_double();
        d.scale_y = m.read_bit_double();
        d.scale_z = m.read_bit_double();
    } else {
        switch (m.read_2bits()) {
        case 0:
            d.scale_x = m.read_raw_double();
            d.scale_y = m.read_bit_double_with_default(d.scale_x);
            d.scale_z = m.read_bit_double_with_default(d.scale_x);
            break;
        case 1:
            d.scale_x = 1.0;
            d.scale_y = m.read_bit_double_with_default(1.0);
            d.scale_z = m.read_bit_double_with_default(1.0);
            break;
        case 2:
            d.scale_x = m.read_raw_double();
            d.scale_y = d.scale_z = d.scale_x;
            break;
        default: d.scale_x = d.scale_y = d.scale_z = 1.0; break;
        }
    }
    d.rotation = m.read_bit_double();
    d.extrusion = m.read_3bit_double();
    d.has_attributes = m.read_bit();
    if (dwg >= DwgVersion::AC18 && d.has_attributes) (void)m.read_bit_long();
    d.block_header = detail::read_h(r);
    return d;
}

MInsertData read_minsert(DwgMergedReader& r, DwgVersion dwg) {
    MInsertData d;
    d.insert = read_insert(r, dwg);
    DwgBitReader& m = r.main();
    d.column_count = m.read_bit_short();
    d.row_count = m.read_bit_short();
    d.column_spacing = m.read_bit_double();
    d.row_spacing = m.read_bit_double();
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
