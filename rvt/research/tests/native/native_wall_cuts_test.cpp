/*
 * Runs the readers for wall cut steps, column joins, mullion hosts, openings and symbol cuts on
 * hand-built graphs served by a FakeWalk. Its records stand for a document, its fail switch makes
 * a walk fail, and its counter shows how many walks a reader needed. References inside a graph are
 * an offset or token that must match an edge or an object, so the two sides of a fixture have to
 * be changed together. Geometry readers take an optional mesher: some tests pass a stub with fixed
 * points, and the last one uses the readers' own on faces made by a builder.
 */
#include <gtest/gtest.h>

#include "rvt/research/native_column_joins.hpp"
#include "rvt/research/native_mullion_hosts.hpp"
#include "rvt/research/native_wall_cuts.hpp"
#include "rvt/research/tests/face_graph_fixture.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

using namespace native_graph_fixture;
namespace cuts = rvt::research::native_wall_cuts;
namespace columns = rvt::research::native_column_joins;
using Ids = std::set<std::uint64_t>;
using Kind = cuts::WallCutKind;

// Goes through the memo that the wall readers keep for a file: what a failed walk leaves behind,
// what a good one stores, and which later questions it answers without walking.
TEST(NativeWallCuts, StepsAreReadOncePerFileAndAFailedWalkKeepsNothing) {
    FakeWalk fake;
    fake.records = {
        record(10, "SWall",
               {object("Wall", {}),
                object("WallCutoutGStep", {{"m_instId", id(70)}, {"m_bCutSomething", i(2)}, {"m_id", u(5)}}),
                object("WallShadowCutoutGStep", {{"m_instId", id(71)}, {"m_otherWallId", id(11)}, {"m_ggId", u(9)}}),
                object("WallRectOpeningGStep", {{"m_id", u(6)}}),  // no cutting element: no step
                object("WallEmbedWallGStep", {{"m_instId", id(72)}, {"m_bCutSomething", Fv::boolean(false)}, {"m_id", i(7)}}),
                object("JoinToRoofGStep", {{"m_baseOrTop", i(1)}})}),
        record(11, "ArcWall", {object("Wall", {}), object("JoinToRoofGStep", {{"m_baseOrTop", i(0)}})}),
        record(12, "Floor", {object("Floor", {})}),
    };
    auto file = small_file();
    // The failing call comes first on purpose. Had it marked wall 10 as asked, the next call would
    // answer from the memo and find no steps.
    fake.fail = true;
    EXPECT_FALSE(cuts::wall_cut_steps(file, {10}, fake.walk()));
    EXPECT_TRUE(cuts::wall_cut_memo(file).asked_wall_ids.empty());
    fake.fail = false;

    // Id 13 has no record at all, unlike the floor 12, which has one without steps.
    auto steps = cuts::wall_cut_steps(file, {10, 11, 12, 13}, fake.walk());
    ASSERT_TRUE(steps);
    // One entry per step with a cutting element, in object order. An m_bCutSomething of 2 reads as
    // true and a missing one stays unset, distinct from false. The signed m_id 7 of the embedded
    // wall gives no step id, while the unsigned 5 does. The shadow cutout takes its source from
    // m_otherWallId and m_ggId, here 11 and 9.
    const std::vector<cuts::WallCutStep> expected{
        {.step_id = 5, .source = std::nullopt, .instance_id = 70, .cuts_something = true, .kind = Kind::Cutout},
        {.step_id = std::nullopt, .source = std::pair{11ull, 9ull}, .instance_id = 71, .cuts_something = std::nullopt,
         .kind = Kind::ShadowCutout},
        {.step_id = std::nullopt, .source = std::nullopt, .instance_id = 72, .cuts_something = false, .kind = Kind::EmbedWall},
    };
    EXPECT_EQ(steps->at(10), expected);
    // A record without steps gives an empty list, whereas an id without a record is missing from
    // the map.
    EXPECT_TRUE(steps->at(11).empty() && steps->at(12).empty());
    EXPECT_FALSE(steps->contains(13));
    // Wall 10 is in this set although it has a JoinToRoofGStep, with m_baseOrTop 1; wall 11 has
    // the value 0 and is out. The floor is no wall and is out as well.
    EXPECT_EQ(cuts::wall_cut_memo(file).walls_without_roof_join, Ids{10});

    // Asked before, found or not: no second walk.
    const int walks = fake.walks;
    EXPECT_TRUE(cuts::wall_cut_steps(file, {13, 10}, fake.walk()));
    EXPECT_TRUE(cuts::remember_wall_records(file, {11}, fake.walk()));
    EXPECT_TRUE(cuts::wall_cut_steps(file, {}, fake.walk())->empty());
    EXPECT_EQ(fake.walks, walks);
}

TEST(NativeColumnJoins, PairStepsAndWallSides) {
    // The other id is passed as a value and the step number may be missing, so a pair can be
    // incomplete on either side.
    auto pair = [](std::string cls, std::optional<std::int64_t> step, Fv other) {
        Members m{{"m_otherId", std::move(other)}};
        if (step) m.push_back({"m_id", i(*step)});
        return object(std::move(cls), std::move(m));
    };
    FakeWalk fake;
    fake.records = {
        record(1, "Column",
               {object("Column", {}), pair("CutPairGStep", 9, id(30)), pair("CutPairGStep", 2, id(31)),
                pair("CutPairGStep", std::nullopt, id(32)), pair("CleanPairGStep", 1, id(40))}),
        record(2, "Column", {object("Column", {}), pair("CutPairGStep", 1, id(33)), pair("CleanPairGStep", 2, id(-4))}),
        record(3, "Column", {object("Column", {})}),
    };
    auto file = small_file();
    auto joins = columns::joins(file, {1, 2, 3}, fake.walk());
    ASSERT_TRUE(joins);
    // The order follows the step number, not the place in the graph: step 2 with 31 comes before
    // step 9 with 30. The pair with 32 has no number, so it is in the set but not in the order.
    EXPECT_EQ(joins->cut_order.at(1), (std::vector<std::uint64_t>{31, 30}));
    EXPECT_EQ(joins->cut_pairs.at(1), (Ids{30, 31, 32}));
    EXPECT_EQ(joins->clean_pairs.at(1), Ids{40});
    // An unreadable pair drops both pair sets but not the order.
    EXPECT_FALSE(joins->cut_pairs.contains(2) || joins->clean_pairs.contains(2));
    EXPECT_EQ(joins->cut_order.at(2), std::vector<std::uint64_t>{33});
    // Column 3 was read in full and has no clean pair. Column 2 has one that could not be read, so
    // it is not listed as being without.
    EXPECT_EQ(joins->without_clean_pair, Ids{3});
    // An empty set means read and none found; column 2 above has no entry, which means not known.
    EXPECT_TRUE(joins->cut_pairs.at(3).empty());
    EXPECT_TRUE(columns::joins(file, {}, fake.walk())->cut_pairs.empty());
    // Asking for no columns must not start a walk.
    EXPECT_EQ(fake.walks, 1);

    // The driver's curve is reached by the edge from object 1 at offset 8 to object 2, so the
    // order of the three objects matters.
    auto wall = [](std::uint64_t wall_id, std::optional<bool> flipped) {
        Members own;
        if (flipped) own.push_back({"m_isFlipped", Fv::boolean(*flipped)});
        return record(wall_id, "SWall",
                      {object("Wall", std::move(own)), object("VWallDriver", {{"m_pCrv", obj({{"offset", u(8)}})}}),
                       object("GLine", {{"m_origin", nums({1, 2, 0})}, {"m_dirVec", nums({0, 2, 0})}})},
                      {{.source = 1, .offset = 8, .target = 2}});
    };
    fake.records = {wall(5, false), wall(6, true), wall(7, std::nullopt)};
    auto sides = columns::wall_sides(file, {5, 6, 7}, fake.walk());
    ASSERT_TRUE(sides);
    // A side is the line's origin followed by a unit normal. The direction (0, 2) becomes (0, 1),
    // and a quarter turn to the left gives (-1, 0); a flipped wall negates that to (1, -0), where
    // -0.0 compares equal to 0. Wall 7 does not say whether it is flipped and gets no side.
    EXPECT_EQ(*sides, (std::map<std::uint64_t, columns::WallSide>{{5, {1, 2, -1, 0}}, {6, {1, 2, 1, -0.0}}}));
}

}  // namespace

namespace {

namespace mh = rvt::research::native_mullion_hosts;

TEST(NativeMullionHosts, PlainHostsAndLinks) {
    // A missing host or symbol is left out of the members instead of being written as -1.
    auto mullion = [](std::uint64_t self, std::optional<std::int64_t> host, std::optional<std::int64_t> symbol) {
        Members m;
        if (host) m.push_back({"m_hostId", id(*host)});
        if (symbol) m.push_back({"m_masterSymbolId", id(*symbol)});
        return record(self, "Mullion", {object("Mullion", std::move(m))});
    };
    auto symbol = [](std::uint64_t self, Members own, bool rect) {
        std::vector<GraphObject> objects{object("SysMullionFamSym", std::move(own))};
        if (rect) objects.push_back(object("SysRectMullionProfile", {}));
        return record(self, "SysMullionFamSym", std::move(objects));
    };
    FakeWalk fake;
    // Mullion 1 is the plain case, and the others differ from it in one thing: 2 in a host of
    // class ArcWall, 3 in a host with an extrusion step, 4 in having no symbol, 5 in a symbol with
    // a real profile id, 6 in a symbol that does not say its profile id.
    fake.records = {
        mullion(1, 10, 20), mullion(2, 11, 20), mullion(3, 12, 20), mullion(4, 10, std::nullopt), mullion(5, 10, 21),
        mullion(6, 10, 22),
        record(10, "SWall", {object("Wall", {})}),
        record(11, "ArcWall", {object("Wall", {})}),
        record(12, "SWall", {object("Wall", {}), object("ExtrusionGStep", {})}),
        symbol(20, {{"m_profileId", id(-1)}}, true),
        symbol(21, {{"m_profileId", id(4711)}}, true),
        symbol(22, {{"m_other", i(1)}}, true),
    };
    // The walk visits wanted ids and every record of the three classes.
    auto file = small_file();
    auto hosts = mh::mullion_hosts(file, {1, 2, 3, 4, 5, 6}, fake.walk());
    ASSERT_TRUE(hosts);
    // Mullion 4 has a host but no master symbol, and is missing here too.
    EXPECT_EQ(hosts->host_walls, (std::map<std::uint64_t, std::uint64_t>{{1, 10}, {2, 11}, {3, 12}, {5, 10}, {6, 10}}));
    EXPECT_EQ(hosts->master_symbols.at(1), 20u);
    // Being hosted and being plainly hosted are separate answers: 2, 3, 5 and 6 have a host wall
    // above but do not pass here. An m_profileId that is absent does not count as -1.
    EXPECT_EQ(hosts->plain_hosted, Ids{1});

    // The first object with the member decides: -1 gives no host, a text
    // passes on to the next object.
    const std::vector<GraphObject> negative{object("A", {{"m_hostId", id(-1)}}), object("B", {{"m_hostId", id(5)}})};
    EXPECT_FALSE(mh::linked(negative, "m_hostId"));
    const std::vector<GraphObject> text{object("A", {{"m_hostId", Fv::str("x")}}), object("B", {{"m_hostId", id(5)}})};
    EXPECT_EQ(mh::linked(text, "m_hostId"), 5u);
}

}  // namespace

#include "rvt/research/native_symbol_cuts.hpp"

namespace {

namespace sc = rvt::research::native_symbol_cuts;

// The direction is the full difference b - a and the parameters run from 0 to 1, so the line ends
// exactly at b without a unit direction.
GraphObject line_object(std::array<double, 3> a, std::array<double, 3> b) {
    return object("GLine", {{"m_origin", nums({a[0], a[1], a[2]})},
                            {"m_dirVec", nums({b[0] - a[0], b[1] - a[1], b[2] - a[2]})},
                            {"m_endParams", nums({0, 1})}});
}

TEST(NativeSymbolCuts, CutLoopOfASymbolAndInstanceHosts) {
    // The symbol's one cut loop: a 3 by 7 rectangle in the plane y = 0.
    auto pointer = [](std::uint64_t offset) { return Fv::pointer_value(1, std::nullopt, offset); };
    ObjectGraph g;
    // The offsets 10 and 20 to 23 have to agree with the edges below, which lead from the symbol
    // to the loop and from the loop to its four lines.
    g.objects = {object("FamilySymbol", {{"m_pCutLoops", list({pointer(10)})}}),
                 object("CurveLoop", {{"m_open", Fv::boolean(false)}, {"m_curves", list({pointer(20), pointer(21), pointer(22), pointer(23)})}}),
                 line_object({0, 0, 0}, {3, 0, 0}), line_object({3, 0, 0}, {3, 0, 7}), line_object({3, 0, 7}, {0, 0, 7}),
                 line_object({0, 0, 7}, {0, 0, 0})};
    g.edges = {{.source = 0, .offset = 10, .target = 1, .token = 1}, {.source = 1, .offset = 20, .target = 2, .token = 1},
               {.source = 1, .offset = 21, .target = 3, .token = 1}, {.source = 1, .offset = 22, .target = 4, .token = 1},
               {.source = 1, .offset = 23, .target = 5, .token = 1}};
    // The loop is reduced to its two extreme corners, (0, 0, 0) and (3, 0, 7).
    EXPECT_EQ(sc::cut_loop(g), (sc::CutLoop{0, 0, 0, 3, 0, 7}));
    // A loop that does not close gives nothing.
    auto open = g;
    // The third line now ends at z = 6 while the last one still starts at z = 7, a gap of 1. The
    // change is made on a copy.
    open.objects[4] = line_object({3, 0, 7}, {0, 0, 6});
    EXPECT_FALSE(sc::cut_loop(open));

    FakeWalk fake;
    fake.records = {record(1, "FamilyInstance", {object("FamilyInstance", {{"m_hostId", id(-1)}}), object("Info", {{"m_hostId", id(40)}})}),
                    record(2, "FamilyInstance", {object("FamilyInstance", {})})};
    auto file = small_file();
    auto hosts = sc::instance_hosts(file, {1, 2}, fake.walk());
    ASSERT_TRUE(hosts);
    // Here a host of -1 in the first object does not end the search, and the 40 in the second is
    // taken. The mullion reader's linked stops at -1, so the two lookups cannot replace each
    // other.
    EXPECT_EQ(*hosts, (std::map<std::uint64_t, std::uint64_t>{{1, 40}}));
    EXPECT_FALSE(sc::point2(nullptr));
}

}  // namespace

namespace {

TEST(NativeWallCuts, RectangularOpeningAndInstanceCutBoxes) {
    // One fake serves both halves of the test, so its walk count at the end covers both readers.
    FakeWalk fake;
    fake.records = {
        // Two corner points of the opening.
        record(1, "Opening", {object("RectOpeningData", {{"m_aPoint", list({nums({1, 2, 3}), nums({0, 5, 1})})}})}),
        // Corners along the host wall's line and above its origin.
        record(2, "Opening",
               {object("RectOpeningData", {{"m_lowerLeftCorner", nums({1, 0.5})}, {"m_upperRightCorner", nums({3, 2.5})}}),
                object("SWallRectOpening", {{"m_hostId", id(10)}})}),
        // A second point that is a text: no box at all.
        record(3, "Opening", {object("RectOpeningData", {{"m_aPoint", list({nums({1, 2, 3}), Fv::str("x")})}})}),
        record(10, "SWall",
               {object("Wall", {}), object("VWallDriver", {{"m_pCrv", obj({{"pointer_token", u(7)}})}}),
                object("GLine", {{"m_origin", nums({5, 5, 1})}, {"m_dirVec", nums({0, 1, 0})}, {"m_endParams", nums({0, 4})}}, 7)}),
    };
    auto file = small_file();
    auto boxes = cuts::rect_opening_boxes(file, {1, 2, 3}, fake.walk());
    ASSERT_TRUE(boxes);
    // Box 1 takes the least and greatest value on each axis, since neither of its points is a
    // corner of the lows. Box 2 starts from the host line at (5, 5, 1) along y: 1 and 3 along the
    // line give y 6 and 8, the heights 0.5 and 2.5 give z 1.5 and 3.5, and x stays 5. Opening 3
    // has one good point, which is not enough.
    EXPECT_EQ(*boxes, (std::map<std::uint64_t, cuts::Box>{{1, {0, 2, 1, 1, 5, 3}}, {2, {5, 6, 1.5, 5, 8, 3.5}}}));

    // An instance placed turned a quarter about z and moved, whose symbol's
    // cut geometry has the two points (0,0,0) and (1,2,3).
    fake.records = {
        record(20, "FamilyInstance",
               {object("FamilyInstance", {}),
                object("InstanceInfo", {{"m_symbolId", id(30)},
                                        {"m_Trf", obj({{"m_3x3", list({nums({0, -1, 0}), nums({1, 0, 0}), nums({0, 0, 1})})},
                                                       {"m_or", nums({10, 20, 0})}})}})}),
        record(30, "FamilySymbol",
               {object("FamilySymbol", {{"m_complexCutGeoms", list({Fv::pointer_value(1, std::nullopt, 8)})}}),
                object("Geometry", {{"m_pFaces", list({Fv::pointer_value(2, std::nullopt, 16)})}}), object("Face", {})},
               {{.source = 0, .offset = 8, .target = 1, .token = 1}, {.source = 1, .offset = 16, .target = 2, .token = 2}}),
    };
    // Gives the same two points for whatever face it is handed, so the result depends on the
    // reader finding the face and on the placement, not on meshing.
    const rvt::research::native_graph_reads::FaceMesher mesher =
        [](const ObjectGraph&, std::size_t) -> std::expected<std::optional<std::vector<rvt::research::native_graph_reads::Point3>>,
                                                              rvt::error::Error> {
        return std::vector<rvt::research::native_graph_reads::Point3>{{0, 0, 0}, {1, 2, 3}};
    };
    auto placed = cuts::instance_cut_boxes(file, {20}, fake.walk(), mesher);
    ASSERT_TRUE(placed);
    // The rows of m_3x3 are applied to the point, then the origin is added: (1, 2, 3) turns to
    // (-2, 1, 3) and moves to (8, 21, 3), while (0, 0, 0) lands on (10, 20, 0). Reading columns as
    // rows would turn the other way and give x from 10 to 12.
    EXPECT_EQ(*placed, (std::map<std::uint64_t, cuts::Box>{{20, {8, 20, 0, 10, 21, 3}}}));
    // Two walks on average for a reader: openings and instances point to other elements, the host
    // walls and symbols, whose ids are known only after the first records are read.
    EXPECT_EQ(fake.walks, 4);
}

}  // namespace

namespace {

// A plain line of a symbol's graphics from x0 to x1, with its category and
// display flags.
GraphObject drawn_line(double x0, double x1, Fv category = i(-1), std::uint64_t flags = 0) {
    // The category is a value so that a signed and an unsigned -1 can be told apart. The
    // parameters 0 and 1 make the line run from x0 to x1.
    return object("GLine", {{"m_GInfo", obj({{"m_categoryId", obj({{"m_id", obj({{"m_id64", std::move(category)}})}})},
                                             {"m_flags", u(flags)}})},
                            {"m_origin", nums({x0, 0, 0})},
                            {"m_dirVec", nums({x1 - x0, 0, 0})},
                            {"m_endParams", nums({0, 1})}});
}

TEST(NativeSymbolCuts, FaceHostedCutsAndSymbolWireWidths) {
    // The m_hostId of these instances names a sketch plane, not the element that is cut; that one
    // is found through the plane's reference.
    auto instance = [](std::uint64_t id_, std::int64_t plane, std::int64_t symbol) {
        return record(id_, "FamilyInstance",
                      {object("FamilyInstance", {{"m_hostId", id(plane)}}), object("InstanceInfo", {{"m_symbolId", id(symbol)}})});
    };
    auto plane = [](std::uint64_t id_, std::vector<GraphObject> objects) { return record(id_, "SketchPlane", std::move(objects)); };
    auto on_element = [](std::int64_t element) { return object("GeomOnPlaneRef", {{"m_geomRef", obj({{"m_elemId", id(element)}})}}); };
    // Symbol 30 has a cut solid; symbol 31 has only a cut loop.
    auto solid_symbol = record(30, "FamilySymbol",
                               {object("FamilySymbol", {{"m_pCutLoops", list({})},
                                                         {"m_complexCutGeoms", list({Fv::pointer_value(1, std::nullopt, 8)})}}),
                                object("Geometry", {{"m_pFaces", list({Fv::pointer_value(2, std::nullopt, 16)})}}), object("Face", {})},
                               {{.source = 0, .offset = 8, .target = 1, .token = 1}, {.source = 1, .offset = 16, .target = 2, .token = 2}});
    // Returns two points for a face, which the test counts as the vertices of a cut.
    const rvt::research::native_graph_reads::FaceMesher mesher =
        [](const ObjectGraph&, std::size_t) -> std::expected<std::optional<std::vector<rvt::research::native_graph_reads::Point3>>,
                                                              rvt::error::Error> {
        return std::vector<rvt::research::native_graph_reads::Point3>{{0, 0, 0}, {1, 2, 3}};
    };
    FakeWalk fake;
    fake.records = {
        instance(1, 50, 30),                                 // a plane on element 90
        instance(2, -1, 30),                                 // no host
        instance(3, 51, 30),                                 // a plane without a reference
        instance(4, 52, 31),                                 // a symbol without a cut solid
        instance(5, 53, 30),                                 // a reference without an element; a second one not looked at
        instance(6, 50, 30),                                 // the same plane again
        plane(50, {on_element(90)}),
        plane(51, {object("Plane", {})}),
        plane(52, {on_element(91)}),
        plane(53, {object("GeomOnPlaneRef", {{"m_geomRef", obj({})}}), on_element(92)}),
        solid_symbol,
        record(31, "FamilySymbol", {object("FamilySymbol", {})}),
    };
    auto file = small_file();
    auto cuts = sc::face_hosted_cuts(file, {1, 2, 3, 4, 5, 6}, fake.walk(), mesher);
    ASSERT_TRUE(cuts);
    // Instances 1 and 6 remain, both on plane 50. Instance 5 shows that the first GeomOnPlaneRef
    // decides: it names no element, and the good reference to 92 after it is not used.
    ASSERT_EQ(cuts->size(), 2u);
    EXPECT_EQ((*cuts)[0].instance, 1u);
    EXPECT_EQ((*cuts)[0].host_element, 90u);
    EXPECT_EQ((*cuts)[0].vertices.size(), 2u);
    EXPECT_EQ((*cuts)[1].instance, 6u);
    // Symbols and planes are fetched together in the last walk. The shared plane 50 is asked for
    // once, and the host elements 90 to 92 are not walked at all.
    EXPECT_EQ(fake.asked.back(), (std::set<std::uint64_t>{30, 31, 50, 51, 52, 53}));
    // No placement: one walk only; a failing walk is the error.
    FakeWalk none;
    // An instance without a host leaves no symbol or plane to look up, so the second walk is
    // dropped.
    none.records = {instance(2, -1, 30)};
    ASSERT_TRUE(sc::face_hosted_cuts(file, {2}, none.walk(), mesher));
    EXPECT_EQ(none.walks, 1);
    none.fail = true;
    EXPECT_FALSE(sc::face_hosted_cuts(file, {2}, none.walk(), mesher));

    FakeWalk drawings;
    drawings.records = {
        // Two lines over -0.45..0.45 and -0.3..0.5; a hidden line and one of
        // another category's unsigned -1 are not counted.
        record(40, "FamilySymbol", {drawn_line(-0.45, 0.45), drawn_line(-0.3, 0.5), drawn_line(-3, 3, i(-1), 0x20),
                                    drawn_line(-4, 4, u(~std::uint64_t{0}))}),
        // Nested components: no width.
        record(41, "FamilySymbol", {drawn_line(0, 1), object("GInstance", {})}),
        // Seen twice, nearly the same: the first width stays.
        record(42, "FamilySymbol", {drawn_line(0, 0.9)}),
        record(42, "FamilySymbol", {drawn_line(0, 0.9000001)}),
        // Seen twice, different: no width.
        record(43, "FamilySymbol", {drawn_line(0, 0.9)}),
        record(43, "FamilySymbol", {drawn_line(0, 0.95)}),
        record(43, "FamilySymbol", {drawn_line(0, 0.9)}),
    };
    // Symbols 41 and 43 give no width but do not fail the call.
    auto widths = sc::symbol_wire_widths(file, {40, 41, 42, 43}, drawings.walk());
    ASSERT_TRUE(widths);
    ASSERT_EQ(widths->size(), 2u);
    // The width spans all counted lines together, from -0.45 to 0.5, and is not the longest single
    // line of 0.9. The hidden line would have made it 6 and the one with the unsigned category 8.
    EXPECT_NEAR(widths->at(40), 0.95, 1e-12);
    // The tolerance is far below the 1e-7 between the two copies, so it proves that the first was
    // kept. Symbol 43 stays out although its third copy agrees with its first: a disagreement is
    // final.
    EXPECT_NEAR(widths->at(42), 0.9, 1e-12);
    drawings.fail = true;
    EXPECT_FALSE(sc::symbol_wire_widths(file, {40}, drawings.walk()));
}

// A family symbol whose one cut geometry is two saved faces, the bottom and
// the top of a 2 x 0.5 x 3 box, meshed by the readers' own mesher; and a
// symbol whose face has no surface, which fails to mesh.
Record box_symbol(std::uint64_t id, bool broken = false) {
    face_graph_fixture::Builder b;
    const auto symbol = b.add("FamilySymbol");
    const auto geometry = b.add("Geometry");
    // Corners in the plane's own coordinates; with the axes along x and y they are x and y
    // directly, and both faces share them.
    const std::vector<face_graph_fixture::UV> bottom{{0, 0}, {2, 0}, {2, 0.5}, {0, 0.5}};
    std::vector<Fv> faces;
    // The bottom comes first and the top last, which the test relies on when it looks at the last
    // vertex.
    for (const double z : {0.0, 3.0}) {
        const auto f = b.face(b.plane({0, 0, z}, {1, 0, 0}, {0, 1, 0}));
        b.polygon_loop(f, bottom);
        // Without its surface the face still has a loop and is still listed, so the failure comes
        // from meshing and not from a missing face.
        if (broken) b.remove(f, "m_pSurf");
        faces.push_back(b.ptr(f));
    }
    b.set(geometry, {{"m_pFaces", Fv::list(std::move(faces))}});
    // The empty list of cut loops makes the symbol one without a loop, whether or not its faces
    // mesh.
    b.set(symbol, {{"m_pCutLoops", Fv::list({})}, {"m_complexCutGeoms", Fv::list({b.ptr(geometry)})}});
    Record r;
    r.element_id = id;
    r.class_name = "FamilySymbol";
    // Moving the graph out has to come after the last use of the builder.
    r.graph = std::move(b.graph);
    return r;
}

TEST(NativeSymbolCuts, SavedFacesMeshIntoCutBoxesHostedCutsAndCutSolids) {
    // The rotation is the identity, so a placed point differs from the symbol's own by (10, 20, 0)
    // alone.
    auto placed = [](std::uint64_t id_, std::int64_t host, std::int64_t symbol) {
        return record(id_, "FamilyInstance",
                      {object("FamilyInstance", {{"m_hostId", id(host)}}),
                       object("InstanceInfo", {{"m_symbolId", id(symbol)},
                                               {"m_Trf", obj({{"m_3x3", list({nums({1, 0, 0}), nums({0, 1, 0}), nums({0, 0, 1})})},
                                                              {"m_or", nums({10, 20, 0})}})}})});
    };
    FakeWalk fake;
    // Both instances sit on the same plane, and they differ just in their symbol; what is missing
    // for 2 is due to the broken faces.
    fake.records = {
        placed(1, 50, 30),
        placed(2, 50, 31),
        record(50, "SketchPlane", {object("GeomOnPlaneRef", {{"m_geomRef", obj({{"m_elemId", id(90)}})}})}),
        box_symbol(30),
        box_symbol(31, true),
    };
    auto file = small_file();
    // A cabinet cutout: the symbol's box placed by the instance.
    const auto boxes = cuts::instance_cut_boxes(file, {1, 2}, fake.walk());
    ASSERT_TRUE(boxes);
    // The box from (0, 0, 0) to (2, 0.5, 3) is moved by (10, 20, 0). Instance 2 is left out and
    // does not fail the call for instance 1.
    EXPECT_EQ(*boxes, (std::map<std::uint64_t, cuts::Box>{{1, {10, 20, 0, 12, 20.5, 3}}}));
    // A face-hosted cut: the mesh points in the symbol's own coordinates.
    const auto hosted = sc::face_hosted_cuts(file, {1, 2}, fake.walk());
    ASSERT_TRUE(hosted);
    ASSERT_EQ(hosted->size(), 1u);
    EXPECT_EQ((*hosted)[0].instance, 1u);
    EXPECT_EQ((*hosted)[0].host_element, 90u);
    // Two faces with four corners each; the vertices of the faces are joined without merging.
    ASSERT_EQ((*hosted)[0].vertices.size(), 8u);
    EXPECT_EQ((*hosted)[0].vertices.back()[2], 3);
    // The size of the cut solid, which the opening steps write as its fields.
    const auto read = sc::instance_cuts_and_symbols(file, {1, 2}, fake.walk());
    ASSERT_TRUE(read);
    // The size is the extent on x, y and z, which the move does not change. The broken symbol
    // gives no size.
    EXPECT_EQ(read->cut_solids, (std::map<std::uint64_t, sc::CutSolidSize>{{1, {2, 0.5, 3}}}));
    // Instance 2 is listed here too: having no loop is read from the symbol's members and does not
    // depend on the mesh.
    EXPECT_EQ(read->loopless, (Ids{1, 2}));
}

}  // namespace
