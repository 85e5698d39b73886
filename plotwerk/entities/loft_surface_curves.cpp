// The curves of lofted surfaces and the handles of the entities they were
// made from, kept in records of their own.

#include <utility>

#include "plotwerk/entities/loft_parameters.hpp"
#include "plotwerk/record_tags.hpp"
#include "plotwerk/entities/loft_records.hpp"

namespace plotwerk::loft_surface_curves {

namespace {

// These numbers are written as group 70 of each curve, so changing one would alter the meaning of
// records already in drawings.
enum Role : std::int16_t { kCrossSection = 0, kGuide = 1, kPath = 2 };

// One part is enough to count as having handles. `restore_references` skips such a surface
// entirely and does not complete it from the record.
bool has_handles(const LoftedSurfaceData& l) {
    return !l.cross_section_handles.empty() || !l.guide_handles.empty() || !l.path_handle.is_null();
}

// The counterpart for embedded curves: `restore` leaves a surface alone if it has as much as a
// single guide.
bool has_curves(const LoftedSurfaceData& l) { return !l.cross_sections.empty() || !l.guides.empty() || l.path; }

// Copies of the entities, or none at all when one of them cannot be copied.
std::vector<EmbeddedEntity> all_or_nothing(const CadDocument& doc, const std::vector<Handle>& handles) {
    std::vector<EmbeddedEntity> out;
    for (Handle h : handles) {
        EmbeddedEntity e = embedded_from_handle(doc, h);
        // Element n of the result stands for handle n; dropping just the failed one would shift
        // the rest.
        if (!e) return {};
        out.push_back(std::move(e));
    }
    return out;
}

// Fills the embedded curves a lofted surface lacks.
void fill_missing(CadDocument& doc, Handle surface, LoftedSurfaceData& from) {
    EntityType* e = doc.get_entity_mut(surface);
    Surface* s = e ? e->get_if_mut<Surface>() : nullptr;
    auto* l = s ? std::get_if<LoftedSurfaceData>(&s->surface_data) : nullptr;
    if (!l) return;
    // Each part is judged by itself: a surface that has guides but no cross sections keeps its
    // guides and takes only the cross sections. Parts that are empty in `from` stay empty.
    if (l->cross_sections.empty()) l->cross_sections = std::move(from.cross_sections);
    if (l->guides.empty()) l->guides = std::move(from.guides);
    if (!l->path) l->path = std::move(from.path);
}

}  // namespace

// Reads strictly in sequence, unlike the options record: the version, then for each curve 70
// (role), 91 (type), 92 (bits) and its 310 chunks. A single flaw refuses the record with all its
// curves. With one curve of 20 bits in one 3-byte chunk, `k` starts at 1, the chunk sits at 4, and
// `k` moves on to 5, the end.
std::optional<LoftCurves> decode(std::span<const XRecordEntry> entries) {
    // The version has to be the very first entry, so `has_version`, which finds group 90 at any
    // position, would not be strict enough.
    if (entries.empty() || entries[0].code != 90 || loft_records::integer(entries[0].value) != 1) return std::nullopt;
    LoftCurves curves;
    std::size_t k = 1;
    while (k < entries.size()) {
        // The bounds test comes first because the three lookups after it need the whole curve
        // header to be there.
        if (k + 2 >= entries.size() || entries[k].code != 70 || entries[k + 1].code != 91 || entries[k + 2].code != 92)
            return std::nullopt;
        const auto role = loft_records::integer(entries[k].value);
        const auto type = loft_records::integer(entries[k + 1].value);
        const auto bits = loft_records::integer(entries[k + 2].value);
        if (!role || !type || !bits || *bits < 1 || static_cast<std::uint64_t>(*bits) > kMaxEmbeddedBits)
            return std::nullopt;
        // The run of chunks ends at the first entry of another group, which the next round then
        // requires to be a group 70.
        std::size_t end = k + 3;
        std::vector<const XRecordEntry*> chunks;
        while (end < entries.size() && entries[end].code == 310) chunks.push_back(&entries[end++]);
        auto bytes = loft_records::join_chunks(chunks, static_cast<std::uint64_t>(*bits));
        if (!bytes) return std::nullopt;
        auto decoded = embedded_records::decode(static_cast<std::uint32_t>(*type), static_cast<std::uint64_t>(*bits),
                                                std::move(*bytes));
        if (!decoded) return std::nullopt;
        switch (*role) {
        case kCrossSection: curves.cross_sections.push_back(std::move(decoded->entity)); break;
        case kGuide: curves.guides.push_back(std::move(decoded->entity)); break;
        case kPath:
            // Sections and guides may repeat, but a second path makes the record invalid.
            if (curves.path) return std::nullopt;
            curves.path = std::move(decoded->entity);
            break;
        default: return std::nullopt;
        }
        // `end` is at least k + 3, so each round makes progress even when a curve has no chunks.
        k = end;
    }
    return curves;
}

XRecord encode(const LoftCurves& curves) {
    XRecord r = loft_records::fresh(kLoftCurvesRecord);
    // Written even if no curve follows; `decode` reads such a record as valid but empty.
    r.entries.push_back({90, std::int32_t{1}});
    const auto add = [&](const EmbeddedEntity& curve, Role role) {
        // A curve kept only as bits the codec could not read has nothing to
        // store; leaving it out keeps the other curves readable.
        const auto e = loft_records::encodable(embedded_records::encode(curve));
        if (!e) return;
        r.entries.push_back({70, static_cast<std::int16_t>(role)});
        loft_records::append_embedded(r, *e, 91, 92);
    };
    // Curves of one role keep their order, as `decode` appends them in the order it meets them.
    for (const EmbeddedEntity& c : curves.cross_sections) add(c, kCrossSection);
    for (const EmbeddedEntity& c : curves.guides) add(c, kGuide);
    if (curves.path) add(curves.path, kPath);
    return r;
}

// The three counts split one flat list of 330 handles. With 91 = 2, 92 = 1, 93 = 1 and four
// handles, the first two are cross sections, the third is a guide and the last is the path.
std::optional<LoftReferences> read_references(std::span<const XRecordEntry> entries) {
    if (!loft_records::has_version(entries)) return std::nullopt;
    const auto i = loft_records::first_integer(entries, 91);
    const auto j = loft_records::first_integer(entries, 92);
    const auto k = loft_records::first_integer(entries, 93);
    // Negative counts are refused here because they could still add up to the right total and then
    // send the iterators below out of range. The sum cannot overflow, as each count comes from an
    // integer of at most 32 bits.
    if (!i || !j || !k || *i < 0 || *j < 0 || (*k != 0 && *k != 1)) return std::nullopt;
    std::vector<Handle> handles;
    for (const XRecordEntry& e : entries)
        if (const XRecordHandle* h = std::get_if<XRecordHandle>(&e.value); h && e.code == 330) handles.push_back(*h);
    // This equality keeps the splits below inside the list and guarantees that `back()` has an
    // element when there is a path.
    if (static_cast<std::uint64_t>(*i + *j + *k) != handles.size()) return std::nullopt;
    LoftReferences refs;
    const auto at = [&](std::int64_t n) { return handles.begin() + static_cast<std::ptrdiff_t>(n); };
    refs.cross_sections.assign(handles.begin(), at(*i));
    refs.guides.assign(at(*i), at(*i + *j));
    if (*k == 1) refs.path = handles.back();
    return refs;
}

XRecord encode_references(const LoftReferences& refs) {
    XRecord r = loft_records::fresh(kLoftReferencesRecord);
    const auto count = [](std::size_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n)); };
    r.entries = {{90, std::int32_t{1}},
                 {91, count(refs.cross_sections.size())},
                 {92, count(refs.guides.size())},
                 {93, std::int32_t{refs.path ? 1 : 0}}};
    // Sections, guides, path: `read_references` tells the roles apart by position alone, so this
    // order is part of the format.
    for (Handle h : refs.cross_sections) r.entries.push_back({330, h});
    for (Handle h : refs.guides) r.entries.push_back({330, h});
    if (refs.path) r.entries.push_back({330, *refs.path});
    // Called once all handle entries are in place, so that it works on the full list. The curves
    // record holds no handle entries and does without this call.
    r.synchronize_object_references();
    return r;
}

// The null result is what `all_or_nothing` tests for. The entity is copied into an object of its
// own, so the surface does not share the drawing's entity.
EmbeddedEntity embedded_from_handle(const CadDocument& doc, Handle handle) {
    const EntityType* e = doc.get_entity(handle);
    if (!e) return nullptr;
    const bool curve = e->get_if<Point>() || e->get_if<Line>() || e->get_if<Arc>() || e->get_if<Circle>() ||
                       e->get_if<Ellipse>() || e->get_if<LwPolyline>() || e->get_if<Spline>() || e->get_if<Ray>() ||
                       e->get_if<XLine>() || e->get_if<Region>();
    if (!curve) return nullptr;
    return std::make_shared<const EntityType>(*e);
}

void store_references(CadDocument& doc) {
    struct Found {
        Handle handle;
        LoftReferences refs;
    };
    // Handles and references are copied out first, because the second loop changes entities and
    // dictionaries while the pointers from `lofted` lead into those entities.
    std::vector<Found> surfaces;
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e)) continue;
        if (const LoftedSurfaceData* l = loft_records::lofted(*e))
            surfaces.push_back({e->handle(), {l->cross_section_handles, l->guide_handles,
                                              l->path_handle.is_null() ? std::nullopt : std::optional(l->path_handle)}});
    }
    for (const Found& s : surfaces) {
        const bool any = !s.refs.cross_sections.empty() || !s.refs.guides.empty() || s.refs.path;
        const std::optional<Handle> field = doc.extension_dictionary_handle(s.handle);
        // A surface with neither handles nor an old record is passed over, so no dictionary is
        // made for it.
        if (!any && !loft_parameters::has_record(doc, field, kLoftReferencesRecord)) continue;
        LoftedSurfaceData converted;
        converted.cross_sections = all_or_nothing(doc, s.refs.cross_sections);
        converted.guides = all_or_nothing(doc, s.refs.guides);
        // A path that cannot be embedded does not affect the other two parts. The record below is
        // built from the handles themselves, so they are stored whether or not their entities
        // could be copied.
        if (s.refs.path) converted.path = embedded_from_handle(doc, *s.refs.path);
        std::optional<Dictionary> d = loft_records::entity_dictionary(doc, s.handle, field);
        // With no handle left for a dictionary, the surface is passed over before its curves are
        // filled in.
        if (!d) continue;
        fill_missing(doc, s.handle, converted);
        if (any)
            loft_records::store_new(doc, *d, encode_references(s.refs));
        else
            loft_records::remove(doc, *d, kLoftReferencesRecord);
    }
}

void store(CadDocument& doc) {
    struct Found {
        Handle handle;
        std::optional<Handle> field;
        LoftCurves curves;
    };
    std::vector<Found> surfaces;
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e)) continue;
        const LoftedSurfaceData* l = loft_records::lofted(*e);
        if (!l) continue;
        // Taken from the entity itself, where `store_references` has already entered the
        // dictionary it used, so both records of a surface end up in the same one.
        const std::optional<Handle> field = e->common().xdictionary_handle();
        if (has_curves(*l) || loft_parameters::has_record(doc, field, kLoftCurvesRecord))
            surfaces.push_back({e->handle(), field, {l->cross_sections, l->guides, l->path}});
    }
    for (const Found& s : surfaces) {
        std::optional<Dictionary> d = loft_records::entity_dictionary(doc, s.handle, s.field);
        if (!d) continue;
        // The choice rests on the surface's curves, not on what can be encoded: if none of them
        // can, a record with only its version is stored.
        if (!s.curves.cross_sections.empty() || !s.curves.guides.empty() || s.curves.path)
            loft_records::store_new(doc, *d, encode(s.curves));
        else
            loft_records::remove(doc, *d, kLoftCurvesRecord);
    }
}

void restore_references(CadDocument& doc, const EntityKindSet* kinds) {
    if (kinds && !kinds->any<Surface>()) return;
    std::vector<std::pair<Handle, LoftReferences>> found;
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e)) continue;
        const LoftedSurfaceData* l = loft_records::lofted(*e);
        // Handles that came with the surface take precedence over the record.
        if (!l || has_handles(*l)) continue;
        const XRecord* r = doc.xrecord(e->handle(), kLoftReferencesRecord);
        if (!r || r->entries.empty()) continue;
        if (auto refs = read_references(r->entries)) found.emplace_back(e->handle(), std::move(*refs));
    }
    for (auto& [h, refs] : found) {
        EntityType* e = doc.get_entity_mut(h);
        Surface* s = e ? e->get_if_mut<Surface>() : nullptr;
        auto* l = s ? std::get_if<LoftedSurfaceData>(&s->surface_data) : nullptr;
        if (!l) continue;
        l->cross_section_handles = std::move(refs.cross_sections);
        l->guide_handles = std::move(refs.guides);
        // A missing path becomes the null handle, which `has_handles` counts as no path.
        l->path_handle = refs.path.value_or(Handle{});
    }
}

void restore(CadDocument& doc, const EntityKindSet* kinds) {
    // With an empty object store there is no dictionary to follow, so the entities need not be
    // visited.
    if (doc.objects.empty() || (kinds && !kinds->any<Surface>())) return;
    std::vector<std::pair<Handle, LoftCurves>> found;
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e)) continue;
        const LoftedSurfaceData* l = loft_records::lofted(*e);
        const std::optional<Handle>& field = e->common().xdictionary_handle();
        // Only surfaces without any curve get this far, so replacing all three parts in the second
        // loop loses nothing.
        if (!l || has_curves(*l) || !field) continue;
        const ObjectType* d = doc.objects.find(*field);
        const Dictionary* dictionary = d ? d->get_if<Dictionary>() : nullptr;
        const std::optional<Handle> entry = dictionary ? dictionary->get(kLoftCurvesRecord) : std::nullopt;
        const ObjectType* x = entry ? doc.objects.find(*entry) : nullptr;
        const XRecord* record = x ? x->get_if<XRecord>() : nullptr;
        if (!record) continue;
        // A record without entries needs no test of its own, since `decode` refuses it.
        if (auto curves = decode(record->entries)) found.emplace_back(e->handle(), std::move(*curves));
    }
    for (auto& [h, curves] : found) {
        EntityType* e = doc.get_entity_mut(h);
        Surface* s = e ? e->get_if_mut<Surface>() : nullptr;
        auto* l = s ? std::get_if<LoftedSurfaceData>(&s->surface_data) : nullptr;
        if (!l) continue;
        l->cross_sections = std::move(curves.cross_sections);
        l->guides = std::move(curves.guides);
        l->path = std::move(curves.path);
    }
}

}  // namespace plotwerk::loft_surface_curves
