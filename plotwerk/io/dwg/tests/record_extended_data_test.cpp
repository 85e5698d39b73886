// The extended data of the records that are written with an entity (an
// insert's attribute, the vertices of every heavy polyline kind, a polyface
// mesh's faces, the sequence end whose handle is kept) and of a sort table: each keeps its own, read from DXF text
// or binary and from DWG, written to either, as an entity's own is kept;
// and its handles (1005) follow the records that moved off a shared handle
// as an entity's do.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/tests/read_places_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace places;

// The extended data every record of the drawing is given: its own text,
// the handle 50 (a layer's, which an xrecord read later shares) and, where
// given, a handle of its own.
std::string data_of(std::string_view text, std::string_view own = {}) {
    std::string out = dxf({{1001, "ACAD"}, {1000, text}, {1005, "50"}});
    return own.empty() ? out : out + dxf({{1005, own}});
}

// An entity's or a VERTEX's head: record name, handle, owner, layer.
std::string head(std::string_view type, std::string_view h, std::string_view owner) {
    return dxf({{0, type}, {5, h}, {330, owner}, {100, "AcDbEntity"}, {8, "0"}});
}
std::string polyline(std::string_view h, std::string_view subclass, std::string_view flags,
                     const std::string& vertices, std::string_view seqend, const std::string& more = {},
                     const std::string& seqend_data = {}) {
    return head("POLYLINE", h, "1F") +
           dxf({{100, subclass}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, flags}}) + more + vertices +
           head("SEQEND", seqend, h) + seqend_data;
}
std::string vertex(std::string_view h, std::string_view polyline, std::string_view subclass, std::string_view x,
                   std::string_view flags, const std::string& rest = {}) {
    return head("VERTEX", h, polyline) +
           dxf({{100, "AcDbVertex"}, {100, subclass}, {10, x}, {20, "0"}, {30, "0"}, {70, flags}}) + rest;
}
std::string face(std::string_view h, std::string_view mesh, const std::string& rest) {
    return head("VERTEX", h, mesh) + dxf({{100, "AcDbFaceRecord"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"},
                                          {71, "1"}, {72, "2"}, {73, "3"}}) +
           rest;
}

// A line at 80 whose data names 50; an insert whose attribute, at 80 too,
// names itself; a 2D and a 3D polyline, a polygon mesh and a polyface mesh
// whose first vertex (and the face) carry data, each vertex at 80 and
// naming itself; the sequence ends of the insert and of every polyline kind
// with data naming themselves; a sort table of model space with data.
std::string drawing() {
    const std::string tables = section(
        "TABLES",
        dxf({{0, "TABLE"}, {2, "APPID"}, {5, "9"}, {70, "1"}, {0, "APPID"}, {5, "12"}, {100, "AcDbSymbolTableRecord"},
             {100, "AcDbRegAppTableRecord"}, {2, "ACAD"}, {70, "0"}, {0, "ENDTAB"}, {0, "TABLE"}, {2, "LAYER"},
             {5, "2"}, {70, "1"}, {0, "LAYER"}, {5, "50"}, {100, "AcDbSymbolTableRecord"},
             {100, "AcDbLayerTableRecord"}, {2, "L1"}, {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"},
             {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"}, {70, "3"}, {0, "BLOCK_RECORD"}, {5, "1F"},
             {102, "{ACAD_XDICTIONARY"}, {360, "1A1"}, {102, "}"}, {330, "1"}, {100, "AcDbSymbolTableRecord"},
             {100, "AcDbBlockTableRecord"}, {2, "*Model_Space"}}) +
            block_record("1B", "*Paper_Space") + block_record("30", "B1") + dxf({{0, "ENDTAB"}}));
    const std::string blocks = section("BLOCKS", block("1E", "*Model_Space", "1D", "1F") +
                                                     block("1C", "*Paper_Space", "1A", "1B") +
                                                     block("31", "B1", "32", "30"));
    const std::string insert =
        head("INSERT", "81", "1F") + dxf({{100, "AcDbBlockReference"}, {66, "1"}, {2, "B1"}, {10, "0"}, {20, "0"},
                                          {30, "0"}}) +
        head("ATTRIB", "80", "81") +
        dxf({{100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "value"}, {100, "AcDbAttribute"},
             {2, "TAG"}, {70, "0"}}) +
        data_of("attrib", "80") + head("SEQEND", "83", "81") + data_of("insert end", "83");
    const std::string entities = section(
        "ENTITIES",
        line("80", "1F") + data_of("line") + insert +
            polyline("84", "AcDb2dPolyline", "0",
                     vertex("80", "84", "AcDb2dVertex", "0", "0", data_of("2d", "80")) +
                         vertex("86", "84", "AcDb2dVertex", "1", "0"),
                     "87", {}, data_of("2d end", "87")) +
            polyline("88", "AcDb3dPolyline", "8",
                     vertex("80", "88", "AcDb3dPolylineVertex", "0", "32", data_of("3d", "80")) +
                         vertex("89", "88", "AcDb3dPolylineVertex", "1", "32"),
                     "8A", {}, data_of("3d end", "8A")) +
            polyline("8B", "AcDbPolygonMesh", "16",
                     vertex("80", "8B", "AcDbPolygonMeshVertex", "0", "64", data_of("mesh", "80")) +
                         vertex("8D", "8B", "AcDbPolygonMeshVertex", "1", "64"),
                     "8E", dxf({{71, "2"}, {72, "1"}}), data_of("mesh end", "8E")) +
            polyline("8F", "AcDbPolyFaceMesh", "64",
                     vertex("80", "8F", "AcDbPolyFaceMeshVertex", "0", "192", data_of("face vertex", "80")) +
                         vertex("91", "8F", "AcDbPolyFaceMeshVertex", "1", "192") +
                         vertex("92", "8F", "AcDbPolyFaceMeshVertex", "2", "192") +
                         face("93", "8F", data_of("face", "93")),
                     "94", dxf({{71, "3"}, {72, "1"}}), data_of("face end", "94")));
    const std::string objects = section(
        "OBJECTS",
        dxf({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {281, "1"}, {3, "X"}, {350, "50"},
             {0, "XRECORD"}, {5, "50"}, {330, "C"}, {100, "AcDbXrecord"}, {280, "1"}, {1, "note"}, {0, "DICTIONARY"},
             {5, "1A1"}, {330, "1F"}, {100, "AcDbDictionary"}, {280, "1"}, {281, "1"}, {3, "ACAD_SORTENTS"},
             {360, "1A0"}, {0, "SORTENTSTABLE"}, {5, "1A0"}, {102, "{ACAD_REACTORS"}, {330, "1A1"}, {102, "}"},
             {330, "1A1"}, {100, "AcDbSortentsTable"}, {330, "1F"}, {331, "84"}, {5, "A0"}, {331, "80"}, {5, "A1"}}) +
            data_of("sort", "1A0"));
    return tables + blocks + entities + objects;
}

// What one record's "ACAD" data holds: its text, the handle it names, and
// the handle it names of its own (none when it names none).
struct Tag {
    std::string text;
    std::optional<Handle> named, own;
    friend bool operator==(const Tag&, const Tag&) = default;
    friend void PrintTo(const Tag& t, std::ostream* os) {
        *os << '"' << t.text << "\" " << (t.named ? fmt::format("{:X}", t.named->value) : "none") << ' '
            << (t.own ? fmt::format("{:X}", t.own->value) : "none");
    }
};
std::optional<Tag> tag_of(const ExtendedData& data) {
    const ExtendedDataRecord* acad = data.get_record("ACAD");
    if (!acad || acad->values.size() < 2) return std::nullopt;
    Tag t{std::string(acad->values[0].as_text().value_or("")), acad->values[1].as_handle(), std::nullopt};
    if (acad->values.size() > 2) t.own = acad->values[2].as_handle();
    return t;
}

// Every record's data, found by what the record is; and the handles it
// should name: the xrecord (which moved off the layer's handle), and each
// record's own. The notes of the moves as the read gives them.
std::vector<std::string> check(const CadDocument& d, std::string_view road) {
    SCOPED_TRACE(road);
    std::vector<std::string> said;
    const ObjectType* root = d.objects.find(d.header.named_objects_dictionary);
    const Dictionary* dict = root ? root->get_if<Dictionary>() : nullptr;
    if (!dict) {
        ADD_FAILURE() << "no root dictionary";
        return said;
    }
    const Handle xrecord = dict->get("X").value_or(Handle{});
    EXPECT_TRUE(names_an_object(d, xrecord, "XRECORD"));
    said.push_back(handle_in_use_note("Object", Handle(0x50), xrecord));
    // A record at the line's handle that moved.
    const auto moved = [&](const EntityType& owner, Handle now) {
        EXPECT_NE(now, Handle(0x80));
        said.push_back(sub_record_in_use_note(owner, Handle(0x80), now));
    };
    const auto named = [&](std::string_view text, std::optional<Handle> own = std::nullopt) {
        return std::optional<Tag>(Tag{std::string(text), xrecord, own});
    };
    // A polyline or mesh of two vertices: the first's data moved off the
    // line's handle, the second has none, and the end names its own.
    const auto two_vertices = [&](const EntityType& owner, const auto& p, std::string_view what, std::string_view tag,
                                  std::string_view end_what) {
        if (p.vertices.size() != 2) {
            ADD_FAILURE() << what << " vertices: " << p.vertices.size();
            return;
        }
        moved(owner, p.vertices[0].record.handle);
        EXPECT_EQ(tag_of(p.vertices[0].record.xdata.get()), named(tag, p.vertices[0].record.handle))
            << "the " << what << " vertex";
        EXPECT_TRUE(p.vertices[1].record.xdata.get().empty());
        EXPECT_EQ(tag_of(p.seqend.xdata.get()), named(fmt::format("{} end", tag), p.seqend.handle)) << end_what;
    };
    std::vector<std::string_view> kinds;  // of the records checked
    for (const SharedEntity& e : d.entities) {
        if (!is_block_marker(*e)) kinds.push_back(e->entity_type());
        if (const Line* l = e->get_if<Line>()) {
            EXPECT_EQ(tag_of(l->common.extended_data()), named("line")) << "the line";
        } else if (const Insert* i = e->get_if<Insert>()) {
            if (i->attributes.size() != 1) {
                ADD_FAILURE() << "attributes: " << i->attributes.size();
                continue;
            }
            const AttributeEntity& a = i->attributes[0];
            moved(*e, a.common.handle);
            EXPECT_EQ(tag_of(a.common.extended_data()), named("attrib", a.common.handle)) << "the attribute";
            EXPECT_EQ(tag_of(i->seqend.xdata.get()), named("insert end", i->seqend.handle)) << "the insert's end";
        } else if (const Polyline2D* p = e->get_if<Polyline2D>()) {
            two_vertices(*e, *p, "2D", "2d", "the 2D polyline's end");
        } else if (const Polyline3D* p = e->get_if<Polyline3D>()) {
            two_vertices(*e, *p, "3D", "3d", "the 3D polyline's end");
        } else if (const PolygonMesh* m = e->get_if<PolygonMesh>()) {
            two_vertices(*e, *m, "mesh", "mesh", "the mesh's end");
        } else if (const PolyfaceMesh* m = e->get_if<PolyfaceMesh>()) {
            if (m->vertices.size() != 3 || m->faces.size() != 1) {
                ADD_FAILURE() << "polyface: " << m->vertices.size() << " vertices, " << m->faces.size() << " faces";
                continue;
            }
            const EntityCommon& v = m->vertices[0].common;
            moved(*e, v.handle);
            EXPECT_EQ(tag_of(v.extended_data()), named("face vertex", v.handle)) << "the polyface vertex";
            EXPECT_TRUE(m->vertices[1].common.extended_data().empty());
            const EntityCommon& f = m->faces[0].common;
            EXPECT_EQ(tag_of(f.extended_data()), named("face", f.handle)) << "the face";
            EXPECT_EQ(tag_of(m->seqend.xdata.get()), named("face end", m->seqend.handle)) << "the polyface's end";
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string_view>{"LINE", "INSERT", "POLYLINE", "POLYLINE", "POLYLINE", "POLYLINE"}));
    const std::vector<const SortEntitiesTable*> sorts = [&] {
        std::vector<const SortEntitiesTable*> out;
        for (const auto& [key, o] : d.objects)
            if (const SortEntitiesTable* t = o.get_if<SortEntitiesTable>()) out.push_back(t);
        return out;
    }();
    if (sorts.size() != 1) {
        ADD_FAILURE() << "sort tables: " << sorts.size();
        return said;
    }
    auto filed = d.object_xdata.find(sorts[0]->handle);
    EXPECT_TRUE(filed != d.object_xdata.end() &&
                tag_of(filed->second) == named("sort", sorts[0]->handle)) << "the sort table";
    return said;
}

CadDocument read_bytes(const std::vector<std::uint8_t>& bytes) {
    return testing::read_dxf_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
CadDocument via_binary_dxf(const CadDocument& doc) {
    auto bytes = dxf::writer::DxfWriter{doc, dxf::writer::DxfWriter::kDrawingVersion, true}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return bytes ? read_bytes(*bytes) : CadDocument{};
}

// Read, then on every road: each record keeps its data and the handles in
// it name what they named; only the read says the moves.
TEST(RecordExtendedData, EveryRecordKeepsItsOwnOnEveryRoad) {
    for (const std::string_view version : {"AC1015", "AC1032"}) {
        SCOPED_TRACE(version);
        const CadDocument read = testing::read_dxf_text(file(drawing(), version));
        EXPECT_EQ(new_handle_notes(read), check(read, "DXF"));
        EXPECT_EQ(notes(read, NoteSubject::mended), std::vector<std::string>{});
        const CadDocument dwg = testing::via_dwg(read);
        check(dwg, "DXF -> DWG");
        check(testing::via_dxf(dwg), "DXF -> DWG -> DXF");
        const CadDocument binary = via_binary_dxf(read);
        check(binary, "DXF -> binary DXF");
        check(testing::via_dxf(testing::via_dwg(binary)), "binary DXF -> DWG -> DXF");
        for (const CadDocument* d : {&dwg, &binary}) EXPECT_EQ(new_handle_notes(*d), std::vector<std::string>{});
    }
}

// A polyline that a light-weight record would hold but for a vertex's own
// data is written with its VERTEX records.
TEST(RecordExtendedData, AVertexWithDataKeepsItsPolylineHeavy) {
    const CadDocument read = testing::read_dxf_text(file(drawing(), "AC1032"));
    const auto text = dxf::writer::DxfWriter{read}.write_to_vec();
    ASSERT_TRUE(text);
    const std::string out(reinterpret_cast<const char*>(text->data()), text->size());
    EXPECT_EQ(out.find("LWPOLYLINE"), std::string::npos);
    EXPECT_NE(out.find("AcDb2dVertex"), std::string::npos);
}

}  // namespace
}  // namespace plotwerk::io::dwg
