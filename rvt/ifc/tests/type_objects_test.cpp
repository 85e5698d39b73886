// Enumeration tokens, written names, left-out predefined types, type objects
// and the corner count of outlines.

#include <gtest/gtest.h>

#include "rvt/ifc/export_content/profile_measures.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"

namespace sw = rvt::ifc::step_writer;
using rvt::ifc::IfcModel;
using namespace rvt::ifc::entities;
using V = PropertyValue;

TEST(TypeNames, EnumerationTokens) {
    // Blanks at the ends are trimmed and letters raised to upper case, so " sink" becomes SINK.
    // The rest must start with a letter: 2D and _A give nothing, while A_1 passes. An inner blank
    // or non-ASCII bytes also give no token.
    const struct {
        std::string_view text;
        std::optional<std::string> token;
    } cases[] = {
        {"  solid wall ", std::nullopt}, {"userDefined", "USERDEFINED"}, {"2D", std::nullopt},
        {"_A", std::nullopt},            {"A_1", "A_1"},                 {"  ", std::nullopt},
        {"\xC3\xA9t\xC3\xA9", std::nullopt}, {" sink", "SINK"},
    };
    for (const auto& c : cases) EXPECT_EQ(sw::step_enum_token(c.text), c.token) << c.text;
}

TEST(TypeNames, PredefinedTypesLeftOutForTheNewestReleases) {
    // Class names match without regard to case. 2027 leaves the type out and 2026 does not, an
    // unknown release leaves nothing out, and IfcPipeSegment is unaffected even at 2030.
    EXPECT_TRUE(sw::predefined_type_left_out("ifcwall", 2027));
    EXPECT_TRUE(sw::predefined_type_left_out("IFCSTAIRFLIGHT", 2030));
    EXPECT_FALSE(sw::predefined_type_left_out("IfcWall", 2026));
    EXPECT_FALSE(sw::predefined_type_left_out("IfcWall", std::nullopt));
    EXPECT_FALSE(sw::predefined_type_left_out("IfcPipeSegment", 2030));
}

TEST(TypeNames, SpacesAreNamedByTheirNumber) {
    // The pair is the written name and an optional room name. A room number wins as the name;
    // without it, room name and tag are joined, as in Office:5, and without a tag the element's
    // own name stays. A room name of blanks counts as missing.
    const PropertySet full{"S", {{"RoomNumber", V::Text("101")}, {"RoomName", V::Text("Office")}}};
    const PropertySet no_number{"S", {{"RoomName", V::Text("Office")}}};
    const PropertySet blank{"S", {{"RoomName", V::Text("  ")}}};
    const std::optional<std::string> tag = "5";
    EXPECT_EQ(sw::written_names("IFCSPACE", "Room", tag, &full), (std::pair<std::string, std::optional<std::string>>{"101", "Office"}));
    EXPECT_EQ(sw::written_names("IfcSpace", "Room", tag, &no_number),
              (std::pair<std::string, std::optional<std::string>>{"Office:5", "Office"}));
    EXPECT_EQ(sw::written_names("IFCSPACE", "Room", tag, &blank), (std::pair<std::string, std::optional<std::string>>{"Room", std::nullopt}));
    EXPECT_EQ(sw::written_names("IFCSPACE", "Room", std::nullopt, &no_number),
              (std::pair<std::string, std::optional<std::string>>{"Room", "Office"}));
    EXPECT_EQ(sw::written_names("IFCWALL", "W", tag, &full), (std::pair<std::string, std::optional<std::string>>{"W", std::nullopt}));
}

namespace {

// The tag is the text that type_objects looks up as an element id; family and type together give
// the type name F:T.
Element typed(std::string cls, std::string tag, std::optional<std::string> predefined = std::nullopt,
              std::string family = "F", std::string type = "T") {
    Element e;
    e.class_name = std::move(cls);
    e.name = "n";
    e.tag = std::move(tag);
    e.predefined_type = std::move(predefined);
    e.property_set = PropertySet{"G", {{"FamilyName", V::Text(std::move(family))}, {"TypeName", V::Text(std::move(type))}}};
    return e;
}

}  // namespace

TEST(TypeObjects, GroupByTypeClassAndTrailingText) {
    IfcModel m;
    // Walls 10 and 11 share type 1 but differ in predefined type, so they make two type objects;
    // the doors make one, and "+12", read as 12, gives the fourth. Reading A12 as 12 too would add
    // a fifth, a wall type for id 3.
    m.entities = {
        {typed("IFCWALL", "10", "SOLIDWALL")},  // 0
        {typed("IfcWall", "11")},               // 1: another trailing text
        {typed("IFCDOOR", "900")},              // 2
        {typed("IFCDOOR", "800")},              // 3: same door type, lower tag
        {typed("IFCWALL", "A12")},              // 4: tag no element id
        {typed("IFCWALL", "-5")},               // 5
        {typed("IFCFLOWSEGMENT", "+12", "RIGIDSEGMENT")},  // 6
        {typed("IFCOPENINGELEMENT", "13")},     // 7: class not typed
        {ElementPropertySet{{"Other", {{"Category", V::Label("Walls")}}}, 0}},
    };
    m.element_type_ids = {{10, 1}, {11, 1}, {900, 2}, {800, 2}, {12, 3}, {13, 4}, {5, 1}};
    m.type_property_sets[1] = {{"Identity Data", {{"Type Name", V::Text("other")}, {"Mark", V::Text("M")}}},
                               {"Extra", {{"X", V::Integer(1)}}}};
    // Common sets are looked up by type id and then by the class of the type, not that of the
    // occurrence.
    m.type_common_sets[1]["IFCWALLTYPE"] = {{"Pset_WallCommon", {{"IsExternal", V::Boolean(true)}}}};
    const auto [types, spaces] = sw::type_objects(m);
    ASSERT_EQ(types.size(), 4u);
    EXPECT_TRUE(spaces.empty());
    EXPECT_EQ(types[0].class_text, "IFCWALLTYPE");
    EXPECT_EQ(types[0].trailing_attributes, ".SOLIDWALL.");
    EXPECT_EQ(types[0].name_text, "F:T");
    EXPECT_EQ(types[0].tag_text, "1");
    ASSERT_EQ(types[0].property_sets.size(), 4u);
    EXPECT_EQ(types[0].property_sets[0].properties[0].name, "Category");
    EXPECT_EQ(types[0].property_sets[0].properties[1].name, "Family Name");
    // The TypeName already there is not replaced; new names are appended.
    ASSERT_EQ(types[0].property_sets[1].properties.size(), 2u);
    EXPECT_EQ(types[0].property_sets[1].properties[0].value.text, "T");
    EXPECT_EQ(types[0].property_sets[1].properties[1].name, "Mark");
    EXPECT_EQ(types[0].property_sets[3].name, "Pset_WallCommon");
    EXPECT_EQ(types[1].trailing_attributes, ".NOTDEFINED.");
    EXPECT_EQ(types[2].class_text, "IFCDOORTYPE");
    EXPECT_EQ(types[2].trailing_attributes, ".NOTDEFINED.,.NOTDEFINED.,$,$");
    // Occurrences keep the entity order, while the lowest tag is a true minimum: 800 comes from
    // the later entity.
    EXPECT_EQ(types[2].occurrences, (std::vector<EntityIndex>{2, 3}));
    EXPECT_EQ(types[2].lowest_occurrence_tag, 800u);
    EXPECT_EQ(types[3].class_text, "IFCPIPESEGMENTTYPE");
    // The occurrence's own token is kept beside the written text, so the two can differ:
    // RIGIDSEGMENT is recorded while GUTTER is written.
    EXPECT_EQ(types[3].trailing_attributes, ".GUTTER.");
    EXPECT_EQ(types[3].predefined_type_token, "RIGIDSEGMENT");
    EXPECT_EQ(types[3].lowest_occurrence_tag, 12u);
}

TEST(TypeObjects, SkipsCopiesAndBuildsSpaceTypes) {
    IfcModel m;
    // MultistoryCopyOf keeps the wall out of the types but not the member below, so its effect
    // depends on the class.
    Element copy = typed("IFCWALL", "1");
    copy.property_set->properties.push_back({"MultistoryCopyOf", V::Integer(7)});
    Element member_copy = typed("IFCMEMBER", "2");
    member_copy.property_set->properties.push_back({"MultistoryCopyOf", V::Integer(7)});
    Element space = typed("IfcSpace", "3");
    space.property_set->properties.push_back({"RoomName", V::Text("Office")});
    space.property_set->properties.push_back({"RoomNumber", V::Text("101")});
    // With no property set and no entry in element_type_ids, this space adds neither a type nor a
    // space entry.
    Element unnamed_space;
    unnamed_space.class_name = "IFCSPACE";
    unnamed_space.tag = "4";
    m.entities = {{copy}, {member_copy}, {space}, {unnamed_space}};
    m.element_type_ids = {{1, 1}, {2, 2}, {3, 3}};
    // The key 2 matches the tag of member_copy and not its entity index, which is 1.
    m.global_ids.type_by_occurrence[2] = "0123456789ABCDEFabcd_$";
    const auto [types, spaces] = sw::type_objects(m);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].class_text, "IFCMEMBERTYPE");
    EXPECT_EQ(types[0].own_global_id, "0123456789ABCDEFabcd_$");
    EXPECT_EQ(types[1].class_text, "IFCSPACETYPE");
    EXPECT_EQ(types[1].name_text, "T");
    EXPECT_EQ(types[1].trailing_attributes, ".NOTDEFINED.,$");
    ASSERT_EQ(spaces.size(), 1u);
    // The space with tag 3 appears in both lists. This entry is named from room name, number and
    // tag, and it carries type id 0 although tag 3 maps to type 3. Its lowest tag is the largest
    // 32-bit unsigned value, not 3.
    EXPECT_EQ(spaces[0].name_text, "Office 101:3");
    EXPECT_EQ(spaces[0].tag_text, "3");
    EXPECT_EQ(spaces[0].type_id, 0u);
    EXPECT_EQ(spaces[0].lowest_occurrence_tag, 4294967295u);
}

TEST(ProfileMeasures, SquareCornerCount) {
    using rvt::ifc::export_content::square_corner_count;
    const double inf = std::numeric_limits<double>::infinity();
    // A repeated closing point, a doubled point and a point within a straight edge add no corner,
    // so these variants of the 4 by 3 rectangle still give 4. The slanted edge from (4, 2) to (3,
    // 3), an infinite coordinate or a single point give no count, whereas an empty outline gives
    // 0.
    const struct {
        std::vector<Point2> outline;
        std::optional<std::size_t> count;
    } cases[] = {
        {{{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 4},
        {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, 4},
        {{{0, 0}, {2, 0}, {4, 0}, {4, 3}, {0, 3}}, 4},
        {{{0, 0}, {4, 0}, {4, 0}, {4, 3}, {0, 3}}, 4},
        {{{0, 0}, {4, 0}, {4, 2}, {3, 3}, {0, 3}}, std::nullopt},
        {{{0, 0}, {4, 0}, {4, 1}, {2, 1}, {2, 3}, {0, 3}}, 6},
        {{}, 0},
        {{{0, 0}, {inf, 0}, {0, 1}}, std::nullopt},
        {{{1, 1}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(square_corner_count(c.outline), c.count);
}
