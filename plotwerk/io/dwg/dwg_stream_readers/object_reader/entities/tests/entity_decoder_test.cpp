// The entity decoders over bodies written with the bit writer: the main
// paths, the version differences and the bounded handling of bad counts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

// A body written into one stream and read back from the main data alone
// (handles included).
struct Body {
    DxfVersion version;
    DwgVersion family;
    // The family has to stay declared above the writer: members are initialized in declaration
    // order, and the writer is constructed from the family.
    DwgBitWriter w;
    explicit Body(DxfVersion v) : version(v), family(testing::family_of(v)), w(family, v) {}
    // Call this once, after the last write, because anything written later is missing from the
    // bytes handed over. They are passed in a shared pointer, so their lifetime is not tied to
    // this Body.
    DwgMergedReader reader() {
        auto bytes = std::make_shared<const std::vector<std::byte>>(w.take());
        return DwgMergedReader(DwgBitReader(bytes, version, family));
    }
};

// Six kinds lie in one stream without any separators, so the reads have to follow the order of the
// writes. A decoder that takes one bit too many or too few also spoils the values of the kinds
// after it.
TEST(CurveDecoders, SimpleKinds) {
    Body b(DxfVersion::AC1018);
    auto& w = b.w;
    // An ARC opens with the fields of a CIRCLE.
    auto circle_fields = [&w](double thickness, const DwgPoint3& extrusion) {
        w.write_3bit_double({4, 5, 0});
        w.write_bit_double(2);
        w.write_bit_thickness(thickness);
        w.write_bit_extrusion(extrusion);
    };
    // POINT, CIRCLE, ARC, ELLIPSE, SOLID, SHAPE back to back.
    w.write_3bit_double({1, 2, 3});
    w.write_bit_thickness(0);
    w.write_bit_extrusion({0, 0, 1});
    w.write_bit_double(0.25);
    circle_fields(1.5, {0, 1, 0});
    circle_fields(0, {0, 0, 1});
    // These two angles turn the second set of circle fields into an ARC. The CIRCLE before it ends
    // at the extrusion.
    w.write_bit_double(0.5);
    w.write_bit_double(1.5);
    w.write_3bit_double({0, 0, 0});
    w.write_3bit_double({3, 0, 0});
    w.write_3bit_double({0, 0, 1});
    w.write_bit_double(0.5);
    w.write_bit_double(0);
    w.write_bit_double(6.25);
    w.write_bit_thickness(0);
    w.write_bit_double(7);
    // The corners are (i, -i), so the fourth is (3, -3). The opposite signs reveal an exchange of
    // x and y.
    for (int i = 0; i < 4; ++i) w.write_2raw_double(i, -i);
    w.write_bit_extrusion({0, 0, 1});
    w.write_3bit_double({9, 9, 9});
    // Five doubles follow the insertion point of the SHAPE, and the third one, 1.0, is the width
    // factor. The shape number, the extrusion and the inline style handle come after them.
    for (double v : {2.0, 0.1, 1.0, 0.2, 0.0}) w.write_bit_double(v);
    w.write_bit_short(135);
    w.write_3bit_double({0, 0, 1});
    w.write_handle(5, 0x3C);
    auto r = b.reader();

    const auto point = read_point(r);
    EXPECT_EQ(point.position, (DwgPoint3{1, 2, 3}));
    EXPECT_EQ(point.x_axis_angle, 0.25);
    const auto circle = read_circle(r);
    EXPECT_EQ(circle.radius, 2);
    EXPECT_EQ(circle.thickness, 1.5);
    EXPECT_EQ(circle.extrusion, (DwgPoint3{0, 1, 0}));
    const auto arc = read_arc(r);
    EXPECT_EQ(arc.center, (DwgPoint3{4, 5, 0}));
    EXPECT_EQ(arc.start_angle, 0.5);
    EXPECT_EQ(arc.end_angle, 1.5);
    const auto ellipse = read_ellipse(r);
    EXPECT_EQ(ellipse.major_axis, (DwgPoint3{3, 0, 0}));
    EXPECT_EQ(ellipse.axis_ratio, 0.5);
    EXPECT_EQ(ellipse.end_parameter, 6.25);
    const auto solid = read_solid(r);
    EXPECT_EQ(solid.elevation, 7);
    EXPECT_EQ(solid.corners[3], (std::array<double, 2>{3, -3}));
    const auto shape = read_shape(r);
    EXPECT_EQ(shape.insertion_point, (DwgPoint3{9, 9, 9}));
    EXPECT_EQ(shape.width_factor, 1.0);
    EXPECT_EQ(shape.shape_number, 135);
    EXPECT_EQ(shape.style, Handle(0x3C));
    EXPECT_TRUE(r.check_error().has_value());
}

TEST(CurveDecoders, LineAndFaceVersions) {
    {
        // R2000 with z-is-zero: no z fields at all.
        Body b(DxfVersion::AC1015);
        // The set bit says that z is zero at both ends. The coordinates then come in pairs by
        // axis, start x with end x and start y with end y, and not point by point.
        b.w.write_bit(true);
        b.w.write_raw_double(1);
        // The end coordinate is coded against the start coordinate. Here both are 1, so the value
        // is taken from the default; end y is 7 against a default of 2 and has to be stored.
        b.w.write_bit_double_with_default(1, 1);
        b.w.write_raw_double(2);
        b.w.write_bit_double_with_default(7, 2);
        b.w.write_bit_thickness(0);
        b.w.write_bit_extrusion({0, 0, 1});
        // A marker byte right after the entity. Reading back 0x5A later shows that the decoder
        // stopped on the exact bit, which the coordinates alone would not prove.
        b.w.write_byte(0x5A);
        auto r = b.reader();
        const auto line = read_line(r, b.family);
        EXPECT_EQ(line.start, (DwgPoint3{1, 2, 0}));
        EXPECT_EQ(line.end, (DwgPoint3{1, 7, 0}));
        EXPECT_EQ(r.main().read_byte(), 0x5A);
    }
    {
        // 3DFACE of R2000+ with has-no-flags: edge flags 0, none read.
        Body b(DxfVersion::AC1018);
        b.w.write_bit(true);
        // A clear bit means that z is not zero, so the first corner has a third raw double. The
        // remaining corners then carry z as well.
        b.w.write_bit(false);
        b.w.write_raw_double(1);
        b.w.write_raw_double(2);
        b.w.write_raw_double(3);
        // A corner is coded against the one before it, axis by axis. The fourth equals the third,
        // so its three values are pure defaults, and a decoder that kept using the first corner as
        // default would return (1, 2, 3) for it.
        const DwgPoint3 corners[] = {{1, 2, 3}, {4, 2, 3}, {4, 5, 3}, {4, 5, 3}};
        for (int i = 1; i < 4; ++i) {
            b.w.write_bit_double_with_default(corners[i].x, corners[i - 1].x);
            b.w.write_bit_double_with_default(corners[i].y, corners[i - 1].y);
            b.w.write_bit_double_with_default(corners[i].z, corners[i - 1].z);
        }
        b.w.write_byte(0x5A);
        auto r = b.reader();
        const auto face = read_face3d(r, b.family);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(face.corners[i], corners[i]) << i;
        EXPECT_EQ(face.invisible_edges, 0);
        EXPECT_EQ(r.main().read_byte(), 0x5A);
    }
    {
        // R14 has neither of the two leading bits: four full points are followed by the edge
        // flags, which are always there.
        Body b(DxfVersion::AC1014);
        for (int i = 0; i < 4; ++i) b.w.write_3bit_double({double(i), 0, 0});
        b.w.write_bit_short(5);
        auto r = b.reader();
        const auto face = read_face3d(r, b.family);
        EXPECT_EQ(face.corners[3].x, 3);
        EXPECT_EQ(face.invisible_edges, 5);
    }
}

TEST(CurveDecoders, InsertScalesAndMInsert) {
    struct Case {
        DxfVersion version;
        std::function<void(DwgBitWriter&)> scale;
        double x, y, z;
    };
    // R14 stores three plain doubles. Later versions start with a two-bit code: 0 stores x raw and
    // codes y and z against x, 1 fixes x at 1 and codes y and z against 1, 2 stores one value for
    // all three axes, and 3 stores nothing and means 1, 1, 1. In the first case of code 0, z
    // equals x and so takes the default 2.
    const Case cases[] = {
        {DxfVersion::AC1014,
         [](DwgBitWriter& w) {
             w.write_bit_double(2);
             w.write_bit_double(3);
             w.write_bit_double(4);
         },
         2, 3, 4},
        {DxfVersion::AC1015,
         [](DwgBitWriter& w) {
             w.write_2bits(0);
             w.write_raw_double(2);
             w.write_bit_double_with_default(3, 2);
             w.write_bit_double_with_default(2, 2);
         },
         2, 3, 2},
        {DxfVersion::AC1015,
         [](DwgBitWriter& w) {
             w.write_2bits(1);
             w.write_bit_double_with_default(1, 1);
             w.write_bit_double_with_default(5, 1);
         },
         1, 1, 5},
        {DxfVersion::AC1018,
         [](DwgBitWriter& w) {
             w.write_2bits(2);
             w.write_raw_double(0.5);
         },
         0.5, 0.5, 0.5},
        {DxfVersion::AC1018, [](DwgBitWriter& w) { w.write_2bits(3); }, 1, 1, 1},
    };
    for (const auto& c : cases) {
        Body b(c.version);
        b.w.write_3bit_double({1, 2, 3});
        c.scale(b.w);
        // The rotation follows the scale directly, so a decoder that misjudged the length of the
        // scale would fail on 0.75 or on the handle after it.
        b.w.write_bit_double(0.75);
        b.w.write_3bit_double({0, 0, 1});
        b.w.write_bit(false);
        b.w.write_handle(5, 0x1B);
        auto r = b.reader();
        const auto insert = read_insert(r, b.family);
        EXPECT_EQ(insert.scale_x, c.x);
        EXPECT_EQ(insert.scale_y, c.y);
        EXPECT_EQ(insert.scale_z, c.z);
        EXPECT_EQ(insert.rotation, 0.75);
        EXPECT_EQ(insert.block_header, Handle(0x1B));
        EXPECT_TRUE(r.check_error().has_value());
    }
    // R2004+ MINSERT with attributes: the owned count comes before the grid.
    Body b(DxfVersion::AC1018);
    b.w.write_3bit_double({0, 0, 0});
    b.w.write_2bits(3);
    b.w.write_bit_double(0);
    b.w.write_3bit_double({0, 0, 1});
    // The attribute flag makes the owned count follow. If the decoder left that count unread, the
    // handle and the grid would be taken from the wrong bits.
    b.w.write_bit(true);
    b.w.write_bit_long(2);
    b.w.write_handle(5, 0x1B);  // handles are inline in this bare body
    // The grid is written as columns, rows, column spacing, row spacing. It comes after the block
    // handle because the insert part, handle included, is read as a whole before it.
    b.w.write_bit_short(3);
    b.w.write_bit_short(4);
    b.w.write_bit_double(10);
    b.w.write_bit_double(20);
    auto r = b.reader();
    const auto minsert = read_minsert(r, b.family);
    EXPECT_TRUE(minsert.insert.has_attributes);
    EXPECT_EQ(minsert.column_count, 3);
    EXPECT_EQ(minsert.row_count, 4);
    EXPECT_EQ(minsert.column_spacing, 10);
    EXPECT_EQ(minsert.row_spacing, 20);
    EXPECT_EQ(minsert.insert.block_header, Handle(0x1B));
}

TEST(CurveDecoders, Spline) {
    {
        // AC1027, flags 8 with knot parameter 15: control points whatever
        // the scenario said.
        Body b(DxfVersion::AC1027);
        // The stream says scenario 2, yet the decoder is expected to report 1 and to read knots
        // and control points. Following the stored number would send it into the fit data branch.
        b.w.write_bit_long(2);
        b.w.write_bit_long(8);
        b.w.write_bit_long(15);
        b.w.write_bit_long(3);
        b.w.write_bit(false);
        b.w.write_bit(true);
        b.w.write_bit(false);
        b.w.write_bit_double(1e-10);
        b.w.write_bit_double(1e-9);
        // The counts for knots (2) and control points (1) and the weight flag come before any of
        // the arrays. A cubic with one control point would need five knots; the decoder does not
        // compare the counts with the degree and reports no error.
        b.w.write_bit_long(2);
        b.w.write_bit_long(1);
        b.w.write_bit(true);
        b.w.write_bit_double(0);
        b.w.write_bit_double(1);
        b.w.write_3bit_double({1, 1, 0});
        // With the weight flag set, a weight follows its control point directly, so points and
        // weights alternate in the stream.
        b.w.write_bit_double(0.5);
        auto r = b.reader();
        const auto s = read_spline(r, DxfVersion::AC1027);
        EXPECT_EQ(s.scenario, 1);
        EXPECT_EQ(s.degree, 3);
        EXPECT_TRUE(s.closed);
        EXPECT_EQ(s.knots, (std::vector<double>{0, 1}));
        ASSERT_EQ(s.control_points.size(), 1u);
        EXPECT_EQ(s.weights, std::vector<double>{0.5});
        EXPECT_TRUE(r.check_error().has_value());
    }
    {
        // Fit data of R2000.
        Body b(DxfVersion::AC1015);
        // R2000 goes from the scenario straight to the degree, without the flags and the knot
        // parameter that the AC1027 body has in between.
        b.w.write_bit_long(2);
        b.w.write_bit_long(3);
        // Fit data are the tolerance, the start tangent, the end tangent, then the count and its
        // points.
        b.w.write_bit_double(0.01);
        b.w.write_3bit_double({1, 0, 0});
        b.w.write_3bit_double({0, 1, 0});
        b.w.write_bit_long(2);
        b.w.write_3bit_double({0, 0, 0});
        b.w.write_3bit_double({5, 5, 0});
        auto r = b.reader();
        const auto s = read_spline(r, DxfVersion::AC1015);
        EXPECT_EQ(s.scenario, 2);
        EXPECT_EQ(s.fit_tolerance, 0.01);
        EXPECT_EQ(s.end_tangent, (DwgPoint3{0, 1, 0}));
        ASSERT_EQ(s.fit_points.size(), 2u);
        EXPECT_EQ(s.fit_points[1], (DwgPoint3{5, 5, 0}));
    }
    {
        // A negative knot count: no knots, the array-count error.
        Body b(DxfVersion::AC1015);
        b.w.write_bit_long(1);
        b.w.write_bit_long(3);
        for (int i = 0; i < 3; ++i) b.w.write_bit(false);
        b.w.write_bit_double(0);
        b.w.write_bit_double(0);
        b.w.write_bit_long(-4);
        b.w.write_bit_long(1);
        // Zero bytes give the body more data than the arrays need, so the failure has to come from
        // the count of -4 and not from running out of bits.
        for (int i = 0; i < 8; ++i) b.w.write_byte(0);
        auto r = b.reader();
        const auto s = read_spline(r, DxfVersion::AC1015);
        EXPECT_TRUE(s.knots.empty());
        // The control point count was a valid 1, but the bad knot count stops the arrays as a
        // whole, and no points are returned either.
        EXPECT_TRUE(s.control_points.empty());
        EXPECT_TRUE(r.check_error().error().text().starts_with("Invalid DWG array count -4"));
    }
}

TEST(PolylineDecoders, HeadsAndVertices) {
    for (const DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1024}) {
        Body b(v);
        b.w.write_byte(1);
        b.w.write_3bit_double({1, 2, 0});
        // A negative start width stands for both widths: the decoder takes its absolute value,
        // 2.5, for start and end, and no end width is stored. The next double, 0.5, is therefore
        // already the bulge.
        b.w.write_bit_double(-2.5);
        b.w.write_bit_double(0.5);
        // From AC1024 on, a vertex id sits between the bulge and the tangent direction. Older
        // records must report 0 for it.
        if (v >= DxfVersion::AC1024) b.w.write_bit_long(77);
        b.w.write_bit_double(0.125);
        auto r = b.reader();
        const auto vx = read_vertex2d(r, b.family);
        EXPECT_EQ(vx.start_width, 2.5);
        EXPECT_EQ(vx.end_width, 2.5);
        EXPECT_EQ(vx.bulge, 0.5);
        EXPECT_EQ(vx.vertex_id, v >= DxfVersion::AC1024 ? 77 : 0);
        EXPECT_EQ(vx.tangent_direction, 0.125);
        EXPECT_TRUE(r.check_error().has_value());
    }
    // Four polyline heads and two vertex kinds lie back to back. From the AC18 family on, each of
    // the four heads ends with an owned count. The counts 9, 4, 30 and 14 differ, so a count
    // assigned to the wrong head would show.
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018}) {
        Body b(v);
        b.w.write_bit_short(1);
        b.w.write_bit_short(0);
        b.w.write_bit_double(0.5);
        b.w.write_bit_double(0.75);
        b.w.write_bit_thickness(0);
        b.w.write_bit_double(3);
        b.w.write_bit_extrusion({0, 0, 1});
        if (b.family >= DwgVersion::AC18) b.w.write_bit_long(9);
        b.w.write_byte(2);
        b.w.write_byte(1);
        if (b.family >= DwgVersion::AC18) b.w.write_bit_long(4);
        // The mesh head is six shorts in a row, and the N density is the last of them, hence 6.
        for (std::int16_t i : {1, 2, 3, 4, 5, 6}) b.w.write_bit_short(i);
        if (b.family >= DwgVersion::AC18) b.w.write_bit_long(30);
        b.w.write_bit_short(8);
        b.w.write_bit_short(6);
        if (b.family >= DwgVersion::AC18) b.w.write_bit_long(14);
        // The last index is negative on purpose: face indices are signed, and the sign must
        // survive reading.
        for (std::int16_t i : {1, 2, 3, -4}) b.w.write_bit_short(i);
        b.w.write_byte(32);
        b.w.write_3bit_double({1, 1, 1});
        auto r = b.reader();
        const bool owned = b.family >= DwgVersion::AC18;
        const auto p2 = read_polyline2d(r, b.family);
        EXPECT_EQ(p2.end_width, 0.75);
        EXPECT_EQ(p2.elevation, 3);
        EXPECT_EQ(p2.owned_count, owned ? 9 : 0);
        const auto p3 = read_polyline3d(r, b.family);
        EXPECT_EQ(p3.spline_flags, 2);
        EXPECT_EQ(p3.owned_count, owned ? 4 : 0);
        const auto mesh = read_polygon_mesh(r, b.family);
        EXPECT_EQ(mesh.n_density, 6);
        EXPECT_EQ(mesh.owned_count, owned ? 30 : 0);
        const auto pface = read_polyface_mesh(r, b.family);
        EXPECT_EQ(pface.vertex_count, 8);
        EXPECT_EQ(pface.owned_count, owned ? 14 : 0);
        // The last two decoders take no family argument, as their layout is the same in both
        // versions tested here.
        const auto face = read_pface_face(r);
        EXPECT_EQ(face.indices[3], -4);
        const auto v3 = read_vertex3d(r);
        EXPECT_EQ(v3.flags, 32);
        EXPECT_EQ(v3.point, (DwgPoint3{1, 1, 1}));
        EXPECT_TRUE(r.check_error().has_value()) << dxf_version_name(v);
    }
}

TEST(PolylineDecoders, LwPolyline) {
    {
        // R2010: first point raw, later ones against the previous point;
        // bulges, widths and ids per vertex.
        Body b(DxfVersion::AC1024);
        // The flags announce the optional parts: 0x4 a constant width, 0x10 bulges, 0x20 widths,
        // 0x400 vertex ids. No flag for a normal is set, so the decoder has to supply (0, 0, 1).
        b.w.write_bit_short(0x4 | 0x10 | 0x20 | 0x400);
        b.w.write_bit_double(0.5);
        b.w.write_bit_long(2);
        // After the vertex count of 2 come the counts of the optional arrays, in the order bulges
        // (2), ids (1), widths (1). The arrays follow the points in this same order.
        b.w.write_bit_long(2);
        b.w.write_bit_long(1);
        b.w.write_bit_long(1);
        b.w.write_2raw_double(1, 2);
        b.w.write_bit_double_with_default(3, 1);
        // The second y equals the first, so it is coded as the default. x goes from 1 to 3 and is
        // stored.
        b.w.write_bit_double_with_default(2, 2);
        b.w.write_bit_double(0.25);
        b.w.write_bit_double(0);
        b.w.write_bit_long(11);
        b.w.write_bit_double(0.1);
        b.w.write_bit_double(0.2);
        auto r = b.reader();
        LwPolylineData out;
        read_lwpolyline_impl(r, b.family, false, out);
        ASSERT_TRUE(r.check_error().has_value()) << r.check_error().error().text();
        ASSERT_EQ(out.vertices.size(), 2u);
        EXPECT_EQ(out.constant_width, 0.5);
        EXPECT_EQ(out.normal, (DwgPoint3{0, 0, 1}));
        EXPECT_EQ(out.vertices[1].x, 3);
        EXPECT_EQ(out.vertices[1].y, 2);
        EXPECT_EQ(out.vertices[0].bulge, 0.25);
        EXPECT_EQ(out.vertices[0].vertex_id, 11);
        EXPECT_EQ(out.vertices[0].end_width, 0.2);
        // Ids and widths were given for one vertex of the two. A shorter array fills vertices from
        // the front, and the rest keep 0.
        EXPECT_EQ(out.vertices[1].vertex_id, 0);
        EXPECT_EQ(out.vertices[1].start_width, 0);
    }
    {
        // R14 reads every point as two raw doubles.
        Body b(DxfVersion::AC1014);
        b.w.write_bit_short(0);
        b.w.write_bit_long(2);
        b.w.write_2raw_double(1, 2);
        b.w.write_2raw_double(3, 4);
        auto r = b.reader();
        LwPolylineData out;
        read_lwpolyline_impl(r, b.family, false, out);
        ASSERT_EQ(out.vertices.size(), 2u);
        EXPECT_EQ(out.vertices[1].y, 4);
    }
    {
        // Two vertices with three bulges: the optional-array error, no vertices.
        Body b(DxfVersion::AC1018);
        b.w.write_bit_short(0x10);
        b.w.write_bit_long(2);
        b.w.write_bit_long(3);
        // The zero bytes leave ample data for three bulges, so the decoder has to fail because 3
        // is more than 2, and not because the record ends.
        for (int i = 0; i < 40; ++i) b.w.write_byte(0);
        auto r = b.reader();
        LwPolylineData out;
        read_lwpolyline_impl(r, b.family, false, out);
        // The whole polyline is given up. Vertices without their bulges would look valid while
        // showing a different shape.
        EXPECT_TRUE(out.vertices.empty());
        EXPECT_EQ(r.check_error().error().text(), "LWPOLYLINE optional array exceeds vertex count");
    }
    {
        // A vertex count the main data cannot hold allocates nothing.
        Body b(DxfVersion::AC1018);
        b.w.write_bit_short(0);
        // The count is 2147483647 with almost nothing behind it. The decoder must compare it with
        // the remaining bits before reserving memory, and the error names the number.
        b.w.write_bit_long(0x7FFFFFFF);
        auto r = b.reader();
        LwPolylineData out;
        read_lwpolyline_impl(r, b.family, false, out);
        EXPECT_TRUE(out.vertices.empty());
        EXPECT_TRUE(r.check_error().error().text().starts_with("Invalid DWG array count 2147483647"));
    }
}

// A MESH body: four vertices, the face list as given, no edges or creases.
DwgMergedReader mesh_body(Body& b, const std::vector<std::int32_t>& face_list) {
    b.w.write_bit_short(2);
    b.w.write_bit(true);
    b.w.write_bit_long(1);
    b.w.write_bit_long(4);
    for (int i = 0; i < 4; ++i) b.w.write_3bit_double({double(i), double(i % 2), 0});
    // The length counts list entries and not faces: {3, 0, 1, 2} is one triangle but four entries,
    // its vertex count and three indices.
    b.w.write_bit_long(static_cast<std::int32_t>(face_list.size()));
    for (std::int32_t e : face_list) b.w.write_bit_long(e);
    // The edge and crease counts are 0, and 99 is the closing value. The test looks for 99 to see
    // whether the decoder got past the face list.
    b.w.write_bit_long(0);
    b.w.write_bit_long(0);
    b.w.write_bit_long(99);
    return b.reader();
}

TEST(PolylineDecoders, MeshFacesAndBudget) {
    using Faces = std::vector<std::vector<std::int32_t>>;
    struct Case {
        const char* name;
        std::vector<std::int32_t> list;
        std::uint64_t face_budget;
        Faces faces;
        bool budget_reached;
    };
    // A face with two vertices is skipped together with its indices. A face that claims nine
    // vertices with two entries left ends the list, and the faces before it stay. With a budget of
    // one, the second triangle is dropped and the flag is set. Four vertices allow the indices 0
    // to 3, so index 4 discards its triangle, while the quad after it is kept.
    const Case cases[] = {
        {"two vertices then a triangle", {2, 0, 1, 3, 0, 1, 2}, 10, {{0, 1, 2}}, false},
        {"face count past the list", {3, 0, 1, 2, 9, 0, 1}, 10, {{0, 1, 2}}, false},
        {"budget of one face", {3, 0, 1, 2, 3, 1, 2, 3}, 1, {{0, 1, 2}}, true},
        {"index equal to the vertex count", {3, 0, 1, 4, 4, 0, 1, 2, 3}, 10, {{0, 1, 2, 3}}, false},
    };
    for (const auto& c : cases) {
        Body b(DxfVersion::AC1027);
        auto r = mesh_body(b, c.list);
        MeshData out;
        read_mesh_with_budget(r, c.face_budget, 1000, out);
        // Malformed faces are left out without an error on the reader, so the rest of the mesh
        // stays usable.
        EXPECT_TRUE(r.check_error().has_value()) << c.name;
        EXPECT_EQ(out.vertices.size(), 4u) << c.name;
        EXPECT_EQ(out.faces, c.faces) << c.name;
        EXPECT_EQ(out.budget_reached, c.budget_reached) << c.name;
        EXPECT_EQ(out.subdivision_level, 1) << c.name;
        // 99 comes back in all four cases, so the list is consumed to its end even when faces are
        // dropped or the budget stops their collection.
        EXPECT_EQ(out.trailing, 99) << c.name;
    }
    // A face-list length beyond the data: the error, no faces.
    Body b(DxfVersion::AC1027);
    b.w.write_bit_short(2);
    b.w.write_bit(false);
    b.w.write_bit_long(0);
    b.w.write_bit_long(0);
    // A list of a million entries is announced and nothing follows. The length has to be checked
    // against the remaining bits before anything is read or reserved.
    b.w.write_bit_long(1000000);
    auto r = b.reader();
    MeshData out;
    read_mesh_with_budget(r, 10, 1000, out);
    EXPECT_TRUE(out.faces.empty());
    EXPECT_EQ(r.check_error().error().text(), "MESH face count exceeds remaining main data");
}

TEST(MeshDecoder, EmptyFaceListWithoutRoomForTheRest) {
    // 23 bits of head, one vertex and an empty face list leave one bit:
    // (1 - 6) / 2 is below 0, not a huge unsigned bound.
    Body b(DxfVersion::AC1027);
    // The 23 bits are 2 for the version, 1 for the flag, 2 for the level, 10 for the vertex count
    // of 1, 6 for the three zero coordinates and 2 for the list length. Three whole bytes hold 24
    // bits, which leaves one.
    b.w.write_bit_short(0);
    b.w.write_bit(false);
    b.w.write_bit_long(0);
    b.w.write_bit_long(1);
    b.w.write_3bit_double({0, 0, 0});
    // The empty list itself needs no room, but three bit longs of at least two bits each still
    // have to follow: edges, creases and the closing value. That makes the 6 in the bound, so even
    // a length of 0 exceeds it.
    b.w.write_bit_long(0);
    auto r = b.reader();
    MeshData out;
    read_mesh_with_budget(r, 10, 1000, out);
    // The vertex was read before the check failed and stays in the result, so a caller has to look
    // at the error and not at whether the mesh is empty.
    EXPECT_EQ(out.vertices.size(), 1u);
    EXPECT_EQ(r.check_error().error().text(), "MESH face count exceeds remaining main data");
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
