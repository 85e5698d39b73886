// Property values, property sets, Forge units and GlobalIds.

#include <gtest/gtest.h>

#include "rvt/ifc/forge_unit.hpp"
#include "rvt/ifc/step_writer/global_ids.hpp"
#include "rvt/ifc/step_writer/property_sets.hpp"

namespace sw = rvt::ifc::step_writer;
using rvt::ifc::IfcModel;
using namespace rvt::ifc::entities;
using V = PropertyValue;
using K = PropertyValue::Kind;

// Expected texts are written out in full, so the wrapper name, the six decimals and the
// feet-to-metre factor are all pinned. Feet and pounds turn metric on output: 3 ft gives 3 ×
// 0.3048 = 0.914400, 1 sq ft gives 0.3048² = 0.092903. Angles, ratios and transmittances pass
// through unscaled.
TEST(PropertyValues, WriteTypedValuesAndQuantities) {
    const struct {
        PropertyValue value;
        std::string_view step;
    } cases[] = {
        {V::Text("a'b"), "IFCTEXT('a''b')"},
        {V::Label("L"), "IFCLABEL('L')"},
        {V::Identifier("I"), "IFCIDENTIFIER('I')"},
        {V::Integer(-3), "IFCINTEGER(-3)"},
        {V::of_real(K::Real, 0.5), "IFCREAL(0.500000)"},
        {V::Boolean(false), "IFCBOOLEAN(.F.)"},
        {V::Logical(0), "IFCLOGICAL(.F.)"},
        {V::Logical(1), "IFCLOGICAL(.T.)"},
        {V::Logical(2), "IFCLOGICAL(.U.)"},
        {V::of_real(K::LengthFeet, 3), "IFCLENGTHMEASURE(0.914400)"},
        {V::of_real(K::PositiveLengthFeet, 1), "IFCPOSITIVELENGTHMEASURE(0.304800)"},
        {V::of_real(K::PlaneAngle, 1), "IFCPLANEANGLEMEASURE(1.000000)"},
        {V::of_real(K::AreaSquareFeet, 1), "IFCAREAMEASURE(0.092903)"},
        {V::of_real(K::VolumeCubicFeet, 100), "IFCVOLUMEMEASURE(2.831685)"},
        {V::Count(3), "IFCCOUNTMEASURE(3)"},
        {V::of_real(K::MassPounds, 1), "IFCMASSMEASURE(0.453592)"},
        {V::of_real(K::ThermalTransmittance, 0.25), "IFCTHERMALTRANSMITTANCEMEASURE(0.250000)"},
        {V::of_real(K::Ratio, 1), "IFCRATIOMEASURE(1.000000)"},
        {V::List({V::Text("a"), V::Count(3)}), "(IFCTEXT('a'),IFCCOUNTMEASURE(3))"},
        {V::List({}), "()"},
        {V::LabelList({"x", "y'"}), "(IFCLABEL('x'),IFCLABEL('y'''))"},
    };
    // A list gets no type name of its own: each item keeps its wrapper inside plain parentheses,
    // and no items leave "()". Apostrophes are doubled, as STEP strings require, also inside list
    // items.
    for (const auto& c : cases) EXPECT_EQ(sw::to_step(c.value), c.step);

    // quantity() yields the entity name and a bare number, without the measure wrapper to_step
    // adds: 10 ft becomes 3.048000. A count stays an integer, "4".
    const auto q = sw::quantity(V::of_real(K::PositiveLengthFeet, 10));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->first, "IFCQUANTITYLENGTH");
    EXPECT_EQ(q->second, "3.048000");
    EXPECT_EQ(sw::quantity(V::Count(4))->second, "4");
    EXPECT_EQ(sw::quantity(V::of_real(K::MassPounds, 1))->first, "IFCQUANTITYWEIGHT");
    EXPECT_EQ(sw::quantity(V::of_real(K::Time, 2))->first, "IFCQUANTITYTIME");
    // Neither text nor a plain real has a quantity entity, so the result is empty and must be
    // tested before it is dereferenced.
    EXPECT_FALSE(sw::quantity(V::Label("x")));
    EXPECT_FALSE(sw::quantity(V::of_real(K::Real, 1)));
}

TEST(PropertyValues, WritesSetsWithMembersFirst) {
    sw::StepWriter w(nullptr, 10);
    // The kind of value picks the entity: a single value, a label list (enumerated) or a general
    // list. The empty list still counts as a member and is written with "()".
    const PropertySet props{"Pset_X", {{"N'1", V::Label("a")}, {"E", V::LabelList({"b"})}, {"L", V::List({})}}};
    // 5 lands in the owner history slot of both set and relation, 99 is the object the relation
    // points at. Members take ids 10 to 12 first, because the set has to name them; the set is 13
    // and the relation, which refers to it, 14.
    sw::emit_property_set(w, 5, 99, props, "SETGID", "RELGID");
    EXPECT_EQ(w.buffer(),
              "#10=IFCPROPERTYSINGLEVALUE('N''1',$,IFCLABEL('a'),$);\n"
              "#11=IFCPROPERTYENUMERATEDVALUE('E',$,(IFCLABEL('b')),$);\n"
              "#12=IFCPROPERTYLISTVALUE('L',$,(),$);\n"
              "#13=IFCPROPERTYSET('SETGID',#5,'Pset_X',$,(#10,#11,#12));\n"
              "#14=IFCRELDEFINESBYPROPERTIES('RELGID',#5,$,$,(#99),#13);\n");

    sw::StepWriter q(nullptr, 1);
    // The Qto_ prefix switches to quantity entities. "Skip" holds a label, which has no quantity,
    // so it is dropped without using up an id: the set follows directly as #2.
    const PropertySet quantities{"Qto_X", {{"Len", V::of_real(K::LengthFeet, 1)}, {"Skip", V::Label("x")}}};
    sw::emit_property_set(q, 5, 99, quantities, "S", "R");
    EXPECT_EQ(q.buffer(),
              "#1=IFCQUANTITYLENGTH('Len',$,$,0.304800,$);\n"
              "#2=IFCELEMENTQUANTITY('S',#5,'Qto_X',$,$,(#1));\n"
              "#3=IFCRELDEFINESBYPROPERTIES('R',#5,$,$,(#99),#2);\n");

    // A set without members is not written at all (IFC4 wants at least one),
    // neither through emit_property_set nor through the bare writer.
    for (const PropertySet& empty : {PropertySet{"Qto_Y", {{"A", V::Label("x")}}}, PropertySet{"Pset_Y", {}}}) {
        // Qto_Y has a member, but it is lost in the conversion to quantities, so emptiness has to
        // be judged after that step. The unchanged next_id shows that no id is reserved for a set
        // that is not written.
        sw::StepWriter none(nullptr, 1);
        sw::emit_property_set(none, 5, 99, empty, "S", "R");
        EXPECT_EQ(none.buffer(), "");
        EXPECT_EQ(sw::emit_bare_property_set(none, 5, empty, "S"), std::nullopt);
        EXPECT_EQ(none.buffer(), "");
        EXPECT_EQ(none.next_id(), 1u);
    }

    // qto_ in lower case is a property set.
    EXPECT_FALSE((PropertySet{"qto_x", {}}).is_quantity_set());
}

TEST(PropertyValues, BuildsBuildingAndStoreySets) {
    const auto b = sw::building_set(3);
    // ASSERT stops the test here, before the indexing below could run past the end.
    ASSERT_EQ(b.properties.size(), 2u);
    EXPECT_EQ(b.name, "Pset_BuildingCommon");
    EXPECT_EQ(sw::to_step(b.properties[0].value), "IFCINTEGER(3)");
    // Unknown is written as .U., which is distinct from false.
    EXPECT_EQ(sw::to_step(b.properties[1].value), "IFCLOGICAL(.U.)");

    // A null pointer is accepted: the set still appears, with AboveGround alone. Given properties
    // add two more entries after it.
    const auto bare = sw::storey_sets_for(nullptr);
    ASSERT_EQ(bare.size(), 1u);
    ASSERT_EQ(bare[0].properties.size(), 1u);
    EXPECT_EQ(bare[0].properties[0].name, "AboveGround");
    StoreyProperties p{"L1", true};
    const auto full = sw::storey_sets_for(&p);
    ASSERT_EQ(full[0].properties.size(), 3u);
    EXPECT_EQ(sw::to_step(full[0].properties[1].value), "IFCIDENTIFIER('L1')");
    EXPECT_EQ(sw::to_step(full[0].properties[2].value), "IFCBOOLEAN(.T.)");
}

TEST(ForgeUnits, MapIdentifiers) {
    using FK = ForgeUnit::Kind;
    // Matching ignores case and outer blanks and drops the schema prefix and version: the first
    // row comes down to "millimeters". Short forms and spelling variants map to the same kinds,
    // and a hyphen within a name such as "feet-and-inches" must not spoil the match.
    const struct {
        std::string_view text;
        FK kind;
    } cases[] = {
        {"  Autodesk.Unit.Unit:Millimeters-1.0.1 ", FK::Millimeters},
        {"autodesk.unit.unit:squareFeet-1.0.0", FK::SquareFeet},
        {"feet-and-inches", FK::Feet},
        {"Mm", FK::Millimeters},
        {"litres", FK::Liters},
        {"ustonnesmass", FK::UsTons},
        {"h", FK::Hours},
        {"degreesminutes", FK::Degrees},
    };
    for (const auto& c : cases) EXPECT_EQ(ForgeUnit::from_forge_identifier(c.text).kind, c.kind) << c.text;
    // Unknown units keep their text under Other. It is the untouched input, as the leading blank
    // in the next check shows.
    EXPECT_EQ(ForgeUnit::from_forge_identifier("kips"), (ForgeUnit{FK::Other, "kips"}));
    EXPECT_EQ(ForgeUnit::from_forge_identifier(" autodesk.unit.unit:"),
              (ForgeUnit{FK::Other, " autodesk.unit.unit:"}));
}

TEST(GlobalIds, StableGuidIsDeterministicAndOrderSensitive) {
    // Vectors computed from the definition (SHA-256 of namespace, 0x00, seed,
    // 0x1F-separated parts; version and variant bits; IFC compression).
    EXPECT_EQ(sw::stable_guid("", {"project"}), "1q9G7lwV_Doun18fdT6toQ");
    EXPECT_EQ(sw::stable_guid("seed", {"a", "b"}), "0rNS$9RnICIgDTjr$XzJfh");
    EXPECT_EQ(sw::stable_guid("seed", {"b", "a"}), "3xC2UmU7AC8RrBijbmsXV9");
    // Joined without separators, this and the "seed", "a", "b" case would both hash "seedab"; the
    // separators keep them apart.
    EXPECT_EQ(sw::stable_guid("seeda", {"b"}), "1Lmt0P$JE5ZhQCGM7HAqgW");
    EXPECT_EQ(sw::stable_guid("seed", std::vector<std::string>{"a", "b"}), sw::stable_guid("seed", {"a", "b"}));
    for (int k = 0; k < 200; ++k) {
        const auto g = sw::stable_guid("x", {std::to_string(k)});
        EXPECT_TRUE(sw::is_valid_global_id(g)) << g;
    }
}

TEST(GlobalIds, ValidatesStoredTexts) {
    // A GlobalId packs 128 bits into 22 characters of 6 bits. That leaves 2 bits for the first
    // character, so it may be 0 to 3 and a leading 4 overflows. Other rows fail on length (21, 23,
    // 0) or on "-", which is outside the alphabet.
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"0123456789ABCDEFabcd_$", true}, {"3$$$$$$$$$$$$$$$$$$$$$", true}, {"4000000000000000000000", false},
        {"012345678901234567890", false}, {"0123456789ABCDEFabcd_-", false}, {"", false},
        {"01234567890123456789012", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sw::is_valid_global_id(c.text), c.valid) << c.text;
}

TEST(GlobalIds, ElementGlobalIdsFollowTagsAndCounts) {
    IfcModel m;
    auto element = [&](std::optional<std::string> tag, std::string cls, std::string name) {
        Element e;
        e.tag = std::move(tag);
        e.class_name = std::move(cls);
        e.name = std::move(name);
        m.entities.push_back({e});
    };
    element("7", "IFCWALL", "a");           // 0: stored S
    element("7", "IFCWALL", "b");           // 1: piece 1 of S
    m.entities.push_back({Aggregate{}});    // 2: no GlobalId
    element("7", "IFCWALL", "c");           // 3: piece 2 of S
    element(std::nullopt, "IFCWALL", "W");  // 4: untagged, n = 0
    element(std::nullopt, "IFCWALL", "W");  // 5: untagged, n = 1
    element("8", "IFCDOOR", "d");           // 6: stored text not a GlobalId: derived
    element("9", "IFCDOOR", "e");           // 7: stored empty: derived
    const std::string S = "1q9G7lwV_Doun18fdT6toQ";
    // Keys are indices into m.entities, so the push order above matters.
    m.global_ids.elements = {{0, S}, {6, "not a GlobalId"}, {7, ""}};
    const auto ids = sw::element_global_ids(m);
    // There is one slot per entity, aggregates included but empty, so the result can be indexed
    // like m.entities.
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids[0], S);
    // Elements sharing a tag are pieces of one source element. The first keeps S, later ones
    // derive from S and a running number that the aggregate in between does not advance.
    EXPECT_EQ(ids[1], sw::stable_guid(S, {"piece", "1"}));
    EXPECT_FALSE(ids[2]);
    EXPECT_EQ(ids[3], sw::stable_guid(S, {"piece", "2"}));
    // Without a tag, class and name identify the element, and a counter separates equal twins.
    EXPECT_EQ(ids[4], sw::stable_guid("", {"untagged-element", "IFCWALL", "W", "0"}));
    EXPECT_EQ(ids[5], sw::stable_guid("", {"untagged-element", "IFCWALL", "W", "1"}));
    // An unusable stored text falls back to a GUID made from the tag; the element's name does not
    // enter into it.
    EXPECT_EQ(ids[6], sw::stable_guid("", {"element", "8", "", "0"}));
    EXPECT_EQ(ids[7], sw::stable_guid("", {"element", "9", "", "0"}));
}

TEST(GlobalIds, RegistryMakesRepeatsUnique) {
    sw::GlobalIdRegistry r;
    const std::string g = "1q9G7lwV_Doun18fdT6toQ";
    // The first claim returns the text unchanged. Repeats are derived from it and their number, so
    // results depend on the order of claims but are reproducible.
    EXPECT_EQ(r.claim(g), g);
    const std::string second = r.claim(g);
    const std::string third = r.claim(g);
    EXPECT_EQ(second, sw::stable_guid(g, {"repeat", "1"}));
    EXPECT_EQ(third, sw::stable_guid(g, {"repeat", "2"}));
    // Derived ids are registered as well, not just the claimed text.
    EXPECT_TRUE(r.contains(third));
}
