#pragma once
// Named parameters and IsExternal of the elements of 2008 to 2023 files:
// the parameter values of their native records written under the names of
// the standard IFC property sets, and the IsExternal flag of walls, curtain
// walls, framing, columns and every element that carries one.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/partition_schema_mvp/step.hpp"

namespace rvt::research::partition_schema_mvp::parameters {

// One parameter value of an element's native record.
struct NamedValue {
    std::optional<std::string> name;
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string> value;
    bool from_type = false;
};

struct ParameterServices {
    // The parameter values of the wanted elements, in order.
    Step<std::expected<std::map<std::uint32_t, std::vector<NamedValue>>, rvt::error::Error>(const std::set<std::uint32_t>&)>
        property_values;
    // The kind code (0 to 8) of a property of a standard property set, none
    // when the set has no such property.
    Step<std::optional<std::uint8_t>(std::string_view set, std::string_view property)> standard_property;
    // The standard property sets in table order.
    Step<std::vector<std::string>()> standard_sets;
    // IsExternal from an element's fields, the flag set for framing and
    // columns.
    Step<std::optional<bool>(const DecodedElement&, bool)> calculated_is_external;
};

// Writes the named parameters (releases 2015 to 2023) and then m_is_external
// on the elements of the lists (the level targets, in order).
void attach_named_parameters_32(std::uint32_t release, std::span<std::vector<DecodedElement>* const> lists,
                                const ParameterServices& services);

}  // namespace rvt::research::partition_schema_mvp::parameters
