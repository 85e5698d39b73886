// The fields the recovery driver writes itself: schema class names, type
// text parameters, panels removed and renamed, column joins and materials,
// level parameters and named parameters of the 32-bit layouts, and the
// curtain walls and native types of the 2008 to 2023 records.

#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/field_steps.hpp"
#include "rvt/research/partition_schema_mvp/levels_32.hpp"
#include "rvt/research/partition_schema_mvp/parameters_32.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

using rvt::DecodedElement;
using rvt::InstanceField;
namespace psm = rvt::research::partition_schema_mvp;
namespace fs = psm::field_steps;
using Kind = InstanceField::Kind;

// Fields are an ordered list, not a map, so a test may give one name twice, as the tag case below
// does. Without an id the element keeps an empty optional.
DecodedElement element(std::string cls, std::optional<std::uint32_t> id = {}, psm::Fields fields = {}) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}

// Collects the text values stored under one name, in field order. A field of another kind is
// passed over, so an empty result can mean absent or not text. Comparing with a one-item vector
// also proves that the name was not written twice.
std::vector<std::string> texts(const DecodedElement& e, std::string_view name) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields)
        if (n == name && v.kind == Kind::Text) out.push_back(v.text);
    return out;
}

TEST(DriverFieldSteps, ClassNamesAndTypeTextParameters) {
    rvt::formats::SchemaClasses schema;
    // The tags leave a gap at 12. Counted from the first tag, 11 - 10 = 1 finds B, while 12 - 10 =
    // 2 lands on D, whose own tag is 13, so a position alone is not enough to name a class.
    schema.classes = {{"A", {}, 0, 0, 10}, {"B", {}, 0, 0, 11}, {"D", {}, 0, 0, 13}};
    std::vector<DecodedElement> list{
        element("x", 1, {{"m_class_tag", InstanceField::integer(11, 2, false)}}),
        element("x", 2, {{"m_class_tag", InstanceField::integer(70000, 8, false)}, {"m_class_tag", InstanceField::integer(10, 2, false)}}),
        element("x", 3, {{"m_class_tag", InstanceField::integer(9, 2, false)}}),
        element("x", 4, {{"m_class_tag", InstanceField::integer(12, 2, false)}}),  // position 2 holds tag 13
    };
    std::array<std::vector<DecodedElement>*, 1> lists{&list};
    fs::attach_schema_class_names(schema, lists);
    EXPECT_EQ(texts(list[0], "m_revit_class"), std::vector<std::string>{"B"});
    // The first m_class_tag, 70000, names no class here. The second, 10, must still be reached, so
    // the search may not stop at the first field of that name.
    EXPECT_EQ(texts(list[1], "m_revit_class"), std::vector<std::string>{"A"});
    // Tag 9 lies below the smallest tag of the schema, where a plain subtraction would go
    // negative.
    EXPECT_TRUE(texts(list[2], "m_revit_class").empty());
    EXPECT_TRUE(texts(list[3], "m_revit_class").empty());

    std::vector<DecodedElement> typed{element("Wall", 5, {{"m_type_id", psm::element_ref(77)}}), element("Wall", 6)};
    std::array<std::vector<DecodedElement>*, 1> t{&typed};
    fs::attach_type_text_parameters({{77, {{"b", "2"}, {"a", "1"}}}}, t);
    // One type reference plus two parameters makes three. The assertion is fatal because the next
    // lines index into the fields.
    ASSERT_EQ(typed[0].fields.size(), 3u);
    // The parameters were handed over as b, a and are expected as a, b, behind the fields the
    // element already had.
    EXPECT_EQ(typed[0].fields[1].first, "m_type_parameter:a");
    EXPECT_EQ(typed[0].fields[2].first, "m_type_parameter:b");
    EXPECT_EQ(typed[1].fields.size(), 0u);
}

TEST(DriverFieldSteps, PanelsRoofsAndUntypedElements) {
    std::vector<DecodedElement> instances{
        element("CurtainWallPanel", 1, {{"m_family_name", InstanceField::text_value("Empty System Panel")}}),
        element("CurtainWallPanel", 2, {{"m_family_name", InstanceField::integer(0, 4, false)}}),
        element("CurtainWallPanel", 3, {{"m_curtain_panel_is_wall", InstanceField::boolean(true)}}),
        element("Roof", 4, {{"m_type_name", InstanceField::text_value("R")}}),
    };
    // Only the panel whose family name is that text goes. Panel 2 has an integer under the same
    // name and must survive. The vector shrinks in place, so from here on index 0 is id 2, index 1
    // is id 3 and index 2 is the Roof.
    fs::without_empty_system_panels(instances);
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances[0].id, 2u);
    fs::mark_curtain_panel_walls(instances);
    EXPECT_EQ(instances[1].class_name, "CurtainPanelWall");
    std::array<std::vector<DecodedElement>*, 1> lists{&instances};
    fs::attach_roof_wall_top_cuts(lists);
    EXPECT_TRUE(instances[2].field("m_roof_cuts_wall_tops"));
    // Ids 2 and 3 have no m_type_name. The Roof has one and is left out of the result.
    EXPECT_EQ(fs::without_type_name(lists).size(), 2u);
}

TEST(DriverFieldSteps, ColumnJoinFields) {
    psm::ColumnJoins joins;
    joins.unjoined = {1, 2};
    // The three columns cover a normal list, a partner id of 4294967296, one more than 32 bits can
    // hold, and a list that is known but empty.
    joins.cut_partners = {{1, {30, 20}}, {2, {1ull << 32}}, {3, {}}};
    joins.clean_partners = {{1, {40}}, {2, {}}, {3, {}}};
    std::vector<DecodedElement> columns{element("Column", 1), element("StructuralColumn", 2), element("Column", 3)};
    // This Wall shares id 1 with a Column that has joins. It must stay without fields, so the
    // class counts as well as the id.
    std::vector<DecodedElement> instances{element("Wall", 1)};
    fs::attach_column_join_fields(joins, 2024, columns, instances);
    EXPECT_TRUE(columns[0].field("m_column_unjoined") && columns[0].field("m_column_hollow_quantities"));
    const auto* cut = columns[0].field("m_column_cut_partners");
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->list.size(), 2u);
    // The partners went in as 30, 20 and are expected in ascending order.
    EXPECT_EQ(cut->list[0].reference_id(), 20u);
    EXPECT_EQ(columns[0].field("m_column_release")->value, 2024u);
    EXPECT_TRUE(columns[1].field("m_column_unjoined"));
    EXPECT_FALSE(columns[1].field("m_column_cut_partners"));  // a partner beyond 32 bits
    // An empty partner list is still written. A reader can thus tell a column with no cut partners
    // from one whose partners could not be given, where the field is absent.
    EXPECT_TRUE(columns[2].field("m_column_cut_partners")->list.empty());
    EXPECT_TRUE(instances[0].fields.empty());
    EXPECT_EQ(fs::column_ids({&columns, &instances}), (std::set<std::uint64_t>{1, 2, 3}));
}

TEST(DriverFieldSteps, LevelParametersOfThe32BitLayouts) {
    // The third value of each Level is the id that the walks answer with. Ids 1, 2, 3 and 5 exist,
    // so 77 here and 9 in the next test resolve to no name.
    const std::vector<rvt::PartitionLevel> levels{{"L1", 0, 1, true}, {"L2", 10, 2, true}, {"L3", 20, 3, true}, {"L5", 40, 5, true}};
    std::vector<DecodedElement> list{element("Door", 10), element("Wall", 11), element("Furniture", 12),
                                     element("StructuralFraming", 13), element("Wall", 14)};
    std::set<std::uint64_t> asked;
    using Slots = psm::levels::LevelSlots;
    // The walks are stubs with fixed answers that ignore the file, so the test covers only how the
    // two answers are combined. The second one captures asked by reference and must not outlive
    // it.
    const psm::levels::LevelWalks walks{
        .associated = [](rvt::RevitFile&, const std::set<std::uint64_t>&) {
            return std::expected<psm::levels::AssociatedLevels, rvt::error::Error>(
                psm::levels::AssociatedLevels{{10, 1}, {11, -1}, {12, 0}, {13, 0}, {14, 77}});
        },
        .slots = [&](rvt::RevitFile&, const std::set<std::uint64_t>& ids, const psm::levels::LevelNames&) {
            asked = ids;
            // Element 10 is offered a base of 2 although it is not asked for. Its result below is
            // L1, from the associated Level, and not L2.
            return std::expected<psm::levels::SlotsById, rvt::error::Error>(
                psm::levels::SlotsById{{10, Slots{.base = 2}},
                                       {11, Slots{.top = 3}},
                                       {12, Slots{.schedule = 2, .reference = 5}},
                                       {13, Slots{.schedule = 2, .reference = 5}},
                                       {14, Slots{.top = 3}}});
        },
    };
    auto file = native_graph_fixture::small_file(2019);
    std::array<std::vector<DecodedElement>*, 1> lists{&list};
    psm::levels::attach_levels_32(file, levels, lists, walks);
    // Door 10 is settled by its associated Level 1 and drops out. Wall 14 is still asked for
    // although 77 is above zero, because a wall also needs its top.
    EXPECT_EQ(asked, (std::set<std::uint64_t>{11, 12, 13, 14}));
    EXPECT_EQ(texts(list[0], "m_level_parameter"), std::vector<std::string>{"L1"});
    EXPECT_TRUE(texts(list[1], "m_level_parameter").empty());
    EXPECT_EQ(texts(list[1], "m_top_level_parameter"), std::vector<std::string>{"L3"});
    EXPECT_EQ(texts(list[2], "m_level_parameter"), std::vector<std::string>{"L2"});
    EXPECT_EQ(texts(list[3], "m_reference_level"), std::vector<std::string>{"L5"});
    // No Level has id 77, so the base stays unnamed rather than getting a substitute. The top slot
    // is resolved independently and still gives L3.
    EXPECT_TRUE(texts(list[4], "m_level_parameter").empty() && texts(list[4], "m_reference_level").empty());
    EXPECT_EQ(texts(list[4], "m_top_level_parameter"), std::vector<std::string>{"L3"});
    const auto before = list[0].fields.size();
    psm::levels::attach_levels_32(file, levels, lists, walks);  // a second run appends nothing
    EXPECT_EQ(list[0].fields.size(), before);

    // A first walk that does not run writes nothing.
    psm::levels::LevelWalks failing = walks;
    // Only the first walk is replaced. The slots walk copied from walks could still offer a base
    // of 2 for element 10, so the empty element below shows that the run ended before using it.
    failing.associated = [](rvt::RevitFile&, const std::set<std::uint64_t>&) {
        return std::expected<psm::levels::AssociatedLevels, rvt::error::Error>(
            std::unexpected(rvt::error::Error::invalid_input("walk failed")));
    };
    std::vector<DecodedElement> untouched{element("Door", 10)};
    std::array<std::vector<DecodedElement>*, 1> u{&untouched};
    psm::levels::attach_levels_32(file, levels, u, failing);
    EXPECT_TRUE(untouched[0].fields.empty());
    EXPECT_EQ(psm::levels::level_read_fields("SWall").size(), 2u);
    EXPECT_EQ(psm::levels::level_read_fields("Other").size(), 1u);
}

// The two walks over native records of Levels L1, L2, L3 and L5: the
// associated Level of each element's base, then the slots of the walls and
// of the elements whose associated Level is 0 or less.
TEST(DriverFieldSteps, LevelWalksOverTheNativeRecords) {
    using namespace native_graph_fixture;
    const std::vector<rvt::PartitionLevel> levels{{"L1", 0, 1, true}, {"L2", 10, 2, true}, {"L3", 20, 3, true}, {"L5", 40, 5, true}};
    // Takes the record by value and returns the changed copy. The base has to be created before
    // the Level can be stored through it.
    auto based = [](Record r, std::int64_t level) {
        r.base.emplace();
        r.base->identity_values[rvt::research::native_element::Level] = level;
        return r;
    };
    FakeWalk fake;
    fake.records = {
        based(record(10, "FamilyInstance", {object("FamilyInstance", {{"m_scheduleOnlyLevelId", id(2)}})}), 1),
        based(record(11, "SWall", {object("Wall", {{"m_upToLevelId", id(9)}, {"m_topId", id(3)}})}), -1),
        based(record(12, "FamilyInstance", {object("FamilyInstance", {{"m_scheduleOnlyLevelId", id(2)}}),
                                            object("FamInstCurveDriver", {{"m_refLevelId", id(5)}})}),
              0),
        based(record(13, "FamilyInstance", {object("FamilyInstance", {{"m_scheduleOnlyLevelId", id(2)}}),
                                            object("FamInstCurveDriver", {{"m_refLevelId", id(5)}})}),
              0),
        // Two copies whose slots differ, and two whose associated Levels do.
        based(record(14, "Roof", {object("Roof", {{"m_baseLevelId", id(1)}})}), 0),
        based(record(14, "Roof", {object("Roof", {{"m_baseLevelId", id(2)}})}), 0),
        based(record(15, "FamilyInstance", {}), 1),
        based(record(15, "FamilyInstance", {}), 2),
        // A reference of two curve drivers is no reference.
        based(record(16, "FamilyInstance", {object("FamilyInstance", {}), object("FamInstCurveDriver", {{"m_refLevelId", id(5)}}),
                                            object("FamInstCurveDriver", {{"m_refLevelId", id(5)}})}),
              -1),
    };
    // Keeps the options of each call in order, so that the requests can be checked as well as the
    // fields that come out.
    std::vector<rvt::research::native_document::Options> asked;
    bool fail_second = false;
    // The fail switch of fake is set near the end, after this walk was taken, and is expected to
    // take effect then. Keep fake alive for as long as walks is used.
    const auto inner = fake.walk();
    const auto walks = psm::levels::record_level_walks(
        [&](rvt::RevitFile& f, const rvt::research::native_document::Options& o, const rvt::research::native_document::Visitor& v)
            -> std::expected<rvt::research::native_document::Summary, rvt::error::Error> {
            asked.push_back(o);
            // The two walks are told apart by the selection, which only the second one sets. This
            // lets the test fail the second and leave the first working.
            if (fail_second && o.selection) return std::unexpected(rvt::error::Error::invalid_input("walk failed"));
            return inner(f, o, v);
        });
    // Each run needs a fresh list, because the fields are appended in place and names left by an
    // earlier run would hide a failure.
    auto make = [] {
        return std::vector<DecodedElement>{element("Door", 10),      element("Wall", 11),         element("Furniture", 12),
                                           element("StructuralFraming", 13), element("Roof", 14), element("Furniture", 15),
                                           element("Furniture", 16)};
    };
    auto file = small_file(2019);
    auto list = make();
    std::array<std::vector<DecodedElement>*, 1> lists{&list};
    psm::levels::attach_levels_32(file, levels, lists, walks);

    // The first walk reads element bases only, the second the level members;
    // both within the budgets, over channel 102, for 2015 to 2027.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].ids, (std::set<std::uint64_t>{10, 11, 12, 13, 14, 15, 16}));
    // An optional that holds an empty set differs from an empty optional. The first walk names a
    // filter that admits no graph class, while the second sets no filter and narrows by selection
    // instead.
    EXPECT_EQ(asked[0].graph_classes, std::optional<std::set<std::string>>(std::set<std::string>{}));
    EXPECT_FALSE(asked[0].selection);
    // Element 10 has its Level already. Element 15 is missing for another reason: its copies name
    // Levels 1 and 2, and that conflict is not passed on to the second walk.
    EXPECT_EQ(asked[1].ids, (std::set<std::uint64_t>{11, 12, 13, 14, 16}));
    EXPECT_FALSE(asked[1].graph_classes);
    ASSERT_TRUE(asked[1].selection);
    EXPECT_EQ(asked[1].selection("SWall"), std::optional(std::vector<std::string>{"m_id", "m_upToLevelId"}));
    // Both walks must carry the same limits. The group limit 0x10000000 is 268435456 bytes, or 256
    // MiB.
    for (const auto& o : asked) {
        EXPECT_EQ(o.releases, (std::pair<std::uint32_t, std::uint32_t>{2015, 2027}));
        EXPECT_EQ(o.channels, std::set<std::uint64_t>{102});
        EXPECT_EQ(o.group_bytes, 0x10000000u);
        EXPECT_EQ(o.value_budget, 100000u);
        EXPECT_EQ(o.object_budget, 100000u);
        EXPECT_TRUE(o.classes.empty());
    }
    EXPECT_EQ(texts(list[0], "m_level_parameter"), std::vector<std::string>{"L1"});
    EXPECT_TRUE(texts(list[1], "m_level_parameter").empty());
    EXPECT_EQ(texts(list[1], "m_top_level_parameter"), std::vector<std::string>{"L3"});  // 9 is no Level
    // Elements 12 and 13 hold the same slots, schedule Level 2 and reference Level 5. The element
    // class decides which is written: Furniture gets L2 as its level, StructuralFraming gets L5 as
    // its reference level.
    EXPECT_EQ(texts(list[2], "m_level_parameter"), std::vector<std::string>{"L2"});
    EXPECT_EQ(texts(list[3], "m_reference_level"), std::vector<std::string>{"L5"});
    EXPECT_TRUE(texts(list[3], "m_level_parameter").empty());
    // The copies of Roof 14 name base Levels 1 and 2. Both exist, but neither is preferred, so
    // nothing is written.
    EXPECT_TRUE(list[4].fields.empty());
    EXPECT_TRUE(list[5].fields.empty());
    // Both drivers of element 16 name Level 5, so it is their number and not a disagreement that
    // rules the reference out.
    EXPECT_TRUE(list[6].fields.empty());

    // A failed second walk leaves the fields of the first; a failed first
    // walk writes nothing.
    fail_second = true;
    auto first_only = make();
    std::array<std::vector<DecodedElement>*, 1> f{&first_only};
    psm::levels::attach_levels_32(file, levels, f, walks);
    EXPECT_EQ(texts(first_only[0], "m_level_parameter"), std::vector<std::string>{"L1"});
    EXPECT_TRUE(first_only[1].fields.empty() && first_only[2].fields.empty() && first_only[3].fields.empty());
    // The first walk now fails too, since fail_second alone would still let Door 10 receive L1.
    fake.fail = true;
    auto none = make();
    std::array<std::vector<DecodedElement>*, 1> n{&none};
    psm::levels::attach_levels_32(file, levels, n, walks);
    for (const auto& e : none) EXPECT_TRUE(e.fields.empty()) << *e.id;
}

TEST(DriverFieldSteps, NamedParametersAndIsExternal) {
    using psm::parameters::NamedValue;
    const psm::parameters::ParameterServices s{
        .property_values = [](const std::set<std::uint32_t>&) {
            std::map<std::uint32_t, std::vector<NamedValue>> out;
            // Of these entries only FireRating becomes named fields. The others show what is held
            // back: an entry without a name, one whose name is not standard, and an IsExternal
            // whose last flag is true, while element 2 has the same entry with false and keeps it.
            out[1] = {{"FireRating", std::string("60"), false},
                      {"IsExternal", std::uint64_t{2}, false},
                      {"Pset_WallCommon.IsExternal", true, true},
                      {"Pset_DoorWindowGlazingType.IsWired", true, false},
                      {"Pset_WallCommon.ThermalTransmittance", -1.0, false},
                      {"Pset_WallCommon.Other", std::string("x"), false},
                      {std::nullopt, true, false}};
            out[2] = {{"Pset_WallCommon.IsExternal", true, false}};
            return std::expected<std::map<std::uint32_t, std::vector<NamedValue>>, rvt::error::Error>(out);
        },
        .standard_property = [](std::string_view set, std::string_view name) -> std::optional<std::uint8_t> {
            // FireRating is standard whatever the set, so the value without a set name is written
            // once for each set in standard_sets. IsExternal gets no answer here, yet element 2
            // keeps it, so it does not depend on this lookup.
            if (name == "FireRating") return 1;
            if (set == "Pset_WallCommon" && name == "ThermalTransmittance") return 7;
            if (name == "IsWired") return 0;
            return std::nullopt;
        },
        .standard_sets = [] { return std::vector<std::string>{"Pset_DoorCommon", "Pset_WallCommon"}; },
        .calculated_is_external = [](const DecodedElement& e, bool) -> std::optional<bool> { return e.id == 1u; },
    };
    std::vector<DecodedElement> list{element("Wall", 1), element("Furniture", 2), element("Furniture", 3)};
    std::array<std::vector<DecodedElement>*, 1> lists{&list};
    psm::parameters::attach_named_parameters_32(2019, lists, s);
    std::vector<std::string> names;
    for (const auto& [n, v] : list[0].fields) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"m_named_parameter:Pset_DoorCommon.FireRating",
                                               "m_named_parameter:Pset_WallCommon.FireRating", "m_is_external"}));
    EXPECT_TRUE(list[1].field("m_named_parameter:Pset_WallCommon.IsExternal"));
    // The calculation answers false for element 2, so the field comes from its stored value.
    // Element 3 has neither a stored value nor a true calculation and gets no field at all.
    EXPECT_TRUE(list[1].field("m_is_external"));
    EXPECT_FALSE(list[2].field("m_is_external"));

    std::vector<DecodedElement> old{element("Wall", 1)};
    std::array<std::vector<DecodedElement>*, 1> o{&old};
    // The same element and services gave three fields for 2019. For 2012 the named parameters fall
    // away and only the calculated mark remains.
    psm::parameters::attach_named_parameters_32(2012, o, s);
    ASSERT_EQ(old[0].fields.size(), 1u);
    EXPECT_EQ(old[0].fields[0].first, "m_is_external");
}

TEST(DriverFieldSteps, CurtainWallsOf2023) {
    std::vector<DecodedElement> walls{element("Wall", 1, {{"m_type_name", InstanceField::text_value("Basic")}}), element("Wall", 2),
                                      element("Wall", 3)};
    std::vector<DecodedElement> instances{element("CurtainWallPanel", 10), element("CurtainWallMullion", 11),
                                          element("CurtainWallPanel", 12)};
    // Panel 10 names wall 1 twice and also 5, which is no curtain wall. Mullion 11 names 1 and 3,
    // but 3 is not converted. In both cases wall 1 is the single candidate left, so it becomes the
    // whole.
    const psm::ReferenceMap refs{{10, {1, 1, 5}}, {11, {1, 3}}, {12, {}}};
    psm::records_2023::mark_curtain_walls_2023({{1, {900, "Storefront"}}, {3, {1ull << 32, "Big"}}}, walls, instances, refs);
    EXPECT_EQ(walls[0].class_name, "CurtainWall");
    // The old name Basic is replaced and not joined by a second field, as the one-item comparison
    // proves.
    EXPECT_EQ(texts(walls[0], "m_type_name"), std::vector<std::string>{"Storefront"});
    // The type id given for wall 3 is 4294967296, which does not fit 32 bits, so the wall keeps
    // its class.
    EXPECT_EQ(walls[2].class_name, "Wall");
    EXPECT_EQ(psm::first_ref_id(instances[0].fields, "m_aggregate_whole"), 1u);
    EXPECT_EQ(psm::first_ref_id(instances[1].fields, "m_aggregate_whole"), 1u);
    EXPECT_FALSE(psm::first_ref_id(instances[2].fields, "m_aggregate_whole"));
}

}  // namespace
