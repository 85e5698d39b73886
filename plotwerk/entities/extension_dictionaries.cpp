// Extension dictionaries that the record steps may change for one owner:
// the owner's own, a deep copy of one that others share, or a new one.

#include <algorithm>
#include <utility>

#include "plotwerk/entities/loft_parameters.hpp"
#include "support/text.hpp"

namespace plotwerk::loft_parameters {

namespace {

using support::text::equals_ignore_ascii_case;

// Ownership chains below a copied entry deeper than this are not copied.
constexpr std::size_t kMaxDepth = 128;

const Dictionary* dictionary_at(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    return o ? o->get_if<Dictionary>() : nullptr;
}

std::optional<Handle> allocate(CadDocument& doc) {
    auto h = doc.allocate_handle();
    if (!h) return std::nullopt;
    return *h;
}

// The extension-dictionary field an object keeps itself, of any kind.
std::optional<Handle> own_extension_dictionary(const ObjectType& o) {
    return o.visit([](const auto& r) -> std::optional<Handle> {
        if constexpr (requires { r.xdictionary_handle; }) {
            return r.xdictionary_handle;
        } else {
            return std::nullopt;
        }
    });
}

// Searches the entities, the objects' own fields and the document's table of extension
// dictionaries. The owner's reference is skipped in each, so a dictionary that the owner alone
// uses is not shared. Entries in ordinary dictionaries do not count.
bool is_shared(const CadDocument& doc, Handle dictionary, Handle owner) {
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e) || e->handle() == owner) continue;
        if (e->common().xdictionary_handle() == dictionary) return true;
    }
    for (const auto& [h, o] : doc.objects)
        if (h != owner && own_extension_dictionary(o) == dictionary) return true;
    for (const auto& [h, d] : doc.extension_dictionaries)
        if (h != owner && d == dictionary) return true;
    return false;
}

// A handle without a copy comes back unchanged, so references that leave the copied set still name
// the originals.
Handle mapped(const CopyMap& copies, Handle h) {
    const Handle* to = copies.find(h);
    return to ? *to : h;
}

void remap(const CopyMap& copies, Handle& h) { h = mapped(copies, h); }
void remap(const CopyMap& copies, std::optional<Handle>& h) {
    if (h) remap(copies, *h);
}
void remap(const CopyMap& copies, std::vector<Handle>& hs) {
    for (Handle& h : hs) remap(copies, h);
}

void remap_dictionary(const CopyMap& copies, Dictionary& d) {
    for (DictionaryEntry& e : d.entries) remap(copies, e.handle);
    remap(copies, d.xdictionary_handle);
    remap(copies, d.reactors);
    remap(copies, d.owner_handle);
}

// A copied object's handles now name the copies; an xrecord is written from
// its entries from now on.
void remap_copy(const CopyMap& copies, ObjectType& o) {
    if (Dictionary* d = o.get_if_mut<Dictionary>()) {
        remap_dictionary(copies, *d);
    } else if (XRecord* x = o.get_if_mut<XRecord>()) {
        for (XRecordEntry& e : x->entries)
            if (auto* packed = std::get_if<XRecordHandle>(&e.value)) {
                Handle h = *packed;
                remap(copies, h);
                *packed = h;
            }
        for (XRecordReference& r : x->references) remap(copies, r.handle);
        remap(copies, x->xdictionary_handle);
        remap(copies, x->reactors);
        remap(copies, x->owner_handle);
        x->raw_record.reset();
        x->raw_data.clear();
        x->raw_data_size = 0;
        x->raw_record_size = 0;
        x->source_version = 255;
    } else if (Field* f = o.get_if_mut<Field>()) {
        remap(copies, f->child_fields);
        remap(copies, f->objects);
        remap(copies, f->xdictionary_handle);
        remap(copies, f->reactors);
        remap(copies, f->owner_handle);
    } else if (FieldList* l = o.get_if_mut<FieldList>()) {
        remap(copies, l->fields);
        remap(copies, l->owner_handle);
    }
}

bool owned_by(const CadDocument& doc, Handle h, Handle owner) { return doc.object_owner(h) == owner; }

// Whether the object and everything it owns may be copied.
bool copyable(const CadDocument& doc, Handle start, std::size_t start_depth) {
    // An explicit stack keeps a long ownership chain from exhausting the call stack. Depth
    // continues from the caller's start_depth: an object at depth 128 passes, one at 129 refuses
    // the whole copy.
    std::vector<std::pair<Handle, std::size_t>> stack{{start, start_depth}};
    HandleSet visited;
    while (!stack.empty()) {
        const auto [h, depth] = stack.back();
        stack.pop_back();
        // A handle reached again is dropped before the depth test, which ends cycles and walks an
        // object with two references once.
        if (!visited.insert(h).second) continue;
        if (depth > kMaxDepth) return false;
        const ObjectType* o = doc.objects.find(h);
        if (!o) return false;
        if (std::optional<Handle> x = doc.extension_dictionary_handle(h)) stack.emplace_back(*x, depth + 1);
        if (const Dictionary* d = o->get_if<Dictionary>()) {
            // What the dictionary owns is copied with it, so a chain that
            // ends too deep refuses the whole copy, not just its tail.
            for (const DictionaryEntry& e : d->entries)
                if (d->hard_owner_flag != 0 || d->is_entry_hard_owner(e.name) || owned_by(doc, e.handle, h))
                    stack.emplace_back(e.handle, depth + 1);
            if (d->xdictionary_handle) stack.emplace_back(*d->xdictionary_handle, depth + 1);
        } else if (const XRecord* x = o->get_if<XRecord>()) {
            // A copy is left with its entries alone once remap_copy clears the raw data, so a
            // record whose entries are not authoritative is refused.
            if (!x->entries_authoritative) return false;
            for (Handle r : x->get_references())
                if (owned_by(doc, r, h)) stack.emplace_back(r, depth + 1);
            if (x->xdictionary_handle) stack.emplace_back(*x->xdictionary_handle, depth + 1);
        } else if (o->get_if<DictionaryVariable>()) {
        } else if (const Field* f = o->get_if<Field>()) {
            for (Handle c : f->child_fields) stack.emplace_back(c, depth + 1);
        } else if (const FieldList* l = o->get_if<FieldList>()) {
            for (Handle c : l->fields)
                if (owned_by(doc, c, h)) stack.emplace_back(c, depth + 1);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool has_record(const CadDocument& doc, std::optional<Handle> dictionary, std::string_view name) {
    const Dictionary* d = dictionary ? dictionary_at(doc, *dictionary) : nullptr;
    return d && d->get(name).has_value();
}

// The result is a value that the caller has to store; it is not put into doc.objects here. An
// owner without a stored dictionary gets a new one, its own unshared one keeps its handle, and
// anything else is deep-copied under a fresh handle. Nothing is returned when no handle can be
// allocated.
std::optional<Dictionary> writable_dictionary(CadDocument& doc, Handle owner, std::optional<Handle> dictionary) {
    const Dictionary* stored = dictionary ? dictionary_at(doc, *dictionary) : nullptr;
    if (!stored) {
        std::optional<Handle> h = allocate(doc);
        if (!h) return std::nullopt;
        Dictionary d = Dictionary::make(*h, owner);
        d.cloning_flag = 1;
        return d;
    }
    Dictionary copy = *stored;
    const Handle old = *dictionary;
    // The handle may stay only if nobody else uses the dictionary and it already names this owner.
    // If entities A and B share one and B asks, it is copied, so A sees no change.
    if (!is_shared(doc, old, owner) && copy.owner_handle == owner && !copy.handle.is_null()) return copy;

    // The document's answer replaces the field here, because clone_dictionary_children finds the
    // extension dictionary only through it.
    copy.xdictionary_handle = doc.extension_dictionary_handle(old);
    std::optional<Handle> fresh = allocate(doc);
    if (!fresh) return std::nullopt;
    CopyMap copies;
    // Entered before cloning, so that a child pointing back to the old dictionary resolves to the
    // new handle instead of copying it again.
    copies.insert_or_assign(old, *fresh);
    copy.handle = *fresh;
    copy.owner_handle = owner;
    clone_dictionary_children(doc, copy, old, copies, 0);
    // Handles are redirected in a second pass, once the map is complete, since an object copied
    // early may name one copied later. The top dictionary is skipped because it is held in `copy`,
    // not in the document.
    for (const auto& [from, to] : copies) {
        if (to == copy.handle) continue;
        if (ObjectType* o = doc.objects.find_mut(to)) remap_copy(copies, *o);
    }
    // Extension dictionaries recorded beside the objects need the same step: if 10 was copied to
    // 50 and its extension dictionary 11 to 51, the table gains 50 with 51.
    for (const auto& [from, to] : copies)
        if (std::optional<Handle> x = doc.extension_dictionary_handle(from))
            if (const Handle* x_copy = copies.find(*x)) doc.extension_dictionaries.insert_or_assign(to, *x_copy);
    // An entry that was not cloned itself can still name an object copied through another path.
    // The owner needs no mapping, as it was set above.
    for (DictionaryEntry& e : copy.entries) remap(copies, e.handle);
    remap(copies, copy.reactors);
    return copy;
}

// Turns ownership by the whole dictionary into flags per entry: an entry is hard-owned in the copy
// exactly when its object was cloned. With hard_owner_flag 1, an entry A that can be copied gets a
// new handle and the flag, while an entry B that copyable refuses keeps the original handle
// without it.
void clone_dictionary_children(CadDocument& doc, Dictionary& copy, Handle old_handle, CopyMap& copies,
                               std::size_t depth) {
    const bool all_owned = copy.hard_owner_flag != 0;
    copy.hard_owner_flag = 0;
    const std::vector<DictionaryEntry> snapshot = copy.entries;
    for (const DictionaryEntry& entry : snapshot) {
        const bool owned =
            all_owned || copy.is_entry_hard_owner(entry.name) || owned_by(doc, entry.handle, old_handle);
        std::optional<Handle> cloned;
        if (owned) cloned = clone_metadata(doc, entry.handle, copy.handle, copies, depth + 1);
        if (cloned)
            for (DictionaryEntry& e : copy.entries)
                if (e.name == entry.name) e.handle = *cloned;
        copy.set_entry_hard_owner(entry.name, cloned.has_value());
    }
    if (copy.xdictionary_handle)
        if (std::optional<Handle> x = clone_metadata(doc, *copy.xdictionary_handle, copy.handle, copies, depth + 1))
            copy.xdictionary_handle = *x;
}

// Copies one object with what it owns and returns the new handle, or nothing if copyable refuses
// the tree. An object reached by two paths is copied once and keeps the owner of the first.
std::optional<Handle> clone_metadata(CadDocument& doc, Handle handle, Handle new_owner, CopyMap& copies,
                                     std::size_t depth) {
    if (const Handle* done = copies.find(handle)) return *done;
    if (!copyable(doc, handle, depth)) return std::nullopt;
    const ObjectType* stored = doc.objects.find(handle);
    if (!stored) return std::nullopt;
    ObjectType copy = *stored;
    std::optional<Handle> fresh = allocate(doc);
    if (!fresh) return std::nullopt;
    // Entered before descending, so a cycle back to this object finds its copy and stops.
    copies.insert_or_assign(handle, *fresh);
    copy.set_handle(*fresh);
    copy.set_owner_handle(new_owner);

    if (Dictionary* d = copy.get_if_mut<Dictionary>()) {
        clone_dictionary_children(doc, *d, handle, copies, depth);
    } else if (const XRecord* x = copy.get_if<XRecord>()) {
        const std::optional<Handle> own = x->xdictionary_handle;
        // The results are ignored: the copy keeps the old handles until writable_dictionary runs
        // remap_copy over the finished map.
        for (Handle r : x->get_references())
            if (owned_by(doc, r, handle)) clone_metadata(doc, r, *fresh, copies, depth + 1);
        if (own) clone_metadata(doc, *own, *fresh, copies, depth + 1);
    } else if (const Field* f = copy.get_if<Field>()) {
        for (Handle c : std::vector<Handle>(f->child_fields)) clone_metadata(doc, c, *fresh, copies, depth + 1);
    } else if (const FieldList* l = copy.get_if<FieldList>()) {
        for (Handle c : std::vector<Handle>(l->fields))
            if (owned_by(doc, c, handle)) clone_metadata(doc, c, *fresh, copies, depth + 1);
    }
    if (std::optional<Handle> x = doc.extension_dictionary_handle(handle))
        clone_metadata(doc, *x, *fresh, copies, depth + 1);
    doc.objects.insert_or_assign(*fresh, std::move(copy));
    return *fresh;
}

// Drops the entries whose name matches in any ASCII case, then erases the object too, provided it
// is an xrecord owned by this dictionary and no other dictionary entry names it.
void remove_record(CadDocument& doc, Dictionary& dictionary, std::string_view name) {
    const std::optional<Handle> named = dictionary.get(name);
    std::erase_if(dictionary.entries, [&](const DictionaryEntry& e) { return equals_ignore_ascii_case(e.name, name); });
    dictionary.set_entry_hard_owner(name, false);
    if (!named) return;
    for (const DictionaryEntry& e : dictionary.entries)
        if (e.handle == *named) return;
    const ObjectType* o = doc.objects.find(*named);
    const XRecord* x = o ? o->get_if<XRecord>() : nullptr;
    if (!x || x->owner_handle != dictionary.handle) return;
    for (const auto& [h, other] : doc.objects) {
        // `dictionary` can be a working copy from writable_dictionary, so the stored version under
        // the same handle may still list the record; that entry must not keep it alive.
        if (h == x->owner_handle) continue;
        if (const Dictionary* d = other.get_if<Dictionary>())
            for (const DictionaryEntry& e : d->entries)
                if (e.handle == *named) return;
    }
    doc.objects.erase(*named);
}

}  // namespace plotwerk::loft_parameters
