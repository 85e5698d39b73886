// DXF files as other programs write them: sections in any order, blanks
// around the structural words, names that no table defines, attributes
// without the 66 that announces them, no code page, no EOF marker, a
// byte-order mark. Every entity comes back in its space or block, and what
// the read mends or leaves out is one note a user is told.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

// The notes a user is told of, in order.
std::vector<std::string> mended(const CadDocument& doc) {
    std::vector<std::string> out;
    for (const auto& n : doc.notifications.notifications())
        if (n.subject == NoteSubject::mended || n.subject == NoteSubject::summary) out.push_back(n.message);
    return out;
}

const char* kForms[] = {"text", "binary"};
std::string file_of(const Pairs& pairs, std::string_view form) {
    return form == "text" ? fixtures::text_dxf(pairs) : fixtures::binary_dxf(pairs);
}

// The entity kinds of a block record's list, in order.
std::vector<std::string> kinds_in(const CadDocument& doc, std::string_view block) {
    std::vector<std::string> out;
    const BlockRecord* b = doc.block_records.get(block);
    if (!b) return {"no such block"};
    for (Handle h : b->entity_handles) {
        const EntityType* e = doc.get_entity(h);
        out.emplace_back(e ? std::string(e->entity_type()) : "missing");
    }
    return out;
}

Pairs line(std::string handle, std::string layer = "0", std::string line_type = "") {
    Pairs p{{0, "LINE"}, {5, std::move(handle)}, {8, std::move(layer)}};
    if (!line_type.empty()) p.push_back({6, std::move(line_type)});
    return concat({p, {{10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}}});
}
Pairs circle(std::string handle) {
    return {{0, "CIRCLE"}, {5, std::move(handle)}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}};
}
Pairs block(std::string name, std::string handle, Pairs body) {
    return concat({{{0, "BLOCK"},
                    {5, handle},
                    {8, "0"},
                    {2, name},
                    {70, "0"},
                    {10, "0"},
                    {20, "0"},
                    {30, "0"},
                    {3, name}},
                   body,
                   {{0, "ENDBLK"}, {5, handle + "0"}, {8, "0"}}});
}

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
        {{0, "SECTION"}, {1, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}},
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
        EXPECT_EQ(inserts[0]->seqend_handle, std::optional<Handle>(Handle(0x2C)));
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

}  // namespace
