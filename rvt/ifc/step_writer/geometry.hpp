#pragma once
// Profiles, curves and solid shapes written as IFC geometric items.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/step_writer.hpp"

namespace rvt::ifc::step_writer {

// The profile of an extrusion (its rectangle when it has none), at the
// IFCAXIS2PLACEMENT2D given by position; the profile's number is reserved
// before its parts are written.
std::uint64_t emit_profile_def(StepWriter& w, const entities::Extrusion& extrusion, std::uint64_t position);
std::uint64_t emit_closed_polyline(StepWriter& w, std::span<const entities::Point2> points);
std::uint64_t emit_indexed_poly_curve(StepWriter& w, std::span<const entities::Point2> points,
                                      std::span<const entities::CurveSegment> segments);

// Whether every polyline and point list of a profile, an extrusion or a
// shape has the points IFC4 asks for (two in a polyline, one in a point list
// with one segment), every mesh or brep one valid triangle and every
// compound one writable member. Callers leave out the item that is not
// writable rather than write an empty list; a compound leaves out its
// members that are not.
bool polyline_writable(std::span<const entities::Point2> points);
bool profile_writable(const entities::ProfileDef& profile);
bool extrusion_writable(const entities::Extrusion& extrusion);
bool solid_writable(const entities::SolidShape& shape);

// The representation type of a shape.
std::string_view solid_kind(const entities::SolidShape& shape);

// One geometric item of the shape and its representation type; the shape
// must be writable.
std::pair<std::uint64_t, std::string_view> emit_solid_shape(StepWriter& w, const entities::SolidShape& shape,
                                                            std::uint64_t position, std::uint64_t direction,
                                                            bool operand);

// The items of one shape representation and their representation type;
// none, and nothing written, for a shape that is not writable.
std::pair<std::vector<std::uint64_t>, std::string_view> emit_solid_items(StepWriter& w,
                                                                         const entities::SolidShape& shape,
                                                                         std::uint64_t position,
                                                                         std::uint64_t direction);

// The position and depth (metres) of an opening's extruded solid: lifted to
// the range's base and as deep as its height when a range (feet) is given.
std::pair<std::uint64_t, double> opening_solid_position(StepWriter& w, std::uint64_t default_position,
                                                        const std::optional<std::pair<double, double>>& range,
                                                        double default_depth);

// "IFCCARTESIANPOINT((0.,0.))", "IFCDIRECTION((1.,0.))" and their
// IFCAXIS2PLACEMENT2D; gives the placement's number.
std::uint64_t emit_origin_placement_2d(StepWriter& w);

}  // namespace rvt::ifc::step_writer
