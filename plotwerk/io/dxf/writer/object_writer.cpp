// The OBJECTS section: the root dictionary first, then every other object
// in ascending handle order, each through the dispatch on its kind and
// followed by its extended data; the header forms the object writers share,
// dictionaries, xrecords and objects kept only as their groups.

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "plotwerk/io/dxf/writer/dgn_line_style_groups.hpp"
#include "plotwerk/io/dxf/writer/linked_object_head.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "plotwerk/objects/host.hpp"
#include "plotwerk/objects/small_objects.hpp"
#include "plotwerk/record_tags.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

DxfResult<void> write_reactor_group(StickyWriter& w, std::span<const Handle> reactors) {
    if (reactors.empty()) return w.status();
    w.write_string(102, "{ACAD_REACTORS");
    for (Handle h : reactors) w.write_handle(330, h);
    return w.write_string(102, "}");
}

DxfResult<void> write_xdictionary_group(StickyWriter& w, Handle h) {
    w.write_string(102, "{ACAD_XDICTIONARY");
    w.write_handle(360, h);
    return w.write_string(102, "}");
}


DxfResult<void> write_xrecord_value(StickyWriter& w, std::int32_t code, const XRecordValue& value) {
    return std::visit(
        [&](const auto& v) -> DxfResult<void> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, XRecordText>) return w.write_xrecord_string(code, v.view());
            else if constexpr (std::is_same_v<V, XRecordPoint> || std::is_same_v<V, XRecordBytes>)
                return ValueWriter{w}(code, *v);
            else if constexpr (std::is_same_v<V, XRecordReal> || std::is_same_v<V, XRecordInt64> ||
                               std::is_same_v<V, XRecordHandle>)
                return ValueWriter{w}(code, v.get());
            else return ValueWriter{w}(code, v);
        },
        value);
}

}  // namespace

bool is_skipped_object(const ObjectType& object) {
    // Records read from DWG keep no groups; unless their value has a
    // writer of its own (a kind without values has its header) they go
    // back only to DWG.
    if (const DynamicBlockObject* d = object.get_if<DynamicBlockObject>())
        return (d->data.pairs.empty() && !has_value_writer(*d)) || is_unrestorable_assoc_object(d->data.class_name);
    if (const BlockVisibilityParameter* v = object.get_if<BlockVisibilityParameter>())
        return v->data.pairs.empty() && !has_value_writer(*v);
    if (const AssociativeObject* a = object.get_if<AssociativeObject>())
        return a->groups.empty() && is_unrestorable_assoc_object(a->name);
    if (const UnsupportedObject* u = object.get_if<UnsupportedObject>())
        return !u->pairs || is_unrestorable_assoc_object(u->type_name);
    if (const ArchObject* a = object.get_if<ArchObject>()) return a->data.pairs.empty();
    if (const ClassObject* c = object.get_if<ClassObject>()) return c->data.pairs.empty() && !has_value_writer(*c);
    return false;
}

HandleSet left_out_objects(const CadDocument& doc) {
    HandleSet out;
    for (const auto& [h, o] : doc.objects)
        if (is_skipped_object(o)) out.insert(h);
    const std::vector<Handle> owned = classes::arch::host::objects_owned_by_any(doc, out);
    out.insert(owned.begin(), owned.end());
    return out;
}

// ---- header forms ----

DxfResult<void> SectionWriter::write_filtered_object_head(std::string_view name, Handle handle,
                                                          const std::optional<Handle>& xdictionary,
                                                          std::span<const Handle> reactors, Handle owner) {
    w_.write_string(0, name);
    w_.write_handle(5, handle);
    if (xdictionary && !xdictionary->is_null() && is_written(*xdictionary))
        write_xdictionary_group(w_, *xdictionary);
    std::vector<Handle> kept;
    for (Handle h : reactors)
        if (written_.empty() || written_.contains(h)) kept.push_back(h);
    write_reactor_group(w_, kept);
    return w_.write_handle(330, owner);
}

StickyWriter& write_linked_object_head(SectionWriter& s, std::string_view name, Handle handle, Handle owner,
                                       std::string_view marker, std::span<const Handle> reactors,
                                       const std::optional<Handle>& xdictionary) {
    const CadDocument& doc = s.document();
    if (reactors.empty())
        if (auto it = doc.object_reactors.find(handle); it != doc.object_reactors.end()) reactors = it->second;
    std::optional<Handle> dictionary = xdictionary;
    if (!dictionary || dictionary->is_null())
        if (auto it = doc.extension_dictionaries.find(handle); it != doc.extension_dictionaries.end())
            dictionary = it->second;
    std::vector<Handle> written;
    for (Handle h : reactors)
        if (!h.is_null() && s.is_written(h)) written.push_back(h);
    StickyWriter& w = s.encoder();
    w.write_string(0, name);
    w.write_handle(5, handle);
    write_reactor_group(w, written);
    if (dictionary && !dictionary->is_null() && s.is_written(*dictionary)) write_xdictionary_group(w, *dictionary);
    w.write_handle(330, owner);
    if (!marker.empty()) w.write_string(100, marker);
    return w;
}

DxfResult<void> SectionWriter::write_stored_object_head(std::string_view name, Handle handle,
                                                        std::span<const Handle> reactors,
                                                        const std::optional<Handle>& xdictionary, Handle owner) {
    w_.write_string(0, name);
    w_.write_handle(5, handle);
    write_reactor_group(w_, reactors);
    if (xdictionary) write_xdictionary_group(w_, *xdictionary);
    return w_.write_handle(330, owner);
}

// ---- the section ----

DxfResult<void> SectionWriter::write_objects() {
    w_.write_string(0, "SECTION");
    w_.write_string(2, "OBJECTS");
    const auto& objects = doc_.objects;
    const ObjectType* root = nullptr;
    if (Handle h = doc_.header.named_objects_dictionary; !h.is_null() && !objects.empty())
        if (const ObjectType* o = objects.find(h); o && o->get_if<Dictionary>()) root = o;
    if (!root) {
        std::size_t most = 0;
        for (const auto& [h, obj] : objects) {
            const Dictionary* d = obj.get_if<Dictionary>();
            if (!d || !d->owner_handle.is_null()) continue;
            if (!root || d->entries.size() > most || (d->entries.size() == most && h > root->handle())) {
                root = &obj;
                most = d->entries.size();
            }
        }
    }
    std::vector<std::pair<Handle, const ObjectType*>> sorted;
    sorted.reserve(objects.size());
    for (const auto& [h, obj] : objects) sorted.emplace_back(h, &obj);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const HandleSet left_out = left_out_objects(doc_);
    std::erase_if(sorted, [&](const auto& o) { return (root && o.second == root) || left_out.contains(o.first); });
    // The root comes first, written as the others are: a root of thousands
    // of entries is then formatted in a part beside the parts after it.
    if (root) sorted.insert(sorted.begin(), {root->handle(), root});
    const auto write_one = [&](SectionWriter& w, std::size_t i) {
        w.write_object(*sorted[i].second);
        w.write_object_xdata(sorted[i].first, *sorted[i].second);
    };
    if (const unsigned threads = part_threads(sorted.size()); threads > 1) {
        // A sort table renumbered from the counter takes a handle per entry
        // it writes.
        const auto handles = [&](std::size_t i) -> std::uint64_t {
            const SortEntitiesTable* t = sorted[i].second->get_if<SortEntitiesTable>();
            return t && !sort_table_copied_from_groups(*t, version_) ? sort_table_written_entries(*t) : 0;
        };
        if (!write_in_parts(sorted.size(), threads, handles, write_one)) return w_.status();
    } else {
        for (std::size_t i = 0; i < sorted.size() && !w_.failed(); ++i) write_one(*this, i);
    }
    return w_.write_string(0, "ENDSEC");
}

// ---- short records ----

DxfResult<void> SectionWriter::write_group(const Group& g) {
    StickyWriter& w = write_linked_object_head(*this, "GROUP", g.handle, g.owner_handle, "AcDbGroup", g.reactors,
                                               g.xdictionary_handle);
    w.write_string(300, g.description);
    w.write_i16(70, g.unnamed ? 1 : 0);
    w.write_i16(71, g.selectable ? 1 : 0);
    for (Handle h : g.entities) w.write_handle(340, h);
    return w.status();
}

DxfResult<void> SectionWriter::write_scale(const Scale& s) {
    StickyWriter& w = write_linked_object_head(*this, "SCALE", s.handle, s.owner_handle, "AcDbScale");
    w.write_i16(70, 0);
    w.write_string(300, s.name);
    w.write_double(140, s.paper_units);
    w.write_double(141, s.drawing_units);
    return w.write_bool(290, s.is_unit_scale);
}

bool sort_table_copied_from_groups(const SortEntitiesTable& t, DxfVersion version) noexcept {
    return t.preserved_pairs && t.marker == static_cast<std::uint8_t>(version);
}

std::size_t sort_table_written_entries(const SortEntitiesTable& t) noexcept {
    return static_cast<std::size_t>(
        std::ranges::count_if(t.entries(), [](const SortEntitiesEntry& e) { return !e.entity.is_null(); }));
}

DxfResult<void> SectionWriter::write_sort_entities_table(const SortEntitiesTable& t) {
    // The groups as read are only valid for the version they were read at;
    // any other target gets the table rebuilt from its entries.
    if (sort_table_copied_from_groups(t, version_)) {
        w_.write_string(0, "SORTENTSTABLE");
        for (const auto& [code, text] : *t.preserved_pairs) w_.write_string(code, text);
        return w_.status();
    }
    StickyWriter& w = write_linked_object_head(*this, "SORTENTSTABLE", t.handle, t.owner_handle, "AcDbSortentsTable");
    w.write_handle(330, t.block_handle);
    // Sort handles of the file are fresh ones handed out in the order of
    // the stored ones, so the draw order survives while no handle can
    // collide with a record of the file. An entry of no entity orders
    // nothing and is left out, as the authoring application leaves it.
    const auto& entries = t.entries();
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].entity.is_null()) order.push_back(i);
    std::vector<std::size_t> by_sort_handle = order;
    std::stable_sort(by_sort_handle.begin(), by_sort_handle.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].sort_handle < entries[b].sort_handle; });
    std::vector<Handle> fresh(entries.size());
    for (std::size_t i : by_sort_handle) fresh[i] = take_handle();
    for (std::size_t i : order) {
        w.write_handle(331, entries[i].entity);
        w.write_handle(5, fresh[i]);
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_spatial_filter(const SpatialFilter& f) {
    StickyWriter& w = write_linked_object_head(*this, "SPATIAL_FILTER", f.handle, f.owner_handle, "AcDbFilter",
                                               f.reactors, f.xdictionary_handle);
    w.write_string(100, "AcDbSpatialFilter");
    const std::size_t points = w.counted("SPATIAL_FILTER", f.handle, "points", f.boundary.size(), false);
    w.write_i16(70, static_cast<std::int16_t>(points));
    for (const Vector2& p : std::span(f.boundary).first(points)) w.write_point2d(10, p.x, p.y);
    w.write_point3d(210, f.normal);
    w.write_point3d(11, f.origin);
    w.write_i16(71, f.display_boundary ? 1 : 0);
    w.write_i16(72, f.front_clip ? 1 : 0);
    if (f.front_clip) w.write_double(40, f.front_distance);
    w.write_i16(73, f.back_clip ? 1 : 0);
    if (f.back_clip) w.write_double(41, f.back_distance);
    // The first three rows of the two 4 x 4 matrices (twelve values each),
    // the inverse block transformation first: the readers keep the fourth
    // row 0, 0, 0, 1 beside them, and writing it too would shift the second
    // matrix on the next read. A shorter stored matrix is filled with the
    // identity's values; the sticky writer stops at a failure.
    for (const std::vector<double>* m : {&f.inverse_block_transform, &f.clip_transform})
        for (std::size_t i = 0; i < 12; ++i) w.write_double(40, i < m->size() ? (*m)[i] : (i % 5 == 0 ? 1.0 : 0.0));
    return w.status();
}

DxfResult<void> SectionWriter::write_book_color(const BookColor& c) {
    StickyWriter& w = write_linked_object_head(*this, "DBCOLOR", c.handle, c.owner_handle, "AcDbColor", c.reactors,
                                               c.xdictionary_handle);
    w.write_i16(62, static_cast<std::int16_t>(c.color.approximate_index()));
    if (c.color.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(c.color.rgb_value()));
    auto present = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional<std::string>(s); };
    if (auto name = join_color_book_name(present(c.book_name), present(c.color_name))) w.write_string(430, *name);
    return w.status();
}

namespace {

DxfResult<void> write_image_definition(SectionWriter& s, const ImageDefinition& d) {
    StickyWriter& w = write_linked_object_head(s, "IMAGEDEF", d.handle, d.owner_handle, "AcDbRasterImageDef",
                                               d.reactors, d.xdictionary_handle);
    w.write_i32(90, d.class_version);
    w.write_string(1, d.file_name);
    w.write_point2d(10, d.size_in_pixels.x, d.size_in_pixels.y);
    w.write_point2d(11, d.default_pixel_size.x, d.default_pixel_size.y);
    w.write_byte(280, d.loaded ? 1 : 0);
    return w.write_byte(281, d.resolution_units);
}

// The reactor's owner is the image it reports for.
DxfResult<void> write_image_definition_reactor(SectionWriter& s, const ImageDefinitionReactor& r) {
    StickyWriter& w = write_linked_object_head(s, "IMAGEDEF_REACTOR", r.handle, r.owner_handle,
                                               "AcDbRasterImageDefReactor", r.reactors, r.xdictionary_handle);
    w.write_i32(90, 2);
    return w.write_handle(330, r.owner_handle);
}

DxfResult<void> write_raster_variables(SectionWriter& s, const RasterVariables& v) {
    StickyWriter& w = write_linked_object_head(s, "RASTERVARIABLES", v.handle, v.owner_handle,
                                               "AcDbRasterVariables", v.reactors, v.xdictionary_handle);
    w.write_i32(90, v.class_version);
    w.write_i16(70, v.image_frame);
    w.write_i16(71, v.image_quality);
    return w.write_i16(72, v.units);
}

DxfResult<void> write_wipeout_variables(SectionWriter& s, const WipeoutVariables& v) {
    StickyWriter& w = write_linked_object_head(s, "WIPEOUTVARIABLES", v.handle, v.owner_handle,
                                               "AcDbWipeoutVariables", v.reactors, v.xdictionary_handle);
    return w.write_i16(70, v.display_frame);
}

}  // namespace

// ---- dictionaries and xrecords ----

namespace {

// The reactors of a record that names its owner among them: those it was
// read with, else the owner alone.
std::span<const Handle> owner_as_reactor(const CadDocument& doc, Handle handle, const Handle& owner) {
    if (auto it = doc.object_reactors.find(handle); it != doc.object_reactors.end()) return it->second;
    return std::span(&owner, owner.is_null() ? 0 : 1);
}

DxfResult<void> write_dictionary_variable(SectionWriter& s, const DictionaryVariable& v) {
    StickyWriter& w = write_linked_object_head(s, "DICTIONARYVAR", v.handle, v.owner_handle, "DictionaryVariables",
                                               owner_as_reactor(s.document(), v.handle, v.owner_handle));
    w.write_byte(280, v.schema);
    return w.write_string(1, v.value);
}

DxfResult<void> write_place_holder(SectionWriter& s, const PlaceHolder& p) {
    return write_linked_object_head(s, "ACDBPLACEHOLDER", p.handle, p.owner_handle,
                                    s.at_least(DxfVersion::AC1015) ? "" : "AcDbPlaceHolder",
                                    owner_as_reactor(s.document(), p.handle, p.owner_handle))
        .status();
}

DxfResult<void> write_dictionary_with_default(SectionWriter& s, const DictionaryWithDefault& d) {
    StickyWriter& w = write_linked_object_head(s, "ACDBDICTIONARYWDFLT", d.handle, d.owner_handle, "AcDbDictionary",
                                               d.reactors, d.xdictionary_handle);
    // As the authoring application does, only a set hard-owner flag is
    // written.
    if (d.hard_owner_flag != 0) w.write_byte(280, d.hard_owner_flag);
    w.write_i16(281, static_cast<std::int16_t>(d.cloning_flag));
    for (const DictionaryEntry& e : d.entries) {
        if (!s.document().objects.contains(e.handle)) continue;
        w.write_string(3, e.name);
        w.write_handle(350, e.handle);
    }
    w.write_string(100, "AcDbDictionaryWithDefault");
    return w.write_handle(340, d.default_entry);
}

}  // namespace

DxfResult<void> SectionWriter::write_dictionary(const Dictionary& d) {
    StickyWriter& w = w_;
    w.write_string(0, "DICTIONARY");
    w.write_handle(5, d.handle);
    std::span<const Handle> reactors = d.reactors;
    if (reactors.empty())
        if (auto it = doc_.object_reactors.find(d.handle); it != doc_.object_reactors.end()) reactors = it->second;
    std::vector<Handle> kept;
    for (Handle h : reactors)
        if (!h.is_null() && is_written(h)) kept.push_back(h);
    write_reactor_group(w, kept);
    Handle xdictionary{};
    if (d.xdictionary_handle) xdictionary = *d.xdictionary_handle;
    else if (auto it = doc_.extension_dictionaries.find(d.handle); it != doc_.extension_dictionaries.end())
        xdictionary = it->second;
    if (!xdictionary.is_null() && is_written(xdictionary)) write_xdictionary_group(w, xdictionary);
    Handle owner = d.owner_handle;
    if (!owner.is_null() && !written_.empty() && !written_.contains(owner) && !fallback_root_.is_null())
        owner = fallback_root_;
    w.write_handle(330, owner);
    w.write_string(100, "AcDbDictionary");
    w.write_byte(280, d.hard_owner_flag);
    w.write_byte(281, static_cast<std::uint8_t>(d.cloning_flag));
    for (const DictionaryEntry& e : d.entries) {
        if (!doc_.objects.contains(e.handle) || !is_written(e.handle)) continue;
        w.write_string(3, e.name);
        w.write_handle(d.entry_is_owned_hard(e.name) ? 360 : 350, e.handle);
    }
    return w.status();
}

const Material* SectionWriter::advanced_material(const XRecord& x) const {
    const auto material = advanced_materials_.find(x.owner_handle);
    if (material == advanced_materials_.end()) return nullptr;
    const ObjectType* owner = doc_.objects.find(x.owner_handle);
    const Dictionary* d = owner ? owner->get_if<Dictionary>() : nullptr;
    if (!d) return nullptr;
    for (const DictionaryEntry& e : d->entries)
        if (e.handle == x.handle && support::text::equals_ignore_ascii_case(e.name, "ADVMATERIAL"))
            return material->second;
    return nullptr;
}

DxfResult<void> SectionWriter::write_xrecord(const XRecord& x) {
    StickyWriter& w = w_;
    write_stored_object_head("XRECORD", x.handle, x.reactors, x.xdictionary_handle, x.owner_handle);
    w.write_string(100, "AcDbXrecord");
    w.write_byte(280, x.cloning_flag);
    // A material's advanced values live in the model: its "ADVMATERIAL"
    // xrecord carries them as they stand there.
    if (const Material* m = advanced_material(x)) {
        for (const XRecordEntry& e : plotwerk::objects::with_advanced_values(x.entries, *m)) write_xrecord_value(w, e.code, e.value);
        return w.status();
    }
    for (const XRecordEntry& e : x.entries) write_xrecord_value(w, e.code, e.value);
    return w.status();
}

// ---- the dispatch ----

namespace {

// The kinds without a writer of their own in the dispatch: written from the
// groups they were read with, else from their values.
DxfResult<void> write_kept_or_valued_object(SectionWriter& s, const ObjectType& object) {
    StickyWriter& w = s.encoder();
    // A block representation read from DWG keeps only its 70 among its
    // groups; its value gives the whole record: marker, 70 and block handle.
    if (const DynamicBlockObject* d = object.get_if<DynamicBlockObject>();
        d && d->value.get().kind == DynamicBlockKind::Representation &&
        std::ranges::none_of(d->data.pairs, [](const auto& p) { return p.first == 100; }))
        if (auto written = write_dynamic_block_value(s, *d)) return *written;
    // A kind without a writer of its own that was read with its groups is
    // written back from them, so that one missing writer never costs the
    // whole drawing.
    const PreservedPairs* groups = object.visit([](const auto& r) -> const PreservedPairs* {
        if constexpr (requires { r.data.pairs; })
            return r.data.pairs.empty() ? nullptr : &r.data.pairs;
        else
            return nullptr;
    });
    if (groups) return s.write_unknown_object(object.dxf_name(), object.handle(), object.owner_handle(), groups);
    if (const DynamicBlockObject* d = object.get_if<DynamicBlockObject>())
        if (auto written = write_dynamic_block_value(s, *d)) return *written;
    if (const BlockVisibilityParameter* v = object.get_if<BlockVisibilityParameter>())
        return write_block_visibility_parameter(w, *v);
    if (const ClassObject* c = object.get_if<ClassObject>())
        if (auto written = write_class_object_value(s, *c)) return *written;
    // A DGN line style that holds only its values: its definition or
    // component groups, then the typed groups it keeps.
    if (const DgnLineStyleObject* l = object.get_if<DgnLineStyleObject>(); l && l->value) {
        const CadDocument& doc = s.document();
        std::span<const Handle> reactors = l->reactors;
        if (auto it = doc.object_reactors.find(l->handle); reactors.empty() && it != doc.object_reactors.end())
            reactors = it->second;
        std::optional<Handle> xdictionary = l->xdictionary_handle;
        if (!xdictionary) xdictionary = doc.extension_dictionary_handle(l->handle);
        if (xdictionary && !s.is_written(*xdictionary)) xdictionary.reset();
        const PreservedPairs kept =
            dgn_line_style_groups(*l->value, std::vector<Handle>(reactors.begin(), reactors.end()), xdictionary);
        s.write_unknown_object(dgn_line_style_record_name(*l->value), l->handle, l->owner_handle, &kept);
        return s.write_semantic_properties(l->properties);
    }
    return w.fail(DxfError::not_implemented(
        fmt::format("DXF writer for object {} at handle {:X}", object.dxf_name(), object.handle().value)));
}

// The kinds kept as their groups (an object context, geographic data, data
// and class objects, associative, architectural and unknown objects), or
// written from their values where they hold none; nothing for any other
// kind.
std::optional<DxfResult<void>> write_kept_kind(SectionWriter& s, const ObjectType& object) {
    const PreservedPairs* groups = nullptr;
    switch (object.tag()) {
    case object_tag<ArchObject>():
        // An architectural object is written from the native class body it
        // was read with (the front end refuses one without).
        groups = &object.get_if<ArchObject>()->data.pairs;
        break;
    case object_tag<AssociativeObject>(): {
        const AssociativeObject& a = *object.get_if<AssociativeObject>();
        // Read from DWG, an object has no groups: it is written from its value.
        if (a.groups.empty()) return write_associative_value(s, a);
        groups = &a.groups;
        break;
    }
    case object_tag<UnsupportedObject>(): {
        const UnsupportedObject& u = *object.get_if<UnsupportedObject>();
        return s.write_unknown_object(u.type_name, u.handle, u.owner_handle, u.pairs ? &*u.pairs : nullptr);
    }
    case object_tag<TableContent>(): {
        // From the groups it was read with, else from its values: without
        // groups those are the values of an empty table.
        const TableContent& t = *object.get_if<TableContent>();
        if (!t.data.pairs.empty()) return std::nullopt;
        s.write_stored_object_head("TABLECONTENT", t.handle, t.reactors, t.xdictionary_handle, t.owner_handle);
        for (const auto& [code, text] : table_content_groups(reader::table_content_values(t), s.version()))
            s.encoder().write_string(code, text);
        return s.encoder().status();
    }
    case object_tag<DataObject>(): {  // a table geometry from its values, the others from their groups
        const DataObject& d = *object.get_if<DataObject>();
        if (d.table_geometry) return write_table_geometry_object(s, d, *d.table_geometry);
        groups = &d.data.pairs;
        break;
    }
    case object_tag<ClassObject>():  // from the groups it was read with, else from its value
        if (object.get_if<ClassObject>()->data.pairs.empty()) return std::nullopt;
        groups = &object.get_if<ClassObject>()->data.pairs;
        break;
    case object_tag<ObjectContextData>(): groups = &object.get_if<ObjectContextData>()->data.pairs; break;
    case object_tag<GeoData>(): groups = &object.get_if<GeoData>()->data.pairs; break;
    default: return std::nullopt;
    }
    // Kept as their groups, which may be none beyond the common ones.
    return s.write_unknown_object(object.dxf_name(), object.handle(), object.owner_handle(), groups);
}

}  // namespace

DxfResult<void> SectionWriter::write_object(const ObjectType& object) {
    switch (object.tag()) {
    case object_tag<Dictionary>(): return write_dictionary(*object.get_if<Dictionary>());
    case object_tag<Layout>(): return write_layout(*object.get_if<Layout>());
    case object_tag<XRecord>(): return write_xrecord(*object.get_if<XRecord>());
    case object_tag<MLineStyle>(): return write_mline_style(*object.get_if<MLineStyle>());
    case object_tag<ImageDefinition>(): return write_image_definition(*this, *object.get_if<ImageDefinition>());
    case object_tag<PlotSettings>(): return write_plot_settings(*object.get_if<PlotSettings>());
    case object_tag<ImageDefinitionReactor>():
        return write_image_definition_reactor(*this, *object.get_if<ImageDefinitionReactor>());
    case object_tag<RasterVariables>(): return write_raster_variables(*this, *object.get_if<RasterVariables>());
    case object_tag<WipeoutVariables>(): return write_wipeout_variables(*this, *object.get_if<WipeoutVariables>());
    case object_tag<MultiLeaderStyle>(): return write_mleader_style(*object.get_if<MultiLeaderStyle>());
    case object_tag<TableStyle>(): return write_table_style(*object.get_if<TableStyle>());
    case object_tag<DictionaryVariable>():
        return write_dictionary_variable(*this, *object.get_if<DictionaryVariable>());
    case object_tag<VisualStyle>(): return write_visual_style(*object.get_if<VisualStyle>());
    case object_tag<Material>(): return write_material(*object.get_if<Material>());
    case object_tag<PlaceHolder>(): return write_place_holder(*this, *object.get_if<PlaceHolder>());
    case object_tag<DictionaryWithDefault>():
        return write_dictionary_with_default(*this, *object.get_if<DictionaryWithDefault>());
    case object_tag<Group>(): return write_group(*object.get_if<Group>());
    case object_tag<Scale>(): return write_scale(*object.get_if<Scale>());
    case object_tag<SortEntitiesTable>(): return write_sort_entities_table(*object.get_if<SortEntitiesTable>());
    case object_tag<SpatialFilter>(): return write_spatial_filter(*object.get_if<SpatialFilter>());
    case object_tag<BookColor>(): return write_book_color(*object.get_if<BookColor>());
    case object_tag<UnderlayDefinition>(): return write_underlay_definition(*object.get_if<UnderlayDefinition>());
    case object_tag<Field>(): return write_field_object(*this, *object.get_if<Field>());
    case object_tag<FieldList>(): return write_field_list(*object.get_if<FieldList>());
    case object_tag<RegisteredClassObject>():
        return write_registered_class_object(*object.get_if<RegisteredClassObject>());
    case object_tag<ProxyObject>(): return write_proxy_object(*object.get_if<ProxyObject>());
    default: break;
    }
    if (std::optional<DxfResult<void>> written = write_kept_kind(*this, object)) return *written;
    return write_kept_or_valued_object(*this, object);
}

DxfResult<void> SectionWriter::write_unknown_object(std::string_view name, Handle handle, Handle owner,
                                                    const PreservedPairs* groups) {
    if (!groups) return w_.status();
    // The reactor and extension-dictionary groups that open the kept groups
    // belong to the head, before the owner; the rest follows it.
    std::size_t head = 0;
    while (head < groups->size() && (*groups)[head].first == 102 && (*groups)[head].second.starts_with('{')) {
        auto close = std::find_if(groups->begin() + static_cast<std::ptrdiff_t>(head) + 1, groups->end(),
                                  [](const auto& g) { return g.first == 102; });
        if (close == groups->end() || close->second != "}") break;
        head = static_cast<std::size_t>(close - groups->begin()) + 1;
    }
    w_.write_string(0, name);
    w_.write_handle(5, handle);
    for (std::size_t i = 0; i < head; ++i) w_.write_string((*groups)[i].first, (*groups)[i].second);
    w_.write_handle(330, owner);
    for (std::size_t i = head; i < groups->size(); ++i) w_.write_string((*groups)[i].first, (*groups)[i].second);
    return w_.status();
}

}  // namespace plotwerk::io::dxf::writer
