#pragma once
// Applying one affine (or projective) transform to one entity, in place,
// kind by kind; and moving an entity by an offset. Every transformed
// entity loses its cached raw record.

#include "plotwerk/entities/entity.hpp"

namespace plotwerk::modification {

// ---- the value rules ----
// A world point, with the projective division (w below 1e-10 taken as 1).
Vector3 transform_position(const Transform& t, Vector3 p) noexcept;
// A free vector: the linear part only.
Vector3 transform_vector(const Transform& t, Vector3 v) noexcept;
// A unit direction: the linear part, then normalised (zero stays zero).
Vector3 transform_direction(const Transform& t, Vector3 v) noexcept;
// A true normal: the inverse transpose of the linear part, normalised; the
// old normal stays when the map is singular or the result vanishes.
Vector3 transform_normal(const Transform& t, Vector3 n) noexcept;
// A point in the OCS of old_normal, to the OCS of new_normal.
Vector3 transform_ocs_position(const Transform& t, Vector3 p, Vector3 old_normal, Vector3 new_normal) noexcept;
// An angle in the OCS of old_normal (updated in place).
void rotate_ocs_angle(double& angle, Vector3 old_normal, const Transform& t) noexcept;
// An angle in the world XY plane.
double transform_plane_angle(const Transform& t, double angle) noexcept;
// A dimension angle between two OCS.
double transform_dimension_angle(Vector3 old_normal, Vector3 new_normal, const Transform& t, double angle) noexcept;
// The direction an MTEXT's text runs along before a transform: its stored
// X-axis direction when that agrees with its rotation (or lies along the
// normal), else the rotation's direction.
Vector3 mtext_reference_direction(const MText& m) noexcept;
// The length factor: the length of the image of the world X axis.
double length_factor(const Transform& t) noexcept;
// Moves the placement of ACIS data; data that is empty or does not parse
// is left untouched.
void compose_acis_placement(AcisData& data, const Transform& t);

// The kind's transform rule.
void apply_transform(EntityType& entity, const Transform& t);
// The kind's translation by an offset.
void translate(EntityType& entity, Vector3 offset);

}  // namespace plotwerk::modification
