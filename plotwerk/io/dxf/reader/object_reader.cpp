#include "plotwerk/io/dxf/reader/object_reader.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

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
#include "plotwerk/passes/resolve_references.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The readers the dispatch knows by exact name (case and spaces count).
enum class Reader : std::uint8_t {
    // Returned by reader_for when no exact name matches; it must not stand in kReaders, since
    // read_object takes it as the sign to go on to the name tests after its switch.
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

// The name is a view, so its text must outlive the table; string literals do.
struct NamedReader {
    std::string_view name;
    Reader reader;
};

// Two names may lead to one reader, as FIELD and ACDBFIELD do. The scan stops at the first match,
// so a second row with the same name would never be reached.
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

// Passes a record's pairs on to its reader and notes the reactors and the
// extension dictionary that lead it (up to its first subclass marker), for
// the kinds whose readers keep neither: the drawing files them under the
// object's handle, where both writers look for them.
class HeadLinks final : public DxfStreamReader {
public:
    // The wrapped stream must outlive this object. Links are noted from pairs read through the
    // wrapper, so a reader that is to have them collected must be given the wrapper and not the
    // stream itself.
    explicit HeadLinks(DxfStreamReader& inner) noexcept : inner_(inner) {}

    DxfResult<std::optional<DxfCodePair>> read_pair() override {
        auto pair = inner_.read_pair();
        if (pair && *pair) {
            // A pair that was pushed back was noted on its first reading. Without this count a
            // reactor handle that is read, pushed back and read again would be listed twice.
            if (replays_ > 0) --replays_;
            else note(**pair);
        }
        return pair;
    }
    // Peeking notes nothing: the pair is still to be read, and is noted then.
    DxfResult<std::optional<std::int32_t>> peek_code() override { return inner_.peek_code(); }
    void push_back(DxfCodePair pair) override {
        ++replays_;  // read again later, noted already
        inner_.push_back(std::move(pair));
    }
    DxfResult<void> reset() override { return inner_.reset(); }
    void set_encoding(std::optional<LegacyEncoding> encoding) override { inner_.set_encoding(encoding); }
    void set_fallback_encoding(std::optional<LegacyEncoding> encoding) override {
        inner_.set_fallback_encoding(encoding);
    }
    DiagnosticContext diagnostic_context() const override { return inner_.diagnostic_context(); }
    void keep_bad_values(bool on) override { inner_.keep_bad_values(on); }
    BadValues take_bad_values() override { return inner_.take_bad_values(); }
    BadValues take_mistyped_values() override { return inner_.take_mistyped_values(); }
    void record_xdata(bool on) override { inner_.record_xdata(on); }
    RecordedXData take_recorded_xdata() override { return inner_.take_recorded_xdata(); }

    // Filled while the object's reader runs. file_into moves the reactors out, so the links of one
    // object are filed once.
    std::vector<Handle> reactors;
    std::optional<Handle> xdictionary;

protected:
    // The second way a pair can be read. It has to keep the same count as read_pair, or a pair
    // pushed back from one and read again through the other would be noted twice or passed over.
    DxfResult<bool> read_other_pair_into(DxfCodePair& out) override {
        auto more = inner_.read_pair_into(out);
        if (more && *more) {
            if (replays_ > 0) --replays_;
            else note(out);
        }
        return more;
    }

public:
    // Files the links under the handle the object was placed at. A table
    // record or entity read before it under the same handle keeps its own:
    // the object is renumbered later, and the links under that handle stay
    // the record's.
    void file_into(CadDocument& doc, Handle h) {
        if (h.is_null()) return;
        if (xdictionary) doc.extension_dictionaries.try_emplace(h, *xdictionary);
        if (!reactors.empty()) doc.object_reactors.try_emplace(h, std::move(reactors));
    }
    // For an object that waits for its handle.
    void file_into(CadDocument::FiledData& filed) {
        // Nothing is checked for an earlier owner of the links here: they stay with the waiting
        // record until the object has its final handle.
        if (xdictionary) filed.extension_dictionary = *xdictionary;
        if (!reactors.empty()) filed.reactors = std::move(reactors);
    }

private:
    // Follows the 102 groups of the record's head. For the pairs 102 "{ACAD_REACTORS", 330 1F, 102
    // "}", 330 C, 100, the result is the one reactor 1F: the closing brace sets the state back to
    // None, so the 330 with the owner C is not taken.
    void note(const DxfCodePair& p) {
        if (ended_) return;
        // After the first subclass marker, 330 and 360 pairs are the object's own data even inside
        // a 102 group, and after a code 0 they belong to the next record. Nothing is noted from
        // either point on.
        if (p.code == 0 || p.code == 100) {
            ended_ = true;
        } else if (p.code == 102) {
            // Spaces around the group name are ignored. Any other 102 value, the closing brace
            // among them, leaves no group of interest open.
            const std::string_view t = trim_white_space(p.value);
            open_ = t == "{ACAD_REACTORS" ? Open::Reactors : t == "{ACAD_XDICTIONARY" ? Open::Dictionary : Open::None;
        } else if (open_ == Open::Reactors && p.code == 330) {
            // Null handles link to nothing and are dropped. Several reactors are kept in file
            // order, while of several dictionaries the last one with a non-null handle stays.
            if (const Handle h = parse_dxf_handle(p.value); !h.is_null()) reactors.push_back(h);
        } else if (open_ == Open::Dictionary && p.code == 360) {
            if (const Handle h = parse_dxf_handle(p.value); !h.is_null()) xdictionary = h;
        }
    }

    enum class Open : std::uint8_t { None, Reactors, Dictionary };
    DxfStreamReader& inner_;
    Open open_ = Open::None;
    bool ended_ = false;
    // The pairs given back and not yet read again. The count relies on pushed-back pairs coming
    // out before fresh ones.
    std::size_t replays_ = 0;
};

// Passes a reader's error through unchanged, so a failed record is neither filed nor counted.
template <typename R>
DxfResult<void> store(ObjectFiler& filer, DxfResult<R> record, std::string_view type_name) {
    if (!record) return std::unexpected(std::move(record.error()));
    return filer.file(ObjectType(std::move(*record)), type_name);
}

// A section view style also leaves a summary in the drawing.
DxfResult<void> store_class_object(ObjectFiler& filer, DxfResult<ClassObject> record, std::string_view type_name) {
    // The summary is copied out before the record is moved into the filer below. It is set for a
    // style that has to wait for its handle too, and a later style with a summary replaces it.
    if (record && record->value.allocated())
        if (const auto* style = std::get_if<objects::class_object::SectionViewStyle>(&record->value.get()))
            if (auto summary = section_view_style_summary(*style)) filer.document().section_view_style = *summary;
    return store(filer, std::move(record), type_name);
}

// The record is a variant over the dynamic-block kinds. Visiting it gives ObjectType the concrete
// kind, not the variant around it.
DxfResult<void> store_dynamic_block_object(ObjectFiler& filer, DxfResult<DynamicBlockRecord> record,
                                           std::string_view type_name) {
    if (!record) return std::unexpected(std::move(record.error()));
    return std::visit([&](auto& r) { return filer.file(ObjectType(std::move(r)), type_name); }, *record);
}

// An object no reader claims keeps its groups as read: architectural
// classes as architectural objects, anything else as an unknown object
// (with a notice).
DxfResult<void> read_unsupported(std::string_view type_name, SectionReader& section, ObjectFiler& filer) {
    // The notice is made before the pairs are read, so it stands even if reading them then fails.
    DxfStreamReader& stream = section.stream;
    const bool architectural = !is_registered_class_object_name(type_name) && is_architecture_name(type_name);
    if (!architectural) section.notes.kept_unsupported_object(std::string(type_name));
    auto read = read_unknown_object_full(stream);
    if (!read) return std::unexpected(std::move(read.error()));
    if (architectural) {
        ArchObject a = ArchObject::make(std::string(type_name), read->handle, read->owner_handle);
        a.data.pairs = std::move(read->groups);
        return filer.file(std::move(a), type_name);
    }
    UnsupportedObject u;
    u.handle = read->handle;
    u.owner_handle = read->owner_handle;
    u.type_name = std::string(type_name);
    if (!read->groups.empty()) u.pairs = std::move(read->groups);
    return filer.file(std::move(u), type_name);
}

}  // namespace

namespace {

// Puts the object into the drawing under h, with what the drawing files
// under its handle besides.
void place_object(CadDocument& doc, Handle h, ObjectType object, std::string_view type_name) {
    // Set first, so that the copies made below and the object itself agree on the final handle,
    // which may differ from the one in the file.
    object.set_handle(h);
    // The side tables are filled while the object is still here to look at; the last line moves it
    // into the map. Their entries are keyed by the same handle, so an object whose handle is still
    // to change must not come through here.
    if (const Field* f = object.get_if<Field>()) {
        doc.field_defs.insert_or_assign(h, FieldDef{f->evaluator_id, f->field_code, f->objects, h, f->owner_handle});
    } else if (const BlockVisibilityParameter* p = object.get_if<BlockVisibilityParameter>()) {
        doc.block_visibility_parameters.insert_or_assign(h, *p);
    } else if (const DynamicBlockObject* d = object.get_if<DynamicBlockObject>();
               d && type_name == "ACDB_BLOCKREPRESENTATION_DATA") {
        if (const auto* r = std::get_if<BlockRepresentationData>(&d->value.get().payload))
            doc.block_representation_links.insert_or_assign(h, r->handle);
    }
    doc.objects.insert_or_assign(h, std::move(object));
}

}  // namespace

// Places the object at once or queues it, and counts it either way. The first object read under a
// handle keeps it: if two records both bring 2A, the first is placed at 2A and the second waits.
DxfResult<void> ObjectFiler::file(ObjectType object, std::string_view type_name) {
    ++filed_;
    const Handle h = object.handle();
    // Remembered until the next call, because waiting_data and waiting_object answer for the
    // object filed last.
    last_waits_ = h.is_null() || doc_.objects.contains(h) || held_.for_object(doc_, h);
    if (last_waits_) {
        doc_.wait({CadDocument::WaitingRecord::Held{std::string(type_name), Handle{}}, h, {}});
        // waits_ and waiting_ run in parallel: entry i of one is the position of the waiting
        // record for object i of the other. A position is kept instead of a pointer because the
        // list of records can grow.
        waits_.push_back(doc_.waiting_records->size() - 1);
        waiting_.push_back(std::move(object));
        return {};
    }
    doc_.claim_handle(h);
    place_object(doc_, h, std::move(object), type_name);
    return {};
}

// Where the links and extended data of the object filed last belong if it waits, or null if it was
// placed. Use the pointer before another record is queued, as a growing list may move its
// elements.
CadDocument::FiledData* ObjectFiler::waiting_data() noexcept {
    return last_waits_ ? &(*doc_.waiting_records)[waits_.back()].filed : nullptr;
}

// Null as well when the object filed last was placed. The pointer holds until the next object is
// queued or finish runs.
const ObjectType* ObjectFiler::waiting_object() const noexcept { return last_waits_ ? &waiting_.back() : nullptr; }

DxfResult<void> ObjectFiler::finish() {
    // The queues are emptied below, and waiting_data and waiting_object would otherwise look at
    // the last element of an empty list.
    last_waits_ = false;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        auto stand_in = doc_.allocate_handle();
        if (!stand_in) return std::unexpected(std::move(stand_in.error()));
        std::get<CadDocument::WaitingRecord::Held>((*doc_.waiting_records)[waits_[i]].place).stand_in = *stand_in;
        held_.stand_ins.insert(*stand_in);
        waiting_[i].set_handle(*stand_in);
        // Straight into the map and not through place_object, whose side tables are keyed by a
        // handle that may still change. They are filled when the final handle is known.
        doc_.objects.insert_or_assign(*stand_in, std::move(waiting_[i]));
    }
    waiting_.clear();
    waits_.clear();
    return {};
}

// Settles the handles of the objects that finish parked. Say a second object came with the taken
// handle 2A and was parked at 5F0: if no other record holds 5F0 it stays there, and moves learns
// that 2A became 5F0 for this object.
DxfResult<void> give_waiting_objects_their_handles(CadDocument& doc,
                                                   std::vector<CadDocument::WaitingRecord>& waiting,
                                                   passes::HandleMoves& moves) {
    using Held = CadDocument::WaitingRecord::Held;
    std::vector<std::size_t> objects_at;  // where the objects are among the waiting records
    // Other kinds of records wait in the same list; the kind of place they hold tells them apart.
    // From here on k counts the waiting objects, and objects_at[k] is the position in the list.
    for (std::size_t i = 0; i < waiting.size(); ++i)
        if (std::holds_alternative<Held>(waiting[i].place)) objects_at.push_back(i);
    if (objects_at.empty()) return {};
    const auto held_of = [&](std::size_t k) -> Held& { return std::get<Held>(waiting[objects_at[k]].place); };
    // Out of the map while the handles held are looked at; the others keep
    // their order, and the waiting ones, last in it, go back last.
    HandleHashMap<std::size_t> at;
    std::vector<Handle> stand_ins;
    stand_ins.reserve(objects_at.size());
    for (std::size_t k = 0; k < objects_at.size(); ++k) {
        at.emplace(held_of(k).stand_in, k);
        stand_ins.push_back(held_of(k).stand_in);
    }
    std::vector<std::optional<ObjectType>> objects = passes::take_objects(doc, stand_ins);
    // The stand-ins lie above every handle the file brought before their
    // section ended; they hold unless a record read after it brings one.
    bool stand_ins_hold = true;
    doc.for_each_held_handle([&](Handle h) { stand_ins_hold = stand_ins_hold && !at.contains(h); });
    if (!stand_ins_hold) doc.synchronize_handle_allocator();
    // What the section's repairs made name a stand-in follows it.
    Handle* const slots[] = {&doc.header.named_objects_dictionary, &doc.header.acad_layout_dictionary};
    // For either header slot, the index of the waiting object it names, or empty. It is worked out
    // before the loop, as the loop may overwrite the slots with new handles.
    std::optional<std::size_t> named[std::size(slots)];
    for (std::size_t s = 0; s < std::size(slots); ++s)
        if (auto it = at.find(*slots[s]); it != at.end()) named[s] = it->second;
    for (std::size_t k = 0; k < objects_at.size(); ++k) {
        CadDocument::WaitingRecord& w = waiting[objects_at[k]];
        if (!objects[k]) continue;
        Handle h = held_of(k).stand_in;
        if (!stand_ins_hold) {
            auto fresh = doc.allocate_handle();
            if (!fresh) return std::unexpected(std::move(fresh.error()));
            h = *fresh;
            for (std::size_t s = 0; s < std::size(slots); ++s)
                if (named[s] == k) *slots[s] = h;
        }
        // The links and extended data kept with the record go under the final handle, along with
        // the object itself, which now passes through place_object and gets its side-table
        // entries.
        passes::file_what_it_brought(doc, h, w.read, std::move(w.filed));
        place_object(doc, h, std::move(*objects[k]), held_of(k).type_name);
        // An object that came without a handle cannot have been referred to by one, so there is
        // neither a clash to report nor a move to record.
        if (w.read.is_null()) continue;
        doc.notifications.notify_new_handle(handle_in_use_note("Object", w.read, h));
        moves.add(w.read, h, passes::RecordFamily::Object);
    }
    return {};
}

// Reads one object and files it. Exact names are tried first, then the families of names in a
// fixed order, and what is left is kept as raw pairs. On success exactly one object has been
// filed; on a read error none has.
DxfResult<void> read_object(std::string_view type_name, SectionReader& section, ObjectFiler& filer) {
    DxfStreamReader& stream = section.stream;
    CadDocument& doc = filer.document();
    const auto put = [&](auto record) { return store(filer, std::move(record), type_name); };
    // The kinds whose readers keep neither their reactors nor their
    // extension dictionary keep them in the drawing's maps.
    HeadLinks links(stream);
    // The reader has run through links by the time this is called, so the head's links are
    // complete. The handle is copied out first because store moves the record away, and the filer
    // is asked afterwards, since only then is it known whether the object waits.
    const auto put_linked = [&](auto record) {
        const Handle h = record ? record->handle : Handle{};
        auto stored = store(filer, std::move(record), type_name);
        if (!stored) return stored;
        if (CadDocument::FiledData* waits = filer.waiting_data()) links.file_into(*waits);
        else links.file_into(doc, h);
        return stored;
    };
    switch (reader_for(type_name)) {
    case Reader::Group: return put_linked(read_group(links));
    case Reader::ImageDefinition: return put_linked(read_image_definition(links));
    case Reader::ImageDefinitionReactor: return put_linked(read_image_definition_reactor(links));
    case Reader::RasterVariables: return put_linked(read_raster_variables(links));
    case Reader::SpatialFilter: return put_linked(read_spatial_filter(links));
    case Reader::Layout: return put(read_layout(stream));
    case Reader::XRecord: return put(read_xrecord(stream));
    case Reader::Dictionary: return put(read_dictionary(stream));
    case Reader::DictionaryWithDefault: return put_linked(read_dictionary_with_default(links));
    case Reader::PlotSettings: return put(read_plot_settings(stream));
    case Reader::PlaceHolder: return put_linked(read_stub_object(links));
    case Reader::Scale: return put_linked(read_scale(links));
    case Reader::BookColor: return put_linked(read_bookcolor(links));
    case Reader::MLineStyle: return put_linked(read_mlinestyle_object(links));
    case Reader::SortEntitiesTable:
        return put_linked(read_sort_entities_table(links, static_cast<std::uint8_t>(doc.version)));
    case Reader::DictionaryVariable: return put_linked(read_dictionary_variable(links));
    case Reader::WipeoutVariables: return put_linked(read_wipeout_variables(links));
    case Reader::VisualStyle: return put(read_visual_style_object(stream));
    case Reader::MultiLeaderStyle: return put_linked(read_multileader_style_object(links));
    case Reader::TableStyle: return put_linked(read_table_style_object(links));
    case Reader::Material: return put(read_material_object(stream));
    case Reader::CellStyleMap: return put(read_cell_style_map_object(stream));
    case Reader::TableContent: return put(read_table_content_object(stream));
    case Reader::Field: return put(read_field_object(stream, doc.version));
    case Reader::FieldList: return put_linked(read_field_list(links));
    // One reader serves the three underlay kinds; the number passed tells it which one.
    case Reader::PdfDefinition: return put_linked(read_underlay_definition(links, 0));
    case Reader::DwfDefinition: return put_linked(read_underlay_definition(links, 1));
    case Reader::DgnDefinition: return put_linked(read_underlay_definition(links, 2));
    case Reader::GeoData: return put(read_geodata(stream));
    case Reader::None: break;
    }
    // The tests run in order and the first that accepts the name decides, so moving one can change
    // the reader of a name that two families share.
    if (is_object_context_data_name(type_name))
        return put(read_object_context_data(stream, type_name, doc.context_data_links));
    if (is_data_object_name(type_name)) return put(read_data_object(stream, type_name));
    if (is_dynamic_block_object_name(type_name))
        return store_dynamic_block_object(filer, read_dynamic_block_object_dxf(stream, type_name, doc.version), type_name);
    // The associative names come first: two of them are class-object
    // names as well, and the associative reader takes them.
    if (objects::is_associative_object_name(type_name))
        return put(associative::read_associative_object_dxf(stream, type_name, doc.version));
    if (is_class_object_name(type_name))
        return store_class_object(filer, read_class_object_dxf(stream, type_name, doc.version), type_name);
    if (type_name == "ACAD_PROXY_OBJECT") return put(read_proxy_or_registered_object(stream));
    if (is_dgn_line_style_name(type_name)) return put(read_dgn_line_style_object(stream, type_name));
    if (is_registered_class_object_name(type_name)) return put(read_registered_class_object(stream, type_name));
    return read_unsupported(type_name, section, filer);
}

// Tells whether read_object has a reader of its own for the name, as opposed to keeping the raw
// pairs. It repeats the tests made there, so a family added to one has to be added to the other.
bool reads_object_type(std::string_view type_name) {
    return reader_for(type_name) != Reader::None || is_object_context_data_name(type_name) ||
           is_data_object_name(type_name) || is_dynamic_block_object_name(type_name) ||
           objects::is_associative_object_name(type_name) || is_class_object_name(type_name) ||
           type_name == "ACAD_PROXY_OBJECT" || is_dgn_line_style_name(type_name) ||
           is_registered_class_object_name(type_name);
}

// Rebuilds the viewport lists of the layouts from the entities of their block records. A layout
// whose block record exists but holds no viewport ends with an empty list; one whose block record
// is not found keeps the list it has.
void list_layout_viewports(CadDocument& doc) {
    HandleHashMap<std::vector<Handle>> viewports;
    for (const BlockRecord& b : doc.block_records) {
        std::vector<Handle>& list = viewports[b.handle];
        for (Handle h : b.entity_handles)
            if (const EntityType* e = doc.get_entity(h); e && e->get_if<Viewport>()) list.push_back(h);
        // In the order of their ids (69), those without one last: a DWG
        // file keeps no ids, and its reader numbers the layout's first
        // listed viewport 1.
        const auto rank = [&](Handle h) {
            // The handles in the list were found to be viewports just above, so neither lookup
            // needs a check here. An id is at most 32767, so the rank 65536 puts viewports without
            // one behind all others: ids 3, 0, 1 become 1, 3, 0. The stable sort keeps entity
            // order among equals.
            const std::int16_t id = doc.get_entity(h)->get_if<Viewport>()->viewport_id;
            return id >= 1 ? std::int32_t{id} : std::int32_t{1} << 16;
        };
        std::ranges::stable_sort(list, {}, rank);
    }
    for (auto& [key, obj] : doc.objects)
        if (Layout* layout = obj.get_if_mut<Layout>())
            if (auto it = viewports.find(layout->block_record_handle); it != viewports.end())
                layout->viewport_handles = it->second;
}

// Expects the section's objects in the map, parked ones included. The root must be settled before
// the layout dictionary, which is looked up among its entries.
void repair_object_links(CadDocument& doc) {
    // Viewport lists of layouts, from the entity lists of their block records.
    list_layout_viewports(doc);

    // The root dictionary: an ownerless dictionary, else the ownerless one
    // with the most entries (the higher handle among equals).
    auto is_root = [](const ObjectType* o) {
        const Dictionary* d = o ? o->get_if<Dictionary>() : nullptr;
        return d && d->owner_handle.is_null();
    };
    // A root named by the header stays if it is a dictionary without an owner, however few entries
    // it has.
    if (!is_root(doc.get_object(doc.header.named_objects_dictionary))) {
        const Dictionary* best = nullptr;
        // The map's order does not matter, because the handle breaks ties: of two ownerless
        // dictionaries with 4 entries each, at C and 1F, 1F wins. With no candidate the header
        // keeps its value.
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
        // Two entries of that name leave no telling which one is meant, so neither is taken. An
        // entry that points back at the root is refused as well.
        if (count == 1 && !entry.is_null() && entry != root_handle) {
            const ObjectType* o = doc.get_object(entry);
            const Dictionary* d = o ? o->get_if<Dictionary>() : nullptr;
            if (d && d->handle == entry && (d->owner_handle == root_handle || d->owner_handle.is_null()))
                layout_dictionary = entry;
        }
    }
    // Written in every case: a layout dictionary the header named before is cleared when the root
    // gives no acceptable one.
    doc.header.acad_layout_dictionary = layout_dictionary;
}

// Reads one OBJECTS section into the drawing. The handles met so far are moved in for the duration
// and moved back before returning, after a failed read too, so the caller's copy must not be used
// in between.
DxfResult<void> read_objects_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc,
                                     std::uint64_t& records_read, std::uint64_t& records_skipped,
                                     std::vector<ReadDiagnostic>& diagnostics, HandlesMetSoFar& held,
                                     ReadNotes& notes, FrameUse* frame) {
    SectionReader section(stream, failsafe);
    section.frame = frame;
    // The section carries the handles met so far, as every section does
    // (a table record it meets reads with them).
    section.held = std::move(held);
    // The new drawing's own objects make way for the file's; a later OBJECTS
    // section adds its objects to those of the one before.
    if (!section.held.objects_read) {
        doc.objects.clear();
        section.held.objects_read = true;
        section.held.stand_ins.clear();
        if (doc.waiting_records)
            std::erase_if(*doc.waiting_records, [](const CadDocument::WaitingRecord& w) {
                return std::holds_alternative<CadDocument::WaitingRecord::Held>(w.place);
            });
    }
    ObjectFiler filer(doc, section.held);
    std::optional<DxfError> fatal;
    auto step = [&](const DxfCodePair& pair) -> DxfResult<void> {
        const std::uint64_t before = filer.filed();
        // Switched on before the object's pairs are read, so that its extended data is recorded on
        // the way and can be taken up after the object is filed.
        stream.record_xdata(true);
        if (auto done = read_object(pair.value, section, filer); !done) {
            // What was recorded for the failed object is dropped, so that it cannot end up on the
            // next one.
            stream.record_xdata(false);
            (void)stream.take_recorded_xdata();
            return done;
        }
        add_saturating(section.records_read, filer.filed() - before);
        // One that waits keeps its extended data with it.
        CadDocument::FiledData* waits = filer.filed() > before ? filer.waiting_data() : nullptr;
        // A waiting object has no final handle to file the data under, so the data goes into its
        // waiting record. An error here is handed over through fatal and not as a failure of the
        // step: the object is already filed and counted.
        if (auto x = waits ? read_recorded_object_xdata(stream, *filer.waiting_object(), waits->xdata)
                           : read_object_xdata(stream, doc);
            !x)
            fatal = std::move(x.error());
        return {};
    };
    auto result = read_section_records(section, step, &fatal);
    if (auto placed = filer.finish(); !placed && result) result = std::unexpected(std::move(placed.error()));
    // Marks the links between objects as still to be worked out; a section that failed does not
    // set it.
    if (result) section.held.object_links_due = true;
    held = std::move(section.held);
    notes.absorb(std::move(section.notes));
    add_saturating(records_read, section.records_read);
    DxfReader::collect_section_recovery(section, doc, "OBJECTS", records_skipped, diagnostics);
    return result;
}

}  // namespace plotwerk::io::dxf::reader
