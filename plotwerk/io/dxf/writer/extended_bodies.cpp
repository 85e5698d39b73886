// Extended, proxy and unknown entity bodies, and the proxy body, semantic
// property and proxy reference writers they share.

#include <fmt/format.h>

#include "plotwerk/io/dxf/writer/extended_groups.hpp"
#include "plotwerk/io/dxf/writer/opaque_entity.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/objects/dynamic_block_names.hpp"
#include "plotwerk/objects/proxy_fields.hpp"

namespace plotwerk::io::dxf::writer {

namespace sp = objects::semantic_property;

namespace {

using V = ExtendedEntityData::Variant;
constexpr std::uint8_t kAngularConstraintParameterEntity = 8;
// The R12 control records with values: ENDREP, LOAD, JUMP.
constexpr std::uint8_t kEndRepeat = 1, kLoad = 2, kJump = 3;

// The values of a kind that holds no groups of its own: the kind's
// defaults; none for the kinds without values.
ExtendedFields default_fields(V variant) {
    switch (variant) {
    case V::Camera: return CameraData{};
    case V::SectionObject: return SectionObjectData{};
    case V::ArcAlignedText: return ArcAlignedTextData{};
    case V::RemoteText: return RemoteTextData{};
    case V::PositionMarker: return GeoPositionMarkerData{};
    case V::CoordinationModel: return CoordinationModelData{};
    case V::PointCloud: return PointCloudData{};
    case V::PointCloudEx: return PointCloudExData{};
    case V::OleObject: return OleFrameData{};
    case V::LayoutPrintConfig: return LayoutPrintConfigData{};
    default: return std::monostate{};
    }
}

// The readers keep the "100 AcDbEntity" marker among the stored groups;
// the common data writes it again, so the stored one is passed over.
bool is_entity_marker(const CodeTextPair& p) noexcept { return p.code == 100 && p.value == "AcDbEntity"; }

bool carries_xdata(std::span<const CodeTextPair> pairs) noexcept {
    for (const CodeTextPair& p : pairs)
        if (p.code >= 1000) return true;
    return false;
}

bool carries_handle(std::span<const CodeTextPair> pairs) noexcept {
    for (const CodeTextPair& p : pairs)
        if (p.code == 5) return true;
    return false;
}

DxfResult<void> write_stored_pairs(StickyWriter& w, std::span<const CodeTextPair> pairs) {
    for (const CodeTextPair& p : pairs)
        if (!is_entity_marker(p)) w.write_string(p.code, p.value);
    return w.status();
}

// The common data with its proxy graphics taken out (into graphics).
EntityCommon without_graphics(const EntityCommon& common, std::optional<std::vector<std::uint8_t>>& graphics) {
    EntityCommon copy = common;
    if (common.rare_fields().proxy_graphics) {
        graphics = std::move(copy.rare_fields_mut().proxy_graphics);
        copy.rare_fields_mut().proxy_graphics.reset();
    }
    return copy;
}

bool has_graphics(const EntityCommon& common) {
    const auto& g = common.rare_fields().proxy_graphics;
    return g && !g->empty();
}

std::string handle_hex(Handle h) { return fmt::format("{:X}", h.value); }

constexpr std::string_view kProxyEntity = "ACAD_PROXY_ENTITY";

}  // namespace

std::int32_t SectionWriter::proxy_class_place(std::string_view kind, Handle handle, bool entity,
                                              std::string_view name, std::optional<std::int32_t> number) {
    if (const std::optional<std::int32_t> place = doc_.classes.place_of(name, number.value_or(0))) return *place;
    w_.unplaced_class(kind, handle, entity, number);
    return 499;
}

DxfResult<void> SectionWriter::write_proxy_body_dxf(const ProxyBody& p) {
    StickyWriter& w = w_;
    w.write_i32(90, p.proxy_class_id);
    w.write_i32(91, p.application_class_id);
    if (at_least(DxfVersion::AC1032)) {
        w.write_i32(71, static_cast<std::int32_t>(p.object_version));
        w.write_i32(97, static_cast<std::int32_t>(p.maintenance_version));
    } else {
        const std::uint32_t format = (p.maintenance_version << 16) + (p.object_version & 0xFFFF);
        w.write_i32(95, static_cast<std::int32_t>(format));
    }
    w.write_bool(70, p.data_format);
    if (p.graphics) {
        if (at_least(DxfVersion::AC1024)) w.write_i64(160, static_cast<std::int64_t>(p.graphics->size()));
        else w.write_i32(92, static_cast<std::int32_t>(std::min<std::size_t>(p.graphics->size(), INT32_MAX)));
        write_binary_chunks(w, 310, *p.graphics);
    }
    const sp::ProxyPayload empty;
    const sp::ProxyPayload& data = p.entity_data ? *p.entity_data : empty;
    const sp::ProxyPayload& strings = p.string_data ? *p.string_data : empty;
    const bool wide = at_least(DxfVersion::AC1024);
    auto bits = [&](std::int32_t narrow, std::int32_t wide_code, std::uint32_t n) {
        return wide ? w.write_i64(wide_code, n) : w.write_i32(narrow, static_cast<std::int32_t>(n));
    };
    if (!at_least(DxfVersion::AC1021) || p.object_version < 27) {
        bits(93, 161, data.bit_count);
    } else {
        bits(96, 162, strings.bit_count);
        bits(93, 161, data.bit_count);
    }
    std::vector<std::uint8_t> bytes = data.data();
    std::vector<std::uint8_t> tail = strings.data();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    write_binary_chunks(w, 310, bytes);
    write_proxy_references_dxf(p.references);
    return w.write_i32(94, 0);
}

DxfResult<void> SectionWriter::write_proxy_record(const EntityCommon& common, Handle owner, ProxyBody body) {
    std::optional<std::vector<std::uint8_t>> graphics;
    const EntityCommon copy = without_graphics(common, graphics);
    write_entity_head(kProxyEntity, copy, owner, "AcDbProxyEntity");
    body.graphics = graphics ? &*graphics : nullptr;
    return write_proxy_body_dxf(body);
}

DxfResult<void> SectionWriter::write_proxy_references_dxf(std::span<const ProxyObjectReference> references) {
    for (const ProxyObjectReference& r : references) w_.write_handle(reference_group_of_kind(r.kind), r.handle);
    return w_.status();
}

DxfResult<void> SectionWriter::write_semantic_properties(std::span<const sp::SemanticProperty> properties) {
    StickyWriter& w = w_;
    const std::string* previous = nullptr;
    for (const sp::SemanticProperty& p : properties) {
        if (!p.name.empty() && (!previous || *previous != p.name)) w.write_string(100, p.name);
        previous = &p.name;
        const std::int32_t c = p.group_code;
        std::visit(
            [&](const auto& v) -> DxfResult<void> {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, sp::SemanticHandle>)
                    return w.write_handle(c, Handle(v.value));
                else return ValueWriter{w}(c, v);
            },
            p.value);
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_extended_entity_body(const ExtendedEntity& x, Handle owner) {
    StickyWriter& w = w_;
    const ExtendedEntityData& d = x.data;
    const std::string_view name = x.class_name();
    // The model keeps the kinds' own groups as read; they are written back
    // as they stand after new common data.
    if (!d.pairs.empty() && d.variant != V::RegisteredClass) {
        w.write_string(0, name);
        // A "Format" record whose stored groups carry its handle carries its
        // common data too.
        if (!(d.variant == V::Format && carries_handle(d.pairs))) write_common_entity_data(x.common, owner);
        // What the groups were built short of is said as the lists this
        // writer cuts are.
        for (const GroupListCut& c : d.lists_cut) w.counted(name, x.common.handle, c.what, c.count);
        // A proxy's 91, the drawing's number of its class as the readers
        // give it, is written as the place of that class.
        if (d.variant == V::ProxyEntity) {
            objects::ProxyRecordFields fields;
            for (const CodeTextPair& p : d.pairs) fields.take({p.code, p.value});
            if (const auto placed =
                    placed_proxy_groups(name, x.common.handle, true, {}, fields.class_id, d.pairs))
                return write_stored_pairs(w, *placed);
        }
        return write_stored_pairs(w, d.pairs);
    }
    switch (d.variant) {
    case V::ProxyEntity: {
        // Without groups it names no class.
        ProxyBody body;
        body.application_class_id = proxy_class_place(name, x.common.handle, true, {}, std::nullopt);
        body.entity_data = &d.proxy_payload;
        return write_proxy_record(x.common, owner, body);
    }
    case V::RegisteredClass: {
        if (d.references.empty()) {
            w.write_string(0, name);
            write_common_entity_data(x.common, owner);
            return write_semantic_properties(d.properties);
        }
        // Its own form holds its typed values only: one that refers to
        // objects goes as a proxy whose data is the library's envelope
        // (which the reader turns back into it), with its references.
        const sp::ProxyPayload envelope =
            sp::encode_registered_class_envelope(name, d.class_name, d.properties, d.proxy_payload);
        ProxyBody body;
        body.entity_data = &envelope;
        body.references = d.references;
        return write_proxy_record(x.common, owner, body);
    }
    default: break;
    }
    // Every other kind: its values, which are its defaults when it holds
    // no groups of its own.
    w.write_string(0, name);
    write_common_entity_data(x.common, owner);
    switch (d.variant) {
    case V::Format: return w.write_string(100, "mcsDbObjectFormat");
    case V::Named: return w.status();
    case V::DynamicBlockEntity:
        if (d.sub_kind == kAngularConstraintParameterEntity)
            return write_stored_pairs(w, angular_constraint_entity_groups(BlockAngularConstraintParameter{}));
        // The other grip and parameter entities have no values but their
        // class's marker.
        if (const auto marker = objects::dynamic_block_entity_class_name(d.sub_kind)) w.write_string(100, *marker);
        return w.status();
    case V::RepeatControl:
        if (d.sub_kind == kEndRepeat) {
            w.write_i16(70, 0);
            w.write_i16(71, 0);
            w.write_double(40, 0);
            w.write_double(41, 0);
        } else if (d.sub_kind == kLoad) {
            w.write_string(1, "");
        } else if (d.sub_kind == kJump) {
            w.write_i32(90, 0);
        }
        return w.status();
    default: return write_stored_pairs(w, extended_kind_groups(default_fields(d.variant), version_));
    }
}

DxfResult<void> SectionWriter::write_unknown_entity_body(const UnknownEntity& u, Handle owner) {
    StickyWriter& w = w_;
    if (u.raw_pairs) {
        w.write_string(0, u.dxf_name);
        write_common_entity_data(u.common, owner);
        write_stored_pairs(w, *u.raw_pairs);
        // The reader keeps the extended data in the common data rather than
        // among the stored groups; it is written after them.
        if (carries_xdata(*u.raw_pairs)) return w.status();
        return write_xdata(w, u.common.extended_data().records());
    }

    // Its 91 is the place of its class: of the drawing's number it keeps,
    // or of the number its record gives.
    const std::optional<std::int32_t> number =
        u.class_number > 0 ? std::optional<std::int32_t>(u.class_number) : std::nullopt;
    const auto place = [&](std::optional<std::int32_t> n) {
        return proxy_class_place(kProxyEntity, u.common.handle, true, {}, n);
    };
    if (!u.raw_record) {
        if (!has_graphics(u.common))
            return w.fail(DxfError::not_implemented(
                fmt::format("Cannot export unknown entity {} at handle {}: no DXF data, DWG payload, or proxy graphics",
                            u.dxf_name, handle_hex(u.common.handle))));
        ProxyBody body;
        body.application_class_id = place(number);
        write_proxy_record(u.common, owner, body);
        return write_xdata(w, u.common.extended_data().records());
    }
    auto proxy = opaque_proxy_data(u);
    if (!proxy && !has_graphics(u.common))
        return w.fail(DxfError::not_implemented(fmt::format("Cannot export unknown entity {} at handle {}: {}",
                                                            u.dxf_name, handle_hex(u.common.handle),
                                                            proxy.error().to_string())));
    ProxyBody body;
    if (proxy) {
        body.application_class_id = place(proxy->object_type);
        body.object_version = proxy->drawing_format;
        body.maintenance_version = proxy->maintenance;
        body.entity_data = &proxy->record.entity_data;
        body.string_data = &proxy->record.string_data;
        body.references = proxy->record.references;
    } else {
        // Graphics only.
        body.application_class_id = place(number);
    }
    write_proxy_record(u.common, owner, body);
    return write_xdata(w, u.common.extended_data().records());
}

DxfResult<SectionWriter::OpaqueProxy> SectionWriter::opaque_proxy_data(const UnknownEntity& u) const {
    // The record's own version, else the drawing's.
    const DxfVersion v = u.dwg_version != 255 && u.dwg_version != 0 ? static_cast<DxfVersion>(u.dwg_version)
                                                                     : source_version_;
    if (v == DxfVersion::Unknown) return std::unexpected(DxfError::not_implemented("missing source DWG version"));
    const int index = static_cast<int>(v);
    if (v == DxfVersion::AC1009 || index > static_cast<int>(DxfVersion::AC1032))
        return std::unexpected(DxfError::not_implemented("pre-R13 opaque DWG payload"));
    auto record = split_opaque_entity_record(*u.raw_record, u.raw_record_bits, v, u.class_number, u.common.handle);
    if (!record) return std::unexpected(std::move(record.error()));
    if (!at_least(DxfVersion::AC1021) && record->has_text_stream)
        return std::unexpected(DxfError::not_implemented("target DXF cannot frame a DWG text stream"));
    if (!written_handles().empty())
        for (const auto& r : record->references)
            if (!r.handle.is_null() && !written_handles().contains(r.handle))
                return std::unexpected(DxfError::not_implemented("opaque DWG payload references objects absent from DXF"));
    // The drawing-format version of each release: 19 for AC1012, then two
    // more per release up to 33 for AC1032.
    static constexpr std::pair<DxfVersion, std::uint32_t> kFormats[] = {
        {DxfVersion::AC1012, 19}, {DxfVersion::AC1014, 21}, {DxfVersion::AC1015, 23}, {DxfVersion::AC1018, 25},
        {DxfVersion::AC1021, 27}, {DxfVersion::AC1024, 29}, {DxfVersion::AC1027, 31}, {DxfVersion::AC1032, 33}};
    OpaqueProxy out;
    out.object_type = static_cast<std::int32_t>(record->object_type);
    for (const auto& [version, format] : kFormats)
        if (version == v) out.drawing_format = format;
    out.maintenance = v == source_version_ ? maintenance_release_ : 0;
    out.record = std::move(*record);
    return out;
}

}  // namespace plotwerk::io::dxf::writer
