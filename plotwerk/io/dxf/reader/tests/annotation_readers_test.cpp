/*
 * Feeds short lists of DXF code/value pairs to the readers for dimensions, hatches, viewports,
 * wipeouts, raster images, underlays and OLE frames, and compares the entities that come back with
 * expected fields. The tests of single readers share read_one, which closes the list with a code-0
 * pair, runs the reader and checks that this pair is still there for the next record. The dispatch
 * tests read whole sections or drawings instead, to show that record names lead to the right
 * entity and how a broken pair is handled. The last tests cover the MVIEW group in a viewport's
 * extended data. Each test builds its own stream or document, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "plotwerk/io/dxf/reader/annotation_readers.hpp"
#include "plotwerk/compound/compound_file.hpp"
#include "plotwerk/entities/legacy_viewport.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using fixtures::Pairs;
namespace rt = plotwerk::io::dxf::reader::testing;

// Expected angles are in radians. Codes such as 50 hold degrees and are converted, so 90 must come
// back as kPi / 2, while some other angles are kept as stored: the 0.25 in code 40 of an arc
// dimension and the 0.5 in code 460 of a gradient.
constexpr double kPi = std::numbers::pi;

// Runs one reader over the pairs (the entity's code-0 pair already taken)
// and checks that a closing code-0 pair is left for the caller.
template <typename Read>
auto read_one(Pairs pairs, Read&& read) {
    // The added pair stands for the start of the next record, so a list whose announced count is
    // above its data still meets a record boundary. The list is a copy, and the caller's pairs
    // stay as they were.
    pairs.push_back({0, "NEXT"});
    auto stream = fixtures::pair_stream(pairs);
    SectionReader section(*stream, false);
    auto result = read(section);
    // A non-fatal check, because the fatal gtest macros return without a value and cannot be used
    // in a function that returns one. The error text is built only when the check fails.
    EXPECT_TRUE(result.has_value()) << result.error().to_string();
    // Reads from the stream and not through the section: a reader that looked at the closing pair
    // to find its end must have handed it back to the stream by now.
    auto next = stream->read_pair();
    EXPECT_TRUE(next && *next && (*next)->code == 0 && (*next)->value == "NEXT");
    return std::move(*result);
}

Dimension dimension(const Pairs& pairs) { return read_one(pairs, [](SectionReader& s) { return read_dimension(s); }); }
// The flag alone selects the rules, so the same pairs can be read both ways.
// MPolygonColoursAndOffset relies on that.
Hatch hatch(const Pairs& pairs, bool mpolygon = false) {
    return read_one(pairs, [mpolygon](SectionReader& s) { return read_hatch_kind(s, mpolygon); });
}

TEST(DimensionReader, KindsFromCode70) {
    // One row of the table. The name goes into the trace, since a failure inside the shared loop
    // would otherwise not tell which row it came from.
    struct Case {
        const char* name;
        Pairs pairs;
        std::function<void(const Dimension&)> check;
    };
    // Shared by both ordinate rows, which differ only in code 70. From (1, 1) to (4, 6) the step
    // is 3 in x and 5 in y, so the measurement shows which axis was used. The 99 in code 42 must
    // not come through: an ordinate value is computed even when one is stored.
    const Pairs ordinate_points{{42, "99"}, {10, "1"}, {20, "1"}, {30, "0"}, {13, "4"}, {23, "6"}, {33, "0"}};
    auto with = [](Pairs a, const Pairs& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Code 70 combines a kind in its low bits with flags above them. 39 is 32 + 7, and 7 is no
    // kind of its own, so it ends as linear. 198 is 128 + 64 + 6: ordinate, with user-placed text
    // and the x type. A plain 6 is ordinate along y.
    const Case cases[] = {
        {"no 70 is linear", {{13, "1"}, {23, "0"}, {14, "4"}, {24, "0"}, {50, "90"}, {52, "30"}},
         [](const Dimension& d) {
             const auto& k = std::get<DimensionLinear>(d.kind);
             EXPECT_EQ(k.base.kind_code, 0);
             // Converted from degrees, so the comparison allows for rounding in the last digits.
             EXPECT_NEAR(k.rotation, kPi / 2, 1e-15);
             EXPECT_NEAR(k.oblique_angle, kPi / 6, 1e-15);
             // The straight distance between points 13 and 14, 4 - 1 = 3. The rotation does not
             // enter: projected on the 90 degree direction the same points would measure 0.
             EXPECT_EQ(k.base.actual_measurement, 3);
         }},
        {"39 is linear", {{70, "39"}}, [](const Dimension& d) { EXPECT_TRUE(std::holds_alternative<DimensionLinear>(d.kind)); }},
        {"aligned measures 13 to 14", {{70, "1"}, {13, "0"}, {23, "0"}, {14, "3"}, {24, "4"}, {34, "0"}},
         [](const Dimension& d) {
             const auto& k = std::get<DimensionAligned>(d.kind);
             EXPECT_EQ(k.base.kind_code, 1);
             EXPECT_EQ(k.second_point, (Vector3{3, 4, 0}));
             // Computed from the points, since there is no code 42: the root of 3 * 3 + 4 * 4 is
             // 5.
             EXPECT_EQ(k.base.actual_measurement, 5);
         }},
        {"aligned keeps code 42", {{70, "1"}, {14, "3"}, {24, "4"}, {42, "7"}},
         [](const Dimension& d) { EXPECT_EQ(d.base().actual_measurement, 7); }},
        {"subclass marker decides nothing", {{100, "AcDbRotatedDimension"}, {70, "1"}},
         [](const Dimension& d) { EXPECT_TRUE(std::holds_alternative<DimensionAligned>(d.kind)); }},
        {"ordinate x", with({{70, "198"}}, ordinate_points),
         [](const Dimension& d) {
             const auto& k = std::get<DimensionOrdinate>(d.kind);
             EXPECT_TRUE(k.is_ordinate_type_x);
             EXPECT_TRUE(k.base.user_positioned_text);
             EXPECT_EQ(k.origin, (Vector3{1, 1, 0}));
             EXPECT_EQ(k.base.definition_point, (Vector3{1, 1, 0}));
             EXPECT_NEAR(k.base.actual_measurement, 3, 1e-12);
         }},
        {"ordinate y", with({{70, "6"}}, ordinate_points),
         [](const Dimension& d) {
             const auto& k = std::get<DimensionOrdinate>(d.kind);
             EXPECT_FALSE(k.is_ordinate_type_x);
             EXPECT_FALSE(k.base.user_positioned_text);
             EXPECT_NEAR(k.base.actual_measurement, 5, 1e-12);
         }},
        {"radius keeps point 10 as its own", {{70, "4"}, {10, "1"}, {20, "1"}, {15, "4"}, {25, "5"}, {40, "2.5"}},
         [](const Dimension& d) {
             const auto& k = std::get<DimensionRadius>(d.kind);
             EXPECT_EQ(k.center, (Vector3{1, 1, 0}));
             // Here code 10 goes to the centre alone and the shared definition point stays at
             // zero. In the ordinate and diameter rows the same code fills both the kind's own
             // point and the shared one.
             EXPECT_EQ(k.base.definition_point, (Vector3{}));
             EXPECT_EQ(k.chord_point, (Vector3{4, 5, 0}));
             EXPECT_EQ(k.leader_length, 2.5);
             // The steps from (1, 1) to (4, 5) are 3 and 4, which gives 5. The leader length of
             // 2.5 plays no part in it.
             EXPECT_EQ(k.base.actual_measurement, 5);
         }},
        {"diameter has both", {{70, "3"}, {10, "1"}, {20, "1"}, {15, "4"}, {25, "5"}, {40, "2.5"}},
         [](const Dimension& d) {
             const auto& k = std::get<DimensionDiameter>(d.kind);
             EXPECT_EQ(k.chord_point, (Vector3{1, 1, 0}));
             EXPECT_EQ(k.far_chord_point, (Vector3{4, 5, 0}));
             EXPECT_EQ(k.base.definition_point, (Vector3{1, 1, 0}));
             EXPECT_EQ(k.leader_length, 2.5);
             EXPECT_EQ(k.base.actual_measurement, 5);
         }},
        {"two-line angular",
         {{70, "2"}, {13, "1"}, {23, "0"}, {14, "2"}, {24, "0"}, {15, "0"}, {25, "1"}, {10, "0"}, {20, "2"},
          {16, "1"}, {26, "1"}, {42, "9"}},
         [](const Dimension& d) {
             const auto& k = std::get<DimensionAngular2Ln>(d.kind);
             EXPECT_EQ(k.first_start, (Vector3{1, 0, 0}));
             EXPECT_EQ(k.first_end, (Vector3{2, 0, 0}));
             EXPECT_EQ(k.second_start, (Vector3{0, 1, 0}));
             // The second line runs from point 15 to point 10, so code 10 serves as its end and as
             // the shared definition point. The arc position comes from code 16.
             EXPECT_EQ(k.second_end, (Vector3{0, 2, 0}));
             EXPECT_EQ(k.dimension_arc, (Vector3{1, 1, 0}));
             EXPECT_EQ(k.base.definition_point, (Vector3{0, 2, 0}));
             EXPECT_EQ(k.base.actual_measurement, 9);
         }},
        {"three-point angular measures 0 without 42",
         {{70, "5"}, {10, "1"}, {20, "1"}, {13, "1"}, {23, "0"}, {14, "0"}, {24, "1"}, {15, "0"}, {25, "0"}},
         [](const Dimension& d) {
             const auto& k = std::get<DimensionAngular3Pt>(d.kind);
             EXPECT_EQ(k.base.kind_code, 5);
             // For this kind code 10 is the arc position and 15 the vertex, not parts of a second
             // line as in the row above. The codes cannot be assigned before the kind is known.
             EXPECT_EQ(k.dimension_arc, (Vector3{1, 1, 0}));
             EXPECT_EQ(k.vertex, (Vector3{}));
             EXPECT_EQ(k.second_point, (Vector3{0, 1, 0}));
             // The angle is not worked out from the points, although they would allow it: without
             // code 42 the value stays 0.
             EXPECT_EQ(k.base.actual_measurement, 0);
         }},
        {"10 with x only is absent", {{70, "1"}, {10, "5"}},
         [](const Dimension& d) {
             // A point needs both x and y. With 20 missing the whole point is dropped, and the
             // result is not (5, 0, 0). A missing z only counts as 0, as in the rows above.
             EXPECT_EQ(std::get<DimensionAligned>(d.kind).definition_point, (Vector3{}));
             EXPECT_EQ(d.base().definition_point, (Vector3{}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks use std::get, which throws when the variant holds another kind. A wrong kind
        // therefore ends the test at that row, and the rows after it do not run.
        c.check(dimension(c.pairs));
    }
}

TEST(DimensionReader, SharedValuesAndDefaults) {
    // Two values here are unusable: 12 in code 71 is out of range and x in code 72 is no number.
    // Both fields keep their defaults, 5 and 1, and the read as a whole still succeeds. Point 11
    // has no 31, so its z is 0.
    const Dimension d = dimension({{1, "<> mm"}, {2, "*D1"}, {3, "ISO"}, {8, "Dims"}, {11, "1"}, {21, "2"},
                                   {12, "3"}, {22, "4"}, {32, "5"}, {53, "90"}, {51, "180"}, {41, "1.0"},
                                   {71, "12"}, {72, "x"}, {370, "25"}, {210, "0"}, {220, "1"}, {230, "0"}});
    const DimensionBase& b = d.base();
    EXPECT_EQ(b.text_override, "<> mm");
    EXPECT_EQ(b.block_name, "*D1");
    EXPECT_EQ(b.style_name, "ISO");
    EXPECT_EQ(b.common.layer, "Dims");
    EXPECT_EQ(b.text_middle_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(b.clone_insertion_point, (Vector3{3, 4, 5}));
    EXPECT_NEAR(b.text_rotation, kPi / 2, 1e-15);
    EXPECT_NEAR(b.horizontal_direction, kPi, 1e-15);
    EXPECT_EQ(b.line_spacing_factor, 1.0);
    EXPECT_EQ(b.attachment_point, 5);
    EXPECT_EQ(b.line_spacing_style, 1);
    EXPECT_EQ(b.common.line_weight, LineWeight::from_dxf(25));
    EXPECT_EQ(b.normal, (Vector3{0, 1, 0}));

    const Dimension e = dimension({});
    EXPECT_EQ(e.base().style_name, "Standard");
    EXPECT_EQ(e.base().common.layer, "0");
    EXPECT_EQ(e.base().normal, (Vector3{0, 0, 1}));
    // 0 falls back to 5 just as the 12 did, while 9 is accepted as it stands.
    EXPECT_EQ(dimension({{71, "0"}}).base().attachment_point, 5);
    EXPECT_EQ(dimension({{71, "9"}}).base().attachment_point, 9);
}

TEST(DimensionReader, ColoursAndEndOfInput) {
    // 255 is 0x0000FF, full blue. The true colour of code 420 beats the index of code 62 in either
    // order, so keeping the last value read would break the second of these lines.
    EXPECT_EQ(dimension({{62, "1"}, {420, "255"}}).common().color, Color::rgb(0, 0, 255));
    EXPECT_EQ(dimension({{420, "255"}, {62, "1"}}).common().color, Color::rgb(0, 0, 255));
    // The sign of an index is dropped, so -3 gives colour 3. An index out of range, such as 300,
    // becomes 7.
    EXPECT_EQ(dimension({{62, "-3"}}).common().color, Color::index(3));
    EXPECT_EQ(dimension({{62, "300"}}).common().color, Color::index(7));

    // The input ends right after the entity's last pair: no error.
    auto stream = fixtures::pair_stream({{70, "1"}, {14, "3"}, {24, "4"}});
    // Set up by hand because read_one would add the code-0 pair that has to be absent here.
    SectionReader section(*stream, false);
    auto d = read_dimension(section);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->base().actual_measurement, 5);
}

TEST(DimensionReader, ArcAndLargeRadial) {
    // The reader takes the record name because the kind comes from it and not from code 70: the
    // results carry kind codes 8 and 9 although 70 holds 128 and 0. One name is passed in lower
    // case and the other in capitals, and both are recognized.
    auto extended = [](const Pairs& pairs, std::string_view name) {
        return read_one(pairs, [name](SectionReader& s) { return read_extended_dimension(s, name); });
    };
    // The second 100 marker changes what the same codes mean. Before it 41 is the line spacing, 70
    // the flags (128 is user-placed text) and 71 the attachment point. After it they are the end
    // angle, the partial flag and the leader flag. Without the switch the 2 would replace the
    // spacing of 1.5.
    const Dimension arc = extended({{100, "AcDbDimension"}, {1, "arc"}, {41, "1.5"}, {70, "128"}, {71, "12"},
                                    {72, "2"}, {10, "1"}, {20, "1"}, {220, "x"}, {230, "y"},
                                    {100, "AcDbArcDimension"}, {40, "0.25"}, {41, "2"}, {70, "1"}, {71, "0"},
                                    {13, "4"}, {23, "0"}, {15, "0"}, {25, "0"}, {17, "3"}, {27, "3"}},
                                   "arc_dimension");
    const auto& a = std::get<DimensionArc>(arc.kind);
    EXPECT_EQ(a.base.kind_code, 8);
    EXPECT_EQ(a.base.text_override, "arc");
    EXPECT_EQ(a.base.line_spacing_factor, 1.5);
    EXPECT_TRUE(a.base.user_positioned_text);
    EXPECT_EQ(a.base.attachment_point, 5);
    EXPECT_EQ(a.base.line_spacing_style, 2);
    // 220 and 230 hold no numbers and 210 is missing, so the normal keeps its default of (0, 0, 1)
    // and is not left half filled.
    EXPECT_EQ(a.base.normal, (Vector3{0, 0, 1}));
    EXPECT_EQ(a.base.definition_point, (Vector3{1, 1, 0}));
    EXPECT_EQ(a.definition_point, (Vector3{1, 1, 0}));
    // Taken over as stored, with no conversion from degrees. The same holds for the end angle and
    // for the jog angle further down.
    EXPECT_EQ(a.start_angle, 0.25);
    EXPECT_EQ(a.end_angle, 2);
    EXPECT_TRUE(a.is_partial);
    EXPECT_FALSE(a.has_leader);
    EXPECT_EQ(a.first_point, (Vector3{4, 0, 0}));
    EXPECT_EQ(a.leader2_point, (Vector3{3, 3, 0}));

    const Dimension large = extended({{100, "AcDbDimension"}, {70, "0"}, {10, "5"}, {20, "5"},
                                      {100, "AcDbRadialDimensionLarge"}, {40, "0.5"}, {13, "1"}, {23, "2"},
                                      {14, "3"}, {24, "4"}, {15, "6"}, {25, "7"}, {16, "9"}, {26, "9"}},
                                     "LARGE_RADIAL_DIMENSION");
    const auto& r = std::get<DimensionLargeRadial>(large.kind);
    EXPECT_EQ(r.base.kind_code, 9);
    EXPECT_FALSE(r.base.user_positioned_text);
    // The centre comes from the 10 ahead of the marker, so the part shared by all dimensions has
    // to pass that point on to this kind.
    EXPECT_EQ(r.center, (Vector3{5, 5, 0}));
    EXPECT_EQ(r.override_center, (Vector3{1, 2, 0}));
    EXPECT_EQ(r.jog_point, (Vector3{3, 4, 0}));
    EXPECT_EQ(r.chord_point, (Vector3{6, 7, 0}));
    EXPECT_EQ(r.jog_angle, 0.5);
}

TEST(HatchReader, EmptyHatchAndMPolygon) {
    for (bool mpolygon : {false, true}) {
        const Hatch h = hatch({}, mpolygon);
        EXPECT_TRUE(h.solid_fill);
        EXPECT_EQ(h.pattern.name, "SOLID");
        EXPECT_EQ(h.pattern_type, 1);
        EXPECT_EQ(h.pattern_scale, 1.0);
        EXPECT_TRUE(h.boundary_paths.empty());
        EXPECT_EQ(h.is_mpolygon, mpolygon);
        EXPECT_EQ(h.common.layer, "0");
    }
}

TEST(HatchReader, PolylinePaths) {
    const Pairs vertices{{10, "0"}, {20, "0"}, {42, "0.5"}, {10, "1"}, {20, "0"}, {42, "0"},
                         {10, "1"}, {20, "1"}, {42, "-1"}};
    // Puts a path header ahead of the three shared vertices and an optional tail behind them. In
    // the header 92 with 2 opens a polyline path, 72 tells whether bulges follow, 73 whether it is
    // closed, and 93 announces the vertices. The header is taken by value, so it can be extended
    // in place.
    auto path_with = [&](Pairs head, Pairs tail = {}) {
        head.insert(head.end(), vertices.begin(), vertices.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return hatch(head);
    };
    {
        const Hatch h = path_with({{92, "2"}, {72, "1"}, {73, "1"}, {93, "3"}});
        ASSERT_EQ(h.boundary_paths.size(), 1u);
        EXPECT_EQ(h.boundary_paths[0].flags, 2u);
        // A polyline path keeps its whole vertex list as one edge, at index 0. With 72 set to 1
        // each 42 belongs to the vertex before it, which gives bulges of 0.5, 0 and -1.
        const auto& poly = std::get<PolylineEdge>(h.boundary_paths[0].edges.at(0));
        EXPECT_TRUE(poly.closed);
        ASSERT_EQ(poly.vertices.size(), 3u);
        EXPECT_EQ(poly.vertices[0].bulge, 0.5);
        EXPECT_EQ(poly.vertices[2], (BulgeVertex{1, 1, -1}));
    }
    {
        // Without bulges the first 42 ends the vertex list; the main loop
        // ignores the rest, since a path is open.
        const Hatch h = path_with({{92, "2"}, {72, "0"}, {73, "1"}, {93, "3"}});
        const auto& poly = std::get<PolylineEdge>(h.boundary_paths.at(0).edges.at(0));
        ASSERT_EQ(poly.vertices.size(), 1u);
        EXPECT_EQ(poly.vertices[0], (BulgeVertex{0, 0, 0}));
        EXPECT_EQ(h.elevation, 0);
    }
    {
        // A count above the data: the 97 pair goes back to the main loop.
        const Hatch h = path_with({{92, "2"}, {72, "1"}, {93, "5"}}, {{97, "1"}, {330, "2F"}});
        const BoundaryPath& p = h.boundary_paths.at(0);
        EXPECT_EQ(std::get<PolylineEdge>(p.edges.at(0)).vertices.size(), 3u);
        EXPECT_EQ(p.boundary_handles, (std::vector<Handle>{Handle(0x2F)}));
    }
    {
        // A negative count takes no vertices, and the point that follows is not used as one. The
        // path itself is kept, with an empty polyline.
        const Hatch h = hatch({{92, "2"}, {93, "-4"}, {10, "1"}, {20, "1"}});
        EXPECT_TRUE(std::get<PolylineEdge>(h.boundary_paths.at(0).edges.at(0)).vertices.empty());
    }
    {
        // The count is only an upper limit, and the list ends with the data. Setting memory aside
        // for two billion vertices up front would ask for gigabytes to hold a single one.
        const Hatch h = hatch({{92, "2"}, {93, "2000000000"}, {10, "1"}, {20, "1"}});
        EXPECT_EQ(std::get<PolylineEdge>(h.boundary_paths.at(0).edges.at(0)).vertices.size(), 1u);
    }
}

TEST(HatchReader, EdgePaths) {
    // 92 with 1 opens a path of separate edges, and there each 72 starts an edge: 1 is a line, 2
    // an arc, 3 an ellipse, 4 a spline. The second path has no 93 and its edges are read all the
    // same. The closing 72 with 9 is no known edge type and adds nothing, so both paths end with
    // two edges.
    const Hatch h = hatch({{92, "1"}, {93, "2"},
                           {72, "1"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "0"},
                           {72, "2"}, {10, "1"}, {20, "1"}, {40, "1"}, {50, "90"}, {51, "180"}, {73, "0"},
                           {92, "1"}, {72, "3"}, {10, "5"}, {20, "5"}, {11, "2"}, {21, "0"},
                           {72, "4"}, {94, "3"}, {73, "1"}, {74, "0"}, {95, "4"}, {96, "2"},
                           {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
                           {10, "0"}, {20, "0"}, {42, "2"}, {10, "3"}, {20, "1"},
                           {97, "1"}, {11, "1"}, {21, "2"}, {12, "1"}, {22, "0"}, {13, "0"}, {23, "1"},
                           {72, "9"}});
    ASSERT_EQ(h.boundary_paths.size(), 2u);
    const auto& first = h.boundary_paths[0].edges;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(std::get<LineEdge>(first[0]), (LineEdge{{0, 0}, {2, 0}}));
    const auto& arc = std::get<CircularArcEdge>(first[1]);
    EXPECT_EQ(arc.radius, 1);
    EXPECT_NEAR(arc.start_angle, kPi / 2, 1e-15);
    EXPECT_NEAR(arc.end_angle, kPi, 1e-15);
    EXPECT_FALSE(arc.counter_clockwise);

    const auto& second = h.boundary_paths[1].edges;
    ASSERT_EQ(second.size(), 2u);
    // The pairs give only the centre and the end of the major axis. The ratio of 1, the full turn
    // from 0 to 2 pi and the counter-clockwise direction are defaults.
    const auto& ellipse = std::get<EllipticArcEdge>(second[0]);
    EXPECT_EQ(ellipse.major_axis_end, (Vector2{2, 0}));
    EXPECT_EQ(ellipse.minor_to_major_ratio, 1);
    EXPECT_EQ(ellipse.start_angle, 0);
    EXPECT_EQ(ellipse.end_angle, 2 * kPi);
    EXPECT_TRUE(ellipse.counter_clockwise);
    // 95 and 96 announce four knots and two control points. A 42 after a point is its weight, so
    // the first gets 2 and the second, which has none, gets 1. Inside a spline 97 counts fit
    // points, while elsewhere in a path it counts handles; mixing the two up would turn the fit
    // point and tangents into lost handle pairs.
    const auto& spline = std::get<SplineEdge>(second[1]);
    EXPECT_TRUE(spline.rational);
    EXPECT_EQ(spline.knots, (std::vector<double>{0, 0, 1, 1}));
    ASSERT_EQ(spline.control_points.size(), 2u);
    EXPECT_EQ(spline.control_points[0], (SplineControlPoint{0, 0, 2}));
    EXPECT_EQ(spline.control_points[1], (SplineControlPoint{3, 1, 1}));
    EXPECT_EQ(spline.fit_points, (std::vector<Vector2>{{1, 2}}));
    EXPECT_EQ(spline.start_tangent, (Vector2{1, 0}));
    EXPECT_EQ(spline.end_tangent, (Vector2{0, 1}));
}

TEST(HatchReader, PathHandlesAndElevation) {
    {
        // The first path has no edges and is not kept; its handles go on.
        const Hatch h = hatch({{10, "0"}, {20, "0"}, {30, "4"}, {92, "1"}, {93, "0"}, {97, "1"}, {330, "1A"},
                               {92, "2"}, {93, "1"}, {10, "1"}, {20, "2"}, {10, "9"}, {20, "9"}, {30, "9"}});
        ASSERT_EQ(h.boundary_paths.size(), 1u);
        EXPECT_EQ(h.boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x1A)}));
        // Set by the 30 ahead of the first path. The 93 of 1 takes just (1, 2) as a vertex, and
        // the point of nines after it changes neither the vertices nor the elevation.
        EXPECT_EQ(h.elevation, 4);
    }
    {
        // Exactly n pairs are taken for the handles, whatever their codes.
        const Hatch h = hatch({{92, "1"}, {97, "2"}, {330, "1A"}, {92, "1"}, {72, "1"}});
        // The count of 2 uses up the 330 and also the second 92, which therefore opens no path and
        // gives no handle. The 72 after it adds a line edge to the first path.
        ASSERT_EQ(h.boundary_paths.size(), 1u);
        EXPECT_EQ(h.boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x1A)}));
    }
    {
        // A count far above the data stops at the next record.
        const Hatch h = hatch({{92, "1"}, {72, "1"}, {97, "2000000000"}, {330, "1B"}});
        EXPECT_EQ(h.boundary_paths.at(0).boundary_handles, (std::vector<Handle>{Handle(0x1B)}));
    }
}

TEST(HatchReader, PatternLinesAndSeedPoints) {
    // The codes from 53 to 49 describe one pattern line: angle, base point in 43 and 44, offset in
    // 45 and 46, then as many dashes as 79 announces. The angle is in degrees, so 45 becomes kPi /
    // 4.
    const Hatch h = hatch({{2, "ANSI31"}, {70, "0"}, {76, "7"}, {75, "2"}, {77, "1"}, {52, "45"}, {41, "2"},
                           {78, "2"}, {53, "45"}, {43, "1"}, {44, "2"}, {45, "3"}, {46, "4"}, {79, "2"},
                           {49, "0.5"}, {49, "-0.25"}, {47, "0.1"},
                           {98, "3"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {450, "1"}});
    EXPECT_EQ(h.pattern.name, "ANSI31");
    EXPECT_FALSE(h.solid_fill);
    // The 7 in code 76 is not an accepted type, so the default of 1 stays.
    EXPECT_EQ(h.pattern_type, 1);
    EXPECT_EQ(h.hatch_style, 2);
    EXPECT_TRUE(h.pattern_double);
    EXPECT_NEAR(h.pattern_angle, kPi / 4, 1e-15);
    EXPECT_EQ(h.pattern_scale, 2);
    ASSERT_EQ(h.pattern.lines.size(), 2u);
    const HatchPatternLine& l = h.pattern.lines[0];
    EXPECT_NEAR(l.angle, kPi / 4, 1e-15);
    EXPECT_EQ(l.base_point, (Vector2{1, 2}));
    EXPECT_EQ(l.offset, (Vector2{3, 4}));
    EXPECT_EQ(l.dash_lengths, (std::vector<double>{0.5, -0.25}));
    // Two lines are announced but only one has data. Code 47 does not belong to a line, so the
    // second stays at its defaults, and the 47 has to go back to the main loop to be read as the
    // pixel size.
    EXPECT_EQ(h.pattern.lines[1], HatchPatternLine{});
    EXPECT_EQ(h.pixel_size, 0.1);
    // Three seed points are announced and two arrive. The 450 that ends the list must not be
    // swallowed, or the gradient flag checked next would stay off.
    EXPECT_EQ(h.seed_points, (std::vector<Vector2>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(h.gradient);

    // Announced lines that read nothing are kept only up to a small bound.
    const Hatch big = hatch({{78, "32767"}, {78, "32767"}});
    // The two groups announce 65534 lines together and 64 are left, so the bound applies to the
    // hatch as a whole and does not start again with each group.
    EXPECT_EQ(big.pattern.lines.size(), 64u);
}

TEST(HatchReader, Gradient) {
    // Each 463 opens a colour stop with its position, and the 63 and 421 that follow belong to
    // that stop until the next 463 begins.
    const Hatch h = hatch({{450, "1"}, {451, "0"}, {452, "0"}, {453, "2"}, {460, "0.5"}, {461, "0.25"},
                           {462, "1"}, {463, "0"}, {63, "5"}, {421, "255"}, {463, "1"}, {63, "2"},
                           {470, "LINEAR"}, {8, "Fill"}});
    EXPECT_TRUE(h.gradient);
    EXPECT_FALSE(h.single_color_gradient);
    // Unlike the pattern angle in code 52, this value is not converted from degrees.
    EXPECT_EQ(h.gradient_angle, 0.5);
    EXPECT_EQ(h.gradient_shift, 0.25);
    EXPECT_EQ(h.gradient_tint, 1);
    ASSERT_EQ(h.gradient_colors.size(), 2u);
    // This stop has both an index (63 with 5) and a true colour (421 with 255), and the true
    // colour wins. The second stop has only an index and keeps it.
    EXPECT_EQ(h.gradient_colors[0], (GradientColor{0, Color::rgb(0, 0, 255)}));
    EXPECT_EQ(h.gradient_colors[1], (GradientColor{1, Color::index(2)}));
    EXPECT_EQ(h.gradient_name, "LINEAR");
    // The layer comes after the gradient group, so the group has to hand back the first pair that
    // is not its own.
    EXPECT_EQ(h.common.layer, "Fill");
}

TEST(HatchReader, MPolygonColoursAndOffset) {
    // One list read under both sets of rules. For an MPolygon the 62 before the marker colours the
    // entity, the one after it is the fill colour, and the offset ends as the (1, 2) behind the
    // marker. The normal has no 230, and its z counts as 0.
    const Pairs pairs{{62, "1"}, {11, "7"}, {21, "8"}, {100, "AcDbMPolygon"}, {62, "3"}, {11, "1"}, {21, "2"},
                      {210, "0"}, {220, "1"}, {370, "-2"}};
    const Hatch m = hatch(pairs, true);
    EXPECT_EQ(m.common.color, Color::index(1));
    EXPECT_EQ(m.fill_color, Color::index(3));
    EXPECT_EQ(m.offset_vector, (Vector2{1, 2}));
    EXPECT_EQ(m.normal, (Vector3{0, 1, 0}));
    EXPECT_EQ(m.common.line_weight, LineWeight::by_block());
    const Hatch h = hatch(pairs);
    // A plain hatch has no second meaning for 62, so the later value replaces the earlier one as
    // entity colour. The fill colour and the offset keep their defaults.
    EXPECT_EQ(h.common.color, Color::index(3));
    EXPECT_EQ(h.fill_color, Color::by_layer());
    EXPECT_EQ(h.offset_vector, (Vector2{}));
    EXPECT_EQ(hatch({{420, "255"}, {62, "1"}}).common.color, Color::rgb(0, 0, 255));
}

Viewport viewport(const Pairs& pairs) { return read_one(pairs, [](SectionReader& s) { return read_viewport(s); }); }

TEST(ViewportReader, DefaultsAndFields) {
    const Viewport d = viewport({});
    EXPECT_EQ(d.width, 297);
    EXPECT_EQ(d.height, 210);
    EXPECT_EQ(d.center, (Vector3{}));
    EXPECT_EQ(d.lens_length, 50);
    EXPECT_EQ(d.view_height, 210);
    EXPECT_EQ(d.view_direction, (Vector3{0, 0, 1}));
    EXPECT_EQ(d.snap_spacing, (Vector3{10, 10, 0}));
    EXPECT_EQ(d.grid_spacing, (Vector3{10, 10, 0}));
    EXPECT_EQ(d.circle_zoom_percent, 1000);
    EXPECT_EQ(d.grid_major, 5);
    EXPECT_TRUE(d.default_lighting_on);
    EXPECT_EQ(d.default_lighting_type, 1);
    EXPECT_TRUE(d.status_flags.is_on);
    // Without a code 68 the viewport counts as on, yet no status is marked as stored.
    EXPECT_FALSE(d.has_stored_status);

    const Viewport v = viewport({{8, "VP"}, {10, "1"}, {20, "2"}, {40, "100"}, {41, "50"}, {12, "3"},
                                 {13, "1"}, {23, "2"}, {14, "5"}, {14, "x"}, {15, "2"}, {25, "3"},
                                 {16, "1"}, {26, "0"}, {36, "0"}, {17, "4"}, {27, "5"}, {37, "6"},
                                 {42, "35"}, {43, "1"}, {44, "2"}, {45, "80"}, {50, "90"}, {51, "180"},
                                 {61, "4"}, {71, "1"}, {72, "500"}, {110, "1"}, {120, "1"}, {111, "0"},
                                 {121, "1"}, {131, "0"}, {141, "0.5"}, {142, "0.25"}, {146, "3"}, {170, "2"},
                                 {281, "9"}, {282, "2"}, {292, "0"}, {331, "1A"}, {331, "+2B"}, {331, "3G"},
                                 {331, " 4C"}, {340, "7F"}, {340, "zz"}});
    EXPECT_EQ(v.common.layer, "VP");
    EXPECT_EQ(v.center, (Vector3{1, 2, 0}));
    EXPECT_EQ(v.width, 100);
    EXPECT_EQ(v.height, 50);
    EXPECT_EQ(v.view_center, (Vector3{}));  // 12 without 22
    EXPECT_EQ(v.snap_base_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(v.snap_spacing, (Vector3{10, 10, 0}));  // the last 14 was no number
    EXPECT_EQ(v.grid_spacing, (Vector3{2, 3, 0}));
    EXPECT_EQ(v.view_direction, (Vector3{1, 0, 0}));
    EXPECT_EQ(v.view_target, (Vector3{4, 5, 6}));
    EXPECT_EQ(v.lens_length, 35);
    EXPECT_EQ(v.front_clip, 1);
    EXPECT_EQ(v.back_clip, 2);
    EXPECT_EQ(v.view_height, 80);
    EXPECT_NEAR(v.snap_angle, kPi / 2, 1e-15);
    EXPECT_NEAR(v.twist_angle, kPi, 1e-15);
    EXPECT_EQ(v.grid_major, 4);
    EXPECT_TRUE(v.ucs_per_viewport);
    EXPECT_EQ(v.circle_zoom_percent, 500);
    EXPECT_EQ(v.ucs_origin, (Vector3{1, 1, 0}));
    EXPECT_EQ(v.ucs_x_axis, (Vector3{0, 1, 0}));
    // Only the x axis is given, so this is the default y axis. The two are the same here: neither
    // is derived from the other.
    EXPECT_EQ(v.ucs_y_axis, (Vector3{0, 1, 0}));
    EXPECT_EQ(v.brightness, 0.5);
    EXPECT_EQ(v.contrast, 0.25);
    EXPECT_EQ(v.elevation, 3);
    EXPECT_EQ(v.shade_plot_mode, 2);
    // The 9 in code 281 is not accepted as a render mode and leaves 0.
    EXPECT_EQ(v.render_mode, 0);
    EXPECT_EQ(v.default_lighting_type, 2);
    EXPECT_FALSE(v.default_lighting_on);
    // Blanks around a handle are trimmed; a text that is no handle is left out.
    EXPECT_EQ(v.frozen_layers, (std::vector<Handle>{Handle(0x1A), Handle(0x2B), Handle(0x4C)}));
    // The last 340 decides even when it is no handle: zz leaves the field empty and does not fall
    // back to the 7F before it.
    EXPECT_EQ(v.clip_boundary_handle, Handle{});
}

TEST(ViewportReader, StatusAndStackingOrder) {
    // The stored value is compared only when a status is expected to be stored; in the other rows
    // its 0 is just a filler.
    struct Case {
        Pairs pairs;
        bool on, off_screen, stored;
        std::int16_t stored_value;
    };
    // 0 and -1 are stored, while 2 only leaves the viewport on. 163840 is 131072 + 32768, bits 17
    // and 15, which is why the second row stays on where the first is switched off by the same 68.
    // 40000 does not fit a 16-bit value, whose maximum is 32767; it must not wrap to a negative
    // number and put the viewport off screen.
    const Case cases[] = {
        {{{68, "0"}, {69, "1"}}, false, false, true, 0},
        {{{90, "163840"}, {68, "0"}, {69, "1"}}, true, false, true, 0},  // bit 17 keeps bit 15 as 90 left it
        {{{68, "2"}, {69, "2"}}, true, false, false, 0},
        {{{68, "-1"}, {69, "3"}}, true, true, true, -1},
        {{{68, "40000"}}, true, false, false, 0},
    };
    for (const Case& c : cases) {
        const Viewport v = viewport(c.pairs);
        EXPECT_EQ(v.status_flags.is_on, c.on);
        EXPECT_EQ(v.is_off_screen, c.off_screen);
        EXPECT_EQ(v.has_stored_status, c.stored);
        if (c.stored) {
            EXPECT_EQ(v.stored_status, c.stored_value);
        }
    }
    // 688128 is 524288 + 131072 + 32768, that is bits 19, 17 and 15. The on and off flags are
    // separate bits and can both be set; bit 19 shows up as the second grid flag.
    const Viewport v = viewport({{90, "688128"}, {68, "1"}});
    EXPECT_TRUE(v.status_flags.is_on);
    EXPECT_TRUE(v.status_flags.is_off);
    EXPECT_FALSE(v.status_flags.perspective);
    EXPECT_FALSE(v.grid_flags[0]);
    EXPECT_TRUE(v.grid_flags[1]);
    // Here bit 17 is clear, so the 68 of 1 may switch on a viewport that the 90 had left off.
    const Viewport w = viewport({{90, "0"}, {68, "1"}});
    EXPECT_TRUE(w.status_flags.is_on);
    // For viewports the later of 62 and 420 wins. Dimensions and hatches differ: there the true
    // colour wins in either order.
    EXPECT_EQ(viewport({{62, "3"}, {420, "255"}}).common.color, Color::rgb(0, 0, 255));
    EXPECT_EQ(viewport({{420, "255"}, {62, "3"}}).common.color, Color::index(3));
}

TEST(ImageEntityReaders, Wipeout) {
    auto wipeout = [](const Pairs& pairs) {
        return read_one(pairs, [](SectionReader& s) { return read_wipeout(s); });
    };
    const Wipeout d = wipeout({});
    EXPECT_EQ(d.clip_vertices, (std::vector<Vector2>{{-0.5, -0.5}, {0.5, 0.5}}));
    EXPECT_EQ(d.image_size, (Vector2{1, 1}));
    EXPECT_EQ(d.u_vector, (Vector3{1, 0, 0}));
    EXPECT_EQ(d.v_vector, (Vector3{0, 1, 0}));
    EXPECT_EQ(d.display_flags, 7);
    EXPECT_TRUE(d.clipping_enabled);
    EXPECT_EQ(d.brightness, 50);
    EXPECT_EQ(d.contrast, 50);
    EXPECT_EQ(d.fade, 0);
    EXPECT_FALSE(d.image_definition_handle);

    const Pairs square{{14, "0"}, {24, "0"}, {14, "1"}, {24, "0"}, {14, "1"}, {24, "1"}, {14, "0"}, {24, "1"}};
    Pairs with91{{91, "4"}};
    with91.insert(with91.end(), square.begin(), square.end());
    // The 91 clears the two default corners before the four vertices are added. Without it, as in
    // the next check, the vertices go behind the defaults: 2 + 4 = 6.
    EXPECT_EQ(wipeout(with91).clip_vertices, (std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(wipeout(square).clip_vertices.size(), 6u);
    // A count of 0 empties the outline, and a lone 24 with no 14 before it adds no vertex.
    EXPECT_TRUE(wipeout({{91, "0"}, {24, "3"}}).clip_vertices.empty());

    const Wipeout w = wipeout({{8, "Mask"}, {10, "1"}, {20, "2"}, {11, "2"}, {21, "0"}, {31, "0"}, {12, "0"},
                               {13, "4"}, {23, "3"}, {70, "31"}, {71, "2"}, {90, "1"}, {280, "0"}, {281, "150"},
                               {282, "-5"}, {283, "20"}, {290, "1"}, {340, "0"}, {360, "3C"}});
    EXPECT_EQ(w.common.layer, "Mask");
    EXPECT_EQ(w.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(w.u_vector, (Vector3{2, 0, 0}));
    EXPECT_EQ(w.v_vector, (Vector3{0, 1, 0}));  // 12 without 22
    EXPECT_EQ(w.image_size, (Vector2{4, 3}));
    // Only the low four bits are kept: 31 is 16 + 15, so 15 remains.
    EXPECT_EQ(w.display_flags, 15);
    EXPECT_EQ(w.clip_boundary_type, 2);
    EXPECT_EQ(w.class_version, 1);
    EXPECT_FALSE(w.clipping_enabled);
    // Brightness, contrast and fade are limited to 0 to 100 here: 150 becomes 100, and the -5
    // below becomes 0.
    EXPECT_EQ(w.brightness, 100);
    EXPECT_EQ(w.contrast, 0);
    EXPECT_EQ(w.fade, 20);
    EXPECT_TRUE(w.clip_inverted);
    // The 0 in code 340 counts as no handle at all, so the optional stays empty.
    EXPECT_FALSE(w.image_definition_handle);
    EXPECT_EQ(w.definition_reactor_handle, std::optional<Handle>(Handle(0x3C)));
}

TEST(ImageEntityReaders, RasterImage) {
    auto image = [](const Pairs& pairs) {
        return read_one(pairs, [](SectionReader& s) { return read_raster_image(s); });
    };
    const RasterImage d = image({});
    EXPECT_EQ(d.clip_vertices, (std::vector<Vector2>{{-0.5, -0.5}, {0.5, 0.5}}));
    // Differs from the wipeout's default of 7, and clipping is off here where a wipeout starts
    // with it on. The two readers cannot share one set of defaults.
    EXPECT_EQ(d.display_flags, 5);
    EXPECT_FALSE(d.clipping_enabled);
    EXPECT_EQ(d.brightness, 50);

    // The image's levels keep their low byte where a wipeout's are clamped;
    // 71 other than 2 is rectangular.
    const RasterImage i = image({{10, "3"}, {20, "4"}, {11, "0.5"}, {21, "0"}, {12, "0"}, {22, "0.5"},
                                 {13, "640"}, {23, "480"}, {90, "0"}, {340, "+2E"}, {360, "2F"}, {70, "7"},
                                 {71, "5"}, {280, "1"}, {281, "300"}, {282, "-1"}, {283, "10"}, {91, "2"},
                                 {14, "-0.5"}, {24, "-0.5"}, {14, "639.5"}, {24, "479.5"}});
    EXPECT_EQ(i.insertion_point, (Vector3{3, 4, 0}));
    EXPECT_EQ(i.u_vector, (Vector3{0.5, 0, 0}));
    EXPECT_EQ(i.v_vector, (Vector3{0, 0.5, 0}));
    EXPECT_EQ(i.image_size, (Vector2{640, 480}));
    EXPECT_EQ(i.image_definition_handle, std::optional<Handle>(Handle(0x2E)));
    EXPECT_EQ(i.definition_reactor_handle, std::optional<Handle>(Handle(0x2F)));
    EXPECT_EQ(i.clip_boundary_type, 1);
    EXPECT_TRUE(i.clipping_enabled);
    // 300 - 256 = 44, and the -1 in the contrast has a low byte of 255.
    EXPECT_EQ(i.brightness, 44);
    EXPECT_EQ(i.contrast, 255);
    EXPECT_EQ(i.clip_vertices, (std::vector<Vector2>{{-0.5, -0.5}, {639.5, 479.5}}));
    EXPECT_EQ(image({{71, "2"}}).clip_boundary_type, 2);
}

TEST(ImageEntityReaders, Underlay) {
    auto underlay = [](const Pairs& pairs, std::string_view name) {
        return read_one(pairs, [name](SectionReader& s) { return read_underlay(s, name); });
    };
    EXPECT_EQ(underlay({}, "DGNUNDERLAY").kind, UnderlayKind::Dgn);
    EXPECT_EQ(underlay({}, "DWFUNDERLAY").kind, UnderlayKind::Dwf);
    EXPECT_EQ(underlay({}, "PDFUNDERLAY").kind, UnderlayKind::Pdf);
    const Underlay d = underlay({}, "PDFUNDERLAY");
    EXPECT_EQ(d.flags, 2);
    EXPECT_EQ(d.contrast, 100);
    EXPECT_EQ(d.scale, (Vector3{1, 1, 1}));
    EXPECT_EQ(d.normal, (Vector3{0, 0, 1}));

    const Underlay u = underlay({{8, "U"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "0"}, {21, "0"}, {11, "5"},
                                 {21, "4"}, {41, "2"}, {42, "3"}, {43, "4"}, {50, "90"}, {210, "0"}, {220, "1"},
                                 {280, "19"}, {281, "300"}, {282, "30"}, {340, "2A"}, {340, " 2B"}, {370, "13"}},
                                "PDFUNDERLAY");
    EXPECT_EQ(u.common.layer, "U");
    EXPECT_EQ(u.insertion_point, (Vector3{1, 2, 3}));
    // Each 11 starts a new vertex and the 21 after it completes it, so the repeated codes add up
    // to a list and do not overwrite one point.
    EXPECT_EQ(u.clip_vertices, (std::vector<Vector2>{{0, 0}, {5, 4}}));
    EXPECT_EQ(u.scale, (Vector3{2, 3, 4}));
    EXPECT_NEAR(u.rotation, kPi / 2, 1e-15);
    EXPECT_EQ(u.normal, (Vector3{0, 1, 0}));
    EXPECT_EQ(u.flags, 19);
    // 19 is 16 + 2 + 1, and the 16 is what marks the clip as inverted. In the last check 35 is 32
    // + 3: the 32 is cut off, 3 remains and the clip is not inverted.
    EXPECT_TRUE(u.clip_inverted);
    // Reduced to its low byte like the raster image's levels, 300 - 256 = 44, and not limited to
    // 100.
    EXPECT_EQ(u.contrast, 44);
    EXPECT_EQ(u.fade, 30);
    EXPECT_EQ(u.definition_handle, Handle(0x2B));  // the later one, its blank trimmed
    EXPECT_EQ(u.common.line_weight, LineWeight::from_dxf(13));
    const Underlay v = underlay({{280, "35"}}, "PDFUNDERLAY");
    EXPECT_EQ(v.flags, 3);
    EXPECT_FALSE(v.clip_inverted);
}

TEST(ImageEntityReaders, OleFrame) {
    auto frame = [](const Pairs& pairs) {
        return read_one(pairs, [](SectionReader& s) { return read_ole2frame(s); });
    };
    const Ole2Frame d = frame({{71, "5"}, {73, "300"}, {1, "OLE"}, {90, "12"}});
    EXPECT_EQ(d.upper_left, (Vector3{1, 1, 0}));
    EXPECT_EQ(d.lower_right, (Vector3{}));
    // The 5 in code 71 is not accepted and leaves the default of 2, whereas the 300 in code 73 is
    // limited to 255. The -4 in the next frame is raised to 0 in the same way.
    EXPECT_EQ(d.object_type, 2);
    EXPECT_EQ(d.value_73, 255);
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(d.envelope.kind, OleFrameEnvelope::Kind::None);

    const Ole2Frame f = frame({{3, "Paintbrush Picture"}, {10, "4"}, {21, "7"}, {70, "-2"}, {71, "3"},
                               {72, "1"}, {73, "-4"}, {310, "0A1B"}, {310, "2c"}});
    EXPECT_EQ(f.user_type, "Paintbrush Picture");
    // Each coordinate is set on its own here: the 10 changes x and leaves the default y of 1. The
    // point rule of the dimension reader, where a lone x is dropped, does not apply.
    EXPECT_EQ(f.upper_left, (Vector3{4, 1, 0}));
    EXPECT_EQ(f.lower_right, (Vector3{0, 7, 0}));
    // Read as signed and kept as unsigned 16 bits, so -2 becomes 65534.
    EXPECT_EQ(f.version, static_cast<std::uint16_t>(-2));
    EXPECT_EQ(f.object_type, 3);
    EXPECT_EQ(f.tile_mode, 1);
    EXPECT_TRUE(f.tile_mode_flag);
    EXPECT_EQ(f.value_73, 0);
    // The 310 chunks are joined in file order, and hex digits in lower case count as well.
    EXPECT_EQ(f.encoded_payload(), (std::vector<std::uint8_t>{0x0A, 0x1B, 0x2C}));
    // 0G is no byte and is left out. Reading goes on at the next two digits, so one bad byte does
    // not shift those after it.
    EXPECT_EQ(frame({{310, "0G1B"}}).encoded_payload(), (std::vector<std::uint8_t>{0x1B}));

    // A compound-file image after two header bytes becomes the payload,
    // read into its storage tree.
    std::vector<std::uint8_t> data{0xAB, 0xCD};
    compound::CompoundFile file;
    // A single stream of 40 equal bytes is enough to give the storage tree something to compare.
    file.root.entries.push_back({compound::CompoundStream{"Contents", {compound::BinaryRecord::split(std::vector<std::uint8_t>(40, 9))}}});
    const std::vector<std::uint8_t> image = file.encode();
    data.insert(data.end(), image.begin(), image.end());
    std::string hex;
    for (std::uint8_t b : data) hex += fmt::format("{:02X}", b);
    // Split after 254 digits, which is 127 whole bytes, so no byte is cut in two. The image starts
    // in the first chunk and goes on in the second, so the chunks have to be joined before it can
    // be recognized.
    const Ole2Frame g = frame({{310, hex.substr(0, 254)}, {310, hex.substr(254)}});
    ASSERT_TRUE(g.payload.storage.has_value());
    EXPECT_EQ(g.payload.storage->root, file.root);
    EXPECT_EQ(compound::BinaryRecord::join(g.payload.leading), (std::vector<std::uint8_t>{0xAB, 0xCD}));
    // The leading bytes and the storage tree together must encode to the very bytes that were
    // read, or saving the frame would change its data.
    EXPECT_EQ(g.encoded_payload(), data);
}

TEST(AnnotationDispatch, NamesReachTheirReaders) {
    // Apart from the first, these records have no pairs of their own, so each reader meets the
    // next code 0 at once. Taking that pair would lose the following entity and the count of eight
    // would fail.
    auto o = rt::read_pairs(rt::section("ENTITIES", {{0, "DIMENSION"}, {70, "4"}, {0, "ARC_DIMENSION"},
                                                     {0, "HATCH"}, {0, "MPOLYGON"},
                                                     {0, "VIEWPORT"}, {0, "WIPEOUT"}, {0, "DGNUNDERLAY"},
                                                     {0, "OLE2FRAME"}, {0, "ENDSEC"}}));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    ASSERT_EQ(doc.entities.size(), 8u);
    EXPECT_TRUE(std::holds_alternative<DimensionRadius>(doc.entities[0]->get_if<Dimension>()->kind));
    EXPECT_TRUE(std::holds_alternative<DimensionArc>(doc.entities[1]->get_if<Dimension>()->kind));
    EXPECT_FALSE(doc.entities[2]->get_if<Hatch>()->is_mpolygon);
    EXPECT_TRUE(doc.entities[3]->get_if<Hatch>()->is_mpolygon);
    EXPECT_NE(doc.entities[4]->get_if<Viewport>(), nullptr);
    EXPECT_NE(doc.entities[5]->get_if<Wipeout>(), nullptr);
    EXPECT_EQ(doc.entities[6]->get_if<Underlay>()->kind, UnderlayKind::Dgn);
    EXPECT_NE(doc.entities[7]->get_if<Ole2Frame>(), nullptr);
    EXPECT_TRUE(doc.notifications.notifications().empty());
}

TEST(AnnotationDispatch, BrokenPairsInsideNestedListsEndTheEntity) {
    // A bad code line inside a hatch's gradient group or any of the other
    // records: a strict read fails; a failsafe read drops the entity with a
    // diagnostic and keeps the one before it.
    for (const char* name : {"HATCH", "VIEWPORT", "DIMENSION", "WIPEOUT", "OLE2FRAME"}) {
        SCOPED_TRACE(name);
        // The pairs are chosen for the hatch, where 463 leaves a gradient stop open when the bad
        // line comes. The other records get the same list, since only the broken line after it
        // matters to them.
        const Pairs head{{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {0, name}, {92, "2"}, {93, "3"},
                         {10, "1"}, {20, "1"}, {450, "1"}, {463, "0"}};
        // The two lines take the place of a code and its value, so the lines after them still pair
        // up and a failsafe read can find ENDSEC and EOF.
        const std::string text = fixtures::text_dxf(head) + "bad\n8\n" +
                                 fixtures::text_dxf({{0, "ENDSEC"}, {0, "EOF"}});
        EXPECT_FALSE(rt::read_dxf(text, false).has_value());
        auto safe = rt::read_dxf(text, true);
        ASSERT_TRUE(safe.has_value());
        const CadDocument& doc = safe->document;
        ASSERT_FALSE(doc.entities.empty());
        EXPECT_NE(doc.entities[0]->get_if<Point>(), nullptr);
        // Each entity must be either a point or an unknown entity. A hatch or viewport kept with
        // half its data would fail this.
        for (const auto& e : doc.entities) EXPECT_EQ(e->get_if<UnknownEntity>() == nullptr, e->get_if<Point>() != nullptr);
        ASSERT_FALSE(safe->stats.diagnostics.empty());
        EXPECT_EQ(safe->stats.diagnostics[0].code, "record-read-failed");
    }
}

// A drawing of the given version with one viewport whose "ACAD" extended
// data holds an R12 "MVIEW" group.
Pairs drawing_with_mview(const std::string& version) {
    // The group has no codes to name its fields: the values differ only in type and order, so
    // moving one shifts the meaning of those after it. The first two points are the view target
    // and the view direction.
    Pairs mview{{1001, "ACAD"}, {1000, "MVIEW"}, {1002, "{"}, {1070, "16"},
                {1010, "1"}, {1020, "2"}, {1030, "3"}, {1010, "0"}, {1020, "0"}, {1030, "1"}};
    // In order: twist, view height, centre x and y, lens length, front clip and back clip.
    for (const char* real : {"30", "50", "5", "6", "35", "1", "2"}) mview.push_back({1040, real});
    // In order: view mode, circle zoom, fast zoom, UCS icon, snap, grid, isometric snap and the
    // isometric pair.
    for (const char* flag : {"1", "500", "1", "3", "1", "1", "1", "2"}) mview.push_back({1070, flag});
    // In order: snap angle, then x and y of the snap base, the snap spacing and the grid spacing.
    for (const char* real : {"90", "0.5", "0.25", "2", "3", "4", "5"}) mview.push_back({1040, real});
    // The inner braces hold the names of the frozen layers. The 1070 between them is no layer
    // name, and the layer 0 after the inner closing brace is outside the list, so neither may
    // freeze a layer.
    mview.insert(mview.end(), {{1070, "1"}, {1002, "{"}, {1003, "Frozen"}, {1003, "Missing"}, {1070, "4"},
                               {1002, "}"}, {1003, "0"}, {1002, "}"}});
    Pairs viewport_pairs{{0, "VIEWPORT"}, {8, "0"}, {40, "200"}, {41, "100"}};
    viewport_pairs.insert(viewport_pairs.end(), mview.begin(), mview.end());
    return rt::concat({rt::section("HEADER", {{9, "$ACADVER"}, {1, version}}),
                            rt::section("TABLES", fixtures::table("LAYER", {{0, "LAYER"}, {2, "Frozen"},
                                                                                 {70, "0"}, {62, "7"}})),
                            rt::section("ENTITIES", viewport_pairs)});
}

TEST(LegacyViewport, R12ViewportsTakeTheirMviewGroup) {
    auto o = rt::read_pairs(drawing_with_mview("AC1009"));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const auto viewports = rt::entities_of<Viewport>(o->document);
    ASSERT_EQ(viewports.size(), 1u);
    const Viewport& v = *viewports[0];
    // Looked up in capitals although the table defines it as Frozen, so layer names are matched
    // without regard to case.
    const Layer* frozen = o->document.layers.get("FROZEN");
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(v.view_target, (Vector3{1, 2, 3}));
    EXPECT_EQ(v.view_direction, (Vector3{0, 0, 1}));
    EXPECT_EQ(v.twist_angle, 30);  // kept as stored
    EXPECT_EQ(v.view_height, 50);
    // The viewport's height over its view height: 100 / 50 = 2.
    EXPECT_EQ(v.custom_scale, 2);
    EXPECT_EQ(v.view_center, (Vector3{5, 6, 0}));
    EXPECT_EQ(v.lens_length, 35);
    EXPECT_EQ(v.front_clip, 1);
    EXPECT_EQ(v.back_clip, 2);
    EXPECT_TRUE(v.status_flags.perspective);
    EXPECT_TRUE(v.status_flags.is_on);
    EXPECT_EQ(v.circle_zoom_percent, 500);
    EXPECT_TRUE(v.status_flags.fast_zoom);
    // The icon value 3 holds two flags, 1 + 2, which give visible and at origin.
    EXPECT_TRUE(v.ucs_icon_visible);
    EXPECT_TRUE(v.ucs_at_origin);
    EXPECT_TRUE(v.status_flags.snap_mode && v.status_flags.grid_mode && v.status_flags.isometric_snap);
    EXPECT_FALSE(v.status_flags.iso_pair_top);
    // The isometric pair is 2, which selects the right plane and leaves the top flag off.
    EXPECT_TRUE(v.status_flags.iso_pair_right);
    EXPECT_EQ(v.snap_angle, 90);
    EXPECT_EQ(v.snap_base_point, (Vector3{0.5, 0.25, 0}));
    EXPECT_EQ(v.snap_spacing, (Vector3{2, 3, 0}));
    EXPECT_EQ(v.grid_spacing, (Vector3{4, 5, 0}));
    EXPECT_TRUE(v.status_flags.hide_plot);
    // The layer the group names that the file does not define is made, as
    // for every layer name of extended data, and frozen with the other.
    const Layer* missing = o->document.layers.get("Missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(v.frozen_layers, (std::vector<Handle>{frozen->handle, missing->handle}));

    // The same drawing with a later version number. The group is then not applied, and the view
    // target and frozen layers keep their defaults.
    auto later = rt::read_pairs(drawing_with_mview("AC1015"));
    ASSERT_TRUE(later.has_value()) << later.error().to_string();
    const Viewport& w = *rt::entities_of<Viewport>(later->document).at(0);
    EXPECT_EQ(w.view_target, (Vector3{}));
    EXPECT_TRUE(w.frozen_layers.empty());
}

TEST(LegacyViewport, MviewRange) {
    using X = XDataValue;
    // The first MVIEW is followed by another text and not by an opening brace, so the group starts
    // at index 1. The depth goes 1, 2, 1 and is back at 0 at index 6; the end of 7 is one past
    // that brace, and the extra brace at index 7 stays out. Stopping at the first closing brace
    // would cut the group off at index 4.
    const std::vector<X> values{X::string("MVIEW"), X::string("MVIEW"), X::control_string("{"),
                                X::control_string("{"), X::control_string("}"), X::integer16(1),
                                X::control_string("}"), X::control_string("}")};
    EXPECT_EQ(legacy_viewport::mview_range(values), (std::optional<std::pair<std::size_t, std::size_t>>({1, 7})));
    // The brace is not closed before the values run out, so there is no range, rather than one
    // that reaches to the end.
    const std::vector<X> open{X::string("MVIEW"), X::control_string("{"), X::integer16(1)};
    EXPECT_FALSE(legacy_viewport::mview_range(open));
}

}  // namespace
