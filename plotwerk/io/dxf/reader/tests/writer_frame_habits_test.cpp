// DXF files whose frame a writer left out in part, as other programs write
// them: sections, tables and blocks without their names, records outside
// any section, texts split inside a character, values under other codes,
// sections and tables given again, many small tables. Every record the
// writer wrote comes back, or the read says what it could not read.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/writer_habits_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;
using fixtures::table;

// Where a pair stands, as the notes name it: its line in a text file, its
// byte in a binary one (the first pair after the sentinel is byte 22).
std::string place(std::string_view form, int line, int byte) {
    return form == "text" ? fmt::format("line {}", line) : fmt::format("byte {}", byte);
}

// A SECTION whose name is missing is read as the section its records tell,
// and said; so are records outside any section; a SECTION where a name
// belongs begins the next section. Nothing is lost.
TEST(WriterHabits, SectionWithoutItsName) {
    const Pairs header = {{0, "SECTION"}, {9, "$LTSCALE"}, {40, "2.5"}, {0, "ENDSEC"}};
    const Pairs tables = concat({{{0, "SECTION"}},
                                 table("LAYER", {{0, "LAYER"}, {5, "40"}, {2, "Walls"}, {70, "0"}, {62, "3"}}),
                                 {{0, "ENDSEC"}}});
    const Pairs blocks = concat({{{0, "SECTION"}}, block("B", "70", circle("71")), {{0, "ENDSEC"}}});
    const Pairs entities = concat({{{0, "SECTION"}}, line("80"), {{0, "ENDSEC"}}});
    const Pairs objects = {{0, "SECTION"}, {0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {0, "ENDSEC"}};
    const Pairs classes = {{0, "SECTION"}, {0, "CLASS"}, {1, "MYCLASS"}, {2, "MyClass"}, {0, "ENDSEC"}};
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(concat({header, classes, tables, blocks, entities, objects, {{0, "EOF"}}}), form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        EXPECT_EQ(doc.header.ltscale, 2.5);
        EXPECT_NE(doc.classes.get_by_name("MYCLASS"), nullptr);
        ASSERT_NE(doc.layers.get("Walls"), nullptr);
        EXPECT_EQ(doc.layers.get("Walls")->color, Color::index(3));
        EXPECT_EQ(kinds_in(doc, "B"), (std::vector<std::string>{"CIRCLE"}));
        EXPECT_EQ(kinds_in(doc, "*Model_Space"), (std::vector<std::string>{"LINE"}));
        EXPECT_TRUE(doc.objects.contains(Handle{0xC}));
        const std::vector<std::string> notes = mended(doc);
        for (const char* name : {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"})
            EXPECT_EQ(std::ranges::count_if(notes, [&](const std::string& n) {
                          return n.starts_with("Section at ") &&
                                 n.ends_with(fmt::format("has no name; it was read as {} by what it holds", name));
                      }),
                      1)
                << name;
        EXPECT_EQ(notes.front(),
                  fmt::format("Section at {} has no name; it was read as HEADER by what it holds", place(form, 1, 22)));
    }

    // Records before an ENDSEC with no SECTION at all, and a bare SECTION
    // just before the BLOCKS section.
    const Pairs loose = concat({line("80"), {{0, "ENDSEC"}},
                                {{0, "SECTION"}, {0, "SECTION"}, {2, "BLOCKS"}},
                                block("B", "70", circle("71")),
                                {{0, "ENDSEC"}, {0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(loose, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        EXPECT_EQ(kinds_in(o->document, "*Model_Space"), (std::vector<std::string>{"LINE"}));
        EXPECT_EQ(kinds_in(o->document, "B"), (std::vector<std::string>{"CIRCLE"}));
        const std::vector<std::string> notes = mended(o->document);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0], fmt::format("Records at {} stand outside any section; they were read as ENTITIES by what "
                                        "they hold",
                                        place(form, 1, 22)));
        EXPECT_TRUE(notes[1].starts_with("Section at ")) << notes[1];
        EXPECT_TRUE(notes[1].ends_with(" has no name; the SECTION in its place begins the next section")) << notes[1];
    }

    // Where nothing tells: refused in one line that names the line.
    auto o = read_pairs({{0, "SECTION"}, {0, "GIZMO"}, {1, "x"}, {0, "ENDSEC"}});
    ASSERT_FALSE(o.has_value());
    EXPECT_EQ(o.error().to_string(),
              "Parse error: section at line 1 has no name, and what it holds does not tell which section it is");
    auto failsafe = read_pairs({{0, "SECTION"}, {0, "GIZMO"}, {0, "ENDSEC"}}, true);
    ASSERT_TRUE(failsafe.has_value());
    EXPECT_TRUE(has_notice(failsafe->document,
                           "Section at line 1 has no name, and what it holds does not tell which section it is"));
}

// Nameless blocks take, in turn, the anonymous names no record holds.
TEST(WriterHabits, NamelessBlocksTakeFreeNames) {
    const auto nameless = [](const char* handle) {
        return Pairs{{0, "BLOCK"}, {5, handle}, {8, "0"}, {70, "0"}, {0, "ENDBLK"}, {8, "0"}};
    };
    const Pairs pairs = concat({section("TABLES", table("BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {5, "50"}, {2, "*U1"},
                                                                          {0, "BLOCK_RECORD"}, {5, "51"}, {2, "*U3"}})),
                                section("BLOCKS", concat({nameless("70"), nameless("71"), nameless("72")})),
                                {{0, "EOF"}}});
    auto o = read_dxf(file_of(pairs, kForms[0]));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const std::vector<std::string> notes = mended(o->document);
    ASSERT_EQ(notes.size(), 3u);
    const char* names[] = {"\"*U2\"", "\"*U4\"", "\"*U5\""};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(notes[i].ends_with(std::string("it was named ") + names[i])) << notes[i];
}

// Where the pair at `index` of the file's pairs stands, as the notes name it.
std::string place_of_pair(const Pairs& pairs, std::size_t index, std::string_view form) {
    if (form == "text") return fmt::format("line {}", 2 * index + 1);
    return fmt::format("byte {}", fixtures::binary_dxf(Pairs(pairs.begin(), pairs.begin() + index)).size());
}

// The index of the first pair of the file that is this pair.
std::size_t index_of(const Pairs& pairs, const std::pair<std::int32_t, std::string>& pair, std::size_t from = 0) {
    for (std::size_t i = from; i < pairs.size(); ++i)
        if (pairs[i] == pair) return i;
    ADD_FAILURE() << "no pair " << pair.first << " " << pair.second;
    return 0;
}

// Reads each case's pairs in both forms and hands the drawing to check.
template <typename Case, std::size_t N, typename Check>
void read_each_case(const Case (&cases)[N], Check&& check) {
    for (const Case& c : cases)
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{}, {}", c.shape, form));
            auto o = read_dxf(file_of(c.pairs, form));
            if (!o) {
                ADD_FAILURE() << o.error().to_string();
                continue;
            }
            check(c, std::string_view(form), o->document);
        }
}

// A BLOCK without 2 or 3, owned (330) by owner unless that is empty.
Pairs nameless_block(const std::string& handle, const std::string& owner, Pairs body) {
    Pairs head{{0, "BLOCK"}, {5, handle}};
    if (!owner.empty()) head.push_back({330, owner});
    head.insert(head.end(), {{8, "0"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}});
    return concat({head, body, {{0, "ENDBLK"}, {5, handle + "0"}, {8, "0"}}});
}

Pairs block_records(const std::vector<std::pair<std::string, std::string>>& records) {
    Pairs out;
    for (const auto& [name, handle] : records) out.insert(out.end(), {{0, "BLOCK_RECORD"}, {5, handle}, {2, name}});
    return section("TABLES", table("BLOCK_RECORD", out));
}

Pairs insert_of(const std::string& block) {
    return section("ENTITIES", {{0, "INSERT"}, {5, "90"}, {8, "0"}, {2, block}, {10, "0"}, {20, "0"}});
}

// A nameless BLOCK is named once the whole file is known: the block record
// its 330 names only when that record is no space and no BLOCK of the file
// (earlier or later) defines it; else the first anonymous name no block and
// no record of the file holds. A named BLOCK always keeps its name and its
// contents, and an insert of it draws them.
TEST(WriterHabits, NamelessBlockNamedOnceTheFileIsKnown) {
    const Pairs spaces = block_records(
        {{"*Model_Space", "1F"}, {"*Paper_Space", "1E"}, {"*Paper_Space0", "1D"}, {"Profile", "50"}});
    struct Case {
        const char* shape;
        Pairs pairs;
        std::vector<std::pair<std::string, std::vector<std::string>>> blocks;  // name, kinds
        std::string note_end;
    };
    const Case cases[] = {
        {"its record has no BLOCK",
         concat({block_records({{"KB324 Bed Moulding", "50"}}),
                 section("BLOCKS", nameless_block("70", "50", circle("71"))), insert_of("KB324 Bed Moulding"),
                 {{0, "EOF"}}}),
         {{"KB324 Bed Moulding", {"CIRCLE"}}},
         " has no name; it took \"KB324 Bed Moulding\", the name of the block record its owner names"},
        // The read starts again for the frame, then for the code page of
        // the HEADER at the end.
        {"its record's name in the code page of a HEADER at the end",
         concat({block_records({{"\xCF\xF0", "50"}}), section("BLOCKS", nameless_block("70", "50", circle("71"))),
                 insert_of("\xCF\xF0"),
                 section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}),
                 {{0, "EOF"}}}),
         {{"\u041F\u0440", {"CIRCLE"}}},
         " has no name; it took \"\u041F\u0440\", the name of the block record its owner names"},
        {"330 names model space",
         concat({spaces, section("BLOCKS", concat({block("*Model_Space", "60", {}),
                                                   nameless_block("70", "1F", circle("71"))})),
                 {{0, "EOF"}}}),
         {{"*Model_Space", {}}, {"*U1", {"CIRCLE"}}},
         " has no name and its owner names the space \"*Model_Space\"; it was named \"*U1\""},
        {"330 names paper space",
         concat({spaces, section("BLOCKS", nameless_block("70", "1E", circle("71"))), {{0, "EOF"}}}),
         {{"*Paper_Space", {}}, {"*U1", {"CIRCLE"}}},
         " has no name and its owner names the space \"*Paper_Space\"; it was named \"*U1\""},
        // Another layout's paper space is a block of its own.
        {"330 names another layout's paper space",
         concat({spaces, section("BLOCKS", nameless_block("70", "1D", circle("71"))), {{0, "EOF"}}}),
         {{"*Paper_Space0", {"CIRCLE"}}},
         " has no name; it took \"*Paper_Space0\", the name of the block record its owner names"},
        {"its record's BLOCK comes later",
         concat({spaces,
                 section("BLOCKS", concat({nameless_block("70", "50", circle("71")), block("Profile", "72", line("73"))})),
                 insert_of("Profile"), {{0, "EOF"}}}),
         {{"Profile", {"LINE"}}, {"*U1", {"CIRCLE"}}},
         " has no name and its owner names \"Profile\", which another block defines; it was named \"*U1\""},
        {"its record's BLOCK came earlier",
         concat({spaces,
                 section("BLOCKS", concat({block("Profile", "72", line("73")), nameless_block("70", "50", circle("71"))})),
                 {{0, "EOF"}}}),
         {{"Profile", {"LINE"}}, {"*U1", {"CIRCLE"}}},
         " has no name and its owner names \"Profile\", which another block defines; it was named \"*U1\""},
        {"its record stands in TABLES after BLOCKS",
         concat({section("BLOCKS", nameless_block("70", "50", circle("71"))), spaces, insert_of("Profile"),
                 {{0, "EOF"}}}),
         {{"Profile", {"CIRCLE"}}},
         " has no name; it took \"Profile\", the name of the block record its owner names"},
        {"it names no record",
         concat({spaces, section("BLOCKS", nameless_block("70", "99", circle("71"))), {{0, "EOF"}}}),
         {{"*U1", {"CIRCLE"}}},
         " has no name and names no block record; it was named \"*U1\""},
        // An R12 file: no block records; the file's own *U1 keeps its name
        // and the CIRCLE its insert draws.
        {"R12: the file's own *U1 comes later",
         concat({section("BLOCKS", concat({nameless_block("70", "", line("71")), block("*U1", "72", circle("73"))})),
                 insert_of("*U1"), {{0, "EOF"}}}),
         {{"*U1", {"CIRCLE"}}, {"*U2", {"LINE"}}},
         " has no name and names no block record; it was named \"*U2\""},
    };
    read_each_case(cases, [&](const Case& c, std::string_view form, const CadDocument& doc) {
        for (const auto& [name, kinds] : c.blocks) EXPECT_EQ(kinds_in(doc, name), kinds) << name;
        // The anonymous name a block took makes its record anonymous.
        if (const std::size_t at = c.note_end.find("it was named \""); at != std::string::npos) {
            const std::string name = c.note_end.substr(at + 14, c.note_end.size() - at - 15);
            ASSERT_NE(doc.block_records.get(name), nullptr) << name;
            EXPECT_TRUE(doc.block_records.get(name)->anonymous) << name;
        }
        EXPECT_EQ(doc.block_records.get(""), nullptr);
        for (const Insert* insert : entities_of<Insert>(doc))
            EXPECT_EQ(kinds_in(doc, insert->block_name), c.blocks.front().second);
        const std::vector<std::string> notes = mended(doc);
        ASSERT_EQ(notes.size(), 1u) << ::testing::PrintToString(notes);
        const std::string block_at = place_of_pair(c.pairs, index_of(c.pairs, {5, "70"}) - 1, form);
        EXPECT_EQ(notes[0], fmt::format("Block at {}{}", block_at, c.note_end));
    });
}

// A nameless SECTION or TABLE is read as what its records tell, not its
// first record alone: the kind that holds most of them wins (a BLOCK's body
// counts for BLOCKS, a TABLE's records for TABLES), a tie goes to the kind
// whose records begin after the first; what the part read so cannot hold is left out and counted
// by kind. A nameless empty TABLE before a named one holds nothing.
TEST(WriterHabits, NamelessPartReadAsWhatItsRecordsTell) {
    Pairs lines;
    for (int i = 0; i < 46; ++i) lines = concat({lines, line(fmt::format("{:X}", 0x100 + i))});
    const Pairs stray_class = {{0, "CLASS"}, {1, "MYCLASS"}, {2, "MyClass"}, {3, "App"}};
    const Pairs layers = {{0, "LAYER"}, {5, "40"}, {2, "Walls"}, {70, "0"}, {62, "5"},
                          {0, "LAYER"}, {5, "41"}, {2, "Doors"}, {70, "0"}, {62, "6"}};
    struct Case {
        const char* shape;
        Pairs pairs;
        std::size_t part;  // the index of the part's first pair
        std::size_t lines_in_model_space;
        std::vector<std::string> notes;  // after "{place}"
        bool layers_read = false;
        std::optional<std::uint64_t> layers_control = {};  // the table's own handle, none of its records'
    };
    const Pairs entities = concat({{{0, "SECTION"}}, stray_class, lines, {{0, "ENDSEC"}, {0, "EOF"}}});
    const Pairs outside = concat({stray_class, lines, {{0, "ENDSEC"}, {0, "EOF"}}});
    const Pairs tie = concat({{{0, "SECTION"}}, stray_class, line("80"), {{0, "ENDSEC"}, {0, "EOF"}}});
    const Pairs kinds = concat({{{0, "SECTION"}, {9, "$LTSCALE"}, {40, "2"}}, stray_class, line("80"), line("81"),
                                {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {0, "DICTIONARY"}, {5, "D"}, {330, "C"}},
                                line("82"), {{0, "ENDSEC"}, {0, "EOF"}}});
    const Pairs blocks = concat({{{0, "SECTION"}}, line("80"), block("B1", "70", circle("71")),
                                 block("B2", "72", circle("73")), {{0, "ENDSEC"}, {0, "EOF"}}});
    const Pairs head = {{0, "TABLE"}, {5, "2"}, {100, "AcDbSymbolTable"}, {70, "3"}};
    const Pairs layer_table = fixtures::tables_file(concat({head, layers, {{0, "ENDTAB"}}}));
    const Pairs ltype_first = fixtures::tables_file(concat(
        {head, {{0, "LTYPE"}, {5, "14"}, {2, "DASHED"}, {70, "0"}, {3, "- -"}, {72, "65"}, {73, "0"}, {40, "0"}},
         layers, {{0, "ENDTAB"}}}));
    const Pairs empty_first = fixtures::tables_file(concat({{{0, "TABLE"}}, table("LAYER", layers)}));
    const Case cases[] = {
        {"an ENTITIES section whose first record is a stray CLASS", entities, 0, 46,
         {" has no name; it was read as ENTITIES by what it holds",
          "left out 1 CLASS record of the section at {}: read as ENTITIES, the section holds no CLASS record"}},
        {"the same records outside any section", outside, 0, 46,
         {" stand outside any section; they were read as ENTITIES by what they hold",
          "left out 1 CLASS record of the records at {} outside any section: read as ENTITIES, they hold no CLASS "
          "record"}},
        {"one stray CLASS before one LINE: a tie, not decided by the first", tie, 0, 1,
         {" has no name; it was read as ENTITIES by what it holds",
          "left out 1 CLASS record of the section at {}: read as ENTITIES, the section holds no CLASS record"}},
        {"records of four kinds, entities the most", kinds, 0, 3,
         {" has no name; it was read as ENTITIES by what it holds",
          "left out 1 header variable of the section at {}: read as ENTITIES, the section holds no header variable",
          "left out 1 CLASS record of the section at {}: read as ENTITIES, the section holds no CLASS record",
          "left out 2 DICTIONARY records of the section at {}: read as ENTITIES, the section holds no DICTIONARY "
          "record"}},
        {"a BLOCKS section whose first record is a stray LINE", blocks, 0, 0,
         {" has no name; it was read as BLOCKS by what it holds",
          "left out 1 LINE record of the section at {}: read as BLOCKS, the section holds no LINE record"}},
        {"a LAYER table, head and all", layer_table, 2, 0, {" has no name; it was read as LAYER by its records"},
         true, 2},
        {"a LAYER table whose first record is an LTYPE", ltype_first, 2, 0,
         {" has no name; it was read as LAYER by its records",
          "left out 1 LTYPE record of the table at {}: read as LAYER, the table holds no LTYPE record"},
         true, 2},
        {"a nameless empty TABLE before a named one", empty_first, 2, 0,
         {" has no name; the TABLE in its place begins the next table"}, true},
    };
    read_each_case(cases, [&](const Case& c, std::string_view form, const CadDocument& doc) {
        EXPECT_EQ(kinds_in(doc, "*Model_Space"), std::vector<std::string>(c.lines_in_model_space, "LINE"));
        EXPECT_EQ(doc.classes.get_by_name("MYCLASS"), nullptr);
        if (&c == &cases[4]) {
            EXPECT_EQ(kinds_in(doc, "B1"), (std::vector<std::string>{"CIRCLE"}));
            EXPECT_EQ(kinds_in(doc, "B2"), (std::vector<std::string>{"CIRCLE"}));
        }
        if (c.layers_read) {
            ASSERT_NE(doc.layers.get("Walls"), nullptr);
            EXPECT_EQ(doc.layers.get("Walls")->color, Color::index(5));
            ASSERT_NE(doc.layers.get("Doors"), nullptr);
            EXPECT_EQ(doc.layers.get("Doors")->color, Color::index(6));
            EXPECT_EQ(doc.line_types.get("DASHED"), nullptr);
        }
        if (c.layers_control) {
            EXPECT_EQ(doc.header.layers_control, Handle{*c.layers_control});
        }
        const std::string at = place_of_pair(c.pairs, c.part, form);
        // The first note names the part, the others count what it left out.
        const char* part = c.part > 0 ? "Table" : c.pairs[0].second == "SECTION" ? "Section" : "Records";
        std::vector<std::string> expected{fmt::format("{} at {}{}", part, at, c.notes[0])};
        for (std::size_t i = 1; i < c.notes.size(); ++i) expected.push_back(fmt::format(fmt::runtime(c.notes[i]), at));
        EXPECT_EQ(mended(doc), expected);
    });
    // Where the records name no table: refused.
    auto o = read_dxf(fixtures::text_dxf(fixtures::tables_file({{0, "TABLE"}, {70, "1"}, {0, "GIZMO"}, {0, "ENDTAB"}})));
    ASSERT_FALSE(o.has_value());
    EXPECT_EQ(o.error().to_string(),
              "Parse error: table at line 5 has no name, and its records do not tell which table it is");
}

// A part can leave out records of any number of types: a line for each up to
// the bound of its kind, then only counted.
TEST(WriterHabits, LeftOutTypesOfOnePartAreBounded) {
    const std::size_t bound = NotificationCollection::kMaxNotifications;
    Pairs pairs{{0, "SECTION"}};
    for (std::size_t i = 0; i <= bound + 10; ++i) pairs.push_back({9, fmt::format("$V{}", i)});
    for (std::size_t i = 0; i < bound + 10; ++i) pairs.push_back({0, fmt::format("ODD_{}", i)});
    pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    auto o = read_dxf(fixtures::text_dxf(pairs));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const auto notes = mended(o->document);
    EXPECT_EQ(std::ranges::count_if(notes, [](const std::string& n) { return n.starts_with("left out 1 ODD_"); }),
              static_cast<std::ptrdiff_t>(bound - 1));
    // The section's own line is one of the bound.
    EXPECT_EQ(o->document.notifications.dropped_of(NoteSubject::mended), 11u);
}

// An MTEXT's 3 groups and its 1 are one text in the file's code page: a
// character split between two groups (UTF-8 at AC1032, Shift_JIS under
// ANSI_932), or an escape or a caret form, comes back whole.
TEST(WriterHabits, MTextSplitInsideACharacter) {
    struct Case {
        const char* version;
        const char* code_page;
        std::vector<std::string> chunks;  // the 3 groups, then the 1
        std::string text;
    };
    const std::string nihongo = "\u65E5\u672C\u8A9E";  // UTF-8: E6 97 A5 E6 9C AC E8 AA 9E
    const Case cases[] = {
        {"AC1032", "ANSI_1252", {"\xE6\x97", "\xA5\xE6\x9C\xAC\xE8", "\xAA\x9E"}, nihongo},
        // Shift_JIS: 93 FA 96 7B 8C EA; the trail byte 0x5C of 0x95 0x5C (a
        // table) is no backslash.
        {"AC1015", "ANSI_932", {"\x93", "\xFA\x96\x7B\x8C", "\xEA\x95", "\x5C"}, nihongo + "\u8868"},
        {"AC1032", "ANSI_1252", {"a\\U+00", "E9^", "Jb"}, "a\u00E9\nb"},
    };
    // Caret forms are a text file's: a binary file keeps the caret.
    const auto expected = [](const Case& c, std::string_view form) {
        std::string text = c.text;
        if (form == "binary" && text.ends_with("\nb")) text.replace(text.size() - 2, 1, "^J");
        return text;
    };
    for (const Case& c : cases) {
        Pairs mtext{{0, "MTEXT"}, {5, "80"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}};
        for (std::size_t i = 0; i < c.chunks.size(); ++i)
            mtext.push_back({i + 1 < c.chunks.size() ? 3 : 1, c.chunks[i]});
        const Pairs pairs = concat({section("HEADER", {{9, "$ACADVER"}, {1, c.version}, {9, "$DWGCODEPAGE"},
                                                       {3, c.code_page}}),
                                    section("ENTITIES", mtext), {{0, "EOF"}}});
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{} {} {}", c.version, c.code_page, form));
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            const auto texts = entities_of<MText>(o->document);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->value, expected(c, form));
        }
    }
}

// The SAT text of a curve a drawing's one surface holds.
template <typename Data>
std::string embedded_sat(const CadDocument& d, EmbeddedEntity Data::*curve) {
    const auto surfaces = entities_of<Surface>(d);
    const Data* data = surfaces.size() == 1 ? std::get_if<Data>(&surfaces[0]->surface_data) : nullptr;
    const Solid3D* solid = data && data->*curve ? (data->*curve)->template get_if<Solid3D>() : nullptr;
    return solid ? solid->acis_data.sat : "no curve";
}

// A value continued over several groups is one text in the file's code
// page wherever it stands: a model's SAT lines (a 1 group and the 3 groups
// that continue it), a solid history's SAT, the SAT of a curve inside a
// surface (an extruded surface's profile; a swept surface's path, after a
// sweep curve of its own), a table content's value (its 2 groups and its 1)
// and a field's code (its 2 and 3 groups). A character
// split between two groups comes back whole; the groups kept for writing
// back give it too.
TEST(WriterHabits, ValuesOverSeveralGroupsSplitInsideACharacter) {
    const std::string nihongo = "\u65E5\u672C\u8A9E";
    // UTF-8 E6 97 A5 | E6 9C AC E8 | AA 9E; Shift_JIS 93 | FA 96 7B 8C | EA.
    const std::vector<std::string> utf8{"\xE6\x97", "\xA5\xE6\x9C\xAC\xE8", "\xAA\x9E"};
    const std::vector<std::string> sjis{"\x93", "\xFA\x96\x7B\x8C", "\xEA"};
    // SAT lines in the character form of modeler format 1 (only ASCII moves).
    const auto sat = [](const std::vector<std::string>& chunks) {
        Pairs p{{70, "1"}, {1, AcisData::decode_sat_impl("400 0 1 0")}, {1, AcisData::decode_sat_impl("name ") + chunks[0]}};
        for (std::size_t i = 1; i < chunks.size(); ++i) p.push_back({3, chunks[i]});
        return p;
    };
    const auto groups = [](std::vector<std::int32_t> codes, const std::vector<std::string>& chunks) {
        Pairs p;
        for (std::size_t i = 0; i < chunks.size(); ++i) p.push_back({codes[std::min(i, codes.size() - 1)], chunks[i]});
        return p;
    };
    using Value = std::string (*)(const CadDocument&);
    struct Case {
        const char* shape;
        Pairs (*record)(const Pairs& text);
        Value value;
        std::string expected_prefix;
    };
    const Case cases[] = {
        {"3DSOLID",
         [](const Pairs& text) {
             return concat({{{0, "3DSOLID"}, {5, "80"}, {8, "0"}, {100, "AcDbModelerGeometry"}}, text});
         },
         [](const CadDocument& d) {
             const auto solids = entities_of<Solid3D>(d);
             return solids.size() == 1 ? solids[0]->acis_data.sat : std::string("no solid");
         },
         "400 0 1 0\nname "},
        {"ACSH_BREP_CLASS",
         [](const Pairs& text) {
             return concat({{{0, "ACSH_BREP_CLASS"}, {5, "2F"}, {330, "C"}, {100, "AcDbModelerGeometry"}}, text,
                            {{100, "AcDbShBrep"}, {90, "0"}, {91, "0"}}});
         },
         [](const CadDocument& d) -> std::string {
             const ObjectType* o = d.get_object(Handle(0x2F));
             const auto* b = o ? o->get_if<DynamicBlockObject>() : nullptr;
             const auto* op = b ? std::get_if<SolidHistoryOperation>(&b->value.get().payload) : nullptr;
             const auto* brep = op ? std::get_if<SolidHistoryBrep>(&op->payload) : nullptr;
             return brep ? brep->acis.sat : "no brep";
         },
         "400 0 1 0\nname "},
        {"EXTRUDEDSURFACE",
         [](const Pairs& text) {
             return concat(
                 {{{0, "EXTRUDEDSURFACE"}, {5, "80"}, {8, "0"}, {100, "AcDbExtrudedSurface"}, {90, "5"}},
                  text});
         },
         [](const CadDocument& d) {
             return embedded_sat<ExtrudedSurfaceData>(d, &ExtrudedSurfaceData::profile);
         },
         "400 0 1 0\nname "},
        {"SWEPTSURFACE",
         [](const Pairs& text) {
             return concat({{{0, "SWEPTSURFACE"}, {5, "80"}, {8, "0"}, {100, "AcDbSweptSurface"}, {90, "7"},
                             {70, "1"}, {1, AcisData::decode_sat_impl("sweep")}, {91, "8"}},
                            text});
         },
         [](const CadDocument& d) {
             return embedded_sat<SweptSurfaceData>(d, &SweptSurfaceData::path_profile);
         },
         "400 0 1 0\nname "},
        {"TABLECONTENT",
         [](const Pairs& text) {
             return concat({{{0, "TABLECONTENT"}, {5, "4A0"}, {330, "C"}, {100, "AcDbLinkedData"}, {1, ""},
                             {300, ""}, {100, "AcDbLinkedTableData"}, {90, "0"}, {91, "1"}, {301, "ROW"},
                             {1, "LINKEDTABLEDATAROW_BEGIN"}, {90, "0"}, {91, "0"}, {301, "CUSTOMDATA"},
                             {1, "DATAMAP_BEGIN"}, {90, "1"}, {300, "key"}, {301, "DATAMAP_VALUE"}, {93, "0"},
                             {90, "4"}},
                            text,
                            {{94, "0"}, {300, ""}, {302, ""}, {304, "ACVALUE_END"}, {309, "DATAMAP_END"},
                             {309, "LINKEDTABLEDATAROW_END"}, {1, "TABLEROW_BEGIN"}, {40, "1"},
                             {309, "TABLEROW_END"}}});
         },
         [](const CadDocument& d) -> std::string {
             const ObjectType* o = d.get_object(Handle(0x4A0));
             const auto* t = o ? o->get_if<TableContent>() : nullptr;
             if (!t) return "no table content";
             const TableContentValues v = table_content_values(*t);
             if (v.table.rows.size() != 1 || v.table.rows[0].custom_data.size() != 1) return "no value";
             return v.table.rows[0].custom_data[0].value.text;
         },
         ""},
        {"FIELD",
         [](const Pairs& text) {
             return concat({{{0, "FIELD"}, {5, "2D"}, {330, "C"}, {100, "AcDbField"}, {1, "_text"}}, text,
                            {{90, "0"}, {97, "0"}, {4, ""}, {91, "0"}, {92, "0"}, {94, "0"}, {95, "0"}, {96, "0"},
                             {300, ""}, {93, "0"}, {7, "ACFD_FIELD_VALUE"}, {90, "0"}, {91, "0"}, {301, ""},
                             {98, "0"}}});
         },
         [](const CadDocument& d) -> std::string {
             const ObjectType* o = d.get_object(Handle(0x2D));
             const auto* f = o ? o->get_if<Field>() : nullptr;
             return f ? f->field_code : "no field";
         },
         ""},
    };
    struct Page {
        const char* version;
        const char* code_page;
        const std::vector<std::string>* chunks;
    };
    for (const Case& c : cases) {
        const bool is_sat = c.expected_prefix.size() > 0;
        for (const Page& page : {Page{"AC1032", "ANSI_1252", &utf8}, Page{"AC1018", "ANSI_932", &sjis}}) {
            const std::string shape = c.shape;
            const Pairs text = is_sat                    ? sat(*page.chunks)
                               : shape == "TABLECONTENT" ? groups({2, 2, 1}, *page.chunks)
                                                         : groups({2, 3}, *page.chunks);
            const Pairs record = c.record(text);
            const bool entity = shape == "3DSOLID" || shape.ends_with("SURFACE");
            const Pairs objects = concat({{{0, "DICTIONARY"}, {5, "C"}, {100, "AcDbDictionary"}}, entity ? Pairs{} : record});
            const Pairs pairs = concat({section("HEADER", {{9, "$ACADVER"}, {1, page.version}, {9, "$DWGCODEPAGE"},
                                                           {3, page.code_page}}),
                                        section("ENTITIES", entity ? record : Pairs{}), section("OBJECTS", objects),
                                        {{0, "EOF"}}});
            const std::string expected = c.expected_prefix + nihongo + (is_sat ? "\n" : "");
            for (const char* form : kForms) {
                SCOPED_TRACE(fmt::format("{} {} {} {}", c.shape, page.version, page.code_page, form));
                auto o = read_dxf(file_of(pairs, form));
                ASSERT_TRUE(o.has_value()) << o.error().to_string();
                EXPECT_EQ(c.value(o->document), expected);
                // Written back and read again, the groups kept give it too
                // (a model as SAT lines where a file holds them so).
                const DxfVersion back_as = shape == "3DSOLID" ? DxfVersion::AC1018 : DxfVersion::AC1032;
                for (const bool binary : {false, true}) {
                    auto written =
                        io::dxf::writer::DxfWriter{o->document, static_cast<std::uint8_t>(back_as), binary}
                            .write_to_vec();
                    ASSERT_TRUE(written.has_value()) << written.error().to_string();
                    auto back = read_dxf(std::string(written->begin(), written->end()));
                    ASSERT_TRUE(back.has_value()) << back.error().to_string();
                    EXPECT_EQ(c.value(back->document), expected) << (binary ? "binary" : "text") << " written";
                }
            }
        }
    }
}

// The check that a value reads whole and its parse see the same text: in an
// ANSI_1252 file the bytes of a UTF-8 no-break space are two characters, so
// a number padded with them is said, not dropped in silence.
TEST(WriterHabits, PaddingReadInTheFilesCodePage) {
    const std::string nbsp = "\xC2\xA0";
    const Pairs pairs = concat(
        {section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}),
         section("ENTITIES", {{0, "CIRCLE"}, {5, "80"}, {8, "0"}, {10, nbsp + "5"}, {20, "0"}, {40, "2" + nbsp}}),
         {{0, "EOF"}}});
    auto o = read_dxf(fixtures::text_dxf(pairs));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    std::vector<std::int32_t> said;
    for (const ReadDiagnostic& d : o->stats.diagnostics)
        if (d.code == kValueTypeMismatchCode && d.group_code) said.push_back(*d.group_code);
    EXPECT_EQ(said, (std::vector<std::int32_t>{10, 40}));
}

// A header variable under another group code is taken where its value
// reads as the variable's type, else said.
TEST(WriterHabits, HeaderValueUnderAnotherCode) {
    const Pairs pairs = concat({section("HEADER", {{9, "$LTSCALE"}, {70, "3"},
                                                   {9, "$TEXTSIZE"}, {1, "0.2"},
                                                   {9, "$INSUNITS"}, {40, "4.0"},
                                                   {9, "$CECOLOR"}, {1, "3"},
                                                   {9, "$PDSIZE"}, {1, "big"}}),
                                {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const HeaderVariables& h = o->document.header;
        EXPECT_EQ(h.ltscale, 3.0);
        EXPECT_EQ(h.textsize, 0.2);
        EXPECT_EQ(h.insunits, 4);
        EXPECT_EQ(h.cecolor, Color::index(3));
        EXPECT_EQ(h.pdsize, HeaderVariables{}.pdsize);
        EXPECT_EQ(mended(o->document),
                  (std::vector<std::string>{fmt::format("Header variable $PDSIZE at {} has the value \"big\" under "
                                                        "group code 1, which does not read as its type; it was left "
                                                        "as it was",
                                                        place(form, 23, 121))}));
    }
}

// Sections given again add: five OBJECTS sections keep every object; a
// table given again under its own control handle is the same table.
TEST(WriterHabits, SectionsAndTablesGivenAgain) {
    Pairs pairs = section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {3, "ACAD_GROUP"}, {350, "D"}});
    for (int i = 0; i < 4; ++i)
        pairs = concat({pairs, section("OBJECTS", {{0, "XRECORD"}, {5, fmt::format("{:X}", 0x20 + i)},
                                                    {330, "C"}, {1, fmt::format("record {}", i)}})});
    const Pairs layers = table("LAYER", {{0, "LAYER"}, {5, "40"}, {2, "Walls"}, {70, "0"}, {62, "1"}});
    Pairs again = table("LAYER", {{0, "LAYER"}, {5, "41"}, {2, "Doors"}, {70, "0"}, {62, "2"}});
    Pairs first = layers;
    first.insert(first.begin() + 2, {5, "70"});
    again.insert(again.begin() + 2, {5, "70"});
    pairs = concat({section("TABLES", concat({first, again})), pairs, {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        EXPECT_TRUE(doc.objects.contains(Handle{0xC}));
        for (std::uint64_t h = 0x20; h < 0x24; ++h) EXPECT_TRUE(doc.objects.contains(Handle{h})) << h;
        EXPECT_EQ(doc.header.layers_control, Handle{0x70});
        EXPECT_NE(doc.layers.get("Walls"), nullptr);
        EXPECT_NE(doc.layers.get("Doors"), nullptr);
        for (const std::string& n : mended(doc)) EXPECT_EQ(n.find("renumbered"), std::string::npos) << n;
    }
}

// Many tables of one record each keep the file's order of the records,
// each table in one TABLE, or each in a TABLES section of its own.
TEST(WriterHabits, ManyTablesKeepTheFilesOrder) {
    Pairs in_tables;
    Pairs in_sections;
    for (int i = 0; i < 40; ++i) {
        const Pairs t = table("LAYER", {{0, "LAYER"}, {5, fmt::format("{:X}", 0x100 + i)},
                                        {2, fmt::format("L{}", 39 - i)}, {70, "0"}, {62, "1"}});
        in_tables = concat({in_tables, t});
        in_sections = concat({in_sections, section("TABLES", t)});
    }
    for (const Pairs& p : {concat({section("TABLES", in_tables), {{0, "EOF"}}}), concat({in_sections, {{0, "EOF"}}})}) {
        auto o = read_dxf(fixtures::text_dxf(p));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        std::vector<std::string> names;
        for (const Layer& l : o->document.layers) names.push_back(l.name);
        ASSERT_EQ(names.size(), 41u);
        EXPECT_EQ(names.front(), "0");
        for (int i = 0; i < 40; ++i) EXPECT_EQ(names[1 + i], fmt::format("L{}", 39 - i));
    }
}

// A NUL byte after a code is named as one, not as UTF-16.
TEST(WriterHabits, NulAfterACodeIsNamed) {
    const std::string plain = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    for (const std::size_t at : {1u, 11u}) {
        std::string file = plain;
        file.insert(at, 1, '\0');
        auto o = read_dxf(file);
        ASSERT_FALSE(o.has_value());
        EXPECT_TRUE(o.error().to_string().ends_with("a NUL byte follows '0'") ||
                    o.error().to_string().ends_with("a NUL byte follows '2'"))
            << o.error().to_string();
        EXPECT_EQ(o.error().to_string().find("UTF-16"), std::string::npos);
    }
}

}  // namespace
