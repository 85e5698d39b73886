// Type materials onto elements, the materials columns take from the walls
// they are joined to, and the one material of curtain panels and mullions.

#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_schema_mvp/materials.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

namespace ma = rvt::research::partition_schema_mvp::materials;
namespace pm = rvt::research::partition_schema_mvp;
using rvt::DecodedElement;
using rvt::InstanceField;

DecodedElement element(std::string cls, std::optional<std::uint32_t> id, std::vector<std::pair<std::string, InstanceField>> fields = {}) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}

std::pair<std::string, InstanceField> material(std::string name) { return {"m_type_material", InstanceField::text_value(std::move(name))}; }
// A column may carry this field several times, once for each wall, and the cases below use that.
std::pair<std::string, InstanceField> joined(std::uint32_t wall) { return {"m_column_joined_wall", pm::element_ref(wall)}; }
std::pair<std::string, InstanceField> type_of(std::uint32_t type) { return {"m_type_id", pm::element_ref(type)}; }

// A wall whose layers name the materials (none: a layer without material).
DecodedElement wall(std::uint32_t id, std::vector<std::optional<std::string>> names) {
    // Each band is a list whose first three entries are numbers and whose fourth is the material
    // name. A layer without material is a band with three entries, not one with an empty text.
    std::vector<InstanceField> bands;
    for (auto& n : names) {
        std::vector<InstanceField> band{pm::float8(0.1), InstanceField::integer(0, 4, false), pm::float8(0)};
        if (n) band.push_back(InstanceField::text_value(*n));
        bands.push_back(InstanceField::list_of(std::move(band)));
    }
    return element("Wall", id,
                   {{"m_wall_exterior_x", pm::float8(0)}, {"m_wall_exterior_y", pm::float8(1)},
                    {"m_wall_layers", InstanceField::list_of(std::move(bands))}});
}

// Lists what the steps wrote, in field order and with repeats, so the tests can tell appending
// from replacing. The flag for a type without geometry is shown in the same list as the names.
std::vector<std::string> shown(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields)
        if (n == "m_type_material") out.push_back(v.text);
        else if (n == "m_type_without_geometry") out.push_back(v.flag ? "without geometry" : "with geometry");
    return out;
}

using Strings = std::vector<std::string>;

TEST(TypeMaterials, AttachedByTypeAndReplaced) {
    // An empty list and a missing key mean different things: type 11 is known to have no material,
    // while type 12 is not known at all.
    const ma::TypeMaterialMap map{{10, {"Oak", "Steel"}}, {11, {}}};
    std::vector<DecodedElement> list{element("Door", 1, {type_of(10)}), element("Door", 2, {type_of(11)}),
                                     element("Door", 3, {type_of(12)}), element("Door", 4),
                                     element("Door", 5, {type_of(10), {"m_type_from_native_record", InstanceField::boolean(true)}}),
                                     element("Door", 6, {{"m_type_id", InstanceField::text_value("10")}, type_of(11)})};
    ma::attach_type_materials(map, list);
    // The second call is deliberate: attaching appends and does not look for what is already
    // there, so callers must run it once for each element.
    ma::attach_type_materials(map, list);
    EXPECT_EQ(shown(list[0]), (Strings{"Oak", "Steel", "Oak", "Steel"}));
    // A known type with an empty list gets the flag instead of a name, whereas type 12 leaves its
    // element untouched.
    EXPECT_EQ(shown(list[1]), (Strings{"without geometry", "without geometry"}));
    EXPECT_TRUE(shown(list[2]).empty());
    EXPECT_TRUE(shown(list[3]).empty());
    // The type is in the map, but the field m_type_from_native_record set to true keeps the
    // element out of this step.
    EXPECT_TRUE(shown(list[4]).empty());
    // The first m_type_id is text and is passed over; the reference to 11 after it counts.
    EXPECT_EQ(shown(list[5]), (Strings{"without geometry", "without geometry"}));

    // Replacing removes all four earlier names before adding the two new ones, and leaves other
    // fields such as m_type_id in place.
    ma::set_type_materials(list[0], {"Glass", "Frame"});
    EXPECT_EQ(shown(list[0]), (Strings{"Glass", "Frame"}));
    EXPECT_EQ(list[0].fields.front().first, "m_type_id");
    // An empty list clears the names and, unlike attaching an empty type, puts no flag in their
    // place.
    ma::set_type_materials(list[0], {});
    EXPECT_TRUE(shown(list[0]).empty());
}

TEST(TypeMaterials, ColumnsTakeTheMaterialsTheirWallsAgreeOn) {
    // Walls 1 and 2 differ in layer count but not in the set of materials, wall 4 has one layer
    // without material, and wall 5 has no layers field.
    const std::vector<DecodedElement> walls{wall(1, {"Plaster", "Concrete"}), wall(2, {"Plaster", "Concrete", "Plaster"}),
                                            wall(3, {"Brick"}), wall(4, {"Brick", std::nullopt}), element("Wall", 5)};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, InstanceField>> fields;
        Strings materials;
    };
    const Case cases[] = {
        {"walls agree", {material("<Unnamed>"), joined(1), joined(2)}, {"Concrete", "Plaster"}},
        {"walls differ", {material("<Unnamed>"), joined(1), joined(3)}, {"<Unnamed>"}},
        {"a layer without material", {material("<Unnamed>"), joined(4)}, {"<Unnamed>"}},
        {"a wall without layers", {material("<Unnamed>"), joined(5)}, {"<Unnamed>"}},
        {"no such wall", {material("<Unnamed>"), joined(9)}, {"<Unnamed>"}},
        {"a named material too", {material("<Unnamed>"), material("Oak"), joined(3)}, {"<Unnamed>", "Oak"}},
        {"no material", {joined(3)}, {}},
        {"no joined wall", {material("<Unnamed>")}, {"<Unnamed>"}},
    };
    // Walls are compared as sets: 1 and 2 both give Concrete and Plaster, so the column gets those
    // two in sorted order, once each. A column changes only if "<Unnamed>" is its sole material
    // and each joined wall is found and fully named; otherwise it keeps what it had.
    for (const auto& c : cases) {
        std::vector<DecodedElement> columns{element("Column", 20, c.fields)};
        ma::attach_joined_wall_materials(columns, walls);
        EXPECT_EQ(shown(columns[0]), c.materials) << c.what;
    }
}

TEST(TypeMaterials, ColumnsTakeALayerOfTheirFirstJoinedWall) {
    // Wall 1 runs along x through the origin, 0.2 thick; its exterior side is +y.
    auto w1 = wall(1, {"Ext", "Core", "Int"});
    // Only wall 1 gets a thickness and an axis start. Wall 2 stays without them to reach the case
    // that must decide by the side line alone.
    w1.fields.push_back({"m_wall_thickness", pm::float8(0.2)});
    w1.fields.push_back({"m_wall_axis_start_x", pm::float8(0)});
    w1.fields.push_back({"m_wall_axis_start_y", pm::float8(0)});
    const std::vector<DecodedElement> walls{w1, wall(2, {"Brick", "Block"}), wall(3, {"Ext", std::nullopt})};
    const ma::WallSides sides{{1, {0, 0, 0, 1}}, {2, {0, 0, 0, 1}}, {3, {0, 0, 0, 1}}};
    const auto at = [](double x, double y) {
        return std::vector<std::pair<std::string, InstanceField>>{
            material("<Unnamed>"), {"m_locationX", pm::float8(x)}, {"m_locationY", pm::float8(y)}};
    };
    // The box size is what matters in the two cases using this: 0.6 is larger than the wall's
    // thickness of 0.2, and 0.05 is smaller.
    const auto boxed = [&](double x, double y, double size) {
        auto f = at(x, y);
        f.push_back({"m_bboxWidth", pm::float8(size)});
        f.push_back({"m_bboxDepth", pm::float8(size)});
        return f;
    };
    struct Case {
        const char* what;
        // The order matters, since the first wall is the one used unless the column's own record
        // names another.
        std::vector<std::uint64_t> joined;  // in join-step order
        std::vector<std::pair<std::string, InstanceField>> fields;
        Strings materials;
        bool sides_read = true;
    };
    // The joins list wall 2 first, but this record names wall 1. The result "Ext" instead of
    // "Brick" shows that the record wins.
    auto own_w1 = at(5, 1);
    own_w1.push_back(joined(1));
    auto with_oak = at(5, 1);
    with_oak.push_back(material("Oak"));
    // Layers run from the exterior inwards: at y = 1 the column takes the first layer of wall 1,
    // "Ext", and at y = -1 the last, "Int". Exactly on the line of wall 2, which has no thickness,
    // it falls to the last layer, "Block". A box reaching past both faces or lying inside the wall
    // gives the exterior layer.
    const Case cases[] = {
        {"exterior side of the first joined wall", {1}, at(5, 1), {"Ext"}},
        {"interior side", {1}, at(5, -1), {"Int"}},
        {"the joined wall its record names", {2, 1}, own_w1, {"Ext"}},
        {"on the side line without thickness", {2}, at(3, 0), {"Block"}},
        {"past both faces of the wall", {1}, boxed(2, 0, 0.6), {"Ext"}},
        {"within the wall's thickness", {1}, boxed(2, 0.05, 0.05), {"Ext"}},
        {"chosen layer without material", {3}, at(0, -1), {"<Unnamed>"}},
        {"a named material too", {1}, with_oak, {"<Unnamed>", "Oak"}},
        {"no location", {1}, {material("<Unnamed>")}, {"<Unnamed>"}},
        {"no joins of its own", {}, at(5, 1), {"<Unnamed>"}},
        {"a wall the group does not hold", {9}, at(5, 1), {"<Unnamed>"}},
        {"the wall sides do not read", {1}, at(5, 1), {"<Unnamed>"}, false},
    };
    for (const auto& c : cases) {
        std::vector<DecodedElement> columns{element("Column", 20, c.fields)};
        ma::JoinedWalls joins;
        // The joins are keyed by the column's id, 20. An empty list leaves the key out, which is
        // how a column without joins looks to the step.
        if (!c.joined.empty()) joins[20] = c.joined;
        std::set<std::uint64_t> asked;
        // The sides come through a callback, so the step can limit the read to the walls it needs;
        // nullopt stands for a failed read and must leave the column as it was.
        ma::attach_first_join_materials(&joins, columns, walls, [&](const std::set<std::uint64_t>& ids) -> std::optional<ma::WallSides> {
            asked = ids;
            if (!c.sides_read) return std::nullopt;
            return sides;
        });
        EXPECT_EQ(shown(columns[0]), c.materials) << c.what;
        // Whatever was asked for must be among this column's joins, so a wall of the group that is
        // not joined is never read.
        for (const auto id : asked) EXPECT_TRUE(std::count(c.joined.begin(), c.joined.end(), id)) << c.what;
    }
    // Without joins (their read failed) nothing changes.
    std::vector<DecodedElement> columns{element("Column", 20, at(5, 1))};
    // A null pointer means that the joins are unknown, unlike an empty map, where they were read
    // and none was found. Both leave the material alone.
    ma::attach_first_join_materials(nullptr, columns, walls, [&](const auto&) { return std::optional(sides); });
    EXPECT_EQ(shown(columns[0]), Strings{"<Unnamed>"});
}

TEST(TypeMaterials, CurtainMembersFromTheirTypesDataObjects) {
    constexpr std::uint16_t kMullion = 0x0210, kPanel = 0x0211;
    // A type's data object naming its material at the class's offset.
    auto style = [](std::uint32_t type, std::uint16_t tag, std::size_t at, std::uint64_t material, std::size_t size) {
        scanner_fixtures::Stream payload;
        payload.put<std::uint32_t>(0, 0xFFFF0000u | tag);
        if (at - 16 + 8 <= size) payload.put<std::uint64_t>(at - 16, material);
        // The resize comes last so that the payload has exactly the wanted length, whether or not
        // the id was written.
        payload.resize(size);
        return scanner_fixtures::data_object(type, payload.bytes());
    };
    partition_fixture::FileSpec spec;
    spec.declared = {10, 11, 12, 600, 601, 602, 603, 700, 701};
    // The tags tie each data object to its class, and the class decides the offset at which the
    // material is read: 135 for the mullion and 139 for the panel.
    spec.schema = {{kMullion, "SysMullionFamSym"}, {kPanel, "SysPanelFamSym"}};
    spec.partitions = {{"Partitions/1", scanner_fixtures::cat({style(600, kMullion, 135, 701, 160), style(601, kPanel, 139, 700, 160),
                                                               style(602, kPanel, 139, 700, 120), style(603, kPanel, 139, 999, 160)})}};
    const std::set<std::uint32_t> declared(spec.declared.begin(), spec.declared.end());

    for (const std::uint32_t release : {2014u, 2024u}) {
        // The file is opened anew for each release, so nothing remembered from the 2014 run can
        // reach the 2024 one.
        auto file = partition_fixture::open_file(spec);
        using Kept = rvt::research::partition_materials::KeptScan<rvt::research::partition_materials::MaterialNames>;
        // The names are placed in the file's memo beforehand because the partition stream built
        // above holds only type data objects. The slot is made from the same declared ids that the
        // kept scan carries; with other ids the step would look elsewhere.
        file.memos().keep(rvt::research::partition_materials::kMaterialNames,
                          rvt::research::partition_materials::scan_slot(2024, declared),
                          std::make_shared<const Kept>(Kept{declared, {{700, "Glass"}, {701, "Aluminium"}}}));
        std::vector<DecodedElement> others{element("CurtainWallMullion", 10, {type_of(600), material("A"), material("B")}),
                                           element("CurtainWallPanel", 11, {type_of(601)}),
                                           element("CurtainWallPanel", 12, {type_of(602), material("Old")}),
                                           element("CurtainWallPanel", 13, {type_of(603)}), element("Wall", 14, {type_of(600)})};
        ma::attach_curtain_materials(file, release, others);
        const bool read = release == 2024;
        // For 2024 the one material of the type's object replaces both old names. For 2014 the
        // step does nothing, so A and B remain.
        EXPECT_EQ(shown(others[0]), read ? Strings{"Aluminium"} : (Strings{"A", "B"}));
        EXPECT_EQ(shown(others[1]), read ? Strings{"Glass"} : Strings{});
        EXPECT_EQ(shown(others[2]), Strings{"Old"});  // its object is too short to name a material
        EXPECT_TRUE(shown(others[3]).empty());        // 999 is no named material
        // The wall points at the mullion's type 600, whose material does read, but its class is
        // not one this step handles.
        EXPECT_TRUE(shown(others[4]).empty());
    }
}

TEST(TypeMaterials, RenderedContentShowsTheUnnamedMaterial) {
    namespace ngf = native_graph_fixture;
    ngf::FakeWalk walk;
    const auto symbol = [](std::uint64_t self, std::int64_t family) {
        return ngf::record(self, "FamilySymbol", {ngf::object("FamilySymbol", {{"m_familyId", ngf::id(family)}})});
    };
    // The two chains differ in a single value: type 10 leads to family 5 with render model type 4,
    // and type 12 to family 6 with 3.
    walk.records = {symbol(10, 5), symbol(12, 6), ngf::record(5, "Family", {ngf::object("Family", {{"m_eRenderModelType", ngf::i(4)}})}),
                    ngf::record(6, "Family", {ngf::object("Family", {{"m_eRenderModelType", ngf::i(3)}})})};
    auto file = ngf::small_file(2024);
    const std::vector<DecodedElement> original{element("Entourage", 1, {type_of(10), material("Glass"), material("Metal")}),
                                               element("Entourage", 2, {type_of(10)}),
                                               element("Furniture", 3, {type_of(12), material("Wood")}),
                                               element("Furniture", 4, {material("Oak")})};
    auto list = original;
    ma::attach_rendered_content_materials(file, list, walk.walk());
    // Two names collapse into one "<Unnamed>", while element 2 of the same type had no material
    // and is given none.
    EXPECT_EQ(shown(list[0]), (Strings{"<Unnamed>"}));
    EXPECT_TRUE(shown(list[1]).empty());
    EXPECT_EQ(shown(list[2]), (Strings{"Wood"}));
    EXPECT_EQ(shown(list[3]), (Strings{"Oak"}));
    // The first walk reads the types of all elements together and the second the families found
    // there, so the cost does not grow with the number of elements.
    ASSERT_EQ(walk.asked.size(), 2u);
    EXPECT_EQ(walk.asked[0], (std::set<std::uint64_t>{10, 12}));

    list = original;
    // When the walk fails, the family is unknown and the materials must stay as they were.
    walk.fail = true;
    ma::attach_rendered_content_materials(file, list, walk.walk());
    EXPECT_EQ(shown(list[0]), (Strings{"Glass", "Metal"}));
}

TEST(TypeMaterials, RefinedByTheTypesGeometryTablesAndFamilies) {
    namespace tm = rvt::research::native_type_materials;
    std::vector<std::set<std::uint64_t>> asked_families;
    ma::RefineReads reads;
    // Type materials are names while the geometry maps use ids, so this table is needed to compare
    // them. Id 4, used by type 15 below, is missing on purpose.
    reads.material_names = [] { return std::optional(rvt::research::partition_materials::MaterialNames{{1, "A"}, {2, "B"}, {3, "Hidden"}}); };
    reads.geometry_maps = [](const std::set<std::uint64_t>&, const std::set<std::uint32_t>& known) -> std::expected<tm::GeometryMaps, rvt::error::Error> {
        // The ids with a name are handed to the geometry read. This also fails the test if that
        // read is ever made without the names.
        EXPECT_EQ(known, (std::set<std::uint32_t>{1, 2, 3}));
        tm::GeometryMaps maps;
        // Type 17 is the one left out of the mapped types. Type 18 is mapped but has no material
        // map, only a family.
        maps.mapped = {10, 11, 12, 13, 14, 15, 16, 18};
        maps.maps = {{10, {90, {1}, false}}, {11, {90, {1}, false}}, {12, {90, {1}, false}}, {13, {90, {3}, true}},
                     {14, {90, {3}, false}}, {15, {90, {4}, false}}, {16, {91, {1, 2}, true}}};
        maps.families = {{18, {92, true}}};
        return maps;
    };
    reads.family_facts = [&](const std::set<std::uint64_t>& families) {
        asked_families.push_back(families);
        // Facts come back for family 90 alone: material 3 is hidden and a form without material is
        // visible. Families 91 and 92 stay without facts.
        return std::map<std::uint64_t, ma::FamilyMaterialFacts>{{90, {{3}, ma::UnnamedForm::Visible}}};
    };
    const ma::TypeMaterialMap original{{10, {"A"}}, {11, {"B"}},     {12, {"A", "A"}}, {13, {"Hidden"}}, {14, {"Hidden"}},
                                       {15, {"C"}}, {17, {}},        {18, {}}};
    // Type 16 is missing from the original map but used by an instance, which is how the
    // refinement learns of it.
    std::vector<DecodedElement> instances{element("Furniture", 1, {type_of(10)}), element("Furniture", 2, {type_of(16)})};
    std::array<std::vector<DecodedElement>*, 1> groups{&instances};

    auto map = original;
    const auto refined = ma::refine_type_materials(2025, map, groups, reads);
    // Type 11 goes from B to A, the material its geometry uses. Type 12 keeps its repeated A
    // because the set already agrees. Types 13 and 14 both use only hidden material 3, but just 13
    // has the flag set and becomes "<Unnamed>". Type 15 keeps C since id 4 has no name, and 16 is
    // added with A and B.
    EXPECT_EQ(map, (ma::TypeMaterialMap{{10, {"A"}},
                                        {11, {"A"}},
                                        {12, {"A", "A"}},
                                        {13, {"<Unnamed>"}},
                                        {14, {"Hidden"}},
                                        {15, {"C"}},
                                        {16, {"A", "B"}},
                                        {18, {}}}));
    // Type 17 has an empty list and no mapped geometry, so it leaves the map. Type 18 is just as
    // empty but mapped with a family, and stays.
    EXPECT_EQ(refined.dropped, (std::set<std::uint32_t>{17}));
    EXPECT_EQ(refined.per_instance, (std::set<std::uint32_t>{16}));
    ASSERT_EQ(asked_families.size(), 1u);
    // The families are gathered from both the material maps and the separate family list, which
    // supplies 92, and are read in one call.
    EXPECT_EQ(asked_families[0], (std::set<std::uint64_t>{90, 91, 92}));

    map = original;
    // In 2022 nothing is dropped, although the same reads lead to a drop of 17 in 2025.
    EXPECT_TRUE(ma::refine_type_materials(2022, map, groups, reads).dropped.empty());
    EXPECT_TRUE(map.contains(17));

    // Without the material names the refinement only drops (2023 to 2027).
    reads.material_names = [] { return std::optional<rvt::research::partition_materials::MaterialNames>{}; };
    map = original;
    // Type 18 is dropped as well this time: the geometry that kept it in the map above is not
    // consulted without names.
    EXPECT_EQ(ma::refine_type_materials(2024, map, groups, reads).dropped, (std::set<std::uint32_t>{17, 18}));
    map = original;
    EXPECT_TRUE(ma::refine_type_materials(2022, map, groups, reads).dropped.empty());
    EXPECT_EQ(map, original);
}

TEST(TypeMaterials, FamilyFactsFromOwnAndNestedForms) {
    namespace ff = rvt::research::native_family_forms;
    const auto form = [](std::optional<std::int64_t> material, std::optional<std::int64_t> visibility = std::nullopt,
                         std::optional<std::uint64_t> parameter = std::nullopt, bool cutting = false) {
        return ff::ModelForm{material, visibility, parameter, cutting};
    };
    ff::Document nested_doc;
    nested_doc.forms = {form(3, std::nullopt, 70), form(6)};
    nested_doc.parameter_names = {{70, "Show Shelf"}};
    // Nested documents are found by family id; 500 is the one that symbol 40 points to below.
    const std::map<std::uint64_t, ff::Document> nested{{500, nested_doc}};

    ff::Document own;  // a hidden material, a visible one and a visible form without material
    own.forms = {form(3, 0), form(1), form(-1), form(-1, std::nullopt, std::nullopt, true)};
    ff::Document hidden_unnamed;  // its only unnamed form is hidden
    hidden_unnamed.forms = {form(-1, 0), form(2)};
    ff::Document nesting;  // the nested shelf is switched off by the host's parameter of the same caption
    nesting.forms = {form(5)};
    // The instance sets the host's parameter 7 to 0 and its symbol 40 sets it to 1; the instance's
    // own value comes first.
    nesting.nested = {{{{7, 0}}, 40, true}};
    nesting.symbols = {{40, {500, {{7, 1}}}}};
    // Host parameter 7 and nested parameter 70 have different ids and are matched by the caption
    // "Show Shelf" alone.
    nesting.parameter_names = {{7, "Show Shelf"}};
    ff::Document by_symbol = nesting;  // the instance sets nothing: the symbol's 1 shows the shelf
    by_symbol.nested[0].parameters.clear();
    ff::Document voids;
    voids.forms = {form(-1, std::nullopt, std::nullopt, true)};
    ff::Document incomplete;
    incomplete.forms = {form(2)};
    incomplete.undecoded = true;

    using F = ma::FamilyMaterialFacts;
    EXPECT_EQ(ma::family_material_facts(own, nested), (F{{3}, ma::UnnamedForm::Visible}));
    EXPECT_EQ(ma::family_material_facts(hidden_unnamed, nested), (F{{}, ma::UnnamedForm::None}));
    // The 0 for parameter 7 reaches nested parameter 70 and hides the form with material 3, which
    // is then listed as hidden. The unnamed form is "Possible" although no form here lacks a
    // material.
    EXPECT_EQ(ma::family_material_facts(nesting, nested), (F{{3}, ma::UnnamedForm::Possible}));
    EXPECT_EQ(ma::family_material_facts(by_symbol, nested), (F{{}, ma::UnnamedForm::Possible}));
    EXPECT_EQ(ma::family_material_facts(voids, nested), (F{{}, ma::UnnamedForm::None}));
    // One form did not decode, so a form without material cannot be ruled out, and the answer is
    // "Possible" instead of "None".
    EXPECT_EQ(ma::family_material_facts(incomplete, nested), (F{{}, ma::UnnamedForm::Possible}));
    // A document without any forms gives no facts at all, which callers must tell apart from facts
    // that list nothing hidden.
    EXPECT_FALSE(ma::family_material_facts(ff::Document{}, nested));
}

}  // namespace
