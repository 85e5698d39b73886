/*
 * Reads lines, arcs, circles and rational B-splines out of an element's raw bytes. Each curve
 * starts at a 32-bit tag with its numbers from 4 bytes on. The readers that take a position accept
 * it only if the numbers form a valid curve; the searches go through the tag's hits in order until
 * one is accepted, so the validity checks are what separates curves from chance matches. The
 * resulting structs then compute end points or points along the curve, relying on what those
 * checks established.
 */
#include "rvt/research/partition_beam_axes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_beam_axes {

namespace {

// Allowed deviation of a squared length from 1 and of two axes' dot product from 0.
constexpr double kUnit = 1e-9;

// Refuses NaN and infinities. The limit also keeps later sums of squares finite: three times 1e30
// squared is 3e60, well within a double.
bool in_range(double v) noexcept { return std::isfinite(v) && std::abs(v) <= 1e30; }

bool unit(const Point3& v) noexcept { return std::abs(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - 1) <= kUnit; }

double dot(const Point3& a, const Point3& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A read past the end yields no value, which compares unequal to the tag, so a position too near
// the end is simply false.
bool marker_at(std::span<const std::byte> s, std::uint64_t a, std::uint32_t tag) noexcept {
    return support::read_le_at<std::uint32_t>(s, a) == tag;
}

// n f64 values at a + 4, a + 12, ...; each readable and in range.
template <std::size_t N>
std::optional<std::array<double, N>> values_after(std::span<const std::byte> s, std::uint64_t a) noexcept {
    std::array<double, N> out{};
    for (std::size_t k = 0; k < N; ++k) {
        const auto v = support::read_le_at<double>(s, a + 4 + 8 * k);
        if (!v || !in_range(*v)) return std::nullopt;
        out[k] = *v;
    }
    return out;
}

// Fills the struct by position, so it depends on the order of BoundedArc's members; reordering
// them would misplace values without a compile error.
BoundedArc arc_of(const std::array<double, 12>& v) noexcept {
    return BoundedArc{v[0], v[1], {v[2], v[3], v[4]}, {v[5], v[6], v[7]}, v[8], {v[9], v[10], v[11]}};
}

// BoundedArc::point gives a true circle only if the axes have unit length and stand at right
// angles.
bool plane_ok(const BoundedArc& a) noexcept {
    return unit(a.x_axis) && unit(a.y_axis) && std::abs(dot(a.x_axis, a.y_axis)) <= kUnit;
}

// The visitor returns true to go on to the next hit and false to stop.
template <typename Visit>
void each_marker(std::span<const std::byte> s, std::uint32_t tag, Visit&& visit) {
    const auto needle = partition_needles::le_bytes_of(tag);
    partition_needles::for_each_hit(s, needle, 4, std::forward<Visit>(visit));
}

// The u64 1 that tells an arc record from a line. Files of 2018 and later
// can keep a u32 0xFFFFFFFF between that value and the marker (their curved
// walls would otherwise read as lines through the arc's axes).
bool arc_prefix(std::span<const std::byte> s, std::uint64_t m) noexcept {
    // The size guards keep the unsigned subtraction from wrapping near the start. For a marker at
    // 40 the value 1 is looked for at 32, or at 28 when the filler sits at 36.
    if (m >= 8 && support::read_le_at<std::uint64_t>(s, m - 8) == 1u) return true;
    return m >= 12 && support::read_le_at<std::uint32_t>(s, m - 4) == 0xFFFFFFFFu &&
           support::read_le_at<std::uint64_t>(s, m - 12) == 1u;
}

// The element's curve: the first marker whose record reads as an arc with
// its prefix or as a line decides which of the two it is. Markers whose
// bytes read as neither belong to other data of the element and are passed
// over: a curved wall may keep such a marker ahead of its arc.
std::optional<SketchCurve> first_curve(std::span<const std::byte> s) noexcept {
    std::optional<SketchCurve> out;
    each_marker(s, CURVE_TAG, [&](std::uint64_t m) {
        // The arc is tried first because the line test reads the first eight of the same twelve
        // values and could accept an arc's record. A marker with the prefix whose arc doesn't read
        // still gets the line test.
        if (arc_prefix(s, m))
            if (auto arc = arc_values_at(s, m)) {
                out = SketchCurve{std::nullopt, arc};
                return false;
            }
        if (auto line = bounded_line_at(s, m)) {
            out = SketchCurve{line, std::nullopt};
            return false;
        }
        return true;
    });
    return out;
}

}  // namespace

// The direction has unit length, so parameters are distances from the origin: origin (1, 0, 0),
// direction (0, 1, 0) and parameter 2 give (1, 2, 0).
Point3 BoundedLine::start() const noexcept {
    return {origin[0] + start_param * direction[0], origin[1] + start_param * direction[1],
            origin[2] + start_param * direction[2]};
}

Point3 BoundedLine::end() const noexcept {
    return {origin[0] + end_param * direction[0], origin[1] + end_param * direction[1], origin[2] + end_param * direction[2]};
}

// The angle is in radians and runs from x_axis towards y_axis: 0 gives centre plus radius along
// x_axis, a quarter turn gives radius along y_axis.
Point3 BoundedArc::point(double angle) const noexcept {
    const double c = std::cos(angle), s = std::sin(angle);
    return {centre[0] + radius * (c * x_axis[0] + s * y_axis[0]), centre[1] + radius * (c * x_axis[1] + s * y_axis[1]),
            centre[2] + radius * (c * x_axis[2] + s * y_axis[2])};
}

std::optional<BoundedLine> bounded_line_at(std::span<const std::byte> slice, std::uint64_t a) noexcept {
    if (!marker_at(slice, a, CURVE_TAG)) return std::nullopt;
    const auto v = values_after<8>(slice, a);
    if (!v) return std::nullopt;
    BoundedLine l{(*v)[0], (*v)[1], {(*v)[2], (*v)[3], (*v)[4]}, {(*v)[5], (*v)[6], (*v)[7]}};
    // Equal parameters are refused too, so an accepted line has a positive length.
    if (!(l.start_param < l.end_param) || !unit(l.direction)) return std::nullopt;
    return l;
}

// Doesn't look at the prefix ahead of the marker. first_curve tests that itself, while
// first_sketch_curve goes without it.
std::optional<BoundedArc> arc_values_at(std::span<const std::byte> slice, std::uint64_t a) noexcept {
    if (!marker_at(slice, a, CURVE_TAG)) return std::nullopt;
    const auto v = values_after<12>(slice, a);
    if (!v) return std::nullopt;
    const BoundedArc arc = arc_of(*v);
    if (!plane_ok(arc) || !(arc.start_angle < arc.end_angle) || !(arc.radius > 0)) return std::nullopt;
    return arc;
}

std::optional<BoundedArc> first_circle(std::span<const std::byte> slice) noexcept {
    std::optional<BoundedArc> out;
    each_marker(slice, CIRCLE_TAG, [&](std::uint64_t m) {
        const auto v = values_after<12>(slice, m);
        // Only records with both angles stored as 0 count as full circles. They would fail
        // arc_values_at, which wants a rising range, so the range is set to a full turn below.
        if (!v || (*v)[0] != 0 || (*v)[1] != 0) return true;
        BoundedArc arc = arc_of(*v);
        if (!plane_ok(arc) || !(arc.radius > 0)) return true;
        arc.start_angle = 0;
        arc.end_angle = 2 * std::numbers::pi;
        out = arc;
        return false;
    });
    return out;
}

// None when the element's first curve is a line, even if an arc follows later.
std::optional<BoundedArc> first_bounded_arc(std::span<const std::byte> slice) noexcept {
    const auto curve = first_curve(slice);
    return curve ? curve->arc : std::nullopt;
}

std::optional<BoundedLine> first_bounded_line(std::span<const std::byte> slice) noexcept {
    // An element whose curve is an arc has no line.
    const auto curve = first_curve(slice);
    return curve ? curve->line : std::nullopt;
}

std::optional<SketchCurve> first_sketch_curve(std::span<const std::byte> slice) noexcept {
    std::optional<SketchCurve> out;
    each_marker(slice, CURVE_TAG, [&](std::uint64_t a) {
        // Both readings of the same marker are kept, so line and arc can both be set and the
        // caller has to choose. first_curve, in contrast, returns just one of them.
        SketchCurve c{bounded_line_at(slice, a), arc_values_at(slice, a)};
        if (!c.line && !c.arc) return true;
        out = c;
        return false;
    });
    return out;
}

std::optional<BoundedSpline> bounded_spline_at(std::span<const std::byte> slice, std::uint64_t a) {
    if (!marker_at(slice, a, CURVE_TAG)) return std::nullopt;
    const auto params = values_after<2>(slice, a);
    if (!params) return std::nullopt;
    const auto p = support::read_le_at<std::uint32_t>(slice, a + 20);
    const auto n = support::read_le_at<std::uint32_t>(slice, a + 26);
    // The degree must be 1 to 9 with more control points than the degree. Capping the counts here
    // bounds the loops and the memory below before any of the points are read.
    if (!p || !n || *p == 0 || *n > 4096 || *p > 9 || *n <= *p) return std::nullopt;
    BoundedSpline s;
    s.start_param = (*params)[0];
    s.end_param = (*params)[1];
    s.degree = *p;
    const std::uint64_t points_at = a + 30;
    for (std::uint32_t i = 0; i < *n; ++i) {
        ControlPoint c;
        double* f[] = {&c.weight, &c.x, &c.y, &c.z};
        for (std::size_t k = 0; k < 4; ++k) {
            // Each point takes 32 bytes, with the weight ahead of x, y and z.
            const auto v = support::read_le_at<double>(slice, points_at + 32ull * i + 8 * k);
            if (!v || !in_range(*v)) return std::nullopt;
            *f[k] = *v;
        }
        // Positive weights keep the divisor in BoundedSpline::point from cancelling to zero.
        if (!(c.weight > 0)) return std::nullopt;
        s.control_points.push_back(c);
    }
    const std::uint64_t knots_at = points_at + 32ull * *n;
    // Degree 3 with 5 points needs 9 knots. The points then end at a + 190, where the stored count
    // must be 9, and the knots start at a + 194.
    const std::uint64_t count = std::uint64_t{*p} + *n + 1;
    if (support::read_le_at<std::uint32_t>(slice, knots_at) != count) return std::nullopt;
    for (std::uint64_t k = 0; k < count; ++k) {
        const auto v = support::read_le_at<double>(slice, knots_at + 4 + 8 * k);
        if (!v || !in_range(*v)) return std::nullopt;
        // Knots may repeat but not fall; the span search in point relies on that order.
        if (!s.knots.empty() && *v < s.knots.back()) return std::nullopt;
        s.knots.push_back(*v);
    }
    // The curve is defined between these two knots only, so the stored parameter range must lie
    // inside them and not be empty.
    const double lo = s.knots[*p], hi = s.knots[*n];
    if (!(s.end_param <= hi) || !(s.start_param < s.end_param) || !(lo <= s.start_param) || !(lo < hi)) return std::nullopt;
    return s;
}

std::optional<BoundedSpline> first_bounded_spline(std::span<const std::byte> slice) {
    std::optional<BoundedSpline> out;
    each_marker(slice, CURVE_TAG, [&](std::uint64_t a) {
        out = bounded_spline_at(slice, a);
        return !out;
    });
    return out;
}

std::optional<Point3> BoundedSpline::point(double t) const {
    const std::size_t n = control_points.size();
    const std::size_t p = degree;
    // Checked again because the struct's members can be filled without bounded_spline_at; the
    // indexing below needs these sizes.
    if (p >= n || knots.size() != p + n + 1) return std::nullopt;
    const double lo = knots[p], hi = knots[n];
    // Parameters outside the domain are clamped to its ends, not refused.
    if (t < lo) t = lo;
    if (t > hi) t = hi;
    // Spans include their lower knot but not their upper one, so the end of the domain would
    // belong to none and is given the last span.
    std::size_t i = n - 1;
    if (t != hi) {
        std::optional<std::size_t> found;
        // Searching downwards picks the last of several equal knots. A NaN parameter matches no
        // knot and gives none.
        for (std::size_t k = n; k-- > p;)
            if (knots[k] <= t) {
                found = k;
                break;
            }
        if (!found) return std::nullopt;
        i = *found;
    }
    std::vector<double> N(p + 1, 0.0), left(p + 1, 0.0), right(p + 1, 0.0);
    N[0] = 1;
    // Builds the p + 1 basis values that can be non-zero at t, raising the degree by one each
    // pass. Degree 1, knots 0, 0, 1, 1 and t = 0.25 give span 1, left 0.25 and right 0.75, hence
    // weights 0.75 and 0.25.
    for (std::size_t j = 1; j <= p; ++j) {
        left[j] = t - knots[i + 1 - j];
        right[j] = knots[i + j] - t;
        double saved = 0;
        for (std::size_t r = 0; r < j; ++r) {
            const double d = right[r + 1] + left[j - r];
            // Repeated knots can make the denominator 0; that term counts as 0.
            const double temp = d == 0 ? 0 : N[r] / d;
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
    double s = 0, x = 0, y = 0, z = 0;
    for (std::size_t k = 0; k <= p; ++k) {
        // Basis value k belongs to point i - p + k, so only p + 1 neighbouring points shape the
        // result.
        const auto& c = control_points[i - p + k];
        const double nw = N[k] * c.weight;
        s += nw;
        x += nw * c.x;
        y += nw * c.y;
        z += nw * c.z;
    }
    if (s == 0) return std::nullopt;
    return Point3{x / s, y / s, z / s};
}

}  // namespace rvt::research::partition_beam_axes
