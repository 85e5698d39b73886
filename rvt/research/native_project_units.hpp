#pragma once
// The project's display units as its "UnitsElem" elements save them: the
// format-options map from spec identifier to unit, symbol and accuracy.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/project_units.hpp"
#include "rvt/research/graph_value.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::native_project_units {

struct UnitsOf {
    bool names_family = false;
    std::optional<ProjectUnits> units;  // none when the element saves an array of format options
};

// Reads one decoded "UnitsElem" root value; `element_id` names it in messages.
std::expected<UnitsOf, rvt::error::Error> units_of(const graph_value::Fv& root, std::uint64_t element_id);

// Chooses the project's units from the "UnitsElem" results of one document:
// the elements that name no family decide and must agree.
std::expected<std::optional<ProjectUnits>, rvt::error::Error> choose(const std::vector<UnitsOf>& results);

// The graph answer of a file: the units its "UnitsElem" records give, none,
// or why they could not be read. Files outside 2015 to 2027 give none.
GraphUnits graph_units(RevitFile& file);

}  // namespace rvt::research::native_project_units
