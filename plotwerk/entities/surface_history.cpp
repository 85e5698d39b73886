// The link from a surface to its solid-history object, kept in a record
// of its own: the file formats keep it for solids only.

#include <utility>

#include "plotwerk/entities/loft_parameters.hpp"
#include "plotwerk/record_tags.hpp"
#include "plotwerk/entities/loft_records.hpp"

namespace plotwerk::surface_history {

// Takes the link from the first 330 entry, once the version check has passed. An entry holding
// another kind of value, or a null handle, gives nothing. Whether the handle names this surface's
// history is left to restore, which has the document to ask.
std::optional<Handle> read(std::span<const XRecordEntry> entries) {
    if (!loft_records::has_version(entries)) return std::nullopt;
    const XRecordEntry* e = loft_records::first(entries, 330);
    const XRecordHandle* h = e ? std::get_if<XRecordHandle>(&e->value) : nullptr;
    if (!h || h->get().is_null()) return std::nullopt;
    return h->get();
}

XRecord encode(Handle history) {
    XRecord r = loft_records::fresh(kSurfaceHistoryRecord);
    r.entries = {{90, std::int32_t{1}}, {330, history}};
    r.synchronize_object_references();
    return r;
}

// Works in two passes: the walk over doc.entities only collects, and dictionaries and records
// change after it, so the document is not altered while it is iterated.
void store(CadDocument& doc) {
    // (surface, its history when the link is valid; none for a stale record)
    std::vector<std::pair<Handle, std::optional<Handle>>> selected;
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e)) continue;
        const Surface* s = e->get_if<Surface>();
        if (!s) continue;
        const Handle h = e->handle();
        // A link that fails the check counts as none, so a record already kept for that surface is
        // removed below. A surface with neither is left alone.
        if (s->history_handle && loft_records::is_history_of(doc, *s->history_handle, h))
            selected.emplace_back(h, *s->history_handle);
        else if (loft_parameters::has_record(doc, doc.extension_dictionary_handle(h), kSurfaceHistoryRecord))
            selected.emplace_back(h, std::nullopt);
    }
    for (const auto& [surface, history] : selected) {
        std::optional<Dictionary> d = loft_records::entity_dictionary(doc, surface, doc.extension_dictionary_handle(surface));
        if (!d) continue;
        if (history)
            loft_records::store_new(doc, *d, encode(*history));
        else
            loft_records::remove(doc, *d, kSurfaceHistoryRecord);
    }
}

// Null kinds means no filter. A surface that already has a non-null link keeps it, while a null
// link counts as missing. The links found are set only after the walk, through a fresh lookup by
// handle.
void restore(CadDocument& doc, const EntityKindSet* kinds) {
    if (doc.objects.empty() || (kinds && !kinds->any<Surface>())) return;
    std::vector<std::pair<Handle, Handle>> found;
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e)) continue;
        const Surface* s = e->get_if<Surface>();
        if (!s || (s->history_handle && !s->history_handle->is_null())) continue;
        const XRecord* r = doc.xrecord(e->handle(), kSurfaceHistoryRecord);
        if (!r) continue;
        const std::optional<Handle> history = read(r->entries);
        if (history && loft_records::is_history_of(doc, *history, e->handle())) found.emplace_back(e->handle(), *history);
    }
    for (const auto& [surface, history] : found) {
        EntityType* e = doc.get_entity_mut(surface);
        if (Surface* s = e ? e->get_if_mut<Surface>() : nullptr) s->history_handle = history;
    }
}

}  // namespace plotwerk::surface_history
