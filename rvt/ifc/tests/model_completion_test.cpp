// The handoff tallies and the doors moved onto their stored origins.

#include <gtest/gtest.h>

#include <numbers>

#include "rvt/ifc/model_completion.hpp"

namespace {

using namespace rvt::ifc;
using entities::Element;
using entities::IfcEntity;
using entities::Property;
using V = entities::PropertyValue;
using K = entities::PropertyValue::Kind;

Property length(std::string name, double feet) { return {std::move(name), V::of_real(K::LengthFeet, feet)}; }

// An unhosted door with no solid. The quarter turn makes a shift along world x appear along the
// door's own y, so a missing rotation would show in the result. The property set starts empty but
// present, so an appended property can be read from its end.
Element door() {
    Element e;
    e.class_name = "IFCDOOR";
    e.location = entities::Point3{12, 4, 0};
    e.rotation = std::numbers::pi / 2;
    e.profile = entities::Extrusion::rectangle(3, 0.5, 7);
    e.property_set = entities::PropertySet{"G", {}};
    return e;
}

TEST(ModelCompletion, HandoffTextTallies) {
    // Values are counted, not elements: A occurs under elements 3 and 1 and gives 2, while B gives
    // 1 although element 1 already supplied an A. The A stored under another name and the integer
    // 4 add nothing.
    const HandoffProperties h = {{3, {{"EndNotMarked", V::Text("A")}, {"Other", V::Text("A")}}},
                                 {1, {{"EndNotMarked", V::Text("A")}, {"EndNotMarked", V::Text("B")}}},
                                 {2, {{"EndNotMarked", V::Integer(4)}}}};
    EXPECT_EQ(handoff_text_tally(h, "EndNotMarked"), (std::map<std::string, std::uint64_t>{{"A", 2}, {"B", 1}}));
    EXPECT_TRUE(handoff_text_tally(h, "ProfileStubHeightCheck").empty());
}

TEST(ModelCompletion, DoorsWithoutHostMoveOntoTheirStoredOrigin) {
    const std::vector<Property> origin = {length("PlacementOriginX", 10), length("PlacementOriginY", 4),
                                          length("PlacementOriginZ", 0)};
    Element hosted = door();
    hosted.host = 0;
    Element window = door();
    window.class_name = "IFCWINDOW";
    Element mixed = door();
    mixed.class_name = "IfcDoor";
    Element profiled = door();
    // The size equals the box's, so only the presence of a profile definition tells this door from
    // the one that moves.
    profiled.profile->profile = entities::ProfileDef{entities::ProfileDef::Rectangle{3, 0.5}};
    const struct {
        std::string_view what;
        Element element;
        std::vector<Property> handoffs;
        bool cut;
        bool moved;
    } cases[] = {
        {"door", door(), origin, false, true},
        {"mixed case", mixed, origin, false, true},
        {"no z", door(), {origin[0], origin[1]}, false, false},
        {"z of another kind", door(), {origin[0], origin[1], {"PlacementOriginZ", V::Text("0")}}, false, false},
        {"hosted", hosted, origin, false, false},
        {"window", window, origin, false, false},
        {"profile of its own", profiled, origin, false, false},
        {"opening cut", door(), origin, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IfcEntity> entities = {{c.element}};
        std::map<entities::EntityIndex, entities::OpeningCut> cuts;
        if (c.cut) cuts[0] = {};
        // Index 7 has handoffs but no entity, as the list holds just one. It must be passed over
        // without adding to the count.
        EXPECT_EQ(move_doors_to_stored_origins(entities, {{0, c.handoffs}, {7, origin}}, cuts), c.moved ? 1u : 0u);
        const Element& e = *entities[0].as<Element>();
        EXPECT_EQ(e.solid.has_value(), c.moved);
        if (!c.moved) {
            EXPECT_EQ(e.location, c.element.location);
            continue;
        }
        EXPECT_EQ(e.location, (entities::Point3{10, 4, 0}));
        EXPECT_EQ(e.rotation, c.element.rotation);
        const auto& body = std::get<entities::SolidShape::PlacedExtrusion>(e.solid->shape);
        // The body stays where it stood while the location moves from x 12 to 10. The leftover
        // world offset (2, 0), turned back by 90 degrees into the door's axes, becomes (0, -2).
        EXPECT_NEAR(body.origin.x, 0, 1e-12);
        EXPECT_NEAR(body.origin.y, -2, 1e-12);
        EXPECT_EQ(body.origin.z, 0);
        EXPECT_EQ(body.depth, 7);
        EXPECT_EQ(std::get<entities::ProfileDef::Rectangle>(body.profile.shape).x_dim, 3);
        ASSERT_TRUE(e.profile);  // the box stays recorded
        // The source note has to be appended last, because this reads the end of the set.
        const auto& last = e.property_set->properties.back();
        EXPECT_EQ(last.name, "PlacementOriginSource");
        EXPECT_EQ(last.value.text, "stored_origin_no_opening");
    }
}

}  // namespace
