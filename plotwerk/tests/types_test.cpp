/*
 * Pins the value types to fixed inputs and results, many of them at an edge, such as a tie between
 * two widths or a mirror line too long to subtract. The tests share no state, so they run in any
 * order. Geometry goes through expect_near because roots and sines round; exact equality is kept
 * where a result must be the identity or an untouched box.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "plotwerk/types.hpp"

namespace plotwerk {
namespace {

TEST(Handle, DisplayAndSaturation) {
    EXPECT_EQ(Handle(31).to_string(), "0x1F");
    EXPECT_EQ(Handle().to_string(), "0x0");
    EXPECT_EQ(Handle(UINT64_MAX).next_saturating().value, UINT64_MAX);
    EXPECT_EQ(Handle(5).next_saturating().value, 6u);
}

TEST(DxfVersion, ParseCodes) {
    struct Case {
        const char* code;
        std::optional<DxfVersion> want;
    };
    // AD is read as AC, while lower case, a trailing space and an unlisted number are refused.
    // Refusal is an empty optional, not DxfVersion::Unknown.
    const Case cases[] = {
        {"AC1009", DxfVersion::AC1009}, {"AC1032", DxfVersion::AC1032}, {"AD1018", DxfVersion::AC1018},
        {"ac1018", std::nullopt},       {"AC1018 ", std::nullopt},      {"AC1019", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_dxf_version(c.code), c.want) << c.code;
    EXPECT_EQ(dxf_version_name(DxfVersion::Unknown), "Unknown");
    EXPECT_EQ(dxf_version_name(DxfVersion::AC1018), "AC1018");
    EXPECT_LT(DxfVersion::AC1015, DxfVersion::AC1018);
}

TEST(Color, FromIndex) {
    struct Case {
        std::int16_t n;
        Color want;
    };
    // 300 and -300 part ways: the first falls back to 7, the second is held at 255. Cutting 300 to
    // eight bits would give 44.
    const Case cases[] = {{0, Color::by_block()},  {256, Color::by_layer()}, {257, Color::by_entity()},
                          {7, Color::index(7)},    {300, Color::index(7)},   {-5, Color::index(5)},
                          {-255, Color::index(255)}, {-300, Color::index(255)}};
    for (const auto& c : cases) EXPECT_EQ(Color::from_index(c.n), c.want) << c.n;
}

TEST(Color, ApproximateIndex) {
    struct Case {
        Color c;
        std::uint16_t want;
    };
    // Red stands in the palette at 1 and 10, white at 7 and 255; the lower index is expected.
    // Black gives 18, not the black entry 0, because 0 as a colour number means by block.
    const Case cases[] = {{Color::rgb(255, 255, 255), 7}, {Color::rgb(255, 0, 0), 1},   {Color::rgb(128, 128, 128), 8},
                          {Color::rgb(100, 100, 100), 251}, {Color::rgb(0, 0, 0), 18},  {Color::by_layer(), 256},
                          {Color::by_entity(), 257},      {Color::by_block(), 0},      {Color::index(42), 42}};
    for (const auto& c : cases) EXPECT_EQ(c.c.approximate_index(), c.want);
    const auto& p = aci_palette();
    struct Entry {
        int i;
        Rgb8 rgb;
    };
    // Entries 11, 13 and 21 lie halfway from the entry before to its strongest channel, fractions
    // dropped: the green of 21 is (63 + 255) / 2 = 159.
    const Entry entries[] = {{10, {255, 0, 0}},   {11, {255, 127, 127}}, {12, {204, 0, 0}},
                             {13, {204, 102, 102}}, {20, {255, 63, 0}},  {21, {255, 159, 127}},
                             {250, {51, 51, 51}},  {255, {255, 255, 255}}};
    for (const auto& e : entries) {
        auto got = p[static_cast<std::size_t>(e.i)];
        EXPECT_EQ(got.r, e.rgb.r) << e.i;
        EXPECT_EQ(got.g, e.rgb.g) << e.i;
        EXPECT_EQ(got.b, e.rgb.b) << e.i;
    }
}

TEST(LineWeightAndTransparency, Conversions) {
    EXPECT_EQ(LineWeight::value(211).to_dwg_index(), 23);
    // A width off the table takes the index of the nearest standard one,
    // the thinner of two as near; a negative one is by layer.
    EXPECT_EQ(LineWeight::value(212).to_dwg_index(), 23);
    EXPECT_EQ(LineWeight::value(1000).to_dwg_index(), 23);
    EXPECT_EQ(LineWeight::value(7).to_dwg_index(), 1);
    EXPECT_EQ(LineWeight::value(24).to_dwg_index(), 7);
    EXPECT_EQ(LineWeight::value(-1).to_dwg_index(), 29);
    EXPECT_EQ(LineWeight::value(-4).nearest_standard(), LineWeight::by_layer());
    EXPECT_EQ(LineWeight::default_weight().to_dwg_index(), 31);
    EXPECT_EQ(LineWeight::by_layer().to_dwg_index(), 29);
    EXPECT_EQ(LineWeight::by_block().to_dwg_index(), 30);
    // value(-3) would be a negative width, hence by layer; only from_dxf reads the special codes.
    EXPECT_EQ(LineWeight::from_dxf(-3), LineWeight::default_weight());
    EXPECT_EQ(Transparency::from_dxf(0x20000FF), Transparency::value(0));
    EXPECT_EQ(Transparency::from_dxf(0x3000000), Transparency::value(255));
    EXPECT_EQ(Transparency::from_dxf(0x1000000), Transparency::by_block());
    EXPECT_EQ(Transparency::from_dxf(0x40000FF), Transparency::by_layer());
    EXPECT_EQ(Transparency::value(0).to_dxf(), 0x20000FFu);
    EXPECT_EQ(Transparency::by_layer().to_dxf(), std::nullopt);
}

void expect_near(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(Matrix3, ArbitraryAxis) {
    EXPECT_EQ(Matrix3::arbitrary_axis({0, 0, 1}), Matrix3{});
    Matrix3 m = Matrix3::arbitrary_axis({0, 0, -1});
    expect_near(m.column(0), {-1, 0, 0});
    expect_near(m.column(1), {0, 1, 0});
    expect_near(m.column(2), {0, 0, -1});
    // |x| exactly 1/64 is not below the limit: the world Z axis is used.
    Vector3 n{1.0 / 64, 0, std::sqrt(1.0 - 1.0 / 4096)};
    // Stops the test if normalizing moves x off the limit: just below 1/64 the world Y axis would
    // be used, and column 0 would come out near (1, 0, 0) instead.
    ASSERT_EQ(n.normalized().x, 1.0 / 64);
    Matrix3 z = Matrix3::arbitrary_axis(n);
    expect_near(z.column(0), {0, 1, 0});
}

TEST(Transform, UnusableInputGivesIdentity) {
    // is_identity compares all 16 elements exactly, so a NaN that slipped into the matrix would
    // fail here too.
    EXPECT_TRUE(Transform::from_rotation_with_origin({0, 0, 0}, 1, {}).is_identity());
    EXPECT_TRUE(Transform::from_rotation_with_origin({0, 0, 1}, INFINITY, {}).is_identity());
    EXPECT_TRUE(Transform::from_rotation_with_origin({0, 0, 1}, 1, {NAN, 0, 0}).is_identity());
    EXPECT_TRUE(Transform::from_mirror_line({1, 1}, {1, 1}).is_identity());
    EXPECT_TRUE(Transform::from_mirror_plane({0, 0, 0}, {0, 0, 0}).is_identity());
}

TEST(Transform, RotationAndMirrors) {
    auto rot = Transform::from_rotation_with_origin({0, 0, 1}, M_PI / 2, {1, 0, 0});
    expect_near(rot.apply_point({2, 0, 0}), {1, 1, 0});
    // The normal has length 2 on purpose: used without normalizing, it would send z = 3 to 19
    // instead of 7.
    auto plane = Transform::from_mirror_plane({0, 0, 5}, {0, 0, 2});
    expect_near(plane.apply_point({1, 2, 3}), {1, 2, 7});
    EXPECT_TRUE(plane.is_mirror());
    auto line = Transform::from_mirror_line({0, 0}, {1, 1});
    expect_near(line.apply_point({1, 0, 4}), {0, 1, 4});
    // The ends are 2e308 apart, more than a double holds, so a plain subtraction would give
    // infinity and no usable direction.
    auto huge = Transform::from_mirror_line({-1e308, 0}, {1e308, 0});
    expect_near(huge.apply_point({3, 2, 0}), {3, -2, 0});
    auto s = Transform::scaling_with_origin({2, 2, 2}, {1, 1, 1});
    expect_near(s.apply_point({2, 2, 2}), {3, 3, 3});
}

TEST(BoundingBox3D, OcsToWcs) {
    BoundingBox3D b{{0, 0, 0}, {1, 2, 3}};
    EXPECT_EQ(BoundingBox3D::ocs_to_wcs(b, {0, 0, 1}), b);
    auto w = BoundingBox3D::ocs_to_wcs(b, {0, 0, -1});
    // The corner (1, 2, 3) lands on (-1, 2, -3), so minimum and maximum must be taken again per
    // axis; moving the two corners alone would leave min.x above max.x.
    expect_near(w.min, {-1, 0, -3});
    expect_near(w.max, {0, 2, 0});
}

}  // namespace
}  // namespace plotwerk
