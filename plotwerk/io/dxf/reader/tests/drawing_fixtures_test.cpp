// Whole drawings written by hand, and damaged ones.

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;
using namespace std::string_literals;

using fixtures::binary_dxf;

// Wraps the records in TABLE and ENDTAB. Group 70 is 1 however many records follow, so
// BLOCK_RECORD with its three entries reads in full only if the reader goes by ENDTAB and not by
// the count.
Pairs table(std::string name, Pairs records) {
    Pairs out{{0, "TABLE"}, {2, name}, {70, "1"}};
    out.insert(out.end(), records.begin(), records.end());
    out.push_back({0, "ENDTAB"});
    return out;
}

// A small complete R2000 drawing.
Pairs r2000_drawing() {
    // Handles tie the sections together: each BLOCK names its block record in group 330 (50
    // belongs to 40, 52 to 41, 54 to 42), and the table records, blocks and entities have handles
    // of their own for the tests to look up. No EOF pair is written, so callers can add one or
    // leave the drawing open. GADGET stands for a type the reader does not support.
    return concat({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "200"}, {9, "$LTSCALE"}, {40, "2.0"}}),
        section("CLASSES", {{0, "CLASS"}, {1, "WIPEOUTVARIABLES"}, {2, "AcDbWipeoutVariables"}, {3, "WipeOut"},
                            {90, "0"}, {280, "0"}, {281, "0"}}),
        section("TABLES",
                concat({table("VPORT", {{0, "VPORT"}, {5, "30"}, {2, "*Active"}, {70, "0"}, {40, "10.0"}}),
                        table("LTYPE", {{0, "LTYPE"}, {5, "31"}, {2, "Dashed"}, {70, "0"}, {3, "- -"}, {72, "65"},
                                        {73, "2"}, {40, "1.0"}, {49, "0.5"}, {74, "0"}, {49, "-0.5"}, {74, "0"}}),
                        table("LAYER", {{0, "LAYER"}, {5, "32"}, {2, "Walls"}, {70, "0"}, {62, "3"}, {6, "Dashed"}}),
                        table("STYLE", {{0, "STYLE"}, {5, "33"}, {2, "Notes"}, {70, "0"}, {40, "0"}, {3, "arial.ttf"}}),
                        table("VIEW", {{0, "VIEW"}, {5, "34"}, {2, "Plan"}, {70, "0"}, {40, "20"}}),
                        table("UCS", {{0, "UCS"}, {5, "35"}, {2, "Front"}, {70, "0"}, {10, "1"}, {20, "2"}, {30, "3"}}),
                        table("APPID", {{0, "APPID"}, {5, "36"}, {2, "MYAPP"}, {70, "0"}}),
                        table("DIMSTYLE", {{0, "DIMSTYLE"}, {105, "37"}, {2, "Arch"}, {70, "0"}, {41, "0.25"}}),
                        table("BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {5, "40"}, {2, "*Model_Space"},
                                               {0, "BLOCK_RECORD"}, {5, "41"}, {2, "*Paper_Space"},
                                               {0, "BLOCK_RECORD"}, {5, "42"}, {2, "Door"}})})),
        section("BLOCKS", {{0, "BLOCK"}, {5, "50"}, {330, "40"}, {8, "0"}, {2, "*Model_Space"}, {70, "0"},
                           {10, "0"}, {20, "0"}, {30, "0"}, {3, "*Model_Space"}, {0, "ENDBLK"}, {5, "51"},
                           {0, "BLOCK"}, {5, "52"}, {330, "41"}, {67, "1"}, {2, "*Paper_Space"}, {70, "0"},
                           {0, "ENDBLK"}, {5, "53"},
                           {0, "BLOCK"}, {5, "54"}, {330, "42"}, {2, "Door"}, {70, "2"}, {10, "1"}, {20, "1"},
                           {0, "LINE"}, {5, "55"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "2"},
                           {0, "ATTDEF"}, {5, "56"}, {10, "0"}, {20, "0"}, {40, "0.2"}, {1, "1"}, {3, "Number?"},
                           {2, "NO"}, {70, "0"},
                           {0, "ENDBLK"}, {5, "57"}}),
        section("ENTITIES", {{0, "LINE"}, {5, "60"}, {8, "Walls"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
                             {0, "CIRCLE"}, {5, "61"}, {10, "5"}, {20, "5"}, {40, "2.5"},
                             {0, "ARC"}, {5, "62"}, {10, "1"}, {20, "1"}, {40, "1"}, {50, "0"}, {51, "90"},
                             {0, "TEXT"}, {5, "63"}, {7, "Notes"}, {10, "2"}, {20, "3"}, {40, "0.5"}, {1, "Room 1"},
                             {0, "MTEXT"}, {5, "64"}, {10, "4"}, {20, "4"}, {40, "0.25"}, {3, "Two "}, {1, "lines"},
                             {0, "GADGET"}, {5, "65"}, {10, "7"}}),
        section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "ACAD_GROUP"},
                            {350, "D"},
                            {0, "DICTIONARY"}, {5, "D"}, {330, "C"}, {100, "AcDbDictionary"}}),
    });
}

TEST(DrawingFixtures, CompleteR2000Drawing) {
    auto o = read_pairs(r2000_drawing());
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    EXPECT_EQ(doc.version, DxfVersion::AC1015);
    EXPECT_EQ(doc.header.ltscale, 2.0);
    EXPECT_NE(doc.layers.get("Walls"), nullptr);
    EXPECT_NE(doc.line_types.get("Dashed"), nullptr);
    EXPECT_NE(doc.text_styles.get("Notes"), nullptr);
    EXPECT_NE(doc.views.get("Plan"), nullptr);
    EXPECT_NE(doc.ucss.get("Front"), nullptr);
    EXPECT_NE(doc.app_ids.get("MYAPP"), nullptr);
    EXPECT_NE(doc.dim_styles.get("Arch"), nullptr);

    const BlockRecord* model = doc.block_records.get("*Model_Space");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->handle, Handle(0x40));
    // The model space record gets these handles from the BLOCKS section, 50 from BLOCK and 51 from
    // ENDBLK, although the record itself stands earlier, in TABLES.
    EXPECT_EQ(model->block_entity_handle, Handle(0x50));
    EXPECT_EQ(model->block_end_handle, Handle(0x51));
    // The *Model_Space block is empty in BLOCKS. These six come from the ENTITIES section, name no
    // owner and are placed in model space in file order; the unsupported GADGET at 65 keeps its
    // place too.
    EXPECT_EQ(model->entity_handles,
              (std::vector<Handle>{Handle(0x60), Handle(0x61), Handle(0x62), Handle(0x63), Handle(0x64), Handle(0x65)}));
    const BlockRecord* door = doc.block_records.get("Door");
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->has_attribute_definitions);
    // The block gives only groups 10 and 20, so z is left at 0.
    EXPECT_EQ(door->base_point, (Vector3{1, 1, 0}));
    EXPECT_EQ(door->entity_handles, (std::vector<Handle>{Handle(0x55), Handle(0x56)}));
    // BLOCK itself is kept as an entity under its own handle, with the owner taken from group 330.
    EXPECT_EQ(doc.get_entity(Handle(0x54))->get_if<Block>()->common.owner_handle, Handle(0x42));
    EXPECT_EQ(doc.block_records.get("*Paper_Space")->block_entity_handle, Handle(0x52));

    EXPECT_EQ(doc.get_entity(Handle(0x60))->get_if<Line>()->end, (Vector3{10, 0, 0}));
    EXPECT_EQ(doc.get_entity(Handle(0x60))->layer(), "Walls");
    EXPECT_EQ(doc.get_entity(Handle(0x61))->get_if<Circle>()->radius, 2.5);
    EXPECT_NE(doc.get_entity(Handle(0x62))->get_if<Arc>(), nullptr);
    EXPECT_EQ(doc.get_entity(Handle(0x63))->get_if<Text>()->value, "Room 1");
    // The text arrives in pieces, a leading part in group 3 and the last in group 1. The space
    // that ends the first piece must survive, or the words would run together.
    EXPECT_EQ(doc.get_entity(Handle(0x64))->get_if<MText>()->value, "Two lines");
    EXPECT_EQ(doc.get_entity(Handle(0x65))->get_if<UnknownEntity>()->dxf_name, "GADGET");
    // An unsupported type is told as a notification and kept by name; it is no error, which the
    // error count of 0 below confirms.
    EXPECT_TRUE(has_notice(doc, "Entity not supported, read as UnknownEntity: GADGET"));
    ASSERT_NE(doc.get_object(Handle(0xD)), nullptr);
    EXPECT_EQ(doc.get_object(Handle(0xD))->owner_handle(), Handle(0xC));
    EXPECT_EQ(o->stats.error_count, 0u);
    // $HANDSEED is hexadecimal, so 200 means 512; read as decimal it would be 0xC8 and fall short.
    // Either the document's counter or the header's seed may carry it, hence the maximum.
    EXPECT_GE(std::max(doc.next_handle(), doc.header.handle_seed.value), 0x200u);
}

TEST(DrawingFixtures, TextAndBinaryFormsReadAlike) {
    // Both encodings are made from one list of pairs, so a difference in the results points to the
    // encoding and not to the content. The EOF pair is added because the drawing comes without
    // one.
    Pairs pairs = r2000_drawing();
    pairs.push_back({0, "EOF"});
    auto text = read_dxf(dxf_text(pairs));
    auto binary = read_dxf(binary_dxf(pairs));
    ASSERT_TRUE(text.has_value()) << text.error().to_string();
    ASSERT_TRUE(binary.has_value()) << binary.error().to_string();
    const CadDocument& a = text->document;
    const CadDocument& b = binary->document;
    EXPECT_EQ(a.header, b.header);
    auto records = [](const auto& table) {
        // Copies a table into a vector so that whole records and their order compare at once. The
        // decay is needed because dereferencing the iterator can give a const reference, which a
        // vector cannot hold.
        std::vector<std::decay_t<decltype(*table.begin())>> out(table.begin(), table.end());
        return out;
    };
    EXPECT_EQ(records(a.layers), records(b.layers));
    EXPECT_EQ(records(a.line_types), records(b.line_types));
    EXPECT_EQ(records(a.block_records), records(b.block_records));
    // Asserted, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(a.entities.size(), b.entities.size());
    // Dereferenced so that the contents are compared; the two documents hold separate entities at
    // different addresses.
    for (std::size_t i = 0; i < a.entities.size(); ++i) EXPECT_EQ(*a.entities[i], *b.entities[i]) << i;
    EXPECT_EQ(a.objects, b.objects);
}

TEST(DrawingFixtures, CodePagesAndUtf8) {
    // R12 text in the drawing's code page; from AC1021 on texts are UTF-8
    // whatever the code page says.
    const std::string privet_1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // The same word in UTF-8: the six letters that took six bytes above take twelve here, CF
    // becoming D0 9F for the first.
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    struct Case {
        std::string version, text;
    };
    // Both cases declare ANSI_1251. Were the code page applied to the AC1021 text as well, each of
    // its twelve bytes would be turned into a character of its own.
    const Case cases[] = {{"AC1009", privet_1251}, {"AC1021", privet}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto o = read_pairs(concat({section("HEADER", {{9, "$ACADVER"}, {1, c.version}, {9, "$DWGCODEPAGE"},
                                                       {3, "ANSI_1251"}}),
                                    section("ENTITIES", {{0, "TEXT"}, {8, "Layer " + c.text}, {1, c.text}})}));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const auto texts = entities_of<Text>(o->document);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->value, privet);
        EXPECT_EQ(texts[0]->common.layer, "Layer " + privet);
    }
}

TEST(DrawingFixtures, DamagedFiles) {
    const std::string good = dxf_text(r2000_drawing());  // no EOF
    struct Case {
        std::string name;
        std::string input;
        // Whether a strict read gets a document at all; a failsafe read has to give one in each
        // case.
        bool strict_reads;
        // The exact diagnostics of the failsafe read, in order. An empty list means that the
        // damage raises none, as with a missing ENDTAB, which both modes read through.
        std::vector<std::string> failsafe_codes;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // The input ends four bytes into a real.
    std::string cut_binary = binary_dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "CIRCLE"}, {40, "2.5"}});
    // The circle's record fails on the halved real, and the stream then ends without an EOF
    // marker, hence two codes for this one cut.
    cut_binary.resize(cut_binary.size() - 4);
    // The byte before the closing NUL is 1B where the sentinel has 1A. The length is spelled out
    // because a string built from a bare literal stops at the first NUL.
    const std::string bad_sentinel = std::string("AutoCAD Binary DXF\r\n\x1B\0", 22) + "\0\0SECTION\0"s;
    // In the first case rfind takes the last ENDSEC, that of OBJECTS, so the earlier sections stay
    // whole and only the final one is left open.
    const Case cases[] = {
        {"no EOF, cut inside a section", good.substr(0, good.rfind("0\nENDSEC\n")), false, {"stream-ended-early"}},
        {"bad code line", dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}}) + "x1\n8\n" +
                              dxf_text({{0, "CIRCLE"}, {0, "ENDSEC"}, {0, "EOF"}}),
         false, {"record-read-failed"}},
        // A byte-order mark is no part of a code line (but the first).
        {"byte-order mark", dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}}) + bom + "0\nEOF\n",
         false, {"stream-read-failed"}},
        {"binary ends inside a value", cut_binary, false, {"record-read-failed", "stream-ended-early"}},
        // The table ends with its section: its records are kept, and said.
        {"missing ENDTAB", dxf_text(concat({section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "A"}}),
                                           {{0, "EOF"}}})),
         true, {}},
        // The block body ends with its section: the block is kept, and said.
        {"missing ENDBLK", dxf_text(concat({section("BLOCKS", {{0, "BLOCK"}, {2, "Open"}, {0, "LINE"}}),
                                           {{0, "EOF"}}})),
         true, {}},
        // The block body runs to the end of the input: the block is dropped.
        {"cut inside a block", dxf_text({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "Open"}, {0, "LINE"}}),
         false, {"stream-ended-early"}},
        {"two OBJECTS sections", dxf_text(concat({section("OBJECTS", {{0, "A"}, {5, "70"}}),
                                                 section("OBJECTS", {{0, "B"}, {5, "71"}}), {{0, "EOF"}}})),
         true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto strict = read_dxf(c.input, false);
        // The error text is fetched only on failure, as error() may not be called on a result that
        // holds a value.
        EXPECT_EQ(strict.has_value(), c.strict_reads) << (strict ? "" : strict.error().to_string());
        auto safe = read_dxf(c.input, true);
        ASSERT_TRUE(safe.has_value()) << safe.error().to_string();
        std::vector<std::string> codes;
        for (const auto& d : safe->stats.diagnostics) codes.push_back(d.code);
        // Compared as a whole list, so an extra or repeated diagnostic fails the case too.
        EXPECT_EQ(codes, c.failsafe_codes);
        if (c.name == "missing ENDTAB") {
            EXPECT_NE(safe->document.layers.get("A"), nullptr);
        } else if (c.name == "missing ENDBLK") {
            ASSERT_NE(safe->document.block_records.get("Open"), nullptr);
            EXPECT_EQ(safe->document.block_records.get("Open")->entity_handles.size(), 1u);
        } else if (c.name == "cut inside a block") {
            EXPECT_EQ(safe->document.block_records.get("Open"), nullptr);
        } else if (c.name == "missing ENDTAB") {
            EXPECT_NE(safe->document.layers.get("A"), nullptr);
        }
        if (c.name == "two OBJECTS sections") {
            // The second adds to the first.
            EXPECT_NE(safe->document.get_object(Handle(0x70)), nullptr);
            EXPECT_NE(safe->document.get_object(Handle(0x71)), nullptr);
        }
    }
    // A bad binary sentinel is refused before anything is read.
    auto refused = read_dxf(bad_sentinel, true);
    // Refused in failsafe mode as well: the error comes back instead of an empty document with a
    // diagnostic.
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().to_string(), "Parse error: Invalid binary DXF sentinel");
}

}  // namespace
