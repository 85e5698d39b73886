#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_tv;

namespace {

HatchSplineEdge read_spline_edge(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    HatchSplineEdge e;
    e.degree = m.read_bit_long();
    e.rational = m.read_bit();
    e.periodic = m.read_bit();
    const std::int64_t knots = r.read_count();
    const std::int64_t points = r.read_count();
    for (std::int64_t i = 0; i < knots && more(r); ++i) e.knots.push_back(m.read_bit_double());
    for (std::int64_t i = 0; i < points && more(r); ++i) {
        HatchSplineControlPoint p;
        p.x = m.read_raw_double();
        p.y = m.read_raw_double();
        if (e.rational) p.weight = m.read_bit_double();
        e.control_points.push_back(p);
    }
    if (dwg >= DwgVersion::AC24) {
        const std::int64_t fits = r.read_count();
        if (fits >= 1) {
            for (std::int64_t i = 0; i < fits && more(r); ++i) e.fit_points.push_back(m.read_2raw_double());
            e.start_tangent = m.read_2raw_double();
            e.end_tangent = m.read_2raw_double();
        }
    }
    return e;
}

void read_polyline_vertices(DwgMergedReader& r, bool bulges, std::vector<HatchPolylineVertex>& out) {
    DwgBitReader& m = r.main();
    const std::int64_t count = r.read_count();
    for (std::int64_t i = 0; i < count && more(r); ++i) {
        const Point2 p = m.read_2raw_double();
        out.push_back({p[0], p[1], bulges ? m.read_bit_double() : 0.0});
    }
}

}  // namespace

HatchBoundaryPath read_hatch_boundary_path_contents(DwgMergedReader& r, DwgVersion dwg, std::uint32_t flags,
                                                    bool with_boundary_handle_count) {
    DwgBitReader& m = r.main();
    HatchBoundaryPath path;
    path.flags = flags;
    if (flags & 2) {
        const bool bulges = m.read_bit();
        path.closed = m.read_bit();
        read_polyline_vertices(r, bulges, path.polyline_vertices);
    } else {
        const std::int64_t edges = r.read_count();
        for (std::int64_t i = 0; i < edges && more(r); ++i) {
            switch (m.read_byte()) {
            case 1: {
                HatchLineEdge e;
                e.start = m.read_2raw_double();
                e.end = m.read_2raw_double();
                path.edges.emplace_back(e);
                break;
            }
            case 2: {
                HatchCircularArcEdge e;
                e.center = m.read_2raw_double();
                e.radius = m.read_bit_double();
                e.start_angle = m.read_bit_double();
                e.end_angle = m.read_bit_double();
                e.counter_clockwise = m.read_bit();
                path.edges.emplace_back(e);
                break;
            }
            case 3: {
                HatchEllipticArcEdge e;
                e.center = m.read_2raw_double();
                e.major_axis_end = m.read_2raw_double();
                e.minor_to_major_ratio = m.read_bit_double();
                e.start_angle = m.read_bit_double();
                e.end_angle = m.read_bit_double();
                e.counter_clockwise = m.read_bit();
                path.edges.emplace_back(e);
                break;
            }
            case 4: path.edges.emplace_back(read_spline_edge(r, dwg)); break;
            default: break;  // an unknown edge type carries nothing more
            }
        }
    }
    if (with_boundary_handle_count) path.boundary_handle_count = static_cast<std::uint32_t>(r.read_count());
    return path;
}

HatchBoundaryPath read_mpolygon_loop(DwgMergedReader& r, bool with_extra_bit) {
    DwgBitReader& m = r.main();
    HatchBoundaryPath path;
    (void)m.read_bit();
    if (with_extra_bit) (void)m.read_bit();
    const bool bulges = m.read_bit();
    read_polyline_vertices(r, bulges, path.polyline_vertices);
    auto& v = path.polyline_vertices;
    if (v.size() >= 2 && v.back().x == v.front().x && v.back().y == v.front().y) v.pop_back();
    path.flags = 2;
    path.closed = true;
    return path;
}

HatchData read_hatch_kind(DwgMergedReader& r, DwgVersion dwg, bool is_mpolygon) {
    DwgBitReader& m = r.main();
    HatchData d;
    d.is_mpolygon = is_mpolygon;
    if (is_mpolygon) d.mpolygon_version = m.read_bit_short();
    if (dwg >= DwgVersion::AC18) {
        d.is_gradient = m.read_bit_long() != 0;
        d.gradient_reserved = m.read_bit_long();
        d.gradient_angle = m.read_bit_double();
        d.gradient_shift = m.read_bit_double();
        d.single_color_gradient = m.read_bit_long() != 0;
        d.gradient_tint = m.read_bit_double();
        const std::int64_t colors = r.read_count();
        for (std::int64_t i = 0; i < colors && more(r); ++i) {
            HatchGradientColor c;
            c.value = m.read_bit_double();
            auto named = r.read_cm_color_with_names();
            c.color = named.color;
            c.color_name = std::move(named.name);
            c.book_name = std::move(named.book);
            d.gradient_colors.push_back(std::move(c));
        }
        d.gradient_name = read_tv(r);
    }
    d.elevation = m.read_bit_double();
    d.extrusion = m.read_3bit_double();
    d.pattern_name = read_tv(r);
    d.solid_fill = m.read_bit();
    if (!is_mpolygon) d.associative = m.read_bit();

    bool pixel_size_follows = false;
    const std::int64_t paths = r.read_count();
    for (std::int64_t i = 0; i < paths && more(r); ++i) {
        if (is_mpolygon) {
            d.paths.push_back(read_mpolygon_loop(r, false));
        } else {
            const auto flags = static_cast<std::uint32_t>(m.read_bit_long());
            if (flags & 4) pixel_size_follows = true;
            d.paths.push_back(read_hatch_boundary_path_contents(r, dwg, flags, true));
        }
    }
    if (!is_mpolygon) d.hatch_style = m.read_bit_short();
    d.pattern_type = m.read_bit_short();
    if (!d.solid_fill) {
        d.pattern_angle = m.read_bit_double();
        d.pattern_scale = m.read_bit_double();
        d.double_pattern = m.read_bit();
        const std::int16_t lines = m.read_bit_short();
        for (std::int16_t i = 0; i < lines && more(r); ++i) {
            HatchPatternLine line;
            line.angle = m.read_bit_double();
            line.base_point = m.read_2bit_double();
            line.offset = m.read_2bit_double();
            const std::int16_t dashes = m.read_bit_short();
            for (std::int16_t k = 0; k < dashes && more(r); ++k) line.dash_lengths.push_back(m.read_bit_double());
            d.pattern_lines.push_back(std::move(line));
        }
    }
    if (is_mpolygon) {
        d.fill_color = detail::read_cmc(r);
        d.x_direction = m.read_2raw_double();
        const std::int64_t loops = r.read_count();
        for (std::int64_t i = 0; i < loops && more(r); ++i) d.extra_loops.push_back(read_mpolygon_loop(r, true));
        return d;
    }
    if (pixel_size_follows) d.pixel_size = m.read_bit_double();
    const std::int64_t seeds = r.read_count();
    for (std::int64_t i = 0; i < seeds && more(r); ++i) d.seed_points.push_back(m.read_2raw_double());
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
