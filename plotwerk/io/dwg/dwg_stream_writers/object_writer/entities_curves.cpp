// Splines, helices, lights and multilines.

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entity_encoders.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

// The line count of a multiline's style; none when the style is not in the
// drawing.
std::optional<std::size_t> style_line_count(const CadDocument& doc, std::optional<Handle> style) {
    // A missing or null handle, a handle that finds nothing and an object of another type all give
    // none, and write_mline then falls back to the multiline's own element count. A style that is
    // found but has no elements gives 0 instead, which leaves the vertices without entries.
    if (!style || style->is_null()) return std::nullopt;
    const ObjectType* o = doc.objects.find(*style);
    const MLineStyle* s = o ? o->get_if<MLineStyle>() : nullptr;
    if (!s) return std::nullopt;
    return s->elements.size();
}

// Stands in for a multiline that names no style: the first MLineStyle met whose name is exactly
// "Standard", case included. write_mline still checks that the handle reaches the file.
std::optional<Handle> standard_mline_style(const CadDocument& doc) {
    for (const auto& [h, o] : doc.objects)
        if (const MLineStyle* s = o.get_if<MLineStyle>(); s && s->name == "Standard") return h;
    return std::nullopt;
}

// The count written and the values after it come from the same n, so they agree whatever
// bs_list_size makes of the length; it must not exceed the list's size, as the loop indexes
// without a check. An empty list is just its count.
void write_parameters(DwgBitWriter& m, const std::vector<double>& values) {
    const std::size_t n = bs_list_size(values.size());
    m.write_bit_short(static_cast<std::int16_t>(n));
    for (std::size_t i = 0; i < n; ++i) m.write_bit_double(values[i]);
}

}  // namespace

// The body shared by splines and helices. The caller must have written the common entity data
// before it, and registers the record after it. The leading number selects one of two layouts: 2
// for fit points with end tangents, 1 for knots and control points.
void write_spline_data(DwgObjectWriter& w, const Spline& s) {
    DwgBitWriter& m = w.merged.main();
    const bool r2013 = w.dxf_version >= DxfVersion::AC1027;
    // Fit points alone decide the layout before AC1027. From then on a knot_parameterization of 15
    // overrides them: a spline with four fit points and the value 15 is written as 1 for AC1027,
    // but as 2 for an older version.
    const bool fit = !s.fit_points.empty() && !(r2013 && s.knot_parameterization == 15);
    m.write_bit_long(fit ? 2 : 1);
    if (r2013) {
        const auto stored = static_cast<std::uint32_t>(s.dwg_spline_flags);
        // In both layouts dwg_closed, not the stored flags, decides bit 2: the stored one is
        // masked out before this is merged in.
        const std::uint32_t extra = s.flags.dwg_closed ? 2u : 0u;
        std::uint32_t flags = 0;
        if (fit) {
            const std::uint32_t base = (stored & ~2u) | extra;
            // A closed spline gets bits 1, 4 and 8; an open one gets 1 and 8 and loses 4. With
            // nothing stored and dwg_closed set, base is 2, which gives 15 when closed and 11 when
            // open.
            flags = s.flags.closed ? (base | 13u) : ((base & ~12u) | 9u);
        } else {
            // Bit 8, which the fit layout sets, is cleared here along with bit 2: stored flags of
            // 9 with dwg_closed set become 1, then 3.
            flags = (stored & ~10u) | extra;
        }
        m.write_bit_long(static_cast<std::int32_t>(flags));
        m.write_bit_long(s.knot_parameterization);
    }
    // This layout ends the body early, so knots, control points and weights held beside the fit
    // points are not written.
    if (fit) {
        m.write_bit_long(s.degree);
        m.write_bit_double(s.fit_tolerance);
        m.write_3bit_double(p3(s.start_tangent));
        m.write_3bit_double(p3(s.end_tangent));
        m.write_bit_long(static_cast<std::int32_t>(s.fit_points.size()));
        for (const Vector3& p : s.fit_points) m.write_3bit_double(p3(p));
        return;
    }
    // Without knots, clamped uniform ones stand in.
    std::int32_t degree = s.degree;
    // Owns the knots made below; it has to live as long as the pointer that may refer to it.
    std::vector<double> made;
    const std::vector<double>* knots = &s.knots;
    if (s.knots.empty() && !s.control_points.empty()) {
        auto [d, k] = Spline::clamped_knots_with_degree(s.degree, s.control_points.size());
        // The degree returned with the knots is the one written, so that the record's degree and
        // knots belong together.
        degree = d;
        made = std::move(k);
        knots = &made;
    }
    m.write_bit_long(degree);
    m.write_bit(s.flags.rational);
    m.write_bit(s.flags.closed);
    m.write_bit(s.flags.periodic);
    m.write_bit_double(s.knot_tolerance);
    m.write_bit_double(s.control_point_tolerance);
    // Both counts and the weight bit come before the two lists, so the loops below must write
    // exactly as many items as announced here.
    m.write_bit_long(static_cast<std::int32_t>(knots->size()));
    m.write_bit_long(static_cast<std::int32_t>(s.control_points.size()));
    const bool weighted = !s.weights.empty();
    m.write_bit(weighted);
    for (double k : *knots) m.write_bit_double(k);
    for (std::size_t i = 0; i < s.control_points.size(); ++i) {
        m.write_3bit_double(p3(s.control_points[i]));
        // One bit covers the whole list, so a point beyond the end of the weights still needs a
        // value: with five points and three weights, the last two get 1.0.
        if (weighted) m.write_bit_double(i < s.weights.size() ? s.weights[i] : 1.0);
    }
}

DxfResult<void> write_spline(DwgObjectWriter& w, const Spline& s) {
    w.write_common_entity_data(tc::kSpline, s.common);
    write_spline_data(w, s);
    return w.register_object(s.common.handle);
}

DxfResult<void> write_helix(DwgObjectWriter& w, const Helix& h) {
    w.write_common_entity_data(w.class_number_or("HELIX", tc::kHelix), h.common);
    // Only the spline's geometry is used; the common data and the handle registered are the
    // helix's own.
    write_spline_data(w, h.spline);
    DwgBitWriter& m = w.merged.main();
    m.write_bit_long(h.major_release);
    m.write_bit_long(h.maintenance_release);
    m.write_3bit_double(p3(h.axis_base_point));
    m.write_3bit_double(p3(h.start_point));
    m.write_3bit_double(p3(h.axis_vector));
    m.write_bit_double(h.radius);
    m.write_bit_double(h.turns);
    m.write_bit_double(h.turn_height);
    m.write_bit(h.right_handed);
    m.write_byte(h.constraint);
    return w.register_object(h.common.handle);
}

DxfResult<void> write_light(DwgObjectWriter& w, const Light& l) {
    w.write_common_entity_data(w.class_number_or("LIGHT", tc::kLight), l.common);
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& t = w.merged.text_stream();
    m.write_bit_long(l.class_version);
    // Texts go to the text stream, where only their order tells them apart: the name has to be
    // written before the web file below.
    t.write_variable_text(l.name);
    m.write_bit_long(l.light_type);
    m.write_bit(l.is_on);
    w.merged.write_cm_color(l.color);
    m.write_bit(l.plot_glyph);
    m.write_bit_double(l.intensity);
    m.write_3bit_double(p3(l.position));
    m.write_3bit_double(p3(l.target));
    m.write_bit_long(l.attenuation_type);
    m.write_bit(l.use_attenuation_limits);
    m.write_bit_double(l.attenuation_start);
    m.write_bit_double(l.attenuation_end);
    m.write_bit_double(l.hotspot_angle);
    m.write_bit_double(l.falloff_angle);
    m.write_bit(l.cast_shadows);
    m.write_bit_long(l.shadow_type);
    m.write_bit_short(l.shadow_map_size);
    m.write_byte(l.shadow_map_softness);
    // The model keeps no photometric-section marker of its own: a light
    // that carries photometric values has the section.
    if (l.has_photometric_data || l.photometric_data) {
        // This bit says whether values follow. A light marked as photometric but without values
        // writes a 0 and nothing more, while one with neither skips even the bit.
        const bool data = l.photometric_data.has_value();
        m.write_bit(data);
        if (data) {
            const LightPhotometricData& p = *l.photometric_data;
            m.write_bit(p.has_web);
            t.write_variable_text(p.web_file);
            m.write_bit_short(p.value70);
            m.write_bit_double(p.value40);
            m.write_bit_double(p.value41);
            m.write_bit_short(p.value71);
            m.write_bit_double(p.value42);
            m.write_bit_short(p.value72);
            m.write_3bit_double(p3(p.point43));
            m.write_bit_short(p.value73);
            m.write_bit_double(p.value46);
            m.write_bit_double(p.value47);
            m.write_bit_double(p.value48);
            m.write_bit_short(p.value74);
            m.write_bit_short(p.value75);
            m.write_bit_short(p.value76);
            for (double v : {p.value49, p.value50, p.value51, p.value52, p.value53, p.value54})
                m.write_bit_double(v);
            m.write_bit_short(p.value77);
        }
    }
    return w.register_object(l.common.handle);
}

DxfResult<void> write_mline(DwgObjectWriter& w, const MLine& l) {
    w.write_common_entity_data(tc::kMLine, l.common);
    DwgBitWriter& m = w.merged.main();
    m.write_bit_double(l.scale_factor);
    m.write_byte(static_cast<std::uint8_t>(l.justification));
    m.write_3bit_double(p3(l.start_point));
    m.write_3bit_double(p3(l.normal));
    // Bits 2, 4 and 8 are kept as stored and bit 1 is set from whether there are vertices: stored
    // flags of 0x13 become 3 with vertices and 2 without.
    const std::uint16_t flags = (l.flags & 0x0E) | (l.vertices.empty() ? 0 : 1);
    m.write_bit_short(static_cast<std::int16_t>(flags));
    // Every vertex carries exactly the style's line count of entries, so
    // a reader steps through them in that count; vertices with fewer get
    // empty entries, extra ones are left out.
    const std::size_t lines =
        std::min<std::size_t>(style_line_count(*w.document, l.style_handle).value_or(l.element_count), 255);
    // The cap of 255 above makes the count fit this byte, and the vertex loop uses the capped
    // value too.
    m.write_byte(static_cast<std::uint8_t>(lines));
    const std::size_t vertex_count = bs_list_size(l.vertices.size());
    m.write_bit_short(static_cast<std::int16_t>(vertex_count));
    static const std::vector<double> kNone;
    for (std::size_t i = 0; i < vertex_count; ++i) {
        const MLineVertex& v = l.vertices[i];
        m.write_3bit_double(p3(v.position));
        m.write_3bit_double(p3(v.direction));
        m.write_3bit_double(p3(v.miter));
        for (std::size_t k = 0; k < lines; ++k) {
            // With three lines and a vertex holding two segment lists, the third entry is written
            // from kNone as a bare count, so the entries stay in step.
            write_parameters(m, k < v.segment_parameters.size() ? v.segment_parameters[k] : kNone);
            write_parameters(m, k < v.fill_parameters.size() ? v.fill_parameters[k] : kNone);
        }
    }
    // Standard is looked up only when the multiline names no style. A named style that does not
    // reach the file ends as handle 0, not as Standard.
    std::optional<Handle> style =
        l.style_handle && !l.style_handle->is_null() ? l.style_handle : standard_mline_style(*w.document);
    // Only a style that reaches the file is referred to.
    if (style && !w.is_writable_object(*style)) style.reset();
    w.merged.handles().write_handle(5, style ? style->value : 0);
    return w.register_object(l.common.handle);
}

}  // namespace plotwerk::io::dwg
