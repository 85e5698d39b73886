// Saved metadata of element graphs built in the test: identifiers, promoted
// members, parameter sets, family slots, definitions and bindings, and the
// IFC identifier parameter.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rvt/research/native_definition_pass.hpp"
#include "rvt/research/native_metadata.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

namespace nm = rvt::research::native_metadata;
namespace defs = rvt::research::native_parameter_definitions;
using namespace native_graph_fixture;
using rvt::research::native_parameters::Edge;

// A pointer member value: token 1 (nonnull) at the offset, or a null pointer.
Fv ptr(std::uint64_t offset) { return Fv::pointer_value(1, std::nullopt, offset); }
// Token 0 marks the null case. The projection takes it as "no target", not as an error, so an
// owner holding it needs no edge.
Fv null_ptr() { return Fv::pointer_value(0, std::nullopt, 0); }
// Source and target are positions in the graph's object list, and the offset has to equal the one
// given to ptr() in the source object. For example, edge(0, 16, 1) makes the member ptr(16) of
// object 0 lead to object 1.
Edge edge(std::uint64_t source, std::uint64_t offset, std::uint64_t target) { return Edge{source, offset, target, 1, 0}; }

// Position in the vector is the object's identity: edges name objects by it, and results report it
// as object_index. Object 0 is the owner element in these tests, so reordering a list means
// renumbering its edges.
ObjectGraph graph(std::vector<GraphObject> objects, std::vector<Edge> edges = {}) {
    ObjectGraph g;
    g.objects = std::move(objects);
    g.edges = std::move(edges);
    return g;
}

// Turns a result into text so that refusals and successes are compared the same way. A case that
// should be refused but passes shows up as "<ok>" in the failure message, instead of reading an
// error that is not there.
std::string error_of(const auto& result) { return result ? std::string("<ok>") : result.error().text(); }

// A parameter-value container holding (id, value) pairs.
GraphObject value_set(std::string cls, std::vector<std::pair<std::int64_t, Fv>> pairs) {
    // The pairs stay a vector, not a map, so that a test can save the same parameter id twice and
    // can check that the saved order is kept.
    std::vector<Fv> items;
    for (auto& [pid, v] : pairs) items.push_back(obj({{"m_paramId", id(pid)}, {"m_value", std::move(v)}}));
    return object(std::move(cls), {{"m_paramSet", list(std::move(items))}});
}

// The slots go in as given. The projection finds this object by scanning the graph, so a test can
// add it without a member or an edge that leads to it.
GraphObject family_params(std::vector<Fv> slots) { return object("FamilyParams", {{"m_params", list(std::move(slots))}}); }

// Builds a complete family slot in which each kind of value is filled with a different content. A
// test can then see which member was read: 2.5 for the number, 7 for the integer, "text" for the
// string, 40 for the element id. Entries in extra replace defaults of the same name.
Fv slot(std::int64_t pid, Members extra = {}) {
    Members m{{"m_paramId", id(pid)}, {"m_instance", Fv::boolean(true)}, {"m_reporting", Fv::boolean(false)},
              {"m_value", num(2.5)},  {"m_int", u(7)},                    {"m_str", Fv::str("text")},
              {"m_elemId", id(40)},   {"m_oExpression", Fv::null()}};
    // An extra whose name matches no default has no effect and raises no error, so a new slot
    // member must first be added to the defaults above.
    for (auto& [name, v] : extra)
        for (auto& [have, old] : m)
            if (have == name) old = v;
    // Passing a null as an extra therefore means "leave this member out". The expression member is
    // exempt because its default is null and the slot must still carry it.
    std::erase_if(m, [](const auto& p) { return p.second.is_null() && p.first != "m_oExpression"; });
    return obj(std::move(m));
}

// A saved identifier is either a plain number or an object that wraps one. Whatever the shape, the
// result is a signed 64-bit value.
TEST(NativeMetadata, IdentifierShapes) {
    EXPECT_EQ(nm::identifier(i(-5)).value(), -5);
    // When both members are present the narrower m_id wins, so 7 is returned and 9 is ignored. The
    // next line shows m_id64 used when it stands alone.
    EXPECT_EQ(nm::identifier(obj({{"m_id", u(7)}, {"m_id64", u(9)}})).value(), 7);
    EXPECT_EQ(nm::identifier(obj({{"m_id64", u(9)}})).value(), 9);
    EXPECT_EQ(nm::identifier(id(812)).value(), 812);
    // The first value, 2^63, is one more than the largest signed 64-bit number, so it is refused
    // instead of wrapping to a negative id. Text is refused even when it spells a number, and so
    // is a wrapper without an id or with a text id.
    for (const Fv& bad : {u(std::uint64_t{1} << 63), Fv::null(), Fv::str("7"), obj({}), obj({{"m_id", Fv::str("x")}})})
        EXPECT_EQ(error_of(nm::identifier(bad)), "unsupported saved identifier shape");
}

// Promotion copies chosen members of the owner, or of an object it points to, into raw_fields
// under built-in parameter ids. Absent members are skipped, while members of the wrong shape or
// range refuse the whole projection.
TEST(NativeMetadata, PromotedMembersOfInstancesAndMaterials) {
    auto instance = nm::project(graph({object("FamilyInstance", {{"m_createdPhaseId", id(3)},
                                                                  {"m_demolishedPhaseId", i(-1)},
                                                                  {"m_masterSymbolId", id(812)}})}))
                        .value();
    // Six fields come from three members: one for each phase id, and four for the symbol id, which
    // is published under four parameter ids.
    ASSERT_EQ(instance.raw_fields.size(), 6u);
    EXPECT_EQ(instance.raw_fields[0].name, "m_createdPhaseId");
    EXPECT_EQ(instance.raw_fields[1].value, i(-1));
    // The order matters here, since the loop compares position by position, starting after the two
    // phase fields.
    const std::int64_t symbol_ids[] = {-1002052, -1002051, -1002050, -1002000};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(instance.raw_fields[2 + k].name, "m_masterSymbolId");
        EXPECT_EQ(instance.raw_fields[2 + k].value, u(812));
        EXPECT_EQ(instance.raw_fields[2 + k].parameter_id, symbol_ids[k]);
        EXPECT_EQ(instance.raw_fields[2 + k].provenance, "direct_saved_field");
    }
    // Besides the four raw fields, the identifier is kept once under its member name, already
    // unwrapped to a plain integer.
    EXPECT_EQ(instance.saved_identifiers.at("m_masterSymbolId"), 812);
    // An owner without the members gives an empty result, whereas a graph without objects is
    // refused, because there is no owner to read.
    EXPECT_TRUE(nm::project(graph({object("FamilyInstance", {})})).value().raw_fields.empty());
    EXPECT_EQ(error_of(nm::project(graph({}))), "empty native graph");

    // Transparency is a fraction from 0 to 1 and is published as a whole percent. 0.125 gives
    // 12.5, which rounds up to 13, so the case also tells half-up rounding from rounding half to
    // even, which would give 12. An integer 1 is accepted like 1.0. NaN has to be caught by the
    // range check, since it compares false with both limits.
    const struct {
        Fv transparency;
        std::string outcome;  // the percent, or the refusal
    } fractions[] = {
        {num(0.125), "13"},
        {num(1.0), "100"},
        {u(1), "100"},
        {num(1.5), "material normalized surface property outside range"},
        {num(-0.5), "material normalized surface property outside range"},
        {num(std::numeric_limits<double>::quiet_NaN()), "material normalized surface property outside range"},
        {Fv::str("clear"), "material normalized surface property is not numeric"},
    };
    for (const auto& c : fractions) {
        auto m = nm::project(graph({object("MaterialElem", {{"m_pMaterial", ptr(16)}}),
                                    object("Material", {{"m_name", Fv::str("Oak")}, {"m_transparency", c.transparency}})},
                                   {edge(0, 16, 1)}));
        // A refusal is compared with the outcome text. If a case meant to be refused succeeds
        // instead, the number conversion further down throws on that text, so the test still
        // fails.
        if (!m) {
            EXPECT_EQ(m.error().text(), c.outcome);
            continue;
        }
        ASSERT_EQ(m->raw_fields.size(), 2u);
        EXPECT_EQ(m->raw_fields[0].name, "m_pMaterial.m_name");
        EXPECT_EQ(m->raw_fields[1].name, "m_pMaterial.m_transparency");
        EXPECT_EQ(m->raw_fields[1].provenance, "normalized_fraction_to_nearest_integer_percent");
        EXPECT_EQ(m->raw_fields[1].value, u(std::stoull(c.outcome)));
        // The field is credited to object 1, the material that holds the value, not to the element
        // at index 0 that points to it.
        EXPECT_EQ(m->raw_fields[1].object_index, 1u);
    }
    // A null material pointer is an ordinary state and gives no fields. The next check has a
    // nonnull token but no offset, so there is nothing to match an edge against, and that is
    // refused.
    EXPECT_TRUE(nm::project(graph({object("MaterialElem", {{"m_pMaterial", null_ptr()}})})).value().raw_fields.empty());
    EXPECT_EQ(error_of(nm::project(graph({object("MaterialElem", {{"m_pMaterial", obj({{"pointer_token", u(1)}})}})}))),
              "material pointer offset absent");

    auto pipe = nm::project(graph({object("RbsPipeCurve", {{"m_idType", obj({{"m_id", u(4)}})}, {"m_pDesignPropManager", ptr(8)}}),
                                   object("PipeDomainDesignPropertyManager", {{"m_kFlowState", num(1.0)}})},
                                  {edge(0, 8, 1)}));
    // The flow state is saved as a floating number where another storage is expected. One bad
    // member refuses everything, even though m_idType in the same graph is readable, as the next
    // case shows.
    EXPECT_EQ(error_of(pipe), "native field storage shape mismatch");
    auto pipe_type = nm::project(graph({object("RbsPipeCurve", {{"m_idType", obj({{"m_id", u(4)}})}})})).value();
    ASSERT_EQ(pipe_type.raw_fields.size(), 1u);
    // The published value is the number inside the m_id wrapper, not the wrapper object.
    EXPECT_EQ(pipe_type.raw_fields[0].value, u(4));
}

// Typed parameter sets are reached through pointer members of the owner. Family slots are
// collected from the objects of the graph themselves.
TEST(NativeMetadata, ParameterSetsAndFamilySlots) {
    auto wall = nm::project(graph({object("SWall", {{"m_pParamValueSetDouble", ptr(8)}, {"m_pParamValueSetElementId", ptr(16)}}),
                                   value_set("ParamValueSetDouble", {{5, num(3.0)}, {-1001, num(1.5)}}),
                                   value_set("ParamValueSetElementId", {})},
                                  {edge(0, 8, 1), edge(0, 16, 2)}))
                    .value();
    // The second set has no pairs but is still listed, so a reader can tell an empty set from an
    // absent one.
    ASSERT_EQ(wall.parameter_sets.size(), 2u);
    EXPECT_EQ(wall.parameter_sets[0].name, "m_pParamValueSetDouble");
    EXPECT_EQ(wall.parameter_sets[0].object_index, 1u);
    ASSERT_EQ(wall.parameter_sets[0].parameters.size(), 2u);
    // Pairs keep their saved order: 5 comes before -1001, so the list is not sorted by id.
    EXPECT_EQ(wall.parameter_sets[0].parameters[1].parameter_id, -1001);
    EXPECT_EQ(wall.parameter_sets[0].parameters[1].storage, "Double");
    EXPECT_TRUE(wall.parameter_sets[1].parameters.empty());

    // Here one set hangs directly on the owner and another sits behind an intermediate ParamSet,
    // whose own edge starts at object 1 and not at 0.
    auto asset = nm::project(graph({object("PropertySetElement", {{"m_oParamSet", ptr(8)}, {"m_pParamValueSetInt", ptr(24)}}),
                                    object("ParamSet", {{"m_pAStringParams", ptr(4)}}),
                                    value_set("ParamValueSetAString", {{9, Fv::str("x")}}),
                                    value_set("ParamValueSetInt", {{3, u(1)}})},
                                   {edge(0, 8, 1), edge(1, 4, 2), edge(0, 24, 3)}))
                     .value();
    ASSERT_EQ(asset.parameter_sets.size(), 2u);
    // Sets held directly by the owner come first, although m_oParamSet is the earlier member and
    // its objects come earlier in the graph. A set reached through it is named by its whole path.
    EXPECT_EQ(asset.parameter_sets[0].name, "m_pParamValueSetInt");
    EXPECT_EQ(asset.parameter_sets[1].name, "m_oParamSet.m_pAStringParams");

    // The cases cover a container whose class does not fit the member that points to it, a pair
    // without a value, a container without its pair list, and slots that lack a member or hold one
    // of the wrong type. In the last case the element id is dropped by slot(), so the identifier
    // reader reports it.
    const struct {
        std::vector<GraphObject> objects;
        std::string message;
    } refusals[] = {
        {{object("SWall", {{"m_pParamValueSetDouble", ptr(8)}}), value_set("ParamValueSetInt", {})},
         "owner parameter set class mismatch"},
        {{object("SWall", {{"m_pParamValueSetDouble", ptr(8)}}),
          object("ParamValueSetDouble", {{"m_paramSet", list({obj({{"m_paramId", id(1)}})})}})},
         "parameter value absent"},
        {{object("SWall", {{"m_pParamValueSetDouble", ptr(8)}}), object("ParamValueSetDouble", {})}, "parameter pairs absent"},
        {{object("SWall", {}), family_params({slot(7, {{"m_str", Fv::null()}})})}, "family slot m_str absent"},
        {{object("SWall", {}), family_params({slot(7, {{"m_instance", u(1)}})})}, "instance flag absent"},
        {{object("SWall", {}), family_params({slot(7, {{"m_elemId", Fv::null()}})})}, "unsupported saved identifier shape"},
    };
    // One edge serves all cases. In the slot cases the owner has no pointer member at offset 8,
    // and the slots are still read and checked.
    for (const auto& c : refusals) EXPECT_EQ(error_of(nm::project(graph(c.objects, {edge(0, 8, 1)}))), c.message);

    // There is no edge at all here, which shows that slots do not depend on one.
    auto slots = nm::project(graph({object("Family", {}), family_params({slot(7)})})).value();
    ASSERT_EQ(slots.family_slots.size(), 1u);
    // The owner_object of a slot is the index of the FamilyParams object holding it, not that of
    // the family element.
    EXPECT_EQ(slots.family_slots[0].owner_object, 1u);
    // This 7 comes from the integer member. The slot's parameter id happens to be 7 as well, so
    // changing the argument of slot() would not change this value.
    EXPECT_EQ(slots.family_slots[0].integer_value, u(7));
    EXPECT_EQ(slots.family_slots[0].elem_id, 40);
}

// A type's name can be saved twice, in its symbol information and as parameter -1002001 in a typed
// set. The projection publishes the first only when the second is absent, and requires the two to
// agree when both exist.
TEST(NativeMetadata, TypeNameAgainstSymbolInformation) {
    // Builds a symbol (0), its information named "Type A" (1) and one parameter set (2). The class
    // and the member name must be changed together, or the set would be refused for a class
    // mismatch before the names are compared.
    auto symbol = [](std::vector<std::pair<std::int64_t, Fv>> names, std::string cls = "ParamValueSetAString",
                     std::string member = "m_pParamValueSetAString") {
        std::vector<GraphObject> objects{object("FamilySymbol", {{"m_symbolInfo", ptr(4)}, {member, ptr(8)}}),
                                         object("SymbolInfo", {{"m_name", Fv::str("Type A")}}),
                                         value_set(std::move(cls), std::move(names))};
        return nm::project(graph(std::move(objects), {edge(0, 4, 1), edge(0, 8, 2)}));
    };
    auto unnamed = symbol({}).value();
    ASSERT_EQ(unnamed.raw_fields.size(), 1u);
    EXPECT_EQ(unnamed.raw_fields[0].name, "m_symbolInfo.m_name");
    // A matching typed name leaves raw_fields empty, because the name is already given by the
    // parameter set and would otherwise appear twice.
    EXPECT_TRUE(symbol({{-1002001, Fv::str("Type A")}}).value().raw_fields.empty());
    // All three count as disagreement: the entry saved twice, even with the right text both times,
    // a different text, and an entry in an integer set, which cannot equal a string.
    for (auto bad : {symbol({{-1002001, Fv::str("Type A")}, {-1002001, Fv::str("Type A")}}),
                     symbol({{-1002001, Fv::str("Type B")}}),
                     symbol({{-1002001, u(1)}}, "ParamValueSetInt", "m_pParamValueSetInt")})
        EXPECT_EQ(error_of(bad), "typed name and symbol information disagree");
}

// Extras are appended after the caption, not merged, so unlike slot() this helper cannot replace
// the caption: passing another would leave two members of that name.
Fv definition_value(Members extra = {}) {
    Members m{{"m_caption", Fv::str("Width")}};
    for (auto& e : extra) m.push_back(e);
    return obj(std::move(m));
}
// Wraps a type identifier the way both specifications and units are saved, as an object with the
// text in m_typeId.
Fv typed(std::string text) { return obj({{"m_typeId", Fv::str(std::move(text))}}); }

// make_definition combines the owner element's class and members with the definition object's
// class and members. The owner class decides the owner kind, while the definition class decides
// the storage and limits which specification is acceptable.
TEST(NativeParameterDefinitions, DefinitionsFromTheirClasses) {
    const Fv owner = obj({{"m_id", u(5)}, {"m_bindingIds", list({id(30)})}});
    auto yes_no = defs::make_definition("ParamElem", owner, "ParamDefYesNo", definition_value(), 1, 5, "Open").value();
    EXPECT_EQ(yes_no.storage, "Integer");
    // No specification was saved in this definition, so it follows from the class alone, and
    // spec_source records that.
    EXPECT_EQ(yes_no.spec_type_id, "autodesk.spec:spec.bool-1.0.0");
    EXPECT_EQ(yes_no.spec_source, "validated_concrete_definition_class");
    EXPECT_EQ(yes_no.unit_status, "not_applicable");
    // The binding ids must survive in owner_fields, because the registry later uses them to
    // confirm that a binding and its definition name each other.
    EXPECT_EQ(yes_no.owner_fields.count("m_bindingIds"), 1u);
    EXPECT_EQ(yes_no.owner_kind, 2);

    auto length = defs::make_definition("ParamElemFamily", owner, "ParamDefValue",
                                        definition_value({{"m_specTypeId", typed("autodesk.spec.aec:length-2.0.0")}}), 1, 5,
                                        "Width")
                      .value();
    EXPECT_EQ(length.spec_source, "serialized_spec_type_id");
    // A length needs a display unit, which the definition does not carry. It stays unresolved
    // until the project's units are supplied, unlike the yes/no definition above, to which no unit
    // applies.
    EXPECT_EQ(length.unit_status, "unresolved");
    EXPECT_EQ(length.owner_kind, 0);
    // The map is keyed by the full specification text, version included, and holds the saved
    // format object from which the unit is taken.
    std::map<std::string, Fv, std::less<>> units{
        {"autodesk.spec.aec:length-2.0.0", obj({{"m_unitTypeId", typed("autodesk.unit.unit:meters-1.0.1")}})}};
    // The definition is changed in place, so the same object is checked before and after.
    defs::enrich_unit(length, units);
    EXPECT_EQ(length.unit_status, "resolved_native_project_units");
    EXPECT_EQ(length.unit_type_id, "autodesk.unit.unit:meters-1.0.1");

    std::vector<Fv> guid;
    // Byte values equal to their positions make the reordering in the GUID text visible.
    for (std::uint64_t b = 0; b < 16; ++b) guid.push_back(u(b));
    // The GUID stands inside the external key, as the files hold it.
    auto with_guid = [](std::vector<Fv> bytes) {
        return obj({{"m_externalParamKey", obj({{"m_guidValue", obj({{"m_guid", obj({{"guid_bytes", list(bytes)}})}})}})}});
    };
    // The first three groups are little-endian numbers: bytes 00 01 02 03 print as 03020100, 04 05
    // as 0504 and 06 07 as 0706. The remaining eight bytes print in saved order.
    EXPECT_EQ(defs::make_definition("ParamElemExternal", with_guid(guid), "ParamDefString", definition_value(), 1, 5, "Note")
                  ->guid,
              "03020100-0504-0706-0809-0a0b0c0d0e0f");

    // Fifteen bytes are one short of a GUID, and 256 in the other list is one more than a byte can
    // hold. Both must be refused instead of padded or cut.
    std::vector<Fv> short_guid(guid.begin(), guid.begin() + 15);
    std::vector<Fv> big_guid = guid;
    big_guid[3] = u(256);
    const struct {
        Fv owner;
        std::string cls;
        Fv definition;
        std::string message;
    } refusals[] = {
        {owner, "ParamDefString", definition_value({{"m_specTypeId", typed("autodesk.spec:spec.int64-2.0.0")}}),
         "definition class and serialized specification disagree"},
        {owner, "ParamDefInt", definition_value({{"m_typeId", u(3)}}), "invalid definition m_typeId"},
        {obj({{"m_externalParamKey", u(1)}}), "ParamDefInt", definition_value(), "shared GUID bytes absent"},
        // A GUID beside the key, not inside it, is no GUID of the key.
        {obj({{"m_externalParamKey", obj({})}, {"m_guidValue", obj({{"m_guid", obj({{"guid_bytes", list(guid)}})}})}}),
         "ParamDefInt", definition_value(), "shared GUID bytes absent"},
        {with_guid(short_guid), "ParamDefInt", definition_value(), "shared GUID length invalid"},
        {with_guid(big_guid), "ParamDefInt", definition_value(), "number too large to fit in target type"},
    };
    // The owner class here is ParamElem, not ParamElemExternal, yet the GUID is still checked: the
    // presence of the external key is enough to require a valid one.
    for (const auto& c : refusals)
        EXPECT_EQ(error_of(defs::make_definition("ParamElem", c.owner, c.cls, c.definition, 1, 5, "X")), c.message);
    // A class that takes no part in resolving bindings gives no field list, while Family names the
    // members that supply its id and category.
    EXPECT_FALSE(defs::binding_context_fields("FamilyInstance"));
    EXPECT_EQ(defs::binding_context_fields("Family"), (std::vector<std::string>{"m_id", "m_categoryId"}));
}

// A registry with one family (category -2001000), its type 60, and a shared
// parameter 5 bound to family instances of that category by binding 30.
defs::Registry registry() {
    defs::Registry r;
    // Two steps lead from an instance to its category: type 60 belongs to family 50, and family 50
    // has the category. Removing either entry would break the lookups in the tests below.
    r.family_categories[50] = -2001000;
    r.symbol_families[60] = 50;
    // The owner lists binding 30, which is the backlink that bindings_matching demands. Without it
    // the binding entered further down would be refused.
    auto d = defs::make_definition("ParamElemExternal", obj({{"m_bindingIds", list({id(30)})}}), "ParamDefValue",
                                   definition_value(), 1, 5, "Width")
                 .value();
    r.definitions[5] = d;
    auto global = defs::make_definition("ParamElemGlobal", obj({}), "ParamDefInt", definition_value(), 1, 9, "G").value();
    r.definitions[9] = global;
    // Parameter 7 is the one definition here with a read-only flag of its own. Its integer class
    // also decides which member of a family slot is read.
    auto slot_def = defs::make_definition("ParamElemFamily", obj({}), "ParamDefInt",
                                          definition_value({{"m_readOnly", Fv::boolean(true)}}), 1, 7, "Count")
                        .value();
    r.definitions[7] = slot_def;
    // The entry holds the binding id, the parameter id, the category and the kind of element
    // bound. The map key repeats the binding id.
    r.bindings[30] = {30, 5, -2001000, 1};
    r.extra_value = Fv::boolean(true);
    return r;
}

// A binding counts when its definition is known and lists it in return. The category and the
// element kind then select it.
TEST(NativeParameterDefinitions, BindingsNeedTheirBacklink) {
    auto r = registry();
    EXPECT_EQ(r.bindings_matching(-2001000, 1).value(), std::vector<std::int64_t>{30});
    // A kind that nothing is bound to gives an empty list, not an error.
    EXPECT_TRUE(r.bindings_matching(-2001000, 2).value().empty());
    // Binding 31 names definition 5, but that definition lists only 30. The whole query is
    // refused, even though binding 30 is still good.
    r.bindings[31] = {31, 5, -2001000, 1};
    EXPECT_EQ(error_of(r.bindings_matching(-2001000, 1)), "parameter binding lacks definition backlink");
    r.bindings[31].parameter_id = 404;  // no definition: left out
    EXPECT_EQ(r.bindings_matching(-2001000, 1).value(), std::vector<std::int64_t>{30});
}

// Checks what the registry adds to a plain projection: the category taken from the family, the
// definitions in use, the custom parameters declared for the owner, and the global parameters that
// drive them.
TEST(NativeMetadata, CompletedFromDefinitions) {
    const auto reg = registry();
    // An instance of type 60 carrying parameter 5 and, through its cell list,
    // driven by the global parameter 9.
    auto instance = graph({object("FamilyInstance", {{"m_masterSymbolId", id(60)},
                                                     {"m_pParamValueSetDouble", ptr(8)},
                                                     {"m_cellList", ptr(16)}}),
                           value_set("ParamValueSetDouble", {{5, num(2.0)}, {-1001, num(1.0)}}),
                           object("CellList", {{"m_cells", list({ptr(4), null_ptr(), ptr(12)})}}),
                           object("ProjectParametrizedElemParamsCell",
                                  {{"m_paramDrivenData", list({obj({{"m_elemPropId", id(5)},
                                                                    {"m_famParamId", id(9)},
                                                                    {"m_bIsSymbol", Fv::boolean(false)},
                                                                    {"m_geomTag", i(-1)}})})}}),
                           object("CellList", {})},
                          {edge(0, 8, 1), edge(0, 16, 2), edge(2, 4, 3), edge(2, 12, 4)});
    // The list in object 2 has three cells: object 3 at offset 4, a null, and object 4 at offset
    // 12. The null and the cell of another class are passed over without a refusal, so one driver
    // remains.
    auto m = nm::project_with_definitions(instance, reg).value();
    ASSERT_EQ(m.parameter_drivers.size(), 1u);
    EXPECT_EQ(m.parameter_drivers[0].cell_object, 3u);
    // The category is published twice, under two parameter ids, so both are collected in order.
    std::vector<std::int64_t> categories;
    for (const auto& f : m.raw_fields)
        if (f.name == "m_categoryId") {
            EXPECT_EQ(f.value, i(-2001000));
            // The value was read from family 50, reached through type 60, and the field names that
            // element as its source instead of the instance.
            EXPECT_EQ(f.source_element, 50);
            categories.push_back(f.parameter_id);
        }
    EXPECT_EQ(categories, (std::vector<std::int64_t>{-1140362, -1140363}));
    // Only definition 5 is attached. The built-in id -1001 has no definition in the registry, and
    // the driving parameter 9 is named as a driver without being listed here.
    ASSERT_EQ(m.definitions.size(), 1u);
    EXPECT_EQ(m.definitions[0].id, 5);
    ASSERT_EQ(m.declared_custom_parameters.size(), 1u);
    const auto& declared = m.declared_custom_parameters[0];
    EXPECT_EQ(declared.provenance, "validated_present_owner_typed_parameter");
    // The parameter is present on the owner and also bound to its category, so one declaration
    // carries both facts instead of two entries.
    EXPECT_EQ(declared.binding_id, 30);
    EXPECT_EQ(declared.global_driver, 9);
    // Definition 5 has no read-only flag, so this does not come from a saved flag. The association
    // checked below names the link to the global parameter.
    EXPECT_EQ(declared.read_only, true);
    EXPECT_EQ(declared.association, "verified_owner_global_parameter_association");

    // The same instance without the value: the binding alone declares it.
    auto bare = nm::project_with_definitions(graph({object("FamilyInstance", {{"m_masterSymbolId", id(60)}})}), reg).value();
    ASSERT_EQ(bare.declared_custom_parameters.size(), 1u);
    EXPECT_FALSE(bare.declared_custom_parameters[0].owner_value_present);
    EXPECT_EQ(bare.declared_custom_parameters[0].provenance, "matched_category_binding_absent_owner_value");
    // The definition is attached even when the owner holds no value, so the declaration can still
    // be interpreted.
    EXPECT_EQ(bare.definitions.size(), 1u);

    // A type whose family slot 7 reads as an integer, flagged read-only.
    auto symbol = nm::project_with_definitions(
                      graph({object("FamilySymbol", {{"m_familyId", id(50)}, {"m_pParams", ptr(8)}}), family_params({slot(7)})},
                            {edge(0, 8, 1)}),
                      reg)
                      .value();
    ASSERT_EQ(symbol.resolved_family_parameters.size(), 1u);
    // The slot also holds 2.5, a text and an element id. The integer class of definition 7 selects
    // m_int, which gives 7.
    EXPECT_EQ(symbol.resolved_family_parameters[0].value, u(7));
    ASSERT_EQ(symbol.declared_custom_parameters.size(), 1u);
    // Here the flag saved in the definition makes it read-only, as no global parameter drives this
    // type.
    EXPECT_EQ(symbol.declared_custom_parameters[0].read_only, true);
    EXPECT_EQ(symbol.declared_custom_parameters[0].association, "saved_definition_flag_and_owner_global_associations");

    // Works on a copy, since the other cases need the registry with a single binding.
    auto two_bindings = reg;
    // The backlink to 31 is needed too. Without it the lookup would stop at the missing backlink
    // and never reach the ambiguity.
    two_bindings.definitions[5].owner_fields["m_bindingIds"] = list({id(30), id(31)});
    two_bindings.bindings[31] = {31, 5, -2001000, 1};
    // The first case shows a stricter rule than plain projection: an instance without a type id is
    // refused here, because its category cannot be found. The last one saves parameter 7 both in a
    // typed set and in a family slot, which leaves no single source for its value.
    const struct {
        ObjectGraph g;
        // A pointer avoids copying a registry into each case. Both registries are locals declared
        // earlier, so they outlive the table.
        const defs::Registry* r;
        std::string message;
    } refusals[] = {
        {graph({object("FamilyInstance", {})}), &reg, "unsupported saved identifier shape"},
        {graph({object("FamilyInstance", {{"m_masterSymbolId", id(60)}})}), &two_bindings,
         "ambiguous matching custom parameter bindings"},
        {graph({object("SWall", {{"m_cellList", ptr(4)}}), object("CellList", {{"m_cells", obj({})}})}, {edge(0, 4, 1)}), &reg,
         "owner cell array absent"},
        {graph({object("FamilySymbol", {{"m_familyId", id(50)}, {"m_pParams", ptr(8)}, {"m_pParamValueSetInt", ptr(4)}}),
                family_params({slot(7)}), value_set("ParamValueSetInt", {{7, u(1)}})},
               {edge(0, 8, 1), edge(0, 4, 2)}),
         &reg, "custom parameter present in both owner typed set and family slots"},
    };
    for (const auto& c : refusals) EXPECT_EQ(error_of(nm::project_with_definitions(c.g, *c.r)), c.message);
}

// A stored identifier takes precedence over the derived one. The result is doubly wrapped: the
// outer layer reports a refusal, the inner one says whether the element has such a parameter at
// all.
TEST(NativeMetadata, StoredIfcIdentifierParameter) {
    // Numbers the sets from 1 in the order given, as if object 0 were the owner, so that
    // set_object can be checked.
    auto sets = [](std::vector<std::pair<std::string, std::vector<nm::Parameter>>> in) {
        std::vector<nm::SavedParameterSet> out;
        std::uint64_t index = 1;
        for (auto& [name, params] : in) out.push_back({name, params, index++});
        return out;
    };
    // The id differs by class: this one is used with a type, while the SWall cases below use
    // -1019000.
    const nm::Parameter stored{"String", Fv::str("2XQ$n5SLP5MBLyL442paFx"), -1019001};
    auto chosen = nm::effective_ifc_parameter("FamilySymbol", sets({{"m_pParamValueSetAString", {stored}}}), "derived", true)
                      .value()
                      .value();
    EXPECT_EQ(chosen.value, "2XQ$n5SLP5MBLyL442paFx");
    EXPECT_EQ(chosen.source, "stored_parameter_override");
    EXPECT_EQ(chosen.set_name, "m_pParamValueSetAString");
    EXPECT_EQ(chosen.set_object, 1u);
    // With nothing stored, the derived text is used, and the source and the note mark it as a
    // default, so that it cannot be mistaken for a saved value.
    auto derived = nm::effective_ifc_parameter("FamilySymbol", {}, "derived", true).value().value();
    EXPECT_EQ(derived.value, "derived");
    EXPECT_EQ(derived.source, "derived_default_parameter_value");
    EXPECT_EQ(derived.note, "exporter_use_of_parameter_override_not_inferred");
    // No refusal occurs in either case, as the outer value() succeeds and the inner optional is
    // empty. The second case has a stored value, yet the false flag still suppresses the result.
    EXPECT_FALSE(nm::effective_ifc_parameter("Wall", {}, "derived", true).value());
    EXPECT_FALSE(nm::effective_ifc_parameter("FamilySymbol", sets({{"s", {stored}}}), "derived", false).value());
    // Two sets holding the very same text are still ambiguous. An identifier in a number set or
    // with a null string is refused, with no fallback to the derived text.
    const struct {
        std::string cls;
        std::vector<nm::SavedParameterSet> sets;
        std::string message;
    } refusals[] = {
        {"FamilySymbol", sets({{"a", {stored}}, {"b", {stored}}}), "ambiguous stored IFC identifier parameters"},
        {"SWall", sets({{"d", {{"Double", num(1.0), -1019000}}}}), "IFC identifier parameter storage is not String"},
        {"SWall", sets({{"s", {{"String", Fv::null(), -1019000}}}}), "IFC identifier string absent"},
    };
    for (const auto& c : refusals) EXPECT_EQ(error_of(nm::effective_ifc_parameter(c.cls, c.sets, "derived", true)), c.message);
}

namespace nd = rvt::research::native_document;

// Gives a record in the state left by a successful decoding: a graph is present and no refusal
// text is set.
nd::Record walked(std::uint64_t element_id, std::vector<GraphObject> objects, std::vector<Edge> edges = {}) {
    nd::Record r;
    r.element_id = element_id;
    r.graph = graph(std::move(objects), std::move(edges));
    return r;
}

// A definition owner 5 whose definition object (pointed to at offset 16)
// names it back, with the members given.
nd::Record owner_record(Members definition, std::int64_t back = 5, std::vector<Edge> edges = {edge(0, 16, 1)}) {
    // The back reference comes first and must equal the owner's id, which is fixed at 5 below.
    // Passing 6 therefore produces the owner mismatch case.
    Members d{{"m_paramElemId", id(back)}};
    for (auto& m : definition) d.push_back(m);
    return walked(5, {object("ParamElem", {{"m_id", id(5)}, {"m_pParamDef", ptr(16)}}), object("ParamDefValue", std::move(d))},
                  std::move(edges));
}

// Each entry pairs a specification with its format. The list is taken as given, so a test can
// repeat or damage entries.
nd::Record units_record(std::vector<Fv> entries) {
    return walked(8, {object("UnitsElem", {{"m_id", id(8)}, {"m_units", obj({{"m_formatOptionsMap", list(std::move(entries))}})}})});
}

// The saved map entry keeps its key in "first" and its value in "second". The unit sits one level
// deeper, inside the format.
Fv format_entry(std::string spec, std::string unit) {
    return obj({{"first", typed(std::move(spec))}, {"second", obj({{"m_unitTypeId", typed(std::move(unit))}})}});
}

// Records arrive one at a time and in no fixed order, and all feed one registry. The same pass is
// used throughout this first part, so each step depends on those before it.
TEST(NativeDefinitionPass, RecordsFillTheRegistry) {
    nd::DefinitionPass pass;
    auto add = [&](const nd::Record& r) { return error_of(nd::add_definition_record(r, pass)); };
    const auto family = [](std::int64_t category) {
        return walked(50, {object("Family", {{"m_id", id(50)}, {"m_categoryId", id(category)}})});
    };
    const auto binding = [](std::int64_t category) {
        return walked(30, {object("ParamBinding", {{"m_id", id(30)},
                                                   {"m_paramId", id(5)},
                                                   {"m_categoryId", id(category)},
                                                   {"m_elemOrSymbol", id(1)}})});
    };
    EXPECT_EQ(add(family(-2001000)), "<ok>");
    // Repeating an identical record is harmless. Only a different value for the same id is a
    // conflict, as the next line shows.
    EXPECT_EQ(add(family(-2001000)), "<ok>");
    EXPECT_EQ(add(family(-2000011)), "conflicting family categories");
    // The refused record leaves the first category in place and does not overwrite it.
    EXPECT_EQ(pass.registry.family_categories, (std::map<std::int64_t, std::int64_t>{{50, -2001000}}));
    EXPECT_EQ(add(binding(-2001000)), "<ok>");
    EXPECT_EQ(add(binding(-2001000)), "<ok>");
    EXPECT_EQ(add(binding(-2000011)), "conflicting parameter bindings");
    EXPECT_EQ(pass.registry.bindings.at(30).category_id, -2001000);
    EXPECT_EQ(add(walked(60, {object("FamilySymbol", {{"m_id", id(60)}, {"m_familyId", id(50)}})})), "<ok>");
    EXPECT_EQ(pass.registry.symbol_families.at(60), 50);

    // A length definition first, then the project's units, which resolve it.
    const Fv length = typed("autodesk.spec.aec:length-2.0.0");
    // The definition arrives before any units, so it is stored unresolved and must be revisited
    // later.
    EXPECT_EQ(add(owner_record({{"m_caption", Fv::str("Width")}, {"m_specTypeId", length}})), "<ok>");
    EXPECT_EQ(pass.registry.definitions.at(5).unit_status, "unresolved");
    // Adding the units also updates definitions already in the registry, which makes the outcome
    // independent of the order of these two records.
    EXPECT_EQ(add(units_record({format_entry("autodesk.spec.aec:length-2.0.0", "autodesk.unit.unit:meters-1.0.1")})), "<ok>");
    EXPECT_EQ(pass.registry.definitions.at(5).unit_status, "resolved_native_project_units");
    EXPECT_EQ(pass.registry.definitions.at(5).unit_type_id, "autodesk.unit.unit:meters-1.0.1");
    // The same specification now asks for feet instead of meters. Since one project can have just
    // one display unit for it, the second record is refused.
    EXPECT_EQ(add(units_record({format_entry("autodesk.spec.aec:length-2.0.0", "autodesk.unit.unit:feet-1.0.1")})),
              "conflicting native unit registries");
    EXPECT_EQ(pass.units.size(), 2u);  // the refused record's units are still listed
    // Id 5 is already defined with the caption "Width", so a different caption is a conflict and
    // not an update.
    EXPECT_EQ(add(owner_record({{"m_caption", Fv::str("Depth")}, {"m_specTypeId", length}})),
              "conflicting native parameter definitions");

    // This record has no graph, only the reason for its refusal. That reason is passed on word for
    // word, while the record after it in the table, with neither, gets a message of its own.
    nd::Record undecoded;
    undecoded.refusal = "graph value budget";
    // The edge cases are strict: two identical edges from one pointer are refused although they
    // agree on the target, and a target of 7 is outside a graph of two objects. A specification
    // listed twice within one record is refused even when both entries name the same unit.
    const struct {
        const char* what;
        nd::Record record;
        std::string message;
    } refusals[] = {
        {"graph refused", undecoded, "graph value budget"},
        {"no graph", nd::Record{}, "unsupported definition graph"},
        {"no object", walked(5, {}), "empty native graph"},
        {"null definition",
         walked(5, {object("ParamElem", {{"m_id", id(5)}, {"m_pParamDef", Fv::pointer_value(0, std::nullopt, 16)}})}),
         "definition owner has no nonnull definition"},
        {"two edges", owner_record({{"m_caption", Fv::str("W")}}, 5, {edge(0, 16, 1), edge(0, 16, 1)}),
         "definition pointer must have exactly one edge"},
        {"edge outside", owner_record({{"m_caption", Fv::str("W")}}, 5, {edge(0, 16, 7)}), "definition edge outside graph"},
        {"other owner", owner_record({{"m_caption", Fv::str("W")}}, 6), "definition owner ID mismatch"},
        {"no caption", owner_record({}), "definition caption absent"},
        {"no format map", walked(8, {object("UnitsElem", {{"m_units", obj({})}})}), "native unit format map absent"},
        {"entry without spec", units_record({obj({{"second", obj({})}})}), "native unit specification absent"},
        {"entry without format", units_record({obj({{"first", length}})}), "native unit format absent"},
        {"format without unit", units_record({obj({{"first", length}, {"second", obj({})}})}), "native display unit type absent"},
        {"spec twice", units_record({format_entry("S", "U"), format_entry("S", "U")}), "duplicate native unit specification"},
    };
    for (const auto& c : refusals) {
        // A new pass for each case keeps leftovers of an earlier one from turning the expected
        // message into a conflict.
        nd::DefinitionPass fresh;
        EXPECT_EQ(error_of(nd::add_definition_record(c.record, fresh)), c.message) << c.what;
    }
}

}  // namespace
