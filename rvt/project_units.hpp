#pragma once
// The project's display units as the file declares them: for each spec
// identifier (such as "autodesk.spec.aec:length-2.0.0") the unit its users
// see values in.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <variant>

namespace rvt {

struct DisplayUnit {
    std::string unit_identifier;  // as stored, prefix and version suffix included
    std::string symbol;           // empty when none is saved
    std::optional<double> accuracy;
    bool operator==(const DisplayUnit&) const = default;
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

// What the document's own unit elements say: their units (final), nothing,
// or why they could not be read.
struct GraphUnits {
    std::optional<ProjectUnits> units;
    std::optional<std::string> error;
};

// The units the partition's string records give: runs of (spec, unit) text
// pairs with strictly rising specs, each run of two or more pairs one map.
// No map: none declared; maps that agree: the first; otherwise a failure
// that names the graph source's error (absent when it gave no units).
ProjectUnitsRead project_units_from_strings(std::span<const std::string_view> texts,
                                            const std::optional<std::string>& graph_error);

}  // namespace rvt
