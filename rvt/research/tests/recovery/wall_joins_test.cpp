// Wall butt and tee joins, join lists, record wall trims, column nodes and
// the column cut grid.

#include <gtest/gtest.h>

#include "rvt/research/element_record_column_cuts.hpp"
#include "rvt/research/element_record_wall_joins.hpp"
#include "rvt/research/partition_column_nodes.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace wj = rvt::research::element_record_wall_joins;
namespace pcs = rvt::research::partition_compound_structure;
namespace pcn = rvt::research::partition_column_nodes;
using rvt::research::partition_element_records::PartitionElementRecord;

// The exterior normal is the direction turned to the right: a wall from (0,0) to (10,0) gets
// (0,-1). The two points must differ, as the length is a divisor.
wj::WallLine wall(std::uint32_t id, wj::Point2 a, wj::Point2 b, double thickness, std::vector<wj::Layer> layers = {}) {
    wj::WallLine w;
    w.id = id;
    w.start = a;
    w.end = b;
    w.thickness = thickness;
    // Without layers the wall gets a single one of full thickness and priority 1. Given layers are
    // taken as they are, so callers make them add up to the thickness.
    w.layers = layers.empty() ? std::vector<wj::Layer>{{thickness, 1}} : std::move(layers);
    const double dx = b[0] - a[0], dy = b[1] - a[1], l = std::hypot(dx, dy);
    w.exterior = {dy / l, -dx / l};
    w.top = 10;
    return w;
}

TEST(ButtJoins, EndsOfAnL) {
    // Wall 1 runs along x and ends where wall 2 starts, at 90 degrees.
    const auto a = wall(1, {0, 0}, {10, 0}, 1, {{0.5, 1}, {0.5, 2}});
    const auto b = wall(2, {10, 0}, {10, 8}, 2);
    // Wall 1 lists wall 2 with the consecutive numbers 3 and 4, which is the run that makes this a
    // join.
    const wj::JoinedEntries runs{{1, {{2, {3, 4}}}}};
    const auto joins = wj::butt_joins({a, b}, nullptr, &runs);
    ASSERT_TRUE(joins.contains(1));
    // Index 0 is the start of a wall and index 1 its end.
    const auto& end = joins.at(1)[1];
    ASSERT_TRUE(end);
    EXPECT_EQ(end->wall, 2u);
    // A negative reach stops short of the meeting point. Wall 2 is 2 thick, so wall 1 ends 1
    // before its axis, at its near face x = 9, and both layers stop there.
    EXPECT_EQ(end->reach, -1.0);
    EXPECT_EQ(end->layer_reaches, (std::vector<double>{-1, -1}));
    EXPECT_EQ(joins.at(2)[0]->reach, 0.0);  // the other side: its list is no run
    // The run must be on one side alone: with runs on both walls, or on neither, there is no join.
    for (const wj::JoinedEntries& e : {wj::JoinedEntries{{1, {{2, {3, 4}}}}, {2, {{1, {7, 8, 9}}}}}, wj::JoinedEntries{}})
        EXPECT_TRUE(wj::butt_joins({a, b}, nullptr, &e).empty());
    // The second wall rises 0.5 over 10, about 3 degrees, which is too near a straight line for a
    // butt join.
    EXPECT_TRUE(wj::butt_joins({wall(1, {0, 0}, {10, 0}, 1), wall(2, {10, 0}, {20, 0.5}, 1)}, nullptr, &runs).empty());  // collinear
    EXPECT_FALSE(wj::butt_joins({a, b, wall(3, {10, 0}, {10, -8}, 1)}, nullptr, &runs).contains(1));  // three walls at one point
}

TEST(ButtJoins, OneSidedAndTees) {
    // Listed by wall 1 only: wall 1's layers run through a perpendicular end.
    const auto a = wall(1, {0, 0}, {10, 0}, 1);
    const auto b = wall(2, {10, 0}, {10, 8}, 2);
    const wj::Partners listed{{1, {2}}};
    // Partner lists are used here in place of joined entries, and a listing from one side only
    // decides which wall runs through.
    const auto through = wj::butt_joins({a, b}, &listed, nullptr);
    EXPECT_TRUE(through.at(1)[1]->through);
    // Wall 1 goes on by half of wall 2's thickness to its far face at x = 11. Wall 2 gives way by
    // half of wall 1's thickness and starts at y = 0.5.
    EXPECT_EQ(through.at(1)[1]->reach, 1.0);
    EXPECT_FALSE(through.at(2)[0]->through);
    EXPECT_EQ(through.at(2)[0]->reach, -0.5);

    // A tee: wall 5 ends 0.5 inside wall 4's end region on its axis.
    const auto r = wall(4, {0, 0}, {10, 0}, 1, {{0.5, 3}, {0.5, 3}});
    // Wall 5 comes down along x = 0.5 and ends on wall 4's axis. Its layers have priorities 1 and
    // 2 against 3, and the smaller number wins, so both go on 0.5 to the face at y = -0.5.
    const auto t = wall(5, {0.5, 5}, {0.5, 0}, 1, {{0.5, 1}, {0.5, 2}});
    const auto tee = wj::butt_joins({r, t}, nullptr, nullptr);
    ASSERT_TRUE(tee.contains(5));
    EXPECT_EQ(tee.at(5)[1]->wall, 4u);
    EXPECT_EQ(tee.at(5)[1]->layer_reaches, (std::vector<double>{0.5, 0.5}));  // through lower-priority layers to the far face

    // Edges parallel to the wall give no reaches.
    EXPECT_FALSE(wj::edge_reaches(a, {{{0, 0}, {1, 0}}}, {10, 0}, {-1, 0}));
    // A spread of 0.0005 still agrees and 0.002 does not; no values at all give no agreement.
    EXPECT_EQ(wj::agreement({1.0, 1.0005}), (std::pair{1.0, 1.0005}));
    EXPECT_FALSE(wj::agreement({1.0, 1.002}));
    EXPECT_FALSE(wj::agreement({}));
}

PartitionElementRecord record(std::uint32_t id, std::array<double, 3> lo, std::array<double, 3> hi, std::vector<std::uint64_t> refs) {
    PartitionElementRecord r;
    r.element_id = id;
    r.lower_corner = lo;
    r.upper_corner = hi;
    r.references = std::move(refs);
    return r;
}

TEST(JoinTrims, RecordWallsButtIntoEachOther) {
    // Wall 1 runs along x and meets wall 2's lower face at 9.5, so it loses 0.5 at its high end.
    // Wall 2 runs along y and loses 0.5 at its low end, at wall 1's face y = 0.5. Reference 99
    // matches no record and has no effect.
    const auto trims = wj::join_trims({record(1, {0, -0.5, 0}, {10, 0.5, 3}, {2, 99}), record(2, {9.5, 0, 0}, {10.5, 10, 3}, {1})});
    EXPECT_EQ(trims.at(1), (wj::JoinTrim{0, 1, 0.0, 0.5}));
    EXPECT_EQ(trims.at(2), (wj::JoinTrim{1, 1, 0.5, 0.0}));
    // A square footprint has no longer side, so no running direction can be told.
    EXPECT_TRUE(wj::join_trims({record(1, {0, 0, 0}, {1, 1, 3}, {})}).empty());  // square
    // Butting segments of two thicknesses at one end: no trim there.
    EXPECT_FALSE(wj::join_trims({record(1, {0, -0.5, 0}, {10, 0.5, 3}, {2, 3}), record(2, {9.5, 0, 0}, {10.5, 10, 3}, {}),
                                 record(3, {9.25, -10, 0}, {10.75, 0, 3}, {})})
                     .contains(1));
}

TEST(JoinLists, ReadAndTagged) {
    const std::set<std::uint32_t> valid{10, 11, 12};
    // Writes four header words with the tag second, the count at count_at, and the ids from
    // count_at + 8 in steps of 16. With count_at 16 two ids lie at 24 and 40; the gaps keep the
    // filler byte.
    auto list64 = [](Stream& s, std::size_t at, std::uint32_t tag, std::vector<std::uint64_t> ids, std::size_t count_at) {
        s.put<std::uint32_t>(at, 7).put<std::uint32_t>(at + 4, tag).put<std::uint32_t>(at + 8, 2).put<std::uint32_t>(at + 12, 0);
        s.put<std::uint32_t>(at + count_at, static_cast<std::uint32_t>(ids.size()));
        for (std::size_t j = 0; j < ids.size(); ++j) s.put<std::uint64_t>(at + count_at + 8 + 16 * j, ids[j]);
    };
    Stream w;
    list64(w, 0, 5, {11, 12}, 16);
    // Id 13 is not in the valid set, which drops this whole list and not just the one entry.
    list64(w, 100, 5, {11, 13}, 16);
    EXPECT_EQ(pcs::wall_join_lists(w.bytes(), 16, valid), (std::vector<pcs::JoinList>{{5, {11, 12}}}));
    using Lists = std::vector<pcs::JoinList>;
    // A wall without lists does not stand in the way of a common tag, but two different tags leave
    // none.
    EXPECT_EQ(pcs::join_list_tag({{1, Lists{{5, {}}}}, {2, std::nullopt}}), 5u);
    EXPECT_FALSE(pcs::join_list_tag({{1, Lists{{5, {}}}}, {2, Lists{{6, {}}}}}));

    // Through a file: walls 10 and 11 list each other in a 2025 partition.
    auto stream = [&](std::uint32_t wall_id, std::uint64_t other) {
        Stream s;
        s.header(0, 2025, wall_id);
        list64(s, 40, 5, {other}, 16);
        // The second structure names the partner at 220, then a count of 2 and the numbers 3 and 4
        // that scan_wall_joined_entries returns.
        s.put<std::uint32_t>(200, 1).put<std::uint32_t>(204, 7).put<std::uint32_t>(208, 2).put<std::uint32_t>(212, 0);
        s.put<std::uint32_t>(216, 1).put<std::uint64_t>(220, other).put<std::uint32_t>(228, 2).put<std::uint32_t>(232, 3).put<std::uint32_t>(236, 4);
        return s.resize(300).bytes();
    };
    auto f = file_of({{"Partitions/1", stream(10, 11)}, {"Partitions/2", stream(11, 10)}});
    const auto partners = pcs::scan_wall_join_partners(f, 2025, valid, {10, 11});
    ASSERT_TRUE(partners);
    EXPECT_EQ(*partners, (pcs::PartnerMap{{10, {11}}, {11, {10}}}));
    const auto entries = pcs::scan_wall_joined_entries(f, 2025, valid, {10, 11});
    EXPECT_EQ(entries->at(10).at(11), (std::vector<std::uint32_t>{3, 4}));
    // The two scans report an unsupported release differently: the partner scan gives no result
    // for 2014, the entry scan an empty map for 2023.
    EXPECT_FALSE(pcs::scan_wall_join_partners(f, 2014, valid, {10, 11}));
    EXPECT_TRUE(pcs::scan_wall_joined_entries(f, 2023, valid, {10, 11})->empty());
}

TEST(ColumnNodes, BoxesBottomsAndCuts) {
    // Two boxes of six doubles fill the 96 bytes before the id, which itself sits just before h.
    // So h must be at least 104, and the first node starts at byte 0.
    auto node = [](Stream& s, std::size_t h, std::uint64_t id, pcn::Box a, pcn::Box b) {
        for (std::size_t k = 0; k < 6; ++k) s.put<double>(h - 104 + 8 * k, a[k]).put<double>(h - 56 + 8 * k, b[k]);
        s.put<std::uint64_t>(h - 8, id).put<std::uint64_t>(h, 3).put<std::uint64_t>(h + 8, UINT64_MAX);
    };
    const pcn::Box column{0, 0, 0, 1, 1, 10};
    Stream s;
    node(s, 104, 5, {0, 0, 2, 1, 1, 10}, {0, 0, 2, 1, 1, 10});
    node(s, 300, 6, {0, 0, 0, 1, 1, 100000}, {0, 0, 0, 1, 1, 5});  // invalid first box
    s.resize(400);
    auto f = file_of({{"Partitions/1", s.bytes()}});
    const std::map<std::uint32_t, pcn::Box> columns{{5, column}, {6, column}};
    const auto nodes = pcn::column_nodes(f, columns);
    // Node 6 is dropped although its second box is plausible: one invalid box of the pair is
    // enough.
    ASSERT_EQ(nodes.size(), 1u);
    // The column's own box starts at height 0 but its node at 2, so 2 is reported as the bottom.
    EXPECT_EQ(pcn::column_bottoms(5, nodes.at(5), columns), (std::pair{5u, 2.0}));
    EXPECT_EQ(pcn::column_cut_extents(5, nodes.at(5), columns), (std::tuple{5u, 2.0, 10.0}));
    // Bottoms of 1 and 1.02 disagree, so neither is chosen.
    const pcn::NodePairs two{{{0, 0, 1, 1, 1, 10}, {0, 0, 1, 1, 1, 10}}, {{0, 0, 1.02, 1, 1, 10}, {0, 0, 1.02, 1, 1, 10}}};
    EXPECT_FALSE(pcn::column_bottoms(5, two, columns));
    // A node bottom only 0.005 away from the column's own gives no new bottom.
    const pcn::NodePairs close{{{0, 0, -0.005, 1, 1, 10}, {0, 0, -0.005, 1, 1, 10}}};
    EXPECT_FALSE(pcn::column_bottoms(5, close, columns));
    EXPECT_TRUE(pcn::column_nodes(f, {}).empty());

    namespace cuts = rvt::research::element_record_column_cuts;
    const cuts::Box box{0, 0, 0, 10, 1, 1};
    // The grid runs along axis 0 from 0 to 10. The edge at 3, shared by both boxes, appears once,
    // and the one at 12 lies outside and adds no cut.
    EXPECT_EQ(cuts::grid(box, {{2, 0, 0, 3, 1, 1}, {3, 0, 0, 12, 1, 1}}, 0), (std::vector<double>{0, 2, 3, 10}));
    EXPECT_EQ(cuts::grid(box, {}, 0), (std::vector<double>{0, 10}));
    // The ends are 1e-10 apart and merge into one value, so a grid can have fewer than two
    // entries.
    EXPECT_EQ(cuts::grid({0, 0, 0, 1e-10, 1, 1}, {}, 0), (std::vector<double>{0}));
}

}  // namespace
