// Plan profiles: the field format read back, the builders from lines and
// loops, arcs as polylines, and the sketch-mark rules.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "rvt/budget.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"

namespace {

namespace pp = rvt::research::element_record_plan_profiles;
using rvt::InstanceField;
using pp::PlanPoint;
using pp::Ring;

// Counter-clockwise from the lower left corner. Rings are compared point by point below, so the
// start corner and the direction both matter.
Ring square(double x0, double y0, double side) { return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}}; }

pp::Fields with(pp::Fields f, std::string name, InstanceField v) {
    // Appends without replacing, so a name already present occurs twice. The reader cases use this
    // to show which copy counts.
    f.emplace_back(std::move(name), std::move(v));
    return f;
}

TEST(PlanProfileFields, RoundTrip) {
    pp::PlanProfile p;
    p.outer = square(0, 0, 10);
    p.inner = {{{2, 2}, {2, 3}, {3, 3}, {3, 2}}};
    p.segments = {7, 8, 9};
    p.pieces = {pp::PlanPiece{square(20, 0, 2), {}}};
    p.void_openings = {pp::VoidOpening{0, 8, {{2, 2}, {3, 2}, {3, 3}, {2, 3}}}};
    // Outline 0 is the main one and 1 is pieces[0], so this names the square at (20, 0).
    p.first_piece = 1;
    const auto fields = p.fields();
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[2].second.text, "partition_element_record_sketch_lines");
    auto back = pp::plan_profile_from_fields(fields);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->segments, (std::vector<std::uint32_t>{0, 0, 0}));  // only the count is stored
    back->segments = p.segments;
    EXPECT_EQ(*back, p);
    // Outer ring, hole and piece count four points each; the points of the void opening are not
    // added.
    EXPECT_EQ(p.vertex_count(), 4u + 4u + 4u);

    pp::PlanProfile plain;
    plain.outer = square(0, 0, 1);
    EXPECT_EQ(plain.fields().size(), 5u);
    const auto read = pp::plan_profile_from_fields(plain.fields());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->first_piece);
    EXPECT_TRUE(read->void_openings.empty());
}

TEST(PlanProfileFields, ReaderRules) {
    pp::PlanProfile base;
    base.outer = square(0, 0, 1);
    const auto fields = base.fields();
    auto source = [](std::string t) { return InstanceField::text_value(std::move(t)); };
    auto int8 = [](std::int64_t v) { return InstanceField::integer(static_cast<std::uint64_t>(v), 8, true); };
    auto loop = [](const Ring& r) { return pp::loop_field(r); };
    // The base fields are valid, and a case appends one or two more. The later copy of a field
    // decides: an accepted source followed by x gives no profile, x followed by an accepted one
    // does. Sources are compared with their letter case, and an outline needs at least three
    // points of two values.
    const struct {
        const char* what;
        pp::Fields fields;
        bool profile;
    } cases[] = {
        {"an accepted other source", with(fields, "m_plan_profile_source", source("partition_room_solid_faces_approximate")), true},
        {"another letter case", with(fields, "m_plan_profile_source", source("Partition_landing_lines")), false},
        {"accepted then unknown", with(with(fields, "m_plan_profile_source", source("partition_landing_lines")), "m_plan_profile_source", source("x")), false},
        {"unknown then accepted", with(with(fields, "m_plan_profile_source", source("x")), "m_plan_profile_source", source("partition_landing_lines")), true},
        {"an outer of two points", with(fields, "m_plan_profile_outer", loop({{0, 0}, {1, 0}})), false},
        {"three-value points", with(fields, "m_plan_profile_outer",
                                    InstanceField::list_of({InstanceField::list_of({InstanceField::floating(0, 8), InstanceField::floating(0, 8), InstanceField::floating(0, 8)})})),
         false},
        {"an outer of three points", with(fields, "m_plan_profile_outer", loop({{0, 0}, {1, 0}, {0, 1}})), true},
    };
    for (const auto& c : cases) EXPECT_EQ(pp::plan_profile_from_fields(c.fields).has_value(), c.profile) << c.what;

    // Negative counts do not spoil the profile: the segment list stays empty and the first piece
    // unset.
    auto counts = with(with(fields, "m_plan_profile_segments", int8(-5)), "m_plan_profile_first_piece", int8(-1));
    auto p = pp::plan_profile_from_fields(counts);
    EXPECT_TRUE(p->segments.empty());
    EXPECT_FALSE(p->first_piece);
    // A stored count never becomes a list beyond any sketch.
    EXPECT_TRUE(pp::plan_profile_from_fields(with(fields, "m_plan_profile_segments", int8(std::int64_t{1} << 40)))->segments.empty());
    // About a million entries are still accepted, so the limit is not below 1 << 20, while the
    // case above puts it below 1 << 40.
    EXPECT_EQ(pp::plan_profile_from_fields(with(fields, "m_plan_profile_segments", int8(1 << 20)))->segments.size(), 1u << 20);

    auto voids = InstanceField::list_of({
        InstanceField::list_of({int8(0), int8(4294967296), loop(square(0, 0, 0.5))}),
        InstanceField::list_of({int8(0), int8(-1), loop(square(0, 0, 0.5))}),
        InstanceField::list_of({int8(0), int8(3), loop({{0, 0}, {1, 0}})}),
        InstanceField::list_of({int8(0), int8(5), loop(square(0, 0, 0.5))}),
        InstanceField::list_of({int8(2), int8(6), loop(square(0, 0, 0.5))}),  // names a piece the profile lacks
    });
    auto read = pp::plan_profile_from_fields(with(with(fields, "m_plan_profile_void_openings", voids), "m_plan_profile_first_piece", int8(1)));
    ASSERT_EQ(read->void_openings.size(), 1u);
    EXPECT_EQ(read->void_openings[0].first_line, 5u);
    EXPECT_FALSE(read->first_piece);  // no piece 1 either

    // An entry is an outline and a list of holes. A third member, or a number in place of the
    // list, drops the entry. Inside the last entry the number is skipped and the hole beside it is
    // kept.
    auto pieces = InstanceField::list_of({
        InstanceField::list_of({loop(square(0, 0, 1)), InstanceField::list_of({}), int8(0)}),
        InstanceField::list_of({loop(square(0, 0, 1)), int8(0)}),
        InstanceField::list_of({loop(square(5, 5, 1)), InstanceField::list_of({int8(1), loop(square(5.2, 5.2, 0.1))})}),
    });
    auto with_pieces = pp::plan_profile_from_fields(with(fields, "m_plan_profile_pieces", pieces));
    ASSERT_EQ(with_pieces->pieces.size(), 1u);
    EXPECT_EQ(with_pieces->pieces[0].inner.size(), 1u);
}

TEST(PlanProfileBuild, FromLines) {
    // A unit square in any order and direction.
    std::vector<pp::Line2> l = {{{1, 1}, {1, 0}}, {{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 1}, {0, 0}}};
    const auto p = pp::plan_profile_from_lines(l);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->outer.size(), 4u);
    EXPECT_GT(pp::signed_area(p->outer), 0);
    EXPECT_TRUE(p->inner.empty() && p->pieces.empty());

    auto moved = l;
    // Line ends join within a small tolerance: 5e-7 off still closes the square. The next shift
    // adds to this one, 2.5e-6 in total, and leaves the corner open.
    moved[0].first.x += 5e-7;
    EXPECT_TRUE(pp::plan_profile_from_lines(moved));
    moved[0].first.x += 2e-6;
    EXPECT_FALSE(pp::plan_profile_from_lines(moved));
    EXPECT_FALSE(pp::plan_profile_from_lines({l[0], l[1]}));
    auto zero = l;
    // One line of no length refuses the whole sketch, even though the other four close.
    zero.push_back({{5, 5}, {5, 5}});
    EXPECT_FALSE(pp::plan_profile_from_lines(zero));
    auto infinite = l;
    infinite[2].second.y = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(pp::plan_profile_from_lines(infinite));
    auto three = l;
    three.push_back({{0, 0}, {0.5, 0.5}});  // a third line at a corner
    EXPECT_FALSE(pp::plan_profile_from_lines(three));
}

TEST(PlanProfileBuild, FromLoops) {
    // (0.5, 0) lies on the straight run from (0, 0) to (1, 0) and is dropped, which leaves four
    // corners. Three points on one line enclose nothing and give no profile.
    const auto five = pp::profile_from_loops({{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}});
    ASSERT_TRUE(five);
    EXPECT_EQ(five->outer.size(), 4u);
    EXPECT_FALSE(pp::profile_from_loops({{{0, 0}, {1, 0}, {2, 0}}}));

    Ring big = square(0, 0, 10), middle = square(2, 2, 6), small = square(4, 4, 2);
    // Given clockwise, the ring comes back counter-clockwise. Reversing it again also restores (0,
    // 0) as its first point, which the exact comparison needs.
    std::reverse(big.begin(), big.end());
    // Nesting decides the role, not the order given: the outermost square is the outline, the next
    // one a clockwise hole, and the square inside that hole a piece of its own.
    const auto nested = pp::profile_from_loops({small, big, middle});
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->outer, square(0, 0, 10));
    ASSERT_EQ(nested->inner.size(), 1u);
    EXPECT_LT(pp::signed_area(nested->inner[0]), 0);
    ASSERT_EQ(nested->pieces.size(), 1u);
    EXPECT_EQ(nested->pieces[0].outer, small);

    EXPECT_FALSE(pp::profile_from_loops({square(0, 0, 2), square(1, 1, 2)}));  // overlapping
    // Area picks the main outline: 9 beats 4, though the larger square comes second.
    const auto apart = pp::profile_from_loops({square(0, 0, 2), square(5, 0, 3)});
    EXPECT_EQ(apart->outer, square(5, 0, 3));
    EXPECT_EQ(apart->pieces[0].outer, square(0, 0, 2));
    const auto equal = pp::profile_from_loops({square(0, 0, 2), square(5, 0, 2)});
    EXPECT_EQ(equal->outer, square(0, 0, 2));  // the first given stays the main outline
}

TEST(PlanProfileBuild, EdgesAndBudget) {
    pp::Vertices v;
    pp::Edges e;
    EXPECT_TRUE(pp::push_edge(v, e, {0, 0}, {1, 0}));
    // An edge is the same in either direction, and the degrees below show that both refusals left
    // the two vertices as they were.
    EXPECT_FALSE(pp::push_edge(v, e, {0, 0}, {1, 0}));
    EXPECT_FALSE(pp::push_edge(v, e, {1, 0}, {0, 0}));
    EXPECT_EQ(v.degrees, (std::vector<std::uint64_t>{1, 1}));
    EXPECT_TRUE(pp::push_edge(v, e, {1, 0}, {1, 1}));  // (1, 0) now holds two edges
    EXPECT_TRUE(pp::push_edge(v, e, {2, 2}, {5, 5}));
    // Refused at (1, 0); (2, 2) keeps its raised degree, so a later edge
    // there is refused although it holds one edge.
    EXPECT_FALSE(pp::push_edge(v, e, {2, 2}, {1, 0}));
    EXPECT_FALSE(pp::push_edge(v, e, {2, 2}, {6, 6}));
    EXPECT_EQ(e.size(), 3u);

    auto notes = rvt::budget::Notes::open();
    pp::Vertices spent;
    // With this much work already counted, interning a new point is refused. The notes must be
    // open before that happens, and the two refusals appear there as one stop.
    spent.work = 100'000'000;
    spent.points = {{0, 0}};
    spent.degrees = {0};
    EXPECT_FALSE(spent.intern(5, 5));
    EXPECT_FALSE(spent.intern(6, 6));
    const auto stops = std::move(notes).close();
    EXPECT_EQ(stops.at("sketch_loop_solve"), 1u);

    EXPECT_TRUE(pp::edges_meet(square(0, 0, 1), square(1, 0, 1)));  // a shared edge
    EXPECT_FALSE(pp::edges_meet(square(0, 0, 1), square(3, 3, 1)));
    EXPECT_TRUE(pp::edges_meet(square(0, 0, 1), square(3, 0, 1)));  // collinear edges count, even apart
    EXPECT_FALSE(pp::edges_meet({}, square(0, 0, 1)));
}

TEST(PlanProfileBuild, ArcPoints) {
    auto circle = [](double r, double span) {
        return rvt::research::partition_beam_axes::BoundedArc{0, span, {1, 0, 0}, {0, 1, 0}, r, {0, 0, 0}};
    };
    const double full = 2 * std::numbers::pi;
    // There is one point more than there are chords. Radius 1 takes 100 chords and 0.5 takes 71,
    // about 100 / sqrt(2), so the number follows the square root of the radius. At radius 100 that
    // would be 1000, but it is held at 512; the tiny circle still yields one chord.
    const struct {
        double radius, span;
        std::size_t points;
    } cases[] = {{1, full, 101}, {0.5, full, 72}, {100, full, 513}, {1e-4, full, 2}};
    for (const auto& c : cases) EXPECT_EQ(pp::arc_points(circle(c.radius, c.span))->size(), c.points) << c.radius;
    // A span must be above zero and no more than a full turn; even 1e-9 beyond it is refused.
    EXPECT_FALSE(pp::arc_points(circle(1, 0)));
    EXPECT_FALSE(pp::arc_points(circle(1, full + 1e-9)));
    const auto quarter = pp::arc_points(circle(2, std::numbers::pi / 2));
    EXPECT_NEAR(quarter->back()[1], 2, 1e-12);
}

TEST(PlanProfileMarks, VoidsAndFirstPieces) {
    pp::PlanProfile p;
    p.outer = square(0, 0, 10);
    Ring hole = square(2, 2, 2);
    std::reverse(hole.begin(), hole.end());  // clockwise: (2,4) (4,4) (4,2) (2,2)
    p.inner = {hole};
    pp::tag_voids(p, {}, nullptr);
    EXPECT_TRUE(p.void_openings.empty());

    // A mark carries a line id and a point on that line; (3, 2) is the middle of the hole's lower
    // side. Without line ends the marked line itself becomes the first line, and the void is
    // stored counter-clockwise although the hole runs clockwise.
    pp::tag_voids(p, {{31, {3, 2}, true}}, nullptr);
    ASSERT_EQ(p.void_openings.size(), 1u);
    EXPECT_EQ(p.void_openings[0].first_line, 31u);
    EXPECT_EQ(p.void_openings[0].piece, 0u);
    EXPECT_GT(pp::signed_area(p.void_openings[0].points), 0);

    // Four lines around the hole; the exact route follows the drawn direction.
    std::vector<pp::SketchMark> marks = {{40, {3, 4}, true}, {41, {4, 3}, true}, {42, {3, 2}, true}, {43, {2, 3}, true}};
    pp::LineEnds ends{{40, {{2, 4}, {4, 4}}}};
    pp::tag_voids(p, marks, &ends);
    EXPECT_EQ(p.void_openings[0].first_line, 40u);  // drawn along the hole's own (clockwise) direction
    ends[40] = {{4, 4}, {2, 4}};
    pp::tag_voids(p, marks, &ends);
    EXPECT_EQ(p.void_openings[0].first_line, 43u);  // drawn against it: the line before
    EXPECT_EQ(pp::void_first_lines(p, marks), (std::vector<std::uint32_t>{40}));

    const std::vector<Ring> rings = {square(0, 0, 10), square(20, 0, 2)};
    // The main outline carries no mark here, so nothing can be said about which piece was drawn
    // first.
    EXPECT_FALSE(pp::first_drawn_piece(rings, {{5, {21, 0}, true}}));
    // The lowest line id decides, not the order of the marks: 6 lies on ring 1. In the next case
    // the lowest lies on ring 0, and the result is empty rather than 0.
    EXPECT_EQ(pp::first_drawn_piece(rings, {{9, {5, 0}, true}, {6, {21, 0}, true}, {7, {22, 1}, true}}), 1u);
    EXPECT_FALSE(pp::first_drawn_piece(rings, {{6, {5, 0}, true}, {7, {21, 0}, true}}));
}

}  // namespace
