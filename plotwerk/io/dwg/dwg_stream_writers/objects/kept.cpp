/*
 * Decides whether an object can be copied from the record it was read with, and writes proxy and
 * registered-class objects from their stored payloads. A record qualifies for copying when the
 * object still equals its decoded form and the target version and classes fit; a null answer sends
 * the caller to an encoder. The payload writers keep one order: common data, the head if it is a
 * proxy, payload bits, references into the handle stream, then registration. A registered-class
 * object with typed values takes the proxy route, and one without them goes under its class's
 * number.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/objects/kept.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/objects/proxy_fields.hpp"
#include "plotwerk/objects/semantic_property.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

// A record of the object carries the number of one of its classes.
bool has_class_of(const CadDocument& doc, const ObjectType& o) {
    // An object that names no classes passes, since its record depends on none. Otherwise one of
    // its names in the drawing's classes is enough.
    const std::vector<std::string> names = dwg_writer::object_class_names(o);
    return names.empty() ||
           std::any_of(names.begin(), names.end(), [&](const std::string& n) { return doc.classes.contains(n); });
}

// The result is empty both when the object has no dictionary and when its kind is not listed. The
// kinds must match those unchanged_raw_record accepts: one left out here would seem to have no
// dictionary, and its record would be refused although it already holds the dictionary.
std::optional<Handle> own_extension_dictionary(const ObjectType& o) {
    if (const DynamicBlockObject* d = o.get_if<DynamicBlockObject>()) return d->xdictionary_handle;
    if (const AssociativeObject* a = o.get_if<AssociativeObject>()) return a->xdictionary_handle;
    if (const BlockVisibilityParameter* v = o.get_if<BlockVisibilityParameter>()) return v->xdictionary_handle;
    if (const ClassObject* c = o.get_if<ClassObject>()) return c->xdictionary_handle;
    if (const DgnLineStyleObject* d = o.get_if<DgnLineStyleObject>()) return d->xdictionary_handle;
    if (const ObjectContextData* c = o.get_if<ObjectContextData>()) return c->xdictionary_handle;
    if (const GeoData* g = o.get_if<GeoData>()) return g->xdictionary_handle;
    if (const Field* f = o.get_if<Field>()) return f->xdictionary_handle;
    if (const DataObject* d = o.get_if<DataObject>()) return d->xdictionary_handle;
    if (const RegisteredClassObject* r = o.get_if<RegisteredClassObject>()) return r->xdictionary_handle;
    return std::nullopt;
}

}  // namespace

// The result points into the document's raw_records, so it must not be kept across a change to
// that map.
const StoredRawRecord* unchanged_raw_record(const DwgObjectWriter& w, const ObjectType& o) {
    if (!o.get_if<DynamicBlockObject>() && !o.get_if<AssociativeObject>() && !o.get_if<BlockVisibilityParameter>() &&
        !o.get_if<ClassObject>() && !o.get_if<DgnLineStyleObject>() && !o.get_if<ObjectContextData>() &&
        !o.get_if<GeoData>() && !o.get_if<Field>() && !o.get_if<DataObject>() && !o.get_if<RegisteredClassObject>())
        return nullptr;
    // Typed values are written anew, as a proxy.
    if (const RegisteredClassObject* r = o.get_if<RegisteredClassObject>(); r && !r->properties.empty()) return nullptr;
    const CadDocument& doc = *w.document;
    const Handle h = o.handle();
    if (!has_class_of(doc, o) || w.raw_excluded->contains(h)) return nullptr;
    // The object is compared with the copy decoded from the file: a single changed value makes
    // them differ, and an object added since then has no copy at all. Both must be encoded.
    const auto decoded = doc.loaded_objects.find(h);
    if (decoded == doc.loaded_objects.end() || !(decoded->second == o)) return nullptr;
    // A dictionary found for it later is not in the record.
    if (!own_extension_dictionary(o))
        if (const auto x = w.extension_dictionary_handle(h); x && doc.objects.find(*x)) return nullptr;
    // A record's bits are laid out for the version it came from, so one of another version is
    // refused, as is an entry without bytes.
    const auto raw = doc.raw_records.find(h.value);
    if (raw == doc.raw_records.end() || !raw->second.bytes ||
        raw->second.version != static_cast<std::uint8_t>(w.dxf_version))
        return nullptr;
    return &raw->second;
}

// The proxy's fields as its groups give them (those of a DXF file or of
// the record it was read from), then both parts of its payload and its
// references.
DxfResult<void> write_proxy_object(DwgObjectWriter& w, const ProxyObject& p) {
    const ClassDataAsRead& d = p.data;
    const objects::ProxyRecordFields fields = objects::proxy_record_fields(d.pairs);
    // The class the proxy names, under the number the drawing gives it.
    const DxfClass* named = d.class_name.empty() ? nullptr : w.document->classes.get_by_name(d.class_name);
    // The number the drawing gives the named class wins over the one in the groups: if they say
    // 503 and the drawing lists the class as 512, 512 is written. The groups' number serves when
    // the name leads to no usable class, and 499 when they have none either.
    const std::int32_t class_id =
        named && named->class_number >= DxfClassCollection::kFirstClassNumber ? named->class_number
                                                                               : fields.class_id.value_or(499);
    const std::uint32_t format = fields.format();
    const objects::ProxyPayloadSplit split = fields.split(d.payload.size());

    w.write_common_non_entity_data(tc::kProxyObject, p.handle, p.owner_handle, p.reactors, p.xdictionary_handle);
    proxy_walk::ProxyHead head{class_id, d.class_name, format, fields.data_is_dxf};
    // The range is tested before narrowing, because 66036 would otherwise wrap to 500 and borrow
    // the name of an unrelated class.
    if (head.class_name.empty() && class_id >= INT16_MIN && class_id <= INT16_MAX)
        if (const DxfClass* c = w.document->classes.get_by_number(static_cast<std::int16_t>(class_id)))
            head.class_name = c->dxf_name;
    write_proxy_head(w, head);
    DwgBitWriter& m = w.merged.main();
    // The data part starts at byte 0 and need not end on a byte: 13 bits are byte 0 and the upper
    // five bits of byte 1. The string part starts at a whole byte and goes to the text stream.
    write_bits(d.payload, 0, split.data_bits, [&](bool b) { m.write_bit(b); });
    write_bits(d.payload, split.string_from, split.string_bits, [&](bool b) { w.merged.write_text_bit(b); });
    write_references(w, p.references);
    return w.register_object(p.handle);
}

void write_proxy_head(DwgObjectWriter& w, proxy_walk::ProxyHead head) {
    // The class the proxy stands for is listed with the file's classes.
    if (head.class_id >= DxfClassCollection::kFirstClassNumber && head.class_id <= INT16_MAX)
        w.proxy_class_numbers.insert(static_cast<std::int16_t>(head.class_id));
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    proxy_walk::walk(io, head);
}

void write_references(DwgObjectWriter& w, std::span<const ProxyObjectReference> references) {
    for (const ProxyObjectReference& r : references)
        w.merged.handles().write_handle(reference_code_of_kind(r.kind), r.handle.value);
}

// The bit count is separate from the bytes because an envelope may end inside a byte; a plain
// payload passes eight times its size.
void write_registered_payload(DwgObjectWriter& w, const std::vector<std::uint8_t>& bytes, std::uint64_t bits,
                              std::span<const ProxyObjectReference> references) {
    DwgBitWriter& m = w.merged.main();
    write_bits(bytes, 0, bits, [&](bool b) { m.write_bit(b); });
    write_references(w, references);
}

// Both is_writable_object and the writer ask this, so that references and records agree on whether
// the object exists in the file.
const DxfClass* registered_class_of(const CadDocument& doc, const RegisteredClassObject& o) {
    if (o.data.class_name.empty()) return nullptr;
    const DxfClass* c = doc.classes.get_by_name(o.data.class_name);
    return c && c->class_number >= DxfClassCollection::kFirstClassNumber ? c : nullptr;
}

namespace {

// One with typed values travels as a proxy object whose payload holds its
// names, its values and its payload; it needs no class of the drawing.
DxfResult<void> write_registered_class_proxy(DwgObjectWriter& w, const RegisteredClassObject& o) {
    namespace sp = objects::semantic_property;
    constexpr std::int32_t kProxyObject = 499;
    std::string_view implementation = o.registered_class_name;
    // The implementation name in the drawing's class is preferred; the object's own serves when
    // the class is absent or leaves it empty.
    if (const DxfClass* c = w.document->classes.get_by_name(o.data.class_name); c && !c->object_class_name.empty())
        implementation = c->object_class_name;
    // A payload of 536870912 bytes has 2^32 bits, one more than the count can hold; the cast stops
    // at the maximum where a plain one would give 0.
    const sp::ProxyPayload stored = sp::ProxyPayload::from_data(
        o.data.payload, support::saturating_cast<std::uint32_t>(o.data.payload.size() * 8), false);
    const sp::ProxyPayload envelope =
        sp::encode_registered_class_envelope(o.data.class_name, implementation, o.properties, stored);
    w.write_common_non_entity_data(kProxyObject, o.handle, o.owner_handle, o.reactors, o.xdictionary_handle);
    write_proxy_head(w, {kProxyObject, o.data.class_name, 0, true});
    write_registered_payload(w, envelope.data(), envelope.bit_count, o.references);
    return w.register_object(o.handle);
}

}  // namespace

DxfResult<void> write_registered_class_object(DwgObjectWriter& w, const RegisteredClassObject& o) {
    // Typed values are tested first because the proxy route works without a class, whereas the
    // route below writes nothing when the class is not found.
    if (!o.properties.empty()) return write_registered_class_proxy(w, o);
    const DxfClass* c = registered_class_of(*w.document, o);
    if (!c) return {};
    w.write_common_non_entity_data(c->class_number, o.handle, o.owner_handle, o.reactors,
                                   o.xdictionary_handle);
    write_registered_payload(w, o.data.payload, o.data.payload.size() * 8, o.references);
    return w.register_object(o.handle);
}

}  // namespace plotwerk::io::dwg
