// Copies of multistory stairs into the level gaps their groups leave, and
// the groups read from the multistory stair records.

#include <functional>

#include <gtest/gtest.h>

#include "rvt/ifc/multistory_stairs.hpp"
#include "rvt/research/native_multistory_stairs.hpp"

namespace ms = rvt::ifc::multistory_stairs;
namespace nms = rvt::research::native_multistory_stairs;
using namespace rvt::ifc::entities;
using rvt::ifc::IfcModel;
using rvt::research::graph_value::Fv;

namespace {

// own_set decides whether the product has a property set to take a copy note. Location z is 0, so
// a copy's z equals the distance it was raised.
Element product(std::string cls, std::string name, std::optional<std::string> tag, bool own_set = true) {
    Element e;
    e.class_name = std::move(cls);
    e.name = std::move(name);
    e.tag = std::move(tag);
    e.location = Point3{1, 2, 0};
    if (own_set) e.property_set = PropertySet{"RvtElementRecordGeometry", {}};
    return e;
}

// A stair 100 with a flight, a railing and a stringer (no own set); storeys
// Level 1 .. Level 4 at 0, 10, 20, 30 feet.
IfcModel stair_model() {
    IfcModel m;
    for (int i = 0; i < 4; ++i) m.storeys.push_back({"Level " + std::to_string(i + 1), 10.0 * i});
    // Entities are addressed by position below: 0 to 3 are the products, 4 the aggregate and 5 the
    // flight's property set. Inserting anything earlier would shift the indices the cases edit.
    m.entities.push_back(IfcEntity{product("IFCSTAIR", "Stair", "100")});
    m.entities.push_back(IfcEntity{product("IFCSTAIRFLIGHT", "Run", "101")});
    m.entities.push_back(IfcEntity{product("IFCRAILING", "Rail", "102")});
    m.entities.push_back(IfcEntity{product("IFCMEMBER", "Stringer", "103", false)});
    m.entities.push_back(IfcEntity{Aggregate{0, {1, 2, 3}}});
    m.entities.push_back(IfcEntity{ElementPropertySet{PropertySet{"Pset_StairFlightCommon", {}}, 1}});
    return m;
}

// Levels 1..4 (ids 1..4) at 0, 10, 20, 30; stair 100 spans 1->2, stair 200 3->4.
ms::MultistoryRead two_stairs(double first_top = 10.0) {
    ms::MultistoryRead r;
    // first_top moves only Level 2, which is both the top of stair 100 and the bottom of the gap.
    // At 9.5 the stair is 9.5 high and the gap 10.5, so they no longer match.
    r.levels = {{1, {"Level 1", 0}}, {2, {"Level 2", first_top}}, {3, {"Level 3", 20}}, {4, {"Level 4", 30}}};
    r.groups.push_back({{{100, 1, 2}, {200, 3, 4}}});
    return r;
}

}  // namespace

TEST(MultistoryStairs, CarriedStairsAreWholesWithPartsAndANumericTag) {
    IfcModel m = stair_model();
    m.entities.push_back(IfcEntity{product("IFCSTAIR", "Lone", "300")});    // no parts
    m.entities.push_back(IfcEntity{product("IFCSTAIR", "Signed", "+400")}); // index 7
    m.entities.push_back(IfcEntity{product("IFCSTAIR", "Word", "x1")});     // index 8
    m.entities.push_back(IfcEntity{Aggregate{7, {1}}});
    m.entities.push_back(IfcEntity{Aggregate{8, {1}}});
    // Three stairs were added at 6, 7 and 8. Lone has no aggregate and Word no number for a tag,
    // so both are left out; +400 is read as 400.
    const auto c = ms::stairs_carried_by_parts(m.entities);
    EXPECT_EQ(c.stairs, (std::map<std::uint64_t, EntityIndex>{{100, 0}, {400, 7}}));
    EXPECT_EQ(c.wholes.at(0), (std::vector<EntityIndex>{1, 2, 3}));
}

TEST(MultistoryStairs, GapsAreFilledByACopyOfTheStairBelow) {
    IfcModel m = stair_model();
    // The open gap runs from Level 2 to Level 3, 10 feet like stair 100 below it, so that stair is
    // copied up by 10. Stair 200 has no entity in the model and serves only to bound the gap from
    // above.
    const auto report = ms::copy_multistory_stairs(m, two_stairs());
    EXPECT_EQ(report.groups, 1u);
    EXPECT_EQ(report.copies, 1u);
    // Four products, their aggregate and the flight's property set.
    EXPECT_EQ(report.entities, 4u + 1 + 1);
    EXPECT_TRUE(report.skipped.empty());
    ASSERT_EQ(m.entities.size(), 6u + 6);
    // The copies are appended in the order of the originals, starting at 6. The railing keeps its
    // name, the flight gets a predefined type, and the stringer has no property set to carry the
    // note.
    const struct {
        std::size_t index;
        const char* name;
        std::optional<std::string> predefined;
        bool copy_of;
    } expected[] = {{6, "Stair:2", std::nullopt, true},
                    {7, "Run:2", "NOTDEFINED", true},
                    {8, "Rail", std::nullopt, true},
                    {9, "Stringer:2", std::nullopt, false}};
    for (const auto& x : expected) {
        const auto* e = m.entities[x.index].as<Element>();
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->name, x.name);
        EXPECT_EQ(e->predefined_type, x.predefined);
        EXPECT_EQ(e->storey, 1u) << x.name;  // the storey named like level 2
        EXPECT_DOUBLE_EQ(e->location->z, 10.0);
        EXPECT_EQ(e->property_set.has_value(), x.copy_of);
        if (x.copy_of) {
            EXPECT_EQ(e->property_set->properties.back().name, "MultistoryCopyOf");
        }
    }
    // A copy keeps the tag of its original, so tags are no longer unique once copies are made.
    EXPECT_EQ(m.entities[6].as<Element>()->tag, "100");
    const auto* whole = m.entities[10].as<Aggregate>();
    ASSERT_NE(whole, nullptr);
    // References must be moved to the copies. Had the old indices 0 to 3 been kept, the original
    // stair would be listed as a whole twice.
    EXPECT_EQ(whole->whole, 6u);
    EXPECT_EQ(whole->parts, (std::vector<EntityIndex>{7, 8, 9}));
    const auto* set = m.entities[11].as<ElementPropertySet>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->element, 7u);
    EXPECT_EQ(set->set.name, "Pset_StairFlightCommon");
}

TEST(MultistoryStairs, GapsThatCannotBeFilledCountTheirReason) {
    // An empty change leaves the fresh model as it is. Cases with a null reason expect silence,
    // which is different from a skipped gap.
    struct Case {
        const char* what;
        ms::MultistoryRead read;
        std::function<void(IfcModel&)> change;
        const char* reason;  // nullptr: nothing counted, nothing copied
    };
    // Level 4 is the top of stair 200 and does not touch the gap, yet its absence alone stops the
    // group.
    auto missing_level = two_stairs();
    missing_level.levels.erase(4);
    auto same_levels = two_stairs();
    // Both stairs span Level 1 to 2, so there is no gap to fill and nothing to report.
    same_levels.groups[0].members = {{100, 1, 2}, {200, 1, 2}};
    // Each row spoils one condition for the gap from Level 2 to 3. In the second row the aggregate
    // is pointed at entity 5, which leaves the stair without parts.
    const std::vector<Case> cases = {
        {"stair below too short", two_stairs(9.5), nullptr, "span_not_the_height_of_the_stair_below"},
        {"stair below without parts", two_stairs(), [](IfcModel& m) { m.entities[4] = IfcEntity{Aggregate{5, {}}}; },
         "stair_not_exported_with_parts"},
        {"a level is not read", missing_level, nullptr, "level_not_read"},
        {"part with an opening cut", two_stairs(), [](IfcModel& m) { m.opening_cuts[2] = {}; }, "stair_part_not_movable"},
        {"part with layers", two_stairs(), [](IfcModel& m) { m.material_layer_usages[1] = {}; }, "stair_part_not_movable"},
        {"no storey for the level", two_stairs(), [](IfcModel& m) { m.storeys[1].name = "Second"; },
         "copy_level_is_no_storey"},
        {"part without placement", two_stairs(), [](IfcModel& m) { std::get<Element>(m.entities[2].value).location.reset(); },
         "stair_part_not_movable"},
        {"two members on one pair of levels", same_levels, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        IfcModel m = stair_model();
        if (c.change) c.change(m);
        const std::size_t before = m.entities.size();
        const auto report = ms::copy_multistory_stairs(m, c.read);
        if (!c.reason) {
            EXPECT_TRUE(report.skipped.empty()) << c.what;
            EXPECT_EQ(m.entities.size(), before) << c.what;
            continue;
        }
        // Comparing the whole map shows that the gap is counted once and under one reason only.
        EXPECT_EQ(report.skipped, (ms::Reasons{{c.reason, 1}})) << c.what;
        EXPECT_EQ(report.copies, 0u) << c.what;
        // An unchanged size shows that a refused copy leaves no half-built entities behind, even
        // when the fault lies in a later part such as the railing at 2.
        EXPECT_EQ(m.entities.size(), before) << c.what;
    }
}

TEST(NativeMultistoryStairs, RepetitionsAndElementReferences) {
    // A reference is an object inside an object, both under m_id. An id given directly at the
    // outer level, as in the last check, is not accepted.
    const auto ref = [](Fv id) { return Fv::object({{"m_id", Fv::object({{"m_id", std::move(id)}})}}); };
    EXPECT_EQ(nms::id_of(ref(Fv::i64(42))), 42u);
    // Zero and negative ids mean no element and must not wrap into large unsigned ids.
    EXPECT_EQ(nms::id_of(ref(Fv::u64(0))), std::nullopt);
    EXPECT_EQ(nms::id_of(ref(Fv::i64(-3))), std::nullopt);
    EXPECT_EQ(nms::id_of(Fv::object({{"m_id", Fv::object({{"m_id64", Fv::u64(7)}})}})), 7u);
    EXPECT_EQ(nms::id_of(Fv::object({{"m_id", Fv::i64(5)}})), std::nullopt);

    nms::Gathered g;
    // Members 0..13 form group 0, 14.. group 1, -1 group -1; group 1 has two
    // stairs with levels and yields nothing.
    g.records[9] = {77, {{-1, 50}, {0, 10}, {3, 11}, {14, 12}, {15, 13}}};
    g.records[8] = {std::nullopt, {}};
    // Stair 10 has no levels, so member 3 with stair 11 is the only candidate left in group 0 and
    // is chosen although it is not the first.
    g.stair_levels = {{50, {1, 2}}, {11, {2, 3}}, {12, {3, 4}}, {13, {4, 5}}};
    const auto groups = nms::groups_of(g);
    ASSERT_EQ(groups.size(), 2u);
    // Groups come out by record id, so 8 precedes 9 although it was added later. A record without
    // repetitions still yields a group, with no sets.
    EXPECT_EQ(groups[0].record_id, 8u);
    EXPECT_TRUE(groups[0].sets.empty());
    EXPECT_EQ(groups[1].standard_stair, 77u);
    ASSERT_EQ(groups[1].sets.size(), 2u);
    EXPECT_EQ(groups[1].sets[0].group, -1);
    EXPECT_EQ(groups[1].sets[0].stair_id, 50u);
    EXPECT_EQ(groups[1].sets[1].group, 0);
    EXPECT_EQ(groups[1].sets[1].stair_id, 11u);
    EXPECT_EQ(groups[1].sets[1].top_level_id, 3u);
}
