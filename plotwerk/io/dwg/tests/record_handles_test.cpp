// The handles of table records and of records read without one, through
// DWG and DXF: a handle seed with no room above it gives way to the
// drawing's own handles, no new handle wraps or repeats at the top of the
// handle space, and what a record files under its handle (extended data)
// stays with it when it takes a new one.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::dxf;

std::string section(std::string_view name, const std::string& body) {
    return dxf({{0, "SECTION"}, {2, name}}) + body + dxf({{0, "ENDSEC"}});
}

// One more than the largest handle the drawing holds.
std::uint64_t above_every_handle(const CadDocument& doc) {
    CadDocument copy = doc;
    copy.handle_allocator().restart_at(1);
    copy.synchronize_handle_allocator();
    return copy.next_handle();
}

std::vector<Handle> line_handles(const CadDocument& doc) {
    std::vector<Handle> out;
    for (const SharedEntity& e : doc.entities)
        if (e->get_if<Line>()) out.push_back(e->handle());
    return out;
}

// A seed of all 64 bits, with lines and a line type read without handles:
// they take handles above the file's own, the drawing converts both ways,
// and every written seed lies above every written handle.
TEST(RecordHandles, AHandleSeedWithNoRoomAboveItGivesWayToTheFilesHandles) {
    const std::string line = dxf({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});
    const std::string text =
        section("HEADER", dxf({{9, "$ACADVER"}, {1, "AC1032"}, {9, "$HANDSEED"}, {5, "FFFFFFFFFFFFFFFF"}})) +
        section("TABLES", dxf({{0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {0, "LTYPE"}, {2, "PLAIN"}, {70, "0"}, {3, ""},
                               {72, "65"}, {73, "0"}, {40, "0"}, {0, "ENDTAB"}})) +
        section("ENTITIES", line + line + line) + dxf({{0, "EOF"}});
    const CadDocument read = testing::read_dxf_text(text);
    const std::vector<Handle> lines = line_handles(read);
    ASSERT_EQ(lines.size(), 3u);
    const LineType* plain = read.line_types.get("PLAIN");
    ASSERT_NE(plain, nullptr);
    for (const Handle h : lines) {
        EXPECT_FALSE(h.is_null());
        EXPECT_LT(h.value, 0x1000u) << fmt::format("{:X}", h.value);
    }
    EXPECT_LT(plain->handle.value, 0x1000u);
    EXPECT_GE(read.header.handle_seed.value, above_every_handle(read));
    const CadDocument dwg = testing::via_dwg(read);
    const CadDocument dxf_again = testing::via_dxf(read);
    for (const auto& [what, doc] : {std::pair{"through DWG", &dwg}, std::pair{"through DXF", &dxf_again}}) {
        EXPECT_EQ(line_handles(*doc), lines) << what;
        ASSERT_NE(doc->line_types.get("PLAIN"), nullptr) << what;
        EXPECT_EQ(doc->line_types.get("PLAIN")->handle, plain->handle) << what;
        EXPECT_GE(doc->header.handle_seed.value, above_every_handle(*doc)) << what;
    }
}

// A polygon mesh of 2 by 2 vertices, which the drawing keeps without
// handles for its vertices and SEQEND.
std::string polygon_mesh(std::string_view handle) {
    std::string out = dxf({{0, "POLYLINE"}, {5, handle}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {70, "16"}, {71, "2"}, {72, "2"}});
    for (const auto& [x, y] : {std::pair{"0", "0"}, {"1", "0"}, {"0", "1"}, {"1", "1"}})
        out += dxf({{0, "VERTEX"}, {8, "0"}, {10, x}, {20, y}, {30, "0"}, {70, "64"}});
    return out + dxf({{0, "SEQEND"}, {8, "0"}});
}

std::string line_record(std::string_view handle) {
    std::string out = dxf({{0, "LINE"}});
    if (!handle.empty()) out += dxf({{5, handle}});
    return out + dxf({{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});
}

std::size_t mesh_vertices(const CadDocument& doc) {
    for (const SharedEntity& e : doc.entities)
        if (const PolygonMesh* m = e->get_if<PolygonMesh>()) return m->vertices.size();
    return 0;
}

// Whatever seed the file states and however close to the top of the
// 64-bit space its handles lie, every record is written once, DXF and DWG,
// and comes back: the new handles (a mesh's vertices and SEQEND, lines
// without handles) come from the seed up, else above the drawing's own,
// else from the gaps between them, and never wrap or repeat.
TEST(RecordHandles, EveryRecordIsWrittenOnceAtTheTopOfTheHandleSpace) {
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += line_record("");
    struct Case {
        const char* what;
        std::string_view seed;
        std::string entities;
        std::size_t vertices;
    };
    const std::vector<Case> cases = {
        {"a seed of all 64 bits and a polygon mesh", "FFFFFFFFFFFFFFFF", polygon_mesh("40") + line_record("41"), 4},
        {"a seed of all 64 bits and 20 lines without handles", "FFFFFFFFFFFFFFFF", lines, 0},
        {"a seed 16 below the top and 20 lines without handles", "FFFFFFFFFFFFFFF0", lines, 0},
        {"a line one below the top and a polygon mesh", "", polygon_mesh("40") + line_record("FFFFFFFFFFFFFFFE"), 4},
    };
    namespace checker = io::dxf::writer::testing;
    const auto expect_sound_dxf = [](const CadDocument& doc) {
        const auto text = io::dxf::writer::DxfWriter{doc}.write_to_vec();
        ASSERT_TRUE(text) << text.error().to_string();
        EXPECT_EQ(checker::check_dxf(checker::read_pairs(*text)), std::vector<std::string>{});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string header = dxf({{9, "$ACADVER"}, {1, "AC1032"}});
        if (!c.seed.empty()) header += dxf({{9, "$HANDSEED"}, {5, c.seed}});
        const CadDocument read =
            testing::read_dxf_text(section("HEADER", header) + section("ENTITIES", c.entities) + dxf({{0, "EOF"}}));
        // In handle order: a DWG read lists them so.
        std::vector<Handle> lines_read = line_handles(read);
        std::sort(lines_read.begin(), lines_read.end());
        EXPECT_EQ(std::adjacent_find(lines_read.begin(), lines_read.end()), lines_read.end());
        for (const Handle h : lines_read) EXPECT_TRUE(!h.is_null() && h.value != UINT64_MAX);
        expect_sound_dxf(read);
        for (const auto& [h, offset] : testing::objects_section(read).handle_offsets)
            EXPECT_NE(h, UINT64_MAX) << "a handle the writer gave at the top";

        const CadDocument back = testing::via_dwg(read);
        std::vector<Handle> lines_back = line_handles(back);
        std::sort(lines_back.begin(), lines_back.end());
        EXPECT_EQ(lines_back, lines_read);
        EXPECT_EQ(mesh_vertices(read), c.vertices);
        EXPECT_EQ(mesh_vertices(back), c.vertices);
        const ObjectType* groups = back.objects.find(back.header.acad_group_dictionary);
        EXPECT_TRUE(groups && groups->get_if<Dictionary>()) << "the ACAD_GROUP dictionary";
        EXPECT_GE(back.header.handle_seed.value, above_every_handle(back));
        expect_sound_dxf(back);
    }
}

// The text of the application's first string in what is filed under h.
std::optional<std::string> filed_text(const CadDocument& doc, Handle h, std::string_view application) {
    auto it = doc.object_xdata.find(h);
    if (it == doc.object_xdata.end()) return std::nullopt;
    const ExtendedDataRecord* record = it->second.get_record(application);
    if (!record) return std::nullopt;
    for (const XDataValue& v : record->values)
        if (v.kind() == XDataValue::Kind::String) return std::string(*v.as_text());
    return std::nullopt;
}

// A text style that the file gives a line type's handle, each with its own
// extended data: the style takes a new handle as it is read, with one
// note, and each record keeps its own data through DWG and back.
TEST(RecordHandles, TableRecordsThatShareAHandleKeepTheirOwnExtendedData) {
    const std::string text =
        section("HEADER", dxf({{9, "$ACADVER"}, {1, "AC1032"}, {9, "$HANDSEED"}, {5, "300"}})) +
        section("TABLES",
                dxf({{0, "TABLE"}, {2, "APPID"}, {5, "9"}, {0, "APPID"}, {5, "12A"}, {2, "ACAD"}, {70, "0"},
                     {0, "APPID"}, {5, "12B"}, {2, "OF_LTYPE"}, {70, "0"}, {0, "APPID"}, {5, "12C"}, {2, "OF_STYLE"},
                     {70, "0"}, {0, "ENDTAB"},
                     {0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {0, "LTYPE"}, {5, "140"}, {2, "DASHED"}, {70, "0"},
                     {3, ""}, {72, "65"}, {73, "0"}, {40, "0"}, {1001, "OF_LTYPE"}, {1000, "dashes"}, {0, "ENDTAB"},
                     {0, "TABLE"}, {2, "STYLE"}, {5, "3"}, {0, "STYLE"}, {5, "140"}, {2, "NOTES"}, {70, "0"},
                     {40, "0"}, {41, "1"}, {50, "0"}, {71, "0"}, {42, "2.5"}, {3, "txt"}, {4, ""},
                     {1001, "OF_STYLE"}, {1000, "letters"}, {0, "ENDTAB"}})) +
        dxf({{0, "EOF"}});
    const CadDocument read = testing::read_dxf_text(text);
    ASSERT_NE(read.text_styles.get("NOTES"), nullptr);
    const Handle style = read.text_styles.get("NOTES")->handle;
    EXPECT_NE(style, Handle(0x140));
    std::vector<std::string> notes;
    for (const Notification& n : read.notifications.notifications())
        if (n.message.find("already in use") != std::string::npos) notes.push_back(n.message);
    EXPECT_EQ(notes, std::vector<std::string>{handle_in_use_note("Table record", Handle(0x140), style)});
    const CadDocument back = testing::via_dxf(testing::via_dwg(read));
    for (const auto& [what, doc] : {std::pair{"read", &read}, std::pair{"through DWG", &back}}) {
        SCOPED_TRACE(what);
        ASSERT_NE(doc->line_types.get("DASHED"), nullptr);
        ASSERT_NE(doc->text_styles.get("NOTES"), nullptr);
        const Handle line_type = doc->line_types.get("DASHED")->handle;
        EXPECT_EQ(line_type, Handle(0x140));
        EXPECT_EQ(doc->text_styles.get("NOTES")->handle, style);
        EXPECT_EQ(filed_text(*doc, line_type, "OF_LTYPE"), "dashes");
        EXPECT_EQ(filed_text(*doc, line_type, "OF_STYLE"), std::nullopt);
        EXPECT_EQ(filed_text(*doc, style, "OF_STYLE"), "letters");
        EXPECT_EQ(filed_text(*doc, style, "OF_LTYPE"), std::nullopt);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
