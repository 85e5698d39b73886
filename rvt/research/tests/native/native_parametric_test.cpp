/*
 * Builds small object graphs in memory and checks how curves and surfaces are read from them,
 * evaluated, trimmed by face loops and turned into triangles. Helpers add lines, arcs, revolutions
 * and cones to a fixture builder and hand back object indices, which later objects refer to
 * through pointers. The tests follow the data upward: profile curve, surface, face grid, then the
 * mesh with its normals. Failures are pinned by exact message, mostly through tables whose rows
 * each spoil one thing in otherwise sufficient input. Graphs are local to a test, and several
 * tests finish building a graph before they read from it.
 */
#include <cmath>
#include <functional>
#include <optional>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/native_parametric_mesh.hpp"
#include "rvt/research/native_parametric_surface.hpp"
#include "rvt/research/native_saved_mesh_faces.hpp"
#include "rvt/research/tests/face_graph_fixture.hpp"

namespace ps = rvt::research::native_parametric_surface;
namespace pm = rvt::research::native_parametric_mesh;
namespace sm = rvt::research::native_saved_mesh;
namespace fx = face_graph_fixture;
using fx::Fv;
using fx::UV;
using fx::XYZ;

namespace {

constexpr double kPi = std::numbers::pi;

// The low corner comes first and the high one second, each as (u, v). The reader refuses corners
// that are not in rising order, so swapping the arguments turns a valid surface into a failing
// one.
Fv envelope(UV lo, UV hi) { return Fv::object({{"m_corners", fx::list({fx::uv(lo), fx::uv(hi)})}}); }

Fv line_members_value(XYZ origin, XYZ dir, double t0, double t1) {
    return Fv::object({{"m_dirVec", fx::vec(dir)}, {"m_origin", fx::vec(origin)}, {"m_endParams", fx::nums({t0, t1})}});
}

// The result is the object's index in the graph, which callers either read directly or wrap with
// b.ptr to use the line as a profile. The point at t is origin + t * dir, so dir need not have
// unit length and also sets the speed.
std::size_t line(fx::Builder& b, XYZ origin, XYZ dir, double t0, double t1) {
    const auto i = b.add("GLine");
    b.graph.objects[i].value = line_members_value(origin, dir, t0, t1);
    return i;
}

// The axes are fixed to world x and y, so t is an angle in radians from +x in a plane of constant
// z. A range of 0 to π is the half circle on the +y side.
std::size_t arc(fx::Builder& b, XYZ center, double radius, double t0, double t1) {
    return b.add("GArc", {{"m_xVec", fx::vec({1, 0, 0})},
                          {"m_yVec", fx::vec({0, 1, 0})},
                          {"m_radius", Fv::f64(radius)},
                          {"m_center", fx::vec(center)},
                          {"m_endParams", fx::nums({t0, t1})}});
}

// The world frame as a surface basis. It is returned by value because callers append their own
// fields, and the surface reader requires these three vectors to be unit and orthogonal.
fx::Members axes() {
    return {{"m_xVec", fx::vec({1, 0, 0})}, {"m_yVec", fx::vec({0, 1, 0})}, {"m_zVec", fx::vec({0, 0, 1})}};
}

// A surface of revolution of the vertical line x = 1 (a cylinder of radius
// 1 about z) over u in [0, π], v in [0, 2].
std::size_t revolution(fx::Builder& b, bool orient = true) {
    // The line's own range 0 to 2 matches the v side of the envelope below, since v is the
    // parameter on the profile and u the angle of the turn. At u = π/2, v = 1 the surface point is
    // (0, 1, 1).
    const auto profile = line(b, {1, 0, 0}, {0, 0, 1}, 0, 2);
    auto m = axes();
    m.emplace_back("m_pProfileCurve", b.ptr(profile));
    m.emplace_back("m_center", fx::vec({0, 0, 0}));
    m.emplace_back("m_Envelope", envelope({0, 0}, {kPi, 2}));
    // Clearing this flag turns the normal over: at u = 0 it changes from (1, 0, 0) to (-1, 0, 0),
    // while the points stay the same.
    m.emplace_back("m_orientFlag", Fv::boolean(orient));
    return b.add("SurfRev", std::move(m));
}

// The apex is at the origin and v runs upward from it, so lo[1] has to be above zero for the
// surface to be accepted. The half angle must lie strictly between 0 and π/2, with some margin at
// the low end.
std::size_t cone(fx::Builder& b, double half_angle, UV lo, UV hi) {
    auto m = axes();
    m.emplace_back("m_halfAngle", Fv::f64(half_angle));
    m.emplace_back("m_center", fx::vec({0, 0, 0}));
    m.emplace_back("m_Envelope", envelope(lo, hi));
    m.emplace_back("m_orientFlag", Fv::boolean(true));
    return b.add("ConeSurf", std::move(m));
}

// Sums half the length of each triangle's cross product and checks on the way that the winding
// agrees with the mesh normals. For (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1), which
// adds 0.5. One call therefore tests both the covered area and the orientation.
double area_along_normals(const std::vector<XYZ>& points, const std::vector<pm::Triangle>& triangles,
                          const std::vector<XYZ>& normals) {
    double area = 0;
    for (const auto& t : triangles) {
        const auto& a = points[t[0]];
        const auto& b = points[t[1]];
        const auto& c = points[t[2]];
        const XYZ u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const XYZ w{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // Only the normal at the triangle's first vertex is compared. The strict test also rejects
        // a triangle without area and a result that is not a number. It has to be EXPECT, since a
        // fatal assertion cannot be used in a function that returns a value.
        EXPECT_GT(w[0] * normals[t[0]][0] + w[1] * normals[t[0]][1] + w[2] * normals[t[0]][2], 0);
        area += std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) / 2;
    }
    return area;
}

}  // namespace

TEST(ParametricCurves, ReadAndEvaluate) {
    fx::Builder b;
    const auto l = line(b, {1, 0, 0}, {0, 2, 0}, 0, 1);
    const auto c = ps::Curve::read(b.graph, l).value();
    // origin + 1 * dir = (1 + 0, 0 + 2, 0), exact in binary, so equality is tested without a
    // tolerance.
    EXPECT_EQ(c.eval(1), (XYZ{1, 2, 0}));
    // A straight line is drawn exactly by one chord, so the step count stays at 1 however large
    // the second argument is.
    EXPECT_EQ(c.spline_steps(0, 100), 1u);
    // The radius is stored as an unsigned integer here, unlike in the arc helper, to show that
    // integer fields are accepted as numbers and come out as 5.0.
    const auto a = b.add("GArc", {{"m_xVec", fx::vec({1, 0, 0})},
                                  {"m_yVec", fx::vec({0, 1, 0})},
                                  {"m_radius", Fv::u64(5)},
                                  {"m_center", fx::vec({0, 0, 0})},
                                  {"m_endParams", fx::nums({0, kPi})}});
    const auto arc_curve = ps::Curve::read(b.graph, a).value();
    EXPECT_EQ(arc_curve.as<ps::Curve::Arc>()->radius, 5.0);
    // For an arc the speed in the parameter equals the radius, because the parameter is an angle.
    EXPECT_NEAR(arc_curve.speed(0, kPi), 5.0, 1e-12);

    // One spline node: parameter, point and the tangent at that point. The tests list nodes by
    // rising parameter, as the reader demands.
    auto node = [](double t, XYZ p, XYZ d) {
        return Fv::object({{"m_iParametr", Fv::f64(t)}, {"m_iPoint", fx::vec(p)}, {"m_iTangent", fx::vec(d)}});
    };
    // Takes the range as a vector rather than a pair so that its length is up to the caller. The
    // nodes and the range are independent, which allows a range that reaches slightly past the
    // nodes.
    auto spline = [&](std::vector<Fv> nodes, std::vector<double> range) {
        std::vector<Fv> r;
        for (const double x : range) r.push_back(Fv::f64(x));
        return b.add("GHermiteSpline", {{"m_Periodic", Fv::boolean(false)},
                                        {"m_NodeArray", fx::list(std::move(nodes))},
                                        {"m_endParams", fx::list(std::move(r))}});
    };
    // Linear in its parameter: no second differences, one step.
    const auto s = ps::Curve::read(b.graph, spline({node(0, {0, 0, 0}, {1, 0, 0}), node(1, {1, 0, 0}, {1, 0, 0}),
                                                    node(2, {2, 0, 0}, {1, 0, 0})},
                                                   {-5e-10, 2}))
                       .value();
    // The range given above starts at -5e-10, just before the first node at 0, and is still
    // accepted. The table below has a range starting at -0.01, which is refused, so small rounding
    // is forgiven and a real overhang is not.
    EXPECT_EQ(s.spline_steps(0, 2), 1u);
    EXPECT_EQ(s.eval(7), (XYZ{2, 0, 0}));  // clamped to the range end
    EXPECT_NEAR(s.eval(1)[0], 1.0, 1e-15);
    EXPECT_EQ(s.derivative(1), (XYZ{1, 0, 0}));
    // A bent spline needs more steps.
    const auto bent = ps::Curve::read(b.graph, spline({node(0, {0, 0, 0}, {0, 10, 0}), node(1, {1, 0, 0}, {0, -10, 0})},
                                                      {0, 1}))
                          .value();
    // The tangents point up at one end and down at the other, so the curve bows away from its
    // chord and one step would miss the bulge. The next check holds the count to 128 at most.
    EXPECT_GT(bent.spline_steps(0, 1), 1u);
    EXPECT_LE(bent.spline_steps(0, 1), 128u);

    struct Case {
        const char* name;
        std::string class_name;
        fx::Members members;
        std::string error;
    };
    const Fv x = fx::vec({1, 0, 0}), y = fx::vec({0, 1, 0}), o = fx::vec({0, 0, 0}), range = fx::nums({0, 1});
    // The reader checks fields in a fixed order, so a row supplies what comes before the field it
    // spoils and may leave out the rest. "arc center", for example, needs valid axes and a radius,
    // while "arc radius" needs only the axes. Changing the order of checks in the reader can
    // change which message a row gets. The values near a limit matter too: a direction of length
    // 1e-13 is singular, and an axis of length 1.00001 is no longer unit.
    const std::vector<Case> cases{
        {"other class", "GCircle", {}, "unsupported parametric profile curve GCircle"},
        {"direction missing", "GLine", {}, "line direction must be an array"},
        {"direction short", "GLine", {{"m_dirVec", fx::nums({1, 0})}}, "line direction must have three coordinates"},
        {"direction text", "GLine", {{"m_dirVec", fx::list({Fv::str("1"), Fv::f64(0), Fv::f64(0)})}}, "coordinate"},
        {"direction infinite", "GLine", {{"m_dirVec", fx::nums({INFINITY, 0, 0})}}, "line direction has nonfinite coordinate"},
        {"direction tiny", "GLine", {{"m_dirVec", fx::vec({0, 0, 1e-13})}}, "singular line direction"},
        {"range short", "GLine", {{"m_dirVec", x}, {"m_origin", o}, {"m_endParams", fx::nums({0})}},
         "line range must have two values"},
        {"range text", "GLine", {{"m_dirVec", x}, {"m_origin", o}, {"m_endParams", fx::list({Fv::f64(0), Fv::str("")})}},
         "range"},
        {"range empty", "GLine", {{"m_dirVec", x}, {"m_origin", o}, {"m_endParams", fx::nums({1, 1})}},
         "invalid line range"},
        {"range reversed", "GLine", {{"m_dirVec", x}, {"m_origin", o}, {"m_endParams", fx::nums({2, 1})}},
         "invalid line range"},
        {"arc radius", "GArc", {{"m_xVec", x}, {"m_yVec", y}}, "arc radius"},
        {"arc radius zero", "GArc", {{"m_xVec", x}, {"m_yVec", y}, {"m_radius", Fv::f64(0)}}, "invalid arc basis"},
        {"arc axis long", "GArc", {{"m_xVec", fx::vec({1.00001, 0, 0})}, {"m_yVec", y}, {"m_radius", Fv::f64(1)}},
         "invalid arc basis"},
        {"arc center", "GArc", {{"m_xVec", x}, {"m_yVec", y}, {"m_radius", Fv::f64(1)}}, "arc center must be an array"},
        {"ellipse x length", "GEllipse", {{"m_xVec", x}, {"m_yVec", y}}, "ellipse x length"},
        {"ellipse y length", "GEllipse", {{"m_xVec", x}, {"m_yVec", y}, {"m_xLen", Fv::f64(1)}}, "ellipse y length"},
        {"ellipse basis", "GEllipse", {{"m_xVec", x}, {"m_yVec", x}, {"m_xLen", Fv::f64(1)}, {"m_yLen", Fv::f64(1)}},
         "invalid ellipse basis"},
        {"spline periodic missing", "GHermiteSpline", {}, "periodic spline profile is unmeasured"},
        {"spline periodic", "GHermiteSpline", {{"m_Periodic", Fv::boolean(true)}}, "periodic spline profile is unmeasured"},
        {"spline nodes", "GHermiteSpline", {{"m_Periodic", Fv::boolean(false)}}, "spline nodes"},
        {"spline node parameter", "GHermiteSpline",
         {{"m_Periodic", Fv::boolean(false)}, {"m_NodeArray", fx::list({Fv::u64(1)})}}, "spline node parameter"},
        {"spline one node", "GHermiteSpline",
         {{"m_Periodic", Fv::boolean(false)}, {"m_NodeArray", fx::list({node(0, {0, 0, 0}, {1, 0, 0})})}},
         "spline nodes are not in rising order"},
        {"spline repeated node", "GHermiteSpline",
         {{"m_Periodic", Fv::boolean(false)},
          {"m_NodeArray", fx::list({node(0, {0, 0, 0}, {1, 0, 0}), node(0, {0, 0, 0}, {1, 0, 0}),
                                    node(1, {1, 0, 0}, {1, 0, 0})})}},
         "spline nodes are not in rising order"},
        {"spline range outside", "GHermiteSpline",
         {{"m_Periodic", Fv::boolean(false)},
          {"m_NodeArray", fx::list({node(0, {0, 0, 0}, {1, 0, 0}), node(1, {1, 0, 0}, {1, 0, 0})})},
          {"m_endParams", fx::nums({-0.01, 1})}},
         "spline range outside its nodes"},
    };
    // The broken objects pile up in one graph, which does no harm because each read starts from
    // the index just added. The fatal assertion must come before error() is used, as a successful
    // result holds no error to look at.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto i = b.add(k.class_name, k.members);
        const auto r = ps::Curve::read(b.graph, i);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), k.error);
    }
    // An index past the end of the graph is reported as an error like other bad input.
    EXPECT_EQ(ps::Curve::read(b.graph, 9999).error().message(), "profile object");
    (void)range;
}

TEST(ParametricSurfaces, ReadEvaluateAndNormals) {
    fx::Builder b;
    const auto rev = revolution(b);
    const auto rev_flipped = revolution(b, false);
    // The cone spans v from 0.5 to 2, which keeps the face clear of the apex at v = 0. A half
    // angle of π/4 gives the normal components below an equal size.
    const auto c = cone(b, kPi / 4, {0, 0.5}, {kPi, 2});
    const auto s = ps::ParametricSurface::read(b.graph, rev).value();
    EXPECT_NEAR(s.evaluate(kPi / 2, 1).value()[1], 1.0, 1e-15);
    // Together with the next line this brackets the envelope tolerance: 5e-10 past the end of u is
    // accepted and 2e-9 is refused.
    EXPECT_TRUE(s.evaluate(kPi + 5e-10, 1));
    EXPECT_EQ(s.evaluate(kPi + 2e-9, 1).error().message(), "surface coordinates outside envelope");
    const auto n = s.normal(0, 1).value();
    const auto m = ps::ParametricSurface::read(b.graph, rev_flipped).value().normal(0, 1).value();
    EXPECT_EQ(n, (XYZ{1, 0, 0}));
    EXPECT_EQ(m, (XYZ{-1, 0, 0}));
    // A parameter that is not a number must count as outside. Note that normal() words its message
    // differently from evaluate().
    EXPECT_EQ(s.normal(NAN, 1).error().message(), "coordinates outside envelope");
    const auto k = ps::ParametricSurface::read(b.graph, c).value();
    const auto kn = k.normal(0, 1).value();
    // At u = 0 the outward normal of a cone with half angle a is (cos a, 0, -sin a). It leans down
    // because the cone widens upward; for π/4 that is (0.7071, 0, -0.7071).
    EXPECT_NEAR(kn[0], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(kn[2], -std::sqrt(0.5), 1e-12);

    // A profile that leaves the axis in its meridian plane has a pole normal;
    // one that leaves it sideways does not.
    auto pole = [&](XYZ dir) {
        // This builder hides the outer one and ends with the lambda. The returned surface is used
        // after that, so the test relies on it needing nothing more from the graph once it has
        // been read.
        fx::Builder b;
        const auto p = line(b, {0, 0, 0}, dir, 0, 1);
        auto mm = axes();
        mm.emplace_back("m_pProfileCurve", b.ptr(p));
        mm.emplace_back("m_center", fx::vec({0, 0, 0}));
        mm.emplace_back("m_Envelope", envelope({0, 0}, {kPi, 1}));
        mm.emplace_back("m_orientFlag", Fv::boolean(true));
        return ps::ParametricSurface::read(b.graph, b.add("SurfRev", std::move(mm))).value();
    };
    // At v = 0 the profile touches the axis, so turning it does not move the point and the u
    // tangent vanishes. A profile along x sweeps a flat disc, whose normal at the pole is along z.
    // The absolute value leaves the sign open.
    const auto flat = pole({1, 0, 0}).normal(0.3, 0);
    ASSERT_TRUE(flat) << flat.error().message();
    EXPECT_NEAR(std::abs((*flat)[2]), 1.0, 1e-12);
    // A profile along y starts at right angles to the meridian plane of x and z, so the pole rule
    // used for the previous profile does not apply and the normal is refused.
    EXPECT_EQ(pole({0, 1, 0}).normal(0.3, 0).error().message(), "unsupported nonmeridional parametric singularity");

    // A collapsed ruled surface: a point to an arc. The remaining surfaces
    // share one graph, built whole before it is read.
    fx::Builder g;
    {
        // The alias lets the helpers and lambdas in this block keep using the name b while they
        // write to the shared graph g. It hides the b at the top of the test.
        fx::Builder& b = g;
        // Without a first profile the surface starts from m_Point1, so its whole v = 0 side is the
        // point (0, 0, 5). The upper envelope corner is a parameter because a collapsed surface is
        // accepted over the unit square but not over half of it.
        auto ruled = [&](std::optional<std::size_t> first, std::size_t second, UV hi) {
        return b.add("RuledSurf", {{"m_Envelope", envelope({0, 0}, hi)},
                                   {"m_pProfileCurve1", b.ptr(first)},
                                   {"m_Point1", fx::vec({0, 0, 5})},
                                   {"m_pProfileCurve2", b.ptr(second)},
                                   {"m_orientFlag", Fv::boolean(true)}});
    };
    // Rulings run from (0, 0, 5) at v = 0 to a half circle of radius 1 around the origin at v = 1.
    // This is the accepted form of a collapsed surface, against which the refused ones in the
    // table can be compared.
    const auto fan_index = ruled(std::nullopt, arc(b, {0, 0, 0}, 1, 0, kPi), {1, 1});

    // A row holds a function that adds its object and returns the index, instead of the object
    // itself. Rows can then add profiles of their own first, and nothing enters the graph until
    // the loop below calls them.
    struct Case {
        const char* name;
        std::function<std::size_t()> make;
        std::string error;
    };
    // The class name and members are captured by value because the inner lambda is stored in the
    // table and runs after this call has returned. Only the builder is held by reference.
    auto with = [&](std::string cls, fx::Members mm) { return [&b, cls, mm] { return b.add(cls, mm); }; };
    // The angle and the corner are parameters of the outer lambda, so they too must be copied into
    // the inner one, which is called later.
    auto cone_with = [&](double angle, UV lo) { return [&, angle, lo] { return cone(b, angle, lo, {kPi, 2}); }; };
    const Fv env = envelope({0, 0}, {1, 1});
    // The envelope is checked before the class, which is why "envelope" can leave out everything
    // while "Torus" needs a valid envelope to reach its own message. For a revolution the profile
    // comes before the center. Collapsed ruled surfaces are accepted with an arc over the unit
    // square; the rows vary one part at a time: a line instead of the arc, v ending at 0.5, or a
    // point on both sides.
    const std::vector<Case> cases{
        {"envelope", with("SurfRev", {}), "surface envelope"},
        {"envelope corners", with("SurfRev", {{"m_Envelope", Fv::object({{"m_corners", fx::list({})}})}}),
         "surface envelope corners"},
        {"corner", with("SurfRev", {{"m_Envelope", Fv::object({{"m_corners", fx::list({Fv::u64(0), Fv::u64(0)})}})}}),
         "envelope corner"},
        {"corner size",
         with("SurfRev", {{"m_Envelope", Fv::object({{"m_corners", fx::list({fx::nums({0}), fx::nums({1})})}})}}),
         "envelope corner must have two coordinates"},
        {"corner text",
         with("SurfRev",
              {{"m_Envelope", Fv::object({{"m_corners", fx::list({fx::list({Fv::str(""), Fv::f64(0)}), fx::nums({1, 1})})}})}}),
         "envelope coordinate"},
        {"corner infinite",
         with("SurfRev", {{"m_Envelope", Fv::object({{"m_corners", fx::list({fx::nums({0, 0}), fx::nums({INFINITY, 1})})}})}}),
         "nonfinite envelope coordinate"},
        {"not ordered", with("ConeSurf", {{"m_Envelope", envelope({0, 0}, {0, 1})}}), "surface envelope is not ordered"},
        {"other class", with("Torus", {{"m_Envelope", env}}), "unsupported parametric surface Torus"},
        {"null profile", with("SurfRev", {{"m_Envelope", env}, {"m_pProfileCurve", fx::null_pointer()}}),
         "missing surface pointer target"},
        {"basis not unit", with("ConeSurf", {{"m_Envelope", env}, {"m_xVec", fx::vec({2, 0, 0})}, {"m_yVec", fx::vec({0, 1, 0})},
                                            {"m_zVec", fx::vec({0, 0, 1})}}),
         "surface basis is not unit"},
        {"basis skew", with("ConeSurf", {{"m_Envelope", env}, {"m_xVec", fx::vec({1, 0, 0})}, {"m_yVec", fx::vec({1, 0, 0})},
                                        {"m_zVec", fx::vec({0, 0, 1})}}),
         "surface basis is not orthogonal"},
        {"half angle missing", [&] {
             // Leaves out m_halfAngle but starts v at 0.5, so neither the envelope nor the apex
             // rule can hide the missing angle.
             auto mm = axes();
             mm.emplace_back("m_Envelope", envelope({0, 0.5}, {1, 1}));
             return b.add("ConeSurf", mm);
         }, "cone half angle"},
        {"half angle 1e-6", cone_with(1e-6, {0, 0.5}), "invalid cone half angle"},
        {"half angle right", cone_with(kPi / 2, {0, 0.5}), "invalid cone half angle"},
        {"cone at its apex", cone_with(0.5, {0, 0}), "cone face not above its apex"},
        {"orientation", [&] {
             // Complete apart from the orientation flag, which shows that the flag is required and
             // is not given a default value.
             auto mm = axes();
             mm.emplace_back("m_halfAngle", Fv::f64(0.5));
             mm.emplace_back("m_center", fx::vec({0, 0, 0}));
             mm.emplace_back("m_Envelope", envelope({0, 0.5}, {1, 1}));
             return b.add("ConeSurf", mm);
         }, "surface orientation"},
        {"collapsed beside a line", [&] { return ruled(std::nullopt, line(b, {0, 0, 0}, {1, 0, 0}, 0, 1), {1, 1}); },
         "unqualified collapsed ruled profiles"},
        {"collapsed on half a square", [&] { return ruled(std::nullopt, arc(b, {0, 0, 0}, 1, 0, kPi), {1, 0.5}); },
         "unqualified collapsed ruled profiles"},
        {"two points", [&] {
             return b.add("RuledSurf", {{"m_Envelope", env}, {"m_pProfileCurve1", fx::null_pointer()},
                                        {"m_Point1", fx::vec({0, 0, 5})}, {"m_pProfileCurve2", fx::null_pointer()},
                                        {"m_Point2", fx::vec({0, 0, 1})}});
         }, "unqualified collapsed ruled profiles"},
        {"collapsed point missing", [&] {
             // With the first profile null, the point that stands in for it becomes required; its
             // message carries the field name.
             return b.add("RuledSurf", {{"m_Envelope", env}, {"m_pProfileCurve1", fx::null_pointer()}});
         }, "m_Point1 must be an array"},
        {"center", [&] {
             // Has a valid profile, basis and envelope, so the only thing left to complain about
             // before orientation is the missing center.
             auto mm = axes();
             mm.emplace_back("m_pProfileCurve", b.ptr(line(b, {1, 0, 0}, {0, 0, 1}, 0, 1)));
             mm.emplace_back("m_Envelope", env);
             return b.add("SurfRev", mm);
         }, "surface center must be an array"},
    };
    // Each entry pairs a graph index with a pointer into cases. The pointers stay valid because
    // cases is const and never grows. Collecting the indices first keeps building and reading
    // apart, so no read sees a half-built graph.
    std::vector<std::pair<std::size_t, const Case*>> made;
    for (const auto& k : cases) made.emplace_back(k.make(), &k);
    const auto fan = ps::ParametricSurface::read(b.graph, fan_index);
    ASSERT_TRUE(fan) << fan.error().message();
    // Taken at v = 0, on the side that has shrunk to a point. The u tangent is zero there, so a
    // plain cross product of the two tangents would have no direction.
    EXPECT_TRUE(fan->normal(0.5, 0)) << fan->normal(0.5, 0).error().message();
    for (const auto& [i, k] : made) {
        SCOPED_TRACE(k->name);
        const auto r = ps::ParametricSurface::read(b.graph, i);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), k->error);
    }
    EXPECT_EQ(ps::ParametricSurface::read(b.graph, 99999).error().message(), "surface index");
    }
}

namespace {

// A face on the revolution above, trimmed by rings of straight edges.
struct RevFace {
    fx::Builder b;
    std::size_t surface = 0, face = 0;
    // Indices of the loop objects, in the order of the rings given; loops[0] is the outer boundary
    // wherever a test adds holes.
    std::vector<std::size_t> loops;

    // The default ring runs counterclockwise round the whole envelope, which gives the rectangular
    // case. Holes are further rings and run the other way, as in (1, 0.5), (1, 1.5), (2, 1.5), (2,
    // 0.5). An empty list makes a face without loops, to which a test can attach its own.
    explicit RevFace(std::vector<std::vector<UV>> rings = {{{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}}}) {
        surface = revolution(b);
        face = b.face(surface);
        for (const auto& r : rings) loops.push_back(b.polygon_loop(face, r));
    }
    // Follows the links from the loop until they lead back to it or end in null, and returns the
    // edges in walking order. Call it while the links are still intact: a chain that circles
    // without meeting the loop would never end, and an edge whose m_next is missing or empty
    // cannot be followed.
    std::vector<std::size_t> edges(std::size_t loop) const {
        std::vector<std::size_t> out;
        // The link of a loop is a single pointer, while the link of an edge is a list, of which
        // the walk follows the first entry. That is why the two reads differ.
        auto e = b.target(b.graph.objects[loop].value["m_next"]);
        while (e && *e != loop) {
            out.push_back(*e);
            e = b.target(b.graph.objects[*e].value["m_next"].as_list()->front());
        }
        return out;
    }
    // Changes the surface alone. The points of the loops stay as built, so a smaller envelope
    // leaves the trim standing outside it.
    void set_envelope(UV lo, UV hi) { b.replace(surface, "m_Envelope", envelope(lo, hi)); }
};

// The triangle is 0.01 wide in u and 0.1 high in v. Placed 0.02 apart, many of them fit side by
// side without touching.
std::vector<UV> small_triangle(double u) { return {{u, 0.5}, {u + 0.01, 0.5}, {u, 0.6}}; }

}  // namespace

TEST(FaceGrids, RectangularRevolutionFace) {
    RevFace f;
    const auto g = pm::face_grid(f.b.graph, f.face);
    ASSERT_TRUE(g) << g.error().message();
    // When the trim is the whole parameter rectangle, a plain lattice covers the face and no rings
    // are kept for the trimmed mesher. The empty trim_rings checked next goes with this flag.
    EXPECT_TRUE(g->rectangular);
    EXPECT_TRUE(g->trim_rings.empty());
    EXPECT_EQ(g->lo, (UV{0, 0}));
    EXPECT_EQ(g->hi, (UV{kPi, 2}));
    EXPECT_EQ(g->v_values, (std::vector<double>{0, 1, 2}));
    // 37 values make 36 steps over half a turn, or 5 degrees each.
    EXPECT_EQ(g->u_values.size(), 37u);  // the chord angle of radius 1
    // Each of the four edges contributes both of its ends, so every corner appears twice.
    EXPECT_EQ(g->trim_points.size(), 8u);
    const auto m = sm::face_indexed(f.b.graph, sm::PointerIndex(f.b.graph), f.face);
    ASSERT_TRUE(m) << m.error().message();
    // 37 values of u times 3 values of v.
    EXPECT_EQ((*m)->points.size(), 111u);
    // 36 by 2 cells with two triangles each.
    EXPECT_EQ((*m)->triangles.size(), 144u);
    // The true area is π * 2. The chords fall a little short: 36 * 2 * sin(2.5°) * 2 is about
    // 6.28119 against 6.28319, a gap of about 0.00199. That only just passes the 2e-3 limit, so a
    // coarser grid in u would fail here.
    EXPECT_NEAR(area_along_normals((*m)->points, (*m)->triangles, (*m)->normals), 2 * kPi, 2e-3);
    EXPECT_EQ((*m)->trim_uv.size(), 8u);
    // The single normal of the face is the one at its first mesh vertex.
    EXPECT_EQ((*m)->normal, (*m)->normals.front());
}

TEST(FaceGrids, TrimmedFacesWithHolesMeshInsideTheirLoops) {
    RevFace f({{{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}}, {{1, 0.5}, {1, 1.5}, {2, 1.5}, {2, 0.5}}});
    const auto g = pm::face_grid(f.b.graph, f.face);
    ASSERT_TRUE(g) << g.error().message();
    EXPECT_FALSE(g->rectangular);
    // Both rings are needed in the grid, because the mesher has to know the hole as well as the
    // outer boundary.
    ASSERT_EQ(g->trim_rings.size(), 2u);
    const auto m = sm::face_indexed(f.b.graph, sm::PointerIndex(f.b.graph), f.face);
    ASSERT_TRUE(m) << m.error().message();
    // The hole covers 1 in u by 1 in v on a cylinder of radius 1, so it removes an area of 1 from
    // the 2π of the whole face.
    EXPECT_NEAR(area_along_normals((*m)->points, (*m)->triangles, (*m)->normals), 2 * kPi - 1, 2e-3);
    // The same face with flags bit 1 clear turns over.
    f.b.replace(f.face, "m_faceFlags_v9", Fv::u64(0));
    // A second, identical face in a graph of its own, changed before anything reads that graph.
    // The mesh m made from the first graph stays as the reference for the comparison below.
    RevFace r({{{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}}, {{1, 0.5}, {1, 1.5}, {2, 1.5}, {2, 0.5}}});
    r.b.replace(r.face, "m_faceFlags_v9", Fv::u64(0));
    const auto flipped = sm::face_indexed(r.b.graph, sm::PointerIndex(r.b.graph), r.face);
    ASSERT_TRUE(flipped) << flipped.error().message();
    // The area must not change, and because the helper also checks winding against normals, this
    // shows that triangles and normals turned over together.
    EXPECT_NEAR(area_along_normals((*flipped)->points, (*flipped)->triangles, (*flipped)->normals), 2 * kPi - 1, 2e-3);
    // The first normals of the two meshes cancel in x, so the second is the reverse of the first
    // and not merely a different one.
    EXPECT_NEAR((*flipped)->normals[0][0] + (*m)->normals[0][0], 0, 1e-12);
}

TEST(FaceGrids, Failures) {
    using Mutation = std::function<void(RevFace&)>;
    // The mutation changes a face built from rings. The rows that test the shape of the trim
    // itself leave the mutation empty and give their own rings, and the others use the full
    // rectangle.
    struct Case {
        const char* name;
        Mutation mutate;
        std::string error;
        std::vector<std::vector<UV>> rings = {{{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}}};
    };
    // Walks the loop at the time of the call, so it must run before a mutation alters the links.
    // The lambdas in the table hold it by reference, which works because they are all called
    // within this test.
    auto edge0 = [](RevFace& f) { return f.edges(f.loops[0])[0]; };
    const std::vector<Case> cases{
        {"face index", [](RevFace& f) { f.face = 99999; }, "face index"},
        {"not a face", [](RevFace& f) { f.face = f.surface; }, "not Face"},
        {"regions", [](RevFace& f) { f.b.remove(f.face, "m_faceRegions"); }, "face regions need subdivision"},
        {"surface", [](RevFace& f) { f.b.replace(f.face, "m_pSurf", fx::null_pointer()); }, "face surface"},
        {"loop", [](RevFace& f) { f.b.replace(f.face, "m_pFirstLoop", fx::null_pointer()); }, "face loop"},
        {"loop cycle", [](RevFace& f) { f.b.replace(f.loops[0], "m_nextLoop", f.b.ptr(f.loops[0])); }, "trim loop cycle"},
        {"65 loops", [](RevFace& f) {
             // 64 small triangles besides the outer ring make 65 loops, one more than the number
             // the row expects to pass. They stand at u = 0.02 to 1.28, apart from each other, so
             // only their count is at issue.
             for (int i = 0; i < 64; ++i) f.b.polygon_loop(f.face, small_triangle(0.02 * (i + 1)));
         }, "too many trim loops"},
        {"loop class", [](RevFace& f) { f.b.graph.objects[f.loops[0]].class_name = "Loop"; }, "unsupported trim loop"},
        {"open", [](RevFace& f) { f.b.remove(f.loops[0], "m_open"); }, "open trim loop"},
        {"owner", [](RevFace& f) { f.b.replace(f.loops[0], "m_pFace", f.b.ptr(f.surface)); }, "loop owner mismatch"},
        {"empty", [](RevFace& f) { f.b.replace(f.loops[0], "m_next", fx::null_pointer()); }, "empty trim"},
        {"loop of itself", [](RevFace& f) { f.b.replace(f.loops[0], "m_next", f.b.ptr(f.loops[0])); },
         "too few parametric edges"},
        {"one edge", [&](RevFace& f) {
             // The first edge now links straight back to the loop. The walk closes properly, but
             // after one edge.
             f.b.replace(edge0(f), "m_next", fx::list({f.b.ptr(f.loops[0]), fx::null_pointer()}));
         }, "too few parametric edges"},
        {"edge cycle", [&](RevFace& f) {
             // The edges are listed first, since after the change the last edge points at the
             // first and the walk never meets the loop again. The reader has to notice the
             // repeated edge instead of going round forever.
             const auto e = f.edges(f.loops[0]);
             f.b.replace(e[3], "m_next", fx::list({f.b.ptr(e[0]), fx::null_pointer()}));
         }, "trim edge cycle"},
        {"non-edge", [&](RevFace& f) { f.b.graph.objects[edge0(f)].class_name = "Curve"; }, "nonedge trim member"},
        {"face pair", [&](RevFace& f) { f.b.remove(edge0(f), "m_pFace"); }, "edge face pair"},
        {"face pair length", [&](RevFace& f) { f.b.replace(edge0(f), "m_pFace", fx::list({f.b.ptr(f.face)})); },
         "edge face pair length"},
        {"both sides", [&](RevFace& f) { f.b.replace(edge0(f), "m_pFace", fx::list({f.b.ptr(f.face), f.b.ptr(f.face)})); },
         "ambiguous face side"},
        {"no side", [&](RevFace& f) {
             // Each edge names a face on either side. With neither naming this face the edge
             // belongs elsewhere, and with both naming it, as in the row above, the side cannot be
             // chosen.
             f.b.replace(edge0(f), "m_pFace", fx::list({fx::null_pointer(), fx::null_pointer()}));
         }, "edge does not belong to face"},
        {"endpoints", [&](RevFace& f) { f.b.remove(edge0(f), "m_firstAndLastEdgePnts"); }, "edge endpoints"},
        {"endpoint count", [&](RevFace& f) { f.b.replace(edge0(f), "m_firstAndLastEdgePnts", fx::list({})); },
         "edge endpoint count"},
        {"interior", [&](RevFace& f) { f.b.remove(edge0(f), "m_interiorEdgePnts"); }, "edge interior points"},
        {"uv", [&](RevFace& f) {
             // Both end samples carry a UV with a single number, so the count is right and only
             // the dimension is wrong.
             const Fv bad = Fv::object({{"uv", fx::list({fx::nums({1})})}});
             f.b.replace(edge0(f), "m_firstAndLastEdgePnts", fx::list({bad, bad}));
         }, "UV dimension"},
        {"null next", [&](RevFace& f) { f.b.replace(edge0(f), "m_next", fx::list({})); }, "null trim next"},
        {"outside the envelope", [](RevFace& f) { f.set_envelope({0, 0}, {kPi - 2e-7, 2}); },
         "trim outside surface envelope"},
        {"disconnected", [](RevFace& f) {
             // The last edge should run from (0, 2) to (0, 0) but stops at v = 1e-6. On this
             // cylinder that leaves a gap of 1e-6 in model space before the first edge, which is
             // too much to count as joined.
             f.b.replace(f.edges(f.loops[0])[3], "m_firstAndLastEdgePnts",
                         fx::list({fx::Builder::sample({0, 2}, 0, {}), fx::Builder::sample({0, 1e-6}, 0, {})}));
         }, "disconnected parametric trim in model coordinates"},
        {"no v extent", [](RevFace&) {}, "degenerate parametric domain", {{{0, 1}, {kPi, 1}}}},
        {"two points", [](RevFace&) {}, "a trim loop needs three points", {{{0, 0}, {kPi, 2}}}},
        {"axis budget", [](RevFace& f) {
             // The profile lies 1e12 from the axis. Steps in u are chosen by how far chords stray
             // from the curve, so a radius this large asks for far more of them than one axis may
             // have.
             const auto far = line(f.b, {1e12, 0, 0}, {0, 0, 1}, 0, 2);
             f.b.replace(f.surface, "m_pProfileCurve", f.b.ptr(far));
         }, "parametric axis budget exceeded"},
    };
    // Every row gets a newly built face, so no mutation carries over to the next. The mutation
    // comes before the first read of the graph.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RevFace f(c.rings);
        c.mutate(f);
        const auto g = pm::face_grid(f.b.graph, f.face);
        ASSERT_FALSE(g) << "gridded";
        EXPECT_EQ(g.error().message(), c.error);
    }
    // 5e-8 outside the envelope is moved onto it.
    RevFace near;
    // The row "outside the envelope" uses 2e-7 and fails, so the two together place the tolerance
    // between 5e-8 and 2e-7.
    near.set_envelope({0, 0}, {kPi - 5e-8, 2});
    EXPECT_TRUE(pm::face_grid(near.b.graph, near.face));
}

TEST(FaceGrids, SeamAndCollapsedTrims) {
    // On a full turn the ends of a loop meet in model space but not in the
    // parameters.
    RevFace seam(std::vector<std::vector<UV>>{});
    // Over a full turn u = 0 and u = 2π give the same model point but remain different parameters.
    seam.set_envelope({0, 0}, {2 * kPi, 2});
    // Two edges go from (0, 0) through (π, 1) to (2π, 0). Start and end are both (1, 0, 0) in the
    // model, so the test for connected edges passes, yet the ends lie 2π apart in u and the ring
    // encloses nothing in the parameter plane.
    seam.b.loop(seam.face, {{{{0, 0}, {kPi, 1}}, {}, {}}, {{{kPi, 1}, {2 * kPi, 0}}, {}, {}}});
    const auto open = pm::face_grid(seam.b.graph, seam.face);
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().message(), "a trim loop does not close in the surface's parameters");

    fx::Builder b;
    const auto rim = arc(b, {0, 0, 0}, 1, 0, kPi);
    const auto fan = b.add("RuledSurf", {{"m_Envelope", envelope({0, 0}, {1, 1})},
                                         {"m_pProfileCurve1", fx::null_pointer()},
                                         {"m_Point1", fx::vec({0, 0, 1})},
                                         {"m_pProfileCurve2", b.ptr(rim)},
                                         {"m_orientFlag", Fv::boolean(true)}});
    const auto whole = b.face(fan);
    const auto whole_loop = b.polygon_loop(whole, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Its edges join it to a neighbouring face, as in a closed solid.
    const auto neighbour = b.face(b.plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    // The same walk as RevFace::edges. It replaces m_pFace while walking, which leaves the chain
    // alone because the step uses only m_next.
    for (auto e = b.target(b.graph.objects[whole_loop].value["m_next"]); e && *e != whole_loop;
         e = b.target(b.graph.objects[*e].value["m_next"].as_list()->front()))
        b.replace(*e, "m_pFace", fx::list({b.ptr(whole), b.ptr(neighbour)}));
    // A second face on the same collapsed surface, cut by the diagonal from (0, 0) to (1, 1). It
    // shows that the surface is accepted only with its full rectangle as trim, not with a part of
    // it.
    const auto part = b.face(fan);
    b.polygon_loop(part, {{0, 0}, {1, 1}, {0, 1}});
    const auto g = pm::face_grid(b.graph, whole);
    ASSERT_TRUE(g) << g.error().message();
    EXPECT_TRUE(g->rectangular);
    // One step in v is enough, since the rulings from the point to the rim are straight.
    EXPECT_EQ(g->v_values, (std::vector<double>{0, 1}));
    const auto m = sm::face_indexed(b.graph, sm::PointerIndex(b.graph), whole);
    ASSERT_TRUE(m) << m.error().message();
    // Along v = 0 all lattice points fall on the apex, so one triangle of each cell shrinks to
    // nothing. Such triangles may be dropped, but the others must remain.
    EXPECT_FALSE((*m)->triangles.empty());
    const auto cut = pm::face_grid(b.graph, part);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message(), "unqualified collapsed ruled trim");
}

TEST(FaceGrids, EdgesSharedWithPlanes) {
    // A triangle on a cylinder: of its slanted edges only the one next to a
    // plane counts; the edge along v = 0 is isoparametric and never does.
    // A ruled surface between two straight profiles is flat itself: its
    // edges are not tested. The graph is built whole before it is read.
    fx::Builder b;
    // The base p0 to p1 lies along v = 0 and the two sides slant to p2 at half the turn, so the
    // loop has one edge of constant v and two that are neither constant in u nor in v.
    const UV p0{0, 0}, p1{kPi, 0}, p2{kPi / 2, 2};
    const auto face = b.face(revolution(b));
    const auto flat = b.face(b.plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    const auto curved = b.face(revolution(b));
    // Each entry gives the end points, the face on the other side and the interior points. The
    // edges come back in the same order, so edges[1] is the slanted one beside the plane and
    // edges[2] the slanted one beside the other cylinder.
    const auto edges = b.loop(face, {{{p0, p1}, flat, {}}, {{p1, p2}, flat, {}}, {{p2, p0}, curved, {}}}).second;
    const auto first = line(b, {0, 0, 0}, {1, 0, 0}, 0, 1);
    const auto second = line(b, {0, 1, 0}, {1, 0, 0}, 0, 1);
    const auto ruled = b.face(b.add("RuledSurf", {{"m_Envelope", envelope({0, 0}, {1, 1})},
                                                  {"m_pProfileCurve1", b.ptr(first)},
                                                  {"m_pProfileCurve2", b.ptr(second)},
                                                  {"m_orientFlag", Fv::boolean(true)}}));
    // All three edges lie beside the plane and two of them slant. On a curved surface those two
    // would count, so an empty result below can only come from the surface being flat.
    b.loop(ruled, {{{{0, 0}, {1, 0}}, flat, {}}, {{{1, 0}, {0.5, 1}}, flat, {}}, {{{0.5, 1}, {0, 0}}, flat, {}}});

    const auto g = pm::face_grid(b.graph, face);
    ASSERT_TRUE(g) << g.error().message();
    EXPECT_EQ(g->plane_edges, (std::set<std::size_t>{edges[1]}));
    // The segment keeps the direction of the loop, from p1 to p2.
    EXPECT_EQ(g->plane_edge_segments, (std::vector<std::pair<UV, UV>>{{p1, p2}}));
    const auto r = pm::face_grid(b.graph, ruled);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(r->plane_edges.empty());
}

TEST(TrimHelpers, PointsRectanglesStepsAndReach) {
    // Signed and unsigned integers are both accepted as coordinates and converted to floating
    // point.
    EXPECT_EQ(pm::uv_point(fx::list({Fv::u64(1), Fv::i64(2)})).value(), (UV{1, 2}));
    for (const auto& [value, error] : std::vector<std::pair<Fv, std::string>>{
             {Fv::f64(1), "UV array"},
             {fx::nums({1.5}), "UV dimension"},
             {fx::list({Fv::f64(1.5), Fv::str("x")}), "UV number"},
             {fx::nums({1.5, NAN}), "nonfinite UV"}})
        EXPECT_EQ(pm::uv_point(value).error().message(), error);

    fx::Builder b;
    const auto s = ps::ParametricSurface::read(b.graph, revolution(b)).value();
    const UV lo{0, 0}, hi{kPi, 2};
    using Edges = std::vector<std::vector<UV>>;
    // Sides may come in pieces, in any order and direction.
    EXPECT_TRUE(pm::trim_is_rectangle(s, Edges{{{0, 2}, {0, 0}}, {{kPi, 0}, {1, 0}}, {{0, 0}, {1, 0}}, {{kPi, 0}, {kPi, 2}},
                                               {{kPi, 2}, {0, 2}}},
                                      lo, hi)
                    .value());
    // The edge climbs 1e-6 in v across the whole width, so it is not on a side of the rectangle.
    // That is an ordinary "no", even though the perimeter is also incomplete; the errors below are
    // for edges that do lie on the sides but do not cover them exactly once.
    EXPECT_FALSE(pm::trim_is_rectangle(s, Edges{{{0, 0}, {kPi, 1e-6}}}, lo, hi).value());
    struct Case {
        Edges edges;
        std::string error;
    };
    // The pieces on a side must meet end to end. The first row overlaps by 1e-6 at u = 1, the
    // second stops 1e-6 short of the corner, the third has nothing at u = π and the fourth nothing
    // at v = 0. That last side is an arc of length π here, not a point, so it may not be left out.
    const std::vector<Case> cases{
        {{{{0, 0}, {1 + 1e-6, 0}}, {{1, 0}, {kPi, 0}}, {{kPi, 0}, {kPi, 2}}, {{kPi, 2}, {0, 2}}, {{0, 2}, {0, 0}}},
         "overlapping or incomplete trim perimeter"},
        {{{{0, 0}, {kPi - 1e-6, 0}}, {{kPi, 0}, {kPi, 2}}, {{kPi, 2}, {0, 2}}, {{0, 2}, {0, 0}}},
         "incomplete trim perimeter"},
        {{{{0, 0}, {kPi, 0}}, {{kPi, 2}, {0, 2}}, {{0, 2}, {0, 0}}}, "missing rectangular trim side"},
        {{{{kPi, 0}, {kPi, 2}}, {{kPi, 2}, {0, 2}}, {{0, 2}, {0, 0}}}, "missing noncollapsed trim side"},
    };
    for (const auto& c : cases) EXPECT_EQ(pm::trim_is_rectangle(s, c.edges, lo, hi).error().message(), c.error);

    // u rises, falls and rises again: both turning points; a straight pass
    // adds nothing.
    EXPECT_EQ(pm::trim_steps({{{0, 0}, {2, 1}, {1, 2}, {3, 3}, {3, 4}}}), (std::vector<double>{0, 1, 2, 3, 4}));
    // The result lists the v of each point where u does not simply pass on. At (1, 0.5) u keeps
    // rising from 0 to 2, so 0.5 is left out although v turns there. The other four give 0, 0, 1,
    // 1, with repeats kept.
    EXPECT_EQ(pm::trim_steps({{{0, 0}, {1, 0.5}, {2, 0}, {2, 1}, {0, 1}}}), (std::vector<double>{0, 0, 1, 1}));
    const auto ring_line = ps::Curve::read(b.graph, line(b, {3, 4, 0}, {0, 0, 1}, 0, 1)).value();
    // The line stands at x = 3, y = 4, so its distance from the z axis is 5 all along its length.
    EXPECT_DOUBLE_EQ(pm::profile_reach(ring_line, 0, 1, 0), 5.0);
}

TEST(TrimHelpers, RuledComponents) {
    fx::Builder b;
    const auto l1 = line(b, {0, 0, 0}, {1, 0, 0}, 0, 1);
    const auto l2 = line(b, {0, 1, 0}, {1, 0, 0}, 0, 1);
    const auto ruled = b.add("RuledSurf", {{"m_Envelope", envelope({0, 0}, {1, 1})},
                                           {"m_pProfileCurve1", b.ptr(l1)},
                                           {"m_pProfileCurve2", b.ptr(l2)},
                                           {"m_orientFlag", Fv::boolean(true)}});
    const auto plane = b.plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const auto a = b.face(ruled), c = b.face(ruled), p = b.face(plane), lone = b.face(ruled);
    // Adds an edge with nothing but its faces, as the component search needs only to know which
    // faces meet.
    auto edge = [&](std::vector<Fv> faces) { b.add("Edge", {{"m_pFace", fx::list(std::move(faces))}}); };
    // Faces a and p have no edge in common; they are joined through c. Finding p from a therefore
    // takes a walk over several edges and not only a look at direct neighbours.
    edge({b.ptr(a), b.ptr(c)});
    edge({b.ptr(c), b.ptr(p)});
    edge({b.ptr(p), fx::null_pointer()});  // a seam of the plane's face only
    const auto part = pm::ruled_surface_component(b.graph, a).value();
    EXPECT_EQ(part.faces, (std::set<std::size_t>{a, c, p}));
    EXPECT_TRUE(part.touches_irregular);
    // No edge names this face, so it is a component by itself, even though it lies on the same
    // surface object as a and c. Faces are joined by edges, not by sharing a surface.
    const auto alone = pm::ruled_surface_component(b.graph, lone).value();
    EXPECT_EQ(alone.faces, (std::set<std::size_t>{lone}));
    EXPECT_FALSE(alone.touches_irregular);

    // The malformed edge gets a graph of its own, since it is meant to make the search fail and
    // would disturb the checks above.
    fx::Builder g;
    const auto gl1 = line(g, {0, 0, 0}, {1, 0, 0}, 0, 1);
    const auto gl2 = line(g, {0, 1, 0}, {1, 0, 0}, 0, 1);
    const auto gs = g.add("RuledSurf", {{"m_Envelope", envelope({0, 0}, {1, 1})},
                                        {"m_pProfileCurve1", g.ptr(gl1)},
                                        {"m_pProfileCurve2", g.ptr(gl2)},
                                        {"m_orientFlag", Fv::boolean(true)}});
    const auto gf = g.face(gs);
    // The list holds one entry instead of two. A missing neighbour is written as a null second
    // entry, as in the edge above, so a short list is an error.
    g.add("Edge", {{"m_pFace", fx::list({g.ptr(gf)})}});
    EXPECT_EQ(pm::ruled_surface_component(g.graph, gf).error().message(),
              "malformed ruled-surface edge is connected to face " + std::to_string(gf));
}

TEST(ParametricTessellation, LatticeAndFailures) {
    fx::Builder b;
    const auto s = ps::ParametricSurface::read(b.graph, revolution(b)).value();
    const auto m = pm::tessellate_uv(s, {0, 1, 2}, {0, 1}, {0, 0}, {2, 1}, true).value();
    EXPECT_EQ(m.points.size(), 6u);
    // Points are numbered with u running fastest, so the point at u index i and v index j is 3 * j
    // + i. The first cell has corners 0, 1, 4 and 3 and is split along the diagonal from 0 to 4.
    EXPECT_EQ(m.triangles, (std::vector<pm::Triangle>{{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}}));
    // With the last argument false the second and third corner of each triangle change places and
    // the normals are negated, so winding and normals still agree.
    const auto back = pm::tessellate_uv(s, {0, 1, 2}, {0, 1}, {0, 0}, {2, 1}, false).value();
    EXPECT_EQ(back.triangles[0], (pm::Triangle{0, 4, 1}));
    EXPECT_EQ(back.normals[0][0], -m.normals[0][0]);

    // 2001 by 1001 knots would make 2,003,001 vertices, enough to go over the budget.
    std::vector<double> wide(2001), tall(1001);
    // Multiplying before dividing makes the last knot exactly 3, and likewise exactly 2 in the
    // next loop. The knots then end on the trim rectangle given in the table, and only the vertex
    // budget can fail.
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = 3.0 * static_cast<double>(i) / 2000;
    for (std::size_t i = 0; i < tall.size(); ++i) tall[i] = 2.0 * static_cast<double>(i) / 1000;
    struct UvCase {
        std::vector<double> us, vs;
        UV lo, hi;
        std::string error;
    };
    // Each row spoils one argument: a single knot, a repeated knot, a knot that is not a number, a
    // rectangle without width, a rectangle that ends at u = 4 beyond π, and a knot at 2 outside a
    // rectangle that ends at 1.
    const std::vector<UvCase> uv_cases{
        {{0}, {0, 1}, {0, 0}, {1, 1}, "invalid parametric mesh budget"},
        {{0, 0}, {0, 1}, {0, 0}, {1, 1}, "knots must be finite and strictly increasing"},
        {{0, 1}, {0, NAN}, {0, 0}, {1, 1}, "knots must be finite and strictly increasing"},
        {{0, 1}, {0, 1}, {1, 0}, {1, 1}, "invalid trim rectangle"},
        {{0, 1}, {0, 1}, {0, 0}, {4, 1}, "trim outside surface envelope"},
        {{0, 2}, {0, 1}, {0, 0}, {1, 1}, "knots outside trim rectangle"},
        {wide, tall, {0, 0}, {3, 2}, "parametric mesh vertex budget exceeded"},
    };
    for (const auto& c : uv_cases) EXPECT_EQ(pm::tessellate_uv(s, c.us, c.vs, c.lo, c.hi, true).error().message(), c.error);

    using Rings = std::vector<std::vector<UV>>;
    const std::vector<double> knots{0, 1, 2};
    struct TrimCase {
        const char* name;
        Rings rings;
        std::vector<double> us;
        std::string error;
    };
    // In the bow tie the edges cross at (1, 0.5), right on a knot, so no strip between knots has a
    // crossing in its interior. The areas give it away: the ring's signed area is 0, while its two
    // halves cover 1 together. Ring points must also sit on the u knots, which is why 1.5 is
    // refused between 1 and 2.
    const std::vector<TrimCase> trim_cases{
        {"no rings", {}, knots, "a trim loop needs three points"},
        {"short ring", {{{0, 0}, {1, 1}}}, knots, "a trim loop needs three points"},
        {"few knots", {{{0, 0}, {1, 0}, {1, 1}}}, {0}, "knots must be finite and strictly increasing"},
        {"nonfinite", {{{0, 0}, {1, NAN}, {1, 1}}}, knots, "nonfinite trim point"},
        {"off the knots", {{{0, 0}, {1.5, 0}, {1.5, 1}}}, knots, "a trim point's u is not on the grid's knots"},
        {"bow tie", {{{0, 0}, {2, 1}, {2, 0}, {0, 1}}}, knots, "the trim loops cross each other or themselves"},
        {"overlapping rings", {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 0.5}, {2, 0.5}, {2, 1.5}, {0, 1.5}}}, knots,
         "the trim loops cross each other or themselves"},
    };
    for (const auto& c : trim_cases) {
        SCOPED_TRACE(c.name);
        const auto r = pm::tessellate_trimmed(s, c.rings, c.us, {0, 1, 2}, {}, true);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
    // 20001 knots give 20000 strips. Together with a ring of 1002 points this drives up the work
    // of matching edges to strips, while each input alone is well formed.
    std::vector<double> many(20001);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = 3.0 * static_cast<double>(i) / 20000;
    Rings ring{{}};
    // Takes every twentieth knot, so the ring points are knots exactly; i = 1000 reaches
    // many[20000], which is 3. The point added after the loop gives the ring its height.
    for (int i = 0; i <= 1000; ++i) ring[0].push_back({many[i * 20], 0});
    ring[0].push_back({3, 1});
    EXPECT_EQ(pm::tessellate_trimmed(s, ring, many, {0, 1}, {}, true).error().message(), "trim strip budget exceeded");

    // A hole ring is subtracted.
    const auto holed = pm::tessellate_trimmed(s, {{{0, 0}, {3, 0}, {3, 2}, {0, 2}}, {{1, 0.5}, {1, 1.5}, {2, 1.5}, {2, 0.5}}},
                                              {0, 1, 2, 3}, {0, 0.5, 1, 1.5, 2}, {}, true);
    ASSERT_TRUE(holed) << holed.error().message();
    // Chords of one radian across the unit cylinder.
    EXPECT_NEAR(area_along_normals(holed->points, holed->triangles, holed->normals), 5 * 2 * std::sin(0.5), 1e-9);
}

TEST(ParametricTessellation, TrimsOnKnotsCloserThanTheTolerance) {
    fx::Builder b;
    const auto s = ps::ParametricSurface::read(b.graph, revolution(b)).value();
    struct Case {
        const char* name;
        std::vector<std::vector<UV>> rings;
        std::vector<double> us;
        std::string error;
    };
    // In the first row the edges are 1.2e-9, 0.9e-9 and 0.3e-9 wide in u, around the size at which
    // the mesher takes two values of u as equal. In the second row the crossing at u = 0.5 lies
    // between the knots 0 and 1, so it is met inside the strip and has a message of its own,
    // unlike the bow tie whose crossing falls on a knot.
    const std::vector<Case> cases{
        // The closing edges are upright within the tolerance, so the first
        // strip is spanned by one edge only.
        {"one edge spans a strip", {{{0, 0}, {1.2e-9, 1}, {0.3e-9, 2}}}, {0, 1.5e-9, 1},
         "a trim loop is open or crosses itself"},
        // Both edges span the one strip and cross at its middle.
        {"edges cross in a strip", {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}, {0, 1}, "trim segments cross inside a strip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = pm::tessellate_trimmed(s, c.rings, c.us, {0, 1, 2}, {}, true);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
}

TEST(ParametricTessellation, WorkCaps) {
    fx::Builder b;
    const auto s = ps::ParametricSurface::read(b.graph, revolution(b)).value();
    const std::vector<std::vector<UV>> rings{{{0, 0}, {3, 0}, {3, 2}, {0, 2}}};
    const std::vector<double> us{0, 1, 2, 3}, vs{0, 1, 2};
    // The same input succeeds with the default caps, so the failures below come from the caps
    // alone.
    ASSERT_TRUE(pm::tessellate_trimmed(s, rings, us, vs, {}, true));
    struct Case {
        const char* name;
        pm::TrimCaps caps;
        std::string error;
    };
    // The rectangle has 3 by 2 cells, hence 12 triangles and 4 * 3 = 12 vertices. A cap of 11 is
    // one too few in both rows. Caps not named in a row keep their defaults.
    const std::vector<Case> cases{
        {"strips", {.strip_work = 5}, "trim strip budget exceeded"},
        {"cuts", {.cut_work = 8}, "trim cut budget exceeded"},
        {"triangles", {.triangles = 11}, "trim triangle count overflow"},
        {"vertices", {.vertices = 11}, "parametric mesh vertex budget exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = pm::tessellate_trimmed(s, rings, us, vs, {}, true, c.caps);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
}

TEST(ParametricTessellation, FlatAndSingularSurfaces) {
    // Ruled surfaces between two straight profiles over the unit square.
    fx::Builder b;
    auto ruled = [&](XYZ o1, XYZ d1, XYZ o2, XYZ d2) {
        const auto first = line(b, o1, d1, 0, 1);
        const auto second = line(b, o2, d2, 0, 1);
        return b.add("RuledSurf", {{"m_Envelope", envelope({0, 0}, {1, 1})},
                                   {"m_pProfileCurve1", b.ptr(first)},
                                   {"m_pProfileCurve2", b.ptr(second)},
                                   {"m_orientFlag", Fv::boolean(true)}});
    };
    // Both profiles are the same line, so the rulings have no length, the v tangent is zero and
    // there is no normal.
    const auto same = ruled({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0});
    // The two tangents are finite, but their cross product is about 1e400, beyond the range of a
    // double. This must be told apart from a normal that is zero.
    const auto huge = ruled({0, 0, 0}, {1e200, 0, 0}, {0, 1e200, 0}, {1e200, 0, 0});
    // Nearly parallel rulings: every normal is sound, yet the cells of 0.1
    // are flat triangles with long sides.
    const auto sheared = ruled({0, 0, 0}, {1, 0, 0}, {1, 1e-11, 0}, {1, 0, 0});
    const auto rev = revolution(b);
    auto read = [&](std::size_t i) { return ps::ParametricSurface::read(b.graph, i).value(); };

    EXPECT_EQ(read(same).normal(0.5, 0.5).error().message(), "surface normal is singular");
    EXPECT_EQ(read(huge).normal(0.5, 0.5).error().message(), "nonfinite surface normal");
    // The point at (u, v) is (u + v, 1e-11 * v, 0), so the cross product of the tangents is 1e-11
    // along z: tiny, but still enough to give a direction.
    EXPECT_TRUE(read(sheared).normal(0.5, 0.5));

    const std::vector<double> tenth{0, 0.1};
    // The first triangle has corners (0, 0, 0), (0.1, 0, 0) and (0.2, 1e-12, 0). They are clearly
    // apart, yet the cross product is only 1e-13. It is an error and not a triangle to drop,
    // because dropping it would leave out a piece of the face that has real length.
    EXPECT_EQ(pm::tessellate_uv(read(sheared), tenth, tenth, {0, 0}, {0.1, 0.1}, true).error().message(),
              "noncollapsed degenerate parametric triangle");
    // The same cell as a ring, to show that the trimmed mesher judges its triangles like the
    // lattice one.
    const std::vector<std::vector<UV>> cell{{{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0.1}}};
    EXPECT_EQ(pm::tessellate_trimmed(read(sheared), cell, tenth, tenth, {}, true).error().message(),
              "noncollapsed degenerate parametric triangle");
    // Cells far below the size of a kept triangle leave nothing.
    const std::vector<double> speck{0, 1e-7};
    // The sides are about 1e-7 long, so both triangles are dropped as too small. A mesh left
    // without triangles is reported as an error and not returned empty.
    EXPECT_EQ(pm::tessellate_uv(read(rev), speck, speck, {0, 0}, {1e-7, 1e-7}, true).error().message(),
              "parametric surface produced no triangles");
    const std::vector<std::vector<UV>> tiny{{{0, 0}, {1e-7, 0}, {1e-7, 1e-7}, {0, 1e-7}}};
    EXPECT_EQ(pm::tessellate_trimmed(read(rev), tiny, speck, speck, {}, true).error().message(),
              "parametric surface produced no triangles");
    // The singular normal stops the lattice before any triangle is judged.
    EXPECT_EQ(pm::tessellate_uv(read(same), {0, 1}, {0, 1}, {0, 0}, {1, 1}, true).error().message(),
              "surface normal is singular");
}

TEST(ParametricTessellation, TrimmedAreaThatIsNotANumberFails) {
    // Both areas overflow to infinity: their difference is not a number,
    // which never passes the check.
    fx::Builder b;
    const auto s = ps::ParametricSurface::read(b.graph, revolution(b)).value();
    const std::vector<double> knots{0, 1e300};
    // The ring reaches far beyond the surface's envelope, but the message is about areas, so the
    // area check comes before the surface is evaluated. Each side is 1e300, and their product
    // cannot be held in a double.
    const auto r = pm::tessellate_trimmed(s, {{{0, 0}, {1e300, 0}, {1e300, 1e300}, {0, 1e300}}}, knots, knots, {}, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "the trim loops cross each other or themselves");
}

TEST(ParametricTessellation, TriangleTestsAndClipping) {
    EXPECT_EQ(pm::keep_triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), pm::TriangleTest::keep);
    // Corners that coincide mark a triangle that has collapsed, as at a pole, and it may be left
    // out quietly. The next line shows that corners 1e-13 apart count as the same point.
    EXPECT_EQ(pm::keep_triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), pm::TriangleTest::drop);
    EXPECT_EQ(pm::keep_triangle({0, 0, 0}, {1, 0, 0}, {1, 0, 1e-13}), pm::TriangleTest::drop);
    // Three separate points on one line have long sides but no area. The tessellators turn this
    // result into an error instead of dropping the triangle.
    EXPECT_EQ(pm::keep_triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), pm::TriangleTest::degenerate);
    // A coordinate that is not a number must not pass for a collapsed triangle, or bad geometry
    // would vanish from the mesh without a message.
    EXPECT_EQ(pm::keep_triangle({0, 0, 0}, {NAN, 0, 0}, {2, 0, 0}), pm::TriangleTest::degenerate);
    const std::vector<UV> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // With true the part at or above v = 0.5 is kept. New points are put in where the edges cross
    // the level, at (1, 0.5) and (0, 0.5), and the order round the polygon is preserved, so the
    // winding does not change.
    EXPECT_EQ(pm::clip_v(square, true, 0.5), (std::vector<UV>{{1, 0.5}, {1, 1}, {0, 1}, {0, 0.5}}));
    EXPECT_EQ(pm::clip_v(square, false, 0.5), (std::vector<UV>{{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}}));
    // A polygon may already have been clipped away entirely, so empty input has to give empty
    // output.
    EXPECT_TRUE(pm::clip_v({}, true, 0).empty());
}
