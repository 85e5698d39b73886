#pragma once
// The bodies of class-numbered entities whose model values come from their
// stored groups (the section object, the remote and arc-aligned texts,
// the position marker, the coordination model, the layout print configuration and the
// two point clouds), one walk per kind that both directions
// share (see entity_walk_io.hpp).

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/point_clouds.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"
#include "support/number.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

namespace extended_detail {

template <typename Io>
void bit_long_long(Io& io, std::uint64_t& v) {
    if constexpr (Io::kReads)
        v = io.r.main().read_bit_long_long();
    else
        io.w.main().write_bit_long_long(v);
}

// The shortest plain decimal text that reads back to the same double, never
// with an exponent (1.0 gives "1"); a value that is not finite gives "0".
inline std::string plain_number(double v) {
    if (!std::isfinite(v)) return "0";
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc{}) return "0";
    return std::string(buf, r.ptr);
}

// A number kept as its text; one that is not a number reads as 0.
template <typename Io>
void number_text(Io& io, double& v) {
    std::string text;
    if constexpr (!Io::kReads) text = plain_number(v);
    io.t(text);
    if constexpr (Io::kReads) v = support::number::parse_double(text).value_or(0.0);
}

// A flag kept in a short: read as 0 or 1, written as the field holds it.
template <typename Io>
void short_flag(Io& io, std::uint8_t& v) {
    std::int16_t word = v;
    io.bs(word);
    if constexpr (Io::kReads) v = word != 0 ? 1 : 0;
}

}  // namespace extended_detail

template <typename Io>
void walk(Io& io, ent::SectionObjectData& d) {
    fields(io, d.state, d.flags, d.name, d.vertical_direction, d.top_height, d.bottom_height,
           d.indicator_transparency);
    io.cmc(d.indicator_color);
    counted(io, d.vertices, [&](DwgPoint3& p) { io.bd3(p); });
    counted(io, d.back_line_vertices, [&](DwgPoint3& p) { io.bd3(p); });
    io.h(d.settings, 5);
}

template <typename Io>
void walk(Io& io, ent::RemoteTextData& d) {
    fields(io, d.insertion_point, d.extrusion, d.rotation, d.height, d.flags, d.text);
    io.h(d.style, 5);
}

// The texts first (its sizes and offsets among them as numbers in text
// form), then the arc, the font settings and the arc's handle.
template <typename Io>
void walk(Io& io, ent::ArcAlignedTextData& d) {
    using namespace extended_detail;
    for (double* v : {&d.text_height, &d.width_factor, &d.char_spacing}) number_text(io, *v);
    texts(io, d.style_name, d.font_name, d.bigfont_name, d.text);
    for (double* v : {&d.offset_from_arc, &d.right_offset, &d.left_offset}) number_text(io, *v);
    io.bd3(d.center);
    doubles(io, d.radius, d.start_angle, d.end_angle);
    io.bd3(d.normal);
    io.bl(d.color);
    shorts(io, d.char_set, d.pitch_and_family);
    for (std::uint8_t* v : {&d.font_type, &d.bold, &d.italic, &d.underline}) short_flag(io, *v);
    io.bs(d.alignment);
    short_flag(io, d.reversed);
    short_flag(io, d.wizard);
    shorts(io, d.side, d.direction);
    io.h(d.arc, 5);
}

template <typename Io>
void walk(Io& io, ent::CoordinationModelData& d) {
    io.bs(d.version);
    io.h(d.definition, 2);
    for (double& v : d.transform) io.bd(v);
    io.bd(d.unit_scale_factor);
}

// The embedded multi-line text that follows when the marker has a text
// each direction handles itself (`text(io, d)`).
template <typename Io, typename Text>
void walk(Io& io, ent::GeoPositionMarkerData& d, Text&& text) {
    fields(io, d.marker_type, d.position, d.radius, d.notes, d.landing_gap, d.text_visible, d.text_alignment,
           d.has_text);
    if (d.has_text) text(io, d);
}

template <typename Io>
void walk(Io& io, ent::LayoutPrintConfigData& d) {
    shorts(io, d.class_version, d.flags);
}

// A polygon clip (type 3) counts its vertices; every other clip has two
// corners.
template <typename Io>
void walk(Io& io, ent::PointCloudClip& c) {
    io.b(c.inverted);
    io.bs(c.clip_type);
    const auto vertex = [&](std::array<double, 2>& p) { io.rd2(p); };
    if (c.clip_type == 3)
        counted(io, c.vertices, vertex);
    else
        items(io, c.vertices, 2, Until::AnyFailure, vertex);
    if (c.clip_type == 1) doubles(io, c.low_limit, c.high_limit);
}

// From AC1027 the record ends before its display and clipping part.
template <typename Io>
void walk(Io& io, ent::PointCloudData& d) {
    io.bs(d.class_version);
    io.bd3(d.origin);
    io.t(d.saved_file_name);
    counted(io, d.source_files, [&](std::string& s) { io.t(s); });
    points(io, d.extents_min, d.extents_max);
    extended_detail::bit_long_long(io, d.point_count);
    io.t(d.ucs_name);
    points(io, d.ucs_origin, d.ucs_x_axis, d.ucs_y_axis, d.ucs_z_axis);
    if (io.dxf >= DxfVersion::AC1027) return;
    io.h(d.definition, 5);
    io.h(d.reactor, 3);
    io.b(d.show_intensity);
    io.bs(d.intensity_scheme);
    doubles(io, d.intensity_min, d.intensity_max, d.intensity_low, d.intensity_high);
    io.b(d.show_clipping);
    counted(io, d.clips, [&](ent::PointCloudClip& c) { walk(io, c); });
}

template <typename Io>
void walk(Io& io, ent::PointCloudExCrop& c) {
    io.rc(c.crop_type);
    bits(io, c.inside, c.inverted);
    points(io, c.plane, c.x_direction, c.y_direction);
    counted(io, c.vertices, [&](DwgPoint3& p) { io.bd3(p); });
}

template <typename Io>
void walk(Io& io, ent::PointCloudExData& d) {
    io.bs(d.class_version);
    points(io, d.extents_min, d.extents_max, d.ucs_origin, d.ucs_x_axis, d.ucs_y_axis, d.ucs_z_axis);
    io.b(d.locked);
    io.h(d.definition, 5);
    io.h(d.reactor, 3);
    io.t(d.name);
    bits(io, d.show_intensity, d.show_cropping);
    counted(io, d.crops, [&](ent::PointCloudExCrop& c) { walk(io, c); });
    counted(io, d.scan_names, [&](std::string& s) { io.t(s); });
    counted(io, d.values, [&](std::int32_t& v) { io.bl(v); });
    ent::PointCloudExDisplay& s = d.display;
    io.bs(s.s1);
    for (std::string& t : s.texts) io.t(t);
    for (double& v : s.doubles) io.bd(v);
    for (std::int32_t& v : s.longs) io.bl(v);
    for (std::int16_t& v : s.shorts) io.bs(v);
    for (bool& v : s.flags) io.b(v);
}

}  // namespace plotwerk::io::dwg::entity_walk
