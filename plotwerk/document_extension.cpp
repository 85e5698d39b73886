// Extension dictionaries of entities and objects, and the named xrecords in
// them.

#include <type_traits>

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk {

namespace {

// The object kinds whose own extension dictionary handle is consulted.
template <typename R>
constexpr bool kKeepsExtensionDictionary =
    std::is_same_v<R, Dictionary> || std::is_same_v<R, Layout> || std::is_same_v<R, XRecord> ||
    std::is_same_v<R, PlotSettings> || std::is_same_v<R, VisualStyle> || std::is_same_v<R, Material> ||
    std::is_same_v<R, ProxyObject>;

// Kinds outside the list need not have an xdictionary_handle member; if constexpr discards that
// branch for them, so the visitor compiles for each kind.
std::optional<Handle> object_extension_dictionary(const ObjectType& o) {
    return o.visit([](const auto& r) -> std::optional<Handle> {
        if constexpr (kKeepsExtensionDictionary<std::decay_t<decltype(r)>>) {
            return r.xdictionary_handle;
        } else {
            return std::nullopt;
        }
    });
}

// The first entry of that name ignoring ASCII case (const or not).
template <typename D>
auto entry_named(D& d, std::string_view name) -> decltype(&d.entries.front()) {
    for (auto& e : d.entries)
        if (support::text::equals_ignore_ascii_case(e.name, name)) return &e;
    return nullptr;
}

}  // namespace

// Asks in turn the entity's own field, the side map, the object's own field and finally the owners
// of all dictionaries. A null handle in the entity or the map ends the search with no result,
// while a null in an object's field lets it go on.
std::optional<Handle> CadDocument::extension_dictionary_handle(Handle owner) const {
    if (owner.is_null()) return std::nullopt;
    if (const EntityType* e = get_entity(owner)) {
        if (const std::optional<Handle>& x = e->common().xdictionary_handle()) {
            if (x->is_null()) return std::nullopt;
            return x;
        }
    }
    if (auto it = extension_dictionaries.find(owner); it != extension_dictionaries.end()) {
        if (it->second.is_null()) return std::nullopt;
        return it->second;
    }
    const ObjectType* o = objects.find(owner);
    if (o) {
        if (std::optional<Handle> x = object_extension_dictionary(*o); x && !x->is_null()) return x;
        // A dictionary may own ordinary child dictionaries, and the scan below would mistake one
        // of them for its extension dictionary.
        if (o->get_if<Dictionary>()) return std::nullopt;
    }
    for (const auto& [key, obj] : objects)
        if (const Dictionary* d = obj.get_if<Dictionary>(); d && d->owner_handle == owner && !d->handle.is_null())
            return d->handle;
    return std::nullopt;
}

// Returns the existing dictionary or creates one; a null handle means that no handle could be
// allocated.
Handle CadDocument::ensure_extension_dictionary(Handle owner) {
    if (std::optional<Handle> existing = extension_dictionary_handle(owner)) return *existing;
    auto h = allocate_handle();
    if (!h) return Handle{};  // the exhaustion is recorded
    Dictionary d = Dictionary::make(*h, owner);
    d.cloning_flag = 1;
    d.hard_owner_flag = 1;
    objects.insert_or_assign(*h, std::move(d));
    // The entity's field is asked before the map, and a null there would hide the map entry, so
    // the field has to be set as well. For other owners the map entry alone makes the new
    // dictionary findable.
    if (entity_index.contains(owner))
        if (EntityType* e = get_entity_mut(owner)) e->common_mut().rare_fields_mut().xdictionary_handle = *h;
    extension_dictionaries.insert_or_assign(owner, *h);
    return *h;
}

Handle CadDocument::ensure_xrecord(Handle owner, std::string_view name) {
    const Handle d = ensure_extension_dictionary(owner);
    if (const ObjectType* o = objects.find(d))
        if (const Dictionary* dict = o->get_if<Dictionary>())
            if (const DictionaryEntry* e = entry_named(*dict, name)) {
                const ObjectType* target = objects.find(e->handle);
                // An entry whose target is missing or of another kind doesn't count, and a new
                // record is made.
                if (target && target->get_if<XRecord>()) return e->handle;
            }
    auto x = allocate_handle();
    if (!x) return Handle{};
    XRecord record;
    record.handle = *x;
    record.owner_handle = d;
    record.name = std::string(name);
    record.entries_authoritative = true;
    record.cloning_flag = 0;
    objects.insert_or_assign(*x, std::move(record));
    // Looked up again after the insert into objects, not reached through the earlier pointer.
    if (ObjectType* o = objects.find_mut(d))
        if (Dictionary* dict = o->get_if_mut<Dictionary>()) {
            // An entry of this name that led to no xrecord is redirected, so the name isn't listed
            // twice.
            if (DictionaryEntry* e = entry_named(*dict, name))
                e->handle = *x;
            else
                dict->add_entry(std::string(name), *x);
        }
    return *x;
}

// Creates nothing: a missing dictionary, a missing entry or a target of another kind gives null.
const XRecord* CadDocument::xrecord(Handle owner, std::string_view name) const {
    const std::optional<Handle> d = extension_dictionary_handle(owner);
    const ObjectType* o = d ? objects.find(*d) : nullptr;
    const Dictionary* dict = o ? o->get_if<Dictionary>() : nullptr;
    if (!dict) return nullptr;
    const DictionaryEntry* e = entry_named(*dict, name);
    const ObjectType* target = e ? objects.find(e->handle) : nullptr;
    return target ? target->get_if<XRecord>() : nullptr;
}

}  // namespace plotwerk
