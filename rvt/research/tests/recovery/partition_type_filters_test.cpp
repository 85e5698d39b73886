// Family instances exported as spaces without a body, and plumbing fixtures
// whose type draws nothing visible, left out of the others group and noted
// on the file.

#include <gtest/gtest.h>

#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/type_filters.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/saved_graphics_fixture.hpp"

namespace {

namespace ty = rvt::research::partition_schema_mvp::types;
namespace pm = rvt::research::partition_schema_mvp;
namespace sg = saved_graphics_fixture;
using rvt::DecodedElement;
using rvt::InstanceField;
using Ids = std::set<std::uint64_t>;

// The id is optional because a record may carry no id of its own; the tests below rely on such
// elements passing through the filters without being matched by number.
DecodedElement element(std::string cls, std::optional<std::uint32_t> id, std::vector<std::pair<std::string, InstanceField>> fields) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}

std::pair<std::string, InstanceField> export_as(std::string value) {
    return {"m_ifc_export_as", InstanceField::text_value(std::move(value))};
}

// Absent ids stay in the list as nullopt, so comparing the result checks both which elements
// survived and that their order did not change.
std::vector<std::optional<std::uint32_t>> ids_of(const std::vector<DecodedElement>& list) {
    std::vector<std::optional<std::uint32_t>> out;
    for (const auto& e : list) out.push_back(e.id);
    return out;
}

// Restores the export's absence of a lookup when a test ends.
struct SpaceLookup {
    // The lookup is registered without naming a file or a group, so it outlives the call that set
    // it. Holding it in an object means it is cleared even when a failed ASSERT leaves the test
    // early.
    SpaceLookup() {
        ty::provide_export_class_lookup([](std::string_view value, std::string_view category) -> std::optional<std::string> {
            // The category can veto the value: "IfcSpace" on a Wall fails this test, matches
            // nothing below and ends as nullopt, so element 5 of the first test is no space.
            if (value == "IfcSpace" && category != "Wall") return std::string("IFCSPACE");
            if (value == "IfcWall") return std::string("IFCWALL");
            return std::nullopt;
        });
    }
    ~SpaceLookup() { ty::provide_export_class_lookup({}); }
};

TEST(TypeFilters, BodilessFamilySpacesAreLeftOutAndNoted) {
    auto file = native_graph_fixture::small_file();
    std::vector<DecodedElement> group{
        element("SpecialtyEquipment", 1, {export_as("IfcSpace")}),
        element("SpecialtyEquipment", std::nullopt, {export_as("IfcSpace")}),           // no own id: never a candidate
        element("GenericModel", 3, {export_as("IfcWall"), export_as("IfcSpace")}),        // a later field decides
        element("GenericModel", 4, {{"m_ifc_export_as", InstanceField::integer(1, 4, false)}}),  // not a text
        element("Wall", 5, {export_as("IfcSpace")}),                                      // the category refuses it
        element("SpecialtyEquipment", 6, {export_as("IfcSpace")}),
        element("Furniture", 7, {})};
    // Index 5 is the element with id 6. It is the one element here given a provenance, so the
    // notes can be checked both with and without a stream and offset.
    group[5].provenance = rvt::ElementProvenance::partition("Partitions/5", 640, "partition_element_record", "d", std::nullopt, 1);

    // Without the export's lookup nothing is a space.
    ty::provide_export_class_lookup({});
    std::vector<Ids> asked;
    auto check = [&](Ids answer) {
        // The inner lambda holds its answer by value because it is used after check has returned,
        // while asked is shared by reference so every call adds to one log.
        return [&asked, answer](const Ids& ids) -> std::expected<Ids, rvt::error::Error> {
            asked.push_back(ids);
            return answer;
        };
    };
    // The answer names id 1, yet nothing may be removed: with no lookup there are no candidates,
    // and the check is not called at all.
    ty::without_bodiless_family_spaces(file, group, check({1}));
    EXPECT_TRUE(asked.empty());

    const SpaceLookup lookup;
    // Id 99 belongs to no element. It shows that an answer may hold more than was asked without
    // disturbing the removal of 1 and 6.
    ty::without_bodiless_family_spaces(file, group, check({1, 6, 99}));
    ASSERT_EQ(asked.size(), 1u);
    // All candidates go into a single question. Id 3 is among them because its second export field
    // says IfcSpace; 4, 5 and 7 are ruled out before the costly check.
    EXPECT_EQ(asked[0], (Ids{1, 3, 6}));
    // Element 3 was asked about but is not in the answer, so it stays. The element without an id
    // stays too, since the answer could never name it.
    EXPECT_EQ(ids_of(group), (std::vector<std::optional<std::uint32_t>>{std::nullopt, 3, 4, 5, 7}));
    auto notes = ty::bodiless_space_notes(file);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->left_out.size(), 1u);
    const auto& removed = notes->left_out.at("SpecialtyEquipment");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].element_id, 1u);
    // Element 1 has no provenance, so its note carries the id but no stream; element 6 repeats the
    // stream and offset it was given above.
    EXPECT_FALSE(removed[0].stream);
    EXPECT_EQ(removed[1].element_id, 6u);
    EXPECT_EQ(removed[1].stream, "Partitions/5");
    EXPECT_EQ(removed[1].offset, 640u);
    EXPECT_FALSE(notes->error);

    // A failing check removes nothing and keeps the earlier map.
    const auto failing = [](const Ids&) -> std::expected<Ids, rvt::error::Error> {
        return std::unexpected(rvt::error::Error::invalid_input("family forms are not measured on Revit 2019"));
    };
    // Of the five elements left only id 3 is still a candidate, which is why the failed check
    // counts one as unchecked below.
    ty::without_bodiless_family_spaces(file, group, failing);
    EXPECT_EQ(group.size(), 5u);
    notes = ty::bodiless_space_notes(file);
    EXPECT_EQ(notes->unchecked, 1u);
    ASSERT_TRUE(notes->error);
    EXPECT_NE(notes->error->find("family forms are not measured on Revit 2019"), std::string::npos);
    // The notes keep the outcome of the last check that named something, so the SpecialtyEquipment
    // entry survives next to the new error.
    EXPECT_EQ(notes->left_out.size(), 1u);

    // An empty answer touches nothing; ids of no element replace the map by
    // an empty one.
    ty::without_bodiless_family_spaces(file, group, check({}));
    EXPECT_EQ(ty::bodiless_space_notes(file)->left_out.size(), 1u);
    ty::without_bodiless_family_spaces(file, group, check({42}));
    EXPECT_EQ(group.size(), 5u);
    EXPECT_TRUE(ty::bodiless_space_notes(file)->left_out.empty());
    // Replacing the map leaves the count of unchecked candidates alone: it still tells of the
    // earlier failure.
    EXPECT_EQ(ty::bodiless_space_notes(file)->unchecked, 1u);
}

TEST(TypeFilters, PlumbingFixturesOfInvisibleTypesAreLeftOut) {
    auto file = native_graph_fixture::small_file();
    // A fixture without a type gets no m_type_id field at all, which differs from element 7 below,
    // whose field exists but holds text instead of a reference.
    const auto fixture = [](std::optional<std::uint32_t> id, std::optional<std::uint32_t> type) {
        std::vector<std::pair<std::string, InstanceField>> fields;
        if (type) fields.emplace_back("m_type_id", pm::element_ref(*type));
        return element("PlumbingFixture", id, std::move(fields));
    };
    // Types 10 and 11 are shared or single, one fixture has no id, and the Furniture element uses
    // type 10 as well, so the filter must look at class and type together.
    const std::vector<DecodedElement> original{fixture(1, 10), fixture(2, 10), fixture(std::nullopt, 10), fixture(4, 11),
                                               element("Furniture", 5, {{"m_type_id", pm::element_ref(10)}}), fixture(6, std::nullopt),
                                               element("PlumbingFixture", 7, {{"m_type_id", InstanceField::text_value("10")}})};
    std::vector<Ids> asked;
    const auto check = [&](const Ids& ids) -> std::expected<Ids, rvt::error::Error> {
        asked.push_back(ids);
        return Ids{10};
    };
    // These are the releases just outside the supported range; 2015 and 2027, used below, are its
    // two ends. Outside it neither the group nor the check is touched.
    for (const std::uint32_t release : {2014u, 2028u}) {
        auto group = original;
        ty::without_invisible_plumbing_fixture_types(file, release, group, check);
        EXPECT_EQ(group.size(), original.size());
    }
    EXPECT_TRUE(asked.empty());

    auto group = original;
    ty::without_invisible_plumbing_fixture_types(file, 2015, group, check);
    ASSERT_EQ(asked.size(), 1u);
    // The question holds type ids, not element ids, and each type once, although three fixtures
    // share type 10.
    EXPECT_EQ(asked[0], (Ids{10, 11}));
    // The fixture without an id goes too, because here the type decides and not the element's own
    // number. Furniture 5 stays despite having type 10.
    EXPECT_EQ(ids_of(group), (std::vector<std::optional<std::uint32_t>>{4, 5, 6, 7}));
    const auto notes = ty::invisible_fixture_notes(file);
    ASSERT_TRUE(notes);
    const auto& removed = notes->left_out.at("PlumbingFixture");
    ASSERT_EQ(removed.size(), 3u);
    EXPECT_EQ(removed[0].element_id, 1u);
    EXPECT_EQ(removed[1].element_id, 2u);
    EXPECT_FALSE(removed[2].element_id);
    // Each filter keeps its own notes on the file, so this one must not make notes for the space
    // filter appear.
    EXPECT_FALSE(ty::bodiless_space_notes(file));

    group = original;
    ty::without_invisible_plumbing_fixture_types(file, 2027, group, [](const Ids&) -> std::expected<Ids, rvt::error::Error> {
        return std::unexpected(rvt::error::Error::invalid_input("record budget exhausted"));
    });
    EXPECT_EQ(group.size(), original.size());
    // Two matches the types asked about, 10 and 11, not the four fixtures that use them. The three
    // removals noted for 2015 are still there.
    EXPECT_EQ(ty::invisible_fixture_notes(file)->unchecked, 2u);
    EXPECT_EQ(ty::invisible_fixture_notes(file)->left_out.at("PlumbingFixture").size(), 3u);
}

rvt::research::native_graph_reads::Record graph_record(std::uint64_t id, rvt::research::native_graph_reads::ObjectGraph graph) {
    rvt::research::native_graph_reads::Record r;
    r.element_id = id;
    r.graph = std::move(graph);
    return r;
}

// A type whose only geometry sits under a hidden group.
sg::Builder hidden_only() {
    sg::Builder b;
    const auto root = b.add("GElement");
    const auto group = b.add("GGroup");
    const auto geometry = b.add("Geometry", {});
    b.set(root, {{"m_subNodes", b.ptrs(root, {group})}});
    b.set(group, {{"m_GInfo", sg::ginfo(0x20)}, {"m_subNodes", b.ptrs(group, {geometry})}});
    return b;
}

TEST(TypeFilters, TypesWhoseSavedGraphicsShowNothing) {
    auto file = native_graph_fixture::small_file(2024);
    native_graph_fixture::FakeWalk walk;
    walk.records.push_back(graph_record(10, hidden_only().g));
    // Type 11 draws through the instance information of symbol 12, which is
    // read in a second walk; the symbol names 11 again, which is not asked
    // for twice.
    sg::Builder placing = hidden_only();
    // The instance information is added on top of the hidden group, so the type's own geometry
    // still shows nothing and the answer depends on what symbol 12 draws.
    const auto info = placing.add("InstanceInfo");
    placing.set(info, {{"m_symbolId", sg::id(12)}});
    walk.records.push_back(graph_record(11, placing.g));
    sg::Builder symbol = hidden_only();
    symbol.set(symbol.add("InstanceInfo"), {{"m_symbolId", sg::id(11)}});
    walk.records.push_back(graph_record(12, symbol.g));
    walk.records.push_back(graph_record(13, {}));  // an empty graph is an issue, not a sign of invisibility

    // Type 14 has no record in the walk. Like 13 it is not reported, since a type counts as
    // invisible only when its graphics were read and showed nothing.
    const auto found = ty::types_without_visible_body(file, 2024, {10, 11, 13, 14}, walk.walk());
    ASSERT_TRUE(found);
    // Type 11 qualifies because symbol 12 is hidden as well. Symbol 12 itself is not in the
    // result, as the caller did not ask about it.
    EXPECT_EQ(*found, (Ids{10, 11}));
    ASSERT_EQ(walk.asked.size(), 2u);
    EXPECT_EQ(walk.asked[1], (Ids{12}));

    walk.fail = true;
    EXPECT_FALSE(ty::types_without_visible_body(file, 2024, {10}, walk.walk()));
    walk.asked.clear();
    // The walk is still set to fail, so an empty success proves that the release is tested before
    // anything is read.
    EXPECT_TRUE(ty::types_without_visible_body(file, 2014, {10}, walk.walk())->empty());
    EXPECT_TRUE(walk.asked.empty());
}

}  // namespace
