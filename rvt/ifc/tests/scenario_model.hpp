#pragma once
// One small model that exercises the products and relationships together:
// a layered wall with a door (opening, void and fill), a space with its
// number and an element inside it, two connected duct ports in a system,
// typed elements with a stored type GlobalId, and elements on a storey and
// directly in the building.

#include "rvt/ifc/model.hpp"

namespace rvt::ifc::testing {

inline IfcModel scenario_model() {
    using namespace entities;
    using V = PropertyValue;
    using K = PropertyValue::Kind;
    IfcModel m;
    m.name = "Scenario";
    m.description = "A wall, a door, a room and two ducts";
    m.global_ids.seed = "seed";
    m.release_year = 2024;
    m.storeys = {{"Level 1", 0.0}};
    m.materials = {{"Brick", Rgb{180, 60, 40}, std::nullopt}, {"Plaster", std::nullopt, std::nullopt},
                   {"Steel", std::nullopt, 0.25}};
    m.material_layer_sets = {{"Wall 200", {{0, "Brick", 0.5}, {1, "Plaster", 0.1}}, std::nullopt}};

    auto typed_set = [](std::string family, std::string type, std::vector<Property> more = {}) {
        PropertySet s{"Geometry", {{"FamilyName", V::Text(std::move(family))}, {"TypeName", V::Text(std::move(type))}}};
        s.properties.insert(s.properties.end(), more.begin(), more.end());
        return s;
    };

    // 0: the layered wall on Level 1.
    Element wall;
    wall.storey = 0;
    wall.location = Point3{0, 0, 0};
    wall.rotation = 0.0;
    wall.layer_set = 0;
    wall.class_name = "IFCWALL";
    wall.name = "Basic Wall";
    wall.tag = "1001";
    wall.predefined_type = "solidwall";
    wall.property_set = typed_set("Basic Wall", "Wall 200");
    wall.profile = Extrusion::rectangle(20, 0.6, 10);
    m.entities.push_back({wall});

    // 1: a door hosted by the wall, with a filler size.
    Element door;
    door.storey = 0;
    door.location = Point3{5, 0, 0};
    door.host = 0;
    door.class_name = "IFCDOOR";
    door.name = "Single Door";
    door.tag = "1002";
    door.property_set = typed_set("Single Door", "900 x 2100");
    door.profile = Extrusion::rectangle(3, 7, 0.6);
    m.entities.push_back({door});
    m.filler_sizes[1] = FillerSize{3, 7, true};

    // 2: a room with its number; 3: a table inside it.
    Element room;
    room.storey = 0;
    room.location = Point3{0, 1, 0};
    room.class_name = "IfcSpace";
    room.name = "Room";
    room.tag = "1003";
    room.property_set = PropertySet{"Room", {{"RoomNumber", V::Text("101")}, {"RoomName", V::Text("Office")}}};
    room.profile = Extrusion{ProfileDef{ProfileDef::Polygon{{{0, 0}, {10, 0}, {10, 8}, {0, 8}}}}, 0, 0, 9};
    m.entities.push_back({room});
    Element table;
    table.storey = 0;
    table.location = Point3{2, 3, 0};
    table.class_name = "IFCFURNITURE";
    table.name = "Table";
    table.tag = "1004";
    table.material = 2;
    table.property_set = typed_set("Table", "1200");
    table.solid = SolidShape{SolidShape::Extruded{Extrusion::rectangle(4, 2, 2.5)}};
    m.entities.push_back({table});
    m.entities.push_back({SpaceContainment{{3}, 2}});

    // 5, 6: two duct segments directly in the building, of one Revit type
    // whose GlobalId the file stores.
    for (int k = 0; k < 2; ++k) {
        Element duct;
        duct.location = Point3{static_cast<double>(10 * k), 20, 9};
        duct.class_name = "IFCDUCTSEGMENT";
        duct.name = "Duct";
        duct.tag = std::to_string(2001 + k);
        duct.material = 2;
        duct.property_set = typed_set("Rectangular Duct", "Default");
        duct.profile = Extrusion::rectangle(1, 1, 10);
        m.entities.push_back({duct});
    }
    m.element_type_ids = {{1001, 501}, {1002, 502}, {1004, 503}, {2001, 504}, {2002, 504}};
    m.global_ids.stored_types[504] = "2M3$dq1oX5Bu9M0tqsnwGb";
    m.global_ids.elements[0] = "0cC3pL8Tf0GeXVk2yDgHbL";

    // 7, 8: the ports of the ducts and their connection; 9: the system.
    m.entities.push_back({Port{Point3{10, 20, 9}, Vector3{1, 0, 0}, "Duct", "Source", "Ventilation", 5, {2001, 0}}});
    m.entities.push_back({Port{Point3{10, 20, 9}, Vector3{-1, 0, 0}, "Duct", "Sink", "Ventilation", 6, {2002, 0}}});
    m.entities.push_back({PortConnection{5, 6, {2001, 0}, {2002, 0}}});
    m.entities.push_back({System{{5, 6, 7}, "Supply Air 1", 1}});

    // 11: quantities of the wall (its width gates the door opening's depth).
    m.entities.push_back({ElementPropertySet{{"Qto_WallBaseQuantities",
                                              {{"Width", V::of_real(K::PositiveLengthFeet, 0.6)},
                                               {"Length", V::of_real(K::LengthFeet, 20)}}},
                                             0}});
    m.entities.push_back({ElementPropertySet{{"Pset_WallCommon", {{"Reference", V::Identifier("Wall 200")}}}, 0}});
    return m;
}

}  // namespace rvt::ifc::testing
