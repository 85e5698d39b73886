// LIGHT, and the drawing-view annotations SECTIONLINE and DRAWINGVIEW.

#include <cmath>

#include "plotwerk/io/dxf/entity_groups.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

}  // namespace

// The results of the single writes are not looked at; the status of the sticky writer, returned at
// each exit, answers for them.
DxfResult<void> SectionWriter::write_light_body(const Light& l, Handle owner) {
    StickyWriter& w = write_entity_head("LIGHT", l.common, owner, "AcDbLight");
    w.write_i32(90, l.class_version);
    w.write_string(1, l.name);
    w.write_i16(70, l.light_type);
    w.write_bool(290, l.is_on);
    w.write_color(63, l.color);
    // Group 63 is written for each light, and 421 adds the full value only for a true colour, the
    // same pairing as in write_lighting.
    if (l.color.kind() == Color::Kind::Rgb) w.write_i32(421, static_cast<std::int32_t>(l.color.rgb_value()));
    w.write_bool(291, l.plot_glyph);
    w.write_double(40, l.intensity);
    w.write_point3d(10, l.position);
    w.write_point3d(11, l.target);
    w.write_i16(72, l.attenuation_type);
    w.write_bool(292, l.use_attenuation_limits);
    w.write_double(41, l.attenuation_start);
    w.write_double(42, l.attenuation_end);
    w.write_double(50, l.hotspot_angle);
    w.write_double(51, l.falloff_angle);
    w.write_bool(293, l.cast_shadows);
    w.write_i16(73, l.shadow_type);
    w.write_i32(91, l.shadow_map_size);
    w.write_byte(280, l.shadow_map_softness);
    // There are three endings. Without the flag the record stops at 280 and has no 295; with the
    // flag but no data it ends on a 295 of false; with both, 295 is true and the photometric
    // groups follow.
    if (!l.has_photometric_data) return w.status();
    w.write_bool(295, l.photometric_data.has_value());
    if (!l.photometric_data) return w.status();
    const LightPhotometricData& p = *l.photometric_data;
    ValueWriter io{w};
    // The two table walks and the three groups between them form one sequence, so a field moved
    // from one table to the other changes its place in the file.
    group_table::walk(io, p, entity_groups::kPhotometricHead);
    // Group 63 holds a 16-bit integer: a real there would break a binary
    // file, so the vector's Z goes as a whole number.
    w.write_double(43, p.point43.x);
    w.write_double(53, p.point43.y);
    // Rounding comes before the narrowing, halves away from zero: 2.5 gives 3 and -2.5 gives -3. A
    // plain cast would cut the fraction and be undefined for a value beyond 16 bits.
    w.write_i16(63, support::saturating_cast<std::int16_t>(std::round(p.point43.z)));
    group_table::walk(io, p, entity_groups::kPhotometricTail);
    return w.status();
}

// Group 70 occurs three times and 40 serves both the scale and the points, so only the order and
// the second subclass marker tell the values apart. Keep the sequence as it stands.
DxfResult<void> SectionWriter::write_section_symbol_body(const SectionSymbol& s, Handle owner) {
    StickyWriter& w = write_entity_head("SECTIONLINE", s.common, owner, "AcDbViewSymbol");
    w.write_i16(70, s.symbol_flags[0]);
    w.write_handle(340, s.hard_reference);
    w.write_double(40, s.scale);
    w.write_handle(330, s.soft_reference);
    w.write_i16(70, s.symbol_flags[1]);
    w.write_string(100, "AcDbSectionSymbol");
    w.write_i16(70, s.section_flags);
    for (std::int32_t v : s.section_values) w.write_i32(90, v);
    // No count is written ahead of the points; each one starts with its own group 10 and carries
    // the same five groups, even when its label is empty.
    for (const SectionSymbolPoint& p : s.points) {
        w.write_point3d(10, p.position);
        w.write_double(40, p.value);
        w.write_string(1, p.label);
        w.write_point3d(11, p.second_point);
        w.write_byte(280, p.flags);
    }
    return w.status();
}

// Both corners go under group 10, so the first written is the first corner. The values likewise
// share group 40 and are known by position alone.
DxfResult<void> SectionWriter::write_view_border_body(const ViewBorder& v, Handle owner) {
    StickyWriter& w = write_entity_head("DRAWINGVIEW", v.common, owner, "AcDbViewBorder");
    w.write_i16(70, v.flags);
    w.write_point2d(10, v.first_corner.x, v.first_corner.y);
    w.write_point2d(10, v.second_corner.x, v.second_corner.y);
    w.write_handle(330, v.soft_reference);
    for (double value : v.values) w.write_double(40, value);
    return w.write_handle(340, v.hard_reference);
}

}  // namespace plotwerk::io::dxf::writer
