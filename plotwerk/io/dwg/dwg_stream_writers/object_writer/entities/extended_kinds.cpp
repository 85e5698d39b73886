// The records of the extended entity kinds whose values their stored groups
// give (ExtendedFields): each written in the order our entity decoders read
// it.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/extended_kinds.hpp"

#include <charconv>
#include <cmath>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/kept.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"
#include "plotwerk/entities/extended_fields.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace {

using V = ExtendedEntityData::Variant;
namespace sp = objects::semantic_property;
using Out = RecordFields;

constexpr std::uint8_t kAngularConstraintParameter = 8;

// An angular constraint parameter entity's parameter from its groups, filed
// by the subclass marker they stand under as the DXF reader files them.
std::optional<DynamicBlockData> angular_parameter_of(const ExtendedEntity& x) {
    if (x.data.variant != V::DynamicBlockEntity || x.data.sub_kind != kAngularConstraintParameter ||
        x.data.pairs.empty())
        return std::nullopt;
    dxf::reader::DynamicDxfFields f;
    std::string marker;
    for (const CodeTextPair& p : x.data.pairs) {
        if (p.code == 100) marker = p.value;
        else f.add(marker, p.code, p.value);
    }
    return DynamicBlockData{DynamicBlockKind::AngularConstraintParameterEntity,
                            dxf::reader::dynamic_dxf_angular_constraint(f, "AcDbBlockAngularConstraintParameterEntity")};
}

// The shortest plain decimal text that reads back to the same double, never
// with an exponent (1.0 gives "1"); a value that is not finite gives "0".
std::string plain_number(double v) {
    if (!std::isfinite(v)) return "0";
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc{}) return "0";
    return std::string(buf, r.ptr);
}

void write_count(Out& o, std::size_t n) { o.count(n); }

void write_proxy_bits(DwgObjectWriter& w, const sp::ProxyPayload& p, bool text) {
    DwgBitWriter& m = w.merged.main();
    write_bits(p.data(), 0, p.bit_count, [&](bool b) { text ? w.merged.write_text_bit(b) : m.write_bit(b); });
}

std::uint8_t reference_code(std::uint8_t kind) {
    static constexpr std::uint8_t kCodes[] = {0, 2, 3, 4, 5};
    return kind < std::size(kCodes) ? kCodes[kind] : 0;
}

void section_object(Out& o, const SectionObjectData& d) {
    o.bl(d.state);
    o.bl(d.flags);
    o.t(d.name);
    o.p3(d.vertical_direction);
    o.bd(d.top_height);
    o.bd(d.bottom_height);
    o.bs(d.indicator_transparency);
    o.w.merged.write_cm_color(d.indicator_color);
    write_count(o, d.vertices.size());
    for (const Vector3& v : d.vertices) o.p3(v);
    write_count(o, d.back_line_vertices.size());
    for (const Vector3& v : d.back_line_vertices) o.p3(v);
    o.h(5, d.geometry_settings_handle);
}

void arc_aligned_text(Out& o, const ArcAlignedTextData& d) {
    o.t(plain_number(d.text_height));
    o.t(plain_number(d.width_factor));
    o.t(plain_number(d.character_spacing));
    o.t(d.style_name);
    o.t(d.font_name);
    o.t(d.big_font_name);
    o.t(d.text);
    o.t(plain_number(d.offset_from_arc));
    o.t(plain_number(d.right_offset));
    o.t(plain_number(d.left_offset));
    o.p3(d.center);
    o.bd(d.radius);
    o.bd(d.start_angle);
    o.bd(d.end_angle);
    o.p3(d.normal);
    o.bl(d.color_value);
    o.bs(d.character_set);
    o.bs(d.pitch_and_family);
    for (std::uint8_t v : {d.font_type, d.bold, d.italic, d.underline}) o.bs(v);
    o.bs(d.alignment);
    o.bs(d.reversed_character_order);
    o.bs(d.wizard_flag);
    o.bs(d.side);
    o.bs(d.direction);
    o.h(5, d.arc_handle);
}

void remote_text(Out& o, const RemoteTextData& d) {
    o.p3(d.insertion_point);
    o.p3(d.normal);
    o.bd(d.rotation);
    o.bd(d.height);
    o.bs(d.flags);
    o.t(d.contents);
    o.h(5, d.style_handle.value != 0 ? d.style_handle : Handle(text_style_handle(o.w, d.style_name)));
}

void position_marker(Out& o, const GeoPositionMarkerData& d) {
    o.bl(d.marker_type);
    o.p3(d.position);
    o.bd(d.radius);
    o.t(d.notes);
    o.bd(d.landing_gap);
    o.b(d.enable_frame_text);
    o.rc(d.text_alignment);
    o.b(d.has_text);
    if (!d.has_text) return;
    AttributeFields a;
    a.value = d.notes;
    a.insertion_point = d.position;
    a.normal = {0, 0, 1};
    a.style = InternedName("STANDARD");
    a.rotation = 0.0;
    a.height = d.radius;
    if (d.text_mtext) a.mtext.mut() = *d.text_mtext;
    write_embedded_attribute_mtext(o.w, a);
}

void coordination_model(Out& o, const CoordinationModelData& d) {
    o.bs(d.class_version);
    o.h(2, d.definition_handle);
    for (double v : d.transform) o.bd(v);
    o.bd(d.unit_scale);
}

void clip(Out& o, const PointCloudClip& c) {
    o.b(c.inverted);
    o.bs(c.clip_type);
    // Our decoder reads a count for polygons only, and two corners for
    // every other clip: the written list matches what it will read.
    if (c.clip_type == 3) {
        write_count(o, c.vertices.size());
        for (const Vector2& v : c.vertices) o.rd2(v);
    } else {
        for (std::size_t i = 0; i < 2; ++i) o.rd2(i < c.vertices.size() ? c.vertices[i] : Vector2{});
    }
    if (c.clip_type == 1) {
        o.bd(c.depth_minimum);
        o.bd(c.depth_maximum);
    }
}

void texts(Out& o, const std::vector<std::string>& list) {
    write_count(o, list.size());
    for (const std::string& s : list) o.t(s);
}

void point_cloud(Out& o, const PointCloudData& d) {
    o.bs(d.class_version);
    o.p3(d.origin);
    o.t(d.saved_file_name);
    texts(o, d.source_files);
    o.p3(d.extents_minimum);
    o.p3(d.extents_maximum);
    o.w.merged.main().write_bit_long_long(d.point_count);
    o.t(d.ucs_name);
    for (const Vector3& v : {d.ucs_origin, d.ucs_x_axis, d.ucs_y_axis, d.ucs_z_axis}) o.p3(v);
    // Our decoder reads the display and clipping part before AC1027 only.
    if (o.w.dxf_version >= DxfVersion::AC1027) return;
    o.h(5, d.definition_handle);
    o.h(3, d.reactor_handle);
    o.b(d.show_intensity);
    o.bs(d.intensity_scheme);
    for (double v : d.intensity_limits) o.bd(v);
    o.b(d.show_clipping);
    write_count(o, d.clips.size());
    for (const PointCloudClip& c : d.clips) clip(o, c);
}

void crop(Out& o, const PointCloudExCrop& c) {
    o.rc(c.crop_type);
    o.b(c.inside);
    o.b(c.inverted);
    o.p3(c.plane_origin);
    o.p3(c.x_direction);
    o.p3(c.y_direction);
    write_count(o, c.points.size());
    for (const Vector3& p : c.points) o.p3(p);
}

void point_cloud_ex(Out& o, const PointCloudExData& d) {
    o.bs(d.class_version);
    for (const Vector3& v :
         {d.extents_minimum, d.extents_maximum, d.ucs_origin, d.ucs_x_axis, d.ucs_y_axis, d.ucs_z_axis})
        o.p3(v);
    o.b(d.is_locked);
    o.h(5, d.definition_handle);
    o.h(3, d.reactor_handle);
    o.t(d.name);
    o.b(d.option_flag_1);
    o.b(d.option_flag_2);
    write_count(o, d.crops.size());
    for (const PointCloudExCrop& c : d.crops) crop(o, c);
    texts(o, d.source_names);
    write_count(o, d.source_values.size());
    for (std::int32_t v : d.source_values) o.bl(v);
    o.bs(d.mode_1);
    for (const std::string* t : {&d.text_1, &d.text_2, &d.text_3}) o.t(*t);
    o.bd(d.range_minimum);
    o.bd(d.range_maximum);
    o.bl(d.range_low);
    o.bl(d.range_high);
    o.bs(d.mode_2);
    o.bs(d.mode_3);
    for (bool f : {d.option_flag_3, d.option_flag_4, d.option_flag_5}) o.b(f);
}

std::string proxy_class_name(const DwgObjectWriter& w, const ProxyEntityData& d) {
    if (!d.class_name.empty()) return d.class_name;
    for (const DxfClass& c : w.document->classes)
        if (static_cast<std::uint32_t>(static_cast<std::int64_t>(c.class_number)) == d.class_id) return c.dxf_name;
    return {};
}

void proxy_entity(Out& o, const ProxyEntityData& d) {
    DwgObjectWriter& w = o.w;
    o.bl(static_cast<std::int32_t>(d.class_id));
    if (w.dxf_version >= DxfVersion::AC1018) o.t(proxy_class_name(w, d));
    if (w.dxf_version < DxfVersion::AC1032) {
        o.bl(static_cast<std::int32_t>((d.maintenance_version << 16) + (d.version & 0xFFFF)));
    } else {
        o.bl(static_cast<std::int32_t>(d.version));
        o.bl(static_cast<std::int32_t>(d.maintenance_version));
    }
    if (w.version >= DwgVersion::AC15) o.b(d.data_is_dxf);
    write_proxy_bits(w, d.data, false);
    write_proxy_bits(w, d.string_data, true);
    for (const ProxyObjectReference& r : d.references) o.h(reference_code(r.kind), r.handle);
}

void ole_frame(Out& o, const OleFrameData& d) {
    o.bs(d.ole_flags);
    if (o.w.version >= DwgVersion::AC15) o.bs(d.ole_mode);
    const std::vector<std::uint8_t> bytes = d.payload.encode();
    write_count(o, bytes.size());
    for (std::uint8_t b : bytes) o.rc(b);
}

}  // namespace

bool has_extended_kind_encoder(const ExtendedEntity& x) {
    return !std::holds_alternative<std::monostate>(extended_fields_from_pairs(x)) ||
           angular_parameter_of(x).has_value();
}

DxfResult<void> write_extended_kind(DwgObjectWriter& w, const ExtendedEntity& x) {
    const ExtendedFields fields = extended_fields_from_pairs(x);
    const std::string_view name = x.class_name();
    Out o{w};
    auto start = [&](std::int16_t fallback) {
        w.write_common_entity_data(w.class_number_or(name, fallback), x.common);
    };
    if (const auto angular = angular_parameter_of(x)) {
        start(0);
        write_dynamic_block_body(w, *angular);
    } else if (std::holds_alternative<std::monostate>(fields)) {
        return {};
    } else if (const auto* d = std::get_if<CameraData>(&fields)) {
        start(tc::kCamera);
        o.h(5, d->view_handle);
    } else if (const auto* d = std::get_if<SectionObjectData>(&fields)) {
        start(tc::kSectionObject);
        section_object(o, *d);
    } else if (const auto* d = std::get_if<ArcAlignedTextData>(&fields)) {
        start(tc::kArcAlignedText);
        arc_aligned_text(o, *d);
    } else if (const auto* d = std::get_if<RemoteTextData>(&fields)) {
        start(tc::kRText);
        remote_text(o, *d);
    } else if (const auto* d = std::get_if<GeoPositionMarkerData>(&fields)) {
        start(tc::kGeoPositionMarker);
        position_marker(o, *d);
    } else if (const auto* d = std::get_if<CoordinationModelData>(&fields)) {
        start(tc::kCoordinationModel);
        coordination_model(o, *d);
    } else if (const auto* d = std::get_if<PointCloudData>(&fields)) {
        start(tc::kPointCloud);
        point_cloud(o, *d);
    } else if (const auto* d = std::get_if<PointCloudExData>(&fields)) {
        start(tc::kPointCloudEx);
        point_cloud_ex(o, *d);
    } else if (const auto* d = std::get_if<ProxyEntityData>(&fields)) {
        // The proxy's graphics travel in the common entity data.
        EntityCommon common = x.common;
        if (d->graphics.bit_count > 0) common.rare_fields_mut().proxy_graphics = d->graphics.data();
        else if (common.rare_fields().proxy_graphics) common.rare_fields_mut().proxy_graphics.reset();
        w.write_common_entity_data(tc::kProxyEntity, common);
        proxy_entity(o, *d);
    } else if (const auto* d = std::get_if<OleFrameData>(&fields)) {
        w.write_common_entity_data(tc::kOleFrame, x.common);
        ole_frame(o, *d);
    } else if (const auto* d = std::get_if<LayoutPrintConfigData>(&fields)) {
        start(0);
        o.bs(d->print_config_value);
        o.bs(d->print_config_flags);
    }
    return w.register_object(x.common.handle);
}

}  // namespace plotwerk::io::dwg
