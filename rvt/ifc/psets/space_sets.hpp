#pragma once
// The space sets of rooms, areas and spaces: their height and net volume
// quantities, "Pset_SpaceCommon" with the reference a user knows them by,
// and the floor covering a room asks for.

#include <optional>
#include <string_view>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/psets/element_sets.hpp"
#include "rvt/ifc/psets/quantities.hpp"

namespace rvt::ifc::export_content {

// Adds "SpaceKind" to the element's record geometry set (made when it has
// none; a set of another name is left alone).
void add_space_kind(std::optional<entities::PropertySet>& record_geometry, std::string_view kind);
// "Qto_SpaceBaseQuantities" with the stored space or room height.
void add_space_height(SetList& sets, std::string_view ifc_class, const DecodedElement& e);
// "Qto_SpaceBaseQuantities" with the volume of a room's prism, when its
// outline came from the room's solid faces.
void add_space_net_volume(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box, bool allow);

std::optional<entities::PropertySet> space_common_property_set(const DecodedElement& e);
std::optional<entities::PropertySet> space_covering_property_set(const DecodedElement& e);

}  // namespace rvt::ifc::export_content
