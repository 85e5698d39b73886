/*
 * Checks geometry computed from entity records: bounding boxes, dimension measurements and the
 * pattern origin of hatches. The box tables pair an entity with its expected corners, and one loop
 * per table hands them to expect_box. Several dimension checks change one field between calls,
 * which shows that measurement() follows the current fields. The hatch checks follow the origin
 * through two places that must agree, the base points of the pattern lines and a point kept in the
 * ACAD extended data.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk {
namespace {

// A NaN coordinate fails here, because no comparison with NaN holds. Equal huge values such as the
// largest double pass, their difference being 0.
void expect_box(const BoundingBox3D& got, Vector3 lo, Vector3 hi, const char* what, double tol = 1e-9) {
    EXPECT_NEAR(got.min.x, lo.x, tol) << what;
    EXPECT_NEAR(got.min.y, lo.y, tol) << what;
    EXPECT_NEAR(got.min.z, lo.z, tol) << what;
    EXPECT_NEAR(got.max.x, hi.x, tol) << what;
    EXPECT_NEAR(got.max.y, hi.y, tol) << what;
    EXPECT_NEAR(got.max.z, hi.z, tol) << what;
}

TEST(BoundingBox, KindTable) {
    // Only the NaN coordinate is left out, not its whole point: x comes from the other end alone,
    // while y still runs from 0 to 1.
    Line nan_line = Line::between({NAN, 0, 0}, {5, 1, 0});
    Arc quarter = Arc::make();
    Arc almost_full = Arc::make();
    almost_full.end_angle = kTwoPi - 1e-13;
    // With the end below the start the arc runs on through 0, from 270 to 90 degrees, so y spans
    // -1 to 1 and x never drops below 0.
    Arc wrapped = Arc::make();
    wrapped.start_angle = 3 * kHalfPi;
    wrapped.end_angle = kHalfPi;
    Arc thick = Arc::make();
    thick.thickness = 2;
    // The normal's length must not stretch the thickness: the expected z is 2, not 2 * 5 = 10.
    thick.normal = {0, 0, 5};
    thick.end_angle = kTwoPi;
    // Start angles a turn and two turns away from the quarter's, and the
    // quarter about the x axis between arcs about z.
    Arc turn_on = Arc::make();
    turn_on.start_angle = kTwoPi;
    turn_on.end_angle = kTwoPi + kHalfPi;
    Arc turns_back = Arc::make();
    turns_back.start_angle = -2 * kTwoPi;
    turns_back.end_angle = kHalfPi - 2 * kTwoPi;
    // The in-plane axes for this normal are y and z, so the quarter fills 0 to 1 in both, with x
    // at 0.
    Arc about_x = Arc::make();
    about_x.normal = {1, 0, 0};
    Circle thick_circle = Circle::make();
    thick_circle.thickness = 2;
    thick_circle.normal = {0, 0, 5};
    // Width is estimated per character: 2 * 0.6 * 2.5 = 3 for the Latin text and 2 * 1.0 * 2.5 = 5
    // for the ideographs, whose six bytes count as two characters. An empty text keeps its height.
    Text two = Text::make();
    two.value = "AB";
    two.height = 2.5;
    Text cjk = Text::make();
    cjk.value = "\xE4\xB8\x80\xE4\xBA\x8C";  // two CJK ideographs
    cjk.height = 2.5;
    Text empty = Text::make();
    empty.height = 2.5;
    Tolerance tol = Tolerance::make();
    tol.text_height = 1;
    tol.text = "a^Jbc";
    Spline fit = Spline::make();
    fit.fit_points = {{0, 0, 0}, {1, 2, 0}, {3, 1, 0}};
    Hatch hatch = Hatch::make();
    hatch.elevation = 3;
    BoundaryPath path;
    // The arc passes no extreme of its circle between 0.3 and 0.4, so its ends give the box:
    // cosine falls there and sine rises. The elevation supplies z.
    path.edges.push_back(CircularArcEdge{{1, 1}, 2, 0.3, 0.4, true});
    hatch.boundary_paths.push_back(path);
    // The wires hold no points. The region then yields an inverted box, min at the largest double
    // and max at its negative, while the solid yields zeros.
    Region region = Region::make();
    region.wires.resize(2);
    Solid3D solid = Solid3D::make();
    solid.wires.resize(2);
    Viewport vp = Viewport::make();
    vp.center = {10, 10, 5};
    vp.width = 4;
    vp.height = 2;
    Ellipse ellipse = Ellipse::make();
    ellipse.major_axis = {3, 0, 0};
    ExtendedEntity camera;
    const MText mtext = MText::with_value("a note", {1, 2, 3});
    Ole2Frame ole = Ole2Frame::make();
    ole.upper_left = {0, 10, 0};
    ole.lower_right = {20, 0, 0};
    // The box is the insertion point alone; bounding_box() is given nothing from which to look up
    // the block.
    Insert insert = Insert::make("BIG", {4, 5, 6});
    // Endless lines are cut at a distance of 1e10. Doubles there are about 2e-6 apart, so the 1e-9
    // tolerance demands the exact value.
    Ray ray = Ray::make({}, {1, 0, 0});
    XLine xline = XLine::make({}, {1, 0, 0});
    MultiLeader ml = MultiLeader::make();
    ml.context.content_base_point = {1, 1, 0};

    struct Case {
        const char* what;
        EntityType entity;
        Vector3 lo, hi;
    };
    const double big = std::numeric_limits<double>::max();
    const Case cases[] = {
        {"line with NaN", nan_line, {5, 0, 0}, {5, 1, 0}},
        {"quarter arc", quarter, {0, 0, 0}, {1, 1, 0}},
        {"almost full arc", almost_full, {-1, -1, 0}, {1, 1, 0}},
        {"wrapped arc", wrapped, {0, -1, 0}, {1, 1, 0}},
        {"thick arc", thick, {-1, -1, 0}, {1, 1, 2}},
        {"arc a turn on", turn_on, {0, 0, 0}, {1, 1, 0}},
        {"arc about x", about_x, {0, 0, 0}, {0, 1, 1}},
        {"arc two turns back", turns_back, {0, 0, 0}, {1, 1, 0}},
        {"thick circle", thick_circle, {-1, -1, 0}, {1, 1, 2}},
        {"ray", ray, {0, 0, 0}, {1e10, 0, 0}},
        {"xline", xline, {-1e10, 0, 0}, {1e10, 0, 0}},
        {"latin text", two, {0, 0, 0}, {3, 2.5, 0}},
        {"cjk text", cjk, {0, 0, 0}, {5, 2.5, 0}},
        {"empty text", empty, {0, 0, 0}, {0, 2.5, 0}},
        {"tolerance", tol, {-0.3, -1, 0}, {3, 1, 0}},
        {"spline fit points", fit, {0, 0, 0}, {3, 2, 0}},
        {"empty spline", Spline::make(), {0, 0, 0}, {0, 0, 0}},
        {"hatch arc", hatch, {1 + 2 * std::cos(0.4), 1 + 2 * std::sin(0.3), 3}, {1 + 2 * std::cos(0.3), 1 + 2 * std::sin(0.4), 3}},
        {"region without points", region, {big, big, big}, {-big, -big, -big}},
        {"solid without points", solid, {0, 0, 0}, {0, 0, 0}},
        {"insert", insert, {4, 5, 6}, {4, 5, 6}},
        {"viewport", vp, {8, 9, 0}, {12, 11, 0}},
        {"ellipse", ellipse, {-3, -1.5, 0}, {3, 1.5, 0}},
        {"camera", camera, {0, 0, 0}, {0, 0, 0}},
        {"mtext", mtext, {1, 2, 3}, {11, 4, 3}},
        {"ole frame", ole, {0, 0, 0}, {20, 10, 0}},
        {"multileader without lines", ml, {1, 1, 0}, {1, 1, 0}},
        {"block end", BlockEnd::make(), {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) expect_box(c.entity.bounding_box(), c.lo, c.hi, c.what);
}

// An ellipse, and an arc of a hatch's boundary, by the part of its curve
// that it draws: its ends and the extremes of the whole curve it passes.
TEST(BoundingBox, ArcsCountThePartTheyDraw) {
    auto ellipse = [](Vector3 major, double ratio, double start, double end, Vector3 normal = {0, 0, 1}) {
        Ellipse e = Ellipse::make();
        e.major_axis = major;
        e.minor_axis_ratio = ratio;
        e.start_parameter = start;
        e.end_parameter = end;
        e.normal = normal;
        return e;
    };
    auto hatch = [](BoundaryEdge edge) {
        Hatch h = Hatch::make();
        h.elevation = 2;
        BoundaryPath path;
        path.edges.push_back(std::move(edge));
        h.boundary_paths.push_back(std::move(path));
        return h;
    };
    // A tenth of a degree of a sink's outline, far from the rest of it.
    const double from = 1.5, to = 1.5 + M_PI / 1800;
    // Both angles lie just below pi/2, where cosine falls and sine rises, so each corner mixes the
    // two ends: the low x comes from the end, the low y from the start.
    const Vector3 lo_tenth{10 * std::cos(to), 5 * std::sin(from), 0}, hi_tenth{10 * std::cos(from), 5 * std::sin(to), 0};
    // A whole ellipse turned in its plane: along each axis as far as its
    // two axes reach together.
    const double turned_x = std::hypot(3, 0.8), turned_y = std::hypot(4, 0.6);
    struct Case {
        const char* what;
        EntityType entity;
        Vector3 lo, hi;
    };
    // Equal parameters, a full turn between them and a NaN parameter all give the whole ellipse. A
    // zero ratio leaves a flat segment, a zero major axis a single point.
    const Case cases[] = {
        {"a tenth of a degree", ellipse({10, 0, 0}, 0.5, from, to), lo_tenth, hi_tenth},
        {"the end below the start wraps once", ellipse({3, 0, 0}, 0.5, 3 * kHalfPi, kHalfPi), {0, -1.5, 0},
         {3, 1.5, 0}},
        {"a start and end of a turn apart", ellipse({3, 0, 0}, 0.5, -M_PI, M_PI), {-3, -1.5, 0}, {3, 1.5, 0}},
        {"an end equal to the start", ellipse({3, 0, 0}, 0.5, 1, 1), {-3, -1.5, 0}, {3, 1.5, 0}},
        {"turned in its plane", ellipse({3, 4, 0}, 0.2, 0, kTwoPi), {-turned_x, -turned_y, 0},
         {turned_x, turned_y, 0}},
        {"a quarter in the plane across x", ellipse({0, 2, 0}, 0.5, 0, kHalfPi, {1, 0, 0}), {0, 0, 0}, {0, 2, 1}},
        {"no minor axis", ellipse({2, 0, 0}, 0, 0, M_PI), {-2, 0, 0}, {2, 0, 0}},
        {"no major axis", ellipse({0, 0, 0}, 0.5, 0, 1), {0, 0, 0}, {0, 0, 0}},
        {"a parameter that is no number", ellipse({3, 0, 0}, 0.5, NAN, 1), {-3, -1.5, 0}, {3, 1.5, 0}},
        {"a hatch's elliptic edge of a tenth of a degree",
         hatch(EllipticArcEdge{{0, 0}, {10, 0}, 0.5, from, to, true}), lo_tenth + Vector3{0, 0, 2},
         hi_tenth + Vector3{0, 0, 2}},
        {"a hatch's whole elliptic edge", hatch(EllipticArcEdge{{0, 0}, {2, 0}, 0.5, 0, kTwoPi, true}), {-2, -1, 2},
         {2, 1, 2}},
        // A clockwise edge runs through the parameters of the other sign.
        {"a hatch's clockwise elliptic edge", hatch(EllipticArcEdge{{0, 0}, {2, 0}, 0.5, 0, kHalfPi, false}),
         {0, -1, 2}, {2, 0, 2}},
        {"a hatch's clockwise arc edge", hatch(CircularArcEdge{{0, 0}, 1, 0, kHalfPi, false}), {0, -1, 2},
         {1, 0, 2}},
        {"a hatch's whole circle edge", hatch(CircularArcEdge{{1, 1}, 2, 0, kTwoPi, true}), {-1, -1, 2}, {3, 3, 2}},
    };
    for (const auto& c : cases) expect_box(c.entity.bounding_box(), c.lo, c.hi, c.what);
}

// The list is kept by hand, so a new kind is checked only once it is added here.
TEST(BoundingBox, DefaultsOfEveryKindAreFinite) {
    // No default record gives a NaN box.
    std::vector<EntityType> all = {Point::make(),   Line::make(),      Circle::make(),  Arc::make(),
                                   Ellipse::make(), Polyline2D::make(), Text::make(),   Hatch::make(),
                                   Leader::make(),  Viewport::make(),  Light::make(),   Wipeout::make()};
    for (const auto& e : all) {
        auto b = e.bounding_box();
        EXPECT_TRUE(b.min.is_finite() && b.max.is_finite()) << e.entity_type();
    }
}

TEST(Dimensions, Measurements) {
    // The stored value is the straight distance between the points, 5, whereas measurement()
    // projects that span on the rotated direction: 3 at 0, 4 at a quarter turn.
    DimensionLinear lin = DimensionLinear::make({0, 0, 0}, {3, 4, 0});
    EXPECT_EQ(lin.base.actual_measurement, 5);
    EXPECT_NEAR(Dimension(lin).measurement(), 3, 1e-12);
    lin.rotation = kHalfPi;
    EXPECT_NEAR(Dimension(lin).measurement(), 4, 1e-12);
    EXPECT_NEAR(Dimension(DimensionAligned::make({0, 0, 0}, {3, 4, 0})).measurement(), 5, 1e-12);

    // The lines cross at the origin and form four sectors; the point on the arc picks the one to
    // measure.
    auto two_line = [](Vector3 d1, Vector3 d2, Vector3 arc) {
        DimensionAngular2Ln a;
        a.first_start = {0, 0, 0};
        a.first_end = d1;
        a.second_start = {0, 0, 0};
        a.second_end = d2;
        a.dimension_arc = arc;
        return Dimension(a).measurement();
    };
    EXPECT_NEAR(two_line({1, 0, 0}, {0, 1, 0}, {1, 1, 0}), 90, 1e-9);
    EXPECT_NEAR(two_line({1, 0, 0}, {0, 1, 0}, {-1, 1, 0}), 90, 1e-9);
    // The lines stand at 0 and 45 degrees and the arc point at about 169, between 45 and 180, so
    // the result is 180 - 45 = 135.
    EXPECT_NEAR(two_line({1, 0, 0}, {1, 1, 0}, {-1, 0.2, 0}), 135, 1e-9);
    // Parallel lines have no crossing point, so their directions decide: opposed gives 180, alike
    // gives 0.
    DimensionAngular2Ln parallel;
    parallel.first_start = {0, 0, 0};
    parallel.first_end = {1, 0, 0};
    parallel.second_start = {0, 1, 0};
    parallel.second_end = {-1, 1, 0};
    EXPECT_NEAR(Dimension(parallel).measurement(), 180, 1e-9);
    parallel.second_end = {2, 1, 0};
    EXPECT_NEAR(Dimension(parallel).measurement(), 0, 1e-9);

    DimensionAngular3Pt three;
    three.vertex = {0, 0, 0};
    three.first_point = {1, 0, 0};
    three.second_point = {0, 2, 0};
    three.dimension_arc = three.vertex;  // falls back to the acos form
    EXPECT_NEAR(Dimension(three).measurement(), 90, 1e-9);

    DimensionArc full;
    full.arc_center = {0, 0, 0};
    full.first_point = {2, 0, 0};
    full.second_point = {0, 2, 0};
    full.end_angle = kTwoPi;
    // An arc dimension measures length, radius times angle: 2 * 2 pi for the full turn. With the
    // end angle at 0 the angle comes from the two points, a quarter turn.
    EXPECT_NEAR(Dimension(full).measurement(), 2 * kTwoPi, 1e-9);
    full.end_angle = 0;
    EXPECT_NEAR(Dimension(full).measurement(), 2 * kHalfPi, 1e-9);

    // The flag chooses the coordinate of the feature point, true for x and false for y; the 8 and
    // 9 of the leader ends do not enter.
    DimensionOrdinate ox = DimensionOrdinate::make({5, 3, 0}, {5, 8, 0}, true);
    EXPECT_NEAR(ox.measurement(), 5, 1e-12);
    EXPECT_NEAR(ox.base.actual_measurement, 5, 1e-12);
    EXPECT_NEAR(DimensionOrdinate::make({5, 3, 0}, {9, 3, 0}, false).measurement(), 3, 1e-12);
    auto path = ox.leader_polyline(0, 0, 0, 0);
    EXPECT_EQ(path[0], ox.feature_location);
    EXPECT_EQ(path[2], ox.leader_endpoint);
    EXPECT_EQ(path[3], ox.leader_endpoint);

    DimensionLargeRadial lr;
    lr.center = {0, 0, 0};
    lr.chord_point = {0, 7, 0};
    Dimension d(lr);
    EXPECT_EQ(d.entity_type(), "LARGE_RADIAL_DIMENSION");
    EXPECT_NEAR(d.measurement(), 7, 1e-12);
    // The definition point is the second argument for a diameter and the first for a radius. The
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(DimensionDiameter::make({0, 0, 0}, {4, 0, 0}).base.definition_point, (Vector3{4, 0, 0}));
    EXPECT_EQ(DimensionRadius::make({0, 0, 0}, {4, 0, 0}).base.definition_point, (Vector3{0, 0, 0}));
}

TEST(Hatches, PatternOrigin) {
    Hatch h = Hatch::with_pattern(HatchPattern{"ANSI31", "", {HatchPatternLine{0.7, {1, 1}, {0, 1}, {}}}});
    EXPECT_FALSE(h.solid_fill);
    EXPECT_TRUE(h.common.extended_data().empty());
    EXPECT_FALSE(h.stored_pattern_origin().has_value());
    ASSERT_TRUE(h.set_pattern_origin(2, 3));
    EXPECT_EQ(h.pattern.lines[0].base_point, (Vector2{3, 4}));
    ASSERT_EQ(h.common.extended_data().records().size(), 1u);
    EXPECT_EQ(h.common.extended_data().records()[0].values,
              (std::vector<XDataValue>{XDataValue::point3d({2, 3, 0})}));
    // A new origin moves the lines by its difference from the stored one: (5, 5) - (2, 3) = (3,
    // 2), so (3, 4) becomes (6, 6). Without the stored origin the shifts would pile up to (8, 9).
    ASSERT_TRUE(h.set_pattern_origin(5, 5));
    EXPECT_EQ(h.pattern.lines[0].base_point, (Vector2{6, 6}));
    EXPECT_FALSE(h.set_pattern_origin(INFINITY, 0));
    EXPECT_EQ(h.pattern.lines[0].base_point, (Vector2{6, 6}));
    EXPECT_EQ(Hatch::solid().pattern.lines.size(), 0u);
    EXPECT_TRUE(Hatch::with_pattern(HatchPattern{}).solid_fill == false);

    // A point inside a group does not count; recording replaces the one at depth 0.
    Hatch g = Hatch::make();
    ExtendedDataRecord acad("ACAD");
    acad.values = {XDataValue::control_string("{"), XDataValue::point3d({1, 1, 0}), XDataValue::control_string("}"),
                   XDataValue::point3d({7, 8, 0})};
    g.common.extended_data_mut().add_record(acad);
    EXPECT_EQ(g.stored_pattern_origin(), (Vector2{7, 8}));
    g.record_pattern_origin(9, 9);
    EXPECT_EQ(g.common.extended_data().records()[0].values[3], XDataValue::point3d({9, 9, 0}));
    EXPECT_EQ(g.common.extended_data().records()[0].values[1], XDataValue::point3d({1, 1, 0}));

    struct NameCase {
        const char* app;
    };
    // The application name must match ACAD exactly, in case and in length.
    for (const char* app : {"acad", "ACADX"}) {
        Hatch other = Hatch::make();
        ExtendedDataRecord r(app);
        r.values = {XDataValue::point3d({1, 1, 0})};
        other.common.extended_data_mut().add_record(r);
        EXPECT_FALSE(other.stored_pattern_origin().has_value()) << app;
    }
    Hatch nan_origin = Hatch::with_pattern(HatchPattern{"P", "", {HatchPatternLine{0, {0, 0}, {0, 1}, {}}}});
    ExtendedDataRecord bad("ACAD");
    bad.values = {XDataValue::point3d({NAN, 1, 0})};
    nan_origin.common.extended_data_mut().add_record(bad);
    EXPECT_FALSE(nan_origin.stored_pattern_origin().has_value());
    // A stored NaN counts as no origin, so the shift starts from zero and (0, 0) becomes (2, 2);
    // subtracting the NaN would have spoiled the base point.
    ASSERT_TRUE(nan_origin.set_pattern_origin(2, 2));
    EXPECT_EQ(nan_origin.pattern.lines[0].base_point, (Vector2{2, 2}));
}

}  // namespace
}  // namespace plotwerk
