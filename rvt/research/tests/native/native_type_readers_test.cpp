/*
 * Feeds hand-built element records through a FakeWalk to the readers of duct shapes, instance
 * types, geometry and rendered materials, and instance parameter materials. A test fills the
 * fake's records, passes its walk to a reader with the wanted ids, and compares the returned map
 * or set. Most of the records are near misses, so the expected values show which detail of a graph
 * makes a reader drop an element. An element that gives no answer is absent from the result, while
 * a failed walk makes the call itself fail.
 */
#include <gtest/gtest.h>

#include "rvt/research/native_duct_shapes.hpp"
#include "rvt/research/native_instance_materials.hpp"
#include "rvt/research/native_instance_types.hpp"
#include "rvt/research/native_type_materials.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

using namespace native_graph_fixture;
using Ids = std::set<std::uint64_t>;

TEST(NativeDuctShapes, OneProfileObjectDecides) {
    namespace ds = rvt::research::native_duct_shapes;
    // The first object carries the record's class and the rest are bare profile objects, so the
    // class names alone decide the shape.
    auto type = [](std::uint64_t id, std::string cls, std::vector<std::string> profiles) {
        std::vector<GraphObject> objects{object(cls, {})};
        for (auto& p : profiles) objects.push_back(object(std::move(p), {}));
        return record(id, std::move(cls), std::move(objects));
    };
    FakeWalk fake;
    // Type 2 has two different profiles and type 3 the same one twice; neither gets a shape, so it
    // is the number of profile objects that counts, not of distinct classes. Type 4 has one good
    // profile but the wrong class.
    fake.records = {
        type(1, "AbsDuctType", {"AbsSysOvalSweepProfile"}),
        type(2, "AbsDuctType", {"AbsSysRectSweepProfile", "AbsSysCircSweepProfile"}),
        type(3, "AbsDuctType", {"AbsSysRectSweepProfile", "AbsSysRectSweepProfile"}),
        type(4, "DuctType", {"AbsSysRectSweepProfile"}),
        type(5, "AbsDuctType", {"AbsSysCircSweepProfile"}),
        type(5, "AbsDuctType", {"AbsSysRectSweepProfile"}),
        type(5, "AbsDuctType", {}),
        type(6, "AbsDuctType", {}),
    };
    auto file = small_file(2025);
    // Id 7 has no record; it is left out of the map and is no error.
    const auto shapes = ds::duct_type_shapes(file, {1, 2, 3, 4, 5, 6, 7}, fake.walk());
    ASSERT_TRUE(shapes);
    // Type 5 is seen three times: circular, rectangular, then without a profile. The later shape
    // replaces the earlier one, and the copy without a profile does not erase it.
    EXPECT_EQ(*shapes, (std::map<std::uint64_t, ds::DuctShape>{{1, ds::DuctShape::Oval}, {5, ds::DuctShape::Rectangular}}));
    fake.fail = true;
    EXPECT_FALSE(ds::duct_type_shapes(file, {1}, fake.walk()));
}

TEST(NativeInstanceTypes, TypeByMasterSymbolAndGroup) {
    namespace it = rvt::research::native_instance_types;
    auto symbol = [](std::uint64_t id, std::string name, std::int64_t family, std::optional<std::int64_t> master = std::nullopt) {
        // The parameter id hides the fixture's helper of that name, hence the qualified call.
        Members root{{"m_familyId", ::native_graph_fixture::id(family)}};
        if (master) root.push_back({"m_masterId", ::native_graph_fixture::id(*master)});
        return record(id, "FamilySymbol", {object("FamilySymbol", std::move(root)), object("SymbolInfo", {{"m_name", Fv::str(std::move(name))}})});
    };
    auto family = [](std::uint64_t id, std::string name) {
        return record(id, "Family", {object("Family", {{"m_name", Fv::str(std::move(name))}})});
    };
    auto instance = [](std::uint64_t self, std::int64_t symbol, std::optional<std::int64_t> master, bool grouped) {
        Members root;
        if (master) root.push_back({"m_masterSymbolId", ::native_graph_fixture::id(*master)});
        std::vector<GraphObject> objects{object("FamilyInstance", std::move(root)),
                                         object("InstanceInfo", {{"m_symbolId", ::native_graph_fixture::id(symbol)}})};
        if (grouped) objects.push_back(object("ElementGroupMembership", {{"m_groupId", ::native_graph_fixture::id(3)}}));
        return record(self, "FamilyInstance", std::move(objects));
    };
    FakeWalk fake;
    // Instance 4 has a master without a record, 5 has no master, 6 has symbol id 0 and 7 a symbol
    // with an empty name; these four get no type.
    fake.records = {
        symbol(40, "A", 90, 41), symbol(41, "B", 91), symbol(42, "", 90), family(90, "F"), family(91, "G"),
        instance(1, 40, 40, false), instance(2, 40, 41, false), instance(3, 40, 41, true), instance(4, 42, 43, true),
        instance(5, 40, std::nullopt, false), instance(6, 0, 40, false), instance(7, 42, 42, false), instance(8, 40, 40, false),
    };
    auto file = small_file(2025);
    // Instance 8 has the same data as 1 but is not asked for, so it must not show up.
    const auto types = it::instance_types(file, {1, 2, 3, 4, 5, 6, 7}, fake.walk());
    ASSERT_TRUE(types);
    // Names come from the master symbol, and the group decides the id: 2 and 3 both have symbol 40
    // and master 41, but 2 keeps id 40 while the grouped 3 takes 41. Instance 1 stays with "A" and
    // "F" although symbol 40 itself has an m_masterId of 41.
    EXPECT_EQ(*types, (std::map<std::uint64_t, it::InstanceType>{
                          {1, {40, "A", "F"}}, {2, {40, "B", "G"}}, {3, {41, "B", "G"}}}));
}

TEST(NativeTypeMaterials, GeometryMapsAndRenderedContent) {
    namespace tm = rvt::research::native_type_materials;
    // The material is passed as a value, not a number, so that signed and unsigned ids can be
    // mixed.
    auto entry = [](Fv material) { return obj({{"first", i(1)}, {"second", obj({{"m_id", obj({{"m_id64", std::move(material)}})}})}}); };
    auto type = [&](std::uint64_t self, std::vector<Fv> entries, std::optional<std::int64_t> family = 5) {
        Members root{{"m_geomTag2MaterialId", list(std::move(entries))}};
        if (family) root.push_back({"m_familyId", ::native_graph_fixture::id(*family)});
        return record(self, "FamilySymbol", {object("FamilySymbol", std::move(root))});
    };
    FakeWalk fake;
    fake.records = {
        type(1, {entry(i(7)), entry(i(9)), entry(u(7)), entry(i(-1))}),
        type(2, {entry(i(-1)), entry(i(-1))}),
        type(3, {}),
        type(4, {entry(u(9)), entry(i(12)), entry(i(-5))}, std::nullopt),
        record(5, "Family", {object("Family", {{"m_eRenderModelType", i(4)}})}),
        record(6, "Family", {object("Family", {{"m_eRenderModelType", i(2)}})}),
        record(10, "FamilySymbol", {object("FamilySymbol", {{"m_familyId", ::native_graph_fixture::id(5)}})}),
        record(11, "FamilySymbol", {object("FamilySymbol", {{"m_familyId", ::native_graph_fixture::id(5)}})}),
        record(12, "FamilySymbol", {object("FamilySymbol", {{"m_familyId", ::native_graph_fixture::id(6)}})}),
        record(13, "FamilySymbol", {object("FamilySymbol", {{"m_familyId", ::native_graph_fixture::id(-1)}})}),
    };
    auto file = small_file(2025);
    // Only 7 and 9 are known materials, so the 12 in type 4 has to be dropped.
    const auto maps = tm::geometry_maps(file, {1, 2, 3, 4}, {7, 9}, fake.walk());
    ASSERT_TRUE(maps);
    EXPECT_EQ(maps->mapped, (Ids{1, 2, 3, 4}));
    // The signed and the unsigned 7 merge into one id, and the -1 entry sets the flag.
    EXPECT_EQ(maps->maps.at(1), (tm::GeometryMaterials{5, {7, 9}, true}));
    EXPECT_EQ(maps->families.at(1), std::pair(std::optional<std::int64_t>(5), false));
    // Type 2 has nothing but -1 entries: it is marked in families and gets no entry in maps. The
    // empty list of type 3 gives neither, yet still counts as mapped.
    EXPECT_EQ(maps->families.at(2), std::pair(std::optional<std::int64_t>(5), true));
    EXPECT_FALSE(maps->maps.contains(2) || maps->maps.contains(3) || maps->families.contains(3));
    // Neither the unknown 12 nor the -5 sets the flag that -1 sets.
    EXPECT_EQ(maps->maps.at(4), (tm::GeometryMaterials{std::nullopt, {9}, false}));

    const auto rendered = rvt::research::native_rendered_content::rendered_content_types(file, {10, 11, 12, 13}, fake.walk());
    ASSERT_TRUE(rendered);
    // Types 10 and 11 share family 5, whose m_eRenderModelType is 4; family 6 has 2, and type 13
    // names no family.
    EXPECT_EQ(*rendered, (Ids{10, 11}));
}

TEST(NativeInstanceMaterials, KnownMaterialsOfTheInstanceParameters) {
    auto instance = [](std::uint64_t self, std::vector<std::int64_t> materials, std::string params_class = "FamilyParams",
                       std::uint64_t offset = 8) {
        std::vector<Fv> params;
        for (const auto m : materials) params.push_back(obj({{"m_elemId", ::native_graph_fixture::id(m)}}));
        // The parameters are reached through the edge at offset 8, so a root that stores another
        // offset leads nowhere.
        return record(self, "FamilyInstance",
                      {object("FamilyInstance", {{"m_pInstParams", obj({{"offset", u(offset)}})}}),
                       object(std::move(params_class), {{"m_params", list(std::move(params))}})},
                      {{.source = 0, .offset = 8, .target = 1}});
    };
    FakeWalk fake;
    fake.records = {instance(1, {30, 31, 30, 99}), instance(2, {30}, "Other"), instance(3, {30}, "FamilyParams", 16),
                    instance(4, {99})};
    auto file = small_file(2025);
    const auto found = rvt::research::native_instance_materials::instance_parameter_materials(file, {1, 2, 3, 4}, {30, 31}, fake.walk());
    ASSERT_TRUE(found);
    // Instance 1 lists 30, 31, 30, 99: the repeat and the unknown 99 go. Instance 4, left with
    // nothing, gets no entry instead of an empty list.
    EXPECT_EQ(*found, (std::map<std::uint64_t, std::vector<std::uint32_t>>{{1, {30, 31}}}));
}

}  // namespace
