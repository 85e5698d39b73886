// The non-graphical objects: which records this writer writes, their
// dispatch, and the dictionary, layout, plot settings and placeholder
// records.

#include <algorithm>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/architecture.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/associative.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/kept.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/tables/names_apart.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/table_content_object.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace objects = object_reader::objects;

namespace {

// Class names of the form DWG_OBJ_105... and DWG_OBJ_106... stand for
// table records that this writer writes from its tables.
bool is_table_placeholder_name(std::string_view name) {
    // The bare prefix is 11 characters long, so it matches by itself as well as with further
    // digits after it.
    return name.size() >= 11 && (name.starts_with("DWG_OBJ_105") || name.starts_with("DWG_OBJ_106"));
}

// A dictionary's keys that, cut to their DWG field, would be another's: as
// table names are kept apart (names_apart), the later one writes as much
// of its start as leaves room for the first counter no key holds, and is
// said. A key that no field cuts (four bytes per byte at most, an escape
// of the code page) is never looked at.
void keep_keys_apart(DwgObjectWriter& w, std::vector<DictionaryEntry>& entries) {
    constexpr std::size_t kField = DwgBitWriter::kMaxTextLength;
    // One key above a quarter of the field brings in the whole list, short keys included, because
    // the counter put after a cut key must not produce a key that another entry already holds.
    if (std::ranges::none_of(entries, [](const DictionaryEntry& e) { return e.name.size() > kField / 4; })) return;
    const LegacyEncoding encoding = encoding_from_dwg_code_page(w.code_page);
    std::vector<NamedRecord> records;
    records.reserve(entries.size());
    // The handles here are positions plus one, not those of the objects: two keys may lead to the
    // same object, so its handle could not tell them apart, and 0 would be the null handle. Entry
    // 0 goes in as 1.
    for (std::size_t i = 0; i < entries.size(); ++i) records.push_back({Handle(i + 1), entries[i].name});
    NamesApart apart;
    // The callback gives each key as its field would hold it, cut to the prefix that fits in this
    // version and encoding, so keys are compared in their written form.
    find_table_names_apart(
        records,
        [&](std::string_view name) {
            return WrittenName{std::string(name.substr(0, name_field_prefix(name, w.version, encoding, kField)))};
        },
        w.version, encoding, apart);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto it = apart.find(Handle(i + 1));
        if (it == apart.end()) continue;
        const NameApart& n = it->second;
        // same_as is again a position plus one, so 3 means entries[2]. The note names the object
        // of that entry, which is how a user can find the key this one would have collided with.
        w.note_cut({RecordCutKind::NameCut,
                    fmt::format("a key of {} characters is cut to its first {} and {} put after them, since as much "
                                "as its DWG field holds is the key of the entry for {:X}",
                                n.characters, n.kept, support::text::quoted(n.counter),
                                entries[n.same_as.value - 1].handle.value)});
        entries[i].name = n.written;
    }
}

// Entries a drawing made in memory must not carry into an R13/R14 file.
bool is_post_r14_entry(std::string_view name) {
    // The names are compared exactly, with case, so a key spelled in lower case is not taken for
    // one of these.
    for (std::string_view n : {"ACAD_COLOR", "ACAD_LAYOUT", "ACAD_MATERIAL", "ACAD_VISUALSTYLE", "ACAD_PLOTSETTINGS",
                               "ACAD_PLOTSTYLENAME"})
        if (name == n) return true;
    return false;
}

}  // namespace

// Kinds without an encoder are not written, so nothing may refer to them.
bool DwgObjectWriter::has_object_encoder(const ObjectType& o) {
    // Associative, class, DGN line-style, architecture and unsupported objects are absent from
    // this list because is_writable_object decides on them by their own rules before it gets here.
    // A new kind needs an entry here or a rule there, as well as a branch in write_object.
    return o.get_if<Dictionary>() || o.get_if<DictionaryWithDefault>() || o.get_if<Layout>() ||
           o.get_if<PlotSettings>() || o.get_if<PlaceHolder>() || o.get_if<XRecord>() || o.get_if<Group>() ||
           o.get_if<DictionaryVariable>() || o.get_if<Scale>() || o.get_if<SortEntitiesTable>() ||
           o.get_if<MLineStyle>() || o.get_if<MultiLeaderStyle>() || o.get_if<TableStyle>() ||
           o.get_if<VisualStyle>() || o.get_if<Material>() || o.get_if<ImageDefinition>() ||
           o.get_if<ImageDefinitionReactor>() || o.get_if<RasterVariables>() || o.get_if<WipeoutVariables>() ||
           o.get_if<UnderlayDefinition>() || o.get_if<SpatialFilter>() || o.get_if<BookColor>() ||
           o.get_if<ProxyObject>() || o.get_if<RegisteredClassObject>() || o.get_if<DynamicBlockObject>() ||
           o.get_if<BlockVisibilityParameter>() || o.get_if<Field>() || o.get_if<FieldList>() ||
           o.get_if<GeoData>() || o.get_if<ObjectContextData>() || o.get_if<DataObject>() ||
           o.get_if<TableContent>();
}

// A class numbered 0 counts as not found. With a fallback of 0 the result therefore doubles as a
// test, 0 meaning that the drawing offers no type code for the kind.
std::int16_t DwgObjectWriter::class_number_or(std::string_view dxf_name, std::int16_t fallback) const {
    const DxfClass* c = document->classes.get_by_name(dxf_name);
    return c && c->class_number != 0 ? c->class_number : fallback;
}

// Dictionaries and layouts ask this before they refer to a handle, so its answer has to agree with
// what write_object does. A true for an object that is then not written would leave a reference to
// a record the file does not have.
bool DwgObjectWriter::is_writable_object(Handle handle) const {
    if (handle.is_null() || raw_excluded->contains(handle)) return false;
    if (const ObjectType* o = document->objects.find(handle)) {
        // An unsupported object has no fields to encode, so it needs its stored record, and that
        // must either come from a matching version or be one that can be re-encoded. Placeholders
        // of table records are refused first, even with a record.
        if (const UnsupportedObject* u = o->get_if<UnsupportedObject>())
            return !is_table_placeholder_name(u->type_name) && u->raw_record &&
                   (source_version_matches(u->source_version) || can_reencode(*this, *u));
        // Table and visual styles and materials need the drawing's class
        // for a type code.
        if (o->get_if<TableStyle>()) return class_number_or("TABLESTYLE", 0) != 0;
        if (o->get_if<VisualStyle>()) return class_number_or("VISUALSTYLE", 0) != 0;
        if (o->get_if<Material>()) return class_number_or("MATERIAL", 0) != 0;
        // One with typed values goes as a proxy; one read from DXF without
        // them keeps its groups, not the record a DWG file needs.
        if (const RegisteredClassObject* r = o->get_if<RegisteredClassObject>())
            return !r->properties.empty() || (r->data.pairs.empty() && registered_class_of(*document, *r) != nullptr);
        // Here and for several kinds below, an unchanged record is enough by itself, since it is
        // copied with the type code it has. The encoder's type code is looked up just when there
        // is no such record.
        if (const DynamicBlockObject* d = o->get_if<DynamicBlockObject>())
            return unchanged_raw_record(*this, *o) || dynamic_block_type_code(*this, *d) != 0;
        // This type code is an optional, so its absence is what counts and not a value of 0 as for
        // the kinds around it.
        if (const AssociativeObject* a = o->get_if<AssociativeObject>())
            return unchanged_raw_record(*this, *o) != nullptr || associative_type_code(*document, *a).has_value();
        // An architecture object is written from its stored record, which therefore has to exist
        // and to be of a matching version.
        if (const ArchObject* a = o->get_if<ArchObject>()) {
            const auto record = architecture_object_record(*document, *a);
            return record && source_version_matches(record->version);
        }
        // One without a kind has nothing to write.
        if (const ClassObject* c = o->get_if<ClassObject>())
            return unchanged_raw_record(*this, *o) ||
                   (c->value.allocated() && class_object_type_code(*this, c->value.get(), c->data.class_name) != 0);
        if (const DgnLineStyleObject* d = o->get_if<DgnLineStyleObject>())
            return unchanged_raw_record(*this, *o) || dgn_line_style_type_code(*this, *d) != 0;
        if (const ObjectContextData* cx = o->get_if<ObjectContextData>())
            return unchanged_raw_record(*this, *o) || context_data_type_code(*this, *cx) != 0;
        if (o->get_if<Field>()) return class_number_or("FIELD", 0) != 0;
        if (o->get_if<FieldList>()) return class_number_or("FIELDLIST", 0) != 0;
        // The unchanged record is tried first because it needs no decoded values. Without one, the
        // values must be obtainable and their kind must have a type code.
        if (const DataObject* d = o->get_if<DataObject>()) {
            if (unchanged_raw_record(*this, *o)) return true;
            const auto values = data_object_values(*this, *d);
            return values && data_object_type_code(*this, *values) != 0;
        }
        return has_object_encoder(*o);
    }
    // A handle that is neither an object nor an entity is refused. This is why write_layout looks
    // among the viewport configurations itself.
    if (const EntityType* e = document->get_entity(handle)) return is_writable_entity(*e);
    return false;
}

// The first branch that matches the object's kind writes it, and an unknown handle writes nothing.
// The place of the raw-record branch matters: it stands after the kinds it does not accept and
// before the encoders of those it does, so that an unchanged object is copied and not encoded
// anew.
void DwgObjectWriter::write_object(Handle handle) {
    const ObjectType* o = document->objects.find(handle);
    if (!o) return;
    if (const Dictionary* d = o->get_if<Dictionary>()) {
        write_dictionary(*d);
    } else if (const DictionaryWithDefault* dd = o->get_if<DictionaryWithDefault>()) {
        write_dictionary_with_default(*dd);
    } else if (const Layout* l = o->get_if<Layout>()) {
        write_layout(*l);
    } else if (const PlotSettings* p = o->get_if<PlotSettings>()) {
        write_plot_settings_object(*p);
    } else if (const XRecord* x = o->get_if<XRecord>()) {
        write_xrecord_or_stored(*x);
    } else if (const Group* g = o->get_if<Group>()) {
        write_group(*g);
    } else if (const DictionaryVariable* v = o->get_if<DictionaryVariable>()) {
        write_dictionary_variable(*v);
    } else if (const Scale* sc = o->get_if<Scale>()) {
        write_scale(*sc);
    } else if (const SortEntitiesTable* st = o->get_if<SortEntitiesTable>()) {
        write_sort_entities_table(*st);
    } else if (const MLineStyle* ml = o->get_if<MLineStyle>()) {
        write_mlinestyle(*ml);
    } else if (const MultiLeaderStyle* mls = o->get_if<MultiLeaderStyle>()) {
        write_multileader_style(*mls);
    } else if (const TableStyle* ts = o->get_if<TableStyle>()) {
        write_table_style(*ts);
    } else if (const VisualStyle* vs = o->get_if<VisualStyle>()) {
        write_visual_style(*vs);
    } else if (const Material* mt = o->get_if<Material>()) {
        write_material(*mt);
    } else if (const ImageDefinition* id = o->get_if<ImageDefinition>()) {
        write_image_definition(*id);
    } else if (const ImageDefinitionReactor* ir = o->get_if<ImageDefinitionReactor>()) {
        write_image_definition_reactor(ir->handle, ir->owner_handle);
    } else if (const RasterVariables* rv = o->get_if<RasterVariables>()) {
        write_raster_variables(*rv);
    } else if (const WipeoutVariables* wv = o->get_if<WipeoutVariables>()) {
        write_wipeout_variables(*wv);
    } else if (const UnderlayDefinition* ud = o->get_if<UnderlayDefinition>()) {
        write_underlay_definition(*ud);
    } else if (const SpatialFilter* sf = o->get_if<SpatialFilter>()) {
        write_spatial_filter(*sf);
    } else if (const BookColor* bc = o->get_if<BookColor>()) {
        write_book_color(*bc);
    } else if (const UnsupportedObject* u = o->get_if<UnsupportedObject>()) {
        write_unsupported_object(*u);
    } else if (const ProxyObject* px = o->get_if<ProxyObject>()) {
        (void)write_proxy_object(*this, *px);
    } else if (const StoredRawRecord* raw = unchanged_raw_record(*this, *o)) {
        // The stored size of the handle stream is signed. A negative one is raised to 0 before the
        // cast, as -1 would turn into 18446744073709551615 bits.
        register_raw_object(handle, *raw->bytes, static_cast<std::uint64_t>(std::max<std::int64_t>(raw->handle_stream_bits, 0)));
    } else if (const RegisteredClassObject* rc = o->get_if<RegisteredClassObject>()) {
        (void)write_registered_class_object(*this, *rc);
    } else if (const DynamicBlockObject* db = o->get_if<DynamicBlockObject>()) {
        write_dynamic_block(*this, *db);
    } else if (const BlockVisibilityParameter* bv = o->get_if<BlockVisibilityParameter>()) {
        write_block_visibility_parameter(*this, *bv);
    } else if (const ClassObject* co = o->get_if<ClassObject>()) {
        // A class object without a value writes nothing here, in step with is_writable_object,
        // which refuses it unless its record can be copied.
        if (co->value.allocated()) write_class_object(*this, *co, co->value.get(), co->data.class_name);
    } else if (const DgnLineStyleObject* dgn = o->get_if<DgnLineStyleObject>()) {
        write_dgn_line_style_object(*this, *dgn);
    } else if (const ObjectContextData* cx = o->get_if<ObjectContextData>()) {
        write_object_context_data(*this, *cx);
    } else if (const GeoData* geo = o->get_if<GeoData>()) {
        write_geodata(*this, *geo);
    } else if (const Field* fd = o->get_if<Field>()) {
        write_field_object(*this, *fd);
    } else if (const FieldList* fl = o->get_if<FieldList>()) {
        write_field_list(*this, *fl);
    } else if (const AssociativeObject* a = o->get_if<AssociativeObject>()) {
        write_associative_object(*this, *a);
    } else if (const DataObject* data = o->get_if<DataObject>()) {
        write_data_object(*this, *data);
    } else if (const TableContent* content = o->get_if<TableContent>()) {
        write_table_content_object(*this, *content);
    } else if (const ArchObject* arch = o->get_if<ArchObject>()) {
        // The encoder is reached just when the stored record exists and its version matches, the
        // same test that lets other records refer to the object.
        if (is_writable_object(handle)) write_architecture_object(*this, *arch);
    } else if (const PlaceHolder* ph = o->get_if<PlaceHolder>()) {
        // With the reactors and extension dictionary the drawing keeps for
        // it (a DWG file's placeholders list their owner).
        write_common_non_entity_data(tc::kPlaceholder, ph->handle, ph->owner_handle, {}, std::nullopt);
        (void)register_object(ph->handle);
    }
}

void DwgObjectWriter::write_dictionary(const Dictionary& d) {
    // For AC9 the newer entries go whatever the source. For AC12 they stay when the drawing was
    // read from a file of the very version being written, since that file already carried them.
    const bool drop_new = version == DwgVersion::AC9 ||
                          (version == DwgVersion::AC12 && document->source_version != static_cast<std::uint8_t>(dxf_version));
    std::vector<const DictionaryEntry*> kept;
    for (const DictionaryEntry& e : d.entries) {
        // Entries without a handle or with a target that will not be written are dropped before
        // the record is built, so its list holds no key that leads nowhere.
        if (e.handle.is_null() || !is_writable_object(e.handle)) continue;
        if (drop_new && is_post_r14_entry(e.name)) continue;
        kept.push_back(&e);
    }
    write_common_non_entity_data(tc::kDictionary, d.handle, d.owner_handle, d.reactors, d.xdictionary_handle);
    objects::DictionaryData record;
    record.cloning_flag = static_cast<std::int16_t>(d.cloning_flag);
    // A file of version AC1014 gets 0 for the hard-owner flag whatever the dictionary holds.
    record.hard_owner = dxf_version == DxfVersion::AC1014 ? 0 : d.hard_owner_flag;
    for (const DictionaryEntry* e : kept) {
        // The entry is copied so that keep_keys_apart can shorten its key without touching the
        // drawing. Its target is queued in the same step, which makes the objects a dictionary
        // lists reachable for writing.
        record.entries.push_back(*e);
        object_queue.push_back(e->handle);
    }
    // Keys are told apart after the filtering, so a dropped entry cannot force a counter onto a
    // kept one, and before the body is written, since the walk takes the keys as they then stand.
    keep_keys_apart(*this, record.entries);
    object_walk::write_body(merged, version, dxf_version, record);
    (void)register_object(d.handle);
}

void DwgObjectWriter::write_dictionary_with_default(const DictionaryWithDefault& d) {
    std::vector<const DictionaryEntry*> kept;
    // Unlike write_dictionary, this keeps an entry whose handle is null; one with a handle still
    // has to lead to something writable. The newer entry names are not filtered either.
    for (const DictionaryEntry& e : d.entries)
        if (e.handle.is_null() || is_writable_object(e.handle)) kept.push_back(&e);
    write_common_non_entity_data(class_number_or("ACDBDICTIONARYWDFLT", tc::kDictionaryWithDefault),
                                 d.handle, d.owner_handle, {},
                                 std::nullopt);
    objects::DictionaryWithDefaultData record;
    record.cloning_flag = static_cast<std::int16_t>(d.cloning_flag);
    record.hard_owner = d.hard_owner_flag;
    for (const DictionaryEntry* e : kept) {
        record.entries.push_back(*e);
        // A null handle stays in the record but is not queued, as there is no object behind it.
        if (!e->handle.is_null()) object_queue.push_back(e->handle);
    }
    keep_keys_apart(*this, record.entries);
    // A default that will not be written is not referred to; the record's field then keeps its
    // initial value.
    if (is_writable_object(d.default_entry)) record.default_entry = d.default_entry;
    object_walk::write_body(merged, version, dxf_version, record);
    (void)register_object(d.handle);
}

// Shared by plot settings objects and layouts, which open the record themselves and register it
// afterwards. The strings and paper fields come as pointers that are followed without a test, so
// each must point to a live value for the length of the call.
void DwgObjectWriter::write_plot_settings_block(const PlotSettingsFields& p) {
    const PaperFields& f = *p.paper;
    objects::PlotSettingsData d;
    // The mask 0x7EFF takes out bits 0x0100 and 0x8000, and these two come from the raw value
    // instead. With decoded bits 0x0023 and raw 0x8101 the result is 0x8123: bit 0x0001 of the raw
    // value is ignored. The model layout then adds 1024 and gets 0x8523.
    std::uint32_t flags = f.plot_flags.to_bits() & 0x7EFFu;
    flags |= f.plot_flags.raw & 0x8100u;
    if (p.model) flags |= 1024;
    d.page_setup_name = *p.page_setup_name, d.printer_name = *p.printer_name;
    // The flags use bit 0x8000, so the short may come out negative; the bits stay as they were.
    d.plot_layout_flags = static_cast<std::int16_t>(flags);
    d.margin_left = f.margin_left, d.margin_bottom = f.margin_bottom, d.margin_right = f.margin_right;
    d.margin_top = f.margin_top, d.paper_width = f.paper_width, d.paper_height = f.paper_height;
    d.paper_size = *p.paper_size_name;
    d.plot_origin = {f.plot_origin_x, f.plot_origin_y};
    d.paper_units = p.paper_units, d.plot_rotation = p.plot_rotation, d.plot_type = p.plot_type;
    d.window_lower = {f.window_lower_left_x, f.window_lower_left_y};
    d.window_upper = {f.window_upper_right_x, f.window_upper_right_y};
    d.plot_view_name = *p.plot_view_name;
    d.real_world_units = f.real_world_units, d.drawing_units = f.drawing_units;
    d.style_sheet = *p.current_style_sheet;
    d.scale_type = p.standard_scale_type, d.scale_factor = f.custom_scale_factor;
    d.paper_image_origin = {f.paper_image_origin_x, f.paper_image_origin_y};
    d.shade_plot_mode = p.shade_plot_mode, d.shade_plot_resolution_level = p.shade_plot_resolution_level;
    d.shade_plot_custom_dpi = p.shade_plot_custom_dpi;
    d.plot_view = f.plot_view_handle;
    // A handle the settings already hold wins. From AC18 on, a null one is looked up by the view's
    // name, and it stays null when the drawing has no such view.
    if (d.plot_view.is_null() && version >= DwgVersion::AC18)
        if (const View* v = document->views.get(*p.plot_view_name)) d.plot_view = v->handle;
    d.visual_style = f.shade_plot_handle;
    object_walk::write_body(merged, version, dxf_version, d);
}

void DwgObjectWriter::write_plot_settings_object(const PlotSettings& p) {
    write_common_non_entity_data(class_number_or("PLOTSETTINGS", tc::kPlotSettings), p.handle,
                                 p.owner_handle, p.reactors,
                                 p.xdictionary_handle);
    // The initialiser goes by position, with the model flag last; a plot settings object passes
    // false and so does not add 1024 to its flags.
    write_plot_settings_block({&p.page_setup_name, &p.printer_name, &p.paper_size_name, &p.plot_view_name,
                               &p.current_style_sheet, &p.paper, p.paper_units, p.plot_rotation, p.plot_type,
                               p.standard_scale_type, p.shade_plot_mode, p.shade_plot_resolution_level,
                               p.shade_plot_custom_dpi, false});
    (void)register_object(p.handle);
}

void DwgObjectWriter::write_layout(const Layout& l) {
    // Up to AC15 a layout takes the number of the drawing's LAYOUT class if there is one; later
    // versions use the fixed code even when such a class is listed.
    const std::int16_t type = version <= DwgVersion::AC15 ? class_number_or("LAYOUT", tc::kLayout) : tc::kLayout;
    write_common_non_entity_data(type, l.handle, l.owner_handle, l.reactors, l.xdictionary_handle);
    // The plot settings form the first part of the layout's own record, so they are written after
    // its common data and before its fields. The model layout is recognised by the exact name
    // "Model".
    write_plot_settings_block({&l.page_setup_name, &l.printer_name, &l.paper_size_name, &l.plot_view_name,
                               &l.current_style_sheet, &l.paper, l.paper_units, l.plot_rotation, l.plot_type,
                               l.standard_scale_type, l.shade_plot_mode, l.shade_plot_resolution_level,
                               l.shade_plot_custom_dpi, l.name == "Model"});
    auto p3 = [](Vector3 v) { return DwgPoint3{v.x, v.y, v.z}; };
    objects::LayoutData d;
    d.name = l.name, d.tab_order = l.tab_order, d.layout_flags = l.layout_flags;
    d.ucs_origin = p3(l.ucs_origin), d.limits_lower = {l.limits_min.x, l.limits_min.y};
    d.limits_upper = {l.limits_max.x, l.limits_max.y}, d.insertion_base = p3(l.insertion_base);
    d.ucs_x_axis = p3(l.ucs_x_axis), d.ucs_y_axis = p3(l.ucs_y_axis), d.elevation = l.elevation;
    d.ortho_view_type = l.ucs_ortho_type, d.extents_lower = p3(l.extents_min), d.extents_upper = p3(l.extents_max);
    // Viewports are listed from AC18 on, and those that will not be written are passed over, so
    // that the layout refers to none without a record.
    if (version >= DwgVersion::AC18)
        for (Handle v : l.viewport_handles)
            if (is_writable_object(v)) d.viewports.push_back(v);
    // The count is taken from the filtered list and not from the layout: three viewports of which
    // one cannot be written give 2, and a version before AC18 gives 0.
    d.viewport_count = static_cast<std::int32_t>(d.viewports.size());
    d.block_record = l.block_record_handle;
    // The model layout's last active viewport is the active viewport
    // configuration, a table record.
    const Handle active = l.last_active_viewport;
    // The handle may lead to a viewport entity or to a viewport configuration, and the second is
    // not found by is_writable_object, hence the separate lookup. If neither test holds, the
    // reference is left out.
    if (is_writable_object(active) || document->vports.with_handle(active)) d.last_active_viewport = active;
    d.base_ucs = l.base_ucs_handle, d.named_ucs = l.named_ucs_handle;
    object_walk::Writing io{merged, version, dxf_version};
    // Just the layout's own fields are walked here, because write_plot_settings_block has already
    // put the part before them into the record.
    object_walk::layout_fields(io, d);
    (void)register_object(l.handle);
}

}  // namespace plotwerk::io::dwg
