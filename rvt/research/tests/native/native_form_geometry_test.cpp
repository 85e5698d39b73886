// Sketch curves, loops, profiles, extrusions and the mesh comparison of the
// family form reader, on records built in the test.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

#include "rvt/research/native_form_geometry.hpp"
#include "rvt/research/tests/family_form_fixtures.hpp"

namespace {

using namespace family_form_fixture;
namespace fg = rvt::research::native_form_geometry;
using fg::Curve;

constexpr double kPi = std::numbers::pi;

Curve line2(double x0, double y0, double x1, double y1) { return Curve{Curve::Line{{x0, y0}, {x1, y1}}}; }
// The axes are the plain x and y directions, so angles are in radians, counterclockwise from +x
// when a1 is larger than a0.
Curve arc2(double cx, double cy, double r, double a0, double a1) {
    return Curve{Curve::Arc{r, a0, a1, {cx, cy}, {1, 0}, {0, 1}}};
}
// The sides run counterclockwise from the lower left corner, each starting where the one before
// ends.
std::vector<Curve> square(double x0, double y0, double side) {
    return {line2(x0, y0, x0 + side, y0), line2(x0 + side, y0, x0 + side, y0 + side),
            line2(x0 + side, y0 + side, x0, y0 + side), line2(x0, y0 + side, x0, y0)};
}
fg::Loop loop_of(std::vector<Curve> curves) { return fg::Loop{std::move(curves)}; }

// The variant is flattened to one string so that a table can hold every expected outcome. Angle
// brackets keep the three outcomes without a text apart from real refusal messages, and the last
// return is reached just for a built solid.
std::string refusal_of(const fg::ExtrusionOutcome& outcome) {
    if (const auto* r = std::get_if<fg::Refusal>(&outcome)) return r->text;
    if (std::holds_alternative<fg::VoidForm>(outcome)) return "<void>";
    if (std::holds_alternative<fg::SwitchedOff>(outcome)) return "<off>";
    return "<solid>";
}

TEST(FormDocument, KeepsTheLastCopyOfARecordAndOnlyFormClasses) {
    FormDocument doc;
    doc.insert(20, curve_record(line({0, 0, 0}, {1, 0, 0})));
    doc.insert(20, curve_record(line({0, 0, 0}, {2, 0, 0})));
    doc.insert(30, graph({object("SweepElem", {})}));
    doc.insert(31, graph({}));
    // Record 20 went in twice but is listed once under its sketch. The repeat is remembered
    // separately in repeated_ids, which other readers can use to refuse it.
    EXPECT_EQ(doc.sketch_curve_ids.at(10), (std::vector<std::uint64_t>{20}));
    EXPECT_EQ(doc.repeated_ids, (std::set<std::uint64_t>{20}));
    // Neither a graph with another root class nor one without objects is kept.
    EXPECT_FALSE(doc.objects.contains(30));
    EXPECT_FALSE(doc.objects.contains(31));
    const auto curves = doc.sketch_curves(10);
    ASSERT_TRUE(curves) << curves.error();
    ASSERT_EQ(curves->size(), 1u);
    // The second copy ends at x = 2 and the first at x = 1, so this value shows which one
    // survived.
    EXPECT_EQ(curves->front().curve.point_at(1.0), (Point3{2, 0, 0}));
    EXPECT_EQ(curves->front().sketch_plane_id, 11);
    EXPECT_EQ(doc.sketch_curves(99).error(), "no curve record names the sketch");
}

TEST(FormDocument, SketchCurvesAreCappedBeforeAnyIsRead) {
    FormDocument doc;
    // 4096 curves is exactly the limit and must still be read; the extra id below makes 4097.
    for (std::uint64_t k = 0; k < 4096; ++k) doc.insert(1000 + k, curve_record(line({0, 0, 0}, {1, 0, 0})));
    EXPECT_TRUE(doc.sketch_curves(10));
    doc.sketch_curve_ids[10].push_back(999'999);  // never stored: would fail if read
    EXPECT_EQ(doc.sketch_curves(10).error(), "too many curves");
}

TEST(FormDocument, SketchCurveRefusals) {
    struct Case {
        ObjectGraph record;
        const char* message;
    };
    // A sketch plane id of 0 counts as no plane at all, even though the field is present.
    GraphObject no_plane_root = object("CurveElem", {{"m_sketchPlaneId", id(0)}, {"m_pCurveDriver", pointer(3, 8)}});
    auto no_plane = curve_record(line({0, 0, 0}, {1, 0, 0}));
    no_plane.objects[0] = no_plane_root;
    auto wrong_driver = curve_record(line({0, 0, 0}, {1, 0, 0}));
    // In a curve record object 0 is the root and object 2 the driver that points on to the curve,
    // so the changes below aim at those positions.
    wrong_driver.objects[2].class_name = "OtherDriver";
    auto null_curve = curve_record(line({0, 0, 0}, {1, 0, 0}));
    null_curve.objects[2].value = obj({{"m_pCrv", pointer(0, 16)}});
    auto mismatched = curve_record(line({0, 0, 0}, {1, 0, 0}));
    // The pointer field keeps its own token while its edge now says 9. The two must agree before
    // the edge is followed.
    mismatched.edges[1].token = 9;
    std::vector<Case> cases;
    cases.push_back({mismatched, "pointer edge metadata mismatch"});
    cases.push_back({no_plane, "curve without a sketch plane"});
    cases.push_back({wrong_driver, "unsupported curve driver"});
    // Exactly one edge must belong to the pointer. Two edges and no edge are refused with the same
    // message.
    cases.push_back({curve_record(line({0, 0, 0}, {1, 0, 0}), {.crv_edges = 2}), "missing or ambiguous edge for m_pCrv"});
    cases.push_back({curve_record(line({0, 0, 0}, {1, 0, 0}), {.crv_edges = 0}), "missing or ambiguous edge for m_pCrv"});
    cases.push_back({null_curve, "null m_pCrv"});
    cases.push_back({curve_record(object("GEllipse", {})), "unsupported curve class GEllipse"});
    // The loop variable is not const because each record is moved into its document.
    for (auto& c : cases) {
        FormDocument doc;
        doc.insert(20, std::move(c.record));
        const auto curves = doc.sketch_curves(10);
        // ASSERT leaves the test here, so error() is not asked of a result that holds curves.
        ASSERT_FALSE(curves) << c.message;
        EXPECT_EQ(curves.error(), c.message);
    }
}

TEST(FormCurves, ReadCurveChecksEveryField) {
    struct Case {
        GraphObject object;
        const char* message;  // null: the curve reads
    };
    const double nan = std::nan("");
    // The angle rows bracket a full turn of about 6.28318530718: 6.2831853083 is over by some
    // 1.1e-9 and refused, while 6.2831853 lies just under and reads. An axis too long by one
    // millionth is already refused. In the last two rows the value is no object at all, so reading
    // stops at the first field wanted, the origin of a line or the centre of an arc.
    const std::vector<Case> cases{
        {arc({0, 0, 0}, 0.0, 0, 1), "arc radius"},
        {arc({0, 0, 0}, -1.0, 0, 1), "arc radius"},
        {arc({0, 0, 0}, nan, 0, 1), "arc radius"},
        {arc({0, 0, 0}, 1.0, 0, 1, {1.000001, 0, 0}), "arc axes not orthonormal"},
        {arc({0, 0, 0}, 1.0, 0, 6.2831853083), "arc angle range"},
        {arc({0, 0, 0}, 1.0, 0, 6.2831853), nullptr},
        {arc({0, 0, nan}, 1.0, 0, 1), "arc centre"},
        {object("GArc", {{"m_center", nums({0, 0, 0})}, {"m_xVec", nums({1, 0, 0})}, {"m_yVec", nums({0, 1, 0})},
                         {"m_radius", num(1)}, {"m_endParams", nums({0, 1, 2})}}),
         "arc angle range"},
        {object("GLine", {{"m_origin", nums({0, 0, 0})}, {"m_dirVec", nums({1, 0, 0})}, {"m_endParams", nums({0, nan})}}),
         "line parameter range"},
        {object("GLine", {{"m_origin", nums({0, 0, 0})}, {"m_endParams", nums({0, 1})}}), "line direction"},
        {GraphObject{"GLine", Fv::i64(3), 0, 0, 0, 0}, "line origin"},
        {GraphObject{"GArc", Fv::null(), 0, 0, 0, 0}, "arc centre"},
    };
    for (const auto& c : cases) {
        const auto curve = fg::read_curve(c.object);
        if (!c.message) {
            EXPECT_TRUE(curve) << curve.error();
            continue;
        }
        ASSERT_FALSE(curve) << c.message;
        EXPECT_EQ(curve.error(), c.message);
    }
    // Two equal angles make a full circle from the first angle.
    const auto full = fg::read_curve(arc({0, 0, 0}, 1.0, 0.5, 0.5));
    ASSERT_TRUE(full);
    const auto& a = std::get<fg::Curve3::Arc>(full->kind);
    // Equal stored angles of 0.5 would otherwise describe an empty arc, so the end is moved on by
    // one whole turn.
    EXPECT_DOUBLE_EQ(a.end_angle, 0.5 + 2 * kPi);
}

TEST(FormCurves, MapsIntoTheSketchPlaneWithinTolerance) {
    const fg::SketchBasis basis{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The basis is the plane z = 0, so the z of the end point is its distance from the plane. A
    // distance of 1e-5 is still accepted and 2e-5 is not. The accepted point simply loses its z
    // and becomes (2, 3).
    const fg::Curve3 near{fg::Curve3::Line{{0, 0, 0}, {2, 3, 1e-5}}};
    const fg::Curve3 off{fg::Curve3::Line{{0, 0, 0}, {2, 3, 2e-5}}};
    const auto mapped = near.to_plane(basis);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->end_point(), (fg::Point2{2, 3}));
    EXPECT_EQ(off.to_plane(basis).error(), "line off the sketch plane");
    // The axes are orthonormal and the centre lies in the plane, but the second axis rises out of
    // it. The axes must therefore be tested as well as the centre: at angle 1 the arc is already
    // 0.8 * sin(1), about 0.67, above the plane.
    const fg::Curve3 tilted{fg::Curve3::Arc{{0, 0, 0}, {1, 0, 0}, {0, 0.6, 0.8}, 1, 0, 1}};
    EXPECT_EQ(tilted.to_plane(basis).error(), "arc off the sketch plane");
}

TEST(FormCurves, RangeAlongAnArcCountsItsExtremes) {
    // The same quarter circle is run both ways and must give the same ordered range. The low end
    // is cos(pi / 2), which is not exactly zero in floating point, hence the tolerance.
    for (const auto& c : {arc2(0, 0, 1, 0, kPi / 2), arc2(0, 0, 1, kPi / 2, 0)}) {
        const auto [lo, hi] = c.range_along(1, 0);
        EXPECT_NEAR(lo, 0.0, 1e-15);
        EXPECT_DOUBLE_EQ(hi, 1.0);
    }
    // Both ends of this circle lie at y = 0, so looking at the end points alone would give an
    // empty range. The values -2 and 2 come from the extremes inside the arc.
    const auto [lo, hi] = arc2(0, 0, 2, 0, 2 * kPi).range_along(0, 1);
    EXPECT_DOUBLE_EQ(lo, -2.0);
    EXPECT_DOUBLE_EQ(hi, 2.0);
}

TEST(FormLoops, ChainsCurvesInAnyOrderAndDirection) {
    // These are the sides of the unit square. Following the first from (0, 0) to (1, 0), the chain
    // has to take the fourth, second and third next, each turned round.
    const std::vector<Curve> shuffled{line2(0, 0, 1, 0), line2(0, 1, 1, 1), line2(0, 0, 0, 1), line2(1, 1, 1, 0)};
    const auto loops = fg::assemble_loops(shuffled);
    ASSERT_TRUE(loops) << loops.error();
    ASSERT_EQ(loops->size(), 1u);
    const auto& c = loops->front().curves;
    ASSERT_EQ(c.size(), 4u);
    // The modulo also compares the last curve with the first, so this checks that the loop closes
    // and not just that it is connected.
    for (std::size_t k = 0; k < 4; ++k) {
        const auto e = c[k].end_point(), s = c[(k + 1) % 4].start_point();
        EXPECT_EQ(e, s);
    }
    // The sign gives the direction: +1 means the loop runs counterclockwise.
    EXPECT_DOUBLE_EQ(fg::Loop::signed_area(c), 1.0);

    // A full circle starts and ends at the same point and so forms a loop by itself.
    const auto circle = fg::assemble_loops(std::vector<Curve>{arc2(0, 0, 1, 0, 2 * kPi)});
    ASSERT_TRUE(circle);
    ASSERT_EQ(circle->size(), 1u);
    const auto p = fg::profile(std::move(*circle));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->polygons[0].size(), 64u);
    // The area must come from the arc and not from its polygon: a regular polygon with 64 corners
    // in the unit circle has an area of about 3.1365, short of pi by 0.005.
    EXPECT_NEAR(p->area, kPi, 1e-12);
}

TEST(FormLoops, GapsAreClosedOnlyWhenSmall) {
    struct Case {
        double gap;
        std::size_t curves;  // 0: "open loop"
    };
    // There are three outcomes by size. A gap of 5e-5 is bridged by an added line, which makes
    // four curves. At 5e-10 the ends count as the same point and the three curves stay as they
    // are. At 2e-4 the loop is refused as open.
    for (const auto& c : {Case{5e-5, 4}, Case{5e-10, 3}, Case{2e-4, 0}}) {
        const std::vector<Curve> triangle{line2(0, 0, 1, 0), line2(1, 0, 0, 1), line2(0, 1, 0, c.gap)};
        const auto loops = fg::assemble_loops(triangle);
        if (c.curves == 0) {
            EXPECT_EQ(loops.error(), "open loop");
            continue;
        }
        ASSERT_TRUE(loops) << c.gap;
        EXPECT_EQ(loops->front().curves.size(), c.curves) << c.gap;
    }
    // Three curve ends meet at (1, 0), so there is no single way to continue the chain.
    const std::vector<Curve> branching{line2(0, 0, 1, 0), line2(1, 0, 1, 1), line2(1, 0, 2, 0)};
    EXPECT_EQ(fg::assemble_loops(branching).error(), "branching sketch");
    EXPECT_EQ(fg::assemble_loops(std::vector<Curve>(4097, line2(0, 0, 1, 0))).error(), "too many curves");
}

TEST(FormProfiles, NestingCrossingAndDegenerateLoops) {
    // The loops are taken by value because their curves are moved into the profile.
    const auto made = [](std::vector<std::vector<Curve>> loops) {
        std::vector<fg::Loop> out;
        for (auto& l : loops) out.push_back(loop_of(std::move(l)));
        return fg::profile(std::move(out));
    };
    const auto nested = made({square(0, 0, 4), square(1, 1, 1)});
    ASSERT_TRUE(nested);
    // Depth counts the loops around a loop. The inner square has depth 1 and is a hole, so the
    // area is 16 - 1 = 15.
    EXPECT_EQ(nested->depths, (std::vector<std::size_t>{0, 1}));
    EXPECT_DOUBLE_EQ(nested->area, 15.0);
    const auto apart = made({square(0, 0, 1), square(2, 0, 1)});
    ASSERT_TRUE(apart);
    EXPECT_EQ(apart->depths, (std::vector<std::size_t>{0, 0}));
    EXPECT_DOUBLE_EQ(apart->area, 2.0);
    EXPECT_TRUE(made({square(0, 0, 1), square(1, 0, 1)}));  // a shared edge does not cross
    // The first square covers 0 to 2 and the second 1 to 3 in both directions, so their outlines
    // cut through each other.
    EXPECT_EQ(made({square(0, 0, 2), square(1, 1, 2)}).error(), "loops cross");
    // A line out and back does close, but it encloses nothing.
    EXPECT_EQ(made({{line2(0, 0, 1, 0), line2(1, 0, 0, 0)}}).error(), "loop with no area");
    // Each of these loops would also fail for having no area. Expecting the count message fixes
    // the order: the number of loops is checked first.
    EXPECT_EQ(made(std::vector<std::vector<Curve>>(257, {line2(0, 0, 1, 0), line2(1, 0, 0, 0)})).error(), "too many loops");
    EXPECT_EQ(made({}).error(), "no loop");
    EXPECT_EQ(made({std::vector<Curve>(20'001, line2(0, 0, 1, 0))}).error(), "too many curve pieces");

    // The distance is negative in the material and positive outside it, and a hole counts as
    // outside. The centre of the hole is 0.25 from its edge. The point (0.1, 0.5) is 0.1 from the
    // outer edge and 0.15 from the hole, and the nearer one counts.
    const auto holed = made({square(0, 0, 1), square(0.25, 0.25, 0.5)});
    ASSERT_TRUE(holed);
    EXPECT_DOUBLE_EQ(holed->signed_distance({0.5, 0.5}), 0.25);
    EXPECT_DOUBLE_EQ(holed->signed_distance({0.1, 0.5}), -0.1);
    EXPECT_DOUBLE_EQ(holed->signed_distance({2, 0.5}), 1.0);
}

TEST(FormExtrusions, BuildsTheUnitBoxWithTheRecordsItUsed) {
    const auto doc = box_document();
    const auto outcome = doc.extrusion(100);
    const auto* built = std::get_if<fg::BuiltExtrusion>(&outcome);
    ASSERT_TRUE(built) << refusal_of(outcome);
    // The extrusion comes first, then its sketch plane, then the curves in id order.
    EXPECT_EQ(built->used_ids, (std::vector<std::uint64_t>{100, 11, 20, 21, 22, 23}));
    EXPECT_DOUBLE_EQ(built->solid.sketch_profile.area, 1.0);
    EXPECT_EQ(built->solid.normal, (Point3{0, 0, 1}));
    EXPECT_EQ(built->solid.start, 0.0);
    EXPECT_EQ(built->solid.end, 1.0);
}

TEST(FormExtrusions, OutcomesAndRefusals) {
    // The normal is compared for solids alone, so rows that expect a refusal can leave it at its
    // default.
    struct Case {
        const char* name;
        ExtrusionRecord record;
        ObjectGraph plane;
        std::string expected;
        Point3 normal{0, 0, 1};
    };
    // The columns of the matrix are the x axis, the y axis and the normal. Here they are (1, 0,
    // 0), (0, -1, 0) and (0, 0, -1), a right-handed frame that faces down.
    const Rows down{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    const Rows vertical{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};  // x axis (0,1,0), y axis (0,0,1), normal (1,0,0)
    const Rows stretched{{{1.00001, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The second row shows that the offsets are read before a cutting form is reported as void.
    // For a plane facing down, m_alwaysRefPlaneNorm decides the direction: true keeps the plane's
    // normal -z, false gives +z, and when it is not read the form is refused rather than guessed.
    const std::vector<Case> cases{
        {"void", {.cutting = true}, sketch_plane(), "<void>"},
        {"void without start", {.start = std::nan(""), .cutting = true}, sketch_plane(), "no start offset"},
        {"hidden", {.visibility = 0}, sketch_plane(), "<off>"},
        {"shown", {.visibility = 1}, sketch_plane(), "<solid>"},
        {"up flipped", {}, sketch_plane(kIdentity, {0, 0, 0}, true), "up-facing sketch plane that is flipped"},
        {"down unread", {}, sketch_plane(down), "down-facing sketch plane whose m_alwaysRefPlaneNorm is not read"},
        {"down false", {.always_ref_plane_norm = false}, sketch_plane(down), "<solid>", {0, 0, 1}},
        {"down true", {.always_ref_plane_norm = true}, sketch_plane(down), "<solid>", {0, 0, -1}},
        {"stretched", {}, sketch_plane(stretched), "sketch plane frame is not orthonormal"},
        {"no flip", {}, graph({object("SketchPlane", {}), sketch_plane().objects[1]}), "sketch plane flip not read"},
        {"four rows",
         {},
         graph({object("SketchPlane", {{"m_flipZ", flag(false)}}),
                object("Trf", {{"m_3x3", list({nums({1, 0, 0}), nums({0, 1, 0}), nums({0, 0, 1}), nums({0, 0, 0})})},
                               {"m_or", nums({0, 0, 0})}})}),
         "transform matrix"},
        {"short row",
         {},
         graph({object("SketchPlane", {{"m_flipZ", flag(false)}}),
                object("Trf", {{"m_3x3", list({nums({1, 0}), nums({0, 1, 0}), nums({0, 0, 1})})}, {"m_or", nums({0, 0, 0})}})}),
         "transform row"},
        {"no transform", {}, graph({object("SketchPlane", {{"m_flipZ", flag(false)}})}), "sketch plane has no transform"},
        {"no origin",
         {},
         graph({object("SketchPlane", {{"m_flipZ", flag(false)}}),
                object("Trf", {{"m_3x3", list({nums({1, 0, 0}), nums({0, 1, 0}), nums({0, 0, 1})})}})}),
         "transform origin"},
        {"no sketch", {.sketch = 0}, sketch_plane(), "no sketch id"},
        {"no end", {.end = std::nan("")}, sketch_plane(), "no end offset"},
    };
    for (const auto& c : cases) {
        auto doc = box_document(c.record);
        // The box document already has a plane 11; this insert replaces it, since the last copy of
        // a record is the one kept.
        doc.insert(11, c.plane);
        const auto outcome = doc.extrusion(100);
        EXPECT_EQ(refusal_of(outcome), c.expected) << c.name;
        if (const auto* b = std::get_if<fg::BuiltExtrusion>(&outcome)) {
            EXPECT_EQ(b->solid.normal, c.normal) << c.name;
        }
    }

    // The record's own parts.
    auto without_cutting = extrusion_record();
    // Object 0 is the root, so this leaves an extrusion without any fields. The next change
    // removes object 1, the helper, and keeps the root.
    without_cutting.objects[0] = object("ExtrusionElem", {});
    auto without_helper = extrusion_record();
    without_helper.objects.erase(without_helper.objects.begin() + 1);
    for (auto [name, record, expected] : {std::tuple{"no cutting flag", without_cutting, "no m_cutting"},
                                          std::tuple{"no helper", without_helper, "no extrusion helper"}}) {
        auto doc = box_document();
        doc.insert(100, record);
        EXPECT_EQ(refusal_of(doc.extrusion(100)), expected) << name;
    }

    // A vertical plane whose flag is set extrudes along -x.
    FormDocument vertical_doc;
    vertical_doc.insert(100, extrusion_record());
    vertical_doc.insert(11, sketch_plane(vertical, {0, 0, 0}, true));
    for (std::uint64_t k = 0; k < 4; ++k) {
        // The corners of a unit square in the plane x = 0: (y, z) goes through (0, 0), (1, 0), (1,
        // 1) and (0, 1), and n wraps the last side back to the first corner.
        const double y[] = {0, 1, 1, 0}, z[] = {0, 0, 1, 1};
        const auto n = (k + 1) % 4;
        vertical_doc.insert(20 + k, curve_record(line({0, y[k], z[k]}, {0, y[n], z[n]})));
    }
    const auto outcome = vertical_doc.extrusion(100);
    const auto* b = std::get_if<fg::BuiltExtrusion>(&outcome);
    ASSERT_TRUE(b) << refusal_of(outcome);
    EXPECT_EQ(b->solid.normal, (Point3{-1, 0, 0}));
}

TEST(FormExtrusions, ParametersAndSketchPlanes) {
    // Offsets come out ordered; the later of two parameter sets wins.
    auto record = extrusion_record({.start = 0, .end = -2});
    record.objects.push_back(object("ParamValueSetDouble", {{"m_paramSet", list({parameter(-1001800, num(0.5))})}}));
    auto doc = box_document();
    doc.insert(100, std::move(record));
    auto outcome = doc.extrusion(100);
    const auto* b = std::get_if<fg::BuiltExtrusion>(&outcome);
    ASSERT_TRUE(b) << refusal_of(outcome);
    EXPECT_EQ(b->solid.start, -2.0);
    EXPECT_EQ(b->solid.end, 0.5);

    auto two_planes = box_document();
    // This second copy of curve 23 closes the same square but names plane 12, while the other
    // three stay on plane 11.
    two_planes.insert(23, curve_record(line({0, 1, 0}, {0, 0, 0}), {.plane = 12}));
    EXPECT_EQ(refusal_of(two_planes.extrusion(100)), "curves on several sketch planes");
    auto no_plane = box_document();
    // The plane is erased directly from the stored objects, so the curves still name an id that
    // has no record.
    no_plane.objects.erase(11);
    EXPECT_EQ(refusal_of(no_plane.extrusion(100)), "sketch plane record absent");
    EXPECT_EQ(refusal_of(doc.extrusion(11)), "SketchPlane is not an extrusion");
    EXPECT_EQ(refusal_of(doc.extrusion(5)), "no extrusion record");
}

TEST(FormMeshAgreement, TheUnitBoxAgreesWithItsMesh) {
    const auto doc = box_document();
    const auto outcome = doc.extrusion(100);
    const auto& solid = std::get<fg::BuiltExtrusion>(outcome).solid;
    auto [points, triangles] = box_mesh({0, 0, 0}, {1, 1, 1});
    // Swapping two corners of every triangle at the end of a pass reverses the winding for the
    // next. Both passes must give the same figures, so the measured volume cannot depend on which
    // way the mesh faces.
    for (int wound = 0; wound < 2; ++wound) {
        const auto m = fg::mesh_agreement(std::span(&solid, 1), points, triangles);
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->volume_difference, 0.0, 1e-12);
        EXPECT_NEAR(m->enclosed_volume, 1.0, 1e-12);
        EXPECT_EQ(m->volume_allowance, 0.0);
        EXPECT_NEAR(m->mesh_to_form, 0.0, 1e-12);
        EXPECT_NEAR(m->form_to_mesh, 0.0, 1e-12);
        for (auto& t : triangles) std::swap(t[1], t[2]);
    }
    auto outside = points;
    // One corner moves out by 2e-4, and the largest distance from mesh to form must report exactly
    // that amount.
    outside[7][0] += 2e-4;
    const auto m = fg::mesh_agreement(std::span(&solid, 1), outside, triangles);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->mesh_to_form, 2e-4, 1e-12);

    auto bad = triangles;
    // A box has corners 0 to 7, so 8 is the first index out of range.
    bad[0][0] = 8;
    EXPECT_FALSE(fg::mesh_agreement(std::span(&solid, 1), points, bad));
    // All indices here are in range; it is the number of triangles that is refused.
    std::vector<fg::Triangle> many(50'001, fg::Triangle{0, 1, 2});
    EXPECT_FALSE(fg::mesh_agreement(std::span(&solid, 1), points, many));
    EXPECT_FALSE(fg::mesh_agreement({}, points, triangles));
}

TEST(FormMeshAgreement, ArcsEarnAVolumeAllowance) {
    std::vector<fg::Loop> loops{loop_of({arc2(0, 0, 1, 0, 2 * kPi)})};
    auto p = fg::profile(std::move(loops));
    ASSERT_TRUE(p);
    // The profile is moved into the solid, followed by the origin, the two sketch axes, the normal
    // and the offsets 0 and 1.
    const fg::ExtrusionSolid cylinder{std::move(*p), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 1};
    const auto [points, triangles] = box_mesh({-1, -1, 0}, {1, 1, 1});
    const auto m = fg::mesh_agreement(std::span(&cylinder, 1), points, triangles);
    ASSERT_TRUE(m);
    // The curved outline is 2 * pi long and the height is 1, so the allowance is about 0.00419.
    // The box made of straight lines above gets exactly 0.
    EXPECT_NEAR(m->volume_allowance, 2.0 / 3.0 * 0.001 * 2 * kPi, 1e-12);
    // The difference is form minus mesh: the cylinder holds pi and the box around it 2 * 2 * 1 =
    // 4, which gives about -0.858.
    EXPECT_NEAR(m->volume_difference, kPi - 4, 1e-9);
}

}  // namespace
