#include "plotwerk/passes/handle_moves.hpp"

#include <type_traits>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/passes/handle_fields.hpp"

namespace plotwerk::passes {

namespace {

using T = RefTarget;

// One of the records that shared a handle, where it stands now.
struct Candidate {
    RecordFamily family;
    Handle at;
    bool moved = false;
    // Its table, its object kind or whether it is a dimension; else the
    // broad kind of its family.
    RefTarget kind = T::Any;
    // Every handle its fields name, as the file gave them.
    HandleSet names;
};

template <typename R>
constexpr RefTarget table_target() {
    if constexpr (std::is_same_v<R, Layer>) return T::Layer;
    else if constexpr (std::is_same_v<R, LineType>) return T::LineType;
    else if constexpr (std::is_same_v<R, TextStyle>) return T::TextStyle;
    else if constexpr (std::is_same_v<R, DimStyle>) return T::DimStyle;
    else if constexpr (std::is_same_v<R, BlockRecord>) return T::BlockRecord;
    else if constexpr (std::is_same_v<R, Ucs>) return T::Ucs;
    else if constexpr (std::is_same_v<R, View>) return T::View;
    else return T::Record;
}

RefTarget object_target(const ObjectType& o) {
    if (o.get_if<Dictionary>() || o.get_if<DictionaryWithDefault>()) return T::Dictionary;
    if (o.get_if<Layout>()) return T::Layout;
    if (o.get_if<ImageDefinition>()) return T::ImageDefinition;
    if (o.get_if<ImageDefinitionReactor>()) return T::ImageDefinitionReactor;
    if (o.get_if<MultiLeaderStyle>()) return T::MultiLeaderStyle;
    if (o.get_if<MLineStyle>()) return T::MLineStyle;
    if (o.get_if<TableStyle>()) return T::TableStyle;
    if (o.get_if<VisualStyle>()) return T::VisualStyle;
    if (o.get_if<Material>()) return T::Material;
    return T::Object;
}

RefTarget entity_target(const EntityType& e) {
    return e.get_if<Dimension>() || e.get_if<Leader>() || e.get_if<MultiLeader>() ? T::Dimension : T::Entity;
}

bool matches(RefTarget field, const Candidate& c) {
    const RefTarget broad = broad_target(field);
    switch (broad) {
    case T::Record:
        if (c.family != RecordFamily::TableRecord) return false;
        break;
    case T::Entity:
        if (c.family != RecordFamily::Entity) return false;
        break;
    case T::Object:
        if (c.family != RecordFamily::Object) return false;
        break;
    default: return true;
    }
    return field == broad || c.kind == field;
}

// Collects what a record names: its fields, and what the drawing keeps for
// a table record or an object under its handle (extension dictionary,
// reactors).
struct Names {
    HandleSet& into;
    void operator()(Handle& h, RefTarget) const {
        if (!h.is_null()) into.insert(h);
    }
};

void add_kept_for(const CadDocument& doc, Handle at, HandleSet& names) {
    if (auto it = doc.extension_dictionaries.find(at); it != doc.extension_dictionaries.end())
        names.insert(it->second);
    if (auto it = doc.object_reactors.find(at); it != doc.object_reactors.end())
        names.insert(it->second.begin(), it->second.end());
}

// The record of the family standing under h, if any (the first table that
// holds one, for a table record).
std::optional<Candidate> standing(CadDocument& doc, RecordFamily family, Handle h) {
    Candidate c{family, h};
    bool found = false;
    switch (family) {
    case RecordFamily::TableRecord:
        for_each_table(doc, [&](auto& table) {
            if (found) return;
            if (auto* r = table.with_handle(h)) {
                found = true;
                c.kind = table_target<std::remove_cvref_t<decltype(*r)>>();
                visit_table_record_handles(*r, Names{c.names});
            }
        });
        break;
    case RecordFamily::Entity:
        if (auto it = doc.entity_index.find(h); it != doc.entity_index.end() && it->second < doc.entities.size()) {
            EntityType& e = *doc.entities[it->second];
            found = e.handle() == h;
            c.kind = entity_target(e);
            // Only read: a visitor that changes nothing writes nothing.
            visit_entity_handles(e, Names{c.names});
        }
        break;
    case RecordFamily::Object:
        if (ObjectType* o = doc.objects.find_mut(h)) {
            found = true;
            c.kind = object_target(*o);
            visit_object_handles(*o, Names{c.names});
        }
        break;
    }
    if (!found) return std::nullopt;
    // An entity keeps its own; what stands beside the records under an
    // entity's handle may be a record's that shared it.
    if (family != RecordFamily::Entity) add_kept_for(doc, h, c.names);
    return c;
}

// Every record the file gave h: those standing under it, then those that
// moved off it, in the order moved.
std::vector<Candidate> candidates(CadDocument& doc, Handle h, const HandleMoves& moves) {
    std::vector<Candidate> out;
    for (RecordFamily family : {RecordFamily::TableRecord, RecordFamily::Entity, RecordFamily::Object})
        if (auto c = standing(doc, family, h)) out.push_back(std::move(*c));
    // A table record of a second table at h is seen through its own move only.
    for (const HandleMove& m : moves.all()) {
        if (m.from != h) continue;
        if (auto c = standing(doc, m.family, m.to)) {
            c->moved = true;
            out.push_back(std::move(*c));
        }
    }
    return out;
}

bool is_holder(const Candidate& c, const FieldHolder& holder) {
    using K = FieldHolder::Kind;
    if (c.at != holder.handle) return false;
    switch (holder.kind) {
    case K::TableRecord: return c.family == RecordFamily::TableRecord;
    case K::Entity: return c.family == RecordFamily::Entity;
    case K::Object: return c.family == RecordFamily::Object;
    default: return false;
    }
}

// The one record of the pool that names the handle, if only one does.
const Candidate* the_one_naming(const std::vector<const Candidate*>& pool, Handle named) {
    if (named.is_null()) return nullptr;
    const Candidate* found = nullptr;
    for (const Candidate* c : pool)
        if (c->names.contains(named)) {
            if (found) return nullptr;
            found = c;
        }
    return found;
}

// How the field's holder stood in the file: its handle and its owner.
struct HolderAsRead {
    Handle handle;
    Handle owner;
};

// The handle the field names after the moves (see the header): the one
// record of the field's kind; else the one that names the holder; else the
// one that names the holder's owner (whose extension dictionary holds it).
Handle decide(const std::vector<Candidate>& shared, const FieldHolder& holder, const HolderAsRead& read,
              RefTarget t, Handle h) {
    std::vector<const Candidate*> pool;
    for (const Candidate& c : shared)
        if (!is_holder(c, holder) && matches(t, c)) pool.push_back(&c);
    if (pool.empty()) return h;
    if (pool.size() == 1) return pool.front()->at;
    if (const Candidate* c = the_one_naming(pool, read.handle)) return c->at;
    if (const Candidate* c = the_one_naming(pool, read.owner)) return c->at;
    if (t == T::AnyKept) return h;
    const Candidate* mover = nullptr;
    for (const Candidate* c : pool)
        if (c->moved) {
            mover = c;
            break;
        }
    if (!mover) return h;
    for (const Candidate* c : pool)
        if (!c->moved && c->family == mover->family) return h;
    return mover->at;
}

}  // namespace

void follow_moves(CadDocument& doc, const HandleMoves& moves) {
    if (moves.empty()) return;
    HandleHashMap<std::vector<Candidate>> shared;
    HandleHashMap<Handle> as_read;  // a record that moved: the handle the file gave it
    for (const HandleMove& m : moves.all()) {
        shared.try_emplace(m.from);
        as_read.try_emplace(m.to, m.from);
    }
    for (auto& [h, records] : shared) records = candidates(doc, h, moves);
    // The objects' owners before any is rewritten.
    HandleHashMap<Handle> owners;
    for (const auto& [key, object] : doc.objects)
        if (const Handle owner = object.owner_handle(); !owner.is_null()) owners.emplace(key, owner);
    visit_document_fields(doc, [&](const FieldHolder& holder, Handle& h, RefTarget t) {
        auto it = shared.find(h);
        if (it == shared.end()) return;
        HolderAsRead read;
        if (holder.kind != FieldHolder::Kind::Header) {
            read.handle = holder.handle;
            if (holder.kind == FieldHolder::Kind::Object)
                if (auto o = owners.find(holder.handle); o != owners.end()) read.owner = o->second;
            if (auto r = as_read.find(holder.handle); r != as_read.end()) read.handle = r->second;
        }
        h = decide(it->second, holder, read, t, h);
    });
}

}  // namespace plotwerk::passes
