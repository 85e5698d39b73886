// References between records repaired before a drawing is written: what
// a table, a multiline, a hatch or an underlay points at must exist and
// point back where the file formats expect it.

#include <algorithm>
#include <string_view>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "plotwerk/current_records.hpp"
#include "plotwerk/database_references.hpp"
#include "plotwerk/record_tags.hpp"
#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk {
namespace {

using support::text::equals_ignore_ascii_case;

// Gives null both for a handle that names no object and for one that names an object of another
// type, so callers test only the pointer.
const Dictionary* dictionary_at(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    return o ? o->get_if<Dictionary>() : nullptr;
}

// The first entry whose name matches wins, ASCII case ignored, so "STANDARD" finds "Standard". The
// handle is returned as stored; whether an object has it is left to the caller.
std::optional<Handle> entry_of(const Dictionary& d, std::string_view name) {
    for (const DictionaryEntry& e : d.entries)
        if (equals_ignore_ascii_case(e.name, name)) return e.handle;
    return std::nullopt;
}

bool lists(const std::vector<Handle>& handles, Handle h) {
    return std::find(handles.begin(), handles.end(), h) != handles.end();
}

// Copies of a drawing share their entities by pointer, so an entity held elsewhere is cloned into
// its slot before it is handed out. Without this, a change made in the view's copy would show in
// the caller's drawing. Gives null when the index has no such handle.
EntityType* entity_for_change(CadDocument& doc, Handle h) {
    auto it = doc.entity_index.find(h);
    if (it == doc.entity_index.end()) return nullptr;
    SharedEntity& slot = doc.entities_mut_keep_raw()[it->second];
    if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
    return slot.get();
}

// The root dictionary's entry wins over the header's slot, which serves only when the root or its
// ACAD_LAYOUT entry is missing.
Handle layout_dictionary_handle(const CadDocument& doc) {
    if (const Dictionary* root = dictionary_at(doc, doc.header.named_objects_dictionary))
        if (auto h = entry_of(*root, "ACAD_LAYOUT")) return *h;
    return doc.header.acad_layout_dictionary;
}

// In step means that each entry points at a layout of exactly its name and that no layout is left
// over. With entries "Model" and "Layout1" but three layouts, matched is 2 and layouts is 3, so
// the dictionary is rebuilt. When the handle names no dictionary the answer is false, as there is
// nothing to refill.
bool layout_dictionary_out_of_step(const CadDocument& doc, Handle dictionary) {
    const Dictionary* d = dictionary_at(doc, dictionary);
    if (!d) return false;
    std::size_t layouts = 0, matched = 0;
    for (const auto& [h, o] : doc.objects)
        if (o.get_if<Layout>()) ++layouts;
    for (const DictionaryEntry& e : d->entries) {
        const ObjectType* o = doc.objects.find(e.handle);
        const Layout* l = o ? o->get_if<Layout>() : nullptr;
        if (l && l->name == e.name) ++matched;
    }
    return d->entries.size() != matched || layouts != matched;
}

// The first free "*T<n>" name.
std::string free_table_block_name(const CadDocument& doc) {
    // With "*T1" and "*T2" taken this gives "*T3"; the loop ends because the table is finite.
    for (std::uint64_t n = 1;; ++n) {
        std::string name = fmt::format("*T{}", n);
        if (!doc.block_records.get(name)) return name;
    }
}

// Gives the table's block a record with its three handles.
void repair_table_block(CadDocument& doc, Handle table, std::string name) {
    // Tables without a block name each get a new one. Tables that share a missing name share one
    // record: the first call adds it and the next finds it.
    if (name.empty()) name = free_table_block_name(doc);
    Handle record{};
    if (BlockRecord* b = doc.block_records.get_mut(name)) {
        // Only null handles are filled; those already set stay, since other records may refer to
        // them.
        for (Handle* h : {&b->handle, &b->block_entity_handle, &b->block_end_handle})
            if (h->is_null()) *h = doc.allocate_handle().value_or(Handle{});
        if (name.size() > 1 && name.starts_with("*T")) b->anonymous = true;
        record = b->handle;
    } else {
        // The record, its begin entity and its end entity take consecutive handles, such as 50, 51
        // and 52. If the allocator refuses, the table entity is left as it was.
        auto first = doc.allocate_handles(3);
        if (!first) return;
        BlockRecord added = BlockRecord::make(name);
        added.handle = *first;
        added.block_entity_handle = Handle(first->value + 1);
        added.block_end_handle = Handle(first->value + 2);
        added.anonymous = name.starts_with("*");
        record = added.handle;
        doc.block_records.add_or_replace(std::move(added));
    }
    // The entity is changed last, once the record's handle is known, so its handle and name both
    // come from the same record.
    if (EntityType* e = entity_for_change(doc, table))
        if (TableEntity* t = e->get_if_mut<TableEntity>()) {
            t->block_record_handle = record;
            t->block_name = std::move(name);
        }
}

}  // namespace

// Works in two steps: a read-only walk gathers what to repair as handles, then the repairs run on
// the view's own copy. Handles are kept rather than pointers because the copy is made in between.
void prepare_database_references(DocumentView& view, const EntityKindSet* kinds) {
    std::vector<std::pair<Handle, Handle>> table_styles, mline_styles, underlay_links, reactor_links;
    std::vector<std::pair<Handle, std::string>> table_blocks;
    std::vector<Handle> lost_hatches;
    const CadDocument& doc = view.get();
    const Dictionary* root = dictionary_at(doc, doc.header.named_objects_dictionary);
    // A named empty vector lets the loop below bind to either vector by reference; a temporary
    // there would copy the whole entity list.
    static const std::vector<SharedEntity> kNone;
    const bool look = !kinds || kinds->any<Hatch, MLine, TableEntity, Underlay>();
    for (const SharedEntity& e : look ? doc.entities : kNone) {
        const Handle self = e->handle();
        // An MPOLYGON keeps its associativity as stored.
        if (const Hatch* h = e->get_if<Hatch>(); h && !h->is_mpolygon) {
            std::vector<Handle> boundary;
            for (const BoundaryPath& p : h->boundary_paths)
                boundary.insert(boundary.end(), p.boundary_handles.begin(), p.boundary_handles.end());
            // One missing boundary entity is enough to give up the association of the whole hatch.
            const bool all_entities =
                !boundary.empty() && std::all_of(boundary.begin(), boundary.end(),
                                                 [&](Handle b) { return doc.get_entity(b) != nullptr; });
            if (!h->associative || boundary.empty()) continue;
            if (all_entities) {
                // The same entity may bound several paths of a hatch, so links already gathered
                // are checked too and it gets one reactor.
                for (Handle b : boundary)
                    if (!lists(doc.get_entity(b)->common().reactors(), self) &&
                        std::find(reactor_links.begin(), reactor_links.end(), std::pair{b, self}) == reactor_links.end())
                        reactor_links.emplace_back(b, self);
            } else {
                // A boundary entity is gone: the hatch can no longer follow it.
                lost_hatches.push_back(self);
            }
        } else if (const MLine* m = e->get_if<MLine>()) {
            // Only an absent or null style handle is filled in. A style with the multiline's style
            // name is preferred; the header's current style is the fallback.
            if (m->style_handle && !m->style_handle->is_null()) continue;
            Handle style = doc.header.*current_records::of("$CMLSTYLE").handle;
            for (const auto& [h, o] : doc.objects)
                if (const MLineStyle* s = o.get_if<MLineStyle>(); s && equals_ignore_ascii_case(s->name, m->style_name)) {
                    style = h;
                    break;
                }
            if (!style.is_null()) mline_styles.emplace_back(self, style);
        } else if (const TableEntity* t = e->get_if<TableEntity>()) {
            if ((!t->style_handle || t->style_handle->is_null()) && root)
                if (auto styles = entry_of(*root, "ACAD_TABLESTYLE"))
                    if (const Dictionary* d = dictionary_at(doc, *styles)) {
                        // "Standard" is tried only when no entry has the current table style's
                        // name, and the entry found must lead to a table style.
                        auto entry = entry_of(*d, doc.header.ctablestyle);
                        if (!entry) entry = entry_of(*d, "Standard");
                        const ObjectType* o = entry ? doc.objects.find(*entry) : nullptr;
                        if (o && o->get_if<TableStyle>()) table_styles.emplace_back(self, *entry);
                    }
            // The block is looked up by handle first, then by name. If the handle leads to "*T5"
            // while the table says "*T4", the record's name "*T5" is the one passed on for repair.
            const Handle record_handle = t->block_record_handle.value_or(Handle{});
            const BlockRecord* b = doc.block_records.with_handle(record_handle);
            if (!b) b = doc.block_records.get(t->block_name);
            const bool in_order = !record_handle.is_null() && b && b->handle == record_handle &&
                                  b->name == t->block_name && !b->block_entity_handle.is_null() &&
                                  !b->block_end_handle.is_null();
            if (!in_order) table_blocks.emplace_back(self, b ? b->name : t->block_name);
        } else if (const Underlay* u = e->get_if<Underlay>()) {
            const ObjectType* o = doc.objects.find(u->definition_handle);
            const UnderlayDefinition* d = o ? o->get_if<UnderlayDefinition>() : nullptr;
            if (d && !lists(d->reactors, self)) underlay_links.emplace_back(u->definition_handle, self);
        }
    }
    // Checked even when the entity walk was skipped, since layouts are objects and `kinds` says
    // nothing of them.
    const Handle layouts = layout_dictionary_handle(doc);
    const bool rebuild_layouts = layout_dictionary_out_of_step(doc, layouts);
    // Returning here, before own(), is what spares an orderly drawing the copy.
    if (table_styles.empty() && mline_styles.empty() && underlay_links.empty() && reactor_links.empty() &&
        table_blocks.empty() && lost_hatches.empty() && !rebuild_layouts)
        return;

    // From here on, reads and writes go through `out`; `doc` may still be the caller's drawing.
    CadDocument& out = view.own();
    for (const auto& [table, style] : table_styles)
        if (EntityType* e = entity_for_change(out, table))
            if (TableEntity* t = e->get_if_mut<TableEntity>()) t->style_handle = style;
    for (const auto& [definition, underlay] : underlay_links)
        if (ObjectType* o = out.objects.find_mut(definition))
            if (UnderlayDefinition* d = o->get_if_mut<UnderlayDefinition>(); d && !lists(d->reactors, underlay))
                d->reactors.push_back(underlay);
    for (const auto& [mline, style] : mline_styles)
        if (EntityType* e = entity_for_change(out, mline))
            if (MLine* m = e->get_if_mut<MLine>()) m->style_handle = style;
    if (!table_blocks.empty()) {
        // Raises the allocator above every handle the drawing holds, so the handles given to block
        // records below collide with none.
        out.synchronize_handle_allocator();
        for (auto& [table, name] : table_blocks) repair_table_block(out, table, std::move(name));
    }
    for (const auto& [boundary, hatch] : reactor_links)
        if (EntityType* e = entity_for_change(out, boundary)) {
            auto& reactors = e->common_mut().rare_fields_mut().reactors;
            if (!lists(reactors, hatch)) reactors.push_back(hatch);
        }
    for (const Handle hatch : lost_hatches)
        if (EntityType* e = entity_for_change(out, hatch))
            if (Hatch* h = e->get_if_mut<Hatch>()) {
                // The handles of all paths go, including those whose entities still exist.
                h->associative = false;
                for (BoundaryPath& p : h->boundary_paths) p.boundary_handles.clear();
            }
    if (rebuild_layouts) {
        std::vector<std::pair<Handle, std::string>> found;
        for (const auto& [h, o] : out.objects)
            if (const Layout* l = o.get_if<Layout>()) found.emplace_back(h, l->name);
        // Sorting makes the result independent of the order of the object map and lets the lowest
        // handle win a shared name: of two layouts "Layout1" at 2A and 31, the entry names 2A.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (ObjectType* o = out.objects.find_mut(layouts))
            if (Dictionary* d = o->get_if_mut<Dictionary>()) {
                // One entry per name, the layout of the lowest handle.
                d->entries.clear();
                // The views point into the strings of `found`, which must not be changed or
                // reordered while this set is in use.
                absl::flat_hash_set<std::string_view> named;
                named.reserve(found.size());
                for (const auto& [h, name] : found)
                    if (named.insert(name).second) d->entries.push_back({name, h});
            }
        // Every layout gets the dictionary as owner, also one left without an entry because its
        // name was taken.
        for (const auto& [h, name] : found)
            if (ObjectType* o = out.objects.find_mut(h))
                if (Layout* l = o->get_if_mut<Layout>()) l->owner_handle = layouts;
    }
}

void prepare_table_keys(DocumentView& view) {
    // The test reads through get(), so a drawing with current keys is not copied.
    if (view.get().has_stale_table_keys()) view.own().resync_table_keys();
}

void prepare_active_viewport_elevation(DocumentView& view) {
    const double elevation = view.get().header.elevation;
    if (elevation == 0) return;
    // Several records may bear this name, and each is judged by itself: one with an elevation of
    // its own keeps it.
    auto active = [](const VPort& v) {
        return v.name.size() == 7 && equals_ignore_ascii_case(v.name, "*Active") && v.elevation == 0;
    };
    const auto& vports = view.get().vports;
    // Looked for in the drawing as it stands first, so that own() copies only when some viewport
    // will change.
    if (std::none_of(vports.begin(), vports.end(), active)) return;
    for (VPort& v : view.own().vports)
        if (active(v)) v.elevation = elevation;
}

}  // namespace plotwerk
