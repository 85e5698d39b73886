/*
 * Computes the measured value of each dimension kind from its stored points, and the leader path
 * of an ordinate dimension. Dimension::measurement dispatches on the held kind: lengths are
 * distances, projections or arc lengths, while angles come from measurement_radians and are turned
 * into degrees at the dispatch. Both angular kinds first ask selected_line_sector_radians for the
 * sector that holds the arc point and fall back to the plain angle between the directions. The
 * make functions store a measurement in the base, which the dispatch does not read.
 */
#include "plotwerk/entities/dimension.hpp"

#include <algorithm>
#include <cmath>

namespace plotwerk {

namespace {

constexpr double kEps = 2.220446049250313e-16;
constexpr double kRadToDeg = 57.29577951308232;

double distance(Vector3 a, Vector3 b) { return (b - a).length(); }

// fmod keeps the sign of its input, so a negative remainder is lifted by one turn: -90 degrees
// becomes 270.
double reduce_2pi(double a) {
    double r = std::fmod(a, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r;
}

// OCS x and y of a world vector.
std::pair<double, double> ocs_xy(const Matrix3& m, Vector3 d) {
    // The columns are the OCS axes in world coordinates, so the dot products apply the inverse
    // rotation without building it.
    return {m.column(0).dot(d), m.column(1).dot(d)};
}

double acos_angle(Vector3 d1, Vector3 d2) {
    double l1 = d1.length(), l2 = d2.length();
    if (l1 <= kEps || l2 <= kEps) return 0;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    return std::acos(std::clamp(d1.dot(d2) / (l1 * l2), -1.0, 1.0));
}

}  // namespace

DimensionAligned DimensionAligned::make(Vector3 first, Vector3 second) {
    DimensionAligned d;
    d.first_point = first;
    d.second_point = second;
    d.base.actual_measurement = distance(first, second);
    return d;
}

DimensionLinear DimensionLinear::make(Vector3 first, Vector3 second) {
    DimensionLinear d;
    d.first_point = first;
    d.second_point = second;
    d.base.actual_measurement = distance(first, second);
    return d;
}

DimensionRadius DimensionRadius::make(Vector3 center, Vector3 chord_point) {
    DimensionRadius d;
    d.center = center;
    d.chord_point = chord_point;
    d.base.actual_measurement = distance(center, chord_point);
    return d;
}

DimensionDiameter DimensionDiameter::make(Vector3 far_chord_point, Vector3 chord_point) {
    DimensionDiameter d;
    d.far_chord_point = far_chord_point;
    d.chord_point = chord_point;
    d.base.definition_point = chord_point;
    d.base.actual_measurement = distance(far_chord_point, chord_point);
    return d;
}

DimensionOrdinate DimensionOrdinate::make(Vector3 feature_location, Vector3 leader_endpoint, bool x_type) {
    DimensionOrdinate d;
    d.feature_location = feature_location;
    d.leader_endpoint = leader_endpoint;
    d.is_ordinate_type_x = x_type;
    // Must come last, since it reads the feature and the type flag. The origin is still zero here:
    // feature (3, 4) gives 3 for the x type and 4 otherwise. A caller who then sets origin has to
    // refresh again.
    d.refresh_measurement();
    return d;
}

double DimensionOrdinate::measurement() const noexcept {
    const Matrix3 m = Matrix3::arbitrary_axis(base.normal);
    auto [x, y] = ocs_xy(m, feature_location - origin);
    const double t = base.horizontal_direction;
    if (is_ordinate_type_x) return std::fabs(x * std::cos(t) - y * std::sin(t));
    return std::fabs(x * std::sin(t) + y * std::cos(t));
}

std::array<Vector3, 4> DimensionOrdinate::leader_polyline(std::uint64_t selector, double jog, double start_offset,
                                                          double fixed_length) const noexcept {
    auto clean = [](double v) { return (std::isnan(v) || v < 0) ? 0.0 : v; };
    jog = clean(jog);
    start_offset = clean(start_offset);
    fixed_length = clean(fixed_length);
    const Matrix3 m = Matrix3::arbitrary_axis(base.normal);
    const double t = base.horizontal_direction;
    const Vector3 dir_x = m * Vector3{std::cos(t), -std::sin(t), 0};
    const Vector3 dir_y = m * Vector3{std::sin(t), std::cos(t), 0};
    // An x ordinate measures along dir_x, so its leader runs along dir_y, and the other way round.
    // Both axes are then flipped to point from the feature towards the endpoint.
    Vector3 lead = is_ordinate_type_x ? dir_y : dir_x;
    Vector3 cross = is_ordinate_type_x ? dir_x : dir_y;
    const Vector3 e = leader_endpoint - feature_location;
    if (lead.dot(e) < 0) lead = -lead;
    if (cross.dot(e) < 0) cross = -cross;
    // Leaves two jogs of height for the slanted middle piece, but runs at least one jog when the
    // endpoint is near. With normal +Z, no turn, x type, feature (0, 0), endpoint (3, 10) and jog
    // 1, run is 8, so p1 is (0, 8) and p2 is (2, 10).
    const double run = std::max(std::fabs(e.dot(lead)) - 2 * jog, jog);
    const Vector3 p1 = feature_location + lead * run;
    const Vector3 p2 = leader_endpoint - cross * jog;
    // Selector 1 measures the start back from p1, any other value forward from the feature. In the
    // example above, fixed_length 4 starts at (0, 4) and start_offset 0.5 at (0, 0.5).
    const Vector3 p0 = selector == 1 ? p1 - lead * fixed_length : feature_location + lead * start_offset;
    return {p0, p1, p2, leader_endpoint};
}

std::optional<double> selected_line_sector_radians(Vector3 vertex, Vector3 d1, Vector3 d2, Vector3 arc_point,
                                                   Vector3 normal) noexcept {
    const Vector3 k_vec = arc_point - vertex;
    // kEps is held against squared lengths here, so vectors shorter than about 1.5e-8 count as
    // zero.
    if (d1.length_squared() <= kEps || d2.length_squared() <= kEps || k_vec.length_squared() <= kEps)
        return std::nullopt;
    Vector3 a;
    const double nl2 = normal.length_squared();
    // The dot products grow with both lengths, so the tolerance does too; the test is thus on the
    // angle to the plane, not on drawing size.
    const double tol = 1e-9 * std::max(d1.length(), d2.length()) * std::sqrt(nl2);
    if (nl2 > kEps && std::fabs(d1.dot(normal)) <= tol && std::fabs(d2.dot(normal)) <= tol) {
        a = normal / std::sqrt(nl2);
    } else {
        // Without a usable normal the two directions span the plane themselves, which fails when
        // they are parallel. With one, parallel directions still get an answer.
        Vector3 c = d1.cross(d2);
        if (c.length_squared() <= kEps) return std::nullopt;
        a = c.normalized();
    }
    const Vector3 u = d1 / d1.length();
    // u and v form a frame in which angles grow counterclockwise about a, with d1 at zero.
    Vector3 v = a.cross(u);
    if (v.length_squared() > 0) v = v.normalized();
    auto angle = [&](Vector3 p) { return reduce_2pi(std::atan2(p.dot(v), p.dot(u))); };
    std::array<double, 4> rays = {angle(d1), reduce_2pi(angle(d1) + M_PI), angle(d2),
                                  reduce_2pi(angle(d2) + M_PI)};
    std::sort(rays.begin(), rays.end());
    const double k = angle(k_vec);
    // Two lines give four rays, and the last sector wraps past a full turn. Directions at 0 and 45
    // degrees give rays 0, 45, 180 and 225; an arc point at 90 lies between 45 and 180 and yields
    // 135, one at 200 yields 45.
    const std::pair<double, double> sectors[] = {
        {rays[0], rays[1]}, {rays[1], rays[2]}, {rays[2], rays[3]}, {rays[3], rays[0] + kTwoPi}};
    for (const auto& [b, e] : sectors) {
        // An angle below the sector's start is tried one turn later, so that it can match the
        // wrapping sector. The slack lets a point lying on a ray match; the first sector tested
        // then wins.
        double kk = (k + 1e-12 < b) ? k + kTwoPi : k;
        if (b - 1e-12 <= kk && kk <= e + 1e-12) return std::clamp(e - b, 0.0, M_PI);
    }
    return std::nullopt;
}

double DimensionAngular2Ln::measurement_radians() const noexcept {
    const Vector3 d1 = first_end - first_start, d2 = second_end - second_start;
    const Vector3 n = d1.cross(d2);
    const double n2 = n.length_squared();
    // Compares the squared sine of the angle with 1e-24, whatever the lengths, so nearly parallel
    // lines skip the intersection.
    if (n2 > d1.length_squared() * d2.length_squared() * 1e-24 && std::isfinite(n2)) {
        const Vector3 w = second_start - first_start;
        // Parameters of the closest points on the two infinite lines. For (0,0)-(2,0) and
        // (3,1)-(3,2), t1 is 1.5 and t2 is -1, and both points are (3, 0).
        const double t1 = w.cross(d2).dot(n) / n2;
        const double t2 = w.cross(d1).dot(n) / n2;
        const Vector3 c1 = first_start + d1 * t1, c2 = second_start + d2 * t2;
        const double scale = std::max({c1.length(), c2.length(), 1.0});
        // Skew lines have no common vertex; they take the fallback below, which ignores the arc
        // point.
        if ((c1 - c2).length() <= 1e-9 * scale) {
            const Vector3 vertex = (c1 + c2) * 0.5;
            if (auto s = selected_line_sector_radians(vertex, d1, d2, dimension_arc, base.normal)) return *s;
        }
    }
    return acos_angle(d1, d2);
}

double DimensionAngular3Pt::measurement_radians() const noexcept {
    const Vector3 d1 = first_point - vertex, d2 = second_point - vertex;
    if (auto s = selected_line_sector_radians(vertex, d1, d2, dimension_arc, base.normal)) return *s;
    return acos_angle(d1, d2);
}

namespace {

double arc_length(const DimensionArc& d) {
    const double diff = d.end_angle - d.start_angle;
    double sweep = std::fmod(diff, kTwoPi);
    if (sweep < 0) sweep += kTwoPi;
    // A difference of whole turns leaves no remainder but means a full circle: 0 to 360 degrees
    // sweeps 360, while 350 to 10 sweeps 20.
    if (sweep <= 1e-12 && std::fabs(diff) > 1e-12) sweep = kTwoPi;
    // Equal angles carry no sweep, so it is taken from the directions of the two points as seen
    // from the centre.
    if (std::fabs(diff) <= 1e-12 && sweep <= 1e-12) {
        const Vector3 a = d.first_point - d.arc_center, b = d.second_point - d.arc_center;
        sweep = std::fmod(std::atan2(b.y, b.x) - std::atan2(a.y, a.x), kTwoPi);
        if (sweep < 0) sweep += kTwoPi;
    }
    return distance(d.arc_center, d.first_point) * sweep;
}

}  // namespace

double Dimension::measurement() const noexcept {
    // std::visit needs an overload for each alternative of Kind, so a new kind without one does
    // not compile.
    struct Measure {
        double operator()(const DimensionAligned& d) const { return distance(d.first_point, d.second_point); }
        double operator()(const DimensionLinear& d) const {
            const Matrix3 m = Matrix3::arbitrary_axis(d.base.normal);
            auto [x, y] = ocs_xy(m, d.second_point - d.first_point);
            // Projects the offset onto the rotated dimension line: an offset of (3, 4) measures 3
            // at rotation 0 and 4 at 90 degrees, where an aligned dimension gives 5. A non-finite
            // result becomes 0.
            double v = x * std::cos(d.rotation) + y * std::sin(d.rotation);
            return std::isfinite(v) ? std::fabs(v) : 0.0;
        }
        double operator()(const DimensionRadius& d) const { return distance(d.chord_point, d.center); }
        double operator()(const DimensionDiameter& d) const { return distance(d.chord_point, d.far_chord_point); }
        double operator()(const DimensionAngular2Ln& d) const { return d.measurement_radians() * kRadToDeg; }
        double operator()(const DimensionAngular3Pt& d) const { return d.measurement_radians() * kRadToDeg; }
        double operator()(const DimensionOrdinate& d) const { return d.measurement(); }
        double operator()(const DimensionArc& d) const { return arc_length(d); }
        double operator()(const DimensionLargeRadial& d) const { return distance(d.center, d.chord_point); }
    };
    return std::visit(Measure{}, kind);
}

}  // namespace plotwerk
