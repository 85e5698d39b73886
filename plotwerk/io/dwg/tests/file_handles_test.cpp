// A DXF file is read into a new drawing, whose own records (table controls,
// table records, block begins and ends, objects) hold handles of their own.
// The file's records keep the handles the file gives them: a default that
// the file did not replace makes way, silently, and what names it follows
// it. A record of the file that collides with another of the file's takes
// a new handle, and that is said once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::dxf;
using testing::section;

// The model space block with the given begin and end handles, holding a
// line of the given handle.
std::string model_space(std::string_view begin, std::string_view end, std::string_view line = "300") {
    return section("BLOCKS", dxf({{0, "BLOCK"}, {5, begin}, {8, "0"}, {2, "*Model_Space"}, {70, "0"}, {10, "0"},
                                  {20, "0"}, {30, "0"}, {3, "*Model_Space"}, {0, "ENDBLK"}, {5, end}, {8, "0"}})) +
           section("ENTITIES", dxf({{0, "LINE"}, {5, line}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"},
                                    {21, "1"}, {31, "0"}}));
}

std::string root_with_xrecord(std::string_view root, std::string_view xrecord) {
    return section("OBJECTS", dxf({{0, "DICTIONARY"}, {5, root}, {330, "0"}, {100, "AcDbDictionary"}, {3, "NOTE"},
                                   {350, xrecord}, {0, "XRECORD"}, {5, xrecord}, {330, root},
                                   {100, "AcDbXrecord"}, {1, "kept"}}));
}

std::vector<std::string> new_handle_notes(const CadDocument& doc) {
    std::vector<std::string> out;
    for (const Notification& n : doc.notifications.notifications())
        if (n.subject == NoteSubject::new_handle) out.push_back(n.message);
    return out;
}

Handle model_begin(const CadDocument& d) { return d.block_records.get("*Model_Space")->block_entity_handle; }
Handle model_end(const CadDocument& d) { return d.block_records.get("*Model_Space")->block_end_handle; }

bool names_an_object(const CadDocument& d, Handle h, std::string_view kind) {
    const ObjectType* o = d.objects.find(h);
    return o && o->dxf_name() == kind;
}

// The handles a new drawing gives its own records, held by the file's block
// begins and ends, a line, a table control and an xrecord: a table
// control's (B: the viewport entity header table's), a table record's (20:
// the active viewport's), an object's (21: the group dictionary's, in a
// file without objects; C: the root dictionary's).
TEST(FileHandles, TheFileKeepsTheHandlesOfANewDrawingsRecordsThroughDwg) {
    struct Case {
        const char* name;
        std::string body;
        std::function<Handle(const CadDocument&)> held;
        Handle want;
        // The default that made way is still named where it was.
        std::function<bool(const CadDocument&)> still_named;
    };
    const Case cases[] = {
        {"block end B", model_space("200", "B"), model_end, Handle(0xB),
         [](const CadDocument& d) {
             return d.vx_table.handle() != Handle(0xB) && d.header.vx_table_control == d.vx_table.handle();
         }},
        {"block begin B", model_space("B", "201"), model_begin, Handle(0xB), nullptr},
        {"block begin 20", model_space("20", "201"), model_begin, Handle(0x20),
         [](const CadDocument& d) {
             const VPort* active = d.vports.get("*Active");
             return active && active->handle != Handle(0x20);
         }},
        {"block end 21", model_space("200", "21"), model_end, Handle(0x21),
         [](const CadDocument& d) {
             const ObjectType* root = d.objects.find(d.header.named_objects_dictionary);
             const Dictionary* r = root ? root->get_if<Dictionary>() : nullptr;
             const std::optional<Handle> group = r ? r->get("ACAD_GROUP") : std::nullopt;
             return group && *group != Handle(0x21) && *group == d.header.acad_group_dictionary &&
                    names_an_object(d, *group, "DICTIONARY");
         }},
        {"layer table 20",
         section("TABLES", dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "20"}, {70, "1"}, {0, "LAYER"}, {5, "50"},
                                {2, "0"}, {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}})) +
             model_space("200", "201"),
         [](const CadDocument& d) { return d.layers.handle(); }, Handle(0x20),
         [](const CadDocument& d) { return d.header.layers_control == Handle(0x20); }},
        {"line 21", model_space("200", "201", "21"),
         [](const CadDocument& d) { return d.get_entity(Handle(0x21)) ? Handle(0x21) : Handle{}; }, Handle(0x21),
         nullptr},
        {"xrecord B", model_space("200", "201") + root_with_xrecord("C", "B"),
         [](const CadDocument& d) { return names_an_object(d, Handle(0xB), "XRECORD") ? Handle(0xB) : Handle{}; },
         Handle(0xB), nullptr},
        {"line C, root elsewhere", model_space("200", "201", "C") + root_with_xrecord("D0", "D1"),
         [](const CadDocument& d) { return d.get_entity(Handle(0xC)) ? Handle(0xC) : Handle{}; }, Handle(0xC),
         [](const CadDocument& d) { return names_an_object(d, d.header.named_objects_dictionary, "DICTIONARY"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read = testing::read_dxf_text(testing::kHeader + c.body + testing::kEof);
        EXPECT_EQ(new_handle_notes(read), std::vector<std::string>{});
        EXPECT_EQ(c.held(read), c.want);
        if (c.still_named) {
            EXPECT_TRUE(c.still_named(read));
        }
        const CadDocument dwg = testing::via_dwg(read);
        EXPECT_EQ(c.held(dwg), c.want);
        const CadDocument back = testing::via_dxf(dwg);
        EXPECT_EQ(c.held(back), c.want);
        EXPECT_EQ(new_handle_notes(back), std::vector<std::string>{});
    }
}

// Two of the file's own records with one handle: one of them takes a new
// handle, and that is said once.
TEST(FileHandles, EachRenumberingOfTheFilesOwnRecordsIsSaidOnce) {
    // A layer of handle 50, and a line type table of the given handle.
    auto tables = [](std::string_view line_types) {
        std::string body = dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "60"}, {70, "1"}, {0, "LAYER"}, {5, "50"},
                                {2, "WALLS"}, {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}});
        if (!line_types.empty())
            body += dxf({{0, "TABLE"}, {2, "LTYPE"}, {5, line_types}, {70, "0"}, {0, "ENDTAB"}});
        return section("TABLES", body);
    };
    auto note_entry = [](const CadDocument& d) {
        const Dictionary* root = d.objects.find(Handle(0xC))->get_if<Dictionary>();
        return root->get("NOTE").value_or(Handle{});
    };
    struct Case {
        const char* name;
        std::string body;
        const char* what;
        Handle old_handle;
        std::function<Handle(const CadDocument&)> fresh;
    };
    const Case cases[] = {
        {"object and entity", model_space("200", "201") + root_with_xrecord("C", "300"), "Object", Handle(0x300),
         note_entry},
        {"object and table record", tables("") + model_space("200", "201") + root_with_xrecord("C", "50"),
         "Object", Handle(0x50), note_entry},
        {"table control and table record", tables("50") + model_space("200", "201"), "Table control",
         Handle(0x50), [](const CadDocument& d) { return d.line_types.handle(); }},
        {"block end and entity", model_space("200", "300"), "Block end", Handle(0x300), model_end},
        {"block begin and table record", tables("") + model_space("50", "201"), "Block begin", Handle(0x50),
         model_begin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read = testing::read_dxf_text(testing::kHeader + c.body + testing::kEof);
        const Handle fresh = c.fresh(read);
        EXPECT_NE(fresh, c.old_handle);
        EXPECT_FALSE(fresh.is_null());
        EXPECT_EQ(new_handle_notes(read), std::vector<std::string>{handle_in_use_note(c.what, c.old_handle, fresh)});
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
