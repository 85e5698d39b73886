// The rectangular body of a beam from its location line and record box.

#include <algorithm>
#include <cmath>

#include "rvt/research/partition_beam_axes.hpp"

namespace rvt::research::partition_beam_axes {

namespace {

// The products below rely on this plain sum of three terms. beam_check uses it for squared
// lengths, beam_body_in_box for a point's offset along the axis.
double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point3 sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The body axes of a unit direction: along, across (level) and up.
struct Frame {
    // Three mutually perpendicular unit vectors. p has no z part, so the width of a body never
    // adds to its height.
    Point3 u, p, v;
    // Horizontal length of u, which is also the z part of v.
    double h;
};
// Divides by h, so the direction must not be vertical; both callers refuse h below 0.1 first. For
// u = (0.6, 0, 0.8), h is 0.6, p is (0, 1, 0) and v is (-0.8, 0, 0.6).
Frame frame_of(const Point3& u) {
    const double h = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    return {u, {-u[1] / h, u[0] / h, 0}, {-u[2] * u[0] / h, -u[2] * u[1] / h, h}, h};
}

Point3 centre_of(const Box& box) { return {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2}; }

BeamRefusal refuse(BeamRefusal::Kind k, double measure = 0) { return BeamRefusal{k, measure}; }

}  // namespace

// A body of length L, width W and depth D spans L|u| + W|p| + D|v| on each model axis. L is known
// from the line, so the z extent gives D, one plan extent gives W, and the other plan extent is
// left over to test the result. The order of the refusals matters, since beam_body_in_box reads
// ExtentMismatch as proof that all the earlier tests passed.
std::variant<BeamFit, BeamRefusal> beam_check(const Box& box, const Point3& start, const Point3& end) {
    for (const double v : box)
        if (!std::isfinite(v)) return refuse(BeamRefusal::NotFinite);
    for (const Point3* q : {&start, &end})
        for (const double v : *q)
            if (!std::isfinite(v)) return refuse(BeamRefusal::NotFinite);
    for (std::size_t i = 0; i < 3; ++i)
        if (box[i] > box[i + 3]) return refuse(BeamRefusal::BoxInverted);
    // Largest distance by which any single coordinate of either end leaves the box, not the
    // straight-line distance to it.
    double outside = 0.0;
    for (const Point3* q : {&start, &end})
        for (std::size_t i = 0; i < 3; ++i) {
            const double c = (*q)[i];
            const double o = c < box[i] ? c - box[i] : c > box[i + 3] ? c - box[i + 3] : 0.0;
            outside = std::max(outside, std::abs(o));
        }
    if (outside > 1e-6) return refuse(BeamRefusal::EndOutsideBox, outside);
    const Point3 d = sub(end, start);
    if (dot(d, d) == 0) return refuse(BeamRefusal::ZeroLength);
    const double L = std::sqrt(dot(d, d));
    const Point3 u{d[0] / L, d[1] / L, d[2] / L};
    const double h = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    // Refuses axes steeper than about 84 degrees, where the divisions by h would magnify small
    // errors in the box.
    if (h < 0.1) return refuse(BeamRefusal::NearVertical);
    const Frame f = frame_of(u);
    const Point3 E{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    // p has no z part, so only length and depth make up the height. A level beam has u[2] = 0 and
    // h = 1, and D is then the full box height.
    const double D = (E[2] - L * std::abs(u[2])) / h;
    if (!(D > 0)) return refuse(BeamRefusal::NoSection);
    // The width comes from the plan axis the beam runs across more.
    const std::size_t s = std::abs(f.p[0]) < std::abs(f.p[1]) ? 1 : 0;
    // p is a unit vector in plan, so its larger part is at least 0.707 and the division for W
    // stays well conditioned. Axis o is kept for the check.
    const std::size_t o = 1 - s;
    const double W = (E[s] - L * std::abs(u[s]) - D * std::abs(f.v[s])) / std::abs(f.p[s]);
    if (!(W > 0)) return refuse(BeamRefusal::NoSection);
    // A level 10 ft line along x in a box of 10 by 0.5 by 1 gives D = 1, W = 0.5 and mismatch 0.
    // With a box 10.5 long the mismatch is 0.5 and the fit is refused.
    const double mismatch = std::abs(L * std::abs(u[o]) + W * std::abs(f.p[o]) + D * std::abs(f.v[o]) - E[o]);
    if (mismatch > 0.01) return refuse(BeamRefusal::ExtentMismatch, mismatch);
    return BeamFit{centre_of(box), u, L, W, D};
}

std::optional<BeamFit> beam_body_in_box(const Box& box, const Point3& start, const Point3& end) {
    const auto check = beam_check(box, start, end);
    const auto* refusal = std::get_if<BeamRefusal>(&check);
    if (!refusal || *refusal != BeamRefusal::ExtentMismatch) return std::nullopt;
    const Point3 d = sub(end, start);
    const double line = std::sqrt(dot(d, d));
    const Point3 u{d[0] / line, d[1] / line, d[2] / line};
    // For a level unit direction this difference is the cosine of twice the plan angle, and the
    // limit is the cosine of 50 degrees. The beam must therefore lie within 25 degrees of the x or
    // y axis, which also keeps the determinant below away from zero.
    if (!(std::abs(u[2]) <= 1e-9) || !(std::abs(u[0] * u[0] - u[1] * u[1]) >= 0.6427876096865394)) return std::nullopt;
    for (const double v : box)
        if (!std::isfinite(v)) return std::nullopt;
    for (const double v : u)
        if (!std::isfinite(v)) return std::nullopt;
    const double h = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (!(h >= 0.1)) return std::nullopt;
    const Frame f = frame_of(u);
    // Columns of the system L·a + W·b + D·c = E, the same extents as in beam_check but with the
    // length unknown too.
    const Point3 a{std::abs(u[0]), std::abs(u[1]), std::abs(u[2])};
    const Point3 b{std::abs(f.p[0]), std::abs(f.p[1]), 0};
    const Point3 c{std::abs(f.v[0]), std::abs(f.v[1]), h};
    const Point3 E{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    auto det3 = [](const Point3& x, const Point3& y, const Point3& z) {
        return x[0] * (y[1] * z[2] - z[1] * y[2]) - y[0] * (x[1] * z[2] - z[1] * x[2]) + z[0] * (x[1] * y[2] - y[1] * x[2]);
    };
    const double det = det3(a, b, c);
    if (!(std::abs(det) >= 1e-6)) return std::nullopt;
    // Cramer's rule: each unknown replaces its own column by E. det is negative for a beam along
    // y, and the signs cancel in the quotient. For a line of 10 along x in a box of 10.5 by 0.5 by
    // 1, this gives L = 10.5, W = 0.5 and D = 1.
    const double L = det3(E, b, c) / det, W = det3(a, E, c) / det, D = det3(a, b, E) / det;
    for (const double v : {L, W, D})
        if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
    if (!(L > line)) return std::nullopt;
    const Point3 centre = centre_of(box);
    for (const Point3* q : {&start, &end}) {
        const Point3 r = sub(*q, centre);
        // Both ends must lie inside the solved body, with 0.01 ft to spare. As the beam is level,
        // the offset across needs no division by h, and the offset upwards is simply z.
        if (!(std::abs(dot(u, r)) <= L / 2 + 0.01) || !(std::abs(-u[1] * r[0] + u[0] * r[1]) <= W / 2 + 0.01) ||
            !(std::abs(r[2]) <= D / 2 + 0.01))
            return std::nullopt;
    }
    return BeamFit{centre, u, L, W, D};
}

}  // namespace rvt::research::partition_beam_axes
