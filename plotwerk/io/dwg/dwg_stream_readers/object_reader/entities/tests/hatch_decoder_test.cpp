// The HATCH and MPOLYGON decoders: gradient by version, polyline and edge
// paths with every edge kind, pattern lines, the pixel-size rule, and the
// MPOLYGON loops.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// Writes the gradient block in the order the decoder reads it. The count 2 comes before the
// colours, and each pass then writes a value with its colour: 0 with index 1, then 1 with index 2.
// Callers write the block only for AC18 and later; for an older record the pattern test expects no
// gradient, an empty name and no colours.
void write_gradient(BodyRecord& rec) {
    DwgBitWriter& m = rec.m();
    m.write_bit_long(1);
    m.write_bit_long(0);
    m.write_bit_double(0.5);
    m.write_bit_double(0.25);
    m.write_bit_long(0);
    m.write_bit_double(0.1);
    m.write_bit_long(2);
    for (int i = 0; i < 2; ++i) {
        m.write_bit_double(i);
        rec.w.write_cm_color(Color::index(static_cast<std::uint8_t>(i + 1)));
    }
    rec.t().write_variable_text("LINEAR");
}

// An edge path with one edge of each kind and an unknown edge type between.
void write_edge_path(BodyRecord& rec) {
    DwgBitWriter& m = rec.m();
    m.write_bit_long(1);  // path flags: external, edges
    // The count includes the unknown edge, so five are announced but the test expects four
    // decoded: line, circular arc, elliptic arc and spline, at indexes 0 to 3.
    m.write_bit_long(5);
    m.write_byte(1);
    m.write_2raw_double(0, 0);
    m.write_2raw_double(10, 0);
    m.write_byte(5);  // unknown: nothing follows
    m.write_byte(2);
    m.write_2raw_double(10, 5);
    m.write_bit_double(5);
    m.write_bit_double(0);
    m.write_bit_double(3.14);
    m.write_bit(true);
    m.write_byte(3);
    m.write_2raw_double(0, 5);
    m.write_2raw_double(2, 0);
    m.write_bit_double(0.5);
    m.write_bit_double(0);
    m.write_bit_double(1);
    m.write_bit(false);
    m.write_byte(4);
    m.write_bit_long(3);
    m.write_bit(true);
    m.write_bit(false);
    // The knot and control point counts both precede the data: knots 0 and 1, then points (0, 0)
    // and (1, 2), each with weight 0.5. The test reads y 2 and weight 0.5 back from the second
    // point.
    m.write_bit_long(2);
    m.write_bit_long(2);
    m.write_bit_double(0);
    m.write_bit_double(1);
    for (int i = 0; i < 2; ++i) {
        m.write_raw_double(i);
        m.write_raw_double(i * 2);
        m.write_bit_double(0.5);
    }
    // Fit data is written only from AC24 on: a count, the point (7, 7), then the tangents (1, 0)
    // and (0, 1). In an older record it would shift every later field; there the test expects no
    // fit points and a default end tangent.
    if (rec.family >= DwgVersion::AC24) {
        m.write_bit_long(1);
        m.write_2raw_double(7, 7);
        for (double t : {1.0, 0.0, 0.0, 1.0}) m.write_raw_double(t);
    }
    m.write_bit_long(1);  // boundary handles
    rec.h().write_handle(4, 0x99);
}

// The three versions straddle both gates: AC1015 has neither gradient nor fit data, AC1018 has the
// gradient only, and AC1024 has both.
TEST(HatchDecoder, PatternHatchAcrossVersions) {
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1024}) {
        SCOPED_TRACE(static_cast<int>(v));
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        if (rec.family >= DwgVersion::AC18) write_gradient(rec);
        m.write_bit_double(2.5);
        m.write_3bit_double({0, 0, 1});
        // Where a gradient is present this is the second text written, after LINEAR, so taking the
        // texts in the wrong order would swap the two names checked below.
        rec.t().write_variable_text("ANSI31");
        m.write_bit(false);
        m.write_bit(true);
        m.write_bit_long(2);
        write_edge_path(rec);
        m.write_bit_long(2 | 4);  // a polyline path without bulges, and the pixel-size flag
        // The first bit tells whether each vertex carries a bulge, the second whether the path is
        // closed. With bulges off the vertices are bare points, (0, 0), (1, 1) and (2, 4), and
        // their bulge must come back as 0.
        m.write_bit(false);
        m.write_bit(true);
        m.write_bit_long(3);
        for (int i = 0; i < 3; ++i) m.write_2raw_double(i, i * i);
        m.write_bit_long(0);
        m.write_bit_short(1);
        m.write_bit_short(1);
        // The fields from here to the end of the dash loop are written because the fill is not
        // solid; the solid fill test goes straight from the two shorts to the pixel size.
        m.write_bit_double(0.785);
        m.write_bit_double(1);
        m.write_bit(false);
        m.write_bit_short(2);
        for (int line = 0; line < 2; ++line) {
            m.write_bit_double(0.785);
            m.write_2bit_double(0, 0);
            m.write_2bit_double(-0.1, 0.1);
            if (line == 0) {
                m.write_bit_short(256);  // written as the code for 256
                for (int k = 0; k < 256; ++k) m.write_bit_double(k % 2 ? -0.1 : 0.2);
            } else {
                // A line without dashes carries just its zero count, and the next field follows at
                // once.
                m.write_bit_short(0);
            }
        }
        // Present because a path above carries flag 4. One such path is enough: the edge path's
        // flags are just 1.
        m.write_bit_double(0.01);
        m.write_bit_long(1);
        m.write_2raw_double(3, 3);
        auto r = rec.reader();
        const auto d = read_hatch_kind(r, rec.family, false);
        // GoogleTest evaluates the streamed message only when the assertion fails, so error() is
        // not called on a successful result.
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        // Zero bits left shows that the decoder consumed exactly what was written here, which
        // catches a skipped or extra field even if the values checked below come out right.
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.is_gradient, rec.family >= DwgVersion::AC18);
        EXPECT_EQ(d.gradient_name, rec.family >= DwgVersion::AC18 ? "LINEAR" : "");
        EXPECT_EQ(d.gradient_colors.size(), rec.family >= DwgVersion::AC18 ? 2u : 0u);
        EXPECT_EQ(d.elevation, 2.5);
        EXPECT_EQ(d.pattern_name, "ANSI31");
        EXPECT_TRUE(d.associative);
        ASSERT_EQ(d.paths.size(), 2u);
        const auto& edges = d.paths[0].edges;
        // This must stop the test on a mismatch, because the lines below index four elements.
        // std::get then throws if an edge holds another kind.
        ASSERT_EQ(edges.size(), 4u);
        EXPECT_EQ(std::get<HatchLineEdge>(edges[0]).end, (Point2{10, 0}));
        EXPECT_TRUE(std::get<HatchCircularArcEdge>(edges[1]).counter_clockwise);
        EXPECT_EQ(std::get<HatchEllipticArcEdge>(edges[2]).minor_to_major_ratio, 0.5);
        const auto& spline = std::get<HatchSplineEdge>(edges[3]);
        EXPECT_EQ(spline.degree, 3);
        ASSERT_EQ(spline.control_points.size(), 2u);
        EXPECT_EQ(spline.control_points[1].y, 2);
        EXPECT_EQ(spline.control_points[1].weight, 0.5);
        EXPECT_EQ(spline.fit_points.size(), rec.family >= DwgVersion::AC24 ? 1u : 0u);
        EXPECT_EQ(spline.end_tangent, (rec.family >= DwgVersion::AC24 ? Point2{0, 1} : Point2{}));
        EXPECT_EQ(d.paths[0].boundary_handle_count, 1u);
        EXPECT_FALSE(d.paths[0].closed);
        ASSERT_EQ(d.paths[1].polyline_vertices.size(), 3u);
        EXPECT_EQ(d.paths[1].polyline_vertices[2].y, 4);
        EXPECT_EQ(d.paths[1].polyline_vertices[2].bulge, 0);
        EXPECT_TRUE(d.paths[1].closed);
        ASSERT_EQ(d.pattern_lines.size(), 2u);
        EXPECT_EQ(d.pattern_lines[0].dash_lengths.size(), 256u);
        EXPECT_EQ(d.pattern_lines[1].offset, (Point2{-0.1, 0.1}));
        EXPECT_EQ(d.pixel_size, 0.01);
        EXPECT_EQ(d.seed_points, (std::vector<Point2>{{3, 3}}));
    }
}

TEST(HatchDecoder, SolidFillSkipsThePatternButKeepsThePixelSize) {
    BodyRecord rec(DxfVersion::AC1015);
    DwgBitWriter& m = rec.m();
    m.write_bit_double(0);
    m.write_3bit_double({0, 0, 1});
    rec.t().write_variable_text("SOLID");
    m.write_bit(true);
    m.write_bit(false);
    m.write_bit_long(1);
    m.write_bit_long(2 | 4);
    // Bulges are on, so each vertex is followed by its own: 1 for (0, 0) and 0 for (1, 0).
    m.write_bit(true);
    m.write_bit(true);
    m.write_bit_long(2);
    m.write_2raw_double(0, 0);
    m.write_bit_double(1);
    m.write_2raw_double(1, 0);
    m.write_bit_double(0);
    m.write_bit_long(0);
    m.write_bit_short(0);
    m.write_bit_short(1);
    // The pixel size follows the two shorts directly, since a solid fill has no angle, scale or
    // pattern lines in the stream. The decoded angle and scale must therefore stay at their
    // defaults, 0 and 1.0.
    m.write_bit_double(0.5);
    m.write_bit_long(0);
    auto r = rec.reader();
    const auto d = read_hatch_kind(r, rec.family, false);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_TRUE(d.solid_fill);
    EXPECT_EQ(d.pattern_angle, 0);
    EXPECT_EQ(d.pattern_scale, 1.0);
    EXPECT_TRUE(d.pattern_lines.empty());
    EXPECT_EQ(d.pixel_size, 0.5);
    EXPECT_EQ(d.paths[0].polyline_vertices[0].bulge, 1);
}

TEST(HatchDecoder, MPolygonLoopsDropTheRepeatedLastVertex) {
    BodyRecord rec(DxfVersion::AC1018);
    DwgBitWriter& m = rec.m();
    m.write_bit_short(1);
    write_gradient(rec);
    m.write_bit_double(0);
    m.write_3bit_double({0, 0, 1});
    rec.t().write_variable_text("SOLID");
    m.write_bit(true);
    m.write_bit_long(1);
    m.write_bit(true);  // dropped bit
    m.write_bit(false);
    m.write_bit_long(4);
    // The last point repeats the first, so four written points become three vertices and the
    // closure is kept in the closed flag. No path flags are written for a loop; the decoder has to
    // supply the value 2 itself.
    for (Point2 p : {Point2{0, 0}, Point2{1, 0}, Point2{1, 1}, Point2{0, 0}}) m.write_2raw_double(p[0], p[1]);
    // There is one short here where the HATCH records have two, and no boundary handle count or
    // seed points are written either.
    m.write_bit_short(1);
    rec.w.write_cm_color(Color::index(5));
    m.write_2raw_double(1, 0);
    m.write_bit_long(1);
    // An extra loop has three bits before its vertex count, against two in the loop above. Both of
    // its points are (4, 4), so dropping the repeated last one leaves a single vertex.
    m.write_bit(false);
    m.write_bit(false);
    m.write_bit(false);
    m.write_bit_long(2);
    m.write_2raw_double(4, 4);
    m.write_2raw_double(4, 4);
    auto r = rec.reader();
    const auto d = read_hatch_kind(r, rec.family, true);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_TRUE(d.is_mpolygon);
    EXPECT_EQ(d.mpolygon_version, 1);
    ASSERT_EQ(d.paths.size(), 1u);
    EXPECT_EQ(d.paths[0].polyline_vertices.size(), 3u);
    EXPECT_EQ(d.paths[0].flags, 2u);
    EXPECT_TRUE(d.paths[0].closed);
    EXPECT_EQ(d.fill_color, Color::index(5));
    EXPECT_EQ(d.x_direction, (Point2{1, 0}));
    ASSERT_EQ(d.extra_loops.size(), 1u);
    EXPECT_EQ(d.extra_loops[0].polyline_vertices.size(), 1u);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
