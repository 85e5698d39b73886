// The associative network's DXF reader over small pair lists: collecting
// an object, the record and its cursor, actions and values, dependencies,
// parameters, bodies and arrays, hostile counts, and whole drawings in the
// text and binary forms.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dxf/reader/associative_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"

namespace plotwerk::io::dxf::reader::associative {
namespace {

using fixtures::Pairs;
using K = model::AssociativeKind;

// The enumerator's number serves as the variant index, so the order of AssociativeKind has to
// match the order of the alternatives in AssociativeData. std::get throws std::bad_variant_access
// when another alternative is held. The result refers into d, so d must outlive it.
template <K Kind>
const auto& as(const model::AssociativeData& d) {
    return std::get<static_cast<std::size_t>(Kind)>(d);
}

// The pairs start behind the object's leading 0 pair, which is why its name is passed separately.
// The name picks the payload kind; the tests hand in DXF names, class names and odd letter case
// alike.
model::AssociativeObject read_object(const std::string& name, const Pairs& pairs,
                                     DxfVersion version = DxfVersion::AC1027) {
    return fixtures::read_record(pairs, [&](DxfStreamReader& s) {
        return read_associative_object_dxf(s, name, version);
    });
}

// The plain auto return type copies the payload out of the local object; a reference would dangle.
// EXPECT_EQ does not stop on a wrong kind, so it first logs the name, and then std::get throws and
// fails the test.
template <K Kind>
auto read_as(const std::string& name, const Pairs& pairs, DxfVersion version = DxfVersion::AC1027) {
    const model::AssociativeObject o = read_object(name, pairs, version);
    EXPECT_EQ(o.data.index(), static_cast<std::size_t>(Kind)) << name;
    return as<Kind>(o.data);
}

// A record built straight from pairs under one marker each.
AssocDxfRecord record_of(const std::vector<std::tuple<std::string, int, std::string>>& pairs) {
    AssocDxfRecord r;
    // Pairs go in by list order, and that order has meaning: lookups by index count the values
    // that share a marker and code, and a cursor walks the marker's pairs from front to back.
    for (const auto& [marker, code, value] : pairs) r.add(marker, code, value);
    return r;
}

// The order of the parts matters. A 100 pair sets the marker for the pairs behind it, so a part
// without its own 100 continues under the marker of the part before it.
Pairs concat(std::initializer_list<Pairs> parts) { return fixtures::concat(parts); }

// ---- the record, the cursor and the collection ----

TEST(AssocDxfRecord, ValuesByIndexAndCursorOrder) {
    const AssocDxfRecord r = record_of({{"M", 90, "3"}, {"M", 90, " 7 "}, {"M", 90, "x"}, {"M", 1, "  a "},
                                        {"M", 40, " 2.5 "}, {"M", 10, "1"}, {"M", 30, "3"}, {"M", 330, " +1f "},
                                        {"M", 330, "-1"}, {"M", 90, "+12"}, {"M", 90, "2147483648"}});
    // The index counts the 90s alone: "3", " 7 ", "x", "+12" and "2147483648" are 0 to 4, whatever
    // lies between them. "x" and 2147483648, one above the int32 maximum, keep their places but
    // read as 0. Index 5 is past the end and gives 0 as well.
    EXPECT_EQ(r.i32("M", 90, 0), 3);
    EXPECT_EQ(r.i32("M", 90, 1), 7);
    EXPECT_EQ(r.i32("M", 90, 2), 0);
    EXPECT_EQ(r.i32("M", 90, 3), 12);
    EXPECT_EQ(r.i32("M", 90, 4), 0);
    EXPECT_EQ(r.i32("M", 90, 5), 0);
    EXPECT_EQ(r.i32("M", 90, 0), 3) << "nothing is consumed";
    // Code 1 text keeps its outer blanks, whereas the number under code 40 comes back trimmed.
    EXPECT_EQ(r.values("M", 1), std::vector<std::string_view>{"  a "});
    EXPECT_EQ(r.values("M", 40), std::vector<std::string_view>{"2.5"});
    // The y coordinate would come from code 20, which the record lacks, so it stays 0 while z is
    // still taken from code 30.
    EXPECT_EQ(r.point("M", 10), (model::AssocPoint{1, 0, 3}));
    // Handles are hexadecimal; blanks, lower case and a plus sign are accepted, so " +1f " is
    // 0x1F. A minus sign makes the text invalid and gives the null handle.
    EXPECT_EQ(r.handle("M", 330, 0), Handle(0x1F));
    EXPECT_EQ(r.handle("M", 330, 1), Handle());
    EXPECT_TRUE(r.values("m", 90).empty()) << "markers keep their letter case";

    // Unlike the indexed lookups above, a cursor moves forward and does not return. Going from the
    // first 90 to the first 330 passes " 7 " and "x", so the next 90 it finds is "+12".
    AssocCursor c(r, "M");
    EXPECT_EQ(c.i32(90), 3);
    EXPECT_EQ(c.handle(330), Handle(0x1F)) << "skips to the first 330";
    EXPECT_EQ(c.i32(90), 12);
    EXPECT_EQ(c.i32(71), 0);
    EXPECT_TRUE(c.at_end()) << "a missing code exhausts the cursor";
    EXPECT_EQ(c.i32(90), 0);
}

TEST(AssocDxfEntry, CollectsHandleOwnerReactorsAndMarkers) {
    const Pairs pairs = {{5, "2A"},
                         {102, "{ACAD_REACTORS"},
                         {330, "11"},
                         {330, "12"},
                         {102, "}"},
                         {102, "{ACAD_XDICTIONARY"},
                         {360, "13"},
                         {102, "}"},
                         {330, "14"},
                         {330, "15"},
                         {100, "AcDbAssocDependency"},
                         {90, "2"},
                         {1001, "APP"}};
    // The lower-case name still finds the dependency class. The name stays as given, while
    // class_name takes the class's own spelling.
    const model::AssociativeObject o = read_object("acdbassocdependency", pairs);
    EXPECT_EQ(o.handle, Handle(0x2A));
    // The 330s inside the reactor group go to the reactors and the 360 inside the dictionary group
    // to xdictionary_handle. The first 330 outside a group, 14, is the owner; the next one, 15, is
    // an ordinary pair.
    EXPECT_EQ(o.owner_handle, Handle(0x14));
    EXPECT_EQ(o.reactors, (std::vector<Handle>{Handle(0x11), Handle(0x12)}));
    EXPECT_EQ(o.xdictionary_handle, Handle(0x13));
    EXPECT_EQ(o.name, "acdbassocdependency") << "the name as read";
    EXPECT_EQ(o.class_name, "AcDbAssocDependency");
    EXPECT_EQ(o.dxf_version, 255);
    EXPECT_EQ(as<K::Dependency>(o.data).version, 2);
    // Kept for writing back: everything but the handle and the owner (the
    // writer puts both in the head).
    ASSERT_EQ(o.groups.size(), pairs.size() - 2);
    // With the handle and the owner removed, indexes 0 to 3 hold the reactor group, 4 to 6 the
    // dictionary group, and 7 the second loose 330. A change in what is kept shifts this index.
    EXPECT_EQ(o.groups[7], (std::pair<std::int32_t, std::string>{330, "15"}));

    // A one-character group text other than "}" keeps the group open; a 330
    // behind the first marker is filed even without an owner.
    const model::AssociativeObject open =
        read_object("ASSOCDEPENDENCY", {{102, "{"}, {330, "21"}, {102, "x"}, {330, "22"}, {100, "AcDbAssocDependency"},
                                        {90, "1"}, {90, "2"}, {290, "0"}, {290, "0"}, {290, "0"}, {290, "0"},
                                        {90, "3"}, {330, "23"}});
    // Neither 21 nor 22 can be the owner, as both lie in the group that "x" did not close. The 23
    // belongs to the dependency because a marker comes before it.
    EXPECT_EQ(open.owner_handle, Handle());
    EXPECT_EQ(as<K::Dependency>(open.data).handle_a, Handle(0x23));

    // An unknown name is no error: the object is returned with the Unknown payload and the general
    // class name.
    const model::AssociativeObject unknown = read_object("ASSOCNOSUCHTHING", {{5, "1"}});
    EXPECT_EQ(unknown.data.index(), static_cast<std::size_t>(K::Unknown));
    EXPECT_EQ(unknown.class_name, "AcDbObject");
}

TEST(AssocDxfEntry, ObjectRunningToTheEndOfTheInput) {
    // No further 0 pair follows the last 90, so the end of the input has to end the object, and
    // the pairs gathered up to there must still be parsed.
    auto stream = fixtures::pair_stream({{5, "7"}, {100, "AcDbAssocNetwork"}, {90, "4"}});
    auto o = read_associative_object_dxf(*stream, "AcDbAssocNetwork", DxfVersion::AC1027);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->handle, Handle(7));
    EXPECT_EQ(as<K::Network>(o->data).version, 4);
}

// ---- actions, networks, variables and values ----

Pairs action_pairs(const std::string& version, const Pairs& tail = {}) {
    // In pair order these are the version, value_a, the owner, the body, value_b, value_c and then
    // a count of 2 with its two references. A tail without a 100 pair stays under the action's
    // marker, which is how the version 2 lists are added.
    return concat({{{100, "AcDbAssocAction"}, {90, version}, {90, "5"}, {330, "21"}, {360, "22"}, {90, "6"}, {90, "7"},
                    {90, "2"}, {360, "31"}, {330, "32"}},
                   tail});
}

TEST(AssocDxfActions, FieldsReferencesAndVersionedLists) {
    const Pairs lists = {{90, "0"}, {90, "1"}, {360, "41"}, {90, "0"}, {90, "1"}, {90, "8"}, {1, "p"},
                         {90, "9"}, {90, "0"}, {330, "42"}};
    // The second 90 of the tail counts the owned handles, here just 0x41. The fourth counts the
    // value parameters; the one that follows spans 90 "8" to 330 "42" and has no variables, so
    // 0x42 is the parameter's own handle.
    const auto v2 = read_as<K::Action>("ASSOCACTION", action_pairs("2", lists));
    EXPECT_EQ(v2.version, 2);
    EXPECT_EQ(v2.value_a, 5);
    EXPECT_EQ(v2.owner_ref, Handle(0x21));
    EXPECT_EQ(v2.owned_body, Handle(0x22));
    EXPECT_EQ(v2.value_b, 6);
    EXPECT_EQ(v2.value_c, 7);
    // The flag of a reference records the group code it came with: true for 360 and false for 330.
    // Both codes can be mixed in one list, and the order is kept.
    EXPECT_EQ(v2.references,
              (std::vector<model::AssocReference>{{Handle(0x31), true}, {Handle(0x32), false}}));
    EXPECT_EQ(v2.owned_handles, std::vector<Handle>{Handle(0x41)});
    ASSERT_EQ(v2.value_params.size(), 1u);
    EXPECT_EQ(v2.value_params[0].name, "p");
    EXPECT_EQ(v2.value_params[0].handle, Handle(0x42));

    // The same list pairs are present, yet the version decides whether they are read; with version
    // 1 they are left alone instead of being taken for something else.
    const auto v1 = read_as<K::Action>("ASSOCACTION", action_pairs("1", lists));
    EXPECT_TRUE(v1.owned_handles.empty() && v1.value_params.empty()) << "version 1 has no lists";

    // Without any 330 everything from the owner on is a default.
    const auto bare = read_as<K::Action>("ASSOCACTION", {{100, "AcDbAssocAction"}, {90, "2"}, {90, "5"}, {90, "6"}});
    EXPECT_EQ(bare.owner_ref, Handle());
    // The search for the owner's 330 ran to the end of the marker's pairs, so the 90 "6" behind
    // value_a can no longer be reached and value_b is 0 rather than 6.
    EXPECT_EQ(bare.value_b, 0);
    EXPECT_TRUE(bare.references.empty());
}

TEST(AssocDxfActions, NetworkAndVariable) {
    // Action and network pairs lie under different markers, so their 90s do not mix. Under the
    // network's marker, 3 is the version and 4 is value_a, then comes one reference, 0x51. The
    // second list announces two handles but has one, so it is padded with a null handle.
    const auto n = read_as<K::Network>(
        "ASSOCNETWORK", concat({action_pairs("1"), {{100, "AcDbAssocNetwork"}, {90, "3"}, {90, "4"}, {90, "1"},
                                                    {330, "51"}, {90, "2"}, {330, "52"}}}));
    EXPECT_EQ(n.action.value_c, 7);
    EXPECT_EQ(n.version, 3);
    EXPECT_EQ(n.references, (std::vector<model::AssocReference>{{Handle(0x51), false}}));
    EXPECT_EQ(n.handles, (std::vector<Handle>{Handle(0x52), Handle()}));

    const auto v = read_as<K::Variable>(
        "ASSOCVARIABLE", concat({action_pairs("1"), {{100, "AcDbAssocVariable"}, {90, "1"}, {1, "a"}, {1, "b"},
                                                     {1, " c"}, {1, "d"}, {40, "2.5"}, {290, "1"}, {1, "e"},
                                                     {290, "0"}, {90, "3"}, {360, "61"}, {90, "4"}}}));
    EXPECT_EQ(v.text_c, " c");
    // A coded value keeps its group code next to the value, so the 40 has to be compared too:
    // equal numbers under different codes are not the same value.
    EXPECT_EQ(v.value, (model::AssocCodedValue{2.5, 40}));
    EXPECT_TRUE(v.flag_a);
    EXPECT_EQ(v.text_e, "e");
    EXPECT_FALSE(v.flag_b);
    // The count is 3 but one handle and number pair is written. The list still gets three entries,
    // the last two neutral, so its size follows the count and not the pairs found.
    EXPECT_EQ(v.pairs, (std::vector<model::AssocHandleValue>{{Handle(0x61), 4}, {}, {}}));
}

TEST(AssocDxfValues, GroupCodeChoosesKind) {
    // context and budget go straight to read_eval. With context set, a 330 may also be the handle
    // that belongs to a variable, so in these cases it is taken as a value when the budget is
    // above zero and another 330 follows directly.
    struct Case {
        Pairs pairs;
        bool context;
        std::size_t budget;
        model::AssocCodedValue expected;
        std::size_t position;  // where the cursor stands afterwards
    };
    using model::AssocEvalEmpty;
    // A 70 may announce the code of the next pair: "40" before a 40 matches and both pairs are
    // used up, while "41" does not match, so the 70 itself is the value. Codes 290 and 10 give an
    // empty value that still names the code, and the cursor stays put. Numbers too large for their
    // type wrap: 257 becomes 1 in 8 bits, and 70000 becomes 70000 - 65536 = 4464 in 16 bits.
    const Case cases[] = {
        {{{70, "40"}, {40, "1.5"}}, false, 0, {1.5, 40}, 2},
        {{{70, "41"}, {40, "1.5"}}, false, 0, {std::int16_t{41}, 70}, 1},
        {{{290, "1"}}, false, 0, {AssocEvalEmpty{}, 290}, 0},
        {{{10, "1"}}, false, 0, {AssocEvalEmpty{}, 10}, 0},
        {{{1, " t "}}, false, 0, {std::string(" t "), 1}, 1},
        {{{280, "257"}}, false, 0, {std::uint8_t{1}, 280}, 1},
        {{{90, "-3"}}, false, 0, {std::int32_t{-3}, 90}, 1},
        {{{1070, "70000"}}, false, 0, {static_cast<std::int16_t>(70000), 1070}, 1},
        {{{-2, "1A"}}, false, 0, {Handle(0x1A), -2}, 1},
        {{{330, "1A"}}, false, 0, {Handle(0x1A), 330}, 1},
        {{{330, "1A"}, {330, "1B"}}, true, 1, {Handle(0x1A), 330}, 1},
        {{{330, "1A"}, {330, "1B"}}, true, 0, {AssocEvalEmpty{}, 0}, 0},
        {{{330, "1A"}, {90, "1"}}, true, 1, {AssocEvalEmpty{}, 0}, 0},
        {{}, false, 0, {AssocEvalEmpty{}, 0}, 0},
    };
    for (const Case& k : cases) {
        AssocDxfRecord r;
        for (const auto& [code, value] : k.pairs) r.add("M", code, value);
        AssocCursor c(r, "M");
        EXPECT_EQ(read_eval(c, k.context, k.budget), k.expected) << k.pairs.size();
        // The position matters as much as the value. A reader that takes one pair too many or too
        // few would shift the fields read after it from the same cursor.
        EXPECT_EQ(c.position(), k.position);
    }
}

TEST(AssocDxfValues, HandleBudgetOfValueParameters) {
    // Two values, the first a handle: four handles in the window, so one of
    // them is a value.
    const Pairs handle_first = {{90, "1"}, {1, "p"}, {90, "2"}, {90, "2"}, {330, "A1"}, {330, "A2"},
                                {40, "3.5"}, {330, "A3"}, {330, "A4"}, {90, "0"}, {1, "next"}};
    AssocDxfRecord r;
    for (const auto& [code, value] : handle_first) r.add("M", code, value);
    AssocCursor c(r, "M");
    // Each variable needs a handle of its own and the parameter needs one, so two variables need
    // 3. Four are present, which leaves a budget of 4 - 3 = 1. A1 uses it as the first value and
    // A2 is that variable's handle; 3.5 goes with A3, and A4 is left for the parameter.
    const model::AssocValueParam p = read_value_param(c);
    ASSERT_EQ(p.variables.size(), 2u);
    EXPECT_EQ(p.variables[0], (model::AssocValueParamVariable{Handle(0xA1), 330, Handle(0xA2)}));
    EXPECT_EQ(p.variables[1], (model::AssocValueParamVariable{3.5, 40, Handle(0xA3)}));
    EXPECT_EQ(p.handle, Handle(0xA4));

    // Only the variables' own handles: the 330 is the variable's.
    AssocDxfRecord own;
    for (const auto& [code, value] : Pairs{{90, "1"}, {1, "p"}, {90, "2"}, {90, "1"}, {330, "B1"}, {330, "B2"}})
        own.add("M", code, value);
    AssocCursor d(own, "M");
    // One variable and the parameter need two handles and two are present, so the budget is 2 - 2
    // = 0. B1 is therefore not a value: the variable gets an empty value with code 0 and B1 as its
    // handle, and B2 goes to the parameter.
    const model::AssocValueParam q = read_value_param(d);
    ASSERT_EQ(q.variables.size(), 1u);
    EXPECT_EQ(q.variables[0], (model::AssocValueParamVariable{model::AssocEvalEmpty{}, 0, Handle(0xB1)}));
    EXPECT_EQ(q.handle, Handle(0xB2));
}

// ---- dependencies and sub-entity managers ----

Pairs dependency_pairs(const std::string& name_flag, const Pairs& tail) {
    // The four 290s in the middle are flag_a to flag_d, and the 330 "11" is handle_a. The last 290
    // says whether a name follows, so the tail must suit the flag passed in.
    return concat({{{100, "AcDbAssocDependency"}, {90, "2"}, {90, "1"}, {290, "1"}, {290, "0"}, {290, "1"},
                    {290, "0"}, {90, "3"}, {330, "11"}, {290, name_flag}},
                   tail});
}

TEST(AssocDxfDependencies, OptionalNameAndHandles) {
    const Pairs tail = {{1, "dep"}, {330, "12"}, {330, "13"}, {360, "14"}, {90, "9"}};
    const auto named = read_as<K::Dependency>("ASSOCDEPENDENCY", dependency_pairs("1", tail));
    EXPECT_EQ(named.name, "dep");
    EXPECT_TRUE(named.flag_a && !named.flag_b && named.flag_c && !named.flag_d);
    EXPECT_EQ(named.handle_d, Handle(0x14));
    EXPECT_EQ(named.value_c, 9);

    const auto unnamed = read_as<K::Dependency>("ASSOCDEPENDENCY", dependency_pairs("0", tail));
    // No name is not the same as an empty name. A cleared flag leaves the optional unset, even
    // though the tail has a code 1 pair.
    EXPECT_FALSE(unnamed.name.has_value());
    EXPECT_EQ(unnamed.handle_b, Handle(0x12)) << "the 1 pair is skipped over";

    const auto lost = read_as<K::Dependency>("ASSOCDEPENDENCY",
                                             dependency_pairs("1", {{330, "12"}, {330, "13"}, {90, "9"}}));
    // The flag promises a name that is missing. The search for code 1 uses up the cursor, so the
    // name is set but empty, and the handles and the 9 behind it are lost.
    EXPECT_EQ(lost.name, "");
    EXPECT_EQ(lost.handle_b, Handle());
    EXPECT_EQ(lost.value_c, 0);

    const auto value = read_as<K::ValueDependency>(
        "ASSOCVALUEDEPENDENCY", dependency_pairs("0", {{100, "AcDbAssocValueDependency"}, {90, "4"}, {1, "v"},
                                                       {70, "90"}, {90, "77"}}));
    EXPECT_EQ(value.value_a, 4);
    EXPECT_EQ(value.text, "v");
    // The 70 holds "90", the code of the pair after it, so it acts as an announcement and the
    // value is the 32-bit 77 with code 90.
    EXPECT_EQ(value.value, (model::AssocCodedValue{std::int32_t{77}, 90}));
}

TEST(AssocDxfDependencies, GeometrySubentIds) {
    struct Case {
        Pairs pairs;
        std::string class_name;
        std::uint32_t code;
        std::vector<std::int32_t> values;
        bool flag_a;
    };
    // Class names match in any letter case, but the second one lacks an "s", so it gets code 0 and
    // its 90 is not collected. The "00" there counts as a set flag, while "0" in the third case
    // does not. An unreadable "x" stays in the list as 0. With the name missing, the 90 in the
    // fourth case is lost. The last case has no marker of its own, so its name is found under the
    // dependency's marker.
    const Case cases[] = {
        {{{100, "AcDbAssocPersSubentId"}, {1, "AcDbAssocEdgePersSubentId"}, {90, "2"}, {90, "7"}, {290, "1"}},
         "AcDbAssocEdgePersSubentId", 3, {2, 7}, true},
        {{{100, "AcDbAssocPersSubentId"}, {1, "acdbassocedgepersubentid"}, {70, "1"}, {90, "7"}, {290, "00"}},
         "acdbassocedgepersubentid", 0, {}, true},
        {{{100, "AcDbAssocPersSubentId"}, {1, "acdbassocedgepersSubentid"}, {90, "x"}, {290, "0"}},
         "acdbassocedgepersSubentid", 3, {0}, false},
        {{{100, "AcDbAssocPersSubentId"}, {90, "2"}}, "", 0, {}, false},
        {{{1, "AcDbAssocSingleEdgePersSubentId"}}, "AcDbAssocSingleEdgePersSubentId", 1, {}, false},
    };
    for (const Case& k : cases) {
        const Pairs geom = {{100, "AcDbAssocGeomDependency"}, {90, "5"}, {290, "1"}};
        const auto d = read_as<K::GeomDependency>("ASSOCGEOMDEPENDENCY",
                                                  concat({dependency_pairs("0", {}), geom, k.pairs}));
        EXPECT_EQ(d.subent_id.class_name, k.class_name);
        EXPECT_EQ(d.subent_id.code, k.code) << k.class_name;
        EXPECT_EQ(d.subent_id.values, k.values) << k.class_name;
        EXPECT_EQ(d.subent_id.flag_a, k.flag_a) << k.class_name;
        // The version and the flag come from the dependency's own pairs, so they must hold
        // whatever form the subentity id takes, including a missing name.
        EXPECT_EQ(d.version, 5);
        EXPECT_TRUE(d.flag_a);
    }
}

TEST(AssocDxfDependencies, BodiesAndManagers) {
    const auto body = read_as<K::DimDependencyBody>(
        "ASSOCDIMDEPENDENCYBODY", {{100, "AcDbAssocDependencyBody"}, {90, "1"}, {100, "AcDbImpAssocDimDependencyBodyBase"},
                                   {90, "2"}, {1, " d1 "}, {100, "AcDbAssocDimDependencyBody"}, {90, "65539"}});
    // Each of the three markers supplies its own part of the body. The last number is cut to 16
    // bits: 65539 - 65536 = 3. The name keeps its blanks.
    EXPECT_EQ(body, (BlockParameterDependencyBody{1, 2, " d1 ", 3}));

    const auto assoc = read_as<K::AssocPersSubentManager>(
        "ASSOCPERSSUBENTMANAGER", {{100, "AcDbAssocPersSubentManager"}, {90, "1"}, {90, "2"}});
    // Two numbers are enough; the fields behind them stay zero, the list stays empty and the flag
    // false.
    EXPECT_EQ(assoc, (model::AssocPersSubentManager{1, 2, 0, 0, {}, false}));
    const auto more = read_as<K::AssocPersSubentManager>(
        "ASSOCPERSSUBENTMANAGER", {{100, "AcDbAssocPersSubentManager"}, {90, "1"}, {90, "2"}, {90, "3"}, {90, "4"},
                                   {90, "5"}, {290, "1"}, {90, "q"}});
    // From the fifth 90 on, the numbers form a list. The 290 in between does not end it: "q"
    // behind it is still collected, as 0.
    EXPECT_EQ(more, (model::AssocPersSubentManager{1, 2, 3, 4, {5, 0}, true}));

    Pairs stat = {{100, "AcDbPersSubentManager"}};
    for (int i = 1; i <= 9; ++i) stat.push_back({90, std::to_string(i)});
    stat.insert(stat.end(), {{70, "0"}, {90, "10"}});
    const auto s = read_as<K::PersSubentManager>("ACDBPERSSUBENTMANAGER", stat);
    // Here the list does end at a pair with another code. The first five numbers are single
    // fields, 6 to 9 form the list, and the 10 behind the 70 is left out.
    EXPECT_EQ(s, (model::PersSubentManager{1, 2, 3, 4, 5, {6, 7, 8, 9}}));
}

// ---- action parameters ----

const Pairs kActionParam = {{100, "AcDbAssocActionParam"}, {90, "2"}, {90, "7"}, {1, "name"}};
// This is the middle layer of a parameter that depends on one object. It goes behind kActionParam
// and supplies the number 3 and the handle 0x44; the number stored after them, value_b, comes from
// the marker of the concrete type.
const Pairs kSingle = {{100, "AcDbAssocSingleDependencyActionParam"}, {90, "3"}, {330, "44"}};

TEST(AssocDxfParameters, ActionAndSingleDependencyParameters) {
    EXPECT_EQ(read_as<K::ActionParam>("ASSOCACTIONPARAM", kActionParam), (model::AssocActionParam{2, 7, "name"}));
    // A missing second 90 costs no more than its own field. The name behind it is still found,
    // unlike in a cursor read, where a failed search uses up the rest.
    EXPECT_EQ(read_as<K::ActionParam>("ASSOCACTIONPARAM", {{100, "AcDbAssocActionParam"}, {90, "2"}, {1, "n"}}),
              (model::AssocActionParam{2, 0, "n"}));

    const auto object = read_as<K::ObjectActionParam>(
        "ASSOCOBJECTACTIONPARAM", concat({kActionParam, kSingle, {{100, "AcDbAssocObjectActionParam"}, {90, "5"}}}));
    EXPECT_EQ(object, (model::AssocSingleDependencyActionParam{{2, 7, "name"}, 3, Handle(0x44), 5}));
    // Markers that are missing altogether leave their layers neutral, and the base layer is still
    // filled in.
    const auto alone = read_as<K::ObjectActionParam>("ASSOCOBJECTACTIONPARAM", kActionParam);
    EXPECT_EQ(alone, (model::AssocSingleDependencyActionParam{{2, 7, "name"}, 0, Handle(), 0}));

    const auto vertex = read_as<K::VertexActionParam>(
        "ASSOCVERTEXACTIONPARAM",
        concat({kActionParam, kSingle, {{100, "AcDbAssocVertexActionParam"}, {90, "6"}, {10, "1"}, {20, "2"}, {30, "3"}}}));
    EXPECT_EQ(vertex.param.value_b, 6);
    EXPECT_EQ(vertex.point, (model::AssocPoint{1, 2, 3}));

    const auto face = read_as<K::FaceActionParam>(
        "ASSOCFACEACTIONPARAM", concat({kActionParam, kSingle, {{100, "AcDbAssocFaceActionParam"}, {90, "6"}, {90, "8"}}}));
    // Two 90s lie under the face's marker. The first belongs to the shared part of the parameter,
    // so value_a is the second, 8.
    EXPECT_EQ(face.value_a, 8);

    const auto border = read_as<K::ViewObjectActionParam>(
        "ASSOCVIEWSYMBOLACTIONPARAM",
        concat({kActionParam, kSingle, {{100, "AcDbAssocObjectActionParam"}, {90, "5"}, {100, "AcDbAssocViewSymbolActionParam"},
                                        {70, "4"}}}));
    // No pair holds a 2. The reader sets kind itself, which tells apart the object types that
    // share this payload.
    EXPECT_EQ(border.kind, 2);
    EXPECT_EQ(border.value_a, 4);
    EXPECT_EQ(border.param.value_b, 5);

    const auto label = read_as<K::ViewLabelActionParam>(
        "ASSOCVIEWLABELACTIONPARAM",
        concat({kActionParam, {{100, "AcDbAssocViewLabelActionParam"}, {70, "1"}, {70, "2"}, {210, "0.5"},
                               {220, "1.5"}, {280, "3"}}}));
    EXPECT_EQ(label.value_b, 2);
    // Codes 210 and 220 fill a point with two coordinates here, whereas the hatch parameter below
    // reads 210, 220 and 230 into three.
    EXPECT_EQ(label.point, (std::array<double, 2>{0.5, 1.5}));
    EXPECT_EQ(label.value_c, 3);

    const auto hatch = read_as<K::ViewRepHatchActionParam>(
        "ASSOCVIEWREPHATCHACTIONPARAM",
        concat({kActionParam, {{100, "AcDbAssocViewRepHatchActionParam"}, {70, "1"}, {210, "4"}, {230, "6"},
                               {90, "7"}, {90, "8"}}}));
    // Code 220 is missing, so y is 0 and z still comes from 230.
    EXPECT_EQ(hatch.point, (model::AssocPoint{4, 0, 6}));
    EXPECT_EQ(hatch.value_c, 8);
}

TEST(AssocDxfParameters, EdgeCurves) {
    using V = model::AssocCurveValue;
    struct Case {
        Pairs pairs;
        std::vector<V> curve;
    };
    // After the 90 with the curve code, each value is typed by its group code: 10 starts a point,
    // 40 is a real, 70 a flag and 90 an integer. A point takes the two pairs behind its 10 by
    // position. In the last case the first of them is a 40 and not a 20, so y becomes 0 and the 9
    // is used up without appearing in the curve. Without a curve code the list is empty.
    const Case cases[] = {
        {{{90, "1"}, {90, "11"}, {10, "1.0"}, {20, "2.0"}, {30, "3.0"}, {40, "0.5"}, {70, "1"}, {90, "7"}},
         {V(model::AssocPoint{1, 2, 3}), V(0.5), V(true), V(std::int32_t{7})}},
        {{{90, "1"}}, {}},
        {{{90, "1"}, {90, "11"}, {10, "1"}, {40, "9"}, {30, "3"}, {70, "0"}, {70, "x"}},
         {V(model::AssocPoint{1, 0, 3}), V(false), V(false)}},
    };
    for (const Case& k : cases) {
        const auto e = read_as<K::EdgeActionParam>(
            "ASSOCEDGEACTIONPARAM",
            concat({kActionParam, kSingle, {{100, "AcDbAssocEdgeActionParam"}, {330, "55"}, {290, "1"}}, k.pairs}));
        EXPECT_EQ(e.curve, k.curve) << k.pairs.size();
        EXPECT_EQ(e.handle, Handle(0x55));
        EXPECT_TRUE(e.flag);
    }
    const auto e = read_as<K::EdgeActionParam>(
        "ASSOCEDGEACTIONPARAM", concat({kActionParam, {{100, "AcDbAssocEdgeActionParam"}, {90, "1"}, {90, "11"}}}));
    // The first 90 goes to the shared part as value_b and the second is the curve code, so a code
    // with nothing behind it is still recorded.
    EXPECT_EQ(e.curve_code, 11);
    EXPECT_EQ(e.curve_kind, 1);
    EXPECT_EQ(e.param.value_b, 1);
}

TEST(AssocDxfParameters, CompoundParametersAndTheirChild) {
    const Pairs head = {{100, "AcDbAssocCompoundActionParam"}, {90, "1"}, {90, "2"}, {90, "1"}, {360, "61"}};
    // The handle list ends the pairs, so there is nothing for a child to be read from and the
    // optional stays unset. The next case adds pairs under the same marker and gets a child.
    const auto none = read_as<K::CompoundActionParam>("ASSOCCOMPOUNDACTIONPARAM", concat({kActionParam, head}));
    EXPECT_FALSE(none.child.has_value());
    EXPECT_EQ(none.handles, std::vector<Handle>{Handle(0x61)});
    EXPECT_EQ(none.param.name, "name");

    const auto with = read_as<K::PointRefActionParam>(
        "ASSOCPOINTREFACTIONPARAM", concat({head, {{90, "1"}, {90, "0"}, {330, "62"}, {330, "63"}}}));
    ASSERT_TRUE(with.child.has_value());
    // The child takes the two numbers and the first handle. 0x63 is not picked up as a later
    // handle, and the remaining fields stay neutral.
    EXPECT_EQ(*with.child, (model::AssocChildParameter{1, 0, Handle(0x62), Handle(), 0, Handle()}));

    const auto osnap = read_as<K::OsnapPointRefActionParam>(
        "ASSOCOSNAPPOINTREFACTIONPARAM",
        concat({head, {{100, "ACDBASSOCOSNAPPOINTREFACTIONPARAM"}, {90, "3"}, {90, "260"}, {40, "0.25"}}}));
    EXPECT_EQ(osnap.value_a, 3);
    // The number is cut to one byte: 260 - 256 = 4.
    EXPECT_EQ(osnap.value_b, 4);
    EXPECT_EQ(osnap.value_c, 0.25);

    const auto path = read_as<K::PathActionParam>(
        "ASSOCPATHACTIONPARAM", concat({head, {{100, "AcDbAssocPathActionParam"}, {90, "9"}}}));
    EXPECT_EQ(path.value_a, 9);

    const auto manager = read_as<K::ViewRepHatchManager>(
        "ASSOCVIEWREPHATCHMANAGER", concat({{{100, "AcDbAssocViewRepHatchManager"}, {70, "1"}, {90, "2"},
                                             {160, "5000000000"}, {160, "6"}, {90, "7"}, {330, "71"}},
                                            head}));
    // 5000000000 does not fit in 32 bits, so the entries need a 64-bit field for code 160. The
    // count is 2 but one entry is written, so the second is neutral.
    EXPECT_EQ(manager.entries, (std::vector<model::AssocViewRepHatchEntry>{{5000000000u, 6, 7, Handle(0x71)}, {}}));
    // The compound's pairs come last in this object. They are found by their marker, not by their
    // place in the object.
    EXPECT_EQ(manager.compound.handles, std::vector<Handle>{Handle(0x61)});
}

TEST(AssocDxfParameters, ModelerBodyFromSatText) {
    const auto body = read_as<K::AsmBodyActionParam>(
        "ASSOCASMBODYACTIONPARAM",
        concat({kActionParam, kSingle, {{100, "AcDbAssocAsmbodyActionParam"}, {90, "2"}, {100, "AcDbModelerGeometry"},
                                        {70, "0"}, {1, "400 0 1 0"}, {3, " more"}, {1, "body $-1 #"},
                                        {1, "End-of-ACIS-data"}, {1, "junk"}}}));
    ASSERT_TRUE(body.acis.has_value());
    // A code 1 pair starts a new line and a 3 continues the current one, so " more" joins the
    // first line without a break. The end mark stops the text: neither it nor the "junk" behind it
    // is kept.
    EXPECT_EQ((*body.acis)->sat, "400 0 1 0 more\nbody $-1 #\n");
    EXPECT_TRUE((*body.acis)->sab.empty());
    EXPECT_TRUE(body.wires.empty() && body.silhouettes.empty());
    EXPECT_EQ(body.param.value_b, 2);

    const auto empty = read_as<K::AsmBodyActionParam>("ASSOCASMBODYACTIONPARAM", kActionParam);
    EXPECT_FALSE(empty.acis.has_value());
}

// ---- action bodies ----

const Pairs kBodyHead = {{100, "AcDbAssocActionBody"}, {90, "1"}, {90, "2"}, {330, "81"}};

Pairs parameter_body(const Pairs& tail) {
    // These are value_a, value_b, a count with one handle, and the 5 behind them. The tail opens
    // with the count of value parameters, and what follows has to suit that count.
    return concat({{{100, "AcDbAssocParamBasedActionBody"}, {90, "3"}, {90, "4"}, {90, "1"}, {360, "82"}, {90, "5"}},
                   tail});
}

TEST(AssocDxfBodies, ParameterBasedBody) {
    const auto none = read_as<K::SmartCenterActionBody>(
        "ACDBCENTERMARKACTIONBODY",
        concat({kBodyHead, parameter_body({{90, "0"}, {90, "6"}, {330, "83"}}), {{100, "AcDbSmartCenterActionBody"},
                                                                                   {90, "9"}}}));
    EXPECT_EQ(none.value_a, 1);
    EXPECT_EQ(none.value_b, 9);
    // The tail says zero value parameters, so the next 90 and 330 are the body's own 6 and 0x83.
    // The 9 lies under another marker and goes to value_b of the outer body.
    EXPECT_EQ(none.parameter_body, (model::AssocParamBasedActionBody{3, 4, {Handle(0x82)}, 5, 6, Handle(0x83), {}}));

    const Pairs param = {{90, "1"}, {1, "p"}, {90, "2"}, {90, "0"}, {330, "84"}};
    const auto two = read_as<K::SmartCenterActionBody>(
        "ACDBCENTERLINEACTIONBODY", concat({kBodyHead, parameter_body(concat({{{90, "2"}}, param, param}))}));
    // The numbers and handles behind the count belong to the two parameters. Nothing is left after
    // them, so value_d and the handle stay neutral instead of borrowing from a parameter.
    EXPECT_EQ(two.parameter_body.value_d, 0);
    EXPECT_EQ(two.parameter_body.handle, Handle());
    ASSERT_EQ(two.parameter_body.value_params.size(), 2u);
    EXPECT_EQ(two.parameter_body.value_params[1].handle, Handle(0x84));

    // The centre mark and line share their payload.
    const Pairs same = concat({kBodyHead, parameter_body({{90, "0"}})});
    EXPECT_EQ(read_as<K::SmartCenterActionBody>("ACDBCENTERMARKACTIONBODY", same),
              read_as<K::SmartCenterActionBody>("ACDBCENTERLINEACTIONBODY", same));
}

TEST(AssocDxfBodies, SurfaceKinds) {
    const Pairs surface = {{100, "AcDbAssocSurfaceActionBody"}, {90, "11"}, {290, "1"}, {90, "12"}, {330, "91"},
                           {290, "0"}, {70, "13"}, {100, "AcDbAssocPathBasedSurfaceActionBody"}, {90, "14"}};
    // The surface kinds share one payload type. The own pairs are placed last and bring their
    // marker with them, so they do not mix with the 90s and 290s of the surface layer.
    auto read = [&](const std::string& name, const Pairs& own) {
        return read_as<K::SurfaceActionBody>(name, concat({kBodyHead, parameter_body({}), surface, own}));
    };
    const auto blend = read("ASSOCBLENDSURFACEACTIONBODY",
                            {{100, "AcDbAssocBlendSurfaceActionBody"}, {90, "15"}, {290, "1"}, {291, "1"}, {292, "0"},
                             {293, "1"}, {294, "1"}, {72, "16"}, {73, "17"}});
    EXPECT_EQ(blend.kind, 8);
    EXPECT_EQ(blend.value_a, 1);
    // The fields are not in pair order: the handle 0x91 is second here but fourth in the pairs,
    // behind the flag and the 12.
    EXPECT_EQ(blend.surface, (model::AssocSurfaceBody{11, Handle(0x91), true, 12, false, 13}));
    EXPECT_EQ(blend.value_c, 14);
    EXPECT_EQ(blend.value_b, 15);
    // The blend flags have a code each, 290 to 294, so they are told apart by code and not by
    // order.
    EXPECT_TRUE(blend.flag_c && blend.flag_d && !blend.flag_e && blend.flag_f && blend.flag_g);
    EXPECT_EQ(blend.short_a, 16);
    EXPECT_EQ(blend.short_b, 17);

    const auto trim = read("ASSOCTRIMSURFACEACTIONBODY",
                           {{100, "AcDbAssocTrimSurfaceActionBody"}, {290, "0"}, {290, "1"}, {40, "2.5"}});
    // Both trim flags use code 290, so their order alone decides: the first is flag_c and the
    // second flag_d.
    EXPECT_TRUE(!trim.flag_c && trim.flag_d);
    EXPECT_EQ(trim.real_a, 2.5);

    const auto fillet = read("ASSOCFILLETSURFACEACTIONBODY", {{100, "AcDbAssocFilletSurfaceActionBody"}, {70, "3"},
                                                             {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}});
    EXPECT_EQ(fillet.short_a, 3);
    // The two points are stored flat in pair order, x before y, as the codes 10 and 20 repeat.
    EXPECT_EQ(fillet.reals, (std::array<double, 4>{1, 2, 3, 4}));

    const auto network = read("ASSOCNETWORKSURFACEACTIONBODY", {{100, "AcDbAssocNetworkSurfaceActionBody"}, {90, "8"}});
    EXPECT_EQ(network.kind, 4);
    EXPECT_EQ(network.value_b, 8);

    const auto extend = read("ASSOCEXTENDSURFACEACTIONBODY", {{100, "AcDbAssocExtendSurfaceActionBody"}, {280, "5"}});
    EXPECT_EQ(extend.byte_a, 5);
    // Without a marker of its own, value_b is 0. The 90s under the shared markers are not used in
    // its place.
    EXPECT_EQ(read("ASSOCPLANESURFACEACTIONBODY", {}).value_b, 0);
}

TEST(AssocDxfBodies, AnnotationKinds) {
    const auto leader = read_as<K::AnnotationActionBody>(
        "ASSOCMLEADERACTIONBODY", concat({kBodyHead, {{100, "AcDbAssocMLeaderActionBody"}, {90, "3"}, {90, "2"},
                                                      {90, "11"}, {90, "12"}, {330, "A"}, {330, "B"}}}));
    EXPECT_EQ(leader.kind, 1);
    EXPECT_EQ(leader.body_value, 1);
    EXPECT_EQ(leader.body_version, 2);
    EXPECT_EQ(leader.body_handle, Handle(0x81));
    EXPECT_EQ(leader.value_b, 3);
    // The file lists the numbers first and the handles after them, and entries are joined by
    // position: 11 with A, 12 with B.
    EXPECT_EQ(leader.entries, (std::vector<model::AssocHandleValue>{{Handle(0xA), 11}, {Handle(0xB), 12}}));

    const auto short_leader = read_as<K::AnnotationActionBody>(
        "ASSOCMLEADERACTIONBODY", {{100, "AcDbAssocMLeaderActionBody"}, {90, "3"}, {90, "2"}, {90, "11"}, {90, "12"},
                                   {330, "A"}});
    // One handle is missing, so the second entry keeps its number 12 with a null handle. The
    // numbers are not moved to fit the handles present.
    EXPECT_EQ(short_leader.entries[1], (model::AssocHandleValue{Handle(), 12}));

    struct Case {
        std::string name;
        std::string marker;
        bool found;
    };
    // Object names are matched loosely, and the spelling "Alignedim" with one "d" is accepted.
    // Markers must match exactly: the aligned dimension's is in capitals and the mixed-case form
    // is not found. The last three markers have no "AcDb" in front.
    const Case cases[] = {
        {"ASSOCALIGNEDDIMACTIONBODY", "ACDBASSOCALIGNEDDIMACTIONBODY", true},
        {"ASSOCALIGNEDDIMACTIONBODY", "AcDbAssocAlignedDimActionBody", false},
        {"AcDbAssocAlignedimActionBody", "ACDBASSOCALIGNEDDIMACTIONBODY", true},
        {"ASSOC3POINTANGULARDIMACTIONBODY", "Assoc3PointAngularDimActionBody", true},
        {"ASSOCORDINATEDIMACTIONBODY", "AssocOrdinatedDimActionBody", true},
        {"ASSOCROTATEDDIMACTIONBODY", "AssocRotatedDimActionBody", true},
    };
    for (const Case& k : cases) {
        const auto b = read_as<K::AnnotationActionBody>(
            k.name, concat({kBodyHead, {{100, k.marker}, {90, "4"}, {330, "C1"}, {330, "C2"}, {330, "C3"}}}));
        // A marker that does not match is no failure: the number and the handles stay neutral.
        // When it matches, the third 330 is handle_d.
        EXPECT_EQ(b.value_b, k.found ? 4 : 0) << k.marker;
        EXPECT_EQ(b.handle_d, k.found ? Handle(0xC3) : Handle()) << k.marker;
    }

    const auto restore = read_as<K::AnnotationActionBody>(
        "ASSOCRESTOREENTITYSTATEACTIONBODY",
        concat({kBodyHead, {{100, "AcDbAssocRestoreEntityStateActionBody"}, {90, "5"}, {330, "D1"}}}));
    EXPECT_EQ(restore.value_a, 1);
    EXPECT_EQ(restore.value_b, 5);
    EXPECT_EQ(restore.handle_a, Handle(0xD1));
    // For this type the first number of the body head goes to value_a, and body_value stays 0. For
    // the leader above, the same number went to body_value.
    EXPECT_EQ(restore.body_value, 0);

    const auto view = read_as<K::ViewRepActionBody>(
        "ASSOCVIEWREPACTIONBODY", concat({kBodyHead, {{100, "AcDbAssocViewRepActionBody"}, {70, "2"}, {360, "E1"},
                                                      {90, "3"}, {40, "0.5"}}}));
    EXPECT_EQ(view, (model::AssocViewRepActionBody{1, 2, Handle(0xE1), 3, 0.5}));
}

// ---- arrays ----

Pairs matrix(int first) {
    Pairs out;
    // The entries count up from first, so a swapped or shifted entry shows. matrix(1) covers 1 to
    // 16 and matrix(17) covers 17 to 32, so two matrices in a row share no value.
    for (int i = 0; i < 16; ++i) out.push_back({40, std::to_string(first + i)});
    return out;
}

model::AssocMatrix matrix_values(int first) {
    model::AssocMatrix m{};
    for (int i = 0; i < 16; ++i) m[static_cast<std::size_t>(i)] = first + i;
    return m;
}

Pairs item(const std::string& flags, const Pairs& tail) {
    // The fifth 90 holds the flags, and the tail supplies the placement and the handles behind it.
    return concat({{{100, "AcDbAssocArrayItem"}, {90, "1"}, {90, "2"}, {90, "3"}, {90, "4"}, {90, flags}}, tail});
}

TEST(AssocDxfArrays, ItemLayoutsAndHandles) {
    struct Case {
        Pairs tail;
        std::string flags;
        bool uses_point;
        bool relative;
        std::optional<Handle> handle_a, handle_b;
    };
    const Pairs point = {{11, "1"}, {21, "2"}, {31, "3"}};
    // With flags 2, a second matrix follows the first and becomes the relative transform. With
    // flags 16, the last handle is handle_b, so a single 330 goes there and leaves handle_a unset;
    // with two, the first is handle_a. Handles must follow the placement directly: in the last
    // case a 90 comes between them, so neither is read.
    const Case cases[] = {
        {concat({point, {{330, "A1"}}}), "0", true, false, Handle(0xA1), std::nullopt},
        {concat({matrix(1), matrix(17)}), "2", false, true, std::nullopt, std::nullopt},
        {concat({point, {{330, "A1"}}}), "16", true, false, std::nullopt, Handle(0xA1)},
        {concat({point, {{330, "A1"}, {330, "A2"}}}), "16", true, false, Handle(0xA1), Handle(0xA2)},
        {concat({point, {{90, "5"}, {330, "A1"}}}), "0", true, false, std::nullopt, std::nullopt},
    };
    for (const Case& k : cases) {
        const auto b = read_as<K::ArrayActionBody>(
            "ASSOCARRAYACTIONBODY",
            concat({{{100, "AcDbAssocArrayActionBody"}, {90, "7"}, {1, "a"}, {90, "8"}, {90, "1"}, {1, "b"}},
                    item(k.flags, k.tail)}));
        // ASSERT stops the test here, as items[0] below would be out of bounds on an empty list.
        ASSERT_EQ(b.items.size(), 1u);
        const model::AssocArrayItem& it = b.items[0];
        EXPECT_EQ(it.flags, std::stoi(k.flags));
        EXPECT_EQ(it.uses_point, k.uses_point);
        if (k.uses_point) {
            EXPECT_EQ(it.point, (model::AssocPoint{1, 2, 3}));
        } else {
            EXPECT_EQ(it.transform, matrix_values(1));
        }
        EXPECT_EQ(it.relative_transform.has_value(), k.relative);
        if (k.relative) {
            EXPECT_EQ(*it.relative_transform, matrix_values(17));
        }
        EXPECT_EQ(it.handle_a, k.handle_a) << k.flags;
        EXPECT_EQ(it.handle_b, k.handle_b) << k.flags;
    }
}

TEST(AssocDxfArrays, BodiesAndParameters) {
    // No second 90: no items, and the transform comes from the body's marker.
    const auto plain = read_as<K::ArrayActionBody>(
        "ASSOCARRAYACTIONBODY", concat({{{100, "AcDbAssocArrayActionBody"}, {90, "7"}, {1, "a"}}, matrix(1)}));
    EXPECT_TRUE(plain.items.empty());
    EXPECT_EQ(plain.value_c, 0);
    EXPECT_EQ(plain.transform, matrix_values(1));

    // Three items announced, two written: the third is all zeros; the
    // transform follows the items.
    const Pairs point = {{11, "1"}, {21, "2"}, {31, "3"}};
    const auto short_list = read_as<K::ArrayModifyActionBody>(
        "ASSOCARRAYMODIFYACTIONBODY",
        concat({{{100, "AcDbAssocArrayActionBody"}, {90, "7"}, {1, "a"}, {90, "8"}, {90, "3"}, {1, "b"}},
                item("0", point), item("0", concat({point, matrix(5)})),
                {{100, "AcDbAssocArrayModifyActionBody"}, {70, "9"}, {90, "1"}, {90, "4"}, {90, "5"}, {90, "6"}}}));
    ASSERT_EQ(short_list.body.items.size(), 3u);
    EXPECT_EQ(short_list.body.items[2], model::AssocArrayItem{});
    EXPECT_EQ(short_list.body.text_b, "b");
    EXPECT_EQ(short_list.value_a, 9);
    // The 90 "1" counts groups of three numbers, so 4, 5 and 6 make up one entry.
    EXPECT_EQ(short_list.entries, (std::vector<std::array<std::int32_t, 3>>{{4, 5, 6}}));

    const Pairs params = concat({{{100, "AcDbAssocArrayCommonParameters"}, {90, "1"}, {90, "1"}, {1, "t"}},
                                 {{90, "1"}, {90, "2"}, {90, "3"}, {90, "4"}, {90, "0"}},
                                 matrix(1),
                                 {{90, "5"}, {90, "6"}, {90, "7"}}});
    // These items have no marker of their own and are read in line under the parameters' marker.
    // After the text come four numbers, the flags 0 and 16 matrix entries; the last three 90s
    // belong to the parameters again, which makes value_d 7.
    const auto path = read_as<K::ArrayParameters>("ASSOCARRAYPATHPARAMETERS", params);
    EXPECT_EQ(path.text, "t");
    ASSERT_EQ(path.items.size(), 1u);
    // The flags are 0, as in the point cases above, yet a matrix is read. The code of the next
    // pair, 40 or 11, therefore decides the placement and not the flags alone.
    EXPECT_EQ(path.items[0].transform, matrix_values(1));
    EXPECT_EQ(path.value_d, 7);
    for (const char* name : {"ASSOCARRAYPOLARPARAMETERS", "ASSOCARRAYRECTANGULARPARAMETERS", "ASSOCARRAYMODIFYPARAMETERS"})
        EXPECT_EQ(read_as<K::ArrayParameters>(name, params), path) << name;
}

// ---- hostile counts ----

TEST(AssocDxfCounts, ClampedAndPaddingBounded) {
    // A count above the cap reads the cap; a negative one reads nothing.
    Pairs many = {{100, "AcDbAssocNetwork"}, {90, "1"}, {90, "0"}, {90, "-5"}, {90, "200000"}};
    const auto n = read_as<K::Network>("ASSOCNETWORK", many);
    EXPECT_TRUE(n.references.empty());
    // After the version and value_a, -5 is the reference count and 200000 the handle count. No 330
    // is present, so the list consists of null handles up to the cap.
    EXPECT_EQ(n.handles.size(), kMaxAssocCount);

    // Counts that only pad: once the entries exceed the pairs by the cap,
    // no more neutral entries are made; values that are present are still
    // all read.
    const Pairs pairs = {{100, "AcDbAssocParamBasedActionBody"}, {90, "0"}, {90, "0"}, {90, "100000"},
                         {100, "AcDbAssocArrayActionBody"}, {90, "0"}, {1, "a"}, {90, "0"}, {90, "100000"}, {1, "b"},
                         {100, "AcDbAssocArrayModifyActionBody"}, {70, "1"}, {90, "1"}, {90, "4"}, {90, "5"},
                         {90, "6"}};
    const auto m = read_as<K::ArrayModifyActionBody>("ASSOCARRAYMODIFYACTIONBODY", pairs);
    EXPECT_EQ(m.body.parameter_body.handles.size(), kMaxAssocCount);
    // The handle list has already used up the padding, and that limit is shared by the whole
    // object rather than set anew for each list. The 100000 items therefore add no more than the
    // number of pairs, 16 here.
    EXPECT_LE(m.body.items.size(), pairs.size());
    EXPECT_EQ(m.entries, (std::vector<std::array<std::int32_t, 3>>{{4, 5, 6}}));
}

// ---- whole drawings ----

Pairs objects_file(const Pairs& objects) {
    // The header names the version the drawing is read with, the same AC1027 that read_object uses
    // by default. The objects come in with their own 0 pairs, which separate one from the next.
    return concat({{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1027"}, {0, "ENDSEC"}},
                   {{0, "SECTION"}, {2, "OBJECTS"}},
                   objects,
                   {{0, "ENDSEC"}, {0, "EOF"}}});
}

TEST(AssocDxfDrawing, TextAndBinaryReadAlike) {
    // The action has version 2, so its two lists must be present even when empty. The four zeros
    // supply them: a number and a count for each.
    const Pairs objects = concat({{{0, "ACDBASSOCNETWORK"}, {5, "40"}, {330, "1"}},
                                  action_pairs("2", {{90, "0"}, {90, "0"}, {90, "0"}, {90, "0"}}),
                                  {{100, "AcDbAssocNetwork"}, {90, "1"}, {90, "2"}, {90, "0"}, {90, "0"}},
                                  {{0, "DIMASSOC"}, {5, "41"}, {330, "1"}, {100, "AcDbDimAssoc"}, {330, "50"},
                                   {90, "1"}, {70, "0"}, {71, "0"}, {1, "AcDbOsnapPointRef"}, {72, "1"},
                                   {331, "60"}, {73, "1"}, {91, "2"}, {40, "0.5"}, {10, "1"}, {20, "2"}, {30, "3"},
                                   {75, "0"}}});
    // Both forms are made from the same pairs, so a difference in the results comes from the
    // encoding and not from the content.
    for (bool binary : {false, true}) {
        const Pairs file = objects_file(objects);
        auto read = fixtures::read_drawing(binary ? fixtures::binary_dxf(file) : fixtures::text_dxf(file), false);
        ASSERT_TRUE(read.has_value()) << read.error().to_string();
        const CadDocument& doc = read->document;
        const ObjectType* network = doc.get_object(Handle(0x40));
        ASSERT_TRUE(network && network->get_if<AssociativeObject>()) << binary;
        const auto& n = as<K::Network>(network->get_if<AssociativeObject>()->data);
        // The two references are those of action_pairs, 0x31 and 0x32. The network's own lists
        // have a count of 0.
        EXPECT_EQ(n.action.references.size(), 2u);
        EXPECT_EQ(n.value_a, 2);
        const ObjectType* dim = doc.get_object(Handle(0x41));
        ASSERT_TRUE(dim && dim->get_if<AssociativeObject>()) << binary;
        const auto& d = as<K::DimensionAssociation>(dim->get_if<AssociativeObject>()->data);
        EXPECT_EQ(d.dimension, Handle(0x50));
        // The size is asserted first because the next lines index into the list. The single
        // reference lands in slot 0; its point comes from 10, 20 and 30, and its marker number
        // from 91.
        ASSERT_EQ(d.references[0].size(), 1u);
        EXPECT_EQ(d.references[0][0].osnap_point, (model::AssocPoint{1, 2, 3}));
        EXPECT_EQ(d.references[0][0].main_gs_marker, 2);
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::reader::associative
