#pragma once
// Flattening: one entity as an ordered list of simpler pieces, built from
// the kinds that R12 drawings have (lines, arcs, points, 2D solids, 3D
// faces, texts), and for a few kinds splines, ellipses and multiline texts
// that a caller flattens again. Pieces are not stored in a drawing: they
// carry no handle and the common data of their source without its
// identity (extended data, reactors, cached record). Every routine here is
// pure and never fails; a kind without a rule gives no pieces.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk::modification {

// The common data of a piece made from an entity with these common data.
EntityCommon inherit_common(const EntityCommon& source);

// The polyline segment (x1, y1)-(x2, y2) with a bulge, in the OCS of the
// normal: an Arc running counter-clockwise, or a Point when the chord has
// no length.
EntityType arc_from_bulge(Vector3 normal, const EntityCommon& source, double x1, double y1, double x2, double y2,
                          double bulge, double z, double thickness);

// The B-spline (NURBS when the weights say so) sampled 16 times per knot
// span; unusable knots give a clamped uniform vector, a curve without any
// span its control points.
std::vector<Vector3> nurbs_points(std::uint32_t degree, std::span<const Vector3> control_points,
                                  std::span<const double> weights, std::span<const double> knots);
// The spline's curve (or its fit points when it has no control polygon).
std::vector<Vector3> spline_points(const Spline& spline);
// The spline as a chain of lines.
std::vector<EntityType> explode_spline(const Spline& spline);

// The end angle raised by full turns until it exceeds the start: after 64
// turns the difference is reduced with the floating remainder instead, so
// huge angles end. Nothing for a non-finite angle.
std::optional<double> end_after_start(double start, double end) noexcept;

// The two unit vectors spanning a multiline text's plane.
std::array<Vector3, 2> mtext_axes(const MText& mtext);
// A multiline text as single-line texts.
std::vector<EntityType> explode_mtext(const MText& mtext);

// The annotation rules.
std::vector<EntityType> flatten_dimension(const Dimension& dimension);
std::vector<EntityType> flatten_leader(const Leader& leader);
std::vector<EntityType> flatten_multileader(const MultiLeader& multileader);
// One leader segment from p to q with index k, less the gaps of its breaks.
void emit_broken_leader_segment(std::vector<EntityType>& out, const EntityCommon& common, const LeaderLine& line,
                                std::int32_t k, Vector3 p, Vector3 q);

// The entity's pieces.
std::vector<EntityType> flatten(const EntityType& entity);

}  // namespace plotwerk::modification
