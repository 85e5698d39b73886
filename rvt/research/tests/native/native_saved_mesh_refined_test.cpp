/*
 * Checks how an edge shared by a flat and a curved face, or by two cylinders, gets extra points so
 * that both meshes follow the same curve. The main fixture is a half cylinder cut by a tilted
 * plane, with one stored edge used by both faces. Some tests mesh whole faces and compare the
 * points along the cut; others call the refinement steps directly with hand-made surfaces, samples
 * and budgets. The samples of an edge are stored once for each side, and the two lists must
 * describe the same points in space, or refinement stops with an error.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/native_saved_mesh_faces.hpp"
#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "rvt/research/tests/face_graph_fixture.hpp"

namespace sm = rvt::research::native_saved_mesh;
namespace fx = face_graph_fixture;
using fx::Fv;
using fx::UV;
using fx::XYZ;

namespace {

constexpr double kPi = std::numbers::pi;

double distance(const XYZ& a, const XYZ& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

double nearest(const XYZ& p, const std::vector<XYZ>& points) {
    // Starting from infinity makes an empty point list fail a closeness check instead of passing
    // it.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& q : points) best = std::min(best, distance(p, q));
    return best;
}

// Half a unit cylinder about z (angles 0 to π, heights 0 to 2) cut by the
// tilted plane z = 1 + x/2, whose half-ellipse face shares the cut edge.
struct CutCylinder {
    fx::Builder b;
    std::size_t cylinder_face = 0, plane_face = 0, shared = 0;

    // At least two samples are needed, as the step divides by samples - 1. The default of five
    // leaves three interior points between the two ends.
    explicit CutCylinder(int samples = 5) {
        const auto cyl = b.cylinder({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0}, {kPi, 2});
        // The first axis (1, 0, 0.5) climbs with x, so plane coordinates (cos u, sin u) land at
        // (cos u, sin u, 1 + 0.5 cos u), a point on the unit cylinder at the height used for its
        // own side of the edge.
        const auto plane = b.plane({0, 0, 1}, {1, 0, 0.5}, {0, 1, 0});
        cylinder_face = b.face(cyl);
        plane_face = b.face(plane);
        fx::EdgeSpec cut;
        cut.other_face = plane_face;
        for (int i = 0; i < samples; ++i) {
            // The angle falls from π to 0, because the cylinder's loop reaches the cut at u = π.
            // With five samples the angles are π, 3π/4, π/2, π/4 and 0, and the heights go from
            // 0.5 to 1.5.
            const double u = kPi * (1 - static_cast<double>(i) / (samples - 1));
            // The two pushes must stay in step: entry i of both lists is the same point, once as
            // angle and height, once in plane coordinates.
            cut.samples.push_back({u, 1 + 0.5 * std::cos(u)});
            cut.other_samples.push_back({std::cos(u), std::sin(u)});
        }
        // The loop goes along the bottom, up to height 0.5 at u = π, back over the cut, and down
        // from 1.5 at u = 0. The cut is third, hence edges[2].
        const auto [loop, edges] = b.loop(cylinder_face, {{{{0, 0}, {kPi, 0}}, {}, {}},
                                                          {{{kPi, 0}, {kPi, 0.5}}, {}, {}},
                                                          cut,
                                                          {{{0, 1.5}, {0, 0}}, {}, {}}});
        shared = edges[2];
        fx::EdgeSpec reused;
        // Reusing the edge makes the flat face its second side instead of storing a copy, so both
        // faces refine the same record. The straight edge from (1, 0) to (-1, 0) then closes the
        // half ellipse.
        reused.reuse = shared;
        b.loop(plane_face, {reused, {{{1, 0}, {-1, 0}}, {}, {}}});
    }
};

}  // namespace

TEST(RefinedEdges, PlaneAndCylinderMeshesMeetAlongTheCut) {
    CutCylinder c;
    const sm::PointerIndex index(c.b.graph);
    const auto cyl = sm::face_indexed(c.b.graph, index, c.cylinder_face);
    ASSERT_TRUE(cyl) << cyl.error().message();
    const auto flat = sm::face_indexed(c.b.graph, index, c.plane_face);
    ASSERT_TRUE(flat) << flat.error().message();
    auto on_cut = [](const XYZ& p) {
        return std::abs(std::hypot(p[0], p[1]) - 1) < 1e-9 && std::abs(p[2] - (1 + 0.5 * p[0])) < 1e-9;
    };
    std::vector<XYZ> cyl_cut, flat_cut;
    for (const auto& p : (*cyl)->points)
        if (on_cut(p)) cyl_cut.push_back(p);
    for (const auto& p : (*flat)->points)
        if (on_cut(p)) flat_cut.push_back(p);
    // Refined well beyond the five stored samples, and meeting point for point.
    EXPECT_GT(flat_cut.size(), 20u);
    // Both directions are needed: the first loop finds flat points with no partner on the
    // cylinder, the second finds cylinder points with no partner on the flat face.
    for (const auto& p : flat_cut) EXPECT_LE(nearest(p, cyl_cut), 0.00025);
    for (const auto& p : cyl_cut) EXPECT_LE(nearest(p, flat_cut), 0.00025);
    // Consecutive cut points of the planar face lie within the tolerance of
    // the true curve between them.
    std::vector<double> angles;
    // Mesh points need not come in order along the curve. On a unit cylinder the angle about z
    // gives their place, and sorting by it makes neighbours in the list neighbours on the cut.
    for (const auto& p : flat_cut) angles.push_back(std::atan2(p[1], p[0]));
    std::sort(angles.begin(), angles.end());
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        auto at = [](double u) { return XYZ{std::cos(u), std::sin(u), 1 + 0.5 * std::cos(u)}; };
        const XYZ a = at(angles[i]), b = at(angles[i + 1]), m = at((angles[i] + angles[i + 1]) / 2);
        // The middle of each span is measured against its chord; the extra 1e-9 leaves room for
        // rounding.
        EXPECT_LE(sm::distance_to_chord(m, a, b), 0.00025 + 1e-9);
    }
}

TEST(RefinedEdges, GridLinesAlongAnAxialEdge) {
    // A plane x = 1 face beside the cylinder along its seam line u = 0.
    fx::Builder b;
    const auto cyl = b.cylinder({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0}, {kPi / 2, 3});
    // The cylinder's line u = 0 is at (1, 0, z). This plane starts at (1, 0, 0) with z as its
    // second axis, so the same points are (0, z) on both sides, which is why the seam lists its
    // samples twice unchanged.
    const auto plane = b.plane({1, 0, 0}, {0, -1, 0}, {0, 0, 1});
    const auto cf = b.face(cyl);
    const auto pf = b.face(plane);
    fx::EdgeSpec seam{{{0, 3}, {0, 0}}, pf, {{0, 3}, {0, 0}}};
    const auto [loop, edges] = b.loop(cf, {{{{0, 0}, {kPi / 2, 0}}, {}, {}}, {{{kPi / 2, 0}, {kPi / 2, 3}}, {}, {}},
                                           {{{kPi / 2, 3}, {0, 3}}, {}, {}}, seam});
    fx::EdgeSpec reused;
    reused.reuse = edges[3];
    b.loop(pf, {reused, {{{0, 0}, {1, 0}}, {}, {}}, {{{1, 0}, {1, 3}}, {}, {}}, {{{1, 3}, {0, 3}}, {}, {}}});
    const sm::PointerIndex index(b.graph);
    const sm::Segment own{{0, 3}, {0, 0}};
    const auto refined = sm::refined_plane_edge(b.graph, index, pf, edges[3], 1, own, cf, cyl, 100);
    ASSERT_TRUE(refined) << refined.error().message();
    // The edge is straight and has no bend to refine, yet four points come back from two. The
    // added ones are at heights 2 and 1, where the cylinder's grid lines cross the edge, so the
    // flat face has the same points.
    ASSERT_EQ(refined->size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR((*refined)[i][0], 0, 1e-12);
        EXPECT_NEAR((*refined)[i][1], 3 - i, 1e-12);
    }
    // The last argument is the number of points still allowed; two are too few for the four
    // needed.
    EXPECT_EQ(sm::refined_plane_edge(b.graph, index, pf, edges[3], 1, own, cf, cyl, 2).error().message(),
              "planar face budget exceeded");
    EXPECT_TRUE(sm::face_indexed(b.graph, index, pf));
}

TEST(RefinedEdges, BisectionFailures) {
    const sm::SurfacePoint flat = [](const sm::Vec2& p) -> sm::Result<sm::Vec3> { return sm::Vec3{p[0], p[1], 0}; };
    // Along x this surface is a parabola. A chord of width h misses it by h²/4 in height at its
    // middle, 0.25 over the whole span and 0.0625 after one halving, so it needs repeated
    // splitting.
    const sm::SurfacePoint bowl = [](const sm::Vec2& p) -> sm::Result<sm::Vec3> {
        return sm::Vec3{p[0], p[1], p[0] * p[0]};
    };
    // The surface is finite except at x = 1, so the second sample is the one that has no usable
    // position.
    const sm::SurfacePoint away = [](const sm::Vec2& p) -> sm::Result<sm::Vec3> {
        return sm::Vec3{p[0], p[1], p[0] == 1 ? std::numeric_limits<double>::infinity() : 0};
    };
    // A crossing function gives zero on the cutting plane, and refinement moves a point until it
    // gets there. This one is already zero along y = 0, so points there need no move.
    const sm::Crossing along_y = [](const sm::Vec3& p) { return p[1]; };
    const sm::Crossing level = [](const sm::Vec3&) { return 1.0; };
    const sm::Crossing rootless = [](const sm::Vec3& p) { return p[1] * p[1] + 1; };
    // Huge at the first guess with a slope just above the least: the Newton
    // step overflows.
    const sm::Crossing overshoot = [](const sm::Vec3& p) { return p[1] == 0 ? 1e300 : 2e-9 * p[1]; };
    const sm::Crossing far_root = [](const sm::Vec3& p) { return p[1] - 10; };
    struct Case {
        const char* name;
        sm::SurfacePoint surface;
        sm::Crossing crossing;
        std::vector<sm::Vec2> samples;
        sm::RefinementBound bound;
        std::string error;
    };
    // The samples on flat and bowl lie at z positions set by x alone, so the crossing function
    // decides whether y must move. A tolerance of zero can never be met by the curved bowl and
    // drives it to the 32nd halving, while a limit of one point stops it much sooner.
    const std::vector<Case> cases{
        {"one sample", flat, along_y, {{0, 0}}, {}, "an edge needs two samples"},
        {"no slope", flat, level, {{0, 0}, {1, 0}}, {}, "edge refinement found no slope"},
        {"leaves the surface", away, along_y, {{0, 0}, {1, 0}}, {}, "edge refinement left the surface"},
        {"halvings", bowl, along_y, {{0, 0}, {1, 0}}, {100000, 0, 32},
         "edge refinement is still above the bound after 32 halvings"},
        {"point limit", bowl, along_y, {{0, 0}, {1, 0}}, {1, 0.00025, 32}, "edge refinement point budget exceeded"},
        {"never reaches", flat, rootless, {{0, 0.5}, {1, 0.5}}, {}, "edge refinement did not reach the plane"},
        {"leaves the parameters", flat, overshoot, {{0, 0}, {1, 0}}, {}, "edge refinement left the parameters"},
        {"crosses far from the chord", flat, far_root, {{0, 0}, {1, 0}}, {}, "edge refinement left its span"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = sm::refine_crossing_edge_within(c.surface, c.crossing, c.samples, c.bound);
        ASSERT_FALSE(r) << "refined";
        EXPECT_EQ(r.error().message(), c.error);
    }
    // A straight chord needs nothing; a curved one is bisected.
    EXPECT_EQ(sm::refine_crossing_edge_within(flat, along_y, {{0, 0}, {1, 0}}, {}).value().size(), 2u);
    EXPECT_GT(sm::refine_crossing_edge_within(bowl, along_y, {{0, 0}, {1, 0}}, {}).value().size(), 10u);
}

TEST(RefinedEdges, PlanarFailures) {
    struct Case {
        const char* name;
        std::function<void(CutCylinder&)> mutate;
        std::string error;
    };
    // In the plane basis case (2, 0, 1) is twice the first axis (1, 0, 0.5), so the axes span no
    // plane. Raising the origin by 0.001 keeps the plane valid but lifts it off the stored
    // cylinder samples.
    const std::vector<Case> cases{
        {"neighbour samples", [](CutCylinder& c) { c.b.remove(c.shared, "m_interiorEdgePnts"); }, "edge interior points"},
        {"plane basis", [](CutCylinder& c) {
             c.b.replace(c.b.target(c.b.graph.objects[c.plane_face].value["m_pSurf"]).value(), "m_yVec",
                         fx::vec({2, 0, 1}));
         }, "singular plane"},
        {"samples disagree", [](CutCylinder& c) {
             c.b.replace(c.b.target(c.b.graph.objects[c.plane_face].value["m_pSurf"]).value(), "m_origin",
                         fx::vec({0, 0, 1.001}));
         }, "shared curved edge leaves adjacent plane"},
        {"cylinder fails", [](CutCylinder& c) {
             c.b.replace(c.b.target(c.b.graph.objects[c.cylinder_face].value["m_pSurf"]).value(), "m_radius",
                         Fv::f64(-1));
         }, "invalid cylinder radius"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutCylinder cut;
        c.mutate(cut);
        const auto m = sm::face_indexed(cut.b.graph, sm::PointerIndex(cut.b.graph), cut.plane_face);
        ASSERT_FALSE(m) << "meshed";
        EXPECT_EQ(m.error().message(), c.error);
    }
    CutCylinder c;
    const sm::PointerIndex index(c.b.graph);
    // Four points are given for an edge that stores five, three inside and two ends.
    const sm::Segment four{{-1, 0}, {0, 1}, {1, 0}, {1, 1}};
    const auto cyl = c.b.target(c.b.graph.objects[c.cylinder_face].value["m_pSurf"]).value();
    EXPECT_EQ(sm::refined_plane_edge(c.b.graph, index, c.plane_face, c.shared, 1, four, c.cylinder_face, cyl, 100)
                  .error()
                  .message(),
              "shared edge sample count mismatch");
    // The cylinder's face is passed where the flat one belongs. The same four points are used, so
    // the answer also shows that the surface is checked before the sample count.
    EXPECT_EQ(sm::refined_plane_edge(c.b.graph, index, c.cylinder_face, c.shared, 1, four, c.cylinder_face, cyl, 100)
                  .error()
                  .message(),
              "edge refinement requires a plane");
    // With few points left the refinement reports the face's budget.
    sm::Segment own;
    // These are the flat side's samples as the fixture stored them, from u = π to 0, so the calls
    // below start from matching input.
    for (int i = 0; i < 5; ++i) {
        const double u = kPi * (1 - i / 4.0);
        own.push_back({std::cos(u), std::sin(u)});
    }
    EXPECT_EQ(sm::refined_plane_edge(c.b.graph, index, c.plane_face, c.shared, 1, own, c.cylinder_face, cyl, 6)
                  .error()
                  .message(),
              "planar face budget exceeded");
    // The planar side's samples must be where the curved side's samples lie.
    auto shifted = own;
    // The middle sample moves from (0, 1) to (1e-6, 1). That is still on the plane, but no longer
    // at the cylinder's matching sample, and the difference is already too large.
    shifted[2][0] += 1e-6;
    EXPECT_EQ(sm::refined_plane_edge(c.b.graph, index, c.plane_face, c.shared, 1, shifted, c.cylinder_face, cyl, 100)
                  .error()
                  .message(),
              "shared edge surface samples disagree");
    // The curved side refined with few points left reports the cylinder's
    // budget.
    const auto plane = c.b.target(c.b.graph.objects[c.plane_face].value["m_pSurf"]).value();
    sm::Segment on_cylinder;
    for (int i = 0; i < 5; ++i) {
        const double u = kPi * (1 - i / 4.0);
        on_cylinder.push_back({u, 1 + 0.5 * std::cos(u)});
    }
    // This step takes the two surface records themselves and not faces, so it needs neither the
    // index nor the edge. The first is the surface whose parameters the samples use.
    const auto refined = sm::refined_curved_edge(c.b.graph.objects[cyl].value, c.b.graph.objects[plane].value, on_cylinder, 1000);
    ASSERT_TRUE(refined) << refined.error().message();
    EXPECT_GT(refined->size(), 5u);
    // Five points are already used by the samples, so an allowance of six runs out on the first
    // refinements. The text names the cylinder, unlike the planar side's message for the same
    // allowance.
    EXPECT_EQ(sm::refined_curved_edge(c.b.graph.objects[cyl].value, c.b.graph.objects[plane].value, on_cylinder, 6)
                  .error()
                  .message(),
              "cylinder trim budget exceeded");
}

TEST(RefinedEdges, PlanarFailuresOfTheEdgeItself) {
    // Called with a healthy curved neighbour, the planar side still needs its
    // own surface and the edge's samples.
    struct Case {
        const char* name;
        std::function<void(CutCylinder&)> mutate;
        std::string error;
    };
    // The first case makes the same edit as \"neighbour samples\" above, but expects other words:
    // called directly, the planar step reads the samples itself and reports them as missing.
    const std::vector<Case> cases{
        {"no interior samples", [](CutCylinder& c) { c.b.remove(c.shared, "m_interiorEdgePnts"); },
         "edge interior samples"},
        {"no plane", [](CutCylinder& c) { c.b.replace(c.plane_face, "m_pSurf", fx::null_pointer()); },
         "plane surface missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutCylinder cut;
        // This cylinder and its face are separate from the fixture's, with a full rectangular
        // outline, so the edit to the shared edge leaves the neighbour unharmed.
        const auto other = cut.b.cylinder({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0}, {kPi, 2});
        const auto other_face = cut.b.face(other);
        cut.b.polygon_loop(other_face, {{0, 0}, {kPi, 0}, {kPi, 2}, {0, 2}});
        c.mutate(cut);
        const sm::PointerIndex index(cut.b.graph);
        // Five points match the count stored for the edge. Their positions do not matter, because
        // both cases stop on absent data before any positions are compared.
        const sm::Segment own{{-1, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}};
        const auto r = sm::refined_plane_edge(cut.b.graph, index, cut.plane_face, cut.shared, 1, own, other_face, other, 100);
        ASSERT_FALSE(r) << "refined";
        EXPECT_EQ(r.error().message(), c.error);
    }
}

TEST(RefinedEdges, CylinderPairsKeepIsoparametricEdges) {
    fx::Builder b;
    const auto c0 = b.cylinder({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -2}, {kPi, 2});
    // The second cylinder has the same radius and centre but lies along x, so the two cross at
    // right angles.
    const auto c1 = b.cylinder({0, 0, 0}, 1, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {-kPi, -2}, {kPi, 2});
    const auto f0 = b.face(c0);
    const auto f1 = b.face(c1);
    // On the first side the height stays at 1 while the angle changes, so the edge follows a
    // parameter line. The other side's samples are not the same points in space, for example
    // (-0.2, 0.1, 0.995) against (0.995, 0.1, 1) at the start, yet the edge is kept as it is.
    fx::EdgeSpec e{{{0.1, 1}, {0.5, 1}, {0.9, 1}}, f1, {{0.1, 0.2}, {0.5, 0.3}, {0.9, 0.5}}};
    const auto [loop, edges] = b.loop(f0, {e, {{{0.9, 1}, {0.1, 0}}, {}, {}}});
    const sm::Segment own = e.samples;
    const auto kept = sm::refined_cylinder_pair_edge(b.graph, edges[0], 0, own, b.graph.objects[c0].value,
                                                     b.graph.objects[c1].value, 1000);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(*kept, own);
    // Even an edge that would be returned unchanged needs its stored interior points: once they
    // are removed, the same call fails.
    b.remove(edges[0], "m_interiorEdgePnts");
    EXPECT_EQ(sm::refined_cylinder_pair_edge(b.graph, edges[0], 0, own, b.graph.objects[c0].value,
                                             b.graph.objects[c1].value, 1000)
                  .error()
                  .message(),
              "edge interior points");
}
