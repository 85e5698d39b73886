#pragma once
// What R12 has in place of hatches and ellipses: a hatch as solid-fill
// trapezoids, pattern lines and dots clipped to its loops, or its outline;
// an ellipse as a list of points. All pure; nothing fails.

#include <vector>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk::io::dxf::writer::r12 {

// Pieces (lines, points, solids) standing for the hatch; possibly none.
std::vector<EntityType> hatch_entities(const Hatch& hatch);
// The ellipse (or elliptical arc) as world points.
std::vector<Vector3> ellipse_points(const Ellipse& ellipse);
// A point of the object coordinate system of the normal in world
// coordinates.
Vector3 ocs_to_wcs(Vector3 normal, Vector3 point) noexcept;

}  // namespace plotwerk::io::dxf::writer::r12
