/*
 * Exercises the drawing entity records in memory: knot vectors, flag words, face reversal,
 * estimated text widths, clip boundaries, corner lists and the ACIS helpers. A record is built by
 * its factory function or by default, has some public fields overwritten, and is then asked for a
 * derived value that is compared with a literal. Where many inputs obey one rule, they sit in a
 * table that a loop walks. The tests share no state, so their order is free.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/entities/entity.hpp"

namespace plotwerk {
namespace {

void expect_near(Vector3 a, Vector3 b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CurveRecords, ClampedKnots) {
    struct Case {
        std::int32_t degree;
        std::size_t count;
        std::int32_t want_degree;
        std::vector<double> knots;
    };
    // The degree is limited to the range 1 to count - 1: degree 5 on 3 points becomes 2, with 3 +
    // 2 + 1 = 6 knots, and degrees 0 and -2 both become 1. Interior knots are spread evenly
    // between the clamped ends, so 5 points of degree 3 get a single one at 0.5. One point is the
    // exception: its degree stays as given and it has no knots.
    const Case cases[] = {
        {3, 4, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {3, 5, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
        {5, 3, 2, {0, 0, 0, 1, 1, 1}},
        {0, 3, 1, {0, 0, 0.5, 1, 1}},
        {-2, 3, 1, {0, 0, 0.5, 1, 1}},
        {7, 1, 7, {}},
    };
    for (const auto& c : cases) {
        auto [d, k] = Spline::clamped_knots_with_degree(c.degree, c.count);
        EXPECT_EQ(d, c.want_degree);
        EXPECT_EQ(k, c.knots);
    }
    Spline one = Spline::from_control_points(7, {{1, 2, 3}});
    EXPECT_EQ(one.degree, 7);
    EXPECT_TRUE(one.knots.empty());
    // The direction is scaled to unit length: (0, 3, 4) has length 5. A zero vector must stay
    // zero, since dividing by its length would fill it with NaN.
    EXPECT_EQ(XLine::make({}, {0, 3, 4}).direction, (Vector3{0, 0.6, 0.8}));
    EXPECT_EQ(XLine::make({}, {0, 0, 0}).direction, (Vector3{0, 0, 0}));
    Arc arc = Arc::make();
    EXPECT_EQ(arc.end_angle, kHalfPi);
    Ellipse e = Ellipse::make();
    EXPECT_EQ(e.end_parameter, kTwoPi);
    EXPECT_EQ(e.minor_axis_ratio, 0.5);
    Helix h = Helix::make();
    EXPECT_EQ(h.major_release, 29);
    EXPECT_EQ(h.turns, 3.0);
    EXPECT_TRUE(h.right_handed);
}

TEST(PolylineRecords, FacesFlagsAndBuilders) {
    struct Case {
        std::array<std::int16_t, 4> in, want;
    };
    // Each edge keeps its visibility: the sign moves to the vertex that now
    // starts the edge.
    const Case cases[] = {
        {{1, 2, 3, 0}, {3, 2, 1, 0}},
        {{1, -2, 3, 4}, {4, -3, 2, 1}},
        {{-1, 2, 3, 0}, {3, -2, 1, 0}},
        {{5, 6, 7, 7}, {7, 6, 5, 0}},
    };
    for (const auto& c : cases) {
        // A negative index hides the edge that starts at that vertex. In {1, -2, 3, 4} the hidden
        // edge runs from 2 to 3; walked backwards it starts at 3, hence {4, -3, 2, 1}. A fourth
        // index that repeats the third describes a triangle and ends up as 0.
        PolyfaceFace f = PolyfaceFace::quad(c.in[0], c.in[1], c.in[2], c.in[3]);
        f.reverse();
        EXPECT_EQ((std::array<std::int16_t, 4>{f.index1, f.index2, f.index3, f.index4}), c.want);
    }
    PolyfaceMesh m = PolyfaceMesh::make();
    // Vertex numbers start at 1, because a face index of 0 means no vertex and the sign is needed
    // for visibility.
    EXPECT_EQ(m.add_vertex(PolyfaceVertex::make({0, 0, 0})), 1u);
    EXPECT_EQ(m.add_vertex(PolyfaceVertex::make({1, 0, 0})), 2u);
    EXPECT_EQ(m.flags, 64);
    Polyline3DFlags fl;
    fl.closed = true;
    // 8 marks a 3D polyline and 1 a closed one, so the type bit is written even though only closed
    // was set.
    EXPECT_EQ(fl.to_bits(), 9);
    LwPolyline lw = LwPolyline::from_points({{0, 0}, {1, 0}, {1, 1}});
    ASSERT_EQ(lw.vertices.size(), 3u);
    EXPECT_EQ(lw.vertices[2], (LwVertex{1, 1, 0, 0, 0, 0}));
    Polyline3D p3 = Polyline3D::from_points({{1, 2, 3}});
    EXPECT_EQ(p3.vertices[0].flags, 32);
    EXPECT_EQ(p3.vertices[0].record.layer, "");  // the polyline's
}

TEST(TextRecords, WidthsAndFlags) {
    AttributeEntity a = AttributeEntity::make("T", "AB");
    // A narrow character counts 0.6 of the height. With the default height of 2.5, two of them
    // give 2 * 0.6 * 2.5 = 3.0. Full-width characters count a whole height, so the next value
    // gives 2 * 2.5 = 5.0; it also shows that code points are counted, not the six bytes.
    EXPECT_DOUBLE_EQ(a.estimated_width(), 3.0);
    a.value = "\xEF\xBC\xA1\xEF\xBC\xA2";  // U+FF21 U+FF22
    EXPECT_DOUBLE_EQ(a.estimated_width(), 5.0);
    AttributeDefinition d = AttributeDefinition::make("T", "P", "\xEA\xB0\x80");  // U+AC00
    d.height = 1;
    d.width_factor = 2;
    EXPECT_DOUBLE_EQ(d.estimated_width(), 2.0);
    EXPECT_EQ(d.style, "Standard");
    // 0x91 is 128 + 16 + 1, and 0x0A below is 8 + 2. Together the two words check both that set
    // bits reach their fields and that neighbouring fields stay clear.
    AttributeFlags f = AttributeFlags::from_bits(0x91);
    EXPECT_TRUE(f.invisible && f.lock_position && f.flag128);
    EXPECT_FALSE(f.constant || f.verify || f.preset);
    AttributeFlags g = AttributeFlags::from_bits(0x0A);
    EXPECT_TRUE(g.constant && g.preset);
    EXPECT_FALSE(g.invisible);
    Text t = Text::make();
    EXPECT_FALSE(t.alignment_point.has_value());
    EXPECT_EQ(t.height, 1.0);
}

TEST(LeaderRecords, DerivedHookline) {
    struct Case {
        std::vector<Vector3> vertices;
        bool want;
    };
    // The last segment decides, and it must be slanted. A horizontal one gives false in either
    // direction, and so does one of zero length, even when the segment before it is slanted. Fewer
    // than two vertices leave no segment to judge.
    const Case cases[] = {
        {{{0, 0, 0}, {10, 0, 0}}, false},
        {{{0, 0, 0}, {10, 5, 0}}, true},
        {{{0, 0, 0}, {-10, 0, 0}}, false},
        {{{0, 0, 0}, {3, 3, 0}, {3, 3, 0}}, false},
        {{{0, 0, 0}}, false},
    };
    for (const auto& c : cases) {
        Leader l = Leader::make();
        l.vertices = c.vertices;
        EXPECT_EQ(l.derived_hookline_enabled(), c.want);
    }
    Leader spline = Leader::make();
    // These vertices give true for a straight leader in the table above, so the path type alone
    // turns the result to false.
    spline.vertices = {{0, 0, 0}, {10, 5, 0}};
    spline.path_type = 1;
    EXPECT_FALSE(spline.derived_hookline_enabled());
}

TEST(ViewRecords, FlagsWipeoutsImagesUnderlays) {
    ViewportStatusFlags f = ViewportStatusFlags::from_bits(32800);
    EXPECT_TRUE(f.is_on && f.ucs_icon_visibility);
    EXPECT_EQ(f.to_bits(), 32800u);
    // The extra bit 262144 leaves the parsed flags equal to those of 32800 alone.
    EXPECT_EQ(ViewportStatusFlags::from_bits(32800 | 262144), f);

    // The bounding box of the polygon gives the insertion point and the full-length u and v
    // vectors. Clip vertices are then stored relative to that box, from -0.5 to 0.5 with y
    // pointing down: (0, 0) becomes (-0.5, 0.5) and (2, 2) becomes (0.5, -0.5).
    Wipeout w = Wipeout::polygonal({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 5);
    EXPECT_EQ(w.insertion_point, (Vector3{0, 0, 5}));
    EXPECT_EQ(w.u_vector, (Vector3{2, 0, 0}));
    EXPECT_EQ(w.v_vector, (Vector3{0, 2, 0}));
    EXPECT_EQ(w.clip_boundary_type, 2);
    EXPECT_EQ(w.clip_vertices, (std::vector<Vector2>{{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}}));
    // A flat polygon has a box of zero height. Its relative y is set to 0, as dividing by the
    // height would not give a number.
    Wipeout line = Wipeout::polygonal({{0, 0}, {1, 0}, {2, 0}}, 0);
    EXPECT_EQ(line.clip_vertices, (std::vector<Vector2>{{-0.5, 0}, {0, 0}, {0.5, 0}}));
    EXPECT_EQ(line.v_vector, (Vector3{0, 0, 0}));
    // Two points enclose no area, so the result is the default record.
    EXPECT_EQ(Wipeout::polygonal({{0, 0}, {1, 1}}, 0), Wipeout::make());
    EXPECT_EQ(Wipeout::make().display_flags, 7);
    EXPECT_TRUE(Wipeout::make().clipping_enabled);

    RasterImage r = RasterImage::make("a.png", {}, 640, 480);
    // The clip rectangle is given in pixels by two opposite corners. It reaches half a pixel
    // beyond the first and last pixel centres: -0.5 to 640 - 0.5 = 639.5.
    EXPECT_EQ(r.clip_vertices, (std::vector<Vector2>{{-0.5, -0.5}, {639.5, 479.5}}));
    EXPECT_EQ(r.clip_boundary_type, 1);
    EXPECT_EQ(r.display_flags, 5);

    Underlay u = Underlay::make(UnderlayKind::Pdf);
    u.insertion_point = {10, 0, 0};
    u.scale = {2, 2, 2};
    u.rotation = kHalfPi;
    u.clip_vertices = {{1, 0}};
    // The order is scale, rotate, move: (1, 0) becomes (2, 0), then (0, 2), then (10, 2). Moving
    // before the rotation would give (0, 12).
    auto world = u.world_clip_boundary();
    ASSERT_EQ(world.size(), 1u);
    expect_near(world[0], {10, 2, 0});

    SectionSymbol s = SectionSymbol::make();
    s.points = {{"", {1, 2, 0}, 0, {0, 7, 0}, 0}, {"B", {3, 4, 0}, 0, {0, 9, 0}, 0}};
    // The display fields are copies derived from the points, so this call has to follow a change
    // to them. The first point supplies the start, the second the end, and the values 7 and 9 are
    // the y of each point's second vector.
    s.sync_display_fields();
    EXPECT_EQ(s.label, "B");
    EXPECT_EQ(s.start_point, (Vector2{1, 2}));
    EXPECT_EQ(s.end_point, (Vector2{3, 4}));
    EXPECT_EQ(s.start_value, 7);
    EXPECT_EQ(s.end_value, 9);
}

TEST(SolidRecords, CornersKindsNames) {
    EXPECT_EQ(Solid::make({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}).corners().size(), 3u);
    // Corners are compared exactly: a difference of 1e-9 is enough to keep the fourth one.
    EXPECT_EQ(Solid::make({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1e-9}).corners().size(), 4u);
    EXPECT_EQ(Face3D::make({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}).corners().size(), 3u);
    // A face also drops a fourth corner that returns to the first, and corners that all coincide
    // shrink to one.
    EXPECT_EQ(Face3D::make({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}).corners().size(), 3u);
    EXPECT_EQ(Face3D::make({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}).corners().size(), 1u);
    EXPECT_EQ(surface_kind_from_dxf_name("sweptsurface"), SurfaceKind::Swept);
    EXPECT_EQ(surface_kind_from_dxf_name("SURFACE"), SurfaceKind::Generic);
    ExtendedEntity e;
    e.data.variant = ExtendedEntityData::Variant::DynamicBlockEntity;
    e.data.sub_kind = 40;
    EXPECT_EQ(e.class_name(), "DYNAMICBLOCKENTITY");
    // The class name follows the sub kind as well as the variant: changing the number alone gives
    // another name.
    e.data.sub_kind = 9;
    EXPECT_EQ(e.class_name(), "FLIPGRIPENTITY");
    Light l = Light::make();
    EXPECT_EQ(l.light_type, 2);
    EXPECT_EQ(l.color, Color::index(7));
    EXPECT_FALSE(l.photometric_data.has_value());
    UnknownEntity u = UnknownEntity::make("X");
    EXPECT_FALSE(u.raw_pairs.has_value());
    EXPECT_EQ(u.dwg_version, 255);
}

TEST(AcisData, Helpers) {
    // Carriage returns are removed, the text is cut at the terminator line, and the result ends in
    // a newline even if the input did not. The indented marker in the third call is kept as
    // ordinary text.
    EXPECT_EQ(AcisData::strip_sat_terminator("a\r\nb\nEnd-of-ACIS-data\nrest"), "a\nb\n");
    EXPECT_EQ(AcisData::strip_sat_terminator("a\nb"), "a\nb\n");
    EXPECT_EQ(AcisData::strip_sat_terminator("a\n  End-of-ASM-data\n"), "a\n  End-of-ASM-data\n");
    const std::string sat = "body $-1 -1 #";
    EXPECT_EQ(AcisData::encode_sat_impl(AcisData::decode_sat_impl(sat)), sat);
    // Without this check a pair of functions that change nothing would pass the round trip.
    EXPECT_NE(AcisData::decode_sat_impl(sat), sat);

    using acis::SatDocument;
    using acis::SatRecord;
    using acis::SatToken;
    auto record = [](std::string name, std::vector<SatToken> tokens) {
        SatRecord r;
        r.name = std::move(name);
        r.tokens = std::move(tokens);
        return r;
    };
    SatDocument one;
    // The leading pointer token must be skipped to reach the coordinates. A location may be one
    // position token, as here, or three float tokens, as in the next document.
    one.records.push_back(record("point", {SatToken::pointer(-1), SatToken::pos({1, 2, 3})}));
    EXPECT_EQ(AcisData::geometry_centre_of(one), (Vector3{1, 2, 3}));
    EXPECT_FALSE(AcisData::placement_origin_of(one).has_value());
    SatDocument two;
    two.records.push_back(record("point", {SatToken::float_value(0), SatToken::float_value(0), SatToken::float_value(0)}));
    two.records.push_back(record("point", {SatToken::float_value(2), SatToken::float_value(4), SatToken::float_value(6)}));
    EXPECT_EQ(AcisData::geometry_centre_of(two), (Vector3{1, 2, 3}));
    // The transform holds three axis rows, a translation and a scale. The scale applies to the
    // point but not to the translation: 2 * (1, 1, 1) + (10, 0, 0) = (12, 2, 2). The placement
    // origin is the translation alone.
    SatDocument placed;
    placed.records.push_back(record("transform", {SatToken::pos({1, 0, 0}), SatToken::pos({0, 1, 0}), SatToken::pos({0, 0, 1}),
                                                  SatToken::pos({10, 0, 0}), SatToken::float_value(2.0)}));
    placed.records.push_back(record("point", {SatToken::pos({1, 1, 1})}));
    EXPECT_EQ(AcisData::geometry_centre_of(placed), (Vector3{12, 2, 2}));
    EXPECT_EQ(AcisData::placement_origin_of(placed), (Vector3{10, 0, 0}));

    AcisData d;
    d.sab = std::vector<std::uint8_t>(32, 7);
    EXPECT_EQ(d.sab_for_save(), d.sab);
    d.sab.assign(60, 0);
    d.sab[31] = 7;
    d.sab[32] = 5;  // another product's identification
    EXPECT_EQ(d.sab_for_save(), d.sab);
    // Text that is not SAT has no model: no centre is invented.
    d.sat = "anything";
    EXPECT_FALSE(d.geometry_centre().has_value());
}

}  // namespace
}  // namespace plotwerk
