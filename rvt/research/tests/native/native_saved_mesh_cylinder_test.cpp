/*
 * Checks how trimmed cylinder faces are turned into triangles, from whole faces down to the axis,
 * strip and band steps. CylFace builds a graph with one surface, one face and its trim loops, and
 * its mesh method runs cylinder_face on the graph as it stands, so tests alter the graph first and
 * mesh afterwards. Results are judged by area, winding and normals, and by point counts where the
 * grid is predictable. Failures are matched by their full message, so the order in which the
 * mesher makes its checks matters to these tests.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/native_saved_mesh_faces.hpp"
#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "rvt/research/tests/face_graph_fixture.hpp"

namespace sm = rvt::research::native_saved_mesh;
namespace fx = face_graph_fixture;
using fx::UV;
using fx::XYZ;

namespace {

constexpr double kPi = std::numbers::pi;

// A face on a unit-axis cylinder about z, trimmed by one or more rings of
// straight edges in (angle, height).
struct CylFace {
    // The builder owns the graph; surface, face and loops are indices into it that tests use to
    // replace single fields. The loops are in the order of the rings given.
    fx::Builder b;
    std::size_t surface = 0, face = 0;
    std::vector<std::size_t> loops;

    // The default trim covers half a turn and a height of 2, which at radius 1 is an area of 2π.
    // The envelope is given separately from the rings, so a test can make the two disagree.
    explicit CylFace(std::vector<std::vector<UV>> rings = {{{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}}}, double radius = 1,
                     UV lo = {0, 0}, UV hi = {kPi, 2}) {
        surface = b.cylinder({0, 0, 0}, radius, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, lo, hi);
        face = b.face(surface);
        for (const auto& r : rings) loops.push_back(b.polygon_loop(face, r));
    }
    sm::Result<sm::FaceMesh> mesh() const { return sm::cylinder_face(b.graph, face); }
};

double dot(const XYZ& a, const XYZ& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Sum of the triangle areas, checking that each triangle winds with its normals.
double area_along_normals(const sm::FaceMesh& m) {
    double area = 0;
    // The cross product of two edges points along the winding and is twice as long as the
    // triangle's area. Comparing it with the normal of the first corner finds flipped triangles,
    // which the area alone would hide.
    for (const auto& t : m.triangles) {
        const auto& a = m.points[t[0]];
        const auto& b = m.points[t[1]];
        const auto& c = m.points[t[2]];
        const XYZ u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const XYZ w{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // A non-fatal check, since gtest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_GT(dot(w, m.normals[t[0]]), 0);
        area += std::sqrt(dot(w, w)) / 2;
    }
    return area;
}

}  // namespace

TEST(CylinderFaces, RectangularTrimMeshesOnTheFullGrid) {
    CylFace c;
    const auto m = c.mesh();
    ASSERT_TRUE(m) << m.error().message();
    // With this step a chord strays from a unit circle by 1 - cos(step / 2) = 2 * 0.0005 = 0.001.
    EXPECT_NEAR(sm::cylinder_angle_step(1), 4 * std::asin(std::sqrt(0.0005)), 1e-15);
    // The step is about 0.0894, so half a turn needs 36 intervals: 37 angles by 3 heights give 111
    // points, and 36 * 2 cells of two triangles give 144. Equal flat strips of that width lose
    // about 0.00199 of the area, which only just fits the 2e-3 allowed below.
    EXPECT_EQ(m->points.size(), 111u);
    EXPECT_EQ(m->triangles.size(), 144u);
    ASSERT_TRUE(m->cylinder);
    EXPECT_EQ(m->cylinder->radius, 1.0);
    EXPECT_EQ(m->cylinder->u_high, kPi);
    EXPECT_EQ(m->cylinder->v_high, 2.0);
    EXPECT_TRUE(m->cylinder->ccw);
    EXPECT_EQ(m->trim_uv.size(), 4u);
    // Outward normals (flags bit 1 set, orientation flag clear), area near
    // half the lateral surface.
    EXPECT_NEAR(area_along_normals(*m), kPi * 2, 2e-3);
    // On a unit cylinder about z the x and y of a point are its outward direction, so a dot
    // product of 1 means a unit normal pointing straight out.
    for (std::size_t i = 0; i < m->points.size(); ++i)
        EXPECT_NEAR(dot(m->normals[i], {m->points[i][0], m->points[i][1], 0}), 1.0, 1e-12);
    EXPECT_EQ(m->normal, m->normals.front());
    EXPECT_EQ(m->tag, 7);

    // Even at a tiny radius the half turn is split at π/2, so the surface does not collapse into a
    // flat sheet. Three angles by three heights make the 9 points.
    CylFace thin({{{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}}}, 0.0001);
    const auto t = thin.mesh();
    ASSERT_TRUE(t) << t.error().message();
    EXPECT_EQ(t->points.size(), 9u);  // u axis 0, π/2, π
}

TEST(CylinderFaces, ReversedFaceWindsClockwiseWithInwardNormals) {
    CylFace c;
    // Clearing the flags turns the normals inwards. The winding has to turn with them, or the area
    // helper would report each triangle.
    c.b.replace(c.face, "m_faceFlags_v9", fx::Fv::u64(0));
    const auto m = c.mesh();
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_FALSE(m->cylinder->ccw);
    EXPECT_NEAR(area_along_normals(*m), kPi * 2, 2e-3);
    EXPECT_NEAR(dot(m->normals[0], {1, 0, 0}), -1.0, 1e-12);
}

TEST(CylinderFaces, NotchedTrimMeshesStripByStrip) {
    // The notch dips from height 2 to 1 at π/2 and removes a triangle of base π and height 1,
    // hence the π/2 taken off the area.
    CylFace c({{{0, 0}, {kPi, 0}, {kPi, 2}, {kPi / 2, 1}, {0, 2}}});
    const auto m = c.mesh();
    ASSERT_TRUE(m) << m.error().message();
    // Strips share no vertices: more points than a shared grid would need.
    EXPECT_GT(m->points.size(), 3 * m->triangles.size() / 2);
    EXPECT_NEAR(area_along_normals(*m), kPi * 2 - kPi / 2, 2e-3);
}

TEST(CylinderFaces, TwoLoopsMeshBandByBand) {
    // The rings cover heights 0 to 1 and 1.5 to 2, together 1.5π. The second runs the opposite way
    // round, so the result does not depend on both having the same direction.
    CylFace c({{{0, 0}, {kPi, 0}, {kPi, 1}, {0, 1}}, {{0, 1.5}, {0, 2}, {kPi, 2}, {kPi, 1.5}}});
    const auto m = c.mesh();
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_NEAR(area_along_normals(*m), kPi * 1.5, 2e-3);
    EXPECT_EQ(m->trim_uv.size(), 8u);
    // The same rings fail once the envelope spans a full turn, so it is the envelope and not the
    // extent of the trim that decides.
    CylFace full({{{0, 0}, {kPi, 0}, {kPi, 1}, {0, 1}}, {{0, 1.5}, {0, 2}, {kPi, 2}, {kPi, 1.5}}}, 1, {0, 0},
                 {2 * kPi, 2});
    EXPECT_EQ(full.mesh().error().message(), "two cylinder trim loops on a full turn unsupported");
    // Two loops over the same rectangle cancel out: nothing is left to mesh.
    const std::vector<UV> band{{0, 0}, {kPi, 0}, {kPi, 1}, {0, 1}};
    EXPECT_EQ(CylFace({band, band}).mesh().error().message(), "empty cylinder trim");
}

TEST(CylinderFaces, Failures) {
    using fx::Fv;
    using Mutation = std::function<void(CylFace&)>;
    // Replaces the whole envelope, so a case can give corners of the wrong shape as well as wrong
    // numbers.
    auto corners = [](CylFace& c, Fv value) {
        c.b.replace(c.surface, "m_Envelope", Fv::object({{"m_corners", std::move(value)}}));
    };
    struct Case {
        const char* name;
        Mutation mutate;
        std::string error;
    };
    // Each mutation is meant to get past the earlier checks and fail at its own. The skew axis
    // (0.6, 0.8, 0) has unit length, so only the orthogonality test can refuse it. A lower corner
    // holding just one number passes as u min and fails as v min. Radius 1e9 makes the grid as a
    // whole too large, while at 1e12 a single axis already is, and that message is appended.
    const std::vector<Case> cases{
        {"face index", [](CylFace& c) { c.face = 999; }, "face index"},
        {"not a face", [](CylFace& c) { c.face = c.surface; }, "not Face"},
        {"regions", [](CylFace& c) { c.b.replace(c.face, "m_faceRegions", fx::list({fx::null_pointer()})); },
         "face regions need subdivision"},
        {"null surface", [](CylFace& c) { c.b.replace(c.face, "m_pSurf", fx::null_pointer()); }, "face surface"},
        {"plane", [](CylFace& c) { c.b.graph.objects[c.surface].class_name = "Plane"; }, "unsupported surface Plane"},
        {"radius", [](CylFace& c) { c.b.replace(c.surface, "m_radius", Fv::str("1")); }, "cylinder radius"},
        {"zero radius", [](CylFace& c) { c.b.replace(c.surface, "m_radius", Fv::u64(0)); }, "invalid cylinder radius"},
        {"axis too long", [](CylFace& c) { c.b.replace(c.surface, "m_xVec", fx::vec({1.0000002, 0, 0})); },
         "cylinder basis not unit"},
        {"axes skew", [](CylFace& c) { c.b.replace(c.surface, "m_yVec", fx::vec({0.6, 0.8, 0})); },
         "cylinder basis not orthogonal"},
        {"envelope", [&](CylFace& c) { corners(c, Fv::f64(1)); }, "cylinder envelope"},
        {"envelope bounds", [&](CylFace& c) { corners(c, fx::list({fx::uv({0, 0})})); }, "cylinder envelope bounds"},
        {"u min", [&](CylFace& c) { corners(c, fx::list({fx::list({}), fx::uv({kPi, 2})})); }, "u min"},
        {"u max", [&](CylFace& c) { corners(c, fx::list({fx::uv({0, 0}), Fv::u64(1)})); }, "u max"},
        {"v min", [&](CylFace& c) { corners(c, fx::list({fx::nums({0}), fx::uv({kPi, 2})})); }, "v min"},
        {"v max", [&](CylFace& c) { corners(c, fx::list({fx::uv({0, 0}), fx::list({Fv::f64(kPi), Fv::str("")})})); },
         "v max"},
        {"nonfinite envelope", [&](CylFace& c) { corners(c, fx::list({fx::uv({0, 0}), fx::uv({kPi, INFINITY})})); },
         "nonfinite cylinder envelope"},
        {"envelope past a full turn", [&](CylFace& c) { corners(c, fx::list({fx::uv({0, 0}), fx::uv({2 * kPi + 2e-7, 2})})); },
         "invalid cylinder envelope or seam crossing"},
        {"no loop", [](CylFace& c) { c.b.replace(c.face, "m_pFirstLoop", fx::null_pointer()); }, "cylinder trim loop"},
        {"loops without end", [](CylFace& c) { c.b.replace(c.loops[0], "m_nextLoop", c.b.ptr(c.loops[0])); },
         "cylinder trim loops run on without end"},
        {"trim outside", [&](CylFace& c) { corners(c, fx::list({fx::uv({0, 0}), fx::uv({kPi, 1.5})})); },
         "cylinder trim outside envelope"},
        {"orientation", [](CylFace& c) { c.b.remove(c.surface, "m_orientFlag"); }, "cylinder orientation"},
        {"flags", [](CylFace& c) { c.b.replace(c.face, "m_faceFlags_v9", Fv::f64(2)); }, "face flags"},
        {"grid too large", [](CylFace& c) { c.b.replace(c.surface, "m_radius", Fv::f64(1e9)); },
         "cylinder tessellation grid too large"},
        {"axis too large", [](CylFace& c) { c.b.replace(c.surface, "m_radius", Fv::f64(1e12)); },
         "cylinder tessellation grid too large: tessellation axis too large"},
        {"render style", [](CylFace& c) { c.b.replace(c.face, "m_renderStyleId", Fv::boolean(true)); },
         "unsupported saved identifier shape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new face for each case, because the mutations change the graph for good.
        CylFace f;
        c.mutate(f);
        const auto m = f.mesh();
        ASSERT_FALSE(m) << "meshed";
        EXPECT_EQ(m.error().message(), c.error);
    }
    // The ring walk of a cylinder face reports its own budget.
    CylFace f;
    const sm::PointerIndex index(f.b.graph);
    // The default ring has four edges, so a budget of 3 runs out and 4 is just enough. The flag
    // before the budget selects whether the message speaks of a cylinder trim or a planar face.
    EXPECT_EQ(sm::ring_impl(f.b.graph, index, f.face, f.loops[0], true, 3).error().message(),
              "cylinder trim budget exceeded");
    EXPECT_EQ(sm::ring_impl(f.b.graph, index, f.face, f.loops[0], false, 3).error().message(),
              "planar face budget exceeded");
    EXPECT_TRUE(sm::ring_impl(f.b.graph, index, f.face, f.loops[0], true, 4));
}

TEST(CylinderFaces, TrimFailures) {
    struct Case {
        const char* name;
        std::vector<UV> ring;
        std::string error;
        double v_high = 2;
    };
    // The thin triangle is 1e-12 wide but 2000 high, so its area of 1e-9 passes the boundary test
    // and its angle range fails, which is why it needs a taller envelope. The repeated vertex is
    // the last one, 5e-8 from the first, so closeness is also tested where the ring closes. The
    // bow tie crosses itself at (π/3, 2/3) and is lopsided on purpose of the check: its two halves
    // do not cancel to zero area.
    const std::vector<Case> cases{
        {"flat trim", {{0, 1}, {1, 1}, {2, 1}}, "degenerate boundary"},
        {"no angle extent", {{0, 0}, {1e-12, 1000}, {0, 2000}}, "degenerate cylinder trim", 2000},
        {"repeated vertex", {{5e-8, 0}, {kPi, 0}, {kPi, 2}, {0, 2}, {0, 0}}, "repeated cylinder trim vertex"},
        {"bow tie", {{0, 0}, {kPi, 2}, {kPi, 0}, {0, 1}}, "self-intersecting cylinder trim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = CylFace({c.ring}, 1, {0, 0}, {kPi, c.v_high}).mesh();
        ASSERT_FALSE(m) << "meshed";
        EXPECT_EQ(m.error().message(), c.error);
    }
}

TEST(CylinderFaces, EnvelopeAndAxisLimits) {
    // A full turn passes the envelope test; axes 5e-8 off unit length pass.
    CylFace turn({{{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}}}, 1, {0, 0}, {2 * kPi, 2});
    EXPECT_TRUE(turn.mesh()) << turn.mesh().error().message();
    CylFace c;
    // Together with the refused 1.0000002 in the failure table, this places the tolerance on unit
    // length between 5e-8 and 2e-7.
    c.b.replace(c.surface, "m_xVec", fx::vec({1.00000005, 0, 0}));
    EXPECT_TRUE(c.mesh()) << c.mesh().error().message();
}

TEST(CylinderFaces, TessellationAxes) {
    // Given breakpoints are merged with the regular steps 0, 0.5 and 1. Values 1e-13 apart
    // collapse into one, and the breakpoint at 1 does not repeat the upper end.
    EXPECT_EQ(sm::tessellation_axis({0.25, 0.25 + 1e-13, 1}, 0, 1, 0.5).value(), (std::vector<double>{0, 0.25, 0.5, 1}));
    struct Case {
        double low, high, step;
        std::string error;
    };
    // A step of 1e-7 would need ten million intervals. The range from 0 to 1e-13 is in order, but
    // its ends are too close to remain two separate values.
    const std::vector<Case> cases{{1, 1, 0.5, "invalid tessellation axis"},
                                  {0, 1, 0, "invalid tessellation axis"},
                                  {0, NAN, 1, "invalid tessellation axis"},
                                  {0, 1, 1e-7, "tessellation axis too large"},
                                  {0, 1e-13, 1, "degenerate tessellation axis"}};
    for (const auto& c : cases) EXPECT_EQ(sm::tessellation_axis({}, c.low, c.high, c.step).error().message(), c.error);
}

TEST(CylinderFaces, StripAndBandMeshers) {
    sm::AnalyticCylinder cyl;
    cyl.x_axis = {1, 0, 0};
    cyl.y_axis = {0, 1, 0};
    cyl.z_axis = {0, 0, 1};
    cyl.radius = 1;
    // The peak at 0.5 falls inside the single strip from 0 to 1, so only the base crosses it from
    // side to side. The band mesher pairs crossings, and one cannot be paired; axes therefore need
    // a value at every ring vertex.
    const sm::Ring ring{{0, 0}, {1, 0}, {0.5, 1}};
    // One edge spans the only strip; the others stop inside it.
    EXPECT_EQ(sm::band_mesh({ring}, {0, 1}, true, cyl, 1).error().message(),
              "cylinder trim rings cross a strip an odd number of times");
    const sm::Ring square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(sm::band_mesh({square, square}, {0, 1}, true, cyl, 1).error().message(), "empty cylinder trim");
    // 20,000 strips against a ring of 1,000 edges make 20 million combinations, which is over the
    // budget of both meshers.
    std::vector<double> wide(20001);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<double>(i) / 20000.0;
    sm::Ring many;
    for (int i = 0; i < 1000; ++i) many.push_back({std::cos(i * 0.00628), std::sin(i * 0.00628)});
    EXPECT_EQ(sm::strip_mesh(many, wide, true, cyl, 1).error().message(), "cylinder trim strip budget exceeded");
    EXPECT_EQ(sm::band_mesh({many}, wide, true, cyl, 1).error().message(), "cylinder trim strip budget exceeded");
    // Over the triangle cap (a smaller one than a face's) both fail.
    EXPECT_EQ(sm::strip_mesh(ring, {0, 0.5, 1}, true, cyl, 1, 1).error().message(), "cylinder triangle count overflow");
    EXPECT_EQ(sm::band_mesh({square}, {0, 0.5, 1}, true, cyl, 1, 1).error().message(),
              "cylinder triangle count overflow");
    EXPECT_TRUE(sm::band_mesh({square}, {0, 0.5, 1}, true, cyl, 1, 4));
    // True keeps the side above the cut and false the side below. Both results contain the new
    // vertices at 0.5, so neighbouring strips meet without a gap, and the ring keeps its
    // direction.
    EXPECT_EQ(sm::clip_u(square, 0.5, true), (sm::Ring{{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}}));
    EXPECT_EQ(sm::clip_u(square, 0.5, false), (sm::Ring{{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}));
}
