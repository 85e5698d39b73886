// The records of the extended entity kinds whose values their stored groups
// give (ExtendedFields): each written in the order our entity decoders read
// it.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/extended_kinds.hpp"

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/kept.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"
#include "plotwerk/entities/extended_fields.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {

namespace ent = object_reader::entities;
namespace tc = type_code;
namespace {

using V = ExtendedEntityData::Variant;
namespace sp = objects::semantic_property;
using Out = RecordFields;

constexpr std::uint8_t kAngularConstraintParameter = 8;

// An angular constraint parameter entity's parameter from its groups, filed
// by the subclass marker they stand under as the DXF reader files them.
std::optional<DynamicBlockData> angular_parameter_of(const ExtendedEntity& x) {
    // Another variant, another sub_kind or an entity without stored groups gives no parameter; the
    // two callers then go by extended_fields_from_pairs alone.
    if (x.data.variant != V::DynamicBlockEntity || x.data.sub_kind != kAngularConstraintParameter ||
        x.data.pairs.empty())
        return std::nullopt;
    dxf::reader::DynamicDxfFields f;
    std::string marker;
    for (const CodeTextPair& p : x.data.pairs) {
        // A group 100 is not filed itself: it sets the marker for the groups after it, up to the
        // next 100. So 100 "A", 40 "1.5", 100 "B", 40 "2" files one 40 under "A" and one under
        // "B", and the two stay apart. Groups ahead of the first 100 go under the empty marker.
        if (p.code == 100) marker = p.value;
        else f.add(marker, p.code, p.value);
    }
    return DynamicBlockData{DynamicBlockKind::AngularConstraintParameterEntity,
                            dxf::reader::dynamic_dxf_angular_constraint(f, "AcDbBlockAngularConstraintParameterEntity")};
}

void write_count(Out& o, std::size_t n) { o.count(n); }

// The payload is measured in bits, so it is copied bit by bit and a bit_count such as 13 ends
// inside a byte without padding. `text` picks the text stream of the merged writer instead of the
// main one.
void write_proxy_bits(DwgObjectWriter& w, const sp::ProxyPayload& p, bool text) {
    DwgBitWriter& m = w.merged.main();
    write_bits(p.data(), 0, p.bit_count, [&](bool b) { text ? w.merged.write_text_bit(b) : m.write_bit(b); });
}

// A body made from the model's values, written by its walk.
template <typename Body>
void walked(Out& o, Body body) {
    entity_walk::write_walked(o.w.merged, std::move(body), o.w.version, o.w.dxf_version);
}

void section_object(Out& o, const SectionObjectData& d) {
    ent::SectionObjectData b;
    // The tag ToRecord picks the direction of the shared field pairs: here the values go from the
    // model `d` into the record `b`.
    entity_kinds::section_object_pairs(d, b, entity_kinds::ToRecord{});
    walked(o, std::move(b));
}

void arc_aligned_text(Out& o, const ArcAlignedTextData& d) {
    // The values are matched to the record's members by position alone. Many neighbours share a
    // type, so two that change places may still compile and would put a value in the wrong field.
    walked(o, ent::ArcAlignedTextData{d.text_height, d.width_factor, d.character_spacing, d.style_name, d.font_name,
                                      d.big_font_name, d.text, d.offset_from_arc, d.right_offset, d.left_offset,
                                      p3(d.center), d.radius, d.start_angle, d.end_angle, p3(d.normal),
                                      d.color_value, d.character_set, d.pitch_and_family, d.font_type, d.bold,
                                      d.italic, d.underline, d.alignment, d.reversed_character_order,
                                      d.wizard_flag, d.side, d.direction, d.arc_handle});
}

void remote_text(Out& o, const RemoteTextData& d) {
    // A stored style handle wins; the style name is looked up when that handle is 0.
    const Handle style = d.style_handle.value != 0 ? d.style_handle : Handle(text_style_handle(o.w, d.style_name));
    walked(o, ent::RemoteTextData{p3(d.insertion_point), p3(d.normal), d.rotation, d.height, d.flags, d.contents,
                                  style});
}

void position_marker(Out& o, const GeoPositionMarkerData& d) {
    ent::GeoPositionMarkerData b{d.notes,    std::nullopt,   p3(d.position),        d.radius, d.landing_gap,
                                 d.marker_type, d.text_alignment, d.enable_frame_text, d.has_text};
    record_walk::Writing io{o.w.merged, o.w.version, o.w.dxf_version};
    // The callback supplies the embedded text part of the record. It builds an attribute from the
    // marker's notes, position and radius (which serves as the text height) and writes it to the
    // same object writer, so its bits land at the point where the walk calls it.
    entity_walk::walk(io, b, [&](record_walk::Writing&, const ent::GeoPositionMarkerData&) {
        AttributeFields a;
        a.value = d.notes;
        a.insertion_point = d.position;
        a.normal = {0, 0, 1};
        a.style = InternedName("STANDARD");
        a.rotation = 0.0;
        a.height = d.radius;
        // Without an MTEXT of the marker's own, the attribute keeps the one it was constructed
        // with.
        if (d.text_mtext) a.mtext.mut() = *d.text_mtext;
        write_embedded_attribute_mtext(o.w, a);
    });
}

void coordination_model(Out& o, const CoordinationModelData& d) {
    walked(o, ent::CoordinationModelData{d.transform, d.unit_scale, d.definition_handle, d.class_version});
}

// Our decoder reads a count for polygon clips only, and two corners for
// every other clip: the written list matches what it will read.
ent::PointCloudClip clip_record(const PointCloudClip& c) {
    ent::PointCloudClip out{{}, c.depth_minimum, c.depth_maximum, c.clip_type, c.inverted};
    // A clip of type 3 keeps all its vertices, even none. With any other type the list has exactly
    // two: four vertices are cut to the first two, and a single one is followed by a default
    // vertex.
    const std::size_t n = c.clip_type == 3 ? c.vertices.size() : 2;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2 v = i < c.vertices.size() ? c.vertices[i] : Vector2{};
        out.vertices.push_back({v.x, v.y});
    }
    return out;
}

// Our decoder reads the display and clipping part before AC1027 only.
void point_cloud(Out& o, const PointCloudData& d) {
    ent::PointCloudData b;
    entity_kinds::point_cloud_pairs(d, b, entity_kinds::ToRecord{});
    // The four limits are one value in the model and four fields in the record, so they are set by
    // hand after the paired fields. The binding relies on their order: minimum, maximum, low,
    // high.
    const auto& [minimum, maximum, low, high] = d.intensity_limits;
    b.intensity_min = minimum, b.intensity_max = maximum, b.intensity_low = low, b.intensity_high = high;
    for (const PointCloudClip& c : d.clips) b.clips.push_back(clip_record(c));
    walked(o, std::move(b));
}

void point_cloud_ex(Out& o, const PointCloudExData& d) {
    ent::PointCloudExData b;
    entity_kinds::point_cloud_ex_pairs(d, b, entity_kinds::ToRecord{});
    // Each crop is appended empty and then filled in place, so the record's crops keep the model's
    // order.
    for (const PointCloudExCrop& c : d.crops)
        entity_kinds::point_cloud_ex_crop_pairs(c, b.crops.emplace_back(), entity_kinds::ToRecord{});
    walked(o, std::move(b));
}

// The name of the proxy's class: its own, else that of the first class of
// its number (a 16-bit number, as a class holds it).
std::string proxy_class_name(const DwgObjectWriter& w, const ProxyEntityData& d) {
    if (!d.class_name.empty()) return d.class_name;
    const auto number = static_cast<std::int16_t>(d.class_id);
    // The 16-bit number is widened again and compared with the full one, so that a number that
    // does not fit finds no class instead of a wrong one. 500 comes back as 500; 70000 becomes
    // 4464 and 40000 becomes -25536, neither matches, and the name stays empty.
    if (static_cast<std::uint32_t>(static_cast<std::int64_t>(number)) != d.class_id) return {};
    const DxfClass* c = w.document->classes.get_by_number(number);
    return c ? c->dxf_name : std::string();
}

void proxy_entity(Out& o, const ProxyEntityData& d) {
    DwgObjectWriter& w = o.w;
    // The two versions share one number, the maintenance version in the upper half: maintenance 3
    // with version 33 gives 0x30021. The mask keeps higher bits of the version from running into
    // the maintenance part.
    write_proxy_head(w, {static_cast<std::int32_t>(d.class_id), proxy_class_name(w, d),
                         d.maintenance_version << 16 | (d.version & 0xFFFF), d.data_is_dxf});
    write_proxy_bits(w, d.data, false);
    write_proxy_bits(w, d.string_data, true);
    // The references keep their stored order, and the kind of each decides the code its handle is
    // written with.
    for (const ProxyObjectReference& r : d.references) o.h(reference_code_of_kind(r.kind), r.handle);
}

void ole_frame(Out& o, const OleFrameData& d) {
    o.bs(d.ole_flags);
    // The mode is a field from AC15 on; for earlier versions the flags are followed directly by
    // the byte count.
    if (o.w.version >= DwgVersion::AC15) o.bs(d.ole_mode);
    // The payload is encoded first because the count ahead of the bytes is that of the encoded
    // form.
    const std::vector<std::uint8_t> bytes = d.payload.encode();
    write_count(o, bytes.size());
    for (std::uint8_t b : bytes) o.rc(b);
}

}  // namespace

DxfError unencodable_extended_entity(const ExtendedEntity& x) {
    return DxfError::not_implemented(
        fmt::format("DWG writer for entity {} at handle {:X}: read without its fields, so there is nothing to encode",
                    x.class_name(), x.common.handle.value));
}

bool has_extended_kind_encoder(const ExtendedEntity& x) {
    // These are the same two sources write_extended_kind draws on. A kind whose values come from
    // elsewhere has to be added in both places, or the answer here and the outcome there would
    // differ.
    return !std::holds_alternative<std::monostate>(extended_fields_from_pairs(x)) ||
           angular_parameter_of(x).has_value();
}

DxfResult<void> write_extended_kind(DwgObjectWriter& w, const ExtendedEntity& x) {
    const ExtendedFields fields = extended_fields_from_pairs(x);
    const std::string_view name = x.class_name();
    Out o{w};
    // Writes the common data that opens a record, under the class number found for the entity's
    // class name or else under the fallback. The branches call it themselves, so the one that
    // fails returns before anything is written.
    auto start = [&](std::int16_t fallback) {
        w.write_common_entity_data(w.class_number_or(name, fallback), x.common);
    };
    // This test stands ahead of the one for empty fields, which would refuse the entity whenever
    // its groups give an angular parameter but no ExtendedFields value.
    if (const auto angular = angular_parameter_of(x)) {
        start(0);
        write_dynamic_block_body(w, *angular);
    } else if (std::holds_alternative<std::monostate>(fields)) {
        // Every alternative of ExtendedFields other than the empty one needs a branch below: one
        // without would reach register_object with no record written for it.
        return std::unexpected(unencodable_extended_entity(x));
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
        // The graphics are set on the copy, as the entity itself is const. A proxy whose graphics
        // hold no bits drops any that the common data still carries, so the record shows what the
        // proxy's own fields say.
        if (d->graphics.bit_count > 0) common.rare_fields_mut().proxy_graphics = d->graphics.data();
        else if (common.rare_fields().proxy_graphics) common.rare_fields_mut().proxy_graphics.reset();
        // Proxies and OLE frames go under a fixed type code, without the lookup by class name that
        // `start` makes.
        w.write_common_entity_data(tc::kProxyEntity, common);
        proxy_entity(o, *d);
    } else if (const auto* d = std::get_if<OleFrameData>(&fields)) {
        w.write_common_entity_data(tc::kOleFrame, x.common);
        ole_frame(o, *d);
    } else if (const auto* d = std::get_if<LayoutPrintConfigData>(&fields)) {
        start(0);
        walked(o, ent::LayoutPrintConfigData{d->print_config_value, d->print_config_flags});
    }
    // The branches that wrote a record meet here, so it is registered once, after its last field.
    return w.register_object(x.common.handle);
}

}  // namespace plotwerk::io::dwg
