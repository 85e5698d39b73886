// DXF files as other programs write them: sections in any order, blanks
// around the structural words, names that no table defines, attributes
// without the 66 that announces them, no code page, no EOF marker, a
// byte-order mark, sections without their ends, names and codes with white
// space around them. Every entity comes back in its space or block, and
// what the read mends or leaves out is one note a user is told.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/writer_habits_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;
using fixtures::table;

// A drawing with a layer, a block "B" of one circle and a model space of a
// line, a text whose value has blanks of its own, and an insert of B.
struct Drawing {
    Pairs tables = section(
        "TABLES", concat({{{0, "TABLE"}, {2, "LAYER"}, {70, "1"}},
                          {{0, "LAYER"}, {5, "40"}, {2, "Walls"}, {70, "0"}, {62, "1"}, {6, "Continuous"}},
                          {{0, "ENDTAB"}},
                          {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {70, "2"}},
                          {{0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Model_Space"}},
                          {{0, "BLOCK_RECORD"}, {5, "50"}, {2, "B"}},
                          {{0, "ENDTAB"}}}));
    Pairs blocks =
        section("BLOCKS", concat({block("*Model_Space", "60", {}), block("B", "70", circle("71"))}));
    Pairs entities = section(
        "ENTITIES",
        concat({line("80", "Walls"),
                {{0, "TEXT"}, {5, "81"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "  two blanks  "}},
                {{0, "INSERT"}, {5, "82"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}}));

    Pairs in_order(std::initializer_list<const Pairs*> order) const {
        Pairs out;
        for (const Pairs* p : order) out.insert(out.end(), p->begin(), p->end());
        out.push_back({0, "EOF"});
        return out;
    }
};

void expect_whole(const CadDocument& doc) {
    EXPECT_EQ(kinds_in(doc, "*Model_Space"), (std::vector<std::string>{"LINE", "TEXT", "INSERT"}));
    EXPECT_EQ(kinds_in(doc, "B"), (std::vector<std::string>{"CIRCLE"}));
    ASSERT_NE(doc.layers.get("Walls"), nullptr);
    EXPECT_EQ(doc.layers.get("Walls")->color, Color::index(1));
    const auto texts = entities_of<Text>(doc);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->value, "  two blanks  ");
}

// Every section is kept in any order: a space's BLOCK read after ENTITIES
// adds its entities to those of ENTITIES, and TABLES read last merges into
// the block records the blocks made.
TEST(WriterHabits, SectionsInAnyOrderKeepEveryEntity) {
    const Drawing d;
    const std::vector<std::pair<const char*, Pairs>> orders = {
        {"tables, blocks, entities", d.in_order({&d.tables, &d.blocks, &d.entities})},
        {"blocks after entities", d.in_order({&d.tables, &d.entities, &d.blocks})},
        {"tables after blocks", d.in_order({&d.blocks, &d.tables, &d.entities})},
        {"entities, blocks, tables", d.in_order({&d.entities, &d.blocks, &d.tables})},
    };
    for (const auto& [name, pairs] : orders) {
        for (const char* form : kForms) {
            SCOPED_TRACE(std::string(name) + ", " + form);
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            expect_whole(o->document);
            EXPECT_TRUE(mended(o->document).empty());
        }
    }
}

// Blanks around section markers, section and table names, record types
// and end markers are no part of them; a value's own blanks stay.
TEST(WriterHabits, BlanksAroundStructuralWords) {
    const Drawing d;
    const Pairs plain = d.in_order({&d.tables, &d.blocks, &d.entities});
    struct Case {
        const char* what;
        std::function<bool(const Pairs&, std::size_t)> padded;  // whether the pair at i is padded
    };
    auto code0 = [](std::vector<std::string_view> words) {
        return [words](const Pairs& p, std::size_t i) {
            return p[i].first == 0 && std::ranges::find(words, p[i].second) != words.end();
        };
    };
    auto name_after = [](std::string_view marker) {
        return [marker](const Pairs& p, std::size_t i) {
            return i > 0 && p[i].first == 2 && p[i - 1].first == 0 && p[i - 1].second == marker;
        };
    };
    const Case cases[] = {
        {"SECTION", code0({"SECTION"})},
        {"section names", name_after("SECTION")},
        {"record types",
         code0({"LAYER", "BLOCK_RECORD", "BLOCK", "ENDBLK", "LINE", "TEXT", "INSERT", "CIRCLE"})},
        {"ENDSEC, ENDTAB and EOF", code0({"ENDSEC", "ENDTAB", "EOF"})},
        {"table names", name_after("TABLE")},
    };
    for (const Case& c : cases) {
        Pairs pairs = plain;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (c.padded(plain, i)) pairs[i].second = " " + pairs[i].second + " \t";
        for (const char* form : kForms) {
            SCOPED_TRACE(std::string(c.what) + ", " + form);
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            expect_whole(o->document);
            EXPECT_TRUE(mended(o->document).empty());
            EXPECT_EQ(o->stats.reader_flags[kEofMarkerSeen], 1);
        }
    }
}

// A file from which no section is read is an error, never an empty
// drawing; a failsafe read says so in a diagnostic.
TEST(WriterHabits, NoSectionReadIsAnError) {
    const Pairs cases[] = {
        {{0, "EOF"}},
        {{0, "SECTION"}, {2, "PICTURES"}, {0, "ENDSEC"}, {0, "EOF"}},
    };
    for (const Pairs& pairs : cases) {
        SCOPED_TRACE(fixtures::text_dxf(pairs));
        auto strict = read_dxf(fixtures::text_dxf(pairs));
        ASSERT_FALSE(strict.has_value());
        EXPECT_EQ(strict.error().to_string(), "Parse error: drawing stream holds no section to read");
        auto safe = read_dxf(fixtures::text_dxf(pairs), true);
        ASSERT_TRUE(safe.has_value());
        ASSERT_EQ(safe->stats.diagnostics.size(), 1u);
        EXPECT_EQ(safe->stats.diagnostics[0].code, "no-section-read");
    }
    // An empty ENTITIES section is a drawing with nothing in it.
    EXPECT_TRUE(read_pairs(section("ENTITIES", {})).has_value());
}

// A file whose sections are all whole but which has no EOF marker is read,
// with one note; one cut inside a section stays refused.
TEST(WriterHabits, NoEofMarker) {
    const Drawing d;
    Pairs whole = d.in_order({&d.tables, &d.blocks, &d.entities});
    whole.pop_back();
    const Pairs cut(whole.begin(), whole.end() - 1);  // the last ENDSEC
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(whole, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        expect_whole(o->document);
        EXPECT_EQ(mended(o->document),
                  (std::vector<std::string>{
                      "The drawing has no EOF marker; it was read to the end of its last section"}));
        EXPECT_EQ(o->stats.reader_flags[kEofMarkerSeen], 0);
        auto refused = read_dxf(file_of(cut, form));
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().to_string(), "Parse error: drawing stream ended before the EOF marker");
    }
}

// A last block without its ENDBLK ends with its section: its entities are
// kept and the missing marker is said, with or without the EOF marker.
TEST(WriterHabits, BlockWithoutItsEndIsClosedByItsSection) {
    const Drawing d;
    Pairs blocks = d.blocks;
    blocks.erase(blocks.end() - 4, blocks.end() - 1);  // B's ENDBLK, 5 and 8
    ASSERT_EQ(blocks.back(), (std::pair<int, std::string>{0, "ENDSEC"}));
    Pairs with_eof = d.in_order({&d.tables, &blocks, &d.entities});
    Pairs last = d.in_order({&d.tables, &d.entities, &blocks});
    last.pop_back();
    for (const char* form : kForms) {
        for (const Pairs* pairs : {&with_eof, &last}) {
            SCOPED_TRACE(std::string(form) + (pairs == &last ? ", last, no EOF" : ", with EOF"));
            auto o = read_dxf(file_of(*pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            expect_whole(o->document);
            const auto notes = mended(o->document);
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(notes[0], "Block \"B\" has no ENDBLK; it was closed where its section ends");
            EXPECT_EQ(notes.size(), pairs == &last ? 2u : 1u);
        }
    }
}

// A UTF-8 byte-order mark before the first code is skipped; lines are
// counted as before.
TEST(WriterHabits, ByteOrderMarkIsSkipped) {
    const Drawing d;
    const std::string mark = "\xEF\xBB\xBF";
    auto o = read_dxf(mark + fixtures::text_dxf(d.in_order({&d.tables, &d.blocks, &d.entities})));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    expect_whole(o->document);
    auto bad = read_dxf(mark + "0\nSECTION\nx\nENTITIES\n");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().to_string(), "Parse error: Invalid DXF code at line 3: 'x'");
}

// Without "$DWGCODEPAGE", a value that is not UTF-8 is read as
// windows-1252, as a code page of an unknown name is: the bytes 0x80 to 0x9F
// are the euro sign, dashes and quotes. UTF-8 stays UTF-8.
TEST(WriterHabits, NoCodePageReadsWindows1252) {
    const Pairs header = section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        const Pairs pairs = concat(
            {header,
             section("ENTITIES",
                     concat({{{0, "TEXT"}, {5, "2A"}, {8, "0"}, {40, "1"}, {1, "\x80 \x96 \x93q\x94 \xE9"}},
                             {{0, "TEXT"}, {5, "2B"}, {8, "0"}, {40, "1"}, {1, "\xE2\x82\xAC \xC3\xA9"}}})),
             {{0, "EOF"}}});
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const auto texts = entities_of<Text>(o->document);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->value, "\u20AC \u2013 \u201Cq\u201D \u00E9");
        EXPECT_EQ(texts[1]->value, "\u20AC \u00E9");
    }
}

// A second BLOCK of a name already defined is left out whole, and one note
// names the blocks; the spaces are no such blocks.
TEST(WriterHabits, BlockDefinedAgainKeepsTheFirst) {
    struct Case {
        std::vector<Pairs> blocks;
        std::vector<std::string> kinds_of_a;
        std::string note;  // empty: none
    };
    const Case cases[] = {
        {{block("A", "60", line("61")), block("A", "70", concat({circle("71"), circle("72")}))},
         {"LINE"},
         "Left out a second definition of a block; the first is kept: \"A\""},
        {{block("A", "60", line("61")), block("a", "70", circle("71")), block("B", "80", {}),
          block("A", "90", {}), block("B", "A0", circle("A1"))},
         {"LINE"},
         "Left out 3 later definitions of blocks; the first of each is kept: \"a\", \"A\", \"B\""},
        {{block("*Model_Space", "60", line("61")), block("*MODEL_SPACE", "70", circle("71"))}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Pairs body;
        for (const Pairs& b : c.blocks) body.insert(body.end(), b.begin(), b.end());
        auto o = read_pairs(concat({section("BLOCKS", body), section("ENTITIES", line("B0"))}));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        if (c.note.empty()) {
            EXPECT_TRUE(mended(doc).empty());
            EXPECT_EQ(kinds_in(doc, "*Model_Space"), (std::vector<std::string>{"LINE", "CIRCLE", "LINE"}));
            continue;
        }
        EXPECT_EQ(kinds_in(doc, "A"), c.kinds_of_a);
        EXPECT_EQ(kinds_in(doc, "*Model_Space"), (std::vector<std::string>{"LINE"}));
        EXPECT_TRUE(entities_of<Circle>(doc).empty());
        EXPECT_EQ(mended(doc), std::vector<std::string>{c.note});
    }
}

// An ENTITIES-only file, as many programs write: the layers and line types
// that its entities use are made, the line types without a pattern and
// said once; a layer's line type that no LTYPE defines is made too.
TEST(WriterHabits, UndeclaredLineTypesAreMade) {
    const Pairs pairs =
        concat({section("TABLES", concat({{{0, "TABLE"}, {2, "LAYER"}},
                                          {{0, "LAYER"}, {2, "Axes"}, {70, "0"}, {62, "7"}, {6, "CENTER"}},
                                          {{0, "ENDTAB"}}})),
                section("ENTITIES", concat({line("2A", "Walls", "DASHED"), line("2B", "Walls", "dashed"),
                                            line("2C", "Walls", "HIDDEN2"), line("2D", "Axes", "ByLayer"),
                                            line("2E", "Axes")}))});
    auto o = read_pairs(pairs);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    for (const char* name : {"DASHED", "HIDDEN2", "CENTER"}) {
        SCOPED_TRACE(name);
        const LineType* t = doc.line_types.get(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, name);
        EXPECT_TRUE(t->elements.empty());
        EXPECT_FALSE(t->handle.is_null());
    }
    EXPECT_NE(doc.layers.get("Walls"), nullptr);
    std::vector<std::string> types;
    for (const Line* l : entities_of<Line>(doc)) types.push_back(l->common.linetype.str());
    EXPECT_EQ(types, (std::vector<std::string>{"DASHED", "dashed", "HIDDEN2", "ByLayer", ""}));
    EXPECT_EQ(mended(doc), (std::vector<std::string>{
                               "Made a layer that the file uses but does not define, with default properties: "
                               "\"Walls\"",
                               "Made 3 line types that the file uses but does not define, without a pattern: "
                               "\"CENTER\", \"DASHED\", \"HIDDEN2\""}));
}

// Inserts of blocks that no BLOCK defines keep their names: each name gets
// an empty block, said once.
TEST(WriterHabits, InsertOfAMissingBlockKeepsItsName) {
    auto insert = [](std::string handle, std::string name) {
        return Pairs{{0, "INSERT"}, {5, std::move(handle)}, {8, "0"}, {2, std::move(name)}, {10, "0"},
                     {20, "0"}};
    };
    const Pairs pairs = concat({section("BLOCKS", block("HERE", "60", circle("61"))),
                                section("ENTITIES", concat({insert("2A", "GONE"), insert("2B", "HERE"),
                                                            insert("2C", "LOST"), insert("2D", "GONE")}))});
    auto o = read_pairs(pairs);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    for (const Insert* i : entities_of<Insert>(doc)) {
        SCOPED_TRACE(i->block_name);
        const BlockRecord* b = doc.block_records.get(i->block_name);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->handle.is_null());
        EXPECT_EQ(b->entity_handles.size(), i->block_name == "HERE" ? 1u : 0u);
    }
    EXPECT_EQ(
        mended(doc),
        (std::vector<std::string>{
            "Made 2 empty blocks for inserts of blocks that the file does not define: \"GONE\", \"LOST\""}));
}

// Attributes that follow an insert belong to it, also without the 66 that
// announces them; a SEQEND after them ends them. One that follows no insert
// is left out and said.
TEST(WriterHabits, AttributesWithoutTheirFlag) {
    const Pairs attrib{{0, "ATTRIB"}, {5, "2B"}, {8, "0"},   {10, "0"}, {20, "0"},
                       {40, "1"},     {1, "V"},  {2, "TAG"}, {70, "0"}};
    const Pairs pairs = concat(
        {section("BLOCKS", block("B", "60", {})),
         section("ENTITIES", concat({{{0, "INSERT"}, {5, "2A"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}},
                                     attrib,
                                     {{0, "SEQEND"}, {5, "2C"}, {8, "0"}},
                                     line("2D")}))});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        Pairs all = pairs;
        all.push_back({0, "EOF"});
        auto o = read_dxf(file_of(all, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const auto inserts = entities_of<Insert>(o->document);
        ASSERT_EQ(inserts.size(), 1u);
        ASSERT_EQ(inserts[0]->attributes.size(), 1u);
        EXPECT_EQ(inserts[0]->attributes[0].value, "V");
        EXPECT_EQ(inserts[0]->seqend.handle, std::optional<Handle>(Handle(0x2C)));
        EXPECT_TRUE(entities_of<AttributeEntity>(o->document).empty());
        EXPECT_EQ(kinds_in(o->document, "*Model_Space"), (std::vector<std::string>{"INSERT", "LINE"}));
        EXPECT_TRUE(mended(o->document).empty());
    }
    // One after another entity belongs to nothing: it is left out, said.
    auto stray = read_pairs(section("ENTITIES", concat({line("2D"), attrib, line("2E"), attrib})));
    ASSERT_TRUE(stray.has_value()) << stray.error().to_string();
    EXPECT_EQ(kinds_in(stray->document, "*Model_Space"), (std::vector<std::string>{"LINE", "LINE"}));
    EXPECT_TRUE(entities_of<AttributeEntity>(stray->document).empty());
    EXPECT_EQ(mended(stray->document), std::vector<std::string>{"Left out 2 attributes that follow no insert"});
}

// The pairs with the text of every structural word (code-0 words, section
// and table names) changed.
Pairs with_words(const Pairs& pairs, const std::function<std::string(std::string)>& change) {
    Pairs out = pairs;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool name = i > 0 && out[i].first == 2 && pairs[i - 1].first == 0 &&
                          (pairs[i - 1].second == "SECTION" || pairs[i - 1].second == "TABLE");
        if (out[i].first == 0 || name) out[i].second = change(out[i].second);
    }
    return out;
}

// Structural words, section and table names and record types are read
// whatever their letter case; a section, a table or a record type that
// matches nothing is skipped, said once for each.
TEST(WriterHabits, StructureInAnyLetterCase) {
    const Drawing d;
    const Pairs plain = d.in_order({&d.tables, &d.blocks, &d.entities});
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const auto capital = [&](std::string s) {  // "Entities", "Endsec", "Block_record"
        s = lower(std::move(s));
        if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        return s;
    };
    for (const char* form : kForms) {
        for (const auto& [what, change] :
             std::vector<std::pair<const char*, std::function<std::string(std::string)>>>{{"lower", lower},
                                                                                          {"capital", capital}}) {
            SCOPED_TRACE(std::string(what) + ", " + form);
            auto o = read_dxf(file_of(with_words(plain, change), form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            expect_whole(o->document);
            EXPECT_TRUE(mended(o->document).empty());
            EXPECT_EQ(o->stats.reader_flags[kEofMarkerSeen], 1);
        }
    }
    const Pairs unknown = concat(
        {section("PICTURES", {{0, "IMAGE"}, {5, "90"}}),
         section("TABLES", concat({table("MYTABLE", {{0, "MYRECORD"}, {2, "Lost"}}),
                                   table("LAYER", {{0, "LAYERX"}, {2, "Lost"}, {0, "LAYER"}, {2, "Kept"}})})),
         section("BLOCKS", concat({{{0, "SOLID"}, {8, "0"}}, block("B", "70", circle("71"))})),
         d.entities, {{0, "EOF"}}});
    auto o = read_dxf(fixtures::text_dxf(unknown));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    EXPECT_NE(o->document.layers.get("Kept"), nullptr);
    EXPECT_EQ(o->document.layers.get("Lost"), nullptr);
    EXPECT_EQ(kinds_in(o->document, "B"), (std::vector<std::string>{"CIRCLE"}));
    EXPECT_EQ(mended(o->document),
              (std::vector<std::string>{
                  "Made a layer that the file uses but does not define, with default properties: \"Walls\"",
                  "Skipped a record outside any block in BLOCKS: \"SOLID\"",
                  "Skipped a section that the read does not know: \"PICTURES\"",
                  "Skipped a table that the read does not know: \"MYTABLE\"",
                  "Skipped a record of a type that the LAYER table does not hold: \"LAYERX\""}));
}

// A comment (999) is no part of the drawing wherever it stands: after a
// variable's name, between a point's coordinates, after SECTION, TABLE or
// BLOCK, inside records and between them.
TEST(WriterHabits, CommentsAnywhere) {
    const Drawing d;
    const Pairs header = section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$LTSCALE"}, {40, "7.5625"},
                                            {9, "$INSBASE"}, {10, "1"}, {20, "2"}, {30, "3"}});
    const Pairs plain = concat({header, d.in_order({&d.tables, &d.blocks, &d.entities})});
    Pairs commented{{999, "written by a program of its own"}};
    for (const auto& pair : plain) {
        commented.push_back(pair);
        commented.push_back({999, "a comment"});
    }
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(commented, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        expect_whole(o->document);
        EXPECT_EQ(o->document.version, DxfVersion::AC1015);
        EXPECT_EQ(o->document.header.ltscale, 7.5625);
        EXPECT_EQ(o->document.header.insbase, (Vector3{1, 2, 3}));
        EXPECT_TRUE(mended(o->document).empty());
    }
}

// Names that no table defines are made, each kind said once: the layer of
// a line, the text style of a text (one in two letter cases is one style),
// the dimension styles of dimensions (the current one with the header's
// dimension values), a dimension's block, and the application of extended
// data, which is then kept.
TEST(WriterHabits, UndeclaredNamesAreMade) {
    auto dimension = [](std::string handle, std::string style) {
        return Pairs{{0, "DIMENSION"}, {5, std::move(handle)}, {8, "0"}, {2, "*D7"}, {3, std::move(style)},
                     {10, "0"},        {20, "0"},              {30, "0"}, {70, "1"}};
    };
    const Pairs pairs = concat(
        {section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DIMSTYLE"}, {2, "ARCH"}, {9, "$DIMASZ"},
                            {40, "2.5"}}),
         section("ENTITIES",
                 concat({line("2A", "Walls"),
                         {{1001, "MYAPP"}, {1000, "tag"}, {1070, "3"}},
                         {{0, "TEXT"}, {5, "2B"}, {8, "0"}, {7, "ROMANS"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "A"}},
                         {{0, "MTEXT"}, {5, "2C"}, {8, "0"}, {7, "romans"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "B"}},
                         dimension("2D", "ARCH"), dimension("2E", "OTHER")})),
         {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        ASSERT_NE(doc.layers.get("Walls"), nullptr);
        const TextStyle* style = doc.text_styles.get("ROMANS");
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->font_file, "txt");
        const DimStyle* arch = doc.dim_styles.get("ARCH");
        const DimStyle* other = doc.dim_styles.get("OTHER");
        ASSERT_TRUE(arch && other);
        EXPECT_EQ(arch->dimasz, 2.5);
        EXPECT_EQ(other->dimasz, DimStyle::make("OTHER").dimasz);
        const BlockRecord* block = doc.block_records.get("*D7");
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(block->anonymous);
        EXPECT_TRUE(block->entity_handles.empty());
        ASSERT_NE(doc.app_ids.get("MYAPP"), nullptr);
        const auto lines = entities_of<Line>(doc);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_NE(lines[0]->common.extended_data().get_record("MYAPP"), nullptr);
        for (const auto* d : entities_of<Dimension>(doc)) EXPECT_EQ(d->base().block_name, "*D7");
        EXPECT_EQ(mended(doc),
                  (std::vector<std::string>{
                      "Made a layer that the file uses but does not define, with default properties: \"Walls\"",
                      "Made an empty block for dimensions of blocks that the file does not define: \"*D7\"",
                      "Made a text style that the file uses but does not define, with default properties: "
                      "\"ROMANS\"",
                      "Made 2 dimension styles that the file uses but does not define, the current one with the "
                      "header's dimension values: \"ARCH\", \"OTHER\"",
                      "Made an application that extended data names but no APPID record declares: \"MYAPP\""}));
    }
}

// A block whose ENDBLK is missing ends where the next BLOCK begins, and a
// table whose ENDTAB is missing where the next TABLE begins or its section
// ends: everything of both is kept, each said.
TEST(WriterHabits, BlockOrTableWithoutItsEnd) {
    Pairs first = block("A", "60", circle("61"));
    first.erase(first.end() - 3, first.end());  // its ENDBLK, 5 and 8
    const Pairs tables = section(
        "TABLES", concat({{{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "Walls"}, {70, "0"}},
                          {{0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}, {2, "DASHED"}, {70, "0"}}}));
    const Pairs pairs = concat({tables, section("BLOCKS", concat({first, block("B", "70", line("71"))})),
                                section("ENTITIES", line("80", "Walls", "DASHED")), {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        EXPECT_EQ(kinds_in(doc, "A"), (std::vector<std::string>{"CIRCLE"}));
        EXPECT_EQ(kinds_in(doc, "B"), (std::vector<std::string>{"LINE"}));
        EXPECT_NE(doc.layers.get("Walls"), nullptr);
        EXPECT_NE(doc.line_types.get("DASHED"), nullptr);
        EXPECT_EQ(mended(doc), (std::vector<std::string>{
                                   "Table \"LAYER\" has no ENDTAB; it was closed where the next table begins",
                                   "Table \"LTYPE\" has no ENDTAB; it was closed where its section ends",
                                   "Block \"A\" has no ENDBLK; it was closed where the next block begins"}));
    }
}

// A table record that the file defines twice keeps its first definition,
// also across two tables of the name; the later one is left out and said,
// one line for each kind, naming the definition kept. The new drawing's own records give way to the
// file's first.
TEST(WriterHabits, TableRecordDefinedAgainKeepsTheFirst) {
    const Pairs pairs = concat(
        {section("TABLES",
                 concat({table("LAYER", {{0, "LAYER"}, {5, "40"}, {2, "0"}, {62, "3"},
                                         {0, "LAYER"}, {5, "41"}, {2, "Walls"}, {62, "1"},
                                         {0, "LAYER"}, {5, "42"}, {2, "WALLS"}, {62, "2"}}),
                         table("LAYER", {{0, "LAYER"}, {5, "43"}, {2, "walls"}, {62, "4"}}),
                         table("STYLE", {{0, "STYLE"}, {5, "44"}, {2, "Notes"}, {40, "0"}, {3, "txt"},
                                         {0, "STYLE"}, {5, "45"}, {2, "NOTES"}, {40, "0"}, {3, "romans"}})})),
         section("ENTITIES", line("80", "Walls")), {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const CadDocument& doc = o->document;
        ASSERT_NE(doc.layers.get("0"), nullptr);
        EXPECT_EQ(doc.layers.get("0")->color, Color::index(3));
        ASSERT_NE(doc.layers.get("Walls"), nullptr);
        EXPECT_EQ(doc.layers.get("Walls")->name, "Walls");
        EXPECT_EQ(doc.layers.get("Walls")->color, Color::index(1));
        EXPECT_EQ(doc.text_styles.get("Notes")->font_file, "txt");
        EXPECT_EQ(mended(doc), (std::vector<std::string>{
                                   "Left out 2 later definitions of layers; the first of each is kept: \"Walls\"",
                                   "Left out a second definition of a text style; the first is kept: \"Notes\""}));
    }
}

// Texts are decoded by the file's code page wherever its HEADER stands:
// before AC1021 every text, from AC1021 those that are not UTF-8.
TEST(WriterHabits, CodePageWhereverTheHeaderStands) {
    const std::string hello = "\xCF\xF0\xE8\xE2\xE5\xF2";  // in windows-1251
    auto text = [](std::string handle, std::string value) {
        return Pairs{{0, "TEXT"}, {5, std::move(handle)}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"},
                     {1, std::move(value)}};
    };
    auto header = [](std::string version) {
        return section("HEADER", {{9, "$ACADVER"}, {1, std::move(version)}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}});
    };
    const Pairs entities = section("ENTITIES", concat({text("2A", hello), text("2B", "\xD0\x9F\xD1\x80")}));
    struct Case {
        const char* what;
        Pairs pairs;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"header first", concat({header("AC1015"), entities, {{0, "EOF"}}}), {"Привет", "Рџ\u0421\u0402"}},
        {"header last", concat({entities, header("AC1015"), {{0, "EOF"}}}), {"Привет", "Рџ\u0421\u0402"}},
        {"AC1032, header last", concat({entities, header("AC1032"), {{0, "EOF"}}}), {"Привет", "Пр"}},
        {"AC1032, header first", concat({header("AC1032"), entities, {{0, "EOF"}}}), {"Привет", "Пр"}},
    };
    for (const Case& c : cases) {
        for (const char* form : kForms) {
            SCOPED_TRACE(std::string(c.what) + ", " + form);
            auto o = read_dxf(file_of(c.pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            std::vector<std::string> values;
            for (const Text* t : entities_of<Text>(o->document)) values.push_back(t->value);
            EXPECT_EQ(values, c.values);
        }
    }
}

// A late HEADER whose code page the texts before it need reads the file
// again: what the first read noted is not said twice, and no record is
// read twice.
TEST(WriterHabits, LateCodePageNotesEachValueOnce) {
    const Pairs pairs = concat(
        {section("ENTITIES", {{0, "TEXT"}, {5, "2A"}, {8, "0"}, {10, "1.5x"}, {20, "0"}, {40, "1"}, {1, "\xCF"}}),
         section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}),
         {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const auto texts = entities_of<Text>(o->document);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->value, "П");
        // A binary file holds its numbers as numbers: none is mistyped.
        const bool text_form = std::string_view(form) == "text";
        EXPECT_EQ(std::ranges::count(o->stats.diagnostics, std::string(kValueTypeMismatchCode), &ReadDiagnostic::code),
                  text_form ? 1 : 0);
    }
}

// White space around a number, tabs included, is no part of it: the number
// reads, and no value is noted as not of its group's type.
TEST(WriterHabits, TabsAroundNumbers) {
    const Pairs pairs = section(
        "ENTITIES", {{0, "LINE"}, {5, "2A"}, {8, "0"}, {10, "\t1.5"}, {20, " 2\t"}, {30, "\t 0"}, {11, "4"},
                     {21, "5"}, {31, "0"}, {62, "\t3"}});
    auto o = read_pairs(pairs);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const auto lines = entities_of<Line>(o->document);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->start, (Vector3{1.5, 2, 0}));
    EXPECT_EQ(lines[0]->common.color, Color::index(3));
    EXPECT_TRUE(o->stats.diagnostics.empty());
    EXPECT_EQ(o->document.notifications.error_count(), 0u);
}

// A UTF-16 file is refused with a line that names UTF-16, with or without
// its byte-order mark, whatever its lines end in.
TEST(WriterHabits, Utf16FileIsNamed) {
    const std::string text = fixtures::text_dxf(section("ENTITIES", {}));
    std::string le;
    std::string le_crlf;
    for (char c : text) {
        le += std::string{c, '\0'};
        le_crlf += c == '\n' ? std::string("\r\0\n\0", 4) : std::string{c, '\0'};
    }
    for (const std::string& file : {"\xFF\xFE" + le, le, le_crlf}) {
        auto o = read_dxf(file);
        ASSERT_FALSE(o.has_value());
        EXPECT_EQ(o.error().to_string(),
                  "Parse error: Invalid UTF-8 in code at line 1: the file is UTF-16 text, which a DXF file is not "
                  "(save it as UTF-8 or ASCII DXF)");
    }
}

// ---- Ends left out, names and codes padded, code pages by other names ----

// A drawing of every section: header variables, a class, tables of line
// types, layers, applications and block records, a block "B" of a circle,
// a model space of a line (with extended data), a text and an insert of B,
// and a dictionary of its own.
struct WholeDrawing {
    Pairs header = section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "300"},
                                      {9, "$LTSCALE"}, {40, "2.5"}, {9, "$CLAYER"}, {8, "Walls"},
                                      {9, "$INSBASE"}, {10, "1"}, {20, "2"}, {30, "3"}});
    Pairs classes = section("CLASSES", {{0, "CLASS"}, {1, "DICTIONARYVAR"}, {2, "AcDbDictionaryVar"},
                                        {3, "ObjectDBX Classes"}, {90, "0"}, {280, "0"}, {281, "0"}});
    Pairs tables = section(
        "TABLES",
        concat({table("LTYPE", {{0, "LTYPE"}, {5, "30"}, {2, "DASHED"}, {70, "0"}, {3, "__ __"}, {72, "65"},
                                {73, "0"}, {40, "0"}}),
                table("LAYER", {{0, "LAYER"}, {5, "40"}, {2, "Walls"}, {70, "0"}, {62, "2"}, {6, "DASHED"}}),
                table("APPID", {{0, "APPID"}, {5, "45"}, {2, "MYAPP"}, {70, "0"}}),
                table("BLOCK_RECORD",
                      {{0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Model_Space"}, {0, "BLOCK_RECORD"}, {5, "50"},
                       {2, "B"}})}));
    Pairs blocks =
        section("BLOCKS", concat({block("*Model_Space", "60", {}), block("B", "70", circle("71"))}));
    Pairs entities = section(
        "ENTITIES", concat({line("80", "Walls"),
                            {{1001, "MYAPP"}, {1000, "tag"}},
                            {{0, "TEXT"}, {5, "81"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "note"}},
                            {{0, "INSERT"}, {5, "82"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}}));
    Pairs objects = section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                                        {3, "MINE"}, {350, "90"}, {0, "DICTIONARY"}, {5, "90"}, {330, "C"},
                                        {100, "AcDbDictionary"}});

    std::vector<Pairs*> sections() { return {&header, &classes, &tables, &blocks, &entities, &objects}; }
    Pairs file() {
        Pairs out;
        for (const Pairs* p : sections()) out.insert(out.end(), p->begin(), p->end());
        out.push_back({0, "EOF"});
        return out;
    }
};

// Everything of a WholeDrawing is there.
void expect_all_back(const CadDocument& doc) {
    EXPECT_EQ(doc.version, DxfVersion::AC1015);
    EXPECT_EQ(doc.header.ltscale, 2.5);
    EXPECT_EQ(doc.header.clayer, "Walls");
    EXPECT_EQ(doc.header.insbase, (Vector3{1, 2, 3}));
    EXPECT_GE(doc.header.handle_seed.value, 0x300u);
    EXPECT_TRUE(doc.classes.contains("DICTIONARYVAR"));
    EXPECT_EQ(kinds_in(doc, "*Model_Space"), (std::vector<std::string>{"LINE", "TEXT", "INSERT"}));
    EXPECT_EQ(kinds_in(doc, "B"), (std::vector<std::string>{"CIRCLE"}));
    const Layer* walls = doc.layers.get("Walls");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->color, Color::index(2));
    EXPECT_EQ(walls->line_type, "DASHED");
    EXPECT_NE(doc.line_types.get("DASHED"), nullptr);
    EXPECT_NE(doc.app_ids.get("MYAPP"), nullptr);
    const auto lines = entities_of<Line>(doc);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->common.handle, Handle(0x80));
    EXPECT_NE(lines[0]->common.extended_data().get_record("MYAPP"), nullptr);
    const auto texts = entities_of<Text>(doc);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->value, "note");
    const ObjectType* mine = doc.get_object(Handle(0x90));
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine->get_if<Dictionary>(), nullptr);
}

// The drawing written as DWG, read back and written and read as DXF again:
// the trip that to-dwg and to-dxf make.
CadDocument through_dwg(const CadDocument& doc) {
    auto dwg = io::dwg::dwg_writer::write_to_vec(doc);
    EXPECT_TRUE(dwg.has_value()) << dwg.error().to_string();
    if (!dwg) return {};
    auto back = io::dwg::dwg_reader::DwgReader::from_bytes(std::move(*dwg), {}).read();
    EXPECT_TRUE(back.has_value()) << back.error().to_string();
    if (!back) return {};
    auto again = write_and_read(*back, 255, false);
    EXPECT_TRUE(again.has_value()) << again.error().to_string();
    return again ? std::move(again->document) : CadDocument{};
}

// A section whose ENDSEC is missing ends where the next section begins, or
// at the EOF marker: every section after it is read, and each missing end
// is said once; a table or block open there is closed with it.
TEST(WriterHabits, SectionWithoutItsEnd) {
    const auto closed = [](const char* name) {
        return fmt::format("Section {} has no ENDSEC; it was closed where the next section begins", name);
    };
    const auto at_eof = [](const char* name) {
        return fmt::format("Section {} has no ENDSEC; it was closed at the EOF marker", name);
    };
    struct Case {
        const char* what;
        std::function<void(WholeDrawing&)> change;
        std::vector<std::string> notes;
    };
    const auto no_end = [](Pairs WholeDrawing::*s) { return [s](WholeDrawing& d) { (d.*s).pop_back(); }; };
    const Case cases[] = {
        {"HEADER", no_end(&WholeDrawing::header), {closed("HEADER")}},
        {"CLASSES", no_end(&WholeDrawing::classes), {closed("CLASSES")}},
        {"TABLES", no_end(&WholeDrawing::tables), {closed("TABLES")}},
        {"BLOCKS", no_end(&WholeDrawing::blocks), {closed("BLOCKS")}},
        {"ENTITIES", no_end(&WholeDrawing::entities), {closed("ENTITIES")}},
        {"OBJECTS, before EOF", no_end(&WholeDrawing::objects), {at_eof("OBJECTS")}},
        {"ENTITIES last, before EOF",
         [](WholeDrawing& d) {
             d.entities.pop_back();
             std::swap(d.entities, d.objects);
         },
         {at_eof("ENTITIES")}},
        {"every section",
         [](WholeDrawing& d) {
             for (Pairs* p : d.sections()) p->pop_back();
         },
         {closed("HEADER"), closed("CLASSES"), closed("TABLES"), closed("BLOCKS"), closed("ENTITIES"),
          at_eof("OBJECTS")}},
        {"TABLES and its last ENDTAB",
         [](WholeDrawing& d) { d.tables.erase(d.tables.end() - 2, d.tables.end()); },
         {"Table \"BLOCK_RECORD\" has no ENDTAB; it was closed where its section ends", closed("TABLES")}},
        {"BLOCKS and its last ENDBLK",
         [](WholeDrawing& d) { d.blocks.erase(d.blocks.end() - 4, d.blocks.end()); },
         {"Block \"B\" has no ENDBLK; it was closed where its section ends", closed("BLOCKS")}},
        {"a section the read does not know",
         [](WholeDrawing& d) {
             d.header = concat({d.header, {{0, "SECTION"}, {2, "PICTURES"}, {0, "IMAGE"}, {5, "99"}}});
         },
         {closed("PICTURES"), "Skipped a section that the read does not know: \"PICTURES\""}},
    };
    for (const Case& c : cases) {
        WholeDrawing d;
        c.change(d);
        for (const char* form : kForms) {
            SCOPED_TRACE(std::string(c.what) + ", " + form);
            auto o = read_dxf(file_of(d.file(), form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            expect_all_back(o->document);
            EXPECT_EQ(mended(o->document), c.notes);
            EXPECT_EQ(o->stats.reader_flags[kEofMarkerSeen], 1);
            expect_all_back(through_dwg(o->document));
        }
    }
}

// Names of header variables are read without the white space around
// them, as code-0 words are.
TEST(WriterHabits, HeaderVariableNamesWithBlanks) {
    for (const char* pad : {" ", "\t", "\u00A0"}) {
        WholeDrawing d;
        for (std::size_t i = 0; i < d.header.size(); ++i)
            if (d.header[i].first == 9)
                d.header[i].second = i % 2 ? d.header[i].second + pad : pad + d.header[i].second;
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{:?}, {}", pad, form));
            auto o = read_dxf(file_of(d.file(), form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            expect_all_back(o->document);
            EXPECT_TRUE(mended(o->document).empty());
            expect_all_back(through_dwg(o->document));
        }
    }
}

// White space around a group code, other than blanks too, is no part of
// it; white space among its digits, or around a handle, reads as before:
// the handle as the handle, with no note that it is not one.
TEST(WriterHabits, WhiteSpaceAroundCodesAndHandles) {
    const Pairs plain = WholeDrawing().file();
    for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
             {"", "\t"}, {"\t", ""}, {" \t", "\t "}, {"\u00A0", "\u3000"}, {"\v", "\f"}}) {
        SCOPED_TRACE(fmt::format("{:?} {:?}", before, after));
        std::string file;
        for (const auto& [code, value] : plain)
            file += before + std::to_string(code) + after + "\n" + value + "\n";
        auto o = read_dxf(file);
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        expect_all_back(o->document);
        EXPECT_TRUE(o->stats.diagnostics.empty());
        expect_all_back(through_dwg(o->document));
    }
    auto bad = read_dxf("0\nSECTION\n2\nENTITIES\n1\t0\nx\n");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().to_string(), "Parse error: Invalid DXF code at line 5: '1\t0'");

    for (const char* pad : {"\t", "\u00A0", " \t"}) {
        WholeDrawing d;
        for (Pairs* p : d.sections())
            for (auto& [code, value] : *p)
                if (code == 5 || code == 330 || code == 350) value += pad;
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{:?}, {}", pad, form));
            auto o = read_dxf(file_of(d.file(), form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            expect_all_back(o->document);
            EXPECT_TRUE(o->stats.diagnostics.empty());
            EXPECT_EQ(o->document.notifications.error_count(), 0u);
            expect_all_back(through_dwg(o->document));
        }
    }
}

// A code page is known by its name whatever its letter case and the white
// space around it; "ANSI_65001", "UTF8" and "UTF-8" are UTF-8. Under a name
// the read does not know texts are read as UTF-8 and the code page in its
// place reads those that are not, said once where a text fell back to it.
TEST(WriterHabits, CodePagesByOtherNames) {
    const std::string hello_1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string hello_utf8 = "Привет";
    struct Case {
        const char* name;
        std::string bytes;  // of the text and the layer name
        std::string text;
        std::vector<std::string> notes;
        const char* version = "AC1015";
    };
    const std::vector<std::string> unknown_notes{
        "Code page \"ANSI_9999\" is not one the read knows; texts that are not UTF-8 were read as ANSI_1252",
        "3 texts are not all UTF-8; their bytes that are not were read as ANSI_1252"};
    const Case cases[] = {
        {"ANSI_65001", hello_utf8, hello_utf8, {}},
        {"UTF8", hello_utf8, hello_utf8, {}},
        {"utf-8", hello_utf8, hello_utf8, {}},
        {"ANSI_1251 ", hello_1251, hello_utf8, {}},
        {" ansi_1251\t", hello_1251, hello_utf8, {}},
        {"ANSI_9999", "\xE9t\xE9", "\u00E9t\u00E9", unknown_notes},
        {"UNDEFINED", hello_utf8, hello_utf8, {}},
        {"UNDEFINED", hello_utf8, hello_utf8, {}, "AC1024"},
        {"ANSI_9999", "\xE9t\xE9", "\u00E9t\u00E9", unknown_notes, "AC1024"},
    };
    for (const Case& c : cases) {
        const Pairs pairs = concat(
            {section("HEADER", {{9, "$ACADVER"}, {1, c.version}, {9, "$DWGCODEPAGE"}, {3, c.name}}),
             section("TABLES", table("LAYER", {{0, "LAYER"}, {5, "40"}, {2, c.bytes}, {70, "0"}, {62, "1"}})),
             section(
                 "ENTITIES",
                 concat({line("2A", c.bytes),
                         {{0, "TEXT"}, {5, "2B"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, c.bytes}}})),
             {{0, "EOF"}}});
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{:?}, {}, {}", c.name, c.version, form));
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            const auto expect_texts = [&](const CadDocument& doc) {
                ASSERT_NE(doc.layers.get(c.text), nullptr);
                EXPECT_EQ(doc.layers.get(c.text)->name, c.text);
                const auto texts = entities_of<Text>(doc);
                ASSERT_EQ(texts.size(), 1u);
                EXPECT_EQ(texts[0]->value, c.text);
                const auto lines = entities_of<Line>(doc);
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0]->common.layer.str(), c.text);
            };
            expect_texts(o->document);
            EXPECT_EQ(mended(o->document), c.notes);
            expect_texts(through_dwg(o->document));
        }
    }
}

}  // namespace
