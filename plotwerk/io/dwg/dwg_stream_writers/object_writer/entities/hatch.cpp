// Hatches and MPOLYGONs: gradients, boundary paths and pattern lines.

#include <type_traits>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

const PolylineEdge* first_polyline_edge(const BoundaryPath& path) {
    return path.edges.empty() ? nullptr : std::get_if<PolylineEdge>(&path.edges.front());
}

bool has_bulges(const PolylineEdge& e) {
    for (const BulgeVertex& v : e.vertices)
        if (v.bulge != 0.0) return true;
    return false;
}

void write_bulge_vertices(DwgBitWriter& m, const PolylineEdge& e, bool bulges) {
    m.write_bit_long(static_cast<std::int32_t>(e.vertices.size()));
    for (const BulgeVertex& v : e.vertices) {
        m.write_2raw_double(v.x, v.y);
        if (bulges) m.write_bit_double(v.bulge);
    }
}

// The straight segments of a polyline edge, the closing one included.
std::vector<LineEdge> polyline_segments(const PolylineEdge& e) {
    std::vector<LineEdge> out;
    const std::size_t n = e.vertices.size();
    if (n < 2) return out;
    auto at = [&](std::size_t i) { return Vector2{e.vertices[i].x, e.vertices[i].y}; };
    for (std::size_t i = 0; i + 1 < n; ++i) out.push_back({at(i), at(i + 1)});
    if (e.closed) out.push_back({at(n - 1), at(0)});
    return out;
}

void write_gradient(DwgObjectWriter& w, const Hatch& h) {
    DwgBitWriter& m = w.merged.main();
    m.write_bit_long(h.gradient ? 1 : 0);
    m.write_bit_long(h.gradient_reserved);
    m.write_bit_double(h.gradient_angle);
    m.write_bit_double(h.gradient_shift);
    m.write_bit_long(h.single_color_gradient ? 1 : 0);
    m.write_bit_double(h.gradient_tint);
    m.write_bit_long(static_cast<std::int32_t>(h.gradient_colors.size()));
    for (const GradientColor& c : h.gradient_colors) {
        m.write_bit_double(c.value);
        w.merged.write_cm_color_with_names(c.color, std::nullopt, std::nullopt);
    }
    w.merged.text_stream().write_variable_text(h.gradient_name);
}

void write_pattern(DwgBitWriter& m, const Hatch& h) {
    m.write_bit_double(h.pattern_angle);
    m.write_bit_double(h.pattern_scale);
    m.write_bit(h.pattern_double);
    const std::size_t lines = bs_list_size(h.pattern.lines.size());
    m.write_bit_short(static_cast<std::int16_t>(lines));
    for (std::size_t i = 0; i < lines; ++i) {
        const HatchPatternLine& l = h.pattern.lines[i];
        m.write_bit_double(l.angle);
        m.write_2bit_double(l.base_point.x, l.base_point.y);
        m.write_2bit_double(l.offset.x, l.offset.y);
        const std::size_t dashes = bs_list_size(l.dash_lengths.size());
        m.write_bit_short(static_cast<std::int16_t>(dashes));
        for (std::size_t k = 0; k < dashes; ++k) m.write_bit_double(l.dash_lengths[k]);
    }
}

void write_spline_edge(DwgObjectWriter& w, const SplineEdge& s) {
    DwgBitWriter& m = w.merged.main();
    m.write_bit_long(s.degree);
    m.write_bit(s.rational);
    m.write_bit(s.periodic);
    m.write_bit_long(static_cast<std::int32_t>(s.knots.size()));
    m.write_bit_long(static_cast<std::int32_t>(s.control_points.size()));
    for (double k : s.knots) m.write_bit_double(k);
    for (const SplineControlPoint& c : s.control_points) {
        m.write_2raw_double(c.x, c.y);
        if (s.rational) m.write_bit_double(c.weight);
    }
    if (w.version < DwgVersion::AC24) return;
    m.write_bit_long(static_cast<std::int32_t>(s.fit_points.size()));
    if (s.fit_points.empty()) return;
    for (const Vector2& p : s.fit_points) m.write_2raw_double(p.x, p.y);
    m.write_2raw_double(s.start_tangent.x, s.start_tangent.y);
    m.write_2raw_double(s.end_tangent.x, s.end_tangent.y);
}

}  // namespace

std::vector<Handle> written_boundary_handles(const DwgObjectWriter& w, const BoundaryPath& path) {
    std::vector<Handle> out;
    for (Handle h : path.boundary_handles)
        if (w.is_writable_object(h)) out.push_back(h);
    return out;
}

void write_hatch_boundary_path_contents(DwgObjectWriter& w, const BoundaryPath& path, std::uint32_t flags,
                                        bool with_count) {
    DwgBitWriter& m = w.merged.main();
    if (flags & 2) {
        if (const PolylineEdge* e = first_polyline_edge(path)) {
            const bool bulges = has_bulges(*e);
            m.write_bit(bulges);
            m.write_bit(e->closed);
            write_bulge_vertices(m, *e, bulges);
        } else {
            m.write_bit(false);
            m.write_bit(false);
            m.write_bit_long(0);
        }
    } else {
        // A polyline edge has no edge type of its own here: it goes as one
        // line edge per segment, and the edge count covers them.
        std::size_t count = 0;
        for (const BoundaryEdge& e : path.edges)
            count += std::holds_alternative<PolylineEdge>(e)
                         ? polyline_segments(std::get<PolylineEdge>(e)).size()
                         : 1;
        m.write_bit_long(static_cast<std::int32_t>(count));
        auto line = [&](const LineEdge& l) {
            m.write_byte(1);
            m.write_2raw_double(l.start.x, l.start.y);
            m.write_2raw_double(l.end.x, l.end.y);
        };
        for (const BoundaryEdge& edge : path.edges) {
            std::visit(
                [&](const auto& e) {
                    using T = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<T, LineEdge>) {
                        line(e);
                    } else if constexpr (std::is_same_v<T, CircularArcEdge>) {
                        m.write_byte(2);
                        m.write_2raw_double(e.center.x, e.center.y);
                        m.write_bit_double(e.radius);
                        m.write_bit_double(e.start_angle);
                        m.write_bit_double(e.end_angle);
                        m.write_bit(e.counter_clockwise);
                    } else if constexpr (std::is_same_v<T, EllipticArcEdge>) {
                        m.write_byte(3);
                        m.write_2raw_double(e.center.x, e.center.y);
                        m.write_2raw_double(e.major_axis_end.x, e.major_axis_end.y);
                        m.write_bit_double(e.minor_to_major_ratio);
                        m.write_bit_double(e.start_angle);
                        m.write_bit_double(e.end_angle);
                        m.write_bit(e.counter_clockwise);
                    } else if constexpr (std::is_same_v<T, SplineEdge>) {
                        m.write_byte(4);
                        write_spline_edge(w, e);
                    } else {
                        for (const LineEdge& l : polyline_segments(e)) line(l);
                    }
                },
                edge);
        }
    }
    if (with_count) m.write_bit_long(static_cast<std::int32_t>(written_boundary_handles(w, path).size()));
}

void write_mpolygon_loops(DwgObjectWriter& w, const std::vector<BoundaryPath>& paths, int mode) {
    DwgBitWriter& m = w.merged.main();
    std::vector<const PolylineEdge*> loops;
    for (const BoundaryPath& p : paths)
        if (p.edges.size() == 1)
            if (const PolylineEdge* e = first_polyline_edge(p)) loops.push_back(e);
    m.write_bit_long(static_cast<std::int32_t>(loops.size()));
    for (const PolylineEdge* e : loops) {
        m.write_bit(false);
        if (mode == 1) m.write_bit(false);
        const bool bulges = has_bulges(*e);
        m.write_bit(bulges);
        write_bulge_vertices(m, *e, bulges);
    }
}

DxfResult<void> write_hatch(DwgObjectWriter& w, const Hatch& h) {
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& t = w.merged.text_stream();
    if (h.is_mpolygon) {
        w.write_common_entity_data(w.class_number_or("MPOLYGON", tc::kMPolygon),
                                   h.common);
        m.write_bit_short(1);
        if (w.version >= DwgVersion::AC18) write_gradient(w, h);
        m.write_bit_double(h.elevation);
        m.write_3bit_double(p3(h.normal));
        t.write_variable_text(h.pattern.name);
        m.write_bit(h.solid_fill);
        write_mpolygon_loops(w, h.boundary_paths, 0);
        m.write_bit_short(h.pattern_type);
        if (!h.solid_fill) write_pattern(m, h);
        w.merged.write_cm_color(h.fill_color);
        m.write_2raw_double(h.offset_vector.x, h.offset_vector.y);
        write_mpolygon_loops(w, h.secondary_loops, 1);
        return w.register_object(h.common.handle);
    }
    w.write_common_entity_data(tc::kHatch, h.common);
    if (w.version >= DwgVersion::AC18) write_gradient(w, h);
    m.write_bit_double(h.elevation);
    m.write_3bit_double(p3(h.normal));
    t.write_variable_text(h.pattern.name);
    m.write_bit(h.solid_fill);
    m.write_bit(h.associative);
    m.write_bit_long(static_cast<std::int32_t>(h.boundary_paths.size()));
    bool derived = false;
    for (const BoundaryPath& p : h.boundary_paths) {
        m.write_bit_long(static_cast<std::int32_t>(p.flags));
        write_hatch_boundary_path_contents(w, p, p.flags, true);
        derived = derived || (p.flags & 4) != 0;
    }
    m.write_bit_short(h.hatch_style);
    m.write_bit_short(h.pattern_type);
    if (!h.solid_fill) write_pattern(m, h);
    if (derived) m.write_bit_double(h.pixel_size);
    m.write_bit_long(static_cast<std::int32_t>(h.seed_points.size()));
    for (const Vector2& s : h.seed_points) m.write_2raw_double(s.x, s.y);
    for (const BoundaryPath& p : h.boundary_paths)
        for (Handle b : written_boundary_handles(w, p)) w.merged.handles().write_handle(4, b.value);
    return w.register_object(h.common.handle);
}

}  // namespace plotwerk::io::dwg
