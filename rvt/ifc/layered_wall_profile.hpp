#pragma once
// The plan outline of a layered wall that follows the ends of every layer at
// its joins, in the wall body's own coordinates.

#include <optional>
#include <utility>
#include <vector>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc {

struct LayeredWall {
    entities::Point2 start, end;  // the location line in plan
    entities::Point2 centre;      // the body's plan origin
    double extent_x = 0.0, extent_y = 0.0;  // the body's plan sizes in its own axes
    std::optional<double> rotation;         // the body's angle, when it is turned
    double thickness = 0.0;                 // the type's total width
    std::vector<double> layers;             // thicknesses, exterior face first
    // Per layer: how far its exterior-side and interior-side faces run past
    // the start and the end of the location line.
    std::optional<std::vector<std::pair<double, double>>> start_offsets, end_offsets;
    entities::Point2 exterior;  // unit vector across the wall towards its exterior
};

// Counter-clockwise, no point repeated; none when the axis, the exterior
// direction, the layer sum or a layer face does not hold.
std::optional<std::vector<entities::Point2>> layered_wall_profile(const LayeredWall& wall);

// Whether a record box (plan centre and full sizes) is the box of the joined
// wall's outline before the joins cut it back: the rectangle along the
// location line, each end grown by how far its join carries a layer face past
// the line's end. A face that the join cuts back, or an end without reaches,
// stays at the line's end. The wall's centre, extents and rotation are not
// used.
bool box_holds_joined_wall(LayeredWall wall, entities::Point2 centre, double size_x, double size_y);

}  // namespace rvt::ifc
