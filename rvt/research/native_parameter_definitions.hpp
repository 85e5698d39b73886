#pragma once
// What a document says about its parameters: definitions (caption, storage
// kind, data type, unit, shared GUID), category bindings, the family and
// family-type links that binding queries need, and the project's unit
// data types. One registry is filled per definition pass and read only
// afterwards.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"

namespace rvt::research::native_parameter_definitions {

using graph_value::Fv;

struct Binding {
    std::int64_t binding_id = 0;
    std::int64_t parameter_id = 0;
    std::int64_t category_id = 0;
    std::int64_t elem_or_symbol = 0;  // 1 element instances, 2 family types

    friend bool operator==(const Binding&, const Binding&) = default;
};

struct Definition {
    std::string definition_class;
    std::string owner_class;
    std::string caption;
    std::string unit_status;  // "not_applicable", "unresolved", "resolved_native_project_units"
    std::optional<std::string> type_id;
    std::optional<std::string> spec_type_id;
    std::optional<std::string> group_type_id;
    std::optional<std::string> unit_type_id;
    std::optional<std::string> guid;
    std::optional<std::string> storage;  // "Integer", "Double", "String", "ElementId"
    Fv value;
    std::optional<Fv> unit;
    std::string spec_source;
    std::string class_status;
    std::int64_t id = 0;
    std::uint64_t object_index = 0;
    std::map<std::string, Fv> owner_fields;
    std::uint8_t owner_kind = 2;  // 0 "ParamElemFamily", 1 "ParamElemExternal", 2 other

    friend bool operator==(const Definition&, const Definition&) = default;
};

struct BuiltinDefinition {
    std::string name;
    std::string storage;
    std::string unit_status;
    std::string spec_type_id;
    std::optional<std::string> unit_type_id;
    std::optional<Fv> unit;

    friend bool operator==(const BuiltinDefinition&, const BuiltinDefinition&) = default;
};

// The value of one family parameter slot, read by its definition's storage.
struct ResolvedFamilyParameter {
    std::string storage;
    Fv value;
    std::string provenance = "validated_present_family_parameter_slot";
    std::string value_semantics = "serialized_not_evaluated";
    std::uint64_t owner_object = 0;
    std::int64_t parameter_id = 0;
    std::int64_t definition_id = 0;
    bool instance = false;
    bool reporting = false;
    bool present = true;
};

using MatchKey = std::pair<std::int64_t, std::int64_t>;  // (category id, element-or-symbol kind)
using MatchAnswer = std::variant<std::vector<std::int64_t>, std::string>;

struct Registry {
    std::optional<std::map<MatchKey, MatchAnswer>> binding_matches;
    // Set by the definition pass: the registry comes from the document itself.
    std::optional<Fv> extra_value;
    std::map<std::int64_t, Definition> definitions;
    std::map<std::string, Fv, std::less<>> unit_specifications;
    std::map<std::int64_t, BuiltinDefinition> builtin_definitions;
    std::map<std::int64_t, Binding> bindings;
    std::map<std::int64_t, std::int64_t> family_categories;
    std::map<std::int64_t, std::int64_t> symbol_families;

    // The ids of the bindings of a category and kind whose parameter's
    // definition lists them back, ascending.
    std::expected<std::vector<std::int64_t>, rvt::error::Error> bindings_matching(std::int64_t category_id,
                                                                                 std::int64_t elem_or_symbol) const;
};

// The owner's members that a definition keeps ("m_bindingIds",
// "m_instanceParam", "m_famId", "m_description", "m_userModifiable",
// "m_hideWhenNoValue"), first match each.
std::map<std::string, Fv> owner_fields(const Fv& value);

// A definition from its owner's root object and its definition object.
std::expected<Definition, rvt::error::Error> make_definition(std::string_view owner_class, const Fv& owner,
                                                             std::string_view definition_class, const Fv& definition,
                                                             std::uint64_t object_index, std::int64_t owner_id,
                                                             std::string caption);

// Gives the definition its project unit when its data type has one.
void enrich_unit(Definition& definition, const std::map<std::string, Fv, std::less<>>& unit_specifications);
void enrich_unit(BuiltinDefinition& definition, const std::map<std::string, Fv, std::less<>>& unit_specifications);

// The bindings of a category and kind: from the prepared matches when the
// registry holds them, else matched on the spot.
std::expected<std::vector<const Binding*>, rvt::error::Error> matching_bindings(const Registry& registry,
                                                                              std::int64_t category_id,
                                                                              std::int64_t elem_or_symbol);

// The fields a definition pass decodes of a class, or none for all of them.
std::optional<std::vector<std::string>> binding_context_fields(std::string_view class_name);

}  // namespace rvt::research::native_parameter_definitions
