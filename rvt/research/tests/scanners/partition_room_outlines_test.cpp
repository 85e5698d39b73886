// Room outlines from the faces of room solids: wall edges at the floor,
// snapping, the fit to the record box, cut parameters and crossings, the
// outline of overlapping walls, and the outline from the solid's topology.

#include <gtest/gtest.h>

#include "rvt/research/partition_room_outlines.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using partition_fixture::Builder;
using partition_fixture::Bytes;
namespace prb = rvt::research::partition_room_boundaries;
using prb::PlanEdge;
using prb::RoomFace;
using prb::Vec3;

// A vertical wall face from (x0, y0) to (x1, y1), from z0 up by h.
RoomFace wall(double x0, double y0, double x1, double y1, double z0 = 0, double h = 10) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    RoomFace f;
    f.origin = {x0, y0, z0};
    f.x_axis = {0, 0, 1};
    f.y_axis = {(x1 - x0) / len, (y1 - y0) / len, 0};
    f.u_start = 0;
    f.u_end = h;
    f.v_start = 0;
    f.v_end = len;
    return f;
}

// Counter-clockwise walls from corner to corner.
std::vector<RoomFace> square_walls() { return {wall(0, 0, 10, 0), wall(10, 0, 10, 10), wall(10, 10, 0, 10), wall(0, 10, 0, 0)}; }

const prb::RecordBox kBox{0, 0, 0, 10, 10, 10};

TEST(RoomOutlines, WallEdgesSnapsAndTheBox) {
    EXPECT_TRUE(prb::wall_edges(std::vector{wall(0, 0, 1, 0, 0.0015)}, 2, true, 0)->empty());
    EXPECT_EQ(prb::wall_edges(std::vector{wall(0, 0, 1, 0, 0.0009)}, 2, true, 0)->size(), 1u);
    auto tilted = wall(0, 0, 1, 0);
    tilted.y_axis[2] = 2e-9;
    EXPECT_TRUE(prb::wall_edges(std::vector{tilted}, 2, true, 0)->empty());
    EXPECT_FALSE(prb::wall_edges(std::vector<RoomFace>(2049, wall(0, 0, 1, 0)), 2, true, 0));

    std::vector<PlanEdge> edges{{0, 0, 1, 0}, {1.00005, 0.00005, 1, 1}, {1.00015, 0, 2, 0}};
    prb::snap_ends_within(edges, 1e-4);
    EXPECT_EQ(edges[1], (PlanEdge{1, 0, 1, 1}));
    EXPECT_EQ(edges[2][0], 1.00015);

    auto square = [](double inset_right) {
        prb::PlanProfile p;
        p.outer = {{0.0005, 0.0005}, {9.9995 - inset_right, 0.0005}, {9.9995 - inset_right, 9.9995}, {0.0005, 9.9995}};
        return p;
    };
    EXPECT_TRUE(prb::profile_on_box(square(0), kBox, 0));
    EXPECT_FALSE(prb::profile_on_box(square(0.0015), kBox, 0));
    EXPECT_TRUE(prb::profile_on_box(square(0.0015), kBox, 0.02));
    EXPECT_FALSE(prb::profile_on_box(prb::PlanProfile{}, kBox, 0));

    const auto outline = prb::walk_outline(square_walls(), kBox, true);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->outer.size(), 4u);
}

TEST(RoomOutlines, CutParametersAndCrossings) {
    using P = std::pair<std::vector<double>, std::vector<double>>;
    EXPECT_EQ(prb::cut_parameters({0, 0, 2, 2}, {0, 2, 2, 0}), (P{{0.5}, {0.5}}));
    EXPECT_EQ(prb::cut_parameters({0, 0, 2, 0}, {1, 0, 1, 2}), (P{{0.5}, {0.0}}));
    EXPECT_EQ(prb::cut_parameters({0, 0, 2, 0}, {1, 0, 3, 0}), (P{{0.5, 1.5}, {-0.5, 0.5}}));
    EXPECT_EQ(prb::cut_parameters({0, 0, 2, 0}, {0, 2e-5, 2, 2e-5}), P{});
    const std::vector<PlanEdge> t{{0, 0, 2, 0}, {1, 0, 1, 2}};
    EXPECT_TRUE(prb::crosses(t));
    const std::vector<PlanEdge> chain{{0, 0, 1, 0}, {1, 0, 1, 1}};
    EXPECT_FALSE(prb::crosses(chain));
}

TEST(RoomOutlines, SpanOutlines) {
    const auto direct = prb::span_outline(square_walls(), kBox, 0);
    ASSERT_TRUE(direct);
    EXPECT_TRUE(direct->second);
    // One side drawn as two walls that overlap: the walls alone do not
    // close, the pieces that bound the inside do.
    auto overlapping = square_walls();
    overlapping[0] = wall(0, 0, 6, 0);
    overlapping.push_back(wall(4, 0, 10, 0));
    const auto region = prb::span_outline(overlapping, kBox, 0);
    ASSERT_TRUE(region);
    EXPECT_FALSE(region->second);
    EXPECT_EQ(region->first.outer.size(), 4u);
    auto high = square_walls();
    high[0].u_end = 10.002;
    EXPECT_FALSE(prb::span_outline(high, kBox, 0));
    EXPECT_FALSE(prb::span_outline(std::vector<RoomFace>(513, wall(0, 0, 1, 0)), kBox, 0));
}

// A box-shaped room solid 10 ft high over (0, 0) to (10, 10): its header, its
// topology block, its edges and its six faces.
struct Plane {
    Vec3 origin, x, y;
};
Bytes face_record(std::uint32_t id, const Plane& p) {
    Builder b;
    b.put_at<std::uint32_t>(0, 0x00080004).put_at<std::uint32_t>(4, 0).put_at<std::uint32_t>(8, id);
    b.put_at(20, 0.0).put_at(28, 0.0).put_at(36, 10.0).put_at(44, 10.0).put_at<std::uint8_t>(85, 1);
    for (int k = 0; k < 3; ++k) b.put_at(86 + 8 * k, p.origin[k]).put_at(110 + 8 * k, p.x[k]).put_at(134 + 8 * k, p.y[k]);
    b.b.resize(190);
    return b.b;
}
Bytes edge_record(std::uint32_t a, std::uint32_t b, std::array<double, 8> uvs) {
    Builder e;
    e.put_at<std::uint32_t>(0, 0x00088204).put_at(4, a).put_at(8, b);
    for (int k = 0; k < 8; ++k) e.put_at(32 + 8 * k, uvs[k]);
    return e.b;
}

Bytes box_solid(double bad = 0) {
    Builder s;
    s.fill(8, 0).put<std::uint32_t>(0x00089004);
    s.put<std::uint32_t>(0x0008C004).put<std::uint32_t>(6).put<std::uint32_t>(4).fill(36, 0);
    // Faces: 4 floor, 5 ceiling, 6 south, 7 east, 8 north, 9 west; a wall's
    // (u, v) is (height, distance along it).
    const double z = 10;
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::array<double, 8>>> edges{
        {4, 6, {0, 0, 0, 0, 10, 0, 0, 10}},    {4, 7, {10, 0, 0, 0, 10, 10, 0, 10}},
        {4, 8, {10, 10, 0, 0, 0, 10, 0, 10}},  {4, 9, {0, 10, 0, 0, 0, 0, 0, 10}},
        {5, 6, {0, 0, z, 0, 10, 0, z, 10}},    {5, 7, {10, 0, z, 0, 10, 10, z, 10}},
        {5, 8, {10, 10, z, 0, 0, 10, z, 10}},  {5, 9, {0, 10, z, 0, 0, 0, z, 10}},
        {6, 7, {0, 10, 0, 0, z, 10, z, 0}},    {7, 8, {0, 10, 0, 0, z, 10, z, 0}},
        {8, 9, {0, 10, 0, 0, z, 10, z, 0}},    {9, 6, {0, 10, 0, 0, z, 10, z, 0}},
    };
    for (const auto& [a, b, uv] : edges) {
        auto values = uv;
        if (a == 4 && b == 6) values[0] += bad;
        s.bytes(edge_record(a, b, values));
    }
    s.bytes(face_record(4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    s.bytes(face_record(5, {{0, 0, 10}, {1, 0, 0}, {0, 1, 0}}));
    s.bytes(face_record(6, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}));
    s.bytes(face_record(7, {{10, 0, 0}, {0, 0, 1}, {0, 1, 0}}));
    s.bytes(face_record(8, {{10, 10, 0}, {0, 0, 1}, {-1, 0, 0}}));
    s.bytes(face_record(9, {{0, 10, 0}, {0, 0, 1}, {0, -1, 0}}));
    return s.b;
}

TEST(RoomOutlines, OutlinesFromTheTopologyOfSolids) {
    const Bytes one = box_solid();
    const std::uint64_t at_zero[] = {0};
    const auto outline = prb::edge_outline_of_solids_at(one, at_zero, kBox, true);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->first.outer.size(), 4u);
    EXPECT_EQ(outline->second, std::vector<std::uint64_t>{0});
    EXPECT_TRUE(prb::edge_outline_of_solids_at(one, at_zero, kBox, false)->second.empty());

    // Two equal solids give the outline once; a solid that does not read
    // changes nothing; an edge whose planes disagree fails its solid.
    Builder two;
    two.bytes(one).bytes(box_solid(0.002)).bytes(one);
    const std::uint64_t three[] = {0, one.size(), 2 * one.size()};
    const auto both = prb::edge_outline_of_solids_at(two.b, three, kBox, true);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->second, (std::vector<std::uint64_t>{0, 2 * one.size()}));
    const std::uint64_t bad[] = {one.size()};
    EXPECT_FALSE(prb::edge_outline_of_solids_at(two.b, bad, kBox, true));
    EXPECT_FALSE(prb::edge_outline_of_solids_at(one, {}, kBox, true));
}

}  // namespace
