// After pass 2: polylines and meshes get their vertices and faces, inserts
// their attributes (each in the order its owner gives) and sequence ends, and the names that only the whole
// drawing knows are filled in. Entities are tested read-only; only those
// that change are copied, so that cached raw records stay with the rest.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "plotwerk/document_changes.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/sorted_objects.hpp"
#include "plotwerk/passes/xrecord_properties.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

// The order of the records one entity owns (a polyline's vertices, an
// insert's attributes): as the entity's record lists them, else along their
// next-entity chain, else as the records came.
template <typename T, typename HandleOf>
void order_owned_records(std::vector<T>& list, const std::vector<Handle>* owned, const HandleHashMap<Handle>& next,
                         HandleOf handle_of) {
    if (list.size() < 2) return;
    HandleHashMap<std::size_t> position;
    if (owned && !owned->empty()) {
        for (const Handle h : *owned) position.try_emplace(h, position.size());
    } else if (!next.empty()) {
        HandleSet records;
        bool usable = true;
        for (const T& v : list) {
            const Handle h = handle_of(v);
            usable = usable && !h.is_null() && records.insert(h).second;
        }
        if (!usable) return;
        HandleSet successors;
        for (const Handle h : records)
            if (auto it = next.find(h); it != next.end() && records.contains(it->second)) successors.insert(it->second);
        std::vector<Handle> heads;
        for (const T& v : list)
            if (!successors.contains(handle_of(v))) heads.push_back(handle_of(v));
        if (heads.size() != 1) return;
        for (Handle at = heads[0]; records.contains(at) && !position.contains(at);) {
            position.emplace(at, position.size());
            auto it = next.find(at);
            if (it == next.end()) break;
            at = it->second;
        }
        if (position.size() != records.size()) return;
    } else {
        return;
    }
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
        auto pa = position.find(handle_of(a));
        auto pb = position.find(handle_of(b));
        const std::size_t ka = pa == position.end() ? SIZE_MAX : pa->second;
        const std::size_t kb = pb == position.end() ? SIZE_MAX : pb->second;
        return ka < kb;
    });
}

// Where a record with extended data went, for the extended data pass.
void keep_place(BuildState& s, Handle record, Handle owner, std::size_t index, bool face, bool seqend = false) {
    if (s.entity_xdata.holds(record))
        s.sub_records.push_back({record, owner, static_cast<std::uint32_t>(index), face, seqend});
}

const std::vector<Handle>* owned_list(const HandleHashMap<std::vector<Handle>>& lists, Handle h) {
    auto it = lists.find(h);
    return it == lists.end() ? nullptr : &it->second;
}

// What a 3D polyline's or a polygon mesh's vertex keeps of its record; its
// extended data joins it later, as every sub-record's.
VertexRecord pending_vertex_record(const PendingVertex3D& v, const EntityCommon& polyline) {
    return vertex_record_of(v.handle, v.common->layer, vertex_fields_of(*v.common), {}, polyline);
}

// The vertices and faces onto their polyline or mesh; `place` is told
// where each record went (its position among the vertices, or the faces).
template <typename Place>
void attach_vertices(EntityType& e, std::vector<PendingVertex> list, Place&& place) {
    if (Polyline2D* p = e.get_if_mut<Polyline2D>()) {
        for (PendingVertex& v : list)
            if (auto* v2 = std::get_if<PendingVertex2D>(&v)) {
                const auto& d = v2->data;
                place(v2->handle, p->vertices.size(), false);
                const VertexFields* own = v2->fields.get();
                p->vertices.push_back({{d.point.x, d.point.y, d.point.z}, d.start_width, d.end_width, d.bulge,
                                       d.tangent_direction, d.vertex_id, d.flags,
                                       vertex_record_of(v2->handle, v2->layer, own ? *own : VertexFields{}, {},
                                                        p->common)});
            }
    } else if (Polyline3D* p = e.get_if_mut<Polyline3D>()) {
        for (PendingVertex& v : list)
            if (auto* v3 = std::get_if<PendingVertex3D>(&v)) {
                place(v3->handle, p->vertices.size(), false);
                p->vertices.push_back({v3->location, v3->flags, pending_vertex_record(*v3, p->common)});
            }
    } else if (PolyfaceMesh* p = e.get_if_mut<PolyfaceMesh>()) {
        for (PendingVertex& v : list) {
            if (auto* v3 = std::get_if<PendingVertex3D>(&v)) {
                PolyfaceVertex out = PolyfaceVertex::make(v3->location);
                out.common = std::move(*v3->common);
                out.flags = static_cast<std::uint16_t>(v3->flags & ~4u);
                out.extra1 = out.extra2 = out.extra3 = 0;
                place(v3->handle, p->vertices.size(), false);
                p->vertices.push_back(std::move(out));
            } else if (auto* f = std::get_if<PendingFace>(&v)) {
                PolyfaceFace out = PolyfaceFace::quad(f->indices[0], f->indices[1], f->indices[2], f->indices[3]);
                out.common = std::move(*f->common);
                place(f->handle, p->faces.size(), true);
                p->faces.push_back(std::move(out));
            }
        }
    } else if (PolygonMesh* p = e.get_if_mut<PolygonMesh>()) {
        for (PendingVertex& v : list)
            if (auto* v3 = std::get_if<PendingVertex3D>(&v)) {
                place(v3->handle, p->vertices.size(), false);
                p->vertices.push_back({v3->location, v3->flags, pending_vertex_record(*v3, p->common)});
            }
    }
}

// Dictionary variables take their names from the dictionary entries that
// own them (their records hold none), the first entry met winning.
void name_dictionary_variables(CadDocument& doc) {
    // The names stay where they are: only dictionary variables change
    // below, never a dictionary, and the map does not move its values.
    std::vector<std::pair<Handle, const std::string*>> names;
    for (const auto& [key, obj] : doc.objects)
        if (const Dictionary* d = obj.get_if<Dictionary>())
            for (const DictionaryEntry& e : d->entries) names.emplace_back(e.handle, &e.name);
    for (const auto& [h, name] : names)
        if (ObjectType* o = doc.objects.find_mut(h))
            if (DictionaryVariable* v = o->get_if_mut<DictionaryVariable>(); v && v->name.empty()) v->name = *name;
}

// The owners a note names of the records whose owner the file does not
// hold.
constexpr std::size_t kOwnersNamed = 10;

// Attributes, vertices and sequence ends wait for their owner; those whose
// owner the file does not hold have no place in the drawing and are left
// out, said in one note: "Left out 1 attribute and 1 sequence end whose
// owner the file does not hold: 2A0".
void note_records_without_owner(BuildState& s) {
    std::uint64_t attributes = 0, vertices = 0, ends = 0;
    std::vector<std::uint64_t> owners;
    for (const auto& [owner, list] : s.attributes) {
        attributes = saturating_add(attributes, list.size());
        owners.push_back(owner.value);
    }
    for (const auto& [owner, list] : s.pending.vertices) {
        vertices = saturating_add(vertices, list.size());
        owners.push_back(owner.value);
    }
    for (const auto& [owner, end] : s.pending.seqends)
        if (!s.doc.entity_index.contains(owner)) {
            ++ends;
            owners.push_back(owner.value);
        }
    if (owners.empty()) return;
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    std::vector<std::string> parts;
    const auto part = [&](std::uint64_t n, std::string_view one, std::string_view many) {
        if (n != 0) parts.push_back(fmt::format("{} {}", n, n == 1 ? one : many));
    };
    part(attributes, "attribute", "attributes");
    part(vertices, "vertex", "vertices");
    part(ends, "sequence end", "sequence ends");
    std::string what = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) what += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    std::vector<std::string> named;
    for (std::size_t i = 0; i < owners.size() && i < kOwnersNamed; ++i) named.push_back(fmt::format("{:X}", owners[i]));
    std::string list = fmt::format("{}", fmt::join(named, ", "));
    if (owners.size() > kOwnersNamed) list += fmt::format(" and {} other handles", owners.size() - kOwnersNamed);
    s.notifications.notify_summary(fmt::format("Left out {} whose {} the file does not hold: {}", what,
                                               owners.size() == 1 ? "owner" : "owners", list));
}

}  // namespace

void run_post_pass(BuildState& s) {
    CadDocument& doc = s.doc;
    s.report_progress(875);
    const auto start = Clock::now();

    // Polylines and meshes with their vertices.
    for (auto& [h, entity] : s.pending.polylines) {
        std::vector<PendingVertex> list;
        if (auto it = s.pending.vertices.find(h); it != s.pending.vertices.end()) {
            list = std::move(it->second);
            s.pending.vertices.erase(it);
        }
        order_owned_records(list, owned_list(s.pending.owned_vertices, h), s.next_entity, pending_vertex_handle);
        attach_vertices(entity, std::move(list), [&](Handle record, std::size_t index, bool face) {
            keep_place(s, record, h, index, face);
        });
        if (auto seqend = s.pending.seqends.find(h); seqend != s.pending.seqends.end()) {
            if (SeqendRecord* end = seqend_record(entity)) {
                end->handle = seqend->second;
                keep_place(s, seqend->second, h, 0, false, true);
            }
        }
        s.handled = saturating_add(s.handled, 1);
        if (s.visitor) {
            if (auto kept = (*s.visitor)(doc, std::move(entity))) (void)doc.add_loaded_entity(std::move(*kept));
        } else {
            (void)doc.add_loaded_entity(std::move(entity));
        }
    }
    s.pending.polylines.clear();

    // Inserts with their attributes and sequence ends.
    for (SharedEntity& slot : doc.entities) {
        const Insert* insert = slot->get_if<Insert>();
        if (!insert) continue;
        const Handle h = insert->common.handle;
        auto attributes = s.attributes.find(h);
        auto seqend = s.pending.seqends.find(h);
        if (attributes == s.attributes.end() && seqend == s.pending.seqends.end()) continue;
        Insert& changed = *change_entity_slot(doc, slot).get_if_mut<Insert>();
        if (attributes != s.attributes.end()) {
            changed.attributes = std::move(attributes->second);
            s.attributes.erase(attributes);
            order_owned_records(changed.attributes, owned_list(s.pending.owned_attributes, h), s.next_entity,
                                [](const AttributeEntity& a) { return a.common.handle; });
            for (std::size_t i = 0; i < changed.attributes.size(); ++i)
                keep_place(s, changed.attributes[i].common.handle, h, i, false);
        }
        if (seqend != s.pending.seqends.end()) {
            changed.seqend.handle = seqend->second;
            keep_place(s, seqend->second, h, 0, false, true);
        }
    }
    note_records_without_owner(s);

    // Names of multiline styles, tolerance dimension styles and groups.
    HandleHashMap<std::string> mline_styles;
    for (const auto& [key, obj] : doc.objects)
        if (const MLineStyle* m = obj.get_if<MLineStyle>()) mline_styles.insert_or_assign(m->handle, m->name);
    HandleHashMap<std::string> dim_styles;
    for (const DimStyle& d : doc.dim_styles) dim_styles.insert_or_assign(d.handle, d.name);
    HandleHashMap<std::string> image_files;
    for (const auto& [key, obj] : doc.objects)
        if (const ImageDefinition* i = obj.get_if<ImageDefinition>(); i && !i->file_name.empty())
            image_files.insert_or_assign(i->handle, i->file_name);
    for (SharedEntity& slot : doc.entities) {
        if (const MLine* m = slot->get_if<MLine>(); m && m->style_handle) {
            auto it = mline_styles.find(*m->style_handle);
            if (it != mline_styles.end() && it->second != m->style_name)
                change_entity_slot(doc, slot).get_if_mut<MLine>()->style_name = it->second;
        } else if (const Tolerance* t = slot->get_if<Tolerance>(); t && t->dimension_style_handle) {
            auto it = dim_styles.find(*t->dimension_style_handle);
            if (it != dim_styles.end() && it->second != t->dimension_style)
                change_entity_slot(doc, slot).get_if_mut<Tolerance>()->dimension_style = it->second;
        } else if (const RasterImage* i = slot->get_if<RasterImage>(); i && i->file_path.empty() && i->image_definition_handle) {
            auto it = image_files.find(*i->image_definition_handle);
            if (it != image_files.end()) change_entity_slot(doc, slot).get_if_mut<RasterImage>()->file_path = it->second;
        }
    }

    // A group takes the name of the last dictionary entry that names it,
    // dictionaries in handle order.
    std::vector<std::pair<Handle, std::string>> group_names;
    for (const auto& [key, d] : sorted_objects_of<Dictionary>(doc))
        for (const DictionaryEntry& e : d->entries)
            if (const ObjectType* o = doc.objects.find(e.handle); o && o->get_if<Group>())
                group_names.emplace_back(e.handle, e.name);
    for (auto& [h, name] : group_names) doc.objects.find_mut(h)->get_if_mut<Group>()->name = std::move(name);

    // Xrecords take their names from the dictionaries, and attributes and
    // materials what their xrecords hold.
    passes::resolve_xrecord_names(doc);
    passes::resolve_xrecord_backed_properties(doc);
    name_dictionary_variables(doc);

    s.perf_line(fmt::format("post={:.1f}ms", millis_since(start)));
    s.report_progress(925);
}

}  // namespace plotwerk::io::dwg::builder
