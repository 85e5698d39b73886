// The project context of the DATA section: units, project, site, building,
// storeys, classifications, materials, material sets, representation maps.

#include <gtest/gtest.h>

#include "rvt/ifc/step_writer/global_ids.hpp"
#include "rvt/ifc/tests/step_checker.hpp"

namespace sw = rvt::ifc::step_writer;
using rvt::ifc::IfcModel;
using rvt::ifc::testing::check_step;
using namespace rvt::ifc::entities;
using V = PropertyValue;
using K = PropertyValue::Kind;

namespace {

// The DATA lines of a written model, from line `first` on.
std::string data_from(const std::string& text, std::uint64_t first) {
    // The leading newline and the trailing equals sign make the search match only the line that
    // defines the number, not a reference to it or a longer number such as #250. A missing line
    // gives an empty string, which fails the comparison in the test.
    const auto at = text.find("\n#" + std::to_string(first) + "=");
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

// Writes the model and runs the STEP checker over it.
std::string write_model(const IfcModel& m) {
    // The qualified name calls the shared writer, not this wrapper. Going through the wrapper
    // means every model written in these tests is also checked as STEP text.
    std::string t = rvt::ifc::testing::write_model(m);
    EXPECT_EQ(check_step(t), std::vector<std::string>{});
    return t;
}

bool has(const std::string& text, std::string_view needle) { return text.find(needle) != std::string::npos; }

Element element_with(PropertySet set) {
    Element e;
    e.class_name = "IFCWALL";
    e.property_set = std::move(set);
    return e;
}

}  // namespace

TEST(DataSection, UnitsFollowTheValueKindsTheModelUses) {
    // Without the optional kinds: six base units and the assignment.
    EXPECT_TRUE(has(write_model(IfcModel{}), "#12=IFCUNITASSIGNMENT((#6,#7,#8,#9,#10,#11));"));

    IfcModel m;
    // The thermal value sits inside a list after a label, so the search for kinds has to look into
    // list items and past the first one.
    m.entities.push_back({element_with({"P", {{"U", V::List({V::Label("x"), V::of_real(K::ThermalTransmittance, 1)})}}})});
    m.entities.push_back({ElementPropertySet{{"P", {{"F", V::of_real(K::VolumetricFlowRate, 1)}}}, 0}});
    // The three kinds are spread over an element's own set, a separate element property set and a
    // type's set, since each of these places must switch its unit on.
    m.type_property_sets[1] = {{"T", {{"P", V::of_real(K::Pressure, 1)}}}};
    const std::string t = write_model(m);
    // Thermal transmittance is built as mass / (temperature x time cubed), which equals W/(m2 K),
    // and flow as length cubed / time. The assignment lists the finished units #12, #16, #17 and
    // #20 but not the derived unit elements they are made from.
    EXPECT_TRUE(has(t,
                    "#12=IFCSIUNIT(*,.THERMODYNAMICTEMPERATUREUNIT.,$,.KELVIN.);\n"
                    "#13=IFCDERIVEDUNITELEMENT(#10,1);\n#14=IFCDERIVEDUNITELEMENT(#12,-1);\n"
                    "#15=IFCDERIVEDUNITELEMENT(#11,-3);\n#16=IFCDERIVEDUNIT((#13,#14,#15),.THERMALTRANSMITTANCEUNIT.,$);\n"
                    "#17=IFCSIUNIT(*,.PRESSUREUNIT.,$,.PASCAL.);\n"
                    "#18=IFCDERIVEDUNITELEMENT(#6,3);\n#19=IFCDERIVEDUNITELEMENT(#11,-1);\n"
                    "#20=IFCDERIVEDUNIT((#18,#19),.VOLUMETRICFLOWRATEUNIT.,$);\n"
                    "#21=IFCUNITASSIGNMENT((#6,#7,#8,#9,#10,#11,#12,#16,#17,#20));\n"))
        << t;

    // A kind held only by another entity kind switches nothing on.
    IfcModel other;
    other.entities.push_back({OpeningPropertySet{"P", {{"W", V::of_real(K::Power, 1)}}, 0}});
    EXPECT_TRUE(has(write_model(other), "#12=IFCUNITASSIGNMENT((#6,#7,#8,#9,#10,#11));"));
}

TEST(DataSection, ProjectDescriptionAndStoredGlobalIds) {
    IfcModel m;
    m.name = "Tower";
    // An empty description is written as $, the STEP mark for no value, and not as an empty
    // string.
    m.description = "";
    m.global_ids.project = "3$$$$$$$$$$$$$$$$$$$$$";
    m.global_ids.site = "not a GlobalId";  // outside input: derived instead
    const std::string t = write_model(m);
    EXPECT_TRUE(has(t, "#18=IFCPROJECT('3$$$$$$$$$$$$$$$$$$$$$',#5,'Tower',$,$,$,$,(#17),#12);"));
    // The text has 14 characters and contains spaces, while a GlobalId has 22 and none. The site
    // therefore gets the id it would have had with nothing stored.
    EXPECT_TRUE(has(t, "#20=IFCSITE('" + sw::stable_guid("", {"site"}) + "',"));
    EXPECT_TRUE(has(t, "FILE_NAME('Tower.ifc',"));
    EXPECT_EQ(check_step(t), std::vector<std::string>{});

    // A stored GlobalId that repeats an earlier one is made unique.
    IfcModel dup;
    dup.global_ids.project = "3$$$$$$$$$$$$$$$$$$$$$";
    dup.global_ids.building = "3$$$$$$$$$$$$$$$$$$$$$";
    const std::string d = write_model(dup);
    // The project comes before the building in the file and keeps the stored id. The building's
    // new id is derived from the repeated one plus a counter, so it stays the same from one export
    // to the next.
    EXPECT_TRUE(has(d, "IFCBUILDING('" + sw::stable_guid("3$$$$$$$$$$$$$$$$$$$$$", {"repeat", "1"}) + "',"));
    EXPECT_EQ(check_step(d), std::vector<std::string>{});
}

TEST(DataSection, StoreysWithPlacementsAggregatesAndSets) {
    IfcModel m;
    // Elevations are in feet and written in metres: 10 becomes 3.048 and -3 becomes -0.9144. Two
    // storeys share a name to test the counter in their ids, and the quotes in the third test the
    // escaping.
    m.storeys = {{"Level 1", 10}, {"Level 1", 0}, {"Level 'B'", -3}};
    m.global_ids.storeys[0] = "0123456789ABCDEFabcd_$";
    m.storey_properties[1] = {"L1b", true};
    Element wall;
    wall.class_name = "IFCWALL";
    wall.storey = 0;
    m.entities.push_back({wall});
    const std::string t = write_model(m);
    // The last part counts earlier storeys of the same name. The second Level 1 gets 1 even though
    // the first uses a stored id and needs no derived one.
    const std::string g1 = sw::stable_guid("", {"storey", "Level 1", "1"});
    // The id is derived from the plain name, while the written text doubles each quote. Escaping
    // the name before deriving would change the id.
    const std::string g2 = sw::stable_guid("", {"storey", "Level 'B'", "0"});
    EXPECT_TRUE(has(t, "#23=IFCLOCALPLACEMENT(#21,#16);\n"
                       "#24=IFCBUILDINGSTOREY('0123456789ABCDEFabcd_$',#5,'Level 1',$,$,#23,$,'Level 1',.ELEMENT.,"
                       "3.048000);\n"
                       "#25=IFCLOCALPLACEMENT(#21,#16);\n#26=IFCBUILDINGSTOREY('" +
                           g1 + "',#5,'Level 1',$,$,#25,$,'Level 1',.ELEMENT.,0.000000);\n"))
        << t;
    EXPECT_TRUE(has(t, "IFCBUILDINGSTOREY('" + g2 + "',#5,'Level ''B''',$,$,#27,$,'Level ''B''',.ELEMENT.,-0.914400);"));
    // The relation's id is derived from the building's own id, so it follows the building. Its
    // member list keeps the order of m.storeys and is not sorted by elevation.
    const std::string agg = sw::stable_guid(sw::stable_guid("", {"building"}), {"aggregates", "building"});
    EXPECT_TRUE(has(t, "IFCRELAGGREGATES('" + agg + "',#5,$,$,#22,(#24,#26,#28));"));
    // Storey 1 has properties: reference and entrance level.
    EXPECT_TRUE(has(t, "IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('L1b'),$);"));
    EXPECT_TRUE(has(t, "IFCPROPERTYSINGLEVALUE('EntranceLevel',$,IFCBOOLEAN(.T.),$);"));
    // Storey 0 has no entry in storey_properties and still gets its common property set. The set's
    // id takes the storey's GlobalId twice, once as the base and once inside the key.
    const std::string key0 = std::string("0123456789ABCDEFabcd_$") + "\x1f" + "Pset_BuildingStoreyCommon";
    EXPECT_TRUE(has(t, "IFCPROPERTYSET('" + sw::stable_guid("0123456789ABCDEFabcd_$", {"property-set", key0}) + "'"));
    // Storeys 1 and 2 hold no element: no NumberOfStoreys.
    EXPECT_FALSE(has(t, "NumberOfStoreys"));
    // The value is unknown, .U., and not false, because the model says nothing about it.
    EXPECT_TRUE(has(t, "IFCPROPERTYSINGLEVALUE('IsLandmarked',$,IFCLOGICAL(.U.),$);"));
    EXPECT_EQ(check_step(t), std::vector<std::string>{});

    IfcModel one;
    one.storeys = {{"L", 0}};
    // The same wall now stands on the only storey, so the count of storeys is written.
    one.entities.push_back({wall});
    const std::string o = write_model(one);
    EXPECT_TRUE(has(o, "IFCPROPERTYSINGLEVALUE('NumberOfStoreys',$,IFCINTEGER(1),$);"));
    // The key names the building by a fixed word, unlike the storey key above, which holds the
    // storey's GlobalId.
    const std::string bkey = std::string("building\x1f") + "Pset_BuildingCommon";
    EXPECT_TRUE(has(o, "IFCRELDEFINESBYPROPERTIES('" +
                           sw::stable_guid(sw::stable_guid("", {"building"}), {"defines-by-properties", bkey}) +
                           "',#5,$,$,(#22),"));
}

TEST(DataSection, ClassificationsAndTheirAssociations) {
    IfcModel m;
    using C = Classification;
    // The same code appears twice in one system and once in another, so the ids must differ both
    // within a system and between systems. The third system has no items at all.
    m.classifications = {
        {C::System::OmniClass, "", "2010", {{"23.30", "Doors"}, {"23.30", std::nullopt}}},
        {C::System::Uniformat, "", std::nullopt, {{"23.30", std::nullopt}}},
        {C::System::Named, "Ours", std::nullopt, {}},
    };
    // Lines up to #24 are the fixed project context of a model without storeys, so the comparison
    // starts at #25.
    const std::string t = data_from(write_model(m), 25);
    // n counts repeats of a code within one system and starts again at 0 for the next, which is
    // why the system's name has to be part of the key.
    const auto g = [](std::string_view sys, std::string_view n) {
        return sw::stable_guid("", {"classification", sys, "23.30", n});
    };
    // Each item gives a reference and a relation to the project, #18. The system without items
    // still gets its classification line, but no relation.
    EXPECT_EQ(t,
              "#25=IFCCLASSIFICATION($,'2010',$,'OmniClass',$,$,$);\n"
              "#26=IFCCLASSIFICATIONREFERENCE($,'23.30','Doors',#25,$,$);\n"
              "#27=IFCCLASSIFICATIONREFERENCE($,'23.30',$,#25,$,$);\n"
              "#28=IFCRELASSOCIATESCLASSIFICATION('" + g("OmniClass", "0") + "',#5,$,$,(#18),#26);\n"
              "#29=IFCRELASSOCIATESCLASSIFICATION('" + g("OmniClass", "1") + "',#5,$,$,(#18),#27);\n"
              "#30=IFCCLASSIFICATION($,$,$,'Uniformat',$,$,$);\n"
              "#31=IFCCLASSIFICATIONREFERENCE($,'23.30',$,#30,$,$);\n"
              "#32=IFCRELASSOCIATESCLASSIFICATION('" + g("Uniformat", "0") + "',#5,$,$,(#18),#31);\n"
              "#33=IFCCLASSIFICATION($,$,$,'Ours',$,$,$);\n"
              "ENDSEC;\nEND-ISO-10303-21;\n");
}

TEST(DataSection, MaterialsWithSurfaceStyles) {
    IfcModel m;
    // Only a material with a colour gets a style. Its channels are divided by 255, so 128 becomes
    // 0.501961. All material lines come first, then the style chain that ends by pointing back at
    // #26.
    m.materials = {{"Plain", std::nullopt, 0.5}, {"Orange", rvt::ifc::Rgb{255, 128, 0}, std::nullopt}};
    const std::string t = data_from(write_model(m), 25);
    EXPECT_EQ(t,
              "#25=IFCMATERIAL('Plain',$,$);\n#26=IFCMATERIAL('Orange',$,$);\n"
              "#27=IFCCOLOURRGB($,1.000000,0.501961,0.000000);\n"
              "#28=IFCSURFACESTYLERENDERING(#27,$,$,$,$,$,$,$,.FLAT.);\n"
              "#29=IFCSURFACESTYLE('Orange',.BOTH.,(#28));\n#30=IFCPRESENTATIONSTYLEASSIGNMENT((#29));\n"
              "#31=IFCSTYLEDITEM($,(#30),'Orange');\n#32=IFCSTYLEDREPRESENTATION(#17,'Style','Material',(#31));\n"
              "#33=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#32),#26);\n"
              "ENDSEC;\nEND-ISO-10303-21;\n");
}

TEST(DataSection, MaterialSetsAndTheirFallbacks) {
    IfcModel m;
    m.materials = {{"A", {}, {}}, {"B", {}, {}}, {"C", {}, {}}};
    // Material index 7 lies outside the three materials and falls back to the first, #25. A layer
    // with no index stays without a material and is written with $.
    m.material_layer_sets = {{"LS", {{std::nullopt, "air", 0.1}, {7, std::nullopt, 1.0}}, "d'"}};
    // The first profile has no shape and gets a 1 x 1 rectangle in its place, written without the
    // conversion to metres. The second names material 9 and falls back to #25 as the layer does.
    m.material_profile_sets = {{"PS", {{"p0", std::nullopt, std::nullopt, 1}, {"p1", "desc", ProfileDef{ProfileDef::Circle{1}}, 9}}, std::nullopt}};
    // Constituents have no such fallback: index 9 is dropped along with its name b. The second set
    // is left with no member and is not written.
    m.material_constituent_sets = {{{0, 9}, {"a", "b"}, {4}}, {{9}, {}, {4, 5}}};
    const std::string t = data_from(write_model(m), 28);
    EXPECT_EQ(t,
              "#28=IFCMATERIALLAYER($,0.030480,$,'air',$,$,$);\n"
              "#29=IFCMATERIALLAYER(#25,0.304800,$,$,$,$,$);\n"
              "#30=IFCMATERIALLAYERSET((#28,#29),'LS','d''');\n"
              "#31=IFCRECTANGLEPROFILEDEF(.AREA.,'p0',$,1.,1.);\n"
              "#32=IFCMATERIALPROFILE('p0',$,#26,#31,$,$);\n"
              "#33=IFCCARTESIANPOINT((0.,0.));\n#34=IFCDIRECTION((1.,0.));\n#35=IFCAXIS2PLACEMENT2D(#33,#34);\n"
              "#36=IFCCIRCLEPROFILEDEF(.AREA.,$,#35,0.304800);\n"
              "#37=IFCMATERIALPROFILE('p1','desc',#25,#36,$,$);\n"
              "#38=IFCMATERIALPROFILESET('PS',$,(#32,#37),$);\n"
              "#39=IFCMATERIALCONSTITUENT('a',$,#25,$,'Materials');\n"
              "#40=IFCMATERIALCONSTITUENTSET($,$,(#39));\n"
              "ENDSEC;\nEND-ISO-10303-21;\n");

    // Without materials: layers naming a material are left out, profiles too,
    // and the profile set left with no member is not written.
    IfcModel bare;
    bare.material_layer_sets = m.material_layer_sets;
    bare.material_profile_sets = m.material_profile_sets;
    // With no materials there is no first one to fall back to, so only the air layer remains. The
    // numbers start at #25 because no material lines come before it.
    EXPECT_EQ(data_from(write_model(bare), 25),
              "#25=IFCMATERIALLAYER($,0.030480,$,'air',$,$,$);\n#26=IFCMATERIALLAYERSET((#25),'LS','d''');\n"
              "ENDSEC;\nEND-ISO-10303-21;\n");
}

TEST(DataSection, RepresentationMapsUseTheSharedDirections) {
    IfcModel m;
    // The origin and the sizes are in feet: 1 and 2 become 0.3048 and 0.6096. The placement #26 is
    // written once and used by both the solid and the map.
    m.representation_maps.push_back({"k", SolidShape{SolidShape::Extruded{Extrusion::rectangle(1, 1, 2)}}, {1, 2, 0}});
    EXPECT_EQ(data_from(write_model(m), 25),
              "#25=IFCCARTESIANPOINT((0.304800,0.609600,0.000000));\n#26=IFCAXIS2PLACEMENT3D(#25,#14,#15);\n"
              "#27=IFCCARTESIANPOINT((0.,0.));\n#28=IFCDIRECTION((1.,0.));\n#29=IFCAXIS2PLACEMENT2D(#27,#28);\n"
              "#30=IFCRECTANGLEPROFILEDEF(.AREA.,$,#29,0.304800,0.304800);\n"
              "#31=IFCEXTRUDEDAREASOLID(#30,#26,#14,0.609600);\n"
              "#32=IFCSHAPEREPRESENTATION(#17,'Body','SweptSolid',(#31));\n#33=IFCREPRESENTATIONMAP(#26,#32);\n"
              "ENDSEC;\nEND-ISO-10303-21;\n");
}
