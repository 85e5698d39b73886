#pragma once
// Walls whose elevation profile was edited: the holes of the profile cut out
// of the wall body, and its recesses turned into openings.

#include <vector>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::wall_profile {

// The outline's corners: without repeated points, a repeated closing point
// and points within 0.001 of the line through their neighbours.
std::vector<entities::Point2> outline_corners(const std::vector<entities::Point2>& points);

// Whether the two outlines have the same corners in the same direction of
// travel, from any start.
bool repeats_outline(const std::vector<entities::Point2>& opening, const std::vector<entities::Point2>& pocket);

// Cuts the profile openings that no pocket repeats out of their host walls
// as boolean differences, empties the openings' outlines and turns the
// pockets of those walls into profile openings.
void cut_wall_profiles(std::vector<entities::IfcEntity>& entities);

}  // namespace rvt::ifc::wall_profile
