#pragma once
// Values placed into standard property sets that the element mapping
// leaves out: Revit parameters named "<set>.<property>" whose set applies
// to the element but does not define the property (as text), references
// copied into the sets of a longer class that begins with the element's
// ("IFCSTAIR" -> the flight sets), and the flight values of stairs and
// stair types.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/export_passes.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/research/native_element_parameters.hpp"

namespace rvt::ifc::revit_set_placement {

// The standard sets (in table order) that do not apply to the class but to
// a strictly longer class beginning with it, each with its typed
// properties named exactly "Reference".
std::vector<std::pair<std::string_view, std::vector<std::string_view>>> revit_placements(
    std::string_view ifc_class, std::optional<std::string_view> predefined_type);

// One set to merge into an element.
struct Placement {
    std::string_view set;
    entities::EntityIndex element = 0;
    std::vector<entities::Property> properties;
};
// The summed and shared flight values of each stair aggregated from
// flights, as placements of "Pset_StairFlightCommon".
std::vector<Placement> stair_flight_placements(const IfcModel& model);
// A "Pset_StairFlightCommon" beside each stair type's "Pset_StairCommon"
// with its counts and nosing length; the number of properties copied.
std::uint64_t add_stair_type_flight_sets(IfcModel& model);

// The placement over parameters already read for the model's elements.
Counts place(IfcModel& model, const research::native_element_parameters::ElementParameters& parameters);

}  // namespace rvt::ifc::revit_set_placement
