// The geometry kernel: ring primitives, sections with bridged holes,
// profile rings, solid meshes with their volumes, plan outlines and the
// split envelope slabs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "rvt/budget.hpp"
#include "rvt/ifc/body_geometry.hpp"

namespace bg = rvt::ifc::body_geometry;
using bg::Mesh;
using bg::Point2;
using bg::Point3;
using bg::Ring;
using rvt::ifc::entities::CurveSegment;
using rvt::ifc::entities::Extrusion;
using rvt::ifc::entities::ProfileDef;
using rvt::ifc::entities::SolidShape;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counter-clockwise from the lower left corner when x0 < x1 and y0 < y1. Tests that compare whole
// rings rely on this start and direction.
Ring square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Volume by the divergence theorem; positive for a closed outward mesh.
double volume(const Mesh& m) {
    // Each triangle adds six times the signed volume of its tetrahedron with the origin, hence the
    // division at the end. A doubled mesh sums to zero because opposite triangles cancel, so the
    // revolved meshes below are checked by triangle count.
    double v = 0.0;
    for (const auto& t : m.triangles) {
        const Point3 a = m.points[t[0]], b = m.points[t[1]], c = m.points[t[2]];
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

// The areas are signed, so a triangle wound clockwise lowers the sum instead of hiding in it.
double triangles_area(const Ring& points, const std::vector<bg::Triangle>& triangles) {
    double a = 0.0;
    for (const auto& t : triangles) a += bg::signed_area({points[t[0]], points[t[1]], points[t[2]]});
    return a;
}

// The depth is passed on unchecked, which lets a test build a solid that yields no mesh by giving
// -1.
SolidShape extruded(double x, double y, double depth) { return SolidShape{SolidShape::Extruded{Extrusion::rectangle(x, y, depth)}}; }

}  // namespace

TEST(BodyGeometryPrimitives, AreasAndCleaning) {
    // The area of an empty ring is negative zero. Comparing with 0.0 would not show that, as the
    // two are equal; only the sign bit does.
    EXPECT_TRUE(std::signbit(bg::signed_area({})));
    EXPECT_EQ(bg::signed_area({{2, 3}}), 0.0);
    EXPECT_EQ(bg::signed_area(square(0, 0, 1, 1)), 1.0);
    EXPECT_EQ(bg::signed_area({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), -1.0);

    // kept is the number of points left after cleaning, or empty when the ring must be rejected
    // altogether.
    const struct {
        Ring ring;
        std::optional<std::size_t> kept;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 4},                      // closing point repeated
        {{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, 4},                      // consecutive duplicate
        {{{0, 0}, {1e-10, 0}, {0, 1e-10}}, std::nullopt},                   // all within 1e-9
        {{{0, 0}, {1, 0}, {1, 1}, {kNaN, 0.5}, {0, 1}}, std::nullopt},      // NaN anywhere
        {{{0, 0}, {1, 1}, {2, 2}}, std::nullopt},                           // collinear
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = bg::clean(c.ring);
        ASSERT_EQ(r.has_value(), c.kept.has_value());
        if (r) {
            EXPECT_EQ(r->size(), *c.kept);
        }
    }
}

TEST(BodyGeometryPrimitives, CrossingCoverAndHull) {
    // The edges (0, 0)-(1, 1) and (1, 0)-(0, 1) cross at (0.5, 0.5).
    EXPECT_TRUE(bg::crosses_itself({{0, 0}, {1, 1}, {1, 0}, {0, 1}}));
    // Touching itself at one vertex is no crossing.
    EXPECT_FALSE(bg::crosses_itself({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}));
    EXPECT_FALSE(bg::crosses_itself(square(0, 0, 1, 1)));

    const Ring sq = square(0, 0, 1, 1);
    // The two halves add up to the square's area of 1. In the next check index 9 lies beyond the
    // four points, and the answer must be false instead of a read past the end.
    EXPECT_TRUE(bg::covers_plan(sq, {{0, 1, 2}, {0, 2, 3}}, sq, {}));
    EXPECT_FALSE(bg::covers_plan(sq, {{0, 1, 2}, {0, 2, 9}}, sq, {}));
    EXPECT_FALSE(bg::covers_plan(sq, {{0, 1, 2}}, {{0, 0}, {1, 1}, {2, 2}}, {}));

    const Ring hull = bg::convex_hull({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}});
    // Four corners and the first one repeated to close the ring; the inner point (0.5, 0.5) is
    // gone.
    ASSERT_EQ(hull.size(), 5u);
    EXPECT_EQ(hull[0], (Point2{0, 0}));
    EXPECT_EQ(hull[1], (Point2{1, 0}));
    EXPECT_EQ(hull[2], (Point2{1, 1}));
    EXPECT_EQ(hull[3], (Point2{0, 1}));
    EXPECT_EQ(hull[4], (Point2{0, 0}));
    // Two points enclose nothing, so they come back sorted by x and without a closing point.
    EXPECT_EQ(bg::convex_hull({{3, 1}, {1, 2}}), (Ring{{1, 2}, {3, 1}}));
    EXPECT_TRUE(bg::convex_hull({{kNaN, kNaN}}).empty());
    // NaN coordinates sort by total order and never reach the hull.
    EXPECT_EQ(bg::convex_hull({{kNaN, 0}, {0, 0}, {2, 0}, {0, 2}}).size(), 4u);
}

TEST(BodyGeometryPrimitives, ClippingByLineAndBand) {
    // Square straddling x = 0.5: two inside corners and two crossings.
    const Ring sq = square(0, 0, 1, 1);
    // The line's three numbers are a, b and c, and the side where a*x + b*y + c is not negative is
    // kept: -x + 0.5 >= 0 leaves x up to 0.5.
    EXPECT_EQ(bg::clip_convex(sq, {-1, 0, 0.5}, true), (Ring{{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}));
    // A corner within 1e-9 of the line stays and adds no crossing.
    const Ring near = {{-5e-10, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(bg::clip_convex(near, {1, 0, 0}, true).size(), 3u);
    EXPECT_TRUE(bg::clip_convex({}, {1, 0, 0}, true).empty());
    // A comb gains a point per crossing, more than any fixed n + 2.
    Ring comb{{0, 0}, {9, 0}, {9, 3}};
    for (int k = 8; k >= 0; --k) comb.push_back({double(k), k % 2 ? 1.0 : 3.0});
    const Ring clipped = bg::clip_convex(comb, {0, 1, -2}, false);
    // The comb has 12 points, six on each side of y = 2, and its outline crosses that line ten
    // times. Either side therefore has 6 + 10 = 16 points, more than 12 + 2.
    EXPECT_GT(clipped.size(), comb.size() + 2);
    // Two rings sharing an edge get the same crossing whichever way they walk it.
    const Ring a = {{0, 0}, {3, 1}, {0, 2}}, b = {{3, 1}, {0, 0}, {3, -1}};
    const bg::Line cut{1, 0, -1.3};
    const Ring ca = bg::clip_convex(a, cut, false), cb = bg::clip_convex(b, cut, false);
    ASSERT_GE(ca.size(), 2u);
    ASSERT_GE(cb.size(), 2u);
    // std::find compares with ==, so no tolerance covers up a difference in the last bit between
    // the two walks.
    EXPECT_TRUE(std::find(cb.begin(), cb.end(), ca[1]) != cb.end());

    // The band runs along the given direction, here 1 <= x <= 3, and cuts the 4 by 2 rectangle on
    // both sides.
    const Ring band = bg::clip_ring_to_band(square(0, 0, 4, 2), {1, 0}, 1, 3);
    EXPECT_EQ(band, (Ring{{1, 0}, {3, 0}, {3, 2}, {1, 2}}));
    EXPECT_TRUE(bg::clip_ring_to_band(square(0, 0, 1, 1), {1, 0}, 5, 6).empty());
}

TEST(BodyGeometryPrimitives, EarClipping) {
    // A lone clockwise triangle succeeds with an empty list, whereas the clockwise square below
    // fails outright. Callers must therefore tell "no triangles" from "no result" and pass
    // counter-clockwise rings.
    EXPECT_EQ(bg::ear_clip({{0, 0}, {0, 1}, {1, 0}})->size(), 0u);  // clockwise triangle dropped
    EXPECT_FALSE(bg::ear_clip({{0, 0}, {0, 1}, {1, 1}, {1, 0}}).has_value());
    EXPECT_EQ(bg::ear_clip({{0, 0}, {1, 1}})->size(), 0u);
    Ring hexagon;
    for (int k = 0; k < 6; ++k) hexagon.push_back({std::cos(k * std::numbers::pi / 3), std::sin(k * std::numbers::pi / 3)});
    const auto t = bg::ear_clip(hexagon);
    ASSERT_TRUE(t);
    // A ring of n points gives n - 2 triangles, here 6 - 2. The first ear is cut at vertex 0 and
    // written as previous, own and next index, which fixes the clipping order.
    ASSERT_EQ(t->size(), 4u);
    EXPECT_EQ((*t)[0], (bg::Triangle{5, 0, 1}));
}

TEST(BodyGeometryMesh, AppendAndTwoSided) {
    Mesh a{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    a.append(Mesh{{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}}});
    EXPECT_EQ(a.points.size(), 6u);
    // The appended indices are shifted by the three points already present, so 0, 1, 2 become 3,
    // 4, 5.
    EXPECT_EQ(a.triangles[1], (bg::Triangle{3, 4, 5}));
    // What would not fit the indices is dropped, never wrapped.
    Mesh small{{{0, 0, 0}}, {}};
    // One point plus two would make three, over the limit of 2, so the addition is dropped as a
    // whole and not in part.
    bg::append_within(small, Mesh{{{1, 1, 1}, {2, 2, 2}}, {{0, 1, 0}}}, 2);
    EXPECT_EQ(small.points.size(), 1u);
    EXPECT_TRUE(small.triangles.empty());
    Mesh big{{{0, 0, 0}}, {}};
    // The point fits, 1 + 1 being within 4, but shifting 0xFFFFFFFF by one would wrap to 0 and
    // name a wrong point, so just the triangle is dropped.
    bg::append_within(big, Mesh{{{1, 1, 1}}, {{0, 0, 0xFFFFFFFFu}}}, 4);
    EXPECT_EQ(big.points.size(), 2u);
    EXPECT_TRUE(big.triangles.empty());

    const Mesh two = Mesh{{}, {{0, 1, 2}}}.two_sided();
    EXPECT_EQ(two.triangles, (std::vector<bg::Triangle>{{0, 1, 2}, {0, 2, 1}}));
}

TEST(BodyGeometrySections, BridgedHoleAndFallbacks) {
    const auto s = bg::build_section(square(0, 0, 4, 4), {square(1, 1, 3, 3)}, true);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->rings.size(), 2u);
    EXPECT_LT(bg::signed_area(s->rings[1]), 0);
    // The outline walks to (4, 0), crosses to the hole at (3, 1), goes round it clockwise and
    // returns over the same bridge. That makes 4 + 4 points plus 2 repeated ones, 10 in all, and
    // so 10 - 2 = 8 triangles covering 16 - 4 = 12.
    EXPECT_EQ(s->points, (Ring{{0, 0}, {4, 0}, {3, 1}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {4, 0}, {4, 4}, {0, 4}}));
    EXPECT_EQ(s->triangles.size(), 8u);
    EXPECT_DOUBLE_EQ(triangles_area(s->points, s->triangles), 12.0);

    // A symmetric bow-tie has no area and does not clean; this one does.
    const Ring bow = {{0, 0}, {2, 2}, {2, 0}, {0, 1}};
    // The last argument asks for strict handling: a ring that crosses itself then gives no
    // section. Without it the section falls back to the ring's bounding box, here 0 to 2 both
    // ways.
    EXPECT_FALSE(bg::build_section(bow, {}, true));
    const auto lenient = bg::build_section(bow, {}, false);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->points, square(0, 0, 2, 2));
    EXPECT_EQ(lenient->triangles, (std::vector<bg::Triangle>{{0, 1, 2}, {0, 2, 3}}));

    // 2,000 outer points and a hole of 47 bridge to 2,049: over the limit.
    Ring circle;
    for (int k = 0; k < 2000; ++k) circle.push_back({10 * std::cos(k * 2 * std::numbers::pi / 2000), 10 * std::sin(k * 2 * std::numbers::pi / 2000)});
    Ring hole;
    for (int k = 0; k < 47; ++k) hole.push_back({std::cos(k * 2 * std::numbers::pi / 47), std::sin(k * 2 * std::numbers::pi / 47)});
    EXPECT_FALSE(bg::build_section(circle, {hole}, true));
    const auto boxed = bg::build_section(circle, {hole}, false);
    ASSERT_TRUE(boxed);
    // The four points are the corners of the bounding box; the hole is not carried into the
    // fallback.
    EXPECT_EQ(boxed->points.size(), 4u);

    // A hole that does not clean is dropped in both modes; a clockwise outer
    // ring is reversed first.
    const Ring cw = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    const auto dropped = bg::build_section(cw, {{{1, 1}, {1, 1}, {1, 1}}}, true);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->rings.size(), 1u);
    // The ring is reversed as a whole, so its former last point (2, 0) now comes first.
    EXPECT_EQ(dropped->rings[0].front(), (Point2{2, 0}));
}

TEST(BodyGeometrySections, ProfileRings) {
    const auto circle = bg::profile_rings(ProfileDef{ProfileDef::Circle{1.0}});
    ASSERT_TRUE(circle);
    ASSERT_EQ(circle->outer.size(), 24u);
    // The radius is 1 / cos(pi / 24): the 24-sided polygon lies around the unit circle, its edges
    // touching it at their midpoints.
    EXPECT_EQ(circle->outer[0], (Point2{1.0086289605801528, 0}));
    for (const auto& p : circle->outer) EXPECT_NEAR(std::hypot(p.x, p.y), 1.0086289605801528, 1e-15);

    // A hollow profile loses its hole when the walls meet: a 1.0 wide rectangle with 0.5 walls
    // leaves 1 - 2 * 0.5 = 0, while a width of 2.0 leaves 1. The outer ring is still returned in
    // that case.
    const struct {
        ProfileDef profile;
        std::optional<std::size_t> outer;
        std::size_t holes;
        // Zero means the hole's radius is not checked. For the tube it is 1.0 - 0.25 = 0.75
        // exactly: the hole's points lie on the circle itself, without the enlargement of the
        // outer ring.
        double hole_radius;
    } cases[] = {
        {{ProfileDef::CircleHollow{1.0, 1.0}}, 24, 0, 0},
        {{ProfileDef::CircleHollow{1.0, 0.25}}, 24, 1, 0.75},
        {{ProfileDef::RectangleHollow{1.0, 3.0, 0.5}}, 4, 0, 0},
        {{ProfileDef::RectangleHollow{2.0, 3.0, 0.5}}, 4, 1, 0},
        {{ProfileDef::IShape{2, 4, 0.2, 0.3}}, 12, 0, 0},
        {{ProfileDef::TShape{2, 1, 0.2, 0.3}}, 8, 0, 0},
        {{ProfileDef::LShape{2, 1, 0.2}}, 6, 0, 0},
        {{ProfileDef::UShape{2, 1, 0.2, 0.3}}, 8, 0, 0},
        {{ProfileDef::Rectangle{1.0, 0.0}}, std::nullopt, 0, 0},
        {{ProfileDef::Rectangle{kNaN, 1.0}}, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = bg::profile_rings(c.profile);
        ASSERT_EQ(r.has_value(), c.outer.has_value());
        if (!r) continue;
        EXPECT_EQ(r->outer.size(), *c.outer);
        ASSERT_EQ(r->holes.size(), c.holes);
        if (c.hole_radius > 0) {
            for (const auto& p : r->holes[0]) EXPECT_NEAR(std::hypot(p.x, p.y), c.hole_radius, 1e-15);
        }
    }

    const std::vector<Point2> pts = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // Each arc names its start, a point it passes through and its end. The two half circles give
    // 12 points each, and the point where the ring closes is not repeated.
    const auto full = bg::indexed_poly_curve_ring(pts, {CurveSegment::arc(0, 1, 2), CurveSegment::arc(2, 3, 0)});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), 24u);
    // A single line encloses no area. The next two cases fail on an index outside the four points
    // and on an empty segment list.
    EXPECT_FALSE(bg::indexed_poly_curve_ring(pts, {CurveSegment::line(0, 1)}));
    EXPECT_FALSE(bg::indexed_poly_curve_ring(pts, {CurveSegment::line(9, 1)}));
    EXPECT_FALSE(bg::indexed_poly_curve_ring(pts, {}));
}

TEST(BodyGeometrySolids, ExtrusionsRevolutionsAndSets) {
    const auto box = bg::extrusion_mesh(Extrusion::rectangle(2, 1, 3));
    ASSERT_TRUE(box);
    // Corners are not shared between faces: 8 corners times 3 faces.
    EXPECT_EQ(box->points.size(), 24u);
    EXPECT_EQ(box->triangles.size(), 12u);
    EXPECT_NEAR(volume(*box), 6.0, 1e-12);
    for (const double depth : {0.0, -1.0, kNaN}) EXPECT_FALSE(bg::extrusion_mesh(Extrusion::rectangle(2, 1, depth)));
    EXPECT_FALSE(bg::extrusion_mesh(Extrusion::rectangle(2, 0, 1)));

    const ProfileDef rect{ProfileDef::Rectangle{1, 1}};
    const Point3 off{5, 0, 0}, up{0, 1, 0};
    const auto quarter = bg::revolved_mesh(rect, off, up, std::numbers::pi / 2);
    ASSERT_TRUE(quarter);
    // 6 steps, 4 edges, 2 triangles each, plus 2 caps of 2; all doubled.
    EXPECT_EQ(quarter->triangles.size(), 2u * (6 * 4 * 2 + 2 * 2));
    const auto full = bg::revolved_mesh(rect, off, up, 2 * std::numbers::pi);
    ASSERT_TRUE(full);
    // A full turn takes 24 steps and has no end caps, which gives 384 triangles after doubling.
    EXPECT_EQ(full->triangles.size(), 2u * 24 * 4 * 2);
    // 7.0 rad is more than a full turn of about 6.283 and gives the same count as one.
    EXPECT_EQ(bg::revolved_mesh(rect, off, up, 7.0)->triangles.size(), full->triangles.size());
    EXPECT_FALSE(bg::revolved_mesh(rect, off, up, 0.0));
    // An axis this short has no usable direction.
    EXPECT_FALSE(bg::revolved_mesh(rect, off, {1e-13, 0, 0}, 1.0));

    using B = SolidShape::BooleanResult;
    const SolidShape broken = extruded(1, 1, -1);
    const SolidShape uni{B{rvt::ifc::entities::IfcBooleanOp::Union, extruded(2, 1, 3), broken}};
    // The operand that yields no mesh is skipped, and the 24 points of the other box remain.
    EXPECT_EQ(bg::solid_mesh(uni)->points.size(), 24u);
    const SolidShape diff{B{rvt::ifc::entities::IfcBooleanOp::Difference, extruded(2, 1, 3), extruded(1, 1, 1)}};
    // The mesh of a difference is its first operand whole, with volume 6; cutting out the unit box
    // would give 5.
    EXPECT_NEAR(volume(*bg::solid_mesh(diff)), 6.0, 1e-12);

    // Index 7 lies beyond the three points, so that triangle is dropped. The one left comes out in
    // both windings.
    const SolidShape faces{SolidShape::TriangulatedMesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 7}}}};
    EXPECT_EQ(bg::solid_mesh(faces)->triangles, (std::vector<bg::Triangle>{{0, 1, 2}, {0, 2, 1}}));

    // The last two path points coincide. That leg has no length and must add nothing, so the 1 by
    // 1 profile over 4 gives a volume of 4.
    const SolidShape sweep{SolidShape::SweptPath{{0, 0, 1}, rect, {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}}}};
    const auto leg = bg::solid_mesh(sweep);
    ASSERT_TRUE(leg);
    EXPECT_NEAR(volume(*leg), 4.0, 1e-12);

    const SolidShape list{SolidShape::Compound{{broken, extruded(2, 1, 3)}}};
    // A list skips a member that yields no mesh, while an empty list yields no result at all.
    EXPECT_NEAR(volume(*bg::solid_mesh(list)), 6.0, 1e-12);
    EXPECT_FALSE(bg::solid_mesh(SolidShape{SolidShape::Compound{}}));

    const SolidShape placed{SolidShape::PlacedExtrusion{{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, 2.0, rect}};
    const auto p = bg::solid_mesh(placed);
    ASSERT_TRUE(p);
    EXPECT_NEAR(volume(*p), 2.0, 1e-12);
}

TEST(BodyGeometrySolids, BetweenSurfacesAndOutlines) {
    const auto slope = bg::between_surfaces_mesh(
        square(0, 0, 2, 1), [](Point2) { return 0.0; }, [](Point2 p) { return 1.0 + p.x; });
    ASSERT_TRUE(slope);
    // The height rises from 1 to 3 over the length, on average 2, over an area of 2. In the next
    // check the surfaces meet at x = 0, and zero thickness there refuses the whole mesh.
    EXPECT_NEAR(volume(*slope), 4.0, 1e-12);
    EXPECT_FALSE(bg::between_surfaces_mesh(
        square(0, 0, 2, 1), [](Point2) { return 0.0; }, [](Point2 p) { return p.x; }));

    const bg::PlanPlacement turned{10, 20, 0, 0, 1};
    const auto outline = bg::plan_outline(Extrusion{ProfileDef{ProfileDef::Polygon{square(0, 0, 1, 1)}}, 0, 0, 1}, turned);
    ASSERT_TRUE(outline);
    // The placement turns by a quarter and then moves by (10, 20): corner (1, 0) becomes (0, 1)
    // and then (10, 21).
    EXPECT_EQ(outline->outer[1], (Point2{10, 21}));

    const Ring ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const Extrusion l_shape{ProfileDef{ProfileDef::Polygon{ell}}, 0, 0, 1};
    const SolidShape in_list{SolidShape::Compound{{SolidShape{SolidShape::Extruded{l_shape}}}}};
    EXPECT_EQ(bg::plan_outline(in_list, {})->outer.size(), 6u);
    // Alone the same solid is outlined by its hull, closed explicitly.
    EXPECT_EQ(bg::plan_outline(SolidShape{SolidShape::Extruded{l_shape}}, {})->outer.size(), 6u);
    // The point count cannot tell the two outlines apart: the L has 6 corners, and its hull has 5
    // plus the closing point. Equal first and last points show that this one is the hull.
    EXPECT_EQ(bg::plan_outline(SolidShape{SolidShape::Extruded{l_shape}}, {})->outer.front(),
              bg::plan_outline(SolidShape{SolidShape::Extruded{l_shape}}, {})->outer.back());
}

TEST(BodyGeometryEnvelope, SplitSlabs) {
    const auto cube = bg::envelope_slab_mesh_split(square(0, 0, 1, 1), {}, {{0, 0, 3}}, {{0, 0, 0, 0}}, {{}}, std::nullopt);
    ASSERT_TRUE(cube);
    // The caps give 4 triangles with 3 points of their own each, and the four walls 4 points each.
    EXPECT_EQ(cube->points.size(), 12u + 16u);
    EXPECT_EQ(cube->triangles.size(), 4u + 8u);
    EXPECT_NEAR(volume(*cube), 3.0, 1e-12);

    // A ridge at x = 1: the pieces split there and so do the two walls
    // crossing it.
    const auto ridge = bg::envelope_slab_mesh_split(square(0, 0, 2, 2), {}, {{1, 0, 1}, {-1, 0, 3}},
                                                    {{0, 0, 0, kNaN}, {0, 0, 0, kNaN}}, {{}, {}}, std::nullopt);
    ASSERT_TRUE(ridge);
    // The tops 1 + x and 3 - x meet at height 2, and the lower one holds on each side. The mean
    // height is 1.5 over an area of 4.
    EXPECT_NEAR(volume(*ridge), 6.0, 1e-12);
    std::size_t wall_quads = 0;
    for (std::size_t i = 0; i < ridge->triangles.size(); ++i) {
        const auto& t = ridge->triangles[i];
        const Point3 a = ridge->points[t[0]], b = ridge->points[t[1]], c = ridge->points[t[2]];
        const double nz = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Vertical triangles have a normal without a z part. Two of the walls are split at the
        // ridge and two are not, giving 2 * 2 + 2 = 6 quads of two triangles each.
        if (std::abs(nz) < 1e-12) ++wall_quads;
    }
    EXPECT_EQ(wall_quads, 2u * 6);

    const std::vector<bg::TopPlane> many(33, bg::TopPlane{0, 0, 1});
    const std::vector<bg::BottomPlane> bottoms(33, bg::BottomPlane{0, 0, 0, 0});
    // No plane is at fault here, as each top at 1 lies over a bottom at 0; it is their number that
    // is refused.
    EXPECT_FALSE(bg::envelope_slab_mesh_split(square(0, 0, 1, 1), {}, many, bottoms, std::vector<bg::Region>(33), std::nullopt));
    EXPECT_FALSE(bg::envelope_slab_mesh_split(square(0, 0, 1, 1), {}, {{0, 0, 1}, {0, 0, 2}}, {{0, 0, 0, 0}}, {{}, {}}, std::nullopt));
    // Outside every top region.
    EXPECT_FALSE(bg::envelope_slab_mesh_split(square(0, 0, 1, 1), {}, {{0, 0, 1}}, {{0, 0, 0, 0}}, {{{-1, 0, 0.5}}}, std::nullopt));
    // Bottom above the top by 1 fails; by 5e-10 passes.
    EXPECT_FALSE(bg::envelope_slab_mesh_split(square(0, 0, 1, 1), {}, {{0, 0, 1}}, {{0, 0, 2, kNaN}}, {{}}, std::nullopt));
    EXPECT_TRUE(bg::envelope_slab_mesh_split(square(0, 0, 1, 1), {}, {{0, 0, 1}}, {{0, 0, 1 + 5e-10, kNaN}}, {{}}, std::nullopt));
    // An outline that crosses itself is refused, with no fallback to a bounding box.
    EXPECT_FALSE(bg::envelope_slab_mesh_split({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, {}, {{0, 0, 1}}, {{0, 0, 0, 0}}, {{}}, std::nullopt));
    // Separate bottom regions decide which bottom planes apply.
    EXPECT_FALSE(bg::envelope_slab_mesh_split(square(0, 0, 1, 1), {}, {{0, 0, 1}}, {{0, 0, 0, 0}}, {{}},
                                              std::vector<bg::Region>{{{-1, 0, 0.5}}}));
}
