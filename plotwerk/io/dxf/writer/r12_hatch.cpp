// Hatches and ellipses for R12 output. A hatch's boundary paths become
// closed point loops; a solid fill is cut into trapezoids band by band
// (an active-edge sweep, so memory stays linear); a pattern is laid line by
// line and dash by dash, clipped to the loops. Every walk over file values
// is bounded: too many pieces, line positions or dash steps, and a dash
// that does not advance, give the outline of the loops instead.

#include "plotwerk/io/dxf/writer/r12_hatch.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "plotwerk/entities/modification/explode.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer::r12 {

namespace {

// Reduces a hatch to plain lines, points and solids, and an ellipse to a run of points. The
// hatch's edges are sampled into closed loops, the loops are split into segments, and either the
// solid or the pattern routine pairs up crossings by the even-odd rule, so an inner loop becomes a
// hole. Both routines work in the hatch's own plane and answer nullopt when a limit is passed or a
// pattern draws nothing, which makes the segments themselves the result. An empty list differs
// from nullopt: it draws nothing, not even the outline.
constexpr double kTau = 6.283185307179586;
constexpr std::size_t kMaxPieces = 200000;
// Bounds the parallel copies of one pattern line. It is a double because the check runs before the
// bounds are converted to integers.
constexpr double kMaxPositions = 200000;
// Segment tests and dash steps over all pattern lines of one hatch.
constexpr double kMaxCuts = 50e6;
constexpr std::size_t kMaxDashSteps = 20000000;

using modification::end_after_start;
using Loop = std::vector<Vector2>;
using Pieces = std::vector<EntityType>;

// IEEE total order, so that NaN sorts without breaking the sort.
std::int64_t total_key(double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    // Flipping the magnitude bits of a negative value makes larger magnitudes sort lower, so -2
    // comes before -1 and -0 just before +0.
    return bits < 0 ? bits ^ INT64_MAX : bits;
}
bool total_less(double a, double b) { return total_key(a) < total_key(b); }

// Number of chords for a sweep at 96 to the full turn, held between lo and hi: a quarter turn
// gives 24. The cast saturates so that a huge sweep reaches the clamp instead of overflowing.
std::size_t steps(double sweep, std::size_t lo, std::size_t hi) {
    const auto n = support::saturating_cast<std::int64_t>(std::ceil(sweep / kTau * 96));
    return static_cast<std::size_t>(std::clamp<std::int64_t>(n, static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)));
}

// Drops a point that repeats the last one within 1e-12 on both axes, so edges that share an
// endpoint leave one vertex there. A NaN coordinate fails the comparison and is kept.
void append(Loop& loop, Vector2 p) {
    if (!loop.empty() && std::fabs(p.x - loop.back().x) <= 1e-12 && std::fabs(p.y - loop.back().y) <= 1e-12) return;
    loop.push_back(p);
}

// Adds the points strictly between a and b; the caller appends the vertices. The bulge is the
// tangent of a quarter of the arc's angle, negative for clockwise. With bulge 1 theta is pi, r is
// half the chord and f is 0, so the center is the chord's midpoint and 47 points are added. The
// caller must skip bulges near zero, where the sine in r vanishes.
void bulge_points(Loop& loop, BulgeVertex a, BulgeVertex b) {
    const Vector2 e{b.x - a.x, b.y - a.y};
    const double c = std::sqrt(e.x * e.x + e.y * e.y);
    if (!(c >= 1e-12)) return;
    const double theta = 4 * std::atan(a.bulge);
    const double r = c / (2 * std::sin(theta / 2));
    const double f = std::cos(theta / 2) * r / c;
    const Vector2 center{(a.x + b.x) / 2 - e.y * f, (a.y + b.y) / 2 + e.x * f};
    const double a1 = std::atan2(a.y - center.y, a.x - center.x);
    const std::size_t m = steps(std::fabs(theta), 2, 256);
    for (std::size_t k = 1; k < m; ++k) {
        const double phi = a1 + theta * static_cast<double>(k) / static_cast<double>(m);
        append(loop, {center.x + std::fabs(r) * std::cos(phi), center.y + std::fabs(r) * std::sin(phi)});
    }
}

// Appends one edge's points in the edge's own order. Edges are neither reversed nor reordered, so
// a gap between two of them later becomes a straight segment. An arc whose end angle can't be
// resolved adds nothing.
void edge_points(Loop& loop, const BoundaryEdge& edge) {
    if (const auto* l = std::get_if<LineEdge>(&edge)) {
        append(loop, l->start);
        append(loop, l->end);
    } else if (const auto* c = std::get_if<CircularArcEdge>(&edge)) {
        const auto end = end_after_start(c->start_angle, c->end_angle);
        if (!end) return;
        const double sweep = *end - c->start_angle;
        const std::size_t n = steps(sweep, 2, 512);
        for (std::size_t i = 0; i <= n; ++i) {
            const double t = c->start_angle + sweep * static_cast<double>(i) / static_cast<double>(n);
            double y = c->center.y + c->radius * std::sin(t);
            // A clockwise arc has its angles measured clockwise, so the counter-clockwise point is
            // mirrored across the center's horizontal: 90 degrees lands below the center, not
            // above.
            if (!c->counter_clockwise) y = 2 * c->center.y - y;
            append(loop, {c->center.x + c->radius * std::cos(t), y});
        }
    } else if (const auto* el = std::get_if<EllipticArcEdge>(&edge)) {
        const auto end = end_after_start(el->start_angle, el->end_angle);
        if (!end) return;
        const double sweep = *end - el->start_angle;
        const std::size_t n = steps(sweep, 2, 512);
        const Vector2 m = el->major_axis_end;
        const double ratio = el->minor_to_major_ratio;
        for (std::size_t i = 0; i <= n; ++i) {
            double t = el->start_angle + sweep * static_cast<double>(i) / static_cast<double>(n);
            if (!el->counter_clockwise) t = -t;
            append(loop, {el->center.x + m.x * std::cos(t) - ratio * m.y * std::sin(t),
                          el->center.y + m.y * std::cos(t) + ratio * m.x * std::sin(t)});
        }
    } else if (const auto* p = std::get_if<PolylineEdge>(&edge)) {
        const std::size_t n = p->vertices.size();
        // An open polyline has one segment fewer than vertices, so the bulge of its last vertex is
        // ignored. A closed one uses it for the segment back to the first vertex.
        const std::size_t segments = n == 0 ? 0 : p->closed ? n : n - 1;
        for (std::size_t i = 0; i < n; ++i) {
            const BulgeVertex& v = p->vertices[i];
            append(loop, {v.x, v.y});
            if (i < segments && std::fabs(v.bulge) > 1e-12) bulge_points(loop, v, p->vertices[(i + 1) % n]);
        }
    } else if (const auto* s = std::get_if<SplineEdge>(&edge)) {
        if (s->control_points.size() > 1) {
            std::vector<Vector3> cps;
            std::vector<double> weights;
            cps.reserve(s->control_points.size());
            for (const auto& cp : s->control_points) {
                cps.push_back({cp.x, cp.y, 0});
                if (s->rational) weights.push_back(cp.weight);
            }
            // A negative degree falls back to cubic and a degree of zero to straight pieces, which
            // also keeps the conversion to unsigned from wrapping.
            const std::uint32_t degree = s->degree < 0 ? 3u : s->degree == 0 ? 1u : static_cast<std::uint32_t>(s->degree);
            for (const Vector3& q : modification::nurbs_points(degree, cps, weights, s->knots)) append(loop, {q.x, q.y});
        } else {
            for (const Vector2& q : s->fit_points) append(loop, q);
        }
    }
}

// One loop per boundary path, left open in storage: the closing point is removed and the closing
// segment is implied. Paths with fewer than three points enclose no area and are dropped, so later
// code may assume that a loop has at least three.
std::vector<Loop> loops_of(const Hatch& h) {
    std::vector<Loop> loops;
    for (const BoundaryPath& path : h.boundary_paths) {
        Loop loop;
        for (const BoundaryEdge& edge : path.edges) edge_points(loop, edge);
        if (loop.size() >= 2 && loop.front() == loop.back()) loop.pop_back();
        if (loop.size() > 2) loops.push_back(std::move(loop));
    }
    return loops;
}

struct Segment {
    Vector2 a, b;
};

std::vector<Segment> segments_of(const std::vector<Loop>& loops) {
    std::vector<Segment> out;
    for (const Loop& loop : loops)
        for (std::size_t i = 0; i < loop.size(); ++i) out.push_back({loop[i], loop[(i + 1) % loop.size()]});
    return out;
}

// Makes pieces from points in the hatch plane, giving them the hatch's shared properties. It
// refers to the hatch rather than copying it, so it must not outlive it.
struct Pieceworks {
    const Hatch& h;
    EntityCommon common;

    Vector3 world(Vector2 p) const { return ocs_to_wcs(h.normal, {p.x, p.y, h.elevation}); }
    EntityType line(Vector2 a, Vector2 b) const {
        Line l = Line::between(world(a), world(b));
        l.common = common;
        return l;
    }
    EntityType point(Vector2 p) const {
        Point pt;
        pt.common = common;
        pt.location = world(p);
        return pt;
    }
};

Pieces outline(const Pieceworks& pw, const std::vector<Segment>& segments) {
    Pieces out;
    out.reserve(segments.size());
    for (const Segment& s : segments) out.push_back(pw.line(s.a, s.b));
    return out;
}

// The segment's x at height y. Horizontal segments would divide by zero; the caller's crossing
// test at the band's middle rules them out.
double x_at(const Segment& s, double y) { return s.a.x + (y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y); }

// No vertex lies inside a band between two neighboring levels, so a segment crossing its middle
// spans the whole band and each pair of crossings bounds a trapezoid. For a square from 0 to 10
// with a hole from 3 to 7, the levels are 0, 3, 7 and 10; the middle band crosses at x 0, 3, 7 and
// 10 and yields two solids, the others one each.
std::optional<Pieces> solid_fill(const Pieceworks& pw, const std::vector<Loop>& loops,
                                 const std::vector<Segment>& segments) {
    std::vector<double> ys;
    for (const Loop& loop : loops)
        for (const Vector2& p : loop) ys.push_back(p.y);
    std::sort(ys.begin(), ys.end(), total_less);
    std::vector<double> levels;
    for (double y : ys)
        if (levels.empty() || !(std::fabs(y - levels.back()) <= 1e-12)) levels.push_back(y);
    Pieces out;
    // Loops without height have no band to fill. This returns an empty list, so no outline is
    // drawn either.
    if (levels.size() < 2) return out;
    // Segments enter the active list by their lower end and leave it once
    // the band's middle has passed their upper end.
    std::vector<std::size_t> order(segments.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto low = [&](std::size_t i) { return std::fmin(segments[i].a.y, segments[i].b.y); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return total_less(low(a), low(b)); });
    std::vector<std::size_t> active;
    std::size_t next = 0;
    struct Crossing {
        double xm, x0, x1;
        std::size_t index;
    };
    std::vector<Crossing> crossings;
    for (std::size_t band = 0; band + 1 < levels.size(); ++band) {
        const double y0 = levels[band], y1 = levels[band + 1], ym = (y0 + y1) / 2;
        while (next < order.size() && low(order[next]) <= ym) active.push_back(order[next++]);
        crossings.clear();
        // The predicate does two jobs in one pass: it records the crossings and tells which
        // segments to drop. A horizontal segment never crosses and leaves in the band where it
        // entered.
        std::erase_if(active, [&](std::size_t i) {
            const Segment& s = segments[i];
            const bool crosses = (s.a.y <= ym) != (s.b.y <= ym);
            if (crosses) crossings.push_back({x_at(s, ym), x_at(s, y0), x_at(s, y1), i});
            // Kept while the segment may still cross a band above.
            return !crosses && !(std::fmax(s.a.y, s.b.y) > ym);
        });
        // Order is taken at the band's middle, because segments that meet at a vertex have equal x
        // on the band's edge. The index settles ties so that the output is repeatable.
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
            if (total_key(a.xm) != total_key(b.xm)) return total_less(a.xm, b.xm);
            return a.index < b.index;
        });
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const Crossing& c0 = crossings[i];
            const Crossing& c1 = crossings[i + 1];
            const double e = pw.h.elevation;
            // Corners run bottom left, bottom right, top left, top right, the crosswise order of a
            // SOLID. They stay in plane coordinates and the normal goes with them, unlike lines
            // and points, which are converted to world.
            Solid s = Solid::make({c0.x0, y0, e}, {c1.x0, y0, e}, {c0.x1, y1, e}, {c1.x1, y1, e});
            s.common = pw.common;
            s.normal = pw.h.normal;
            out.emplace_back(std::move(s));
            if (out.size() > kMaxPieces) return std::nullopt;
        }
    }
    return out;
}

// The pattern pieces, or nothing when the outline must stand instead.
std::optional<Pieces> pattern(const Pieceworks& pw, const std::vector<Loop>& loops, const std::vector<Segment>& segments) {
    Pieces out;
    double cuts = 0;
    std::size_t walked = 0;
    for (const HatchPatternLine& pl : pw.h.pattern.lines) {
        const double ca = std::cos(pl.angle), sa = std::sin(pl.angle);
        const Vector2 base = pl.base_point, off = pl.offset;
        // Signed distance between neighboring copies, measured across the line's direction. An
        // offset along the line gives zero: the copies would coincide and no range could be
        // derived, so the line is skipped.
        const double spacing = ca * off.y - sa * off.x;
        if (!(std::fabs(spacing) >= 1e-9)) continue;
        double dlow = INFINITY, dhigh = -INFINITY;
        for (const Loop& loop : loops)
            for (const Vector2& p : loop) {
                const double d = (p.y - base.y) * ca - (p.x - base.x) * sa;
                if (std::isnan(d)) return std::nullopt;
                dlow = std::min(dlow, d), dhigh = std::max(dhigh, d);
            }
        // Copy numbers that cover the loops. With angle 0, base y 0, spacing 2 and loops from y 1
        // to 5, the quotients are 0.5 and 2.5, so copies 0 to 3 are tried; those at y 0 and 6 hit
        // nothing. Taking min and max handles a negative spacing.
        const double q1 = dlow / spacing, q2 = dhigh / spacing;
        const double kf0 = std::floor(std::min(q1, q2)), kf1 = std::ceil(std::max(q1, q2));
        if (!std::isfinite(kf0) || !std::isfinite(kf1) || kf1 - kf0 > kMaxPositions) return std::nullopt;
        // The cost is added up before the work starts, across all pattern lines, so a hatch that
        // is too dense is given up early.
        cuts += (kf1 - kf0 + 1) * static_cast<double>(segments.size());
        if (cuts > kMaxCuts) return std::nullopt;
        const auto k0 = support::saturating_cast<std::int64_t>(kf0), k1 = support::saturating_cast<std::int64_t>(kf1);
        double total = 0;
        for (double v : pl.dash_lengths) total += std::fabs(v);
        std::vector<double> ts;
        for (std::int64_t k = k0; k <= k1; ++k) {
            const double kd = static_cast<double>(k);
            const Vector2 origin{base.x + kd * off.x, base.y + kd * off.y};
            auto at = [&](double t) { return Vector2{origin.x + t * ca, origin.y + t * sa}; };
            ts.clear();
            for (const Segment& s : segments) {
                const Vector2 e{s.b.x - s.a.x, s.b.y - s.a.y};
                // Cross product of the line's direction and the segment. Near zero they are
                // parallel and have no single crossing.
                const double den = ca * e.y - sa * e.x;
                if (!(std::fabs(den) >= 1e-15)) continue;
                const Vector2 w{s.a.x - origin.x, s.a.y - origin.y};
                const double u = (sa * w.x - ca * w.y) / den;
                // The range is half open so that a vertex shared by two segments is counted once;
                // counting it twice would shift the pairing of inside and outside.
                if (u >= 0 && u < 1) ts.push_back((w.x * e.y - e.x * w.y) / den);
            }
            std::sort(ts.begin(), ts.end(), total_less);
            for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
                const double t0 = ts[i], t1 = ts[i + 1];
                if (!(total > 1e-12)) {
                    out.push_back(pw.line(at(t0), at(t1)));
                    continue;
                }
                // Starts at the last whole period at or before t0, so dashes line up with the
                // copy's origin and not with the boundary. Lengths 3 and -1 with a span from 5 to
                // 10 start at 4 and give dashes 5 to 7 and 8 to 10.
                double pos = total * std::floor(t0 / total);
                if (!std::isfinite(pos)) return std::nullopt;
                for (bool more = true; more;) {
                    for (double v : pl.dash_lengths) {
                        if (pos >= t1) {
                            more = false;
                            break;
                        }
                        const double end = pos + std::fabs(v);
                        // At a large position a short dash can vanish in rounding, which would
                        // keep the walk from ever reaching t1. Zero lengths are exempt because
                        // they are dots.
                        if (++walked > kMaxDashSteps || (v != 0 && !(end > pos))) return std::nullopt;
                        if (v >= 0 && end > t0) {
                            if (v == 0) out.push_back(pw.point(at(pos)));
                            else out.push_back(pw.line(at(std::max(pos, t0)), at(std::min(end, t1))));
                        }
                        pos = end;
                    }
                    if (out.size() > kMaxPieces) return std::nullopt;
                    if (!(pos < t1)) more = false;
                }
            }
            if (out.size() > kMaxPieces) return std::nullopt;
        }
    }
    // Covers a hatch without pattern lines as well as a pattern too coarse to hit the loops.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

// The arbitrary axis algorithm of DXF: it derives the x and y axes from the normal alone. Normal
// (0, 0, -1) gives x axis (-1, 0, 0) and y axis (0, 1, 0), so the point (1, 2, 3) becomes (-1, 2,
// -3).
Vector3 ocs_to_wcs(Vector3 normal, Vector3 p) noexcept {
    const Vector3 n = normal.normalized();
    if ((n - Vector3{0, 0, 1}).length() < 1e-12) return p;
    // A normal close to world Z would make the cross product with Z nearly vanish, so world Y is
    // used there. The limit of 1/64 belongs to the format; another value would turn the axes.
    Vector3 ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? Vector3{0, 1, 0}.cross(n)
                                                                        : Vector3{0, 0, 1}.cross(n);
    ax = ax.normalized();
    const Vector3 ay = n.cross(ax).normalized();
    return ax * p.x + ay * p.y + n * p.z;
}

// Both ends are included, so a full ellipse gives 97 points with the last on the first. The result
// is empty when the end parameter can't be resolved.
std::vector<Vector3> ellipse_points(const Ellipse& e) {
    const Vector3 n = e.normal.normalized();
    const auto end = end_after_start(e.start_parameter, e.end_parameter);
    if (!end) return {};
    const double sweep = *end - e.start_parameter;
    const std::size_t count = steps(sweep, 8, 512);
    const Vector3 minor = n.cross(e.major_axis) * e.minor_axis_ratio;
    std::vector<Vector3> out;
    out.reserve(count + 1);
    for (std::size_t i = 0; i <= count; ++i) {
        const double t = e.start_parameter + sweep * static_cast<double>(i) / static_cast<double>(count);
        out.push_back(e.center + e.major_axis * std::cos(t) + minor * std::sin(t));
    }
    return out;
}

std::vector<EntityType> hatch_entities(const Hatch& h) {
    const std::vector<Loop> loops = loops_of(h);
    if (loops.empty()) return {};
    const std::vector<Segment> segments = segments_of(loops);
    Pieceworks pw{h, h.common};
    // The pieces copy these properties, so keeping the handle would give many entities the hatch's
    // identity.
    pw.common.handle = Handle{};
    const bool solid =
        h.solid_fill || (h.pattern.lines.empty() && support::text::equals_ignore_ascii_case(h.pattern.name, "SOLID"));
    std::optional<Pieces> pieces = solid ? solid_fill(pw, loops, segments) : pattern(pw, loops, segments);
    if (pieces) return std::move(*pieces);
    return outline(pw, segments);
}

}  // namespace plotwerk::io::dxf::writer::r12
