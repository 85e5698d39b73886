// The Revit property sets: saved parameters grouped by their parameter
// group onto the elements, their type objects or "(Type)" sets.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "rvt/ifc/psets/revit_property_sets.hpp"

namespace rps = rvt::ifc::revit_property_sets;
using namespace rvt::ifc::entities;
using rvt::research::graph_value::Fv;
using Kind = PropertyValue::Kind;

namespace {

// Leaves `from_type` and `element_id` as the struct sets them, so the result counts as the
// element's own parameter unless `of_type` wraps it. Without a group the parameter ends up in the
// set "Other"; without a spec the "Double" and plain integer cases below give no property.
rps::ElementParameter parameter(std::optional<std::string> name, std::string storage, Fv value,
                                std::optional<std::string> spec = std::nullopt, std::optional<std::string> group = std::nullopt) {
    rps::ElementParameter p;
    p.name = std::move(name);
    p.storage = std::move(storage);
    p.value = std::move(value);
    p.spec = std::move(spec);
    p.group = std::move(group);
    return p;
}

// The stored id 9 is the same in every use, so the differing results in the case table come from
// the target names alone.
rps::ElementParameter reference(std::optional<std::string> target, std::optional<std::string> family) {
    auto p = parameter("Type", "ElementId", Fv::i64(9));
    p.target_name = std::move(target);
    p.target_family = std::move(family);
    return p;
}

// Marks a parameter as read from a type. `owner` is the type's id, which has to match the
// element's entry in `element_type_ids` for the value to reach that type's sets.
rps::ElementParameter of_type(rps::ElementParameter p, std::uint64_t owner) {
    p.from_type = true;
    p.element_id = owner;
    return p;
}

// First the mapping from group to set name, then the conversion of single parameters, each checked
// without a model.
TEST(RevitPropertySets, GroupLabelsAndValues) {
    // The prefix and the version suffix are both optional, but case matters: "electricalloads"
    // finds no label. A missing or empty group name falls back to "Other", while `nullopt` means
    // that the group has no set at all.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string_view>>> labels{
        {std::nullopt, "Other"},
        {"autodesk.parameter.group:electricalLoads-2.0.0", "Electrical - Loads"},
        {"electricalLoads", "Electrical - Loads"},
        {"autodesk.parameter.group:electricalLoads", "Electrical - Loads"},
        {"electricalloads-1.0.0", std::nullopt},
        {"autodesk.parameter.group:ifc-2.0.0", std::nullopt},
        {"autodesk.parameter.group:-1.0.0", "Other"},
        {"autodesk.parameter.group:identityData-1.0.0", "Identity Data"},
    };
    for (const auto& [group, label] : labels) EXPECT_EQ(rps::group_label(group), label) << group.value_or("none");

    const std::string length = "autodesk.spec.aec:length-2.0.0";
    // An empty `kind` means that the parameter must give no property. `text` is read for Text and
    // Label; `real` also carries the expected integer.
    struct Case {
        rps::ElementParameter p;
        std::optional<Kind> kind;
        std::string text = {};
        double real = 0;
    };
    // Lengths stay in feet, so 10 remains 10, while the other measures are converted: air flow is
    // multiplied by 0.3048 cubed, power by 0.3048 squared, and pressure is divided by 0.3048,
    // which turns 0.3048 into 1. An integer needs a spec unless the value is a boolean, and 2^63
    // is rejected because it does not fit a signed 64-bit integer. A reference repeats the family
    // only when it differs from the target name.
    const std::vector<Case> cases{
        {parameter("Comments", "String", Fv::str("Lobby")), Kind::Text, "Lobby"},
        {parameter("Comments", "String", Fv::str("")), std::nullopt},
        {parameter(std::nullopt, "String", Fv::str("built-in")), std::nullopt},
        {parameter("Openable", "Integer", Fv::boolean(true)), Kind::Boolean},
        {parameter("Count", "Integer", Fv::i64(3)), std::nullopt},
        {parameter("Count", "Integer", Fv::i64(-3), "autodesk.spec:int-1.0.0"), Kind::Integer, "", -3},
        {parameter("Count", "Integer", Fv::u64(1ull << 63), "autodesk.spec:int-1.0.0"), std::nullopt},
        {reference("Desk", "Desk"), Kind::Label, "Desk"},
        {reference("Desk", "Table"), Kind::Label, "Table : Desk"},
        {reference(std::nullopt, "Table"), std::nullopt},
        {parameter("Width", "Double", Fv::f64(10)), std::nullopt},
        {parameter("Width", "Double", Fv::f64(10), length), Kind::LengthFeet, "", 10},
        {parameter("Width", "Double", Fv::i64(4), length), Kind::LengthFeet, "", 4},
        {parameter("Width", "Double", Fv::f64(std::nan("")), length), std::nullopt},
        {parameter("Width", "Double", Fv::str("10"), length), std::nullopt},
        {parameter("Flow", "Double", Fv::f64(1), "autodesk.spec.aec.hvac:airFlow-2.0.0"), Kind::VolumetricFlowRate, "",
         0.028316846592000004},
        {parameter("Drop", "Double", Fv::f64(0.3048), "autodesk.spec.aec.piping:pressure-2.0.0"), Kind::Pressure, "", 1},
        {parameter("Load", "Double", Fv::f64(1), "autodesk.spec.aec.electrical:power-2.0.0"), Kind::Power, "", 0.09290304},
        {parameter("Mass", "Double", Fv::f64(1), "autodesk.spec.aec.structural:mass-2.0.0"), std::nullopt},
        {parameter("Other", "Unknown", Fv::str("x")), std::nullopt},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        const auto property = rps::revit_property(c.p);
        // Asserted rather than expected, because the lines below dereference both optionals.
        ASSERT_EQ(property.has_value(), c.kind.has_value()) << k;
        if (!property) continue;
        EXPECT_EQ(property->name, *c.p.name) << k;
        EXPECT_EQ(property->value.kind, *c.kind) << k;
        switch (*c.kind) {
            case Kind::Text:
            case Kind::Label: EXPECT_EQ(property->value.text, c.text) << k; break;
            case Kind::Integer: EXPECT_EQ(property->value.integer, static_cast<std::int64_t>(c.real)) << k; break;
            case Kind::Boolean: EXPECT_TRUE(property->value.flag) << k; break;
            // Measures are compared exactly, so a change in the order of the conversion's
            // multiplications can fail the air flow case by its last digit.
            default: EXPECT_EQ(property->value.real, c.real) << k;
        }
    }
}

Element tagged(std::string tag) {
    Element e;
    e.class_name = "IFCWALL";
    e.tag = std::move(tag);
    return e;
}

// One line per set in entity order, with property names but no values. Sets stored in
// `type_property_sets` are not entities and do not show up here.
std::vector<std::string> sets_of(const rvt::ifc::IfcModel& model, EntityIndex element) {
    std::vector<std::string> out;
    for (const auto& entity : model.entities)
        if (const auto* ps = entity.as<ElementPropertySet>(); ps && ps->element == element) {
            std::string line = ps->set.name + ":";
            for (const auto& p : ps->set.properties) line += " " + p.name;
            out.push_back(line);
        }
    return out;
}

TEST(RevitPropertySets, AttachedToElementsTypesAndTypeSets) {
    rvt::ifc::IfcModel model;
    // The position in this list is the entity index used below. "+42" reads as 42, "-5" and the
    // empty tag give no id, 4294967296 needs more than 32 bits, and both entities tagged 7 are
    // kept.
    for (const char* tag : {"1", "+42", "-5", "", "4294967296", "7", "7", "2"}) model.entities.push_back(IfcEntity{tagged(tag)});
    // Entity 8 already gives element 1 (tag "+42") an "Identity Data" set, to be merged with the
    // parameters read for 42.
    model.entities.push_back(IfcEntity{ElementPropertySet{PropertySet{"Identity Data", {{"Mark", PropertyValue::Label("old")}}}, 1}});
    // Tags 1 and 2 share type 50; 42 and 4294967296 have no type here, so their type parameters go
    // to "(Type)" sets on the element.
    model.element_type_ids = {{1, 50}, {2, 50}};
    EXPECT_EQ(rps::tagged_elements(model),
              (std::map<std::uint64_t, std::vector<EntityIndex>>{{1, {0}}, {2, {7}}, {7, {5, 6}}, {42, {1}}, {4294967296, {4}}}));

    const std::string identity = "autodesk.parameter.group:identityData-1.0.0";
    rps::ElementParameters read;
    // "Model" belongs to type 51 while the element's type is 50, so it appears in neither the
    // element's sets nor the type's. "Ifc Thing" is dropped because its group has no label.
    read.by_element[1] = {parameter("Mark", "String", Fv::str("A"), std::nullopt, identity),
                          of_type(parameter("Fire Rating", "String", Fv::str(""), std::nullopt, identity), 50),
                          of_type(parameter("FireRating", "String", Fv::str("EI 30"), std::nullopt, identity), 50),
                          of_type(parameter("Cost", "Double", Fv::f64(12), "autodesk.spec.aec:number-2.0.0"), 50),
                          of_type(parameter("Model", "String", Fv::str("X"), std::nullopt, identity), 51),
                          parameter("Ifc Thing", "String", Fv::str("x"), std::nullopt, "autodesk.parameter.group:ifc-1.0.0")};
    // A different value for the shared type's "Cost", to show which reading is kept.
    read.by_element[2] = {of_type(parameter("Cost", "Double", Fv::f64(99), "autodesk.spec.aec:number-2.0.0"), 50)};
    read.by_element[42] = {parameter("Mark", "String", Fv::str("B"), std::nullopt, identity),
                           parameter("Comments", "String", Fv::str("c"), std::nullopt, identity),
                           of_type(parameter("Description", "String", Fv::str("d"), std::nullopt, identity), 60)};
    read.by_element[4294967296] = {of_type(parameter("Description", "String", Fv::str("d")), 61)};
    read.by_element[7] = {parameter("Comments", "String", Fv::str("twice"))};

    const auto counts = rps::attach_parameters(model, read);
    using S = std::vector<std::string>;
    EXPECT_EQ(sets_of(model, 0), (S{"Identity Data: Mark"}));
    EXPECT_EQ(sets_of(model, 1), (S{"Identity Data: Mark Comments", "Identity Data(Type): Description"}));
    // The existing "Mark" wins over the "B" read for 42, and only "Comments" is added to the set.
    // Index 8 still holds because new sets come after the existing entities.
    EXPECT_EQ(std::get<ElementPropertySet>(model.entities[8].value).set.properties[0].value.text, "old");
    EXPECT_TRUE(sets_of(model, 2).empty());
    EXPECT_TRUE(sets_of(model, 3).empty());
    EXPECT_EQ(sets_of(model, 4), (S{"Other(Type): Description"}));
    EXPECT_EQ(sets_of(model, 5), (S{"Other: Comments"}));
    EXPECT_EQ(sets_of(model, 6), (S{"Other: Comments"}));
    EXPECT_TRUE(sets_of(model, 7).empty());  // its type took its sets from element 1
    ASSERT_EQ(model.type_property_sets.size(), 1u);
    const auto& type_sets = model.type_property_sets.at(50);
    ASSERT_EQ(type_sets.size(), 1u);  // "Fire Rating" does not convert and blocks "FireRating"
    EXPECT_EQ(type_sets[0].name, "Other");
    // 12 comes from element 1; the 99 read through element 2 is ignored.
    EXPECT_EQ(type_sets[0].properties[0].value.real, 12);
    EXPECT_EQ(counts, (rps::Counts{.elements = 3, .types = 1, .type_elements = 2, .properties = 8, .not_written = 3}));
}

}  // namespace
