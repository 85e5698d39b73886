// The handles of the records an entity is written with besides its own (a
// heavy polyline's vertices and SEQEND, an insert's attributes and SEQEND), as
// a DXF file without a handle seed gives them: they are in use from the moment the
// entity is read, so nothing the reader makes or gives a handle to
// afterwards (lines without handles, default line types, layers for
// undeclared names, block records, objects) takes one, and one that an
// entity holds takes a new one. The records come through DWG and back, and
// no written handle, DXF or DWG, names two records.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::dxf;
using testing::kEof;
using testing::kHeader;
using testing::section;

// A layer table whose handles are those a new drawing gives its default
// entries, which then take new ones.
std::string layer_table() {
    std::string out = dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "4"}});
    const std::pair<std::string_view, std::string_view> layers[] = {
        {"10", "0"}, {"11", "PIPES"}, {"12", "RUN-A"}, {"13", "RUN-B"}};
    for (const auto& [handle, name] : layers)
        out += dxf({{0, "LAYER"}, {5, handle}, {2, name}, {70, "0"}, {62, "7"}, {6, "Continuous"}});
    return section("TABLES", out + dxf({{0, "ENDTAB"}}));
}

// The root dictionary with one xrecord, and an xrecord without a handle
// (it takes one once the section is read).
std::string objects() {
    return section("OBJECTS", dxf({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "NOTE"},
                                   {350, "E0"}, {0, "XRECORD"}, {5, "E0"}, {330, "C"}, {100, "AcDbXrecord"},
                                   {1, "kept"}, {0, "XRECORD"}, {330, "C"}, {100, "AcDbXrecord"}, {1, "loose"}}));
}

// A heavy polyline of the kind its flags give, with two vertices; its
// SEQEND has the handle given, or none.
std::string heavy_polyline(std::string_view flags, std::string_view vertex_flags, std::string_view seqend = {}) {
    std::string out = dxf({{0, "POLYLINE"}, {5, "210"}, {8, "PIPES"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                           {70, flags}});
    if (flags == "16") out += dxf({{71, "2"}, {72, "1"}});
    out += dxf({{0, "VERTEX"}, {5, "211"}, {8, "RUN-A"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, vertex_flags},
                {0, "VERTEX"}, {5, "212"}, {8, "RUN-B"}, {10, "4"}, {20, "5"}, {30, "6"}, {70, vertex_flags},
                {0, "SEQEND"}});
    if (!seqend.empty()) out += dxf({{5, seqend}});
    return out + dxf({{8, "PIPES"}});
}
std::string polyline_3d(std::string_view seqend = {}) { return heavy_polyline("8", "32", seqend); }
std::string polyline_2d() { return heavy_polyline("2", "0"); }  // curve fit: a POLYLINE in DXF too
std::string polygon_mesh() { return heavy_polyline("16", "64"); }

std::string attribute(std::string_view handle, std::string_view tag, std::string_view value) {
    return dxf({{0, "ATTRIB"}, {5, handle}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, value},
                {2, tag}, {70, "0"}});
}

// An insert of a block the file does not define, with two attributes and
// its SEQEND.
std::string insert_with_attributes() {
    return dxf({{0, "INSERT"}, {5, "210"}, {8, "0"}, {66, "1"}, {2, "TAG"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
           attribute("211", "A", "FIRST") + attribute("212", "B", "SECOND") +
           dxf({{0, "SEQEND"}, {5, "213"}, {8, "0"}});
}

// A line without a handle, known by its x.
std::string line(int x, std::string_view handle = {}) {
    const std::string at = std::to_string(x);
    std::string head = dxf({{0, "LINE"}});
    if (!handle.empty()) head += dxf({{5, handle}});
    return head + dxf({{8, "0"}, {10, at}, {20, "0"}, {30, "0"}, {11, at}, {21, "1"}, {31, "0"}});
}

// Each sub-record as (handle, layer or value), in the drawing's order.
std::vector<std::pair<Handle, std::string>> sub_records(const CadDocument& doc) {
    std::vector<std::pair<Handle, std::string>> out;
    for (const SharedEntity& e : doc.entities) {
        if (const Polyline3D* p = e->get_if<Polyline3D>())
            for (const Vertex3DPolyline& v : p->vertices) out.emplace_back(v.record.handle, vertex_layer(v.record, p->common));
        if (const Polyline2D* p = e->get_if<Polyline2D>())
            for (const Vertex2D& v : p->vertices) out.emplace_back(v.record.handle, vertex_layer(v.record, p->common));
        if (const PolygonMesh* m = e->get_if<PolygonMesh>())
            for (const PolygonMeshVertex& v : m->vertices) out.emplace_back(v.record.handle, vertex_layer(v.record, m->common));
        if (const Insert* i = e->get_if<Insert>())
            for (const AttributeEntity& a : i->attributes) out.emplace_back(a.common.handle, a.value);
    }
    return out;
}

// The x of every line, in the drawing's order.
std::vector<double> line_xs(const CadDocument& doc) {
    std::vector<double> out;
    for (const SharedEntity& e : doc.entities)
        if (const Line* l = e->get_if<Line>()) out.push_back(l->start.x);
    std::sort(out.begin(), out.end());
    return out;
}

// The texts of the xrecords.
std::vector<std::string> xrecord_texts(const CadDocument& doc) {
    std::vector<std::string> out;
    for (const auto& [h, o] : doc.objects)
        if (const XRecord* x = o.get_if<XRecord>())
            for (const XRecordEntry& entry : x->entries)
                if (const XRecordText* t = std::get_if<XRecordText>(&entry.value)) out.push_back(t->str());
    std::sort(out.begin(), out.end());
    return out;
}

// Every handle the drawing is written with, in a DXF file (each record's
// own) and in a DWG objects section, names one record.
void expect_each_handle_written_once(const CadDocument& doc) {
    const auto text = io::dxf::writer::DxfWriter{doc}.write_to_vec();
    ASSERT_TRUE(text) << text.error().to_string();
    namespace checker = io::dxf::writer::testing;
    EXPECT_EQ(checker::check_dxf(checker::read_pairs(*text)), std::vector<std::string>{});
    const ObjectsSectionOutput out = testing::objects_section(doc);
    std::vector<std::uint64_t> handles;
    for (const auto& [h, offset] : out.handle_offsets) handles.push_back(h);
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
}

// A block with an attribute definition, its records without handles, and
// an insert of it whose attribute has one.
std::string block_and_insert_with_attribute() {
    return section("BLOCKS", dxf({{0, "BLOCK"}, {8, "0"}, {2, "TAG"}, {70, "2"}, {10, "0"}, {20, "0"}, {30, "0"},
                                  {3, "TAG"}, {0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"},
                                  {1, ""}, {3, "P"}, {2, "T"}, {70, "0"}, {0, "ENDBLK"}, {8, "0"}})) +
           section("ENTITIES", dxf({{0, "INSERT"}, {5, "210"}, {8, "0"}, {66, "1"}, {2, "TAG"}, {10, "0"},
                                    {20, "0"}, {30, "0"}}) +
                                   attribute("211", "T", "VALUE") + dxf({{0, "SEQEND"}, {5, "212"}, {8, "0"}}));
}

TEST(SubRecordHandles, KeptThroughDwgAndNeverGivenTwice) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<double> lines;
        std::vector<std::pair<Handle, std::string>> sub_records;
        std::vector<std::string> xrecords;
    };
    std::vector<Case> cases;
    struct Kind {
        const char* name;
        std::string records;
        std::vector<double> lines;
        std::vector<std::pair<Handle, std::string>> sub_records;
    };
    const Kind kinds[] = {
        {"3D polyline", polyline_3d(), {1, 2, 3}, {{Handle(0x211), "RUN-A"}, {Handle(0x212), "RUN-B"}}},
        {"2D polyline", polyline_2d(), {1, 2, 3}, {{Handle(0x211), "RUN-A"}, {Handle(0x212), "RUN-B"}}},
        {"polygon mesh", polygon_mesh(), {1, 2, 3}, {{Handle(0x211), "RUN-A"}, {Handle(0x212), "RUN-B"}}},
        {"insert", insert_with_attributes(), {1, 2}, {{Handle(0x211), "FIRST"}, {Handle(0x212), "SECOND"}}},
    };
    for (const Kind& kind : kinds) {
        std::string lines;
        for (double x : kind.lines) lines += line(static_cast<int>(x));
        for (const bool lines_first : {false, true}) {
            const std::string records = lines_first ? lines + kind.records : kind.records + lines;
            for (const bool in_block : {false, true}) {
                // In a block the block and its end have no handles either.
                const std::string placed =
                    in_block ? section("BLOCKS", dxf({{0, "BLOCK"}, {8, "0"}, {2, "HOLDER"}, {70, "0"}, {10, "0"},
                                                      {20, "0"}, {30, "0"}, {3, "HOLDER"}}) +
                                                     records + dxf({{0, "ENDBLK"}, {8, "0"}}))
                             : section("ENTITIES", records);
                for (const bool tables_and_objects : {false, true}) {
                    std::string name = std::string(kind.name) + (lines_first ? ", lines first" : ", lines after") +
                                       (in_block ? ", in a block" : ", in model space") +
                                       (tables_and_objects ? ", tables and objects" : "");
                    std::string text = kHeader + (tables_and_objects ? layer_table() : "") + placed +
                                       (tables_and_objects ? objects() : "") + kEof;
                    std::vector<std::string> xrecords;
                    if (tables_and_objects) xrecords = {"kept", "loose"};
                    cases.push_back({std::move(name), std::move(text), kind.lines, kind.sub_records, xrecords});
                }
            }
        }
    }
    // The block's own records would take the attribute's handle.
    cases.push_back({"insert of a block with an attribute definition", kHeader + block_and_insert_with_attribute() + kEof,
                     {}, {{Handle(0x211), "VALUE"}}, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto expect_all = [&](const CadDocument& doc) {
            EXPECT_EQ(line_xs(doc), c.lines);
            EXPECT_EQ(sub_records(doc), c.sub_records);
            EXPECT_EQ(xrecord_texts(doc), c.xrecords);
        };
        const CadDocument read = testing::read_dxf_text(c.text);
        expect_all(read);
        expect_each_handle_written_once(read);
        const CadDocument dwg = testing::via_dwg(read);
        expect_all(dwg);
        expect_each_handle_written_once(dwg);
        expect_all(testing::via_dxf(dwg));
    }
}

bool notified(const CadDocument& doc, std::string_view text) {
    const auto& list = doc.notifications.notifications();
    return std::any_of(list.begin(), list.end(), [&](const Notification& n) { return n.message == text; });
}

// A line that the file gives the handle of a sub-record, before it or after
// it: the line keeps the handle, the sub-record takes a new one.
TEST(SubRecordHandles, OneThatALineHoldsGetsANewHandleWithANotification) {
    struct Case {
        const char* name;
        std::string records;
        const char* owner;
    };
    const Case cases[] = {
        {"3D polyline", polyline_3d(), "3D polyline"},
        {"2D polyline", polyline_2d(), "2D polyline"},
        {"polygon mesh", polygon_mesh(), "Polygon mesh"},
        {"insert", insert_with_attributes(), "Insert"},
    };
    for (const Case& c : cases) {
        for (const bool line_first : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (line_first ? ", line first" : ", line after"));
            const std::string held = line(1, "211");
            const CadDocument read = testing::read_dxf_text(
                kHeader + section("ENTITIES", line_first ? held + c.records : c.records + held) + kEof);
            const auto records = sub_records(read);
            ASSERT_EQ(records.size(), 2u);
            const Handle fresh = records[0].first;
            EXPECT_NE(fresh, Handle(0x211));
            EXPECT_NE(fresh, Handle(0x212));
            EXPECT_EQ(records[1].first, Handle(0x212));
            EXPECT_TRUE(notified(read, handle_in_use_note(std::string(c.owner) + " 210: record", Handle(0x211), fresh)));
            ASSERT_NE(read.get_entity(Handle(0x211)), nullptr);
            EXPECT_NE(read.get_entity(Handle(0x211))->get_if<Line>(), nullptr);
            expect_each_handle_written_once(read);
            const CadDocument dwg = testing::via_dwg(read);
            EXPECT_EQ(sub_records(dwg), records);
            EXPECT_EQ(line_xs(dwg), std::vector<double>{1});
        }
    }
}

// A record of one entity that holds the handle of another entity's record,
// or of a table record: the first keeps it, the later takes a new one with
// a notification. Records whose handles interleave without meeting keep
// theirs.
TEST(SubRecordHandles, OneThatAnotherRecordHoldsGetsANewHandleWithANotification) {
    auto insert = [](std::string_view handle, std::initializer_list<std::pair<std::string_view, std::string_view>>
                                                  attributes, std::string_view seqend) {
        std::string out = dxf({{0, "INSERT"}, {5, handle}, {8, "0"}, {66, "1"}, {2, "TAG"}, {10, "0"}, {20, "0"},
                               {30, "0"}});
        for (const auto& [h, value] : attributes) out += attribute(h, "T", value);
        return out + dxf({{0, "SEQEND"}, {5, seqend}, {8, "0"}});
    };
    const std::string vertex_polyline =
        dxf({{0, "POLYLINE"}, {5, "220"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "8"},
             {0, "VERTEX"}, {5, "211"}, {8, "RUN"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "32"}, {0, "SEQEND"},
             {8, "0"}});
    const std::string pipes_layer =
        section("TABLES", dxf({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "30"}, {2, "PIPES"},
                               {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}}));
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> renumbered;  // "<owner>:<old handle>", in the drawing's order
        std::size_t records;
    };
    const Case cases[] = {
        {"two inserts' attributes",
         section("ENTITIES", insert("210", {{"211", "A1"}, {"212", "A2"}}, "213") +
                                 insert("220", {{"211", "B1"}, {"222", "B2"}}, "223")),
         {"Insert 220:211"}, 4},
        {"an insert's SEQEND and another's attribute",
         section("ENTITIES", insert("210", {{"211", "A1"}}, "213") + insert("220", {{"213", "B1"}}, "221")),
         {"Insert 220:213"}, 2},
        {"an attribute and a 3D polyline's vertex",
         section("ENTITIES", insert("210", {{"211", "A1"}, {"212", "A2"}}, "213") + vertex_polyline),
         {"3D polyline 220:211"}, 3},
        {"an attribute and a layer", pipes_layer + section("ENTITIES", insert("210", {{"30", "A1"}}, "213")),
         {"Insert 210:30"}, 1},
        {"interleaved without meeting",
         section("ENTITIES", insert("210", {{"211", "A1"}, {"213", "A2"}}, "215") +
                                 insert("220", {{"212", "B1"}, {"214", "B2"}}, "216")),
         {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read = testing::read_dxf_text(kHeader + c.text + kEof);
        std::vector<std::string> renumbered;
        for (const Notification& n : read.notifications.notifications()) {
            const auto colon = n.message.find(": record handle ");
            if (colon == std::string::npos) continue;
            const std::string_view rest = std::string_view(n.message).substr(colon + 16);
            renumbered.push_back(n.message.substr(0, colon) + ":" + std::string(rest.substr(0, rest.find(' '))));
        }
        EXPECT_EQ(renumbered, c.renumbered);
        const auto records = sub_records(read);
        EXPECT_EQ(records.size(), c.records);
        if (const Layer* pipes = read.layers.get("PIPES")) { EXPECT_EQ(pipes->handle, Handle(0x30)); }
        expect_each_handle_written_once(read);
        const CadDocument dwg = testing::via_dwg(read);
        EXPECT_EQ(sub_records(dwg), records);
        EXPECT_EQ(sub_records(testing::via_dxf(read)), records);
    }
}

// The handle of the first 3D polyline's SEQEND; none when it keeps none.
std::optional<Handle> polyline_seqend(const CadDocument& doc) {
    for (const SharedEntity& e : doc.entities)
        if (const Polyline3D* p = e->get_if<Polyline3D>()) return p->seqend.handle;
    return std::nullopt;
}

// Each SEQEND of the drawing's DXF file as "<handle> of <owner>".
std::vector<std::string> written_seqends(const CadDocument& doc) {
    const auto text = io::dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(text) << text.error().to_string();
    if (!text) return {};
    const auto pairs = io::dxf::writer::testing::read_pairs(*text);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] != io::dxf::writer::testing::Pair{0, "SEQEND"}) continue;
        std::string handle, owner;
        for (std::size_t k = i + 1; k < pairs.size() && pairs[k].first != 0; ++k) {
            if (pairs[k].first == 5) handle = pairs[k].second;
            if (pairs[k].first == 330) owner = pairs[k].second;
        }
        out.push_back(handle + " of " + owner);
    }
    return out;
}

std::vector<std::string> new_handle_notes(const CadDocument& doc) {
    std::vector<std::string> out;
    for (const Notification& n : doc.notifications.notifications())
        if (n.subject == NoteSubject::new_handle) out.push_back(n.message);
    return out;
}

// A 3D polyline's SEQEND keeps the file's handle through DWG and back, in
// model space and in a block. One the file gives no handle takes one when
// first written and keeps that from then on.
TEST(SubRecordHandles, AThreeDPolylineSeqendKeepsItsHandleThroughDwg) {
    const std::string with_handle = polyline_3d("213");
    auto in_block = [](const std::string& records) {
        return section("BLOCKS", dxf({{0, "BLOCK"}, {5, "300"}, {8, "0"}, {2, "HOLDER"}, {70, "0"}, {10, "0"},
                                      {20, "0"}, {30, "0"}, {3, "HOLDER"}}) +
                                     records + dxf({{0, "ENDBLK"}, {5, "301"}, {8, "0"}}));
    };
    const struct {
        const char* name;
        std::string text;
        std::optional<Handle> seqend;  // as read from the DXF file
    } cases[] = {
        {"in model space", section("ENTITIES", with_handle), Handle(0x213)},
        {"in a block", in_block(with_handle), Handle(0x213)},
        {"without a handle, in model space", section("ENTITIES", polyline_3d()), std::nullopt},
        {"without a handle, in a block", in_block(polyline_3d()), std::nullopt},
    };
    for (const auto& c : cases) {
        for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << dxf_version_name(v));
            CadDocument read = testing::read_dxf_text(kHeader + c.text + kEof);
            EXPECT_EQ(polyline_seqend(read), c.seqend);
            EXPECT_EQ(new_handle_notes(read), std::vector<std::string>{});
            read.version = v;
            const CadDocument dwg = testing::via_dwg(read);
            const std::optional<Handle> kept = polyline_seqend(dwg);
            ASSERT_TRUE(kept);
            EXPECT_FALSE(kept->is_null());
            if (c.seqend) {
                EXPECT_EQ(*kept, *c.seqend);
            }
            EXPECT_EQ(new_handle_notes(dwg), std::vector<std::string>{});
            const CadDocument back = testing::via_dxf(dwg);
            EXPECT_EQ(polyline_seqend(back), kept);
            EXPECT_EQ(written_seqends(back), std::vector<std::string>{fmt::format("{:X} of 210", kept->value)});
            EXPECT_EQ(polyline_seqend(testing::via_dwg(back)), kept);
            expect_each_handle_written_once(dwg);
        }
    }
}

// A SEQEND whose handle a line holds: the line keeps it, the SEQEND takes
// a new one, and that is said.
TEST(SubRecordHandles, AThreeDPolylineSeqendThatALineHoldsIsRenumberedAndSaid) {
    const std::string polyline = polyline_3d("220");
    for (const bool line_first : {true, false}) {
        SCOPED_TRACE(line_first ? "line first" : "line after");
        const std::string held = line(1, "220");
        const CadDocument read =
            testing::read_dxf_text(kHeader + section("ENTITIES", line_first ? held + polyline : polyline + held) + kEof);
        const std::optional<Handle> fresh = polyline_seqend(read);
        ASSERT_TRUE(fresh);
        EXPECT_NE(*fresh, Handle(0x220));
        EXPECT_EQ(new_handle_notes(read), std::vector<std::string>{handle_in_use_note("3D polyline 210: record",
                                                                                    Handle(0x220), *fresh)});
        ASSERT_NE(read.get_entity(Handle(0x220)), nullptr);
        EXPECT_NE(read.get_entity(Handle(0x220))->get_if<Line>(), nullptr);
        EXPECT_EQ(polyline_seqend(testing::via_dwg(read)), fresh);
    }
}

// Attributes that hold the handles of a new drawing's own objects (the
// root dictionary's and another) keep them, as entities do: the objects
// take new ones.
TEST(SubRecordHandles, TheObjectsOfANewDrawingGiveWayToThem) {
    const std::string text =
        kHeader +
        section("ENTITIES", dxf({{0, "INSERT"}, {5, "210"}, {8, "0"}, {66, "1"}, {2, "TAG"}, {10, "0"}, {20, "0"},
                                 {30, "0"}}) +
                                attribute("1A", "A", "FIRST") + attribute("C", "B", "SECOND") +
                                dxf({{0, "SEQEND"}, {5, "213"}, {8, "0"}})) +
        kEof;
    const CadDocument read = testing::read_dxf_text(text);
    const std::vector<std::pair<Handle, std::string>> records = {{Handle(0x1A), "FIRST"}, {Handle(0xC), "SECOND"}};
    EXPECT_EQ(sub_records(read), records);
    EXPECT_FALSE(read.objects.contains(Handle(0x1A)));
    EXPECT_FALSE(read.objects.contains(Handle(0xC)));
    // The root dictionary is found under its new handle.
    auto root_is_a_dictionary = [](const CadDocument& doc) {
        const ObjectType* root = doc.objects.find(doc.header.named_objects_dictionary);
        return root && root->get_if<Dictionary>();
    };
    EXPECT_TRUE(root_is_a_dictionary(read));
    expect_each_handle_written_once(read);
    // The attributes keep the insert's order, not their handles', at every
    // layout of the DWG insert: a chain before AC1018, a list from then.
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        CadDocument at = read;
        at.version = v;
        const CadDocument dwg = testing::via_dwg(at);
        EXPECT_EQ(sub_records(dwg), records);
        EXPECT_TRUE(root_is_a_dictionary(dwg));
        expect_each_handle_written_once(dwg);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
