// Adding entities to layouts, removing entities and the ownership queries.

#include <algorithm>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "plotwerk/document_changes.hpp"
#include "plotwerk/objects/host.hpp"
#include "plotwerk/passes/dangling.hpp"

namespace plotwerk {

namespace {

// Returns the first layout of that name in the map's order, or null.
const Layout* find_layout(const OrderedHandleMap<ObjectType>& objects, std::string_view name) {
    for (const auto& [key, obj] : objects)
        if (const Layout* l = obj.get_if<Layout>(); l && l->name == name) return l;
    return nullptr;
}

Layout* find_layout_mut(OrderedHandleMap<ObjectType>& objects, std::string_view name) {
    for (auto& [key, obj] : objects)
        if (Layout* l = obj.get_if_mut<Layout>(); l && l->name == name) return l;
    return nullptr;
}

}  // namespace

DxfResult<Handle> CadDocument::add_entity_to_layout(EntityType entity, std::string_view layout_name) {
    // A viewport numbered 2 or higher that lists no frozen layers takes over those flagged for new
    // viewports; a list that is already filled stays as given.
    if (Viewport* v = entity.get_if_mut<Viewport>(); v && v->viewport_id >= 2 && v->frozen_layers.empty())
        for (const Layer& l : layers)
            if (l.frozen_in_new_viewports) v->frozen_layers.push_back(l.handle);

    const Layout* layout = find_layout(objects, layout_name);
    if (!layout) return std::unexpected(DxfError::custom(fmt::format("Layout '{}' not found", layout_name)));
    const BlockRecord* record = block_records.with_handle(layout->block_record_handle);
    if (!record)
        return std::unexpected(DxfError::custom(fmt::format("Block record for layout '{}' not found", layout_name)));
    // Copied, so that the owner can be looked up afresh after place_entity instead of through the
    // earlier pointer.
    const std::string record_name = record->name;

    // The entity is about to get another owner, so a raw record it brought along would no longer
    // describe it.
    entity.common_mut().raw_record.reset();
    auto placed = place_entity(entity, false);
    if (!placed) return placed;
    const Handle h = *placed;
    // Recorded only now because the handle is known once placement succeeds; a failed placement
    // leaves no entry behind.
    record_entity_before(*this, h, nullptr);

    BlockRecord* owner = block_records.get_mut(record_name);
    if (owner) {
        entity.common_mut().owner_handle = owner->handle;
        owner->entity_handles.push_back(h);
    }
    // Asked before the move below, after which entity must no longer be examined.
    const bool viewport = entity.get_if<Viewport>() != nullptr;
    append_entity(std::move(entity));
    if (viewport)
        if (Layout* l = find_layout_mut(objects, layout_name)) {
            if (std::find(l->viewport_handles.begin(), l->viewport_handles.end(), h) == l->viewport_handles.end())
                l->viewport_handles.push_back(h);
            if (l->last_active_viewport.is_null()) l->last_active_viewport = h;
        }
    return h;
}

// The caller may change anything in the returned list, so each entity is recorded up front. The
// recorder shares the pointers and holds no copies: a writer has to replace a shared entity, since
// editing it in place would alter the recorded state too.
std::vector<SharedEntity>& CadDocument::entities_mut() {
    if (auto recorder = active_entity_change_recorder(*this))
        for (const SharedEntity& e : entities) recorder->record(e->handle(), e);
    return entities;
}

// Takes the entity out of the list and the index only. Block records, layouts, groups and
// dictionaries go on naming the handle, unlike after remove_entities. An unknown handle gives
// null.
SharedEntity CadDocument::remove_entity_arc(Handle h) {
    auto it = entity_index.find(h);
    if (it == entity_index.end()) return nullptr;
    const std::size_t pos = it->second;
    // Must come before the move below, which leaves the slot null.
    record_entity_before(*this, h, entities[pos]);
    entity_index.erase(it);
    SharedEntity out = std::move(entities[pos]);
    // Closing the gap shifts the tail: with five entities and pos 2, the one indexed at 3 now sits
    // at 2, so the loop finds 3 == 2 + 1 and stores 2.
    entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(pos));
    // The entities behind it move up one place (an index entry that names
    // another entity of the same handle is left alone).
    for (std::size_t i = pos; i < entities.size(); ++i)
        if (auto moved = entity_index.find(entities[i]->handle()); moved != entity_index.end() && moved->second == i + 1)
            moved->second = i;
    return out;
}

void CadDocument::forget_entities(const HandleSet& removed) {
    CadDocument& doc = *this;
    auto drop = [&](std::vector<Handle>& list) {
        std::erase_if(list, [&](Handle x) { return removed.contains(x); });
    };
    for (BlockRecord& b : doc.block_records) {
        drop(b.entity_handles);
        drop(b.block_references);
    }
    for (auto& [key, object] : doc.objects) {
        if (Layout* l = object.get_if_mut<Layout>()) {
            drop(l->viewport_handles);
            // The viewport list has already been filtered, so its front is a viewport that stays;
            // with none left the active viewport becomes null.
            if (removed.contains(l->last_active_viewport))
                l->last_active_viewport = l->viewport_handles.empty() ? Handle{} : l->viewport_handles.front();
        } else if (Group* g = object.get_if_mut<Group>()) {
            drop(g->entities);
        } else if (Dictionary* d = object.get_if_mut<Dictionary>()) {
            std::erase_if(d->entries, [&](const DictionaryEntry& e) { return removed.contains(e.handle); });
        }
    }
    passes::clear_references_to(doc, removed);
}

std::optional<EntityType> CadDocument::remove_entity(Handle h) {
    // The result has one place per given handle, so front() exists even when nothing was removed.
    return std::move(remove_entities(std::span(&h, 1)).front());
}

// Works in stages: collect all that must go, erase the objects owned by it, take the entities out,
// close up the list, then clear what still names them. The result runs parallel to handles;
// anchored entities that were pulled in are removed but not returned.
std::vector<std::optional<EntityType>> CadDocument::remove_entities(std::span<const Handle> handles) {
    namespace host = classes::arch::host;
    std::vector<std::optional<EntityType>> out(handles.size());
    // Each requested entity first, then the entities anchored to removed
    // architectural hosts; an entity already on the list is not taken again.
    std::optional<HandleHashMap<std::vector<Handle>>> anchored;
    std::vector<Handle> removal;
    std::vector<std::size_t> requested(handles.size(), SIZE_MAX);  // its place in removal
    HandleSet seen;
    for (std::size_t r = 0; r < handles.size(); ++r) {
        // Unknown and already collected handles keep an empty result. For {A, B, A} with B
        // anchored to the host A, the first A collects both, so the result is A followed by two
        // empty places.
        if (!entity_index.contains(handles[r]) || seen.contains(handles[r])) continue;
        requested[r] = removal.size();
        std::vector<Handle> stack{handles[r]};
        while (!stack.empty()) {
            const Handle current = stack.back();
            stack.pop_back();
            // A handle can be stacked more than once, and hosts could be anchored in a ring; the
            // set ends both cases.
            if (!seen.insert(current).second) continue;
            if (host::is_architecture_entity(*this, current)) {
                // Built at the first architectural entity met, so that other removals don't pay
                // for it, and then reused for the whole batch.
                if (!anchored) anchored = host::anchored_entities(*this);
                if (auto it = anchored->find(current); it != anchored->end())
                    stack.insert(stack.end(), it->second.begin(), it->second.end());
            }
            removal.push_back(current);
        }
    }
    if (removal.empty()) return out;

    // The objects they own, then the entities, each list closed up once.
    const HandleSet gone_objects = [&] {
        const std::vector<Handle> owned = host::objects_owned_by_any(*this, seen);
        return HandleSet(owned.begin(), owned.end());
    }();
    if (!gone_objects.empty()) {
        objects.erase_if([&](Handle key, const ObjectType&) { return gone_objects.contains(key); });
        for (Handle h : gone_objects) object_reactors.erase(h);
    }
    std::vector<SharedEntity> taken(removal.size());
    std::vector<bool> leaving(entities.size(), false);
    for (std::size_t i = 0; i < removal.size(); ++i) {
        auto it = entity_index.find(removal[i]);
        // An anchored handle may have no index entry; its place in taken then stays null, which
        // the later loops check.
        if (it == entity_index.end() || leaving[it->second]) continue;
        const std::size_t pos = it->second;
        record_entity_before(*this, removal[i], entities[pos]);
        // The move below empties this slot, and the mark keeps the closing loop from dereferencing
        // it.
        leaving[pos] = true;
        taken[i] = std::move(entities[pos]);
        entity_index.erase(it);
    }
    // The entities behind a removed one move up (an index entry that names
    // another entity of the same handle is left alone).
    std::size_t kept = 0;
    // One pass closes all gaps. With four entities of which 0 and 2 leave, 1 moves to 0 and 3
    // moves to 1, and kept ends at 2, the new size.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (leaving[i]) continue;
        if (kept != i) {
            entities[kept] = std::move(entities[i]);
            if (auto moved = entity_index.find(entities[kept]->handle()); moved != entity_index.end() && moved->second == i)
                moved->second = kept;
        }
        ++kept;
    }
    entities.resize(kept);

    // Another entity that carries the same handle keeps what names it.
    HandleSet removed;
    for (std::size_t i = 0; i < removal.size(); ++i)
        if (taken[i] && !entity_index.contains(removal[i])) removed.insert(removal[i]);
    for (std::size_t r = 0; r < handles.size(); ++r) {
        if (requested[r] == SIZE_MAX) continue;
        SharedEntity& gone = taken[requested[r]];
        if (!gone) continue;
        // With taken as the sole holder the entity can be moved out; if a recorder or another
        // holder shares it, it is copied so that their state stays intact.
        if (gone.use_count() == 1) out[r].emplace(std::move(*gone));
        else out[r].emplace(*gone);
    }
    if (!removed.empty()) forget_entities(removed);
    return out;
}

// An entity is of one kind, so at most one of the tests below sets history. A null handle is
// reported as no history.
std::optional<Handle> CadDocument::entity_history_handle(Handle h) const {
    const EntityType* e = get_entity(h);
    if (!e) return std::nullopt;
    std::optional<Handle> history;
    if (const auto* s = e->get_if<Solid3D>()) history = s->history_handle;
    if (const auto* r = e->get_if<Region>()) history = r->history_handle;
    if (const auto* b = e->get_if<Body>()) history = b->history_handle;
    if (const auto* s = e->get_if<Surface>()) history = s->history_handle;
    if (history && history->is_null()) return std::nullopt;
    return history;
}

// Consults objects only, so a handle not found there has no owner here, and an underlay definition
// is reported as having none.
std::optional<Handle> CadDocument::object_owner(Handle h) const {
    const ObjectType* o = objects.find(h);
    if (!o || o->get_if<UnderlayDefinition>()) return std::nullopt;
    return o->owner_handle();
}

bool CadDocument::owner_chain_reaches(Handle start, Handle target) const {
    if (start == target) return true;
    Handle current = start;
    // The limit ends ownership rings that the self-owner test misses: if A owns B and B owns A, a
    // search for C stops after 16 look-ups with false. A target up to 16 owners above start is
    // found.
    for (int step = 0; step < 16; ++step) {
        const std::optional<Handle> owner = object_owner(current);
        if (!owner || owner->is_null() || *owner == current) return false;
        if (*owner == target) return true;
        current = *owner;
    }
    return false;
}

}  // namespace plotwerk
