// Furnishings placed into the rooms of their storey by their location or
// their footprint.

#include <gtest/gtest.h>

#include <numbers>

#include "rvt/ifc/space_containment.hpp"

namespace {

using namespace rvt::ifc::entities;

// Every product gets storey 0 and a property set, so a case can change `storey` or reach through
// `property_set` without a check first.
Element product(const char* cls, Point3 at, std::optional<Extrusion> shape, const char* revit_class = "FamilyInstance") {
    Element e;
    e.class_name = cls;
    e.storey = 0;
    e.location = at;
    e.profile = std::move(shape);
    e.property_set = PropertySet{"Rvt", {{"RevitClass", PropertyValue::Text(revit_class)}}};
    return e;
}

// A 10 by 10 room at the origin with a 2 by 2 hole at (4, 4).
Element room(double x0 = 0) {
    // `x0` moves the outer ring alone; the hole keeps its coordinates, so the cases with a shifted
    // room probe at y = 2, below the hole.
    ProfileDef def;
    def.shape = ProfileDef::PolygonWithVoids{{{x0, 0}, {x0 + 10, 0}, {x0 + 10, 10}, {x0, 10}}, {{{4, 4}, {6, 4}, {6, 6}, {4, 6}}}};
    return product("IFCSPACE", {0, 0, 0}, Extrusion{def, 0, 0, 3}, "Room");
}

// Copies the containments in list order, which the comparison by index below relies on.
std::vector<SpaceContainment> containments(const std::vector<IfcEntity>& entities) {
    std::vector<SpaceContainment> out;
    for (const auto& e : entities)
        if (const auto* c = e.as<SpaceContainment>()) out.push_back(*c);
    return out;
}

TEST(SpaceContainment, PointAndFootprintTests) {
    struct Case {
        const char* what;
        std::vector<IfcEntity> entities;
        std::vector<std::pair<EntityIndex, std::vector<EntityIndex>>> expected;
    };
    auto chair = [](Point3 at) { return product("IFCFURNITURE", at, Extrusion::rectangle(0.5, 0.5, 1)); };
    Element hosted = chair({2, 2, 0});
    hosted.host = 0;
    Element area = room();
    // This property is the one difference from `room()`, so it alone must keep the chair out.
    area.property_set->properties.push_back({"SpaceKind", PropertyValue::Text("area")});
    Element other_storey = chair({2, 2, 0});
    other_storey.storey = 1;
    // Indices count positions in the case's own list, rooms first. Footprints are centred on the
    // location: at (5, 5) a 0.5 box spans 4.75 to 5.25 and stays in the hole, while a 2.5 box
    // spans 3.75 to 6.25 and reaches the floor around it. The table spans x from 9.25 to 11.25,
    // touching both rooms, and so belongs to neither.
    std::vector<Case> cases = {
        {"a chair in the room", {{room()}, {chair({2, 2, 0})}}, {{0, {1}}}},
        {"a chair in the hole, its footprint inside it", {{room()}, {chair({5, 5, 0})}}, {}},
        {"a box in the hole whose corner reaches the room", {{room()}, {product("IFCFURNITURE", {5, 5, 0}, Extrusion::rectangle(2.5, 2.5, 1))}},
         {{0, {1}}}},
        {"two overlapping rooms: the first takes it", {{room()}, {room(5)}, {chair({7, 2, 0})}}, {{0, {2}}}},
        {"a table between two rooms", {{room()}, {room(10.5)}, {product("IFCFURNITURE", {10.25, 2, 0}, Extrusion::rectangle(2, 1, 1))}},
         {}},
        {"a hosted fixture", {{room()}, {hosted}}, {}},
        {"not a family instance", {{room()}, {product("IFCFURNITURE", {2, 2, 0}, std::nullopt, "Wall")}}, {}},
        {"an area is no space", {{area}, {chair({2, 2, 0})}}, {}},
        {"another storey", {{room()}, {other_storey}}, {}},
    };
    for (auto& c : cases) {
        rvt::ifc::contain_in_spaces(c.entities);
        const auto found = containments(c.entities);
        // Stops the test on a differing count, since the loop below indexes `expected` by the
        // number found.
        ASSERT_EQ(found.size(), c.expected.size()) << c.what;
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].space, c.expected[k].first) << c.what;
            EXPECT_EQ(found[k].elements, c.expected[k].second) << c.what;
        }
    }
}

TEST(SpaceContainment, OutlinesOfBodyShapes) {
    // The first corner, (-2, -1) about the centre, turns by 90 degrees to (1, -2) and then moves
    // by 10 in x to (11, -2). The tolerance absorbs the rounding of pi / 2.
    const auto box = rvt::ifc::space_plan_outline(Extrusion::rectangle(4, 2, 1), 10, 0, std::numbers::pi / 2);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->outer.size(), 4u);
    EXPECT_NEAR(box->outer[0].x, 11, 1e-12);
    EXPECT_NEAR(box->outer[0].y, -2, 1e-12);
    ProfileDef circle;
    circle.shape = ProfileDef::Circle{1};
    // A circle yields no outline rather than an approximating polygon.
    EXPECT_FALSE(rvt::ifc::space_plan_outline(Extrusion{circle, 0, 0, 1}, 0, 0, 0));
}

}  // namespace
