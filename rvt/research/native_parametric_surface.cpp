/*
 * Reads saved profile curves and surfaces of revolution, ruled surfaces and cones into checked
 * values, then computes points, tangents and normals on them. ParametricSurface::read tests the
 * envelope first, then loads the basis and the profiles through Curve::read; disordered or
 * unsupported input fails there, so eval and derivative need no error path. evaluate and normal
 * accept u and v only inside the envelope. For revolutions and cones u is an angle, for ruled
 * surfaces a fraction along both profiles; v is the profile's parameter, the distance from the
 * apex or the blend between the two profiles.
 */
#include "rvt/research/native_parametric_surface.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "rvt/research/native_saved_mesh.hpp"
#include "support/try.hpp"

namespace rvt::research::native_parametric_surface {

using native_saved_mesh::fail;

namespace {

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double len(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// a·x + b·y (+ c·z).
Vec3 combine(double a, const Vec3& x, double b, const Vec3& y) {
    return {a * x[0] + b * y[0], a * x[1] + b * y[1], a * x[2] + b * y[2]};
}
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }

std::optional<double> number(const Fv& v) { return v.as_f64(); }

// A NaN length compares false, so it is refused as well.
bool unit(const Vec3& a) { return std::abs(len(a) - 1) <= 1e-6; }

bool orthonormal(const Vec3& x, const Vec3& y) { return unit(x) && unit(y) && std::abs(dot(x, y)) <= 1e-6; }

}  // namespace

// Reads exactly three finite coordinates. The label goes into the messages about shape and
// finiteness, so a caller can tell which field failed.
Result<Vec3> p(const Fv& value, std::string_view label) {
    const auto* list = value.as_list();
    if (!list) return fail(fmt::format("{} must be an array", label));
    if (list->size() != 3) return fail(fmt::format("{} must have three coordinates", label));
    Vec3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = number((*list)[i]);
        if (!d) return fail("coordinate");
        out[i] = *d;
    }
    for (const double d : out)
        if (!std::isfinite(d)) return fail(fmt::format("{} has nonfinite coordinate", label));
    return out;
}

// Needs two finite values with the second strictly greater. An empty range is refused, so the
// spans that other code divides up are never zero or negative.
Result<Range> range(const Fv& value, std::string_view label) {
    const auto* list = value.as_list();
    if (!list) return fail(fmt::format("{} must be an array", label));
    if (list->size() != 2) return fail(fmt::format("{} must have two values", label));
    const auto a = number((*list)[0]);
    const auto b = number((*list)[1]);
    if (!a || !b) return fail("range");
    if (!std::isfinite(*a) || !std::isfinite(*b) || !(*b > *a)) return fail(fmt::format("invalid {}", label));
    return Range{*a, *b};
}

namespace {

// Loads the nodes, then proves what locate relies on: at least two nodes, with strictly rising
// parameters, so that each segment has a width it can divide by.
Result<Curve> read_spline(const Fv& v) {
    const auto* periodic = v["m_Periodic"].as_bool();
    if (!periodic || *periodic) return fail("periodic spline profile is unmeasured");
    const auto* array = v["m_NodeArray"].as_list();
    if (!array) return fail("spline nodes");
    Curve::HermiteSpline s;
    for (const auto& node : *array) {
        HermiteNode n;
        const auto t = number(node["m_iParametr"]);
        if (!t) return fail("spline node parameter");
        n.parameter = *t;
        n.point = TRY(p(node["m_iPoint"], "spline node point"));
        n.tangent = TRY(p(node["m_iTangent"], "spline node tangent"));
        s.nodes.push_back(n);
    }
    if (s.nodes.size() < 2) return fail("spline nodes are not in rising order");
    for (std::size_t i = 0; i < s.nodes.size(); ++i)
        if (!std::isfinite(s.nodes[i].parameter) || (i > 0 && !(s.nodes[i].parameter > s.nodes[i - 1].parameter)))
            return fail("spline nodes are not in rising order");
    s.range = TRY(range(v["m_endParams"], "spline range"));
    // The range may overshoot the outer nodes by 1e-9. locate then stays in the end segment with s
    // just outside 0..1 instead of failing.
    if (s.range[0] < s.nodes.front().parameter - 1e-9 || s.range[1] > s.nodes.back().parameter + 1e-9)
        return fail("spline range outside its nodes");
    return Curve(std::move(s));
}

}  // namespace

// Picks the curve kind by class name and checks its numbers before building it. A Point is never
// read here; it comes from profile when a ruled surface has no curve on that side.
Result<Curve> Curve::read(const ObjectGraph& graph, std::size_t index) {
    if (index >= graph.objects.size()) return fail("profile object");
    const auto& object = graph.objects[index];
    const Fv& v = object.value;
    const std::string& c = object.class_name;
    if (c == "GLine") {
        Line l;
        l.direction = TRY(p(v["m_dirVec"], "line direction"));
        // The direction need not be of unit length: its length is the distance moved per unit of
        // parameter. It must not vanish, since grid_steps divides by it.
        if (!(len(l.direction) > 1e-12)) return fail("singular line direction");
        l.origin = TRY(p(v["m_origin"], "line origin"));
        l.range = TRY(range(v["m_endParams"], "line range"));
        return Curve(l);
    }
    if (c == "GArc") {
        Arc a;
        a.x_axis = TRY(p(v["m_xVec"], "arc x basis"));
        a.y_axis = TRY(p(v["m_yVec"], "arc y basis"));
        const auto r = number(v["m_radius"]);
        if (!r) return fail("arc radius");
        a.radius = *r;
        // With unit, perpendicular axes each point of the arc lies at the radius and the parameter
        // is a true angle, as chord_angle assumes.
        if (!std::isfinite(a.radius) || !(a.radius > 0) || !orthonormal(a.x_axis, a.y_axis))
            return fail("invalid arc basis");
        a.center = TRY(p(v["m_center"], "arc center"));
        a.range = TRY(range(v["m_endParams"], "arc range"));
        return Curve(a);
    }
    if (c == "GEllipse") {
        Ellipse e;
        e.x_axis = TRY(p(v["m_xVec"], "ellipse x basis"));
        e.y_axis = TRY(p(v["m_yVec"], "ellipse y basis"));
        const auto xl = number(v["m_xLen"]);
        if (!xl) return fail("ellipse x length");
        const auto yl = number(v["m_yLen"]);
        if (!yl) return fail("ellipse y length");
        e.x_length = *xl;
        e.y_length = *yl;
        if (!std::isfinite(e.x_length) || !(e.x_length > 0) || !std::isfinite(e.y_length) || !(e.y_length > 0) ||
            !orthonormal(e.x_axis, e.y_axis))
            return fail("invalid ellipse basis");
        e.center = TRY(p(v["m_center"], "ellipse center"));
        e.range = TRY(range(v["m_endParams"], "ellipse range"));
        return Curve(e);
    }
    if (c == "GHermiteSpline") return read_spline(v);
    return fail(fmt::format("unsupported parametric profile curve {}", c));
}

// A point has no range of its own and gets 0..1, so code that samples or maps a range can treat it
// like the other kinds.
Range Curve::parameter_range() const noexcept {
    return std::visit(
        [](const auto& k) -> Range {
            if constexpr (std::is_same_v<std::decay_t<decltype(k)>, Point>)
                return Range{0, 1};
            else
                return k.range;
        },
        kind_);
}

namespace {

// The segment of a spline holding t (clamped into its range) and the local
// parameter s in it.
struct SplinePlace {
    // Both pointers go into the spline's own node list and are valid only while that curve lives
    // unchanged.
    const HermiteNode* n0;
    const HermiteNode* n1;
    // d is the width of the segment in parameter units; s runs from 0 at n0 to 1 at n1.
    double d, s;
};

SplinePlace locate(const Curve::HermiteSpline& sp, double t) {
    t = std::clamp(t, sp.range[0], sp.range[1]);
    // Finds the first node beyond t, so the segment starts one node earlier. With nodes at 0, 1
    // and 3, t = 1 gives k = 1 and s = 0.
    const auto it = std::upper_bound(sp.nodes.begin(), sp.nodes.end(), t,
                                     [](double x, const HermiteNode& n) { return x < n.parameter; });
    std::size_t count = static_cast<std::size_t>(it - sp.nodes.begin());
    std::size_t k = count == 0 ? 0 : count - 1;
    // At the last node no further segment exists, so the one before it is used: with nodes 0, 1
    // and 3, t = 3 gives k = 1 and s = 1.
    k = std::min(k, sp.nodes.size() - 2);
    const auto& n0 = sp.nodes[k];
    const auto& n1 = sp.nodes[k + 1];
    const double d = n1.parameter - n0.parameter;
    return {&n0, &n1, d, (t - n0.parameter) / d};
}

}  // namespace

// The parameter is an angle in radians for arcs and ellipses and a plain multiplier for lines.
// Only the spline clamps t to its range; the other kinds carry on beyond it.
Vec3 Curve::eval(double t) const noexcept {
    if (const auto* k = as<Point>()) return k->position;
    if (const auto* k = as<Line>()) return add(k->origin, scale(t, k->direction));
    if (const auto* k = as<Arc>())
        return add(k->center, scale(k->radius, combine(std::cos(t), k->x_axis, std::sin(t), k->y_axis)));
    if (const auto* k = as<Ellipse>())
        return add(k->center,
                   combine(k->x_length * std::cos(t), k->x_axis, k->y_length * std::sin(t), k->y_axis));
    const auto& sp = std::get<HermiteSpline>(kind_);
    const auto [n0, n1, d, s] = locate(sp, t);
    const double s2 = s * s, s3 = s2 * s;
    // The cubic Hermite weights. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125. Tangents are per
    // unit of t, not of s, hence the factor d on them below.
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = 3 * s2 - 2 * s3, h11 = s3 - s2;
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = h00 * n0->point[i] + d * h10 * n0->tangent[i] + h01 * n1->point[i] + d * h11 * n1->tangent[i];
    return out;
}

// The derivative by t, with the length kept. speed takes that length as the rate of travel, and
// normal needs it for its cross products.
Vec3 Curve::derivative(double t) const noexcept {
    if (as<Point>()) return {0, 0, 0};
    if (const auto* k = as<Line>()) return k->direction;
    if (const auto* k = as<Arc>()) return scale(k->radius, combine(-std::sin(t), k->x_axis, std::cos(t), k->y_axis));
    if (const auto* k = as<Ellipse>())
        return combine(-k->x_length * std::sin(t), k->x_axis, k->y_length * std::cos(t), k->y_axis);
    const auto& sp = std::get<HermiteSpline>(kind_);
    const auto [n0, n1, d, s] = locate(sp, t);
    const double s2 = s * s;
    const double d00 = 6 * s2 - 6 * s, d10 = 3 * s2 - 4 * s + 1, d01 = 6 * s - 6 * s2, d11 = 3 * s2 - 2 * s;
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = d10 * n0->tangent[i] + d11 * n1->tangent[i] + (d00 * n0->point[i] + d01 * n1->point[i]) / d;
    return out;
}

// The largest rate of travel at 65 evenly spaced parameters. It is a sampled value, so a sharp
// peak between two samples is not seen. Nonfinite samples are skipped.
double Curve::speed(double a, double b) const noexcept {
    double best = 0;
    for (int i = 0; i <= 64; ++i) {
        const double l = len(derivative(a + (b - a) * i / 64));
        if (std::isfinite(l)) best = std::max(best, l);
    }
    return best;
}

// Estimates how many even steps keep a spline near its chords. It takes the largest second
// difference over 64 intervals and scales it to a chord gap: n steps leave about (64/n)² * c / 8,
// and setting this to 0.001 gives n = 64 * sqrt(c / 0.008). For c = 0.0002 that is 10.1, so 11.
// The result stays within 1 and 128.
std::uint32_t Curve::spline_steps(double a, double b) const noexcept {
    if (!as<HermiteSpline>()) return 1;
    const double e = (b - a) / 64;
    double c = 0;
    // The two end samples are left out so that f - e and f + e both stay inside a..b.
    for (int i = 1; i <= 63; ++i) {
        const double f = a + e * i;
        const Vec3 p0 = eval(f - e), p1 = eval(f + e), pm = eval(f);
        const double q = len({p0[0] + p1[0] - 2 * pm[0], p0[1] + p1[1] - 2 * pm[1], p0[2] + p1[2] - 2 * pm[2]});
        if (q > c) c = q;  // NaN never wins
    }
    // Tested before the conversion to an integer; an infinite bend gets the most steps allowed.
    if (!std::isfinite(c)) return 128;
    const double n = std::ceil(64 * std::sqrt(c / 0.008));
    if (n >= 128) return 128;
    return n < 1 ? 1 : static_cast<std::uint32_t>(n);
}

Result<std::array<double, 2>> corner(const Fv& value) {
    const auto* list = value.as_list();
    if (!list) return fail("envelope corner");
    if (list->size() != 2) return fail("envelope corner must have two coordinates");
    const auto a = number((*list)[0]);
    const auto b = number((*list)[1]);
    if (!a || !b) return fail("envelope coordinate");
    if (!std::isfinite(*a) || !std::isfinite(*b)) return fail("nonfinite envelope coordinate");
    return std::array<double, 2>{*a, *b};
}

// Reads three axes and requires each to be of unit length and each pair perpendicular, both to
// 1e-6. evaluate rotates in these axes without normalising them again, so a longer axis would
// stretch the surface.
Result<Basis> basis(const Fv& surface) {
    Basis b;
    b[0] = TRY(p(surface["m_xVec"], "surface x basis"));
    b[1] = TRY(p(surface["m_yVec"], "surface y basis"));
    b[2] = TRY(p(surface["m_zVec"], "surface z basis"));
    for (const auto& a : b)
        if (!unit(a)) return fail("surface basis is not unit");
    if (!(std::abs(dot(b[0], b[1])) <= 1e-6) || !(std::abs(dot(b[0], b[2])) <= 1e-6) ||
        !(std::abs(dot(b[1], b[2])) <= 1e-6))
        return fail("surface basis is not orthogonal");
    return b;
}

namespace {

Result<bool> orientation(const Fv& v) {
    const auto* o = v["m_orientFlag"].as_bool();
    if (!o) return fail("surface orientation");
    return *o;
}

// A pointer that resolves to no object means this side of the ruled surface is a single point,
// taken from the point field. A pointer that fails to resolve is an error, not a point.
Result<Curve> profile(const ObjectGraph& graph, native_saved_mesh::PointerIndex index, std::size_t surface,
                      std::string_view pointer_field, std::string_view point_field) {
    const Fv& v = graph.objects[surface].value;
    const auto target = TRY(index.resolve(surface, v[pointer_field]));
    if (target) return Curve::read(graph, *target);
    return Curve(Curve::Point{TRY(p(v[point_field], point_field))});
}

}  // namespace

// Fills one of three surface kinds. The envelope is common to them and is read first, because the
// ruled and cone cases test it against their own rules.
Result<ParametricSurface> ParametricSurface::read(const ObjectGraph& graph, std::size_t index) {
    if (index >= graph.objects.size()) return fail("surface index");
    const auto& object = graph.objects[index];
    const Fv& v = object.value;
    const auto* env = v["m_Envelope"].as_obj();
    const auto* corners = env ? v["m_Envelope"]["m_corners"].as_list() : nullptr;
    if (!corners) return fail("surface envelope");
    if (corners->size() != 2) return fail("surface envelope corners");
    const auto lo = TRY(corner((*corners)[0]));
    const auto hi = TRY(corner((*corners)[1]));
    // Both sides need a width above zero; the negated comparison also refuses a NaN.
    if (!(hi[0] > lo[0]) || !(hi[1] > lo[1])) return fail("surface envelope is not ordered");
    const Envelope envelope{lo[0], lo[1], hi[0], hi[1]};
    const native_saved_mesh::PointerIndex pointers(graph);
    if (object.class_name == "SurfRev") {
        const auto target = TRY(pointers.resolve(index, v["m_pProfileCurve"]));
        if (!target) return fail("missing surface pointer target");
        auto curve = TRY(Curve::read(graph, *target));
        const auto b = TRY(basis(v));
        const auto center = TRY(p(v["m_center"], "surface center"));
        const bool orient = TRY(orientation(v));
        return ParametricSurface(Revolution{std::move(curve), center, b[0], b[1], b[2]}, envelope, orient);
    }
    if (object.class_name == "RuledSurf") {
        auto first = TRY(profile(graph, pointers, index, "m_pProfileCurve1", "m_Point1"));
        auto second = TRY(profile(graph, pointers, index, "m_pProfileCurve2", "m_Point2"));
        const bool p1 = first.as<Curve::Point>() != nullptr, p2 = second.as<Curve::Point>() != nullptr;
        if (p1 || p2) {
            // A collapsed ruled surface must join one point to one arc over exactly the unit
            // square. Two points fail as well, because the partner of the first is then not an
            // arc.
            const bool arc = p1 ? second.as<Curve::Arc>() != nullptr : first.as<Curve::Arc>() != nullptr;
            const bool unit_square = envelope[0] == 0 && envelope[1] == 0 && envelope[2] == 1 && envelope[3] == 1;
            if (!arc || !unit_square) return fail("unqualified collapsed ruled profiles");
        }
        const bool orient = TRY(orientation(v));
        return ParametricSurface(Ruled{std::move(first), std::move(second)}, envelope, orient);
    }
    if (object.class_name == "ConeSurf") {
        const auto b = TRY(basis(v));
        const auto angle = number(v["m_halfAngle"]);
        if (!angle) return fail("cone half angle");
        // At 0 the cone would shrink to a line and at a right angle it would flatten into a disc,
        // so a margin of 1e-6 is kept from both.
        if (!std::isfinite(*angle) || !(*angle > 1e-6) || !(*angle < std::numbers::pi / 2 - 1e-6))
            return fail("invalid cone half angle");
        // With v above zero the whole face stays clear of the apex, where the u derivative in
        // normal would be zero and no direction could be found.
        if (!(envelope[1] > 0)) return fail("cone face not above its apex");
        const auto apex = TRY(p(v["m_center"], "cone apex"));
        const bool orient = TRY(orientation(v));
        return ParametricSurface(Cone{apex, b[0], b[1], b[2], *angle}, envelope, orient);
    }
    return fail(fmt::format("unsupported parametric surface {}", object.class_name));
}

namespace {

bool within(double x, double lo, double hi) { return x >= lo - 1e-9 && x <= hi + 1e-9; }

// t of each ruled profile at u.
double along(const Curve& c, double u) {
    // u is a fraction of the whole range: a range of 2..6 at u = 0.25 gives 3. Both profiles are
    // read at the same fraction, even when their ranges differ.
    const auto r = c.parameter_range();
    return r[0] + u * (r[1] - r[0]);
}

}  // namespace

Result<Vec3> ParametricSurface::evaluate(double u, double v) const {
    // The slack of 1e-9 absorbs rounding only. NaN fails the comparisons and is refused too.
    if (!within(u, envelope_[0], envelope_[2]) || !within(v, envelope_[1], envelope_[3]))
        return fail("surface coordinates outside envelope");
    if (const auto* r = as<Revolution>()) {
        // The profile is given in the surface's own axes and is turned about z by u. The profile
        // point (2, 0, 5) at a quarter turn becomes (0, 2, 5) before the centre is added.
        const Vec3 q = r->profile.eval(v);
        const double cu = std::cos(u), su = std::sin(u);
        return add(r->center, add(combine(cu * q[0] - su * q[1], r->x_axis, su * q[0] + cu * q[1], r->y_axis),
                                  scale(q[2], r->z_axis)));
    }
    if (const auto* r = as<Ruled>()) {
        const Vec3 a = r->first.eval(along(r->first, u));
        const Vec3 b = r->second.eval(along(r->second, u));
        // v = 0 lies on the first profile and v = 1 on the second, with a straight line between
        // them.
        return combine(1 - v, a, v, b);
    }
    const auto& c = std::get<Cone>(kind_);
    const double sa = std::sin(c.half_angle), ca = std::cos(c.half_angle);
    const Vec3 radial = combine(std::cos(u), c.x_axis, std::sin(u), c.y_axis);
    // The direction being scaled has unit length, as sin² + cos² = 1, so v is the distance from
    // the apex along the slant.
    return add(c.apex, scale(v, add(scale(sa, radial), scale(ca, c.z_axis))));
}

// Takes the cross product of the u and v derivatives, scales it to unit length and turns it round
// when the orientation flag is false. Where a revolution meets its axis that product vanishes, and
// a second formula supplies the limit.
Result<Vec3> ParametricSurface::normal(double u, double v) const {
    if (!std::isfinite(u) || !std::isfinite(v) || !within(u, envelope_[0], envelope_[2]) ||
        !within(v, envelope_[1], envelope_[3]))
        return fail("coordinates outside envelope");
    Vec3 su{}, sv{};
    const double cu = std::cos(u), sn = std::sin(u);
    const Revolution* rev = as<Revolution>();
    Vec3 q{}, d{};
    if (rev) {
        q = rev->profile.eval(v);
        d = rev->profile.derivative(v);
        su = combine(-sn * q[0] - cu * q[1], rev->x_axis, cu * q[0] - sn * q[1], rev->y_axis);
        sv = add(combine(cu * d[0] - sn * d[1], rev->x_axis, sn * d[0] + cu * d[1], rev->y_axis), scale(d[2], rev->z_axis));
    } else if (const auto* c = as<Cone>()) {
        const double sa = std::sin(c->half_angle), ca = std::cos(c->half_angle);
        su = scale(v * sa, combine(-sn, c->x_axis, cu, c->y_axis));
        sv = add(scale(sa, combine(cu, c->x_axis, sn, c->y_axis)), scale(ca, c->z_axis));
    } else {
        const auto& r = std::get<Ruled>(kind_);
        const auto r1 = r.first.parameter_range(), r2 = r.second.parameter_range();
        const double t1 = along(r.first, u), t2 = along(r.second, u);
        const Vec3 d1 = scale(r1[1] - r1[0], r.first.derivative(t1));
        const Vec3 d2 = scale(r2[1] - r2[0], r.second.derivative(t2));
        // Blending as below would shrink su to zero at the point end. The weight changes only its
        // length, not its direction, so it is left out and the normal also exists at the point
        // itself.
        if (r.first.as<Curve::Point>())
            su = d2;
        else if (r.second.as<Curve::Point>())
            su = d1;
        else
            su = combine(1 - v, d1, v, d2);
        const Vec3 a = r.first.eval(t1), b = r.second.eval(t2);
        sv = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    }
    Vec3 n = cross(su, sv);
    if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) return fail("nonfinite surface normal");
    const double sign = orient_flag_ ? 1.0 : -1.0;
    double l = len(n);
    if (l > 1e-12) return scale(sign / l, n);
    if (!rev) return fail("surface normal is singular");
    // The fallback holds only if the profile point lies on the axis and the profile leaves it
    // without a y part. Then su is q[0] times one fixed direction, which survives as q[0] goes to
    // zero.
    if (!(std::abs(q[0]) <= 1e-9 && std::abs(q[1]) <= 1e-9 && std::abs(d[1]) <= 1e-9))
        return fail("unsupported nonmeridional parametric singularity");
    // a is su per unit of q[0], and b is sv with its y part dropped. At u = 0 with d = (1, 0, 0),
    // a is the y axis and b the x axis, so for right-handed axes the normal is -z before the
    // orientation sign.
    const Vec3 a = combine(cu, rev->y_axis, -sn, rev->x_axis);
    const Vec3 b = add(scale(d[0], combine(cu, rev->x_axis, sn, rev->y_axis)), scale(d[2], rev->z_axis));
    n = cross(a, b);
    l = len(n);
    // Reached when the profile also stands still or runs along the axis at this point, which
    // leaves no direction to choose.
    if (!(l > 1e-12)) return fail("surface normal is singular");
    return scale(sign / l, n);
}

}  // namespace rvt::research::native_parametric_surface
