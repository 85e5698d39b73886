/*
 * Checks how wall facts are read out of decoded element records, and the geometry worked out from
 * them. Hand-built records go into a FakeWalk, which counts its walks, keeps the ids and options
 * it was asked for, and can be told to fail. WallReads sits on top as a memo: a walk fills its
 * answers and its asked sets, and later questions about the same ids are served from there. The
 * remaining tests call the readers directly on small objects, where a malformed value mostly gives
 * no answer.
 */
#include <gtest/gtest.h>

#include "rvt/research/native_wall_types.hpp"
#include "rvt/research/native_walls.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

using namespace native_graph_fixture;
namespace walls = rvt::research::native_walls;
namespace types = rvt::research::native_wall_types;
using Ids = std::set<std::uint64_t>;

// Builds the wall's own object. The type id goes in first and the extra members follow, so a test
// states only the members it cares about.
GraphObject own(std::int64_t type, Members more = {}) {
    Members m{{"m_WallAttributesId", id(type)}};
    for (auto& x : more) m.push_back(std::move(x));
    return object("Wall", std::move(m));
}

// A step that joins the wall to roofs. With base_or_top 1 the roofs count for the top of the wall,
// with 0 for its base.
GraphObject roof_step(std::int64_t base_or_top, std::vector<std::int64_t> roofs) {
    std::vector<Fv> ids;
    for (const auto r : roofs) ids.push_back(id(r));
    return object("JoinToRoofGStep", {{"m_baseOrTop", i(base_or_top)}, {"m_ids", list(std::move(ids))}});
}

TEST(NativeWallReads, OneWalkAnswersTheQuestionsAndAsksNoIdTwice) {
    FakeWalk fake;
    // Wall 10 answers every question, 11 has no class name, 12 has the flag at 0 and a type whose
    // function is text. Wall 13 has no record at all, and type 101 has none either.
    fake.records = {
        record(10, "SWall",
               {own(100, {{"m_isStructuralSignificant", Fv::boolean(true)}, {"m_wallStructuralUsage", i(1)}}),
                object("HostPanelInfo", {}), roof_step(1, {50})}),
        record(11, std::nullopt, {own(101), object("HostPanelInfo", {})}),
        record(12, "ArcWall", {own(102, {{"m_isStructuralSignificant", i(0)}, {"m_wallStructuralUsage", i(1)}})}),
        record(100, "BasicWallType", {object("WallType", {{"m_function", i(3)}})}),
        record(102, "BasicWallType", {object("WallType", {{"m_function", Fv::str("x")}})}),
    };
    auto file = small_file();
    walls::WallReads reads(fake.walk());
    ASSERT_TRUE(reads.read_with(file, {10, 11, 12, 13}, {10, 12, 13}, {10, 12, 13}));
    EXPECT_EQ(fake.walks, 1);
    // The walk decodes only the members the questions read, of walls only,
    // and keeps its record index for the walks after it.
    const auto& options = fake.options_asked.front();
    ASSERT_TRUE(options.selection);
    EXPECT_EQ(options.selection("ArcWall"), walls::wall_read_fields("SWall"));
    EXPECT_EQ(options.selection("SWall")->size(), 5u);
    EXPECT_FALSE(options.selection("BasicWallType"));
    EXPECT_TRUE(options.remember_index);
    EXPECT_EQ(reads.wall_types, (std::map<std::uint64_t, std::int64_t>{{10, 100}, {11, 101}, {12, 102}}));
    EXPECT_EQ(reads.host_panel_walls, Ids{10});  // the record without a class gives its type only
    // Wall 12 was read and has no roof step, so it answers false. Wall 13 has no record and so no
    // entry, which keeps "not joined" apart from "not found".
    EXPECT_EQ(reads.top_joined, (std::map<std::uint64_t, bool>{{10, true}, {12, false}}));
    EXPECT_EQ(reads.load_bearing, (std::map<std::uint64_t, bool>{{10, true}, {12, false}}));
    // Id 13 is remembered as asked although nothing was found. Without that, each later question
    // about it would start another walk.
    EXPECT_EQ(reads.asked_types, (Ids{10, 11, 12, 13}));

    // Asked before, found or not: no further walk.
    ASSERT_TRUE(reads.read_with(file, {13, 10}, {13}, {13}));
    auto ids = reads.type_ids(file, {10, 13});
    ASSERT_TRUE(ids);
    // An id without a type is left out of the result and is not an error.
    EXPECT_EQ(*ids, (std::map<std::uint64_t, std::int64_t>{{10, 100}}));
    EXPECT_EQ(fake.walks, 1);

    // The functions take a second walk over the types, once.
    auto functions = reads.type_functions(file, {10, 12});
    ASSERT_TRUE(functions);
    // The result is keyed by wall, not by type: wall 10 has type 100, whose function is 3. Type
    // 102 holds a string there, so wall 12 gets no entry.
    EXPECT_EQ(*functions, (std::map<std::uint64_t, std::int64_t>{{10, 3}}));
    EXPECT_EQ(fake.walks, 2);
    EXPECT_EQ(fake.asked.back(), (Ids{100, 102}));
    // Wall 12 still has no function, but its type counts as asked, so the repeat is answered
    // without a walk.
    ASSERT_TRUE(reads.type_functions(file, {10, 12}));
    EXPECT_EQ(fake.walks, 2);
    auto panels = reads.host_panels(file, {10, 11});
    ASSERT_TRUE(panels);
    EXPECT_EQ(*panels, Ids{10});
}

TEST(NativeWallReads, AFailedWalkLeavesTheMemoAsItWas) {
    FakeWalk fake;
    fake.records = {record(10, "SWall", {own(100)})};
    auto file = small_file();
    walls::WallReads reads(fake.walk());
    // The switch is read when a walk runs, so it also affects the walk already handed to reads.
    fake.fail = true;
    EXPECT_FALSE(reads.read_with(file, {10}, {10}, {10}));
    EXPECT_FALSE(reads.type_functions(file, {10}));
    // The ids must not be marked as asked after a failure, or the retry below would take wall 10
    // for one that has no answers.
    EXPECT_TRUE(reads.asked_types.empty() && reads.asked_top_joins.empty() && reads.asked_load_bearing.empty());
    EXPECT_TRUE(reads.wall_types.empty());
    fake.fail = false;
    ASSERT_TRUE(reads.read_with(file, {10}, {}, {}));
    EXPECT_EQ(reads.wall_types.at(10), 100);
    // Nothing new to ask: no walk at all.
    const int before = fake.walks;
    EXPECT_TRUE(reads.read_with(file, {}, {}, {}));
    EXPECT_EQ(fake.walks, before);
}

TEST(NativeWallTypes, RecordReaders) {
    struct Case {
        Fv base_or_top;
        bool joined;
    };
    // Only the integer 1 means joined at the top, whether stored signed or unsigned. A boolean
    // true does not count as 1, and neither does a value too large for a signed 64-bit integer.
    const Case cases[] = {{i(1), true}, {u(1), true}, {i(0), false}, {i(2), false}, {Fv::boolean(true), false},
                          {u(0xFFFFFFFFFFFFFFFFull), false}};
    for (const auto& c : cases) {
        // The step comes second, so the reader has to look past the wall's own object.
        const std::vector<GraphObject> objects{own(5), object("JoinToRoofGStep", {{"m_baseOrTop", c.base_or_top}})};
        EXPECT_EQ(types::is_top_joined(objects), c.joined);
    }

    struct Bearing {
        Members members;
        std::optional<bool> answer;
    };
    // A true answer needs both the flag and usage 1. A readable pair that fails this gives false,
    // while a missing member gives no answer at all; callers must not treat the two alike.
    const Bearing bearing[] = {
        {{{"m_isStructuralSignificant", i(1)}, {"m_wallStructuralUsage", i(1)}}, true},
        {{{"m_isStructuralSignificant", i(0)}, {"m_wallStructuralUsage", i(1)}}, false},
        {{{"m_isStructuralSignificant", i(1)}, {"m_wallStructuralUsage", i(2)}}, false},
        {{{"m_isStructuralSignificant", i(1)}}, std::nullopt},
        {{{"m_isStructuralSignificant", num(1)}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& b : bearing) {
        const std::vector<GraphObject> objects{object("Wall", b.members)};
        EXPECT_EQ(types::wall_load_bearing(objects), b.answer);
    }

    // The first non-negative type id of the objects.
    const std::vector<GraphObject> typed{object("A", {{"m_WallAttributesId", id(-1)}}), object("B", {{"m_WallAttributesId", u(4)}}),
                                         own(7), own(8)};
    // The -1 in A is skipped as negative, and the 4 in B is skipped because it is a plain unsigned
    // number and not an id. That leaves 7, which wins over the later 8.
    EXPECT_EQ(types::wall_type_id(typed), 7);
}

TEST(NativeWallReads, CurtainWallTypesWithAndWithoutNames) {
    FakeWalk fake;
    fake.records = {
        record(1, "NewCurtainWallType", {object("Type", {}), object("SymbolInfo", {{"m_name", Fv::str("Storefront")}})}),
        record(2, "NewCurtainWallType", {object("Type", {})}),
        record(3, "BasicWallType", {object("SymbolInfo", {{"m_name", Fv::str("Generic")}})}),
    };
    auto file = small_file();
    auto found = walls::curtain_wall_types(file, {1, 2, 3}, {2015, 2027}, fake.walk());
    ASSERT_TRUE(found);
    // Type 3 is dropped for its class even though it has a name. Type 2 is kept with an empty
    // name, so a caller can still tell that it is a curtain wall type.
    EXPECT_EQ(*found, (std::map<std::uint64_t, std::optional<std::string>>{{1, "Storefront"}, {2, std::nullopt}}));
    // An empty id set is answered without a walk, so the count below stays at 1.
    EXPECT_TRUE(walls::curtain_wall_types(file, {}, {2015, 2027}, fake.walk())->empty());
    EXPECT_EQ(fake.walks, 1);
}

// A straight wall record: its own object, the driver with its location
// curve (token 7) and one join control, the line, and its steps.
std::vector<GraphObject> straight_wall(std::int64_t self, std::int64_t type, walls::Line l, std::vector<GraphObject> steps) {
    // The control lists this wall with end 1 and wall 20 with end 0. The wall's own entry tells
    // which of its ends the control belongs to, here the end and not the start.
    const Fv control = obj({{"m_JoinInfo", obj({{"m_wallJoinType", i(2)},
                                                {"m_info", list({obj({{"m_elemId", id(self)}, {"m_joinedEnd", u(1)}}),
                                                                 obj({{"m_elemId", id(20)}, {"m_joinedEnd", u(0)}})})}})}});
    // The order matters to tests that address objects by index: 0 is the wall, 1 the driver, 2 the
    // line, 3 and 4 the planes, and the steps come after. The line's direction is the full
    // difference of its ends, so parameters 0 and 1 land on them exactly. The planes stay at y =
    // 0.25 and y = -0.25 whatever line is passed, so they fit a wall along y = 0.
    std::vector<GraphObject> objects{
        own(type, {{"m_isFlipped", Fv::boolean(true)}, {"m_wallCrossSection", i(1)}}),
        object("VWallDriver", {{"m_pCrv", obj({{"pointer_token", u(7)}})}, {"m_controlJoinsSet", list({control})}}),
        object("GLine",
               {{"m_origin", nums({l[0], l[1], 0})},
                {"m_dirVec", nums({l[2] - l[0], l[3] - l[1], 0})},
                {"m_endParams", nums({0, 1})}},
               7),
        object("Plane", {{"m_origin", nums({0, 0.25, 0})}, {"m_xVec", nums({1, 0, 0})}, {"m_yVec", nums({0, 0, 1})}}),
        object("Plane", {{"m_origin", nums({0, -0.25, 0})}, {"m_xVec", nums({-1, 0, 0})}, {"m_yVec", nums({0, 0, -1})}}),
    };
    for (auto& s : steps) objects.push_back(std::move(s));
    return objects;
}

// One join step for the given end; each joined id is wrapped in an object of its own, unlike the
// bare ids of a roof step.
GraphObject join_end(std::uint64_t end, std::vector<std::int64_t> joined) {
    std::vector<Fv> ids;
    for (const auto j : joined) ids.push_back(obj({{"m_elemId", id(j)}}));
    return object("JoinEndGStep", {{"m_end", u(end)}, {"m_realJoined", list(std::move(ids))}});
}

TEST(NativeWalls, StraightWallInFullAndTheMemoAnswers) {
    FakeWalk fake;
    // Three layers with one shell layer counted from each side: the exterior width is the first
    // layer, 0.1, the interior width the last, 0.05, and the 0.3 core belongs to neither.
    GraphObject compound = object(
        "CompoundStructure",
        {{"m_layers", list({obj({{"m_layerWidth", num(0.1)}}), obj({{"m_layerWidth", num(0.3)}}), obj({{"m_layerWidth", num(0.05)}})})},
         {"m_numShellLayersExt", u(1)},
         {"m_numShellLayersInt", u(1)}});
    fake.records = {
        record(10, "SWall",
               straight_wall(10, 100, {0, 0, 10, 0},
                             {join_end(0, {10, 20, 20}), join_end(1, {}),
                              object("CutPairGStep", {{"m_otherId", id(60)}}), roof_step(1, {50, 0}), roof_step(0, {70})})),
        record(11, "ArcWall", {own(100), object("GArc", {}), roof_step(1, {51})}),
        record(12, "SWall", {own(101), join_end(0, {1}), join_end(0, {2}), object("BaseWallGStep", {})}),
        record(13, "SWall", {own(100, {{"m_isStructuralSignificant", i(1)}, {"m_wallStructuralUsage", i(1)}})}),
        record(100, "BasicWallType", {object("WallType", {{"m_function", i(1)}}), compound}),
    };
    auto file = small_file();
    walls::WallReads reads(fake.walk());
    // With no walls in the first set there is no walk, even though wall 13 is named in the second.
    EXPECT_TRUE(walls::native_walls_and_top_joins_into(file, {}, {13}, reads)->native_walls.empty());
    EXPECT_EQ(fake.walks, 0);

    auto got = walls::native_walls_and_top_joins_into(file, {10, 11, 12}, {12, 13}, reads);
    ASSERT_TRUE(got);
    // The single walk brings the walls, their type 100 with its layers, and wall 13, which is
    // asked only for its memo answers.
    EXPECT_EQ(fake.walks, 1);
    ASSERT_TRUE(got->native_walls.contains(10));
    const auto& w = got->native_walls.at(10);
    EXPECT_EQ(w.line, (walls::Line{0, 0, 10, 0}));
    EXPECT_EQ(w.type_id, 100u);
    ASSERT_TRUE(w.shell_widths);
    EXPECT_DOUBLE_EQ(w.shell_widths->first, 0.1);
    EXPECT_DOUBLE_EQ(w.shell_widths->second, 0.05);
    ASSERT_TRUE(w.face_offset_range);
    // Offsets are signed distances from the location line, smallest first, taken from the two
    // planes.
    EXPECT_DOUBLE_EQ(w.face_offset_range->first, -0.25);
    EXPECT_DOUBLE_EQ(w.face_offset_range->second, 0.25);
    EXPECT_EQ(w.flipped, true);
    EXPECT_EQ(w.cross_section, 1);
    // The join type comes from the control that names this wall's end 1. No control names end 0,
    // so the start has no type.
    EXPECT_EQ(w.end_join_type, 2);
    EXPECT_FALSE(w.start_join_type);
    // Both lists are present, and the start list is merely empty: the joins were read and there
    // were none.
    ASSERT_TRUE(w.start_members && w.end_members);
    EXPECT_TRUE(w.start_members->empty());
    // This list keeps the wall's own entry, unlike the joined ids of end_joins further down.
    EXPECT_EQ(*w.end_members, (std::vector<walls::JoinMember>{{10, 1}, {20, 0}}));
    EXPECT_EQ(w.step_partners, std::vector<std::int64_t>{60});
    EXPECT_TRUE(w.has_roof_join);

    // Top cutters merge the roofs of the top step with the cut partner: 50 and 60. The roof id 0
    // is dropped, and roof 70 is absent because its step is for the base.
    EXPECT_EQ(got->top_cutters.at(10), (std::vector<std::uint64_t>{50, 60}));
    EXPECT_EQ(got->cut_partners.at(10), std::vector<std::uint64_t>{60});
    EXPECT_EQ(got->base_roofs.at(10), std::vector<std::uint64_t>{70});
    const auto& ends = got->end_joins.at(10);
    // The step listed 10, 20 and 20: the wall's own id is removed and the duplicate collapses,
    // leaving 20.
    EXPECT_EQ(ends.joined[0], (std::vector<std::uint64_t>{20}));
    EXPECT_EQ(ends.joined[1], std::vector<std::uint64_t>{});

    // The curved wall: every step answer, no straight-wall reading.
    EXPECT_EQ(got->top_cutters.at(11), std::vector<std::uint64_t>{51});
    EXPECT_FALSE(got->native_walls.contains(11) || got->end_joins.contains(11) || got->location_lines.contains(11));
    EXPECT_FALSE(got->uncut_walls.contains(11));
    // Two join steps at one end, plain steps only, no curve.
    EXPECT_TRUE(got->plain_step_walls.contains(12) && got->uncut_walls.contains(12));
    // An empty entry is still stored for a wall without roof steps, so at() finds it.
    EXPECT_TRUE(got->roof_joins.at(12).empty());
    EXPECT_FALSE(got->end_joins.contains(12));

    // The memo took the answers: no walk for them later.
    EXPECT_EQ(reads.wall_types.at(10), 100);
    // Functions are stored under the type id, so walls that share a type share one answer.
    EXPECT_EQ(reads.functions.at(100), 1);
    EXPECT_EQ(reads.load_bearing.at(13), true);
    EXPECT_TRUE(reads.asked_top_joins.contains(13) && reads.top_joined.at(11));
    // The full call also marked its walls as asked for top joins and load bearing, so widening the
    // question to all four ids costs nothing.
    EXPECT_TRUE(reads.read_with(file, {10, 11, 12}, {10, 11, 12, 13}, {10, 11, 12, 13}));
    EXPECT_TRUE(reads.type_functions(file, {10}));
    EXPECT_EQ(fake.walks, 1);

    fake.fail = true;
    // Copied before the failing call, since comparing afterwards must show that id 14 was not
    // added.
    const auto asked = reads.asked_types;
    EXPECT_FALSE(walls::native_walls_and_top_joins_into(file, {14}, {}, reads));
    EXPECT_EQ(reads.asked_types, asked);
}

TEST(NativeWalls, LineAndJoinReaders) {
    // A horizontal line, a line that leans and one of no length.
    const Fv flat = obj({{"m_origin", nums({1, 2, 3})}, {"m_dirVec", nums({1, 0, 0})}, {"m_endParams", nums({-1, 4})}});
    // The ends are the origin plus direction times parameter: x runs from 1 - 1 = 0 to 1 + 4 = 5,
    // y stays 2, and the height 3 is dropped.
    EXPECT_EQ(walls::line_ends(flat), (walls::Line{0, 2, 5, 2}));
    const Fv leaning = obj({{"m_origin", nums({0, 0, 0})}, {"m_dirVec", nums({1, 0, 1e-8})}, {"m_endParams", nums({0, 1})}});
    // A vertical part of only 1e-8 in the direction is already enough to refuse the line.
    EXPECT_FALSE(walls::line_ends(leaning));
    const Fv point = obj({{"m_origin", nums({0, 0, 0})}, {"m_dirVec", nums({1, 0, 0})}, {"m_endParams", nums({1, 1})}});
    EXPECT_FALSE(walls::line_ends(point));

    // Two lines: the second is only the previous location line.
    ObjectGraph g;
    g.objects = straight_wall(10, 100, {0, 0, 4, 0}, {});
    g.objects.push_back(object("WallRunTimeData", {{"m_prevLocLine", obj({{"offset", u(16)}})}}));
    g.objects.push_back(object("GLine", {{"m_origin", nums({9, 9, 0})}, {"m_dirVec", nums({1, 0, 0})}, {"m_endParams", nums({0, 1})}}));
    // The graph now has WallRunTimeData at index 5 and the second line at 6. The edge's offset 16
    // equals the one in m_prevLocLine, which is how the second line is recognised as the previous
    // one and left out.
    g.edges.push_back({.source = 5, .offset = 16, .target = 6});
    EXPECT_EQ(walls::record_line(g), (walls::Line{0, 0, 4, 0}));
    // The wall object now refers to the second line as well, so it can no longer be put aside. Two
    // candidates remain and the reader gives none instead of picking one.
    g.edges.push_back({.source = 0, .offset = 8, .target = 6});
    EXPECT_FALSE(walls::record_line(g));

    // A line and an arc, no driver: no record line.
    ObjectGraph mixed;
    mixed.objects = {own(1), object("GArc", {}), g.objects[2]};
    EXPECT_FALSE(walls::record_line(mixed));

    const Fv control = obj({{"m_JoinInfo", obj({{"m_info", list({obj({{"m_elemId", id(3)}, {"m_joinedEnd", u(2)}}),
                                                                   obj({{"m_elemId", id(-3)}, {"m_joinedEnd", u(0)}}),
                                                                   obj({{"m_elemId", id(4)}})})}})}});
    // Only the first entry survives: the second has a negative id and the third lacks its joined
    // end.
    EXPECT_EQ(walls::join_members(control), (std::vector<walls::JoinMember>{{3, 2}}));
    EXPECT_TRUE(walls::join_members(num(1)).empty());
}

TEST(NativeWalls, ShellWidthsNeedCountsThatFit) {
    auto compound = [](Fv ext, Fv in, double second) {
        return object("CompoundStructure", {{"m_layers", list({obj({{"m_layerWidth", num(0.1)}}), obj({{"m_layerWidth", num(second)}})})},
                                            {"m_numShellLayersExt", std::move(ext)},
                                            {"m_numShellLayersInt", std::move(in)}});
    };
    // The expected value is written as a sum because the comparison is exact, and 0.1 + 0.2 is not
    // the same double as 0.3.
    EXPECT_EQ(walls::shell_widths(compound(u(0), u(2), 0.2)), (std::pair{0.0, 0.1 + 0.2}));
    // Counts of 2 and 1 need three layers, and there are only two.
    EXPECT_FALSE(walls::shell_widths(compound(u(2), u(1), 0.2)));
    // In 64-bit arithmetic this count plus 2 wraps round to 1, which would seem to fit two layers,
    // so the sum alone cannot be relied on.
    EXPECT_FALSE(walls::shell_widths(compound(u(0xFFFFFFFFFFFFFFFFull), u(2), 0.2)));
    // The counts 1 and 0 would fit; the answer is refused because the first is stored signed.
    EXPECT_FALSE(walls::shell_widths(compound(i(1), u(0), 0.2)));
    // The infinite width lies in a layer that neither count covers, yet it still voids the answer.
    EXPECT_FALSE(walls::shell_widths(compound(u(1), u(0), std::numeric_limits<double>::infinity())));
}

TEST(NativeWalls, TrimmedEnds) {
    // Tested wall along x from 0 to 10; joined wall 2 crosses x at 9.8 and
    // 10.0 (its faces 0.1 either side of its line x = 9.9); wall 3 runs
    // parallel; wall 4 has no faces.
    walls::NativeWall tested;
    tested.line = {0, 0, 10, 0};
    walls::NativeWall across;
    across.line = {9.9, -5, 9.9, 5};
    across.face_offset_range = std::pair{-0.1, 0.1};
    walls::NativeWall parallel;
    parallel.line = {0, 1, 10, 1};
    parallel.face_offset_range = std::pair{-0.1, 0.1};
    walls::NativeWall faceless;
    faceless.line = {9, -5, 9, 5};
    const std::map<std::uint64_t, walls::NativeWall> map{{1, tested}, {2, across}, {3, parallel}, {4, faceless}};
    // One reach for each end, measured from that end of the location line: at end 1, a reach of
    // -0.2 means x = 10 - 0.2 = 9.8.
    const std::array<std::optional<double>, 2> none{};
    const std::array<std::optional<double>, 2> zero{0.0, 0.0};

    auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    // No joins at all.
    auto r = walls::trimmed_end(1, tested, map, {}, zero, 1);
    EXPECT_TRUE(r.agrees);
    EXPECT_EQ(r.position, 10);
    // With nothing joined, a missing reach still agrees. One step partner, as set below, is enough
    // to change that.
    EXPECT_TRUE(walls::trimmed_end(1, tested, map, {}, none, 0).agrees);
    auto stepped = tested;
    stepped.step_partners = {-1};
    EXPECT_FALSE(walls::trimmed_end(1, stepped, map, {}, none, 0).agrees);

    // The joined-wall route keeps the crossing nearest the other end.
    const walls::EndJoinMap joins{{{1, 1}, {2}}};
    r = walls::trimmed_end(1, tested, map, joins, {0.0, -0.2}, 1);
    EXPECT_TRUE(near(r.position, 9.8));
    EXPECT_TRUE(r.agrees);
    // The reach now points to 9.8002, and a gap of 2e-4 is already too much to agree. The computed
    // position is still returned.
    r = walls::trimmed_end(1, tested, map, joins, {0.0, -0.2 + 2e-4}, 1);
    EXPECT_FALSE(r.agrees);
    EXPECT_TRUE(near(r.position, 9.8));
    // Without a reach the end never agrees and stays where it was.
    r = walls::trimmed_end(1, tested, map, joins, none, 1);
    EXPECT_FALSE(r.agrees);
    EXPECT_EQ(r.position, 10);

    // The exposed-face route keeps the farthest.
    auto exposed = tested;
    // Id 99 is not in the map and is passed over, so wall 2 supplies the faces. Of its crossings
    // 9.8 and 10.0 the farther is kept, which matches a reach of 0.
    exposed.exposed_faces[1] = {99, 2};
    r = walls::trimmed_end(1, exposed, map, joins, {0.0, 0.0}, 1);
    EXPECT_TRUE(near(r.position, 10.0));
    EXPECT_TRUE(r.agrees);
    // The first exposed wall found has no faces: no position.
    exposed.exposed_faces[1] = {4, 2};
    // Wall 4 is in the map, so the search stops there and does not go on to wall 2.
    EXPECT_FALSE(walls::trimmed_end(1, exposed, map, joins, {0.0, 0.0}, 1).agrees);

    // Only a parallel wall: nothing crosses.
    const walls::EndJoinMap only_parallel{{{1, 0}, {3}}};
    r = walls::trimmed_end(1, tested, map, only_parallel, zero, 0);
    // A reach of 0 would match the untouched end, but a join that yields no crossing never agrees
    // here.
    EXPECT_FALSE(r.agrees);
    EXPECT_EQ(r.position, 0);
}

}  // namespace
