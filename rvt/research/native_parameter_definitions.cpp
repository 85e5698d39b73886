/*
 * Builds parameter definitions from decoded objects, attaches project units to them and answers
 * which bindings apply to a category. make_definition settles the data type first, from the
 * definition class and the serialized type together, and enrich_unit later uses that type as the
 * key into the unit specifications. Binding queries go through matching_bindings, which prefers
 * answers prepared in the registry and otherwise has Registry::bindings_matching check each
 * binding against its definition. Contradictory data is returned as an error, while data that is
 * merely absent leaves a field empty or a binding out.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_parameter_definitions.hpp"

#include <fmt/format.h>

#include <array>

#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_metadata_graph.hpp"

namespace rvt::research::native_parameter_definitions {

using rvt::error::Error;

namespace {

std::unexpected<Error> fail(std::string message) { return std::unexpected(Error::invalid_input(std::move(message))); }

struct ClassRow {
    std::string_view definition_class;
    std::string_view storage;
    std::string_view expected_spec;  // empty: none expected
};

// A row without an expected type leaves the data type to the serialized member: a "ParamDefValue"
// may hold any kind of number, so its class alone does not tell which.
constexpr std::array<ClassRow, 6> kClasses{{
    {"ParamDefInt", "Integer", "autodesk.spec:spec.int64-2.0.0"},
    {"ParamDefYesNo", "Integer", "autodesk.spec:spec.bool-1.0.0"},
    {"ParamDefValue", "Double", ""},
    {"ParamDefString", "String", "autodesk.spec:spec.string-2.0.0"},
    {"ParamDefFamType", "ElementId", ""},
    {"ParamDefMaterialBrowse", "ElementId", "autodesk.spec.aec:material-1.0.0"},
}};

// Null for a class outside the table. make_definition still builds a definition then, without
// storage and marked as unsupported.
const ClassRow* class_row(std::string_view name) {
    for (const auto& row : kClasses)
        if (row.definition_class == name) return &row;
    return nullptr;
}

// The files keep a shared parameter's GUID inside its external key.
std::expected<std::optional<std::string>, Error> shared_guid(const Fv& owner) {
    const Fv* key = owner.get("m_externalParamKey");
    // An owner without the key simply has no GUID. Once the key is there, the bytes are left to
    // guid_of_bytes, and its errors reach the caller of make_definition.
    if (!key) return std::nullopt;
    constexpr native_metadata::detail::GuidErrors kErrors{"shared GUID bytes absent", "shared GUID length invalid",
                                                          "invalid GUID byte", "number too large to fit in target type"};
    return native_metadata::detail::guid_of_bytes(&(*key)["m_guidValue"]["m_guid"]["guid_bytes"], kErrors);
}

std::optional<std::string> display_unit_of(const Fv& entry) {
    if (const auto* text = entry["m_unitTypeId"]["m_typeId"].as_str()) return *text;
    return std::nullopt;
}

// Shared by both definition kinds, which name their unit fields alike. Without a data type, or
// without a project entry for it, the definition keeps the status it had.
template <class D>
void enrich(D& definition, const std::optional<std::string>& spec, const std::map<std::string, Fv, std::less<>>& specs) {
    if (!spec) return;
    const auto it = specs.find(*spec);
    if (it == specs.end()) return;
    definition.unit_type_id = display_unit_of(it->second);
    definition.unit = it->second;
    definition.unit_status = "resolved_native_project_units";
}

// The member's "m_typeId" text; none when the value is no object or lacks the
// member; an error when the member holds something else.
std::expected<std::optional<std::string>, Error> typed_id(const Fv& value, std::string_view member) {
    if (!value.as_obj()) return std::nullopt;
    const Fv* m = value.get(member);
    if (!m) return std::nullopt;
    // An object whose "m_typeId" is not text falls through to the error as well.
    if (m->as_obj())
        if (const auto* text = (*m)["m_typeId"].as_str()) return *text;
    return fail(fmt::format("invalid definition {}", member));
}

}  // namespace

// Absent members get no entry, so a reader has to look a name up instead of assuming it; a value
// that is no object gives an empty map.
std::map<std::string, Fv> owner_fields(const Fv& value) {
    std::map<std::string, Fv> out;
    if (!value.as_obj()) return out;
    for (std::string_view name :
         {"m_bindingIds", "m_instanceParam", "m_famId", "m_description", "m_userModifiable", "m_hideWhenNoValue"})
        if (const Fv* m = value.get(name)) out.emplace(std::string(name), *m);
    return out;
}

// Works in a fixed order of data type, GUID, type id and group id, and the first of these that is
// malformed decides the error returned. The definition object is kept whole in value, so nothing
// the other fields leave out is lost.
std::expected<Definition, Error> make_definition(std::string_view owner_class, const Fv& owner,
                                                 std::string_view definition_class, const Fv& definition,
                                                 std::uint64_t object_index, std::int64_t owner_id, std::string caption) {
    Definition d;
    d.definition_class = std::string(definition_class);
    d.owner_class = std::string(owner_class);
    d.caption = std::move(caption);
    const ClassRow* row = class_row(definition_class);
    if (row) d.storage = std::string(row->storage);
    auto serialized = typed_id(definition, "m_specTypeId");
    if (!serialized) return std::unexpected(serialized.error());
    // For "ParamDefYesNo" the expected type is the bool one. Without a serialized type that one is
    // filled in, an equal serialized type is kept and noted as the source, and a different one,
    // such as the string type, refuses the definition.
    if (row && !row->expected_spec.empty()) {
        if (!*serialized) {
            d.spec_type_id = std::string(row->expected_spec);
            d.spec_source = "validated_concrete_definition_class";
        } else if (**serialized == row->expected_spec) {
            d.spec_type_id = std::move(*serialized);
            d.spec_source = "serialized_spec_type_id";
        } else {
            return fail("definition class and serialized specification disagree");
        }
    } else if (*serialized) {
        d.spec_type_id = std::move(*serialized);
        d.spec_source = "serialized_spec_type_id";
    } else {
        // spec_type_id stays empty here, so enrich_unit will leave this definition as it is.
        d.spec_source = "unresolved";
    }
    auto guid = shared_guid(owner);
    if (!guid) return std::unexpected(guid.error());
    d.guid = std::move(*guid);
    d.owner_fields = owner_fields(owner);
    auto type = typed_id(definition, "m_typeId");
    if (!type) return std::unexpected(type.error());
    d.type_id = std::move(*type);
    auto group = typed_id(definition, "m_groupTypeId");
    if (!group) return std::unexpected(group.error());
    d.group_type_id = std::move(*group);
    // Only a known storage other than "Double" rules a unit out. An unknown class has no storage
    // and therefore stays "unresolved", like a "Double" does until enrich_unit finds its unit.
    d.unit_status = d.storage && *d.storage != "Double" ? "not_applicable" : "unresolved";
    d.class_status = row ? "validated_concrete_definition_class" : "unsupported_definition_class";
    d.value = definition;
    d.id = owner_id;
    d.object_index = object_index;
    d.owner_kind = owner_class == "ParamElemFamily" ? 0 : owner_class == "ParamElemExternal" ? 1 : 2;
    return d;
}

void enrich_unit(Definition& definition, const std::map<std::string, Fv, std::less<>>& unit_specifications) {
    enrich(definition, definition.spec_type_id, unit_specifications);
}

void enrich_unit(BuiltinDefinition& definition, const std::map<std::string, Fv, std::less<>>& unit_specifications) {
    enrich(definition, std::optional<std::string>(definition.spec_type_id), unit_specifications);
}

// Skips a binding whose definition is unknown or holds no list of binding ids, but fails the whole
// query when the list is there and does not name the binding. The map's order makes the result
// ascending.
std::expected<std::vector<std::int64_t>, Error> Registry::bindings_matching(std::int64_t category_id,
                                                                           std::int64_t elem_or_symbol) const {
    std::vector<std::int64_t> out;
    for (const auto& [id, binding] : bindings) {
        if (binding.category_id != category_id || binding.elem_or_symbol != elem_or_symbol) continue;
        const auto d = definitions.find(binding.parameter_id);
        if (d == definitions.end()) continue;
        const auto ids = d->second.owner_fields.find("m_bindingIds");
        if (ids == d->second.owner_fields.end() || !ids->second.as_list()) continue;
        bool listed = false;
        // The loop does not stop at a match, so a malformed entry after it is still reported.
        for (const auto& v : *ids->second.as_list()) {
            auto back = native_metadata::identifier(v);
            if (!back) return std::unexpected(back.error());
            listed = listed || *back == binding.binding_id;
        }
        if (!listed) return fail("parameter binding lacks definition backlink");
        out.push_back(id);
    }
    return out;
}

// The returned pointers lead into registry.bindings and hold only while the registry lives and
// keeps those entries.
std::expected<std::vector<const Binding*>, Error> matching_bindings(const Registry& registry, std::int64_t category_id,
                                                                  std::int64_t elem_or_symbol) {
    std::vector<std::int64_t> ids;
    if (registry.binding_matches) {
        const auto it = registry.binding_matches->find({category_id, elem_or_symbol});
        // Prepared matches are taken as complete: a missing key means no bindings and does not
        // fall back to matching on the spot.
        if (it == registry.binding_matches->end()) return std::vector<const Binding*>{};
        // A prepared answer may be the text of a failure, which is returned as an error at each
        // query for that key.
        if (const auto* text = std::get_if<std::string>(&it->second)) return fail(*text);
        ids = std::get<std::vector<std::int64_t>>(it->second);
    } else {
        auto matched = registry.bindings_matching(category_id, elem_or_symbol);
        if (!matched) return std::unexpected(matched.error());
        ids = std::move(*matched);
    }
    std::vector<const Binding*> out;
    for (auto id : ids) {
        const auto it = registry.bindings.find(id);
        if (it == registry.bindings.end()) return fail(fmt::format("binding match names unknown binding {}", id));
        out.push_back(&it->second);
    }
    return out;
}

std::optional<std::vector<std::string>> binding_context_fields(std::string_view class_name) {
    if (class_name == "FamilySymbol") return std::vector<std::string>{field_names::id, "m_familyId"};
    if (class_name == "Family") return std::vector<std::string>{field_names::id, "m_categoryId"};
    return std::nullopt;
}

}  // namespace rvt::research::native_parameter_definitions
