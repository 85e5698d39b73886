// The dimension, tolerance and leader decoders over bodies written with the
// bit writers: the common dimension part across the version families, the
// kinds' own points, and the version rows of TOLERANCE and LEADER.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/leader.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// Writes the fields shared by the dimension kinds in stream order, leaving out those the record's
// family does not have. Callers append the kind's own fields to the main data afterwards. Handles
// go to their own stream, so their place relative to those later fields does not matter.
void write_common_dimension(BodyRecord& rec) {
    DwgBitWriter& m = rec.m();
    if (rec.family >= DwgVersion::AC24) m.write_byte(3);
    m.write_3bit_double({0, 0, 1});
    m.write_2raw_double(5, 6);
    m.write_bit_double(0.5);
    m.write_byte(0x81);
    // In DWG files before R2007 strings lie inline in the main data, so the text has to be written
    // at exactly this point of the sequence.
    rec.t().write_variable_text("<>mm");
    m.write_bit_double(0.25);
    m.write_bit_double(0);
    m.write_3bit_double({1, 2, 3});
    m.write_bit_double(0.75);
    // The R2000 fields are attachment point, line spacing style, spacing factor and measurement.
    // Families before AC15 have none of them and go straight to the clone insertion point.
    if (rec.family >= DwgVersion::AC15) {
        m.write_bit_short(7);
        m.write_bit_short(2);
        m.write_bit_double(1.5);
        m.write_bit_double(42);
    }
    if (rec.family >= DwgVersion::AC21) {
        // The pattern true, false, true makes a swap of neighboring flags visible: first_flag and
        // flip_arrow2 are set and flip_arrow1 is not.
        m.write_bit(true);
        m.write_bit(false);
        m.write_bit(true);
    }
    m.write_2raw_double(7, 8);
    // Both handles have the same code, so their order alone tells them apart: the dimension style
    // first, then the block.
    rec.h().write_handle(5, 0x30);
    rec.h().write_handle(5, 0x31);
}

// Reads the same linear dimension in six versions. Fields that a version lacks must come back with
// their defaults, and the check for zero remaining bits catches a field read in the wrong version.
TEST(DimensionDecoders, CommonPartAcrossVersions) {
    for (DxfVersion v : {DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                         DxfVersion::AC1024, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        BodyRecord rec(v);
        write_common_dimension(rec);
        // A linear dimension's own points.
        rec.m().write_3bit_double({1, 0, 0});
        rec.m().write_3bit_double({2, 0, 0});
        // The third point written is the one stored as point10, while the first is point13.
        // Reading them in numeric order would mix them up.
        rec.m().write_3bit_double({3, 0, 0});
        rec.m().write_bit_double(0.1);
        // Of the two angles at the end, the second is the rotation of the dimension, 0.2 here.
        rec.m().write_bit_double(0.2);
        auto r = rec.reader();
        const auto d = read_dimension_linear(r, rec.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        const auto& c = d.common;
        EXPECT_EQ(c.version, rec.family >= DwgVersion::AC24 ? 3 : 0);
        EXPECT_EQ(c.text_midpoint, (std::array<double, 2>{5, 6}));
        EXPECT_EQ(c.flags, 0x81);
        EXPECT_EQ(c.user_text, "<>mm");
        EXPECT_EQ(c.insertion_scale, (DwgPoint3{1, 2, 3}));
        const bool r2000 = rec.family >= DwgVersion::AC15;
        // Before R2000 the attachment point and the measurement are 0, but line spacing style and
        // factor default to 1 and not to 0.
        EXPECT_EQ(c.attachment_point, r2000 ? 7 : 0);
        EXPECT_EQ(c.line_spacing_style, r2000 ? 2 : 1);
        EXPECT_EQ(c.line_spacing_factor, r2000 ? 1.5 : 1.0);
        EXPECT_EQ(c.actual_measurement, r2000 ? 42 : 0);
        EXPECT_EQ(c.first_flag, rec.family >= DwgVersion::AC21);
        EXPECT_FALSE(c.flip_arrow1);
        EXPECT_EQ(c.flip_arrow2, rec.family >= DwgVersion::AC21);
        EXPECT_EQ(c.clone_insertion_point, (std::array<double, 2>{7, 8}));
        EXPECT_EQ(c.dimension_style, Handle(0x30));
        EXPECT_EQ(c.block, Handle(0x31));
        EXPECT_EQ(d.point13, (DwgPoint3{1, 0, 0}));
        EXPECT_EQ(d.point10, (DwgPoint3{3, 0, 0}));
        EXPECT_EQ(d.rotation, 0.2);
    }
}

TEST(DimensionDecoders, KindsReadTheirOwnPoints) {
    const DxfVersion v = DxfVersion::AC1018;
    // Runs one kind through the whole path: common part, own fields, decoder, checks. It returns
    // void because a failing ASSERT leaves the current function with a plain return. Such a
    // failure ends this one kind, and the calls after it still run.
    const auto body = [&](auto write, auto read, auto check) {
        BodyRecord rec(v);
        write_common_dimension(rec);
        write(rec.m());
        auto r = rec.reader();
        const auto d = read(r, rec.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.common.user_text, "<>mm");
        check(d);
    };
    // Numbers its points from 1 in x, so a check of x tells which position in the stream a field
    // was read from.
    const auto points = [](DwgBitWriter& m, int n) {
        for (int i = 1; i <= n; ++i) m.write_3bit_double({double(i), 0, 0});
    };
    // The closing byte selects the axis: 1 gives an X ordinate, and 2 must give false.
    for (std::uint8_t flag : {1, 2})
        body([&](DwgBitWriter& m) { points(m, 3), m.write_byte(flag); }, read_dimension_ordinate,
             [&](const OrdinateDimensionData& d) {
                 EXPECT_EQ(d.x_type, flag == 1);
                 EXPECT_EQ(d.point14.x, 3);
             });
    // Radius and diameter share one layout and one data type, so the same body and checks serve
    // both decoders.
    for (auto read : {read_dimension_radius, read_dimension_diameter})
        body([&](DwgBitWriter& m) { points(m, 2), m.write_bit_double(0.5); }, read,
             [](const RadialDimensionData& d) {
                 // The point read first is stored second.
                 EXPECT_EQ(d.second_point.x, 1);
                 EXPECT_EQ(d.first_point.x, 2);
                 EXPECT_EQ(d.leader_length, 0.5);
             });
    // The two-line angular kind starts with a 2D point of raw doubles, before the four 3D points.
    // Read in any other order, the raw values would be taken for compressed ones.
    body([&](DwgBitWriter& m) { m.write_2raw_double(9, 9), points(m, 4); }, read_dimension_angular_2ln,
         [](const Angular2LnDimensionData& d) {
             EXPECT_EQ(d.point16, (std::array<double, 2>{9, 9}));
             EXPECT_EQ(d.point10.x, 4);
         });
    body([&](DwgBitWriter& m) { points(m, 4); }, read_dimension_angular_3pt,
         [](const Angular3PtDimensionData& d) { EXPECT_EQ(d.point15.x, 4); });
    body([&](DwgBitWriter& m) { points(m, 3), m.write_bit_double(0.3); }, read_dimension_aligned,
         [](const AlignedDimensionData& d) { EXPECT_EQ(d.extension_line_rotation, 0.3); });
    // The jog angle sits between two pairs of points. The second call of points starts again at 1,
    // so the fourth point has x = 2.
    body([&](DwgBitWriter& m) { points(m, 2), m.write_bit_double(0.7), points(m, 2); }, read_dimension_large_radial,
         [](const LargeRadialDimensionData& d) {
             EXPECT_EQ(d.jog_angle, 0.7);
             EXPECT_EQ(d.fourth_point.x, 2);
         });
    body(
        [&](DwgBitWriter& m) {
            // An arc dimension has four points, the partial flag with start and end angle, then
            // the leader flag with two points of its own. The leader points are numbered from 1
            // again, so leader_point2 has x = 2.
            points(m, 4);
            m.write_bit(true);
            m.write_bit_double(0.1);
            m.write_bit_double(0.9);
            m.write_bit(true);
            points(m, 2);
        },
        read_dimension_arc,
        [](const ArcDimensionData& d) {
            EXPECT_TRUE(d.partial);
            EXPECT_EQ(d.arc_end, 0.9);
            EXPECT_TRUE(d.has_leader);
            EXPECT_EQ(d.leader_point2.x, 2);
        });
}

TEST(DimensionDecoders, ToleranceStoresHeightAndGapOnlyInR14) {
    for (DxfVersion v : {DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1021}) {
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        // The value, height and gap are written for the R14 family alone. Later families leave
        // them out, and the decoder then supplies height 0.18 and gap 0.09.
        if (rec.family <= DwgVersion::AC12) {
            m.write_bit_short(4);
            m.write_bit_double(0.5);
            m.write_bit_double(0.25);
        }
        m.write_3bit_double({1, 2, 0});
        m.write_3bit_double({1, 0, 0});
        m.write_3bit_double({0, 0, 1});
        // The text holds a font code and a %% sequence. It must come back exactly as written,
        // since the decoder does not interpret either.
        rec.t().write_variable_text("{\\Fgdt;j}%%v0.1");
        rec.h().write_handle(5, 0x40);
        auto r = rec.reader();
        const auto d = read_tolerance(r, rec.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        const bool r14 = rec.family <= DwgVersion::AC12;
        EXPECT_EQ(d.height, r14 ? 0.5 : 0.18);
        EXPECT_EQ(d.gap, r14 ? 0.25 : 0.09);
        EXPECT_EQ(d.value, r14 ? 4 : 0);
        EXPECT_EQ(d.text, "{\\Fgdt;j}%%v0.1");
        EXPECT_EQ(d.dimension_style, Handle(0x40));
    }
}

// Three groups of fields come and go by version. AC1012 lacks the projection point, the R14 fields
// end with AC1014, and the text box is gone in AC1024. The decoder gets the exact version besides
// the family so that it can tell AC1012 from AC1014.
TEST(LeaderDecoder, VersionRows) {
    struct Case {
        DxfVersion version;
        bool projection, r14, box;
    };
    for (const Case c : {Case{DxfVersion::AC1012, false, true, true}, Case{DxfVersion::AC1014, true, true, true},
                         Case{DxfVersion::AC1015, true, false, true}, Case{DxfVersion::AC1024, true, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        BodyRecord rec(c.version);
        DwgBitWriter& m = rec.m();
        m.write_bit(true);
        m.write_bit_short(3);
        m.write_bit_short(1);
        m.write_bit_long(2);
        m.write_3bit_double({0, 0, 0});
        m.write_3bit_double({4, 4, 0});
        for (int i = 0; i < 4; ++i) m.write_3bit_double({double(i), 1, 0});
        if (c.projection) m.write_3bit_double({9, 9, 9});
        if (c.r14) m.write_bit_double(0.09);
        if (c.box) {
            // The height of the box is written before its width, so box_width is expected to be
            // 2.5 and not 1.5.
            m.write_bit_double(1.5);
            m.write_bit_double(2.5);
        }
        m.write_bit(true);
        m.write_bit(false);
        // This short changes its meaning with the version: it is the arrowhead type (5) in the
        // older layout and the leader value (17) in the newer one. In the older layout the leader
        // value comes after a double and two flags.
        m.write_bit_short(c.r14 ? 5 : 17);
        if (c.r14) {
            m.write_bit_double(0.18);
            m.write_bit(true);
            m.write_bit(true);
            m.write_bit_short(17);
            m.write_bit_short(256);
        }
        m.write_bit(true);
        m.write_bit(true);
        rec.h().write_handle(5, 0x50);
        rec.h().write_handle(5, 0x51);
        auto r = rec.reader();
        const auto d = read_leader(r, rec.family, c.version);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        ASSERT_EQ(d.vertices.size(), 2u);
        EXPECT_EQ(d.vertices[1], (DwgPoint3{4, 4, 0}));
        EXPECT_EQ(d.end_point_projection, (c.projection ? DwgPoint3{9, 9, 9} : DwgPoint3{}));
        EXPECT_EQ(d.dimension_gap, c.r14 ? 0.09 : 0);
        EXPECT_EQ(d.box_width, c.box ? 2.5 : 0);
        EXPECT_EQ(d.leader_value, 17);
        // Newer versions store no arrowhead type or by-block color, so both must be 0. A 17 here
        // would mean that the short had been read under the old layout.
        EXPECT_EQ(d.arrowhead_type, c.r14 ? 5 : 0);
        EXPECT_EQ(d.by_block_color, c.r14 ? 256 : 0);
        EXPECT_TRUE(d.hook_line_on_x_direction);
        EXPECT_TRUE(d.trailing_flag2);
        EXPECT_EQ(d.annotation, Handle(0x50));
        EXPECT_EQ(d.dimension_style, Handle(0x51));
    }
    // A vertex count of -1 reads no vertices.
    BodyRecord rec(DxfVersion::AC1018);
    rec.m().write_bit(false);
    rec.m().write_bit_short(0);
    rec.m().write_bit_short(0);
    rec.m().write_bit_long(-1);
    auto r = rec.reader();
    const auto d = read_leader(r, rec.family, DxfVersion::AC1018);
    EXPECT_TRUE(d.vertices.empty());
    // The error is checked to be present before it is used, because error() may be called only on
    // a failed result. The text must name the count as read, -1.
    ASSERT_FALSE(r.check_error());
    EXPECT_NE(r.check_error().error().to_string().find("Invalid DWG array count -1: "), std::string::npos);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
