// Triangulated plan sections with their holes bridged into the outer ring,
// and the plan rings of every profile kind of the IFC model.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/body_geometry/internal.hpp"

namespace rvt::ifc::body_geometry {

using entities::ProfileDef;

namespace {

// Bridged rings larger than this are never triangulated: ear clipping is
// cubic in the worst case.
constexpr std::size_t kMaxBridgedPoints = 2048;

// The tolerance applies to each axis on its own, and a NaN coordinate makes the comparison false,
// so such points never count as equal.
bool near(Point2 a, Point2 b) { return std::abs(a.x - b.x) <= 1e-9 && std::abs(a.y - b.y) <= 1e-9; }

// Last resort of build_section in lenient mode: the box keeps the extent of the outer ring and
// drops its shape and its holes. The corners run counterclockwise from the lower left, so callers
// get the same winding as from a normal section.
Section bounding_rectangle(const Ring& outer) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    for (const Point2 p : outer) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    Ring r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return Section{{r}, r, {{0, 1, 2}, {0, 2, 3}}};
}

// Joins one hole into the ring at the visible vertex found by a ray from the
// hole's rightmost vertex towards +x.
std::optional<Ring> bridge_one(const Ring& ring, const Ring& hole) {
    if (hole.empty()) return std::nullopt;
    std::size_t m = 0;
    // With >=, the last of several equally far right vertices wins.
    for (std::size_t k = 1; k < hole.size(); ++k)
        if (hole[k].x >= hole[m].x) m = k;
    const Point2 M = hole[m];
    const std::size_t n = ring.size();
    std::optional<std::size_t> edge;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = ring[i], b = ring[(i + 1) % n];
        // A horizontal edge would divide by zero below. Its end points are still found through the
        // neighbouring edges that are not horizontal.
        if (a.y == b.y) continue;
        // Both ends of the edge count, so a ray through a vertex can hit two edges at the same x;
        // the strict x < best then keeps the first one.
        if (!(M.y >= std::min(a.y, b.y) && M.y <= std::max(a.y, b.y))) continue;
        // For M = (1, 2) and the edge (4, 0) to (4, 4) this gives 4 + 2 * 0 / 4 = 4, which is
        // right of M and so a hit.
        const double x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (!(x >= M.x)) continue;
        if (!edge || x < best) {
            best = x;
            edge = i;
        }
    }
    // Nothing of the ring lies to the right at this height, as for a hole beyond the ring's right
    // side, so there is nothing to bridge to.
    if (!edge) return std::nullopt;
    const Point2 I{best, M.y};
    const std::size_t ia = *edge, ib = (*edge + 1) % n;
    // The end of the hit edge with the greater x is the first candidate. If the ray hits that very
    // vertex, it is used directly.
    std::size_t bridge = ring[ia].x < ring[ib].x ? ib : ia;
    const Point2 P = ring[bridge];
    if (!near(P, I)) {
        const bool ccw = (I.x - M.x) * (P.y - M.y) >= 0;
        const Point2 t0 = M, t1 = ccw ? I : P, t2 = ccw ? P : I;
        double score = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < n; ++k) {
            const Point2 R = ring[k];
            if (near(R, M)) continue;
            // A ring vertex strictly inside the triangle M, I, P can block the line from M to P.
            // Among those, the one with the smallest angle to the ray is taken, since none of the
            // others can stand in front of it.
            if (!(cross(minus(t1, t0), minus(R, t0)) > 0 && cross(minus(t2, t1), minus(R, t1)) > 0 &&
                  cross(minus(t0, t2), minus(R, t2)) > 0))
                continue;
            // The lower bound on the length prevents a division by zero; s is the cosine of the
            // angle to +x, so a greater s means a smaller angle.
            const double len = std::max(std::hypot(R.x - M.x, R.y - M.y), 2.2250738585072014e-308);
            const double s = (R.x - M.x) / len;
            if (s > score) {
                score = s;
                bridge = k;
            }
        }
    }
    Ring out;
    out.reserve(n + hole.size() + 2);
    // The walk goes along the ring to the bridge vertex, once round the hole from m back to m,
    // then returns to the bridge vertex. With four points each, bridge 2 and m 1, the order is r0
    // r1 r2 h1 h2 h3 h0 h1 r2 r3: two points more than the inputs together.
    out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(bridge) + 1);
    out.insert(out.end(), hole.begin() + static_cast<std::ptrdiff_t>(m), hole.end());
    out.insert(out.end(), hole.begin(), hole.begin() + static_cast<std::ptrdiff_t>(m) + 1);
    out.push_back(ring[bridge]);
    out.insert(out.end(), ring.begin() + static_cast<std::ptrdiff_t>(bridge) + 1, ring.end());
    return out;
}

// Takes both arguments by value because it sorts and consumes them; the caller's rings keep their
// order and content.
std::optional<Ring> bridge_holes(Ring ring, std::vector<Ring> holes) {
    auto greatest_x = [](const Ring& h) {
        double g = -std::numeric_limits<double>::infinity();
        for (const Point2 p : h)
            if (total_less(g, p.x)) g = p.x;
        return g;
    };
    // Holes go in from right to left. Each ray runs towards +x, so a hole that could stand in its
    // way has to be part of the ring already. Equal holes keep their input order.
    std::stable_sort(holes.begin(), holes.end(),
                     [&](const Ring& a, const Ring& b) { return total_less(greatest_x(b), greatest_x(a)); });
    for (const auto& h : holes) {
        auto bridged = bridge_one(ring, h);
        // One hole that cannot be joined fails the whole set, so no caller receives a ring with
        // only some of the holes in it.
        if (!bridged) return std::nullopt;
        ring = std::move(*bridged);
    }
    return ring;
}

}  // namespace

// Strict mode returns null when the exact section cannot be built. Lenient mode steps down
// instead: it skips a self-crossing hole, then leaves out all holes, then falls back to the
// bounding rectangle. Only an outer ring that clean rejects gives null in both modes.
std::optional<Section> build_section(const Ring& outer_ring, const std::vector<Ring>& hole_rings, bool strict) {
    auto outer = clean(outer_ring);
    if (!outer) return std::nullopt;
    // The outer ring gets a positive area and the holes a negative one. Bridging needs the
    // opposite windings to form one consistent loop, and prism needs them to turn the side walls
    // outwards.
    if (signed_area(*outer) < 0) std::reverse(outer->begin(), outer->end());
    std::vector<Ring> holes;
    for (const auto& h : hole_rings) {
        auto c = clean(h);
        // A hole that clean rejects is dropped in strict mode too.
        if (!c) continue;
        if (signed_area(*c) > 0) std::reverse(c->begin(), c->end());
        holes.push_back(std::move(*c));
    }
    std::size_t total = outer->size();
    // The extra two are the points bridge_one repeats for each hole. An outer ring of 2000 points
    // with a hole of 47 makes 2049, one over the limit, and the crossing test is then not run at
    // all.
    for (const auto& h : holes) total += h.size() + 2;
    if (total > kMaxBridgedPoints || crosses_itself(*outer)) {
        if (strict) return std::nullopt;
        return bounding_rectangle(*outer);
    }
    std::vector<Ring> kept;
    for (auto& h : holes) {
        if (crosses_itself(h)) {
            if (strict) return std::nullopt;
            continue;
        }
        kept.push_back(std::move(h));
    }
    if (!kept.empty()) {
        // Passes copies, because the coverage check and the fallback below still need the outer
        // ring and the holes as they were.
        if (auto bridged = bridge_holes(*outer, kept)) {
            if (auto triangles = ear_clip(*bridged)) {
                if (!strict || covers_plan(*bridged, *triangles, *outer, kept)) {
                    Section s;
                    // The rings hold the outlines without the bridges, while points holds the
                    // bridged loop that the triangle indices refer to. Walls built from the
                    // bridged loop would also run along the seams.
                    s.rings.push_back(*outer);
                    for (auto& h : kept) s.rings.push_back(std::move(h));
                    s.points = std::move(*bridged);
                    s.triangles = std::move(*triangles);
                    return s;
                }
            }
        }
        if (strict) return std::nullopt;
    }
    // Reached without holes, or in lenient mode after bridging or clipping failed; in the latter
    // case the section comes out solid.
    auto triangles = ear_clip(*outer);
    if (!triangles) {
        if (strict) return std::nullopt;
        return bounding_rectangle(*outer);
    }
    if (strict && !covers_plan(*outer, *triangles, *outer, {})) return std::nullopt;
    Section s;
    // The copy into rings has to come before the move into points, which empties the outer ring.
    s.rings.push_back(*outer);
    s.points = std::move(*outer);
    s.triangles = std::move(*triangles);
    return s;
}

namespace {

bool positive(double v) { return v > 0 && std::isfinite(v); }

// The cosine of 7.5 degrees: the 24-gon's edges touch the circle from outside.
constexpr double kHalfStepCos = 0.9914448613738104;

// Takes the radius of the corners, not of the circle to be covered. The corners sit 15 degrees
// apart, starting on +x.
Ring circle(double vertex_radius) {
    Ring r;
    r.reserve(24);
    for (int k = 0; k < 24; ++k) {
        const double a = static_cast<double>(k) * std::numbers::pi / 12.0;
        r.push_back({vertex_radius * std::cos(a), vertex_radius * std::sin(a)});
    }
    return r;
}

Ring rectangle(double x, double y) { return {{-x / 2, -y / 2}, {x / 2, -y / 2}, {x / 2, y / 2}, {-x / 2, y / 2}}; }

}  // namespace

// Each segment adds its start and inner points but not its end, which the next segment supplies as
// its own start. The ring closes implicitly from the last point to the first. An index outside the
// point list rejects the whole curve.
std::optional<Ring> indexed_poly_curve_ring(const std::vector<Point2>& points,
                                            const std::vector<entities::CurveSegment>& segments) {
    if (segments.empty()) return std::nullopt;
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kStep = 0.2617993877991494;
    // An arc is cut into at most this many pieces: a full turn needs 24.
    constexpr double kMaxPieces = 24.0;
    Ring out;
    for (const auto& s : segments) {
        const auto& idx = s.positions;
        if (s.kind == entities::CurveSegment::Kind::Line) {
            if (idx[0] >= points.size()) return std::nullopt;
            out.push_back(points[idx[0]]);
            continue;
        }
        if (idx[0] >= points.size() || idx[1] >= points.size() || idx[2] >= points.size()) return std::nullopt;
        const Point2 p0 = points[idx[0]], p1 = points[idx[1]], p2 = points[idx[2]];
        // Four times the signed area of the triangle p0, p1, p2: positive when the arc runs
        // counterclockwise, near zero when the points lie on a line. The points (1, 0), (0, 1),
        // (-1, 0) give 4.
        const double D = 2 * ((p0.y - p1.y) * p2.x + (p1.y - p2.y) * p0.x + p1.x * (p2.y - p0.y));
        // Collinear points have no circle, so the arc becomes a straight segment. The negated test
        // also catches NaN.
        if (!(std::abs(D) >= 1e-12)) {
            out.push_back(p0);
            continue;
        }
        const double q0 = p0.x * p0.x + p0.y * p0.y, q1 = p1.x * p1.x + p1.y * p1.y, q2 = p2.x * p2.x + p2.y * p2.y;
        const double cx = (q0 * (p1.y - p2.y) + q1 * (p2.y - p0.y) + q2 * (p0.y - p1.y)) / D;
        const double cy = (q0 * (p2.x - p1.x) + q1 * (p0.x - p2.x) + q2 * (p1.x - p0.x)) / D;
        const double r = std::hypot(p0.x - cx, p0.y - cy);
        const double a0 = std::atan2(p0.y - cy, p0.x - cx);
        // First brings the angle into one counterclockwise turn, then shifts it by a turn for a
        // clockwise arc. From (1, 0) through (0, -1) to (-1, 0), the half turn becomes minus a
        // half turn and the arc takes the lower side.
        double sweep = std::fmod(std::atan2(p2.y - cy, p2.x - cx) - a0, kTwoPi);
        if (sweep < 0) sweep += kTwoPi;
        if (D < 0) sweep -= kTwoPi;
        // The piece count comes from file values: it is bounded (a sweep
        // is at most one turn) and a non-finite sweep gives one piece.
        const double pieces = std::ceil(std::abs(sweep) / kStep);
        // The range test comes before the cast, since converting NaN or a huge double to int is
        // undefined. A sweep of 1 radian gives ceil(3.82) = 4 pieces.
        const int n = pieces >= 1 && pieces <= kMaxPieces ? static_cast<int>(pieces) : 1;
        for (int k = 0; k < n; ++k) {
            const double a = a0 + sweep * k / n;
            out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
    }
    if (out.size() < 3) return std::nullopt;
    return out;
}

// Parametric profiles are centred on the origin and wound counterclockwise; point-based ones keep
// their own coordinates and winding. Rings are not cleaned or checked for crossings here, which is
// left to build_section and plan_outline.
std::optional<Rings> profile_rings(const ProfileDef& profile) {
    return std::visit(
        [](const auto& s) -> std::optional<Rings> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, ProfileDef::Rectangle>) {
                if (!positive(s.x_dim) || !positive(s.y_dim)) return std::nullopt;
                return Rings{rectangle(s.x_dim, s.y_dim), {}};
            } else if constexpr (std::is_same_v<S, ProfileDef::Circle>) {
                if (!positive(s.radius)) return std::nullopt;
                return Rings{circle(s.radius / kHalfStepCos), {}};
            } else if constexpr (std::is_same_v<S, ProfileDef::IShape>) {
                const double w = s.overall_width, h = s.overall_depth, tw = s.web_thickness, tf = s.flange_thickness;
                if (!positive(w) || !positive(h) || !positive(tw) || !positive(tf)) return std::nullopt;
                // Starts at the lower left and runs counterclockwise through twelve corners. With
                // a depth of 200 and a flange of 15, the lower flange ends at y = 15 - 100 = -85.
                return Rings{{{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, tf - h / 2}, {tw / 2, tf - h / 2},
                              {tw / 2, h / 2 - tf}, {w / 2, h / 2 - tf}, {w / 2, h / 2}, {-w / 2, h / 2},
                              {-w / 2, h / 2 - tf}, {-tw / 2, h / 2 - tf}, {-tw / 2, tf - h / 2}, {-w / 2, tf - h / 2}},
                             {}};
            } else if constexpr (std::is_same_v<S, ProfileDef::TShape>) {
                const double d = s.depth, fw = s.flange_width, tw = s.web_thickness, tf = s.flange_thickness;
                if (!positive(d) || !positive(fw) || !positive(tw) || !positive(tf)) return std::nullopt;
                // The flange is at the top: a depth of 100 and a flange of 10 put its underside at
                // y = 40.
                return Rings{{{-tw / 2, -d / 2}, {tw / 2, -d / 2}, {tw / 2, d / 2 - tf}, {fw / 2, d / 2 - tf},
                              {fw / 2, d / 2}, {-fw / 2, d / 2}, {-fw / 2, d / 2 - tf}, {-tw / 2, d / 2 - tf}},
                             {}};
            } else if constexpr (std::is_same_v<S, ProfileDef::LShape>) {
                const double d = s.depth, w = s.width, t = s.thickness;
                if (!positive(d) || !positive(w) || !positive(t)) return std::nullopt;
                // The legs meet at the lower left. Width 60, depth 100 and thickness 10 put the
                // inner corner at (-20, -40).
                return Rings{{{-w / 2, -d / 2}, {w / 2, -d / 2}, {w / 2, t - d / 2}, {t - w / 2, t - d / 2},
                              {t - w / 2, d / 2}, {-w / 2, d / 2}},
                             {}};
            } else if constexpr (std::is_same_v<S, ProfileDef::UShape>) {
                const double d = s.depth, fw = s.flange_width, tw = s.web_thickness, tf = s.flange_thickness;
                if (!positive(d) || !positive(fw) || !positive(tw) || !positive(tf)) return std::nullopt;
                // The web is on the left and the open side faces +x. A width of 50 with a web of 8
                // puts the web's inner face at x = -17.
                return Rings{{{-fw / 2, -d / 2}, {fw / 2, -d / 2}, {fw / 2, tf - d / 2}, {tw - fw / 2, tf - d / 2},
                              {tw - fw / 2, d / 2 - tf}, {fw / 2, d / 2 - tf}, {fw / 2, d / 2}, {-fw / 2, d / 2}},
                             {}};
            } else if constexpr (std::is_same_v<S, ProfileDef::RectangleHollow>) {
                const double x = s.x_dim, y = s.y_dim, t = s.wall_thickness;
                if (!positive(x) || !positive(y) || !positive(t)) return std::nullopt;
                Rings r{rectangle(x, y), {}};
                // Walls that meet leave no opening: 100 by 40 with a wall of 20 has an inner
                // height of 0 and stays solid.
                if (x - 2 * t > 0 && y - 2 * t > 0) r.holes.push_back(rectangle(x - 2 * t, y - 2 * t));
                return r;
            } else if constexpr (std::is_same_v<S, ProfileDef::CircleHollow>) {
                const double r = s.radius, t = s.wall_thickness;
                if (!positive(r) || !positive(t)) return std::nullopt;
                Rings out{circle(r / kHalfStepCos), {}};
                // The two factors cancel, so the hole's corners lie on the inner circle and its
                // edges inside it. Together with the enlarged outer ring, the polygons cover the
                // whole wall.
                if (r - t > 0) out.holes.push_back(circle(((r - t) * kHalfStepCos) / kHalfStepCos));
                return out;
            } else if constexpr (std::is_same_v<S, ProfileDef::Polygon>) {
                return Rings{s.points, {}};
            } else if constexpr (std::is_same_v<S, ProfileDef::PolygonWithVoids>) {
                return Rings{s.outer, s.voids};
            } else if constexpr (std::is_same_v<S, ProfileDef::IndexedPolyCurve>) {
                auto outer = indexed_poly_curve_ring(s.curve.points, s.curve.segments);
                if (!outer) return std::nullopt;
                return Rings{std::move(*outer), {}};
            } else {
                // Catches the remaining kind, which must have an outer curve and voids to compile.
                // One unusable void rejects the whole profile.
                auto outer = indexed_poly_curve_ring(s.outer.points, s.outer.segments);
                if (!outer) return std::nullopt;
                Rings r{std::move(*outer), {}};
                for (const auto& v : s.voids) {
                    auto hole = indexed_poly_curve_ring(v.points, v.segments);
                    if (!hole) return std::nullopt;
                    r.holes.push_back(std::move(*hole));
                }
                return r;
            }
        },
        profile.shape);
}

// Without a profile the extrusion is a centred rectangle, with its length along x and its width
// along y.
std::optional<Rings> extrusion_rings(const entities::Extrusion& extrusion) {
    if (extrusion.profile) return profile_rings(*extrusion.profile);
    return profile_rings(ProfileDef{ProfileDef::Rectangle{extrusion.length, extrusion.width}});
}

}  // namespace rvt::ifc::body_geometry
