#include "plotwerk/passes/header_names.hpp"

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::passes {

namespace {

using H = HeaderVariables;

// Whether a handle whose name is empty names nothing (a reference the
// drawing may leave unset) or keeps its record (one it always has).
enum class Unset : bool { Kept, None };

template <typename T>
struct Slot {
    const Table<T> CadDocument::* table;
    std::string H::* name;
    Handle H::* handle;
    Unset unset;
};

constexpr Slot<Layer> kLayers[] = {{&CadDocument::layers, &H::clayer, &H::current_layer_handle, Unset::Kept}};
constexpr Slot<LineType> kLineTypes[] = {
    {&CadDocument::line_types, &H::celtype, &H::current_line_type_handle, Unset::Kept},
    {&CadDocument::line_types, &H::dimltype, &H::dim_line_type_handle, Unset::None},
    {&CadDocument::line_types, &H::dimltex1, &H::dim_ext_line1_type_handle, Unset::None},
    {&CadDocument::line_types, &H::dimltex2, &H::dim_ext_line2_type_handle, Unset::None},
};
constexpr Slot<TextStyle> kTextStyles[] = {
    {&CadDocument::text_styles, &H::textstyle, &H::current_text_style_handle, Unset::Kept},
    {&CadDocument::text_styles, &H::dimtxsty, &H::dim_text_style_handle, Unset::Kept},
};
constexpr Slot<DimStyle> kDimStyles[] = {
    {&CadDocument::dim_styles, &H::dimstyle, &H::current_dim_style_handle, Unset::Kept}};
constexpr Slot<Ucs> kUcss[] = {
    {&CadDocument::ucss, &H::ucsname, &H::ucs_name_handle, Unset::None},
    {&CadDocument::ucss, &H::ucsbase, &H::ucs_base_handle, Unset::None},
    {&CadDocument::ucss, &H::ucsorthoref, &H::ucs_orthoref_handle, Unset::None},
    {&CadDocument::ucss, &H::pucsname, &H::pucs_name_handle, Unset::None},
    {&CadDocument::ucss, &H::pucsbase, &H::pucs_base_handle, Unset::None},
    {&CadDocument::ucss, &H::pucsorthoref, &H::pucs_orthoref_handle, Unset::None},
};

template <typename F>
void for_each_slot(F&& f) {
    for (const auto& s : kLayers) f(s);
    for (const auto& s : kLineTypes) f(s);
    for (const auto& s : kTextStyles) f(s);
    for (const auto& s : kDimStyles) f(s);
    for (const auto& s : kUcss) f(s);
}

const MLineStyle* mline_style_at(const CadDocument& doc, Handle h) {
    const ObjectType* o = h.is_null() ? nullptr : doc.objects.find(h);
    return o ? o->get_if<MLineStyle>() : nullptr;
}

}  // namespace

Handle multiline_style_named(const CadDocument& doc, Handle styles_dictionary, std::string_view name) {
    if (name.empty()) return Handle{};
    const ObjectType* folder = doc.objects.find(styles_dictionary);
    if (const Dictionary* d = folder ? folder->get_if<Dictionary>() : nullptr)
        if (const std::optional<Handle> entry = d->get(name); entry && mline_style_at(doc, *entry)) return *entry;
    Handle smallest{};
    for (const auto& [handle, o] : doc.objects)
        if (const MLineStyle* m = o.get_if<MLineStyle>();
            m && support::text::equals_ignore_ascii_case(m->name, name) && (smallest.is_null() || handle < smallest))
            smallest = handle;
    return smallest;
}

void name_header_records(CadDocument& doc) {
    HeaderVariables& h = doc.header;
    for_each_slot([&](const auto& s) {
        if (const auto* r = record_with(doc.*s.table, h.*s.handle)) h.*s.name = r->name;
    });
    // A multiline style goes by its entry in the styles' dictionary, whose
    // case its own name need not keep ("Standard" for "STANDARD").
    const MLineStyle* m = mline_style_at(doc, h.current_mline_style_handle);
    if (!m) return;
    h.cmlstyle = m->name;
    const ObjectType* folder = doc.objects.find(h.acad_mlinestyle_dictionary);
    if (const Dictionary* d = folder ? folder->get_if<Dictionary>() : nullptr)
        for (const DictionaryEntry& e : d->entries)
            if (e.handle == h.current_mline_style_handle) {
                h.cmlstyle = e.name;
                break;
            }
}

void point_header_at_named_records(const CadDocument& doc, HeaderVariables& h) {
    for_each_slot([&](const auto& s) {
        const std::string& name = h.*s.name;
        if (const auto* r = name.empty() ? nullptr : (doc.*s.table).get(name)) h.*s.handle = r->handle;
        else if (name.empty() && s.unset == Unset::None) h.*s.handle = Handle{};
    });
    if (const Handle m = multiline_style_named(doc, h.acad_mlinestyle_dictionary, h.cmlstyle); !m.is_null())
        h.current_mline_style_handle = m;
}

}  // namespace plotwerk::passes
