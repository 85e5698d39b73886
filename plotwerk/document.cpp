#include "plotwerk/document.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document_changes.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"

namespace plotwerk {

namespace {

// The records an entity is written with besides its own (an insert's
// attributes and SEQEND, a heavy polyline's vertices and SEQEND, a
// polyface mesh's faces) keep the handles they were read with.
// They raise the allocator, so that no handle given later takes one of
// theirs. While a file is read, whether one is in use elsewhere is told once
// the whole drawing is read (the reference resolution); an entity added
// otherwise is checked against what the drawing holds as it is added.
DxfResult<void> place_sub_record_handles(CadDocument& doc, EntityType& entity) {
    const Handle own = entity.handle();
    // Mostly the handles ascend and name nothing yet: they are only
    // claimed, with no set of them made. While a file is read, they are
    // only claimed: those in use take new ones once the whole file is read,
    // so the index is not asked about them here.
    const bool reading = doc.waiting_records.has_value();
    std::uint64_t last = 0, largest = 0;
    bool ascending = true;
    for_each_sub_record_handle(std::as_const(entity), [&](Handle h) {
        if (h.is_null()) return;
        largest = std::max(largest, h.value);
        if (!ascending || reading) return;
        if (h.value <= last || h == own || doc.entity_index.contains(h)) ascending = false;
        else last = h.value;
    });
    // Claimed before any takes a new one, so that none is given a handle
    // that a later one of them holds.
    if (largest != 0) doc.claim_handle(Handle(largest));
    if (ascending || reading) return {};
    return renumber_sub_records_in_use(
        doc, entity, [&](Handle h) { return h == own || doc.entity_index.contains(h); },
        [&] { return doc.allocate_handle(); });
}

constexpr std::string_view kInUse = " already in use; renumbered to ";

}  // namespace

std::string handle_in_use_note(std::string_view what, Handle old, Handle fresh) {
    return fmt::format("{} handle {:X}{}{:X}", what, old.value, kInUse, fresh.value);
}

bool has_sub_records_in_use(const EntityType& entity, const std::function<bool(Handle)>& in_use) {
    HandleSet mine;
    bool any = false;
    for_each_sub_record_handle(entity, [&](Handle h) {
        if (any || h.is_null()) return;
        any = in_use(h) || !mine.insert(h).second;
    });
    return any;
}

DxfResult<void> renumber_sub_records_in_use(CadDocument& doc, EntityType& entity,
                                            const std::function<bool(Handle)>& in_use,
                                            const std::function<DxfResult<Handle>()>& fresh,
                                            NotificationCollection* also) {
    HandleSet mine;
    std::optional<DxfError> failed;
    for_each_sub_record_handle(entity, [&](Handle& h) {
        if (failed || h.is_null()) return;
        if (in_use(h) || mine.contains(h)) {
            auto given = fresh();
            if (!given) {
                failed = std::move(given.error());
                return;
            }
            const std::string note = sub_record_in_use_note(entity, h, *given);
            if (also) also->notify_new_handle(note);
            doc.notifications.notify_new_handle(note);
            h = *given;
        }
        mine.insert(h);
    });
    if (failed) return std::unexpected(std::move(*failed));
    return {};
}

std::string sub_record_in_use_note(const EntityType& owner, Handle old, Handle fresh) {
    const char* kind = owner.get_if<Insert>()         ? "Insert"
                       : owner.get_if<Polyline2D>()   ? "2D polyline"
                       : owner.get_if<Polyline3D>()   ? "3D polyline"
                       : owner.get_if<PolygonMesh>()  ? "Polygon mesh"
                       : owner.get_if<PolyfaceMesh>() ? "Polyface mesh"
                                                      : "Entity";
    return handle_in_use_note(fmt::format("{} {:X}: record", kind, owner.handle().value), old, fresh);
}

CadDocument::CadDocument() { initialize_defaults(); }

// ---- handles ----

DxfResult<Handle> CadDocument::allocate_handle() { return allocate_handles(1); }

DxfResult<Handle> CadDocument::allocate_handles(std::uint64_t count, HandleAllocator::From from) {
    auto h = handle_allocator_.take(
        header.handle_seed.value, count,
        [this](absl::FunctionRef<void(Handle)> visit) { for_each_held_handle(visit); }, from);
    if (!h)
        notifications.notify(kNotificationError, fmt::format("Handle allocation refused: {}", kHandleSpaceExhausted));
    return h;
}

void CadDocument::claim_handle(Handle h) {
    handle_allocator_.claim(h, header.handle_seed.value);
}

Handle CadDocument::allocate_or_exhausted() {
    auto h = allocate_handle();
    return h ? *h : Handle{};
}

namespace {

// The walk over every handle held, inlined into the allocator's
// synchronization: it visits each entity of the drawing.
template <typename F>
void walk_held_handles(const CadDocument& doc, F&& f) {
    for_each_table(doc, [&](const auto& table) {
        f(table.handle());
        for (const auto& r : table) f(r.handle);
    });
    for (const auto& b : doc.block_records) {
        f(b.block_entity_handle);
        f(b.block_end_handle);
        for (Handle h : b.entity_handles) f(h);
    }
    for (const auto& e : doc.entities) {
        f(e->handle());
        for_each_sub_record_handle(*e, [&](Handle h) { f(h); });
    }
    for (const auto& [key, obj] : doc.objects) {
        f(key);
        f(obj.handle());
    }
    for (const auto& [h, raw] : doc.raw_records) f(Handle(h));
    for (const auto& [h, owner] : doc.raw_sub_entity_owners) f(h);
}

}  // namespace

void CadDocument::for_each_held_handle(absl::FunctionRef<void(Handle)> f) const { walk_held_handles(*this, f); }

std::uint64_t CadDocument::above_held_handles() const {
    return HandleAllocator::above([this](auto&& f) { walk_held_handles(*this, f); });
}

void CadDocument::synchronize_handle_allocator() {
    handle_allocator_.synchronized(std::max(handle_allocator_.next(), above_held_handles()), header.handle_seed.value);
}

namespace {

template <typename Map, typename V>
void take_entry(Map& map, Handle h, std::optional<V>& into) {
    auto node = map.extract(h);
    if (!node.empty()) into = std::move(node.mapped());
}

template <typename Map, typename V>
void put_entry(Map& map, Handle h, std::optional<V>& value) {
    if (value) map.insert_or_assign(h, std::move(*value));
}

}  // namespace

CadDocument::FiledData CadDocument::take_filed_under(Handle h) {
    FiledData filed;
    take_entry(object_xdata, h, filed.xdata);
    take_entry(object_raw_xdata, h, filed.raw_xdata);
    take_entry(extension_dictionaries, h, filed.extension_dictionary);
    take_entry(object_reactors, h, filed.reactors);
    return filed;
}

void CadDocument::file_under(Handle h, FiledData filed) {
    put_entry(object_xdata, h, filed.xdata);
    put_entry(object_raw_xdata, h, filed.raw_xdata);
    put_entry(extension_dictionaries, h, filed.extension_dictionary);
    put_entry(object_reactors, h, filed.reactors);
}

void CadDocument::refile_under_handle(Handle from, Handle to) {
    if (from == to) return;
    file_under(to, take_filed_under(from));
    // The extension dictionary is the record's: it names it as its owner.
    if (auto it = extension_dictionaries.find(to); it != extension_dictionaries.end())
        if (ObjectType* o = objects.find_mut(it->second); o && o->owner_handle() == from) o->set_owner_handle(to);
}

bool CadDocument::has_null_table_entries() const {
    bool found = false;
    for_each_table(*this, [&](const auto& table) {
        if (found) return;
        for (const auto& r : table)
            if (r.handle.is_null()) {
                found = true;
                return;
            }
    });
    return found;
}

void CadDocument::assign_table_entry_handles() {
    for_each_table(*this, [&](auto& table) {
        for (auto& r : table)
            if (r.handle.is_null()) r.handle = allocate_or_exhausted();
    });
}

// ---- entities ----

DxfResult<Handle> CadDocument::place_entity(EntityType& entity, bool handle_held) {
    if (auto kept = place_sub_record_handles(*this, entity); !kept) return std::unexpected(std::move(kept.error()));
    Handle h = entity.handle();
    // A second entity with a handle in use would shadow the first in the
    // index: it gets a handle of its own. Block begin and end entities
    // keep theirs; they are repaired with their block records. A table
    // record or an object that holds the handle is told apart after
    // reading, when the drawing is complete (a new drawing's own objects
    // then give way to the file's entities). While a file is read, the
    // new handle waits for the whole file, so that it is none that a
    // record read later brings.
    if (!h.is_null() && (entity_index.contains(h) || (handle_held && waiting_records)) && !is_block_marker(entity)) {
        if (waiting_records) {
            entity.common_mut().handle = Handle{};
            wait({WaitingRecord::Placed{entities.size(), {}, WaitingRecord::kUnlisted}, h, {}});
            return Handle{};
        }
        auto fresh = allocate_handle();
        if (!fresh) return std::unexpected(fresh.error());
        notifications.notify_new_handle(handle_in_use_note("Entity", h, *fresh));
        entity.set_handle(*fresh);
        return *fresh;
    }
    if (!h.is_null()) {
        claim_handle(h);
        return h;
    }
    if (waiting_records) {
        wait({WaitingRecord::Placed{entities.size(), {}, WaitingRecord::kUnlisted}, {}, {}});
        return h;
    }
    auto allocated = allocate_handle();
    if (!allocated) return std::unexpected(allocated.error());
    entity.set_handle(*allocated);
    return *allocated;
}

DxfResult<Handle> CadDocument::add_entity(EntityType entity, bool handle_held) {
    entity.common_mut().raw_record.reset();
    auto placed = place_entity(entity, handle_held);
    if (!placed) return placed;
    Handle h = *placed;
    EntityCommon& common = entity.common_mut();
    if (common.owner_handle.is_null()) {
        if (common.paper_space == 1 && !header.paper_space_block_record.is_null()) {
            common.owner_handle = header.paper_space_block_record;
        } else if (!header.model_space_block_record.is_null()) {
            common.owner_handle = header.model_space_block_record;
        }
    }
    record_entity_before(*this, h, nullptr);
    const bool listed = !(is_block_marker(entity) || entity.get_if<AttributeEntity>());
    if (listed) {
        BlockRecord* owner = block_records.with_handle(common.owner_handle);
        if (!owner && (owner = block_records.get_mut("*Model_Space")) != nullptr) common.owner_handle = owner->handle;
        if (owner) {
            owner->entity_handles.push_back(h);
            if (h.is_null()) list_handle_less_entity(owner->name, owner->entity_handles.size() - 1);
        }
    }
    append_entity(std::move(entity));
    return h;
}

void CadDocument::list_handle_less_entity(std::string_view block_record, std::size_t slot) {
    if (!waiting_records || waiting_records->empty()) return;
    auto* last = std::get_if<WaitingRecord::Placed>(&waiting_records->back().place);
    if (!last) return;
    last->block_record = std::string(block_record);
    last->slot = slot;
}

CadDocument::WaitingRecord& CadDocument::wait(WaitingRecord record) {
    if (!waiting_records) waiting_records.emplace();
    return waiting_records->emplace_back(std::move(record));
}

void CadDocument::append_entity(EntityType&& entity) {
    if (!entity.handle().is_null()) entity_index[entity.handle()] = entities.size();
    entities.push_back(std::make_shared<EntityType>(std::move(entity)));
}

DxfResult<Handle> CadDocument::add_loaded_entity(EntityType entity, bool handle_held) {
    auto placed = place_entity(entity, handle_held);
    if (!placed) return placed;
    append_entity(std::move(entity));
    return placed;
}

const EntityType* CadDocument::get_entity(Handle h) const {
    auto it = entity_index.find(h);
    return it == entity_index.end() ? nullptr : entities[it->second].get();
}

EntityType* CadDocument::get_entity_mut(Handle h) {
    auto it = entity_index.find(h);
    if (it == entity_index.end()) return nullptr;
    SharedEntity& slot = entities[it->second];
    record_entity_before(*this, h, slot);
    if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
    slot->common_mut().raw_record.reset();
    return slot.get();
}

// ---- defaults of a new drawing ----

namespace {

// Table control objects and the root dictionary (4 is not used).
void set_control_handles(CadDocument& doc) {
    HeaderVariables& h = doc.header;
    h.block_records_control = Handle(1);
    h.layers_control = Handle(2);
    h.text_styles_control = Handle(3);
    h.line_types_control = Handle(5);
    h.views_control = Handle(6);
    h.ucss_control = Handle(7);
    h.vports_control = Handle(8);
    h.app_ids_control = Handle(9);
    h.dim_styles_control = Handle(10);
    h.vx_table_control = Handle(11);
    h.named_objects_dictionary = Handle(12);
    doc.block_records.set_handle(Handle(1));
    doc.layers.set_handle(Handle(2));
    doc.text_styles.set_handle(Handle(3));
    doc.line_types.set_handle(Handle(5));
    doc.views.set_handle(Handle(6));
    doc.ucss.set_handle(Handle(7));
    doc.vports.set_handle(Handle(8));
    doc.app_ids.set_handle(Handle(9));
    doc.dim_styles.set_handle(Handle(10));
    doc.vx_table.set_handle(Handle(11));
}

// The standard records of the tables, each with the next free handle from
// `allocate`; gives the handle of the Standard text style.
template <typename Allocate>
Handle add_standard_records(CadDocument& doc, Allocate&& allocate) {
    auto& layers = doc.layers;
    auto& line_types = doc.line_types;
    auto& text_styles = doc.text_styles;
    auto& block_records = doc.block_records;
    auto& dim_styles = doc.dim_styles;
    auto& app_ids = doc.app_ids;
    auto& vports = doc.vports;
    // A name already present is skipped; the error is not needed here.
    auto add = [](auto& table, auto record) { (void)table.add(std::move(record)); };

    Layer layer0 = Layer::make("0");
    layer0.handle = allocate();
    add(layers, std::move(layer0));

    LineType continuous = LineType::make("Continuous", "Solid line");
    continuous.handle = allocate();
    LineType bylayer = LineType::make("ByLayer");
    bylayer.handle = allocate();
    LineType byblock = LineType::make("ByBlock");
    byblock.handle = allocate();
    add(line_types, std::move(continuous));
    add(line_types, std::move(bylayer));
    add(line_types, std::move(byblock));

    TextStyle standard = TextStyle::make("Standard");
    standard.handle = allocate();
    standard.font_file = "txt";
    const Handle text_style_handle = standard.handle;
    add(text_styles, std::move(standard));

    // Each block record takes three handles: its own, its block-begin and
    // its block-end entity.
    auto block_record = [&](const char* name) {
        BlockRecord b = BlockRecord::make(name);
        b.handle = allocate();
        b.block_entity_handle = allocate();
        b.block_end_handle = allocate();
        return b;
    };
    BlockRecord model = block_record("*Model_Space");
    BlockRecord paper = block_record("*Paper_Space");
    add(block_records, std::move(model));
    add(block_records, std::move(paper));

    DimStyle dim = DimStyle::make("Standard");
    dim.handle = allocate();
    add(dim_styles, std::move(dim));

    for (const char* app : {"ACAD", "AcadAnnotative", "AcCmTransparency", "AcAecLayerStandard"}) {
        AppId a = AppId::make(app);
        a.handle = allocate();
        add(app_ids, std::move(a));
    }

    VPort active = VPort::make("*Active");
    active.handle = allocate();
    add(vports, std::move(active));
    return text_style_handle;
}

// The root dictionary and the named dictionaries, with the standard
// multiline, multileader and table styles; `y` is the first of the sixteen
// handles they take.
void add_named_dictionaries(CadDocument& doc, std::uint64_t y, Handle text_style_handle) {
    auto& objects = doc.objects;
    auto Y = [y](std::uint64_t k) { return Handle(y + k); };
    const Handle root_handle(12);
    Dictionary root = Dictionary::make(root_handle, Handle{});
    const std::pair<const char*, std::uint64_t> root_entries[] = {
        {"ACAD_GROUP", 0},       {"ACAD_MLINESTYLE", 1},    {"ACAD_LAYOUT", 2},   {"ACAD_PLOTSETTINGS", 3},
        {"ACAD_PLOTSTYLENAME", 4}, {"ACAD_MATERIAL", 5},   {"ACAD_COLOR", 6},    {"ACAD_VISUALSTYLE", 7},
        {"ACAD_MLEADERSTYLE", 8}, {"ACAD_TABLESTYLE", 9},
    };
    for (const auto& [name, k] : root_entries) root.add_entry(name, Y(k));
    objects.insert_or_assign(root_handle, std::move(root));

    auto dictionary = [&](std::uint64_t k) { return Dictionary::make(Y(k), root_handle); };

    objects.insert_or_assign(Y(0), dictionary(0));

    Dictionary mlinestyles = dictionary(1);
    mlinestyles.add_entry("Standard", Y(10));
    objects.insert_or_assign(Y(1), std::move(mlinestyles));
    MLineStyle mls = MLineStyle::standard();
    mls.handle = Y(10);
    mls.owner_handle = Y(1);
    objects.insert_or_assign(Y(10), std::move(mls));

    Dictionary mleaderstyles = dictionary(8);
    mleaderstyles.add_entry("Standard", Y(11));
    objects.insert_or_assign(Y(8), std::move(mleaderstyles));
    MultiLeaderStyle mleader;
    mleader.handle = Y(11);
    mleader.owner_handle = Y(8);
    mleader.name = "Standard";
    mleader.text_style_handle = text_style_handle;
    objects.insert_or_assign(Y(11), std::move(mleader));

    Dictionary tablestyles = dictionary(9);
    tablestyles.add_entry("Standard", Y(12));
    objects.insert_or_assign(Y(9), std::move(tablestyles));
    TableStyle table_style = TableStyle::make("Standard");
    table_style.handle = Y(12);
    table_style.owner_handle = Y(9);
    table_style.set_all_text_styles("Standard", text_style_handle);
    objects.insert_or_assign(Y(12), std::move(table_style));
}

// The model and paper layouts, the remaining named dictionaries and the
// plot style dictionary with its Normal entry.
void add_layouts_and_plot_styles(CadDocument& doc, std::uint64_t y) {
    auto block_record = [&](std::string_view name) {
        const BlockRecord* b = doc.block_records.get(name);
        return b ? b->handle : Handle{};
    };
    auto& objects = doc.objects;
    auto Y = [y](std::uint64_t k) { return Handle(y + k); };
    const Handle root_handle(12);
    auto dictionary = [&](std::uint64_t k) { return Dictionary::make(Y(k), root_handle); };
    Dictionary layouts = dictionary(2);
    layouts.add_entry("Model", Y(13));
    layouts.add_entry("Layout1", Y(14));
    objects.insert_or_assign(Y(2), std::move(layouts));
    Layout model_layout = Layout::make("Model");
    model_layout.handle = Y(13);
    model_layout.owner_handle = Y(2);
    model_layout.block_record_handle = block_record("*Model_Space");
    model_layout.layout_flags = 1;
    model_layout.tab_order = 0;
    objects.insert_or_assign(Y(13), std::move(model_layout));
    Layout paper_layout = Layout::make("Layout1");
    paper_layout.handle = Y(14);
    paper_layout.owner_handle = Y(2);
    paper_layout.block_record_handle = block_record("*Paper_Space");
    paper_layout.layout_flags = 0;
    paper_layout.tab_order = 1;
    objects.insert_or_assign(Y(14), std::move(paper_layout));

    for (std::uint64_t k : {3u, 5u, 6u, 7u}) objects.insert_or_assign(Y(k), dictionary(k));

    DictionaryWithDefault plotstyles;
    plotstyles.handle = Y(4);
    plotstyles.owner_handle = root_handle;
    plotstyles.entries.push_back({"Normal", Y(15)});
    plotstyles.default_entry = Y(15);
    objects.insert_or_assign(Y(4), std::move(plotstyles));
    objects.insert_or_assign(Y(15), PlaceHolder{Y(15), Y(4)});
}

// The classes every drawing starts with.
void add_first_classes(CadDocument& doc) {
    auto& classes = doc.classes;
    const std::pair<const char*, const char*> first_classes[] = {
        {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"},
        {"DICTIONARYVAR", "AcDbDictionaryVar"},
        {"LAYOUT", "AcDbLayout"},
        {"ACDBPLACEHOLDER", "AcDbPlaceHolder"},
        {"PLOTSETTINGS", "AcDbPlotSettings"},
        {"SCALE", "AcDbScale"},
    };
    for (const auto& [dxf, cls] : first_classes) classes.add_or_update(DxfClass::make(dxf, cls));
    classes.update_defaults();
}

}  // namespace

void CadDocument::initialize_defaults() {
    set_control_handles(*this);
    const Handle text_style_handle = add_standard_records(*this, [this] { return allocate_or_exhausted(); });
    HeaderVariables& h = header;
    // Sixteen handles for the named dictionaries and default objects.
    const std::uint64_t y = allocate_handles(16).value_or(Handle{}).value;
    auto Y = [y](std::uint64_t k) { return Handle(y + k); };
    h.acad_group_dictionary = Y(0);
    h.acad_mlinestyle_dictionary = Y(1);
    h.acad_layout_dictionary = Y(2);
    h.acad_plotsettings_dictionary = Y(3);
    h.acad_plotstylename_dictionary = Y(4);
    h.acad_material_dictionary = Y(5);
    h.acad_color_dictionary = Y(6);
    h.acad_visualstyle_dictionary = Y(7);
    if (BlockRecord* b = block_records.get_mut("*MODEL_SPACE")) b->layout_handle = Y(13);
    if (BlockRecord* b = block_records.get_mut("*PAPER_SPACE")) b->layout_handle = Y(14);
    add_named_dictionaries(*this, y, text_style_handle);
    add_layouts_and_plot_styles(*this, y);
    add_first_classes(*this);
    current_records::name_initial_records(*this);
}

}  // namespace plotwerk
