#pragma once
// Furnishings and terminals placed into the rooms of their storey: the plan
// outline of every room-like space, the point and footprint tests of each
// free-standing family instance against them, and one containment entity
// per space that receives products.

#include <optional>
#include <vector>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/entities.hpp"

namespace rvt::ifc {

// The outline of a body shape placed at (x, y) turned by the angle; none for
// shapes without a plan polygon (rectangle profiles, circles, sections).
std::optional<body_geometry::Rings> space_plan_outline(const entities::Extrusion& shape, double x, double y, double angle);

// Appends the containment entities; gives up (recording the budget stop
// "space_containment") when the tests would take too long.
void contain_in_spaces(std::vector<entities::IfcEntity>& entities);

}  // namespace rvt::ifc
