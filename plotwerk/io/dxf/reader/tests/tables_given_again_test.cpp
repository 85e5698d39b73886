// Tables as the file gives them, in parts and with records it leaves to
// the read: a VPORT table given again adds its records as every table
// does, a table given again under another control handle keeps its first,
// and the records the read puts in a table for what no table lists (a
// block without its block record, the layers, line types and styles that
// entities name) follow the file's records, which keep its order.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/writer_habits_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;
using fixtures::table;

// A table's records as name@handle, in the table's order.
template <typename Record>
std::vector<std::string> listed(const Table<Record>& t) {
    std::vector<std::string> out;
    for (const Record& r : t) out.push_back(fmt::format("{}@{:X}", r.name, r.handle.value));
    return out;
}

template <typename Record>
std::vector<std::string> names_in(const Table<Record>& t) {
    std::vector<std::string> out;
    for (const Record& r : t) out.push_back(r.name);
    return out;
}

// A VPORT table under the control handle 8.
Pairs vports(std::initializer_list<std::pair<const char*, const char*>> records) {
    Pairs body{{5, "8"}, {100, "AcDbSymbolTable"}, {70, std::to_string(records.size())}};
    for (const auto& [name, handle] : records)
        body = concat({body,
                       {{0, "VPORT"},
                        {5, handle},
                        {100, "AcDbSymbolTableRecord"},
                        {2, name},
                        {70, "0"},
                        {40, handle}}});
    return table("VPORT", body);
}

Pairs tables_section(const Pairs& body) { return section("TABLES", body); }

// The file, its EOF added, read in the form.
ReadOutcome read_in(const Pairs& file, std::string_view form) {
    auto o = read_dxf(file_of(concat({file, {{0, "EOF"}}}), form));
    EXPECT_TRUE(o.has_value()) << o.error().to_string();
    return o ? std::move(*o) : ReadOutcome{};
}

// A VPORT table given two or three times under its control handle keeps
// every record, in the file's order, under its own handle: the new
// drawing's "*Active" goes with the first table alone. Records of one name
// in several tables are tiles of one configuration, as in one table.
// DXF -> DWG -> DXF keeps them all the same.
TEST(TablesGivenAgain, ViewportTablesAddTheirRecords) {
    struct Case {
        const char* name;
        Pairs file;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"twice",
         tables_section(concat({vports({{"*Active", "20"}}), vports({{"*Active", "21"}, {"Plan", "22"}})})),
         {"*Active@20", "*Active@21", "Plan@22"}},
        {"three times",
         tables_section(
             concat({vports({{"*Active", "20"}}), vports({{"*Active", "21"}}), vports({{"*Active", "22"}})})),
         {"*Active@20", "*Active@21", "*Active@22"}},
        {"in two sections",
         concat({tables_section(vports({{"*Active", "20"}, {"Plan", "21"}})),
                 tables_section(concat({vports({{"*Active", "22"}}), vports({})}))}),
         {"*Active@20", "Plan@21", "*Active@22"}},
        {"the first table empty",
         tables_section(concat({vports({}), vports({{"*Active", "20"}})})),
         {"*Active@20"}},
    };
    for (const Case& c : cases) {
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{}, {}", c.name, form));
            const CadDocument doc = read_in(c.file, form).document;
            EXPECT_EQ(listed(doc.vports), c.kept);
            EXPECT_EQ(doc.header.vports_control, Handle(8));
            // Each record keeps its own values (its 40 is its handle's digits).
            for (const VPort& v : doc.vports)
                EXPECT_EQ(fmt::format("{}", v.view_height), fmt::format("{:X}", v.handle.value));
            EXPECT_EQ(mended(doc), std::vector<std::string>{});
            EXPECT_EQ(listed(io::dwg::testing::via_dxf(io::dwg::testing::via_dwg(doc)).vports), c.kept);
        }
    }
}

// A table given again under another control handle is the same table: its
// control keeps the handle it was first given, with the extension
// dictionary the file filed for it (whose owner names it), and what names
// the later handle (extended data) names the control; said. The same through DWG and back.
TEST(TablesGivenAgain, ControlGivenAgainUnderAnotherHandleKeepsItsFirst) {
    const Pairs first = table("LAYER", {{5, "2"},
                                        {102, "{ACAD_XDICTIONARY"},
                                        {360, "90"},
                                        {102, "}"},
                                        {100, "AcDbSymbolTable"},
                                        {70, "1"},
                                        {0, "LAYER"},
                                        {5, "40"},
                                        {330, "2"},
                                        {2, "Walls"},
                                        {70, "0"},
                                        {62, "5"}});
    const Pairs again = table("LAYER", {{5, "60"},
                                        {100, "AcDbSymbolTable"},
                                        {70, "1"},
                                        {0, "LAYER"},
                                        {5, "41"},
                                        {330, "60"},
                                        {2, "Doors"},
                                        {70, "0"},
                                        {62, "2"}});
    const Pairs entities =
        section("ENTITIES", concat({line("80"), {{1001, "MYAPP"}, {1005, "60"}}}));
    const Pairs objects = section("OBJECTS", {{0, "DICTIONARY"},
                                              {5, "C"},
                                              {330, "0"},
                                              {100, "AcDbDictionary"},
                                              {0, "DICTIONARY"},
                                              {5, "90"},
                                              {330, "2"},
                                              {100, "AcDbDictionary"},
                                              {3, "ACAD_LAYERSTATES"},
                                              {360, "91"},
                                              {0, "DICTIONARY"},
                                              {5, "91"},
                                              {330, "90"},
                                              {100, "AcDbDictionary"}});
    const Pairs file = concat({section("TABLES", first), section("TABLES", again), entities, objects,
                               section("TABLES", table("APPID", {{0, "APPID"}, {5, "50"}, {2, "MYAPP"}, {70, "0"}}))});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        const CadDocument doc = read_in(file, form).document;
        EXPECT_EQ(mended(doc), std::vector<std::string>{
                                   "Table LAYER was given again under control handle 60; its control keeps its first "
                                   "handle 2, and what names 60 names the control"});
        const CadDocument back = io::dwg::testing::via_dwg(doc);
        for (const CadDocument* d : {&doc, &back}) {
            EXPECT_EQ(d->layers.handle(), Handle(2));
            EXPECT_EQ(d->header.layers_control, Handle(2));
            EXPECT_EQ(names_in(d->layers), (std::vector<std::string>{"0", "Walls", "Doors"}));
            const auto xdictionary = d->extension_dictionaries.find(Handle(2));
            ASSERT_NE(xdictionary, d->extension_dictionaries.end());
            EXPECT_EQ(xdictionary->second, Handle(0x90));
            ASSERT_NE(d->get_object(Handle(0x90)), nullptr);
            EXPECT_EQ(d->get_object(Handle(0x90))->owner_handle(), Handle(2));
            const EntityType* l = d->get_entity(Handle(0x80));
            ASSERT_NE(l, nullptr);
            const ExtendedDataRecord* app = l->common().extended_data().get_record("MYAPP");
            ASSERT_NE(app, nullptr);
            ASSERT_EQ(app->values.size(), 1u);
            EXPECT_EQ(app->values[0].as_handle(), std::optional<Handle>(Handle(2)));
        }
    }
    // Where a layer read after the control brings its first handle too, the
    // layer keeps it and the control moves: what names the later handle
    // names the control where it stands, what names the first the layer.
    const Pairs shared = concat(
        {section("TABLES", table("LAYER", {{5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "2"}, {2, "Walls"}, {70, "0"}})),
         section("TABLES", table("LAYER", {{5, "60"}, {70, "1"}, {0, "LAYER"}, {5, "41"}, {2, "Doors"}, {70, "0"}})),
         section("ENTITIES", concat({line("80"), {{1001, "MYAPP"}, {1005, "60"}, {1005, "2"}}}))});
    for (const char* form : kForms) {
        SCOPED_TRACE(fmt::format("a layer at the first handle, {}", form));
        const CadDocument doc = read_in(shared, form).document;
        ASSERT_NE(doc.layers.get("Walls"), nullptr);
        EXPECT_EQ(doc.layers.get("Walls")->handle, Handle(2));
        EXPECT_NE(doc.layers.handle(), Handle(2));
        const ExtendedDataRecord* app = doc.get_entity(Handle(0x80))->common().extended_data().get_record("MYAPP");
        ASSERT_NE(app, nullptr);
        ASSERT_EQ(app->values.size(), 2u);
        EXPECT_EQ(app->values[0].as_handle(), std::optional<Handle>(doc.layers.handle()));
        EXPECT_EQ(app->values[1].as_handle(), std::optional<Handle>(Handle(2)));
    }
}

// The records the read adds come after the file's records in their
// tables, in the order they were added; the file's keep its order, and the
// new drawing's own records the file does not list stay first. A block
// that no block record names gets its record after the file's, wherever
// BLOCKS stands; so do the layer, line type and text style that entities
// name and no table declares.
TEST(TablesGivenAgain, AddedRecordsFollowTheFiles) {
    const Pairs layers = table("LAYER", {{0, "LAYER"},
                                         {5, "40"},
                                         {2, "Walls"},
                                         {70, "0"},
                                         {62, "1"},
                                         {0, "LAYER"},
                                         {5, "41"},
                                         {2, "Doors"},
                                         {70, "0"},
                                         {62, "2"}});
    const Pairs line_types =
        table("LTYPE",
              {{0, "LTYPE"}, {5, "42"}, {2, "Dashed"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0"}});
    const Pairs styles =
        table("STYLE", {{0, "STYLE"}, {5, "43"}, {2, "Notes"}, {70, "0"}, {40, "0"}, {3, "txt"}});
    const auto records = [](std::initializer_list<std::pair<const char*, const char*>> named) {
        Pairs body;
        for (const auto& [name, handle] : named)
            body = concat({body, {{0, "BLOCK_RECORD"}, {5, handle}, {2, name}}});
        return table("BLOCK_RECORD", body);
    };
    const Pairs spaces_and_b = records({{"*Model_Space", "1F"}, {"*Paper_Space", "1E"}, {"B", "50"}});
    const Pairs c_record = records({{"C", "51"}});
    const Pairs blocks =
        section("BLOCKS", concat({block("*Model_Space", "60", {}), block("*Paper_Space", "62", {}),
                                  block("B", "64", circle("65")), block("Y", "66", circle("67")),
                                  block("X", "68", circle("69")), block("C", "6A", circle("6B"))}));
    const Pairs entities = section(
        "ENTITIES",
        concat({line("80", "Roof", "Dotted"),
                line("81", "Walls"),
                line("82", "Attic"),
                {{0, "TEXT"}, {5, "83"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "t"}, {7, "Titles"}},
                {{0, "INSERT"}, {5, "84"}, {8, "0"}, {2, "X"}, {10, "0"}, {20, "0"}}}));
    struct Case {
        const char* name;
        Pairs file;
    };
    const std::vector<Case> cases = {
        {"tables, blocks, entities",
         concat({section("TABLES", concat({line_types, layers, styles, spaces_and_b, c_record})), blocks,
                 entities})},
        {"blocks before the tables",
         concat({blocks, section("TABLES", concat({line_types, layers, styles, spaces_and_b, c_record})),
                 entities})},
        {"blocks between two TABLES sections",
         concat({section("TABLES", concat({line_types, layers, styles, spaces_and_b})), blocks,
                 section("TABLES", c_record), entities})},
    };
    for (const Case& c : cases) {
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{}, {}", c.name, form));
            const CadDocument doc = read_in(c.file, form).document;
            EXPECT_EQ(names_in(doc.block_records),
                      (std::vector<std::string>{"*Model_Space", "*Paper_Space", "B", "C", "Y", "X"}));
            EXPECT_EQ(names_in(doc.layers),
                      (std::vector<std::string>{"0", "Walls", "Doors", "Roof", "Attic"}));
            EXPECT_EQ(names_in(doc.line_types),
                      (std::vector<std::string>{"Continuous", "ByLayer", "ByBlock", "Dashed", "Dotted"}));
            EXPECT_EQ(names_in(doc.text_styles), (std::vector<std::string>{"Standard", "Notes", "Titles"}));
            EXPECT_EQ(kinds_in(doc, "X"), std::vector<std::string>{"CIRCLE"});
            EXPECT_EQ(kinds_in(doc, "Y"), std::vector<std::string>{"CIRCLE"});
        }
    }
}

}  // namespace
