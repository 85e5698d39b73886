// What a DWG file of a drawing's version leaves out: the entity and object
// kinds without an encoder, counted by kind, so that a front end can say
// so instead of dropping them silently.

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "plotwerk/entities/record_kind_name.hpp"
#include "plotwerk/reference_blocks.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_writer {

std::vector<LeftOutKind> left_out_kinds(const CadDocument& doc, std::span<const LeftOutKind> parts) {
    // A drawing the writer refuses leaves nothing out: it gives no file.
    if (!validate_unknown_records(doc)) return {};
    auto writer = DwgObjectWriter::create(doc);
    if (!writer) return {};
    std::map<std::tuple<bool, std::string, std::string, std::string>, LeftOutKind> found;
    for (const LeftOutKind& k : parts) found[{!k.entity, k.kind, k.part, k.whose}] = k;
    auto count = [&](bool entity, std::string_view kind, std::string_view reason, std::string whose = {}) {
        LeftOutKind& k = found[{!entity, std::string(kind), std::string(), whose}];
        k.kind = std::string(kind);
        k.entity = entity;
        k.reason = std::string(reason);
        k.whose = std::move(whose);
        ++k.count;
    };
    // An external reference's or overlay's block is empty in a DWG file:
    // the entities its record lists are not written, whatever they are,
    // counted by reference.
    const absl::flat_hash_set<const EntityType*> referenced = reference_block_entities(doc);
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e) || referenced.contains(e.get())) continue;
        if (doc.version >= DxfVersion::AC1027 && is_modeler_kind(*e)) {
            // From AC1027 the model goes to the data store as SAB, which
            // SAT text that does not parse cannot give.
            const AcisData& data = *acis_data_of(*e);
            if (!data.sat.empty() && !(data.is_binary && !data.sab.empty()) &&
                sab_for_data_store(data, doc.header.tdupdate).empty())
                count(true, e->entity_type(), "ACIS data left out: its SAT text does not convert to SAB");
            continue;
        }
        // Custom entities that pass the writer's checks carry a record it
        // copies, so only kinds with a record of their own remain here.
        if (writer->is_writable_entity(*e)) continue;
        if (const ExtendedEntity* x = e->get_if<ExtendedEntity>(); x && x->data.pairs.empty()) {
            // Nothing was kept that the values of its record could come from.
            count(true, x->class_name(), "read without its fields, so there is nothing to encode");
            continue;
        }
        count(true, record_kind_name(*e), "no DWG encoder");
    }
    for_each_reference_block_entity(doc, [&](const BlockRecord& b, const EntityType& e) {
        const UnknownEntity* u = e.get_if<UnknownEntity>();
        count(true, u ? std::string_view(u->dxf_name) : record_kind_name(e), "a DWG file holds a reference's block empty",
              fmt::format("the external reference {}", support::text::quoted(b.name)));
    });
    HandleSet by_version;
    for (const Handle h : objects_left_out_by_version(doc)) by_version.insert(h);
    for (const auto& [h, o] : doc.objects) {
        if (by_version.contains(h)) {
            count(false, o.dxf_name(), "not writable in a file of this version");
            continue;
        }
        if (writer->is_writable_object(h)) continue;
        const char* reason = "no DWG encoder";
        if (const RegisteredClassObject* r = o.get_if<RegisteredClassObject>()) {
            reason = r->data.pairs.empty() ? "its class is not in the drawing"
                                           : "read without its record, so there is nothing to encode";
        } else if (const ClassObject* c = o.get_if<ClassObject>(); c && c->value.allocated()) {
            reason = std::holds_alternative<objects::class_object::VbaProject>(c->value.get())
                         ? "not writable in a file of this version"
                         : "its class is not in the drawing";
        } else if (const DgnLineStyleObject* d = o.get_if<DgnLineStyleObject>(); d && d->value) {
            reason = "its class is not in the drawing";
        } else if (const ObjectContextData* cx = o.get_if<ObjectContextData>();
                   cx && !object_reader::context_data::body_of_class(cx->class_name)) {
            reason = "no DWG encoder";
        } else if (o.get_if<DataObject>()) {
            reason = "its class is not in the drawing";
        } else if (DwgObjectWriter::has_object_encoder(o)) {
            reason = "not writable in a file of this version";
        } else if (const UnsupportedObject* u = o.get_if<UnsupportedObject>()) {
            // One kept from another version is written anew only with the
            // class that gives it a type code.
            reason = decode_kept_object(*u) ? "its class is not in the drawing"
                                            : "read without its fields, so there is nothing to encode";
        }
        count(false, o.dxf_name(), reason);
    }
    std::vector<LeftOutKind> out;
    out.reserve(found.size());
    for (auto& [key, k] : found) out.push_back(std::move(k));
    return out;
}

std::string left_out_kind_line(const LeftOutKind& k) {
    const bool one = k.count == 1;
    const char* noun = k.entity ? (one ? "entity" : "entities") : (one ? "object" : "objects");
    if (k.values != 0)
        return fmt::format("wrote {} {} of {} {} as much as {}", k.values, k.values == 1 ? "value" : "values", k.count,
                           k.subject == LeftOutSubject::HeaderVariable
                               ? fmt::format("header {}", one ? "variable" : "variables")
                           : k.subject == LeftOutSubject::DrawingClass ? std::string(one ? "class" : "classes")
                                                                        : fmt::format("{} {}", k.kind, noun),
                           k.values == 1 ? "its DWG field holds" : "their DWG fields hold");
    if (k.subject == LeftOutSubject::HeaderVariable)
        return fmt::format("left out {} of {} header {}: {}", k.part, k.count, one ? "variable" : "variables", k.reason);
    if (k.subject == LeftOutSubject::CustomProperty)
        return fmt::format("left out {} custom {}: {}", k.count, one ? "property" : "properties", k.reason);
    if (k.subject == LeftOutSubject::DrawingClass)
        return fmt::format("left out {} of {} {}: {}", k.part, k.count, one ? "class" : "classes", k.reason);
    if (k.subject == LeftOutSubject::SummaryText)
        return fmt::format("left out {} of {} summary {}: {}", k.part, k.count, one ? "text" : "texts", k.reason);
    const std::string whose = k.whose.empty() ? std::string() : " of " + k.whose;
    if (!k.part.empty())
        return fmt::format("left out {} of {} {} {}{}: {}", k.part, k.count, k.kind, noun, whose, k.reason);
    return fmt::format("left out {} {} {}{}: {}", k.count, k.kind, noun, whose, k.reason);
}

std::vector<std::string> left_out_kind_lines(std::span<const LeftOutKind> kinds) {
    std::vector<std::string> out;
    out.reserve(std::min(kinds.size(), NotificationCollection::kMaxNotifications + 1));
    std::size_t listed = 0;
    std::optional<std::size_t> counted_at;  // where the count line stands among the lines
    std::uint64_t entities = 0;
    std::string_view reason;
    absl::flat_hash_set<std::string_view> references;
    for (const LeftOutKind& k : kinds) {
        if (k.whose.empty() || listed < NotificationCollection::kMaxNotifications) {
            listed += !k.whose.empty();
            out.push_back(left_out_kind_line(k));
            continue;
        }
        if (!counted_at) {
            counted_at = out.size();
            out.emplace_back();
            reason = k.reason;
        }
        entities = saturating_add(entities, k.count);
        references.insert(k.whose);
    }
    if (counted_at)
        out[*counted_at] = fmt::format("left out {} more {} of {} external {}: {}", entities,
                                       entities == 1 ? "entity" : "entities", references.size(),
                                       references.size() == 1 ? "reference" : "references", reason);
    return out;
}

}  // namespace plotwerk::io::dwg::dwg_writer
