/*
 * Resolves names to handles and handles to names, both for kinds kept in tables and for multiline
 * styles and materials, which are objects. When with_table returns true its answer is final, even
 * if nothing was found; otherwise the dictionary named by the header and the objects themselves
 * are consulted. ObjectsByName answers the same question from an index. The header's current
 * handles are set and moved by walking rows::kTable.
 */
#include "plotwerk/current_records.hpp"

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::current_records {

namespace {

// Gives null for a null handle, an unknown one or an object of another type, so callers need a
// single check.
template <typename T>
const T* object_at(const CadDocument& doc, Handle h) {
    const ObjectType* o = h.is_null() ? nullptr : doc.objects.find(h);
    return o ? o->get_if<T>() : nullptr;
}

// Meant for the two object kinds only: whatever is not MLineStyle is taken as Material. The result
// is null when the header's handle leads to no dictionary.
const Dictionary* dictionary_of(const CadDocument& doc, const HeaderVariables& header, RecordKind kind) {
    const Handle folder =
        kind == RecordKind::MLineStyle ? header.acad_mlinestyle_dictionary : header.acad_material_dictionary;
    return object_at<Dictionary>(doc, folder);
}

// Calls f with the name and handle of each multiline style or each
// material (`kind`) of the drawing.
template <typename F>
void for_each_object(const CadDocument& doc, RecordKind kind, F&& f) {
    // T cannot be deduced from an argument, hence the explicit operator() calls below.
    const auto each = [&]<typename T>() {
        for (const auto& [handle, o] : doc.objects)
            if (const T* m = o.template get_if<T>()) f(std::string_view(m->name), handle);
    };
    if (kind == RecordKind::MLineStyle) each.template operator()<MLineStyle>();
    else each.template operator()<Material>();
}

// An entry may lead to a missing object or to one of another type, and then it must not end the
// search.
bool settled(const CadDocument& doc, RecordKind kind, const ObjectsByName::Found& found) {
    return found.entry && names_record(doc, kind, *found.entry);
}

// Prefers a valid dictionary entry, then the handle in smallest, where null means that no object
// had the name.
std::optional<Handle> chosen(const CadDocument& doc, RecordKind kind, const ObjectsByName::Found& found) {
    if (settled(doc, kind, found)) return found.entry;
    if (found.smallest.is_null()) return std::nullopt;
    return found.smallest;
}

// The dictionary's name wins over the object's own, as the two can differ. The handle must lead to
// a T first, so a stale entry yields no name.
template <typename T>
std::optional<std::string> object_name(const CadDocument& doc, const Dictionary* folder, Handle h) {
    const T* m = object_at<T>(doc, h);
    if (!m) return std::nullopt;
    if (folder)
        for (const DictionaryEntry& e : folder->entries)
            if (e.handle == h) return e.name;
    return m->name;
}

}  // namespace

bool names_record(const CadDocument& doc, RecordKind kind, Handle h) {
    bool found = false;
    if (with_table(doc, kind, [&](const auto& table) { found = table.with_handle(h) != nullptr; })) return found;
    return kind == RecordKind::MLineStyle ? object_at<MLineStyle>(doc, h) != nullptr
                                          : object_at<Material>(doc, h) != nullptr;
}

std::optional<Handle> record_named(const CadDocument& doc, const HeaderVariables& header, RecordKind kind,
                                   std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::optional<Handle> found;
    if (with_table(doc, kind, [&](const auto& table) {
            if (const auto* r = table.get(name)) found = r->handle;
        }))
        return found;
    // A multiline style or a material: the objects are walked only when
    // the dictionary's entry names none.
    ObjectsByName::Found named;
    if (const Dictionary* folder = dictionary_of(doc, header, kind))
        if (const std::optional<Handle> entry = folder->get(name)) named.take_entry(*entry);
    if (!settled(doc, kind, named))
        for_each_object(doc, kind, [&](std::string_view n, Handle h) {
            if (support::text::equals_ignore_ascii_case(n, name)) named.take_record(h);
        });
    return chosen(doc, kind, named);
}

// Does the walk over the objects once, where record_named may repeat it on each call. Entries and
// objects share a key folded to upper case, so an entry "Oak" and an object "OAK" meet in one
// Found.
ObjectsByName::ObjectsByName(const CadDocument& doc, const HeaderVariables& header, RecordKind kind)
    : doc_(doc), kind_(kind) {
    if (const Dictionary* folder = dictionary_of(doc, header, kind))
        for (const DictionaryEntry& e : folder->entries)
            by_name_[support::text::to_ascii_upper(e.name)].take_entry(e.handle);
    for_each_object(doc, kind,
                    [&](std::string_view n, Handle h) { by_name_[support::text::to_ascii_upper(n)].take_record(h); });
}

std::optional<Handle> ObjectsByName::find(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    const auto it = by_name_.find(support::text::to_ascii_upper(name));
    // The entry is checked against the document here, at lookup, and not while the index is built.
    return it == by_name_.end() ? std::nullopt : chosen(doc_, kind_, it->second);
}

void name_initial_records(CadDocument& doc) {
    // Tables and objects must be filled before this runs. A name that finds nothing leaves the
    // header's handle as it was.
    for (const CurrentRecord& r : rows::kTable)
        if (const std::optional<Handle> h =
                record_named(doc, doc.header, r.kind, r.naming == Naming::Fixed ? r.fixed : r.initial))
            doc.header.*r.handle = *h;
}

void follow(HeaderVariables& header, RecordKind kind, Handle from, Handle to) {
    // Rows not marked follows keep their handle even when it equals from.
    for (const CurrentRecord& r : rows::kTable)
        if (r.follows && r.kind == kind && header.*r.handle == from) header.*r.handle = to;
}

std::optional<std::string> name_of(const CadDocument& doc, const HeaderVariables& header, RecordKind kind, Handle h) {
    std::optional<std::string> name;
    if (with_table(doc, kind, [&](const auto& table) {
            if (const auto* r = table.with_handle(h)) name = r->name;
        }))
        return name;
    // A null folder is fine here: object_name then falls back to the object's own name.
    const Dictionary* folder = dictionary_of(doc, header, kind);
    return kind == RecordKind::MLineStyle ? object_name<MLineStyle>(doc, folder, h)
                                          : object_name<Material>(doc, folder, h);
}

}  // namespace plotwerk::current_records
