/*
 * Checks how the boundary of an Area is rebuilt from a plan's segments and curves, from single
 * edges up to whole records. The first tests hand a plan, its sides and curves to circuit_edges,
 * which joins the sides into a loop of line and arc edges. The next ones turn such edges into
 * vertices with arc marks and compare signed areas, positive for counterclockwise loops. The last
 * group builds plan, Area and curve records, serves them through a fake walk and compares the
 * region or the reason for refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "rvt/reader.hpp"
#include "rvt/research/native_area_regions.hpp"
#include "rvt/research/partition_area_bodies.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

using namespace native_graph_fixture;
namespace nar = rvt::research::native_area_regions;
using nar::ArcEdge;
using nar::ArcMark;
using nar::LineEdge;
using nar::Point;
using nar::RegionEdge;
using nar::SegmentKey;

constexpr double kPi = std::numbers::pi;

// ---- Plans built directly ------------------------------------------------------

nar::BoundaryCurve line_curve(Point from, Point to, std::vector<nar::SchemeSegment> scheme = {}) {
    // The direction is the full difference of the ends and the parameters run from 0 to 1, so a
    // parameter is a fraction of the line: 0.25 on a line from x = 0 to 4 is x = 1.
    return {nar::LineCarrier{from, {to.x - from.x, to.y - from.y}, 0, 1}, std::move(scheme), std::nullopt};
}

// A plan of line segments: each (element, from, to) becomes the segment of
// sub 0 over the whole of its curve; the end points are binned as the
// reader bins them.
struct Lines {
    // The three members belong together: each entry of sides names a segment of the plan, and the
    // segment's element names its curve. Tests break one of them to provoke a failure.
    nar::Plan plan;
    nar::Curves curves;
    std::vector<SegmentKey> sides;

    // Sides are walked in the order of the calls, so lines have to be added along the loop.
    // Segment and curve get the same ends, which keeps the segment on its curve.
    void add(std::int64_t element, Point from, Point to, std::vector<nar::SchemeSegment> scheme = {}) {
        plan.segments[{element, 0, 0}] = nar::Segment{from, to, 0, 1};
        curves[element] = line_curve(from, to, std::move(scheme));
        sides.push_back({element, 0, 0});
    }
    // Cells are 0.001 wide and found by floor: (4, 3.000004) falls into cell (4000, 3000), the
    // same as (4, 3).
    void bin(Point p) {
        plan.endpoints[{static_cast<std::int64_t>(std::floor(p.x / 0.001)), static_cast<std::int64_t>(std::floor(p.y / 0.001))}]
            .push_back(p);
    }
    // Every call starts with a fresh budget, so calls do not add up. Tests that look at the budget
    // call circuit_edges themselves.
    std::optional<nar::CircuitLoop> edges() {
        nar::EdgeBudget budget;
        return nar::circuit_edges(plan, sides, curves, budget);
    }
};

Lines rectangle(double w = 4, double h = 3) {
    Lines l;
    l.add(11, {0, 0}, {w, 0});
    l.add(12, {w, 0}, {w, h});
    l.add(13, {w, h}, {0, h});
    l.add(14, {0, h}, {0, 0});
    return l;
}

void expect_near(Point p, Point q, const std::string& what) {
    EXPECT_NEAR(p.x, q.x, 1e-9) << what;
    EXPECT_NEAR(p.y, q.y, 1e-9) << what;
}

TEST(AreaCircuitEdges, SpursAreRemoved) {
    // A key whose last index is the complement ~n means segment n walked backwards, so ~0 is the
    // reverse of segment 0 and not another segment.
    const SegmentKey a{1, 0, 0}, b{2, 0, 0}, c{3, 0, 0}, back_b{2, 0, ~0}, back_a{1, 0, ~0}, k{4, 0, 5}, back_k{4, 0, ~5};
    EXPECT_TRUE(nar::without_spurs(std::vector{k, back_k}).empty());
    EXPECT_EQ(nar::without_spurs(std::vector{a, b, back_b, c}), (std::vector{a, c}));
    // The loop is closed, so the first and last sides are neighbours too: back_a at the front
    // cancels a at the end.
    EXPECT_EQ(nar::without_spurs(std::vector{back_a, b, c, a}), (std::vector{b, c}));
    // ~4 reverses segment 4, not segment 5, so nothing cancels although element and sub agree.
    EXPECT_EQ(nar::without_spurs(std::vector{k, SegmentKey{4, 0, ~4}}), (std::vector{k, SegmentKey{4, 0, ~4}}));  // other segment
    EXPECT_EQ(nar::segment_of(back_k), k);
}

TEST(AreaCircuitEdges, ExactCornersGiveTheLinesThemselves) {
    auto l = rectangle();
    const auto loop = l.edges();
    ASSERT_TRUE(loop);
    ASSERT_EQ(loop->edges.size(), 4u);
    const Point corners[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(std::holds_alternative<LineEdge>(loop->edges[i]));
        expect_near(nar::start_point(loop->edges[i]), corners[i], "corner");
        // No end points were binned in this plan, so no corner can count as a branch.
        EXPECT_FALSE(loop->branch[i]);
    }
    EXPECT_DOUBLE_EQ(nar::edge_loop_area(loop->edges), 12.0);
}

TEST(AreaCircuitEdges, CornersAreTrimmedExtendedOrBridged) {
    struct Case {
        const char* what;
        Point bottom_end, right_start;
        std::size_t edges;
        Point corner;
    };
    // In both cases the carriers are y = 0 and x = 4, which meet at (4, 0). The corner is that
    // meeting point, wherever the two segments stop, and no edge is added.
    const Case cases[] = {
        {"overshooting lines are trimmed back", {4.2, 0}, {4, -0.1}, 4, {4, 0}},
        {"short lines are extended", {3.8, 0}, {4, 0.2}, 4, {4, 0}},
    };
    for (const auto& c : cases) {
        Lines l;
        l.add(11, {0, 0}, c.bottom_end);
        l.add(12, c.right_start, {4, 3});
        l.add(13, {4, 3}, {0, 3});
        l.add(14, {0, 3}, {0, 0});
        const auto loop = l.edges();
        ASSERT_TRUE(loop) << c.what;
        ASSERT_EQ(loop->edges.size(), c.edges) << c.what;
        expect_near(nar::end_point(loop->edges[0]), c.corner, c.what);
    }

    // Parallel carriers give no corner: a connector joins the two ends.
    Lines split;
    split.add(11, {0, 0}, {4, 0});
    split.add(12, {4, 0}, {4, 1});
    split.add(15, {4, 1.5}, {4, 3});
    split.add(13, {4, 3}, {0, 3});
    split.add(14, {0, 3}, {0, 0});
    const auto loop = split.edges();
    ASSERT_TRUE(loop);
    ASSERT_EQ(loop->edges.size(), 6u);
    const auto& bridge = std::get<LineEdge>(loop->edges[2]);
    expect_near(bridge.start, {4, 1}, "bridge start");
    expect_near(bridge.end, {4, 1.5}, "bridge end");
    EXPECT_FALSE(loop->branch[2]);
}

TEST(AreaCircuitEdges, SchemeOffsetsShiftPiecesToTheRight) {
    Lines l;
    // The scheme entry covers the parameters 0.25 to 0.75 with offset 0.1. On a line four long
    // that is x from 1 to 3, and the right of a line running towards +x is below it, at y = -0.1.
    l.add(11, {0, 0}, {4, 0}, {{0.25, 0.75, 0.1}});
    const auto loop = l.edges();
    ASSERT_TRUE(loop);
    // Three pieces with two connectors, then the line back to the start.
    ASSERT_EQ(loop->edges.size(), 6u);
    const Point expected[][2] = {{{0, 0}, {1, 0}}, {{1, 0}, {1, -0.1}}, {{1, -0.1}, {3, -0.1}}, {{3, -0.1}, {3, 0}}, {{3, 0}, {4, 0}}};
    for (std::size_t i = 0; i < 5; ++i) {
        expect_near(nar::start_point(loop->edges[i]), expected[i][0], "start");
        expect_near(nar::end_point(loop->edges[i]), expected[i][1], "end");
    }
}

TEST(AreaCircuitEdges, FailuresAndLimits) {
    {
        auto l = rectangle();
        // The curve still starts at (0, 0), so the stored end lies 2e-6 away from the point its
        // parameter gives, which is already too far.
        l.plan.segments[{11, 0, 0}].start = {0, 2e-6};  // off its curve
        EXPECT_FALSE(l.edges());
    }
    {
        auto l = rectangle();
        // The segment exists under major index 1 and its curve is present, so the refusal comes
        // from the index itself. The flag too_large stays false, which tells this failure from a
        // limit.
        l.plan.segments[{12, 1, 0}] = l.plan.segments[{12, 0, 0}];
        l.sides[1].major = 1;
        nar::EdgeBudget budget;
        EXPECT_FALSE(nar::circuit_edges(l.plan, l.sides, l.curves, budget));
        EXPECT_FALSE(budget.too_large);
    }
    {
        auto l = rectangle();
        // The plan still names element 13, but a side without its curve cannot give an edge.
        l.curves.erase(13);
        EXPECT_FALSE(l.edges());
    }
    {
        auto l = rectangle();
        // One side more than the 10,000 edges allowed; the caller learns of it through too_large.
        const std::vector<SegmentKey> many(10'001, SegmentKey{11, 0, 0});
        nar::EdgeBudget budget;
        EXPECT_FALSE(nar::circuit_edges(l.plan, many, l.curves, budget));
        EXPECT_TRUE(budget.too_large);
    }
    {
        // The edges of an Area are counted across its circuits.
        auto l = rectangle();
        // The rectangle adds four edges: 9,996 + 4 reaches exactly 10,000 and passes, while 9,997
        // + 4 goes one over.
        nar::EdgeBudget budget{9'996, 0, false};
        EXPECT_TRUE(nar::circuit_edges(l.plan, l.sides, l.curves, budget));
        EXPECT_EQ(budget.edges, 10'000u);
        budget.edges = 9'997;
        EXPECT_FALSE(nar::circuit_edges(l.plan, l.sides, l.curves, budget));
        EXPECT_TRUE(budget.too_large);
    }
}

TEST(AreaCircuitEdges, ArcSideRunningBackwards) {
    nar::Plan plan;
    // The segment's parameters 0 and 1 stand for the whole range of the carrier: here 1 is the
    // angle pi / 2 at (0, 1), not one radian.
    plan.segments[{7, 0, 0}] = nar::Segment{{1, 0}, {0, 1}, 0, 1};
    nar::Curves curves;
    curves[7] = nar::BoundaryCurve{nar::ArcCarrier{{0, 0}, 1, {1, 0}, {0, 1}, 0, kPi / 2}, {}, std::nullopt};
    nar::EdgeBudget budget;
    // Walked backwards, the quarter circle starts at its stored end (0, 1) and its sweep turns
    // negative, while the radius stays positive.
    const auto loop = nar::circuit_edges(plan, std::vector{SegmentKey{7, 0, ~0}}, curves, budget);
    ASSERT_TRUE(loop);
    const auto& arc = std::get<ArcEdge>(loop->edges[0]);
    EXPECT_NEAR(arc.sweep, -kPi / 2, 1e-12);
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    expect_near(nar::start_point(loop->edges[0]), {0, 1}, "arc start");
    expect_near(nar::end_point(loop->edges[0]), {1, 0}, "arc end");
}

TEST(AreaCircuitEdges, BranchVerticesAreMarked) {
    auto l = rectangle();
    // Each corner is the end of one side and the start of the next, so after this loop its cell
    // holds two points. A third one makes it a branch.
    for (const auto& [key, s] : l.plan.segments) {
        l.bin(s.start);
        l.bin(s.end);
    }
    l.bin({4, 3 + 4e-6});  // a third segment ends at the corner (4, 3)
    const auto loop = l.edges();
    ASSERT_TRUE(loop);
    // The mark at index k belongs to the start of edge k: edge 2 starts at (4, 3).
    EXPECT_EQ(loop->branch, (std::vector<bool>{false, false, true, false}));
}

// ---- Written loops ----------------------------------------------------------------

std::vector<RegionEdge> polygon(std::initializer_list<Point> points) {
    // The last point is joined to the first, so two points give a line there and back, a loop
    // without area.
    std::vector<Point> p(points);
    std::vector<RegionEdge> out;
    for (std::size_t i = 0; i < p.size(); ++i) out.emplace_back(LineEdge{p[i], p[(i + 1) % p.size()]});
    return out;
}

TEST(AreaWrittenLoops, VerticesAndMarks) {
    struct Case {
        const char* what;
        std::vector<RegionEdge> edges;
        // One flag for the start of each edge, true for a branch. The list may be shorter than the
        // edges, and the missing entries count as false.
        std::vector<bool> flags;
        std::size_t vertices;
        double area;
    };
    const Case cases[] = {
        {"square", polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), {}, 4, 4},
        {"clockwise square", polygon({{0, 0}, {0, 2}, {2, 2}, {2, 0}}), {}, 4, -4},
        {"collinear pieces", polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}}), {}, 4, 3},
        {"a branch vertex stays", polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}}), {false, false, true}, 5, 3},
        {"turning back keeps the vertex", polygon({{0, 0}, {2, 0}, {1, 0}, {1, 1}}), {}, 4, 0.5},
    };
    // The collinear case drops (1, 0) and (2, 0) from six points and leaves four. With the flag at
    // index 2 the point (2, 0) stays, which makes five. A point where the path turns back on its
    // own line is kept as well, since dropping it would change the course of the loop.
    for (const auto& c : cases) {
        const auto loop = nar::written_loop(c.edges, c.flags);
        ASSERT_TRUE(loop) << c.what;
        EXPECT_EQ(loop->vertices.size(), c.vertices) << c.what;
        // One mark for each vertex left after merging, all of them straight.
        EXPECT_EQ(loop->arcs, std::vector<ArcMark>(c.vertices)) << c.what;
        EXPECT_NEAR(*nar::written_area(loop->vertices, loop->arcs), c.area, 1e-12) << c.what;
    }
}

TEST(AreaWrittenLoops, Arcs) {
    // Radius 2, start angle 0.3, a full turn, centre (1, 1). Start and end coincide, so a single
    // arc would have no chord; the loop is written as two arcs with a vertex between them.
    const std::vector<RegionEdge> circle{ArcEdge{2, 0.3, 2 * kPi, {1, 1}}};
    const auto full = nar::written_loop(circle, {});
    ASSERT_TRUE(full);
    ASSERT_EQ(full->vertices.size(), 2u);
    EXPECT_TRUE(full->arcs[0].bulge && full->arcs[1].bulge);
    EXPECT_NEAR(*nar::written_area(full->vertices, full->arcs), 4 * kPi, 1e-9);
    EXPECT_NEAR(nar::edge_loop_area(circle), 4 * kPi, 1e-9);

    // A flat arc is written straight.
    const ArcEdge flat{1, 0, 0.01, {0, 0}};
    // With radius 1 and a sweep of 0.01 the arc rises only 1 - cos(0.005), about 0.0000125, above
    // its chord. The vertices stay, but the mark has no bulge.
    const std::vector<RegionEdge> sliver{flat, LineEdge{nar::end_point(flat), {0, 0}}, LineEdge{{0, 0}, {1, 0}}};
    const auto written = nar::written_loop(sliver, {});
    ASSERT_TRUE(written);
    EXPECT_EQ(written->vertices.size(), 3u);
    EXPECT_FALSE(written->arcs[0].bulge);

    // A clockwise half circle over a triangle.
    const std::vector<RegionEdge> cap{ArcEdge{1, kPi, -kPi, {0, 0}}, LineEdge{{1, 0}, {0, -1}}, LineEdge{{0, -1}, {-1, 0}}};
    // The arc runs from (-1, 0) over (0, 1) to (1, 0), and the two lines return through (0, -1).
    // Half a disc, pi / 2, and a triangle of area 1 lie inside; the walk is clockwise, so the area
    // is negative.
    const auto d = nar::written_loop(cap, {});
    ASSERT_TRUE(d);
    ASSERT_EQ(d->vertices.size(), 3u);
    EXPECT_TRUE(d->arcs[0].bulge);
    EXPECT_NEAR(*nar::written_area(d->vertices, d->arcs), -(kPi / 2 + 1), 1e-12);
    EXPECT_NEAR(nar::edge_loop_area(cap), -(kPi / 2 + 1), 1e-12);
}

TEST(AreaWrittenLoops, Refusals) {
    struct Case {
        const char* what;
        std::vector<RegionEdge> edges;
        std::string_view reason;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"more than a full turn", {ArcEdge{1, 0, 2 * kPi + 2e-9, {0, 0}}}, "area_arc_not_finite"},
        {"an arc that is not finite", {ArcEdge{nan, 0, 1, {0, 0}}, LineEdge{{0, 0}, {1, 0}}}, "area_arc_not_finite"},
        {"a point that is not finite", polygon({{0, 0}, {nan, 0}, {1, 1}}), "area_arc_not_finite"},
        {"two lines", polygon({{0, 0}, {1, 0}}), "area_circuit_area_differs"},
        {"collinear to two vertices", polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), "area_circuit_area_differs"},
    };
    // An arc may exceed a full turn only by less than 2e-9. A loop of straight edges needs more
    // than two vertices: four collinear points merge down to two and are refused for their area,
    // not for their shape.
    for (const auto& c : cases) {
        const auto loop = nar::written_loop(c.edges, {});
        ASSERT_FALSE(loop) << c.what;
        EXPECT_EQ(loop.error(), c.reason) << c.what;
    }
}

TEST(AreaWrittenLoops, AreasReversalPolylinesAndInside) {
    // No vertices is a valid loop of area zero, not a failure.
    EXPECT_EQ(nar::written_area({}, {}), 0.0);
    const std::vector<Point> chord{{0, 0}, {2, 0}, {1, 1}};
    // A mark gives a point the arc passes through. The point (1, 0) lies on the line from (0, 0)
    // to (2, 0), so no circle fits and the area is empty.
    EXPECT_FALSE(nar::written_area(chord, std::vector<ArcMark>{{true, {1, 0}}}));  // mid on the chord
    EXPECT_NEAR(*nar::written_area(chord, std::vector<ArcMark>{{false, {}}}), 1, 1e-12);  // marks may be short

    // The mark at index k belongs to the edge that leaves vertex k: m0 to (0, 0)-(2, 0), m1 to (2,
    // 0)-(1, 1), m2 to (1, 1)-(0, 0).
    const ArcMark m0{true, {1, -1}}, m1{false, {}}, m2{true, {0, 2}};
    const nar::WrittenLoop triangle{{{0, 0}, {2, 0}, {1, 1}}, {m0, m1, m2}};
    const auto reversed = nar::reversed_loop(triangle);
    EXPECT_EQ(reversed.vertices, (std::vector<Point>{{1, 1}, {2, 0}, {0, 0}}));
    // Turned round, the loop begins with the edge (1, 1)-(2, 0), so m1 comes first and m2 stays
    // last. Reversing the list of marks alone would give m2, m1, m0 and bend the wrong edges.
    EXPECT_EQ(reversed.arcs, (std::vector<ArcMark>{m1, m0, m2}));
    EXPECT_NEAR(*nar::written_area(reversed.vertices, reversed.arcs), -*nar::written_area(triangle.vertices, triangle.arcs), 1e-12);

    const std::vector<RegionEdge> quarter{ArcEdge{1, 0, kPi / 2, {0, 0}}};
    const auto line = nar::edges_polyline(quarter);
    ASSERT_EQ(line.size(), 45u);
    expect_near(line[0], {1, 0}, "arc start");
    // A sweep that is not a number still gives one point, so the number of points never depends on
    // converting it.
    EXPECT_EQ(nar::edges_polyline(std::vector<RegionEdge>{ArcEdge{1, 0, std::nan(""), {0, 0}}}).size(), 1u);

    const std::vector<Point> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_TRUE(nar::inside(square, {0.5, 0.5}));
    EXPECT_FALSE(nar::inside(square, {1.5, 0.5}));
    // Fewer points than a polygon needs contain nothing, not even the one point itself.
    EXPECT_FALSE(nar::inside(std::vector<Point>{{0.5, 0.5}}, {0.5, 0.5}));
    EXPECT_FALSE(nar::inside({}, {0, 0}));
}

// ---- Area regions from records ----------------------------------------------------

Fv segment_key(std::int64_t element, std::int64_t sub) {
    // The record form of a SegmentKey; the major index is 0 for every key built here.
    return obj({{"m_item", obj({{"m_linkInstOrHostId", id(element)}})}, {"m_majorIndex", i(0)}, {"m_subIndex", i(sub)}});
}
Fv circuit_ref(std::int64_t c) { return obj({{"m_id", i(c)}}); }

struct Side {
    std::int64_t line;
    Point from, to;
};

struct Topology {
    std::vector<Fv> segments, circuits, components, rooms;
    std::vector<GraphObject> curve_records_objects;

    // A circuit along line curves, each side running forwards on its own segment.
    void circuit(std::int64_t c, const std::vector<Side>& sides, double area) {
        // Each side adds its segment to the plan and the same key to the circuit, so the two
        // always agree. The area is stored as given, unchecked, which lets a test store a wrong
        // one.
        std::vector<Fv> keys;
        for (const auto& s : sides) {
            segments.push_back(obj({{"m_key", segment_key(s.line, 0)},
                                    {"m_info", obj({{"m_points", list({nums({s.from.x, s.from.y}), nums({s.to.x, s.to.y})})},
                                                    {"m_param0", num(0)},
                                                    {"m_param1", num(1)}})}}));
            keys.push_back(segment_key(s.line, 0));
        }
        circuits.push_back(obj({{"m_id", circuit_ref(c)}, {"m_sides", list(std::move(keys))}, {"m_area", num(area)}}));
    }
    // Only the link between the circuits is added. The hole's own circuit has to be added
    // separately, and leaving it out is one of the cases tested.
    void hole(std::int64_t enclosing, std::int64_t outer) {
        components.push_back(obj({{"m_enclosingCircuit", circuit_ref(enclosing)}, {"m_outerCircuit", circuit_ref(outer)}}));
    }
    GraphObject object() const {
        // The namespace is spelled out because this member function has the same name and hides
        // the fixture's function.
        return native_graph_fixture::object("PlanTopology", {{"m_segments", list(segments)},
                                                             {"m_circuits", list(circuits)},
                                                             {"m_components", list(components)},
                                                             {"m_rooms", list(rooms)}});
    }
};

std::vector<Side> box(std::int64_t first_line, Point lo, Point hi, bool counterclockwise = true) {
    const Point a = lo, b{hi.x, lo.y}, c = hi, d{lo.x, hi.y};
    if (counterclockwise) return {{first_line, a, b}, {first_line + 1, b, c}, {first_line + 2, c, d}, {first_line + 3, d, a}};
    return {{first_line, a, d}, {first_line + 1, d, c}, {first_line + 2, c, b}, {first_line + 3, b, a}};
}

Record line_record(const Side& s, bool area_scheme = true) {
    // Direction and parameters are chosen so that 0 and 1 fall on the two ends, matching the
    // parameters Topology::circuit stores. Without the area scheme flag the line is refused as a
    // side.
    return record(static_cast<std::uint64_t>(s.line), "CurveElem",
                  {object("CurveElem", {{"m_isAreaMeasurementScheme", Fv::boolean(area_scheme)}}),
                   object("GLine", {{"m_origin", nums({s.from.x, s.from.y, 0})},
                                    {"m_dirVec", nums({s.to.x - s.from.x, s.to.y - s.from.y, 0})},
                                    {"m_endParams", nums({0, 1})}})});
}

Record area_record(std::uint64_t area, std::int64_t circuit, Point point) {
    return record(area, "Area",
                  {object("RoomElem", {{"m_cachedCircuitId", circuit_ref(circuit)}, {"m_point", nums({point.x, point.y, 0})}})});
}

constexpr std::uint64_t kArea = 500;

// One Area of circuit 1 in a plan record 400, its lines, and its hole
// circuit 2 when given.
struct Scene {
    Topology topology;
    std::vector<Side> outer = box(11, {0, 0}, {4, 3});
    std::vector<Side> inner;
    // Inside the rectangle but outside the hole from (1, 1) to (2, 2), so the same point serves
    // with and without a hole.
    Point point{3, 2.5};
    double area = 12;

    FakeWalk fake() const {
        Topology t = topology;
        t.rooms.push_back(id(kArea));
        t.circuit(1, outer, area);
        FakeWalk w;
        w.records.push_back(area_record(kArea, 1, point));
        for (const auto& s : outer) w.records.push_back(line_record(s));
        if (!inner.empty()) {
            // The stored area is 1 whichever way the hole runs.
            t.circuit(2, inner, 1);
            t.hole(1, 2);
            for (const auto& s : inner) w.records.push_back(line_record(s));
        }
        // The plan goes in last, because its topology is complete only after the hole, and it goes
        // to the front to keep index 0.
        w.records.insert(w.records.begin(), record(400, "LevelRoomPlan", {t.object()}));
        return w;
    }
};

nar::AreaOutcome outcome_of(FakeWalk& fake, std::uint64_t area = kArea) {
    auto file = small_file();
    auto regions = nar::area_regions(file, {area}, fake.walk());
    // An Area that could not be read has no entry at all, which is different from an entry holding
    // a reason.
    if (!regions.contains(area)) return std::string_view("absent");
    return regions.at(area);
}

std::string_view reason_of(const nar::AreaOutcome& o) {
    const auto* r = std::get_if<std::string_view>(&o);
    // Success is mapped to "region", so that a table can compare one string for every outcome.
    return r ? *r : "region";
}

TEST(AreaRegions, ARectangleBoundedByFourLines) {
    Scene scene;
    auto fake = scene.fake();
    const auto o = outcome_of(fake);
    ASSERT_TRUE(std::holds_alternative<nar::AreaRegion>(o)) << reason_of(o);
    const auto& r = std::get<nar::AreaRegion>(o);
    EXPECT_EQ(r.outer, (std::vector<Point>{{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
    EXPECT_EQ(r.outer_arcs, std::vector<ArcMark>(4));
    EXPECT_TRUE(r.inner.empty());
    EXPECT_EQ(r.curve_ids, (std::set<std::uint32_t>{11, 12, 13, 14}));
    EXPECT_TRUE(r.records.empty());  // notes off
    // Two walks: the first asks for the Area, the second for the curves its circuit names. The
    // plan's id 400 is never asked for, since it is not known beforehand.
    EXPECT_EQ(fake.asked, (std::vector<std::set<std::uint64_t>>{{kArea}, {11, 12, 13, 14}}));
}

TEST(AreaRegions, Refusals) {
    struct Case {
        const char* what;
        Scene scene;
        // Applied to the finished records, for faults that Scene cannot express, such as a missing
        // plan.
        std::function<void(FakeWalk&)> change;
        std::string_view reason;
    };
    auto scene = [](auto edit) {
        Scene s;
        edit(s);
        return s;
    };
    const auto nothing = [](FakeWalk&) {};
    // The stored area may differ from the computed one by 1e-5 but not by 2e-5. A room listed in
    // two plans is refused just like one in none, even when both plans are equal.
    const Case cases[] = {
        {"point outside", scene([](Scene& s) { s.point = {5, 1}; }), nothing, "area_point_outside_circuit"},
        {"stored area off", scene([](Scene& s) { s.area = 12 + 2e-5; }), nothing, "area_circuit_area_differs"},
        {"stored area within the tolerance", scene([](Scene& s) { s.area = 12 + 1e-5; }), nothing, "region"},
        {"stored area not a number", scene([](Scene& s) { s.area = std::nan(""); }), nothing, "area_circuit_area_differs"},
        {"stored area infinite", scene([](Scene& s) { s.area = INFINITY; }), nothing, "area_circuit_area_differs"},
        {"clockwise outer circuit",
         scene([](Scene& s) {
             s.outer = box(11, {0, 0}, {4, 3}, false);
             // The stored -12 is what a clockwise walk of the box gives, so the two agree and the
             // refusal is for the direction: an outer circuit has to have a positive area.
             s.area = -12;
         }),
         nothing, "area_circuit_area_differs"},
        {"a line of another kind", Scene{}, [](FakeWalk& w) { w.records[3] = line_record(Side{12, {4, 0}, {4, 3}}, false); },
         "area_circuit_side_not_read"},
        {"the circuit is not in the plan", Scene{},
         [](FakeWalk& w) { w.records[1] = area_record(kArea, 9, {3, 2.5}); }, "area_circuit_not_found"},
        {"in no plan", Scene{}, [](FakeWalk& w) { w.records.erase(w.records.begin()); }, "area_not_in_one_plan_topology"},
        {"in two plans (one topology read twice)", Scene{}, [](FakeWalk& w) { w.records.push_back(w.records[0]); },
         "area_not_in_one_plan_topology"},
        {"no usable area object", Scene{}, [](FakeWalk& w) { w.records[1] = record(kArea, "Area", {object("RoomElem", {})}); },
         "absent"},
    };
    for (const auto& c : cases) {
        auto fake = c.scene.fake();
        c.change(fake);
        EXPECT_EQ(reason_of(outcome_of(fake)), c.reason) << c.what;
    }
}

TEST(AreaRegions, Holes) {
    struct Case {
        const char* what;
        bool hole_counterclockwise;
        Point point;
        std::string_view reason;
    };
    for (const auto& c : {Case{"stored counterclockwise: reversed", true, {3, 2.5}, "region"},
                          Case{"stored clockwise: used as it is", false, {3, 2.5}, "region"},
                          Case{"the point in the hole", true, {1.5, 1.5}, "area_point_outside_circuit"}}) {
        Scene s;
        s.inner = box(21, {1, 1}, {2, 2}, c.hole_counterclockwise);
        s.point = c.point;
        auto fake = s.fake();
        const auto o = outcome_of(fake);
        ASSERT_EQ(reason_of(o), c.reason) << c.what;
        if (c.reason != "region") continue;
        const auto& r = std::get<nar::AreaRegion>(o);
        ASSERT_EQ(r.inner.size(), 1u) << c.what;
        // A hole comes out clockwise in both cases, so its area is -1 however it was stored.
        EXPECT_NEAR(*nar::written_area(r.inner[0], r.inner_arcs[0]), -1, 1e-12) << c.what;
        // Four lines of the outline and four of the hole.
        EXPECT_EQ(r.curve_ids.size(), 8u) << c.what;
    }

    // A hole listed among the components but missing from the circuits.
    Scene s;
    // The component names circuit 7, which was never added. The whole Area is refused instead of
    // being returned without its hole.
    s.topology.hole(1, 7);
    auto fake = s.fake();
    EXPECT_EQ(reason_of(outcome_of(fake)), "area_circuit_not_found");
}

TEST(AreaRegions, IllFormedTopologiesGiveNoPlan) {
    Scene s;
    const auto good = s.fake().records[0].graph->objects[0].value;
    EXPECT_TRUE(nar::plan_of(good, std::nullopt));
    // Rebuilds the topology with one member left out and the others unchanged.
    auto without = [&](std::string_view member) {
        std::vector<std::pair<std::string_view, Fv>> kept;
        const auto& o = *good.as_obj();
        for (std::size_t k = 0; k < o.values.size(); ++k)
            if ((*o.names)[k] != member) kept.emplace_back((*o.names)[k], o.values[k]);
        return Fv::object(std::move(kept));
    };
    EXPECT_FALSE(nar::plan_of(without("m_components"), std::nullopt));
    // The second room is a bare number instead of an id object. One bad entry costs the whole
    // plan; the next check has the same empty lists and a good room, and passes.
    EXPECT_FALSE(nar::plan_of(Fv::object({{"m_segments", list({})}, {"m_circuits", list({})}, {"m_components", list({})},
                                          {"m_rooms", list({id(1), i(2)})}}),
                              std::nullopt));
    EXPECT_TRUE(nar::plan_of(Fv::object({{"m_segments", list({})}, {"m_circuits", list({})}, {"m_components", list({})},
                                         {"m_rooms", list({id(1)})}}),
                             std::nullopt));
}

TEST(AreaRegions, BoundaryCurveShapes) {
    const auto curve = object("CurveElem", {{"m_isAreaMeasurementScheme", Fv::boolean(true)}});
    const auto arc = object("GArc", {{"m_center", nums({0, 0, 0})},
                                     {"m_radius", num(2)},
                                     {"m_xVec", nums({1, 0, 0})},
                                     {"m_yVec", nums({0, 1, 0})},
                                     {"m_endParams", nums({0, 1})}});
    // Origin and direction have only two coordinates here, and the line is still read.
    const auto line = object("GLine", {{"m_origin", nums({0, 0})}, {"m_dirVec", nums({1, 0})}, {"m_endParams", nums({0, 1})}});
    auto scheme = [](std::size_t n) {
        std::vector<Fv> entries(n, obj({{"m_startParam", num(0)}, {"m_endParam", num(1)}, {"m_offset", num(0.5)}}));
        return object("AreaMeasureCurveData", {{"m_schemeSegments", list(std::move(entries))}});
    };
    auto read = [](std::vector<GraphObject> objects) { return nar::boundary_curve(record(30, "CurveElem", std::move(objects)), std::nullopt); };
    // Exactly one arc decides the shape, even with a line beside it; two arcs are ambiguous.
    // Without an arc there has to be exactly one line.
    EXPECT_FALSE(read({curve, arc, arc}));
    const auto mixed = read({curve, arc, line});
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(std::holds_alternative<nar::ArcCarrier>(mixed->geometry));
    EXPECT_FALSE(read({curve, line, line}));
    EXPECT_FALSE(read({curve}));
    // The flag for the area scheme is missing, so the curve is refused although its line is good.
    EXPECT_FALSE(read({object("CurveElem", {}), line}));
    // 1,000 scheme entries are the most a curve may have; one more refuses the curve instead of
    // cutting the list short.
    EXPECT_EQ(read({curve, line, scheme(1000)})->scheme_segments.size(), 1000u);
    EXPECT_FALSE(read({curve, line, scheme(1001)}));
}

TEST(AreaRegions, WalksAndRecords) {
    // No ids: no walk. A failing walk: nothing.
    Scene s;
    auto fake = s.fake();
    auto file = small_file();
    EXPECT_TRUE(nar::area_regions(file, {}, fake.walk()).empty());
    EXPECT_EQ(fake.walks, 0);
    fake.fail = true;
    // A failed walk leaves the result empty; no reason is recorded for the Area.
    EXPECT_TRUE(nar::area_regions(file, {kArea}, fake.walk()).empty());

    // With the notes on every record's position travels with the region.
    fake.fail = false;
    // Gives every record a position of its own: 1000 for the group plus 10 for each place in the
    // list, so the plan is at 1000 and the Area at 1010.
    for (std::size_t k = 0; k < fake.records.size(); ++k) {
        fake.records[k].source.stream = "Partitions/3";
        fake.records[k].source.group.inflated_base = 1000;
        fake.records[k].source.group_record_offset = 10 * k;
    }
    // Switches the notes on; this has to come before area_regions, which otherwise leaves the
    // records empty.
    file.value_sources().emplace();
    const auto regions = nar::area_regions(file, {kArea}, fake.walk());
    const auto& r = std::get<nar::AreaRegion>(regions.at(kArea));
    // The order is Area, plan, then curves, not the order in the stream, and the last number of
    // each entry is the record's id.
    EXPECT_EQ(r.records, (std::vector<rvt::SourcePart>{{"Partitions/3", 1010, 500},
                                                         {"Partitions/3", 1000, 400},
                                                         {"Partitions/3", 1020, 11},
                                                         {"Partitions/3", 1030, 12},
                                                         {"Partitions/3", 1040, 13},
                                                         {"Partitions/3", 1050, 14}}));
    const auto body = nar::body_region(r);
    EXPECT_EQ(body.line_ids, r.curve_ids);
    // One entry per vertex, empty where the edge is straight.
    EXPECT_EQ(body.outline_arcs, std::vector<std::optional<Point>>(4));
}

}  // namespace
