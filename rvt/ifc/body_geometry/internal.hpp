#pragma once
// Helpers shared by the kernel's sources; not part of its interface.

#include <functional>

#include "rvt/ifc/body_geometry.hpp"

namespace rvt::ifc::body_geometry {

// IEEE total order: NaN values sort after every number, -0 before +0.
bool total_less(double a, double b);
double cross(Point2 a, Point2 b);
Point2 minus(Point2 a, Point2 b);

// A closed prism over a section: its bottom points, then its top points,
// then four points per ring edge for the side walls. The map takes a
// section point and the level (false bottom, true top).
Mesh prism(const Section& section, const std::function<Point3(Point2, bool)>& at);

}  // namespace rvt::ifc::body_geometry
