// The relationships after the products: aggregation, ports, systems,
// element property sets, material associations, type objects, containment.

#include <gtest/gtest.h>

#include "rvt/ifc/step_writer/global_ids.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/research/revit_global_ids.hpp"

namespace sw = rvt::ifc::step_writer;
using rvt::ifc::IfcModel;
using namespace rvt::ifc::entities;
using V = PropertyValue;

namespace {

// The written lines whose entity name is `name`, as "NAME(...);".
std::vector<std::string> entities_named(const std::string& text, std::string_view name) {
    std::vector<std::string> out;
    const std::string needle = "=" + std::string(name) + "(";
    std::size_t pos = 0;
    while ((pos = text.find(needle, pos)) != std::string::npos) {
        const auto end = text.find('\n', pos);
        out.push_back(text.substr(pos + 1, end - pos - 1));
        pos = end;
    }
    return out;
}

// The entity number of the first line starting with the prefix.
std::string number_of(const std::string& text, std::string_view prefix) {
    const auto at = text.find("=" + std::string(prefix));
    if (at == std::string::npos) return "?";
    const auto start = text.rfind('#', at);
    return text.substr(start, at - start);
}

Element element(std::string cls, std::string tag = "") {
    Element e;
    e.class_name = std::move(cls);
    e.name = "e";
    if (!tag.empty()) e.tag = std::move(tag);
    return e;
}

std::string written(const IfcModel& m) {
    const std::string t = rvt::ifc::testing::write_model(m);
    EXPECT_EQ(rvt::ifc::testing::check_step(t), std::vector<std::string>{});
    return t;
}

}  // namespace

TEST(Relationships, AggregatesOfWrittenWholes) {
    IfcModel m;
    m.entities = {{element("IFCCURTAINWALL", "1")},
                  {element("IFCMEMBER", "2")},
                  {element("IFCPLATE", "3")},
                  {Aggregate{0, {1, 2, 1, 77}}},
                  {Aggregate{0, {2}}},
                  {Aggregate{3, {1}}},    // whole not an element
                  {Aggregate{0, {0}}}};   // only itself: nothing
    const std::string t = written(m);
    const auto rels = entities_named(t, "IFCRELAGGREGATES");
    ASSERT_EQ(rels.size(), 4u);  // project, site, and two of the curtain wall
    const std::string whole = number_of(t, "IFCCURTAINWALL(");
    EXPECT_TRUE(rels[2].ends_with(whole + ",(" + number_of(t, "IFCMEMBER(") + "," + number_of(t, "IFCPLATE(") + "," +
                                  number_of(t, "IFCMEMBER(") + "));"));
    // The two relations of one whole would share a GlobalId; the second is
    // made unique.
    const std::string g = *sw::element_global_ids(m)[0];
    const std::string first = sw::stable_guid(g, {"aggregates", g});
    EXPECT_TRUE(rels[2].starts_with("IFCRELAGGREGATES('" + first + "'"));
    EXPECT_TRUE(rels[3].starts_with("IFCRELAGGREGATES('" + sw::stable_guid(first, {"repeat", "1"}) + "'"));
}

TEST(Relationships, PortsConnectionsAndNests) {
    IfcModel m;
    Element a = element("IFCDUCTSEGMENT", "10");
    a.location = Point3{0, 0, 0};
    Element b = element("IFCDUCTFITTING", "20");
    b.location = Point3{5, 0, 0};
    m.entities = {
        {a},                                                                          // 0
        {b},                                                                          // 1
        {Port{Point3{1, 0, 0}, Vector3{1, 0, 0}, "duct", "source", "Exhaust", 0, {10, 0}}},  // 2
        {Port{std::nullopt, std::nullopt, "NOTDEFINED", " sink", "NOTDEFINED", 1, {20, 0}}}, // 3
        {Port{Point3{2, 0, 0}, Vector3{0, 0, 1}, std::nullopt, "SourceAndSink", std::nullopt, 0, {10, 2}}},  // 4: tap
        {Port{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 99, {30, 0}}},  // 5: host missing
        {PortConnection{0, 1, {10, 0}, {20, 0}}},                                     // 6
        {PortConnection{1, 0, {20, 0}, {10, 0}}},                                     // 7: same ports again
        {PortConnection{0, 1, {10, 2}, {20, 1}}},                                     // 8: tap keeps its place
        {PortConnection{0, 0, {10, 5}, {10, 5}}},                                     // 9: a port with itself
    };
    const std::string t = written(m);
    const auto ports = entities_named(t, "IFCDISTRIBUTIONPORT");
    ASSERT_EQ(ports.size(), 5u);
    EXPECT_NE(ports[0].find("'OutPort_10_0','Flow',$,#"), std::string::npos);
    EXPECT_TRUE(ports[0].ends_with(",$,.SOURCE.,.DUCT.,.EXHAUST.);"));
    // The fitting's port takes the position of the port it meets, relative
    // to its own host, and the trimmed token: SINK, but no "In" prefix.
    EXPECT_NE(ports[1].find("'Port_20_0','Flow',$,#"), std::string::npos);
    EXPECT_TRUE(ports[1].ends_with(",$,.SINK.,.NOTDEFINED.,$);"));
    EXPECT_NE(t.find("IFCCARTESIANPOINT((-1.219200,0.000000,0.000000))"), std::string::npos);
    EXPECT_TRUE(ports[2].ends_with(",$,.SOURCEANDSINK.,$,$);"));
    EXPECT_NE(ports[3].find("'Port_20_1','Flow',$,$,$,.NOTDEFINED.,$,$);"), std::string::npos);
    EXPECT_NE(ports[4].find("'Port_10_5'"), std::string::npos);
    const auto connections = entities_named(t, "IFCRELCONNECTSPORTS");
    ASSERT_EQ(connections.size(), 4u);
    const std::string p10 = number_of(t, "IFCDISTRIBUTIONPORT('" + ports[0].substr(21, 22));
    const std::string p105 = number_of(t, "IFCDISTRIBUTIONPORT('" + ports[4].substr(21, 22));
    EXPECT_TRUE(connections[3].ends_with("," + p105 + "," + p105 + ",$);"));
    EXPECT_NE(connections[1].find(p10 + ",$);"), std::string::npos);
    const auto nests = entities_named(t, "IFCRELNESTS");
    // One nest per element number: 10 (three ports) and 20 (two); the port
    // of element 30 has no written host and no connection.
    ASSERT_EQ(nests.size(), 2u);
    EXPECT_EQ(std::count(nests[0].begin(), nests[0].end(), '#'), 1 + 1 + 3);
}

TEST(Relationships, SystemsWithMembers) {
    IfcModel m;
    m.entities = {{element("IFCDUCTSEGMENT", "1")},
                  {System{{0, 5, 99}, "S'1 \xC3\xA9", 7}},
                  {System{{1, 99}, std::nullopt, 8}},
                  {System{{0}, std::nullopt, 7}}};
    const std::string t = written(m);
    const auto systems = entities_named(t, "IFCSYSTEM");
    ASSERT_EQ(systems.size(), 2u);
    EXPECT_EQ(systems[0], "IFCSYSTEM('" + sw::stable_guid("", {"system", "7"}) + "',#5,'S''1 \\X2\\00E9\\X0\\',$,$);");
    EXPECT_TRUE(systems[1].ends_with(",#5,$,$,$);"));
    // The second system of number 7 would repeat all three GlobalIds.
    EXPECT_TRUE(systems[1].starts_with("IFCSYSTEM('" + sw::stable_guid(sw::stable_guid("", {"system", "7"}), {"repeat", "1"})));
    EXPECT_EQ(entities_named(t, "IFCRELASSIGNSTOGROUP").size(), 2u);
    EXPECT_TRUE(entities_named(t, "IFCRELSERVICESBUILDINGS")[0].ends_with(",(#22));"));
}

TEST(Relationships, ElementPropertySetsCountRepeatedNames) {
    IfcModel m;
    Element wall = element("IFCWALL", "1");
    wall.property_set = PropertySet{"P", {{"a", V::Label("x")}}};
    m.entities = {{wall},
                  {ElementPropertySet{{"P", {{"b", V::Label("y")}}}, 0}},
                  {ElementPropertySet{{"Empty", {}}, 0}},
                  {ElementPropertySet{{"Qto_Labels", {{"c", V::Label("z")}}}, 0}},
                  {ElementPropertySet{{"Qto_Labels", {{"d", V::of_real(PropertyValue::Kind::LengthFeet, 1)}}}, 0}},
                  {ElementPropertySet{{"P", {{"e", V::Label("w")}}}, 42}}};
    const std::string t = written(m);
    const std::string g = *sw::element_global_ids(m)[0];
    auto set_gid = [&](std::string_view name, int n) {
        return sw::stable_guid(g, {"property-set", fmt::format("{}\x1f{}\x1f{}", g, name, n)});
    };
    const auto sets = entities_named(t, "IFCPROPERTYSET");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_TRUE(sets[0].starts_with("IFCPROPERTYSET('" + set_gid("P", 0) + "'"));
    EXPECT_TRUE(sets[1].starts_with("IFCPROPERTYSET('" + set_gid("P", 1) + "'"));
    const auto quantities = entities_named(t, "IFCELEMENTQUANTITY");
    ASSERT_EQ(quantities.size(), 1u);
    EXPECT_TRUE(quantities[0].starts_with("IFCELEMENTQUANTITY('" + set_gid("Qto_Labels", 1) + "'"));
}

TEST(Relationships, MaterialAssociationsGroupTheirElements) {
    IfcModel m;
    m.materials = {{"Steel", {}, {}}, {"Steel", {}, {}}, {"Glass", {}, {}}};
    m.material_constituent_sets = {{{0, 2}, {}, {3, 4}}, {{0, 2}, {}, {5}}, {{9}, {}, {6}}};
    Element a = element("IFCBEAM", "1");
    a.material = 1;
    Element b = element("IFCBEAM", "2");
    b.material = 1;
    Element c = element("IFCBEAM", "3");
    c.material = 2;
    m.entities = {{a}, {b}, {c}, {element("IFCWINDOW", "4")}, {element("IFCWINDOW", "5")},
                  {element("IFCWINDOW", "6")}, {element("IFCWINDOW", "7")}};
    const std::string t = written(m);
    const auto rels = entities_named(t, "IFCRELASSOCIATESMATERIAL");
    ASSERT_EQ(rels.size(), 4u);
    const std::string constituents = sw::stable_guid("", {"material-constituents", "Steel", "Glass"});
    EXPECT_TRUE(rels[0].starts_with("IFCRELASSOCIATESMATERIAL('" + constituents + "'"));
    // The second set of the same names would repeat the GlobalId.
    EXPECT_TRUE(rels[1].starts_with("IFCRELASSOCIATESMATERIAL('" + sw::stable_guid(constituents, {"repeat", "1"})));
    // The second Steel counts 1 although the first one is used by nothing.
    EXPECT_TRUE(rels[2].starts_with("IFCRELASSOCIATESMATERIAL('" + sw::stable_guid("", {"material", "Steel", "1"})));
    EXPECT_NE(rels[2].find(",$,$,(" + number_of(t, "IFCBEAM('" + *sw::element_global_ids(m)[0]) + ","),
              std::string::npos);
    EXPECT_TRUE(rels[3].starts_with("IFCRELASSOCIATESMATERIAL('" + sw::stable_guid("", {"material", "Glass", "0"})));
}

TEST(Relationships, TypeObjectGlobalIds) {
    IfcModel m;
    auto typed = [](std::string cls, std::string tag, std::string type) {
        Element e = element(std::move(cls), std::move(tag));
        e.property_set = PropertySet{"G", {{"FamilyName", V::Text("F")}, {"TypeName", V::Text(std::move(type))}}};
        return e;
    };
    m.entities = {{typed("IFCDOOR", "900", "A")},   // type 1, door: trailing .NOTDEFINED.
                  {typed("IFCWINDOW", "800", "A")}, // type 1 too, window, smaller tag: takes the stored id
                  {typed("IFCPLATE", "700", "")},   // type 2, no stored id
                  {typed("IFCWALL", "600", "B")}};  // type 3, own GlobalId equal to the stored one
    m.element_type_ids = {{900, 1}, {800, 1}, {700, 2}, {600, 3}};
    const std::string stored = "2M3$dq1oX5Bu9M0tqsnwGb";
    m.global_ids.stored_types[1] = stored;
    m.global_ids.type_by_occurrence[600] = stored;
    m.release_year = 2025;
    const std::string t = written(m);
    const std::string door_type = entities_named(t, "IFCDOORTYPE").at(0);
    const std::string window_type = entities_named(t, "IFCWINDOWTYPE").at(0);
    EXPECT_TRUE(window_type.starts_with("IFCWINDOWTYPE('" + stored + "'"));
    const std::string hashed = rvt::research::revit_global_ids::hashed_global_id(
        stored + "Sub-element: Entity: IfcDoorType:NOTDEFINED InAssembly: False");
    EXPECT_TRUE(door_type.starts_with("IFCDOORTYPE('" + hashed + "'"));
    const std::string plate = entities_named(t, "IFCPLATETYPE").at(0);
    EXPECT_TRUE(plate.starts_with("IFCPLATETYPE('" + sw::stable_guid("", {"type", "IFCPLATETYPE", "2"}) + "'"));
    EXPECT_TRUE(plate.ends_with(",$,$,.NOTDEFINED.);"));  // no tag for plates
    // The wall type's own GlobalId was taken by the window type: name-based.
    EXPECT_TRUE(entities_named(t, "IFCWALLTYPE").at(0).starts_with(
        "IFCWALLTYPE('" + sw::stable_guid("", {"type", "IFCWALLTYPE", "3"}) + "'"));
    EXPECT_EQ(entities_named(t, "IFCRELDEFINESBYTYPE").size(), 4u);
}

TEST(Relationships, SpaceTypesAndContainment) {
    IfcModel m;
    m.storeys = {{"L0", 0}, {"L1", 10}};
    Element space = element("IFCSPACE", "5");
    space.storey = 0;
    space.property_set = PropertySet{"R", {{"RoomName", V::Text("Office")}}};
    Element bad_space = space;
    bad_space.tag = "6";
    Element chair = element("IFCFURNITURE", "7");
    chair.storey = 0;
    Element wall = element("IFCWALL", "8");
    wall.storey = 1;
    m.entities = {{space}, {bad_space}, {chair}, {wall}, {SpaceContainment{{2}, 0}}, {SpaceContainment{{3}, 99}}};
    m.global_ids.elements[1] = "not valid";
    m.global_ids.elements[0] = "0000000000000000000000";
    const std::string t = written(m);
    const auto types = entities_named(t, "IFCSPACETYPE");
    ASSERT_EQ(types.size(), 2u);
    // Bit 43 of the zero GlobalId: digit 14 holds bits 42 to 47, so it reads 2.
    EXPECT_TRUE(types[0].starts_with("IFCSPACETYPE('0000000000000020000000',")) << types[0];
    EXPECT_NE(types[0].find(",'Office:5',$,$,$,$,'5',$,.NOTDEFINED.,$);"), std::string::npos);
    const auto contained = entities_named(t, "IFCRELCONTAINEDINSPATIALSTRUCTURE");
    // The wall lies in a space that was not written, so it is in no
    // containment; the chair is in the space.
    ASSERT_EQ(contained.size(), 1u);
    EXPECT_TRUE(contained[0].ends_with("(" + number_of(t, "IFCFURNITURE(") + ")," + number_of(t, "IFCSPACE(") + ");"));
    const auto aggregates = entities_named(t, "IFCRELAGGREGATES");
    ASSERT_EQ(aggregates.size(), 4u);  // project, site, storeys, spaces of storey 0
    EXPECT_TRUE(aggregates[3].ends_with(",(" + number_of(t, "IFCSPACE('0000") + "," +
                                        number_of(t, "IFCSPACE('" + *sw::element_global_ids(m)[1]) + "));"));
}

// Indices from the model that point nowhere drop their relation; nothing
// crashes and the file still passes the checker.
TEST(Relationships, OutOfRangeIndicesDropTheirRelations) {
    const std::size_t far = 999;
    IfcModel m;
    m.storeys = {{"L", 0}};
    m.materials = {{"M", {}, {}}};
    m.material_constituent_sets = {{{far}, {}, {far, 0}}};
    Element e = element("IFCOPENINGELEMENT", "1");
    e.storey = far;
    e.material = far;
    e.host = far;
    e.layer_set = far;
    e.profile_set = far;
    e.representation_map = far;
    e.profile = Extrusion::rectangle(1, 1, 1);
    Element door = element("IFCDOOR", "2");
    door.host = far;
    door.profile = Extrusion::rectangle(1, 1, 1);
    m.entities = {
        {e},
        {door},
        {Aggregate{far, {0}}},
        {Aggregate{0, {far}}},
        {SpaceContainment{{1, far}, far}},
        {ElementPropertySet{{"P", {{"a", V::Label("x")}}}, far}},
        {OpeningPropertySet{"Pset_OpeningElementCommon", {{"a", V::Label("x")}}, far}},
        {VoidOpening{"v", "v", {{0, 0}, {1, 0}, {0, 1}}, far, 1}},
        {WallCutOpening{"w", "w", {{0, 0}}, "s", 0, far, 0, 0, 1, 1, false, false}},
        {Port{Point3{}, Vector3{0, 0, 1}, {}, {}, {}, far, {1, 0}}},
        {PortConnection{far, 0, {1, 0}, {2, 0}}},
        {PortConnection{0, 1, {3, 0}, {4, 0}}},
        {System{{far, 2}, "s", 1}},
    };
    m.body_pieces = {{far, {0}}, {1, {far}}};
    m.filler_sizes[far] = {1, 1, true};
    m.opening_cuts[far] = {};
    m.material_layer_usages[far] = {};
    m.element_type_ids = {{1, 1}};
    const std::string t = written(m);
    // Only the wall cut, whose host is written although its source is not.
    EXPECT_EQ(entities_named(t, "IFCRELVOIDSELEMENT").size(), 1u);
    EXPECT_EQ(entities_named(t, "IFCRELFILLSELEMENT").size(), 0u);
    EXPECT_EQ(entities_named(t, "IFCSYSTEM").size(), 0u);
    EXPECT_EQ(entities_named(t, "IFCRELCONNECTSPORTS").size(), 1u);  // the one between written hosts
}
