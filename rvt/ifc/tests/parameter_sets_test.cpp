// The property sets built from an element's recovered parameters: the
// manufacturer serial number, "Other" and "Phasing", "Constraints", the
// values of parameters named like standard properties, and the copies of an
// element's sets on the pieces of its body; and the space sets of rooms and
// areas.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "rvt/ifc/psets/parameter_sets.hpp"
#include "rvt/ifc/psets/space_sets.hpp"
#include "rvt/ifc/psets/standard_property_sets.hpp"
#include "rvt/research/partition_schema_mvp/parameter_fields.hpp"

namespace ec = rvt::ifc::export_content;
using rvt::DecodedElement;
using rvt::InstanceField;
using namespace rvt::ifc::entities;
using Kind = PropertyValue::Kind;

namespace {

using Field = std::pair<std::string, InstanceField>;
using Strings = std::vector<std::string>;
Field num(std::string n, double v) { return {std::move(n), InstanceField::floating(v, 8)}; }
Field txt(std::string n, std::string v) { return {std::move(n), InstanceField::text_value(std::move(v))}; }
Field flag(std::string n, bool v) { return {std::move(n), InstanceField::boolean(v)}; }
// The signed value goes in as its 64-bit pattern, so -2000011 is stored as 2^64 - 2000011. The
// "full identity" case expects "Walls" back from it, so the sign has to survive the trip.
Field integer(std::string n, std::int64_t v) {
    return {std::move(n), InstanceField::integer(static_cast<std::uint64_t>(v), 8, true)};
}
// The id sits in the upper 32 bits and the lower 32 stay zero: 249 is stored as 249 * 2^32, and
// the tests expect to read 249 again. The id is widened before the shift because shifting a 32-bit
// value by 32 is undefined.
Field ref(std::string n, std::uint32_t id) { return {std::move(n), InstanceField::reference(std::uint64_t{id} << 32)}; }

// Fields stay in the order given and repeated names are kept. Several cases depend on this, since
// they list the same field twice to check which of the two values is taken.
DecodedElement element(std::string cls, std::vector<Field> fields) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = 7;
    e.fields = std::move(fields);
    return e;
}

// Renders a value without its kind, so a Label and an Identifier with the same text look alike; a
// test that cares about the kind has to check it separately. Kinds not named here fall through to
// the real number, printed with six significant digits, which turns a computed 9.6 into "9.6"
// whatever its last bits are. That format stays far below 32 characters.
std::string shown(const PropertyValue& v) {
    if (v.kind == Kind::Boolean) return v.flag ? "T" : "F";
    if (v.kind == Kind::Text || v.kind == Kind::Label || v.kind == Kind::Identifier) return v.text;
    if (v.kind == Kind::Integer || v.kind == Kind::Count) return std::to_string(v.integer);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v.real);
    return buf;
}

// "Set: Name=value, ..." for each set, in order.
Strings shown(const std::vector<PropertySet>& sets) {
    Strings out;
    for (const auto& s : sets) {
        std::string line = s.name + ":";
        // A property with empty text still leaves "Name=" and a set without properties still
        // leaves "Set:", so the expected strings tell an empty value from a missing one.
        for (const auto& p : s.properties) line += " " + p.name + "=" + shown(p.value);
        out.push_back(line);
    }
    return out;
}

// Writes "index->element Set: ..." for the property sets in the list and skips the other entities.
// The index counts the skipped ones too, so "4->2" means the set is entity 4 and belongs to entity
// 2. This lets a test see where new sets were appended.
Strings shown_entities(const std::vector<IfcEntity>& entities) {
    Strings out;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto* ps = entities[i].as<ElementPropertySet>();
        if (!ps) continue;
        // One set in gives exactly one line out, so front() has something to return.
        out.push_back(std::to_string(i) + "->" + std::to_string(ps->element) + " " + shown(std::vector{ps->set}).front());
    }
    return out;
}

IfcEntity product(std::string cls, std::optional<std::string> predefined = std::nullopt) {
    Element e;
    e.class_name = std::move(cls);
    e.predefined_type = std::move(predefined);
    return IfcEntity{std::move(e)};
}

// Runs each field list through both builders and compares names, values and order in one go. An
// empty expected list means that neither builder may make a set.
TEST(RevitParameterSets, OtherPhasingAndSerialNumber) {
    struct Case {
        const char* what;
        std::vector<Field> fields;
        Strings sets;
    };
    // The type name decides whether the family is shown. With family "F" and an empty type name
    // the joined value is "F: ", and the next property adds its own space, hence the two spaces in
    // "F:  Type=". With the family alone nothing is made, and category 5 adds nothing either
    // because it has no known name. Where two categories are given, the unknown 1 is passed over
    // for -2001330. A type id of zero is still written, an empty phase is kept, and an empty
    // serial number is dropped.
    const Case cases[] = {
        {"full identity",
         {integer("m_builtinCategory", -2000011), txt("m_family_name", "Basic Wall"), txt("m_type_name", "Generic - 200mm"),
          ref("m_type_id", 249), txt("m_serial_number", "SN-1")},
         {"Pset_ManufacturerOccurrence: SerialNumber=SN-1",
          "Other: Category=Walls Family=Basic Wall Family and Type=Basic Wall: Generic - 200mm Type=Generic - 200mm Type Id=249"}},
        {"empty type name", {txt("m_type_name", ""), txt("m_family_name", "F")}, {"Other: Family=F Family and Type=F:  Type="}},
        {"family without type", {txt("m_family_name", "F"), integer("m_builtinCategory", 5)}, {}},
        {"first known category", {integer("m_builtinCategory", 1), integer("m_builtinCategory", -2001330)},
         {"Other: Category=Structural Columns"}},
        {"type id zero", {ref("m_type_id", 0)}, {"Other: Type Id=0"}},
        {"empty phase and serial", {txt("m_phase_created", ""), txt("m_serial_number", "")}, {"Phasing: Phase Created="}},
        {"phase after other", {txt("m_phase_created", "New Construction"), txt("m_type_name", "T")},
         {"Other: Type=T", "Phasing: Phase Created=New Construction"}},
    };
    for (const auto& c : cases) {
        const auto e = element("Wall", c.fields);
        auto sets = ec::serial_number_property_sets(e);
        // The serial number set is already in the list, so it comes first in the expected strings.
        // The loop may move from the elements because the returned vector is a temporary that
        // lives until the loop ends.
        for (auto& s : ec::revit_parameter_property_sets(e)) sets.push_back(std::move(s));
        EXPECT_EQ(shown(sets), c.sets) << c.what;
    }
    const auto serial = ec::serial_number_property_sets(element("Door", {txt("m_serial_number", "X")}));
    ASSERT_EQ(serial.size(), 1u);
    // The rendered text would be the same for a Label, so the kind is checked on its own here.
    EXPECT_EQ(serial[0].properties[0].value.kind, Kind::Identifier);
}

// The label of a level depends on both the element's class and the IFC class it is exported as, so
// each case gives the two separately. Ducts add elevations and a slope, worked out from their end
// points, offsets and cross-section.
TEST(LevelParameterSet, LabelsByClassTopLevelsAndDucts) {
    struct Case {
        const char* what;
        const char* cls;
        const char* ifc;
        std::vector<Field> fields;
        Strings sets;
    };
    // A 3-4-5 triangle: the duct runs 4 horizontally and drops 3, so its length is 5. The slope is
    // 3 / 4 = 0.75. With a height of 1, the half height of 0.5 is scaled by 4 / 5 to 0.4, which
    // puts the lower end at 7 - 0.4 = 6.6 and 7 + 0.4 = 7.4, and the upper end at 9.6 and 10.4.
    const std::vector<Field> duct_ends{num("m_duct_start_x", 0), num("m_duct_start_y", 0), num("m_duct_start_z", 10),
                                       num("m_duct_end_x", 4),   num("m_duct_end_y", 0),   num("m_duct_end_z", 7)};
    // Each call works on its own copy of the end points, so fields added for one case do not leak
    // into the next.
    auto duct = [&](std::vector<Field> extra) {
        std::vector<Field> f = duct_ends;
        f.push_back(txt("m_level_parameter", "L1"));
        for (auto& x : extra) f.push_back(std::move(x));
        return f;
    };
    // In the sloping duct "Middle Elevation" equals the start offset, 10, and not the mean of 10
    // and 7. When the start offset is infinite, the values that rest on it disappear: the start,
    // the middle and the whole upper end. The lower end stays at 7, and so does the slope, which
    // comes from the end points and not from the offsets. Without a width, none of the duct values
    // appear and just the reference level is left.
    const Case cases[] = {
        {"wall with top", "Wall", "IFCWALL", {txt("m_level_parameter", "Level 1"), txt("m_top_level_parameter", "Level 2")},
         {"Constraints: Base Constraint=Level 1 Top Constraint=Up to level: Level 2"}},
        {"stair with top", "Stair", "IFCSTAIR", {txt("m_level_parameter", "A"), txt("m_top_level_parameter", "B")},
         {"Constraints: Base Level=A Top Level=B"}},
        {"column", "Column", "IFCCOLUMN", {txt("m_level_parameter", "L")}, {"Constraints: Base Level=L Level=L"}},
        {"roof ignores top", "Roof", "IFCROOF", {txt("m_level_parameter", "L"), txt("m_top_level_parameter", "T")},
         {"Constraints: Base Level=L"}},
        {"member by reference", "StructuralFraming", "IFCMEMBER", {txt("m_reference_level", "R")},
         {"Constraints: Reference Level=R"}},
        {"member from list first", "StructuralFraming", "IFCBEAM",
         {txt("m_reference_level", "R"), txt("m_reference_level_from_list", "Q")}, {"Constraints: Reference Level=Q"}},
        {"member own level", "StructuralFraming", "IFCMEMBER", {txt("m_level_parameter", "L"), flag("m_level_parameter_from_list", false)},
         {"Constraints: Level=L"}},
        {"member own level from list", "StructuralFraming", "IFCMEMBER",
         {txt("m_level_parameter", "L"), flag("m_level_parameter_from_list", true)}, {"Constraints: Reference Level=L"}},
        {"furniture", "Furniture", "IFCFURNITURE", {txt("m_level_parameter", "")}, {"Constraints: Level="}},
        {"no level", "Furniture", "IFCFURNITURE", {txt("m_reference_level", "R")}, {}},
        {"gutter", "Gutter", "IFCPIPESEGMENT", {txt("m_level_parameter", "L")}, {}},
        {"cable tray", "CableTray", "IFCCABLECARRIERSEGMENT", {txt("m_level_parameter", "L")}, {}},
        {"duct without width", "Duct", "IFCDUCTSEGMENT",
         duct({num("m_duct_offset_start", 10), num("m_duct_offset_end", 7), num("m_curve_height", 1)}),
         {"Constraints: Reference Level=L1"}},
        {"duct sloping down", "Duct", "IFCDUCTSEGMENT",
         duct({num("m_duct_offset_start", 10), num("m_duct_offset_end", 7), num("m_curve_width", 2), num("m_curve_height", 1)}),
         {"Constraints: Reference Level=L1 Start Middle Elevation=10 End Middle Elevation=7 Middle Elevation=10 "
          "Lower End Centerline Elevation=7 Lower End Bottom Elevation=6.6 Lower End Top Elevation=7.4 "
          "Upper End Centerline Elevation=10 Upper End Bottom Elevation=9.6 Upper End Top Elevation=10.4 "
          "Horizontal Justification=Center Vertical Justification=Middle Slope=0.75"}},
        {"duct with a non-finite offset", "Duct", "IFCDUCTSEGMENT",
         duct({num("m_duct_offset_start", std::numeric_limits<double>::infinity()), num("m_duct_offset_end", 7),
               num("m_curve_width", 2), num("m_curve_height", 1)}),
         {"Constraints: Reference Level=L1 End Middle Elevation=7 Lower End Centerline Elevation=7 "
          "Lower End Bottom Elevation=6.6 Lower End Top Elevation=7.4 "
          "Horizontal Justification=Center Vertical Justification=Middle Slope=0.75"}},
    };
    for (const auto& c : cases) {
        const auto set = ec::level_parameter_property_set(element(c.cls, c.fields), c.ifc);
        // No set is turned into an empty list, which lets cases such as "gutter" and "cable tray"
        // state their expectation as {}.
        EXPECT_EQ(shown(set ? std::vector{*set} : std::vector<PropertySet>{}), c.sets) << c.what;
    }

    // A vertical duct: no half height and no slope.
    const auto vertical = ec::level_parameter_property_set(
        element("Duct", {txt("m_level_parameter", "L"), num("m_duct_start_x", 1), num("m_duct_start_y", 1), num("m_duct_start_z", 0),
                         num("m_duct_end_x", 1), num("m_duct_end_y", 1), num("m_duct_end_z", 5), num("m_duct_offset_start", 0),
                         num("m_duct_offset_end", 5), num("m_curve_width", 1), num("m_curve_height", 2)}),
        "IFCDUCTSEGMENT");
    // Stops the test here if no set was made, because the next line dereferences the result. With
    // no horizontal run the half height scales to 0, so bottom and top equal the centreline
    // although the height is 2, and a slope would need a division by zero.
    ASSERT_TRUE(vertical);
    EXPECT_EQ(shown(std::vector{*vertical}),
              Strings{"Constraints: Reference Level=L Start Middle Elevation=0 End Middle Elevation=5 Middle Elevation=0 "
                      "Lower End Centerline Elevation=0 Lower End Bottom Elevation=0 Lower End Top Elevation=0 "
                      "Upper End Centerline Elevation=5 Upper End Bottom Elevation=5 Upper End Top Elevation=5 "
                      "Horizontal Justification=Center Vertical Justification=Middle"});
}

TEST(NamedParameterSets, FieldValuesByStandardKind) {
    // Of these ten fields four come through, in field order. A number for the text property
    // FireRating, a bare name, an unknown set, the untyped Status and a NaN are all left out, and
    // so is IsExternal, although it is given with its set and a fitting boolean.
    const auto e = element(
        "Wall", {txt("m_named_parameter:Pset_WallCommon.FireRating", "F90"), num("m_named_parameter:Pset_WallCommon.FireRating", 2),
                 flag("m_named_parameter:Pset_WallCommon.LoadBearing", true),
                 flag("m_named_parameter:Pset_WallCommon.IsExternal", true), txt("m_named_parameter:FireRating", "bare"),
                 txt("m_named_parameter:Pset_NoSuchSet.FireRating", "x"), txt("m_named_parameter:Pset_WallCommon.Status", "x"),
                 num("m_named_parameter:Pset_WallCommon.ThermalTransmittance", 0.25),
                 num("m_named_parameter:Pset_WallCommon.ThermalTransmittance", std::nan("")),
                 txt("m_named_parameter:Pset_WallCommon.AcousticRating", "R")});
    Strings got;
    for (const auto& [set, p] : ec::named_parameter_properties(e)) got.push_back(set + "." + p.name + "=" + shown(p.value));
    EXPECT_EQ(got, (Strings{"Pset_WallCommon.FireRating=F90", "Pset_WallCommon.LoadBearing=T",
                            "Pset_WallCommon.ThermalTransmittance=0.25", "Pset_WallCommon.AcousticRating=R"}));

    // The type's fire rating goes to every set with a Label "FireRating"
    // that the element does not fill itself; an empty rating is passed over.
    const auto typed = element("Door", {txt("m_named_parameter:Pset_WallCommon.FireRating", "own"),
                                        txt("m_type_parameter:Fire Rating", ""), txt("m_type_parameter:Fire Rating", "EI30")});
    const auto pairs = ec::named_parameter_properties(typed);
    // Needs the element's own value and at least two sets filled from the type, so that the loop
    // below really has pairs to check.
    ASSERT_GT(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, "Pset_WallCommon");
    EXPECT_EQ(pairs[0].second.value.text, "own");
    bool door = false;
    // Starts after the element's own pair. Which other sets turn up depends on the standard table,
    // so the loop checks what must hold for each of them: the value is "EI30", not the empty
    // rating listed before it, and Pset_WallCommon does not appear a second time.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        EXPECT_NE(pairs[i].first, "Pset_WallCommon");
        EXPECT_EQ(pairs[i].second.value.text, "EI30");
        door = door || pairs[i].first == "Pset_DoorCommon";
    }
    EXPECT_TRUE(door);
}

// Pending values are addressed by entity index, so the order in which the entities are pushed
// matters: 0 is the wall, 1 its existing set, 2 the door and 3 the aggregate. New sets go to the
// end of the list, which leaves these indices valid.
TEST(NamedParameterSets, AddedWhereTheSetAppliesAndMergedByName) {
    std::vector<IfcEntity> entities;
    entities.push_back(product("IFCWALL"));
    entities.push_back(IfcEntity{ElementPropertySet{{"Pset_WallCommon", {{"FireRating", PropertyValue::Label("old")}}}, 0}});
    entities.push_back(product("IFCDOOR"));
    entities.push_back(IfcEntity{Aggregate{0, {2}}});
    auto pair = [](std::string set, std::string name, std::string v) {
        return ec::NamedProperty{std::move(set), Property{std::move(name), PropertyValue::Label(std::move(v))}};
    };
    // For the wall, "new" replaces "old" inside entity 1 and AcousticRating is added after it. The
    // two entries for the door end up in one set, entity 4. The rest is dropped: a wall set on a
    // door, an unknown set, an entity that is not a product, and index 99, which is past the end
    // of the list.
    std::vector<std::pair<EntityIndex, std::vector<ec::NamedProperty>>> pending;
    pending.push_back({0, {pair("Pset_WallCommon", "FireRating", "new"), pair("Pset_WallCommon", "AcousticRating", "A")}});
    pending.push_back({2, {pair("Pset_WallCommon", "FireRating", "door"), pair("Pset_DoorCommon", "FireRating", "D1")}});
    pending.push_back({2, {pair("Pset_DoorCommon", "AcousticRating", "D2"), pair("Pset_NoSuchSet", "X", "x")}});
    pending.push_back({3, {pair("Pset_WallCommon", "FireRating", "aggregate")}});
    pending.push_back({99, {pair("Pset_WallCommon", "FireRating", "nowhere")}});
    ec::add_named_parameter_sets(entities, std::move(pending));
    EXPECT_EQ(shown_entities(entities),
              (Strings{"1->0 Pset_WallCommon: FireRating=new AcousticRating=A", "4->2 Pset_DoorCommon: FireRating=D1 AcousticRating=D2"}));
}

TEST(NamedParameterSets, TheRecoveryNamesParametersByTheStandardTable) {
    // Comes before the lookups below, which are expected to answer from the standard table this
    // call hands over.
    ec::provide_standard_table_to_recovery();
    namespace pm = rvt::research::partition_schema_mvp::parameters;
    // Names are matched with their case. IsExternal is the special one: it is accepted even behind
    // an unknown set name, while FireRating behind the same unknown set is refused.
    const std::pair<std::string_view, bool> cases[] = {
        {"IsExternal", true},
        {"Pset_NoSuchSet.IsExternal", true},
        {"FireRating", true},                    // typed property of some sets
        {"Pset_WallCommon.LoadBearing", true},
        {"Pset_WallCommon.Status", false},       // one of its untyped properties
        {"Pset_WallCommon.NoSuchProperty", false},
        {"Pset_NoSuchSet.FireRating", false},    // the bare name is not tried
        {"isexternal", false},
        {"Pset_WallCommon", false},
        {"", false},
    };
    for (const auto& [name, named] : cases) EXPECT_EQ(pm::names_a_property(name), named) << name;
    // A type's value is taken for the bare IsExternal but not once a set name stands in front of
    // it.
    EXPECT_TRUE(pm::takes_type_value("IsExternal"));
    EXPECT_FALSE(pm::takes_type_value("Pset_WallCommon.IsExternal"));

    const auto table = pm::standard_table();
    ASSERT_TRUE(table);
    // Kinds are handed over as bare numbers, so these two checks pin the numbering. Reordering the
    // kinds on one side would still compile but would fail here.
    EXPECT_EQ(table->property_kind("Pset_WallCommon", "LoadBearing"), std::optional<std::uint8_t>(0));
    EXPECT_EQ(table->property_kind("Pset_WallCommon", "ThermalTransmittance"), std::optional<std::uint8_t>(8));
    const auto sets = table->set_names();
    EXPECT_TRUE(std::is_sorted(sets.begin(), sets.end()));
    EXPECT_NE(std::find(sets.begin(), sets.end(), "Pset_WallCommon"), sets.end());

    // The table's one answer for a bare name is what asking every set gives.
    ASSERT_TRUE(table->typed_in_any_set);
    namespace sps = rvt::ifc::standard_property_sets;
    // Starts with names that should find nothing: an unknown one, one in the wrong case and an
    // empty one. The typed and untyped names of all the sets are added below, and the std::set
    // keeps a name shared by several sets from being tested twice.
    std::set<std::string_view> names = {"NoSuchProperty", "firerating", ""};
    for (const auto& row : sps::all_sets()) {
        row.for_each_property([&](const sps::TypedProperty& p) { names.insert(p.name); });
        row.for_each_other([&](std::string_view n) { names.insert(n); });
    }
    for (const auto name : names) {
        bool any = false;
        // The slow answer, asking set by set, serves as the reference for typed_in_any_set. An
        // untyped name has to come out false in both unless some other set types it.
        for (const auto& set : sets) any = any || table->property_kind(set, name).has_value();
        EXPECT_EQ(table->typed_in_any_set(name), any) << name;
    }
}

TEST(PieceSets, EveryPieceCopiesItsElementsSets) {
    std::vector<IfcEntity> entities;
    entities.push_back(product("IFCWALL"));  // 0, pieces 1 and 2
    entities.push_back(product("IFCWALL"));
    entities.push_back(product("IFCWALL"));
    entities.push_back(product("IFCSLAB"));  // 3, pieces 4, no sets
    entities.push_back(product("IFCSLAB"));
    entities.push_back(IfcEntity{ElementPropertySet{{"Pset_WallCommon", {{"Reference", PropertyValue::Identifier("W")}}}, 0}});
    entities.push_back(IfcEntity{ElementPropertySet{{"Qto_WallBaseQuantities", {}}, 0}});
    // Each triple is the element, its first piece and the end of the pieces, with the end not
    // included: {0, 1, 3} means pieces 1 and 2. The range {0, 2, 2} is empty, so piece 2 must not
    // get a second copy, and the slab has no sets to pass on to piece 4. The copies are appended
    // piece by piece, entities 7 and 8 for piece 1 and 9 and 10 for piece 2. The quantity set is
    // copied although it has no properties.
    ec::add_piece_sets(entities, {{0, 1, 3}, {3, 4, 5}, {0, 2, 2}});
    EXPECT_EQ(shown_entities(entities),
              (Strings{"5->0 Pset_WallCommon: Reference=W", "6->0 Qto_WallBaseQuantities:", "7->1 Pset_WallCommon: Reference=W",
                       "8->1 Qto_WallBaseQuantities:", "9->2 Pset_WallCommon: Reference=W", "10->2 Qto_WallBaseQuantities:"}));
}

TEST(SpaceSets, ReferenceCoveringHeightAndVolume) {
    struct Case {
        const char* what;
        const char* cls;
        std::vector<Field> fields;
        Strings sets;
    };
    // A number without a name gives no Reference, and an empty number is passed over for a later
    // one. An element that becomes a space through m_ifc_export_as takes its type name, "Small",
    // and not its m_name. The floor finish counts for a room but not for an area.
    const Case cases[] = {
        {"name and number", "Room", {txt("m_name", "Office"), txt("m_number", "101")}, {"Pset_SpaceCommon: Reference=Office 101"}},
        {"later number", "Room", {txt("m_number", ""), txt("m_name", "Office"), txt("m_number", "102")},
         {"Pset_SpaceCommon: Reference=Office 102"}},
        {"name alone, external", "Area", {txt("m_name", "Hall"), flag("m_is_external", false)},
         {"Pset_SpaceCommon: Reference=Hall IsExternal=F"}},
        {"no name", "Room", {txt("m_number", "7"), flag("m_named_parameter:Pset_SpaceCommon.IsExternal", true)},
         {"Pset_SpaceCommon: IsExternal=T"}},
        {"override names the type", "Furniture",
         {txt("m_ifc_export_as", "IfcSpace"), txt("m_family_name", "Desk"), txt("m_type_name", "Small"), txt("m_name", "N")},
         {"Pset_SpaceCommon: Reference=Small"}},
        {"not a space", "Furniture", {txt("m_name", "N")}, {}},
        {"floor finish", "Room", {txt("m_room_floor_finish", ""), txt("m_room_floor_finish", "Carpet")},
         {"Pset_SpaceCoveringRequirements: FloorCovering=Carpet"}},
        {"finish of an area", "Area", {txt("m_room_floor_finish", "Carpet")}, {}},
    };
    for (const auto& c : cases) {
        const auto e = element(c.cls, c.fields);
        std::vector<PropertySet> sets;
        // Both functions must keep the same signature, or this list of function pointers no longer
        // compiles. Their order here is the order of the sets in the expected strings.
        for (auto* made : {ec::space_common_property_set, ec::space_covering_property_set})
            if (auto set = made(e)) sets.push_back(std::move(*set));
        EXPECT_EQ(shown(sets), c.sets) << c.what;
    }

    ec::RecordBox box;
    // The outline is 4 by 3, an area of 12, and the extent of 2 makes the volume 24. The room
    // height of 9 in the fields below differs on purpose of the check: a volume taken from it
    // would be 108.
    box.profile = ProfileDef{ProfileDef::Polygon{{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}};
    box.extent_z = 2;
    // The source is listed twice, with the accepted value second, so a lookup that stops at the
    // first entry would lose the volume. The last quantity case has "other" alone and expects no
    // volume.
    const std::vector<Field> prism{num("m_room_height", 9), txt("m_plan_profile_source", "other"),
                                   txt("m_plan_profile_source", "partition_room_solid_faces"), flag("m_room_prism", true)};
    struct Quantities {
        const char* what;
        const char* ifc;
        std::vector<Field> fields;
        bool allow;
        Strings sets;
    };
    // Height and volume come out as two sets with the same name, not merged at this stage. The
    // allow flag holds back the volume and leaves the height alone. When both heights are present,
    // the area's 3 is used and not the room's 9, and a NaN height makes no set at all.
    const Quantities quantities[] = {
        {"height and volume", "IFCSPACE", prism, true,
         {"Qto_SpaceBaseQuantities: Height=9", "Qto_SpaceBaseQuantities: NetVolume=24"}},
        {"pieces or a body", "IFCSPACE", prism, false, {"Qto_SpaceBaseQuantities: Height=9"}},
        {"not a space", "IFCSLAB", prism, true, {}},
        {"area height first", "IFCSPACE", {num("m_area_space_height", 3), num("m_room_height", 9)}, true,
         {"Qto_SpaceBaseQuantities: Height=3"}},
        {"non-finite height", "IFCSPACE", {num("m_room_height", std::numeric_limits<double>::quiet_NaN())}, true, {}},
        {"outline from elsewhere", "IFCSPACE", {txt("m_plan_profile_source", "other"), flag("m_room_prism", true)}, true, {}},
    };
    for (const auto& q : quantities) {
        // The class is "Room" in all of these cases, so the slab case shows that the IFC class
        // passed along decides whether quantities are written.
        const auto e = element("Room", q.fields);
        std::vector<PropertySet> sets;
        ec::add_space_height(sets, q.ifc, e);
        ec::add_space_net_volume(sets, q.ifc, e, &box, q.allow);
        EXPECT_EQ(shown(sets), q.sets) << q.what;
    }
}

}  // namespace
