// Dimensions, leaders and multileaders as lines, arrowhead solids and one
// text, from their own stored geometry (styles and arrow blocks are not
// consulted; sizes a style would give are fixed).

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plotwerk/entities/modification/explode.hpp"

namespace plotwerk::modification {

namespace {
// Rebuilds dimensions, leaders and multileaders from the points they store, appending pieces to
// one output list in drawing order with the text last. Dimensions split into a geometry step
// chosen by kind and a text step common to them. Multileader lines first have their points
// adjusted for the connection and the arrowhead, and the resulting straight segments then go
// through emit_broken_leader_segment, which cuts out the breaks. Texts are emitted as multiline
// texts, which a caller can flatten further. The constant is the spacing of doubles at 1.0, used
// below as an absolute length limit.
constexpr double kEps52 = 2.220446049250313e-16;

using Pieces = std::vector<EntityType>;

void line(Pieces& out, const EntityCommon& c, Vector3 a, Vector3 b, Vector3 normal) {
    Line l = Line::between(a, b);
    l.common = inherit_common(c);
    l.normal = normal;
    out.emplace_back(std::move(l));
}

// Repeating the last corner makes the solid a triangle, which the solid rule of flatten recognizes
// by its equal third and fourth corners.
void arrow_solid(Pieces& out, const EntityCommon& c, Vector3 a, Vector3 b, Vector3 d) {
    Solid s = Solid::make(a, b, d, d);
    s.common = inherit_common(c);
    out.emplace_back(std::move(s));
}

// An arrowhead 2.5 long and 2.5/3 wide with its tip at s, pointing away
// from e.
void dimension_arrow(Pieces& out, const EntityCommon& c, Vector3 s, Vector3 e, Vector3 normal) {
    // The direction runs from the tip back along the dimension line. For s = (0,0), e = (10,0) and
    // a normal along z, the base corners are (2.5, 0.4167) and (2.5, -0.4167).
    const Vector3 u = (e - s).normalized();
    // Without a usable direction a solid collapsed onto the tip is still emitted, so the number of
    // pieces stays the same.
    if (u.length_squared() <= 1e-20) return arrow_solid(out, c, s, s, s);
    const Vector3 v = normal.normalized().cross(u).normalized();
    const Vector3 base = s + u * 2.5;
    arrow_solid(out, c, s, base + v * 0.4166666666666667, base - v * 0.4166666666666667);
}

// A replacement text wins over the override even when it is empty, while an empty override counts
// as absent and gives the plain measurement. Each <> is replaced by the measurement with four
// decimals: "L=<>" with 12.5 becomes "L=12.5000".
std::string dimension_text(const DimensionBase& b, double measurement) {
    const std::optional<std::string> s = b.replacement_text ? b.replacement_text
                                         : !b.text_override.empty() ? std::optional<std::string>(b.text_override)
                                                                    : std::nullopt;
    const std::string m = fmt::format("{:.4f}", measurement);
    std::string text;
    if (!s) {
        text = m;
    } else {
        for (std::size_t i = 0; i < s->size();) {
            if (s->compare(i, 2, "<>") == 0) {
                text += m;
                i += 2;
            } else {
                text += (*s)[i++];
            }
        }
    }
    // \A1; centers the content vertically in multiline text markup. A text that already starts
    // with an alignment code keeps its own.
    if (text.size() >= 2 && text.starts_with("\\A")) return text;
    return "\\A1;" + text;
}

// With a rotation the dimension line runs at that angle in the plane of the normal; without one it
// is parallel to the measured points. Both points are projected onto the line through location.
// For p1 = (0,0), p2 = (10,5), location = (0,8) and rotation 0, the feet are (0,8) and (10,8).
void aligned_or_linear(Pieces& out, const EntityCommon& c, const DimensionBase& b, Vector3 p1, Vector3 p2,
                       Vector3 location, std::optional<double> rotation) {
    const Vector3 n = b.normal;
    Vector3 d = rotation ? (Matrix3::arbitrary_axis(n) * Vector3{std::cos(*rotation), std::sin(*rotation), 0})
                               .normalized()
                         : (p2 - p1).normalized();
    // These values stand when the measured points coincide and so give no direction to project
    // along.
    Vector3 a = p1, e = p2;
    if (d.length_squared() > 1e-20) {
        a = location + d * (p1 - location).dot(d);
        e = location + d * (p2 - location).dot(d);
    }
    line(out, c, p1, a, n);
    line(out, c, p2, e, n);
    if (!rotation) line(out, c, p1, p2, n);
    const Vector3 ab = e - a;
    const double l2 = ab.length_squared();
    // The dimension line is drawn as two lines that meet beside the text. With feet (0,8) and
    // (10,8) and a text middle of (4,9), t is 40 / 100 = 0.4 and they meet at (4,8). Clamping
    // keeps the meeting point between the feet when the text lies outside.
    const double t = l2 <= 1e-20 ? 0.5 : std::clamp(ab.dot(b.text_middle_point - a) / l2, 0.0, 1.0);
    // std::clamp passes a NaN through, so it has to be caught here.
    const Vector3 m = a + ab * (std::isnan(t) ? 0.0 : t);
    line(out, c, a, m, n);
    line(out, c, m, e, n);
    dimension_arrow(out, c, a, e, n);
    dimension_arrow(out, c, e, a, n);
}

}  // namespace

std::vector<EntityType> flatten_dimension(const Dimension& dim) {
    Pieces out;
    const DimensionBase& b = dim.base();
    const EntityCommon& c = b.common;
    const Vector3 n = b.normal;
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, DimensionAligned>) {
                aligned_or_linear(out, c, b, k.first_point, k.second_point, k.definition_point, std::nullopt);
            } else if constexpr (std::is_same_v<K, DimensionLinear>) {
                aligned_or_linear(out, c, b, k.first_point, k.second_point, k.definition_point, k.rotation);
            } else if constexpr (std::is_same_v<K, DimensionRadius>) {
                line(out, c, k.center, k.chord_point, n);
            } else if constexpr (std::is_same_v<K, DimensionDiameter>) {
                line(out, c, k.chord_point, k.far_chord_point, n);
            } else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) {
                line(out, c, k.second_start, k.first_start, n);
                line(out, c, k.second_start, k.first_end, n);
            } else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) {
                line(out, c, k.vertex, k.first_point, n);
                line(out, c, k.vertex, k.second_point, n);
            } else if constexpr (std::is_same_v<K, DimensionOrdinate>) {
                const auto p = k.leader_polyline(0, 0, 0, 0);
                // Comparing i + 1 with the size keeps an empty polyline from wrapping around, and
                // points that coincide give no line.
                for (std::size_t i = 0; i + 1 < p.size(); ++i)
                    if ((p[i + 1] - p[i]).length() > 1e-12) line(out, c, p[i], p[i + 1], n);
            } else if constexpr (std::is_same_v<K, DimensionArc>) {
                line(out, c, k.arc_center, k.first_point, n);
                line(out, c, k.arc_center, k.second_point, n);
                if (k.has_leader) line(out, c, k.leader1_point, k.leader2_point, n);
            }
        },
        dim.kind);
    // A single space is the request for no text. The replacement text takes precedence here just
    // as in dimension_text, and the two must agree on it.
    const bool blank = b.replacement_text ? *b.replacement_text == " " : b.text_override == " ";
    if (!blank) {
        MText t;
        t.common = inherit_common(c);
        t.value = dimension_text(b, dim.measurement());
        t.insertion_point = b.text_middle_point;
        t.height = 2.5;
        t.rectangle_width = 0;
        t.rotation = b.text_rotation;
        t.style = b.style_name;
        t.normal = n;
        t.attachment_point = b.attachment_point;
        out.emplace_back(std::move(t));
    }
    return out;
}

// Joins consecutive vertices; fewer than two give nothing. No arrowhead is added.
std::vector<EntityType> flatten_leader(const Leader& leader) {
    Pieces out;
    for (std::size_t i = 0; i + 1 < leader.vertices.size(); ++i)
        line(out, leader.common, leader.vertices[i], leader.vertices[i + 1], leader.normal);
    return out;
}

// Each break is projected onto the segment as an interval between 0 and 1, and what the intervals
// leave over is drawn. From (0,0) to (10,0), breaks at x 4 to 6 and 5 to 7 leave lines from 0 to 4
// and from 7 to 10.
void emit_broken_leader_segment(Pieces& out, const EntityCommon& c, const LeaderLine& ll, std::int32_t k, Vector3 p,
                                Vector3 q) {
    std::vector<const StartEndPointPair*> pairs;
    if (ll.segment_index == k)
        for (const auto& pair : ll.segment_breaks) pairs.push_back(&pair);
    for (const auto& info : ll.break_info)
        if (info.segment_index == k)
            for (const auto& pair : info.breaks) pairs.push_back(&pair);
    const Vector3 d = q - p;
    const double l2 = d.length_squared();
    auto param = [&](Vector3 x) {
        const double t = (x - p).dot(d) / l2;
        // A segment without length divides zero by zero, and the NaN becomes 0.
        return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    };
    std::vector<std::pair<double, double>> gaps;
    for (const StartEndPointPair* pair : pairs) {
        const double a = param(pair->start), b = param(pair->end);
        const double lo = std::min(a, b), hi = std::max(a, b);
        // A break wholly beyond one end is clamped to a single value and drops out here. Ordering
        // the two values first lets a break be stored in either direction.
        if (hi - lo > 1e-12) gaps.emplace_back(lo, hi);
    }
    // The sweep below relies on ascending starts.
    std::stable_sort(gaps.begin(), gaps.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    double cursor = 0;
    for (const auto& [lo, hi] : gaps) {
        if (lo > cursor + 1e-12) line(out, c, p + d * cursor, p + d * lo, {0, 0, 1});
        // Taking the maximum handles nested gaps: after 0.2 to 0.8, a gap from 0.3 to 0.4 must not
        // pull the cursor back, or the gap would be partly drawn over.
        cursor = std::max(cursor, hi);
    }
    if (cursor < 0.999999999999) line(out, c, p + d * cursor, q, {0, 0, 1});
}

std::vector<EntityType> flatten_multileader(const MultiLeader& ml) {
    Pieces out;
    const EntityCommon& c = ml.common;
    const MultiLeaderAnnotContext& ctx = ml.context;
    // Type 0 suppresses the leader lines and the doglegs together; the text below is still
    // emitted.
    if (ml.leader_line_type != 0)
        for (const LeaderRoot& root : ctx.leader_roots) {
            const Vector3 connection = root.last_leader_line_point;
            for (const LeaderLine& ll : root.lines) {
                // A copy, because the connection point may be appended and the first point moved.
                // A line without points stays empty and does not get the connection point.
                std::vector<Vector3> pts = ll.points;
                if (!pts.empty() && (pts.back() - connection).length() > kEps52) pts.push_back(connection);
                // Flag 32 selects the line's own arrow block and flag 16 its own arrow size;
                // otherwise the values of the multileader apply.
                const std::optional<Handle>& block = (ll.flags & 32) ? ll.arrow_symbol_handle : ml.arrowhead_handle;
                if (!block || block->value == 0) {
                    const double s = (ll.flags & 16) ? ll.arrow_size : ml.arrowhead_size;
                    // The arrowhead must fit on the first segment. s > 0 also guarantees a nonzero
                    // length for the division below.
                    if (pts.size() >= 2 && s > 0 && !(s > (pts[0] - pts[1]).length())) {
                        const Vector3 u = (pts[0] - pts[1]) / (pts[0] - pts[1]).length();
                        const Vector3 base = pts[0] - u * s;
                        const Vector3 side = Vector3{-u.y, u.x, 0} * (s * 0.16666666666666666);
                        arrow_solid(out, c, pts[0], base + side, base - side);
                        // The line now starts at the arrow's base. From (0,0) to (10,0) with size
                        // 3, the solid has its tip at (0,0), its base corners at (3,-0.5) and
                        // (3,0.5), and the line begins at (3,0). An arrow as long as the segment
                        // leaves no length, and the check before emitting skips that segment.
                        pts[0] = base;
                    }
                }
                if (ll.leader_type == 2 && pts.size() >= 3) {
                    // The degree must stay below the number of control points, so three points
                    // give degree 2 and four or more give 3. It is computed before the points are
                    // moved away. Breaks are not applied to spline leaders.
                    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(pts.size() - 1, 3));
                    Spline s = Spline::from_control_points(count, std::move(pts));
                    s.common = inherit_common(c);
                    out.emplace_back(std::move(s));
                } else if (pts.size() >= 2) {
                    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
                        if ((pts[k + 1] - pts[k]).length_squared() > 1e-20)
                            emit_broken_leader_segment(out, c, ll, static_cast<std::int32_t>(std::min<std::size_t>(k, INT32_MAX)),
                                                       pts[k], pts[k + 1]);
                }
            }
            const Vector3 g = root.dogleg_vector;
            // The stored vector supplies only the direction: dividing by its length makes the
            // drawn line exactly dogleg_length long. It is drawn once per root, however many lines
            // the root has.
            if (ml.dogleg_enabled && root.dogleg_length > 0 && g.length() > kEps52)
                line(out, c, connection, connection + g * (root.dogleg_length / g.length()), {0, 0, 1});
        }
    if (ctx.has_text_contents && !ctx.text_label.empty()) {
        MText t;
        t.common = inherit_common(c);
        t.value = ctx.text_label;
        t.height = ctx.text_height;
        t.rectangle_width = ctx.boundary_width;
        t.rotation = ctx.text_rotation;
        t.line_spacing_factor = ctx.line_spacing_factor;
        t.style = "Standard";
        t.insertion_point = ctx.text_location;
        t.normal = ctx.text_normal;
        t.drawing_direction = 1;
        t.attachment_point = 1;
        out.emplace_back(std::move(t));
    }
    return out;
}

}  // namespace plotwerk::modification
