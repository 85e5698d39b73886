// Pass 2, the class-backed entity kinds without a kind of their own: OLE
// frames, proxies, point clouds, coordination models, position markers,
// remote and arc-aligned text, section objects, cameras, layout print
// configurations, the dynamic-block grip and parameter entities and the
// other classes known by name. Each becomes an extended entity holding the
// groups its values give (as one read from DXF holds what it was read
// with), so that both writers carry it on.

#include <algorithm>
#include <cstring>

#include "plotwerk/entities/extended_fields.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/point_clouds.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"
#include "plotwerk/objects/dynamic_block_names.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace ent = object_reader::entities;
namespace tc = type_code;
using V = ExtendedEntityData::Variant;

// The record readers give DwgPoint3 and the model holds Vector3, so each point below crosses over
// here, component by component.
Vector3 vec(DwgPoint3 p) { return {p.x, p.y, p.z}; }

std::vector<Vector3> points(const std::vector<DwgPoint3>& list) {
    std::vector<Vector3> out;
    out.reserve(list.size());
    for (const DwgPoint3& p : list) out.push_back(vec(p));
    return out;
}

// Filled by position, so payload, flags and mode must keep the member order of OleFrameData. The
// record comes in by value so that its bytes can be moved on and not copied.
OleFrameData ole_frame(ent::OleFrameData d) { return {std::move(d.payload), d.flags, d.mode}; }

// The settings reference is kept as a handle and not looked up here; both vertex lists keep their
// order and may be empty.
SectionObjectData section_object(ent::SectionObjectData d) {
    SectionObjectData s;
    s.state = d.state;
    s.flags = d.flags;
    s.name = std::move(d.name);
    s.vertical_direction = vec(d.vertical_direction);
    s.top_height = d.top_height;
    s.bottom_height = d.bottom_height;
    s.indicator_transparency = d.indicator_transparency;
    s.indicator_color = d.indicator_color;
    s.vertices = points(d.vertices);
    s.back_line_vertices = points(d.back_line_vertices);
    s.geometry_settings_handle = d.settings;
    return s;
}

// All 28 values are given by position, in the member order of ArcAlignedTextData. A member added
// or moved there must be matched here, since two neighbours of convertible types would still
// compile when swapped. Note that right_offset comes before left_offset.
ArcAlignedTextData arc_aligned_text(ent::ArcAlignedTextData b) {
    return {b.text_height,      b.width_factor,     b.char_spacing, std::move(b.style_name), std::move(b.font_name),
            std::move(b.bigfont_name), std::move(b.text), b.offset_from_arc, b.right_offset, b.left_offset,
            vec(b.center),      b.radius,           b.start_angle,  b.end_angle,   vec(b.normal),
            b.color,            b.char_set,         b.pitch_and_family, b.font_type, b.bold,
            b.italic,           b.underline,        b.alignment,    b.reversed,    b.wizard,
            b.side,             b.direction,        b.arc};
}

// The record refers to its text style by handle while the model holds a style name, so the style
// is resolved through the handle maps.
RemoteTextData remote_text(ent::RemoteTextData d, const HandleMaps& names) {
    RemoteTextData t;
    t.insertion_point = vec(d.insertion_point);
    t.normal = vec(d.extrusion);
    t.rotation = d.rotation;
    t.height = d.height;
    t.flags = d.flags;
    t.contents = std::move(d.text);
    t.style_name = names.style_name(d.style);
    return t;
}

// The flags has_text and enable_frame_text are copied whether or not the record carries a text.
// The text itself is a separate optional part, and text_mtext stays unset without it.
GeoPositionMarkerData position_marker(ent::GeoPositionMarkerData d, const HandleMaps& names) {
    GeoPositionMarkerData m;
    m.marker_type = d.marker_type;
    m.position = vec(d.position);
    m.radius = d.radius;
    m.notes = std::move(d.notes);
    m.landing_gap = d.landing_gap;
    m.enable_frame_text = d.text_visible;
    m.text_alignment = d.text_alignment;
    m.has_text = d.has_text;
    if (d.mtext) {
        AttributeMText& t = m.text_mtext.emplace();
        t.value = std::move(d.mtext->text);
        t.style = names.style_name(d.mtext->style);
        t.insertion_point = vec(d.mtext->insertion_point);
        t.normal = vec(d.mtext->extrusion);
        t.height = d.mtext->text_height;
        t.rectangle_width = d.mtext->rectangle_width;
    }
    return m;
}

// The definition stays a handle; nothing of the model it refers to is read here.
CoordinationModelData coordination_model(const ent::CoordinationModelData& d) {
    CoordinationModelData c;
    c.class_version = d.version;
    c.definition_handle = d.definition;
    c.transform = d.transform;
    c.unit_scale = d.unit_scale_factor;
    return c;
}

// Taken by value because the names and the source file list are moved out of it. The definition
// and its reactor are carried on as bare handles.
PointCloudData point_cloud(ent::PointCloudData d) {
    PointCloudData p;
    p.class_version = d.class_version;
    p.origin = vec(d.origin);
    p.saved_file_name = std::move(d.saved_file_name);
    p.source_files = std::move(d.source_files);
    p.extents_minimum = vec(d.extents_min);
    p.extents_maximum = vec(d.extents_max);
    p.point_count = d.point_count;
    p.ucs_name = std::move(d.ucs_name);
    p.ucs_origin = vec(d.ucs_origin);
    p.ucs_x_axis = vec(d.ucs_x_axis);
    p.ucs_y_axis = vec(d.ucs_y_axis);
    p.ucs_z_axis = vec(d.ucs_z_axis);
    p.definition_handle = d.definition;
    p.reactor_handle = d.reactor;
    p.show_intensity = d.show_intensity;
    p.intensity_scheme = d.intensity_scheme;
    // The order is minimum, maximum, low, high, by position.
    p.intensity_limits = {d.intensity_min, d.intensity_max, d.intensity_low, d.intensity_high};
    p.show_clipping = d.show_clipping;
    for (ent::PointCloudClip& c : d.clips) {
        PointCloudClip& out = p.clips.emplace_back();
        out.inverted = c.inverted;
        out.clip_type = c.clip_type;
        // Clip vertices are two-dimensional; their extent in depth is given apart, by the two
        // limits below.
        for (const auto& v : c.vertices) out.vertices.push_back({v[0], v[1]});
        out.depth_minimum = c.low_limit;
        out.depth_maximum = c.high_limit;
    }
    return p;
}

// The field pairs are listed in entity_kinds and not here; the ToModel tag picks the direction of
// the copy, from record to model. A new field belongs in that list. Crops are appended one by one
// in the order of the record.
PointCloudExData point_cloud_ex(const ent::PointCloudExData& d) {
    PointCloudExData p;
    entity_kinds::point_cloud_ex_pairs(p, d, entity_kinds::ToModel{});
    for (const ent::PointCloudExCrop& c : d.crops)
        entity_kinds::point_cloud_ex_crop_pairs(p.crops.emplace_back(), c, entity_kinds::ToModel{});
    return p;
}

// The payload arrives split into main data, string data and references, and the three stay apart
// in the model.
ProxyEntityData proxy_entity(ent::ProxyEntityData d) {
    ProxyEntityData p;
    p.class_id = d.application_class_id;
    p.class_name = std::move(d.class_name);
    p.version = d.version;
    p.maintenance_version = d.maintenance_release;
    p.data_is_dxf = d.data_format;
    p.graphics = std::move(d.graphics);
    p.data = std::move(d.payload.main);
    p.string_data = std::move(d.payload.text);
    p.references = std::move(d.payload.references);
    return p;
}

// This number is both the kind that the search below passes over and the sub_kind stored for the
// entity, so the two uses must agree.
constexpr std::uint8_t kAngularConstraintParameterEntity = 8;
// An exclusive bound: the kinds run from 0 to 14.
constexpr std::uint8_t kDynamicBlockEntityKinds = 15;

// Compares the name with that of each kind in turn. Kind 8 is passed over because the angular
// constraint parameter has values to read and a branch of its own in process_named_class_entity.
bool is_grip_or_parameter_entity_class(std::string_view class_name) {
    for (std::uint8_t k = 0; k < kDynamicBlockEntityKinds; ++k)
        if (k != kAngularConstraintParameterEntity && objects::dynamic_block_entity_class_name(k) == class_name)
            return true;
    return false;
}

// Uses up the common data it is given, so a caller must settle every reason to decline the record
// before calling it.
ExtendedEntity extended(V variant, EntityCommon common) {
    ExtendedEntity x;
    x.common = std::move(common);
    x.data.variant = variant;
    return x;
}

// Although common is a reference, it is moved from here and must not be used afterwards. The
// fields become DXF groups for the given version, and those pairs are what the entity keeps of
// them.
void add_with_fields(V variant, const ExtendedFields& fields, EntityCommon& common, DxfVersion version,
                     Pass2Chunk& chunk) {
    ExtendedEntity x = extended(variant, std::move(common));
    x.data.pairs = dxf::writer::extended_kind_groups(fields, version);
    chunk.out.add_entity(std::move(x));
}

}  // namespace

// True means that an entity was added and common used up. False comes from the default case,
// before anything is read from r or moved from common, so the caller still has the record whole.
bool process_extended_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r,
                             EntityCommon& common, Pass2Chunk& chunk) {
    const DwgVersion dwg = ctx.reader->dwg_version();
    const DxfVersion dxf = ctx.reader->dxf_version();
    // Returns true so that a case can be a single return statement. The record is read while the
    // arguments are evaluated, before common is moved.
    auto add = [&](V variant, const ExtendedFields& fields) {
        add_with_fields(variant, fields, common, ctx.version, chunk);
        return true;
    };
    switch (rec.type) {
    case tc::kOleFrame: return add(V::OleObject, ole_frame(ent::read_ole_frame(r, dwg)));
    case tc::kProxyEntity: {
        // The proxy reader takes the graphics as a byte vector, while the common data holds them
        // in its rare fields. They are copied and not moved, as common still goes into the entity;
        // without graphics the vector stays empty.
        std::vector<std::byte> graphics;
        if (const auto& g = common.rare_fields().proxy_graphics) {
            graphics.resize(g->size());
            std::memcpy(graphics.data(), g->data(), g->size());
        }
        ent::ProxyEntityResult result = ent::read_proxy_entity(r, dwg, dxf, graphics, rec.handle.value);
        // The reader answers with one of two forms: a plain proxy, which ends here, or a
        // registered class, which is unpacked below.
        if (auto* p = std::get_if<ent::ProxyEntityData>(&result)) return add(V::ProxyEntity, proxy_entity(std::move(*p)));
        // A class of this library's own, carried by a proxy.
        auto& own = std::get<ent::RegisteredClassData>(result);
        ExtendedEntity x = extended(V::RegisteredClass, std::move(common));
        // This assignment replaces the whole of x.data, the variant just set by extended()
        // included. The references must therefore be put in after it.
        x.data = registered_class_entity_data(std::move(own.envelope));
        x.data.references = std::move(own.references);
        chunk.out.add_entity(std::move(x));
        return true;
    }
    case tc::kPointCloud: return add(V::PointCloud, point_cloud(ent::read_point_cloud(r, dxf)));
    case tc::kPointCloudEx: return add(V::PointCloudEx, point_cloud_ex(ent::read_point_cloud_ex(r)));
    case tc::kCoordinationModel: return add(V::CoordinationModel, coordination_model(ent::read_coordination_model(r)));
    case tc::kGeoPositionMarker:
        return add(V::PositionMarker, position_marker(ent::read_geo_position_marker(r, dxf), *ctx.names));
    case tc::kRText: return add(V::RemoteText, remote_text(ent::read_remote_text(r), *ctx.names));
    case tc::kArcAlignedText: return add(V::ArcAlignedText, arc_aligned_text(ent::read_arc_aligned_text(r)));
    case tc::kSectionObject: return add(V::SectionObject, section_object(ent::read_section_object(r)));
    // A camera record gives a single handle here, the one value its entity carries.
    case tc::kCamera: return add(V::Camera, CameraData{Handle(r.read_handle())});
    default: return false;
    }
}

// Serves classes recognised by name and not by type code. The result follows
// process_extended_entity: true once an entity is added, false with common untouched.
bool process_named_class_entity(const DecodeContext& ctx, const RecordInput& rec, const std::string& class_name,
                                DwgMergedReader& r, EntityCommon& common, Pass2Chunk& chunk) {
    // A cheap way out before any comparison. The bounds fit the names spelled out below:
    // "PtDbWall" has 8 characters and "AcDbBlockAngularConstraintParameterEntity" has 41. A
    // shorter or longer name added below needs them widened.
    if (class_name.size() < 8 || class_name.size() > 41) return false;
    const std::string* dxf = ctx.classes->dxf_name(rec.raw_type);
    // The class name stands in when the class list has no DXF name for this type or an empty one.
    // The reference binds to one of the two strings without a copy.
    const std::string& name = dxf && !dxf->empty() ? *dxf : class_name;
    if (class_name == "mcsDbObjectFormat") {
        ExtendedEntity x = extended(V::Format, std::move(common));
        // This class is not decoded: the bytes of the main stream are kept as a raw payload,
        // without any group pairs.
        const auto bytes = r.main().bytes();
        x.data.payload.resize(bytes.size());
        std::memcpy(x.data.payload.data(), bytes.data(), bytes.size());
        chunk.out.add_entity(std::move(x));
        return true;
    }
    if (class_name == "CAcLayoutPrintConfig") {
        const ent::LayoutPrintConfigData d = ent::read_layout_print_config(r);
        add_with_fields(V::LayoutPrintConfig, LayoutPrintConfigData{d.class_version, d.flags}, common, ctx.version,
                        chunk);
        return true;
    }
    static constexpr std::string_view kRegistered[] = {
        "PtDbWall", "mcsDbObject", "mcsDbObjectLevelMark", "AcDbProxyEntityWrapper", "mcsDbObjectNotePosition",
        "mcsDbObjectRelationMark"};
    // Whole names are compared, case included, so "mcsDbObject" does not also take in longer names
    // that begin with it.
    if (std::find(std::begin(kRegistered), std::end(kRegistered), class_name) != std::end(kRegistered)) {
        ExtendedEntity x = extended(V::RegisteredClass, std::move(common));
        // Both names are stored with the payload. When no DXF name is known, dxf_name and
        // class_name hold the same text.
        x.data.dxf_name = name;
        x.data.class_name = class_name;
        RegisteredPayload payload = read_registered_payload(r, rec.handle);
        x.data.proxy_payload = std::move(payload.payload);
        x.data.references = std::move(payload.references);
        chunk.out.add_entity(std::move(x));
        return true;
    }
    if (class_name == "AcDbBlockAngularConstraintParameterEntity") {
        // Without a parameter the record stays as read.
        const auto value =
            object_reader::dynamic_block::read_dynamic_block_data(r, "BLOCKANGULARCONSTRAINTPARAMETERENTITY");
        // Null in two cases: nothing could be read, or what was read is another kind of payload.
        const auto* p = value ? std::get_if<BlockAngularConstraintParameter>(&value->payload) : nullptr;
        // Must stay above the call to extended(), which moves common away.
        if (!p) return false;
        ExtendedEntity x = extended(V::DynamicBlockEntity, std::move(common));
        x.data.sub_kind = kAngularConstraintParameterEntity;
        // The group builder also reports through lists_cut, a member of the entity itself, so x
        // has to exist before the groups are made.
        x.data.pairs = dxf::writer::angular_constraint_entity_groups(*p, &x.data.lists_cut);
        chunk.out.add_entity(std::move(x));
        return true;
    }
    if (is_grip_or_parameter_entity_class(class_name)) {
        // These carry no values of their own; one whose DXF name is not
        // known stays as read.
        const auto sub_kind = objects::dynamic_block_entity_from_dxf_name(name);
        // The class name led here, but the sub kind is looked up by DXF name. With the fallback
        // above, a record without one is looked up by its class name. The test comes before common
        // is moved, so a declined record keeps it.
        if (!sub_kind) return false;
        ExtendedEntity x = extended(V::DynamicBlockEntity, std::move(common));
        x.data.sub_kind = *sub_kind;
        chunk.out.add_entity(std::move(x));
        return true;
    }
    return false;
}

}  // namespace plotwerk::io::dwg::builder
