#pragma once
// The project's display units as the file declares them: for each spec
// identifier (such as "autodesk.spec.aec:length-2.0.0") the unit its users
// see values in.

#include <map>
#include <memory>
#include <string>
#include <variant>

namespace rvt {

struct DisplayUnit {
    std::string unit_identifier;  // as stored, prefix and version suffix included
};

using ProjectUnits = std::map<std::string, DisplayUnit>;

// One read of the units: none declared, the units, or the reader's failure.
struct ProjectUnitsRead {
    struct NoneDeclared {};
    struct Failed {
        std::string message;
    };
    std::variant<NoneDeclared, ProjectUnits, Failed> value;
};

using SharedProjectUnits = std::shared_ptr<const ProjectUnitsRead>;

}  // namespace rvt
