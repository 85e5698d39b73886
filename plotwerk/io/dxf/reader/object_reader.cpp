#include "plotwerk/io/dxf/reader/object_reader.hpp"

#include <fmt/format.h>

#include "plotwerk/io/dxf/reader/associative_reader.hpp"
#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"
#include "plotwerk/io/dxf/reader/dgn_line_style_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/group_readers.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The readers the dispatch knows by exact name (case and spaces count).
enum class Reader : std::uint8_t {
    None,
    Group,
    ImageDefinition,
    ImageDefinitionReactor,
    RasterVariables,
    SpatialFilter,
    Layout,
    XRecord,
    Dictionary,
    DictionaryWithDefault,
    PlotSettings,
    PlaceHolder,
    Scale,
    BookColor,
    MLineStyle,
    SortEntitiesTable,
    DictionaryVariable,
    WipeoutVariables,
    VisualStyle,
    MultiLeaderStyle,
    TableStyle,
    Material,
    CellStyleMap,
    TableContent,
    Field,
    FieldList,
    PdfDefinition,
    DwfDefinition,
    DgnDefinition,
    GeoData,
};

struct NamedReader {
    std::string_view name;
    Reader reader;
};

constexpr NamedReader kReaders[] = {
    {"GROUP", Reader::Group},
    {"IMAGEDEF", Reader::ImageDefinition},
    {"IMAGEDEF_REACTOR", Reader::ImageDefinitionReactor},
    {"RASTERVARIABLES", Reader::RasterVariables},
    {"SPATIAL_FILTER", Reader::SpatialFilter},
    {"SPATIALFILTER", Reader::SpatialFilter},
    {"LAYOUT", Reader::Layout},
    {"XRECORD", Reader::XRecord},
    {"DICTIONARY", Reader::Dictionary},
    {"ACDBDICTIONARYWDFLT", Reader::DictionaryWithDefault},
    {"PLOTSETTINGS", Reader::PlotSettings},
    {"ACDBPLACEHOLDER", Reader::PlaceHolder},
    {"SCALE", Reader::Scale},
    {"DBCOLOR", Reader::BookColor},
    {"MLINESTYLE", Reader::MLineStyle},
    {"SORTENTSTABLE", Reader::SortEntitiesTable},
    {"DICTIONARYVAR", Reader::DictionaryVariable},
    {"WIPEOUTVARIABLES", Reader::WipeoutVariables},
    {"VISUALSTYLE", Reader::VisualStyle},
    {"MLEADERSTYLE", Reader::MultiLeaderStyle},
    {"TABLESTYLE", Reader::TableStyle},
    {"MATERIAL", Reader::Material},
    {"CELLSTYLEMAP", Reader::CellStyleMap},
    {"TABLECONTENT", Reader::TableContent},
    {"FIELD", Reader::Field},
    {"ACDBFIELD", Reader::Field},
    {"FIELDLIST", Reader::FieldList},
    {"ACDBFIELDLIST", Reader::FieldList},
    {"PDFDEFINITION", Reader::PdfDefinition},
    {"DWFDEFINITION", Reader::DwfDefinition},
    {"DGNDEFINITION", Reader::DgnDefinition},
    {"GEODATA", Reader::GeoData},
};

// Compared by length first, in place: no copy of the name.
Reader reader_for(std::string_view name) noexcept {
    for (const NamedReader& r : kReaders)
        if (r.name == name) return r.reader;
    return Reader::None;
}

// Stores the record under the handle it read; a later record with the same
// handle replaces it.
template <typename R>
DxfResult<void> store(CadDocument& doc, DxfResult<R> record) {
    if (!record) return std::unexpected(std::move(record.error()));
    const Handle h = record->handle;
    doc.objects.insert_or_assign(h, ObjectType(std::move(*record)));
    return {};
}

// A section view style also leaves a summary in the drawing.
DxfResult<void> store_class_object(CadDocument& doc, DxfResult<ClassObject> record) {
    if (record && record->value.allocated())
        if (const auto* style = std::get_if<objects::class_object::SectionViewStyle>(&record->value.get()))
            if (auto summary = section_view_style_summary(*style)) doc.section_view_style = *summary;
    return store(doc, std::move(record));
}

// An object no reader claims keeps its groups as read: architectural
// classes as architectural objects, anything else as an unknown object
// (with a notice).
DxfResult<void> read_unsupported(std::string_view type_name, DxfStreamReader& stream, CadDocument& doc) {
    const bool architectural = !is_registered_class_object_name(type_name) && is_architecture_name(type_name);
    if (!architectural)
        doc.notifications.notify(kNotificationUnsupported,
                                 fmt::format("Object not supported, read as Unknown: {}", type_name));
    auto read = read_unknown_object_full(stream);
    if (!read) return std::unexpected(std::move(read.error()));
    if (architectural) {
        ArchObject a = ArchObject::make(std::string(type_name), read->handle, read->owner_handle);
        a.data.pairs = std::move(read->groups);
        doc.objects.insert_or_assign(a.handle, std::move(a));
        return {};
    }
    UnsupportedObject u;
    u.handle = read->handle;
    u.owner_handle = read->owner_handle;
    u.type_name = std::string(type_name);
    if (!read->groups.empty()) u.pairs = std::move(read->groups);
    doc.objects.insert_or_assign(u.handle, std::move(u));
    return {};
}

}  // namespace

DxfResult<void> read_object(std::string_view type_name, SectionReader& section, CadDocument& doc) {
    DxfStreamReader& stream = section.stream;
    switch (reader_for(type_name)) {
    case Reader::Group: return store(doc, read_group(stream));
    case Reader::ImageDefinition: return store(doc, read_image_definition(stream));
    case Reader::ImageDefinitionReactor: return store(doc, read_image_definition_reactor(stream));
    case Reader::RasterVariables: return store(doc, read_raster_variables(stream));
    case Reader::SpatialFilter: return store(doc, read_spatial_filter(stream));
    case Reader::Layout: return store(doc, read_layout(stream));
    case Reader::XRecord: return store(doc, read_xrecord(stream));
    case Reader::Dictionary: return store(doc, read_dictionary(stream));
    case Reader::DictionaryWithDefault: return store(doc, read_dictionary_with_default(stream));
    case Reader::PlotSettings: return store(doc, read_plot_settings(stream));
    case Reader::PlaceHolder: return store(doc, read_stub_object(stream));
    case Reader::Scale: return store(doc, read_scale(stream));
    case Reader::BookColor: return store(doc, read_bookcolor(stream));
    case Reader::MLineStyle: return store(doc, read_mlinestyle_object(stream));
    case Reader::SortEntitiesTable:
        return store(doc, read_sort_entities_table(stream, static_cast<std::uint8_t>(doc.version)));
    case Reader::DictionaryVariable: return store(doc, read_dictionary_variable(stream));
    case Reader::WipeoutVariables: return store(doc, read_wipeout_variables(stream));
    case Reader::VisualStyle: return store(doc, read_visual_style_object(stream));
    case Reader::MultiLeaderStyle: return store(doc, read_multileader_style_object(stream));
    case Reader::TableStyle: return store(doc, read_table_style_object(stream));
    case Reader::Material: return store(doc, read_material_object(stream));
    case Reader::CellStyleMap: return store(doc, read_cell_style_map_object(stream));
    case Reader::TableContent: return store(doc, read_table_content_object(stream));
    case Reader::Field: return read_field_into(stream, doc);
    case Reader::FieldList: return store(doc, read_field_list(stream));
    case Reader::PdfDefinition: return store(doc, read_underlay_definition(stream, 0));
    case Reader::DwfDefinition: return store(doc, read_underlay_definition(stream, 1));
    case Reader::DgnDefinition: return store(doc, read_underlay_definition(stream, 2));
    case Reader::GeoData: return store(doc, read_geodata(stream));
    case Reader::None: break;
    }
    if (is_object_context_data_name(type_name))
        return store(doc, read_object_context_data(stream, type_name, doc.context_data_links));
    if (is_data_object_name(type_name)) return store(doc, read_data_object(stream, type_name));
    if (is_dynamic_block_object_name(type_name)) return read_dynamic_block_object(type_name, stream, doc);
    // The associative names come first: two of them are class-object
    // names as well, and the associative reader takes them.
    if (objects::is_associative_object_name(type_name))
        return store(doc, associative::read_associative_object_dxf(stream, type_name, doc.version));
    if (is_class_object_name(type_name))
        return store_class_object(doc, read_class_object_dxf(stream, type_name, doc.version));
    if (type_name == "ACAD_PROXY_OBJECT") return read_proxy_object_into(stream, doc);
    if (is_dgn_line_style_name(type_name)) return store(doc, read_dgn_line_style_object(stream, type_name));
    if (is_registered_class_object_name(type_name))
        return store(doc, read_registered_class_object(stream, type_name));
    return read_unsupported(type_name, stream, doc);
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
