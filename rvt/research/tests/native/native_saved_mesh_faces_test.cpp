/*
 * Builds small face graphs with the fixture, turns them into triangle meshes and checks area,
 * winding, normals, indices and exact error texts. Most tests go through the local mesh helper,
 * which indexes the graph's pointers and asks for one face; others call the single steps directly:
 * ring joining, ring splitting, plane triangulation and area sharing. Failure tests are tables of
 * small edits to a face that otherwise meshes, so the expected text shows which check stopped the
 * run. An edit has to happen before the pointer index is built, which is why the helpers mutate
 * first and mesh afterwards.
 */
#include "rvt/research/native_saved_mesh_faces.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/native_saved_mesh_faces_steps.hpp"
#include "rvt/research/tests/face_graph_fixture.hpp"

namespace sm = rvt::research::native_saved_mesh;
namespace fx = face_graph_fixture;
using fx::UV;
using fx::XYZ;

namespace {

// The corners run counter-clockwise, so on a plane with axes x and y the ring turns the same way
// as x × y.
const std::vector<UV> kUnitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

double dot(const XYZ& a, const XYZ& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
XYZ sub(const XYZ& a, const XYZ& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
XYZ cross(const XYZ& a, const XYZ& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Sum of the triangle areas of a mesh, and a check that every triangle's
// winding agrees with the mesh's normals.
double mesh_area(const sm::FaceMesh& m) {
    double area = 0;
    for (const auto& t : m.triangles) {
        // The cross product of two sides has twice the triangle's area as its length and follows
        // the winding, so one vector serves both the direction check and the sum.
        const XYZ w = cross(sub(m.points[t[1]], m.points[t[0]]), sub(m.points[t[2]], m.points[t[0]]));
        // The normal of the triangle's first corner is enough here because the meshes measured are
        // flat. A zero-area triangle fails too, since the comparison is strict.
        EXPECT_GT(dot(w, m.normals[t[0]]), 0);
        area += std::sqrt(dot(w, w)) / 2;
    }
    return area;
}

// The pointer index is built anew on each call, so a test may change the graph between two calls
// and the second call sees the change.
sm::Result<std::optional<sm::FaceMesh>> mesh(const fx::Builder& b, std::size_t face) {
    return sm::face_indexed(b.graph, sm::PointerIndex(b.graph), face);
}

}  // namespace

TEST(PlanarFaces, UnitCubeMeshesToTwelveOutwardTriangles) {
    fx::Builder b;
    // Each side: its plane placement with x × y along the outward normal.
    struct Side {
        XYZ origin, x, y;
    };
    // For the first side x × y is (0, 1, 0) × (1, 0, 0) = (0, 0, -1), which points out of the cube
    // at z = 0. Swapping the two axes of a side would turn its normal inwards and fail the outward
    // check below.
    const std::vector<Side> sides{{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                  {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                  {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::vector<std::size_t> faces;
    for (const auto& s : sides) {
        const auto f = b.face(b.plane(s.origin, s.x, s.y));
        b.polygon_loop(f, kUnitSquare);
        // Faces are gathered first and meshed later, so each mesh is taken from a graph that holds
        // the whole cube.
        faces.push_back(f);
    }
    std::size_t triangles = 0;
    for (const auto f : faces) {
        const auto m = mesh(b, f);
        ASSERT_TRUE(m) << m.error().message();
        // Two layers are checked: the result must not be an error, and the optional inside it must
        // hold a mesh. A face without loops passes the first and not the second.
        ASSERT_TRUE(*m);
        triangles += (*m)->triangles.size();
        EXPECT_NEAR(mesh_area(**m), 1.0, 1e-12);
        // Outward: the normal points away from the cube's centre.
        EXPECT_GT(dot((*m)->normal, sub((*m)->points[0], {0.5, 0.5, 0.5})), 0);
        EXPECT_EQ((*m)->normals.size(), (*m)->points.size());
        EXPECT_EQ((*m)->face, f);
        // The test sets neither the tag nor the render style, so 7 and -1 are what a face made
        // with the fixture's defaults gives.
        EXPECT_EQ((*m)->tag, 7);
        EXPECT_EQ((*m)->render_style, -1);
        EXPECT_TRUE((*m)->trim_uv.empty());
        EXPECT_FALSE((*m)->cylinder);
    }
    // A square ring has four corners and is cut into two triangles, so six sides give 12.
    EXPECT_EQ(triangles, 12u);
}

// The expected area is 4 × 4 less the 2 × 2 hole, 16 - 4 = 12. It must stay the same when the face
// is turned over, because only the direction changes.
TEST(PlanarFaces, SquareWithAHoleAndReversedSense) {
    fx::Builder b;
    const auto plane = b.plane({0, 0, 5}, {1, 0, 0}, {0, 1, 0});
    const auto f = b.face(plane);
    b.polygon_loop(f, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    // The hole runs clockwise, against the outer ring. RingsSortedIntoOutersAndHoles uses a
    // counter-clockwise hole, so both directions are covered.
    b.polygon_loop(f, {{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    auto m = mesh(b, f);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_NEAR(mesh_area(**m), 12.0, 1e-12);
    EXPECT_EQ((*m)->points.size(), 8u);
    // Points keep ring order, outer ring first, so index 4 is the hole's first corner (1, 1),
    // lifted to z = 5 by the plane's origin.
    EXPECT_EQ((*m)->points[4], (XYZ{1, 1, 5}));
    EXPECT_EQ((*m)->normal, (XYZ{0, 0, 1}));
    // Flags bit 1 clear: the normal and the winding turn over.
    b.replace(f, "m_faceFlags_v9", fx::Fv::u64(0));
    m = mesh(b, f);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ((*m)->normal, (XYZ{0, 0, -1}));
    // mesh_area compares each triangle with the stored normal, so with the normal now at -z this
    // line also proves that the winding was reversed and not the normal alone.
    EXPECT_NEAR(mesh_area(**m), 12.0, 1e-12);
}

TEST(PlanarFaces, FaceWithoutLoopsHasNoMesh) {
    fx::Builder b;
    // The face carries nothing but a null loop pointer. A successful, empty result therefore shows
    // that no other field is required before the loops are looked at.
    const auto f = b.add("Face", {{"m_pFirstLoop", fx::null_pointer()}});
    const auto m = mesh(b, f);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_FALSE(*m);
}

namespace {

// Twice the signed area from the first two coordinates, positive for counter-clockwise triangles.
// Dropping z loses nothing because flat_mesh lays its rings on the xy plane with unit axes.
double uv_cross(const std::vector<XYZ>& p, const sm::Triangle& t) {
    return (p[t[1]][0] - p[t[0]][0]) * (p[t[2]][1] - p[t[0]][1]) - (p[t[1]][1] - p[t[0]][1]) * (p[t[2]][0] - p[t[0]][0]);
}

// The work argument is the amount already spent from the face's budget. It is taken by value here,
// so a caller cannot read back how much the call added.
sm::Result<sm::PlaneMesh> flat_mesh(const std::vector<sm::Ring>& rings, bool ccw = true, std::uint64_t work = 0) {
    return sm::plane_mesh(rings, ccw, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, work);
}

double flat_area(const sm::PlaneMesh& m) {
    double a = 0;
    // The absolute value lets clockwise meshes be measured as well; the winding is checked
    // separately by the test that uses this.
    for (const auto& t : m.triangles) a += std::abs(uv_cross(m.points, t)) / 2;
    return a;
}

}  // namespace

TEST(PlanarFaces, RingsSortedIntoOutersAndHoles) {
    const sm::Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // All four rings run counter-clockwise, the hole included, so a ring's role has to come from
    // its nesting and not from its direction.
    const sm::Ring hole{{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    const sm::Ring island{{4, 4}, {6, 4}, {6, 6}, {4, 6}};
    const sm::Ring apart{{20, 0}, {21, 0}, {21, 1}, {20, 1}};
    struct Case {
        const char* name;
        std::vector<sm::Ring> rings;
        bool ccw;
        double area;
        std::size_t points;
    };
    // Areas follow from nesting: 100 - 36 = 64 with the hole, 64 + 4 = 68 when the island fills
    // part of it again, and 100 + 1 = 101 for two squares apart. The point counts are the plain
    // sums of the ring sizes, so no input point may be dropped or added.
    const std::vector<Case> cases{
        {"hole", {outer, hole}, true, 64, 8},
        {"island in the hole is its own outer ring", {outer, hole, island}, true, 68, 12},
        {"two disjoint squares", {outer, apart}, true, 101, 8},
        {"clockwise", {outer, hole}, false, 64, 8},
        // A point in the middle of a side, which ear clipping drops, stays.
        {"point on a side", {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}}, true, 4, 5},
        // One of two points closer than 1e-7 is accepted beside the other.
        {"near twin points", {{{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1 - 1e-8, 2}, {0, 2}}}, true, 4, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = flat_mesh(c.rings, c.ccw);
        ASSERT_TRUE(m) << m.error().message();
        EXPECT_NEAR(flat_area(*m), c.area, 1e-9);
        EXPECT_EQ(m->points.size(), c.points);
        std::vector<bool> used(m->points.size(), false);
        for (const auto& t : m->triangles) {
            // Each triangle must have the requested winding. A triangle of zero area counts as not
            // positive and so fails in the counter-clockwise cases.
            EXPECT_EQ(uv_cross(m->points, t) > 0, c.ccw);
            for (const auto i : t) used[i] = true;
        }
        // Counting points is not enough, as a point can be listed and yet belong to no triangle.
        // Index 1 is the midpoint (1, 0), which must be a corner of some triangle or a
        // neighbouring face could leave a crack there.
        if (std::string(c.name) == "point on a side") {
            EXPECT_TRUE(used[1]);
        }
    }
    // The second square's indices follow the first square's points.
    const auto two = flat_mesh({outer, apart}).value();
    EXPECT_EQ(two.points[4], (XYZ{20, 0, 0}));
    // The first square owns indices 0 to 3. Forgetting to offset the second square would give an
    // index below 4 here.
    EXPECT_GE(two.triangles.back()[0], 4u);
}

TEST(PlanarFaces, PlaneMeshFailures) {
    struct Case {
        const char* name;
        std::vector<sm::Ring> rings;
        std::uint64_t work;
        std::string error;
    };
    // The ring in the budget case is the one that meshes with no work spent, so the spent budget
    // alone makes it fail. In the last case the rings begin at (4, 4) and (2, 2), each corner
    // inside the other square, and no ring is left as an outer one to fill.
    const std::vector<Case> cases{
        {"collinear ring", {{{0, 0}, {1, 0}, {2, 0}}}, 0, "triangulation failed"},
        {"overlapping holes", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 1}, {1, 5}, {5, 5}, {5, 1}}, {{7, 7}, {7, 3}, {3, 3}, {3, 7}}}, 0, "triangulated area mismatch"},
        {"spike left out", {{{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 3}, {1, 2}, {0, 2}}}, 0,
         "boundary sample was discarded by triangulation"},
        {"repair over the face budget", {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}}, sm::kPlanarFaceWork,
         "planar face budget exceeded"},
        {"no rings", {}, 0, "no bounded triangles"},
        {"rings inside each other only",
         {{{4, 4}, {0, 4}, {0, 0}, {4, 0}}, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}}, 0, "no bounded triangles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = flat_mesh(c.rings, true, c.work);
        ASSERT_FALSE(m);
        // The start of the message is compared because an area mismatch goes on to print the two
        // numbers.
        EXPECT_TRUE(m.error().message().starts_with(c.error)) << m.error().message();
    }
}

TEST(PlanarFaces, AreaMismatchNamesBothAreasInPlainDecimals) {
    // Overlapping holes are subtracted twice from the expected area.
    const auto m = flat_mesh({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 1}, {1, 5}, {5, 5}, {5, 1}}, {{7, 7}, {7, 3}, {3, 3}, {3, 7}}});
    ASSERT_FALSE(m);
    const std::string text = m.error().message();
    EXPECT_TRUE(text.starts_with("triangulated area mismatch: ")) << text;
    // The expected area is 100 - 16 - 16 = 68, although the holes overlap in a 2 × 2 square and
    // together cover only 28. The other area is not pinned; only its place before the \"vs\" is.
    EXPECT_TRUE(text.ends_with(" vs 68")) << text;
}

TEST(PlanarFaces, TrianglesOfAndSharedArea) {
    // This step returns the corner coordinates of each triangle, not indices into a point list, so
    // the checks below read positions directly.
    const auto square = sm::triangles_of({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).value();
    ASSERT_EQ(square.size(), 2u);
    double area = 0;
    for (const auto& t : square) {
        const double c = (t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[1][1] - t[0][1]) * (t[2][0] - t[0][0]);
        EXPECT_GT(c, 0);
        area += c / 2;
    }
    EXPECT_DOUBLE_EQ(area, 1.0);
    const auto collinear = sm::triangles_of({{0, 0}, {1, 0}, {2, 0}});
    ASSERT_FALSE(collinear);
    // A ring that cannot be triangulated is reported in the words used for regions, unlike the
    // \"triangulation failed\" text of plane_mesh.
    EXPECT_EQ(collinear.error().message(), "face regions need subdivision");

    std::uint64_t pairs = 0;
    const sm::CoordTriangle t{{{0, 0}, {2, 0}, {0, 2}}};
    // This triangle meets t along the side from (2, 0) to (0, 2) and nowhere else, so the shared
    // area is zero. Regions that merely border each other must not count as overlapping.
    const sm::CoordTriangle touching{{{2, 0}, {0, 2}, {2, 2}}};
    EXPECT_DOUBLE_EQ(sm::shared_area_of({t}, {t}, pairs).value(), 2.0);
    EXPECT_DOUBLE_EQ(sm::shared_area_of({t}, {touching}, pairs).value(), 0.0);
    // The counter is added to and not reset, one pair for each of the two calls, so a caller can
    // hold several calls to one limit.
    EXPECT_EQ(pairs, 2u);
    // The two lists make 2001 × 2000 = 4,002,000 pairs, which is refused. The counter still shows
    // the full product afterwards, so the charge is made even when the call fails.
    const std::vector<sm::CoordTriangle> many(2001, t), more(2000, t);
    pairs = 0;
    const auto over = sm::shared_area_of(many, more, pairs);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(), "face regions need subdivision");
    EXPECT_EQ(pairs, 2001u * 2000u);
}

TEST(PlanarFaces, PinchedRingsSplit) {
    std::uint64_t work = 0;
    // The ring passes (1, 1) twice. The stretch between the two visits, (2, 0), (2, 2) and the
    // second (1, 1), becomes a ring of its own, and what remains keeps the first visit. The order
    // of rings and of their points is part of the expectation.
    const auto split = sm::split_pinched_rings({{{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}}, work).value();
    ASSERT_TRUE(split);
    EXPECT_EQ(*split, (std::vector<sm::Ring>{{{0, 0}, {1, 1}, {0, 2}}, {{2, 0}, {2, 2}, {1, 1}}}));
    // A closing repeat is cleaned away, not split; plain rings give nothing.
    EXPECT_FALSE(sm::split_pinched_rings({{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{5, 5}, {6, 5}, {6, 6}}}, work).value());
    // Starting at the limit means any further charge goes over it. The counter is passed by
    // reference and stays above the limit after the error, so later steps sharing it would stop as
    // well.
    work = sm::kPlanarFaceWork;
    const auto over = sm::split_pinched_rings({{{0, 0}, {1, 0}, {1, 1}}}, work);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(), "planar face budget exceeded");
    EXPECT_GT(work, sm::kPlanarFaceWork);
}

namespace {

// A unit square face on the z = 0 plane, with handles on its parts.
struct SquareFace {
    fx::Builder b;
    std::size_t plane = 0, face = 0, loop = 0;
    // Edge i runs from corner i of the unit square to corner i + 1, so edges[0] is the bottom side
    // and edges[3] returns to the origin. The failure cases rely on this order.
    std::vector<std::size_t> edges;

    SquareFace() {
        plane = b.plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        face = b.face(plane);
        std::vector<fx::EdgeSpec> specs;
        // The remainder closes the ring: for i = 3 the end is corner 0. The neighbour and its
        // samples are left empty, so these edges border no other face.
        for (std::size_t i = 0; i < 4; ++i) specs.push_back({{kUnitSquare[i], kUnitSquare[(i + 1) % 4]}, {}, {}});
        std::tie(loop, edges) = b.loop(face, specs);
    }
};

using Mutation = std::function<void(SquareFace&)>;

// Builds a new square for each case, so one edit cannot leak into the next. The edit runs before
// meshing and may also change the handles, such as the face number. The message is compared whole,
// not by its start.
void expect_face_error(const char* name, const Mutation& mutate, const std::string& error) {
    SCOPED_TRACE(name);
    SquareFace s;
    mutate(s);
    const auto m = mesh(s.b, s.face);
    ASSERT_FALSE(m) << "meshed";
    EXPECT_EQ(m.error().message(), error);
}

}  // namespace

TEST(PlanarFaces, DispatcherFailures) {
    using fx::Fv;
    struct Case {
        const char* name;
        Mutation mutate;
        std::string error;
    };
    // Several cases change one property at a time: the signed flags hold the ordinary value 2 in
    // another type, and the parallel axes (1, 0, 0) and (2, 0, 0) have a zero cross product. The
    // last case shows that a pointer error reaches the caller without added words.
    const std::vector<Case> cases{
        {"face index", [](SquareFace& s) { s.face = 999; }, "face index"},
        {"not a face", [](SquareFace& s) { s.face = s.plane; }, "not Face"},
        {"regions not a list", [](SquareFace& s) { s.b.replace(s.face, "m_faceRegions", Fv::u64(1)); }, "face regions"},
        {"null surface", [](SquareFace& s) { s.b.replace(s.face, "m_pSurf", fx::null_pointer()); }, "face surface"},
        {"other surface",
         [](SquareFace& s) { s.b.replace(s.face, "m_pSurf", s.b.ptr(s.b.add("NurbsSurf", {}))); },
         "unsupported surface NurbsSurf"},
        {"orientation missing", [](SquareFace& s) { s.b.remove(s.plane, "m_orientFlag"); }, "plane orientation"},
        {"flags signed", [](SquareFace& s) { s.b.replace(s.face, "m_faceFlags_v9", Fv::i64(2)); }, "face flags"},
        {"parallel axes", [](SquareFace& s) { s.b.replace(s.plane, "m_yVec", fx::vec({2, 0, 0})); }, "singular plane"},
        {"origin not a point", [](SquareFace& s) { s.b.replace(s.plane, "m_origin", fx::nums({0, 0})); },
         "point dimension"},
        {"loop list cycle", [](SquareFace& s) { s.b.replace(s.loop, "m_nextLoop", s.b.ptr(s.loop)); },
         "loop-list cycle"},
        {"too many ring points",
         [](SquareFace& s) {
             std::vector<fx::Fv> interior;
             // The samples lie on the bottom side between its two ends, so the shape is still the
             // unit square and just the number of points is at fault.
             for (int i = 0; i < 10000; ++i) interior.push_back(fx::Builder::sample({i / 10000.0, 0}, 0, {}));
             s.b.replace(s.edges[0], "m_interiorEdgePnts", fx::list(std::move(interior)));
         },
         "planar face budget exceeded"},
        {"render style", [](SquareFace& s) { s.b.replace(s.face, "m_renderStyleId", Fv::str("x")); },
         "render style id: unsupported saved identifier shape"},
        {"pointer error passes", [](SquareFace& s) { s.b.replace(s.face, "m_pFirstLoop", Fv::u64(3)); },
         "missing pointer token"},
    };
    for (const auto& c : cases) expect_face_error(c.name, c.mutate, c.error);
}

TEST(PlanarFaces, FaceWithoutLoopsIgnoresEverythingElse) {
    SquareFace s;
    s.b.replace(s.face, "m_pFirstLoop", fx::null_pointer());
    // With loops present this value gives the \"face regions\" error, and the missing surface
    // would stop the face too. Success here shows that the loop pointer is tested before either of
    // them.
    s.b.replace(s.face, "m_faceRegions", fx::Fv::u64(1));
    s.b.remove(s.face, "m_pSurf");
    const auto m = mesh(s.b, s.face);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_FALSE(*m);
}

TEST(EdgeRings, LoopAndEdgeFailures) {
    using fx::Fv;
    struct Case {
        const char* name;
        Mutation mutate;
        std::string error;
    };
    // Gives edge 1 a second face with the chosen surface. The square stays first in the pair, so
    // its own side does not change.
    auto other_face = [](SquareFace& s, fx::Fv surface) {
        const auto f = s.b.add("Face", {{"m_pSurf", std::move(surface)}});
        s.b.replace(s.edges[1], "m_pFace", fx::list({s.b.ptr(s.face), s.b.ptr(f)}));
    };
    // The cases go from the loop record, through the chain of edges, to the samples and the joined
    // ring. Each keeps the earlier stages valid, so that the intended check is the one that
    // answers.
    const std::vector<Case> cases{
        {"loop class", [](SquareFace& s) { s.b.graph.objects[s.loop].class_name = "Loop"; }, "unsupported loop Loop"},
        {"open missing", [](SquareFace& s) { s.b.remove(s.loop, "m_open"); }, "open face loop"},
        {"open", [](SquareFace& s) { s.b.replace(s.loop, "m_open", Fv::boolean(true)); }, "open face loop"},
        {"owner", [](SquareFace& s) { s.b.replace(s.loop, "m_pFace", s.b.ptr(s.plane)); }, "loop owner mismatch"},
        {"empty loop", [](SquareFace& s) { s.b.replace(s.loop, "m_next", fx::null_pointer()); }, "empty loop"},
        {"loop of itself", [](SquareFace& s) { s.b.replace(s.loop, "m_next", s.b.ptr(s.loop)); },
         "too few boundary edges"},
        {"edge cycle",
         [](SquareFace& s) { s.b.replace(s.edges[3], "m_next", fx::list({s.b.ptr(s.edges[0]), fx::null_pointer()})); },
         "edge chain cycle before loop sentinel"},
        {"non-edge", [](SquareFace& s) { s.b.graph.objects[s.edges[2]].class_name = "Curve"; }, "nonedge loop member"},
        {"face pair", [](SquareFace& s) { s.b.replace(s.edges[0], "m_pFace", Fv::u64(0)); }, "edge face pair"},
        {"face on both sides",
         [](SquareFace& s) { s.b.replace(s.edges[0], "m_pFace", fx::list({s.b.ptr(s.face), s.b.ptr(s.face)})); },
         "ambiguous edge face side"},
        {"face on no side",
         [](SquareFace& s) { s.b.replace(s.edges[0], "m_pFace", fx::list({fx::null_pointer(), fx::null_pointer()})); },
         "ambiguous edge face side"},
        {"endpoints", [](SquareFace& s) { s.b.remove(s.edges[0], "m_firstAndLastEdgePnts"); }, "edge endpoints"},
        {"endpoint count",
         [](SquareFace& s) {
             const Fv e = fx::Builder::sample({0, 0}, 0, {});
             s.b.replace(s.edges[0], "m_firstAndLastEdgePnts", fx::list({e, e, e}));
         },
         "edge endpoint count"},
        {"interior", [](SquareFace& s) { s.b.remove(s.edges[0], "m_interiorEdgePnts"); }, "edge interior points"},
        {"sample side missing",
         [](SquareFace& s) {
             // The uv list has no entry for either side of the edge, so the lookup of this face's
             // point finds nothing to read.
             const Fv e = Fv::object({{"uv", fx::list({})}});
             s.b.replace(s.edges[0], "m_firstAndLastEdgePnts", fx::list({e, e}));
         },
         "point array"},
        {"null next", [](SquareFace& s) { s.b.replace(s.edges[0], "m_next", fx::list({fx::null_pointer()})); },
         "null next edge"},
        {"missing next", [](SquareFace& s) { s.b.replace(s.edges[0], "m_next", fx::list({})); }, "null next edge"},
        {"face pair length",
         [](SquareFace& s) { s.b.replace(s.edges[0], "m_pFace", fx::list({s.b.ptr(s.face)})); },
         "edge face pair length"},
        {"neighbour without surface", [&](SquareFace& s) { other_face(s, fx::null_pointer()); },
         "shared edge surface missing"},
        {"disconnected",
         [](SquareFace& s) {
             // Edge 1 ends at (1, 1) and edge 2 now starts at (1, 1.5). The gap of 0.5 is far
             // beyond what joining allows.
             s.b.replace(s.edges[2], "m_firstAndLastEdgePnts",
                         fx::list({fx::Builder::sample({1, 1.5}, 0, {}), fx::Builder::sample({0, 1.5}, 0, {})}));
         },
         "disconnected UV boundary"},
        {"degenerate",
         [](SquareFace& s) {
             // The edges still join end to end, (0, 0) to (1, 0), a stop, back to (0, 0), and a
             // stop. The ring therefore passes the joining step and fails for having only two
             // distinct points.
             s.b.replace(s.edges[1], "m_firstAndLastEdgePnts",
                         fx::list({fx::Builder::sample({1, 0}, 0, {}), fx::Builder::sample({1, 0}, 0, {})}));
             s.b.replace(s.edges[2], "m_firstAndLastEdgePnts",
                         fx::list({fx::Builder::sample({1, 0}, 0, {}), fx::Builder::sample({0, 0}, 0, {})}));
             s.b.replace(s.edges[3], "m_firstAndLastEdgePnts",
                         fx::list({fx::Builder::sample({0, 0}, 0, {}), fx::Builder::sample({0, 0}, 0, {})}));
         },
         "degenerate boundary"},
    };
    for (const auto& c : cases) expect_face_error(c.name, c.mutate, c.error);
    // A neighbour on another plane keeps the stored edge.
    SquareFace s;
    other_face(s, s.b.ptr(s.b.plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1})));
    // The second mesh call runs just when the check fails, since gtest builds the streamed text
    // only then, so error() is not asked of a successful result.
    EXPECT_TRUE(mesh(s.b, s.face)) << mesh(s.b, s.face).error().message();
}

TEST(EdgeRings, SegmentsJoinInEitherDirection) {
    // Taken in the order a, b, c, d the segments go once around the unit square.
    const sm::Segment a{{0, 0}, {1, 0}}, b{{1, 0}, {1, 1}}, c{{1, 1}, {0, 1}}, d{{0, 1}, {0, 0}};
    auto rev = [](sm::Segment s) {
        std::reverse(s.begin(), s.end());
        return s;
    };
    const sm::Ring square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A null metric asks for the strict join. The reversed b starts at (1, 1), but its end meets
    // the ring's end (1, 0), so it is walked backwards.
    EXPECT_EQ(sm::joined_within({a, rev(b), c, d}, nullptr), square);
    // The first segment may be turned as well. Reversed, a ends at (0, 0), where b does not begin,
    // and turning it back gives the same starting corner as before.
    EXPECT_EQ(sm::joined_within({rev(a), b, c, d}, nullptr), square);
    // Segments are turned but not reordered: c touches a at neither end, so the join stops even
    // though b would have fitted.
    EXPECT_FALSE(sm::joined_within({a, c, b, d}, nullptr));

    // Ends 1e-6 apart join only under a metric, which also refuses a segment
    // that meets the ring's end at both of its ends.
    const sm::StepMetric unit = [](const sm::Vec2& p, const sm::Vec2& q) { return std::hypot(q[0] - p[0], q[1] - p[1]); };
    const std::vector<sm::Segment> gaps{{{0, 0}, {1, 0}}, {{1, 1e-6}, {0, 1}}, {{0, 1 + 1e-6}, {0, 1e-6}}};
    EXPECT_FALSE(sm::joined_within(gaps, nullptr));
    // Where two ends nearly meet, the point already in the ring stays: (1, 0) is kept over (1,
    // 1e-6), and (0, 1) over (0, 1 + 1e-6). The last end, near the start, closes the ring and adds
    // no point.
    EXPECT_EQ(sm::joined_within(gaps, &unit), (sm::Ring{{0, 0}, {1, 0}, {0, 1}}));
    // Both ends of the second segment lie within 2e-6 of (1, 0), so its direction cannot be told.
    const std::vector<sm::Segment> both{{{0, 0}, {1, 0}}, {{1, 1e-6}, {1, 2e-6}}, {{1, 0}, {0, 0}}};
    EXPECT_FALSE(sm::joined_within(both, &unit));

    fx::Builder g;
    const auto plane = g.plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const auto face = g.face(plane);
    const sm::PointerIndex index(g.graph);
    // No metric is passed here. The face's plane supplies one, with unit axes, so the result
    // equals the join under the hand-made metric.
    EXPECT_EQ(sm::joined_ring(gaps, g.graph, index, face).value(), (sm::Ring{{0, 0}, {1, 0}, {0, 1}}));
    // A closed edge rules out the metric join.
    auto closed = gaps;
    // This segment begins and ends at (0, 0). Without it the same gaps joined a moment ago.
    closed.push_back({{0, 0}, {0.5, 0.5}, {0, 0}});
    EXPECT_EQ(sm::joined_ring(closed, g.graph, index, face).error().message(), "disconnected UV boundary");
    EXPECT_EQ(sm::joined_ring({a, {}}, g.graph, index, face).error().message(), "empty boundary edge");
}

TEST(EdgeRings, StepMetricsOfPlanesAndCylinders) {
    fx::Builder g;
    const auto plane = g.plane({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
    // The radius is stored as an unsigned integer, so the metric must accept whole numbers as well
    // as floating ones.
    const auto cyl = g.add("CylSurf", {{"m_radius", fx::Fv::u64(3)}, {"m_zVec", fx::vec({0, 0, 1})}});
    const auto other = g.add("ConeSurf", {});
    // The surfaces are added before the index is built, because the metric has to find them
    // through it. The faces come later and are passed by number.
    const sm::PointerIndex index(g.graph);
    const auto on_plane = sm::step_length(g.graph, index, g.face(plane));
    ASSERT_TRUE(on_plane);
    // One parameter step along an axis of length 2 covers a distance of 2, so lengths are measured
    // in space and not in parameters.
    EXPECT_DOUBLE_EQ((*on_plane)({0, 0}, {1, 0}), 2.0);
    const auto on_cylinder = sm::step_length(g.graph, index, g.face(cyl));
    ASSERT_TRUE(on_cylinder);
    // Around a cylinder the distance is radius times angle, 3 × 0.5 = 1.5.
    EXPECT_DOUBLE_EQ((*on_cylinder)({0, 0}, {0.5, 0}), 1.5);
    // A surface that is neither plane nor cylinder yields no metric, which leaves a ring on it
    // with the strict join alone.
    EXPECT_FALSE(sm::step_length(g.graph, index, g.face(other)));
}

TEST(PlanarRegions, RegionsThatTileTheFace) {
    // A 2 × 1 face split into two halves (optionally overlapping, or on a
    // slightly moved plane).
    struct Case {
        const char* name;
        double split_left, split_right;
        double origin_shift;
        bool passes;
    };
    // In the overlapping case the left half reaches 1.01 while the right one starts at 1, so a
    // strip of 0.01 is covered twice. The shifts lie on both sides of 1e-9 and fix how far a
    // region's plane may be from the face's.
    const std::vector<Case> cases{
        {"halves", 1, 1, 0, true},
        {"overlapping halves", 1.01, 1, 0, false},
        {"plane shifted within 1e-9", 1, 1, 5e-10, true},
        {"plane shifted beyond 1e-9", 1, 1, 2e-9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::Builder b;
        const auto plane = b.plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const auto left_plane = b.plane({c.origin_shift, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const auto left = b.face(left_plane);
        b.polygon_loop(left, {{0, 0}, {c.split_left, 0}, {c.split_left, 1}, {0, 1}});
        const auto right = b.face(plane);
        b.polygon_loop(right, {{c.split_right, 0}, {2, 0}, {2, 1}, {c.split_right, 1}});
        // The face keeps its own loop around both halves in addition to the region list, so the
        // regions can be compared with the outline they should fill.
        const auto f = b.face(plane, 2, {b.ptr(left), b.ptr(right)});
        b.polygon_loop(f, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
        const auto m = mesh(b, f);
        if (c.passes) {
            ASSERT_TRUE(m) << m.error().message();
            EXPECT_NEAR(mesh_area(**m), 2.0, 1e-12);
        } else {
            ASSERT_FALSE(m);
            EXPECT_EQ(m.error().message(), "face regions need subdivision");
        }
    }
}

TEST(PlanarRegions, RegionsThatDoNot) {
    using fx::Fv;
    // Each case edits a face with one region covering all of it.
    struct Case {
        const char* name;
        std::function<void(fx::Builder&, std::size_t face, std::size_t region)> mutate;
        std::string error;
    };
    // Each list entry changes one thing about a face that otherwise meshes. Most are answered with
    // the same text, so the name in the trace is what tells a failing case apart.
    const std::vector<Case> cases{
        {"null region", [](fx::Builder& b, std::size_t f, std::size_t) {
             b.replace(f, "m_faceRegions", fx::list({fx::null_pointer()}));
         }, "face regions need subdivision"},
        {"repeated region", [](fx::Builder& b, std::size_t f, std::size_t r) {
             b.replace(f, "m_faceRegions", fx::list({b.ptr(r), b.ptr(r)}));
         }, "face regions need subdivision"},
        {"region not a face", [](fx::Builder& b, std::size_t, std::size_t r) { b.graph.objects[r].class_name = "Edge"; },
         "face regions need subdivision"},
        {"region with regions", [](fx::Builder& b, std::size_t, std::size_t r) { b.remove(r, "m_faceRegions"); },
         "face regions need subdivision"},
        {"region off a plane", [](fx::Builder& b, std::size_t, std::size_t r) {
             b.replace(r, "m_pSurf", b.ptr(b.add("CylSurf")));
         }, "face regions need subdivision"},
        {"region with two loops", [](fx::Builder& b, std::size_t, std::size_t r) {
             b.polygon_loop(r, {{0.2, 0.2}, {0.2, 0.4}, {0.4, 0.4}, {0.4, 0.2}});
         }, "face regions need subdivision"},
        {"face with a hole", [](fx::Builder& b, std::size_t f, std::size_t) {
             b.polygon_loop(f, {{0.2, 0.2}, {0.2, 0.4}, {0.4, 0.4}, {0.4, 0.2}});
         }, "face regions need subdivision"},
        {"257 regions", [](fx::Builder& b, std::size_t f, std::size_t) {
             // The entries are values that cannot be resolved as pointers; a single one gives
             // \"missing pointer token\" in the next case. Getting the subdivision text instead
             // shows that the length of the list is checked before its entries are followed.
             b.replace(f, "m_faceRegions", fx::list(std::vector<Fv>(257, Fv::u64(0))));
         }, "face regions need subdivision"},
        {"region pointer error", [](fx::Builder& b, std::size_t f, std::size_t) {
             b.replace(f, "m_faceRegions", fx::list({Fv::u64(0)}));
         }, "missing pointer token"},
        // The regions share the face's ring points; the ring walk of a region
        // reports the budget under the curved text.
        {"region ring over the face's points", [](fx::Builder& b, std::size_t, std::size_t r) {
             // The old loop is dropped first, otherwise the region would have two loops and fail
             // for that reason. The circle has radius 0.4 about (0.5, 0.5), so it lies within the
             // face, and its 10,000 points come on top of the face's four.
             b.replace(r, "m_pFirstLoop", fx::null_pointer());
             std::vector<UV> circle;
             for (int i = 0; i < 10'000; ++i) {
                 const double a = 2 * std::numbers::pi * i / 10'000;
                 circle.push_back({0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)});
             }
             b.polygon_loop(r, circle);
         }, "cylinder trim budget exceeded"},
        {"corner 2e-7 outside", [](fx::Builder& b, std::size_t, std::size_t r) {
             // The corner is moved by 2e-7 along x, which adds an area of just 1e-7. A region must
             // not reach beyond the face even by that much.
             b.replace(r, "m_pFirstLoop", fx::null_pointer());
             b.polygon_loop(r, {{0, 0}, {1 + 2e-7, 0}, {1, 1}, {0, 1}});
         }, "face regions need subdivision"},
    };
    // Builds the face and its region on the same plane with the same square, applies the edit and
    // only then meshes, so the pointer index includes anything the edit added.
    auto run = [](const auto& mutate) {
        fx::Builder b;
        const auto plane = b.plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const auto region = b.face(plane);
        b.polygon_loop(region, kUnitSquare);
        const auto f = b.face(plane, 2, {b.ptr(region)});
        b.polygon_loop(f, kUnitSquare);
        mutate(b, f, region);
        return mesh(b, f);
    };
    // With no edit the face must mesh. This makes each failure below the result of its edit and
    // not of the setup.
    const auto whole = run([](fx::Builder&, std::size_t, std::size_t) {});
    ASSERT_TRUE(whole) << whole.error().message();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = run(c.mutate);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(), c.error);
    }
}
