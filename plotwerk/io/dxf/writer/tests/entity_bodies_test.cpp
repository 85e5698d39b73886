// Entity bodies of attribute definitions, dimensions, leaders, tolerances,
// hatches, images, wipeouts, underlays, OLE frames and of extended, proxy
// and unknown entities; every file written passes the checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "dxf_checker.hpp"
#include "entity_bodies_fixture.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::add;
using testing::check_dxf;
using testing::Pair;
using testing::read_pairs;

using namespace entity_bodies;

// ---- text and annotation ----

TEST(EntityBodies, AttributeDefinitionAndVersionGates) {
    // The two flags set here add up in group 70 of the tails below: invisible gives 1 and flag128
    // gives 128, so 129 is expected. The lock position is a group of its own, the closing 280 with
    // value 1.
    AttributeDefinition a = AttributeDefinition::make("TAG", "Prompt?", "dflt");
    a.flags.invisible = true;
    a.flags.flag128 = true;
    a.lock_position = 1;
    // This part does not depend on the version, so it is compared in front of each tail. The
    // default text goes into group 1 of the text part, while the prompt and the tag follow only
    // after the attribute definition marker.
    const Pairs head{{100, "AcDbText"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {40, "2.5"}, {1, "dflt"},
                     {50, "0.0"},       {41, "1.0"}, {51, "0.0"}, {7, "Standard"}, {71, "0"}, {72, "0"},
                     {11, "0.0"},       {21, "0.0"}, {31, "0.0"}, {210, "0.0"}, {220, "0.0"}, {230, "1.0"},
                     {100, "AcDbAttributeDefinition"}};
    // The tails differ only in group 280. AC1018 has none, AC1021 gains the lock position at the
    // end, and AC1024 also gets one with value 0 ahead of the prompt. The same code then stands
    // for two different values, so only its place tells them apart and the whole body has to be
    // compared in order.
    struct Case {
        DxfVersion version;
        Pairs tail;
    } cases[] = {
        {DxfVersion::AC1018, {{3, "Prompt?"}, {2, "TAG"}, {70, "129"}, {73, "0"}, {74, "0"}}},
        {DxfVersion::AC1021, {{3, "Prompt?"}, {2, "TAG"}, {70, "129"}, {73, "0"}, {74, "0"}, {280, "1"}}},
        {DxfVersion::AC1024, {{280, "0"}, {3, "Prompt?"}, {2, "TAG"}, {70, "129"}, {73, "0"}, {74, "0"}, {280, "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dxf_version_name(c.version));
        Pairs expected = head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(body_of(a, c.version), expected);
    }
    // A multi-line definition at AC1032 ends with its embedded object.
    a.mtext.mut().value = "one\r\ntwo";
    // The text is written twice, once as the plain value and once in the embedded object, and in
    // both places the line break CR LF becomes \P. Group 71 repeats as well: the first one belongs
    // to the text part and stays 0, so the checks below go by position.
    Pairs multi = body_of(a, DxfVersion::AC1032);
    EXPECT_EQ(values(multi, 1), (std::vector<std::string>{"one\\Ptwo", "one\\Ptwo"}));
    EXPECT_EQ(values(multi, 101), std::vector<std::string>{"Embedded Object"});
    EXPECT_EQ(values(multi, 71).front(), "0");
    EXPECT_EQ(values(multi, 71)[1], "4");

    // The multi-line flag alone makes the embedded part too; without an
    // embedded text and with rotation 0 it has no direction 11 and no 50.
    AttributeDefinition flagged = AttributeDefinition::make("TAG", "Prompt?", "dflt");
    flagged.is_multiline = true;
    const Pairs flagged_body = body_of(flagged, DxfVersion::AC1032);
    // The search for 11 and 50 starts at the embedded marker because the text part before it
    // writes both codes for every attribute definition; a search over the whole body would find
    // those.
    const auto embedded = std::find(flagged_body.begin(), flagged_body.end(), Pair{101, "Embedded Object"});
    ASSERT_NE(embedded, flagged_body.end());
    EXPECT_EQ(std::count_if(embedded, flagged_body.end(), [](const Pair& p) { return p.first == 11 || p.first == 50; }),
              0);
    // The same definition at AC1027 has no group 101, so the embedded object depends on the
    // version as well as on the multi-line flag.
    EXPECT_EQ(values(body_of(flagged, DxfVersion::AC1027), 101), std::vector<std::string>{});
}

// A block reference with a view representation handle is written under a record name of its own
// and with a third subclass marker. The test checks the record itself and then that the handle
// survives being read again.
TEST(EntityBodies, ViewRepresentationBlockReference) {
    CadDocument doc = testing::sample_drawing(false);
    // Any record of the file may stand for the view representation here.
    const Handle representation = doc.block_records.get("B")->handle;
    // The block has to exist in the drawing, since the handle set below is taken from its block
    // record and the insert names the same block.
    Insert view = Insert::make("B", {1, 2, 0});
    view.view_rep_handle = representation;
    add(doc, view);
    const Pairs r = record(write(doc, DxfVersion::AC1024), "ACDBVIEWREPBLOCKREFERENCE");
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(values(r, 100),
              (std::vector<std::string>{"AcDbEntity", "AcDbBlockReference", "AcDbViewRepBlockReference"}));
    const auto marker = std::find(r.begin(), r.end(), Pair{100, "AcDbViewRepBlockReference"});
    ASSERT_NE(marker + 1, r.end());
    // The handle has to be the first group after its subclass marker. Group 330 can also occur
    // among the common groups of an entity, so looking for the code alone would not prove that
    // this is the right one.
    EXPECT_EQ(*(marker + 1), (Pair{330, fmt::format("{:X}", representation.value)}));

    // Read back, it is the same view reference; a plain insert stays plain.
    auto bytes = write_bytes(doc, DxfVersion::AC1024);
    ASSERT_TRUE(bytes);
    auto back = read_back(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    std::vector<std::optional<Handle>> views;
    for (const auto& e : back->entities)
        if (const Insert* i = e->get_if<Insert>(); i && i->view_rep_handle) views.push_back(i->view_rep_handle);
    // The comparison with a list of exactly one handle covers both directions: the view reference
    // kept its handle, and no other insert of the sample drawing picked one up.
    EXPECT_EQ(views, (std::vector<std::optional<Handle>>{representation}));
}

// Each kind of dimension shares the base groups and adds its own. Group 70 holds a kind number
// plus bits: 32 is in every value here, 64 marks an ordinate along x and 128 marks text placed by
// the user. So an aligned dimension gives 1 + 32 = 33, a linear one with user text 0 + 32 + 128 =
// 160, and an ordinate along x 6 + 32 + 64 = 102.
TEST(EntityBodies, DimensionKinds) {
    DimensionBase user = DimensionBase::make(0);
    user.user_positioned_text = true;
    DimensionAligned aligned;
    aligned.first_point = {1, 0, 0};
    aligned.second_point = {2, 0, 0};
    aligned.definition_point = {3, 0, 0};
    aligned.oblique_angle = 0.1;
    DimensionAligned aligned_tiny = aligned;
    // An oblique angle this close to zero counts as zero, so group 52 is missing from the expected
    // codes, while the 0.1 of the case before it is written.
    aligned_tiny.oblique_angle = 1e-13;
    DimensionLinear linear;
    linear.base = user;
    DimensionRadius radius;
    radius.center = {5, 0, 0};
    radius.chord_point = {6, 0, 0};
    DimensionDiameter diameter;
    diameter.chord_point = {7, 0, 0};
    diameter.far_chord_point = {8, 0, 0};
    DimensionAngular2Ln two_lines;
    two_lines.second_end = {9, 0, 0};
    DimensionAngular3Pt three_points;
    three_points.dimension_arc = {4, 0, 0};
    DimensionOrdinate ordinate;
    ordinate.feature_location = {3, 4, 0};
    // The stored measurement of 99 must not reach the file. Group 42 is derived from the feature
    // location (3, 4) instead: 4 for an ordinate along y and 3 for one along x.
    ordinate.base.actual_measurement = 99;
    DimensionOrdinate ordinate_x = ordinate;
    ordinate_x.is_ordinate_type_x = true;
    DimensionArc arc;
    arc.is_partial = true;
    arc.start_angle = 0.5;
    DimensionLargeRadial large;
    large.center = {1, 1, 0};
    struct Case {
        const char* name;
        Dimension dimension;
        const char* record;
        std::string type;
        // The x values above are all different where it matters, so this column shows which point
        // of each kind goes into group 10: the definition point of an aligned dimension (3), the
        // centre of a radius (5), the chord point of a diameter (7), the second end of two lines
        // (9) and the arc point of three points (4).
        std::string definition_x;
        std::string measurement;  // empty: not checked
        std::vector<int> own;     // the codes after the base's groups
    } cases[] = {
        {"aligned", aligned, "DIMENSION", "33", "3.0", "", {100, 13, 23, 33, 14, 24, 34, 52}},
        {"aligned, tiny oblique", aligned_tiny, "DIMENSION", "33", "3.0", "", {100, 13, 23, 33, 14, 24, 34}},
        {"linear, user text", linear, "DIMENSION", "160", "0.0", "", {100, 13, 23, 33, 14, 24, 34, 50, 100}},
        {"radius", radius, "DIMENSION", "36", "5.0", "", {100, 15, 25, 35, 40}},
        {"diameter", diameter, "DIMENSION", "35", "7.0", "", {100, 15, 25, 35, 40}},
        {"two lines", two_lines, "DIMENSION", "34", "9.0", "", {100, 13, 23, 33, 14, 24, 34, 15, 25, 35, 16, 26, 36}},
        {"three points", three_points, "DIMENSION", "37", "4.0", "", {100, 13, 23, 33, 14, 24, 34, 15, 25, 35}},
        {"ordinate", ordinate, "DIMENSION", "38", "0.0", "4.0", {100, 13, 23, 33, 14, 24, 34}},
        {"ordinate x", ordinate_x, "DIMENSION", "102", "0.0", "3.0", {100, 13, 23, 33, 14, 24, 34}},
        {"arc length", arc, "ARC_DIMENSION", "40", "0.0", "",
         {100, 13, 23, 33, 14, 24, 34, 15, 25, 35, 70, 40, 41, 71, 16, 26, 36, 17, 27, 37}},
        {"large radial", large, "LARGE_RADIAL_DIMENSION", "36", "1.0", "",
         {100, 13, 23, 33, 14, 24, 34, 15, 25, 35, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pairs b = body_of(c.dimension, DxfVersion::AC1024, c.record);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b.front(), (Pair{100, "AcDbDimension"}));
        // Only the first 10 and the first 70 are looked at, because they belong to the base. An
        // arc length dimension writes a second 70 in its own part.
        EXPECT_EQ(values(b, 10).front(), c.definition_x);
        EXPECT_EQ(values(b, 70).front(), c.type);
        if (!c.measurement.empty()) {
            EXPECT_EQ(values(b, 42).front(), c.measurement);
        }
        // The base ends with 3 (style) here: no text, spacing or normal.
        auto style = std::find(b.begin(), b.end(), Pair{3, "Standard"});
        ASSERT_NE(style, b.end());
        // The style is the last base group in these cases, so everything after it is the kind's
        // own part. Comparing the full list of codes also catches a group that is added, lost or
        // moved.
        EXPECT_EQ(codes(Pairs(style + 1, b.end())), c.own);
    }
    Pairs a = body_of(Dimension(aligned), DxfVersion::AC1024, "DIMENSION");
    EXPECT_EQ(values(a, 100), (std::vector<std::string>{"AcDbDimension", "AcDbAlignedDimension"}));
    // The angle is held in radians and written in degrees: 0.1 becomes about 5.7296. Only the
    // first four characters are compared, which leaves the last digits of the conversion open.
    EXPECT_EQ(values(a, 52).front().substr(0, 4), "5.72");
    Pairs l = body_of(Dimension(linear), DxfVersion::AC1024, "DIMENSION");
    // A linear dimension is written as an aligned one with more behind it. Its rotation in group
    // 50 comes before the second marker, so the marker closes the body and has no groups after it.
    EXPECT_EQ(values(l, 100).back(), "AcDbRotatedDimension");
    EXPECT_EQ(values(l, 50), std::vector<std::string>{"0.0"});
    // The last 70 is the partial flag of the arc, not the dimension type that the base writes
    // under the same code.
    EXPECT_EQ(values(body_of(Dimension(arc), DxfVersion::AC1024, "ARC_DIMENSION"), 70).back(), "1");
}

// Both bodies are compared group by group with what the make functions give plus the few values
// set here, so a changed default shows up in this test too.
TEST(EntityBodies, LeaderAndTolerance) {
    Leader leader = Leader::make();
    leader.vertices = {{0, 0, 0}, {1, 1, 0}};
    leader.dimension_line_color = Color::by_block();
    // Group 76 is the number of vertices and has to match the points that follow it, two in this
    // case. The closing 77 is the dimension line colour, where by block is written as 0.
    EXPECT_EQ(body_of(leader), (Pairs{{100, "AcDbLeader"}, {3, "Standard"}, {71, "1"}, {72, "0"}, {73, "0"},
                                      {74, "0"},           {75, "0"},        {40, "2.5"}, {41, "0.0"}, {76, "2"},
                                      {10, "0.0"},         {20, "0.0"},      {30, "0.0"}, {10, "1.0"}, {20, "1.0"},
                                      {30, "0.0"},         {210, "0.0"},     {220, "0.0"}, {230, "1.0"}, {211, "1.0"},
                                      {221, "0.0"},        {231, "0.0"},     {212, "0.0"}, {222, "0.0"}, {232, "0.0"},
                                      {213, "0.0"},        {223, "0.0"},     {233, "0.0"}, {77, "0"}}));
    leader.dimension_line_color = Color::rgb(10, 20, 30);
    // A true colour has no index to put into group 77, so the group is left out and the body ends
    // with the last component of the annotation offset, 233.
    EXPECT_EQ(body_of(leader).back().first, 233);
    Tolerance t = Tolerance::make();
    t.text = "{\\Fgdt;j}%%v0.1";
    EXPECT_EQ(body_of(t), (Pairs{{100, "AcDbFcf"}, {3, "Standard"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
                                 {210, "0.0"}, {220, "0.0"}, {230, "1.0"}, {11, "1.0"}, {21, "0.0"}, {31, "0.0"},
                                 {1, "{\\Fgdt;j}%%v0.1"}}));
}

// ---- hatches, images and frames ----

TEST(EntityBodies, SolidHatchGolden) {
    Hatch h = Hatch::solid();
    // The bulge of 1e-11 is small enough to count as zero. Group 72 therefore says that the path
    // has no bulges, and its vertices are written as plain 10 and 20 pairs without any 42.
    h.boundary_paths.push_back(polyline_path(4, {{0, 0, 0}, {1, 0, 1e-11}, {1, 1, 0}}));
    h.pixel_size = 0.25;
    h.seed_points = {{0.5, 0.5}};
    // The path flags are given as 4 and come out as 6 in group 92, since a polyline path also
    // carries bit 2. Group 93 counts the vertices, 97 the source objects of the path, and 98 the
    // seed points at the end.
    EXPECT_EQ(body_of(h), (Pairs{{100, "AcDbHatch"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {210, "0.0"},
                                 {220, "0.0"},       {230, "1.0"}, {2, "SOLID"}, {70, "1"},  {71, "0"},
                                 {91, "1"},          {92, "6"},    {72, "0"},    {73, "1"},  {93, "3"},
                                 {10, "0.0"},        {20, "0.0"},  {10, "1.0"},  {20, "0.0"}, {10, "1.0"},
                                 {20, "1.0"},        {97, "0"},    {75, "0"},    {76, "1"},  {47, "0.25"},
                                 {98, "1"},          {10, "0.5"},  {20, "0.5"}}));
}

// One hatch combines a pattern line, three kinds of edge, polyline paths with and without bulges
// and a gradient. It is written at two versions because the spline edge has more groups in the
// later one.
TEST(EntityBodies, HatchPatternEdgesAndGradient) {
    HatchPatternLine line;
    line.angle = std::numbers::pi / 4;
    // The zero is a dash length like the others (a dot), so group 79 must say 3 and three groups
    // 49 must follow.
    line.dash_lengths = {1, -0.5, 0};
    Hatch h = Hatch::with_pattern(HatchPattern{"ANSI31", {}, {line}});
    BoundaryPath edges;
    edges.flags = 1;
    edges.edges.push_back(CircularArcEdge{{0, 0}, 1, 0, std::numbers::pi / 2, true});
    // Its end parameter is 1 radian, which is where the 57.29577951308232 degrees below come from.
    // The circular arc before it ends at a quarter turn and must give exactly 90.0.
    edges.edges.push_back(EllipticArcEdge{{0, 0}, {2, 0}, 0.5, 0, 1, false});
    SplineEdge spline;
    spline.knots = {0, 0, 1, 1};
    // The third number of each control point is its weight. The spline is not marked as rational,
    // so 2 and 3 must not turn up in group 42, which the bulges of a polyline path share.
    spline.control_points = {{0, 0, 2}, {1, 1, 3}};
    edges.edges.push_back(spline);
    // The second path has one bulge that is not zero, so both its vertices write a 42, the zero
    // one included. The third path has none and writes no 42 at all, which leaves exactly the two
    // values checked below.
    h.boundary_paths = {edges, polyline_path(4, {{0, 0, 0.5}, {1, 0, 0}}), polyline_path(4, {{2, 2, 0}, {3, 3, 0}})};
    h.gradient = true;
    h.gradient_colors = {{0, Color::index(5)}, {1, Color::rgb(10, 20, 30)}};
    h.gradient_name = "LINEAR";
    for (DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1024}) {
        SCOPED_TRACE(dxf_version_name(v));
        Pairs b = body_of(h, v);
        EXPECT_EQ(values(b, 53), std::vector<std::string>{"45.0"});
        EXPECT_EQ(values(b, 79), std::vector<std::string>{"3"});
        EXPECT_EQ(values(b, 49).size(), 3u);
        // Circular arcs read back exactly; elliptic arcs are a plain product.
        EXPECT_EQ(values(b, 51)[0], "90.0");
        EXPECT_EQ(values(b, 51)[1], fmt::format("{}", 57.29577951308232));
        // A non-rational spline writes no weights; the bulge path writes all of its bulges.
        EXPECT_EQ(values(b, 42), (std::vector<std::string>{"0.5", "0.0"}));
        // Each of the three paths writes a 97 for its number of source objects. The fourth one
        // expected at AC1024 is the number of fit points of the spline edge, which AC1021 does not
        // have.
        EXPECT_EQ(has(b, {97, "0"}) && values(b, 97).size() == 4, v == DxfVersion::AC1024);
        EXPECT_EQ(values(b, 47).size(), 1u);  // two derived paths, one pixel size
        auto gradient = std::find(b.begin(), b.end(), Pair{450, "1"});
        ASSERT_NE(gradient, b.end());
        // Each gradient colour starts with its position in 463 and a colour index in 63. Only the
        // RGB colour adds a 421 with the full value, so the two stops have different lengths.
        EXPECT_EQ(codes(Pairs(gradient, b.end())),
                  (std::vector<int>{450, 451, 460, 461, 452, 462, 453, 463, 63, 463, 63, 421, 470}));
        // The true colour is a single number, red * 65536 + green * 256 + blue. For 10, 20, 30
        // that is 655360 + 5120 + 30 = 660510.
        EXPECT_TRUE(has(b, {421, "660510"}));
    }
    // The colours and the name of the gradient are still set; the flag alone decides whether its
    // groups are written.
    h.gradient = false;
    EXPECT_TRUE(values(body_of(h), 450).empty());
}

// A hatch may name source objects that the drawing no longer holds. Such handles are left out of
// the file, and a plain hatch that loses its only source this way is also written as not
// associative. An MPOLYGON drops the handle too but keeps its associative value of 1.
TEST(EntityBodies, HatchAssociativityAndMPolygon) {
    CadDocument doc;
    const Handle line = add(doc, Line::between({0, 0, 0}, {1, 0, 0}));
    struct Case {
        const char* name;
        std::vector<Handle> sources;
        bool mpolygon;
        std::string associative;
        std::vector<std::string> written;
    } cases[] = {
        {"present source", {line}, false, "1", {fmt::format("{:X}", line.value)}},
        {"absent source", {Handle(0xFFFF0)}, false, "0", {}},
        {"absent source, MPOLYGON", {Handle(0xFFFF0)}, true, "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hatch h = Hatch::solid();
        h.associative = true;
        h.is_mpolygon = c.mpolygon;
        h.fill_color = Color::index(3);
        BoundaryPath p = polyline_path(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        p.boundary_handles = c.sources;
        h.boundary_paths = {p};
        // Every case starts from a copy of the drawing that holds just the line. The hatch of one
        // case therefore cannot be taken for that of the next, and the line keeps the handle that
        // the first case refers to.
        CadDocument d = doc;
        add(d, h);
        Pairs b = body(record(write(d, DxfVersion::AC1024), c.mpolygon ? "MPOLYGON" : "HATCH"));
        EXPECT_EQ(values(b, 71), std::vector<std::string>{c.associative});
        EXPECT_EQ(values(b, 330), c.written);
        // The count has to follow the handles actually written, not the ones stored. With the
        // absent source it is 0 although the path lists one handle, and a count of 1 would make a
        // reader take the next group for a handle.
        EXPECT_EQ(values(b, 97), std::vector<std::string>{std::to_string(c.written.size())});
        if (c.mpolygon) {
            // An MPOLYGON has its own order: the hatch style in 75 comes right after the marker,
            // while a plain hatch writes it after the paths.
            EXPECT_EQ(codes(Pairs(b.begin(), b.begin() + 3)), (std::vector<int>{100, 75, 10}));
            auto tail = std::find(b.begin(), b.end(), Pair{62, "3"});
            ASSERT_NE(tail, b.end());
            // After the paths an MPOLYGON ends with the fill colour, an offset in 11 and 21, and a
            // count in 99. It has no seed points, hence no group 98.
            EXPECT_EQ(Pairs(tail, b.end()), (Pairs{{62, "3"}, {11, "0.0"}, {21, "0.0"}, {99, "0"}}));
            EXPECT_TRUE(values(b, 98).empty());
        }
    }
}

TEST(EntityBodies, ImageWipeoutUnderlayAndOleFrame) {
    RasterImage image = RasterImage::make("a.png", {1, 2, 0}, 640, 480);
    // The clip boundary defaults to a rectangle given by two corners. Pixel coordinates are
    // centred on the pixels, so the corners lie half a pixel outside: from -0.5 to 640 - 0.5 =
    // 639.5 across and to 480 - 0.5 = 479.5 down.
    EXPECT_EQ(body_of(image),
              (Pairs{{100, "AcDbRasterImage"}, {90, "0"},   {10, "1.0"},   {20, "2.0"},   {30, "0.0"},  {11, "1.0"},
                     {21, "0.0"},              {31, "0.0"}, {12, "0.0"},   {22, "1.0"},   {32, "0.0"},  {13, "640.0"},
                     {23, "480.0"},            {70, "5"},   {280, "0"},    {281, "50"},   {282, "50"},  {283, "0"},
                     {290, "0"},               {71, "1"},   {91, "2"},     {14, "-0.5"},  {24, "-0.5"}, {14, "639.5"},
                     {24, "479.5"}}));

    struct WipeoutCase {
        const char* name;
        std::uint16_t type;
        std::vector<Vector2> vertices;
        std::string count;
        DxfVersion version;
    } wipeouts[] = {
        {"closed polygon", 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, "5", DxfVersion::AC1024},
        {"open polygon", 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "5", DxfVersion::AC1024},
        {"rectangle", 1, {{0, 0}, {1, 1}}, "2", DxfVersion::AC1021},
    };
    // A polygon boundary must be closed in the file. The open one with 4 vertices gets its first
    // vertex again at the end and is written with 5; the one that is closed already stays at 5. A
    // rectangle is only two corners, so nothing is added to it.
    for (const WipeoutCase& c : wipeouts) {
        SCOPED_TRACE(c.name);
        Wipeout w = Wipeout::make();
        w.clip_boundary_type = c.type;
        w.clip_vertices = c.vertices;
        Pairs b = body_of(w, c.version);
        EXPECT_EQ(b.front(), (Pair{100, "AcDbWipeout"}));
        EXPECT_EQ(values(b, 91), std::vector<std::string>{c.count});
        EXPECT_EQ(values(b, 14).size(), std::stoul(c.count));
        // The last x shows the closing: a polygon ends at the x of its first vertex, 0, whereas
        // the rectangle ends at its second corner, 1.
        EXPECT_EQ(values(b, 14).back(), c.type == 2 ? "0.0" : "1.0");
        // The group is new in AC1024, so the rectangle case, written at AC1021, must not have it.
        EXPECT_EQ(values(b, 290).size(), c.version >= DxfVersion::AC1024 ? 1u : 0u);
    }

    // The bit 16 in the written flags comes from clip_inverted alone. Stored flags of 19 = 16 + 3
    // without inversion lose the bit and give 3, and stored flags of 3 with inversion gain it and
    // give 19.
    struct UnderlayCase {
        std::uint8_t flags;
        bool inverted;
        std::string written;
    } underlays[] = {{19, false, "3"}, {3, true, "19"}};
    for (const UnderlayCase& c : underlays) {
        Underlay u = Underlay::make(UnderlayKind::Dgn);
        u.definition_handle = Handle(0);
        u.flags = c.flags;
        u.clip_inverted = c.inverted;
        u.clip_vertices = {{0, 0}, {2, 1}};
        Pairs b = body_of(u, DxfVersion::AC1024, "DGNUNDERLAY");
        EXPECT_EQ(values(b, 280), std::vector<std::string>{c.written});
        // The list includes 340 even though the definition handle is 0, so an underlay without a
        // definition still has the group. The two clip vertices follow at the end as 11 and 21
        // pairs, with no count before them.
        EXPECT_EQ(codes(b), (std::vector<int>{100, 340, 10, 20, 30, 41, 42, 43, 50, 210, 220, 230, 280, 281, 282, 11,
                                              21, 11, 21}));
    }

    Ole2Frame frame = Ole2Frame::make();
    // A frame without data leaves out both the length in 90 and the chunks in 310; the closing
    // group 1 is written all the same.
    Pairs empty = body_of(frame);
    EXPECT_EQ(empty, (Pairs{{100, "AcDbOle2Frame"}, {70, "2"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}, {11, "0.0"},
                            {21, "0.0"}, {31, "0.0"}, {71, "2"}, {72, "0"}, {73, "0"}, {1, "OLE"}}));
    frame.envelope.kind = OleFrameEnvelope::Kind::Raw;
    // The record is sized so that, together with the encoded payload, the data comes to 300 bytes.
    // Taking the payload size from encode keeps the total right if the payload's own layout
    // changes.
    frame.envelope.records = {compound::BinaryRecord{0, std::vector<std::uint8_t>(300 - frame.payload.encode().size(), 7)}};
    Pairs full = body_of(frame);
    EXPECT_EQ(values(full, 90), std::vector<std::string>{"300"});
    std::vector<std::size_t> chunks;
    // Two hex digits stand for one byte, hence the division. A chunk holds at most 127 bytes, so
    // 300 bytes split into 127 + 127 + 46.
    for (const std::string& hex : values(full, 310)) chunks.push_back(hex.size() / 2);
    EXPECT_EQ(chunks, (std::vector<std::size_t>{127, 127, 46}));
    EXPECT_EQ(full.back(), (Pair{1, "OLE"}));
}

// ---- extended, proxy and unknown entities ----

const UnknownEntity* first_unknown(const CadDocument& doc) {
    // The result points at an entity held by the document, so the caller has to keep the document
    // alive while using it. It is null if there is no unknown entity.
    for (const SharedEntity& e : doc.entities)
        if (const UnknownEntity* u = e->get_if<UnknownEntity>()) return u;
    return nullptr;
}

// An entity of a kind the reader does not know is kept as raw groups and written back from them.
// The trip is made in the text and in the binary form, and both must give the same groups and the
// same extended data.
TEST(EntityBodies, UnknownEntityFromDxfWritesBack) {
    UnknownEntity u = UnknownEntity::make("CUSTOMTHING");
    u.raw_pairs = std::vector<CodeTextPair>{{100, "AcDbEntity"}, {100, "AcDbCustomThing"}, {10, "1.5"}, {1, "text"},
                                            {90, "7"}};
    ExtendedDataRecord rec("APP");
    rec.values = {XDataValue::integer16(3)};
    u.common.extended_data_mut().add_record(rec);
    CadDocument doc;
    // Extended data names its application, and DXF wants that name in the APPID table, so it is
    // registered before the drawing is written and checked.
    doc.app_ids.add(AppId::make("APP"));
    add(doc, u);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto bytes = write_bytes(doc, DxfVersion::AC1027, binary);
        ASSERT_TRUE(bytes) << bytes.error().to_string();
        EXPECT_EQ(check_dxf(read_pairs(*bytes)), std::vector<std::string>{});
        auto back = read_back(*bytes);
        ASSERT_TRUE(back) << back.error().to_string();
        const UnknownEntity* read = first_unknown(*back);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->dxf_name, "CUSTOMTHING");
        ASSERT_TRUE(read->raw_pairs);
        std::vector<CodeTextPair> got = *read->raw_pairs;
        // Values are trimmed before they are compared, so padding around a number does not count
        // as a difference. A lost, changed or reordered group still does.
        for (CodeTextPair& p : got) p.value = trimmed(p.value);
        EXPECT_EQ(got, *u.raw_pairs);
        EXPECT_EQ(read->common.extended_data(), u.common.extended_data());
    }
    Pairs r = record(write(doc, DxfVersion::AC1027), "CUSTOMTHING");
    // The raw groups bring their own AcDbEntity marker. Finding it once shows that it is merged
    // with the common groups the writer produces and not repeated.
    EXPECT_EQ(values(r, 100), (std::vector<std::string>{"AcDbEntity", "AcDbCustomThing"}));
}

// Without raw groups an unknown entity can still be written as a proxy if it has proxy graphics.
// With neither graphics nor a usable DWG record the whole write fails, and the message names the
// entity, its handle and the reason. The last case shows that graphics are enough even next to a
// record that would fail by itself.
TEST(EntityBodies, UnknownEntityWithoutGroups) {
    const std::vector<std::uint8_t> graphics(10, 0xAB);
    struct Case {
        const char* name;
        bool with_graphics;
        std::optional<std::vector<std::uint8_t>> record;
        std::uint8_t record_version;
        std::int16_t class_number;
        std::string error;  // empty: written as a proxy
    } cases[] = {
        {"nothing", false, std::nullopt, 255, 0,
         "Not implemented: Cannot export unknown entity CUSTOMTHING at handle 7A2A: no DXF data, DWG payload, or proxy "
         "graphics"},
        {"graphics", true, std::nullopt, 255, 0, ""},
        {"graphics, class number", true, std::nullopt, 255, 600, ""},
        {"record of a drawing without a version", false, std::vector<std::uint8_t>{1, 2}, 255, 0,
         "Not implemented: Cannot export unknown entity CUSTOMTHING at handle 7A2A: Not implemented: missing source DWG "
         "version"},
        {"R12 record", false, std::vector<std::uint8_t>{1, 2}, 1, 0,
         "Not implemented: Cannot export unknown entity CUSTOMTHING at handle 7A2A: Not implemented: pre-R13 opaque DWG "
         "payload"},
        // Two bytes hold no object type.
        {"AC1018 record", false, std::vector<std::uint8_t>{1, 2}, 5, 0,
         "Not implemented: Cannot export unknown entity CUSTOMTHING at handle 7A2A: Parse error: opaque DWG entity "
         "type does not match its record"},
        {"record with graphics", true, std::vector<std::uint8_t>{1, 2}, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnknownEntity u = UnknownEntity::make("CUSTOMTHING");
        // The handle is fixed because the expected messages quote it.
        u.common.handle = Handle(0x7A2A);
        if (c.with_graphics) u.common.rare_fields_mut().proxy_graphics = graphics;
        u.raw_record = c.record;
        u.dwg_version = c.record_version;
        u.class_number = c.class_number;
        CadDocument doc;
        // A record version of 255 means that the record names no version of its own, and the
        // drawing's version is used. Setting that to 0 leaves no version at all, which is the
        // error this case expects.
        if (c.record && c.record_version == 255) doc.source_version = 0;
        add(doc, u);
        if (!c.error.empty()) {
            auto r = write_bytes(doc, DxfVersion::AC1024);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().to_string(), c.error);
            continue;
        }
        Pairs b = body(record(write(doc, DxfVersion::AC1024), "ACAD_PROXY_ENTITY"));
        // Group 91 takes the class number when it is above 0 and falls back to 499 otherwise. The
        // graphics are 10 bytes, so 160 says 10 and the 310 has 20 hex digits; there is no entity
        // data, so 161 is 0 and no second 310 follows.
        EXPECT_EQ(b, (Pairs{{100, "AcDbProxyEntity"},
                            {90, "498"},
                            {91, c.class_number > 0 ? std::to_string(c.class_number) : "499"},
                            {95, "0"},
                            {70, "0"},
                            {160, "10"},
                            {310, "ABABABABABABABABABAB"},
                            {161, "0"},
                            {94, "0"}}));
    }
}

// The proxy body is written directly through a section writer, without a file around it, so the
// list of codes is exactly what the one call produces. The version decides which codes carry the
// lengths and how the object version is stored.
TEST(EntityBodies, ProxyBodyVersionGates) {
    objects::semantic_property::ProxyPayload data =
        objects::semantic_property::ProxyPayload::from_data(std::vector<std::uint8_t>(300, 1), 2400, true);
    const std::vector<std::uint8_t> graphics(3, 9);
    struct Case {
        DxfVersion version;
        std::uint32_t object_version;
        std::vector<int> codes;
    } cases[] = {
        {DxfVersion::AC1018, 27, {90, 91, 95, 70, 92, 310, 93, 310, 310, 310, 94}},
        {DxfVersion::AC1021, 27, {90, 91, 95, 70, 92, 310, 96, 93, 310, 310, 310, 94}},
        {DxfVersion::AC1024, 25, {90, 91, 95, 70, 160, 310, 161, 310, 310, 310, 94}},
        {DxfVersion::AC1032, 33, {90, 91, 71, 97, 70, 160, 310, 162, 161, 310, 310, 310, 94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dxf_version_name(c.version));
        std::vector<std::uint8_t> out;
        DxfSink sink(out);
        DxfTextWriter w(sink, std::nullopt);
        CadDocument doc;
        SectionWriter s(w, doc, c.version);
        ProxyBody p;
        p.object_version = c.object_version;
        p.maintenance_version = 2;
        // The body only points at the graphics and the entity data, so both have to outlive the
        // write call; they are declared outside the loop.
        p.graphics = &graphics;
        p.entity_data = &data;
        ASSERT_TRUE(s.write_proxy_body_dxf(p));
        Pairs pairs = read_pairs(out);
        EXPECT_EQ(codes(pairs), c.codes);
        if (c.version < DxfVersion::AC1032) {
            // Group 95 packs two numbers: the maintenance version in the upper 16 bits and the
            // object version in the lower. With 2 and 27 that is 131072 + 27 = 131099.
            EXPECT_EQ(trimmed(values(pairs, 95).front()), std::to_string(0x20000 + c.object_version));
        }
        // The length of the entity data is given in bits, 300 * 8 = 2400, while the 310 groups
        // hold whole bytes.
        EXPECT_EQ(trimmed(values(pairs, c.version >= DxfVersion::AC1024 ? 161 : 93).front()), "2400");
    }
}

TEST(EntityBodies, ExtendedEntities) {
    // A camera read from a file is written back with its groups.
    const std::string text =
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nCAMERA\r\n  5\r\n2C00\r\n100\r\nAcDbEntity\r\n  8\r\nL1\r\n100\r\n"
        "AcDbCamera\r\n  1\r\nview one\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    auto read = read_back(std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(read) << read.error().to_string();
    Pairs camera = record(write(*read, DxfVersion::AC1024), "CAMERA");
    EXPECT_TRUE(has(camera, {8, "L1"}));
    // The layer is found in the record but not here, because the body starts after the common
    // groups.
    EXPECT_EQ(body(camera), (Pairs{{100, "AcDbCamera"}, {1, "view one"}}));

    ExtendedEntity format;
    format.data.variant = ExtendedEntityData::Variant::Format;
    // With no stored groups this variant writes nothing but its subclass marker.
    EXPECT_EQ(body_of(format, DxfVersion::AC1024, "Format"), (Pairs{{100, "mcsDbObjectFormat"}}));
    // Stored groups that carry the handle carry the common data too.
    format.common.handle = Handle(0x77);
    format.data.pairs = {{5, "77"}, {100, "AcDbEntity"}, {8, "0"}, {100, "mcsDbObjectFormat"}, {90, "1"}};
    CadDocument doc;
    add(doc, format);
    // The handle and the layer appear once, taken from the stored groups, so the writer must not
    // put its own common groups in front. The AcDbEntity marker among the stored groups is left
    // out.
    EXPECT_EQ(record(write(doc, DxfVersion::AC1024), "Format"),
              (Pairs{{5, "77"}, {8, "0"}, {100, "mcsDbObjectFormat"}, {90, "1"}}));

    ExtendedEntity registered;
    registered.data.variant = ExtendedEntityData::Variant::RegisteredClass;
    registered.data.dxf_name = "WALL";
    using objects::semantic_property::SemanticProperty;
    registered.data.properties = {SemanticProperty{"PtDbWall", std::string("w"), 1},
                                  SemanticProperty{"PtDbWall", 2.5, 40},
                                  SemanticProperty{"PtDbWallEx", std::int16_t{3}, 70}};
    // A marker is written only where the class name changes. The first two properties share
    // PtDbWall and so one marker, and the third starts a new one. The number in each property is
    // the group code its value is written under.
    EXPECT_EQ(body_of(registered, DxfVersion::AC1024, "WALL"),
              (Pairs{{100, "PtDbWall"}, {1, "w"}, {40, "2.5"}, {100, "PtDbWallEx"}, {70, "3"}}));
}

// A kind that holds no groups of its own is written from its values, the
// kind's defaults, and reads back as the kind with those values.
TEST(EntityBodies, ExtendedKindsWithoutGroups) {
    using V = ExtendedEntityData::Variant;
    // For the repeat kinds the sub kind selects the record name, for example 1 for ENDREP and 3
    // for JUMP. A monostate in the last column means that there are no field values to compare
    // after reading.
    const struct Case {
        V variant;
        std::uint8_t sub_kind;
        const char* name;
        Pairs starts;  // the first groups of the body
        ExtendedFields values;
    } cases[] = {
        {V::Camera, 0, "CAMERA", {{100, "AcDbCamera"}, {340, "0"}}, CameraData{}},
        {V::SectionObject, 0, "SECTIONOBJECT", {{100, "AcDbSection"}, {90, "0"}}, SectionObjectData{}},
        {V::ArcAlignedText, 0, "ARCALIGNEDTEXT", {{100, "AcDbArcAlignedText"}, {1, ""}}, ArcAlignedTextData{}},
        {V::RemoteText, 0, "RTEXT", {{100, "RText"}}, RemoteTextData{}},
        {V::PositionMarker, 0, "POSITIONMARKER", {{100, "AcDbGeoPositionMarker"}, {90, "0"}}, GeoPositionMarkerData{}},
        {V::CoordinationModel, 0, "COORDINATION_MODEL", {{100, "AcDbNavisworksModel"}, {70, "0"}, {340, "0"}},
         CoordinationModelData{}},
        {V::PointCloud, 0, "ACDBPOINTCLOUD", {{100, "AcDbPointCloud"}, {70, "0"}}, PointCloudData{}},
        {V::PointCloudEx, 0, "ACDBPOINTCLOUDEX", {{100, "AcDbPointCloudEx"}, {70, "0"}}, PointCloudExData{}},
        {V::OleObject, 0, "OLEFRAME", {{100, "AcDbOleFrame"}, {70, "0"}, {71, "0"}, {90, "0"}}, OleFrameData{}},
        {V::LayoutPrintConfig, 0, "LAYOUTPRINTCONFIG", {{100, "CAcLayoutPrintConfig"}, {93, "0"}},
         LayoutPrintConfigData{}},
        {V::RepeatControl, 0, "REPEAT", {}, std::monostate{}},
        {V::RepeatControl, 1, "ENDREP", {{70, "0"}, {71, "0"}, {40, "0.0"}, {41, "0.0"}}, std::monostate{}},
        {V::RepeatControl, 2, "LOAD", {{1, ""}}, std::monostate{}},
        {V::RepeatControl, 3, "JUMP", {{90, "0"}}, std::monostate{}},
        {V::DynamicBlockEntity, 8, "BLOCKANGULARCONSTRAINTPARAMETERENTITY", {{100, "AcDbEvalExpr"}}, std::monostate{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtendedEntity x;
        x.data.variant = c.variant;
        x.data.sub_kind = c.sub_kind;
        CadDocument doc;
        add(doc, x);
        const Pairs written = record(write(doc, DxfVersion::AC1024), c.name);
        ASSERT_FALSE(written.empty());
        const Pairs groups = body(written);
        ASSERT_GE(groups.size(), c.starts.size());
        EXPECT_EQ(Pairs(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(c.starts.size())), c.starts);
        // The other kinds are only checked for their first groups, but the repeat kinds are listed
        // in full, so here any further group is an error. For REPEAT that means an empty body.
        if (c.variant == V::RepeatControl) { EXPECT_EQ(groups, c.starts); }
        if (c.variant == V::OleObject) { EXPECT_TRUE(values(groups, 310).empty()); }

        auto bytes = write_bytes(doc, DxfVersion::AC1024);
        ASSERT_TRUE(bytes);
        auto back = read_back(*bytes);
        ASSERT_TRUE(back) << back.error().to_string();
        const ExtendedEntity* read = nullptr;
        for (const SharedEntity& e : back->entities)
            if (const ExtendedEntity* r = e->get_if<ExtendedEntity>()) read = r;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->data.variant, c.variant);
        EXPECT_EQ(read->data.sub_kind, c.sub_kind);
        if (!std::holds_alternative<std::monostate>(c.values)) {
            EXPECT_EQ(extended_fields_from_pairs(*read), c.values);
        }
        // Writing what was read must give the same record again, common groups and handle
        // included. This also covers the groups beyond the ones listed and the kinds that have no
        // field values to compare.
        EXPECT_EQ(record(write(*back, DxfVersion::AC1024), c.name), written);
    }
}

// A point cloud's groups made from its values: with source files the record
// ends at their names; without, the extents, axes, handles and limits
// follow. Either set reads back as the values it was made from.
TEST(EntityBodies, PointCloudGroupsFromValues) {
    PointCloudData cloud;
    cloud.class_version = 2;
    cloud.origin = {1, 2, 3};
    cloud.saved_file_name = "scan.rcp";
    cloud.extents_minimum = {-1, -2, -3};
    cloud.extents_maximum = {4, 5, 6};
    // The count needs more than 32 bits. If writing or reading cut it down to 32, it would come
    // back as 1 and the comparison below would fail.
    cloud.point_count = 0x1'0000'0001ull;
    cloud.ucs_name = "Site";
    cloud.ucs_origin = {9, 9, 0};
    cloud.definition_handle = Handle(0x61);
    cloud.reactor_handle = Handle(0x62);
    cloud.show_intensity = true;
    cloud.intensity_scheme = 4;
    cloud.intensity_limits = {0, 1, 0.25, 0.75};
    auto codes_of = [](const std::vector<CodeTextPair>& groups) {
        std::vector<std::int32_t> out;
        for (const auto& g : groups) out.push_back(g.code);
        return out;
    };
    auto read_back_from = [](std::vector<CodeTextPair> groups) {
        ExtendedEntity x;
        x.data.variant = ExtendedEntityData::Variant::PointCloud;
        x.data.pairs = std::move(groups);
        const ExtendedFields fields = extended_fields_from_pairs(x);
        // If the groups are not recognised as a point cloud the result is empty, so the comparison
        // with the expected cloud fails as an ordinary check and no exception is thrown.
        return std::get_if<PointCloudData>(&fields) ? std::optional(std::get<PointCloudData>(fields)) : std::nullopt;
    };

    const auto full = extended_kind_groups(cloud, DxfVersion::AC1027);
    EXPECT_EQ(codes_of(full), (std::vector<std::int32_t>{100, 70, 10, 20, 30, 1, 90, 11, 21, 31, 12, 22, 32, 92, 3, 13,
                                                         23, 33, 210, 220, 230, 211, 221, 231, 212, 222, 232, 330, 360,
                                                         290, 71, 40, 41, 42, 43}));
    EXPECT_EQ(read_back_from(full), cloud);

    PointCloudData sourced = cloud;
    sourced.source_files = {"north.rcs", "south.rcs"};
    const auto named = extended_kind_groups(sourced, DxfVersion::AC1027);
    EXPECT_EQ(codes_of(named), (std::vector<std::int32_t>{100, 70, 10, 20, 30, 1, 90, 2, 2}));
    // Index 6 is the 90 in the list of codes above, the number of source files. It must match the
    // two groups 2 that follow.
    EXPECT_EQ(named[6].value, "2");
    // What the record leaves out reads back as its defaults.
    PointCloudData expected;
    expected.class_version = 2;
    expected.origin = cloud.origin;
    expected.saved_file_name = cloud.saved_file_name;
    expected.source_files = sourced.source_files;
    // The cloud still had extents, axes, handles and limits when it was written. They are absent
    // from this form of the record, so the expected value is built from a fresh object and only
    // the fields that are written are copied over.
    EXPECT_EQ(read_back_from(named), expected);
}

// An image, its definition and its reactor refer to each other by handle, and the test checks that
// all three links come out in the file.
TEST(EntityBodies, ImageWithItsDefinitionObjects) {
    CadDocument doc;
    RasterImage image = RasterImage::make("a.png", {0, 0, 0}, 640, 480);
    ImageDefinition definition;
    definition.handle = Handle(0x7100);
    definition.owner_handle = doc.header.named_objects_dictionary;
    definition.file_name = "a.png";
    definition.size_in_pixels = {640, 480};
    image.image_definition_handle = definition.handle;
    image.definition_reactor_handle = Handle(0x7101);
    // The image has to be added first, since the reactor's owner is the handle that add returns.
    // The image can already name the definition and the reactor because their handles are chosen
    // by hand.
    const Handle image_handle = add(doc, image);
    ImageDefinitionReactor reactor;
    reactor.handle = Handle(0x7101);
    reactor.owner_handle = image_handle;
    doc.objects.insert_or_assign(definition.handle, definition);
    doc.objects.insert_or_assign(reactor.handle, reactor);
    Pairs pairs = write(doc, DxfVersion::AC1024);
    EXPECT_EQ(values(record(write(doc, DxfVersion::AC1024), "IMAGE"), 340), std::vector<std::string>{"7100"});
    auto at = std::find(pairs.begin(), pairs.end(), Pair{0, "IMAGEDEF"});
    ASSERT_NE(at, pairs.end());
    // The range goes one group past the definition, up to the start of the next record. That
    // proves that the definition ends with 281 and that the reactor follows it directly.
    EXPECT_EQ(Pairs(at + 1, at + 13), (Pairs{{5, "7100"}, {330, fmt::format("{:X}", definition.owner_handle.value)},
                                           {100, "AcDbRasterImageDef"}, {90, "0"}, {1, "a.png"}, {10, "640.0"},
                                           {20, "480.0"}, {11, "1.0"}, {21, "1.0"}, {280, "1"}, {281, "0"},
                                           {0, "IMAGEDEF_REACTOR"}}));
    at = std::find(pairs.begin(), pairs.end(), Pair{0, "IMAGEDEF_REACTOR"});
    const std::string image_hex = fmt::format("{:X}", image_handle.value);
    // The image handle appears twice under 330: first as the owner of the reactor, then after the
    // marker as the image the reactor belongs to.
    EXPECT_EQ(Pairs(at + 1, at + 6), (Pairs{{5, "7101"}, {330, image_hex}, {100, "AcDbRasterImageDefReactor"},
                                          {90, "2"}, {330, image_hex}}));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
