#pragma once
// The saved metadata of one native element graph: its saved parameter sets,
// family parameter slots, single members promoted to parameter values, and,
// with the document's parameter definitions, its definitions, category,
// declared custom parameters and their drivers. Every value is the value as
// saved, never evaluated. Also the element identifiers: the reader of saved
// ids, the default IFC GlobalId of a UniqueId, and the stored IFC identifier
// parameter that overrides it.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameter_definitions.hpp"
#include "rvt/research/native_parameters.hpp"

namespace rvt::research::native_metadata {

using graph_value::Fv;
using native_parameter_definitions::ResolvedFamilyParameter;

// A saved element id: an integer (unsigned ones below 2^63), or an object
// followed through its first "m_id" (else "m_id64") member.
std::expected<std::int64_t, rvt::error::Error> identifier(const Fv& value);

// One saved value of a parameter set.
struct Parameter {
    std::string storage;  // "Double", "Integer", "String", "ElementId"
    Fv value;
    std::int64_t parameter_id = 0;
};

struct SavedParameterSet {
    std::string name;  // member path, e.g. "m_oParamSet.m_pDoubleParams"
    std::vector<Parameter> parameters;
    std::uint64_t object_index = 0;
};

// A saved member promoted to a parameter value.
struct RawFieldParameter {
    std::optional<std::int64_t> source_element;
    std::string name;
    std::string storage;
    Fv value;
    std::string provenance;
    std::string value_semantics = "serialized_not_evaluated";
    std::int64_t parameter_id = 0;
    std::uint64_t object_index = 0;
};

struct FamilyParameterSlots {
    std::uint64_t owner_object = 0;
    std::int64_t parameter_id = 0;
    bool instance = false;
    bool reporting = false;
    Fv value;
    Fv integer_value;
    Fv text_value;
    std::int64_t elem_id = 0;
    Fv expression;
};

struct ParameterDriver {
    std::uint64_t cell_object = 0;
    std::int64_t elem_prop_id = 0;
    std::int64_t fam_param_id = 0;
    std::int64_t geom_tag = -1;
    bool is_symbol = false;
};

struct DeclaredCustomParameter {
    std::optional<std::uint64_t> source_object;
    std::optional<std::int64_t> binding_id;
    std::optional<std::int64_t> binding_category_id;
    std::optional<std::int64_t> global_driver;
    std::string storage;
    std::string provenance;
    std::int64_t parameter_id = 0;
    std::optional<std::string> association;
    bool owner_value_present = false;
    std::optional<bool> read_only;
};

struct SavedMetadata {
    std::vector<SavedParameterSet> parameter_sets;
    std::vector<FamilyParameterSlots> family_slots;
    std::vector<native_parameter_definitions::Definition> definitions;
    std::vector<native_parameter_definitions::BuiltinDefinition> builtin_definitions;
    std::vector<DeclaredCustomParameter> declared_custom_parameters;
    std::vector<ParameterDriver> parameter_drivers;
    std::vector<RawFieldParameter> raw_fields;
    std::vector<ResolvedFamilyParameter> resolved_family_parameters;
    std::string value_semantics = "serialized_not_evaluated";
    std::map<std::string, std::int64_t> saved_identifiers;
};

// A row of members to promote: (member name, parameter id, storage).
struct FieldRow {
    std::string_view member;
    std::int64_t parameter_id = 0;
    std::string_view storage;
};

// Promotes the listed members of graph object `index` (below the graph's
// object count) to raw fields named prefix + member.
std::expected<void, rvt::error::Error> append_fields(SavedMetadata& metadata, const native_parameters::ObjectGraph& graph,
                                                     std::uint64_t index, std::string_view prefix,
                                                     std::span<const FieldRow> rows);

// The saved metadata of the graph's root element.
std::expected<SavedMetadata, rvt::error::Error> project(const native_parameters::ObjectGraph& graph);

// The same, completed from the document's parameter definitions.
std::expected<SavedMetadata, rvt::error::Error> project_with_definitions(
    const native_parameters::ObjectGraph& graph, const native_parameter_definitions::Registry& registry);

// The GlobalId of a UniqueId ("<episode GUID>-<hex element id>"): the GUID
// with its low 64 bits xor the id, compressed.
std::expected<std::string, rvt::error::Error> derive_default_ifc_guid(std::string_view unique_id);

struct EffectiveIfcParameter {
    std::optional<std::uint64_t> set_object;
    std::string value;
    std::optional<std::string> set_name;
    std::string source;  // "stored_parameter_override" or "derived_default_parameter_value"
    std::string note = "exporter_use_of_parameter_override_not_inferred";
    std::int64_t parameter_id = 0;
};

// The value of an element's IFC identifier parameter: the one its saved sets
// store, else the derived default. None for classes without one, or when the
// registry is not a document's (`registry_from_document` false).
std::expected<std::optional<EffectiveIfcParameter>, rvt::error::Error> effective_ifc_parameter(
    std::string_view class_name, std::span<const SavedParameterSet> sets, std::string_view derived,
    bool registry_from_document);

}  // namespace rvt::research::native_metadata
