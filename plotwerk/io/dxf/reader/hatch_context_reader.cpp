/*
 * Rebuilds the hatch pattern lines and boundary loops of a context-data object from its collected
 * groups. Values are asked for by group code, and the same code means different things in
 * different places, so the order of the calls decides which value lands where.
 * class_dxf_hatch_scale_context drives the read; path splits a loop into a polyline or single
 * edges, and edge picks the shape.
 */
#include "plotwerk/io/dxf/reader/hatch_context_reader.hpp"

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

using class_kinds::Under;

// Degrees to radians, as the writer turns them back.
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Passed as the cap for the pattern-line count and for each line's dash count.
constexpr std::int64_t kLineCap = 10000;

SplineEdge spline_edge(const Under& u) {
    SplineEdge s;
    s.degree = u.i32(94);
    s.rational = u.flag(73);
    s.periodic = u.flag(74);
    // Both counts are taken before either list is read.
    const std::int64_t knots = u.count(95);
    const std::int64_t controls = u.count(96);
    u.entries(knots, 40, [&] { s.knots.push_back(u.real(40)); });
    u.entries(controls, 10, [&] {
        SplineControlPoint p;
        p.x = u.real(10);
        p.y = u.real(20);
        // Code 42 is asked for only in a rational spline; otherwise each control point weighs 1.0.
        p.weight = s.rational ? u.real(42) : 1.0;
        s.control_points.push_back(p);
    });
    const std::int64_t fits = u.count(97);
    u.entries(fits, 11, [&] { s.fit_points.push_back(u.point2(11)); });
    // Tangents come only with fit points.
    if (fits >= 1) {
        s.start_tangent = u.point2(12);
        s.end_tangent = u.point2(13);
    }
    return s;
}

// The groups both arc edges end with: the angles in degrees and the
// direction.
template <typename Arc>
Arc with_sweep(const Under& u, Arc e) {
    // 180 in the file becomes about 3.14159.
    e.start_angle = u.real(50) * kRadiansPerDegree;
    e.end_angle = u.real(51) * kRadiansPerDegree;
    e.counter_clockwise = u.flag(73);
    return e;
}

// Nothing for an edge of an unknown kind.
std::optional<BoundaryEdge> edge(const Under& u) {
    switch (u.i16(72)) {
    case 1: {
        LineEdge e;
        e.start = u.point2(10);
        e.end = u.point2(11);
        return e;
    }
    case 2: {
        CircularArcEdge e;
        e.center = u.point2(10);
        e.radius = u.real(40);
        return with_sweep(u, e);
    }
    case 3: {
        EllipticArcEdge e;
        e.center = u.point2(10);
        e.major_axis_end = u.point2(11);
        e.minor_to_major_ratio = u.real(40);
        return with_sweep(u, e);
    }
    case 4: return spline_edge(u);
    default: return std::nullopt;
    }
}

BoundaryPath path(const Under& u, std::int32_t flags) {
    BoundaryPath p;
    p.flags = static_cast<std::uint32_t>(flags);
    // Bit 2 selects the polyline form: flags 7 (4 + 2 + 1) has it, flags 5 (4 + 1) does not.
    if (flags & 2) {
        // A polyline loop is one polyline edge, even without vertices.
        PolylineEdge poly;
        // Here 72 tells whether vertices carry a bulge; in the edge form below it starts each edge
        // and names its kind.
        const bool has_bulge = u.flag(72);
        poly.closed = u.flag(73);
        u.entries(u.count(93), 10, [&] {
            BulgeVertex v;
            v.x = u.real(10);
            v.y = u.real(20);
            if (has_bulge) v.bulge = u.real(42);
            poly.vertices.push_back(v);
        });
        p.edges.emplace_back(std::move(poly));
        return p;
    }
    u.entries(u.count(93), 72, [&] {
        if (auto e = edge(u)) p.edges.push_back(std::move(*e));
    });
    return p;
}

}  // namespace

HatchScaleContext class_dxf_hatch_scale_context(ClassDxfFields& fields) {
    const Under u{fields, "AcDbHatchObjectContextData"};
    HatchScaleContext h;
    u.entries(u.count(78, kLineCap), 53, [&] {
        HatchPatternLine line;
        line.angle = u.real(53) * kRadiansPerDegree;
        line.base_point = {u.real(43), u.real(44)};
        line.offset = {u.real(45), u.real(46)};
        u.entries(u.count(79, kLineCap), 49, [&] { line.dash_lengths.push_back(u.real(49)); });
        h.pattern_lines.push_back(std::move(line));
    });
    // Taken before the loops, where 40 is also a radius, an axis ratio or a knot, and 10 a start,
    // centre or vertex.
    h.first_real = u.real(40);
    h.first_point = u.point(10);
    // The first 90 is the loop count, and each later one opens a loop with its flags: 2, 7, 5
    // means two loops with flags 7 and 5.
    u.entries(u.count(90), 90, [&] {
        HatchLoopContext loop;
        loop.flags = u.i32(90);
        loop.no_path = u.flag(290);
        // A loop marked by 290 is still kept with its flags, but no path groups are asked for.
        if (!loop.no_path) loop.path = path(u, loop.flags);
        h.loops.push_back(std::move(loop));
    });
    return h;
}

}  // namespace plotwerk::io::dxf::reader
