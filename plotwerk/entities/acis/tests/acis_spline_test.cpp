// Spline and surface decoding from ACIS tokens and subtype blocks.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/entities/acis/parser.hpp"
#include "plotwerk/entities/acis/spline.hpp"

namespace plotwerk::acis {
namespace {

// The tokens of one version 7 record holding the given text.
std::vector<SatToken> tokens_of(const std::string& text) {
    // Starts at zero for each call, so no text depends on an earlier one.
    std::int64_t counter = 0;
    // The prefix supplies the name, attribute and id that a version 7 record begins with, so the
    // given text ends up as the tokens.
    auto r = SatParser::parse_single_record("spline-surface $-1 -1 " + text, 7, counter);
    EXPECT_TRUE(r.has_value()) << text;
    return r ? r->tokens : std::vector<SatToken>{};
}

SatDocument document_of(const std::string& records) {
    // The end marker is appended directly, so records must end with a newline. Version 700 also
    // means that each record needs its id after the attribute.
    auto doc = SatParser::parse("700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n" +
                                records + "End-of-ACIS-data\n");
    EXPECT_TRUE(doc.has_value());
    return doc ? *doc : SatDocument{};
}

TEST(AcisSpline, CurveData) {
    struct Case {
        const char* text;
        std::optional<SatBSplineCurve> want;
    };
    // After the kind come degree, closure, the number of distinct knots, a value and multiplicity
    // for each, then the points. In the first case 0 and 1 twice each make 4 knots, and 4 - 1 - 1
    // = 2 points follow. A nubs point has three numbers and gets weight 1; a nurbs point has four,
    // kept as stored and not multiplied by the weight.
    const Case cases[] = {
        {"nubs 1 open 2 0 2 1 2 0 0 0 1 1 1", SatBSplineCurve{1, {0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 1, 1, 1}}}},
        {"nurbs 1 open 2 0 2 1 2 0 0 0 1 2 2 2 2", SatBSplineCurve{1, {0, 0, 1, 1}, {{0, 0, 0, 1}, {2, 2, 2, 2}}}},
        // Knots complete: four points, nothing added.
        {"nubs 3 open 2 0 4 1 4 0 0 0 1 0 0 2 0 0 3 0 0",
         SatBSplineCurve{3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}}}},
        // Stored without the end knots: two points more than the knots imply.
        {"nubs 3 open 2 0 3 1 3 0 0 0 1 0 0 2 0 0 3 0 0",
         SatBSplineCurve{3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}}}},
        {"nubs 1 open 2 0 2 1 2 0 0 0 1 1", std::nullopt},  // runs out of numbers
        {"cone 1 open 2 0 2 1 2 0 0 0 1 1 1", std::nullopt},
        {"nubs 1 open 1 0 2 0 0 0", std::nullopt},  // one knot pair only
        {"nubs 1 open 2 0 2000000000 1 2000000000 0 0 0", std::nullopt},
    };
    // In the fourth case 3 + 3 knots imply 6 - 3 - 1 = 2 points but twelve numbers make four, so
    // each end knot gains one. The multiplicities of 2000000000 add up to more than a signed
    // 32-bit integer holds, and must end in nullopt and not in a knot vector of that size.
    for (const Case& c : cases) EXPECT_EQ(decode_bspline_curve(tokens_of(c.text)), c.want) << c.text;
}

TEST(AcisSpline, CurveRecordsAndReferences) {
    const SatDocument doc = document_of(
        "intcurve-curve $-1 -1 $-1 forward { exactcur nubs 1 open 2 0 2 1 2 0 0 0 4 0 0 } I I #\n"
        "intcurve-curve $-1 -1 $-1 forward { ref 0 } I I #\n"
        "straight-curve $-1 -1 $-1 0 0 0 1 0 0 I I #\n");
    ASSERT_EQ(doc.records.size(), 3u);
    auto by_ref = SatIntCurve::from_record(doc.records[1]);
    ASSERT_TRUE(by_ref);
    // The second record has no data of its own: "ref 0" names the first subtype block of the
    // document, which lies in another record. That is why the lookup needs doc, and why the end
    // point (4, 0, 0) proves the right block was found.
    auto curve = by_ref->bspline_in(doc);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->control_points.back(), (HomogeneousPoint{4, 0, 0, 1}));
    EXPECT_FALSE(SatIntCurve::from_record(doc.records[2]));
    // A copy, so the renaming below leaves the document alone. The tokens stay the same, which
    // makes the name the one thing under test: "bs3-curve" counts after a dash but not as the tail
    // of a longer word.
    SatRecord named = doc.records[0];
    named.name = "ref-bs3-curve";
    EXPECT_TRUE(SatIntCurve::from_record(named));
    named.name = "xbs3-curve";
    EXPECT_FALSE(SatIntCurve::from_record(named));
}

TEST(AcisSpline, SurfaceData) {
    // Bilinear patch, two knots each way with multiplicity 2.
    const std::string grid = "0 0 0 1 0 0 0 1 0 1 1 0";
    // Two degrees, two closures, two "none" words and two knot counts come first, then the u
    // knots, the v knots and the points. The grid uses up 2 x 2 x 3 = 12 numbers, so the 7 is left
    // over as the trailing value.
    auto plain = decode_bspline_surface(tokens_of("nubs 1 1 open open none none 2 2 0 2 1 2 0 2 1 2 " + grid + " 7"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->u_knots, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(plain->u_count, 2u);
    EXPECT_EQ(plain->v_count, 2u);
    EXPECT_EQ(plain->control_points[3], (HomogeneousPoint{1, 1, 0, 1}));
    EXPECT_EQ(plain->closure_words[0], std::optional<std::string>("open"));
    EXPECT_EQ(plain->trailing_value, std::optional<double>(7));
    EXPECT_FALSE(plain->rational);

    // Rational data may carry a word before the closures.
    auto weighted = decode_bspline_surface(
        tokens_of("nurbs 1 1 both open open none none 2 2 0 2 1 2 0 2 1 2 0 0 0 1 2 0 0 2 0 2 0 1 2 2 0 2"));
    ASSERT_TRUE(weighted);
    EXPECT_TRUE(weighted->rational);
    EXPECT_EQ(weighted->control_points[1], (HomogeneousPoint{2, 0, 0, 2}));
    // Four points with four numbers each use up all 16, so nothing is left for a trailing value.
    EXPECT_FALSE(weighted->trailing_value);

    // Knots without their ends: the counts two larger fit the values.
    auto short_knots = decode_bspline_surface(tokens_of("nubs 1 1 open open none none 2 2 0 1 1 1 0 2 1 2 " + grid));
    ASSERT_TRUE(short_knots);
    // The u knots add up to 2 and would imply 2 - 1 - 1 = 0 points; two more give 2, which fits
    // the twelve values. The v knots are already complete.
    EXPECT_EQ(short_knots->u_knots, (std::vector<double>{0, 0, 1, 1}));

    // The first text stops after one of four points, the second before its second closure, and the
    // third has a negative degree.
    for (const char* bad : {"nubs 1 1 open open none none 2 2 0 2 1 2 0 2 1 2 0 0 0", "nubs 1 open",
                            "nubs -1 1 open open none none 2 2 0 2 1 2 0 2 1 2 0 0 0"})
        EXPECT_FALSE(decode_bspline_surface(tokens_of(bad))) << bad;
}

TEST(AcisSpline, Definitions) {
    // None of the definitions below contains a "ref", so an empty document is enough.
    const SatDocument none;
    const std::string grid = "0 0 0 1 0 0 0 1 0 1 1 0";
    auto approximation = decode_spline_definition(
        none, tokens_of("forward { exactsur nubs 1 1 open open none none 2 2 0 2 1 2 0 2 1 2 " + grid + " } I I I I"));
    ASSERT_TRUE(approximation);
    EXPECT_EQ(approximation->u_count, 2u);

    // An extrusion of a line from (0,0,0) to (2,0,0) along z from v 1 to 3.
    const std::string profile = "{ exactcur nubs 1 open 2 0 2 1 2 0 0 0 2 0 0 }";
    // The 0 0 1 is the direction of extrusion, and the last pair, F 1 F 3, gives the v range.
    const std::string tail = " I I 0 0 1 0 0 0 2 F 0 F 1 F 1 F 3";
    auto exact = decode_spline_definition(none, tokens_of("reversed { cyl_spl_sur " + profile + tail + " }"));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->v_knots, (std::vector<double>{1, 1, 3, 3}));
    // Each point is the profile point plus v times the direction, so (2,0,0) at v = 3 becomes
    // (2,0,3). The u index runs fastest: both profile points at v = 1 come before those at v = 3.
    EXPECT_EQ(exact->control_points,
              (std::vector<HomogeneousPoint>{{0, 0, 1, 1}, {2, 0, 1, 1}, {0, 0, 3, 1}, {2, 0, 3, 1}}));
    EXPECT_EQ(exact->closure_words[0], std::optional<std::string>("open"));

    // An empty v range, or an unreadable profile, falls back to the
    // approximation stored after the definition, when there is one.
    const std::string stored = " nubs 1 1 open open none none 2 2 0 2 1 2 0 2 1 2 " + grid;
    const std::string empty_range = " I I 0 0 1 0 0 0 2 F 0 F 1 F 3 F 3";
    // The first body has one profile point where the knots call for two; the second has a sound
    // profile but a v range from 3 to 3.
    for (const std::string& body : {"{ exactcur nubs 1 open 2 0 2 1 2 0 0 0 }" + tail, profile + empty_range}) {
        auto fallback = decode_spline_definition(none, tokens_of("reversed { cyl_spl_sur " + body + stored + " }"));
        ASSERT_TRUE(fallback) << body;
        // Knots from 0 to 1 can come only from the stored patch, as the extrusion would run from 1
        // to 3.
        EXPECT_EQ(fallback->v_knots, (std::vector<double>{0, 0, 1, 1})) << body;
        EXPECT_FALSE(decode_spline_definition(none, tokens_of("reversed { cyl_spl_sur " + body + " }"))) << body;
    }

    // A linear sum of the same line and a straight from A = (0,0,5) along
    // z, relative to O = (0,0,0), for v in [0, 1].
    auto sum = decode_spline_definition(
        none, tokens_of("{ sum_spl_sur intcurve { nubs 1 open 2 0 2 1 2 0 0 0 2 0 0 } I I straight 0 0 5 0 0 1 I I "
                        "0 0 0 2 F 0 F 1 F 0 F 1 }"));
    ASSERT_TRUE(sum);
    // The sum is curve point plus line point minus O. At v = 0 that is (2,0,0) + (0,0,5), and at v
    // = 1 the line has moved on to (0,0,6).
    EXPECT_EQ(sum->control_points[1], (HomogeneousPoint{2, 0, 5, 1}));
    EXPECT_EQ(sum->control_points[3], (HomogeneousPoint{2, 0, 6, 1}));
}

TEST(AcisSpline, FixedParametersAndSenses) {
    const SatDocument doc = document_of(
        "torus-surface $-1 -1 $-1 1 2 3 #\n"
        "sphere-surface $-1 -1 $-1 0 0 0 2 0 1 0 1 0 0 forward_v I I I I #\n"
        "edge $-1 -1 $-1 $-1 0 $-1 1 $-1 $-1 reversed @7 unknown #\n");
    ASSERT_EQ(doc.records.size(), 3u);
    const SatTorusSurface torus{doc.records[0]};
    EXPECT_EQ(torus.center(), (Vector3{1, 2, 3}));
    // The torus record ends after its centre, so normal and u direction must come from their
    // defaults.
    EXPECT_EQ(torus.normal(), (Vector3{0, 0, 1}));
    EXPECT_EQ(torus.u_direction(), (Vector3{1, 0, 0}));
    const SatSphereSurface sphere{doc.records[1]};
    // The two directions differ from each other and from the torus defaults, so swapped or missing
    // fields would show.
    EXPECT_EQ(sphere.u_direction(), (Vector3{0, 1, 0}));
    EXPECT_EQ(sphere.pole(), (Vector3{1, 0, 0}));
    EXPECT_EQ(SatEdge{doc.records[2]}.sense(), Sense::Reversed);
    // The cone accessor is laid over the torus record, whose three numbers do not reach the major
    // axis, so the default answers.
    EXPECT_EQ(SatConeSurface{doc.records[0]}.major_axis(), (Vector3{1, 0, 0}));
}

}  // namespace
}  // namespace plotwerk::acis
