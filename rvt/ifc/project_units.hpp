#pragma once
// The project's display units of six measure kinds (length, area, volume,
// plane angle, mass, time) as IFC unit descriptions, with the declared units
// that have no IFC form. Never fails: a file whose units cannot be read
// gives an empty result that carries the reason.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/project_units.hpp"
#include "rvt/reader.hpp"

namespace rvt::ifc {

struct ProjectUnitsResult {
    std::vector<entities::UnitAssignment> assignments;  // at most one per kind, length first
    std::vector<std::string> unsupported;               // stored unit identifiers, in kind order
    std::optional<std::string> read_error;
    std::map<std::string, std::string> units_by_spec;  // every declared spec -> unit identifier
};

ProjectUnitsResult recover_project_units(RevitFile& file);
ProjectUnitsResult project_units_result(const ProjectUnitsRead& read);

// The key without its version suffix: the text after the last "-" when it
// is one or more groups of ASCII digits joined by single ".".
std::string_view without_version_suffix(std::string_view key);

}  // namespace rvt::ifc
