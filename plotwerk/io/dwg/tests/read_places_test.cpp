// Files as other programs write them: handles from 1 on, handles repeated,
// owners missing or naming another record. Every record the file gives
// comes back, each keeps its handle unless another record of the file holds
// it, and each move is said once. A new drawing's own records make way for
// the file's and take what names them along; the file's records are never
// taken for them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document_table_order.hpp"
#include "plotwerk/io/dwg/r12_reader.hpp"
#include "plotwerk/io/dwg/tests/read_places_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace places;

// The R12 keyboard case as a writer that numbers its entities from 1 writes
// it: $HANDLING 1 and a handle for each entity of ENTITIES (not its vertices
// and SEQENDs), with no block record table and no owners.
std::string numbered_from_one(const std::string& text, std::size_t& numbered) {
    std::istringstream in(text);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        while (!value.empty() && value.back() == '\r') value.pop_back();
        const auto first = code.find_first_not_of(' ');
        pairs.emplace_back(first == std::string::npos ? code : code.substr(first), value);
    }
    std::string out, in_section;
    numbered = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        out += code + "\n" + value + "\n";
        if (code == "2" && i > 0 && pairs[i - 1] == std::pair<std::string, std::string>{"0", "SECTION"}) {
            in_section = value;
            if (value == "HEADER") out += "9\n$HANDLING\n70\n1\n";
        }
        if (code == "0" && in_section == "ENTITIES" && value != "SECTION" && value != "ENDSEC" && value != "VERTEX" &&
            value != "SEQEND" && value != "EOF")
            out += fmt::format("5\n{:X}\n", ++numbered);
    }
    return out;
}

TEST(ReadPlaces, AnR12DrawingWithHandlesFromOneKeepsEveryEntity) {
    const auto input = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf" / "keyboard-case-ac1009.dxf";
    if (!std::filesystem::exists(input)) GTEST_SKIP() << "corpus not present";
    std::ifstream in(input, std::ios::binary);
    std::size_t numbered = 0;
    const std::string text = numbered_from_one(std::string(std::istreambuf_iterator<char>(in), {}), numbered);
    ASSERT_EQ(numbered, 164u);
    const CadDocument read = testing::read_dxf_text(text);
    EXPECT_EQ(new_handle_notes(read), std::vector<std::string>{});
    const auto bytes = dwg_writer::write_to_vec(read);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    auto dwg = r12::read_document(*bytes);
    ASSERT_TRUE(dwg) << dwg.error().to_string();
    const CadDocument& back = *dwg;
    EXPECT_EQ(new_handle_notes(back), std::vector<std::string>{});
    ASSERT_EQ(model_space_size(back), 164u);
    const Handle model = back.block_records.get("*Model_Space")->handle;
    for (std::uint64_t h = 1; h <= 164; ++h) {
        const EntityType* e = back.get_entity(Handle(h));
        ASSERT_NE(e, nullptr) << h;
        EXPECT_EQ(e->common().owner_handle, model) << h;
    }
}

// One record of the file at each handle a new drawing gives its own records
// (controls 1 to B, the root dictionary C, the standard records and
// dictionaries from 10): a line, an xrecord and a line type. The record
// keeps the handle through DWG, nothing is said, and the file's root
// dictionary names the xrecord.
TEST(ReadPlaces, ARecordAtANewDrawingsHandleKeepsIt) {
    std::vector<std::uint64_t> handles;
    for (std::uint64_t h = 1; h <= 0x30; ++h)
        if (h != 4 && (h <= 0xC || h >= 0x10)) handles.push_back(h);
    enum class Kind { Line, XRecord, LineType };
    for (const Kind kind : {Kind::Line, Kind::XRecord, Kind::LineType})
        for (const std::uint64_t value : handles) {
            const std::string h = fmt::format("{:X}", value);
            SCOPED_TRACE(fmt::format("{} at {}", static_cast<int>(kind), h));
            const std::string xrecord = kind == Kind::XRecord ? h : "401";
            std::string tables = dxf({{0, "TABLE"}, {2, "LTYPE"}, {5, "500"}, {70, "1"}});
            if (kind == Kind::LineType)
                tables += dxf({{0, "LTYPE"}, {5, h}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"},
                               {2, "DASHED"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0"}});
            tables += dxf({{0, "ENDTAB"}});
            const std::string body =
                section("TABLES", tables) + section("ENTITIES", line(kind == Kind::Line ? h : "300")) +
                section("OBJECTS", dxf({{0, "DICTIONARY"}, {5, "400"}, {330, "0"}, {100, "AcDbDictionary"},
                                        {3, "NOTE"}, {350, xrecord}, {0, "XRECORD"}, {5, xrecord}, {330, "400"},
                                        {100, "AcDbXrecord"}, {1, "kept"}}));
            const CadDocument read = testing::read_dxf_text(file(body));
            EXPECT_EQ(new_handle_notes(read), std::vector<std::string>{});
            const CadDocument back = testing::via_dxf(testing::via_dwg(read));
            EXPECT_EQ(new_handle_notes(back), std::vector<std::string>{});
            EXPECT_EQ(model_space_size(back), 1u);
            switch (kind) {
            case Kind::Line: EXPECT_NE(back.get_entity(Handle(value)), nullptr); break;
            case Kind::XRecord: EXPECT_TRUE(names_an_object(back, Handle(value), "XRECORD")); break;
            case Kind::LineType: {
                const LineType* t = back.line_types.get("DASHED");
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->handle, Handle(value));
                break;
            }
            }
            const ObjectType* root = back.objects.find(back.header.named_objects_dictionary);
            ASSERT_NE(root, nullptr);
            const std::optional<Handle> note = root->get_if<Dictionary>()->get("NOTE");
            ASSERT_TRUE(note);
            EXPECT_TRUE(names_an_object(back, *note, "XRECORD"));
            EXPECT_EQ(owner_of(back, *note), back.header.named_objects_dictionary);
        }
}

// A record of the file in a default's place under the default's handle is
// the file's: when a line holds the handle too, one of the two moves, said
// once, and what named the record names it still.
TEST(ReadPlaces, AFilesRecordIsNeverTakenForADefault) {
    const std::string layers =
        dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {102, "{ACAD_XDICTIONARY"}, {360, "402"}, {102, "}"}, {70, "1"},
             {0, "LAYER"}, {5, "10"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, "0"},
             {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}});
    // The root C owns a group dictionary and the layer table's extension
    // dictionary 402; a material 403 has the extension dictionary 26 (the
    // material dictionary's handle in a new drawing), which holds 404.
    const std::string objects = section(
        "OBJECTS",
        dxf({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "ACAD_GROUP"}, {350, "405"},
             {3, "ACAD_MATERIAL"}, {350, "406"}, {0, "DICTIONARY"}, {5, "405"}, {330, "C"}, {100, "AcDbDictionary"},
             {0, "DICTIONARY"}, {5, "406"}, {330, "C"}, {100, "AcDbDictionary"}, {3, "M"}, {350, "403"},
             {0, "DICTIONARY"}, {5, "402"}, {330, "2"}, {100, "AcDbDictionary"}, {0, "MATERIAL"}, {5, "403"},
             {102, "{ACAD_XDICTIONARY"}, {360, "26"}, {102, "}"}, {330, "406"}, {100, "AcDbMaterial"}, {1, "M"},
             {0, "DICTIONARY"}, {5, "26"}, {330, "403"}, {100, "AcDbDictionary"}, {3, "X"}, {350, "404"},
             {0, "XRECORD"}, {5, "404"}, {330, "26"}, {100, "AcDbXrecord"}, {1, "kept"}}));
    struct Case {
        const char* name;
        const char* line;
        const char* what;
        // The handle the moved record has after the read.
        std::function<Handle(const CadDocument&)> moved;
        std::function<void(const CadDocument&, Handle)> check;
    };
    const Case cases[] = {
        {"root dictionary", "C", "Object",
         [](const CadDocument& d) { return d.header.named_objects_dictionary; },
         [](const CadDocument& d, Handle root) {
             EXPECT_TRUE(names_an_object(d, root, "DICTIONARY"));
             EXPECT_EQ(owner_of(d, Handle(0x405)), root);
             EXPECT_EQ(owner_of(d, Handle(0x406)), root);
         }},
        {"material's extension dictionary", "26", "Object",
         [](const CadDocument& d) { return d.extension_dictionary_handle(Handle(0x403)).value_or(Handle{}); },
         [](const CadDocument& d, Handle x) {
             EXPECT_TRUE(names_an_object(d, x, "DICTIONARY"));
             EXPECT_EQ(owner_of(d, x), Handle(0x403));
             EXPECT_EQ(owner_of(d, Handle(0x404)), x);
         }},
        {"layer 0", "10", "Entity",
         [](const CadDocument& d) { return d.entities.empty() ? Handle{} : d.entities.back()->handle(); },
         [](const CadDocument& d, Handle) { EXPECT_EQ(d.layers.get("0")->handle, Handle(0x10)); }},
        {"layer table", "2", "Entity",
         [](const CadDocument& d) { return d.entities.empty() ? Handle{} : d.entities.back()->handle(); },
         [](const CadDocument& d, Handle) {
             const Handle control = d.layers.handle();
             EXPECT_EQ(control, Handle(0x2));
             EXPECT_EQ(d.header.layers_control, control);
             EXPECT_EQ(d.extension_dictionary_handle(control), std::optional<Handle>(Handle(0x402)));
             EXPECT_EQ(owner_of(d, Handle(0x402)), control);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read =
            testing::read_dxf_text(file(section("TABLES", layers) + section("ENTITIES", line(c.line)) + objects));
        const Handle moved = c.moved(read);
        const Handle old(std::stoull(c.line, nullptr, 16));
        EXPECT_NE(moved, old);
        EXPECT_EQ(new_handle_notes(read), std::vector<std::string>{handle_in_use_note(c.what, old, moved)});
        c.check(read, moved);
        EXPECT_EQ(model_space_size(read), 1u);
        const CadDocument back = testing::via_dxf(testing::via_dwg(read));
        EXPECT_EQ(new_handle_notes(back), std::vector<std::string>{});
        c.check(back, c.moved(back));
    }
}

// A block with one line, its begin, line and end numbered from begin on,
// and no owners: the block record is the read's to make.
std::string made_block(std::string_view begin, std::string_view name) {
    const auto at = [&](int k) { return fmt::format("{:X}", std::stoul(std::string(begin), nullptr, 16) + k); };
    return dxf({{0, "BLOCK"}, {5, at(0)}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"}, {2, name},
                {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, name}}) +
           line(at(1)) + dxf({{0, "ENDBLK"}, {5, at(2)}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"}});
}

// Only the records that repeat a handle move, and above every handle of the
// file: the unique ones read after them keep theirs.
TEST(ReadPlaces, ARenumberingTakesNoHandleThatALaterRecordBrings) {
    const std::string line_type = dxf({{0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {70, "1"}, {0, "LTYPE"}, {5, "60"},
                                       {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"},
                                       {2, "DASHED"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0"},
                                       {0, "ENDTAB"}});
    const std::string layer = dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "60"},
                                   {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, "WALLS"},
                                   {70, "0"}, {62, "1"}, {6, "DASHED"}, {0, "ENDTAB"}});
    const HandleCase cases[] = {
        {"lines 70, 70, 71", section("ENTITIES", line("70") + line("70") + line("71")),
         {handle_in_use_note("Entity", Handle(0x70), Handle(0x72))},
         [](const CadDocument& d) {
             EXPECT_NE(d.get_entity(Handle(0x70)), nullptr);
             EXPECT_NE(d.get_entity(Handle(0x71)), nullptr);
             EXPECT_NE(d.get_entity(Handle(0x72)), nullptr);
         }},
        {"layer at a line type's handle", section("TABLES", line_type + layer) + section("ENTITIES", line("61")),
         {handle_in_use_note("Table record", Handle(0x60), Handle(0x62))},
         [](const CadDocument& d) {
             EXPECT_EQ(d.line_types.get("DASHED")->handle, Handle(0x60));
             EXPECT_EQ(d.layers.get("WALLS")->handle, Handle(0x62));
             EXPECT_NE(d.get_entity(Handle(0x61)), nullptr);
         }},
        // Numbered in file order, as a writer of files without a block
        // record table numbers them: the record made for B1 must not take
        // the handle B2's begin brings.
        {"blocks no table record declares", section("BLOCKS", made_block("100", "B1") + made_block("103", "B2")) +
             section("ENTITIES", line("106")),
         {},
         [](const CadDocument& d) {
             for (const auto& [name, begin] : {std::pair{"B1", 0x100}, std::pair{"B2", 0x103}}) {
                 SCOPED_TRACE(name);
                 const BlockRecord* b = d.block_records.get(name);
                 ASSERT_NE(b, nullptr);
                 EXPECT_EQ(b->block_entity_handle, Handle(begin));
                 EXPECT_EQ(b->block_end_handle, Handle(begin + 2));
                 EXPECT_GT(b->handle.value, 0x106u);
                 ASSERT_EQ(b->entity_handles, std::vector<Handle>{Handle(begin + 1)});
                 EXPECT_EQ(d.get_entity(Handle(begin + 1))->common().owner_handle, b->handle);
                 EXPECT_EQ(d.get_entity(Handle(begin))->common().owner_handle, b->handle);
             }
             EXPECT_NE(d.get_entity(Handle(0x106)), nullptr);
         }},
    };
    for (const HandleCase& c : cases) read_and_through_dwg(c);
}

// An empty viewport table leaves a new drawing's active viewport at 20 in
// the file read; a block begin or end of the file at 20 keeps it through
// DWG, and nothing is said, as the DWG read makes way by the same rule.
TEST(ReadPlaces, TheDwgReadMakesWayForTheFilesBlocks) {
    struct Case {
        const char* name;
        std::string blocks;
        const char* space;
        bool begin;
    };
    const Case cases[] = {
        {"model space begin", block("20", "*Model_Space", "1E", "1F") + block("1C", "*Paper_Space", "1D", "1B"),
         "*Model_Space", true},
        {"model space end", block("1E", "*Model_Space", "20", "1F") + block("1C", "*Paper_Space", "1D", "1B"),
         "*Model_Space", false},
        {"paper space begin", block("1E", "*Model_Space", "1D", "1F") + block("20", "*Paper_Space", "1C", "1B"),
         "*Paper_Space", true},
    };
    const std::string tables =
        section("TABLES", dxf({{0, "TABLE"}, {2, "VPORT"}, {5, "8"}, {70, "0"}, {0, "ENDTAB"}, {0, "TABLE"},
                               {2, "BLOCK_RECORD"}, {5, "1"}, {70, "2"}}) +
                              block_record("1F", "*Model_Space") + block_record("1B", "*Paper_Space") +
                              dxf({{0, "ENDTAB"}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read = testing::read_dxf_text(
            file(tables + section("BLOCKS", c.blocks) + section("ENTITIES", line("40", "1F")), "AC1015"));
        const CadDocument dwg = testing::via_dwg(read);
        EXPECT_EQ(new_handle_notes(dwg), std::vector<std::string>{});
        const CadDocument back = testing::via_dxf(dwg);
        EXPECT_EQ(new_handle_notes(back), std::vector<std::string>{});
        for (const CadDocument* d : {&dwg, &back}) {
            const BlockRecord* b = d->block_records.get(c.space);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(c.begin ? b->block_entity_handle : b->block_end_handle, Handle(0x20));
            EXPECT_EQ(model_space_size(*d), 1u);
        }
    }
}

// One record of a table with the handle 84, its extended data "data of
// NAME" and its extension dictionary.
struct TableKind {
    const char* table;
    const char* record;
    const char* subclass;
    const char* name;
    std::vector<std::pair<int, std::string_view>> fields;
};

const TableKind kKinds[] = {
    {"LTYPE", "LTYPE", "AcDbLinetypeTableRecord", "DASHED", {{70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0"}}},
    {"LAYER", "LAYER", "AcDbLayerTableRecord", "WALLS", {{70, "0"}, {62, "1"}, {6, "Continuous"}}},
    {"STYLE", "STYLE", "AcDbTextStyleTableRecord", "ROMANS",
     {{70, "0"}, {40, "0"}, {41, "1"}, {50, "0"}, {71, "0"}, {42, "2.5"}, {3, "romans.shx"}, {4, ""}}},
    {"DIMSTYLE", "DIMSTYLE", "AcDbDimStyleTableRecord", "DIMS", {{70, "0"}}},
    {"VIEW", "VIEW", "AcDbViewTableRecord", "FRONT", {{70, "0"}, {40, "10"}, {10, "0"}, {20, "0"}, {41, "10"}}},
    {"UCS", "UCS", "AcDbUCSTableRecord", "TILTED", {{70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"},
                                                   {31, "0"}, {12, "0"}, {22, "1"}, {32, "0"}}},
    {"APPID", "APPID", "AcDbRegAppTableRecord", "MYAPP", {{70, "0"}}},
    {"BLOCK_RECORD", "BLOCK_RECORD", "AcDbBlockTableRecord", "B1", {}},
};

std::string table_with(const TableKind& k, std::string_view dictionary) {
    std::string out = dxf({{0, "TABLE"}, {2, k.table}, {5, fmt::format("{:X}", 0x600 + (&k - kKinds))},
                           {70, "1"}, {0, k.record}});
    out += dxf({{std::string_view(k.record) == "DIMSTYLE" ? 105 : 5, "84"}, {102, "{ACAD_XDICTIONARY"},
                {360, dictionary}, {102, "}"}, {100, "AcDbSymbolTableRecord"}, {100, k.subclass}, {2, k.name}});
    for (const auto& [code, value] : k.fields) out += dxf({{code, value}});
    const std::string data = fmt::format("data of {}", k.name);
    out += dxf({{1001, "ACAD"}, {1000, data}});
    return out + dxf({{0, "ENDTAB"}});
}

// The record of the kind in the drawing, with its handle.
Handle handle_of(const CadDocument& d, const TableKind& k) {
    Handle h;
    for_each_table(d, [&](const auto& table) {
        for (const auto& r : table)
            if (r.name == k.name) h = r.handle;
    });
    return h;
}

// Two records of two tables with one handle, each with extended data and
// an extension dictionary, the tables in either order: through DWG each
// keeps its own.
TEST(ReadPlaces, WhatIsFiledUnderAHandleFollowsItsRecordForEveryTable) {
    for (const TableKind& first : kKinds)
        for (const TableKind& second : kKinds) {
            if (&first == &second) continue;
            SCOPED_TRACE(fmt::format("{} then {}", first.table, second.table));
            std::string blocks;
            for (const TableKind* k : {&first, &second})
                if (std::string_view(k->table) == "BLOCK_RECORD") blocks = section("BLOCKS", block("700", "B1", "701", "84"));
            const std::string body =
                section("TABLES", table_with(first, "90") + table_with(second, "92")) + blocks +
                section("OBJECTS", dxf({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                                        {0, "DICTIONARY"}, {5, "90"}, {330, "84"}, {100, "AcDbDictionary"},
                                        {0, "DICTIONARY"}, {5, "92"}, {330, "84"}, {100, "AcDbDictionary"}}));
            const CadDocument read = testing::read_dxf_text(file(body, "AC1015"));
            EXPECT_EQ(new_handle_notes(read).size(), 1u);
            const CadDocument back = testing::via_dxf(testing::via_dwg(read));
            for (const CadDocument* d : {&read, &back}) {
                for (const auto& [k, dictionary] : {std::pair{&first, Handle(0x90)}, std::pair{&second, Handle(0x92)}}) {
                    SCOPED_TRACE(k->name);
                    const Handle h = handle_of(*d, *k);
                    ASSERT_FALSE(h.is_null());
                    EXPECT_EQ(d->extension_dictionary_handle(h), std::optional<Handle>(dictionary));
                    EXPECT_EQ(owner_of(*d, dictionary), h);
                    auto x = d->object_xdata.find(h);
                    ASSERT_NE(x, d->object_xdata.end());
                    const ExtendedDataRecord* acad = x->second.get_record("ACAD");
                    ASSERT_NE(acad, nullptr);
                    ASSERT_FALSE(acad->values.empty());
                    EXPECT_EQ(acad->values[0].as_text(), std::optional<std::string_view>(fmt::format("data of {}", k->name)));
                }
            }
        }
}

// The section decides where an entity goes: ENTITIES holds model space (or
// paper space for 67 1), a block its own entities. An owner that names
// another record is mended, and said once per owner named, by count.
TEST(ReadPlaces, AnOwnerThatDisagreesWithTheSectionIsMended) {
    const std::string tables = section(
        "TABLES", dxf({{0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"}, {70, "3"}}) + block_record("1F", "*Model_Space") +
                      block_record("1B", "*Paper_Space") + block_record("50", "B1") + dxf({{0, "ENDTAB"}}));
    struct Case {
        const char* name;
        std::string entities;   // in ENTITIES
        std::string in_block;   // in block B1
        std::vector<std::string> said;
        std::size_t model, paper, b1;
        bool tables_last = false;  // TABLES after BLOCKS and ENTITIES
    };
    const Case cases[] = {
        {"owners name nothing", line("100") + line("101", {}, "1"), line("102"), {}, 1, 1, 1},
        {"owners agree", line("100", "1F") + line("101", "1B", "1"), line("102", "50"), {}, 1, 1, 1},
        {"owners agree, tables last", line("100", "1F") + line("101", "1B", "1"), line("102", "50"), {}, 1, 1, 1,
         true},
        {"another block in ENTITIES", line("100", "50") + line("101", "50"), {},
         {"Owner 50 of 2 entities in ENTITIES mended to *Model_Space"}, 2, 0, 0},
        {"paper space without 67", line("100", "1B"), {}, {"Owner 1B of 1 entity in ENTITIES mended to *Model_Space"}, 1,
         0, 0},
        {"model space in a block", {}, line("102", "1F"), {"Owner 1F of 1 entity in BLOCKS mended to B1"}, 0, 0, 1},
        {"a handle no record holds", line("100", "999"), {}, {"Owner 999 of 1 entity in ENTITIES mended to *Model_Space"},
         1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string blocks = section(
            "BLOCKS", block("20", "*Model_Space", "21", "1F") + block("22", "*Paper_Space", "23", "1B") +
                          block("24", "B1", "25", "50").insert(block("24", "B1", "25", "50").find("0\nENDBLK"), c.in_block));
        const std::string entities = section("ENTITIES", c.entities);
        const CadDocument read = testing::read_dxf_text(
            file(c.tables_last ? blocks + entities + tables : tables + blocks + entities, "AC1015"));
        EXPECT_EQ(notes(read, NoteSubject::mended), c.said);
        for (const CadDocument* d : {&read}) {
            for (const auto& [name, count] : {std::pair{"*Model_Space", c.model}, std::pair{"*Paper_Space", c.paper},
                                              std::pair{"B1", c.b1}}) {
                const BlockRecord* b = d->block_records.get(name);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->entity_handles.size(), count) << name;
                for (Handle h : b->entity_handles) EXPECT_EQ(d->get_entity(h)->common().owner_handle, b->handle);
            }
        }
    }
}

// northstar with 236 entities of ENTITIES naming the anonymous block *D1 as
// their owner: all 1,653 stay in model space, and that is said once.
TEST(ReadPlaces, CorpusEntitiesNamingABlockStayInModelSpace) {
    const auto input = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf" / "northstar-ac1015.dxf";
    if (!std::filesystem::exists(input)) GTEST_SKIP() << "corpus not present";
    std::ifstream in(input, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const std::size_t entities = text.find("ENTITIES");
    ASSERT_NE(entities, std::string::npos);
    std::size_t changed = 0;
    const std::string_view model = "\n330\n1B\n";
    for (std::size_t at = text.find(model, entities); at != std::string::npos && changed < 236;
         at = text.find(model, at + 1)) {
        text.replace(at, model.size(), "\n330\n225\n");
        ++changed;
    }
    ASSERT_EQ(changed, 236u);
    const CadDocument read = testing::read_dxf_text(text);
    EXPECT_EQ(notes(read, NoteSubject::mended),
              std::vector<std::string>{"Owner 225 of 236 entities in ENTITIES mended to *Model_Space"});
    EXPECT_EQ(model_space_size(read), 1653u);
    const CadDocument dwg = testing::via_dwg(read);
    EXPECT_EQ(model_space_size(dwg), 1653u);
}

// A file that writes no owners at all: an extension dictionary belongs to
// the record that names it, in the read and through DWG.
TEST(ReadPlaces, AnExtensionDictionaryWithoutAnOwnerBelongsToItsRecord) {
    const std::string tables = section(
        "TABLES", dxf({{0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {5, "20"}, {102, "{ACAD_XDICTIONARY"},
                       {360, "30"}, {102, "}"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
                       {2, "L"}, {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}}));
    std::string entity = line("40");
    entity.insert(entity.find("100\nAcDbEntity"), dxf({{102, "{ACAD_XDICTIONARY"}, {360, "41"}, {102, "}"}}));
    const std::string objects =
        section("OBJECTS", dxf({{0, "DICTIONARY"}, {5, "C"}, {100, "AcDbDictionary"}, {0, "DICTIONARY"}, {5, "30"},
                                {100, "AcDbDictionary"}, {0, "DICTIONARY"}, {5, "41"}, {100, "AcDbDictionary"}}));
    const CadDocument read = testing::read_dxf_text(file(tables + section("ENTITIES", entity) + objects));
    for (const CadDocument& d : {read, testing::via_dwg(read)}) {
        EXPECT_EQ(owner_of(d, Handle(0x30)), Handle(0x20));
        EXPECT_EQ(owner_of(d, Handle(0x41)), Handle(0x40));
    }
}

// A placeholder object: its handle (none when empty), owner, extended
// data "ACAD" text and, when given, a reactor and an extension dictionary.
std::string placeholder(std::string_view handle, std::string_view owner, std::string_view data,
                        std::string_view reactor = {}, std::string_view dictionary = {}) {
    std::string out = dxf({{0, "ACDBPLACEHOLDER"}});
    if (!handle.empty()) out += dxf({{5, handle}});
    if (!reactor.empty()) out += dxf({{102, "{ACAD_REACTORS"}, {330, reactor}, {102, "}"}});
    if (!dictionary.empty()) out += dxf({{102, "{ACAD_XDICTIONARY"}, {360, dictionary}, {102, "}"}});
    if (!owner.empty()) out += dxf({{330, owner}});
    return out + dxf({{1001, "ACAD"}, {1000, data}});
}

std::string dictionary(std::string_view handle, std::string_view owner, std::string_view entry = {},
                       std::string_view data = {}) {
    std::string out = dxf({{0, "DICTIONARY"}});
    if (!handle.empty()) out += dxf({{5, handle}});
    out += dxf({{330, owner}, {100, "AcDbDictionary"}});
    if (!entry.empty()) out += dxf({{3, "A"}, {350, entry}});
    if (!data.empty()) out += dxf({{1001, "ACAD"}, {1000, data}});
    return out;
}

// Sections in the order other programs write them, OBJECTS first: an
// object read without a handle, or with one another record holds, takes
// its handle once the whole file is read, above every handle the file
// holds, so that no record read after it moves; it is said once when it
// brought a handle, never when it came without one. A record read after an
// object on its handle takes one the same way. What the file gave with each
// (extended data, reactors, extension dictionary) and what names it follow
// it.
TEST(ReadPlaces, AnObjectTakesItsHandleOnceTheWholeFileIsRead) {
    const std::string walls =
        section("TABLES", dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "60"},
                               {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, "WALLS"}, {70, "0"},
                               {62, "1"}, {6, "Continuous"}, {1001, "ACAD"}, {1000, "of layer"}, {0, "ENDTAB"}}));
    const auto moved_placeholder = [](Handle at, std::string_view data, Handle reactor = Handle(0xC)) {
        return [at, reactor, data = std::string(data)](const CadDocument& d) {
            EXPECT_TRUE(names_an_object(d, at, "ACDBPLACEHOLDER"));
            EXPECT_EQ(filed_text(d, at), data);
            EXPECT_EQ(reactors_of(d, at), std::vector<Handle>{reactor});
            EXPECT_EQ(owner_of(d, at), Handle(0xC));
        };
    };
    const HandleCase cases[] = {
        {"no handle, a line at the one it would have taken",
         section("OBJECTS", dictionary({}, "0", "401", "of root") + placeholder("401", {}, "kept") +
                                placeholder({}, {}, "also")) +
             section("ENTITIES", line("402")),
         {},
         [](const CadDocument& d) {
             // The stand-ins (402, 403) raised the allocator past them.
             EXPECT_NE(d.get_entity(Handle(0x402)), nullptr);
             EXPECT_EQ(d.header.named_objects_dictionary, Handle(0x404));
             const ObjectType* root = d.objects.find(Handle(0x404));
             ASSERT_TRUE(root && root->get_if<Dictionary>());
             EXPECT_EQ(root->get_if<Dictionary>()->get("A"), std::optional<Handle>(Handle(0x401)));
             EXPECT_EQ(filed_text(d, Handle(0x404)), "of root");
             EXPECT_EQ(filed_text(d, Handle(0x401)), "kept");
             EXPECT_EQ(filed_text(d, Handle(0x405)), "also");
         }},
        {"another object's handle, a line at the one it would have taken",
         section("OBJECTS", dictionary("C", "0", "401") + placeholder("401", "C", "first", "C") +
                                placeholder("401", "C", "second", "402", "405") + dictionary("402", "C") +
                                dictionary("405", "401")) +
             section("ENTITIES", line("406")),
         {handle_in_use_note("Object", Handle(0x401), Handle(0x407))},
         [&](const CadDocument& d) {
             EXPECT_NE(d.get_entity(Handle(0x406)), nullptr);
             EXPECT_EQ(filed_text(d, Handle(0x401)), "first");
             EXPECT_EQ(reactors_of(d, Handle(0x401)), std::vector<Handle>{Handle(0xC)});
             moved_placeholder(Handle(0x407), "second", Handle(0x402))(d);
             EXPECT_EQ(d.extension_dictionary_handle(Handle(0x407)), std::optional<Handle>(Handle(0x405)));
             EXPECT_EQ(owner_of(d, Handle(0x405)), Handle(0x407));
             EXPECT_EQ(d.objects.find(Handle(0xC))->get_if<Dictionary>()->get("A"),
                       std::optional<Handle>(Handle(0x401)));
         }},
        {"a handle a later line brings",
         section("OBJECTS", dictionary("C", "0", "60") + placeholder("60", "C", "of object", "C")) +
             section("ENTITIES", line("60")),
         {handle_in_use_note("Entity", Handle(0x60), Handle(0x61))},
         [&](const CadDocument& d) {
             EXPECT_NE(d.get_entity(Handle(0x61)), nullptr);
             moved_placeholder(Handle(0x60), "of object")(d);
             EXPECT_EQ(d.objects.find(Handle(0xC))->get_if<Dictionary>()->get("A"),
                       std::optional<Handle>(Handle(0x60)));
         }},
        {"a handle a later layer brings",
         section("OBJECTS", dictionary("C", "0", "60") + placeholder("60", "C", "of object", "C")) + walls +
             section("ENTITIES", line("61")),
         {handle_in_use_note("Table record", Handle(0x60), Handle(0x62))},
         [&](const CadDocument& d) {
             EXPECT_NE(d.get_entity(Handle(0x61)), nullptr);
             EXPECT_EQ(d.layers.get("WALLS")->handle, Handle(0x62));
             EXPECT_EQ(filed_text(d, Handle(0x62)), "of layer");
             EXPECT_EQ(reactors_of(d, Handle(0x62)), std::vector<Handle>{});
             moved_placeholder(Handle(0x60), "of object")(d);
             EXPECT_EQ(d.objects.find(Handle(0xC))->get_if<Dictionary>()->get("A"),
                       std::optional<Handle>(Handle(0x60)));
         }},
        {"a table control's handle",
         section("OBJECTS", dictionary("C", "0", "2") + placeholder("2", "C", "of object") + dictionary("405", "2")) +
             section("TABLES", dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {102, "{ACAD_XDICTIONARY"}, {360, "405"},
                                    {102, "}"}, {70, "0"}, {0, "ENDTAB"}})),
         {handle_in_use_note("Table control", Handle(0x2), Handle(0x406))},
         [](const CadDocument& d) {
             const Handle control = d.layers.handle();
             EXPECT_NE(control, Handle(0x2));
             EXPECT_EQ(d.extension_dictionary_handle(control), std::optional<Handle>(Handle(0x405)));
             EXPECT_EQ(owner_of(d, Handle(0x405)), control);
             EXPECT_TRUE(names_an_object(d, Handle(0x2), "ACDBPLACEHOLDER"));
             EXPECT_EQ(filed_text(d, Handle(0x2)), "of object");
             EXPECT_FALSE(d.extension_dictionaries.contains(Handle(0x2)));
         }},
    };
    for (const HandleCase& c : cases) read_and_through_dwg(c);
}

}  // namespace
}  // namespace plotwerk::io::dwg
