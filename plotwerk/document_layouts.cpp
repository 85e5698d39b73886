// Paper-space layouts and the model-space layout of a drawing read from a
// file.

#include <algorithm>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "plotwerk/document_changes.hpp"

namespace plotwerk {

namespace {

// Shared by both conflict exits of ensure_model_layout: a doubled ACAD_LAYOUT entry and an entry
// whose dictionary does not fit.
constexpr const char* kLayoutConflict = "Model layout not synthesized: ACAD_LAYOUT membership or ownership conflicts";

// The comparison is exact, so "Layout1" and "layout1" count as different names; an object of
// another type gives false.
bool is_layout_named(const ObjectType& obj, std::string_view name) {
    const Layout* l = obj.get_if<Layout>();
    return l && l->name == name;
}

}  // namespace

// Creates a paper-space layout together with its block record and an overall viewport. The name
// check and the four-handle allocation come before any change to the tables, and the record is
// added before the layout is stored or registered, so an error return leaves no layout behind.
DxfResult<Handle> CadDocument::add_layout(std::string_view name) {
    for (const auto& [key, obj] : objects)
        if (is_layout_named(obj, name))
            return std::unexpected(DxfError::custom(fmt::format("Layout '{}' already exists", name)));

    std::size_t paper_records = 0;
    for (const BlockRecord& b : block_records)
        if (b.is_paper_space()) ++paper_records;
    // The first record takes the bare name and later ones a number one behind the count: one
    // existing record gives *Paper_Space0, two give *Paper_Space1.
    const std::string record_name =
        paper_records == 0 ? std::string("*Paper_Space") : fmt::format("*Paper_Space{}", paper_records - 1);
    // Clamped before the narrowing cast, so a huge count stops at INT16_MAX instead of wrapping.
    // No paper records give tab 1, two give tab 3; ensure_model_layout uses tab 0.
    const auto tab_order = static_cast<std::int16_t>(
        std::min<std::size_t>(paper_records == 0 ? 1 : paper_records + 1, INT16_MAX));

    // Four handles at once: block record, its begin and end, the layout.
    auto first = allocate_handles(4);
    if (!first) return std::unexpected(first.error());
    const std::uint64_t c = first->value;

    Layout layout = Layout::make(std::string(name));
    layout.handle = Handle(c + 3);
    layout.owner_handle = header.acad_layout_dictionary;
    layout.block_record_handle = Handle(c);
    layout.tab_order = tab_order;
    layout.layout_flags = 0;

    BlockRecord record = BlockRecord::make(record_name);
    record.handle = Handle(c);
    record.block_entity_handle = Handle(c + 1);
    record.block_end_handle = Handle(c + 2);
    record.layout_handle = layout.handle;
    if (auto added = block_records.add(std::move(record)); !added) return std::unexpected(added.error());

    Viewport overall = Viewport::make();
    overall.viewport_id = 1;
    // Failure is tolerated here: the block record is already in the table, so the layout is
    // finished without a viewport.
    auto viewport_handle = allocate_handle();
    if (viewport_handle) {
        overall.common.handle = *viewport_handle;
        overall.common.owner_handle = Handle(c);
        layout.viewport_handles.push_back(*viewport_handle);
        // The local record was moved into the table, so the viewport is added to the table's own
        // copy, found by name.
        if (BlockRecord* b = block_records.get_mut(record_name)) b->entity_handles.push_back(*viewport_handle);
        record_entity_before(*this, *viewport_handle, nullptr);
        append_entity(std::move(overall));
    }

    if (ObjectType* d = objects.find_mut(header.acad_layout_dictionary))
        if (Dictionary* dict = d->get_if_mut<Dictionary>()) dict->add_entry(std::string(name), layout.handle);
    // Kept aside because the layout is moved from on the next line.
    const Handle layout_handle = layout.handle;
    objects.insert_or_assign(layout_handle, std::move(layout));
    return layout_handle;
}

// Gives the root dictionary an ACAD_LAYOUT entry when it lacks one, preferring the dictionary the
// header names, then one that owns existing layouts. An entry already present is left as it is,
// and without a root or a candidate nothing changes.
void CadDocument::ensure_layout_dictionary_registration() {
    const Handle root_handle = header.named_objects_dictionary;
    auto dictionary = [this](Handle h) -> Dictionary* {
        ObjectType* o = objects.find_mut(h);
        return o ? o->get_if_mut<Dictionary>() : nullptr;
    };
    Dictionary* root = dictionary(root_handle);
    if (!root) return;
    for (const DictionaryEntry& e : root->entries)
        if (e.name == "ACAD_LAYOUT") return;

    Handle chosen{};
    if (!header.acad_layout_dictionary.is_null() && dictionary(header.acad_layout_dictionary)) {
        chosen = header.acad_layout_dictionary;
    } else {
        std::vector<Handle> owners;
        for (const auto& [key, obj] : objects)
            if (const Layout* l = obj.get_if<Layout>()) {
                const ObjectType* owner = objects.find(l->owner_handle);
                if (owner && owner->get_if<Dictionary>()) owners.push_back(l->owner_handle);
            }
        if (owners.empty()) return;
        // Sorting makes the choice independent of the order in which objects are walked. The
        // lowest handle wins unless the root owns one of the dictionaries: of 1A and 2C, 2C is
        // chosen when it alone belongs to the root.
        std::sort(owners.begin(), owners.end(), [](Handle a, Handle b) { return a.value < b.value; });
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
        chosen = owners.front();
        for (Handle o : owners)
            if (dictionary(o)->owner_handle == root_handle) {
                chosen = o;
                break;
            }
    }
    // Not null, since both branches above chose a handle that resolves to a dictionary. A missing
    // owner is filled in; a different one is kept.
    Dictionary* d = dictionary(chosen);
    if (d->owner_handle.is_null()) d->owner_handle = root_handle;
    dictionary(root_handle)->add_entry("ACAD_LAYOUT", chosen);
    header.acad_layout_dictionary = chosen;
}

// Repairs the links from block records to layouts, then adds a Model layout if no layout names the
// model-space record. Ambiguous or conflicting dictionaries stop the synthesis with a
// notification, a failed handle allocation without one; repairs and dictionaries made by then
// remain.
void CadDocument::ensure_model_layout() {
    ensure_layout_dictionary_registration();

    // Block record layout handles that name no layout follow the layouts.
    HandleHashMap<Handle> layout_of_record;
    for (const auto& [key, obj] : objects)
        if (const Layout* l = obj.get_if<Layout>()) layout_of_record[l->block_record_handle] = key;
    for (BlockRecord& b : block_records) {
        // A record that names itself as its layout is exempt from the repair.
        if (b.layout_handle == b.handle) continue;
        const ObjectType* o = objects.find(b.layout_handle);
        if (o && o->get_if<Layout>()) continue;
        auto it = layout_of_record.find(b.handle);
        b.layout_handle = it == layout_of_record.end() ? Handle{} : it->second;
    }

    const BlockRecord* model = nullptr;
    for (const BlockRecord& b : block_records)
        if (b.is_model_space()) {
            model = &b;
            break;
        }
    if (!model) return;
    const Handle m = model->handle;
    const std::string model_name = model->name;
    for (const auto& [key, obj] : objects)
        if (const Layout* l = obj.get_if<Layout>(); l && l->block_record_handle == m) return;

    auto dictionary = [this](Handle h) -> Dictionary* {
        ObjectType* o = objects.find_mut(h);
        return o ? o->get_if_mut<Dictionary>() : nullptr;
    };

    // The root dictionary.
    Handle r{};
    const Handle header_root = header.named_objects_dictionary;
    // The header's root is accepted when the stored dictionary carries the same handle and has no
    // owner. Otherwise a sole ownerless dictionary is adopted, or a new one is made when there is
    // none.
    if (const Dictionary* d = dictionary(header_root);
        !header_root.is_null() && d && d->handle == header_root && d->owner_handle.is_null()) {
        r = header_root;
    } else {
        std::size_t candidates = 0;
        for (const auto& [key, obj] : objects)
            if (const Dictionary* dd = obj.get_if<Dictionary>(); dd && !dd->handle.is_null() && dd->owner_handle.is_null()) {
                if (++candidates == 1) r = dd->handle;
            }
        if (candidates >= 2) {
            notifications.notify(kNotificationInfo, "Model layout not synthesized: named root dictionary is ambiguous");
            return;
        }
        if (candidates == 0) {
            synchronize_handle_allocator();
            auto h = allocate_handle();
            if (!h) return;
            r = *h;
            objects.insert_or_assign(r, Dictionary::make(r, Handle{}));
        }
    }
    header.named_objects_dictionary = r;

    // The layout dictionary.
    std::size_t matches = 0;
    Handle l{};
    for (const DictionaryEntry& e : dictionary(r)->entries)
        if (e.name == "ACAD_LAYOUT" && ++matches == 1) l = e.handle;
    if (matches >= 2) {
        notifications.notify(kNotificationInfo, kLayoutConflict);
        return;
    }
    if (matches == 1) {
        Dictionary* ld = dictionary(l);
        // The entry must lead to a dictionary other than the root, carrying that same handle and
        // owned by the root or by nothing.
        if (l.is_null() || l == r || !ld || ld->handle != l || !(ld->owner_handle == r || ld->owner_handle.is_null())) {
            notifications.notify(kNotificationInfo, kLayoutConflict);
            return;
        }
        if (ld->owner_handle.is_null()) ld->owner_handle = r;
    } else {
        auto h = allocate_handle();
        if (!h) return;
        l = *h;
        dictionary(r)->add_entry("ACAD_LAYOUT", l);
        objects.insert_or_assign(l, Dictionary::make(l, r));
    }
    header.acad_layout_dictionary = l;

    auto w = allocate_handle();
    if (!w) return;
    Layout layout = Layout::make("Model");
    layout.handle = *w;
    layout.owner_handle = l;
    layout.block_record_handle = m;
    layout.tab_order = 0;
    layout.layout_flags = 1;
    objects.insert_or_assign(*w, std::move(layout));
    dictionary(l)->add_entry("Model", *w);
    // Closes the link in the other direction, so that record and layout name each other.
    if (BlockRecord* b = block_records.get_mut(model_name)) b->layout_handle = *w;
}

}  // namespace plotwerk
