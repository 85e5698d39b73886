// The frame's decisions where a part's name is there but empty, where a
// record holds 9 groups, where a stray record stands first in a nameless
// HEADER, where a nameless section holds stored data, where a nameless part
// holds only the end markers of other parts, and where table records stand
// outside any table; text and binary.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/writer_habits_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

// Where the pair at `index` of the file's pairs stands, as the notes name it.
std::string place_of_pair(const Pairs& pairs, std::size_t index, std::string_view form) {
    if (form == "text") return fmt::format("line {}", 2 * index + 1);
    return fmt::format("byte {}", fixtures::binary_dxf(Pairs(pairs.begin(), pairs.begin() + index)).size());
}

std::size_t index_of(const Pairs& pairs, const std::pair<std::int32_t, std::string>& pair) {
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i] == pair) return i;
    ADD_FAILURE() << "no pair " << pair.first << " " << pair.second;
    return 0;
}

const Pairs kLayers = {{0, "LAYER"}, {5, "40"}, {2, "Walls"}, {70, "0"}, {62, "5"},
                       {0, "LAYER"}, {5, "41"}, {2, "Doors"}, {70, "0"}, {62, "2"}};

// A SECTION's or a TABLE's 2 group that holds nothing or only blanks is a
// missing name: the part is read as what it holds, and the note says the
// name was empty. Where nothing tells, the refusal says it too.
TEST(FrameDecisions, EmptyNameIsMissing) {
    Pairs lines;
    for (int i = 0; i < 46; ++i) lines = concat({lines, line(fmt::format("{:X}", 0x100 + i))});
    for (const char* name : {"", "   "}) {
        const Pairs entities = concat({{{0, "SECTION"}, {2, name}}, lines, {{0, "ENDSEC"}, {0, "EOF"}}});
        const Pairs tables = concat(
            {section("TABLES",
                     concat({{{0, "TABLE"}, {2, name}, {5, "2"}, {70, "2"}}, kLayers, {{0, "ENDTAB"}}})),
             {{0, "EOF"}}});
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{:?} {}", name, form));
            auto o = read_dxf(file_of(entities, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            EXPECT_EQ(kinds_in(o->document, "*Model_Space"), std::vector<std::string>(46, "LINE"));
            EXPECT_EQ(mended(o->document),
                      (std::vector<std::string>{fmt::format(
                          "Section at {} has an empty name; it was read as ENTITIES by what it holds",
                          place_of_pair(entities, 0, form))}));

            auto t = read_dxf(file_of(tables, form));
            ASSERT_TRUE(t.has_value()) << t.error().to_string();
            const CadDocument& doc = t->document;
            ASSERT_NE(doc.layers.get("Walls"), nullptr);
            EXPECT_EQ(doc.layers.get("Walls")->color, Color::index(5));
            ASSERT_NE(doc.layers.get("Doors"), nullptr);
            EXPECT_EQ(doc.layers.get("Doors")->color, Color::index(2));
            EXPECT_EQ(doc.header.layers_control, Handle{2});
            EXPECT_EQ(mended(doc), (std::vector<std::string>{fmt::format(
                                       "Table at {} has an empty name; it was read as LAYER by its records",
                                       place_of_pair(tables, 2, form))}));
        }
    }
    auto o = read_pairs({{0, "SECTION"}, {2, " "}, {0, "GIZMO"}, {1, "x"}, {0, "ENDSEC"}, {0, "EOF"}});
    ASSERT_FALSE(o.has_value());
    EXPECT_EQ(o.error().to_string(),
              "Parse error: section at line 1 has an empty name, and what it holds does not tell which "
              "section it is");
    auto t = read_pairs(fixtures::tables_file({{0, "TABLE"}, {2, ""}, {0, "GIZMO"}, {0, "ENDTAB"}}));
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(
        t.error().to_string(),
        "Parse error: table at line 5 has an empty name, and its records do not tell which table it is");
}

// A 9 group inside a record is one of the record's groups, not a header
// variable: a nameless OBJECTS section whose XRECORD holds more 9 groups
// than the section holds objects is read as OBJECTS, the XRECORD whole and
// nothing said left out. A section read as HEADER leaves such a record out
// whole: its 9 groups set no variable.
TEST(FrameDecisions, NineInsideARecordIsTheRecords) {
    Pairs xrecord{{0, "XRECORD"}, {5, "20"}, {330, "C"}, {100, "AcDbXrecord"}, {280, "1"}};
    for (int i = 0; i < 12; ++i) xrecord.push_back({9, fmt::format("property {}", i)});
    const Pairs dictionary = {{0, "DICTIONARY"},       {5, "C"},          {330, "0"},
                              {100, "AcDbDictionary"}, {3, "Properties"}, {350, "20"}};
    const Pairs objects = concat({{{0, "SECTION"}}, dictionary, xrecord, {{0, "ENDSEC"}, {0, "EOF"}}});
    const Pairs header = concat({{{0, "SECTION"},
                                  {9, "$LTSCALE"},
                                  {40, "2"},
                                  {9, "$TEXTSIZE"},
                                  {40, "0.5"},
                                  {0, "XRECORD"},
                                  {5, "20"},
                                  {9, "$LTSCALE"},
                                  {40, "7"},
                                  {9, "$PDSIZE"},
                                  {40, "3"}},
                                 {{0, "ENDSEC"}, {0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(objects, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const ObjectType* x = o->document.get_object(Handle{0x20});
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->get_if<XRecord>(), nullptr);
        EXPECT_EQ(x->get_if<XRecord>()->entries.size(), 12u);  // its twelve 9 groups
        EXPECT_TRUE(o->document.objects.contains(Handle{0xC}));
        EXPECT_EQ(mended(o->document),
                  (std::vector<std::string>{
                      fmt::format("Section at {} has no name; it was read as OBJECTS by what it holds",
                                  place_of_pair(objects, 0, form))}));

        auto h = read_dxf(file_of(header, form));
        ASSERT_TRUE(h.has_value()) << h.error().to_string();
        EXPECT_EQ(h->document.header.ltscale, 2.0);
        EXPECT_EQ(h->document.header.textsize, 0.5);
        EXPECT_EQ(h->document.header.pdsize, HeaderVariables{}.pdsize);
        const std::string at = place_of_pair(header, 0, form);
        EXPECT_EQ(mended(h->document),
                  (std::vector<std::string>{
                      fmt::format("Section at {} has no name; it was read as HEADER by what it holds", at),
                      fmt::format(
                          "left out 1 XRECORD record of the section at {}: read as HEADER, the section holds "
                          "no XRECORD record",
                          at)}));
    }
}

// A header is a header by what it holds: a nameless HEADER whose first
// record is a stray entity, with another among its variables, is read as
// HEADER with every variable (its code page decodes the texts after it);
// each stray record is left out up to the next variable, and said.
TEST(FrameDecisions, StrayRecordFirstInANamelessHeader) {
    const Pairs header = {{0, "SECTION"},    {0, "LINE"},        {5, "2A"},      {8, "0"},        {10, "0"},
                          {20, "0"},         {11, "1"},          {21, "1"},      {9, "$ACADVER"}, {1, "AC1015"},
                          {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {0, "CIRCLE"},  {5, "2B"},       {8, "0"},
                          {10, "0"},         {20, "0"},          {40, "1"},      {9, "$LTSCALE"}, {40, "2"},
                          {9, "$TEXTSIZE"},  {40, "0.5"},        {0, "ENDSEC"}};
    const Pairs entities = section("ENTITIES", {{0, "TEXT"}, {5, "2C"}, {8, "0"}, {10, "0"}, {20, "0"},
                                                {40, "1"}, {1, "\xCF\xF0\xE8\xE2\xE5\xF2"}});
    const Pairs pairs = concat({header, entities, {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        EXPECT_EQ(doc.version, DxfVersion::AC1015);
        EXPECT_EQ(doc.header.dwgcodepage, "ANSI_1251");
        EXPECT_EQ(doc.header.ltscale, 2.0);
        EXPECT_EQ(doc.header.textsize, 0.5);
        EXPECT_EQ(kinds_in(doc, "*Model_Space"), std::vector<std::string>{"TEXT"});
        const auto texts = entities_of<Text>(doc);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->value, "\u041F\u0440\u0438\u0432\u0435\u0442");
        const std::string at = place_of_pair(pairs, 0, form);
        EXPECT_EQ(mended(doc),
                  (std::vector<std::string>{
                      fmt::format("Section at {} has no name; it was read as HEADER by what it holds", at),
                      fmt::format("left out 1 LINE record of the section at {}: read as HEADER, the section holds "
                                  "no LINE record",
                                  at),
                      fmt::format("left out 1 CIRCLE record of the section at {}: read as HEADER, the section "
                                  "holds no CIRCLE record",
                                  at)}));
    }
}

// A table record that stands outside any table, in a section of any name
// or none, is read into its table, said once: never kept as a custom
// object or entity, which no DWG could hold. A nameless part of only such
// records is read as TABLES.
TEST(FrameDecisions, TableRecordsOutsideAnyTable) {
    const Pairs walls(kLayers.begin(), kLayers.begin() + 5), doors(kLayers.begin() + 5, kLayers.end());
    const Pairs root = {{0, "DICTIONARY"}, {5, "C"},   {330, "0"},  {100, "AcDbDictionary"},
                        {3, "A"},          {350, "30"}, {3, "B"},   {350, "31"}};
    const Pairs dictionaries = {{0, "DICTIONARY"}, {5, "30"}, {330, "C"}, {100, "AcDbDictionary"},
                                {0, "DICTIONARY"}, {5, "31"}, {330, "C"}, {100, "AcDbDictionary"}};
    const Pairs entities = section("ENTITIES", line("80"));
    const auto read_two = [](std::string_view in) {
        return fmt::format("Read 2 table records that stand outside any table in {} into their tables: \"LAYER\"",
                           in);
    };
    struct Case {
        const char* shape;
        Pairs pairs;
        std::string named;  // how the note names a nameless part ("{}": its place), if any
        std::string in;     // the section that read them
    };
    const Case cases[] = {
        {"a nameless section of objects and layers after OBJECTS",
         concat({section("OBJECTS", root), {{0, "SECTION"}}, dictionaries, kLayers, {{0, "ENDSEC"}}}),
         "Section at {} has no name; it was read as OBJECTS by what it holds", "OBJECTS"},
        {"ENTITIES", section("ENTITIES", concat({line("80"), kLayers, line("81")})), "", "ENTITIES"},
        {"OBJECTS", section("OBJECTS", concat({root, dictionaries, kLayers})), "", "OBJECTS"},
        {"a block and BLOCKS between blocks",
         section("BLOCKS",
                 concat({block("B", "60", concat({circle("61"), walls})), doors, block("C", "62", circle("63"))})),
         "", "BLOCKS"},
        {"a nameless section of layers alone", concat({{{0, "SECTION"}}, kLayers, {{0, "ENDSEC"}}, entities}),
         "Section at {} has no name; it was read as TABLES by what it holds", "TABLES"},
        {"layers outside any section", concat({kLayers, entities}),
         "Records at {} stand outside any section; they were read as TABLES by what they hold", "TABLES"},
    };
    for (const Case& c : cases)
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{}, {}", c.shape, form));
            const Pairs pairs = concat({c.pairs, {{0, "EOF"}}});
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            const CadDocument back = io::dwg::testing::via_dwg(o->document);
            for (const CadDocument* doc : {&std::as_const(o->document), &back}) {
                ASSERT_NE(doc->layers.get("Walls"), nullptr);
                EXPECT_EQ(doc->layers.get("Walls")->color, Color::index(5));
                EXPECT_EQ(doc->layers.get("Walls")->handle, Handle{0x40});
                ASSERT_NE(doc->layers.get("Doors"), nullptr);
                EXPECT_EQ(doc->layers.get("Doors")->color, Color::index(2));
            }
            std::vector<std::string> notes;
            // The nameless part begins at its SECTION, or at the first pair.
            std::size_t at = 0;
            for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
                if (pairs[i] == std::pair<std::int32_t, std::string>{0, "SECTION"} && pairs[i + 1].first != 2) at = i;
            if (!c.named.empty()) notes.push_back(fmt::format(fmt::runtime(c.named), place_of_pair(pairs, at, form)));
            notes.push_back(read_two(c.in));
            EXPECT_EQ(mended(o->document), notes);
        }
}

// A nameless section of stored data (its schemas and records) is read as
// ACDSDATA: the solid takes its ACIS data, and no schema or record becomes
// an object of the drawing.
TEST(FrameDecisions, NamelessStoredDataIsAcdsdata) {
    const Pairs entities = section("ENTITIES", {{0, "3DSOLID"}, {5, "1A"}, {8, "0"}});
    const Pairs acds = {{0, "SECTION"},
                        {70, "2"},
                        {71, "2"},
                        {0, "ACDSSCHEMA"},
                        {90, "0"},
                        {1, "AcDb3DSolid_ASM_Data"},
                        {2, "AcDbDs::ID"},
                        {280, "10"},
                        {91, "8"},
                        {0, "ACDSRECORD"},
                        {90, "0"},
                        {2, "AcDbDs::ID"},
                        {280, "10"},
                        {320, "1A"},
                        {2, "ASM_Data"},
                        {280, "15"},
                        {94, "4"},
                        {310, "41434953"},
                        {0, "ENDSEC"}};
    const Pairs pairs = concat({entities, acds, {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        const Solid3D* solid = doc.get_entity(Handle(0x1A))->get_if<Solid3D>();
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->acis_data.sab, (std::vector<std::uint8_t>{0x41, 0x43, 0x49, 0x53}));
        for (const auto& [h, object] : doc.objects) EXPECT_EQ(object.get_if<DataObject>(), nullptr) << h.value;
        EXPECT_EQ(mended(doc), (std::vector<std::string>{fmt::format(
                                   "Section at {} has no name; it was read as ACDSDATA by what it holds",
                                   place_of_pair(pairs, entities.size(), form))}));
    }
}

// A nameless section or table that holds only the end markers of other
// parts, or a nameless section of pairs that tell nothing (a preview's,
// however many, up to its ENDSEC or the next section) holds nothing to
// read: passed over with one note, the rest of the file read.
TEST(FrameDecisions, PartOfEndMarkersHoldsNothing) {
    struct Case {
        const char* shape;
        Pairs pairs;
        std::pair<std::int32_t, std::string> part;  // the part's first pair
        std::string note;                           // after "{place}"
    };
    const Pairs tail = concat({section("ENTITIES", line("80")), {{0, "EOF"}}});
    // More pairs that tell nothing than a section's head may hold.
    const Pairs preview(100, {310, "0011223344556677"});
    const Case cases[] = {
        {"a section",
         concat({{{0, "SECTION"}, {0, "ENDTAB"}, {0, "ENDBLK"}, {5, "9"}, {0, "ENDSEC"}}, tail}),
         {0, "SECTION"},
         "Section at {} has no name and holds only the end markers of other parts; it was passed over"},
        {"a section whose name is empty",
         concat({{{0, "SECTION"}, {2, ""}, {0, "ENDBLK"}, {0, "ENDTAB"}, {0, "ENDSEC"}}, tail}),
         {0, "SECTION"},
         "Section at {} has an empty name and holds only the end markers of other parts; it was passed over"},
        {"a section of a preview's pairs",
         concat({{{0, "SECTION"}, {90, "1000"}}, preview, {{0, "ENDSEC"}}, tail}),
         {0, "SECTION"},
         "Section at {} has no name and holds no record; it was passed over"},
        {"a section of a preview's pairs whose name is empty",
         concat({{{0, "SECTION"}, {2, " "}, {90, "1000"}}, preview, tail}),
         {0, "SECTION"},
         "Section at {} has an empty name and holds no record; it was passed over"},
        // As few as a head may hold, said alike.
        {"a section of a few of a preview's pairs",
         concat({{{0, "SECTION"}, {90, "8"}, {310, "0011223344556677"}, {0, "ENDSEC"}}, tail}),
         {0, "SECTION"},
         "Section at {} has no name and holds no record; it was passed over"},
        {"a few of a preview's pairs before the next section",
         concat({{{0, "SECTION"}, {90, "8"}, {310, "0011223344556677"}}, tail}),
         {0, "SECTION"},
         "Section at {} has no name and holds no record; it was passed over"},
        {"a section of one pair whose name is empty",
         concat({{{0, "SECTION"}, {2, " "}, {90, "8"}, {0, "ENDSEC"}}, tail}),
         {0, "SECTION"},
         "Section at {} has an empty name and holds no record; it was passed over"},
        {"a table",
         concat({section("TABLES", concat({{{0, "TABLE"}, {0, "ENDBLK"}, {0, "ENDTAB"}},
                                           fixtures::table("LAYER", kLayers)})),
                 tail}),
         {0, "TABLE"},
         "Table at {} has no name and holds only the end markers of other parts; it was passed over"},
    };
    for (const Case& c : cases)
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{}, {}", c.shape, form));
            auto o = read_dxf(file_of(c.pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            EXPECT_EQ(kinds_in(o->document, "*Model_Space"), (std::vector<std::string>{"LINE"}));
            if (c.part.second == "TABLE") {
                EXPECT_NE(o->document.layers.get("Walls"), nullptr);
                EXPECT_NE(o->document.layers.get("Doors"), nullptr);
            }
            EXPECT_EQ(mended(o->document),
                      (std::vector<std::string>{fmt::format(
                          fmt::runtime(c.note), place_of_pair(c.pairs, index_of(c.pairs, c.part), form))}));
        }
}

// The look-ahead for a HEADER that stands after other sections decides a
// section's head as the read does: a HEADER whose name follows a comment,
// or whose SECTION follows a SECTION with no name, still sets the code page
// of the texts before it.
TEST(FrameDecisions, LateHeaderFoundAsTheReadFindsIt) {
    const Pairs entities = section("ENTITIES", {{0, "TEXT"}, {5, "2A"}, {8, "0"}, {10, "0"}, {20, "0"},
                                                {40, "1"}, {1, "\xCF\xF0\xE8\xE2\xE5\xF2"}});
    const Pairs variables = {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}};
    for (const Pairs& head : {Pairs{{0, "SECTION"}, {999, "written by a converter"}, {2, "HEADER"}},
                              Pairs{{0, "SECTION"}, {0, "SECTION"}, {2, "HEADER"}}}) {
        const Pairs pairs = concat({entities, head, variables, {{0, "ENDSEC"}, {0, "EOF"}}});
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{} {}", head[1].second, form));
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            const auto texts = entities_of<Text>(o->document);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->value, "\u041F\u0440\u0438\u0432\u0435\u0442");
        }
    }
}

// A nameless block the frame never met (the frame passes over a few pairs
// that do not read, then ends) takes an anonymous name no block record
// holds: not knowing the whole file, not its owner's, which the frame
// would give it (the record *U1 that no block defines).
TEST(FrameDecisions, NamelessBlockPastTheFramesEnd) {
    std::string file = fixtures::text_dxf(concat(
        {section("TABLES", fixtures::table("BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {5, "50"}, {2, "*U1"}})),
         {{0, "SECTION"}, {2, "BLOCKS"}}}));
    for (int i = 0; i < 70; ++i) file += "bad\n";
    file += fixtures::text_dxf({{0, "BLOCK"},
                                {5, "70"},
                                {330, "50"},
                                {8, "0"},
                                {70, "0"},
                                {0, "ENDBLK"},
                                {5, "71"},
                                {8, "0"},
                                {0, "ENDSEC"},
                                {0, "EOF"}});
    auto o = read_dxf(file, true);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const BlockRecord* b = o->document.block_records.get("*U2");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->anonymous);
    std::vector<std::string> named;
    for (const std::string& n : mended(o->document))
        if (n.starts_with("Block at ")) named.push_back(n);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_TRUE(named[0].ends_with(" has no name and names no block record; it was named \"*U2\""))
        << named[0];
}

}  // namespace
