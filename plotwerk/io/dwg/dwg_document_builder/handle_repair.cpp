// After ownership: the handle seed above every handle in use, block begin
// and end entity handles made unique, a missing named-object dictionary
// recovered, the build summary, and underlay definitions that their
// extended data marks as not loaded.

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/eed_codec.hpp"
#include "plotwerk/passes/resolve_references.hpp"
#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

template <typename F>
void for_each_table(CadDocument& d, F&& f) {
    f(d.block_records), f(d.layers), f(d.text_styles), f(d.line_types), f(d.views), f(d.ucss), f(d.vports),
        f(d.app_ids), f(d.dim_styles), f(d.vx_table);
}

bool is_dictionary(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    return o && o->get_if<Dictionary>();
}
bool is_any_dictionary(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    return o && (o->get_if<Dictionary>() || o->get_if<DictionaryWithDefault>());
}

void replace_in_reactors(CadDocument& doc, Handle h, Handle from, Handle to) {
    if (auto it = doc.object_reactors.find(h); it != doc.object_reactors.end())
        std::replace(it->second.begin(), it->second.end(), from, to);
}

void set_object_owner(CadDocument& doc, Handle h, Handle owner) {
    if (ObjectType* o = doc.objects.find_mut(h)) o->set_owner_handle(owner);
}

// The name a lost dictionary is filed under, by what its entries hold.
std::string recovered_name(const CadDocument& doc, const Dictionary& d) {
    const auto has_kind = [&](auto probe) {
        for (const DictionaryEntry& e : d.entries)
            if (const ObjectType* o = doc.objects.find(e.handle); o && probe(*o)) return true;
        return false;
    };
    if (has_kind([](const ObjectType& o) { return o.get_if<Layout>() != nullptr; })) return "ACAD_LAYOUT";
    if (has_kind([](const ObjectType& o) { return o.get_if<MLineStyle>() != nullptr; })) return "ACAD_MLINESTYLE";
    if (has_kind([](const ObjectType& o) { return o.get_if<PlotSettings>() != nullptr; })) return "ACAD_PLOTSETTINGS";
    if (has_kind([](const ObjectType& o) { return o.get_if<MultiLeaderStyle>() != nullptr; })) return "ACAD_MLEADERSTYLE";
    if (has_kind([](const ObjectType& o) { return o.get_if<TableStyle>() != nullptr; })) return "ACAD_TABLESTYLE";
    if (has_kind([](const ObjectType& o) { return o.get_if<Scale>() != nullptr; })) return "ACAD_SCALELIST";
    if (has_kind([](const ObjectType& o) { return o.get_if<VisualStyle>() != nullptr; })) return "ACAD_VISUALSTYLE";
    if (has_kind([](const ObjectType& o) { return o.get_if<Material>() != nullptr; })) return "ACAD_MATERIAL";
    if (has_kind([](const ObjectType& o) { return o.get_if<BookColor>() != nullptr; })) return "ACAD_COLOR";
    if (has_kind([](const ObjectType& o) { return o.get_if<Group>() != nullptr; })) return "ACAD_GROUP";
    for (const DictionaryEntry& e : d.entries)
        if (support::text::equals_ignore_ascii_case(e.name, "AcDsRecords") ||
            support::text::equals_ignore_ascii_case(e.name, "AcDsSchemas"))
            return "ACAD_ACDSRECORDS";
    for (const DictionaryEntry& e : d.entries)
        if (support::text::equals_ignore_ascii_case(e.name, "CANNOSCALE")) return "AcDbVariableDictionary";
    return fmt::format("RECOVERED_{:X}", d.handle.value);
}

void recover_root_dictionary(BuildState& s) {
    CadDocument& doc = s.doc;
    HeaderVariables& hv = doc.header;
    if (is_dictionary(doc, hv.named_objects_dictionary)) return;

    // An ownerless dictionary: the one with the most entries, then the
    // greater handle.
    const Dictionary* best = nullptr;
    for (const auto& [key, obj] : doc.objects)
        if (const Dictionary* d = obj.get_if<Dictionary>(); d && d->owner_handle.is_null())
            if (!best || d->entries.size() > best->entries.size() ||
                (d->entries.size() == best->entries.size() && d->handle > best->handle))
                best = d;
    if (best) {
        hv.named_objects_dictionary = best->handle;
        return;
    }

    // The lost root: the handle that dictionaries name most often as a
    // reactor without it being a dictionary (the lowest handle on a tie).
    HandleHashMap<std::uint64_t> counts;
    for (const Handle h : sorted_keys(doc.object_reactors)) {
        if (!is_any_dictionary(doc, h)) continue;
        for (const Handle reactor : doc.object_reactors.at(h))
            if (!is_dictionary(doc, reactor)) ++counts[reactor];
    }
    Handle lost;
    std::uint64_t most = 0;
    for (const Handle h : sorted_keys(counts))
        if (counts[h] > most) most = counts[h], lost = h;
    if (lost.is_null()) lost = hv.named_objects_dictionary;

    // The greater of the seed and the allocator, both then one above it.
    const Handle root = doc.allocate_handle().value_or(Handle{});
    if (root.is_null()) return;

    Dictionary dict = Dictionary::make(root, Handle{});
    dict.cloning_flag = 1;
    dict.hard_owner_flag = 0;
    const std::pair<Handle, const char*> slots[] = {
        {hv.acad_group_dictionary, "ACAD_GROUP"},           {hv.acad_mlinestyle_dictionary, "ACAD_MLINESTYLE"},
        {hv.acad_layout_dictionary, "ACAD_LAYOUT"},         {hv.acad_plotsettings_dictionary, "ACAD_PLOTSETTINGS"},
        {hv.acad_plotstylename_dictionary, "ACAD_PLOTSTYLENAME"}, {hv.acad_material_dictionary, "ACAD_MATERIAL"},
        {hv.acad_color_dictionary, "ACAD_COLOR"},           {hv.acad_visualstyle_dictionary, "ACAD_VISUALSTYLE"},
    };
    for (const auto& [h, name] : slots) {
        if (!is_any_dictionary(doc, h)) continue;
        dict.add_entry(name, h);
        set_object_owner(doc, h, root);
        replace_in_reactors(doc, h, lost, root);
    }
    // The other dictionaries that still name the lost root, in handle order.
    for (const Handle h : sorted_keys(doc.object_reactors)) {
        const auto& reactors = doc.object_reactors.at(h);
        if (std::find(reactors.begin(), reactors.end(), lost) == reactors.end()) continue;
        const ObjectType* o = doc.objects.find(h);
        const Dictionary* d = o ? o->get_if<Dictionary>() : nullptr;
        if (!d) continue;
        std::string name = recovered_name(doc, *d);
        if (dict.get(name)) name = fmt::format("RECOVERED_{:X}", h.value);
        dict.add_entry(std::move(name), h);
        if (d->owner_handle.is_null() || d->owner_handle == lost) set_object_owner(doc, h, root);
        replace_in_reactors(doc, h, lost, root);
    }
    doc.objects.insert_or_assign(root, std::move(dict));
    hv.named_objects_dictionary = root;
}

// What the file gave in the places a new drawing fills: the controls and
// table records it holds (a DWG gives each handle one record), and all the
// objects (pass 1 starts the object map from none).
passes::FileRecords file_records(const BuildState& s) {
    passes::FileRecords file;
    file.objects = true;
    HandleSet table_handles;
    for (const CatalogEntry& e : s.catalogue)
        if (type_code::is_table_code(e.type)) table_handles.insert(e.handle);
    CadDocument& doc = s.doc;
    std::vector<const void*> tables;  // in the order of ParsedData's kinds
    for (const void* t : {static_cast<const void*>(&doc.block_records), static_cast<const void*>(&doc.layers),
                          static_cast<const void*>(&doc.text_styles), static_cast<const void*>(&doc.line_types),
                          static_cast<const void*>(&doc.views), static_cast<const void*>(&doc.ucss),
                          static_cast<const void*>(&doc.vports), static_cast<const void*>(&doc.app_ids),
                          static_cast<const void*>(&doc.dim_styles), static_cast<const void*>(&doc.vx_table)})
        tables.push_back(t);
    for_each_table(doc, [&](auto& table) {
        if (table_handles.contains(table.handle())) file.controls.emplace_back(&table, table.handle());
    });
    // A registered application is the file's by its name too: a new
    // drawing's of another name at its handle makes way.
    for (const CommittedTable& t : s.tables)
        if (t.kind < tables.size())
            file.records.emplace_back(tables[t.kind],
                                      t.is<AppIdData>() ? std::optional<std::string>(table_key(t.app_name)) : std::nullopt,
                                      t.handle);
    // A table record at a handle of the file's catalogue makes way, even
    // where the file's record there was not read.
    file.holds = [handles = std::span<const Handle>(s.handles)](Handle h) {
        return std::ranges::binary_search(handles, h);
    };
    return file;
}

}  // namespace

void repair_handles_and_root_dictionary(BuildState& s) {
    CadDocument& doc = s.doc;
    HeaderVariables& hv = doc.header;

    // 0. The new drawing's own records that the file does not give make way
    // for the file's, by the rule of a DXF read.
    doc.synchronize_handle_allocator();
    passes::make_way_for_the_file(doc, file_records(s));

    // 1. The counter, and the seed with it, lie above every handle of the
    // objects section (the records that made way already lie below it).
    if (!s.handles.empty()) doc.handle_allocator().raise_to(plus_one(s.handles.back().value));
    doc.handle_allocator().raise_seed(hv.handle_seed.value);

    // 2. Handles in use.
    HandleSet used;
    used.reserve(doc.objects.size() + doc.entities.size());
    for (const auto& [key, obj] : doc.objects) used.insert(obj.handle());
    for (const SharedEntity& e : doc.entities)
        if (!is_block_marker(*e)) used.insert(e->handle());
    for_each_table(doc, [&](auto& table) {
        used.insert(table.handle());
        for (const auto& r : table) used.insert(r.handle);
    });

    // 3. Every block record's begin and end entity handles of its own. One
    // that another record holds moves, and is said; one the file left out
    // is only given. The new handle is the document's next one (from the
    // seed up), passing over those in use.
    auto own_handle = [&](Handle& h, std::string_view what) {
        if (!h.is_null() && used.insert(h).second) return;
        Handle fresh;
        do fresh = doc.allocate_handle().value_or(Handle{});
        while (!fresh.is_null() && used.contains(fresh));
        if (fresh.is_null()) return;  // no free handle is left; the shared one stays
        if (!h.is_null()) {
            s.notifications.notify_new_handle(handle_in_use_note(what, h, fresh));
            s.moves.add(h, fresh, passes::RecordFamily::Entity);
        }
        h = fresh;
        used.insert(h);
    };
    for (BlockRecord& b : doc.block_records) {
        own_handle(b.block_entity_handle, "Block begin");
        own_handle(b.block_end_handle, "Block end");
    }

    // 4. The named-object dictionary.
    recover_root_dictionary(s);

    // 5. Build summary.
    const std::uint64_t skipped =
        saturating_add(saturating_add(s.catalogue_failures, s.pass1_failures), s.pass2_failures);
    if (skipped != 0) {
        const std::uint64_t total = s.handles.size();
        s.notifications.notify(
            kNotificationInfo,
            fmt::format("DWG build summary: {} of {} handles processed, {} records skipped ({} table, {} entity/object)",
                        total > skipped ? total - skipped : 0, total, skipped, s.pass1_failures, s.pass2_failures));
    }

    // 6. Underlay definitions that "ACAD" data marks as not loaded.
    const AppId* acad = doc.app_ids.get("ACAD");
    if (!acad) return;
    const Handle app = acad->handle;
    const bool r2007 = s.r2007_strings();
    auto noload = [&](const std::pair<Handle, std::vector<std::uint8_t>>& block) {
        if (block.first != app) return false;
        auto values = eed_codec::decode_values(std::span<const std::uint8_t>(block.second), r2007);
        return values && eed_codec::is_noload(*values);
    };
    for (auto& [key, obj] : doc.objects) {
        UnderlayDefinition* u = obj.get_if_mut<UnderlayDefinition>();
        if (!u) continue;
        auto it = doc.object_raw_xdata.find(u->handle);
        if (it == doc.object_raw_xdata.end() || std::none_of(it->second.begin(), it->second.end(), noload)) continue;
        std::erase_if(it->second, noload);
        u->not_loaded = true;
    }
}

}  // namespace plotwerk::io::dwg::builder
