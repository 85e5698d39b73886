/*
 * Checks the measures taken from triangle meshes: enclosed volume, prism length and caps, side
 * areas of walls with openings, and the level faces and separate parts of slabs. Small solids with
 * sizes easy to compute by hand are built as faces or shared-corner meshes, then damaged in one
 * way at a time, by a missing, doubled or reversed triangle, a gap or a slight tilt. The expected
 * values show both the correct result and when a measure must give none. An empty optional is such
 * a refusal, so the tests check for a value before they read it.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/ifc/mesh_volume.hpp"
#include "rvt/ifc/mesh_wall_quantities.hpp"
#include "rvt/ifc/saved_mesh_pass.hpp"
#include "rvt/ifc/tests/saved_face_fixture.hpp"

namespace {

using namespace saved_face_fixture;
namespace mv = rvt::ifc::mesh_volume;
namespace wq = rvt::ifc::mesh_wall_quantities;
namespace sm = rvt::ifc::saved_meshes;
using Mesh = rvt::ifc::body_geometry::Mesh;
using SideKind = wq::SideAreas::Kind;

// The box with shared corners: 8 points, 12 outward triangles.
Mesh welded_box(P lo, P hi) {
    Mesh m;
    // The bits of k choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // therefore high x, low y, high z, and the triangle table below depends on this numbering.
    for (int k = 0; k < 8; ++k)
        m.points.push_back({k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]});
    m.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return m;
}

Mesh reversed(Mesh m) {
    // Swapping two corners turns a triangle over without changing its edges, so the mesh stays
    // closed but faces inward.
    for (auto& t : m.triangles) std::swap(t[1], t[2]);
    return m;
}

TEST(MeshVolume, ClosedMeshes) {
    const auto box = welded_box({0, 0, 0}, {1, 2, 3});
    auto open = box;
    // One triangle less leaves three edges with a triangle on just one side, so nothing is
    // enclosed.
    open.triangles.pop_back();
    auto doubled = box;
    // The repeated triangle gives its three edges a third user, which also stops the mesh from
    // counting as closed.
    doubled.triangles.push_back(box.triangles.front());
    auto two = box;
    two.append(welded_box({5, 0, 0}, {6, 1, 1}));
    struct Case {
        const char* name;
        Mesh mesh;
        std::optional<mv::ClosedMesh> expected;
    };
    // The expected numbers are volume, vertices, triangles and components. A box of 1 by 2 by 3
    // has volume 6 whether it faces outward or inward, and the soup's repeated corners are merged
    // to 8. The two boxes add up to 6 + 1 = 7 in two components.
    const std::vector<Case> cases = {
        {"outward", box, mv::ClosedMesh{6, 8, 12, 1}},
        {"inward", reversed(box), mv::ClosedMesh{6, 8, 12, 1}},
        {"soup", joined(saved_face_fixture::box({0, 0, 0}, {1, 2, 3})), mv::ClosedMesh{6, 8, 12, 1}},
        {"open", open, std::nullopt},
        {"doubled triangle", doubled, std::nullopt},
        {"two boxes", two, mv::ClosedMesh{7, 16, 24, 2}},
        {"no points", Mesh{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = mv::closed_mesh(c.mesh.points, c.mesh.triangles);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_NEAR(got->volume, c.expected->volume, 1e-12) << c.name;
        EXPECT_EQ(got->vertices, c.expected->vertices) << c.name;
        EXPECT_EQ(got->triangles, c.expected->triangles) << c.name;
        EXPECT_EQ(got->components, c.expected->components) << c.name;
    }
    // Two separate boxes are not one prism, although each of them is closed.
    EXPECT_FALSE(mv::longest_flat_prism(two.points, two.triangles));
}

TEST(MeshVolume, PrismsAndFlatFaces) {
    const auto bar = joined(box({0, 0, 0}, {1, 1, 3}));
    const auto prism = mv::longest_flat_prism(bar.points, bar.triangles);
    ASSERT_TRUE(prism);
    // The axis may point either way along the bar, so only the size of its z part is checked.
    EXPECT_NEAR(std::abs(prism->direction.z), 1, 1e-12);
    EXPECT_NEAR(prism->caps[0].area, 1, 1e-12);
    EXPECT_NEAR(prism->caps[1].area, 1, 1e-12);
    EXPECT_NEAR(prism->length, 3, 1e-12);
    // Four sides of 1 by 3 give 12. The caps are not part of it.
    EXPECT_NEAR(prism->side_area, 12, 1e-12);
    EXPECT_NEAR(prism->volume, 3, 1e-12);
    EXPECT_NEAR(prism->cap_area, 1, 1e-12);
    EXPECT_TRUE(prism->caps[0].square && prism->caps[1].square);

    const auto cube = welded_box({0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(mv::longest_flat_prism(cube.points, cube.triangles));  // three equal lengths at right angles
    // A direction of zero length or with a NaN in it gives no prism.
    EXPECT_FALSE(mv::prism_along(bar.points, bar.triangles, {0, 0, 0}));
    EXPECT_FALSE(mv::prism_along(bar.points, bar.triangles, {NAN, 0, 1}));
    // The direction need not have unit length: with {2, 0, 0} the length along x is still 1. The
    // caps are then the 1 by 3 sides, centred at half the height, 1.5.
    const auto along_x = mv::prism_along(bar.points, bar.triangles, {2, 0, 0});
    ASSERT_TRUE(along_x);
    EXPECT_NEAR(along_x->length, 1, 1e-12);
    EXPECT_NEAR(along_x->caps[0].area, 3, 1e-12);
    EXPECT_NEAR(along_x->caps[0].centroid.z, 1.5, 1e-12);

    // A bar whose end is a ridge of two planes: three cap planes.
    Mesh ridge;
    const std::vector<std::array<double, 2>> ring = {{0, 0}, {1, 0}, {1, 3}, {0.5, 3.5}, {0, 3}};
    std::vector<Primitive> faces;
    std::vector<Tri> bottom, top;
    // Both ends are cut into triangles as fans from the first ring point. The bottom keeps the
    // corner order of the top, so it is the normal passed to face that says it looks down.
    for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
        bottom.push_back({P{ring[0][0], ring[0][1], 0}, P{ring[k][0], ring[k][1], 0}, P{ring[k + 1][0], ring[k + 1][1], 0}});
        top.push_back({P{ring[0][0], ring[0][1], 1}, P{ring[k][0], ring[k][1], 1}, P{ring[k + 1][0], ring[k + 1][1], 1}});
    }
    faces.push_back(face(bottom, {0, 0, -1}));
    faces.push_back(face(top, {0, 0, 1}));
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const auto a = ring[k], b = ring[(k + 1) % ring.size()];
        // The ring runs counterclockwise, so (dy, -dx) of an edge points outward. The normal is
        // not scaled to unit length.
        faces.push_back(face(quad({a[0], a[1], 0}, {b[0], b[1], 0}, {b[0], b[1], 1}, {a[0], a[1], 1}), {b[1] - a[1], a[0] - b[0], 0}));
    }
    ridge = joined(faces);
    EXPECT_TRUE(mv::closed_mesh(ridge.points, ridge.triangles));
    // Along z the two ends are flat pentagons, so this works. Along y one end is the ridge, and
    // the same body is refused.
    EXPECT_TRUE(mv::prism_along(ridge.points, ridge.triangles, {0, 0, 1}));
    EXPECT_FALSE(mv::prism_along(ridge.points, ridge.triangles, {0, 1, 0}));

    Primitive one;
    one.normals = {{0, 0, 1}};
    Primitive off = one;
    // A second normal tilted by 2e-9 is already too much for a flat face.
    off.normals.push_back({0, 2e-9, 1});
    Primitive bare;
    EXPECT_FALSE(mv::all_faces_flat({}));
    EXPECT_TRUE(mv::all_faces_flat(std::vector{one}));
    EXPECT_FALSE(mv::all_faces_flat(std::vector{one, off}));
    // A face without normals cannot be shown to be flat, so a single one makes the answer false,
    // as does an empty list.
    EXPECT_FALSE(mv::all_faces_flat(std::vector{one, bare}));
}

TEST(WallMeshQuantities, SidesOpeningsAndRefusals) {
    // The window's box, a little deeper than the wall.
    const wq::OpeningBox window = {3, -0.1, 6, -0.1, 6, 0.6, 3, 0.6, 2, 5};
    const auto plain = box({0, 0, 0}, {10, 0.5, 8});
    // The last argument leaves out the normals, so the winding alone says which way a face looks.
    auto flipped = box({0, 0, 0}, {10, 0.5, 8}, false);
    for (auto& t : flipped[3].triangles) std::swap(t[1], t[2]);
    auto flipped_with_normals = box({0, 0, 0}, {10, 0.5, 8});
    for (auto& t : flipped_with_normals[3].triangles) std::swap(t[1], t[2]);
    auto half_flipped = box({0, 0, 0}, {10, 0.5, 8}, false);
    std::swap(half_flipped[3].triangles[0][1], half_flipped[3].triangles[0][2]);
    std::vector<Primitive> triangle_plan;
    {
        // The plan is a right triangle with sides 3, 4 and 5 and height 2, so the volume is 6 * 2
        // = 12. The largest side is 5 * 2 = 10 and has no opposite face, which leaves just a net
        // area.
        const P a{0, 0, 0}, b{4, 0, 0}, c{0, 3, 0}, up{0, 0, 2};
        const auto lift = [&](P p) { return P{p[0], p[1], p[2] + up[2]}; };
        triangle_plan = {face({{a, b, c}}, {0, 0, -1}), face({{lift(a), lift(b), lift(c)}}, {0, 0, 1}),
                         face(quad(a, b, lift(b), lift(a)), {0, -1, 0}), face(quad(b, c, lift(c), lift(b)), {3, 4, 0}),
                         face(quad(c, a, lift(a), lift(c)), {-1, 0, 0})};
    }
    struct Case {
        const char* name;
        std::vector<Primitive> faces;
        std::vector<wq::OpeningBox> boxes;
        bool unread;
        double angle;
        std::optional<wq::SideAreas> sides;  // none: no result
        double volume;
        double height;
    };
    const double turn = 0.5;
    wq::OpeningBox turned_window{};
    // The corners get the same turn and shift that the wall gets from placed, so the opening still
    // fits. The two heights are copied unchanged below, since nothing moves in z.
    for (int k = 0; k < 4; ++k) {
        const double x = window[2 * k], y = window[2 * k + 1];
        turned_window[2 * k] = std::cos(turn) * x - std::sin(turn) * y + 100;
        turned_window[2 * k + 1] = std::sin(turn) * x + std::cos(turn) * y + 50;
    }
    turned_window[8] = 2;
    turned_window[9] = 5;
    // The wall's side is 10 * 8 = 80 and the window takes 3 * 3 = 9, so the net area is 71 and the
    // volume 71 * 0.5 = 35.5. Where the cuts are unread or the box is absent, no side area is
    // given, but volume and height still are. Reversed faces are accepted only with normals to
    // correct them.
    const std::vector<Case> cases = {
        {"box", plain, {}, false, 0, wq::SideAreas{SideKind::NetAndGross, 80, 80}, 40, 8},
        {"window", window_wall(), {window}, false, 0, wq::SideAreas{SideKind::NetAndGross, 71, 80}, 35.5, 8},
        {"window turned", placed(window_wall(), turn, {100, 50, 0}), {turned_window}, false, turn,
         wq::SideAreas{SideKind::NetAndGross, 71, 80}, 35.5, 8},
        {"window, cuts unread", window_wall(), {window}, true, 0, wq::SideAreas{}, 35.5, 8},
        {"window, no boxes", window_wall(), {}, false, 0, wq::SideAreas{}, 35.5, 8},
        {"triangular plan", triangle_plan, {}, false, 0, wq::SideAreas{SideKind::NetOnly, 10, 0}, 12, 2},
        {"face wound against, no normals", flipped, {}, false, 0, std::nullopt, 0, 0},
        {"face wound against, normals", flipped_with_normals, {}, false, 0, wq::SideAreas{SideKind::NetAndGross, 80, 80}, 40, 8},
        {"half a face wound against", half_flipped, {}, false, 0, std::nullopt, 0, 0},
        {"no faces", {}, {}, false, 0, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        const auto got = wq::wall_mesh_quantities(c.faces, c.boxes, c.unread, c.angle);
        // Absent sides in a case mean that no result at all is expected. A default SideAreas means
        // a result without side areas.
        ASSERT_EQ(got.has_value(), c.sides.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->side_areas.kind, c.sides->kind) << c.name;
        EXPECT_NEAR(got->side_areas.net, c.sides->net, 1e-9) << c.name;
        EXPECT_NEAR(got->side_areas.gross, c.sides->gross, 1e-9) << c.name;
        EXPECT_NEAR(got->volume, c.volume, 1e-9) << c.name;
        EXPECT_NEAR(got->height, c.height, 1e-12) << c.name;
    }

    // Sides: two opposite faces of unequal outlines, or an outline that
    // cannot be followed, give only the net area.
    const std::vector<wq::Side> unequal = {{0, 1, 5, 5}, {0, -1, 4, 4.5}};
    // A side is its direction in the plan, its net area and the area within its outline. The
    // outlines 5 and 4.5 differ, so the larger net area of 5 is kept and gross stays 0.
    EXPECT_EQ(wq::largest_side_areas(unequal), (wq::SideAreas{SideKind::NetOnly, 5, 0}));
    const std::vector<wq::Side> unfollowed = {{0, 1, 5, 5}, {0, -1, 4, NAN}};
    EXPECT_EQ(wq::largest_side_areas(unfollowed).kind, SideKind::NetOnly);
}

TEST(SavedMeshFaces, LevelTrianglesPiecesAndFaceAreas) {
    Primitive level;
    // 1.0625 is exact in binary, so a thousand times it is exactly 1062.5 and the rounding of a
    // true half is tested.
    level.points = {{0, 0, 1.0625}, {0, 1, 1.0625}, {1, 0, 1.0625}, {0, 0, 0}, {0, 0, 1}, {5, 5, 5}};
    level.normals.assign(level.points.size(), {0, 0, 1});
    // Clockwise from above but upward normals; vertical; degenerate; out of range.
    level.triangles = {{0, 1, 2}, {3, 2, 4}, {0, 0, 2}, {0, 1, 9}};
    const auto h = sm::horizontal_triangles(level);
    // One entry comes back for each triangle, in order, and it is empty where the triangle is not
    // level or cannot be used.
    ASSERT_EQ(h.size(), 4u);
    ASSERT_TRUE(h[0]);
    EXPECT_TRUE(h[0]->up);
    EXPECT_EQ(h[0]->level, 1063);  // 1062.5 rounds away from zero
    EXPECT_NEAR(h[0]->area, 0.5, 1e-15);
    EXPECT_FALSE(h[1] || h[2] || h[3]);
    Primitive tilted;
    // A rise of 0.05 over a length of 1 is already too steep to be level.
    tilted.points = {{0, 0, 0}, {1, 0, 0.05}, {0, 1, 0}};
    tilted.triangles = {{0, 1, 2}};
    EXPECT_FALSE(sm::horizontal_triangles(tilted)[0]);

    // The first two triangles touch in a single corner, (1, 0, 0), and that is enough to join
    // them. In the third that corner is moved by 2e-6, which is enough to separate them.
    const sm::Corners t1 = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    const sm::Corners t2 = {{{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}};
    const sm::Corners t3 = {{{1 + 2e-6, 0, 0}, {2, 0, 0}, {2, 1, 0}}};
    const auto shared = sm::part_roots(std::vector{t1, t2});
    // Only equality of the roots has a meaning here; which number a part gets is not checked.
    EXPECT_EQ(shared[0], shared[1]);
    const auto apart = sm::part_roots(std::vector{t1, t3});
    EXPECT_NE(apart[0], apart[1]);
    EXPECT_EQ(sm::pieces({}), 0u);

    // Flat tops and bottoms.
    const auto slab = box({0, 0, 0}, {2, 3, 0.5});
    auto split_top = slab;
    // The top becomes two strips with a gap from 0.9 to 1.1, so it is no longer one piece and no
    // area is given.
    split_top[1] = face(quad({0, 0, 0.5}, {0.9, 0, 0.5}, {0.9, 3, 0.5}, {0, 3, 0.5}), {0, 0, 1});
    split_top.push_back(face(quad({1.1, 0, 0.5}, {2, 0, 0.5}, {2, 3, 0.5}, {1.1, 3, 0.5}), {0, 0, 1}));
    auto smaller_top = slab;
    // This top measures 2 * 3.006 = 6.012 against 6 for the bottom. Even this small difference is
    // refused.
    smaller_top[1] = face(quad({0, 0, 0.5}, {2, 0, 0.5}, {2, 3.006, 0.5}, {0, 3.006, 0.5}), {0, 0, 1});
    EXPECT_NEAR(*sm::one_piece_face_area(slab), 6, 1e-12);
    EXPECT_FALSE(sm::one_piece_face_area(split_top));
    // A top without a bottom has nothing to be compared with.
    EXPECT_FALSE(sm::one_piece_face_area(std::vector{slab[1]}));
    EXPECT_FALSE(sm::one_piece_face_area(smaller_top));
    EXPECT_TRUE(sm::one_part(slab));
    auto two_slabs = slab;
    // The second box starts at x = 5 and the slab ends at x = 2, so they share no corner and count
    // as two parts.
    for (auto& f : box({5, 0, 0}, {6, 1, 1})) two_slabs.push_back(f);
    EXPECT_FALSE(sm::one_part(two_slabs));
}

}  // namespace
