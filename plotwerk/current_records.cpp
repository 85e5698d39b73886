#include "plotwerk/current_records.hpp"

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::current_records {

namespace {

template <typename T>
const T* object_at(const CadDocument& doc, Handle h) {
    const ObjectType* o = h.is_null() ? nullptr : doc.objects.find(h);
    return o ? o->get_if<T>() : nullptr;
}

const Dictionary* dictionary_of(const CadDocument& doc, const HeaderVariables& header, RecordKind kind) {
    const Handle folder =
        kind == RecordKind::MLineStyle ? header.acad_mlinestyle_dictionary : header.acad_material_dictionary;
    return object_at<Dictionary>(doc, folder);
}

// A multiline style or a material of a name: the entry of its dictionary
// when that is one, else the one of the name with the smallest handle.
template <typename T>
Handle object_named(const CadDocument& doc, const Dictionary* folder, std::string_view name) {
    if (folder)
        if (const std::optional<Handle> entry = folder->get(name); entry && object_at<T>(doc, *entry)) return *entry;
    Handle smallest{};
    for (const auto& [handle, o] : doc.objects)
        if (const T* m = o.template get_if<T>();
            m && support::text::equals_ignore_ascii_case(m->name, name) && (smallest.is_null() || handle < smallest))
            smallest = handle;
    return smallest;
}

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
    const Dictionary* folder = dictionary_of(doc, header, kind);
    const Handle h = kind == RecordKind::MLineStyle ? object_named<MLineStyle>(doc, folder, name)
                                                    : object_named<Material>(doc, folder, name);
    if (h.is_null()) return std::nullopt;
    return h;
}

void name_initial_records(CadDocument& doc) {
    for (const CurrentRecord& r : rows::kTable)
        if (const std::optional<Handle> h =
                record_named(doc, doc.header, r.kind, r.naming == Naming::Fixed ? r.fixed : r.initial))
            doc.header.*r.handle = *h;
}

void follow(HeaderVariables& header, RecordKind kind, Handle from, Handle to) {
    for (const CurrentRecord& r : rows::kTable)
        if (r.follows && r.kind == kind && header.*r.handle == from) header.*r.handle = to;
}

std::optional<std::string> name_of(const CadDocument& doc, const HeaderVariables& header, RecordKind kind, Handle h) {
    std::optional<std::string> name;
    if (with_table(doc, kind, [&](const auto& table) {
            if (const auto* r = table.with_handle(h)) name = r->name;
        }))
        return name;
    const Dictionary* folder = dictionary_of(doc, header, kind);
    return kind == RecordKind::MLineStyle ? object_name<MLineStyle>(doc, folder, h)
                                          : object_name<Material>(doc, folder, h);
}

}  // namespace plotwerk::current_records
