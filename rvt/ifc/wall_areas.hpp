#pragma once
// Side areas, volumes and height of walls whose body is their record box
// trimmed at its joins and clear of the elements that bound it.

#include <cstdint>
#include <optional>
#include <vector>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::wall_areas {

struct BoundedWall {
    std::optional<double> cutback_length;
    std::vector<std::uint32_t> bounding;  // element ids
    entities::EntityIndex index = 0;
    bool has_wall_length = false;
};

// The Width of the element's Qto_WallBaseQuantities, if one was written.
std::optional<double> written_width(const std::vector<entities::IfcEntity>& entities, entities::EntityIndex element);

void add_bounded_wall_quantities(std::vector<entities::IfcEntity>& entities, const std::vector<BoundedWall>& items);

}  // namespace rvt::ifc::wall_areas
