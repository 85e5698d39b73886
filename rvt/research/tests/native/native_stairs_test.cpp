/*
 * Feeds hand-made object graphs through FakeWalk to the stairs readers and checks the runs,
 * shapes, counts and railings they derive. The readers share one policy: an element whose graph is
 * incomplete or inconsistent is left out of the result, while a failed walk fails the whole call.
 * Most tests therefore put good and spoiled records side by side and check which ids survive.
 * Geometry is kept to round numbers, so that stations, heights and lengths can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rvt/research/native_stairs.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

using namespace native_graph_fixture;
namespace ns = rvt::research::native_stairs;
using Ids = std::set<std::uint64_t>;

// An element id as the graphs store it: an unsigned "m_id64".
Fv ref(std::uint64_t v) { return Fv::object({{"m_id", Fv::object({{"m_id64", Fv::u64(v)}})}}); }
Fv boolean(bool b) { return Fv::boolean(b); }

// A full set of run type members. Record 21 below carries just the structural depth, and that type
// and its run are then left out.
Members run_type_members() {
    return {{"m_structuralDepth", num(0.5)}, {"m_treadThickness", num(0.1)}, {"m_riserThickness", num(0.05)},
            {"m_nosingLength", num(0.0833)}, {"m_hasMonolithicSupport", boolean(true)}, {"m_hasTread", boolean(true)},
            {"m_hasRiser", boolean(true)}, {"m_riserIsSlanted", boolean(false)}, {"m_riserTreadConnection", i(1)}};
}

// One straight tread. The run type is 0 for straight and 2 for spiral treads; the index is the
// start riser that puts the treads in order.
struct TreadSpec {
    double x = 0, y = 0, z = 0, depth = 1.0;
    std::int64_t run_type = 0, index = 0;
};
// Direction and riser direction are fixed to x and y, so a case can move a tread but cannot turn
// it.
GraphObject tread(const TreadSpec& t) {
    return object("StairsTreadInfo", {{"m_startRiser", obj({{"m_specifiedIdx", i(t.index)}})},
                                      {"m_origin", nums({t.x, t.y, t.z})},
                                      {"m_runDirProj", nums({1, 0, 0})},
                                      {"m_riserDir", nums({0, 1, 0})},
                                      {"m_actDepth", num(t.depth)},
                                      {"m_runType", i(t.run_type)}});
}

// A run climbing along x from (0, 0) at height 1, 3 feet wide, with `n`
// treads one foot deep and risers 0.5 high; treads given in reverse graph
// order so that their start riser index orders them.
Members run_members(bool begin = true) {
    return {{"m_beginWithRiser", boolean(begin)}, {"m_actualRunWidth", num(3)}, {"m_bottomElevation", num(1)},
            {"m_baseRiserIndex", i(0)},           {"m_extendBelowBase", num(0.25)}, {"m_endWithRiser", boolean(false)}};
}
// The run object comes first, then its treads. The hook sees each tread before it is stored, which
// lets a case spoil a single one.
std::vector<GraphObject> run_objects(int n, Members own, const std::function<void(int, TreadSpec&)>& change = {}) {
    std::vector<GraphObject> out{object("StairsRun", std::move(own))};
    for (int k = n - 1; k >= 0; --k) {
        // With a bottom at 1 and risers of 0.5 the treads lie at 1.5, 2 and 2.5. The origin is at
        // y = 1.5, the middle of the 3 foot width, which is why the run's start comes out at (0,
        // 0).
        TreadSpec t{.x = 1.0 * k, .y = 1.5, .z = 1 + 0.5 * (k + 1), .depth = 1.0, .run_type = 0, .index = k};
        if (change) change(k, t);
        out.push_back(tread(t));
    }
    return out;
}

TEST(NativeStairs, StraightRunsFromTheirTreads) {
    FakeWalk fake;
    fake.records = {
        record(1, "StairsRun", run_objects(3, run_members())),
        record(2, "StairsRun", run_objects(1, run_members())),
        record(3, "StairsRun", run_objects(3, run_members(false))),
        record(4, "StairsRun", run_objects(3, run_members(), [](int k, TreadSpec& t) { if (k == 2) t.depth = 1.00001; })),
        record(5, "StairsRun", run_objects(3, run_members(), [](int k, TreadSpec& t) { if (k == 1) t.x += 3e-6; })),
        record(6, "StairsRun", run_objects(3, run_members(), [](int k, TreadSpec& t) { if (k == 1) t.run_type = 2; })),
        record(7, "StairsRun", run_objects(2, run_members())),  // its type has no riser-tread connection
        record(20, "StairsRunType", {object("StairsRunType", run_type_members()), object("SymbolInfo", {{"m_name", Fv::str("Run A")}})}),
        record(21, "StairsRunType", {object("StairsRunType", {{"m_structuralDepth", num(0.5)}})}),
    };
    const std::map<std::uint64_t, std::uint64_t> runs{{1, 20}, {2, 20}, {3, 20}, {4, 20}, {5, 20}, {6, 20}, {7, 21}};
    auto file = small_file(2025);
    const auto graphs = ns::run_graphs(file, runs, fake.walk());
    ASSERT_TRUE(graphs);
    // Run types are read from the same walk as the runs: the seven runs and their two distinct
    // types.
    EXPECT_EQ(fake.asked.back(), (Ids{1, 2, 3, 4, 5, 6, 7, 20, 21}));
    ASSERT_EQ(graphs->types.size(), 1u);
    EXPECT_EQ(graphs->types.at(20).name, "Run A");
    // Stored as the integer 1 and read as a yes or no.
    EXPECT_TRUE(graphs->types.at(20).riser_tread_connection);

    const auto found = ns::native_runs(*graphs, runs);
    // Runs 1 and 2 remain. The others fall out one by one: no riser at the beginning, a tread
    // depth off by 0.00001, an origin off by 0.000003, a tread of another run type, and a type
    // that was not readable.
    ASSERT_EQ(found.size(), 2u);
    const auto& [id, run] = found[0];
    EXPECT_EQ(id, 1u);
    // Three treads give four stations: the start of each tread and the end of the last.
    EXPECT_EQ(run.stations, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(run.start, (ns::Vec2{0, 0}));
    EXPECT_EQ(run.direction, (ns::Vec2{1, 0}));
    EXPECT_EQ(run.riser_direction, (ns::Vec2{0, 1}));
    // From the bottom at 1 to the first tread at 1.5, which is why even the single tread of run 2
    // is enough.
    EXPECT_EQ(run.riser_height, 0.5);
    EXPECT_EQ(run.width, 3);
    EXPECT_EQ(run.cut, ns::RunBaseCut{0.25});
    EXPECT_EQ(run.end_with_riser, false);
    EXPECT_EQ(run.type.nosing_length, 0.0833);
    EXPECT_EQ(found[1].first, 2u);
    EXPECT_EQ(found[1].second.stations, (std::vector<double>{0, 1}));

    fake.fail = true;
    // A failed walk is an error of the call, not an empty result, so the two cannot be confused.
    EXPECT_FALSE(ns::run_graphs(file, runs, fake.walk()));
}

TEST(NativeStairs, BaseCutsAndMemberReaders) {
    struct Case {
        Members members;
        std::optional<ns::RunBaseCut> cut;
    };
    // The extension matters only when the base riser index is 0; with 2 there is no cut and none
    // need be stored. A negative extension is valid. A missing or non-finite extension, and an
    // index that is missing or not an integer, give no answer at all, which is different from
    // NoBaseCut.
    const std::vector<Case> cases{
        {{{"m_baseRiserIndex", i(2)}}, ns::RunBaseCut{ns::NoBaseCut{}}},
        {{{"m_baseRiserIndex", i(0)}, {"m_extendBelowBase", num(-0.5)}}, ns::RunBaseCut{-0.5}},
        {{{"m_baseRiserIndex", i(0)}}, std::nullopt},
        {{{"m_baseRiserIndex", num(0)}}, std::nullopt},
        {{{"m_baseRiserIndex", i(0)}, {"m_extendBelowBase", num(NAN)}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ns::base_cut(obj(c.members)), c.cut);

    const Fv v = obj({{"a", ref(7)}, {"b", id(7)}, {"c", nums({1, 2, INFINITY})}, {"d", i(3)}, {"d", num(4)}});
    EXPECT_EQ(ns::element_id(v, "a"), 7u);
    EXPECT_FALSE(ns::element_id(v, "b"));  // a signed id is not an element id
    // One infinite coordinate spoils the whole point.
    EXPECT_FALSE(ns::point(v, "c"));
    // An integer is accepted as a number, though the next line shows that it is not accepted as a
    // flag.
    EXPECT_EQ(ns::number(v, "d"), 3.0);  // only the first member of a name counts
    EXPECT_FALSE(ns::flag(v, "d"));
}

// Spiral treads of 0.5 rad between radii 1 and 3 around (5, 5).
Fv spiral_tread(double start, double end, double height, std::int64_t run_type = 2) {
    // Corners are pairs of radius and angle, so the angles run from start to end and the radii 1
    // and 3 give a width of 2.
    return obj({{"m_runType", i(run_type)},
                {"m_origin", nums({5, 5, height})},
                {"m_bndBox", obj({{"m_corners", list({nums({1, start}), nums({3, end})})}})}});
}

TEST(NativeStairs, SpiralTreadsTouchRiseAndTurnOneWay) {
    // Must equal the outer radius less the inner one, 3 - 1.
    const Fv root = obj({{"m_actualRunWidth", num(2)}});
    struct Case {
        const char* name;
        std::vector<Fv> treads;
        Fv root;
        bool spiral;
    };
    // Each tread must touch the one before it, lie higher and keep the same sense of turning.
    // Clockwise treads touch with their end at the previous start, and an end at a full turn meets
    // a start at 0. One tread alone shows no sense of turning. A gap of 0.1 rad or a width off by
    // 0.000002 is already too much.
    const std::vector<Case> cases{
        {"counter-clockwise", {spiral_tread(0, 0.5, 1), spiral_tread(0.5, 1, 2), spiral_tread(1, 1.5, 3)}, root, true},
        {"clockwise", {spiral_tread(1, 1.5, 1), spiral_tread(0.5, 1, 2), spiral_tread(0, 0.5, 3)}, root, true},
        {"across the seam", {spiral_tread(5.7831853, 6.283185307179586, 1), spiral_tread(0, 0.5, 2)}, root, true},
        {"same height", {spiral_tread(0, 0.5, 1), spiral_tread(0.5, 1, 1)}, root, false},
        {"changes sense", {spiral_tread(1, 1.5, 1), spiral_tread(1.5, 2, 2), spiral_tread(1, 1.5, 3)}, root, false},
        {"one tread", {spiral_tread(0, 0.5, 1)}, root, false},
        {"gap", {spiral_tread(0, 0.5, 1), spiral_tread(0.6, 1, 2)}, root, false},
        {"straight tread", {spiral_tread(0, 0.5, 1), spiral_tread(0.5, 1, 2, 0)}, root, false},
        {"width off", {spiral_tread(0, 0.5, 1), spiral_tread(0.5, 1, 2)}, obj({{"m_actualRunWidth", num(2 + 2e-6)}}), false},
    };
    for (const auto& c : cases) {
        const auto s = ns::spiral(c.root, c.treads);
        EXPECT_EQ(s.has_value(), c.spiral) << c.name;
        if (s) {
            EXPECT_EQ(s->centre, (ns::Vec2{5, 5}));
            EXPECT_EQ(s->inner_radius, 1);
            EXPECT_EQ(s->outer_radius, 3);
            EXPECT_EQ(s->treads.size(), c.treads.size());
        }
    }
}

TEST(NativeStairs, RunShapesAndStairTypes) {
    auto file = small_file(2025);
    FakeWalk fake;
    fake.records = {
        record(1, "StairsRun", run_objects(2, run_members())),
        record(2, "StairsRun", run_objects(2, run_members(), [](int k, TreadSpec& t) { if (k == 0) t.run_type = 2; })),
        record(3, "StairsRun", {object("StairsRun", {{"m_actualRunWidth", num(2)}}),
                                GraphObject{"StairsTreadInfo", spiral_tread(0, 0.5, 1)},
                                GraphObject{"StairsTreadInfo", spiral_tread(0.5, 1, 2)}}),
        record(4, "StairsRun", {object("StairsRun", {})}),
    };
    const auto shapes = ns::native_run_shapes(file, {1, 2, 3, 4}, fake.walk());
    ASSERT_TRUE(shapes);
    // Run 2 mixes run types and run 4 has no treads, so neither has a shape.
    ASSERT_EQ(shapes->size(), 2u);
    EXPECT_EQ(shapes->at(1).run_type, 0);
    EXPECT_EQ(shapes->at(1).direction, (ns::Vec2{1, 0}));
    EXPECT_EQ(shapes->at(3).run_type, 2);

    auto straight = [](double x, double y) { return std::optional<ns::RunShape>(ns::RunShape{ns::Vec2{x, y}, 0}); };
    // A spiral run has no single direction, so its shape leaves it empty.
    const auto spiral = std::optional<ns::RunShape>(ns::RunShape{std::nullopt, 2});
    const auto other = std::optional<ns::RunShape>(ns::RunShape{ns::Vec2{1, 0}, 1});
    // A straight run type whose direction is not known: it cannot be named, even as the only run.
    const auto blind = std::optional<ns::RunShape>(ns::RunShape{std::nullopt, 0});
    struct Case {
        std::vector<std::optional<ns::RunShape>> runs;
        std::size_t landings;
        std::optional<std::string_view> type;
    };
    // One straight run is named whatever its landings, and a spiral decides the type beside a
    // straight run. Several straight runs need one landing fewer than runs, and the name follows
    // from the turns between them: (1, 0) to (0, 1) is a quarter turn, to (-1, 0) a half turn. The
    // direction (0.6, 0.8) is neither, so it gets no name. One run of unknown shape or of run type
    // 1 leaves the whole stair unnamed.
    const std::vector<Case> cases{
        {{straight(1, 0)}, 2, "STRAIGHT_RUN_STAIR"},
        {{spiral, straight(1, 0)}, 0, "SPIRAL_STAIR"},
        {{other, spiral}, 0, std::nullopt},
        {{straight(1, 0), std::nullopt}, 1, std::nullopt},
        {{blind}, 0, std::nullopt},
        {{straight(1, 0), straight(1, 0)}, 1, "TWO_STRAIGHT_RUN_STAIR"},
        {{straight(1, 0), straight(0, 1)}, 1, "QUARTER_TURN_STAIR"},
        {{straight(1, 0), straight(0, 1)}, 2, std::nullopt},
        {{straight(1, 0), straight(-1, 0)}, 1, "HALF_TURN_STAIR"},
        {{straight(1, 0), straight(0.6, 0.8)}, 1, std::nullopt},
        {{straight(1, 0), straight(0, 1), straight(-1, 0)}, 2, "DOUBLE_RETURN_STAIR"},
        {{straight(1, 0), straight(1, 0), straight(0, 1)}, 2, std::nullopt},
        {{straight(1, 0), straight(0, 1), straight(-1, 0), straight(0, -1)}, 3, "THREE_QUARTER_TURN_STAIR"},
        {{}, 1, std::nullopt},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(ns::stair_predefined_type(cases[k].runs, cases[k].landings), cases[k].type) << k;
}

// The stair a run belongs to, its first and last riser index and its two elevations; riser count
// and height follow from the differences.
Members run_counts(std::uint64_t stair, std::int64_t base, std::int64_t top, double bottom_z, double top_z, bool end = true) {
    return {{"m_stairsId", ref(stair)},        {"m_baseRiserIndex", i(base)},   {"m_topRiserIndex", i(top)},
            {"m_bottomElevation", num(bottom_z)}, {"m_topElevation", num(top_z)}, {"m_beginWithRiser", boolean(true)},
            {"m_endWithRiser", boolean(end)}};
}

TEST(NativeStairs, StairAndRunCounts) {
    auto file = small_file(2025);
    FakeWalk fake;
    fake.records = {
        record(1, "StairsRun", {object("StairsRun", run_counts(9, 0, 16, 0, 10.5))}),
        record(2, "StairsRun", {object("StairsRun", run_counts(9, 4, 4, 0, 10.5))}),
        record(3, "StairsRun", {object("StairsRun", run_counts(9, 0, 4, 2, 2))}),
        record(4, "StairsRun", {object("StairsRun", run_counts(9, INT64_MIN, INT64_MAX, 0, 1))}),
        record(9, "StairsElement", {object("StairsElement", {{"m_actualNumberOfRisers", i(16)}, {"m_actualRiserHeight", num(0.65625)},
                                                             {"m_actualTreadDepth", num(0.9)}})}),
        record(10, "StairsElement", {object("StairsElement", {{"m_actualNumberOfRisers", i(16)}, {"m_actualRiserHeight", num(0.5)},
                                                              {"m_actualTreadDepth", num(0)}})}),
    };
    const auto counts = ns::native_stair_counts(file, {9, 10}, {1, 2, 3, 4}, fake.walk());
    ASSERT_TRUE(counts);
    // Run 1 has 16 - 0 risers over 10.5. Run 2 has no risers between its indices and run 3 no
    // height. The indices of run 4 lie so far apart that their difference does not fit 64 signed
    // bits, so it must be refused and not wrapped.
    ASSERT_EQ(counts->runs.size(), 1u);
    EXPECT_EQ(counts->runs.at(1).riser_count, 16);
    EXPECT_EQ(counts->runs.at(1).height, 10.5);
    EXPECT_EQ(counts->runs.at(1).stair, 9u);
    // Stair 10 is left out for its tread depth of 0.
    ASSERT_EQ(counts->stairs.size(), 1u);
    EXPECT_EQ(counts->stairs.at(9).tread_depth, 0.9);
}

GraphObject railing(Members m) { return object("BaseRailing", std::move(m)); }
// The parameter span is the line's length; the vector gives only the direction. Sketch 60 has a
// vector of length 2 and still counts as 12 long, not 24.
GraphObject line(double t0, double t1, double dx, double dy) {
    return object("GLine", {{"m_endParams", nums({t0, t1})}, {"m_dirVec", nums({dx, dy, 0})}});
}
// The second tread is fixed at run type 0, so any other run_type makes the treads disagree and the
// run unusable.
std::vector<GraphObject> straight_run(std::uint64_t stair, std::int64_t risers, double dx, double dy, std::int64_t run_type = 0) {
    std::vector<GraphObject> out{object("StairsRun", run_counts(stair, 0, risers, 0, 5))};
    out.push_back(object("StairsTreadInfo", {{"m_runDirProj", nums({dx, dy, 0})}, {"m_runType", i(run_type)}}));
    out.push_back(object("StairsTreadInfo", {{"m_runDirProj", nums({dx, dy, 0})}, {"m_runType", i(0)}}));
    return out;
}

TEST(NativeStairs, RailingsAlongStraightRuns) {
    auto file = small_file(2025);
    FakeWalk fake;
    fake.records = {
        record(1, "Railing", {railing({{"m_stairsId", ref(50)}, {"m_sketchId", ref(60)}})}),
        record(2, "Railing", {railing({{"m_stairsId", ref(50)}, {"m_sketchId", ref(61)}, {"m_assocLevelId", ref(3)}})}),
        record(3, "Railing", {railing({{"m_stairsId", ref(50)}, {"m_sketchId", ref(62)}})}),
        record(4, "Railing", {railing({{"m_stairsComponentId", ref(77)}})}),
        record(5, "Railing", {railing({{"m_stairsId", ref(51)}, {"m_sketchId", ref(63)}})}),
        record(6, "Railing", {railing({{"m_stairsId", ref(50)}, {"m_sketchId", ref(64)}})}),
        record(50, "StairsElement", {object("StairsElement", {{"m_actualRiserHeight", num(0.5)}, {"m_actualTreadDepth", num(1.0)}})}),
        record(51, "StairsElement", {object("StairsElement", {{"m_actualRiserHeight", num(0.5)}, {"m_actualTreadDepth", num(1.0)}})}),
        record(70, "StairsRun", straight_run(50, 10, 1, 0)),
        record(71, "StairsRun", straight_run(50, 6, 1, 0)),
        record(72, "StairsRun", straight_run(51, 10, 0, 1, 2)),  // mixed tread run types: no run
        record(60, "Sketch", {line(0, 12, 2, 0)}),               // longer than the run
        record(61, "Sketch", {line(3, 7, -1, 0)}),               // shorter: sloped all along
        record(62, "Sketch", {line(0, 4, 1, 0), line(0, 4, 0, 1)}),
        record(63, "Sketch", {line(0, 4, 0, 1)}),
        record(64, "Sketch", {line(0, 4, 0, 1)}),  // perpendicular to every run
    };
    const auto records = ns::railing_records(file, {1, 2, 3, 4, 5, 6}, fake.walk());
    ASSERT_TRUE(records);
    // The stairs and sketches that the railings name. Component 77 is not among them, since a
    // railing on a component is just noted as such.
    EXPECT_EQ(fake.asked.back(), (Ids{50, 51, 60, 61, 62, 63, 64}));
    EXPECT_EQ(records->stairs.size(), 5u);
    EXPECT_FALSE(records->stairs.contains(4));
    EXPECT_EQ(records->on_component, Ids{4});
    EXPECT_EQ(records->on_level, Ids{2});
    // Railing 3 has a sketch with a corner, stair 51 has no usable run and railing 6 is
    // perpendicular to its stair's runs. They keep their stair but get no length.
    ASSERT_EQ(records->lengths.size(), 2u);
    // Ten risers make nine treads of 1 foot, so 9 of the 12 feet are sloped. A rise of 0.5 over a
    // going of 1 stretches these by the square root of 1.25, and the other 3 feet stay level.
    EXPECT_NEAR(records->lengths.at(1), 12 + 9 * (std::sqrt(1.25) - 1), 1e-12);
    EXPECT_NEAR(records->lengths.at(1), 13.0623, 1e-4);
    // The sketch runs against the run's direction, which still counts as along it. Its 4 feet are
    // fewer than the run's 9, so all of them are stretched.
    EXPECT_NEAR(records->lengths.at(2), 4 * std::sqrt(1.25), 1e-12);

    fake.records.push_back(record(80, "RailingType", {object("StairsRailingAttr", {{"m_topRailHeight", num(3.5)}})}));
    fake.records.push_back(record(81, "RailingType", {object("StairsRailingAttr", {{"m_topRailHeight", num(0)}})}));
    fake.records.push_back(record(82, "RailingType", {object("StairsRailingAttr", {{"m_topRailHeight", Fv::str("3")}})}));
    const auto heights = ns::railing_type_heights(file, {80, 81, 82}, fake.walk());
    ASSERT_TRUE(heights);
    // A height of 0 and a height stored as text are both left out, so a type that is present has a
    // usable height.
    EXPECT_EQ(*heights, (std::map<std::uint64_t, double>{{80, 3.5}}));
}

TEST(NativeStairs, SlopedRailingLengthNeedsFiniteValuesAndAPositiveGoing) {
    EXPECT_NEAR(*ns::sloped_railing_length(12, 9, 0.5, 1), 13.0623, 1e-4);
    // Path, run, rise and going in that order. Each row spoils one of them, and a path or run of 0
    // is refused like a going of 0, so no length is made up from a division by zero or an empty
    // path.
    for (const auto& [path, run, rise, going] : std::vector<std::array<double, 4>>{
             {12, 9, NAN, 1}, {12, 9, INFINITY, 1}, {12, 9, 0.5, 0}, {12, 9, 0.5, -1}, {NAN, 9, 0.5, 1}, {0, 9, 0.5, 1}, {12, 0, 0.5, 1}})
        EXPECT_FALSE(ns::sloped_railing_length(path, run, rise, going)) << path << " " << run << " " << rise << " " << going;
}

}  // namespace
