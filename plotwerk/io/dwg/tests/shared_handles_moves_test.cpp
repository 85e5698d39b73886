// Files that give one handle to records of different kinds, where one of
// them moves: what each record was read with (its extension dictionary,
// extended data and reactors) stays with it, wherever it goes; read as
// text and as binary, and through DXF -> DWG -> DXF.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/entities/record_kind_name.hpp"
#include "plotwerk/io/dwg/tests/shared_handles_fixture.hpp"
#include "plotwerk/passes/dangling.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace places;
using namespace shared_fixture;

// A table whose head names its extension dictionary, and holds extended
// data where given.
std::string table_with_dictionary(std::string_view name, std::string_view handle, std::string_view dictionary,
                                  const std::string& records, std::string_view text = {}) {
    return dxf({{0, "TABLE"}, {2, name}, {5, handle}, {102, "{ACAD_XDICTIONARY"}, {360, dictionary}, {102, "}"},
                {100, "AcDbSymbolTable"}, {70, "1"}}) +
           (text.empty() ? std::string() : dxf({{1001, "ACAD"}, {1000, text}})) + records + dxf({{0, "ENDTAB"}});
}

// A table record on the handle of a table control read before or after
// it: the control moves, said, and takes its own extension dictionary and
// extended data along; the record keeps the dictionary and extended data
// it was read with.
TEST(SharedHandlesMoves, AMovingControlTakesOnlyItsOwn) {
    auto moved_vport_control = [](const CadDocument& d) { return d.vports.handle(); };
    // The record with reactors (the root dictionary) and an extension
    // dictionary after its handle, and extended data.
    auto with_own = [](std::string record, std::string_view h, std::string_view dictionary, std::string_view text) {
        const std::string own = dxf({{5, h}});
        return record.insert(record.find(own) + own.size(),
                             dxf({{102, "{ACAD_REACTORS"}, {330, "C"}, {102, "}"}, {102, "{ACAD_XDICTIONARY"},
                                  {360, dictionary}, {102, "}"}})) +
               dxf({{1001, "ACAD"}, {1000, text}});
    };
    // Each dictionary is owned by the record whose dictionary it is, and
    // each keeps its extended data.
    auto own_dictionaries = [](const CadDocument& d, Handle record, Handle dictionary) {
        EXPECT_NE(d.vports.handle(), Handle(0x8));
        EXPECT_EQ(filed_text(d, d.vports.handle()), "of the table");
        EXPECT_EQ(d.extension_dictionary_handle(d.vports.handle()), std::optional<Handle>(Handle(0xD1)));
        EXPECT_EQ(owner_of(d, Handle(0xD1)), d.vports.handle());
        EXPECT_EQ(d.extension_dictionary_handle(record), std::optional<Handle>(dictionary));
        EXPECT_EQ(owner_of(d, dictionary), record);
        EXPECT_EQ(reactors_of(d, record), std::vector<Handle>{Handle(0xC)});
        EXPECT_EQ(reactors_of(d, d.vports.handle()), std::vector<Handle>{});
    };
    const std::string vports = table_with_dictionary("VPORT", "8", "D1", vport("51"), "of the table");
    const std::string model_space_at_8 =
        table("BLOCK_RECORD", "1",
              with_own(block_record("8", "*Model_Space"), "8", "D2", "of the model space") +
                  block_record("1B", "*Paper_Space"));
    const auto model_space_kept = [&](const CadDocument& d) {
        const Handle model = handle_named(d.block_records, "*Model_Space");
        EXPECT_EQ(model, Handle(0x8));
        own_dictionaries(d, model, Handle(0xD2));
        EXPECT_EQ(filed_text(d, model), "of the model space");
    };
    const SharedCase cases[] = {
        {"the model space's record on the viewport control's handle",
         section("TABLES", appids({{"12", "ACAD"}}) + vports + model_space_at_8) +
             section("BLOCKS", block("1E", "*Model_Space", "1D", "8") + block("1C", "*Paper_Space", "1A", "1B")) +
             section("OBJECTS", root({}) + dictionary("D1", "8", {}) + dictionary("D2", "8", {})),
         said_once("Table control", 0x8, moved_vport_control), model_space_kept},
        {"the viewport control on the model space's record's handle",
         section("TABLES", appids({{"12", "ACAD"}}) + model_space_at_8 + vports) +
             section("BLOCKS", block("1E", "*Model_Space", "1D", "8") + block("1C", "*Paper_Space", "1A", "1B")) +
             section("OBJECTS", root({}) + dictionary("D1", "8", {}) + dictionary("D2", "8", {})),
         said_once("Table control", 0x8, moved_vport_control), model_space_kept},
        {"a viewport configuration on its own table's handle",
         section("TABLES", appids({{"12", "ACAD"}}) +
                               table_with_dictionary("VPORT", "8", "D1",
                                                     with_own(vport("8"), "8", "D2", "of the configuration"),
                                                     "of the table") +
                               block_table()) +
             blocks() + section("OBJECTS", root({}) + dictionary("D1", "8", {}) + dictionary("D2", "8", {})),
         said_once("Table control", 0x8, moved_vport_control),
         [&](const CadDocument& d) {
             ASSERT_EQ(d.vports.size(), 1u);
             const Handle active = d.vports.at(0).handle;
             EXPECT_EQ(active, Handle(0x8));
             own_dictionaries(d, active, Handle(0xD2));
             EXPECT_EQ(filed_text(d, active), "of the configuration");
         }},
        {"a line type on the viewport control's handle, an xrecord there too",
         section("TABLES", appids({{"12", "ACAD"}}) + vports +
                               table("LTYPE", "5",
                                     with_own(line_type("8", "DASH"), "8", "D2", "of the line type")) +
                               block_table()) +
             blocks() +
             section("OBJECTS", root({{"X", "8"}}) + dictionary("D1", "8", {}) + dictionary("D2", "8", {}) +
                                    xrecord("8", "C")),
         [&](const CadDocument& d) {
             return std::vector<std::string>{
                 handle_in_use_note("Object", Handle(0x8),
                                    dictionary_entry(d, d.header.named_objects_dictionary, "X")),
                 handle_in_use_note("Table control", Handle(0x8), moved_vport_control(d))};
         },
         [&](const CadDocument& d) {
             const Handle dash = handle_named(d.line_types, "DASH");
             EXPECT_EQ(dash, Handle(0x8));
             own_dictionaries(d, dash, Handle(0xD2));
             EXPECT_EQ(filed_text(d, dash), "of the line type");
         }},
    };
    for (const SharedCase& c : cases) {
        read_and_through_dwg(c);
        read_and_through_dwg(c, true);
    }
}

// A solid of a block and one of model space at one handle (each part
// numbered from 1), and the two records of ACIS data the file stores apart
// for that handle: each solid keeps the body of its own record, in the
// file's order; a record past the last solid, whose body is none of
// theirs, goes to none, said; as read from text and binary (the bodies are
// no ACIS a DWG would carry). A solid alone at its handle takes the first
// record of it.
TEST(SharedHandlesMoves, EachSolidKeepsItsOwnBody) {
    auto solid_in = [](std::string_view owner) {
        return head("3DSOLID", "80", owner) + dxf({{100, "AcDbModelerGeometry"}, {70, "1"}});
    };
    auto acis_record = [](std::string_view bytes) {
        return dxf({{0, "ACDSRECORD"}, {90, "1"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "80"}, {2, "ASM_Data"},
                    {280, "15"}, {94, "2"}, {310, bytes}});
    };
    auto bodies = [](const CadDocument& d) {
        std::vector<std::pair<Handle, std::vector<std::uint8_t>>> out;  // (owner, body)
        for (const Solid3D* s : all<Solid3D>(d)) out.emplace_back(s->common.owner_handle, s->acis_data.sab);
        return out;
    };
    struct Case {
        const char* name;
        bool shared;  // both solids at the handle, else the one of the block alone
        std::vector<std::string_view> records;
        std::vector<std::uint8_t> of_block, of_model;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"one record each", true, {"4142", "4344"}, {0x41, 0x42}, {0x43, 0x44}, {}},
        {"a third record",
         true,
         {"4142", "4344", "4546"},
         {0x41, 0x42},
         {0x43, 0x44},
         {"ACDSDATA names handle 80 in 3 records, more than the 2 solids that stand at it: 1 record past the last "
          "was left out"}},
        {"three records of a solid alone",
         false,
         {"4142", "4344", "4546"},
         {0x41, 0x42},
         {},
         {"ACDSDATA names handle 80 in 3 records, more than the 1 solid that stands at it: 2 records past the last "
          "were left out"}},
    };
    for (const Case& k : cases) {
        std::string data = dxf({{0, "ACDSSCHEMA"}, {2, "ASM_Data"}, {310, "FF"}});
        for (std::string_view r : k.records) data += acis_record(r);
        SCOPED_TRACE(k.name);
        const std::string text = file(section("TABLES", block_table(block_record("30", "B"))) +
                                      blocks(block_of("31", "B", "32", "30", solid_in("30"))) +
                                      section("ENTITIES", k.shared ? solid_in("1F") : "") +
                                      section("ACDSDATA", data));
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "binary" : "text");
            const CadDocument d = testing::read_dxf_text(binary ? binary_of(text) : text);
            std::vector<std::pair<Handle, std::vector<std::uint8_t>>> expected = {
                {handle_named(d.block_records, "B"), k.of_block}};
            if (k.shared) expected.emplace_back(handle_named(d.block_records, "*Model_Space"), k.of_model);
            EXPECT_EQ(bodies(d), expected);
            EXPECT_EQ(notes(d, NoteSubject::mended), k.said);
            if (!k.shared) continue;
            const Solid3D* moved = all<Solid3D>(d).back();
            EXPECT_EQ(new_handle_notes(d),
                      std::vector<std::string>{handle_in_use_note("Entity", Handle(0x80), moved->common.handle)});
        }
    }
}

// A table, a dimension or a multileader in model space at the handle of
// an entity of its own anonymous block (each part numbered from 1): the
// block's entity stays in the block, the reference moves, said, and stands
// in model space.
TEST(SharedHandlesMoves, AReferenceAtItsOwnBlocksEntity) {
    auto kinds_in = [](const CadDocument& d, std::string_view block) {
        std::vector<std::string> out;
        if (const BlockRecord* b = d.block_records.get(block))
            for (Handle h : b->entity_handles)
                if (const EntityType* e = d.get_entity(h)) out.emplace_back(record_kind_name(*e));
        return out;
    };
    const std::string table_entity =
        head("ACAD_TABLE", "80", "1F") +
        dxf({{100, "AcDbBlockReference"}, {2, "*T1"}, {10, "0"}, {20, "0"}, {30, "0"}, {100, "AcDbTable"},
             {280, "0"}, {342, "0"}, {343, "2A"}, {11, "1"}, {21, "0"}, {31, "0"}, {90, "22"}, {91, "1"}, {92, "1"},
             {93, "0"}, {94, "0"}, {95, "0"}, {96, "0"}, {141, "1"}, {142, "1"}, {171, "1"}, {172, "0"}, {173, "0"},
             {174, "0"}, {175, "1"}, {176, "1"}, {91, "262177"}, {178, "0"}, {145, "0"}, {92, "0"}, {1, "title"}});
    const std::string mtext = head("MTEXT", "80", "2A") +
                              dxf({{100, "AcDbMText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "title"}});
    struct Case {
        const char* name;
        std::string block_name;
        std::string reference;
        std::string in_block;
        std::string kind, kept_kind;
    };
    const Case cases[] = {
        {"a table on its title's handle", "*T1", table_entity, mtext, "ACAD_TABLE", "MTEXT"},
        {"a dimension on its line's handle", "*D1", dimension("80", {}), line_in("2A", "80"), "DIMENSION_LINEAR", "LINE"},
    };
    for (const Case& k : cases) {
        const SharedCase c{
            k.name,
            section("TABLES", block_table(block_record("2A", k.block_name))) +
                blocks(block_of("2B", k.block_name, "2C", "2A", k.in_block)) +
                section("ENTITIES", k.reference),
            [&](const CadDocument& d) {
                const BlockRecord* model = d.block_records.get("*Model_Space");
                const Handle moved = model && !model->entity_handles.empty() ? model->entity_handles.front() : Handle{};
                return std::vector<std::string>{handle_in_use_note("Entity", Handle(0x80), moved)};
            },
            [&](const CadDocument& d) {
                EXPECT_EQ(kinds_in(d, k.block_name), std::vector<std::string>{k.kept_kind});
                EXPECT_EQ(kinds_in(d, "*Model_Space"), std::vector<std::string>{k.kind});
                const EntityType* kept = d.get_entity(Handle(0x80));
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(kept->common().owner_handle, Handle(0x2A));
            }};
        read_and_through_dwg(c);
        read_and_through_dwg(c, true);
    }
}

// A group of a line of model space and one of a second layout's block
// that share a handle (each part numbered from 1), its list naming the
// handle once for each: each line is a member once.
TEST(SharedHandlesMoves, AGroupListsEachMemberOnce) {
    const std::string group = dxf({{0, "GROUP"}, {5, "70"}, {102, "{ACAD_REACTORS"}, {330, "60"}, {102, "}"},
                                   {330, "60"}, {100, "AcDbGroup"}, {300, "g"}, {70, "0"}, {71, "1"}, {340, "80"},
                                   {340, "80"}});
    const SharedCase c{
        "two lines of one handle",
        section("TABLES", block_table(block_record("30", "*Paper_Space0"))) +
            blocks(block_of("31", "*Paper_Space0", "32", "30", line_in("30", "80", "70"))) +
            section("ENTITIES", model_line("80", "70")) +
            section("OBJECTS", root({{"ACAD_GROUP", "60"}}) + dictionary("60", "C", {{"G", "70"}}) + group),
        [](const CadDocument& d) {
            std::vector<std::string> out;
            for (const Line* l : all<Line>(d))
                if (l->common.handle != Handle(0x80))
                    out.push_back(handle_in_use_note("Entity", Handle(0x80), l->common.handle));
            return out;
        },
        [](const CadDocument& d) {
            const Group* g = the<Group>(d);
            ASSERT_NE(g, nullptr);
            std::vector<Handle> lines;
            for (const Line* l : all<Line>(d)) lines.push_back(l->common.handle);
            std::vector<Handle> members = g->entities;
            std::ranges::sort(lines);
            std::ranges::sort(members);
            EXPECT_EQ(members, lines);
        }};
    read_and_through_dwg(c);
    read_and_through_dwg(c, true);
}

// Layers whose plot styles name handles no record holds, just above those
// the file holds, where the new drawing's application AcAecLayerStandard
// makes way for the model space's record and the read makes a layer an
// entity names: both take handles above every one the file names, so that
// the plot styles still name nothing.
TEST(SharedHandlesMoves, NewRecordsAboveWhatTheFileNames) {
    auto with_plot_style = [](std::string_view h, std::string_view name, std::string_view style) {
        return layer(h, name, dxf({{390, style}}));
    };
    // The plot styles named: just above the handles held, or the last
    // handle there is (the new records then come from the gaps below).
    const std::pair<std::string_view, std::string_view> cases[] = {{"71", "72"}, {"FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF"}};
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first);
        const std::string text = file(
            section("TABLES", appids({{"12", "ACAD"}}) +
                                  table("LAYER", "2",
                                        with_plot_style("70", "L1", first) + with_plot_style("6F", "L2", second)) +
                                  block_table()) +
            blocks() +
            section("ENTITIES", dxf({{0, "LINE"}, {5, "6E"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "NEW"},
                                     {100, "AcDbLine"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"},
                                     {31, "0"}})));
        const std::vector<Handle> named = {*parse_handle_text(first), *parse_handle_text(second)};
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "binary" : "text");
            const CadDocument d = testing::read_dxf_text(binary ? binary_of(text) : text);
            ASSERT_NE(d.layers.get("NEW"), nullptr);
            ASSERT_NE(d.app_ids.get("AcAecLayerStandard"), nullptr);
            std::vector<Handle> dangling;
            for (const passes::DanglingReference& r : passes::find_dangling_references(d)) dangling.push_back(r.handle);
            EXPECT_EQ(dangling, named);
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
