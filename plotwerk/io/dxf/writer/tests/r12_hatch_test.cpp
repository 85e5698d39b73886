// Hatches and ellipses in R12 terms: solid trapezoids, clipped pattern
// pieces, the outline fallback, and bounds on hostile values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plotwerk/io/dxf/writer/r12_hatch.hpp"

namespace plotwerk::io::dxf::writer::r12 {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first corner is not repeated at the end; the closed flag supplies the fourth side, so a
// square's outline comes to four lines.
PolylineEdge square(double x0, double y0, double x1, double y1) {
    PolylineEdge e;
    e.closed = true;
    e.vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    return e;
}

// Puts each edge into a path of its own, so two squares become two separate loops, an outer
// boundary and a hole. Edges that together form one loop have to share a path, as in
// LoopsFromEdges.
Hatch with_paths(Hatch h, std::vector<BoundaryEdge> paths) {
    for (auto& edge : paths) {
        BoundaryPath p;
        p.edges.push_back(std::move(edge));
        h.boundary_paths.push_back(std::move(p));
    }
    return h;
}

Hatch patterned(std::vector<HatchPatternLine> lines, std::vector<BoundaryEdge> paths) {
    HatchPattern pattern;
    pattern.name = "USER";
    pattern.lines = std::move(lines);
    return with_paths(Hatch::with_pattern(pattern), std::move(paths));
}

// Pieces of other kinds are skipped, so comparing this list says nothing about lines or points
// among the pieces.
std::vector<std::array<Vector3, 4>> solids(const std::vector<EntityType>& pieces) {
    std::vector<std::array<Vector3, 4>> out;
    for (const EntityType& e : pieces)
        if (const Solid* s = e.get_if<Solid>()) out.push_back({s->first_corner, s->second_corner, s->third_corner, s->fourth_corner});
    return out;
}

std::size_t count_kind(const std::vector<EntityType>& pieces, std::string_view kind) {
    return static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [&](const EntityType& e) { return e.entity_type() == kind; }));
}

TEST(R12Hatch, SolidFillWithAHole) {
    Hatch h = with_paths(Hatch::solid(), {square(0, 0, 10, 10), square(3, 3, 7, 7)});
    h.elevation = 2;
    h.common.handle = Handle(0x42);
    const auto pieces = hatch_entities(h);
    using Q = std::array<Vector3, 4>;
    // The hole's sides at y = 3 and y = 7 cut the fill into three bands, and the middle one splits
    // into x 0..3 and 7..10, which makes four pieces. The third corner lies above the first, not
    // next to the second around the outline, which is the corner order of a SOLID. The elevation 2
    // becomes every z.
    EXPECT_EQ(solids(pieces), (std::vector<Q>{Q{{{0, 0, 2}, {10, 0, 2}, {0, 3, 2}, {10, 3, 2}}},
                                               Q{{{0, 3, 2}, {3, 3, 2}, {0, 7, 2}, {3, 7, 2}}},
                                               Q{{{7, 3, 2}, {10, 3, 2}, {7, 7, 2}, {10, 7, 2}}},
                                               Q{{{0, 7, 2}, {10, 7, 2}, {0, 10, 2}, {10, 10, 2}}}}));
    // The hatch's handle 0x42 must not pass to its pieces, since several entities would then share
    // it.
    for (const EntityType& e : pieces) EXPECT_EQ(e.handle(), Handle{});
    // A solid pattern name without pattern lines fills too; with a line it patterns.
    HatchPattern solid_name;
    solid_name.name = "Solid";
    EXPECT_EQ(solids(hatch_entities(with_paths(Hatch::with_pattern(solid_name), {square(0, 0, 1, 1)}))).size(), 1u);
}

TEST(R12Hatch, LoopsFromEdges) {
    // An open polyline whose fifth vertex repeats the first gives a loop of four points.
    PolylineEdge open;
    open.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
    // The offset (1, 0) runs along the line's own direction at angle 0, so neighbouring lines are
    // 0 apart and no family of lines can be laid.
    const auto outline_lines = hatch_entities(patterned({HatchPatternLine{0, {0, 0}, {1, 0}, {}}}, {open}));
    EXPECT_EQ(count_kind(outline_lines, "LINE"), 4u) << "a zero-spacing pattern falls back to the outline";

    // A clockwise arc from 0 to pi/2 runs from (1, 0) down to (0, -1).
    CircularArcEdge cw{{0, 0}, 1, 0, kPi / 2, false};
    // Leads from the arc's end back to its start, so that both edges of the path join into one
    // loop.
    LineEdge back{{0, -1}, {1, 0}};
    Hatch h = Hatch::solid();
    BoundaryPath path;
    path.edges = {cw, back};
    h.boundary_paths.push_back(path);
    h.solid_fill = false;
    h.pattern.name = "USER";
    const auto lines = hatch_entities(h);  // no pattern lines: the outline
    ASSERT_FALSE(lines.empty());
    const Line* first = lines.front().get_if<Line>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->start, (Vector3{1, 0, 0}));
    // The last piece is the straight edge back to (1, 0), so the arc's final chord is the one
    // before it.
    const Line* last_arc = lines[lines.size() - 2].get_if<Line>();
    ASSERT_NE(last_arc, nullptr);
    EXPECT_NEAR(last_arc->end.x, 0, 1e-12);
    EXPECT_NEAR(last_arc->end.y, -1, 1e-12);
    EXPECT_TRUE(hatch_entities(Hatch::solid()).empty());
}

TEST(R12Hatch, DashesDotsAndContinuousLines) {
    // One horizontal line through a 2 x 0.5 box: the span runs from t = 0 to t = 2.
    HatchPatternLine dashed{0, {0, 0.25}, {0, 10}, {0.5, -0.25, 0, -0.25}};
    const auto pieces = hatch_entities(patterned({dashed}, {square(0, 0, 2, 0.5)}));
    std::vector<std::pair<double, double>> spans;
    std::vector<double> dots;
    for (const EntityType& e : pieces) {
        if (const Line* l = e.get_if<Line>()) spans.emplace_back(l->start.x, l->end.x);
        if (const Point* p = e.get_if<Point>()) dots.push_back(p->location.x);
    }
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{0, 0.5}, {1, 1.5}}));
    EXPECT_EQ(dots, (std::vector<double>{0.75, 1.75}));

    // A period of 2e-13 would need about 1e13 repeats over the span, so dashes this short are
    // drawn as one unbroken line.
    HatchPatternLine continuous{0, {0, 0.25}, {0, 10}, {1e-13, -1e-13}};
    const auto lines = hatch_entities(patterned({continuous}, {square(0, 0, 2, 0.5)}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get_if<Line>()->end.x, 2);
}

TEST(R12Hatch, HostileValuesEndWithTheOutlineOrNothing) {
    struct Case {
        const char* name;
        Hatch hatch;
        std::size_t outline_lines;  // 0: nothing at all
    };
    auto arc_with = [](double start, double end) {
        Hatch h = Hatch::solid();
        BoundaryPath p;
        p.edges = {CircularArcEdge{{0, 0}, 1, start, end, true}, LineEdge{{1, 0}, {0, 1}}, LineEdge{{0, 1}, {-1, 0}}};
        h.boundary_paths.push_back(p);
        h.solid_fill = false;
        h.pattern.name = "USER";
        return h;
    };
    std::vector<Case> cases;
    // A spacing of 1e-6 over a height of 10 asks for about ten million lines.
    cases.push_back({"too many line positions", patterned({HatchPatternLine{0, {0, 0}, {0, 1e-6}, {}}}, {square(0, 0, 10, 10)}), 4});
    // About 10000 lines with 50000 dashes on each would give some 5e8 pieces.
    cases.push_back({"too many pieces", patterned({HatchPatternLine{0, {0, 0}, {0, 0.001}, {0.0001, -0.0001}}}, {square(0, 0, 10, 10)}), 4});
    // Gaps yield no pieces, so a limit on pieces alone would not end the roughly 1e15 steps across
    // this width.
    cases.push_back({"gaps only", patterned({HatchPatternLine{0, {0, 0}, {0, 1}, {-1e-9}}}, {square(0, 0, 1e6, 3)}), 4});
    // Many short spans of gaps: the dash steps are bounded over the whole hatch, not per span.
    PolylineEdge comb;
    comb.closed = true;
    for (int k = 0; k < 2000; ++k) {
        comb.vertices.push_back({double(2 * k), 0, 0});
        comb.vertices.push_back({double(2 * k), 1000, 0});
        comb.vertices.push_back({double(2 * k + 1), 1000, 0});
        comb.vertices.push_back({double(2 * k + 1), 0, 0});
    }
    // About 1000 lines cross 2000 teeth, and each tooth, 1 wide, takes 10000 steps of 1e-4: modest
    // per span, but 2e10 in total. The outline has 4 x 2000 lines.
    cases.push_back({"gaps only over many spans", patterned({HatchPatternLine{0, {0, 0.5}, {0, 1}, {-1e-4}}}, {comb}), 8000});
    // Near 1e300 adding 1e-6 leaves a double unchanged, so a loop waiting for the position to pass
    // the span's end would not finish.
    cases.push_back({"dash that does not advance", patterned({HatchPatternLine{0, {-1e300, 0.5}, {0, 1}, {1e-6, -1e-6}}}, {square(0, 0, 1, 1)}), 4});
    cases.push_back({"NaN offset", patterned({HatchPatternLine{kNaN, {0, 0}, {0, 1}, {1}}}, {square(0, 0, 1, 1)}), 4});
    // Without the arc, the two line edges leave three points, and closing them gives three lines.
    cases.push_back({"NaN angles skip the edge", arc_with(kNaN, 1), 3});
    cases.push_back({"huge angles end", arc_with(-1e300, 1e300), 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = hatch_entities(c.hatch);
        // For a case with 0 here the exact count is not compared, and just the upper bound below
        // applies.
        if (c.outline_lines) {
            EXPECT_EQ(pieces.size(), c.outline_lines);
            EXPECT_EQ(count_kind(pieces, "LINE"), c.outline_lines);
        }
        EXPECT_LE(pieces.size(), 200001u);
    }
    // A solid fill with too many bands falls back to the outline as well.
    PolylineEdge zigzag;
    zigzag.closed = true;
    // Each vertex has a height of its own, so the fill would need about 250000 bands. The outline
    // that replaces it has one line per vertex, 250002, and so exceeds the bound used for the
    // cases above.
    for (int k = 0; k < 250000; ++k) zigzag.vertices.push_back({double(k % 2), double(k), 0});
    zigzag.vertices.push_back({-1, 250000, 0});
    zigzag.vertices.push_back({-1, 0, 0});
    const auto filled = hatch_entities(with_paths(Hatch::solid(), {zigzag}));
    EXPECT_EQ(filled.size(), zigzag.vertices.size());
    EXPECT_EQ(count_kind(filled, "LINE"), filled.size());
}

TEST(R12Hatch, EllipsePointsAndOcs) {
    Ellipse e;
    e.start_parameter = 0;
    e.end_parameter = kPi / 2;
    // A full turn takes 96 segments, so a quarter takes 24 and has 25 points. The tiny arc below
    // would get less than one segment and is raised to 8.
    EXPECT_EQ(ellipse_points(e).size(), 25u);
    e.end_parameter = 0.01;
    EXPECT_EQ(ellipse_points(e).size(), 9u);
    // Equal start and end parameters mean a whole turn, not an empty arc; the first point comes
    // again as the 97th.
    e.end_parameter = 0;
    const auto full = ellipse_points(e);
    ASSERT_EQ(full.size(), 97u);
    EXPECT_NEAR((full.front() - full.back()).length(), 0, 1e-12);
    e.start_parameter = kNaN;
    EXPECT_TRUE(ellipse_points(e).empty());

    // For the normal (0, 0, -1) the arbitrary axis rule gives the x axis (-1, 0, 0) and the y axis
    // (0, 1, 0), so x and z change sign and y stays.
    const Vector3 p = ocs_to_wcs({0, 0, -1}, {1, 2, 3});
    EXPECT_NEAR(p.x, -1, 1e-15);
    EXPECT_NEAR(p.y, 2, 1e-15);
    EXPECT_NEAR(p.z, -3, 1e-15);
    // The normal is brought to unit length first; otherwise z would come out as 6.
    EXPECT_EQ(ocs_to_wcs({0, 0, 2}, {1, 2, 3}), (Vector3{1, 2, 3}));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer::r12
