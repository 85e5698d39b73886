/*
 * Replaces the undecoded bodies in a document's solid-history operations with decoded ones, in
 * place. Each object is first examined through read-only access; one that is a dynamic block with
 * a sweep, loft or revolve body still in bytes is then opened for change and its bodies go one by
 * one through the embedded-entity codec.
 */
#include "plotwerk/io/dwg/history_bodies.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"

namespace plotwerk::io::dwg {

namespace {

bool held_as_bits(const SolidHistoryEntity& e) { return !e.entity && !e.acis && !e.bytes.empty(); }

void decode(SolidHistoryEntity& e, DwgVersion dwg, DxfVersion dxf) {
    if (!held_as_bits(e)) return;
    auto body = decode_embedded_entity(e.type_code, e.bit_length, e.bytes, dwg, dxf);
    // A failed decode and a raw result both leave e untouched, so its bytes are kept.
    if (!body || std::holds_alternative<RawEmbeddedEntity>(*body)) return;
    e = object_reader::dynamic_block::history_entity_from_body(e.type_code, std::move(*body));
}

void decode(std::optional<SolidHistoryEntity>& e, DwgVersion dwg, DxfVersion dxf) {
    if (e) decode(*e, dwg, dxf);
}

// Must look at the same fields as the decoding branches below: a field handled only there would be
// skipped whenever nothing else in the record is pending.
bool has_bodies_as_bits(const SolidHistoryOperation& op) {
    bool any = false;
    auto note = [&any](const std::optional<SolidHistoryEntity>& e) { any = any || (e && held_as_bits(*e)); };
    if (const auto* s = std::get_if<SolidHistorySweep>(&op.payload)) {
        note(s->first_entity), note(s->second_entity);
    } else if (const auto* l = std::get_if<SolidHistoryLoft>(&op.payload)) {
        for (const auto* list : {&l->first_entities, &l->second_entities})
            for (const SolidHistoryEntity& e : *list) any = any || held_as_bits(e);
        note(l->entity);
    } else if (const auto* r = std::get_if<SolidHistoryRevolve>(&op.payload)) {
        note(r->entity);
    }
    return any;
}

}  // namespace

void decode_history_bodies(CadDocument& doc) {
    const DwgVersion known = dwg_version_from_dxf(doc.version);
    // Only the codec version falls back; doc.version is still passed on unchanged as the DXF
    // version.
    const DwgVersion dwg = known == DwgVersion::Unknown ? DwgVersion::AC24 : known;
    for (auto& [key, object] : doc.objects) {
        const DynamicBlockObject* d = object.get_if<DynamicBlockObject>();
        const auto* op = d ? std::get_if<SolidHistoryOperation>(&d->value.get().payload) : nullptr;
        // Only a record with something to decode is changed.
        if (!op || !has_bodies_as_bits(*op)) continue;
        // A non-null op has already shown both the object kind and the payload alternative, so
        // neither the pointer nor std::get is checked again.
        auto& payload = object.get_if_mut<DynamicBlockObject>()->value.mut().payload;
        auto& changed = std::get<SolidHistoryOperation>(payload).payload;
        if (auto* s = std::get_if<SolidHistorySweep>(&changed)) {
            decode(s->first_entity, dwg, doc.version), decode(s->second_entity, dwg, doc.version);
        } else if (auto* l = std::get_if<SolidHistoryLoft>(&changed)) {
            for (auto* list : {&l->first_entities, &l->second_entities})
                for (SolidHistoryEntity& e : *list) decode(e, dwg, doc.version);
            decode(l->entity, dwg, doc.version);
        } else if (auto* r = std::get_if<SolidHistoryRevolve>(&changed)) {
            decode(r->entity, dwg, doc.version);
        }
    }
}

}  // namespace plotwerk::io::dwg
