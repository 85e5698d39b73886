// The routines every flattening rule shares: the common data of a piece,
// bulged segments as arcs, splines sampled into points and lines.

#include <algorithm>
#include <array>
#include <cmath>

#include "plotwerk/entities/modification/explode.hpp"

namespace plotwerk::modification {

namespace {
constexpr double kTau = 6.283185307179586;
// De Boor's evaluation costs the square of the degree per sample; no real
// curve comes near this degree, and a hostile one must not take hours.
constexpr std::uint32_t kMaxDegree = 32;

// fmod keeps the sign of its argument, so a negative remainder gets one turn added: -pi/2 comes
// out as 3pi/2.
double reduce_angle(double a) {
    a = std::fmod(a, kTau);
    return a < 0 ? a + kTau : a;
}

// A control point in weighted form: x, y and z are already multiplied by w, so a point is
// recovered by dividing them by w.
struct Homogeneous {
    double x = 0, y = 0, z = 0, w = 1;
};
}  // namespace

// Raises the end angle by whole turns until it lies past the start: start 3 and end 1 give 7.283.
// Equal angles become one full turn. A NaN or infinite angle gives no result.
std::optional<double> end_after_start(double start, double end) noexcept {
    if (!std::isfinite(start) || !std::isfinite(end)) return std::nullopt;
    for (int turn = 0; turn < 64 && end <= start; ++turn) end += kTau;
    // Still behind after 64 turns, the gap is reduced in one step by fmod, whose result here is
    // zero or negative, so d ends up above zero and at most one turn.
    if (end <= start) {
        double d = std::fmod(end - start, kTau);
        if (d <= 0) d += kTau;
        end = start + d;
    }
    return end;
}

// Gives a piece the source's common data without what belongs to the source alone: its handle, raw
// record, extended data, reactors and dictionary link. A new piece that kept the handle would
// share its identity with the source.
EntityCommon inherit_common(const EntityCommon& source) {
    EntityCommon c = source;
    c.handle = Handle{};
    c.raw_record.reset();
    c.acis_in_data_section = false;
    c.xdata = {};
    if (c.rare.allocated()) {
        EntityCommonRare& rare = c.rare.mut();
        rare.xdictionary_handle.reset();
        rare.reactors.clear();
        rare.recorded_xdata.clear();
        rare.proxy_graphics.reset();
        rare.r12_metadata.reset();
    }
    return c;
}

// The bulge b is the tangent of a quarter of the arc's included angle, positive when the arc runs
// counter-clockwise from the first point. The caller must not pass b as zero, because the centre
// and the radius both divide by it.
EntityType arc_from_bulge(Vector3 normal, const EntityCommon& source, double x1, double y1, double x2, double y2,
                          double b, double z, double thickness) {
    const double c = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Written as a negated comparison so that a NaN chord also ends here. A chord this short has
    // no usable direction, so the segment becomes a point.
    if (!(c >= 1e-10)) {
        Point p;
        p.common = inherit_common(source);
        p.location = {x1, y1, z};
        p.thickness = thickness;
        p.normal = normal;
        return p;
    }
    // Signed distance from the chord's midpoint to the centre, along the chord's left normal. From
    // (0,0) to (2,0) with b = 0.5, d is 0.75, the centre (1, 0.75) and the radius 1.25. Past |b| =
    // 1 the sign of d flips and the arc is more than a half circle.
    const double d = (1 - b * b) * c / (4 * b);
    const double cx = (x1 + x2) / 2 - (y2 - y1) / c * d;
    const double cy = (y1 + y2) / 2 + (x2 - x1) / c * d;
    const double a1 = std::atan2(y1 - cy, x1 - cx), a2 = std::atan2(y2 - cy, x2 - cx);
    Arc arc;
    arc.common = inherit_common(source);
    arc.center = {cx, cy, z};
    arc.radius = std::fabs((b * b + 1) * c / (4 * std::fabs(b)));
    // An arc runs counter-clockwise from start to end, so a negative bulge swaps the two angles.
    arc.start_angle = reduce_angle(b > 0 ? a1 : a2);
    arc.end_angle = reduce_angle(b > 0 ? a2 : a1);
    arc.thickness = thickness;
    arc.normal = normal;
    return arc;
}

std::vector<Vector3> nurbs_points(std::uint32_t degree, std::span<const Vector3> cps, std::span<const double> weights,
                                  std::span<const double> knots) {
    const std::size_t n = cps.size();
    if (n == 0) return {};
    // A degree needs at least one more control point than its number, so three points with degree
    // 3 are evaluated at degree 2.
    const std::size_t p = std::min<std::size_t>({degree, n - 1, kMaxDegree});
    const std::size_t m = n + p + 1;
    std::vector<double> k;
    // The given knots count only if there are exactly n + p + 1 of them in non-decreasing order;
    // otherwise a clamped uniform vector replaces them.
    bool usable = knots.size() == m;
    for (std::size_t i = 1; usable && i < knots.size(); ++i) usable = knots[i] >= knots[i - 1];
    for (std::size_t i = 0; usable && i < knots.size(); ++i) usable = !std::isnan(knots[i]);
    if (usable) {
        k.assign(knots.begin(), knots.end());
    } else {
        // For five points and degree 3 this gives 0 0 0 0 0.5 1 1 1 1, so the curve starts and
        // ends on the outer control points.
        k.resize(m);
        for (std::size_t i = 0; i < m; ++i)
            k[i] = i <= p ? 0.0 : i >= n ? 1.0 : static_cast<double>(i - p) / static_cast<double>(n - p);
    }
    bool rational = weights.size() == n;
    if (rational) rational = std::any_of(weights.begin(), weights.end(), [](double w) { return std::fabs(w - 1) > 1e-12; });
    std::vector<Homogeneous> h(n);
    for (std::size_t i = 0; i < n; ++i) {
        double w = rational ? weights[i] : 1.0;
        if (!(w > 0)) w = 1.0;
        h[i] = {cps[i].x * w, cps[i].y * w, cps[i].z * w, w};
    }
    std::vector<Vector3> out;
    std::vector<Homogeneous> d(p + 1);
    for (std::size_t i = p; i < n; ++i) {
        const double t0 = k[i], t1 = k[i + 1];
        // Repeated knots make spans of no length, which add no points.
        if (!(t1 - t0 > 1e-15)) continue;
        // Later spans start at sample 1, because their sample 0 is the end of the span before: two
        // spans give 33 points, not 34.
        for (int j = out.empty() ? 0 : 1; j <= 16; ++j) {
            const double t = t0 + (t1 - t0) * j / 16.0;
            std::copy(h.begin() + static_cast<std::ptrdiff_t>(i - p), h.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      d.begin());
            // jj runs downwards because d is updated in place and d[jj - 1] must still hold the
            // value of the previous round.
            for (std::size_t r = 1; r <= p; ++r)
                for (std::size_t jj = p; jj >= r; --jj) {
                    const double den = k[i + 1 + jj - r] - k[i - p + jj];
                    const double alpha = std::fabs(den) < 1e-15 ? 0.0 : (t - k[i - p + jj]) / den;
                    const Homogeneous& a = d[jj - 1];
                    Homogeneous& b = d[jj];
                    b = {(1 - alpha) * a.x + alpha * b.x, (1 - alpha) * a.y + alpha * b.y,
                         (1 - alpha) * a.z + alpha * b.z, (1 - alpha) * a.w + alpha * b.w};
                }
            double w = d[p].w;
            if (std::fabs(w) < 1e-15) w = 1.0;
            out.push_back({d[p].x / w, d[p].y / w, d[p].z / w});
        }
    }
    // With no span long enough to sample, the control points themselves stand in for the curve.
    if (out.empty()) out.assign(cps.begin(), cps.end());
    return out;
}

std::vector<Vector3> spline_points(const Spline& s) {
    if (s.control_points.size() < 2) {
        std::vector<Vector3> out = s.fit_points;
        if (s.flags.closed && out.size() >= 3) out.push_back(out.front());
        return out;
    }
    const std::uint32_t degree = s.degree < 0 ? 3u : s.degree <= 1 ? 1u : static_cast<std::uint32_t>(s.degree);
    std::vector<Vector3> out = nurbs_points(degree, s.control_points, s.weights, s.knots);
    // A curve whose ends already meet gets no second closing point.
    if (s.flags.closed && out.size() >= 3 && !(out.front() == out.back())) out.push_back(out.front());
    return out;
}

std::vector<EntityType> explode_spline(const Spline& s) {
    const std::vector<Vector3> pts = spline_points(s);
    std::vector<EntityType> out;
    if (pts.size() < 2) return out;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        // Coincident neighbours would make a line of no length.
        if (pts[i] == pts[i + 1]) continue;
        Line l = Line::between(pts[i], pts[i + 1]);
        l.common = inherit_common(s.common);
        l.normal = s.normal;
        out.emplace_back(std::move(l));
    }
    return out;
}

}  // namespace plotwerk::modification
