/*
 * Tests the triangulator by the geometry of its result rather than by fixed lists of triangles.
 * expect_tiling looks up the returned indices in the outer ring followed by the holes, then checks
 * orientation, containment and total area. Simple polygons, holes, touching holes and generated
 * star shapes all go through it. Self-crossing input has no such area to compare, so there only
 * the index range and whole triples are checked. Generated shapes come from fixed seeds, so a
 * failing round fails again on the next run.
 */
#include "support/triangulate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using support::triangulate::Point;
using support::triangulate::triangulate;
using support::triangulate::triangulate_rings;
using Ring = std::vector<Point>;

// Twice the signed area of triangle abc, positive when the corners run counter-clockwise: (0,0),
// (1,0), (0,1) gives 1.
double cross(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Even-odd rule: a ray from p towards larger x flips the answer at each edge it crosses. Comparing
// y with a strict sign on both ends counts a shared corner once and skips horizontal edges, so the
// division is never by zero.
bool inside(const Ring& ring, Point p) {
    bool in = false;
    // j trails i and starts at the last corner, which brings in the closing edge.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Works on its own copy, so the caller's ring keeps its winding.
Ring reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

// Corners run counter-clockwise from angle 0, with no closing point repeated at the end.
Ring regular(int n, double radius, double cx = 0, double cy = 0) {
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        r.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return r;
}

// Checks that the triangles tile the outer ring minus its holes: valid
// indices, every triangle counter-clockwise, inside the region, and the
// areas add up to the region's area.
void expect_tiling(const Ring& outer, const std::vector<Ring>& holes, const std::vector<std::uint32_t>& tris,
                   std::size_t expected_triangles = 0) {
    // Indices count through the outer ring first and then each hole in order; this list must be
    // built the same way for them to mean anything.
    std::vector<Point> all = outer;
    for (const auto& h : holes) all.insert(all.end(), h.begin(), h.end());
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next case.
    ASSERT_EQ(tris.size() % 3, 0u);
    ASSERT_FALSE(tris.empty());
    // Zero stands for a count that is not asserted.
    if (expected_triangles) {
        EXPECT_EQ(tris.size() / 3, expected_triangles);
    }
    double area = 0;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        ASSERT_LT(tris[t], all.size());
        ASSERT_LT(tris[t + 1], all.size());
        ASSERT_LT(tris[t + 2], all.size());
        const Point a = all[tris[t]], b = all[tris[t + 1]], c = all[tris[t + 2]];
        const double cr = cross(a, b, c);
        EXPECT_GT(cr, 0) << "triangle " << t / 3;
        area += cr / 2;
        // The centroid lies strictly within its triangle, so it stays off the ring edges that the
        // triangle's sides may share, where the inside test could answer either way.
        const Point centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
        EXPECT_TRUE(inside(outer, centre)) << "triangle " << t / 3;
        for (const auto& h : holes) EXPECT_FALSE(inside(h, centre)) << "triangle " << t / 3;
    }
    // Absolute values, because rings and holes are passed in both windings.
    double want = std::abs(support::triangulate::signed_area(outer));
    for (const auto& h : holes) want -= std::abs(support::triangulate::signed_area(h));
    // Overlapping triangles make the sum too large and missing ones too small. The tolerance grows
    // with the area but does not drop below 1e-9.
    EXPECT_NEAR(area, want, 1e-9 * std::max(1.0, want));
}

TEST(Triangulate, ConvexAndConcaveInEitherWinding) {
    struct Case {
        const char* name;
        Ring ring;
        // A simple ring of n corners gives n - 2 triangles, so the L with six corners gives 4.
        std::size_t triangles;
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 1},
        {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 2},
        {"100-gon", regular(100, 5), 98},
        {"L", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 4},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 10},
        {"star", {{0, 3}, {0.7, 1}, {3, 1}, {1.2, -0.4}, {1.9, -2.6}, {0, -1.2}, {-1.9, -2.6}, {-1.2, -0.4},
                  {-3, 1}, {-0.7, 1}}, 8},
        {"spiral-ish", {{0, 0}, {6, 0}, {6, 6}, {1, 6}, {1, 2}, {4, 2}, {4, 4}, {3, 4}, {3, 3}, {2, 3}, {2, 5},
                        {5, 5}, {5, 1}, {0, 1}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_tiling(c.ring, {}, triangulate(c.ring, {}), c.triangles);
        // The indices refer to the reversed ring, and the triangles must be counter-clockwise here
        // as well.
        expect_tiling(reversed(c.ring), {}, triangulate(reversed(c.ring), {}), c.triangles);
    }
}

TEST(Triangulate, HolesAreBridgedIntoTheOuterRing) {
    const Ring outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Ring hole{{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    // Together the two loops cover all four combinations of winding for the ring and its hole.
    for (const Ring& h : {hole, reversed(hole)}) {
        for (const Ring& o : {outer, reversed(outer)}) {
            // n + 2h - 2 triangles: 8 points, one hole.
            expect_tiling(o, {h}, triangulate_rings(o, std::vector<Ring>{h}), 8);
        }
    }
    // The flat form with a hole start gives the same triangles.
    std::vector<Point> flat = outer;
    flat.insert(flat.end(), hole.begin(), hole.end());
    // Index 4 is where the hole begins, and so also where the outer ring ends.
    const std::size_t starts[] = {4};
    EXPECT_EQ(triangulate(flat, starts), triangulate_rings(outer, std::vector<Ring>{hole}));

    // Several holes in a concave outer ring.
    const Ring u{{0, 0}, {10, 0}, {10, 6}, {7, 6}, {7, 2}, {3, 2}, {3, 6}, {0, 6}};
    const std::vector<Ring> holes{regular(12, 0.8, 1.5, 3.5), regular(6, 0.5, 8.5, 4), {{4, 0.5}, {6, 0.5}, {5, 1.5}}};
    // Each bridge repeats its two end corners, so a hole adds its own corners plus two: 29 corners
    // and three holes give 29 + 6 - 2 = 33.
    expect_tiling(u, holes, triangulate_rings(u, holes), 8 + 12 + 6 + 3 + 2 * 3 - 2);

    // Holes in a row, each bridged to the one before; the bridges run along
    // the holes' lower edges, so collinear corners drop out of the count.
    const Ring big{{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    const std::vector<Ring> row{{{2, 4}, {2, 6}, {4, 6}, {4, 4}}, {{6, 4}, {6, 6}, {8, 6}, {8, 4}},
                                {{10, 4}, {10, 6}, {12, 6}, {12, 4}}};
    expect_tiling(big, row, triangulate_rings(big, row));
}

TEST(Triangulate, HolesTouchingTheOuterRingOrEachOther) {
    const Ring square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    struct Case {
        const char* name;
        std::vector<Ring> holes;
    };
    // The areas still follow by subtraction: the hole on the outer corner covers 1.5 of 16 and
    // leaves 14.5, and the two rectangles with a common edge leave 12. No triangle count is
    // asserted for these.
    const Case cases[] = {
        {"hole corner on an outer edge", {{{2, 0}, {3, 2}, {1, 2}}}},
        {"hole corner on an outer corner", {{{0, 0}, {2, 1}, {1, 2}}}},
        {"holes sharing a corner", {{{1, 1}, {2, 2}, {1, 3}}, {{2, 2}, {3, 1}, {3, 3}}}},
        {"hole edge along another's", {{{1, 1}, {2, 1}, {2, 3}, {1, 3}}, {{2, 1}, {3, 1}, {3, 3}, {2, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_tiling(square, c.holes, triangulate_rings(square, c.holes));
    }
}

TEST(Triangulate, StarShapedPolygonsWithHoles) {
    // Star-shaped rings around the origin are simple whatever their radii.
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the upper 53 bits, which a double holds exactly, so the result lies in [0, 1) and
        // never reaches 1.
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    int with_hole = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Gives 3 to 302 corners.
        const int n = 3 + static_cast<int>(next() * 300);  // small and large enough to be indexed
        Ring ring;
        for (int i = 0; i < n; ++i) {
            // The random shift stays below half a step, so the angles keep rising and the ring
            // runs counter-clockwise around the origin without crossing itself.
            const double a = 2 * std::numbers::pi * (i + 0.5 * next()) / n;
            const double r = 4 + 6 * next();
            ring.push_back({r * std::cos(a), r * std::sin(a)});
        }
        // A hole around the origin, when every edge passes it at a distance.
        double clearance = 10;
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            // Distance from the origin to the edge j-i.
            const double dx = ring[i].x - ring[j].x, dy = ring[i].y - ring[j].y;
            // Projects the origin onto the edge and clamps to its ends. For an edge from (2,-1) to
            // (2,3), t is 4 / 16 = 0.25 and the nearest point is (2,0), at distance 2.
            const double t = std::clamp(-(ring[j].x * dx + ring[j].y * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            clearance = std::min(clearance, std::hypot(ring[j].x + t * dx, ring[j].y + t * dy));
        }
        std::vector<Ring> holes;
        // Corners at clearance - 0.1 keep the hole off every edge. Only odd rounds get one, with 3
        // to 9 corners, while the even rounds test the reversed ring.
        if (round % 2 && clearance > 0.5) holes.push_back(regular(3 + round % 7, clearance - 0.1));
        with_hole += !holes.empty();
        if (round % 2 == 0) ring = reversed(ring);
        // Ten corners around a hole of three must give 10 + 5 - 2 = 13 triangles.
        expect_tiling(ring, holes, triangulate_rings(ring, holes), n + (holes.empty() ? 0 : holes[0].size() + 2) - 2);
    }
    // Makes sure the loop really exercised holes; 100 rounds at most can have one.
    EXPECT_GT(with_hole, 50);
}

TEST(Triangulate, DegenerateInputGivesNoTriangles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::vector<std::size_t> starts;
    };
    // The bad starts each break one rule: 0 leaves no outer ring, 3 equals the point count and
    // leaves an empty hole, 4 then 3 runs backwards, and 2 leaves an outer ring of two points.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one point", {{1, 1}}, {}},
        {"two points", {{0, 0}, {1, 1}}, {}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
        {"there and back", {{0, 0}, {2, 0}, {4, 0}, {2, 0}}, {}},
        {"one place", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {}},
        {"nan", {{0, 0}, {1, 0}, {nan, 1}}, {}},
        {"inf", {{0, 0}, {inf, 0}, {0, 1}}, {}},
        {"hole start 0", {{0, 0}, {1, 0}, {0, 1}}, {0}},
        {"hole start past the end", {{0, 0}, {1, 0}, {0, 1}}, {3}},
        {"hole starts out of order", {{0, 0}, {4, 0}, {0, 4}, {1, 1}, {2, 1}, {1, 2}}, {4, 3}},
        {"outer too short before the hole", {{0, 0}, {1, 0}, {1, 1}, {2, 2}, {0, 1}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(triangulate(c.points, c.starts).empty());
    }
    // A hole does not stand in for a missing outer ring.
    EXPECT_TRUE(triangulate_rings({}, std::vector<Ring>{{{0, 0}, {1, 0}, {0, 1}}}).empty());
}

TEST(Triangulate, RepeatedAndCollinearPointsAreDropped) {
    // Repeated corners, a point in the middle of an edge and a closing point
    // equal to the first: the square still comes out whole.
    const Ring ring{{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}, {0, 0}};
    auto tris = triangulate(ring, {});
    // Eight points go in but only four distinct corners matter, hence two triangles; the indices
    // still refer to the full list.
    expect_tiling(ring, {}, tris, 2);
    // A degenerate hole (zero area) is ignored; a hole of one repeated point too.
    const Ring square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    auto with_flat_hole = triangulate_rings(square, std::vector<Ring>{{{1, 1}, {2, 2}, {3, 3}}, {{2, 1}, {2, 1}}});
    // Passing no holes here also requires every index to be below 4, so no triangle may use a
    // point of the ignored holes.
    expect_tiling(square, {}, with_flat_hole, 2);
    // A zero-width spike is cut off.
    const Ring spike{{0, 0}, {2, 0}, {2, 1}, {5, 1}, {2, 1}, {2, 2}, {0, 2}};
    // Without the spike, (2,1) lies in the middle of a straight edge and drops out too, leaving
    // the square of side 2.
    expect_tiling(spike, {}, triangulate(spike, {}), 2);
}

TEST(Triangulate, SelfCrossingRingsEndWithoutFault) {
    const std::vector<Ring> rings{
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}},                          // bow tie
        {{0, 0}, {4, 0}, {4, 4}, {1, -1}, {0, 4}},                // edge through the base
        {{0, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {3, 2}, {0, 3}}, // zig-zag over itself
    };
    for (const Ring& r : rings) {
        auto tris = triangulate(r, {});
        ASSERT_EQ(tris.size() % 3, 0u);
        for (auto i : tris) EXPECT_LT(i, r.size());
    }
    // Random point clouds: any result must at least index the input.
    std::uint64_t state = 99;
    for (int round = 0; round < 100; ++round) {
        Ring r;
        for (int i = 0; i < 3 + round % 40; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // Whole coordinates from 0 to 15 make repeated points and collinear runs likely.
            r.push_back({static_cast<double>((state >> 33) % 16), static_cast<double>((state >> 45) % 16)});
        }
        const std::size_t starts[] = {r.size() / 2};
        // From eight points on, the second half is declared a hole, so both parts have at least
        // four points.
        auto tris = triangulate(r, r.size() >= 8 ? std::span<const std::size_t>(starts) : std::span<const std::size_t>());
        ASSERT_EQ(tris.size() % 3, 0u);
        for (auto i : tris) ASSERT_LT(i, r.size());
    }
}

TEST(Triangulate, DeterministicAndBoundedByTheWorkCap) {
    Ring ring;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * std::numbers::pi * i / 2000;
        const double r = i % 2 ? 10 : 9;  // a zig-zag rim: many reflex corners
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    auto full = triangulate(ring, {});
    expect_tiling(ring, {}, full, 1998);
    // Compares the index lists themselves, so the order of the triangles must repeat as well.
    EXPECT_EQ(triangulate(ring, {}), full);

    support::triangulate::Options tight;
    tight.max_work = 10000;
    auto partial = triangulate(ring, {}, tight);
    // Hitting the cap ends the work early; what is returned must still consist of whole triangles.
    EXPECT_LT(partial.size(), full.size());
    EXPECT_EQ(partial.size() % 3, 0u);

    // Callers that need the whole polygon get nothing over the cap, and the
    // same triangles below it.
    tight.whole_or_nothing = true;
    // The cap of 10000 is still set in this object; the flag turns the partial result into an
    // empty one.
    EXPECT_TRUE(triangulate(ring, {}, tight).empty());
    support::triangulate::Options whole;
    whole.whole_or_nothing = true;
    EXPECT_EQ(triangulate(ring, {}, whole), full);
}

TEST(Triangulate, SignedArea) {
    const Ring square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // Counter-clockwise is positive. Exact comparison is fine because these small whole numbers
    // have no rounding.
    EXPECT_EQ(support::triangulate::signed_area(square), 4.0);
    EXPECT_EQ(support::triangulate::signed_area(reversed(square)), -4.0);
    EXPECT_EQ(support::triangulate::signed_area({}), 0.0);
}

}  // namespace
