#pragma once
// The parameter values of selected elements, read from their native records:
// their own saved values and those they inherit from their types, with the
// document's definitions, values in SI where their data type says so, and
// element-id values resolved to material, type and family names.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::native_element_parameters {

struct ElementParameter {
    // The value in SI units ("si_value" is a system macro of signal.h).
    std::optional<double> si_number;
    std::string storage;
    std::string class_name;
    std::optional<std::string> name;
    std::optional<std::string> spec;
    std::optional<std::string> group;
    std::optional<std::string> target_name;
    std::optional<std::string> target_family;
    graph_value::Fv value;
    std::int64_t definition_id = 0;
    const char* si_unit = nullptr;  // "m", "m2", "m3" or "rad" with si_number
    std::uint64_t element_id = 0;
    bool from_type = false;
    // 0 built-in; 1 family, 2 shared, 3 global, 4 other parameter; 5 undefined
    std::uint8_t origin = 0;
};

struct ElementParameters {
    std::map<std::uint64_t, std::vector<ElementParameter>> by_element;
    std::uint64_t unresolved_family_slots = 0;
    std::uint64_t withheld_instance_parameters = 0;
};

enum class TypeScope : std::uint8_t { with_type_classes = 0, referenced_types = 1, selected_only = 2 };

using NameFilter = std::function<bool(std::string_view)>;

std::expected<ElementParameters, rvt::error::Error> read_selected(RevitFile& file, const std::set<std::uint64_t>& selection,
                                                                  const NameFilter& name_filter, TypeScope scope,
                                                                  bool prefilter);

// Chooses the type scope and prefilter from the document's definitions:
// type values are read only when some wanted name asks for them.
std::expected<ElementParameters, rvt::error::Error> read_property_values(RevitFile& file,
                                                                         const std::set<std::uint64_t>& selection,
                                                                         const NameFilter& names,
                                                                         const NameFilter& type_values);

}  // namespace rvt::research::native_element_parameters
