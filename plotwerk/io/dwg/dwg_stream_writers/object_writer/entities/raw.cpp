// Entities copied as read: an entity that still carries the record it was
// read with from a file of the target version goes back unchanged, unless
// something the record holds would no longer be true in the new file; an
// unknown entity is written only through its stored record.

#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/architecture.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"

namespace plotwerk::io::dwg {

namespace {

// Kinds whose records hold sub-records or data that the writer lays out
// anew: polylines with their vertices, inserts with attributes, a frame-only
// background of R2018 text and architectural bodies.
bool is_always_encoded(const EntityType& e, DxfVersion target) {
    if (e.get_if<Polyline>() || e.get_if<Polyline2D>() || e.get_if<Polyline3D>() ||
        e.get_if<PolyfaceMesh>() || e.get_if<PolygonMesh>())
        return true;
    if (const Insert* i = e.get_if<Insert>()) return !i->attributes.empty() || i->seqend.handle.has_value();
    if (const MText* t = e.get_if<MText>())
        return target == DxfVersion::AC1032 && (t->background_flags & 0x10) != 0 &&
               (t->background_flags & 0x01) == 0;
    if (const ExtendedEntity* x = e.get_if<ExtendedEntity>())
        return x->data.variant == ExtendedEntityData::Variant::Named &&
               builder::is_architecture_name(x->data.class_name);
    return false;
}

}  // namespace

std::optional<DwgObjectWriter::RawEntityRecord> DwgObjectWriter::reusable_raw_record(
    const EntityType& e) const {
    const EntityCommon& c = e.common();
    if (const UnknownEntity* u = e.get_if<UnknownEntity>()) {
        if (!u->raw_record || !source_version_matches(u->dwg_version)) return std::nullopt;
        return RawEntityRecord{std::as_bytes(std::span(*u->raw_record)), u->raw_record_bits};
    }
    if (!c.raw_record || version < DwgVersion::AC18 || is_always_encoded(e, dxf_version)) return std::nullopt;
    // The record carries the version of the file the drawing was read from.
    const auto source = static_cast<DxfVersion>(document->source_version);
    if (document->source_version == 255 || source != dxf_version) return std::nullopt;
    if (is_modeler_kind(e) && source >= DxfVersion::AC1027) return std::nullopt;
    if (raw_excluded->contains(c.handle) || owner_overrides.contains(c.handle)) return std::nullopt;
    if (c.paper_space == 1 && c.owner_handle != paper_space_block) return std::nullopt;
    for (const ExtendedDataRecord& r : c.extended_data().records())
        if (!document->app_ids.get(r.application_name)) return std::nullopt;
    std::uint64_t handle_bits = 0;
    if (version >= DwgVersion::AC24) {
        // From R2010 the frame gives the handle-stream size, which only the
        // drawing's kept copy of the record still knows.
        const auto it = document->raw_records.find(c.handle.value);
        if (it == document->raw_records.end() || !it->second.bytes || *it->second.bytes != *c.raw_record)
            return std::nullopt;
        handle_bits = static_cast<std::uint64_t>(std::max<std::int64_t>(it->second.handle_stream_bits, 0));
    }
    return RawEntityRecord{std::span(*c.raw_record), handle_bits};
}

bool DwgObjectWriter::is_writable_entity(const EntityType& e) const {
    // An architectural entity is written from the record it keeps.
    if (const auto arch = architecture_entity_record(e))
        if (arch->record && source_version_matches(arch->record->version)) return true;
    if (e.get_if<UnknownEntity>()) return reusable_raw_record(e).has_value();
    return has_entity_encoder(e) || reusable_raw_record(e).has_value();
}

}  // namespace plotwerk::io::dwg
