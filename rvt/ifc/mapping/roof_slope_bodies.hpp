#pragma once
// The solids of footprint roofs from their slope edges: a shed between two
// parallel inclined planes, the lowest-plane envelope of one plane per eave
// (hip and gable roofs, plumb or two-cut eaves), and the envelope of a roof
// whose planes come from slope arrows, with its test for ambiguous hips.

#include <optional>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"

namespace rvt::ifc::mapping {

using RoofSlope = research::partition_schema_mvp::roofs::SlopeEdge;

// The roof planes solid of a roof whose plan profile has no pieces, placed
// at the element origin (ox, oy and the roof base); h is the body height.
std::optional<entities::SolidShape> roof_slope_solid(Fields fields, double ox, double oy, double h, const PlanProfile& plan);

// Rings here are relative to the origin; slopes are in plan coordinates.
std::optional<entities::SolidShape> plumb_roof_solid(const std::vector<RoofSlope>& slopes, double ox, double oy, double h,
                                                     const Ring& outer, const std::vector<Ring>& inner);
std::optional<entities::SolidShape> roof_planes_solid(double ox, double oy, double h, double fascia,
                                                      const std::vector<RoofSlope>& slopes, const Ring& outer,
                                                      const std::vector<Ring>& inner, bool two_cut);
std::optional<entities::SolidShape> roof_arrow_planes_solid(const std::vector<RoofSlope>& slopes, double ox, double oy, double h,
                                                            const Ring& outer);
// Whether an outline's reflex corners send an eave's extension into the
// middle of a sloped edge next to a convex corner with a sloped neighbour.
bool arrow_roof_hip_ambiguous(const Ring& outer, const std::vector<bool>& sloped);

}  // namespace rvt::ifc::mapping
