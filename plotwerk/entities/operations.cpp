// The geometric operations of every entity kind: each builds a transform
// and hands it to the kind's transform rule.

#include <cmath>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/modification/mirror.hpp"
#include "plotwerk/entities/modification/transform.hpp"

namespace plotwerk {

namespace {
// Compared with squared lengths, so a vector counts as usable from a length of about 1.5e-8.
constexpr double kEps = 2.220446049250313e-16;
bool finite(Vector3 v) { return v.is_finite(); }
bool usable_angle(double a) { return std::isfinite(a) && a != 0; }
}  // namespace

// Besides NaN and infinite entries, the identity is refused, since it reflects nothing. The
// determinant is not examined, so a true result does not prove that the matrix reflects.
bool mirror_transform_is_valid(const Transform& t) noexcept {
    for (double v : t.matrix().m)
        if (!std::isfinite(v)) return false;
    return !t.is_identity();
}

// The signed angle about axis a, through o, that turns f towards t. With o at the origin, a =
// (0,0,1), f = (1,0,0) and t = (0,2,0), the cross product is (0,0,2) and the dot product 0, so
// atan2(2, 0) gives a quarter turn.
std::optional<double> angle_from_points(Vector3 o, Vector3 a, Vector3 f, Vector3 t) noexcept {
    if (!finite(o) || !finite(a) || !finite(f) || !finite(t)) return std::nullopt;
    a = a.normalized();
    if (a.length_squared() <= kEps) return std::nullopt;
    Vector3 fp = f - o, tp = t - o;
    // Removing the part along the axis leaves the component square to it, so a point's height
    // along the axis has no effect: (1,0,5) about Z counts as (1,0,0).
    fp = fp - a * fp.dot(a);
    tp = tp - a * tp.dot(a);
    // A point on the axis has no direction around it, so no angle can be measured.
    if (fp.length_squared() <= kEps || tp.length_squared() <= kEps) return std::nullopt;
    // Both arguments carry the same length factor, so fp and tp need no normalizing. The result
    // lies within -pi to pi and follows the right-hand rule about a.
    return std::atan2(a.dot(fp.cross(tp)), fp.dot(tp));
}

Transform MirrorPlane::transform() const noexcept {
    // For PointNormal, p2 holds the normal and not a second point. The fixed planes use p1 alone,
    // as a point they pass through.
    switch (kind) {
    case Kind::PointNormal: return Transform::from_mirror_plane(p1, p2);
    case Kind::XY: return Transform::from_mirror_plane(p1, {0, 0, 1});
    case Kind::YZ: return Transform::from_mirror_plane(p1, {1, 0, 0});
    case Kind::ZX: return Transform::from_mirror_plane(p1, {0, 1, 0});
    case Kind::ThreePoints: break;
    }
    if (!finite(p1) || !finite(p2) || !finite(p3)) return {};
    // The direction from p1 to q, scaled so that its largest component is 1 in size, or nothing
    // when the points coincide. Without the scaling, differences near 1e200 would overflow when
    // the cross product multiplies them.
    auto difference = [this](Vector3 q) {
        Vector3 d = q - p1;
        // Finite points can still differ by more than a double holds, as 1e308 and -1e308 do.
        // Dividing both by the largest coordinate first turns that difference into 2 in size, and
        // only the direction is needed.
        if (!finite(d)) {
            const double s = std::max({std::fabs(p1.x), std::fabs(p1.y), std::fabs(p1.z), std::fabs(q.x),
                                       std::fabs(q.y), std::fabs(q.z)});
            d = q / s - p1 / s;
        }
        const double mag = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
        return mag == 0 ? std::optional<Vector3>{} : std::optional<Vector3>{d / mag};
    };
    auto u = difference(p2), v = difference(p3);
    if (!u || !v) return {};
    return Transform::from_mirror_plane(p1, u->cross(*v));
}

void EntityType::translate(Vector3 offset) { modification::translate(*this, offset); }
void EntityType::apply_transform(const Transform& t) { modification::apply_transform(*this, t); }

void EntityType::apply_rotation(Vector3 axis, double angle) {
    // The rotation about the axis through the world origin; non-finite input
    // or an axis too short to give a direction applies the identity.
    apply_transform(Transform::from_rotation_with_origin(axis, angle, Vector3{}));
}

void EntityType::rotate_about_axis(Vector3 point, Vector3 axis, double angle) {
    // Unusable input leaves the entity untouched, and a zero angle counts as unusable, so no
    // transform is applied at all.
    if (!finite(point) || !finite(axis) || !usable_angle(angle) || axis.length_squared() <= kEps) return;
    apply_transform(Transform::from_rotation_with_origin(axis, angle, point));
}

void EntityType::rotate(Vector3 center, double angle) {
    if (!finite(center) || !usable_angle(angle)) return;
    apply_transform(Transform::from_rotation_with_origin({0, 0, 1}, angle, center));
}

void EntityType::rotate_about_line(Vector3 p1, Vector3 p2, double angle) {
    const Vector3 d = p2 - p1;
    // The difference is tested apart from the points because subtracting two finite points can
    // overflow. Swapping p1 and p2 reverses the sense of the turn.
    if (!finite(p1) || !finite(p2) || !finite(d) || !usable_angle(angle) || d.length_squared() <= kEps) return;
    apply_transform(Transform::from_rotation_with_origin(d, angle, p1));
}

void EntityType::rotate_with_axis(const RotationAxis& axis, double angle) {
    using K = RotationAxis::Kind;
    // A fixed unit axis needs no length test, so only the point and the angle are checked; axis.b
    // is ignored for these kinds.
    auto about_unit = [&](Vector3 unit) {
        if (!finite(axis.a) || !usable_angle(angle)) return;
        apply_transform(Transform::from_rotation_with_origin(unit, angle, axis.a));
    };
    switch (axis.kind) {
    case K::PointDirection: rotate_about_axis(axis.a, axis.b, angle); break;
    case K::XAxis: about_unit({1, 0, 0}); break;
    case K::YAxis: about_unit({0, 1, 0}); break;
    case K::ZAxis: about_unit({0, 0, 1}); break;
    case K::TwoPoints: rotate_about_line(axis.a, axis.b, angle); break;
    }
}

void EntityType::rotate_by_points(Vector3 center, Vector3 from, Vector3 to) {
    if (auto a = angle_from_points(center, {0, 0, 1}, from, to)) rotate(center, *a);
}

void EntityType::rotate_about_axis_by_points(Vector3 origin, Vector3 axis, Vector3 from, Vector3 to) {
    if (auto a = angle_from_points(origin, axis, from, to)) rotate_about_axis(origin, axis, *a);
}

void EntityType::apply_scaling_xyz(Vector3 f) {
    Matrix4 m;
    m.at(0, 0) = f.x;
    m.at(1, 1) = f.y;
    m.at(2, 2) = f.z;
    apply_transform(Transform::from_matrix(m));
}

void EntityType::apply_scaling_with_origin(Vector3 factors, Vector3 origin) {
    apply_transform(Transform::scaling_with_origin(factors, origin));
}

// Mirrors go through the mirror rule, which takes options, and not through apply_transform.
void EntityType::apply_mirror(const Transform& t) { modification::mirror(*this, t, MirrorOptions{}); }

void EntityType::apply_mirror_with_options(const Transform& t, const MirrorOptions& options) {
    modification::mirror(*this, t, options);
}
// Negates x, which reflects across the YZ plane and not about the X axis.
void EntityType::mirror_x() { apply_mirror(Transform::scaling({-1, 1, 1})); }
void EntityType::mirror_y() { apply_mirror(Transform::scaling({1, -1, 1})); }
void EntityType::mirror_z() { apply_mirror(Transform::scaling({1, 1, -1})); }
void EntityType::mirror_about_line(Vector2 p1, Vector2 p2) { apply_mirror(Transform::from_mirror_line(p1, p2)); }
void EntityType::mirror_with_options(Vector2 p1, Vector2 p2, const MirrorOptions& o) {
    apply_mirror_with_options(Transform::from_mirror_line(p1, p2), o);
}
void EntityType::mirror3d(const MirrorPlane& plane) { apply_mirror(plane.transform()); }
void EntityType::mirror3d_with_options(const MirrorPlane& plane, const MirrorOptions& o) {
    apply_mirror_with_options(plane.transform(), o);
}
void EntityType::mirror_about_plane(Vector3 point, Vector3 normal) {
    // The normal goes in the second slot, where transform() looks for it with PointNormal.
    mirror3d(MirrorPlane{MirrorPlane::Kind::PointNormal, point, normal, {}});
}

}  // namespace plotwerk
