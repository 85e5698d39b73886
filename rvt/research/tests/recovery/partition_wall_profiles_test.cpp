#include <gtest/gtest.h>

#include <algorithm>

#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/wall_profiles.hpp"

namespace {

namespace wp = rvt::research::partition_schema_mvp::wall_profiles;
namespace mvp = rvt::research::partition_schema_mvp;
using P = wp::Point2;

// A loop in the plane y = 0 along x; edge i has the id 100 + i.
wp::ProfileLoop loop_of(std::vector<P> points) {
    wp::ProfileLoop l;
    l.points = std::move(points);
    for (std::size_t i = 0; i < l.points.size(); ++i) l.edges.push_back(100 + static_cast<std::uint32_t>(i));
    l.base = {0, 0};
    l.direction = {1, 0};
    return l;
}

std::vector<P> plane(const std::vector<wp::Point3>& polygon) {
    std::vector<P> out;
    for (const auto& p : polygon) out.emplace_back(p[0], p[2]);
    return out;
}

TEST(WallProfiles, OpeningsAndPockets) {
    struct Case {
        std::vector<P> loop;
        std::vector<std::pair<std::vector<P>, std::uint32_t>> openings, pockets;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 2}, {8, 3}, {0, 3}}, {{{{10, 3}, {8, 3}, {10, 2}}, 102}}, {}},
        {{{0, 0}, {10, 0}, {10, 2}, {0, 3}}, {{{{10, 3}, {0, 3}, {10, 2}}, 102}}, {}},
        {{{0, 0}, {10, 0}, {10, 3}, {6, 3}, {6, 2}, {4, 2}, {4, 3}, {0, 3}},
         {{{{4, 3}, {4, 2}, {6, 2}, {6, 3}}, 105}},
         {{{{4, 3}, {4, 2}, {6, 2}, {6, 3}}, 103}}},
        {{{0, 0}, {10, 0}, {10, 1}, {4, 1}, {4, 3}, {0, 3}},
         {{{{10, 3}, {4, 3}, {4, 1}, {10, 1}}, 103}},
         {{{{10, 3}, {4, 3}, {4, 1}, {10, 1}}, 102}}},
        {{{0, 0}, {10, 0}, {10, 3}, {0, 3}}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto loop = loop_of(c.loop);
        const auto openings = wp::elevation_profile_cuts(loop);
        ASSERT_EQ(openings.size(), c.openings.size()) << c.loop.size();
        for (std::size_t k = 0; k < openings.size(); ++k) {
            EXPECT_EQ(plane(openings[k].polygon), c.openings[k].first);
            EXPECT_EQ(openings[k].tag, c.openings[k].second);
        }
        const auto pockets = wp::profile_pockets(loop);
        ASSERT_EQ(pockets.size(), c.pockets.size()) << c.loop.size();
        for (std::size_t k = 0; k < pockets.size(); ++k) {
            EXPECT_EQ(plane(pockets[k].polygon), c.pockets[k].first);
            EXPECT_EQ(pockets[k].tag, c.pockets[k].second);
        }
    }
    // Points on a hull edge that are not corners are on the hull; the corners
    // run counter-clockwise.
    const std::vector<P> top{{0, 0}, {10, 0}, {10, 3}, {5, 3}, {0, 3}};
    EXPECT_EQ(wp::hull_corners(top), (std::vector<std::size_t>{0, 1, 2, 4}));
}

TEST(WallProfiles, LoopsFromSketchLines) {
    // A clockwise outline in the plane x = 2 along y, one line reversed.
    const std::vector<wp::Segment> clockwise{
        {{2, 0, 0}, 1, {2, 0, 3}}, {{2, 0, 3}, 2, {2, 4, 3}}, {{2, 4, 0}, 3, {2, 4, 3}}, {{2, 4, 0}, 4, {2, 0, 0}}};
    const auto loop = wp::profile_loop(clockwise);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->points, (std::vector<P>{{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
    EXPECT_EQ(loop->edges, (std::vector<std::uint32_t>{4, 3, 2, 1}));
    EXPECT_EQ(loop->direction, (std::array<double, 2>{0, 1}));

    // Off the plane, or with an inner loop: no loop.
    auto bent = clockwise;
    bent[1].end = {2.01, 4, 3};
    bent[2].end = {2.01, 4, 3};
    EXPECT_FALSE(wp::profile_loop(bent));
    auto holed = clockwise;
    holed.push_back({{2, 1, 1}, 5, {2, 2, 1}});
    holed.push_back({{2, 2, 1}, 6, {2, 1, 1}});
    EXPECT_FALSE(wp::profile_loop(holed));

    // The rectangle alone writes nothing; a cut corner writes the extent,
    // the height and the opening with its tag.
    std::vector<std::pair<std::string, rvt::InstanceField>> fields;
    wp::write_profile_fields(fields, clockwise);
    EXPECT_TRUE(fields.empty());
    const std::vector<wp::Segment> cut{{{2, 0, 0}, 1, {2, 4, 0}}, {{2, 4, 0}, 2, {2, 4, 2}}, {{2, 4, 2}, 3, {2, 3, 3}},
                                       {{2, 3, 3}, 4, {2, 0, 3}}, {{2, 0, 3}, 5, {2, 0, 0}}};
    wp::write_profile_fields(fields, cut);
    std::vector<std::string> names;
    for (const auto& [n, v] : fields) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"m_profile_extent", "m_profile_height", "m_profile_opening_0", "m_profile_opening_0_tag"}));
    EXPECT_EQ(mvp::first_ref_id(fields, "m_profile_opening_0_tag"), 3u);
    const auto& extent = fields[0].second.list;
    EXPECT_EQ(extent[0].list[1].number, 0);
    EXPECT_EQ(extent[1].list[1].number, 4);
}

// A square of four lines in the plane y = 0, ids from `first` on, listed
// clockwise or counter-clockwise.
std::vector<wp::Segment> square(double u0, double z0, double u1, double z1, std::uint32_t first, bool clockwise) {
    std::vector<wp::Point3> c{{u0, 0, z0}, {u1, 0, z0}, {u1, 0, z1}, {u0, 0, z1}};
    if (clockwise) std::reverse(c.begin(), c.end());
    std::vector<wp::Segment> out;
    for (std::uint32_t k = 0; k < 4; ++k) out.push_back({c[k], first + k, c[(k + 1) % 4]});
    return out;
}

TEST(WallProfiles, InnerLoopsAreHoles) {
    // A 10 x 10 wall face with a 4 x 4 hole drawn the other way round: the
    // hole is the wall's one opening, tagged with its greatest line id, and
    // comes back through the readers as four corners at the hole's place.
    auto sketch = square(0, 0, 10, 10, 1, false);
    const auto hole = square(3, 3, 7, 7, 20, true);
    sketch.insert(sketch.begin() + 2, hole.begin(), hole.end());
    wp::Fields fields;
    wp::write_profile_fields(fields, sketch);
    const auto openings = wp::indexed_outlines(fields, "m_profile_opening");
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].tag, 23u);
    auto corners = plane(openings[0].polygon);
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<P>{{3, 3}, {3, 7}, {7, 3}, {7, 7}}));
    EXPECT_TRUE(wp::indexed_outlines(fields, "m_profile_pocket").empty());
    const auto extent = wp::profile_extent_from_fields(fields);
    ASSERT_TRUE(extent);
    EXPECT_EQ((*extent)[0][0], 0);
    EXPECT_EQ((*extent)[1][0], 10);

    // A cut corner and a hole: the corner's opening first, then the hole.
    const std::vector<wp::Segment> cut{{{0, 0, 0}, 1, {10, 0, 0}}, {{10, 0, 0}, 2, {10, 0, 8}}, {{10, 0, 8}, 3, {8, 0, 10}},
                                       {{8, 0, 10}, 4, {0, 0, 10}}, {{0, 0, 10}, 5, {0, 0, 0}}};
    auto both = cut;
    both.insert(both.end(), hole.begin(), hole.end());
    wp::Fields two;
    wp::write_profile_fields(two, both);
    const auto read = wp::indexed_outlines(two, "m_profile_opening");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].tag, 3u);
    EXPECT_EQ(read[1].tag, 23u);

    // Loops that are not holes of one outline write nothing.
    const std::vector<std::vector<wp::Segment>> refused{
        square(0, 0, 10, 10, 1, false),  // the plain rectangle
        [&] {                            // a loop touching the outline's side
            auto s = square(0, 0, 10, 10, 1, false);
            const auto t = square(0, 3, 4, 7, 20, false);
            s.insert(s.end(), t.begin(), t.end());
            return s;
        }(),
        [&] {  // two faces side by side
            auto s = square(0, 0, 4, 10, 1, false);
            const auto t = square(6, 0, 10, 10, 20, false);
            s.insert(s.end(), t.begin(), t.end());
            return s;
        }(),
        [&] {  // a hole that does not close
            auto s = square(0, 0, 10, 10, 1, false);
            s.insert(s.end(), hole.begin(), hole.begin() + 3);
            return s;
        }(),
    };
    for (std::size_t k = 0; k < refused.size(); ++k) {
        wp::Fields none;
        wp::write_profile_fields(none, refused[k]);
        EXPECT_TRUE(none.empty()) << k;
    }
}

}  // namespace

namespace {

TEST(WallProfiles, FieldReaders) {
    using rvt::InstanceField;
    auto point = [](std::vector<double> vs) {
        std::vector<InstanceField> items;
        for (const double v : vs) items.push_back(mvp::float8(v));
        return InstanceField::list_of(std::move(items));
    };
    wp::Fields f;
    mvp::push(f, "m_profile_extent", InstanceField::text_value("x"));
    mvp::push(f, "m_profile_extent", InstanceField::list_of({point({0, 1, 2}), point({3, 4, 5, 6})}));
    const auto extent = wp::profile_extent_from_fields(f);
    ASSERT_TRUE(extent);
    EXPECT_EQ((*extent)[1], (wp::Point3{3, 4, 5}));
    wp::Fields short_point;
    mvp::push(short_point, "m_profile_extent", InstanceField::list_of({point({0, 1, 2}), point({3, 4})}));
    EXPECT_FALSE(wp::profile_extent_from_fields(short_point));

    wp::Fields outlines;
    mvp::push(outlines, "m_profile_opening_0", InstanceField::list_of({}));
    mvp::push(outlines, "m_profile_opening_0_tag", mvp::element_ref(7));
    mvp::push(outlines, "m_profile_opening_1", InstanceField::list_of({point({1, 2, 3, 4})}));
    mvp::push(outlines, "m_profile_opening_1_tag", mvp::element_ref(8));
    mvp::push(outlines, "m_profile_opening_3", InstanceField::list_of({point({1, 2, 3})}));
    mvp::push(outlines, "m_profile_opening_3_tag", mvp::element_ref(9));
    const auto read = wp::indexed_outlines(outlines, "m_profile_opening");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].polygon.empty());
    EXPECT_EQ(read[1].tag, 8u);
    EXPECT_EQ(read[1].polygon, (std::vector<wp::Point3>{{1, 2, 3}}));
    wp::Fields untagged;
    mvp::push(untagged, "m_profile_pocket_0", InstanceField::list_of({}));
    EXPECT_TRUE(wp::indexed_outlines(untagged, "m_profile_pocket").empty());
}

}  // namespace
