// Revolution forms read from records built in the test.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rvt/research/native_form_geometry.hpp"
#include "rvt/research/tests/family_form_fixtures.hpp"

namespace {

using namespace family_form_fixture;
namespace fg = rvt::research::native_form_geometry;

constexpr double kPi = std::numbers::pi;

// The defaults describe a full turn about the y axis that is not cutting, so each test overrides
// just the part it is about. Designated initializers must follow the member order: profile, axes,
// angles, root.
struct RevolutionSpec {
    std::vector<GraphObject> profile;  // curves in the plane z = 0
    std::vector<GraphObject> axes{line({0, 0, 0}, {0, 1, 0})};
    // The first id carries the start angle and the second the end angle. Leaving out the second is
    // what gives "missing end angle".
    std::vector<Fv> angles{parameter(-1001802, num(0)), parameter(-1001803, num(2 * kPi))};
    Members root{{"m_cutting", flag(false)}, {"m_sketchId", id(10)}};
};

// Four lines run head to tail from (u0, v0). A nonzero gap stops the last line short at v0 + gap,
// so the outline no longer closes exactly. The order of u0 and u1 picks the starting corner, which
// the axis cases below depend on.
std::vector<GraphObject> rectangle(double u0, double u1, double v0, double v1, double gap = 0) {
    return {line({u0, v0, 0}, {u1, v0, 0}), line({u1, v0, 0}, {u1, v1, 0}), line({u1, v1, 0}, {u0, v1, 0}),
            line({u0, v1, 0}, {u0, v0 + gap, 0})};
}

// Revolution 200 of sketch 10 on plane 11; the axis curves from 30, the
// profile curves from 40.
FormDocument revolution_document(const RevolutionSpec& s) {
    FormDocument doc;
    doc.insert(200, graph({object("RevolutionElem", s.root), object("ParamValueSetDouble", {{"m_paramSet", list(s.angles)}})}));
    doc.insert(10, graph({object("VarSketch", {{"m_flipXY", flag(false)}, {"m_flipZ", flag(false)}, {"m_sketchPlaneId", id(11)}})}));
    doc.insert(11, sketch_plane());
    // The axis flag alone tells these curves from the profile, as both belong to sketch 10. Ids 30
    // to 39 leave room for ten axes before they would run into the profile ids.
    for (std::size_t k = 0; k < s.axes.size(); ++k) doc.insert(30 + k, curve_record(s.axes[k], {.axis = true}));
    for (std::size_t k = 0; k < s.profile.size(); ++k) doc.insert(40 + k, curve_record(s.profile[k]));
    return doc;
}

// Success becomes "ok", so a single string comparison covers both results.
std::string outcome(const FormDocument& doc) {
    const auto r = doc.revolution(200);
    return r ? "ok" : r.error();
}

TEST(FormRevolutions, ARectangleBesideTheAxisRevolves) {
    const auto doc = revolution_document({.profile = rectangle(1, 2, 0, 3)});
    const auto r = doc.revolution(200);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->axis_id, 30u);
    EXPECT_EQ(r->profile_curve_ids, (std::vector<std::uint64_t>{40, 41, 42, 43}));
    EXPECT_EQ(r->axis, (Point3{0, 1, 0}));
    EXPECT_EQ(r->radial, (Point3{1, 0, 0}));
    // One wide and three high: (2 - 1) * (3 - 0) = 3.
    EXPECT_DOUBLE_EQ(r->sketch_profile.area, 3.0);
    EXPECT_EQ(r->end_angle, 2 * kPi);

    // Equal start and end angles stand for a whole circle. With its centre at x = 3 and radius 1,
    // it comes no nearer to the axis than x = 2.
    const auto circle = revolution_document({.profile = {arc({3, 0, 0}, 1, 0, 0)}});
    const auto c = circle.revolution(200);
    ASSERT_TRUE(c) << c.error();
    const auto polygon = fg::revolution::Revolution::polygon(c->sketch_profile.loops);
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->size(), 480u);
}

TEST(FormRevolutions, Refusals) {
    struct Case {
        const char* name;
        RevolutionSpec spec;
        const char* message;
    };
    const auto angles = [](double a, double b) {
        return std::vector<Fv>{parameter(-1001802, num(a)), parameter(-1001803, num(b))};
    };
    const auto rect = rectangle(1, 2, 0, 3);
    // Several rows sit close to a limit. The angle 6.3 is just over 2 * pi, about 6.2832. Both
    // rectangles on the axis have an edge at x = 0, but one starts at x = 2 and the other at x =
    // 0, and the message differs with that. The L shape has its inward corner at (2, 1).
    const std::vector<Case> cases{
        {"void", {.profile = rect, .root = {{"m_cutting", flag(true)}, {"m_sketchId", id(10)}}}, "void revolution unsupported"},
        {"no cutting flag", {.profile = rect, .root = {{"m_sketchId", id(10)}}}, "missing boolean m_cutting"},
        {"no sketch", {.profile = rect, .root = {{"m_cutting", flag(false)}, {"m_sketchId", id(0)}}}, "invalid m_sketchId"},
        {"too far", {.profile = rect, .angles = angles(0, 6.3)}, "unsupported angular range"},
        {"no sweep", {.profile = rect, .angles = angles(1, 1)}, "unsupported angular range"},
        {"twice",
         {.profile = rect, .angles = {parameter(-1001802, num(0)), parameter(-1001802, num(1)), parameter(-1001803, num(2))}},
         "duplicate angle parameter"},
        {"no end", {.profile = rect, .angles = {parameter(-1001802, num(0))}}, "missing end angle"},
        {"text angle", {.profile = rect, .angles = {parameter(-1001802, Fv::str("0"))}}, "invalid angle"},
        {"two axes", {.profile = rect, .axes = {line({0, 0, 0}, {0, 1, 0}), line({0, 0, 0}, {0, 2, 0})}}, "multiple axes"},
        {"arc axis", {.profile = rect, .axes = {arc({0, 0, 0}, 1, 0, 1)}}, "axis is not a line"},
        {"no axis", {.profile = rect, .axes = {}}, "missing marked axis"},
        {"on the axis, starting off it", {.profile = rectangle(2, 0, 0, 3)}, "profile crosses axis or opposite half-plane"},
        {"on the axis, starting on it", {.profile = rectangle(0, 1, 0, 3)}, "profile touches axis"},
        {"gap", {.profile = rectangle(1, 2, 0, 3, 5e-5)}, "requires one closed loop without repaired gaps"},
        {"L shape",
         {.profile = {line({1, 0, 0}, {3, 0, 0}), line({3, 0, 0}, {3, 1, 0}), line({3, 1, 0}, {2, 1, 0}),
                      line({2, 1, 0}, {2, 3, 0}), line({2, 3, 0}, {1, 3, 0}), line({1, 3, 0}, {1, 0, 0})}},
         "nonconvex or crossing profile unsupported"},
        {"filled arc",
         {.profile = {arc({3, 0, 0}, 1, 0, 0, {1, 0, 0}, {0, 1, 0}, true)}},
         "filled arc unsupported"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(revolution_document(c.spec)), c.message) << c.name;

    auto repeated = revolution_document({.profile = rect});
    // This copy equals the second side of the rectangle, so the refusal comes from the repeated id
    // and not from changed geometry.
    repeated.insert(41, curve_record(line({2, 0, 0}, {2, 3, 0})));
    EXPECT_EQ(outcome(repeated), "repeated referenced record");
    auto flipped = revolution_document({.profile = rect});
    // Plane 11 is now stored twice as well, yet the expected refusal names the flip, which is
    // found in the later copy.
    flipped.insert(11, sketch_plane(kIdentity, {0, 0, 0}, true));
    EXPECT_EQ(outcome(flipped), "flipped plane unsupported");
}

TEST(FormRevolutions, PolygonPointsAreBudgeted) {
    // Half circles of radius 1 around x = 1, 3, 5 and so on each run from (2k, 0) to (2k + 2, 0),
    // forming one connected chain. At the 480 points a full circle takes above, 18 halves would
    // need 18 * 240 = 4320 points.
    std::vector<fg::Curve> wavy;
    for (int k = 0; k < 18; ++k)
        wavy.push_back(fg::Curve{fg::Curve::Arc{1, kPi, 0, {2.0 * k + 1, 0}, {1, 0}, {0, 1}}});
    const std::vector<fg::Loop> loops{fg::Loop{wavy}};
    EXPECT_EQ(fg::revolution::Revolution::polygon(loops).error(), "profile point budget");
    EXPECT_EQ(fg::revolution::Revolution::polygon({}).error(), "requires one profile loop");
}

}  // namespace
