#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;

using entity_walk::read_walked;

PointData read_point(DwgMergedReader& r) { return read_walked<PointData>(r); }

CircleData read_circle(DwgMergedReader& r) { return read_walked<CircleData>(r); }

ArcData read_arc(DwgMergedReader& r) { return read_walked<ArcData>(r); }

LineData read_line(DwgMergedReader& r, DwgVersion dwg) { return read_walked<LineData>(r, dwg); }

EllipseData read_ellipse(DwgMergedReader& r) { return read_walked<EllipseData>(r); }

RayData read_ray(DwgMergedReader& r) { return read_walked<RayData>(r); }

SolidData read_solid(DwgMergedReader& r) { return read_walked<SolidData>(r); }

Face3dData read_face3d(DwgMergedReader& r, DwgVersion dwg) { return read_walked<Face3dData>(r, dwg); }

ShapeData read_shape(DwgMergedReader& r) { return read_walked<ShapeData>(r); }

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

InsertData read_insert(DwgMergedReader& r, DwgVersion dwg) { return read_walked<InsertData>(r, dwg); }

MInsertData read_minsert(DwgMergedReader& r, DwgVersion dwg) { return read_walked<MInsertData>(r, dwg); }

}  // namespace plotwerk::io::dwg::object_reader::entities
