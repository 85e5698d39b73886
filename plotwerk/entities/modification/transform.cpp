/*
 * Moves drawing entities in place, either by a general 4x4 transform or by a plain offset. The
 * value rules at the top map one point, vector, normal or angle, and the per-kind rules combine
 * them for an entity's fields. Two visitors, ApplyTransform and Translate, pick the rule by entity
 * kind, and apply_transform and translate run them and discard the stored raw record of what
 * changed. Many kinds keep coordinates in a plane frame (OCS) derived from their normal, so old
 * values must be read with the old normal and written with the new one. That is why the old normal
 * is copied before it is overwritten.
 */
#include "plotwerk/entities/modification/transform.hpp"

#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/objects/arch_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace plotwerk::modification {

namespace {

// Row comes first, column second. Translation sits in column 3 of rows 0 to 2, and row 3 feeds the
// homogeneous divisor in transform_position.
double m(const Transform& t, int r, int c) { return t.matrix().at(r, c); }

// Dotting with the columns multiplies by the transpose. For the orthonormal frames built from a
// normal the transpose is the inverse, so this takes a world vector into the frame whose axes are
// the columns of b.
Vector3 transpose_apply(const Matrix3& b, Vector3 p) { return {b.column(0).dot(p), b.column(1).dot(p), b.column(2).dot(p)}; }

// fmod keeps the sign of its input, so negative remainders are lifted by one turn: -π/2 becomes
// 3π/2, and 5π/2 becomes π/2.
double reduce_2pi(double a) {
    double r = std::fmod(a, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r;
}

// Vector2 helpers for the planar kinds.
Vector2 ocs2d(const Transform& t, Vector2 p, double elevation, Vector3 old_n, Vector3 new_n) {
    // The planar kinds hold one elevation for the whole entity, so it is lent to the point as z
    // for the trip through world space. The resulting z is dropped here; new_elevation supplies it
    // once for the entity.
    Vector3 r = transform_ocs_position(t, {p.x, p.y, elevation}, old_n, new_n);
    return {r.x, r.y};
}

// Maps the point of the plane above the OCS origin and reads its height along the new normal. With
// normal +Z and elevation 2, a scale of 2 followed by a lift of 3 gives 7. The elevation passed in
// must still be the old one.
double new_elevation(const Transform& t, double elevation, Vector3 old_n, Vector3 new_n) {
    const Matrix3 a = Matrix3::arbitrary_axis(old_n);
    const Matrix3 b = Matrix3::arbitrary_axis(new_n);
    return transpose_apply(b, transform_position(t, a * Vector3{0, 0, elevation})).z;
}

// A vector of the old OCS mapped into the new OCS (A, then M3, then Bᵀ).
Vector3 ocs_vector(const Transform& t, Vector3 v, const Matrix3& a, const Matrix3& b) {
    return transpose_apply(b, transform_vector(t, a * v));
}

void drop_raw(EntityCommon& c) { c.raw_record.reset(); }

}  // namespace

// ---- value rules ----

Vector3 transform_position(const Transform& t, Vector3 p) noexcept {
    // For an affine matrix the last row is 0 0 0 1, so w is 1 and the division changes nothing.
    // With a perspective row it is the homogeneous divide.
    double w = m(t, 3, 0) * p.x + m(t, 3, 1) * p.y + m(t, 3, 2) * p.z + m(t, 3, 3);
    // A point mapped to infinity has w near zero. Using 1 instead returns the undivided
    // coordinates rather than infinities or NaN.
    if (std::fabs(w) < 1e-10) w = 1.0;
    return {(m(t, 0, 0) * p.x + m(t, 0, 1) * p.y + m(t, 0, 2) * p.z + m(t, 0, 3)) / w,
            (m(t, 1, 0) * p.x + m(t, 1, 1) * p.y + m(t, 1, 2) * p.z + m(t, 1, 3)) / w,
            (m(t, 2, 0) * p.x + m(t, 2, 1) * p.y + m(t, 2, 2) * p.z + m(t, 2, 3)) / w};
}

// The result is left unnormalised. Callers depend on that: they read stretch factors from its
// length, and tangents and image axes carry their size in it.
Vector3 transform_vector(const Transform& t, Vector3 v) noexcept { return t.apply_vector(v); }

// Normalises the mapped vector; one that collapses to zero is returned as zero instead of being
// divided by its length. A normal sent through here moves like an ordinary vector, which differs
// from transform_normal when the scale is uneven: under a scale of 2 along x, (1,1,0) turns toward
// (2,1,0) here but toward (1,2,0) there.
Vector3 transform_direction(const Transform& t, Vector3 v) noexcept {
    Vector3 r = t.apply_vector(v);
    return r.length_squared() > 0 ? r / r.length() : r;
}

Vector3 transform_normal(const Transform& t, Vector3 n) noexcept {
    // A plane stays perpendicular to its normal when the normal goes through the inverse transpose
    // of the linear part. A nearly singular matrix has no usable inverse, so the old normal is
    // returned unchanged.
    const double det = t.determinant();
    if (std::fabs(det) < 1e-10) return n;
    // Cofactor matrix of M3 (the inverse transpose times det).
    auto a = [&t](int r, int c) { return m(t, r, c); };
    const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const double c01 = -(a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0));
    const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const double c10 = -(a(0, 1) * a(2, 2) - a(0, 2) * a(2, 1));
    const double c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    const double c12 = -(a(0, 0) * a(2, 1) - a(0, 1) * a(2, 0));
    const double c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    const double c21 = -(a(0, 0) * a(1, 2) - a(0, 2) * a(1, 0));
    const double c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    // Dividing by the signed determinant matters although the result is normalised afterwards. For
    // the reflection y to -y, c22 is -1 and det is -1, so the normal (0,0,1) stays (0,0,1);
    // without the division it would flip.
    Vector3 r{(c00 * n.x + c01 * n.y + c02 * n.z) / det, (c10 * n.x + c11 * n.y + c12 * n.z) / det,
              (c20 * n.x + c21 * n.y + c22 * n.z) / det};
    const double len = r.length();
    // Written as a negated comparison so that a NaN length also takes this branch and the old
    // normal is kept.
    if (!(len >= 1e-10)) return n;
    return r / len;
}

// Goes from the old plane frame to the world, through the transform, then into the new plane
// frame. The new normal must be the one the caller stores, or the point will be read back in
// another frame. By the arbitrary axis rule the normal (0,0,-1) has x axis (-1,0,0), so the world
// point (3,4,0) is stored there as (-3,4,0).
Vector3 transform_ocs_position(const Transform& t, Vector3 p, Vector3 old_normal, Vector3 new_normal) noexcept {
    const Matrix3 a = Matrix3::arbitrary_axis(old_normal);
    const Matrix3 b = Matrix3::arbitrary_axis(new_normal);
    return transpose_apply(b, transform_position(t, a * p));
}

// Treats the angle as a unit direction in the old plane, maps it and reads it against the axes of
// the new plane. The new normal is worked out here with transform_direction, so the caller has to
// pass the normal from before its own update and store one computed the same way.
void rotate_ocs_angle(double& angle, Vector3 old_normal, const Transform& t) noexcept {
    const Matrix3 a = Matrix3::arbitrary_axis(old_normal);
    const Matrix3 b = Matrix3::arbitrary_axis(transform_direction(t, old_normal));
    const Vector3 d = transform_vector(t, a * Vector3{std::cos(angle), std::sin(angle), 0});
    const double x = d.dot(b.column(0)), y = d.dot(b.column(1));
    // When the direction has no part left in the new plane, atan2 has nothing to measure, so the
    // old angle stays.
    if (x != 0 || y != 0) angle = std::atan2(y, x);
}

// For angles held in the world XY plane: it uses the upper left 2x2 block and no normal. A quarter
// turn about Z takes 0 to π/2. If the direction collapses to zero, the angle is returned as it
// was.
double transform_plane_angle(const Transform& t, double angle) noexcept {
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = m(t, 0, 0) * c + m(t, 0, 1) * s, y = m(t, 1, 0) * c + m(t, 1, 1) * s;
    return (x != 0 || y != 0) ? std::atan2(y, x) : angle;
}

// Does the same job as rotate_ocs_angle but takes both normals, because dimensions get their new
// normal from transform_normal. The limit 1e-24 is on the squared length, so directions shorter
// than 1e-12 keep the old angle.
double transform_dimension_angle(Vector3 old_normal, Vector3 new_normal, const Transform& t, double angle) noexcept {
    const Matrix3 a = Matrix3::arbitrary_axis(old_normal);
    const Matrix3 b = Matrix3::arbitrary_axis(new_normal);
    const Vector3 d = transpose_apply(b, transform_vector(t, a * Vector3{std::cos(angle), std::sin(angle), 0}));
    return d.length_squared() > 1e-24 ? std::atan2(d.y, d.x) : angle;
}

// Text can carry both a direction vector and a rotation, and the two may disagree. This decides
// which one describes the baseline before it is transformed.
Vector3 mtext_reference_direction(const MText& m) noexcept {
    if (m.direction) {
        const Vector3 d = *m.direction;
        const double xy = std::hypot(d.x, d.y);
        // Shifting by π before the reduction and back afterwards gives the shortest distance
        // between two angles. For 3.1 and -3.1 the raw difference is 6.2, yet the result is about
        // 0.083, since both lie close to π.
        const double diff = std::fabs(reduce_2pi(std::atan2(d.y, d.x) - m.rotation + M_PI) - M_PI);
        // The vector is used when it agrees with the rotation, or when it stands upright and so
        // has no angle in the XY plane to compare. In the remaining case the rotation wins and the
        // vector is ignored.
        if (xy <= 1e-12 || diff < 1e-12) return d;
    }
    return {std::cos(m.rotation), std::sin(m.rotation), 0};
}

// The length of the mapped x axis stands for the scale of the whole transform. It is exact for a
// uniform scale and ignores y and z otherwise: scales of 2, 3 and 1 give 2. A reflection still
// yields a positive factor.
double length_factor(const Transform& t) noexcept {
    return std::sqrt(m(t, 0, 0) * m(t, 0, 0) + m(t, 1, 0) * m(t, 1, 0) + m(t, 2, 0) * m(t, 2, 0));
}

// Moves an embedded ACIS model by rewriting its placement, not its geometry: decode, compose,
// encode. Data that is empty or cannot be decoded is left as it was, and the caller is not told.
void compose_acis_placement(AcisData& data, const Transform& t) {
    if (data.is_binary ? data.sab.empty() : data.sat.empty()) return;
    acis::SatDocument doc;
    if (data.is_binary) {
        auto read = acis::SabReader::read_with_consumed(data.sab);
        if (!read) return;
        doc = std::move(read->document);
    } else {
        auto parsed = acis::SatParser::parse(data.sat);
        if (!parsed) return;
        doc = std::move(*parsed);
    }
    const acis::SatPlacement p = doc.placement();
    auto linear = [&](Vector3 v) {
        return Vector3{m(t, 0, 0) * v.x + m(t, 0, 1) * v.y + m(t, 0, 2) * v.z,
                       m(t, 1, 0) * v.x + m(t, 1, 1) * v.y + m(t, 1, 2) * v.z,
                       m(t, 2, 0) * v.x + m(t, 2, 1) * v.y + m(t, 2, 2) * v.z};
    };
    const double k = p.scale;
    // The origin goes through the linear part and then takes the translation. It is not multiplied
    // by the old placement scale, which applies to the axes.
    const Vector3 origin = linear(p.origin) + Vector3{m(t, 0, 3), m(t, 1, 3), m(t, 2, 3)};
    // The old scale is folded into the axes and the stored scale becomes 1. With an old scale of 2
    // and a transform that triples, the x axis (1,0,0) becomes (6,0,0), so uneven scales fit too.
    doc.set_placement(linear(p.x_axis * k), linear(p.y_axis * k), linear(p.z_axis * k), origin, 1.0);
    if (data.is_binary) {
        // A model SAB cannot hold keeps its bytes as they were.
        auto written = acis::SabWriter::write(doc);
        if (!written) return;
        data.sab = std::move(*written);
        // Text left beside the rewritten binary would describe the old placement.
        data.sat.clear();
    } else {
        // The text is held without its end marker, so the one the writer adds is stripped again.
        data.sat = AcisData::strip_sat_terminator(acis::SatWriter::write(doc));
    }
}

namespace {

// ---- per-kind rules ----

void transform_arc(Arc& r, const Transform& t) {
    // The angles are not turned directly. The centre and both end points are taken to world space
    // and mapped, and the angles are read back from the mapped points in the new plane, so
    // rotation and reflection need no separate formulas.
    const Vector3 old_n = r.normal;
    const Matrix3 a = Matrix3::arbitrary_axis(old_n);
    const Vector3 c = a * r.center;
    const Vector3 start = c + a * Vector3{r.radius * std::cos(r.start_angle), r.radius * std::sin(r.start_angle), 0};
    const Vector3 end = c + a * Vector3{r.radius * std::cos(r.end_angle), r.radius * std::sin(r.end_angle), 0};
    // These world points must be computed before the normal, centre and angles are overwritten,
    // since they are built from the old values.
    const Vector3 c2 = transform_position(t, c), s2 = transform_position(t, start), e2 = transform_position(t, end);
    r.normal = transform_direction(t, old_n);
    const Matrix3 b = Matrix3::arbitrary_axis(r.normal);
    auto angle_of = [&](Vector3 p) {
        const Vector3 d = p - c2;
        return std::atan2(d.dot(b.column(1)), d.dot(b.column(0)));
    };
    double sa = angle_of(s2), ea = angle_of(e2);
    // An arc runs counter-clockwise from start to end, and a reflection reverses that sense.
    // Mirroring the arc from 0 to 90 degrees across the x axis puts its ends at 0 and -90 degrees;
    // swapping gives -90 to 0, the mirrored quarter and not the other three quarters.
    if (t.determinant() < 0) std::swap(sa, ea);
    r.start_angle = sa;
    r.end_angle = ea;
    // c2 is a world point, while the stored centre belongs to the plane frame of the new normal.
    r.center = transpose_apply(b, c2);
    r.radius *= length_factor(t);
}

// Centre and major axis are world values here. The images of the two half axes are in general no
// longer perpendicular, so the true axes of the mapped ellipse are found again and the parameters
// shifted to match.
void transform_ellipse(Ellipse& r, const Transform& t) {
    const Vector3 n = r.normal, major = r.major_axis;
    // Used when the input or the result is degenerate: the fields are mapped one by one, while
    // ratio and parameters stay. It relies on the centre not having been changed before the call.
    auto fallback = [&] {
        r.center = transform_position(t, r.center);
        r.major_axis = transform_vector(t, major);
        r.normal = transform_direction(t, n);
    };
    if (n.length() <= 1e-12 || major.length() <= 1e-12) return fallback();
    // The minor half axis is not stored. It is rebuilt from the unit normal, the major axis and
    // the ratio.
    const Vector3 minor = (n / n.length()).cross(major) * r.minor_axis_ratio;
    const Vector3 u = transform_vector(t, major), v = transform_vector(t, minor);
    // A point of the mapped ellipse is u·cos s + v·sin s, and its distance from the centre peaks
    // at s = theta/2. With u = (1,0,0) and v = (0,2,0), theta is π, so p becomes (0,2,0), q
    // becomes (-1,0,0) and the ratio is 1/2.
    const double theta = std::atan2(2 * u.dot(v), u.length_squared() - v.length_squared());
    const Vector3 p = u * std::cos(theta / 2) + v * std::sin(theta / 2);
    const Vector3 q = v * std::cos(theta / 2) - u * std::sin(theta / 2);
    // p × q equals u × v, so the normal follows the direction in which the parameter runs. A
    // reflection within the plane therefore flips the normal, and start and end need no swap as
    // they do for arcs.
    const Vector3 nn = p.cross(q);
    // A cross product this small means the ellipse was flattened to a line and has no normal. The
    // limit grows with p squared, so it does not depend on the size of the drawing.
    if (p.length() <= 1e-12 || nn.length() <= p.length_squared() * 1e-12) return fallback();
    r.center = transform_position(t, r.center);
    r.major_axis = p;
    r.normal = nn / nn.length();
    // q is the shorter axis by construction; the cap removes a rounding excess over 1 for circles.
    r.minor_axis_ratio = std::min(q.length() / p.length(), 1.0);
    // A full ellipse keeps its parameters, as shifting both ends would change nothing but the
    // seam.
    if (std::fabs(r.end_parameter - r.start_parameter - kTwoPi) < 1e-10) return;
    // The parameter now counts from p, which lies theta/2 further on, so the same point has a
    // value smaller by theta/2.
    const double start = reduce_2pi(r.start_parameter - theta / 2);
    double span = reduce_2pi(r.end_parameter - r.start_parameter);
    // Equal start and end reduce to a span of zero and are taken as a full turn. Otherwise the end
    // is stored above the start: from 3π/2 to π/2 with theta 0 gives 3π/2 to 5π/2.
    if (span <= 1e-12) span = kTwoPi;
    r.start_parameter = start;
    r.end_parameter = start + span;
}

void transform_lwpolyline(LwPolyline& r, const Transform& t) {
    const Vector3 old_n = r.normal;
    r.normal = transform_direction(t, old_n);
    // A bulge's sign tells which side of the segment the arc lies on. The normal is carried as an
    // ordinary vector, so a negative determinant means the order within the plane has reversed and
    // the sign has to change.
    const bool flip = t.determinant() < 0;
    for (auto& v : r.vertices) {
        Vector2 p = ocs2d(t, {v.x, v.y}, r.elevation, old_n, r.normal);
        v.x = p.x;
        v.y = p.y;
        if (flip) v.bulge = -v.bulge;
    }
    // Comes after the loop because the vertices are lifted to the old elevation on their way
    // through world space.
    r.elevation = new_elevation(t, r.elevation, old_n, r.normal);
}

template <typename T>
void transform_text_like(T& r, const Transform& t, bool alignment_always) {
    const Vector3 old_n = r.normal;
    const Vector3 new_n = transform_direction(t, old_n);
    r.insertion_point = transform_ocs_position(t, r.insertion_point, old_n, new_n);
    // The compile-time test separates two field types. An optional alignment point is moved if it
    // is present; a plain one cannot say that it is unset, so the caller decides through
    // alignment_always.
    if constexpr (requires { r.alignment_point.has_value(); }) {
        if (r.alignment_point) *r.alignment_point = transform_ocs_position(t, *r.alignment_point, old_n, new_n);
    } else {
        if (alignment_always) r.alignment_point = transform_ocs_position(t, r.alignment_point, old_n, new_n);
    }
    r.height *= length_factor(t);
    rotate_ocs_angle(r.rotation, old_n, t);
    r.normal = new_n;
}

void transform_mtext(MText& r, const Transform& t) {
    // Must be read before rotation and direction change, since it is derived from both.
    const Vector3 reference = mtext_reference_direction(r);
    const double s = length_factor(t);
    r.insertion_point = transform_position(t, r.insertion_point);
    r.height *= s;
    r.rectangle_width *= s;
    // The defined height is optional; without one, nothing is scaled.
    if (r.defined_height) *r.defined_height *= s;
    r.normal = transform_direction(t, r.normal);
    const Vector3 d = transform_vector(t, reference);
    // Direction and rotation are both written from the same mapped vector, so
    // mtext_reference_direction finds them in agreement next time. An upright vector has no XY
    // angle and gets rotation 0. The vector keeps its mapped length.
    r.direction = d;
    r.rotation = (std::fabs(d.x) > 1e-12 || std::fabs(d.y) > 1e-12) ? std::atan2(d.y, d.x) : 0.0;
}

// A spline follows an affine map when its control points do, so nothing has to be refitted. Fit
// points are moved alike to stay on the curve.
void transform_spline(Spline& r, const Transform& t) {
    for (auto& p : r.control_points) p = transform_position(t, p);
    for (auto& p : r.fit_points) p = transform_position(t, p);
    r.start_tangent = transform_vector(t, r.start_tangent);
    r.end_tangent = transform_vector(t, r.end_tangent);
    // The columns are the images of the three unit axes, and their lengths are the stretches along
    // x, y and z.
    const Vector3 c1{m(t, 0, 0), m(t, 1, 0), m(t, 2, 0)}, c2{m(t, 0, 1), m(t, 1, 1), m(t, 2, 1)},
        c3{m(t, 0, 2), m(t, 1, 2), m(t, 2, 2)};
    const double g = std::max({c1.length(), c2.length(), c3.length()});
    // The limit is scaled by g squared because the dot products grow with the square of the scale.
    const double tol = 1e-12 * g * g;
    const bool orthogonal = std::fabs(c1.dot(c2)) <= tol && std::fabs(c1.dot(c3)) <= tol && std::fabs(c2.dot(c3)) <= tol;
    // The tolerances grow by a factor no smaller than the greatest stretch. With perpendicular
    // columns that is the longest one: scales 1, 2, 3 give 3. With shear the root of the summed
    // squares is an upper bound: columns (1,0,0), (1,1,0), (0,0,1) give 2.
    const double l = orthogonal ? g : std::sqrt(c1.length_squared() + c2.length_squared() + c3.length_squared());
    r.control_point_tolerance *= l;
    r.fit_tolerance *= l;
    r.normal = transform_normal(t, r.normal);
}

void transform_helix(Helix& r, const Transform& t) {
    // The helix holds its curve as a spline and, beside it, the values that define it. Both must
    // be moved or they describe different shapes.
    transform_spline(r.spline, t);
    const Vector3 old_base = r.axis_base_point, old_start = r.start_point;
    r.axis_base_point = transform_position(t, old_base);
    r.start_point = transform_position(t, old_start);
    const Vector3 axis = r.axis_vector.normalized();
    // The mapped unit axis gives two results: its length is the stretch along the axis, and its
    // direction is the new axis. A scale of 3 along the axis turns a height of 2 per turn into 6.
    const Vector3 mapped = transform_vector(t, axis);
    r.turn_height *= mapped.length();
    r.axis_vector = mapped.length_squared() > 0 ? mapped / mapped.length() : mapped;
    // Measured on the old offset from base to start, which is why both points were copied before
    // they were mapped.
    r.radius = transform_vector(t, old_start - old_base).length();
    // Mirroring a right-handed screw yields a left-handed one; a rotation or positive scale does
    // not.
    if (t.determinant() < 0) r.right_handed = !r.right_handed;
}

// Works out the block's old axes in world space, derives the new normal and rotation, then
// expresses the mapped scaled axes along the new ones. The fields of r are overwritten after the
// last read of their old values.
void transform_insert(Insert& r, const Transform& t) {
    const Vector3 old_n = r.normal;
    const Matrix3 a = Matrix3::arbitrary_axis(old_n);
    const double rot = r.rotation;
    const Vector3 x = a * Vector3{std::cos(rot), std::sin(rot), 0};
    const Vector3 y = a * Vector3{-std::sin(rot), std::cos(rot), 0};
    const Vector3 z = a * Vector3{0, 0, 1};
    // The plane's normal goes through the inverse transpose, unlike the text and curve rules in
    // this unit, so the insert's plane stays perpendicular to it under uneven scales.
    const Vector3 new_n = transform_normal(t, old_n);
    const Matrix3 b = Matrix3::arbitrary_axis(new_n);
    const Vector3 mx = transform_vector(t, x);
    const double new_rot = std::atan2(mx.dot(b.column(1)), mx.dot(b.column(0)));
    const Vector3 x2 = b * Vector3{std::cos(new_rot), std::sin(new_rot), 0};
    const Vector3 y2 = b * Vector3{-std::sin(new_rot), std::cos(new_rot), 0};
    const Vector3 z2 = b * Vector3{0, 0, 1};
    // Keeps a scale from becoming zero while preserving its sign: -1e-15 becomes -1e-12, and 0
    // becomes 1e-12.
    auto floor_scale = [](double v) {
        if (std::fabs(v) < 1e-12) return v < 0 ? -1e-12 : 1e-12;
        return v;
    };
    // The scaled block axes mapped together, read along the new block axes.
    const Vector3 u = transform_vector(t, x * r.x_scale + y * r.y_scale + z * r.z_scale);
    // The projections are signed, and that is how a reflection is recorded. An unrotated insert
    // with scales 1, 1, 1 mirrored by y to -y keeps normal +Z and rotation 0, u is (1,-1,1), and
    // the y scale becomes -1.
    r.x_scale = floor_scale(u.dot(x2));
    r.y_scale = floor_scale(u.dot(y2));
    r.z_scale = floor_scale(u.dot(z2));
    r.insertion_point = transform_ocs_position(t, r.insertion_point, old_n, new_n);
    // The spacing is stretched along the block's own x axis, not by the general factor: 10 under a
    // scale of 2 along that axis becomes 20. A zero spacing is left alone.
    if (r.column_spacing != 0) r.column_spacing = transform_vector(t, x * r.column_spacing).length();
    if (r.row_spacing != 0) r.row_spacing = transform_vector(t, y * r.row_spacing).length();
    r.rotation = new_rot;
    r.normal = new_n;
    for (auto& att : r.attributes) {
        // Attributes are entities with a raw record of their own, which the insert's caller does
        // not reach, so it is dropped here.
        drop_raw(att.common);
        transform_text_like(att, t, true);
    }
}

// The content is held twice in part, in the context and on the entity itself, so sizes such as the
// arrowhead are scaled in both. Points take the full transform, directions stay unit length, and
// lengths share one factor.
void transform_multileader(MultiLeader& r, const Transform& t) {
    auto& c = r.context;
    const double s = length_factor(t);
    c.content_base_point = transform_position(t, c.content_base_point);
    c.text_location = transform_position(t, c.text_location);
    c.block_location = transform_position(t, c.block_location);
    c.base_point = transform_position(t, c.base_point);
    c.text_normal = transform_direction(t, c.text_normal);
    c.text_direction = transform_direction(t, c.text_direction);
    c.base_direction = transform_direction(t, c.base_direction);
    c.base_vertical = transform_direction(t, c.base_vertical);
    // These rotations are mapped as world XY angles; the text normal plays no part.
    c.text_rotation = transform_plane_angle(t, c.text_rotation);
    c.block_rotation = transform_plane_angle(t, c.block_rotation);
    c.text_height *= s;
    c.arrowhead_size *= s;
    c.landing_gap *= s;
    r.block_content_rotation = transform_plane_angle(t, r.block_content_rotation);
    r.dogleg_length *= s;
    r.arrowhead_size *= s;
    r.attribute_width *= s;
    // A root has its own landing point, dogleg and breaks, and then its lines. Breaks are stored
    // as pairs of world points, so they move with the line they interrupt.
    for (auto& root : c.leader_roots) {
        root.last_leader_line_point = transform_position(t, root.last_leader_line_point);
        root.dogleg_vector = transform_direction(t, root.dogleg_vector);
        root.dogleg_length *= s;
        for (auto& b : root.breaks) {
            b.start = transform_position(t, b.start);
            b.end = transform_position(t, b.end);
        }
        for (auto& line : root.lines) {
            for (auto& p : line.points) p = transform_position(t, p);
            for (auto& info : line.break_info)
                for (auto& b : info.breaks) {
                    b.start = transform_position(t, b.start);
                    b.end = transform_position(t, b.end);
                }
            // Segment breaks are a second list beside break_info and have to be moved as well, or
            // gaps would remain at the old place.
            for (auto& b : line.segment_breaks) {
                b.start = transform_position(t, b.start);
                b.end = transform_position(t, b.end);
            }
        }
    }
}

void transform_wires(std::vector<Wire>& wires, const Transform& t) {
    for (auto& w : wires)
        for (auto& p : w.points) p = transform_position(t, p);
}

// The solid is present as ACIS data and as wires and silhouettes in world coordinates. They are
// independent copies, so all of them have to move together.
void transform_body(ModelerGeometry& r, const Transform& t) {
    r.reference_point = transform_position(t, r.reference_point);
    compose_acis_placement(r.acis_data, t);
    transform_wires(r.wires, t);
    for (auto& s : r.silhouettes) {
        // The target is a place and moves as a point; the view direction and up vector are
        // directions and ignore the translation.
        s.viewport_target = transform_position(t, s.viewport_target);
        s.viewport_direction = transform_direction(t, s.viewport_direction);
        s.viewport_up = transform_direction(t, s.viewport_up);
        transform_wires(s.wires, t);
    }
}

// S' = S·Tᵀ on the sixteen stored values read row by row.
void compose_loft_matrix(Matrix16& s, const Transform& t) {
    // Built apart from s, because the four values of a row are needed for each new value in that
    // row. The transform's translation lands in the last row: with s the identity, entries 12, 13
    // and 14 become tx, ty and tz.
    Matrix16 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double v = 0;
            for (int k = 0; k < 4; ++k) v += s[static_cast<std::size_t>(i * 4 + k)] * m(t, j, k);
            out[static_cast<std::size_t>(i * 4 + j)] = v;
        }
    s = out;
}

// Lofted surfaces keep a matrix of their own beside the ACIS placement, and it must take the same
// transform.
void transform_surface(Surface& r, const Transform& t) {
    compose_acis_placement(r.acis_data, t);
    transform_wires(r.wires, t);
    if (auto* lofted = std::get_if<LoftedSurfaceData>(&r.surface_data)) compose_loft_matrix(lofted->loft_transform, t);
}

// Calls f on every stored point of the dimension's kind, the definition
// point first, and keeps the base's definition point equal to the kind's.
template <typename F>
void for_each_dimension_point(DimensionBase& base, Dimension::Kind& kind, F&& f) {
    std::visit(
        [&](auto& k) {
            using K = std::decay_t<decltype(k)>;
            // f runs once on the kind's point and the result is copied to the base. Callers must
            // therefore not move base.definition_point themselves, or it would be moved twice.
            // Which point plays this part depends on the kind: the centre for a radius, the far
            // chord point for a diameter.
            auto definition = [&](Vector3& p) {
                f(p);
                base.definition_point = p;
            };
            // The chain has no final else, so a dimension kind added to the variant without a
            // branch here would compile and then stay where it was.
            if constexpr (std::is_same_v<K, DimensionAligned> || std::is_same_v<K, DimensionLinear>) {
                definition(k.definition_point);
                f(k.first_point);
                f(k.second_point);
            } else if constexpr (std::is_same_v<K, DimensionRadius>) {
                definition(k.center);
                f(k.chord_point);
            } else if constexpr (std::is_same_v<K, DimensionDiameter>) {
                definition(k.far_chord_point);
                f(k.chord_point);
            } else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) {
                definition(k.dimension_arc);
                f(k.first_start);
                f(k.first_end);
                f(k.second_start);
                f(k.second_end);
            } else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) {
                definition(k.dimension_arc);
                f(k.first_point);
                f(k.second_point);
                f(k.vertex);
            } else if constexpr (std::is_same_v<K, DimensionOrdinate>) {
                definition(k.origin);
                f(k.feature_location);
                f(k.leader_endpoint);
            } else if constexpr (std::is_same_v<K, DimensionArc>) {
                definition(k.definition_point);
                f(k.first_point);
                f(k.second_point);
                f(k.arc_center);
                f(k.leader1_point);
                f(k.leader2_point);
            } else if constexpr (std::is_same_v<K, DimensionLargeRadial>) {
                definition(k.center);
                f(k.chord_point);
                f(k.jog_point);
                f(k.override_center);
            }
        },
        kind);
}

// Ordinate dimensions are finished in their own branch and return early. The other kinds share the
// rest: normal, angles, points, and last the measurement, which is taken from the moved points.
void transform_dimension(Dimension& dim, const Transform& t) {
    DimensionBase& base = dim.base_mut();
    const Vector3 old_n = base.normal;
    const Vector3 new_n = transform_normal(t, old_n);
    const double det = t.determinant();
    if (auto* o = std::get_if<DimensionOrdinate>(&dim.kind)) {
        o->origin = transform_position(t, o->origin);
        o->feature_location = transform_position(t, o->feature_location);
        o->leader_endpoint = transform_position(t, o->leader_endpoint);
        base.text_middle_point = transform_position(t, base.text_middle_point);
        base.definition_point = o->origin;
        base.clone_insertion_point = transform_ocs_position(t, base.clone_insertion_point, old_n, new_n);
        base.normal = new_n;
        const Matrix3 a = Matrix3::arbitrary_axis(old_n), b = Matrix3::arbitrary_axis(new_n);
        // The horizontal direction is stored with its sign reversed: a value h stands for an axis
        // at angle -h in the plane. phi is the true angle of that axis after the transform, and
        // stays -h if the direction collapses.
        const double h = base.horizontal_direction;
        const Vector3 dh = ocs_vector(t, {std::cos(h), -std::sin(h), 0}, a, b);
        double phi = -h;
        if (dh.length_squared() > 1e-24) {
            phi = std::atan2(dh.y, dh.x);
            base.horizontal_direction = -phi;
        }
        // The text rotation counts from the horizontal direction, so its angle in the plane is tr
        // - h. After mapping, phi is subtracted to make it relative again. With h and tr both 0, a
        // turn of 30 degrees stores the direction as -30 degrees and leaves the text rotation at
        // 0.
        const double tr = base.text_rotation;
        const Vector3 dt = ocs_vector(t, {std::cos(tr - h), std::sin(tr - h), 0}, a, b);
        if (dt.length_squared() > 1e-24) {
            double v = std::atan2(dt.y, dt.x) - phi;
            // Brings the angle into the range above -π up to and including π: -π becomes π, and
            // 3π/2 becomes -π/2.
            v = std::fmod(v + M_PI, kTwoPi);
            if (v <= 0) v += kTwoPi;
            base.text_rotation = v - M_PI;
        }
        // Has to follow the point updates; the early return then keeps the general path from
        // moving the same points a second time.
        o->refresh_measurement();
        return;
    }
    base.normal = new_n;
    // Under a reflection the text rotation and horizontal direction keep their values here; the
    // angles after this block are mapped in either case.
    if (det >= 0) {
        // A zero rotation stays zero instead of picking up the angle of the transform. The oblique
        // angle of a linear dimension is treated likewise.
        if (base.text_rotation != 0)
            base.text_rotation = transform_dimension_angle(old_n, new_n, t, base.text_rotation);
        base.horizontal_direction = transform_dimension_angle(old_n, new_n, t, base.horizontal_direction);
    }
    base.insertion_rotation = transform_dimension_angle(old_n, new_n, t, base.insertion_rotation);
    if (auto* linear = std::get_if<DimensionLinear>(&dim.kind)) {
        linear->rotation = transform_dimension_angle(old_n, new_n, t, linear->rotation);
        if (linear->oblique_angle != 0)
            linear->oblique_angle = transform_dimension_angle(old_n, new_n, t, linear->oblique_angle);
    }
    for_each_dimension_point(base, dim.kind, [&t](Vector3& p) { p = transform_position(t, p); });
    base.text_middle_point = transform_position(t, base.text_middle_point);
    base.clone_insertion_point = transform_ocs_position(t, base.clone_insertion_point, old_n, new_n);
    // Recomputed from the moved points, since a scale changes lengths and an uneven one changes
    // angles too. The two angular kinds are stored in radians through their own method.
    if (auto* a2 = std::get_if<DimensionAngular2Ln>(&dim.kind)) {
        base.actual_measurement = a2->measurement_radians();
    } else if (auto* a3 = std::get_if<DimensionAngular3Pt>(&dim.kind)) {
        base.actual_measurement = a3->measurement_radians();
    } else {
        base.actual_measurement = dim.measurement();
    }
}

// Boundary, seeds and pattern lie in the hatch plane as 2D values. The lambdas below fix the old
// and new frames and the old elevation once, and the fields of h that they depend on are replaced
// at the end.
void transform_hatch(Hatch& h, const Transform& t) {
    const Vector3 old_n = h.normal;
    const Matrix3 a = Matrix3::arbitrary_axis(old_n);
    const Vector3 new_n = transform_direction(t, old_n);
    const Matrix3 b = Matrix3::arbitrary_axis(new_n);
    const Vector3 xp = transform_vector(t, a.column(0)), yp = transform_vector(t, a.column(1));
    const double sx = xp.length(), sy = yp.length();
    // Perpendicular images of equal length mean that a circle in the plane remains a circle;
    // otherwise circular edges have to become elliptic ones.
    const bool uniform = std::fabs(xp.dot(yp)) < 1e-10 && std::fabs(sx - sy) < 1e-10;
    const double b1x = b.column(0).dot(xp), b2x = b.column(1).dot(xp), b1y = b.column(0).dot(yp),
                 b2y = b.column(1).dot(yp);
    // This is the determinant of the map within the plane, written in the new axes. For y to -y
    // with normal +Z the images are (1,0) and (0,-1), the value is -1, and the loops change their
    // sense.
    const bool flips = b1x * b2y - b2x * b1y < 0;
    const double e = h.elevation;
    auto p2 = [&](Vector2 p) { return ocs2d(t, p, e, old_n, new_n); };
    auto v2 = [&](Vector2 v) {
        Vector3 r = ocs_vector(t, {v.x, v.y, 0}, a, b);
        return Vector2{r.x, r.y};
    };
    auto angle_along_b = [&](double ang) {
        Vector3 d = ocs_vector(t, {std::cos(ang), std::sin(ang), 0}, a, b);
        return reduce_2pi(std::atan2(d.y, d.x));
    };
    auto transform_paths = [&](std::vector<BoundaryPath>& paths) {
        for (auto& path : paths)
            for (auto& edge : path.edges) {
                if (auto* l = std::get_if<LineEdge>(&edge)) {
                    l->start = p2(l->start);
                    l->end = p2(l->end);
                } else if (auto* c = std::get_if<CircularArcEdge>(&edge)) {
                    // Clockwise arcs store their angles negated, so this recovers the true angle
                    // of the start point.
                    const double a0 = c->counter_clockwise ? c->start_angle : -c->start_angle;
                    const bool new_ccw = flips ? !c->counter_clockwise : c->counter_clockwise;
                    // The signed span is kept and added to the new start, so reducing the start to
                    // one turn cannot shorten the arc or lose a full circle.
                    const double span = c->end_angle - c->start_angle;
                    const double phi = angle_along_b(a0);
                    if (uniform) {
                        c->center = p2(c->center);
                        c->radius *= sx;
                        c->counter_clockwise = new_ccw;
                        // Written back in the same convention. A counter-clockwise arc from 30 to
                        // 120 degrees mirrored across the x axis has its start at 330; as a
                        // clockwise arc it is stored as 30 to 120 again.
                        c->start_angle = new_ccw ? phi : reduce_2pi(-phi);
                        c->end_angle = c->start_angle + span;
                    } else {
                        EllipticArcEdge el;
                        el.center = p2(c->center);
                        Vector3 major = ocs_vector(t, {c->radius, 0, 0}, a, b);
                        el.major_axis_end = {major.x, major.y};
                        el.minor_to_major_ratio = sy / sx;
                        el.start_angle = reduce_2pi(new_ccw ? a0 : -a0);
                        el.counter_clockwise = new_ccw;
                        // The ratio has to stay at or below 1, so the longer half axis becomes the
                        // major one and the parameter shifts a quarter turn. For radius 1 with
                        // stretches 1 and 2, the major axis (1,0) with ratio 2 becomes (0,2) with
                        // ratio 0.5, and a counter-clockwise start of 0 becomes 270 degrees.
                        if (el.minor_to_major_ratio > 1) {
                            const double ratio = el.minor_to_major_ratio;
                            el.major_axis_end = Vector2{-el.major_axis_end.y, el.major_axis_end.x} * ratio;
                            el.minor_to_major_ratio = sx / sy;
                            el.start_angle = reduce_2pi(el.start_angle + (new_ccw ? -kHalfPi : kHalfPi));
                        }
                        el.end_angle = el.start_angle + span;
                        // This assignment replaces the arc inside the variant, so c dangles from
                        // here on. It must be the last step of the branch.
                        edge = el;
                    }
                } else if (auto* el = std::get_if<EllipticArcEdge>(&edge)) {
                    el->center = p2(el->center);
                    const double span = el->end_angle - el->start_angle;
                    if (flips) {
                        el->counter_clockwise = !el->counter_clockwise;
                        el->start_angle = reduce_2pi(-el->start_angle);
                    }
                    const Vector2 major = el->major_axis_end;
                    const double len = std::hypot(major.x, major.y);
                    // The minor half axis is the major one turned a quarter and shortened by the
                    // ratio. It is mapped as a vector of its own so that uneven scales show up in
                    // its length.
                    Vector2 minor = len > 0 ? Vector2{-major.y, major.x} * el->minor_to_major_ratio : Vector2{};
                    const Vector2 major2 = v2(major), minor2 = v2(minor);
                    const double lmaj = std::hypot(major2.x, major2.y), lmin = std::hypot(minor2.x, minor2.y);
                    // After an uneven scale the former minor axis can be the longer one. The axes
                    // then change places and the start shifts a quarter turn, in a direction that
                    // depends on the sense of the arc. The small margin prevents a swap through
                    // rounding when both are equal.
                    if (lmin > lmaj + 1e-12) {
                        el->major_axis_end = minor2;
                        el->minor_to_major_ratio = lmaj / lmin;
                        el->start_angle =
                            reduce_2pi(el->start_angle + (el->counter_clockwise ? -kHalfPi : kHalfPi));
                    } else {
                        el->major_axis_end = major2;
                        // A major axis that collapsed to nothing gets ratio 1 rather than a
                        // division by zero.
                        el->minor_to_major_ratio = lmaj > 1e-12 ? lmin / lmaj : 1.0;
                    }
                    el->end_angle = el->start_angle + span;
                } else if (auto* s = std::get_if<SplineEdge>(&edge)) {
                    for (auto& cp : s->control_points) {
                        Vector2 p = p2({cp.x, cp.y});
                        cp.x = p.x;
                        cp.y = p.y;
                    }
                    for (auto& fp : s->fit_points) fp = p2(fp);
                    // Tangents are displacements, so they go through v2 and ignore the
                    // translation, while the points above go through p2.
                    s->start_tangent = v2(s->start_tangent);
                    s->end_tangent = v2(s->end_tangent);
                } else if (auto* pl = std::get_if<PolylineEdge>(&edge)) {
                    for (auto& v : pl->vertices) {
                        Vector2 p = p2({v.x, v.y});
                        v.x = p.x;
                        v.y = p.y;
                        if (flips) v.bulge = -v.bulge;
                    }
                }
            }
    };
    transform_paths(h.boundary_paths);
    transform_paths(h.secondary_loops);
    for (auto& s : h.seed_points) s = p2(s);
    // Like angle_along_b but without the reduction, so the results lie between -π and π.
    auto plain_angle = [&](double ang) {
        Vector3 d = ocs_vector(t, {std::cos(ang), std::sin(ang), 0}, a, b);
        return std::atan2(d.y, d.x);
    };
    h.pattern_angle = plain_angle(h.pattern_angle);
    h.pattern_scale *= sx;
    // Without a stored origin the pattern starts at the origin of the plane frame. Its image is
    // recorded even then, because the transform may carry that point elsewhere.
    const Vector2 origin = h.stored_pattern_origin().value_or(Vector2{0, 0});
    const Vector2 new_origin = p2(origin);
    h.record_pattern_origin(new_origin.x, new_origin.y);
    // The pattern's lines are mapped one by one: the base point as a place, the offset between
    // repeats as a vector. Dashes are multiplied by the positive stretch of the x axis, so
    // negative lengths, which mark gaps, stay negative.
    for (auto& line : h.pattern.lines) {
        line.angle = plain_angle(line.angle);
        line.base_point = p2(line.base_point);
        line.offset = v2(line.offset);
        for (auto& dash : line.dash_lengths) dash *= sx;
    }
    if (h.gradient) h.gradient_angle = plain_angle(h.gradient_angle);
    h.normal = new_n;
    // The elevation is replaced last, from the copy taken at the start, because points, seeds and
    // pattern origin were lifted with the old value.
    h.elevation = new_elevation(t, e, old_n, new_n);
}

// The border is stored as two corners of an upright rectangle and cannot hold a rotated one. The
// four corners are mapped and their bounding box is kept: a unit square turned by 45 degrees
// becomes one about 1.414 wide. Afterwards the first corner holds the minimum.
void transform_view_border(ViewBorder& r, const Transform& t) {
    const double x0 = nan_min(r.first_corner.x, r.second_corner.x), x1 = nan_max(r.first_corner.x, r.second_corner.x);
    const double y0 = nan_min(r.first_corner.y, r.second_corner.y), y1 = nan_max(r.first_corner.y, r.second_corner.y);
    BoundingBox3D box;
    bool first = true;
    for (Vector3 c : {Vector3{x0, y0, 0}, Vector3{x1, y0, 0}, Vector3{x1, y1, 0}, Vector3{x0, y1, 0}}) {
        Vector3 p = transform_position(t, c);
        // The box starts from the first mapped corner, so its default contents cannot leak into
        // the result.
        if (first) {
            box = {p, p};
            first = false;
        } else {
            box.extend(p);
        }
    }
    r.first_corner = {box.min.x, box.min.y};
    r.second_corner = {box.max.x, box.max.y};
    double* v = r.values;
    const Vector3 p = transform_position(t, {v[ViewBorder::kPointX], v[ViewBorder::kPointY], 0});
    v[ViewBorder::kPointX] = p.x;
    v[ViewBorder::kPointY] = p.y;
    v[ViewBorder::kRotation] = transform_plane_angle(t, v[ViewBorder::kRotation]);
}

// Visitor with one overload per entity kind. It holds the transform by reference, so it must not
// outlive it. Overloads that read plane coordinates or plane angles copy the old normal first.
struct ApplyTransform {
    const Transform& t;

    void operator()(Point& r) const {
        const Vector3 old_n = r.normal;
        r.location = transform_position(t, r.location);
        // The location is a world point, but this angle lies in the plane of the normal.
        rotate_ocs_angle(r.x_axis_angle, old_n, t);
        r.normal = transform_direction(t, old_n);
    }
    void operator()(Line& r) const {
        r.start = transform_position(t, r.start);
        r.end = transform_position(t, r.end);
        r.normal = transform_direction(t, r.normal);
    }
    void operator()(Ray& r) const {
        r.base_point = transform_position(t, r.base_point);
        r.direction = transform_direction(t, r.direction);
    }
    void operator()(XLine& r) const {
        r.base_point = transform_position(t, r.base_point);
        r.direction = transform_direction(t, r.direction);
    }
    void operator()(Circle& r) const {
        const Vector3 old_n = r.normal;
        r.normal = transform_direction(t, old_n);
        // A circle's centre is in plane coordinates, so it needs the old normal to be read and the
        // new one to be written.
        r.center = transform_ocs_position(t, r.center, old_n, r.normal);
        r.radius *= length_factor(t);
    }
    void operator()(Arc& r) const { transform_arc(r, t); }
    void operator()(Ellipse& r) const { transform_ellipse(r, t); }
    void operator()(Polyline& r) const {
        for (auto& v : r.vertices) v.location = transform_position(t, v.location);
    }
    void operator()(Polyline2D& r) const {
        const Vector3 old_n = r.normal;
        r.normal = transform_direction(t, old_n);
        const bool flip = t.determinant() < 0;
        for (auto& v : r.vertices) {
            // Here the height is part of the vertex location, so there is no separate elevation to
            // update as for LwPolyline.
            v.location = transform_ocs_position(t, v.location, old_n, r.normal);
            if (flip) v.bulge = -v.bulge;
        }
    }
    void operator()(Polyline3D& r) const {
        for (auto& v : r.vertices) v.location = transform_position(t, v.location);
    }
    void operator()(PolygonMesh& r) const {
        for (auto& v : r.vertices) v.location = transform_position(t, v.location);
        r.normal = transform_direction(t, r.normal);
    }
    void operator()(PolyfaceMesh& r) const {
        for (auto& v : r.vertices) v.location = transform_position(t, v.location);
        r.normal = transform_direction(t, r.normal);
    }
    void operator()(LwPolyline& r) const { transform_lwpolyline(r, t); }
    void operator()(Text& r) const { transform_text_like(r, t, false); }
    void operator()(AttributeEntity& r) const { transform_text_like(r, t, true); }
    void operator()(AttributeDefinition& r) const { transform_text_like(r, t, true); }
    void operator()(Shape& r) const {
        const Vector3 old_n = r.normal;
        const Vector3 new_n = transform_direction(t, old_n);
        r.insertion_point = transform_ocs_position(t, r.insertion_point, old_n, new_n);
        r.size *= length_factor(t);
        rotate_ocs_angle(r.rotation, old_n, t);
        r.normal = new_n;
    }
    void operator()(MText& r) const { transform_mtext(r, t); }
    void operator()(Spline& r) const { transform_spline(r, t); }
    void operator()(Helix& r) const { transform_helix(r, t); }
    void operator()(Dimension& r) const { transform_dimension(r, t); }
    void operator()(Hatch& r) const { transform_hatch(r, t); }
    // The corners of a Solid are plane coordinates, whereas those of a Face3D below are world
    // points and need no normal.
    void operator()(Solid& r) const {
        const Vector3 old_n = r.normal;
        r.normal = transform_direction(t, old_n);
        for (Vector3* c : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner})
            *c = transform_ocs_position(t, *c, old_n, r.normal);
    }
    void operator()(Face3D& r) const {
        for (Vector3* c : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner})
            *c = transform_position(t, *c);
    }
    void operator()(Insert& r) const { transform_insert(r, t); }
    // A block's base point moves, but the entities in the block are not touched from here.
    void operator()(Block& r) const { r.base_point = transform_position(t, r.base_point); }
    void operator()(BlockEnd&) const {}
    void operator()(Seqend&) const {}
    void operator()(UnknownEntity&) const {}
    void operator()(Viewport& r) const {
        const double s = length_factor(t);
        r.center = transform_position(t, r.center);
        r.width *= s;
        r.height *= s;
        // The view itself is transformed along with the frame; Translate, by contrast, moves
        // nothing but the centre.
        r.view_direction = transform_direction(t, r.view_direction);
        r.ucs_x_axis = transform_direction(t, r.ucs_x_axis);
        r.ucs_y_axis = transform_direction(t, r.ucs_y_axis);
        r.view_target = transform_position(t, r.view_target);
        r.ucs_origin = transform_position(t, r.ucs_origin);
    }
    void operator()(Leader& r) const {
        for (auto& v : r.vertices) v = transform_position(t, v);
        r.normal = transform_direction(t, r.normal);
        r.horizontal_direction = transform_direction(t, r.horizontal_direction);
        // Despite their names, both offsets are mapped as positions and take the translation.
        r.block_offset = transform_position(t, r.block_offset);
        r.annotation_offset = transform_position(t, r.annotation_offset);
        // A plane origin at zero is taken as unset and stays zero; Translate keeps the same rule.
        if (r.plane_origin != Vector3{}) r.plane_origin = transform_position(t, r.plane_origin);
    }
    void operator()(MultiLeader& r) const { transform_multileader(r, t); }
    void operator()(MLine& r) const {
        r.start_point = transform_position(t, r.start_point);
        for (auto& v : r.vertices) {
            v.position = transform_position(t, v.position);
            v.direction = transform_direction(t, v.direction);
            v.miter = transform_direction(t, v.miter);
        }
        r.normal = transform_direction(t, r.normal);
    }
    void operator()(Mesh& r) const {
        for (auto& v : r.vertices) v = transform_position(t, v);
    }
    void operator()(RasterImage& r) const { image(r); }
    void operator()(Wipeout& r) const { image(r); }
    void image(ImageFields& r) const {
        r.insertion_point = transform_position(t, r.insertion_point);
        // The lengths of u and v carry the image's size, so they are mapped without normalising.
        // This is how a scale reaches the image.
        r.u_vector = transform_vector(t, r.u_vector);
        r.v_vector = transform_vector(t, r.v_vector);
    }
    void operator()(Solid3D& r) const { transform_body(r, t); }
    void operator()(Region& r) const { transform_body(r, t); }
    void operator()(Body& r) const { transform_body(r, t); }
    void operator()(Surface& r) const { transform_surface(r, t); }
    void operator()(TableEntity& r) const {
        const double s = length_factor(t);
        r.insertion_point = transform_position(t, r.insertion_point);
        r.direction = transform_direction(t, r.direction);
        r.normal = transform_direction(t, r.normal);
        // Row heights and column widths share one factor, taken from the x axis, so the table
        // grows evenly even under an uneven scale.
        for (TableRow& row : r.rows) row.height *= s;
        for (TableColumn& c : r.columns) c.width *= s;
    }
    void operator()(Tolerance& r) const {
        const double s = length_factor(t);
        r.insertion_point = transform_position(t, r.insertion_point);
        r.direction = transform_direction(t, r.direction);
        r.normal = transform_direction(t, r.normal);
        r.text_height *= s;
        r.dimension_gap *= s;
    }
    void operator()(Underlay& r) const {
        const double s = length_factor(t);
        const Vector3 old_n = r.normal;
        r.insertion_point = transform_position(t, r.insertion_point);
        r.scale = r.scale * s;
        // The rotation is an angle in the old plane, so it is updated before the normal is
        // replaced.
        rotate_ocs_angle(r.rotation, old_n, t);
        r.normal = transform_direction(t, old_n);
    }
    void operator()(Ole2Frame& r) const {
        r.upper_left = transform_position(t, r.upper_left);
        r.lower_right = transform_position(t, r.lower_right);
    }
    void operator()(Light& r) const {
        r.position = transform_position(t, r.position);
        r.target = transform_position(t, r.target);
        // The web's three rotation values turn with the light.
        if (r.photometric_data && r.photometric_data->has_web)
            r.photometric_data->point43 = transform_vector(t, r.photometric_data->point43);
    }
    void operator()(SectionSymbol& r) const {
        for (auto& p : r.points) {
            // second_point is relative to position. The absolute end is mapped and the new
            // position subtracted again, so the translation cancels out of the difference. The old
            // position must be saved first, as the next line overwrites it.
            const Vector3 start = p.position;
            p.position = transform_position(t, start);
            p.second_point = transform_position(t, start + p.second_point) - p.position;
        }
        for (Vector2* q : {&r.start_point, &r.end_point}) {
            Vector3 p = transform_position(t, {q->x, q->y, 0});
            *q = {p.x, p.y};
        }
        // Called after the points are final, since what it syncs has to reflect the moved symbol.
        r.sync_display_fields();
    }
    void operator()(ViewBorder& r) const { transform_view_border(r, t); }
    void operator()(ExtendedEntity&) const {}  // see transform_extended
};

// The variants with structured geometry follow the transform; the others
// (cameras, proxies, OLE frames, dynamic-block parameters ...) stay as
// they are. True when something changed.
bool transform_extended(ExtendedEntityData& d, const Transform& t) {
    using V = ExtendedEntityData::Variant;
    // A variant whose structured geometry is absent reports false like the unsupported ones, and
    // the caller then keeps the raw record.
    switch (d.variant) {
        case V::SectionObject:
            if (auto* g = d.geometry_if_mut<SectionObjectGeometry>()) {
                for (Vector3& p : g->vertices) p = transform_position(t, p);
                for (Vector3& p : g->back_line_vertices) p = transform_position(t, p);
                g->vertical_direction = transform_direction(t, g->vertical_direction);
                return true;
            }
            return false;
        case V::ArcAlignedText:
            if (auto* g = d.geometry_if_mut<ArcAlignedTextGeometry>()) {
                const Vector3 old_n = g->normal;
                // Measured along the x axis of the text's own plane, not the world x axis, and
                // before the normal changes.
                const double s = transform_vector(t, Matrix3::arbitrary_axis(old_n).column(0)).length();
                rotate_ocs_angle(g->start_angle, old_n, t);
                rotate_ocs_angle(g->end_angle, old_n, t);
                // As with arcs, a reflection reverses the sense from start to end, so the angles
                // change places.
                if (t.determinant() < 0) std::swap(g->start_angle, g->end_angle);
                g->normal = transform_direction(t, old_n);
                g->center = transform_position(t, g->center);
                for (double* v : {&g->radius, &g->text_height, &g->char_spacing, &g->offset_from_arc, &g->right_offset,
                                  &g->left_offset})
                    *v *= s;
                return true;
            }
            return false;
        case V::RemoteText:
            if (auto* g = d.geometry_if_mut<RemoteTextGeometry>()) {
                const Vector3 old_n = g->normal;
                // The height grows by the stretch along the baseline. With normal +Z, a rotation
                // of 90 degrees and scales 2 and 3 in x and y, it is tripled. The rotation is read
                // here before it is updated.
                const Vector3 along =
                    Matrix3::arbitrary_axis(old_n) * Vector3{std::cos(g->rotation), std::sin(g->rotation), 0};
                g->height *= transform_vector(t, along).length();
                rotate_ocs_angle(g->rotation, old_n, t);
                g->normal = transform_direction(t, old_n);
                g->insertion_point = transform_position(t, g->insertion_point);
                return true;
            }
            return false;
        case V::PositionMarker:
            if (auto* g = d.geometry_if_mut<GeoPositionMarkerGeometry>()) {
                const double s = length_factor(t);
                g->position = transform_position(t, g->position);
                g->radius *= s;
                g->landing_gap *= s;
                // The embedded text is optional. When present it is mapped in full, with its own
                // position, height and direction.
                if (g->mtext) transform_mtext(**g->mtext, t);
                return true;
            }
            return false;
        case V::CoordinationModel:
            if (auto* g = d.geometry_if_mut<CoordinationModelGeometry>()) {
                // Multiplying from the left applies the new transform after the placement already
                // stored.
                g->placement = t.matrix() * g->placement;
                return true;
            }
            return false;
        case V::PointCloud:
            if (auto* g = d.geometry_if_mut<PointCloudGeometry>()) {
                g->origin = transform_position(t, g->origin);
                g->second_point = transform_position(t, g->second_point);
                const Vector3 lo = g->extents_min, hi = g->extents_max;
                BoundingBox3D box;
                // The three bits of i choose the low or high bound per axis, so i = 5 picks high
                // x, low y, high z. All eight corners are needed because a rotation can make any
                // of them extreme.
                for (int i = 0; i < 8; ++i) {
                    const Vector3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
                    const Vector3 p = transform_position(t, c);
                    if (i == 0)
                        box = {p, p};
                    else
                        box.extend(p);
                }
                g->extents_min = box.min;
                g->extents_max = box.max;
                g->x_axis = transform_vector(t, g->x_axis);
                g->y_axis = transform_vector(t, g->y_axis);
                g->z_axis = transform_vector(t, g->z_axis);
                return true;
            }
            return false;
        case V::PointCloudEx:
            if (auto* g = d.geometry_if_mut<PointCloudExGeometry>()) {
                g->location = transform_position(t, g->location);
                g->x_axis = transform_vector(t, g->x_axis);
                g->y_axis = transform_vector(t, g->y_axis);
                g->z_axis = transform_vector(t, g->z_axis);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// An architectural entity runs an edit of its record on a copy of its own
// graphics; the graphics and the outlines follow only an applied edit.
template <typename Edit>
bool edit_architecture(ExtendedEntity& x, Edit edit) {
    if (!x.data.arch.allocated()) return false;
    // The edit gets the record itself, not a copy, so it must leave the record unchanged unless it
    // returns Applied. Only the graphics are duplicated.
    classes::arch::ArchEntityData& a = x.data.arch.mut();
    std::optional<std::vector<std::uint8_t>> graphics = x.common.rare_fields().proxy_graphics;
    if (edit(a, graphics) != classes::arch::ArchEdit::Applied) return false;
    // An entity without graphics does not gain them through an edit.
    if (x.common.rare_fields().proxy_graphics) x.common.rare_fields_mut().proxy_graphics = std::move(graphics);
    // The outlines are held a second time on the entity and are refreshed from the edited record
    // so that both copies agree.
    x.data.arch_point_lists = a.profiles;
    return true;
}

// An architectural entity may only be moved within its plan: the move is
// measured on the first point of its outlines, and every other point must
// move alike, else nothing changes. True when the record was rewritten.
bool transform_architecture(ExtendedEntity& x, const Transform& t) {
    return edit_architecture(x, [&](classes::arch::ArchEntityData& a, std::optional<std::vector<std::uint8_t>>& g) {
        const Vector3* first = nullptr;
        for (const auto& profile : a.profiles)
            if (!profile.empty()) {
                first = &profile.front();
                break;
            }
        // With no outline point there is nothing to measure the move on.
        if (!first) return classes::arch::ArchEdit::NotApplicable;
        const Vector3 d = transform_position(t, *first) - *first;
        // The difference is rejected if it is not finite or has a vertical part, since the move
        // must stay within the plan.
        if (!d.is_finite() || std::fabs(d.z) > 1e-12) return classes::arch::ArchEdit::Rejected;
        // A turn or scale about the first point gives d = 0 but moves the others: scaling by 2
        // shifts a point 3 units away by 3 and is rejected. The negated comparison also rejects
        // NaN.
        for (const auto& profile : a.profiles)
            for (const Vector3& q : profile)
                if (!((transform_position(t, q) - q - d).length() <= 1e-6)) return classes::arch::ArchEdit::Rejected;
        // A straight wall is rebuilt from its two shifted ends with width and height unchanged;
        // other records have their plan frame shifted instead.
        if (const auto wall = a.straight_wall_geometry())
            return classes::arch::entity::set_wall(a, g, wall->start + d, wall->end + d, wall->width, wall->height);
        return classes::arch::entity::translate_plan_frame(a, g, d);
    });
}

// Extended entities are listed because a visitor alone cannot promise that they changed. Both
// entry points decide about them separately.
bool is_noop_kind(const EntityType& e) {
    return e.get_if<BlockEnd>() || e.get_if<Seqend>() || e.get_if<UnknownEntity>() || e.get_if<ExtendedEntity>();
}

// ---- translation ----

Vector3 ocs_offset(Vector3 d, Vector3 normal) {
    // A translation leaves the normal alone, so one frame serves for reading and writing, and the
    // offset can simply be added to plane coordinates. For normal (0,0,-1) the world offset
    // (5,0,0) becomes (-5,0,0).
    const Matrix3 a = Matrix3::arbitrary_axis(normal);
    return transpose_apply(a, d);
}

// Visitor for a pure offset. Directions, angles, sizes and normals stay exactly as they were,
// which avoids the rounding of the general path. The overloads are const, so the flag for extended
// entities has to be mutable.
struct Translate {
    Vector3 d;
    // Whether an extended entity's geometry moved (the other kinds always move).
    mutable bool changed = false;

    void operator()(Point& r) const { r.location = r.location + d; }
    void operator()(Line& r) const {
        r.start = r.start + d;
        r.end = r.end + d;
    }
    void operator()(Ray& r) const { r.base_point = r.base_point + d; }
    void operator()(XLine& r) const { r.base_point = r.base_point + d; }
    void operator()(Circle& r) const { r.center = r.center + ocs_offset(d, r.normal); }
    void operator()(Arc& r) const { r.center = r.center + ocs_offset(d, r.normal); }
    void operator()(Ellipse& r) const { r.center = r.center + d; }
    void operator()(Polyline& r) const {
        for (auto& v : r.vertices) v.location = v.location + d;
    }
    void operator()(Polyline3D& r) const {
        for (auto& v : r.vertices) v.location = v.location + d;
    }
    void operator()(Polyline2D& r) const {
        const Vector3 o = ocs_offset(d, r.normal);
        for (auto& v : r.vertices) v.location = v.location + o;
    }
    void operator()(PolygonMesh& r) const {
        for (auto& v : r.vertices) v.location = v.location + d;
    }
    void operator()(PolyfaceMesh& r) const {
        for (auto& v : r.vertices) v.location = v.location + d;
    }
    void operator()(LwPolyline& r) const {
        const Vector3 o = ocs_offset(d, r.normal);
        for (auto& v : r.vertices) {
            v.x += o.x;
            v.y += o.y;
        }
        // The vertices hold just x and y, so the part of the offset along the normal goes into the
        // shared elevation.
        r.elevation += o.z;
    }
    void operator()(Text& r) const {
        const Vector3 o = ocs_offset(d, r.normal);
        r.insertion_point = r.insertion_point + o;
        // An absent alignment point stays absent.
        if (r.alignment_point) *r.alignment_point = *r.alignment_point + o;
    }
    void operator()(AttributeEntity& r) const { attribute(r); }
    void operator()(AttributeDefinition& r) const { attribute(r); }
    // Also used for the attributes of an insert. The alignment point is a plain field here and
    // moves without a presence check.
    void attribute(AttributeFields& r) const {
        const Vector3 o = ocs_offset(d, r.normal);
        r.insertion_point = r.insertion_point + o;
        r.alignment_point = r.alignment_point + o;
    }
    void operator()(Shape& r) const { r.insertion_point = r.insertion_point + ocs_offset(d, r.normal); }
    void operator()(MText& r) const { r.insertion_point = r.insertion_point + d; }
    void operator()(Spline& r) const {
        for (auto& p : r.control_points) p = p + d;
        for (auto& p : r.fit_points) p = p + d;
    }
    void operator()(Helix& r) const {
        (*this)(r.spline);
        r.axis_base_point = r.axis_base_point + d;
        r.start_point = r.start_point + d;
    }
    void operator()(Dimension& r) const {
        DimensionBase& base = r.base_mut();
        auto mv = [this](Vector3& p) { p = p + d; };
        // This moves the base's definition point as well, through the copy made inside the helper.
        for_each_dimension_point(base, r.kind, mv);
        mv(base.text_middle_point);
    }
    void operator()(Hatch& h) const {
        const Vector3 o = ocs_offset(d, h.normal);
        const Vector2 origin = h.stored_pattern_origin().value_or(Vector2{0, 0});
        // Unlike the general path, this function has no loop over the pattern lines and hands the
        // shifted origin to the hatch instead.
        h.set_pattern_origin(origin.x + o.x, origin.y + o.y);
        h.elevation += o.z;
        const Vector2 o2{o.x, o.y};
        // The extra loops of a multi-polygon are boundary too.
        for (auto* paths : {&h.boundary_paths, &h.secondary_loops})
            for (auto& path : *paths)
                for (auto& edge : path.edges) {
                    if (auto* l = std::get_if<LineEdge>(&edge)) {
                        l->start = l->start + o2;
                        l->end = l->end + o2;
                    } else if (auto* c = std::get_if<CircularArcEdge>(&edge)) {
                        // Radius, angles and sense do not depend on position, so moving the centre
                        // is enough; the same holds for elliptic arcs.
                        c->center = c->center + o2;
                    } else if (auto* el = std::get_if<EllipticArcEdge>(&edge)) {
                        el->center = el->center + o2;
                    } else if (auto* s = std::get_if<SplineEdge>(&edge)) {
                        for (auto& cp : s->control_points) {
                            cp.x += o.x;
                            cp.y += o.y;
                        }
                        for (auto& fp : s->fit_points) fp = fp + o2;
                    } else if (auto* p = std::get_if<PolylineEdge>(&edge)) {
                        for (auto& v : p->vertices) {
                            v.x += o.x;
                            v.y += o.y;
                        }
                    }
                }
        for (auto& s : h.seed_points) s = s + o2;
    }
    void operator()(Solid& r) const {
        const Vector3 o = ocs_offset(d, r.normal);
        for (Vector3* c : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner}) *c = *c + o;
    }
    void operator()(Face3D& r) const {
        for (Vector3* c : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner}) *c = *c + d;
    }
    void operator()(Insert& r) const {
        r.insertion_point = r.insertion_point + ocs_offset(d, r.normal);
        // Attributes store their own positions and would stay behind if the insert alone moved.
        // They may lie in a different plane, so the offset is converted with their own normal.
        for (auto& a : r.attributes) attribute(a);
    }
    void operator()(Block& r) const { r.base_point = r.base_point + d; }
    void operator()(BlockEnd&) const {}
    void operator()(Seqend&) const {}
    void operator()(UnknownEntity&) const {}
    void operator()(Viewport& r) const { r.center = r.center + d; }
    void operator()(Leader& r) const {
        for (auto& v : r.vertices) v = v + d;
        r.block_offset = r.block_offset + d;
        r.annotation_offset = r.annotation_offset + d;
        if (r.plane_origin != Vector3{}) r.plane_origin = r.plane_origin + d;
    }
    void operator()(MultiLeader& r) const {
        auto& c = r.context;
        c.content_base_point = c.content_base_point + d;
        c.text_location = c.text_location + d;
        c.block_location = c.block_location + d;
        c.base_point = c.base_point + d;
        // Serves the three places where a leader keeps breaks: the root, the per-line break info
        // and the segment breaks.
        auto mv_breaks = [this](std::vector<StartEndPointPair>& breaks) {
            for (auto& b : breaks) {
                b.start = b.start + d;
                b.end = b.end + d;
            }
        };
        for (auto& root : c.leader_roots) {
            root.last_leader_line_point = root.last_leader_line_point + d;
            mv_breaks(root.breaks);
            for (auto& line : root.lines) {
                for (auto& p : line.points) p = p + d;
                for (auto& info : line.break_info) mv_breaks(info.breaks);
                mv_breaks(line.segment_breaks);
            }
        }
    }
    void operator()(MLine& r) const {
        r.start_point = r.start_point + d;
        // Directions and miters are untouched because an offset does not turn them.
        for (auto& v : r.vertices) v.position = v.position + d;
    }
    void operator()(Mesh& r) const {
        for (auto& v : r.vertices) v = v + d;
    }
    void operator()(RasterImage& r) const { r.insertion_point = r.insertion_point + d; }
    void operator()(Wipeout& r) const { r.insertion_point = r.insertion_point + d; }
    void body(ModelerGeometry& r) const {
        r.reference_point = r.reference_point + d;
        // The ACIS placement goes through the same decode and encode path as a general transform,
        // so a model that cannot be read or written stays put there while wires and reference
        // point move.
        compose_acis_placement(r.acis_data, Transform::translation(d));
        for (auto& w : r.wires)
            for (auto& p : w.points) p = p + d;
        for (auto& s : r.silhouettes) {
            s.viewport_target = s.viewport_target + d;
            for (auto& w : s.wires)
                for (auto& p : w.points) p = p + d;
        }
    }
    void operator()(Solid3D& r) const { body(r); }
    void operator()(Region& r) const { body(r); }
    void operator()(Body& r) const { body(r); }
    void operator()(Surface& r) const {
        drop_raw(r.common);
        if (auto* lofted = std::get_if<LoftedSurfaceData>(&r.surface_data))
            compose_loft_matrix(lofted->loft_transform, Transform::translation(d));
        compose_acis_placement(r.acis_data, Transform::translation(d));
        for (auto& w : r.wires)
            for (auto& p : w.points) p = p + d;
    }
    void operator()(TableEntity& r) const { r.insertion_point = r.insertion_point + d; }
    void operator()(Tolerance& r) const { r.insertion_point = r.insertion_point + d; }
    void operator()(Underlay& r) const { r.insertion_point = r.insertion_point + d; }
    void operator()(Ole2Frame& r) const {
        r.upper_left = r.upper_left + d;
        r.lower_right = r.lower_right + d;
    }
    void operator()(Light& r) const {
        r.position = r.position + d;
        r.target = r.target + d;
    }
    void operator()(SectionSymbol& r) const {
        // second_point is relative to position and must not take the offset too.
        for (auto& p : r.points) p.position = p.position + d;
        r.start_point = r.start_point + Vector2{d.x, d.y};
        r.end_point = r.end_point + Vector2{d.x, d.y};
    }
    void operator()(ViewBorder& r) const {
        r.first_corner = r.first_corner + Vector2{d.x, d.y};
        r.second_corner = r.second_corner + Vector2{d.x, d.y};
        r.values[ViewBorder::kPointX] += d.x;
        r.values[ViewBorder::kPointY] += d.y;
    }
    void operator()(ExtendedEntity& r) const {
        using V = ExtendedEntityData::Variant;
        ExtendedEntityData& x = r.data;
        // The flag is raised where geometry was really found and moved, since translate uses it to
        // decide whether the raw record is outdated.
        switch (x.variant) {
            case V::SectionObject:
                if (auto* g = x.geometry_if_mut<SectionObjectGeometry>()) {
                    changed = true;
                    for (Vector3& p : g->vertices) p = p + d;
                    for (Vector3& p : g->back_line_vertices) p = p + d;
                }
                break;
            case V::ArcAlignedText:
                if (auto* g = x.geometry_if_mut<ArcAlignedTextGeometry>()) changed = true, g->center = g->center + d;
                break;
            case V::RemoteText:
                if (auto* g = x.geometry_if_mut<RemoteTextGeometry>()) changed = true, g->insertion_point = g->insertion_point + d;
                break;
            case V::PositionMarker:  // the embedded text stays where it is
                if (auto* g = x.geometry_if_mut<GeoPositionMarkerGeometry>()) changed = true, g->position = g->position + d;
                break;
            case V::PointCloud:
                if (auto* g = x.geometry_if_mut<PointCloudGeometry>()) {
                    changed = true;
                    g->origin = g->origin + d;
                    g->extents_min = g->extents_min + d;
                    g->extents_max = g->extents_max + d;
                    g->second_point = g->second_point + d;
                }
                break;
            case V::PointCloudEx:
                if (auto* g = x.geometry_if_mut<PointCloudExGeometry>()) changed = true, g->location = g->location + d;
                break;
            case V::Named:
                // An architectural record has its own translate, which may refuse; then neither
                // the entity nor the flag changes.
                if (edit_architecture(r, [&](classes::arch::ArchEntityData& a,
                                             std::optional<std::vector<std::uint8_t>>& g) { return a.translate(g, d); }))
                    changed = true;
                break;
            default:
                break;
        }
    }
};

}  // namespace

// Entry point for a general transform. Extended entities are settled first, because whether they
// changed is known only after trying. They lose their raw record if one of the two attempts
// reports a change; the second is tried only when the first reports none.
void apply_transform(EntityType& entity, const Transform& t) {
    if (ExtendedEntity* x = entity.get_if_mut<ExtendedEntity>()) {
        if (transform_architecture(*x, t) || transform_extended(x->data, t)) drop_raw(x->common);
        return;
    }
    // Kinds without geometry of their own keep their raw record, which still matches them.
    if (is_noop_kind(entity)) return;
    drop_raw(entity.common_mut());
    entity.visit(ApplyTransform{t});
}

void translate(EntityType& entity, Vector3 offset) {
    // A zero offset leaves the entity untouched, raw record included.
    if (offset == Vector3{}) return;
    // A moved entity no longer matches the record it was read from.
    const Translate move{offset};
    entity.visit(move);
    // Comes after the visit because move.changed is set during it. For extended entities the flag
    // decides; for the rest the kind does.
    if (entity.get_if<ExtendedEntity>() ? move.changed : !is_noop_kind(entity)) drop_raw(entity.common_mut());
}

}  // namespace plotwerk::modification
