// Splines, helices, lights and multilines.

#include <algorithm>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;

namespace {

// The line entries of a multiline vertex: as many as either parameter list
// has.
std::size_t line_entries(const MLineVertex& v) {
    return std::max(v.segment_parameters.size(), v.fill_parameters.size());
}

// The style of the multilines that name none, looked for once a writer.
std::optional<Handle> standard_mline_style(DwgObjectWriter& w) {
    if (!w.standard_mline_style) {
        w.standard_mline_style.emplace();
        for (const auto& [h, o] : w.document->objects)
            if (const MLineStyle* s = o.get_if<MLineStyle>(); s && s->name == "Standard") {
                *w.standard_mline_style = h;
                break;
            }
    }
    return *w.standard_mline_style;
}

// The k-th entry of a vertex's parameter lists, cut to what a BS counts
// (said as `what` of the line and vertex); none past the list.
std::vector<double> parameters(DwgObjectWriter& w, const std::vector<std::vector<double>>& lists, std::size_t k,
                               std::string_view what, std::size_t vertex) {
    if (k >= lists.size()) return {};
    const std::vector<double>& v = lists[k];
    const std::size_t kept = bs_list_size(v.size());
    if (kept < v.size())
        w.note_list_cut(fmt::format("{} of line {} of vertex {}", what, k + 1, vertex + 1), v.size(), kept);
    return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(kept)};
}

}  // namespace

namespace {

ent::SplineData spline_data(const Spline& s, DxfVersion version) {
    ent::SplineData d;
    const bool r2013 = version >= DxfVersion::AC1027;
    const bool fit = !s.fit_points.empty() && !(r2013 && s.knot_parameterization == 15);
    d.scenario = fit ? 2 : 1;
    if (r2013) {
        const auto stored = static_cast<std::uint32_t>(s.dwg_spline_flags);
        const std::uint32_t extra = s.flags.dwg_closed ? 2u : 0u;
        std::uint32_t flags = 0;
        if (fit) {
            const std::uint32_t base = (stored & ~2u) | extra;
            flags = s.flags.closed ? (base | 13u) : ((base & ~12u) | 9u);
        } else {
            flags = (stored & ~10u) | extra;
        }
        d.spline_flags = static_cast<std::int32_t>(flags);
        d.knot_parameter = s.knot_parameterization;
    }
    d.degree = s.degree;
    if (fit) {
        d.fit_tolerance = s.fit_tolerance;
        d.start_tangent = p3(s.start_tangent);
        d.end_tangent = p3(s.end_tangent);
        for (const Vector3& p : s.fit_points) d.fit_points.push_back(p3(p));
        return d;
    }
    // Without knots, clamped uniform ones stand in.
    if (s.knots.empty() && !s.control_points.empty()) {
        auto [degree, knots] = Spline::clamped_knots_with_degree(s.degree, s.control_points.size());
        d.degree = degree;
        d.knots = std::move(knots);
    } else {
        d.knots = s.knots;
    }
    d.rational = s.flags.rational;
    d.closed = s.flags.closed;
    d.periodic = s.flags.periodic;
    d.knot_tolerance = s.knot_tolerance;
    d.control_tolerance = s.control_point_tolerance;
    d.weighted = !s.weights.empty();
    for (std::size_t i = 0; i < s.control_points.size(); ++i) {
        d.control_points.push_back(p3(s.control_points[i]));
        if (d.weighted) d.weights.push_back(i < s.weights.size() ? s.weights[i] : 1.0);
    }
    return d;
}

}  // namespace

void write_spline_data(DwgObjectWriter& w, const Spline& s) {
    entity_walk::write_walked(w.merged, spline_data(s, w.dxf_version), w.version, w.dxf_version);
}

DxfResult<void> write_spline(DwgObjectWriter& w, const Spline& s) {
    w.write_common_entity_data(tc::kSpline, s.common);
    write_spline_data(w, s);
    return w.register_object(s.common.handle);
}

DxfResult<void> write_helix(DwgObjectWriter& w, const Helix& h) {
    w.write_common_entity_data(w.class_number_or("HELIX", tc::kHelix), h.common);
    ent::HelixData d;
    d.spline = spline_data(h.spline, w.dxf_version);
    entity_kinds::helix_pairs(h, d, entity_kinds::ToRecord{});
    d.constraint_type = h.constraint;
    entity_walk::write_walked(w.merged, std::move(d), w.version, w.dxf_version);
    return w.register_object(h.common.handle);
}

DxfResult<void> write_light(DwgObjectWriter& w, const Light& l) {
    w.write_common_entity_data(w.class_number_or("LIGHT", tc::kLight), l.common);
    ent::LightData d;
    entity_kinds::light_pairs(l, d, entity_kinds::ToRecord{});
    // The section is the drawing's, as a reader decides it from the
    // lighting units: a light marked on its own would shift every field
    // after it for the reader.
    d.photometric = w.photometric_lights;
    d.photometric_data_present = d.photometric && l.photometric_data.has_value();
    if (d.photometric_data_present) {
        const LightPhotometricData& p = *l.photometric_data;
        d.has_web_file = p.has_web;
        d.web_file = p.web_file;
        entity_kinds::photometric_pairs(p, d.photometric_values, entity_kinds::ToRecord{});
    }
    entity_walk::write_walked(w.merged, std::move(d), w.version, w.dxf_version);
    return w.register_object(l.common.handle);
}

DxfResult<void> write_mline(DwgObjectWriter& w, const MLine& l) {
    w.write_common_entity_data(tc::kMLine, l.common);
    ent::MLineData d;
    entity_kinds::mline_pairs(l, d, entity_kinds::ToRecord{});
    d.justification = static_cast<std::uint8_t>(l.justification);
    d.open_closed = static_cast<std::int16_t>((l.flags & 0x0E) | (l.vertices.empty() ? 0 : 1));
    // One count serves every vertex, so a reader steps through them all in
    // it: the first vertex's entries decide (a multiline may carry more
    // lines than its style lists); vertices with fewer get empty entries,
    // extra ones are left out.
    const std::size_t given_lines = l.vertices.empty() ? l.element_count : line_entries(l.vertices.front());
    const std::size_t lines = std::min<std::size_t>(given_lines, 255);
    w.note_list_cut("lines", given_lines, lines);
    d.lines_per_vertex = static_cast<std::uint8_t>(lines);
    const std::size_t vertex_count = bs_list_size(l.vertices.size());
    w.note_list_cut("vertices", l.vertices.size(), vertex_count);
    d.vertex_count = static_cast<std::int16_t>(vertex_count);
    for (std::size_t i = 0; i < vertex_count; ++i) {
        const MLineVertex& v = l.vertices[i];
        ent::MLineVertexData& out = d.vertices.emplace_back();
        entity_kinds::mline_vertex_pairs(v, out, entity_kinds::ToRecord{});
        if (i > 0 && line_entries(v) > lines)
            w.note_list_cut(fmt::format("lines of vertex {}", i + 1), line_entries(v), lines);
        for (std::size_t k = 0; k < lines; ++k)
            out.segments.push_back({parameters(w, v.segment_parameters, k, "segment parameters", i),
                                    parameters(w, v.fill_parameters, k, "area fill parameters", i)});
    }
    std::optional<Handle> style =
        l.style_handle && !l.style_handle->is_null() ? l.style_handle : standard_mline_style(w);
    // Only a style that reaches the file is referred to.
    if (style && !w.is_writable_object(*style)) style.reset();
    d.style = Handle(style ? style->value : 0);
    entity_walk::write_walked(w.merged, std::move(d), w.version, w.dxf_version);
    return w.register_object(l.common.handle);
}

}  // namespace plotwerk::io::dwg
