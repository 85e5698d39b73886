// The hatch part of hatch context-data objects, from collected groups.

#include <numbers>

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/hatch_context_reader.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;

// Pushes the groups in the order given. Codes repeat, so that order decides which value goes to
// which line, loop or edge.
HatchScaleContext read(const std::vector<std::pair<int, std::string>>& pairs) {
    ClassDxfFields f;
    for (const auto& [code, value] : pairs) f.push("AcDbHatchObjectContextData", code, value);
    return class_dxf_hatch_scale_context(f);
}

TEST(HatchContextReader, PatternLinesAndTheValuesAfterThem) {
    // With no pattern lines (78) and no loops (90), the real and the point that follow must still
    // be read.
    const HatchScaleContext empty = read({{78, "0"}, {90, "0"}, {40, "2.5"}, {10, "1"}, {20, "2"}, {30, "3"}});
    EXPECT_TRUE(empty.pattern_lines.empty());
    EXPECT_TRUE(empty.loops.empty());
    EXPECT_EQ(empty.first_real, 2.5);
    EXPECT_EQ(empty.first_point, (Vector3{1, 2, 3}));

    // The first line lacks its base y and offset x, which read as 0. It announces three dashes but
    // brings two, so the third is padded with 0. The second line's angle "x" is no number and also
    // gives 0.
    const HatchScaleContext h =
        read({{78, "2"}, {53, "90"}, {43, "1"}, {46, "4"}, {79, "3"}, {49, "1.5"}, {49, "2"}, {53, "x"}});
    ASSERT_EQ(h.pattern_lines.size(), 2u);
    EXPECT_EQ(h.pattern_lines[0].angle, std::numbers::pi / 2);
    EXPECT_EQ(h.pattern_lines[0].base_point, (Vector2{1, 0}));
    EXPECT_EQ(h.pattern_lines[0].offset, (Vector2{0, 4}));
    EXPECT_EQ(h.pattern_lines[0].dash_lengths, (std::vector<double>{1.5, 2.0, 0.0}));
    EXPECT_EQ(h.pattern_lines[1].angle, 0.0);
}

TEST(HatchContextReader, LoopsAndTheirEdges) {
    // A loop without a path, a polyline loop without vertices and without
    // bulges, then edges: a skipped kind 5, an arc, a spline without fit
    // points and a line.
    const HatchScaleContext h = read({{40, "9"}, {10, "0"}, {20, "0"}, {90, "4"},
                                      {90, "1"}, {290, "1"},
                                      {90, "2"}, {290, "0"}, {72, "0"}, {73, "1"}, {93, "0"},
                                      {90, "4"}, {290, "0"}, {72, "5"}, {72, "2"}, {72, "4"}, {72, "1"},
                                      {93, "4"},
                                      {90, "0"}, {290, "0"},
                                      {10, "5"}, {20, "6"}, {40, "2"}, {50, "0"}, {51, "180"}, {73, "1"},
                                      {94, "3"}, {73, "0"}, {74, "0"}, {95, "2"}, {96, "1"}, {40, "0"}, {40, "1"},
                                      {10, "7"}, {20, "8"}, {97, "0"}, {42, "9"}, {12, "1"},
                                      {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
    // The edges' values stand behind the fourth loop's flags, yet belong to the third loop: its
    // arc takes the second value of group 10, after the one used for the first point.
    ASSERT_EQ(h.loops.size(), 4u);
    EXPECT_FALSE(h.loops[0].path.has_value());
    EXPECT_EQ(h.loops[0].flags, 1);
    ASSERT_TRUE(h.loops[1].path.has_value());
    ASSERT_EQ(h.loops[1].path->edges.size(), 1u);
    const auto& poly = std::get<PolylineEdge>(h.loops[1].path->edges[0]);
    EXPECT_TRUE(poly.vertices.empty());
    EXPECT_TRUE(poly.closed);
    const auto& edges = h.loops[2].path->edges;
    // Four edges are announced. Kind 5 produces none and the reader goes on with the next, leaving
    // arc, spline and line.
    ASSERT_EQ(edges.size(), 3u);
    const auto& arc = std::get<CircularArcEdge>(edges[0]);
    EXPECT_EQ(arc.center, (Vector2{5, 6}));
    EXPECT_EQ(arc.radius, 2);
    EXPECT_EQ(arc.end_angle, std::numbers::pi);
    EXPECT_TRUE(arc.counter_clockwise);
    const auto& spline = std::get<SplineEdge>(edges[1]);
    EXPECT_EQ(spline.knots, (std::vector<double>{0, 1}));
    ASSERT_EQ(spline.control_points.size(), 1u);
    // The spline is not rational (73 is 0), so the 9 in group 42 is not taken and the weight stays
    // 1. Likewise, without fit points, group 12 does not become a start tangent.
    EXPECT_EQ(spline.control_points[0].weight, 1.0);
    EXPECT_TRUE(spline.fit_points.empty());
    EXPECT_EQ(spline.start_tangent, (Vector2{}));
    const auto& line = std::get<LineEdge>(edges[2]);
    EXPECT_EQ(line.end, (Vector2{1, 1}));
    // No edge count is left for this loop, which reads as zero edges, but the path itself exists.
    EXPECT_TRUE(h.loops[3].path->edges.empty());
}

TEST(HatchContextReader, HostileCountsAreCappedAndBudgeted) {
    // The largest counts, nested, with almost no values behind them.
    std::vector<std::pair<int, std::string>> pairs{{78, "2000000000"}, {79, "2000000000"}, {90, "2000000000"}};
    for (int i = 0; i < 20; ++i) pairs.push_back({93, "100000"});
    const HatchScaleContext h = read(pairs);
    ASSERT_EQ(h.pattern_lines.size(), 10000u);
    EXPECT_EQ(h.pattern_lines[0].dash_lengths.size(), 10000u);
    EXPECT_LT(h.loops.size(), 100000u);
    // Adds up the entries made from the counts. Each must be covered by a group in the file or by
    // the padding budget, so nested counts cannot multiply freely. The 23 groups here add little
    // to that budget.
    std::size_t made = h.pattern_lines.size() + h.pattern_lines[0].dash_lengths.size() + h.loops.size();
    for (const auto& l : h.loops)
        if (l.path) made += l.path->edges.size();
    EXPECT_LE(made, pairs.size() + ClassDxfFields::kPaddingBudget + 1);
}

}  // namespace
