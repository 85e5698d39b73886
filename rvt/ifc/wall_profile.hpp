#pragma once
// Walls whose elevation profile was edited: the holes of the profile cut out
// of the wall body, and its recesses turned into openings.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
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

// Appends a text property to the wall's record-geometry set, when it has one.
void mark(std::vector<entities::IfcEntity>& entities, entities::EntityIndex index, std::string_view name,
          std::string_view text);

// Lowers an uncut wall's extrusion to the top of its edited profile when the
// profile spans the wall from end to end, starts at its base and tops out
// inside it ("ProfileTopSource").
void take_top_at_profile(const std::vector<std::pair<std::string, InstanceField>>& fields, const entities::Point3& origin,
                         std::optional<double> rotation, entities::Extrusion& body, entities::PropertySet& set);

// A wall whose profile extent was read: the extent's two plan points.
struct ProfileItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    entities::EntityIndex wall = 0;
};

// Carries the openings that reach a short end of a wall's profile with one
// vertical edge on to the wall's end, along the cut's slope or level
// ("ProfileStubSource", "ProfileStubRefusal"); the height checks go to the
// pending properties ("ProfileStubHeightCheck").
void extend_profile_stubs(std::vector<entities::IfcEntity>& entities, const std::vector<ProfileItem>& items,
                          std::map<entities::EntityIndex, std::vector<entities::Property>>& pending);

}  // namespace rvt::ifc::wall_profile
