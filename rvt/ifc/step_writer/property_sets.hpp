#pragma once
// Property values written as IFC typed values and quantities, the two sets
// the writer builds itself, and the writers of one property set.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/step_writer.hpp"

namespace rvt::ifc::step_writer {

inline constexpr double kFeetToMetres = 0.3048;
inline constexpr double kSquareFeetToSquareMetres = 0.09290304;
inline constexpr double kCubicFeetToCubicMetres = 0.028316846592;
inline constexpr double kPoundsToKilograms = 0.45359237;

// The IFC typed value of a property value.
std::string to_step(const entities::PropertyValue& value);

// The quantity entity name and value text, for the kinds that have one.
std::optional<std::pair<std::string_view, std::string>> quantity(const entities::PropertyValue& value);

entities::PropertySet building_set(std::int64_t number_of_storeys);
std::vector<entities::PropertySet> storey_sets_for(const entities::StoreyProperties* properties);

// Writes the members and the set line; gives the set's number.
std::optional<std::uint64_t> emit_bare_property_set(StepWriter& w, std::uint64_t owner_history, const entities::PropertySet& set,
                                     std::string_view global_id);

// Writes the set and its IFCRELDEFINESBYPROPERTIES, or nothing for a
// quantity set none of whose values is a quantity.
void emit_property_set(StepWriter& w, std::uint64_t owner_history, std::uint64_t related,
                       const entities::PropertySet& set, std::string_view set_global_id,
                       std::string_view relation_global_id);

}  // namespace rvt::ifc::step_writer
