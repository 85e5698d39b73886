// Values placed into standard property sets after the Revit property sets:
// "<set>.<property>" parameters, references copied into the flight sets of
// stairs, and the flight values of stairs and stair types.

#include <gtest/gtest.h>

#include "rvt/ifc/psets/revit_set_placement.hpp"

namespace rsp = rvt::ifc::revit_set_placement;
using namespace rvt::ifc::entities;
using rvt::research::graph_value::Fv;
using Kind = PropertyValue::Kind;

namespace {

// Class and tag are all that is filled in. The tag is the element id as text, so the element
// tagged "1" is the one whose parameters stand under by_element[1].
Element element(std::string ifc_class, std::string tag) {
    Element e;
    e.class_name = std::move(ifc_class);
    e.tag = std::move(tag);
    return e;
}

rvt::research::native_element_parameters::ElementParameter named(std::string name, Fv value, bool from_type = false) {
    rvt::research::native_element_parameters::ElementParameter p;
    p.name = std::move(name);
    p.value = std::move(value);
    p.from_type = from_type;
    return p;
}

// "<set>: <property>=<text or number>" per set of the element, in entity order.
std::vector<std::string> sets_of(const rvt::ifc::IfcModel& model, EntityIndex element) {
    std::vector<std::string> out;
    // Entities are walked front to back, so the lines come out in the order of the model's list
    // and a test can check where a new set landed among the old ones.
    for (const auto& entity : model.entities)
        if (const auto* ps = entity.as<ElementPropertySet>(); ps && ps->element == element) {
            std::string line = ps->set.name + ":";
            for (const auto& p : ps->set.properties) {
                line += " " + p.name + "=";
                // An identifier prints with "id:" in front, so a Reference placed as plain text
                // would not match "Reference=id:Flight A". Text and Label print alike and cannot
                // be told apart here.
                if (p.value.kind == Kind::Text || p.value.kind == Kind::Identifier || p.value.kind == Kind::Label)
                    line += (p.value.kind == Kind::Identifier ? "id:" : "") + p.value.text;
                else if (p.value.kind == Kind::Count) line += std::to_string(p.value.integer);
                else line += std::to_string(p.value.real);
            }
            out.push_back(line);
        }
    return out;
}

TEST(RevitSetPlacement, NamedParametersAndReferenceCopies) {
    EXPECT_EQ(rsp::revit_placements("IFCSTAIR", std::nullopt).front().first, "Pset_StairFlightCommon");
    EXPECT_EQ(rsp::revit_placements("IFCSTAIR", std::nullopt).front().second, std::vector<std::string_view>{"Reference"});
    // front() on an empty list is undefined, so the empty() check has to stand first and cut the
    // second half off. A flight may have placements, but its first must not be the copy that a
    // stair gets.
    EXPECT_TRUE(rsp::revit_placements("IFCSTAIRFLIGHT", std::nullopt).empty() ||
                rsp::revit_placements("IFCSTAIRFLIGHT", std::nullopt).front().first != "Pset_StairFlightCommon");

    rvt::ifc::IfcModel model;
    model.entities.push_back(IfcEntity{element("IFCWALL", "1")});
    model.entities.push_back(IfcEntity{element("IFCSTAIR", "2")});
    model.entities.push_back(IfcEntity{element("IFCSTAIRFLIGHT", "3")});
    model.entities.push_back(IfcEntity{element("IFCWALL", "4")});
    // Two entities share the tag 4, so the one parameter list read for element 4 belongs to both
    // of them.
    model.entities.push_back(IfcEntity{element("IFCWALL", "4")});
    // The trailing 1 is the stair's index in the entity list, not its tag, which is 2. An entity
    // inserted above would hang this set on another element.
    model.entities.push_back(
        IfcEntity{ElementPropertySet{PropertySet{"Pset_StairCommon", {{"Reference", PropertyValue::Identifier("Stair A")}}}, 1}});

    rvt::research::native_element_parameters::ElementParameters read;
    // Of these seven entries only Color with the value Red reaches the wall. FireRating, Status, a
    // name with a second dot, an empty property name and an unknown set place nothing, and the
    // type's Blue, which follows under the same name, leaves Red standing.
    read.by_element[1] = {named("Pset_WallCommon.FireRating", Fv::str("EI 60")), named("Pset_WallCommon.Color", Fv::str("Red")),
                          named("Pset_WallCommon.Status", Fv::str("New")), named("Pset_WallCommon.FireRating.Note", Fv::str("x")),
                          named("Pset_WallCommon.", Fv::str("x")),       named("Pset_NoSuchSet.Color", Fv::str("x")),
                          named("Pset_WallCommon.Color", Fv::str("Blue"), true)};
    read.by_element[2] = {named("Pset_StairFlightCommon.Reference", Fv::str("Flight A"))};
    read.by_element[3] = {named("Pset_StairFlightCommon.Reference", Fv::str("Flight B"))};
    // The wall above takes Color as text; here the value is a number, and the entity checked for
    // it stays without a set.
    read.by_element[4] = {named("Pset_WallCommon.Color", Fv::f64(3))};

    const auto counts = rsp::place(model, read);
    using S = std::vector<std::string>;
    EXPECT_EQ(sets_of(model, 0), (S{"Pset_WallCommon: Color=Red"}));
    // The stair's own reference parameter comes first; the copy of its
    // common set's Reference then finds the name held.
    EXPECT_EQ(sets_of(model, 1), (S{"Pset_StairCommon: Reference=id:Stair A", "Pset_StairFlightCommon: Reference=id:Flight A"}));
    // The flight carries the same parameter name as the stair, yet it gets no set from it.
    EXPECT_TRUE(sets_of(model, 2).empty());
    EXPECT_TRUE(sets_of(model, 3).empty());
    // Matches the two values that were placed: Color on the wall and Reference on the stair.
    EXPECT_EQ(counts.a, 2u);
    EXPECT_EQ(counts.b, 2u);
    EXPECT_EQ(counts.c, 1u);  // the number, once for its two entities
}

Property count(std::string name, std::int64_t n) { return {std::move(name), PropertyValue::Count(n)}; }
// The kind can be changed so that two flights hold the same number as different kinds of length.
Property length(std::string name, double v, Kind kind = Kind::PositiveLengthFeet) {
    return {std::move(name), PropertyValue::of_real(kind, v)};
}

TEST(RevitSetPlacement, StairFlightValuesOfStairsAndTypes) {
    rvt::ifc::IfcModel model;
    model.entities.push_back(IfcEntity{element("IFCSTAIR", "1")});
    model.entities.push_back(IfcEntity{element("IFCSTAIRFLIGHT", "2")});
    model.entities.push_back(IfcEntity{element("IFCSTAIRFLIGHT", "3")});
    model.entities.push_back(IfcEntity{element("IFCSTAIR", "4")});  // aggregates a stair, not a flight
    // Aggregates hold entity indices: stair 0 is made of the flights 1 and 2. Stair 3 below has a
    // stair as its part, so it has no flight to take values from.
    model.entities.push_back(IfcEntity{Aggregate{0, {1, 2}}});
    model.entities.push_back(IfcEntity{Aggregate{3, {0}}});
    model.entities.push_back(IfcEntity{ElementPropertySet{
        PropertySet{"Pset_StairFlightCommon",
                    {count("NumberOfRiser", 10), count("NumberOfTreads", 9), length("RiserHeight", 0.5833333333),
                     length("TreadLength", 0.9), length("NosingLength", 0.58)}},
        1}});
    // The second flight is built to disagree in chosen places. Its RiserHeight differs by 5e-11
    // and still counts as equal; it has no NumberOfTreads; its TreadLength is 0.9 too, but of
    // another kind; its NosingLength is off by 0.01. The last three are therefore missing from the
    // stair's values.
    model.entities.push_back(IfcEntity{ElementPropertySet{
        PropertySet{"Pset_StairFlightCommon",
                    {count("NumberOfRiser", 12), length("RiserHeight", 0.58333333335), length("TreadLength", 0.9, Kind::LengthFeet),
                     length("NosingLength", 0.59)}},
        2}});
    model.entities.push_back(IfcEntity{ElementPropertySet{PropertySet{"Pset_StairFlightCommon", {count("NumberOfRiser", 5)}}, 3}});

    const auto placements = rsp::stair_flight_placements(model);
    // An assertion and not an expectation, because the lines below index the first placement.
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].element, 0u);
    std::vector<std::string> names;
    for (const auto& p : placements[0].properties) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"NumberOfRiser", "RiserHeight"}));
    // Riser counts are added up over the flights, 10 + 12 = 22, while a length is kept as the one
    // value they agree on.
    EXPECT_EQ(placements[0].properties[0].value.integer, 22);

    model.type_common_sets[70]["IFCSTAIRTYPE"] = {
        PropertySet{"Pset_StairCommon", {count("NumberOfRiser", 18), length("RiserHeight", 0.6), length("NosingLength", 0.1)}}};
    // The set has the stair's name and a riser count, but it hangs on a ramp type, and the check
    // at the end finds it still alone: the class of the type decides.
    model.type_common_sets[71]["IFCRAMPTYPE"] = {PropertySet{"Pset_StairCommon", {count("NumberOfRiser", 1)}}};
    // One set is added in all, so the 2 agrees with the number of properties in it and not with a
    // number of sets.
    EXPECT_EQ(rsp::add_stair_type_flight_sets(model), 2u);
    const auto& sets = model.type_common_sets[70]["IFCSTAIRTYPE"];
    ASSERT_EQ(sets.size(), 2u);
    // The new set goes behind the one the type already had, which keeps index 0.
    EXPECT_EQ(sets[1].name, "Pset_StairFlightCommon");
    ASSERT_EQ(sets[1].properties.size(), 2u);
    EXPECT_EQ(sets[1].properties[1].name, "NosingLength");
    EXPECT_EQ(model.type_common_sets[71]["IFCRAMPTYPE"].size(), 1u);
}

}  // namespace
