#pragma once
// Putting property sets onto exported elements: a property set into a set
// by name, a finished set attached to its element (merged into an earlier
// set of the same name), the "Reference" sets of the standard common sets,
// and the occurrence properties "IsExternal" and "LoadBearing" that the
// recovery wrote onto the element.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/psets/standard_property_sets.hpp"

namespace rvt::ifc::export_content {

using SetList = std::vector<entities::PropertySet>;

// Replaces the first property of that name in place, else appends.
void set_property(entities::PropertySet& set, entities::Property property);

// Merges the set into the first set of that name already attached to the
// element at or after its own position, else appends a new set entity.
void add_element_set(std::vector<entities::IfcEntity>& entities, entities::EntityIndex element,
                     entities::PropertySet set);

// Appends the property to the first set of that name in the list (beside
// any namesake property), or appends a new set holding only it.
void add_to_set(SetList& sets, std::string_view set_name, entities::Property property);

// The standard sets with a typed "Reference" that apply to the class, in
// table order. Memoise per (class, predefined type): it scans the table.
std::vector<std::pair<std::string_view, standard_property_sets::StandardPropertyKind>> reference_set_kinds(
    std::string_view ifc_class, std::optional<std::string_view> predefined_type);
SetList reference_property_sets(
    const std::vector<std::pair<std::string_view, standard_property_sets::StandardPropertyKind>>& kinds,
    std::string_view reference);

// The element's own IsExternal parameter for the set, else the value the
// recovery worked out.
std::optional<bool> is_external_value(mapping::Fields fields, std::string_view set_name);
void add_is_external(SetList& sets, std::string_view ifc_class, const DecodedElement& e, bool skip);
void add_load_bearing(SetList& sets, std::string_view ifc_class, const DecodedElement& e, bool skip);

}  // namespace rvt::ifc::export_content
