/*
 * Decides whether a class-backed entity can be encoded and writes its record. Kinds with an
 * encoder of their own are handed on first; the rest get common data, and registered-class
 * entities also a payload with their references. The predicate and the writer share the same
 * tests, so a new variant has to be handled in both.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/extended.hpp"

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/extended_kinds.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/kept.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/objects/semantic_property.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace {

using V = ExtendedEntityData::Variant;
namespace sp = objects::semantic_property;

// The dynamic-block entity kind with parameter fields of its own, written
// only when the model holds them.
constexpr std::uint8_t kAngularConstraintParameter = 8;
// Exclusive bound: sub kind 14 is still accepted, 15 is not.
constexpr std::uint8_t kDynamicBlockEntityKinds = 15;

// The payload's bits, then the objects the entity refers to.
void write_payload(DwgObjectWriter& w, const sp::ProxyPayload& payload, const ExtendedEntityData& d) {
    write_registered_payload(w, payload.data(), payload.bit_count, d.references);
}

}  // namespace

bool has_extended_entity_encoder(const ExtendedEntity& x) {
    if (has_extended_kind_encoder(x)) return true;
    switch (x.data.variant) {
    case V::DynamicBlockEntity:
        // Sub kind 8 gets here only when no kind encoder took it, and is then refused.
        return x.data.sub_kind < kDynamicBlockEntityKinds && x.data.sub_kind != kAngularConstraintParameter;
    case V::Format:
    case V::RegisteredClass: return true;
    default: return false;
    }
}

DxfResult<void> write_extended_entity(DwgObjectWriter& w, const ExtendedEntity& x) {
    if (has_extended_kind_encoder(x)) return write_extended_kind(w, x);
    // Has to come before the common data, so that a refused entity leaves nothing half written.
    if (!has_extended_entity_encoder(x)) return std::unexpected(unencodable_extended_entity(x));
    const ExtendedEntityData& d = x.data;
    const std::string_view name = x.class_name();
    // A class entity with properties travels as a proxy holding them.
    if (d.variant == V::RegisteredClass && !d.properties.empty()) {
        w.write_common_entity_data(tc::kProxyEntity, x.common);
        // The type code is now the proxy's, so the entity's own class name is carried in the head
        // and the envelope.
        write_proxy_head(w, {tc::kProxyEntity, std::string(name), 0, true});
        write_payload(w, sp::encode_registered_class_envelope(name, d.class_name, d.properties, d.proxy_payload), d);
        return w.register_object(x.common.handle);
    }
    w.write_common_entity_data(w.class_number_or(name, 0), x.common);
    // Only registered-class entities without properties have a body here; their payload goes out
    // as stored. Other variants end after the common data.
    if (d.variant == V::RegisteredClass) write_payload(w, d.proxy_payload, d);
    return w.register_object(x.common.handle);
}

}  // namespace plotwerk::io::dwg
