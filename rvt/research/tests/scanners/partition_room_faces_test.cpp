// Face records of room solids, the solid header and face chains, and the
// arcs of cylindrical faces.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rvt/research/partition_room_boundaries.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using partition_fixture::Builder;
using partition_fixture::Bytes;
namespace prb = rvt::research::partition_room_boundaries;
using prb::Vec3;

// The defaults describe a plane face that reads: a unit range in u and v and unit axes at right
// angles. The radius is written only when axis is set.
struct FaceSpec {
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    Vec3 origin{0, 0, 0};
    Vec3 x{1, 0, 0};
    Vec3 y{0, 1, 0};
    std::optional<Vec3> axis;
    double radius = 0;
};

// The plane part ends at 158 with the last y coordinate; the axis follows at 158 and the radius at
// 182, up to 190. The resize pads a plane face with zeros or cuts the record short.
Bytes face(const FaceSpec& f, std::size_t size = 190) {
    Builder b;
    b.put_at<std::uint32_t>(0, 0x00080004).put_at(20, f.u0).put_at(28, f.v0).put_at(36, f.u1).put_at(44, f.v1);
    b.put_at<std::uint8_t>(85, 1);
    for (int k = 0; k < 3; ++k) {
        b.put_at(86 + 8 * k, f.origin[k]);
        b.put_at(110 + 8 * k, f.x[k]);
        b.put_at(134 + 8 * k, f.y[k]);
        if (f.axis) b.put_at(158 + 8 * k, (*f.axis)[k]);
    }
    if (f.axis) b.put_at(182, f.radius);
    b.b.resize(size);
    return b.b;
}

TEST(RoomFaces, FaceRecordsAndTheirTests) {
    EXPECT_TRUE(prb::face_at(face({}), 0));
    // 157 bytes lack the last byte of the y axis, while 158 are enough for a plane face.
    EXPECT_FALSE(prb::face_at(face({}, 157), 0));
    EXPECT_TRUE(prb::face_at(face({}, 158), 0));
    EXPECT_FALSE(prb::face_at(face({.u0 = 2, .u1 = 1}), 0));
    // An axis may miss unit length by a rounding error: 1e-7 too long passes, 1e-6 does not.
    EXPECT_FALSE(prb::face_at(face({.x = {1.000001, 0, 0}}), 0));
    EXPECT_TRUE(prb::face_at(face({.x = {1.0000001, 0, 0}}), 0));
    EXPECT_FALSE(prb::face_at(face({.origin = {1e31, 0, 0}}), 0));
    const FaceSpec round{.x = {1, 0, 0}, .y = {0, 1, 0}, .axis = Vec3{0, 0, 1}, .radius = 2};
    EXPECT_EQ(prb::face_at(face(round), 0)->cylinder, (prb::Cylinder{{0, 0, 1}, 2}));
    // A radius out of range at either end does not refuse the face; it is read without a cylinder.
    for (const double r : {1e-4, 10000.0}) {
        auto plain = round;
        plain.radius = r;
        const auto f = prb::face_at(face(plain), 0);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->cylinder);
    }
    // 23 bytes are one short of three doubles.
    EXPECT_FALSE(prb::read_f64s(Bytes(23), 0));
    Builder big;
    big.put(1.0).put(1e31).put(1.0);
    EXPECT_FALSE(prb::read_f64s(big.b, 0));
}

// Starts of faces lie spacing bytes apart. Spacing must be at least 190, or the unsigned
// subtraction wraps to a huge fill.
Bytes solid(std::size_t faces, std::size_t spacing, bool wide_header) {
    Builder b;
    b.fill(8, 0);
    if (wide_header) b.fill(4, 0xFF);
    b.put<std::uint32_t>(0x00089004);
    for (std::size_t k = 0; k < faces; ++k) {
        b.bytes(face({}));
        b.fill(spacing - 190, 0);
    }
    return b.b;
}

TEST(RoomFaces, SolidsAndTheirFaceChains) {
    EXPECT_EQ(prb::solid_faces_start(solid(1, 200, false), 0), 12u);
    EXPECT_EQ(prb::solid_faces_start(solid(1, 200, true), 0), 16u);
    EXPECT_EQ(prb::solid_faces(solid(3, 200, true), 0).size(), 3u);
    EXPECT_EQ(prb::solid_faces(solid(512, 200, false), 0).size(), 512u);
    // One face more than 512 gives an empty result, not the first 512.
    EXPECT_TRUE(prb::solid_faces(solid(513, 200, false), 0).empty());
    EXPECT_EQ(prb::solid_faces(solid(2, 600, false), 0).size(), 1u);  // the gap is 512 bytes
    // A face that does not read is passed over in the search.
    Builder skip;
    skip.fill(8, 0).put<std::uint32_t>(0x00089004).bytes(face({.u0 = 2, .u1 = 1})).bytes(face({}));
    EXPECT_EQ(prb::solid_faces(skip.b, 0).size(), 1u);
    // With 0 as the last argument the chain stops after the first of three faces.
    EXPECT_EQ(prb::follow_faces(solid(3, 200, false), 12, 512, 0).size(), 1u);
}

prb::RoomFace cylinder(double u0, double u1, double radius, Vec3 x = {1, 0, 0}, Vec3 y = {0, 1, 0}) {
    prb::RoomFace f;
    f.cylinder = prb::Cylinder{{0, 0, 1}, radius};
    f.u_start = u0;
    f.u_end = u1;
    f.x_axis = x;
    f.y_axis = y;
    return f;
}

// A sweep of zero or clearly over a full turn gives no arc. A tiny radius still gives one segment,
// and a large one stays within 1024.
TEST(RoomFaces, ArcSegments) {
    EXPECT_FALSE(cylinder(0, 2 * std::numbers::pi + 2e-6, 1).arc_segments());
    EXPECT_FALSE(cylinder(1, 1, 1).arc_segments());
    EXPECT_EQ(cylinder(0, 2 * std::numbers::pi, 0.00025).arc_segments()->size(), 1u);
    EXPECT_LE(cylinder(0, 2 * std::numbers::pi, 9999).arc_segments()->size(), 1024u);
    // A counter-clockwise full circle comes out clockwise.
    const auto full = *cylinder(0, 2 * std::numbers::pi, 1).arc_segments();
    // Each segment is x0, y0, x1, y1, so the sum of cross products is twice the signed area; a
    // negative sum means clockwise.
    double twice = 0;
    for (const auto& e : full) twice += e[0] * e[3] - e[2] * e[1];
    EXPECT_LT(twice, 0);
    prb::RoomFace plane;
    EXPECT_FALSE(plane.arc_segments());
}

}  // namespace
