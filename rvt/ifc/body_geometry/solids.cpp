// Triangle meshes of the model's solids and plan outlines of placed bodies.
// Faces share no points (every side quad has its own four), which keeps
// construction linear and lets flat faces carry their own corners.

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/body_geometry/internal.hpp"

namespace rvt::ifc::body_geometry {

using entities::SolidShape;
using entities::Vector3;

namespace {

// Nested solids deeper than this are not meshed.
constexpr int kMaxDepth = 256;

bool positive(double v) { return v > 0 && std::isfinite(v); }
bool finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

Point3 add(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 scale(Point3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross3(Point3 a, Point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The unit vector of a usable direction: longer than 1e-12 and finite.
std::optional<Point3> unit(Point3 v) {
    const double len = std::sqrt(dot(v, v));
    // Written as a negated comparison so that a NaN length is rejected as well; a length that
    // overflows to infinity fails the second test.
    if (!(len > 1e-12) || !std::isfinite(len)) return std::nullopt;
    return scale(v, 1.0 / len);
}

// Solids prefer an approximate section to none, so null here means missing rings or an outer ring
// that cannot be cleaned.
std::optional<Section> lenient_section(const std::optional<Rings>& rings) {
    if (!rings) return std::nullopt;
    return build_section(rings->outer, rings->holes, false);
}

// Declared early because mesh_at and boolean_mesh call each other.
std::optional<Mesh> mesh_at(const SolidShape& solid, int depth);

// Follows the chain of first operands in a loop, so a long chain uses up no nesting depth; only
// the base and the second operands go through mesh_at. Unions are formed by appending meshes,
// without removing inner faces. For the other operations the second operand is left out and the
// first stays uncut.
std::optional<Mesh> boolean_mesh(const SolidShape& node, int depth) {
    std::vector<const SolidShape*> unions;
    const SolidShape* current = &node;
    while (const auto* b = std::get_if<SolidShape::BooleanResult>(&current->shape)) {
        if (b->op == entities::IfcBooleanOp::Union) unions.push_back(&*b->second);
        current = &*b->first;
    }
    auto mesh = mesh_at(*current, depth + 1);
    if (!mesh) return std::nullopt;
    // The operands were collected from the outside in, so the reverse order restores the order of
    // building: ((A + B) - C) + D collects D, B and appends B, D to A. An operand without a mesh
    // is skipped, whereas a missing base fails the whole solid.
    for (auto it = unions.rbegin(); it != unions.rend(); ++it)
        if (auto m = mesh_at(**it, depth + 1)) mesh->append(std::move(*m));
    return mesh;
}

std::optional<Mesh> triangle_set(const std::vector<Point3>& points, const std::vector<entities::Triangle>& triangles) {
    // One non-finite point rejects the whole set, even if no triangle uses it, because all points
    // are copied into the mesh.
    if (points.empty() || !std::all_of(points.begin(), points.end(), finite)) return std::nullopt;
    Mesh m;
    m.points = points;
    // Triangles with an index out of range are dropped one by one; the set fails only if none is
    // left.
    for (const auto& t : triangles)
        if (t[0] < points.size() && t[1] < points.size() && t[2] < points.size()) m.triangles.push_back(t);
    if (m.triangles.empty()) return std::nullopt;
    return std::move(m).two_sided();
}

// Each path segment becomes its own prism, cut square to the segment at both ends. Neighbouring
// prisms are not mitred or joined at a bend.
std::optional<Mesh> sweep_mesh(const SolidShape::SweptPath& s) {
    if (s.directrix.size() < 2) return std::nullopt;
    const auto r = unit(s.reference_direction);
    if (!r) return std::nullopt;
    const auto section = lenient_section(profile_rings(s.profile));
    if (!section) return std::nullopt;
    Mesh out;
    for (std::size_t k = 0; k + 1 < s.directrix.size(); ++k) {
        const Point3 q0 = s.directrix[k], q1 = s.directrix[k + 1];
        const Point3 d = sub(q1, q0);
        const double len = std::sqrt(dot(d, d));
        // Repeated path points have no direction and are passed over; the sweep fails only if no
        // segment remains.
        if (!(len > 1e-12) || !std::isfinite(len)) continue;
        const Point3 t = scale(d, 1.0 / len);
        // The profile's x axis is the reference direction with its part along the segment removed.
        // If the two are parallel, nothing is left and a world axis helps out: for t and reference
        // both (0, 0, 1), the cross product with (1, 0, 0) gives px = (0, 1, 0). The second
        // fallback serves segments along x.
        auto px = unit(sub(*r, scale(t, dot(*r, t))));
        if (!px) px = unit(cross3(t, {1, 0, 0}));
        if (!px) px = unit(cross3(t, {0, 1, 0}));
        if (!px) return std::nullopt;
        // px, py and t form a right-handed frame, so the prism's top lies on the side its face
        // winding expects.
        const Point3 py = cross3(t, *px);
        out.append(prism(*section, [&](Point2 p, bool top) {
            return add(top ? q1 : q0, add(scale(*px, p.x), scale(py, p.y)));
        }));
    }
    if (out.triangles.empty()) return std::nullopt;
    return out;
}

std::optional<Mesh> placed_extrusion_mesh(const SolidShape::PlacedExtrusion& s) {
    if (!positive(s.depth)) return std::nullopt;
    const auto section = lenient_section(profile_rings(s.profile));
    if (!section) return std::nullopt;
    const auto z = unit(s.axis);
    if (!z) return std::nullopt;
    // The reference direction need not be perpendicular to the axis, since its part along the axis
    // is removed. One parallel to the axis gives null, with no fallback as in sweep_mesh.
    const auto x = unit(sub(s.reference_direction, scale(*z, dot(s.reference_direction, *z))));
    if (!x) return std::nullopt;
    const Point3 y = cross3(*z, *x);
    return prism(*section, [&](Point2 p, bool top) {
        const Point3 base = add(s.origin, add(scale(*x, p.x), scale(y, p.y)));
        return top ? add(base, scale(*z, s.depth)) : base;
    });
}

// Revolves the profile about the local y axis, then maps local x, y, z to u, the axis and w. The
// vector u is the part of the reference direction perpendicular to the axis: axis (0, 0, 1) and
// reference (1, 0, 0) give w = (0, -1, 0) and u = (1, 0, 0). The frame is right-handed, so the
// sense of rotation survives.
std::optional<Mesh> placed_revolution_mesh(const SolidShape::OrientedRevolvedArea& s) {
    const auto a = unit(s.axis);
    if (!a) return std::nullopt;
    const auto w = unit(cross3(s.reference_direction, *a));
    if (!w) return std::nullopt;
    const Point3 u = cross3(*a, *w);
    auto mesh = revolved_mesh(s.profile, {0, 0, 0}, {0, 1, 0}, s.angle);
    if (!mesh) return std::nullopt;
    for (auto& p : mesh->points) p = add(s.origin, add(scale(u, p.x), add(scale(*a, p.y), scale(*w, p.z))));
    return mesh;
}

std::optional<Mesh> mesh_at(const SolidShape& solid, int depth) {
    // Bounds the recursion through compounds and boolean operands, so deeply nested input cannot
    // exhaust the stack.
    if (depth > kMaxDepth) return std::nullopt;
    return std::visit(
        [&](const auto& s) -> std::optional<Mesh> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, SolidShape::RevolvedArea>) {
                return revolved_mesh(s.profile, s.axis_origin, s.axis_direction, s.angle);
            } else if constexpr (std::is_same_v<S, SolidShape::OrientedRevolvedArea>) {
                return placed_revolution_mesh(s);
            } else if constexpr (std::is_same_v<S, SolidShape::BooleanResult>) {
                // Passes the whole solid, not s, because boolean_mesh walks from one SolidShape
                // node to the next.
                return boolean_mesh(solid, depth);
            } else if constexpr (std::is_same_v<S, SolidShape::FacetedBrep> ||
                                 std::is_same_v<S, SolidShape::TriangulatedMesh>) {
                return triangle_set(s.vertices, s.triangles);
            } else if constexpr (std::is_same_v<S, SolidShape::Extruded>) {
                return extrusion_mesh(s.extrusion);
            } else if constexpr (std::is_same_v<S, SolidShape::SweptPath>) {
                return sweep_mesh(s);
            } else if constexpr (std::is_same_v<S, SolidShape::PlacedExtrusion>) {
                return placed_extrusion_mesh(s);
            } else {
                // Members that give no mesh are skipped; the result is null only if none gives
                // one, as for an empty list.
                std::optional<Mesh> out;
                for (const auto& member : s.members) {
                    auto m = mesh_at(member, depth + 1);
                    if (!m) continue;
                    if (!out) out = std::move(m);
                    else out->append(std::move(*m));
                }
                return out;
            }
        },
        solid.shape);
}

}  // namespace

// Maps each section point to 3D through the callback, once for the bottom and once for the top.
// The caps use the section's points and triangles, the walls its rings. A square gives 8 cap
// points and 16 wall points, with 4 cap and 8 wall triangles. The callback sees the same corner
// several times and must answer alike each time, or the solid gapes.
Mesh prism(const Section& section, const std::function<Point3(Point2, bool)>& at) {
    Mesh m;
    const auto n = static_cast<std::uint32_t>(section.points.size());
    m.points.reserve(2 * section.points.size());
    // The order is fixed: all bottom points first, then all top points, so the top copy of index i
    // is i + n.
    for (const Point2 p : section.points) m.points.push_back(at(p, false));
    for (const Point2 p : section.points) m.points.push_back(at(p, true));
    for (const auto& t : section.triangles) {
        // The bottom triangle is reversed so that it faces away from the top.
        m.triangles.push_back({t[0], t[2], t[1]});
        m.triangles.push_back({t[0] + n, t[1] + n, t[2] + n});
    }
    for (const auto& ring : section.rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point2 p = ring[i], q = ring[(i + 1) % ring.size()];
            const auto k = static_cast<std::uint32_t>(m.points.size());
            m.points.push_back(at(p, false));
            m.points.push_back(at(q, false));
            m.points.push_back(at(q, true));
            m.points.push_back(at(p, true));
            // For a counterclockwise outer ring this order turns the wall outwards: the edge (0,
            // 0) to (1, 0) gets a normal along -y. Hole rings run the other way, so their walls
            // face into the opening.
            m.triangles.push_back({k, k + 1, k + 2});
            m.triangles.push_back({k, k + 2, k + 3});
        }
    }
    return m;
}

std::optional<Mesh> extrusion_mesh(const entities::Extrusion& extrusion) {
    if (!positive(extrusion.depth)) return std::nullopt;
    const auto section = lenient_section(extrusion_rings(extrusion));
    if (!section) return std::nullopt;
    const double depth = extrusion.depth;
    return prism(*section, [depth](Point2 p, bool top) { return Point3{p.x, p.y, top ? depth : 0.0}; });
}

// The profile lies in the plane z = 0 and turns about the line through c along axis. The sign of
// the angle sets the direction, and a zero angle gives no solid.
std::optional<Mesh> revolved_mesh(const entities::ProfileDef& profile, Point3 c, Point3 axis, double angle) {
    if (!std::isfinite(angle) || angle == 0 || !finite(c)) return std::nullopt;
    const auto u = unit(axis);
    if (!u) return std::nullopt;
    const auto section = lenient_section(profile_rings(profile));
    if (!section) return std::nullopt;
    constexpr double kTwoPi = 6.283185307179586;
    const double s = std::clamp(angle, -kTwoPi, kTwoPi);
    // Steps of at most 15 degrees: an angle of 2 radians gives ceil(7.64) = 8. The angle is
    // clamped to one turn beforehand, which keeps the conversion to int in range.
    const int n = std::clamp(static_cast<int>(std::ceil(std::abs(s) * 24 / kTwoPi)), 1, 24);
    auto rotate = [&](Point2 p, double theta) {
        const Point3 v = sub({p.x, p.y, 0.0}, c);
        const double cs = std::cos(theta), sn = std::sin(theta);
        // Rodrigues' rotation formula, applied to the offset from c, with u as the unit axis.
        return add(c, add(scale(v, cs), add(scale(cross3(*u, v), sn), scale(*u, dot(*u, v) * (1 - cs)))));
    };
    Mesh m;
    for (const auto& ring : section->rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point2 p = ring[i], q = ring[(i + 1) % ring.size()];
            for (int k = 0; k < n; ++k) {
                const double t0 = s * k / n, t1 = s * (k + 1) / n;
                const auto b = static_cast<std::uint32_t>(m.points.size());
                m.points.push_back(rotate(p, t0));
                m.points.push_back(rotate(q, t0));
                m.points.push_back(rotate(q, t1));
                m.points.push_back(rotate(p, t1));
                m.triangles.push_back({b, b + 1, b + 2});
                m.triangles.push_back({b, b + 2, b + 3});
            }
        }
    }
    // A full turn closes on itself and needs no end faces. The limit sits just below a turn, so an
    // angle short of it only by rounding counts as full. Otherwise the section is placed at the
    // start and at the final angle.
    if (std::abs(s) < 6.283185306179586) {
        for (const double theta : {s * 0 / n, s * n / n}) {
            const auto b = static_cast<std::uint32_t>(m.points.size());
            for (const Point2 p : section->points) m.points.push_back(rotate(p, theta));
            for (const auto& t : section->triangles) m.triangles.push_back({t[0] + b, t[1] + b, t[2] + b});
        }
    }
    return std::move(m).two_sided();
}

std::optional<Mesh> solid_mesh(const SolidShape& solid) { return mesh_at(solid, 0); }

// Strict mode is used because a bounding rectangle would reach beyond the given ring; an inexact
// section gives null instead.
std::optional<Mesh> between_surfaces_mesh(const Ring& ring, const HeightFunction& lower, const HeightFunction& upper) {
    const auto section = build_section(ring, {}, true);
    if (!section) return std::nullopt;
    // The gap is tested at the section's corners only. The negated form also rejects NaN heights.
    for (const Point2 p : section->points)
        if (!(upper(p) > lower(p) + 1e-9)) return std::nullopt;
    Mesh m = prism(*section, [&](Point2 p, bool top) { return Point3{p.x, p.y, top ? upper(p) : lower(p)}; });
    // An infinite upper height passes the gap test, so the finished points are checked too.
    if (!std::all_of(m.points.begin(), m.points.end(), finite)) return std::nullopt;
    return m;
}

namespace {

Ring placed(const Ring& ring, const PlanPlacement& placement) {
    Ring out;
    out.reserve(ring.size());
    for (const Point2 p : ring) out.push_back(placement.place(p));
    return out;
}

}  // namespace

// A missing location or rotation leaves the defaults of PlanPlacement in force, as does a rotation
// that is not finite. The angle is in radians.
PlanPlacement placement_of(const entities::Element& e) {
    PlanPlacement p;
    if (e.location) {
        p.x = e.location->x;
        p.y = e.location->y;
        p.z = e.location->z;
    }
    if (e.rotation && std::isfinite(*e.rotation)) {
        p.cos = std::cos(*e.rotation);
        p.sin = std::sin(*e.rotation);
    }
    return p;
}

// Works from the profile alone and ignores the depth, so even an extrusion that cannot be meshed
// can have an outline. Holes that clean rejects are left out.
std::optional<Rings> plan_outline(const entities::Extrusion& extrusion, const PlanPlacement& placement) {
    const auto rings = extrusion_rings(extrusion);
    if (!rings) return std::nullopt;
    const auto outer = clean(rings->outer);
    if (!outer) return std::nullopt;
    Rings out{placed(*outer, placement), {}};
    for (const auto& h : rings->holes)
        if (const auto c = clean(h)) out.holes.push_back(placed(*c, placement));
    return out;
}

// Projects the mesh onto the plan and takes the convex hull, which loses notches and holes. They
// are kept only for a compound whose first member is an extrusion spanning the same hull as the
// whole.
std::optional<Rings> plan_outline(const SolidShape& solid, const PlanPlacement& placement) {
    const auto mesh = solid_mesh(solid);
    if (!mesh) return std::nullopt;
    Ring plan;
    plan.reserve(mesh->points.size());
    for (const Point3& p : mesh->points) plan.push_back(placement.place({p.x, p.y}));
    Ring hull = convex_hull(std::move(plan));
    if (hull.size() < 3) return std::nullopt;
    if (const auto* list = std::get_if<SolidShape::Compound>(&solid.shape); list && !list->members.empty()) {
        if (const auto* first = std::get_if<SolidShape::Extruded>(&list->members.front().shape)) {
            if (auto member = plan_outline(first->extrusion, placement)) {
                // Hulls are compared, not outlines, as a concave outline covers less than its
                // hull. An L of 4 by 4 with thickness 1 has an area of 7 but a hull of 11.5, and
                // would otherwise never match.
                const double member_area = std::abs(signed_area(convex_hull(member->outer)));
                if (std::abs(member_area - std::abs(signed_area(hull))) <= 1e-6) return member;
            }
        }
    }
    return Rings{std::move(hull), {}};
}

}  // namespace rvt::ifc::body_geometry
