/*
 * Writes architecture entities and objects again from the raw records they were read from. The
 * stored record is framed and its common part read, and what remains of the main, text and handle
 * streams becomes the body; the writer then puts out fresh common data from the model and copies
 * the body behind it bit by bit. Entities and objects share this path through extract_body and
 * differ in the common reader passed to it. The type code is looked up in the target document's
 * classes, since class numbers belong to a drawing.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/architecture.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/kept.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ent = object_reader::entities;

// The first stream of the record that holds an error, as a parse error.
std::optional<DxfError> stream_error(const DwgMergedReader& r) {
    auto failed = [](const DwgBitReader& s) {
        return std::optional<DxfError>(DxfError::parse(s.error().value_or(std::string())));
    };
    if (r.main().has_error()) return failed(r.main());
    if (r.text && r.text->has_error()) return failed(*r.text);
    if (r.handles && r.handles->has_error()) return failed(*r.handles);
    return std::nullopt;
}

// Frames the stored record, reads its common part with `read_common` and
// takes the rest of each stream as the body.
template <typename Body, typename ReadCommon>
DxfResult<Body> extract_body(std::string_view what, std::string_view class_name,
                             const std::optional<ArchStoredRecord>& record, DxfVersion version,
                             ReadCommon read_common) {
    // No stored bytes means there is nothing to rebuild the body from, which is reported as not
    // implemented rather than as a parse error.
    if (!record)
        return std::unexpected(
            DxfError::not_implemented(fmt::format("Arch {} {} has no DWG class body", what, class_name)));
    auto reader = DwgObjectReader::create({}, version, {});
    if (!reader) return std::unexpected(std::move(reader.error()));
    auto framed = reader->read_raw_record(record->bytes, record->handle_stream_bits);
    if (!framed) return std::unexpected(std::move(framed.error()));
    DwgMergedReader& r = framed->reader;
    Body body;
    body.type_code = framed->type_code;
    // This call moves the streams past the common data, and the payload read below takes whatever
    // follows, so read_common must consume exactly the common part. It returns the record's own
    // handle, which the payload reader is given.
    const Handle own = read_common(*reader, r, body);
    // Checked before the payload is read, because after a failed read the streams no longer stand
    // at the start of the body.
    if (auto e = stream_error(r)) return std::unexpected(std::move(*e));
    ent::ProxyPayloadData rest = ent::read_proxy_payload(r, own.value);
    if (auto e = stream_error(r)) return std::unexpected(std::move(*e));
    body.data = std::move(rest.main);
    body.string_data = std::move(rest.text);
    body.references = std::move(rest.references);
    return body;
}

// The body behind the common data just written, then the registration.
void write_body(DwgObjectWriter& w, const ArchitectureRecordBody& body, Handle handle) {
    DwgBitWriter& m = w.merged.main();
    // The body is copied as single bits because it can start and end in the middle of a byte; it
    // must come directly after the common data in each stream.
    write_bits(body.data.data(), 0, body.data.bit_count, [&](bool b) { m.write_bit(b); });
    for (const ProxyObjectReference& ref : body.references)
        w.merged.handles().write_handle(reference_code_of_kind(ref.kind), ref.handle.value);
    write_bits(body.string_data.data(), 0, body.string_data.bit_count, [&](bool b) { w.merged.write_text_bit(b); });
    (void)w.register_object(handle);
}

// Prefers the number the target document gives the class. With a stored code of 505 and a class
// now numbered 512 the result is 512; a missing class or a number of 0 keeps 505.
std::uint16_t type_code_of(const DwgObjectWriter& w, std::string_view class_name, std::uint16_t stored) {
    const DxfClass* c = w.document->classes.get_by_name(class_name);
    return c && c->class_number != 0 ? static_cast<std::uint16_t>(c->class_number) : stored;
}

}  // namespace

// There are two kinds of absence: an empty result means that the entity is not an architecture
// one, while a result whose record is empty means that it is one but has no raw bytes.
std::optional<ArchEntityRecord> architecture_entity_record(const EntityType& entity) {
    if (const UnknownEntity* u = entity.get_if<UnknownEntity>()) {
        if (!builder::is_architecture_name(u->dxf_name)) return std::nullopt;
        ArchEntityRecord out{u->dxf_name, std::nullopt};
        if (u->raw_record)
            out.record = ArchStoredRecord{std::as_bytes(std::span(*u->raw_record)), u->raw_record_bits, u->dwg_version};
        return out;
    }
    if (const ExtendedEntity* x = entity.get_if<ExtendedEntity>();
        x && x->data.variant == ExtendedEntityData::Variant::Named && builder::is_architecture_name(x->data.class_name)) {
        ArchEntityRecord out{x->data.class_name, std::nullopt};
        if (const auto& arch = x->data.arch.get(); arch.native_record)
            out.record = ArchStoredRecord{std::as_bytes(std::span(*arch.native_record)), arch.handle_stream_bits,
                                          arch.native_version};
        return out;
    }
    return std::nullopt;
}

std::optional<ArchStoredRecord> architecture_object_record(const CadDocument& doc, const ArchObject& o) {
    // The object's own record wins; the document's table of raw records, keyed by handle, is
    // searched only when it has none.
    if (o.native_record)
        return ArchStoredRecord{std::as_bytes(std::span(*o.native_record)), o.handle_stream_bits, o.native_version};
    const auto it = doc.raw_records.find(o.handle.value);
    if (it == doc.raw_records.end() || !it->second.bytes) return std::nullopt;
    const StoredRawRecord& raw = it->second;
    // A negative bit count is raised to 0 before the cast, since -1 would otherwise turn into the
    // largest 64-bit value.
    return ArchStoredRecord{*raw.bytes, static_cast<std::uint64_t>(std::max<std::int64_t>(raw.handle_stream_bits, 0)),
                            raw.version};
}

DxfResult<ArchitectureRecordBody> architecture_record_body(std::string_view class_name,
                                                           const std::optional<ArchStoredRecord>& record,
                                                           DxfVersion version) {
    return extract_body<ArchitectureRecordBody>(
        "entity", class_name, record, version,
        [](const DwgObjectReader& reader, DwgMergedReader& r, ArchitectureRecordBody& body) {
            const EntityCommonData d = read_common_entity_data(reader, r, body.type_code);
            // From the record's common data only this flag and the handle are kept; the writer
            // takes the rest from the model.
            body.data_store_flag = d.has_ds_binary_data ? 1 : 0;
            return d.common.handle;
        });
}

DxfResult<ArchitectureObjectBody> architecture_object_body(std::string_view class_name,
                                                           const std::optional<ArchStoredRecord>& record,
                                                           DxfVersion version) {
    return extract_body<ArchitectureObjectBody>(
        "object", class_name, record, version,
        [](const DwgObjectReader& reader, DwgMergedReader& r, ArchitectureObjectBody& body) {
            NonEntityCommonData c = read_common_non_entity_data(reader, r, body.type_code);
            body.data_store_flag = c.has_ds_binary_data ? 1 : 0;
            // The blocks are moved out of the local common data, keyed by the application's handle
            // value, so the object writer can pass them on.
            for (auto& [app, bytes] : c.common.extended_data) body.extended_data_blocks.emplace_back(app.value, std::move(bytes));
            return c.common.handle;
        });
}

void write_architecture_entity(DwgObjectWriter& w, const EntityCommon& common, const ArchEntityRecord& arch) {
    // The body is extracted before anything is written, so a record that cannot be read leaves the
    // writer's streams untouched.
    auto body = architecture_record_body(arch.class_name, arch.record, w.dxf_version);
    if (!body) return;
    // Has to be set before the common data is written, as for the ACIS entities.
    w.pending_data_store_flag = body->data_store_flag;
    w.write_common_entity_data(static_cast<std::int16_t>(type_code_of(w, arch.class_name, body->type_code)), common);
    write_body(w, *body, common.handle);
}

void write_architecture_object(DwgObjectWriter& w, const ArchObject& o) {
    auto body = architecture_object_body(o.data.class_name, architecture_object_record(*w.document, o), w.dxf_version);
    if (!body) return;
    NonEntityOptions options;
    // Extended data the drawing models for the object replaces the record's.
    if (!w.document->object_xdata.contains(o.handle)) options.extra_blocks = std::move(body->extended_data_blocks);
    options.as_given = true;
    // The mode is stated either way, Set or Clear, to carry over what the stored record said.
    options.data_store_mode = body->data_store_flag != 0 ? DataStoreMode::Set : DataStoreMode::Clear;
    // Handle, owner, reactors and dictionary come from the object as it is now, so changes in the
    // model replace what the stored record held.
    w.write_common_non_entity_data(static_cast<std::int16_t>(type_code_of(w, o.data.class_name, body->type_code)),
                                   o.handle, o.owner_handle, o.reactors, o.xdictionary_handle, options);
    write_body(w, *body, o.handle);
}

}  // namespace plotwerk::io::dwg
