// Type picks, type names from element data and the railing type searches
// of 2024-layout files, on synthesised partition streams.

#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/kind_types.hpp"
#include "rvt/research/partition_schema_mvp/types.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace ty = rvt::research::partition_schema_mvp::types;
using rvt::DecodedElement;
using rvt::InstanceField;
using partition_fixture::Builder;

// Ten marker bytes shared by both sides of the element-data tests: type_block writes them ahead of
// the id, and type_data_names receives the same array to find the blocks. The two uses have to
// stay identical, or no name is found.
constexpr std::array<std::byte, 10> kHeader2024{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xD3},
                                                std::byte{0x02}, std::byte{0x01}, std::byte{0},    std::byte{0},    std::byte{0}};

// An element-data block of a type: the header, the 64-bit id and a framed name.
Bytes type_block(std::uint64_t id, std::u16string name) {
    // Offsets matter to the tests that cut a block short: 5 filler bytes, the 10 header bytes,
    // then the id at offset 15 to 22. The id parameter has to stay 64 bits wide, because put
    // writes as many bytes as its argument's type.
    Builder b;
    b.fill(5, 0x11).bytes(Bytes(kHeader2024.begin(), kHeader2024.end())).put(id).fill(6, 0x22);
    b.fill(4, 0xFF).put<std::uint16_t>(0x0042).counted(name).fill(4, 0x33);
    return b.b;
}

// Renders fields as "name=value" in stored order, so comparing two results also checks the order
// of the fields. Text is taken as it is and other kinds go through reference_id(), so this suits
// elements holding text and reference fields; the Bool panel mark is checked through first_of
// instead.
std::vector<std::string> type_fields(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields)
        out.push_back(n + "=" + (v.kind == InstanceField::Kind::Text ? v.text : std::to_string(v.reference_id())));
    return out;
}

TEST(SystemTypes, PicksBecomeTypeFields) {
    std::vector<DecodedElement> list(4);
    std::vector<DecodedElement*> elements;
    // The pointers refer into list, so list must not grow or be reassigned while elements is in
    // use.
    for (auto& e : list) elements.push_back(&e);
    const ty::TypeNames names{{10, "Generic - 200mm"}, {11, std::nullopt}, {12, "Unused"}};
    // A pick pairs an index into elements with a type id. Type 11 is known but has no decided
    // name, type 13 is missing from the names, and index 9 lies beyond the four elements and has
    // to be skipped without harm.
    ty::attach_type_picks(elements, {{0, 10}, {1, 11}, {2, 13}, {3, 10}, {9, 10}}, names);
    EXPECT_EQ(type_fields(list[0]), (std::vector<std::string>{"m_type_id=10", "m_type_name=Generic - 200mm"}));
    EXPECT_TRUE(list[1].fields.empty());  // undecided
    EXPECT_TRUE(list[2].fields.empty());  // absent
    EXPECT_EQ(type_fields(list[3]), type_fields(list[0]));
    // With an empty name map even type 10, which was good enough for element 0, leaves no fields
    // behind.
    ty::attach_type_picks(elements, {{1, 10}}, {});
    EXPECT_TRUE(list[1].fields.empty());
}

TEST(SystemTypes, TypeDataNamesLatestCopyWins) {
    Bytes end_block = type_block(15, u"Late");
    // Keeps 19 bytes, so just four of the id's eight remain. The block must stay last in its
    // stream, since bytes of a following block would complete the id.
    end_block.resize(5 + 10 + 4);  // the id runs past the stream
    auto file = file_of({
        {"Partitions/2", cat({type_block(12, u"C")})},
        {"Partitions/3", cat({type_block(10, u"A"), type_block(12, u"C"), type_block(12, u"D"), type_block(0x10000000Dull, u"High"),
                              type_block(14, u"Unwanted")})},
        {"Partitions/7", cat({type_block(10, u"B"), end_block})},
        {"Partitions/5", type_block(11, u"X")},
        {"Partitions/+5", type_block(11, u"Y")},
    });
    // Type 10 takes "B" from stream 7 over "A" from stream 3. Type 11 has different names in "5"
    // and "+5", where neither counts as later, so it is undecided. Type 12 gets "C", found in
    // streams 2 and 3, despite the "D" in stream 3. 0x10000000D has 13 as its low half and must
    // not answer for 13. Type 14 was not asked for, 15 is cut off and 16 has no block, so these
    // get no entry at all.
    const auto names = ty::type_data_names(file, kHeader2024, {10, 11, 12, 13, 15, 16});
    EXPECT_EQ(names, (ty::TypeNames{{10, "B"}, {11, std::nullopt}, {12, "C"}}));
}

// Tag values chosen for these tests. The schema of a test's file ties them to class names, so the
// searches have to look the tags up by name instead of relying on fixed numbers.
constexpr std::uint16_t kBase = 0x100, kAttr = 0x101, kSymbolInfo = 0x102, kBaluster = 0x103;

Bytes payload(std::uint16_t tag, const Bytes& body) {
    Builder b;
    // Joins the tag to a high half of FFFF in one 32-bit value, for example 0xFFFF0101 for kAttr,
    // followed directly by the body.
    b.put<std::uint32_t>(0xFFFF0000u | tag).bytes(body);
    return b.b;
}

// A railing type's attribute object, its name before the baluster pattern.
Bytes attribute(std::uint32_t id, std::u16string name) {
    Builder b;
    b.fill(6, 0x44);
    // An empty name drops the whole name record, including the baluster tag. The object then still
    // proves that its id is a railing type, but offers no name.
    if (!name.empty()) b.counted(name).fill(4, 0xFF).put<std::uint16_t>(kBaluster);
    b.fill(6, 0x44);
    return data_object(id, payload(kAttr, b.b));
}

// A railing's data object holding the values at odd offsets.
Bytes railing(std::uint32_t id, std::vector<std::uint32_t> values) {
    Builder b;
    b.fill(3, 0x55);
    // Four value bytes and one filler byte make a step of five, so values start at body offsets 3,
    // 8 and 13 and their alignment shifts from one to the next. A search has to cope with
    // unaligned ids.
    for (const auto v : values) b.put(v).fill(1, 0x55);
    return data_object(id, payload(kBase, b.b));
}

TEST(SystemTypes, RailingPicksFromTheirDataObjects) {
    partition_fixture::FileSpec spec;
    spec.schema = {{kBase, "BaseRailing"}, {kAttr, "StairsRailingAttr"}, {kSymbolInfo, "SymbolInfo"}, {kBaluster, "BalusterPattern"}};
    spec.partitions = {
        {"Partitions/1", cat({attribute(900, u"900mm"), attribute(901, u""), attribute(902, u"Kept"), attribute(902, u"Other")})},
        {"Partitions/4", cat({attribute(902, u"Pipe"), railing(50, {7, 900, 8}), railing(51, {900, 901}), railing(52, {7}),
                              railing(53, {901}), railing(54, {902, 902})})},
    };
    auto file = partition_fixture::open_file(spec);
    // A railing gets a pick when its values hold exactly one distinct attribute id. Railing 50 has
    // 900 among unrelated numbers, and 54 repeats 902, which still counts once. Railing 51 names
    // two types, 52 names none and 55 has no data object, so they are left out.
    const auto found = ty::railing_picks(file, {{0, 50}, {1, 51}, {2, 52}, {3, 53}, {4, 54}, {5, 55}});
    EXPECT_EQ(found.picks, (std::vector<ty::TypePick>{{0, 900}, {3, 901}, {4, 902}}));
    // Type 901 can be picked in the check above although it has no name here: picks and names are
    // separate results. For 902 the name in stream 4 replaces the two conflicting ones in stream
    // 1.
    EXPECT_EQ(found.attribute_names, (std::map<std::uint32_t, std::string>{{900, "900mm"}, {902, "Pipe"}}));

    // Without BaseRailing in the schema there is no tag by which to recognise a railing's data
    // object, so the same partitions yield no picks.
    spec.schema.erase(kBase);
    auto without = partition_fixture::open_file(spec);
    EXPECT_TRUE(ty::railing_picks(without, {{0, 50}}).picks.empty());
}

// An id object of a type (1, the id, 0), the SymbolInfo tag 71 bytes after
// the id, and a name before the baluster pattern at the given distance.
Bytes id_object(std::uint32_t id, std::uint16_t tag, std::u16string name, std::size_t name_at) {
    Builder b;
    b.fill(4, 0x66).put<std::uint32_t>(1).put(id).put<std::uint32_t>(0);
    // The id starts at offset 8, so the tag lands at 79. The resize below then sets where the name
    // begins, counted from the id; name_at must be at least 73, or the resize would cut the tag
    // off again.
    b.put_at<std::uint16_t>(4 + 4 + 71, tag);
    b.b.resize(4 + 4 + name_at, std::byte{0x66});
    // The closing 800 bytes exceed the 760 that the test treats as too far, which keeps one record
    // from picking up the name of the next.
    b.counted(name).fill(4, 0xFF).put<std::uint16_t>(kBaluster).fill(800, 0x66);
    return b.b;
}

TEST(SystemTypes, RailingNamesFromIdObjects) {
    partition_fixture::FileSpec spec;
    spec.schema = {{kSymbolInfo, "SymbolInfo"}, {kBaluster, "BalusterPattern"}};
    spec.partitions = {
        {"Partitions/2", cat({id_object(900, kSymbolInfo, u"Old", 300), id_object(903, kSymbolInfo, u"Same", 300)})},
        {"Partitions/6", cat({id_object(900, kSymbolInfo, u"New", 300), id_object(901, 0x7777, u"Wrong tag", 300),
                              id_object(902, kSymbolInfo, u"Too far", 760)})},
    };
    auto file = partition_fixture::open_file(spec);
    // Type 900 takes its name from the later stream, while 903 shows that an earlier stream still
    // counts when no later one has the id. 901 fails on its tag and 902 on its distance, and both
    // are absent from the result instead of being listed as undecided.
    EXPECT_EQ(ty::railing_id_object_names(file, {900, 901, 902, 903}), (ty::TypeNames{{900, "New"}, {903, "Same"}}));
}

// A type's id object (1, the 64-bit id), the type class tag 71 bytes after
// the id, and from 80 bytes on the name and the text that follows it.
Bytes type_object(std::uint32_t id, std::u16string name, bool followed = true, std::uint16_t tag = 4059) {
    Builder b;
    b.fill(4, 0x66).put<std::uint32_t>(1).put<std::uint64_t>(id);
    // The id starts at offset 8, which puts the two tag bytes at 79 and 80. A record cut to 80
    // bytes therefore keeps just the first of them.
    b.put_at<std::uint16_t>(8 + 71, tag);
    b.b.resize(8 + 80, std::byte{0x66});
    // The name and the following text are separate optional records. With an empty name the "Model
    // Text" record moves up to offset 88, where the name record would have started.
    if (!name.empty()) b.fill(4, 0xFF).put<std::uint16_t>(329).counted(name);
    if (followed) b.fill(4, 0xFF).put<std::uint16_t>(2027).counted(u"Model Text");
    b.fill(512, 0x66);  // out of the next record's reach
    return b.b;
}

DecodedElement listed(std::string cls, std::optional<std::uint32_t> id) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    return e;
}

ty::References references(std::map<std::uint32_t, std::vector<std::uint64_t>> lists) {
    // The returned function owns the map, so it stays valid after the caller's argument is gone.
    // An element without an id or without an entry yields nullopt, which is distinct from an entry
    // with an empty list.
    return [lists = std::move(lists)](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        const auto it = e.id ? lists.find(*e.id) : lists.end();
        if (it == lists.end()) return std::nullopt;
        return it->second;
    };
}

TEST(KindTypes, ModelTextTypesFromTheirRecords) {
    Bytes short_record = type_object(104, u"Cut");
    short_record.resize(8 + 72);  // the class tag runs past the stream
    auto file = file_of({
        {"Partitions/1", cat({type_object(100, u"Arial 10"), type_object(101, u"Arial 20"), type_object(102, u"X"),
                              type_object(103, u"No follower", false), type_object(7, u"Own"), type_object(106, u"Same"),
                              type_object(107, u"P"), type_object(107, u"Q"), type_object(108, u"Other class", true, 4000)})},
        {"Partitions/2", cat({type_object(102, u"Y"), type_object(106, u"Same"), short_record})},
    });
    // Names must agree here, unlike in type_data_names where a later stream wins. Type 102 is "X"
    // in one stream and "Y" in the other, so it is listed without a name; 106 agrees and is kept.
    // 107 gets no entry, nor do 103 without the following text, 104 with its cut tag and 108 with
    // another class tag.
    EXPECT_EQ(ty::model_text_type_names(file, {100, 102, 103, 104, 106, 107, 108}),
              (ty::TypeNames{{100, "Arial 10"}, {102, std::nullopt}, {106, "Same"}}));  // 107 disagrees within its stream

    std::vector<DecodedElement> group{listed("GenericModel", 1), listed("GenericModel", 2), listed("GenericModel", 3),
                                      listed("GenericModel", 4), listed("GenericModel", 5), listed("GenericModel", 6),
                                      listed("GenericModel", 7), listed("GenericModel", 8), listed("Wall", 9),
                                      listed("GenericModel", 10), listed("GenericModel", 11)};
    rvt::research::partition_schema_mvp::push(group[1].fields, "m_family_name", InstanceField::text_value("Own family"));
    // Elements 1 and 7 list their own ids; 7 even has a matching type record, yet an element must
    // not become its own type. 0x100000064 has 100 as its low half, so comparing 32 bits would
    // give element 8 a second type. Element 11 has no list.
    const auto lists = references({{1, {100, 1}}, {2, {100}}, {3, {100, 101}}, {4, {100, 102}}, {5, {103}}, {6, {104}},
                                   {7, {7}}, {8, {106, 0x100000064ull}}, {9, {100}}, {10, {107}}});
    auto other_release = group;
    ty::attach_model_text_types(file, 2025, other_release, lists);
    // For 2025 nothing is added: the one field left is the family name that element 2 had before
    // the call.
    for (const auto& e : other_release) EXPECT_EQ(e.fields.size(), e.id == 2u ? 1u : 0u);

    ty::attach_model_text_types(file, 2024, group, lists);
    const std::vector<std::string> arial{"m_type_id=100", "m_type_name=Arial 10", "m_family_name=Model Text",
                                         "m_family_name_source=system_family_by_type_kind"};
    EXPECT_EQ(type_fields(group[0]), arial);
    EXPECT_EQ(group[1].fields.size(), 1u);  // already has a family
    EXPECT_TRUE(group[2].fields.empty());   // two decided types
    EXPECT_EQ(type_fields(group[3]), arial);      // the other is undecided
    // These are indices, one below the element ids: types 103 and 104 without a usable record, the
    // element listing itself, the wall, type 107 with its two names, and the element without
    // references.
    for (const std::size_t k : {4, 5, 6, 8, 9, 10}) EXPECT_TRUE(group[k].fields.empty()) << k;
    EXPECT_EQ(type_fields(group[7]), (std::vector<std::string>{"m_type_id=106", "m_type_name=Same", "m_family_name=Model Text",
                                                         "m_family_name_source=system_family_by_type_kind"}));
}

TEST(KindTypes, WallSweepTypesAndNamesOfTheirOwn) {
    Bytes undecided = cat({type_block(203, u"One"), type_block(203, u"Two")});
    // Two sources work together: the records in stream 1 show which ids are types of the wanted
    // class, and the element data in stream 3 names them. Type 203 has two names in one stream and
    // no other copy to settle it, and 204 carries another class tag.
    auto file = file_of({
        {"Partitions/1", cat({type_object(200, u""), type_object(202, u""), type_object(203, u""), type_object(204, u"", true, 4000)})},
        {"Partitions/3", cat({type_block(200, u"Sweep A"), type_block(202, u"Sweep B"), undecided})},
    });
    std::vector<DecodedElement> group{listed("WallSweep", 1),   listed("WallSweep", 4711), listed("WallSweep", 3),
                                      listed("WallSweep", 4),   listed("WallSweep", std::nullopt), listed("Wall", 6),
                                      listed("WallSweep", 7)};
    // Written out instead of using references(), because the element without an id needs a list
    // here. That way its missing id, not a missing list, is what keeps it from getting a name.
    const auto lists = [](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        const std::map<std::uint32_t, std::vector<std::uint64_t>> by_id{
            {1, {200, 1}}, {4711, {201, 204}}, {3, {200, 202}}, {4, {203}}, {6, {201}}, {7, {}}};
        if (!e.id) return std::vector<std::uint64_t>{201};
        const auto it = by_id.find(*e.id);
        return it == by_id.end() ? std::nullopt : std::optional(it->second);
    };
    auto other_release = group;
    ty::attach_wall_sweep_types(file, 2025, other_release, lists);
    for (const auto& e : other_release) EXPECT_TRUE(e.fields.empty());

    ty::attach_wall_sweep_types(file, 2024, group, lists);
    EXPECT_EQ(type_fields(group[0]), (std::vector<std::string>{"m_type_id=200", "m_type_name=Sweep A", "m_family_name=Wall Sweep",
                                                         "m_family_name_source=system_family_by_category"}));
    // Neither 201, which has no record, nor 204 counts as a type, so the sweep has none of its own
    // and its id becomes its element name. The last sweep, with an empty list, gets "7" the same
    // way.
    EXPECT_EQ(type_fields(group[1]), (std::vector<std::string>{"m_element_name=4711"}));
    EXPECT_TRUE(group[2].fields.empty());  // two types
    EXPECT_TRUE(group[3].fields.empty());  // its one type has no decided name
    EXPECT_TRUE(group[4].fields.empty());  // no own id
    EXPECT_TRUE(group[5].fields.empty());
    EXPECT_EQ(type_fields(group[6]), (std::vector<std::string>{"m_element_name=7"}));

    // A second run over its own results must add no fields, neither repeating the type fields nor
    // naming a sweep again.
    const auto before = group;
    ty::attach_wall_sweep_types(file, 2024, group, lists);
    for (std::size_t k = 0; k < group.size(); ++k) EXPECT_EQ(group[k].fields.size(), before[k].fields.size()) << k;
}

TEST(KindTypes, CurtainPanelsOfLayeredWallTypes) {
    std::vector<DecodedElement> list{listed("CurtainWallPanel", 1), listed("CurtainWallPanel", 2), listed("CurtainWallPanel", 3),
                                     listed("CurtainWallPanel", 4), listed("CurtainWallPanel", 5)};
    std::vector<DecodedElement*> panels;
    for (auto& e : list) panels.push_back(&e);
    const auto lists = references({{1, {300, 300}}, {2, {300, 301}}, {3, {0x10000012Cull, 999, 300}}, {5, {999}}});
    // Picks hold the panel's index, not its id. Panel 1 repeats 300 and still has one wall type,
    // while panel 2 has two and gets no pick. 0x10000012C has 300 as its low half but is a
    // different id; panel 3 is picked for the plain 300 at the end of its list.
    EXPECT_EQ(ty::panel_wall_picks(panels, lists, {300, 301}), (std::vector<ty::TypePick>{{0, 300}, {2, 300}}));
    EXPECT_TRUE(ty::panel_wall_picks(panels, lists, {}).empty());

    namespace mvp = rvt::research::partition_schema_mvp;
    // The doubled type id checks that a panel is marked once: two ids and one mark make the three
    // fields expected below. Type 301 is not among the walls passed in, and the text "300" does
    // not count as a reference.
    mvp::push(list[0].fields, "m_type_id", mvp::element_ref(300));
    mvp::push(list[0].fields, "m_type_id", mvp::element_ref(300));
    mvp::push(list[1].fields, "m_type_id", mvp::element_ref(301));
    mvp::push(list[2].fields, "m_type_id", InstanceField::text_value("300"));
    ty::mark_panel_walls(panels, {300});
    EXPECT_EQ(list[0].fields.back().first, "m_curtain_panel_is_wall");
    EXPECT_EQ(list[0].fields.size(), 3u);
    EXPECT_EQ(mvp::first_of(list[0].fields, "m_curtain_panel_is_wall", InstanceField::Kind::Bool)->flag, true);
    for (const std::size_t k : {1, 2, 3}) EXPECT_FALSE(mvp::has_field(list[k].fields, "m_curtain_panel_is_wall")) << k;

    // Outside 2024 to 2027 the file is not read at all.
    auto file = file_of({});
    const auto before = list;
    ty::attach_panel_wall_types(file, 2023, panels);
    for (std::size_t k = 0; k < list.size(); ++k) EXPECT_EQ(list[k].fields.size(), before[k].fields.size());
}

}  // namespace

// The helpers from the unnamed namespace above remain usable here, as their names are visible
// through the rest of this source file.
TEST(KindTypes, NativeTypesOfLevelsPipesRampsAndSweeps) {
    const auto with = [](DecodedElement e, std::string field) {
        e.fields.emplace_back(std::move(field), InstanceField::text_value("set"));
        return e;
    };
    const std::vector<DecodedElement> original{listed("Level", 1),
                                               listed("Pipe", 2),
                                               listed("Ramp", 3),
                                               listed("WallSweep", 4),
                                               with(listed("Level", 5), "m_type_name"),
                                               with(listed("Pipe", 6), "m_element_name"),
                                               listed("Pipe", std::nullopt),
                                               listed("Wall", 8),
                                               listed("Pipe", 9),
                                               listed("Pipe", 10)};
    std::vector<rvt::research::native_element_types::Wanted> asked;
    // Stands in for reading the file: it stores each request in asked, then gives the same answer,
    // keyed by element id. The answer includes element 5, which is not requested, so a result for
    // it must not be applied.
    const auto read = [&](const rvt::research::native_element_types::Wanted& wanted)
        -> std::expected<rvt::research::native_element_types::TypeNames, rvt::error::Error> {
        asked.push_back(wanted);
        // Pipe 9 is not resolved; pipe 10's type does not fit 32 bits.
        return rvt::research::native_element_types::TypeNames{
            {1, {100, "Level 1 Head"}}, {2, {200, "Standard"}}, {3, {300, "Ramp 1"}}, {4, {400, "Cornice"}},
            {5, {100, "Other"}},        {10, {1ull << 32, "Wide"}}};
    };

    auto later = original;
    ty::attach_native_type_names(2025, later, read);
    ASSERT_EQ(asked.size(), 1u);
    // For 2025 just levels and pipes are asked for. Elements 5 and 6 already carry a type or
    // element name, one pipe has no id and the wall is of another class, so none of them is
    // requested.
    EXPECT_EQ(asked[0], (rvt::research::native_element_types::Wanted{{1, "Level"}, {2, "Pipe"}, {9, "Pipe"}, {10, "Pipe"}}));

    auto group = original;
    ty::attach_native_type_names(2024, group, read);
    // The second request adds ramps and wall sweeps for 2024. It sits at index 1 because asked
    // keeps the 2025 request.
    EXPECT_EQ(asked[1], (rvt::research::native_element_types::Wanted{
                            {1, "Level"}, {2, "Pipe"}, {3, "Ramp"}, {4, "WallSweep"}, {9, "Pipe"}, {10, "Pipe"}}));
    using S = std::vector<std::string>;
    EXPECT_EQ(type_fields(group[0]), (S{"m_type_id=100", "m_type_name=Level 1 Head"}));
    EXPECT_EQ(type_fields(group[2]), (S{"m_type_id=300", "m_type_name=Ramp 1"}));
    // The sweep also receives a family and its source, which the level and the ramp do not.
    EXPECT_EQ(type_fields(group[3]), (S{"m_type_id=400", "m_type_name=Cornice", "m_family_name=Wall Sweep",
                                        "m_family_name_source=system_family_by_category"}));
    EXPECT_EQ(group[4].fields.size(), 1u);
    EXPECT_EQ(group[5].fields.size(), 1u);
    EXPECT_TRUE(group[8].fields.empty());
    // The type id 1 << 32 would become 0 if cut to 32 bits, so the pipe gets neither the id nor
    // the name.
    EXPECT_TRUE(group[9].fields.empty());

    // A failing read writes nothing.
    group = original;
    ty::attach_native_type_names(2024, group, [](const auto&) -> std::expected<rvt::research::native_element_types::TypeNames, rvt::error::Error> {
        return std::unexpected(rvt::error::Error::invalid_input("record budget exhausted"));
    });
    for (std::size_t k = 0; k < group.size(); ++k) EXPECT_EQ(group[k].fields.size(), original[k].fields.size()) << k;
}
