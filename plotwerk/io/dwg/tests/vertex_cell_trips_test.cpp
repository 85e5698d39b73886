// What vertices and table cells keep through DXF -> DWG -> DXF and
// DWG -> DXF -> DWG: the layers of 3D-polyline and polygon-mesh vertices (and
// the layers a DXF read makes for them), the colours and layers of polyface
// faces, block cells with their scale, block and numbered attributes, the
// older per-cell overrides (of cells without contents too), merged cells, the
// older layout's border colours; from one DWG to another, the merged cells
// and overrides across the two table layouts and a table's break options and
// head words. Also the binary DXF sentinel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"

namespace plotwerk::io::dwg {
namespace {

using object_links::trips;

// The index is the number of conversions already made: with `dxf_first`, 0 is the first DXF and 2
// is "DXF-DWG-DXF". Both arrays hold four names and `i` is not checked, so a longer list from
// trips() needs more names here.
std::string trip_name(bool dxf_first, std::size_t i) {
    static constexpr const char* kDxfFirst[] = {"DXF", "DXF-DWG", "DXF-DWG-DXF", "DXF-DWG-DXF-DWG"};
    static constexpr const char* kDwgFirst[] = {"DWG", "DWG-DXF", "DWG-DXF-DWG", "DWG-DXF-DWG-DXF"};
    return (dxf_first ? kDxfFirst : kDwgFirst)[i];
}

// Gives the layer a handle before it goes into the table. Entities in memory name their layer by
// text, but a DWG record refers to it by handle.
void add_layer(CadDocument& doc, std::string_view name) {
    Layer l = Layer::make(std::string(name));
    l.handle = doc.allocate_handle().value();
    doc.layers.add(std::move(l)).value();
}

// Holds no state; the parameter is the version each test gives its drawing. Tests that choose
// their own versions or read a fixed file use plain TEST instead.
class VertexCellTrips : public ::testing::TestWithParam<DxfVersion> {};

// ---- vertices ----

struct VertexLayers {
    // Each list starts with the layer of the entity itself, followed by those of its vertices, and
    // for a polyface mesh those of its faces. An empty list means that no entity of that kind was
    // found.
    std::vector<std::string> polyline, mesh, polyface;
    friend bool operator==(const VertexLayers&, const VertexLayers&) = default;
};

// The layers of the first entity of each kind, its own first.
VertexLayers vertex_layers(const CadDocument& doc) {
    // The entity's own layer is pushed before the vertices, which also makes the list non-empty.
    // The empty() tests below therefore skip any later entity of the same kind, even if the first
    // one has no vertices.
    VertexLayers out;
    for (const SharedEntity& e : doc.entities) {
        if (const Polyline3D* p = e->get_if<Polyline3D>(); p && out.polyline.empty()) {
            out.polyline.emplace_back(p->common.layer.str());
            // vertex_layer() is given the entity's common data beside the vertex record, while
            // polyface vertices and faces below carry a common part of their own that is read
            // directly.
            for (const Vertex3DPolyline& v : p->vertices)
                out.polyline.emplace_back(vertex_layer(v.record, p->common));
        } else if (const PolygonMesh* m = e->get_if<PolygonMesh>(); m && out.mesh.empty()) {
            out.mesh.emplace_back(m->common.layer.str());
            for (const PolygonMeshVertex& v : m->vertices) out.mesh.emplace_back(vertex_layer(v.record, m->common));
        } else if (const PolyfaceMesh* f = e->get_if<PolyfaceMesh>(); f && out.polyface.empty()) {
            out.polyface.emplace_back(f->common.layer.str());
            for (const PolyfaceVertex& v : f->vertices) out.polyface.emplace_back(v.common.layer.str());
            for (const PolyfaceFace& face : f->faces) out.polyface.emplace_back(face.common.layer.str());
        }
    }
    return out;
}

TEST_P(VertexCellTrips, VerticesKeepTheirOwnLayers) {
    CadDocument doc;
    doc.version = GetParam();
    for (std::string_view name : {"PIPES", "RUN-A", "RUN-B", "TERRAIN", "GRID"}) add_layer(doc, name);
    Polyline3D p = Polyline3D::make();
    p.common.layer = InternedName("PIPES");
    // Two vertices on layers of their own and one on "0", which also differs from the polyline's
    // "PIPES". A trip that gave vertices their parent's layer would fail on all three.
    p.vertices = {{{0, 0, 0}, 32, {{}, "RUN-A"}}, {{1, 0, 0}, 32, {{}, "RUN-B"}}, {{1, 1, 1}, 32, {{}, "0"}}};
    doc.add_entity(std::move(p)).value();
    PolygonMesh m = PolygonMesh::make();
    m.common.layer = InternedName("TERRAIN");
    // The counts have to match the list: 2 × 2 makes the four vertices below. One of those stands
    // on the mesh's own layer, one on "0" and two on "GRID".
    m.m_vertex_count = m.n_vertex_count = 2;
    m.vertices = {{{0, 0, 0}, 64, {{}, "GRID"}},
                  {{1, 0, 0}, 64, {{}, "TERRAIN"}},
                  {{0, 1, 0}, 64, {{}, "0"}},
                  {{1, 1, 1}, 64, {{}, "GRID"}}};
    doc.add_entity(std::move(m)).value();

    // The third list is empty because this drawing has no polyface mesh.
    const VertexLayers want{{"PIPES", "RUN-A", "RUN-B", "0"}, {"TERRAIN", "GRID", "TERRAIN", "0", "GRID"}, {}};
    for (bool dxf_first : {true, false}) {
        const std::vector<CadDocument> docs = trips(doc, dxf_first);
        for (std::size_t i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE(trip_name(dxf_first, i));
            EXPECT_EQ(vertex_layers(docs[i]), want);
        }
    }
}

// DXF text from (code, value) pairs.
std::string dxf(std::initializer_list<std::pair<int, std::string_view>> pairs) {
    // Each pair becomes two lines, so {8, "0"} gives "8\n0\n". Values are taken as they are, and
    // results can be joined with + because each ends in a newline.
    std::string out;
    for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + std::string(value) + "\n";
    return out;
}

// The record is left open: groups appended to the result still belong to this vertex until the
// next code 0. The polyface faces use this to add their vertex numbers and colours.
std::string vertex(std::string_view layer, std::string_view x, std::string_view flags) {
    return dxf({{0, "VERTEX"}, {8, layer}, {10, x}, {20, "0"}, {30, "0"}, {70, flags}});
}

// A POLYLINE on "0" of those flags and counts, its vertices and its SEQEND.
std::string polyline(std::string_view flags, std::string_view m, std::string_view n, const std::string& vertices) {
    // What `m` and `n` count depends on the flags: "16" with 2 and 2 is a mesh of 2 × 2 vertices,
    // "64" with 3 and 1 a polyface of three vertices and one face. `vertices` must hold whole
    // VERTEX records, as SEQEND follows directly.
    return dxf({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, flags}, {71, m},
                {72, n}}) +
           vertices + dxf({{0, "SEQEND"}, {8, "0"}});
}

TEST_P(VertexCellTrips, LayersOnlyVerticesStandOnAreMade) {
    // No LAYER table: the polylines stand on "0", their vertices and the
    // face on layers of their own.
    const std::string text =
        dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, dxf_version_name(GetParam())}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "ENTITIES"}}) +
        polyline("8", "0", "0", vertex("RUN-A", "0", "32") + vertex("RUN-A", "1", "32")) +
        polyline("16", "2", "2",
                 vertex("GRID", "0", "64") + vertex("GRID", "1", "64") + vertex("0", "2", "64") +
                     vertex("GRID", "3", "64")) +
        polyline("64", "3", "1",
                 vertex("NODES", "0", "192") + vertex("NODES", "1", "192") + vertex("NODES", "2", "192") +
                     vertex("FACES", "0", "128") + dxf({{71, "1"}, {72, "2"}, {73, "3"}})) +
        dxf({{0, "ENDSEC"}, {0, "EOF"}});
    const CadDocument read = testing::read_dxf_text(text);
    std::vector<std::string> names;
    for (const Layer& l : read.layers) {
        names.push_back(l.name);
        // A layer the reader made needs a handle as much as a declared one, since the DWG written
        // below refers to it by that.
        EXPECT_FALSE(l.handle.is_null()) << l.name;
    }
    // The order is that of first use, after "0". "GRID" is used by three vertices and still
    // appears once.
    EXPECT_EQ(names, (std::vector<std::string>{"0", "RUN-A", "GRID", "NODES", "FACES"}));

    const VertexLayers want{
        {"0", "RUN-A", "RUN-A"}, {"0", "GRID", "GRID", "0", "GRID"}, {"0", "NODES", "NODES", "NODES", "FACES"}};
    EXPECT_EQ(vertex_layers(read), want);
    // One chain is enough here: the layers made by the first read have to survive the DWG, and
    // then the DXF written from that DWG.
    const CadDocument dwg = testing::via_dwg(read);
    EXPECT_EQ(vertex_layers(dwg), want);
    EXPECT_EQ(vertex_layers(testing::via_dxf(dwg)), want);
}

// The colour and layer of each face of the first polyface mesh.
std::vector<std::pair<Color, std::string>> face_looks(const CadDocument& doc) {
    // Only the first polyface mesh is looked at; the result is empty if there is none, which then
    // differs from the expected list.
    std::vector<std::pair<Color, std::string>> out;
    for (const SharedEntity& e : doc.entities)
        if (const PolyfaceMesh* m = e->get_if<PolyfaceMesh>()) {
            for (const PolyfaceFace& f : m->faces) out.emplace_back(f.common.color, f.common.layer.str());
            break;
        }
    return out;
}

TEST_P(VertexCellTrips, PolyfaceFacesKeepTheirColours) {
    // Puts the colour groups between the vertex and its three vertex numbers. An empty `colour`
    // writes no colour group at all, which is the by-layer case.
    auto face = [](std::string_view layer, std::initializer_list<std::pair<int, std::string_view>> colour) {
        return vertex(layer, "0", "128") + dxf(colour) + dxf({{71, "1"}, {72, "2"}, {73, "3"}});
    };
    // The counts 3 and 5 in the polyline call stand for the three vertices and the five faces that
    // follow.
    const std::string text =
        dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, dxf_version_name(GetParam())}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "ENTITIES"}}) +
        polyline("64", "3", "5",
                 vertex("0", "0", "192") + vertex("0", "1", "192") + vertex("0", "2", "192") +
                     face("RED", {{62, "1"}}) + face("GREEN", {{62, "3"}}) + face("0", {{62, "0"}}) +
                     face("RED", {{62, "5"}, {420, "660510"}}) + face("GREEN", {})) +
        dxf({{0, "ENDSEC"}, {0, "EOF"}});
    const CadDocument read = testing::read_dxf_text(text);
    // Group 62 with 0 reads as by block, and no group as by layer. The fourth face has both 62 and
    // 420, and the true colour wins: 660510 is 10 × 65536 + 20 × 256 + 30, so RGB 10, 20, 30.
    const std::vector<std::pair<Color, std::string>> want{{Color::index(1), "RED"},
                                                          {Color::index(3), "GREEN"},
                                                          {Color::by_block(), "0"},
                                                          {Color::rgb(10, 20, 30), "RED"},
                                                          {Color::by_layer(), "GREEN"}};
    EXPECT_EQ(face_looks(read), want);
    for (bool dxf_first : {true, false}) {
        const std::vector<CadDocument> docs = trips(read, dxf_first);
        for (std::size_t i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE(trip_name(dxf_first, i));
            EXPECT_EQ(face_looks(docs[i]), want);
        }
    }
}

TEST(VertexCorpus, FoundationPlanPolylineVerticesStandOnItsLayer) {
    auto file = corpus_test::corpus_file("foundation-plan-ac1018.dwg");
    // Without the corpus the test is skipped, not failed, so a run that passes does not by itself
    // show that this drawing was read.
    if (!file) GTEST_SKIP() << "corpus not present";
    auto read = dwg_reader::DwgReader::from_bytes(std::vector<std::byte>(*file), {}).read();
    ASSERT_TRUE(read) << read.error().to_string();
    const Polyline3D* found = nullptr;
    for (const SharedEntity& e : read->entities)
        if (const Polyline3D* p = e->get_if<Polyline3D>(); p && p->common.handle == Handle(0x1217)) found = p;
    // `found` points into the entities of `read`, which therefore has to stay alive for the rest
    // of the test.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->common.layer, "G-ANNO-DIMS");
    std::vector<std::uint64_t> handles;
    for (const Vertex3DPolyline& v : found->vertices) {
        handles.push_back(v.record.handle.value);
        EXPECT_EQ(vertex_layer(v.record, found->common), "G-ANNO-DIMS") << v.record.handle.value;
    }
    // Fixes the number and order of the vertices as well. With an empty vertex list the layer
    // checks in the loop above would never run, and only this comparison would notice.
    EXPECT_EQ(handles, (std::vector<std::uint64_t>{0x1218, 0x1219, 0x121A, 0x121B, 0x121C, 0x121D, 0x121E}));
}

// ---- table cells ----

CellContent text_content(std::string text) {
    // The type is recorded in several places that must agree: `content_type` 1 for a text, and the
    // value type String with 4 in both `raw_data_type` and `value_type`.
    CellContent c;
    c.content_type = 1;
    c.value.text = std::move(text);
    c.value.value_type = CellValueType::String;
    c.value.raw_data_type = 4;
    c.value_type = 4;
    return c;
}

TableCell text_cell(std::string text) {
    TableCell c;
    c.contents = {text_content(std::move(text))};
    return c;
}

// A style of the older per-cell form overriding one property, as a DXF read
// makes it.
CellStyle legacy_override(std::uint32_t bit) {
    CellStyle s;
    s.legacy = true;
    // Set whatever `bit` says. A style without 0x20 thus carries a height that is not flagged as
    // an override: the "red" cell has 0.18, yet expect_overrides() accepts only its colour group.
    s.text_height = 0.18;
    s.legacy_override_flags = bit;
    // Derived from the same bits, so that the older flags and the property flags describe the same
    // overrides. `bit` may combine several, such as 0x8 | 0x10 | 0x20.
    s.property_override_flags = legacy_override_properties(bit);
    return s;
}

// The handles are those given out while building the drawing. expect_block_cell() looks for the
// same ones after the trips, so it also checks that handles are kept.
struct TableDrawing {
    CadDocument doc;
    Handle block, tag_a, tag_b;
};

// A 3 × 3 table: row 0 a cell overriding its text height, one overriding
// its text colour and a block cell; rows 1 and 2 the merged cells
// (1, 0)-(1, 1) and (1, 2)-(2, 2).
TableDrawing table_drawing(DxfVersion version) {
    TableDrawing d;
    CadDocument& doc = d.doc;
    doc.version = version;
    BlockRecord part = BlockRecord::make("PART");
    // The handle is stored in `d.block` as well, because the attribute definitions and the block
    // cell below refer to the block by it.
    part.handle = d.block = doc.allocate_handle().value();
    part.block_entity_handle = doc.allocate_handle().value();
    part.block_end_handle = doc.allocate_handle().value();
    doc.block_records.add(part).value();
    // Each tag is paired with the address of the member that receives its handle. The owner is set
    // before the definition is added, so that it belongs to the block.
    for (auto [tag, handle] : {std::pair{"SIZE", &d.tag_a}, std::pair{"BOLT", &d.tag_b}}) {
        AttributeDefinition a = AttributeDefinition::make(tag, tag, "");
        a.common.owner_handle = d.block;
        *handle = doc.add_entity(std::move(a)).value();
    }

    TableEntity t = TableEntity::make({0, 0, 0}, 3, 3);
    TableCell& tall = t.rows[0].cells[0] = text_cell("tall");
    tall.style = legacy_override(0x20);
    // Replaces the 0.18 from legacy_override(), so the expected 0.3 cannot come from the value
    // that every such style starts with.
    tall.style->text_height = 0.3;
    TableCell& red = t.rows[0].cells[1] = text_cell("red");
    red.style = legacy_override(0x8);
    red.style->content_color = Color::index(1);
    TableCell& block = t.rows[0].cells[2];
    // A block cell is marked twice: `cell_type` 2 on the cell and `content_type` 4 on its content,
    // which names the block and its attributes.
    block.cell_type = 2;
    block.block_scale = 0.5;
    CellContent b;
    b.content_type = 4;
    b.block_handle = d.block;
    // The last number of each attribute is its position, 0 and 1, and it is compared after the
    // trips along with handle and text.
    b.attributes = {{d.tag_a, "M8", 0}, {d.tag_b, "40", 1}};
    block.contents = {b};
    for (std::size_t row = 1; row < 3; ++row)
        for (TableCell& c : t.rows[row].cells) c = text_cell("x");
    // Has to come after the cells are filled. The merge flag and the spans are members of
    // TableCell, so assigning text_cell("x") to a cell afterwards would reset them.
    t.set_merged_ranges({{1, 0, 1, 1}, {1, 2, 2, 2}});
    doc.add_entity(std::move(t)).value();
    return d;
}

// Returns a pointer into `doc`, valid as long as the document is, or null without a table; callers
// check for null before using it.
const TableEntity* table_of(const CadDocument& doc) {
    for (const SharedEntity& e : doc.entities)
        if (const TableEntity* t = e->get_if<TableEntity>()) return t;
    return nullptr;
}

// The override groups of each cell as the DXF writer writes them, row by
// row: the groups after a cell's 145, leaving out its value block.
std::vector<std::vector<std::pair<int, std::string>>> cell_overrides(const CadDocument& doc) {
    // The groups that count as overrides. Others found after a cell's 145 are passed over.
    static constexpr int kOverrideCodes[] = {7,   140, 170, 64,  63,  283, 69,  65,  66,
                                             68,  279, 275, 276, 278, 289, 285, 286, 288};
    const std::string text = object_links::dxf_text(doc);
    std::vector<std::vector<std::pair<int, std::string>>> out;
    const auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    };
    // Three flags track the position: code 171 starts a cell, 145 opens its override groups, and
    // 301 to 304 bracket its value block. For 171, 145, 140, 301, 140, 304 only the first 140 is
    // collected, since the second belongs to the value.
    bool in_table = false, after_rotation = false, in_value = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t code_end = text.find('\n', at);
        if (code_end == std::string::npos) break;
        const std::size_t value_end = text.find('\n', code_end + 1);
        // Reading goes strictly by pairs of lines, and std::stoi throws on a line without a
        // number. Any step that consumed a single line would turn values into codes from there on.
        const int code = std::stoi(std::string(trim(std::string_view(text).substr(at, code_end - at))));
        const std::string value(trim(std::string_view(text).substr(code_end + 1, value_end - code_end - 1)));
        // The last value may end without a newline; then `at` moves to the end of the text and the
        // loop stops.
        at = value_end == std::string::npos ? text.size() : value_end + 1;
        if (code == 0) {
            // The next code 0 ends the table's groups, so only the first table of the drawing is
            // read.
            if (in_table) break;
            in_table = value == "ACAD_TABLE";
        } else if (!in_table) {
        } else if (code == 171) {
            out.emplace_back();
            after_rotation = in_value = false;
        } else if (code == 145) {
            after_rotation = true;
        } else if (code == 301) {
            in_value = true;
        } else if (code == 304) {
            in_value = false;
        } else if (after_rotation && !in_value &&
                   std::find(std::begin(kOverrideCodes), std::end(kOverrideCodes), code) != std::end(kOverrideCodes)) {
            // Uses out.back(), which relies on a 171 having opened a cell before the 145 that set
            // `after_rotation`.
            out.back().emplace_back(code, value);
        }
    }
    return out;
}

void expect_overrides(const CadDocument& doc) {
    const auto cells = cell_overrides(doc);
    // All nine cells of the 3 × 3 table are expected, so cells covered by a merge are counted too.
    ASSERT_EQ(cells.size(), 9u);
    ASSERT_EQ(cells[0].size(), 1u);
    EXPECT_EQ(cells[0][0].first, 140);
    // Compared as a number, because the text form of 0.3 may differ, while the colour number below
    // is compared as text.
    EXPECT_DOUBLE_EQ(std::stod(cells[0][0].second), 0.3);
    EXPECT_EQ(cells[1], (std::vector<std::pair<int, std::string>>{{64, "1"}}));
    // Starts at 2, the block cell. Neither that nor the plain "x" cells may gain an override on
    // the way.
    for (std::size_t i = 2; i < cells.size(); ++i) EXPECT_TRUE(cells[i].empty()) << "cell " << i;
}

void expect_block_cell(const CadDocument& doc, const TableDrawing& d) {
    const TableEntity* t = table_of(doc);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rows.size(), 3u);
    ASSERT_EQ(t->rows[0].cells.size(), 3u);
    const TableCell& c = t->rows[0].cells[2];
    EXPECT_EQ(c.cell_type, 2);
    // Goes through shown_block_scale() instead of the `block_scale` member that the builder set,
    // so the check is on the scale the cell shows.
    EXPECT_EQ(c.shown_block_scale(), 0.5);
    ASSERT_FALSE(c.contents.empty());
    const CellContent& b = c.contents.front();
    EXPECT_EQ(b.content_type, 4);
    EXPECT_EQ(b.block_handle, d.block);
    EXPECT_EQ(b.attributes, (std::vector<TableAttribute>{{d.tag_a, "M8", 0}, {d.tag_b, "40", 1}}));
}

void expect_merged(const CadDocument& doc) {
    const TableEntity* t = table_of(doc);
    ASSERT_NE(t, nullptr);
    // A range is first row, first column, last row, last column: {1, 2, 2, 2} is column 2 over
    // rows 1 and 2.
    EXPECT_EQ(t->canonical_merged_ranges(), (std::vector<CellRange>{{1, 0, 1, 1}, {1, 2, 2, 2}}));
    ASSERT_EQ(t->rows.size(), 3u);
    // (row, column, merged, column span, row span)
    struct Want {
        std::size_t row, column;
        std::int32_t merged, columns, rows;
    };
    // The first cell of a merge has the spans and `merged` 0; a covered cell has `merged` 1 and
    // spans of 1. So (1, 0) spans two columns and covers (1, 1), (1, 2) spans two rows and covers
    // (2, 2), and (2, 0) lies in no merge.
    for (const Want& w : {Want{1, 0, 0, 2, 1}, Want{1, 1, 1, 1, 1}, Want{1, 2, 0, 1, 2}, Want{2, 2, 1, 1, 1},
                          Want{2, 0, 0, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << "cell " << w.row << ", " << w.column);
        ASSERT_EQ(t->rows[w.row].cells.size(), 3u);
        const TableCell& c = t->rows[w.row].cells[w.column];
        EXPECT_EQ(c.merged, w.merged);
        EXPECT_EQ(c.column_span, w.columns);
        EXPECT_EQ(c.row_span, w.rows);
    }
}

TEST_P(VertexCellTrips, TableCellsKeepKindsOverridesAndMerges) {
    const TableDrawing d = table_drawing(GetParam());
    for (bool dxf_first : {true, false}) {
        // The same drawing is sent round in both orders, and each stage is checked, not just the
        // last, so the trace names the first conversion that loses something.
        const std::vector<CadDocument> docs = trips(d.doc, dxf_first);
        for (std::size_t i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE(trip_name(dxf_first, i));
            expect_block_cell(docs[i], d);
            expect_overrides(docs[i]);
            expect_merged(docs[i]);
        }
    }
}

// Cells without contents keep what they hold: one its text colour, style
// and height overrides, one its rotation, a block cell its block scale.
TEST_P(VertexCellTrips, EmptyCellsKeepOverridesRotationAndBlockScale) {
    CadDocument doc;
    doc.version = GetParam();
    TableEntity t = TableEntity::make({0, 0, 0}, 1, 3);
    std::vector<TableCell>& cells = t.rows[0].cells;
    // emplace() returns the new style, whose three bits each belong to one value below: 0x8 the
    // colour, 0x10 the text style, 0x20 the height.
    CellStyle& text = cells[0].style.emplace(legacy_override(0x8 | 0x10 | 0x20));
    text.content_color = Color::index(5);
    text.text_style_name = "Standard";
    text.text_height = 0.4;
    cells[1].rotation = 0.7;
    cells[2].cell_type = 2;
    cells[2].block_scale = 0.5;
    doc.add_entity(std::move(t)).value();
    for (bool dxf_first : {true, false}) {
        const std::vector<CadDocument> docs = trips(doc, dxf_first);
        for (std::size_t i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE(trip_name(dxf_first, i));
            const auto overrides = cell_overrides(docs[i]);
            ASSERT_EQ(overrides.size(), 3u);
            ASSERT_EQ(overrides[0].size(), 3u);
            // The groups are expected in the order in which the writer puts them out: colour 64,
            // text style 7, height 140.
            EXPECT_EQ(overrides[0][0], (std::pair<int, std::string>{64, "5"}));
            EXPECT_EQ(overrides[0][1], (std::pair<int, std::string>{7, "Standard"}));
            EXPECT_EQ(overrides[0][2].first, 140);
            EXPECT_DOUBLE_EQ(std::stod(overrides[0][2].second), 0.4);
            // Rotation and block scale are no override groups, so these two cells have empty lists
            // here and are checked on the table itself.
            EXPECT_TRUE(overrides[1].empty());
            EXPECT_TRUE(overrides[2].empty());
            const TableEntity* back = table_of(docs[i]);
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->rows.size(), 1u);
            ASSERT_EQ(back->rows[0].cells.size(), 3u);
            EXPECT_EQ(back->rows[0].cells[1].shown_rotation(), 0.7);
            EXPECT_EQ(back->rows[0].cells[2].cell_type, 2);
            EXPECT_EQ(back->rows[0].cells[2].shown_block_scale(), 0.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, VertexCellTrips, ::testing::Values(DxfVersion::AC1018, DxfVersion::AC1032),
                         [](const ::testing::TestParamInfo<DxfVersion>& i) {
                             // The version name becomes part of the test name, which GoogleTest
                             // allows to hold only letters, digits and underscores.
                             return std::string(dxf_version_name(i.param));
                         });

TEST(TableCellTrips, FromOneDwgTableLayoutToTheOther) {
    // The older layout (one record per cell) and the table content of
    // AC1024 on, read from a DWG and written straight to the other.
    for (auto [from, to] : {std::pair{DxfVersion::AC1018, DxfVersion::AC1032},
                            std::pair{DxfVersion::AC1032, DxfVersion::AC1018}}) {
        SCOPED_TRACE(std::string(dxf_version_name(from)) + " to " + std::string(dxf_version_name(to)));
        const TableDrawing d = table_drawing(from);
        CadDocument read = object_links::via_dwg(d.doc);
        // The version on the document decides the layout of the next write. Changing it after the
        // first trip makes the second one store a table read from one layout in the other.
        read.version = to;
        const CadDocument back = object_links::via_dwg(read);
        // The cast gives both list elements one type: &read is a pointer to a non-const document
        // and &back to a const one, from which the loop could not deduce a type.
        for (const CadDocument* doc : {static_cast<const CadDocument*>(&read), &back}) {
            expect_block_cell(*doc, d);
            expect_overrides(*doc);
            expect_merged(*doc);
        }
    }
}

// The table-wide border colours of the older layout keep the colour
// numbers by layer (256) and by entity (257), as the DXF groups do.
TEST(TableCellTrips, LegacyBorderColoursKeepTheirSpecialNumbers) {
    CadDocument doc;
    doc.version = DxfVersion::AC1018;
    TableEntity t = TableEntity::make({0, 0, 0}, 2, 2);
    // One value for each set bit: 0b111 has three, so there are three values. The plain number 5
    // stands beside the two special ones.
    t.border_color_overrides = LegacyBorderOverrides{0b111, {256, 257, 5}};
    doc.add_entity(std::move(t)).value();
    for (bool dxf_first : {true, false}) {
        const std::vector<CadDocument> docs = trips(doc, dxf_first);
        for (std::size_t i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE(trip_name(dxf_first, i));
            const TableEntity* back = table_of(docs[i]);
            ASSERT_NE(back, nullptr);
            ASSERT_TRUE(back->border_color_overrides.has_value());
            EXPECT_EQ(back->border_color_overrides->values, (std::vector<std::int32_t>{256, 257, 5}));
        }
    }
}

// The break options and the words around the content come back as read,
// also from an AC1024 record to an AC1032 one and back.
TEST(TableCellTrips, BreakOptionsAndHeadValuesKeptFromDwgToDwg) {
    for (auto [from, to] : {std::pair{DxfVersion::AC1024, DxfVersion::AC1032},
                            std::pair{DxfVersion::AC1032, DxfVersion::AC1024}}) {
        SCOPED_TRACE(std::string(dxf_version_name(from)) + " to " + std::string(dxf_version_name(to)));
        CadDocument doc;
        doc.version = from;
        TableEntity t = TableEntity::make({0, 0, 0}, 2, 2);
        t.break_option_flags = 3;
        t.break_flow_direction = 4;
        t.break_spacing = 0.75;
        t.break_data = {{{0, -3, 0}, 2.5, 1}};
        t.words.break_values = {7, 8};
        t.words.head_byte = 5;
        t.words.head_word = 9;
        t.words.head_flag = 1;
        t.words.tail_short = 4;
        // Added as a copy, since `t` is still needed below to compare the break data and the
        // words.
        doc.add_entity(t).value();
        // Options alone, with no break heights, are break data too.
        TableEntity spaced = TableEntity::make({0, 9, 0}, 1, 1);
        spaced.break_spacing = 1.5;
        spaced.break_flow_direction = 2;
        doc.add_entity(spaced).value();
        // A word other than 1 holds no options, and stays.
        TableEntity other = TableEntity::make({0, 18, 0}, 1, 1);
        other.words.break_data_word = 2;
        doc.add_entity(other).value();

        const CadDocument once = object_links::via_dwg(doc);
        // Changes a copy, so that `once` keeps its version and can be checked next to the result
        // of the second trip.
        CadDocument later = once;
        later.version = to;
        const CadDocument twice = object_links::via_dwg(later);
        for (const CadDocument* back : {&once, &twice}) {
            std::vector<const TableEntity*> tables;
            for (const SharedEntity& e : back->entities)
                if (const TableEntity* got = e->get_if<TableEntity>()) tables.push_back(got);
            // The tables are then told apart by position, so this relies on the trips keeping the
            // order in which they were added.
            ASSERT_EQ(tables.size(), 3u);
            const TableEntity& a = *tables[0];
            // The builder never set this word on `t`. It comes back as 1 because the table has
            // break options, whereas the third table keeps the 2 it was given.
            EXPECT_EQ(a.words.break_data_word, std::optional<std::uint32_t>(1));
            EXPECT_EQ(a.break_option_flags, 3u);
            EXPECT_EQ(a.break_flow_direction, 4);
            EXPECT_EQ(a.break_spacing, 0.75);
            EXPECT_EQ(a.break_data, t.break_data);
            EXPECT_EQ(a.words.break_values, t.words.break_values);
            EXPECT_EQ(a.words.head_byte, 5);
            EXPECT_EQ(a.words.head_word, 9u);
            EXPECT_EQ(a.words.head_flag, 1u);
            EXPECT_EQ(a.words.tail_short, 4);
            EXPECT_EQ(tables[1]->break_spacing, 1.5);
            EXPECT_EQ(tables[1]->break_flow_direction, 2);
            EXPECT_EQ(tables[2]->words.break_data_word, std::optional<std::uint32_t>(2));
        }
    }
}

// ---- the binary DXF sentinel ----

TEST(BinaryDxfSentinel, TwentyTwoBytesAreComparedFirst) {
    // The length is given because the literal ends in a NUL that belongs to the sentinel: 18
    // characters, CR, LF, 0x1A and NUL make 22. Without it the string would stop at 21.
    const std::string sentinel("AutoCAD Binary DXF\r\n\x1A\0", 22);
    struct Case {
        std::string input;
        std::string error;
    };
    // Together the cases fix the order of the checks: 22 bytes with a wrong one among them are a
    // bad sentinel, even if nothing follows, while bytes that are right but too few are an
    // unexpected end.
    const Case cases[] = {
        // Wrong in its last bytes, and nothing or one byte after them.
        {std::string("AutoCAD Binary DXF\r\n\x1A\x01", 22), "Parse error: Invalid binary DXF sentinel"},
        {std::string("AutoCAD Binary DXF\r\nX\0\0", 23), "Parse error: Invalid binary DXF sentinel"},
        // Right but shorter than the sentinel, or without the first code.
        {sentinel.substr(0, 21), "IO error: unexpected end of file"},
        {sentinel + '\0', "IO error: unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.size());
        std::vector<std::byte> bytes(c.input.size());
        std::memcpy(bytes.data(), c.input.data(), c.input.size());
        auto reader = dxf::reader::DxfReader::from_bytes(bytes);
        ASSERT_FALSE(reader);
        EXPECT_EQ(reader.error().to_string(), c.error);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
