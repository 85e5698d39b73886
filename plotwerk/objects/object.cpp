/*
 * Answers questions about an object without the caller knowing its kind: a visit reaches whichever
 * record the union holds and reads or writes the member the kinds share. The underlay definition
 * is the exception for owners, and its branch is settled at compile time. Names come from a table
 * by kind, from a few kinds handled first, or from the record's own data.
 */
#include "plotwerk/objects/object.hpp"

namespace plotwerk {

// The special members and the comparison, which each instantiate every
// kind's, are in object_copy.cpp, object_move.cpp and object_compare.cpp.

Handle ObjectType::handle() const noexcept {
    return visit([](const auto& r) { return r.handle; });
}
void ObjectType::set_handle(Handle h) noexcept {
    visit([h](auto& r) { r.handle = h; });
}

Handle ObjectType::owner_handle() const noexcept {
    return visit([](const auto& r) -> Handle {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, UnderlayDefinition>) {
            // The branch keeps the member access below from being compiled for a record without an
            // owner.
            return Handle{};
        } else {
            return r.owner_handle;
        }
    });
}

void ObjectType::set_owner_handle(Handle h) noexcept {
    visit([h](auto& r) {
        // For an underlay definition the handle is dropped, so reading the owner back still gives
        // 0.
        if constexpr (!std::is_same_v<std::decay_t<decltype(r)>, UnderlayDefinition>) r.owner_handle = h;
    });
}

std::string_view ObjectType::dxf_name() const noexcept {
    // Indexed by tag(), so the order must follow ObjectVariant; a blank entry means the name is
    // found elsewhere, as with 6, the underlay definition.
    static constexpr std::string_view fixed[kObjectKindCount] = {
        "DICTIONARY",       "LAYOUT",          "XRECORD",         "GROUP",           "MLINESTYLE",
        "IMAGEDEF",         "",                "PLOTSETTINGS",    "MLEADERSTYLE",    "TABLESTYLE",
        "TABLECONTENT",     "SCALE",           "",                "SORTENTSTABLE",   "DICTIONARYVAR",
        "VISUALSTYLE",      "MATERIAL",        "IMAGEDEF_REACTOR", "GEODATA",        "SPATIAL_FILTER",
        "RASTERVARIABLES",  "DBCOLOR",         "ACDBPLACEHOLDER", "ACDBDICTIONARYWDFLT", "WIPEOUTVARIABLES",
        "BLOCKVISIBILITYPARAMETER", "",        "",                "",                "",
        "FIELD",            "FIELDLIST",       "",                "",                "ACAD_PROXY_OBJECT",
        "",                 "",
    };
    if (auto* u = get_if<UnderlayDefinition>()) {
        static constexpr std::string_view names[] = {"PDFDEFINITION", "DWFDEFINITION", "DGNDEFINITION"};
        // A kind of 3 or more falls back to the first name.
        return names[u->kind < 3 ? u->kind : 0];
    }
    if (auto* c = get_if<ObjectContextData>()) return c->class_name;
    if (auto* u = get_if<UnsupportedObject>()) return u->type_name;
    if (auto* a = get_if<AssociativeObject>()) return a->name;
    std::string_view f = fixed[tag()];
    if (!f.empty()) return f;
    return visit([](const auto& r) -> std::string_view {
        if constexpr (requires { r.data.class_name; }) {
            // The view points into this object and ends with it, as do the stored names returned
            // above.
            return r.data.class_name;
        } else {
            return {};
        }
    });
}

}  // namespace plotwerk
