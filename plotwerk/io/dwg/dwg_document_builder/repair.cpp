// The last phase: dimension styles that share a block record's handle get
// fresh handles (the header follows them), the header's current records are
// named after their handles, missing model and paper space block records
// are made, book colours and the current annotation, table and multileader
// styles are resolved, BLOCK entities follow their block records, paper-space
// viewports get their ids, a model layout is ensured and the objects that
// keep a raw record are copied for the writer.

#include <algorithm>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/sorted_objects.hpp"
#include "plotwerk/passes/header_names.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

using support::text::equals_ignore_ascii_case;

// The document's seeded allocation: the greater of the header seed and the
// allocator, both then one above it (a free handle is always found in a
// drawing; were none left, the null handle).
Handle fresh_handle(CadDocument& doc) { return doc.allocate_handle().value_or(Handle{}); }

bool handle_taken(const CadDocument& doc, Handle h) {
    if (doc.objects.contains(h) || doc.entity_index.contains(h)) return true;
    if (h == doc.layers.handle() || h == doc.line_types.handle() || h == doc.text_styles.handle() ||
        h == doc.dim_styles.handle())
        return true;
    return doc.layers.with_handle(h) != nullptr;
}

// A space block record the header names but the tables lack; true when one
// was made. One whose handle another record holds takes a new one, and what
// named it for the space follows it (moves).
bool make_space_record(CadDocument& doc, Handle& space, const char* name, passes::HandleMoves& moves) {
    if (space.is_null() || doc.block_records.with_handle(space)) return false;
    BlockRecord b = BlockRecord::make(name);
    b.handle = space;
    if (handle_taken(doc, space)) {
        const Handle n = fresh_handle(doc);
        moves.add(space, n, passes::RecordFamily::TableRecord);
        space = n;
        b.handle = n;
    }
    b.block_entity_handle = fresh_handle(doc);
    b.block_end_handle = fresh_handle(doc);
    Handle layout;
    for (const auto& [key, obj] : doc.objects)
        if (const Layout* l = obj.get_if<Layout>(); l && l->block_record_handle == b.handle)
            if (layout.is_null() || l->handle < layout) layout = l->handle;
    b.layout_handle = layout;
    (void)doc.block_records.add(std::move(b));
    return true;
}

// The scales by name (ignoring ASCII case), the first in handle order of
// those with drawing units, made when a CANNOSCALE first asks.
class ScalesByName {
public:
    explicit ScalesByName(const CadDocument& doc) : doc_(doc) {}
    const Scale* find(std::string_view name) {
        if (!made_) {
            for (const auto& [h, sc] : sorted_objects_of<Scale>(doc_))
                if (sc->drawing_units != 0.0) by_name_.try_emplace(support::text::to_ascii_lower(sc->name), sc);
            made_ = true;
        }
        auto it = by_name_.find(support::text::to_ascii_lower(name));
        return it == by_name_.end() ? nullptr : it->second;
    }

private:
    const CadDocument& doc_;
    bool made_ = false;
    absl::flat_hash_map<std::string, const Scale*> by_name_;
};

void resolve_annotation_scale(CadDocument& doc) {
    ScalesByName scales(doc);
    for (const auto& [key, d] : sorted_objects_of<Dictionary>(doc)) {
        for (const DictionaryEntry& e : d->entries) {
            if (e.name.size() != 10 || !equals_ignore_ascii_case(e.name, "CANNOSCALE")) continue;
            const ObjectType* o = doc.objects.find(e.handle);
            if (!o) return;
            const DictionaryVariable* v = o->get_if<DictionaryVariable>();
            if (!v) break;
            if (support::text::trim(v->value).empty()) break;
            doc.header.cannoscale = v->value;
            if (const Scale* sc = scales.find(v->value)) doc.header.cannoscalevalue = sc->paper_units / sc->drawing_units;
            break;
        }
    }
}

// The table and multileader styles the drawing's variables dictionary
// names: the header keeps no handle of them.
void resolve_variable_styles(CadDocument& doc) {
    struct Style {
        std::string_view name;
        std::string HeaderVariables::* field;
        bool found = false;
    };
    Style styles[] = {{"CTABLESTYLE", &HeaderVariables::ctablestyle},
                      {"CMLEADERSTYLE", &HeaderVariables::cmleaderstyle}};
    for (const auto& [key, d] : sorted_objects_of<Dictionary>(doc))
        for (Style& s : styles) {
            const std::optional<Handle> entry = s.found ? std::nullopt : d->get(s.name);
            const ObjectType* o = entry ? doc.objects.find(*entry) : nullptr;
            const DictionaryVariable* v = o ? o->get_if<DictionaryVariable>() : nullptr;
            if (!v || support::text::trim(v->value).empty()) continue;
            doc.header.*s.field = v->value;
            s.found = true;
        }
}

void sync_block_entities(CadDocument& doc) {
    for (const BlockRecord& b : doc.block_records) {
        if (b.block_entity_handle.is_null()) continue;
        auto it = doc.entity_index.find(b.block_entity_handle);
        if (it == doc.entity_index.end()) continue;
        SharedEntity& slot = doc.entities[it->second];
        const Block* block = slot->get_if<Block>();
        if (!block) continue;
        if (block->name == b.name && block->base_point == b.base_point && block->common.owner_handle == b.handle)
            continue;
        Block& changed = *change_entity_slot(doc, slot).get_if_mut<Block>();
        changed.name = b.name;
        changed.base_point = b.base_point;
        changed.common.owner_handle = b.handle;
    }
}

void number_paper_space_viewports(CadDocument& doc) {
    // The first layout in handle order of each block record, found once.
    HandleHashMap<const Layout*> layout_of;
    for (const auto& [key, l] : sorted_objects_of<Layout>(doc)) layout_of.try_emplace(l->block_record_handle, l);
    for (const BlockRecord& b : doc.block_records) {
        if (!b.is_paper_space()) continue;
        std::vector<Handle> viewports;
        HandleSet is_viewport;
        absl::flat_hash_set<std::int16_t> used;
        for (const Handle h : b.entity_handles)
            if (const EntityType* e = doc.get_entity(h))
                if (const Viewport* v = e->get_if<Viewport>()) {
                    viewports.push_back(h);
                    is_viewport.insert(h);
                    if (v->viewport_id >= 1) used.insert(v->viewport_id);
                }
        if (viewports.empty()) continue;
        // In the order the layout lists them (the sheet's own viewport
        // first), then the others in the block's order; a layout without
        // a list (R2000 and older) has the sheet's first in the block. Its
        // last active viewport is often one of the sheet's views, which
        // the authoring application numbers after the sheet. Each once,
        // looked up in sets: a sheet may hold many.
        std::vector<Handle> order;
        HandleSet ordered;
        const auto place = [&](Handle h) {
            if (ordered.insert(h).second) order.push_back(h);
        };
        if (auto it = layout_of.find(b.handle); it != layout_of.end())
            for (const Handle h : it->second->viewport_handles)
                if (is_viewport.contains(h)) place(h);
        for (const Handle h : viewports) place(h);
        std::int32_t c = 1;
        bool exhausted = false;
        for (const Handle h : order) {
            Viewport* v = doc.get_entity_mut(h)->get_if_mut<Viewport>();
            if (!v || v->viewport_id != 0 || exhausted) continue;
            while (c < 32767 && used.contains(static_cast<std::int16_t>(c))) ++c;
            exhausted = c >= 32767;
            if (c == 32767 && used.contains(32767)) continue;
            v->viewport_id = static_cast<std::int16_t>(c);
            used.insert(v->viewport_id);
            ++c;
        }
    }
}

}  // namespace

void run_repair_pass(BuildState& s) {
    CadDocument& doc = s.doc;
    HeaderVariables& hv = doc.header;
    const auto start = Clock::now();

    // Table entries whose handles belong to another record of the file made
    // way before the handle repair (make_way_for_the_file).
    HandleSet dim_styles;
    for (const CommittedTable& e : s.tables)
        if (e.is<tables::DimStyleData>()) dim_styles.insert(e.handle);

    // 1. Dimension styles that share a block record's handle take a new one,
    // said. What the file filed under the handle goes with the style when
    // the file's record there is the style.
    std::vector<Handle> shared;
    for (const DimStyle& d : doc.dim_styles)
        if (doc.block_records.with_handle(d.handle)) shared.push_back(d.handle);
    for (const Handle h : shared) {
        const Handle n = fresh_handle(doc);
        s.notifications.notify_new_handle(handle_in_use_note("Table record", h, n));
        for (DimStyle& d : doc.dim_styles)
            if (d.handle == h) d.handle = n;
        s.moves.add(h, n, passes::RecordFamily::TableRecord);
        if (dim_styles.contains(h)) doc.refile_under_handle(h, n);
    }
    // 2. Model and paper space block records, made where the header names
    // one the file does not give (moved off a handle another record holds).
    const bool made_model = make_space_record(doc, hv.model_space_block_record, "*Model_Space", s.moves);
    const bool made_paper = make_space_record(doc, hv.paper_space_block_record, "*Paper_Space", s.moves);
    // What names a record that moved (here and in the handle repair)
    // follows it, in one walk: the header's current style among them,
    // before it is named. A DWG read has its own order rather than the tail
    // of a DXF read (settle_handles): its records come by the file's handle
    // map, each under the handle the map gives it, so none waits for its
    // handle and no object is renumbered off a record's; what moves here is
    // a block's begin or end, a dimension style at a block record's handle
    // and a space record the read makes.
    passes::follow_moves(doc, s.moves);
    if (made_model || made_paper) rebuild_block_membership(doc, nullptr, nullptr, nullptr);

    // 3. The current layer's name (empty when no layer has its handle), and
    // the names of the other current records whose handles name one.
    hv.clayer.clear();
    passes::name_header_records(doc);

    // 4. to 8.
    doc.resolve_book_colors();
    resolve_annotation_scale(doc);
    resolve_variable_styles(doc);
    sync_block_entities(doc);
    number_paper_space_viewports(doc);
    doc.ensure_model_layout();

    // 9. The objects that keep a raw record, copied as read (a read for
    // another format keeps none: the copies were its largest transient).
    // Few objects keep one: the raw records are walked, not the objects.
    if (s.entity_records) {
        HandleHashMap<ObjectType> snapshots;
        for (const auto& [key, raw] : doc.raw_records)
            if (const ObjectType* obj = doc.objects.find(Handle(key))) snapshots.insert_or_assign(Handle(key), *obj);
        doc.loaded_objects = std::move(snapshots);
    }

    s.perf_line(fmt::format("repair={:.1f}ms", millis_since(start)));
}

}  // namespace plotwerk::io::dwg::builder
