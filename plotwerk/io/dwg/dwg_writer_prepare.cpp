// Class lists, book colours and the legacy down-conversion of the DWG
// writer's preparation.

#include "plotwerk/reference_blocks.hpp"
#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>

#include "plotwerk/code_page.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/written_handles.hpp"
#include "plotwerk/io/dwg/entity_parts.hpp"
#include "plotwerk/objects/proxy_fields.hpp"
#include "plotwerk/passes/dangling.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_writer {
namespace {

using support::text::equals_ignore_ascii_case;

struct SurfaceClass {
    SurfaceKind kind;
    std::string_view dxf, cpp;
};
constexpr SurfaceClass kSurfaceClasses[] = {
    {SurfaceKind::Generic, "SURFACE", "AcDbSurface"},
    {SurfaceKind::Plane, "PLANESURFACE", "AcDbPlaneSurface"},
    {SurfaceKind::Extruded, "EXTRUDEDSURFACE", "AcDbExtrudedSurface"},
    {SurfaceKind::Lofted, "LOFTEDSURFACE", "AcDbLoftedSurface"},
    {SurfaceKind::Revolved, "REVOLVEDSURFACE", "AcDbRevolvedSurface"},
    {SurfaceKind::Swept, "SWEPTSURFACE", "AcDbSweptSurface"},
    {SurfaceKind::Nurbs, "NURBSURFACE", "AcDbNurbSurface"},
};

const SurfaceClass* surface_class(SurfaceKind kind) {
    for (const SurfaceClass& c : kSurfaceClasses)
        if (c.kind == kind) return &c;
    return nullptr;
}

// The entity list slot for change, copied first when another drawing
// shares it.
EntityType& unique(SharedEntity& slot) {
    if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
    return *slot;
}

// What tells one colour from another: its kind and, for an index or a true
// colour, its value.
std::pair<Color::Kind, std::uint32_t> color_key(const Color& c) {
    const std::uint32_t value = c.kind() == Color::Kind::Index ? c.palette_index()
                                : c.kind() == Color::Kind::Rgb ? c.rgb_value()
                                                               : 0;
    return {c.kind(), value};
}

bool colors_match(const Color& a, const Color& b) { return color_key(a) == color_key(b); }

// Already linked: the colour object exists, carries the same joined name
// (ignoring case) and the same colour.
bool linked(const CadDocument& doc, const EntityCommon& c) {
    const auto& h = c.rare_fields().book_color_handle;
    if (!h || h->is_null()) return false;
    const ObjectType* o = doc.objects.find(*h);
    const BookColor* b = o ? o->get_if<BookColor>() : nullptr;
    if (!b) return false;
    const auto joined = join_color_book_name(b->book_name.empty() ? std::nullopt : std::optional(b->book_name),
                                             b->color_name.empty() ? std::nullopt : std::optional(b->color_name));
    return joined && equals_ignore_ascii_case(*joined, *c.rare_fields().color_name) && colors_match(b->color, c.color);
}

bool wants_book_color(const CadDocument& doc, const EntityCommon& c) {
    const auto& name = c.rare_fields().color_name;
    return name && !name->empty() && !linked(doc, c);
}

}  // namespace

bool has_named_color(const EntityCommon& c) {
    const EntityCommonRare& r = c.rare_fields();
    return (r.color_name && !r.color_name->empty()) || (r.book_color_handle && !r.book_color_handle->is_null());
}

namespace {

// Whether the entity or a record it holds has a line weight off the table.
bool has_odd_line_weight(const EntityType& e) {
    bool odd = false;
    for_each_line_weight(e, [&](LineWeight w) { odd = odd || w.nearest_standard() != w; });
    return odd;
}

}  // namespace

EntityFindings find_in_entities(const CadDocument& doc) {
    // Each part keeps its first entity of each kind, whose kinds join the
    // parts' findings.
    struct Part {
        EntityFindings found;
        std::array<const EntityType*, kEntityKindCount> first{};
    };
    const std::vector<Part> parts =
        scan_entity_parts<Part>(doc.entities, [](std::span<const SharedEntity> entities, Part& part) {
            EntityFindings& found = part.found;
            for (const SharedEntity& e : entities) {
                if (!part.first[e->tag()]) part.first[e->tag()] = e.get();
                if (is_block_marker(*e)) continue;
                found.surfaces = found.surfaces || e->get_if<Surface>();
                found.undecoded = found.undecoded || e->get_if<UnknownEntity>() || e->get_if<ExtendedEntity>();
                found.odd_line_weights = found.odd_line_weights || has_odd_line_weight(*e);
                if (found.named_colors) continue;
                found.named_colors = has_named_color(e->common());
                if (const Insert* insert = e->get_if<Insert>())
                    for (const AttributeEntity& a : insert->attributes)
                        found.named_colors = found.named_colors || has_named_color(a.common);
            }
        });
    EntityFindings found;
    for (const Part& part : parts) {
        found.surfaces = found.surfaces || part.found.surfaces;
        found.undecoded = found.undecoded || part.found.undecoded;
        found.named_colors = found.named_colors || part.found.named_colors;
        found.odd_line_weights = found.odd_line_weights || part.found.odd_line_weights;
        for (const EntityType* e : part.first)
            if (e) found.kinds.add(*e);
    }
    return found;
}

std::optional<std::string> entity_class_name(const EntityType& e) {
    if (is_block_marker(e)) return std::nullopt;
    if (const Surface* s = e.get_if<Surface>()) {
        if (const SurfaceClass* c = surface_class(s->kind)) return std::string(c->dxf);
        return std::string(e.entity_type());
    }
    if (const Underlay* u = e.get_if<Underlay>()) {
        switch (u->kind) {
            case UnderlayKind::Dwf: return "DWFUNDERLAY";
            case UnderlayKind::Dgn: return "DGNUNDERLAY";
            default: return "PDFUNDERLAY";
        }
    }
    if (const ExtendedEntity* x = e.get_if<ExtendedEntity>()) return std::string(x->class_name());
    if (const Hatch* h = e.get_if<Hatch>(); h && h->is_mpolygon) return "MPOLYGON";
    if (const Insert* i = e.get_if<Insert>(); i && i->view_rep_handle) return "ACDBVIEWREPBLOCKREFERENCE";
    return std::string(e.entity_type());
}

std::vector<std::string> object_class_names(const ObjectType& o) {
    // Fixed type codes: dictionaries, groups, multiline styles, xrecords
    // (from R2000) and placeholders.
    if (o.get_if<Dictionary>() || o.get_if<Group>() || o.get_if<MLineStyle>() || o.get_if<XRecord>() ||
        o.get_if<PlaceHolder>() || o.get_if<ProxyObject>())
        return {};
    // The class-backed kinds are numbered by the class they were read with.
    const ClassDataAsRead* data = nullptr;
    if (const DynamicBlockObject* d = o.get_if<DynamicBlockObject>()) data = &d->data;
    else if (const RegisteredClassObject* r = o.get_if<RegisteredClassObject>()) {
        // With typed values it is written as a proxy object.
        if (!r->properties.empty()) return {};
        data = &r->data;
    }
    if (data) {
        if (data->class_name.empty()) return {};
        return {data->class_name};
    }
    if (const AssociativeObject* a = o.get_if<AssociativeObject>()) {
        if (a->name.empty()) return {};
        return {a->name, "ACDB" + a->name};
    }
    return {std::string(o.dxf_name())};
}

std::vector<std::pair<Handle, const ObjectType*>> objects_in_handle_order(const OrderedHandleMap<ObjectType>& objects) {
    std::vector<std::pair<Handle, const ObjectType*>> out;
    out.reserve(objects.size());
    for (const auto& [h, o] : objects) out.emplace_back(h, &o);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

std::vector<std::vector<std::string>> missing_object_class_names(const CadDocument& doc) {
    std::vector<std::vector<std::string>> out;
    for (const auto& [h, o] : objects_in_handle_order(doc.objects)) {
        std::vector<std::string> names = object_class_names(*o);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return doc.classes.contains(n); }))
            out.push_back(std::move(names));
    }
    return out;
}

namespace {

const DxfClass* default_class_for(const std::vector<DxfClass>& defaults, const std::vector<std::string>& names) {
    for (const DxfClass& c : defaults)
        for (const std::string& n : names)
            if (equals_ignore_ascii_case(c.dxf_name, n)) return &c;
    return nullptr;
}

}  // namespace

bool has_missing_object_classes(const CadDocument& doc) {
    const std::vector<DxfClass> defaults = default_classes();
    for (const auto& names : missing_object_class_names(doc))
        if (default_class_for(defaults, names)) return true;
    return false;
}

void add_missing_object_classes(CadDocument& doc) {
    const std::vector<DxfClass> defaults = default_classes();
    for (const auto& names : missing_object_class_names(doc)) {
        const DxfClass* c = default_class_for(defaults, names);
        if (!c) continue;
        DxfClass added = *c;
        added.class_number = 0;
        doc.classes.add_or_update(std::move(added));
    }
}

void prepare_surface_classes(DocumentView& view) {
    std::vector<const SurfaceClass*> taken;
    for (const SharedEntity& e : view.get().entities) {
        const Surface* s = e->get_if<Surface>();
        const SurfaceClass* c = s ? surface_class(s->kind) : nullptr;
        if (!c || view.get().classes.contains(c->dxf) || std::find(taken.begin(), taken.end(), c) != taken.end())
            continue;
        taken.push_back(c);
    }
    if (taken.empty()) return;
    CadDocument& doc = view.own();
    for (const SurfaceClass* c : taken) {
        DxfClass added = DxfClass::make(std::string(c->dxf), std::string(c->cpp));
        added.is_an_entity = true;
        added.item_class_id = 498;
        doc.classes.add_or_update(std::move(added));
    }
}

void prepare_legacy_classes(CadDocument& doc) {
    std::vector<std::string> candidates;
    // A proxy's record is written under the proxy's own type, its class
    // named by the number its 91 gives: that class is used too.
    const auto proxy_class = [&](std::optional<std::int32_t> number) {
        if (!number || *number < INT16_MIN || *number > INT16_MAX) return;
        if (const DxfClass* c = doc.classes.get_by_number(static_cast<std::int16_t>(*number)))
            candidates.push_back(c->dxf_name);
    };
    for (const SharedEntity& e : doc.entities) {
        if (auto n = entity_class_name(*e)) candidates.push_back(std::move(*n));
        if (const ExtendedEntity* x = e->get_if<ExtendedEntity>();
            x && x->data.variant == ExtendedEntityData::Variant::ProxyEntity) {
            objects::ProxyRecordFields fields;
            for (const CodeTextPair& p : x->data.pairs) fields.take({p.code, p.value});
            proxy_class(fields.class_id);
        }
    }
    for (const auto& [h, o] : objects_in_handle_order(doc.objects)) {
        for (std::string& n : object_class_names(*o)) candidates.push_back(std::move(n));
        if (const ProxyObject* p = o->get_if<ProxyObject>()) {
            if (!p->data.class_name.empty()) candidates.push_back(p->data.class_name);
            else proxy_class(objects::proxy_record_fields(p->data.pairs).class_id);
        }
    }
    if (doc.version >= DxfVersion::AC1018) {
        candidates.emplace_back("FIELD");
        candidates.emplace_back("FIELDLIST");
    }
    std::vector<DxfClass> used;
    std::set<std::string> seen;
    for (const std::string& n : candidates) {
        const DxfClass* c = doc.classes.get_by_name(n);
        if (!c || !seen.insert(support::text::to_ascii_upper(c->dxf_name)).second) continue;
        used.push_back(*c);
    }
    // The reduction keeps the classes' own numbers, which the records
    // already written with them rely on.
    DxfClassCollection reduced = doc.classes;
    reduced.retain_legacy_dwg_classes();
    DxfClassCollection kept;
    for (const DxfClass& c : reduced)
        if (const DxfClass* original = doc.classes.get_by_name(c.dxf_name)) kept.add_or_update(*original);
    doc.classes = std::move(kept);
    // A used class comes back under its own number when the reduced list
    // leaves it free, so the records keep pointing at it.
    for (DxfClass& c : used) {
        if (doc.classes.contains(c.dxf_name)) continue;
        if (doc.classes.get_by_number(c.class_number)) c.class_number = 0;
        doc.classes.add_or_update(std::move(c));
    }
}

DxfResult<void> prepare_book_colors(DocumentView& view) {
    struct Note {
        Handle entity;
        std::optional<std::size_t> attribute;
        Color color;
        std::string name;
    };
    std::vector<Note> notes;
    {
        const CadDocument& doc = view.get();
        for (const SharedEntity& e : doc.entities) {
            if (is_block_marker(*e)) continue;
            if (wants_book_color(doc, e->common()))
                notes.push_back({e->handle(), std::nullopt, e->common().color, *e->common().rare_fields().color_name});
            if (const Insert* insert = e->get_if<Insert>())
                for (std::size_t i = 0; i < insert->attributes.size(); ++i) {
                    const EntityCommon& a = insert->attributes[i].common;
                    if (wants_book_color(doc, a)) notes.push_back({e->handle(), i, a.color, *a.rare_fields().color_name});
                }
        }
    }
    if (notes.empty()) return {};
    if (view.get().version <= DxfVersion::AC1015)
        return std::unexpected(DxfError::not_implemented("Named entity colors require DWG R2004 or later"));
    CadDocument& doc = view.own();
    doc.synchronize_handle_allocator();
    // The colour objects by book, name and colour, the first of each in the
    // objects' order, found in one pass: the entities that share one find it
    // there, and a new one is added for the next.
    using BookKey = std::tuple<std::string, std::string, Color::Kind, std::uint32_t>;
    auto key_of = [](std::string book, std::string name, const Color& c) {
        const auto [kind, value] = color_key(c);
        return BookKey{std::move(book), std::move(name), kind, value};
    };
    std::map<BookKey, Handle> books;
    for (const auto& [h, o] : doc.objects)
        if (const BookColor* b = o.get_if<BookColor>())
            books.try_emplace(key_of(b->book_name, b->color_name, b->color), h);
    for (const Note& note : notes) {
        const auto [book, color] = split_color_book_name(note.name);
        const std::string book_name = book.value_or(""), color_name = color.value_or("");
        Handle& object = books[key_of(book_name, color_name, note.color)];
        if (object.is_null()) {
            auto fresh = doc.allocate_handle();
            if (!fresh) return std::unexpected(fresh.error());
            BookColor b;
            b.handle = *fresh;
            b.owner_handle = doc.header.named_objects_dictionary;
            b.color = note.color;
            b.book_name = book_name;
            b.color_name = color_name;
            doc.objects.insert_or_assign(*fresh, ObjectType(std::move(b)));
            object = *fresh;
        }
        auto it = doc.entity_index.find(note.entity);
        if (it == doc.entity_index.end()) continue;
        EntityType& e = unique(doc.entities_mut_keep_raw()[it->second]);
        if (!note.attribute) {
            e.common_mut().rare_fields_mut().book_color_handle = object;
        } else if (Insert* insert = e.get_if_mut<Insert>(); insert && *note.attribute < insert->attributes.size()) {
            insert->attributes[*note.attribute].common.rare_fields_mut().book_color_handle = object;
        }
    }
    return {};
}

void prepare_legacy_document(CadDocument& doc) {
    const DxfVersion v = doc.version;
    if (v == DxfVersion::AC1012 || v == DxfVersion::AC1014) {
        std::set<Handle> referenced;
        for (const VxTableRecord& vx : doc.vx_table) referenced.insert(vx.viewport_entity_handle);
        std::vector<std::pair<Handle, bool>> viewports;
        for (const SharedEntity& e : doc.entities)
            if (const Viewport* vp = e->get_if<Viewport>(); vp && !referenced.contains(e->handle()))
                viewports.emplace_back(e->handle(), vp->has_stored_status && vp->stored_status == 0);
        if (!viewports.empty()) {
            doc.synchronize_handle_allocator();
            auto add = [&](std::string name, Handle viewport, bool on) -> Handle {
                auto fresh = doc.allocate_handle();
                if (!fresh) return Handle{};
                VxTableRecord r = VxTableRecord::make(std::move(name));
                r.handle = *fresh;
                r.viewport_entity_handle = viewport;
                r.flags = 1;
                r.on = on;
                doc.vx_table.add_allow_duplicate(std::move(r));
                return *fresh;
            };
            if (doc.vx_table.size() == 0) add("", Handle{}, false);
            for (const auto& [viewport, on] : viewports) {
                const bool current_missing = doc.header.current_viewport_entity_header.is_null();
                const Handle made = add(current_missing ? "1" : "", viewport, on);
                if (current_missing) doc.header.current_viewport_entity_header = made;
            }
        }
    }

    const std::vector<Handle> gone = objects_left_out_by_version(doc);
    if (gone.empty()) return;
    ObjectType* root_object = doc.objects.find_mut(doc.header.named_objects_dictionary);
    Dictionary* root = root_object->get_if_mut<Dictionary>();
    std::erase_if(root->entries, [&](const DictionaryEntry& e) { return removed_root_entry(doc, e); });
    for (const Handle h : gone) doc.objects.erase(h);
}

bool removed_root_entry(const CadDocument& doc, const DictionaryEntry& e) {
    const DxfVersion v = doc.version;
    if (e.name == "ACAD_TABLESTYLE") return v < DxfVersion::AC1018;
    if (e.name == "ACAD_MLEADERSTYLE")
        return v < DxfVersion::AC1018 || (v == DxfVersion::AC1018 && !doc.classes.contains("MLEADERSTYLE"));
    return false;
}

std::vector<Handle> objects_left_out_by_version(const CadDocument& doc) {
    std::vector<Handle> out;
    const ObjectType* root_object = doc.objects.find(doc.header.named_objects_dictionary);
    const Dictionary* root = root_object ? root_object->get_if<Dictionary>() : nullptr;
    if (!root) return out;
    for (const DictionaryEntry& e : root->entries) {
        if (!removed_root_entry(doc, e)) continue;
        const ObjectType* o = doc.objects.find(e.handle);
        if (!o) continue;
        out.push_back(e.handle);
        if (const Dictionary* d = o->get_if<Dictionary>())
            for (const DictionaryEntry& member : d->entries)
                if (doc.objects.find(member.handle)) out.push_back(member.handle);
    }
    return out;
}

namespace {

// Whether an "ACAD_XREC_ROUNDTRIP" xrecord holds only what an earlier
// write to an older format left: code-102 strings with the owner's prefix.
bool only_roundtrip_strings(const XRecord& x, bool visual_style) {
    const std::string_view prefix = visual_style ? "RTVS" : "ACAD_ROUNDTRIP_PRE2007_TABLESTYLE";
    bool any = false;
    for (const XRecordEntry& e : x.entries) {
        if (e.code != 102) continue;
        any = true;
        const XRecordText* text = std::get_if<XRecordText>(&e.value);
        if (!text) continue;
        if (text->empty()) {
            if (visual_style) return false;
            continue;
        }
        if (!text->starts_with(prefix)) return false;
    }
    return any;
}

}  // namespace

void prepare_reference_blocks(DocumentView& view) {
    const CadDocument& doc = view.get();
    HandleSet gone;
    for_each_reference_block_entity(doc, [&](const BlockRecord&, const EntityType& e) {
        gone.insert(e.handle());
        if (const Insert* insert = e.get_if<Insert>())
            for (const AttributeEntity& a : insert->attributes) gone.insert(a.common.handle);
    });
    if (!gone.empty() && passes::references_any(doc, gone)) view.own().forget_entities(gone);
}

void prepare_roundtrip_records(DocumentView& view) {
    const CadDocument& doc = view.get();
    if (doc.version != DxfVersion::AC1024 && doc.version != DxfVersion::AC1027 && doc.version != DxfVersion::AC1032)
        return;
    struct Note {
        Handle owner, dictionary;
        bool visual_style;
        std::string_view name;
    };
    std::vector<Note> notes;
    for (const auto& [h, o] : doc.objects) {
        const TableStyle* table = o.get_if<TableStyle>();
        const VisualStyle* visual = o.get_if<VisualStyle>();
        if (!(table && !table->named_cell_styles.empty()) && !(visual && visual->stored_properties.size() >= 58)) continue;
        const std::optional<Handle> xdict = doc.extension_dictionary_handle(h);
        const ObjectType* dict_object = xdict ? doc.objects.find(*xdict) : nullptr;
        const Dictionary* dict = dict_object ? dict_object->get_if<Dictionary>() : nullptr;
        if (!dict) continue;
        for (const DictionaryEntry& e : dict->entries) {
            const ObjectType* named = doc.objects.find(e.handle);
            if (!named) continue;
            if (e.name == "ACAD_XREC_ROUNDTRIP") {
                const XRecord* x = named->get_if<XRecord>();
                if (x && only_roundtrip_strings(*x, visual != nullptr))
                    notes.push_back({h, *xdict, visual != nullptr, "ACAD_XREC_ROUNDTRIP"});
            }
            // A table style's cell style map stays: drawings of these
            // versions keep it too, and it holds the custom cell styles.
        }
    }
    if (notes.empty()) return;
    CadDocument& owned = view.own();
    for (const Note& n : notes) {
        Dictionary* dict = owned.objects.find_mut(n.dictionary)->get_if_mut<Dictionary>();
        const auto first = std::find_if(dict->entries.begin(), dict->entries.end(), [&](const DictionaryEntry& e) {
            return equals_ignore_ascii_case(e.name, n.name);
        });
        if (first == dict->entries.end()) continue;
        const Handle named = first->handle;
        std::erase_if(dict->entries, [&](const DictionaryEntry& e) { return e.name == n.name; });
        const bool emptied = dict->entries.empty();
        owned.objects.erase(named);
        if (emptied && n.visual_style) {
            owned.objects.erase(n.dictionary);
            owned.extension_dictionaries.erase(n.owner);
            if (ObjectType* o = owned.objects.find_mut(n.owner))
                if (VisualStyle* vs = o->get_if_mut<VisualStyle>()) vs->xdictionary_handle.reset();
        }
    }
}

// ---- repeated handles ----

namespace {

// The handles that keep what they name whatever else holds them: the
// tables' own and the block records' with their begin and end entities
// (entities name their block records as owners). f also learns whether
// the drawing files data under the handle for its holder (a table's or a
// block record's, not a block's begin or end).
template <typename F>
void for_each_fixed_handle(const CadDocument& doc, F&& f) {
    for_each_table(doc, [&](const auto& table) { f(table.handle(), true); });
    for (const BlockRecord& b : doc.block_records) {
        f(b.handle, true);
        f(b.block_entity_handle, false);
        f(b.block_end_handle, false);
    }
}

// Calls f for each record of the other tables, block records left out.
template <typename Doc, typename F>
void for_each_table_record(Doc& doc, F&& f) {
    for_each_table(doc, [&](auto& table) {
        if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(table)>, Table<BlockRecord>>)
            for (auto& r : table) f(r);
    });
}

// The handles that a record other than the fixed ones holds after another
// record, the records walked as prepare_repeated_handles walks them.
HandleSet repeated_handles(const CadDocument& doc) {
    WrittenHandles seen;
    std::size_t records = doc.entities.size() + doc.objects.size();
    seen.reserve_below(std::max(doc.next_handle(), doc.header.handle_seed.value), records);
    HandleSet repeated;
    auto meet = [&](Handle h) {
        if (!h.is_null() && !seen.insert(h)) repeated.insert(h);
    };
    for_each_fixed_handle(doc, [&](Handle h, bool) { (void)seen.insert(h); });
    for_each_table_record(doc, [&](const auto& r) { meet(r.handle); });
    // Each entity is a trip to memory: a large drawing's are gathered in
    // parts on helper threads, then met in the list's order.
    const auto parts = scan_entity_parts<std::vector<Handle>>(
        doc.entities, [](std::span<const SharedEntity> part, std::vector<Handle>& out) {
            for (const SharedEntity& e : part) {
                if (is_block_marker(*e)) continue;
                out.push_back(e->handle());
                for_each_sub_record_handle(std::as_const(*e), [&](Handle h) { out.push_back(h); });
            }
        });
    for (const std::vector<Handle>& part : parts)
        for (const Handle h : part) meet(h);
    for (const auto& [key, object] : doc.objects) meet(key);
    return repeated;
}

// An entity that took a new handle, for its owner's list: the listing of
// the old handle that falls to it (the first holder of the handle in the
// same block keeps the first, each later one the next: `rank`) takes the
// new handle.
struct Relisting {
    Handle owner, old_handle, fresh;
    std::size_t rank = 0;
};

// Lists the renumbered entities in their blocks, one pass over each block's
// list whatever their number: each listing of an old handle is counted as
// it stands in the list, and the one a renumbered entity's rank names takes
// its new handle; the new handles that find no listing left follow the
// last listing of the old one, in the entities' order.
void relist(CadDocument& doc, std::vector<Relisting> moves) {
    std::stable_sort(moves.begin(), moves.end(),
                     [](const Relisting& a, const Relisting& b) { return a.owner < b.owner; });
    for (std::size_t from = 0; from < moves.size();) {
        std::size_t to = from;
        while (to < moves.size() && moves[to].owner == moves[from].owner) ++to;
        BlockRecord* b = doc.block_records.with_handle(moves[from].owner);
        if (!b) {
            from = to;
            continue;
        }
        // Of each old handle: its moves in rank order, the next one not
        // placed, the listings met and the place of the last one.
        struct Old {
            std::vector<const Relisting*> moves;
            std::size_t next = 0, met = 0;
            std::optional<std::size_t> last;
        };
        HandleHashMap<Old> olds;
        for (std::size_t i = from; i < to; ++i) olds[moves[i].old_handle].moves.push_back(&moves[i]);
        std::vector<Handle> list;
        list.reserve(b->entity_handles.size() + (to - from));
        for (const Handle h : b->entity_handles) {
            auto it = olds.find(h);
            if (it == olds.end()) {
                list.push_back(h);
                continue;
            }
            Old& o = it->second;
            const std::size_t rank = o.met++;
            o.last = list.size();
            if (o.next < o.moves.size() && o.moves[o.next]->rank == rank) {
                list.push_back(o.moves[o.next++]->fresh);
            } else {
                list.push_back(h);
            }
        }
        // The rest, in order after the old handle's last listing.
        std::vector<std::pair<std::size_t, Handle>> after;
        for (auto& [h, o] : olds)
            if (o.last)
                for (std::size_t k = o.next; k < o.moves.size(); ++k) after.emplace_back(*o.last, o.moves[k]->fresh);
        if (!after.empty()) {
            std::stable_sort(after.begin(), after.end(),
                             [](const auto& a, const auto& c) { return a.first < c.first; });
            std::vector<Handle> placed;
            placed.reserve(list.size() + after.size());
            std::size_t k = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                placed.push_back(list[i]);
                for (; k < after.size() && after[k].first == i; ++k) placed.push_back(after[k].second);
            }
            list = std::move(placed);
        }
        b->entity_handles = std::move(list);
        from = to;
    }
}

}  // namespace

DxfResult<void> prepare_repeated_handles(DocumentView& view, NotificationCollection* notes) {
    const HandleSet repeated = repeated_handles(view.get());
    if (repeated.empty()) return {};
    CadDocument& doc = view.own();
    doc.synchronize_handle_allocator();
    HandleSet met;
    // Of a repeated handle that an entity keeps, that entity's owner.
    HandleHashMap<Handle> kept_by_entity;
    bool renumbered_entities = false;
    // The entities renumbered so far from one handle in one block.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> renumbered_in_block;
    std::vector<Relisting> relistings;
    std::optional<DxfError> failed;
    // Whether the record keeps its handle: the first of a repeated one
    // does, a later one gets a new handle.
    auto keeps = [&](Handle h) { return h.is_null() || !repeated.contains(h) || met.insert(h).second; };
    // Gives h a new handle, with the note made of the old and the new one.
    auto renumber = [&](Handle& h, auto&& note_of) {
        auto fresh = doc.allocate_handle();
        if (!fresh) {
            if (!failed) failed = std::move(fresh.error());
            return false;
        }
        const std::string note = note_of(h, *fresh);
        if (notes) notes->notify_new_handle(note);
        doc.notifications.notify_new_handle(note);
        h = *fresh;
        return true;
    };

    auto note_for = [](std::string_view what) {
        return [what](Handle old, Handle fresh) { return handle_in_use_note(what, old, fresh); };
    };
    // The repeated handles that a table control, block record, table record
    // or object keeps: what the drawing files under such a handle (extended
    // data, extension dictionary, reactors) is that keeper's. A record or
    // object that gives up a handle an entity or block marker keeps takes
    // what is filed under it along.
    HandleSet filing_keepers;
    auto keeps_filing = [&](Handle h) {
        if (!keeps(h)) return false;
        if (repeated.contains(h)) filing_keepers.insert(h);
        return true;
    };
    auto renumber_filing = [&](Handle& h, std::string_view what) {
        const Handle old = h;
        if (!renumber(h, note_for(what))) return false;
        if (!filing_keepers.contains(old)) doc.refile_under_handle(old, h);
        return true;
    };

    for_each_fixed_handle(doc, [&](Handle h, bool files) { (void)(files ? keeps_filing(h) : keeps(h)); });
    for_each_table_record(doc, [&](auto& r) {
        if (!keeps_filing(r.handle)) renumber_filing(r.handle, "Table record");
    });
    std::vector<SharedEntity>& entities = doc.entities_mut_keep_raw();
    for (std::size_t i = 0; i < entities.size() && !failed; ++i) {
        const EntityType& e = *entities[i];
        if (is_block_marker(e)) continue;
        const Handle own = e.handle();
        bool any = repeated.contains(own);
        for_each_sub_record_handle(e, [&](Handle h) { any = any || repeated.contains(h); });
        if (!any) continue;
        EntityType& entity = unique(entities[i]);
        if (keeps(own)) {
            if (repeated.contains(own)) kept_by_entity.try_emplace(own, entity.common().owner_handle);
        } else {
            Handle h = own;
            if (!renumber(h, note_for("Entity"))) break;
            renumber_entity(entity, h);
            renumbered_entities = true;
            const Handle owner = entity.common().owner_handle;
            std::size_t& before = renumbered_in_block[{owner.value, own.value}];
            const auto first = kept_by_entity.find(own);
            const bool first_here = first != kept_by_entity.end() && first->second == owner;
            relistings.push_back({owner, own, h, before + (first_here ? 1 : 0)});
            ++before;
        }
        // The drawing's one rule for an entity's own records: here a record
        // is in use when a record before it holds its handle.
        if (auto r = renumber_sub_records_in_use(
                doc, entity, [&](Handle h) { return !keeps(h); }, [&] { return doc.allocate_handle(); }, notes);
            !r && !failed)
            failed = std::move(r.error());
    }
    relist(doc, std::move(relistings));
    // The index follows the entities, as the drawing appends them (a handle
    // held by no entity now leaves it).
    if (renumbered_entities) {
        doc.entity_index.clear();
        for (std::size_t i = 0; i < entities.size(); ++i) doc.entity_index[entities[i]->handle()] = i;
    }
    std::vector<Handle> moved;
    for (const auto& [key, object] : doc.objects)
        if (!keeps_filing(key)) moved.push_back(key);
    for (const Handle key : moved) {
        if (failed) break;
        Handle h = key;
        if (!renumber_filing(h, "Object")) break;
        ObjectType object = std::move(*doc.objects.erase(key));
        object.set_handle(h);
        doc.objects.insert_or_assign(h, std::move(object));
    }
    if (failed) return std::unexpected(std::move(*failed));
    return {};
}

}  // namespace plotwerk::io::dwg::dwg_writer
