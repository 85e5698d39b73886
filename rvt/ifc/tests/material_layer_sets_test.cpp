// Material layer sets of layered products and how they lie against bodies.

#include <gtest/gtest.h>

#include <numbers>

#include "rvt/ifc/material_layer_sets.hpp"

namespace {

using namespace rvt::ifc;
using namespace rvt::ifc::entities;
using Band = rvt::ifc::mapping::LayerBand;

Element wall(const char* tag, double thickness, std::optional<double> rotation = std::nullopt) {
    Element e;
    e.class_name = "IFCWALL";
    e.tag = tag;
    e.rotation = rotation;
    e.profile = Extrusion::rectangle(10, thickness, 3);
    e.property_set = PropertySet{"Rvt", {{"TypeName", PropertyValue::Text("Generic")}}};
    return e;
}

mapping::ElementLayers across(std::vector<Band> bands, double dx, double dy) {
    mapping::ElementLayers l;
    l.bands = std::move(bands);
    l.exterior_x = dx;
    l.exterior_y = dy;
    return l;
}

TEST(MaterialLayerSets, ThicknessChecksUsagesAndSharing) {
    const std::vector<Band> two = {{"Brick", 0x0000FF, 0.1, 0.25}, {"Plaster", std::nullopt, 0.09, 0}};
    std::vector<IfcEntity> entities = {{wall("12", 0.2001)}, {wall("+13", 0.2001)}, {wall("14", 0.2301)},
                                       {wall("-12", 0.2001)}, {wall("15", 0.2001, std::numbers::pi / 2)}};
    ElementLayerTable table;
    for (const std::uint32_t id : {12u, 13u, 14u}) table[id] = {across(two, 0, 1), std::string("Basic Wall")};
    table[15] = {across(two, 1, 0), std::string("Basic Wall")};
    std::vector<MaterialInfo> materials = {{"Brick", std::nullopt, std::nullopt}};
    const auto sets = material_layer_sets_from_layers(entities, table, materials);

    ASSERT_EQ(sets.sets.size(), 1u);  // one set shared by the walls that agree
    EXPECT_EQ(sets.sets[0].name, "Basic Wall:Generic");
    ASSERT_EQ(sets.sets[0].layers.size(), 2u);
    EXPECT_EQ(sets.sets[0].layers[0].material, 0u);
    EXPECT_EQ(sets.sets[0].layers[1].material, 1u);
    ASSERT_EQ(materials.size(), 2u);
    ASSERT_TRUE(materials[0].colour);  // the first material takes the layer's colour
    EXPECT_EQ(materials[0].colour->red, 255);
    EXPECT_EQ(materials[0].transparency, 0.25);

    EXPECT_EQ(std::get<Element>(entities[0].value).layer_set, 0u);
    EXPECT_EQ(std::get<Element>(entities[1].value).layer_set, 0u);
    EXPECT_FALSE(std::get<Element>(entities[2].value).layer_set);  // 0.04 thicker than its layers
    EXPECT_FALSE(std::get<Element>(entities[3].value).layer_set);  // not an element id
    ASSERT_TRUE(sets.usages.contains(0));
    EXPECT_EQ(sets.usages.at(0).direction, 1);
    EXPECT_EQ(sets.usages.at(0).sense, 0);
    EXPECT_NEAR(sets.usages.at(0).offset, 0.10005, 1e-12);
    // Turned a quarter: the layers run along local -y.
    ASSERT_TRUE(sets.usages.contains(4));
    EXPECT_EQ(sets.usages.at(4).direction, 1);
    EXPECT_EQ(sets.usages.at(4).sense, 1);
    EXPECT_NEAR(sets.usages.at(4).offset, -0.10005, 1e-12);
}

TEST(MaterialLayerSets, StackedLayersOfSlabs) {
    Element floor = wall("20", 4);
    floor.profile->depth = 1.0;
    mapping::ElementLayers stacked;
    stacked.stacked = true;
    stacked.bands = {{"Concrete", std::nullopt, 1.0, 0}};
    std::vector<IfcEntity> entities = {{floor}};
    std::vector<MaterialInfo> materials;
    const auto sets = material_layer_sets_from_layers(entities, {{20, {stacked, std::nullopt}}}, materials);
    ASSERT_EQ(sets.sets.size(), 1u);
    EXPECT_EQ(sets.sets[0].name, "Generic");
    EXPECT_EQ(sets.usages.at(0).direction, 2);
    EXPECT_EQ(sets.usages.at(0).sense, 0);
    EXPECT_EQ(sets.usages.at(0).offset, 1.0);

    // A single layer without a material is no layer set.
    stacked.bands[0].name.reset();
    std::vector<IfcEntity> again = {{floor}};
    EXPECT_TRUE(material_layer_sets_from_layers(again, {{20, {stacked, std::nullopt}}}, materials).sets.empty());
}

}  // namespace
