#include "plotwerk/io/dxf/reader/object_reader.hpp"

#include <fmt/format.h>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/group_readers.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<void> read_object(std::string_view type_name, SectionReader& section, CadDocument& doc) {
    UnsupportedObject object;
    object.type_name = std::string(type_name);
    PreservedPairs pairs;
    std::optional<std::vector<Handle>> reactors;
    std::optional<Handle> xdictionary;
    bool owner_seen = false;
    for (;;) {
        auto pair = next_record_pair(section.stream);
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        DxfCodePair& p = **pair;
        if (p.code == 5 && object.handle.is_null()) {
            if (auto h = p.as_handle()) {
                object.handle = *h;
                continue;
            }
        }
        if (p.code == 330 && !owner_seen) {
            owner_seen = true;
            if (auto h = p.as_handle()) object.owner_handle = *h;
            continue;
        }
        if (p.code == 102) {
            // Reactors and the extension dictionary go to the document's
            // maps; other groups are kept.
            const std::string_view text = trim_white_space(p.value);
            if (text == "{ACAD_REACTORS") {
                auto handles = read_reactor_handles(section.stream);
                if (!handles) return std::unexpected(std::move(handles.error()));
                reactors = std::move(*handles);
                continue;
            }
            if (text == "{ACAD_XDICTIONARY") {
                auto handle = read_xdictionary_handle(section.stream);
                if (!handle) return std::unexpected(std::move(handle.error()));
                xdictionary = *handle;
                continue;
            }
        }
        // Extended data is kept by handle once the object is read.
        if (p.code >= 1000) continue;
        pairs.emplace_back(p.code, std::move(p.value));
    }
    object.pairs = std::move(pairs);
    doc.notifications.notify(kNotificationUnsupported, fmt::format("Object not supported, read as Unknown: {}", type_name));
    const Handle h = object.handle;
    if (reactors) doc.object_reactors[h] = std::move(*reactors);
    if (xdictionary) doc.extension_dictionaries[h] = *xdictionary;
    doc.objects.insert_or_assign(h, std::move(object));
    return {};
}

void repair_object_links(CadDocument& doc) {
    // Viewport lists of layouts, from the entity lists of their block records.
    HandleHashMap<std::vector<Handle>> viewports;
    for (const BlockRecord& b : doc.block_records) {
        std::vector<Handle>& list = viewports[b.handle];
        for (Handle h : b.entity_handles)
            if (const EntityType* e = doc.get_entity(h); e && e->get_if<Viewport>()) list.push_back(h);
    }
    for (auto& [key, obj] : doc.objects)
        if (Layout* layout = obj.get_if_mut<Layout>())
            if (auto it = viewports.find(layout->block_record_handle); it != viewports.end())
                layout->viewport_handles = it->second;

    // The root dictionary: an ownerless dictionary, else the ownerless one
    // with the most entries (the higher handle among equals).
    auto is_root = [](const ObjectType* o) {
        const Dictionary* d = o ? o->get_if<Dictionary>() : nullptr;
        return d && d->owner_handle.is_null();
    };
    if (!is_root(doc.get_object(doc.header.named_objects_dictionary))) {
        const Dictionary* best = nullptr;
        for (const auto& [key, obj] : doc.objects) {
            const Dictionary* d = obj.get_if<Dictionary>();
            if (!d || !d->owner_handle.is_null()) continue;
            if (!best || d->entries.size() > best->entries.size() ||
                (d->entries.size() == best->entries.size() && d->handle.value > best->handle.value))
                best = d;
        }
        if (best) doc.header.named_objects_dictionary = best->handle;
    }

    // The layout dictionary: the root's one "ACAD_LAYOUT" entry, when it names
    // a dictionary owned by the root or by nothing.
    Handle layout_dictionary{};
    const Handle root_handle = doc.header.named_objects_dictionary;
    const ObjectType* root_obj = doc.get_object(root_handle);
    if (const Dictionary* root = root_obj ? root_obj->get_if<Dictionary>() : nullptr) {
        std::size_t count = 0;
        Handle entry{};
        for (const DictionaryEntry& e : root->entries)
            if (e.name == "ACAD_LAYOUT") {
                ++count;
                entry = e.handle;
            }
        if (count == 1 && !entry.is_null() && entry != root_handle) {
            const ObjectType* o = doc.get_object(entry);
            const Dictionary* d = o ? o->get_if<Dictionary>() : nullptr;
            if (d && d->handle == entry && (d->owner_handle == root_handle || d->owner_handle.is_null()))
                layout_dictionary = entry;
        }
    }
    doc.header.acad_layout_dictionary = layout_dictionary;
}

DxfResult<void> read_objects_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc,
                                     std::uint64_t& records_read, std::uint64_t& records_skipped,
                                     std::vector<ReadDiagnostic>& diagnostics) {
    SectionReader section(stream, failsafe);
    doc.objects.clear();
    std::optional<DxfError> fatal;
    auto step = [&](const DxfCodePair& pair) -> DxfResult<void> {
        const std::size_t before = doc.objects.size();
        stream.record_xdata(true);
        if (auto done = read_object(pair.value, section, doc); !done) {
            stream.record_xdata(false);
            (void)stream.take_recorded_xdata();
            return done;
        }
        add_saturating(section.records_read, doc.objects.size() > before ? doc.objects.size() - before : 0);
        if (auto x = read_object_xdata(stream, doc); !x) fatal = std::move(x.error());
        return {};
    };
    auto result = read_section_records(section, step, &fatal);
    if (result) repair_object_links(doc);
    add_saturating(records_read, section.records_read);
    DxfReader::collect_section_recovery(section, doc, "OBJECTS", records_skipped, diagnostics);
    return result;
}

}  // namespace plotwerk::io::dxf::reader
