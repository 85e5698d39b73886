// Material layer sets of layered products and how they lie against bodies.

#include <gtest/gtest.h>

#include <numbers>

#include "rvt/ifc/material_layer_sets.hpp"

namespace {

using namespace rvt::ifc;
using namespace rvt::ifc::entities;
using Band = rvt::ifc::mapping::LayerBand;

// The tag is the text form of the element id, and the TypeName "Generic" ends up in the names of
// the layer sets. The body is 10 long and 3 high, so thickness is the dimension the wall tests
// vary.
Element wall(const char* tag, double thickness, std::optional<double> rotation = std::nullopt) {
    Element e;
    e.class_name = "IFCWALL";
    e.tag = tag;
    e.rotation = rotation;
    e.profile = Extrusion::rectangle(10, thickness, 3);
    e.property_set = PropertySet{"Rvt", {{"TypeName", PropertyValue::Text("Generic")}}};
    return e;
}

// The bands run through the plan thickness, and dx, dy give the direction of the exterior side in
// the plan. The stacked flag keeps its default here; tests of slabs set it themselves.
mapping::ElementLayers across(std::vector<Band> bands, double dx, double dy) {
    mapping::ElementLayers l;
    l.bands = std::move(bands);
    l.exterior_x = dx;
    l.exterior_y = dy;
    return l;
}

TEST(MaterialLayerSets, ThicknessChecksUsagesAndSharing) {
    // The two bands add up to 0.19. A wall 0.2001 thick is 0.0101 off and still matches, while one
    // 0.2301 thick is 0.0401 off and does not, so these numbers bracket the accepted difference.
    const std::vector<Band> two = {{"Brick", 0x0000FF, 0.1, 0.25}, {"Plaster", std::nullopt, 0.09, 0}};
    // Apart from thickness, the tags are what vary: "12" and "+13" read as ids, "-12" does not.
    // The last wall is turned by 90 degrees to test the change from plan to local directions.
    std::vector<IfcEntity> entities = {{wall("12", 0.2001)}, {wall("+13", 0.2001)}, {wall("14", 0.2301)},
                                       {wall("-12", 0.2001)}, {wall("15", 0.2001, std::numbers::pi / 2)}};
    ElementLayerTable table;
    for (const std::uint32_t id : {12u, 13u, 14u}) table[id] = {across(two, 0, 1), std::string("Basic Wall")};
    // Exterior along plan +x for the turned wall. In its own axes, after a quarter turn, that
    // direction is -y.
    table[15] = {across(two, 1, 0), std::string("Basic Wall")};
    // Brick is known beforehand without colour or transparency, and Plaster is not known at all.
    // The call changes this list in place: it fills the first and appends the second.
    std::vector<MaterialInfo> materials = {{"Brick", std::nullopt, std::nullopt}};
    const auto sets = material_layer_sets_from_layers(entities, table, materials);

    ASSERT_EQ(sets.sets.size(), 1u);  // one set shared by the walls that agree
    // The name joins the family text from the table and the TypeName of the element with a colon.
    EXPECT_EQ(sets.sets[0].name, "Basic Wall:Generic");
    ASSERT_EQ(sets.sets[0].layers.size(), 2u);
    // Layers refer to materials by position in the list passed in, so the entries of that list
    // must keep their order after the call.
    EXPECT_EQ(sets.sets[0].layers[0].material, 0u);
    EXPECT_EQ(sets.sets[0].layers[1].material, 1u);
    ASSERT_EQ(materials.size(), 2u);
    ASSERT_TRUE(materials[0].colour);  // the first material takes the layer's colour
    // The colour 0x0000FF gives red 255, so red sits in the lowest byte.
    EXPECT_EQ(materials[0].colour->red, 255);
    EXPECT_EQ(materials[0].transparency, 0.25);

    EXPECT_EQ(std::get<Element>(entities[0].value).layer_set, 0u);
    EXPECT_EQ(std::get<Element>(entities[1].value).layer_set, 0u);
    EXPECT_FALSE(std::get<Element>(entities[2].value).layer_set);  // 0.04 thicker than its layers
    EXPECT_FALSE(std::get<Element>(entities[3].value).layer_set);  // not an element id
    // Usages are keyed by the position in the entity list, not by the element id: wall 12 is key 0
    // and wall 15 is key 4.
    ASSERT_TRUE(sets.usages.contains(0));
    EXPECT_EQ(sets.usages.at(0).direction, 1);
    EXPECT_EQ(sets.usages.at(0).sense, 0);
    // The offset is half of the body's thickness, 0.2001 / 2 = 0.10005, and not half of the bands'
    // sum, which would be 0.095.
    EXPECT_NEAR(sets.usages.at(0).offset, 0.10005, 1e-12);
    // Turned a quarter: the layers run along local -y.
    ASSERT_TRUE(sets.usages.contains(4));
    EXPECT_EQ(sets.usages.at(4).direction, 1);
    // With the exterior on the negative side, both the sense and the sign of the offset change,
    // while the axis and the distance stay the same.
    EXPECT_EQ(sets.usages.at(4).sense, 1);
    EXPECT_NEAR(sets.usages.at(4).offset, -0.10005, 1e-12);
}

TEST(MaterialLayerSets, StackedLayersOfSlabs) {
    Element floor = wall("20", 4);
    // Stacked bands are measured against the extrusion depth. The single band of 1.0 fits this
    // depth, although the profile is 4 wide.
    floor.profile->depth = 1.0;
    mapping::ElementLayers stacked;
    stacked.stacked = true;
    stacked.bands = {{"Concrete", std::nullopt, 1.0, 0}};
    std::vector<IfcEntity> entities = {{floor}};
    std::vector<MaterialInfo> materials;
    // No family text is given, so the set is named by the type name alone, without a colon.
    const auto sets = material_layer_sets_from_layers(entities, {{20, {stacked, std::nullopt}}}, materials);
    ASSERT_EQ(sets.sets.size(), 1u);
    EXPECT_EQ(sets.sets[0].name, "Generic");
    // Direction 2 is the vertical axis. The offset equals the full depth of 1.0, which puts the
    // start of the layers at the top face.
    EXPECT_EQ(sets.usages.at(0).direction, 2);
    EXPECT_EQ(sets.usages.at(0).sense, 0);
    EXPECT_EQ(sets.usages.at(0).offset, 1.0);

    // A single layer without a material is no layer set.
    stacked.bands[0].name.reset();
    // A fresh copy of the floor is needed because the first call writes the layer set into the
    // entity it was given.
    std::vector<IfcEntity> again = {{floor}};
    EXPECT_TRUE(material_layer_sets_from_layers(again, {{20, {stacked, std::nullopt}}}, materials).sets.empty());
}

// SectionShape must stay the first property, since the associations test overwrites properties[0]
// to get other shapes. The flange is the one profile dimension that differs between columns.
Element column(const char* tag, std::string type_name, double flange) {
    Element e;
    e.class_name = "IFCCOLUMN";
    e.tag = tag;
    e.property_set = PropertySet{"Rvt", {{"SectionShape", PropertyValue::Text("I")}, {"TypeName", PropertyValue::Text(std::move(type_name))}}};
    SolidShape::PlacedExtrusion body;
    body.depth = 10;
    body.profile = ProfileDef{ProfileDef::IShape{0.5, 0.8, 0.03, flange}};
    e.solid = SolidShape{body};
    return e;
}

std::vector<std::string> material_names(const std::vector<std::size_t>& indices, const std::vector<MaterialInfo>& materials) {
    std::vector<std::string> out;
    // Looking up with at() makes an index outside the list throw and fail the test instead of
    // reading past the end.
    for (const auto k : indices) out.push_back(materials.at(k).name);
    return out;
}

TEST(MaterialAssociations, TypeMaterialsLayersAndISections) {
    using Strings = std::vector<std::string>;
    Element stacked_floor = wall("5", 4);
    stacked_floor.class_name = "IFCSLAB";
    Element l_column = column("9", "L4x4", 0.05);
    l_column.property_set->properties[0].value = PropertyValue::Text("L");
    Element lower_i = column("10", "W10x33", 0.05);
    lower_i.property_set->properties[0].value = PropertyValue::Text("i");
    Element layered = wall("3", 0.3);
    // Element 3 also has layers and type materials below, so this shows that an existing layer set
    // wins over both.
    layered.layer_set = 0;  // has its layer set already
    std::vector<IfcEntity> entities = {
        {wall("1", 0.3)},           // type: Steel, Concrete, Steel
        {wall("2", 0.3)},           // the same names: shares the set
        {layered},                  // keeps its layer set
        {wall("4", 0.3)},           // layers Gypsum, Stud, Gypsum
        {stacked_floor},            // stacked: its layer bands
        {wall("6", 0.3)},           // one layer: a single material
        {wall("7", 0.3)},           // an unnamed layer among named ones
        {column("8", "W10x33", 0.05)}, {column("11", "W10x33", 0.05)}, {column("12", "W10x33", 0.06)},
        {l_column}, {lower_i},
        {wall("x", 0.3)},           // no element id
    };
    // Gypsum appears twice, and its first band alone has a colour and a transparency. This tests
    // both the naming of repeated layers and the filling of the material.
    const std::vector<Band> gypsum_stud = {{"Gypsum", 0x00FF00, 0.05, 0.5}, {"Stud", std::nullopt, 0.2, 0}, {"Gypsum", std::nullopt, 0.05, 0}};
    ElementLayerTable layers;
    layers[4] = {across(gypsum_stud, 0, 1), std::nullopt};
    layers[3] = {across(gypsum_stud, 0, 1), std::nullopt};
    layers[6] = {across({{"Brick", std::nullopt, 0.3, 0}}, 0, 1), std::nullopt};
    layers[7] = {across({{"Brick", std::nullopt, 0.1, 0}, {std::nullopt, std::nullopt, 0.2, 0}}, 0, 1), std::nullopt};
    mapping::ElementLayers stacked;
    stacked.stacked = true;
    // This band must not show up in any result: for a stacked element the separate band map below
    // is the source.
    stacked.bands = {{"Ignored", std::nullopt, 1, 0}};
    layers[5] = {stacked, std::nullopt};
    const std::map<std::uint32_t, std::vector<Band>> bands = {{5, {{"Screed", std::nullopt, 0.2, 0}, {"Concrete", std::nullopt, 0.8, 0}}}};
    // Element 2 lists the names of element 1 in another order and without the repeat, which must
    // still lead to the same set. Id 13 has an empty list and no entity.
    const std::map<std::uint32_t, Strings> type_materials = {
        {1, {"Steel", "Concrete", "Steel"}}, {2, {"Concrete", "Steel"}}, {3, {"Concrete"}}, {8, {"Steel"}},
        {9, {"Steel"}}, {10, {"Steel"}}, {11, {"Steel"}}, {12, {"Steel"}}, {13, {}}};
    std::vector<MaterialInfo> materials = {{"Gypsum", std::nullopt, std::nullopt}};
    // The entities receive their associations in place, and materials grows from the single Gypsum
    // as new names are met. Indices in the result are valid for the grown list.
    const auto sets = material_constituent_and_profile_sets(entities, {layers, bands, type_materials}, materials);
    const auto element = [&](std::size_t i) -> const Element& { return std::get<Element>(entities[i].value); };

    // Type materials first (sorted, once each), then the layer sets made in
    // entity order; the set the I-sections left is gone.
    ASSERT_EQ(sets.constituent_sets.size(), 4u);
    EXPECT_EQ(material_names(sets.constituent_sets[0].materials, materials), (Strings{"Concrete", "Steel"}));
    EXPECT_TRUE(sets.constituent_sets[0].names.empty());
    // These are positions in the entity list, so 0 and 1 stand for the walls tagged 1 and 2.
    EXPECT_EQ(sets.constituent_sets[0].elements, (std::vector<EntityIndex>{0, 1}));
    EXPECT_EQ(material_names(sets.constituent_sets[1].materials, materials), (Strings{"Steel"}));
    EXPECT_EQ(sets.constituent_sets[1].elements, (std::vector<EntityIndex>{10, 11}));  // L and lower-case i stay
    // The second Gypsum gets the suffix " (2)", so names within one set stay distinct.
    EXPECT_EQ(sets.constituent_sets[2].names, (Strings{"Gypsum", "Stud", "Gypsum (2)"}));
    EXPECT_EQ(sets.constituent_sets[2].elements, (std::vector<EntityIndex>{3}));
    ASSERT_TRUE(materials[0].colour);  // the layer's colour fills the known material
    EXPECT_EQ(materials[0].transparency, 0.5);

    EXPECT_FALSE(element(2).material);
    EXPECT_EQ(element(2).layer_set, 0u);
    // A stacked floor takes its layer bands.
    EXPECT_EQ(sets.constituent_sets[3].names, (Strings{"Screed", "Concrete"}));
    EXPECT_EQ(sets.constituent_sets[3].elements, (std::vector<EntityIndex>{4}));
    ASSERT_TRUE(element(5).material);
    EXPECT_EQ(materials.at(*element(5).material).name, "Brick");
    // One band without a name is enough to leave the whole element without a material, even though
    // its other band is Brick.
    EXPECT_FALSE(element(6).material);
    EXPECT_FALSE(element(12).material);

    // Equal I-shapes of one name and material share a profile set; another
    // flange makes a second set of the same name.
    ASSERT_EQ(sets.profile_sets.size(), 2u);
    // Columns 8 and 11 both have a flange of 0.05 and share set 0. Column 12 has 0.06 and gets set
    // 1.
    EXPECT_EQ(element(7).profile_set, 0u);
    EXPECT_EQ(element(8).profile_set, 0u);
    EXPECT_EQ(element(9).profile_set, 1u);
    EXPECT_EQ(sets.profile_sets[1].name, "W10x33");
    ASSERT_EQ(sets.profile_sets[1].profiles.size(), 1u);
    EXPECT_EQ(materials.at(sets.profile_sets[1].profiles[0].material).name, "Steel");
    EXPECT_FALSE(element(10).profile_set);
    EXPECT_FALSE(element(11).profile_set);
}

}  // namespace
