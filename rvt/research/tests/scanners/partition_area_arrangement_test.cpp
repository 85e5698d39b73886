// The arrangement of area boundary lines: rings, faces and outer rings,
// join extensions and jogs, refusals, corners, and the point-in-ring test.

#include <gtest/gtest.h>

#include "rvt/research/partition_area_boundaries.hpp"

namespace {

namespace pab = rvt::research::partition_area_boundaries;
using pab::Arrangement;
using pab::Point;
using pab::Segment;

// The sides run head to tail counter-clockwise from the origin, in the order bottom, right, top,
// left. Tests overwrite sides by that index, so s[1] is the right side and carries id first_id +
// 1.
std::vector<Segment> square(double size = 10, std::uint32_t first_id = 1) {
    return {{0, 0, size, 0, first_id},
            {size, 0, size, size, first_id + 1},
            {size, size, 0, size, first_id + 2},
            {0, size, 0, 0, first_id + 3}};
}

// Sorted so that no test depends on ring order. Areas are signed: the ring walked around the
// outside of a 10 by 10 square gives -100 and the face inside it 100.
std::vector<double> areas(const Arrangement& a) {
    std::vector<double> out;
    for (const auto& r : a.rings) out.push_back(r.area);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AreaArrangement, SquaresFacesAndOuterRings) {
    const auto a = Arrangement::build(square(), {});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->nodes.size(), 4u);
    EXPECT_EQ(a->degree, (std::vector<std::size_t>{2, 2, 2, 2}));
    EXPECT_EQ(areas(*a), (std::vector<double>{-100, 100}));
    ASSERT_EQ(a->faces.size(), 1u);
    EXPECT_EQ(a->outer_rings.size(), 1u);
    EXPECT_TRUE(a->multiple_outer.empty());
    const auto& face = a->rings[a->faces[0]];
    EXPECT_TRUE(face.simple);
    EXPECT_EQ(face.line_ids, (std::set<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(a->corners(face.nodes)->size(), 4u);

    auto split = square();
    // The divider meets the bottom and top in mid-side, so both are split there: 4 + 2 = 6 nodes,
    // and two faces of 5 x 10 = 50.
    split.push_back({5, 0, 5, 10, 9});
    const auto b = Arrangement::build(split, {});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->nodes.size(), 6u);
    EXPECT_EQ(areas(*b), (std::vector<double>{-100, 50, 50}));
    const auto& outer = b->rings[b->outer_rings.begin()->second];
    EXPECT_EQ(b->corners(outer.nodes)->size(), 6u);  // the middle nodes have degree 3

    // A spur is pruned; its foot then lies on a straight side.
    auto spur = square();
    spur.push_back({5, 10, 5, 12, 9});
    const auto c = Arrangement::build(spur, {});
    ASSERT_TRUE(c);
    EXPECT_EQ(areas(*c), (std::vector<double>{-100, 100}));
    EXPECT_EQ(c->corners(c->rings[c->faces[0]].nodes)->size(), 4u);
}

TEST(AreaArrangement, Refusals) {
    auto slanted = square();
    // A rise of 0.1 over 10 is neither horizontal nor vertical. The whole build is refused, not
    // just this one line.
    slanted[0] = {0, 0, 10, 0.1, 1};
    EXPECT_FALSE(Arrangement::build(slanted, {}));
    auto empty = square();
    empty[0] = {1, 1, 1, 1, 1};
    EXPECT_FALSE(Arrangement::build(empty, {}));
    EXPECT_FALSE(Arrangement::build(std::vector<Segment>(2049, {0, 0, 1, 0, 1}), {}));
    EXPECT_FALSE(Arrangement::build({}, {}));
    auto far = square();
    // Only an x changes, so the side stays horizontal and still has length.
    far[0].x1 = 2e7;
    EXPECT_FALSE(Arrangement::build(far, {}));
    // These two share the stretch from x = 4.5 to 5. The pair further down meets only at x = 5,
    // which becomes one shared node: 0, 5 and 8 make three.
    const std::vector<Segment> overlapping{{0, 0, 5, 0, 1}, {4.5, 0, 8, 0, 2}};
    EXPECT_FALSE(Arrangement::build(overlapping, {}));
    const std::vector<Segment> touching{{0, 0, 5, 0, 1}, {5, 0, 8, 0, 2}};
    const auto t = Arrangement::build(touching, {});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->nodes.size(), 3u);
}

TEST(AreaArrangement, JoinsCarryEndsOnAndBridgeJogs) {
    // The right side stops short of the top by `gap`; it names the top line
    // and the top line names it.
    auto closed_with_gap = [](double gap, const pab::Joins& joins) {
        auto s = square();
        s[1] = {10, 0, 10, 10 - gap, 2};
        const auto a = Arrangement::build(s, joins);
        // Unless the end is carried on to the top, the four sides form an open chain and bound no
        // face. A refused build also counts as not closed.
        return a && std::any_of(a->faces.begin(), a->faces.end(), [&](std::size_t i) { return a->rings[i].area > 99; });
    };
    const pab::Joins mutual{{2, {3}}, {3, {2}}};
    EXPECT_TRUE(closed_with_gap(0.5, mutual));
    // The reach ends somewhere between the 0.8 that is bridged below and this 1.5.
    EXPECT_FALSE(closed_with_gap(1.5, mutual));
    EXPECT_FALSE(closed_with_gap(0.5, {}));
    EXPECT_FALSE(closed_with_gap(0.5, pab::Joins{{2, {3}}, {3, {}}}));

    // Two candidates at 0.3 and 0.8 beyond the end: the farther wins.
    const std::vector<Segment> reach{{0, 0, 0, 10, 1}, {-1, 10.3, 1, 10.3, 2}, {-1, 10.8, 1, 10.8, 3}};
    const auto r = Arrangement::build(reach, pab::Joins{{1, {2, 3}}, {2, {1}}, {3, {1}}});
    ASSERT_TRUE(r);
    const bool reaches_far = std::any_of(r->nodes.begin(), r->nodes.end(), [](const Point& p) { return p.x == 0 && p.y == 10.8; });
    EXPECT_TRUE(reaches_far);

    // A jog: two parallel lines 0.5 apart whose free ends stop level.
    const std::vector<Segment> jog{{0, 0, 10, 0, 1},   {10, 0, 10, 5, 2}, {10.5, 5, 10.5, 10, 3},
                                   {10.5, 10, 0, 10, 4}, {0, 10, 0, 0, 5}};
    const auto j = Arrangement::build(jog, pab::Joins{{2, {3}}, {3, {2}}});
    ASSERT_TRUE(j);
    ASSERT_EQ(j->faces.size(), 1u);
    const auto& face = j->rings[j->faces[0]];
    // The bridging piece marks the ring as added but brings no id of its own, so the ids are still
    // those of the five drawn lines.
    EXPECT_TRUE(face.added);
    EXPECT_EQ(face.line_ids, (std::set<std::uint32_t>{1, 2, 3, 4, 5}));
}

TEST(AreaArrangement, PointsInRingsAndMutualNames) {
    pab::Ring unit;
    unit.points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    pab::measure_ring(unit);
    EXPECT_EQ(unit.area, 1);
    // The wanted codes are 1 for inside, 0 for outside and 2 for on the boundary.
    struct Case {
        double x, y;
        int want;
    };
    // The boundary has a width: 0.000005 and 0.00001 off a side still count as on it, 0.00003 does
    // not. A corner counts as boundary too.
    for (const auto& c : {Case{0.5, 0.5, 1}, Case{1.000005, 0.5, 2}, Case{1.00003, 0.5, 0}, Case{0.5, -0.00001, 2},
                          Case{0, 0, 2}, Case{2, 0.5, 0}})
        EXPECT_EQ(pab::inside_ring(unit, c.x, c.y), c.want) << c.x << "," << c.y;
    EXPECT_FALSE(pab::name_each_other({{1, {2}}, {2, {3}}}, 1, 2));
    EXPECT_TRUE(pab::name_each_other({{1, {2}}, {2, {1}}}, 2, 1));
    EXPECT_FALSE(pab::name_each_other({{1, {2}}}, 1, 2));
}

}  // namespace
