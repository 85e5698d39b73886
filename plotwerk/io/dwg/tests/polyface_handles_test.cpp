// A polyface mesh whose vertex, face and SEQEND records have handles and
// layers of their own keeps them, and its faces their colours, through DXF,
// DWG and AC1009 DWG files, and
// a handle that is already taken gets a new one when the drawing is loaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/io/dwg/r12_reader.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace dxf_testing = dxf::writer::testing;

// What the records of one mesh are written with.
struct MeshHandles {
    // Part of the comparison too: when two MeshHandles are compared as a whole, the mesh's own
    // handle has to match along with those of its records.
    Handle mesh;
    std::vector<Handle> records;  // vertices, then faces
    // One name per record in the same order as records, so layers[i] belongs to records[i]. The
    // colours below are kept for faces only and start at the first face.
    std::vector<std::string> layers;
    std::vector<Color> face_colours;
    std::optional<Handle> seqend;
    friend bool operator==(const MeshHandles&, const MeshHandles&) = default;
};

// Looks at the first polyface mesh of the drawing and ignores later ones. Without a mesh the
// result is empty, so callers assert on it before they use it.
std::optional<MeshHandles> mesh_handles(const CadDocument& doc) {
    for (const SharedEntity& e : doc.entities)
        if (const PolyfaceMesh* m = e->get_if<PolyfaceMesh>()) {
            MeshHandles out{m->common.handle, {}, {}, {}, m->seqend.handle};
            for (const PolyfaceVertex& v : m->vertices) {
                out.records.push_back(v.common.handle);
                out.layers.emplace_back(v.common.layer);
            }
            for (const PolyfaceFace& f : m->faces) {
                out.records.push_back(f.common.handle);
                out.layers.emplace_back(f.common.layer);
                out.face_colours.push_back(f.common.color);
            }
            return out;
        }
    return std::nullopt;
}

// Builds a mesh in which each vertex, face and SEQEND record has a handle of its own: 0x7A0 to
// 0x7A2 for the vertices, 0x7B0 and 0x7B1 for the faces, 0x7C0 for the SEQEND.
CadDocument mesh_drawing(DxfVersion version) {
    CadDocument doc;
    doc.version = version;
    for (const char* name : {"VERTICES", "FACES"}) EXPECT_TRUE(doc.layers.add(Layer::make(name)));
    PolyfaceMesh mesh = PolyfaceMesh::make();
    // The square in y keeps the points off one line: (0, 0, 1), (1, 1, 1) and (2, 4, 1) span a
    // real triangle.
    for (double x : {0.0, 1.0, 2.0}) mesh.add_vertex(PolyfaceVertex::make({x, x * x, 1}));
    // Face indices count from 1, so 3 is the last vertex. A negative index still names its vertex,
    // here 2, and marks the edge that starts there as invisible.
    mesh.add_face(PolyfaceFace::triangle(1, -2, 3));
    mesh.add_face(PolyfaceFace::triangle(3, 2, 1));
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        mesh.vertices[i].common.handle = Handle(0x7A0 + i);
        mesh.vertices[i].common.layer = InternedName("VERTICES");
    }
    mesh.faces[0].common.handle = Handle(0x7B0);
    mesh.faces[0].common.layer = InternedName("FACES");
    mesh.faces[0].common.color = Color::index(3);
    mesh.faces[1].common.handle = Handle(0x7B1);
    // The second face is given no layer, so it differs from the first in layer as well as in
    // colour, and a reader that gave all faces the same properties would be noticed.
    mesh.faces[1].common.color = Color::by_block();
    mesh.seqend.handle = Handle(0x7C0);
    dxf_testing::add(doc, mesh);
    return doc;
}

CadDocument through_dxf(const CadDocument& doc, DxfVersion v, bool binary) {
    return dxf_testing::read_file(dxf_testing::write_file(doc, v, binary));
}

// Takes the drawing by value because the version to write is set on the drawing itself; the
// caller's keeps its own version.
CadDocument through_dwg(CadDocument doc, DxfVersion v) {
    doc.version = v;
    auto bytes = dwg_writer::write_to_vec(doc);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().to_string());
    // A function that returns a value cannot use ASSERT_TRUE, so a failure is recorded above and
    // an empty drawing returned. It holds no mesh, which stops the calling test at its own
    // assertion.
    if (!bytes) return {};
    // AC1009 files go through a reader of their own; all other versions share the common one.
    if (v != DxfVersion::AC1009) return testing::read_drawing(*bytes);
    auto back = r12::read_document(*bytes);
    EXPECT_TRUE(back) << (back ? "" : back.error().to_string());
    return back ? std::move(*back) : CadDocument{};
}

TEST(PolyfaceHandles, RecordsKeepTheirHandlesLayersAndColoursThroughEveryFile) {
    struct Route {
        const char* name;
        DxfVersion start;
        std::function<CadDocument(const CadDocument&)> trip;
        bool same_text = true;  // an AC1009 read adds what a second read changes again
    };
    const Route routes[] = {
        {"DXF text", DxfVersion::AC1032, [](const CadDocument& d) { return through_dxf(d, DxfVersion::AC1032, false); }},
        {"DXF binary", DxfVersion::AC1018, [](const CadDocument& d) { return through_dxf(d, DxfVersion::AC1018, true); }},
        {"DXF, DWG, DXF", DxfVersion::AC1032,
         [](const CadDocument& d) {
             // The mesh crosses two formats and three versions in one trip: AC1032 as DXF, AC1018
             // as DWG, then AC1027 as DXF.
             const CadDocument dwg = through_dwg(through_dxf(d, DxfVersion::AC1032, false), DxfVersion::AC1018);
             return through_dxf(dwg, DxfVersion::AC1027, false);
         }},
        {"DWG", DxfVersion::AC1032, [](const CadDocument& d) { return through_dwg(d, DxfVersion::AC1032); }},
        {"AC1009 DWG", DxfVersion::AC1009, [](const CadDocument& d) { return through_dwg(d, DxfVersion::AC1009); },
         false},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const CadDocument doc = mesh_drawing(route.start);
        // Read after the mesh was added to the drawing, so the expectation is what the drawing
        // really holds, even if adding had changed a handle.
        const std::optional<MeshHandles> made = mesh_handles(doc);
        ASSERT_TRUE(made);
        const CadDocument once = route.trip(doc);
        const std::optional<MeshHandles> first = mesh_handles(once);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->records, made->records);
        EXPECT_EQ(first->layers, made->layers);
        EXPECT_EQ(first->face_colours, made->face_colours);
        EXPECT_EQ(first->seqend, made->seqend);
        const CadDocument twice = route.trip(once);
        // The second trip starts from a drawing that was itself read. This compares everything at
        // once, including the handle of the mesh, which the checks on the first trip leave out.
        EXPECT_EQ(mesh_handles(twice), first);
        // What was read writes as the drawing it came from did.
        if (route.same_text) {
            // Both drawings are written at AC1032 whatever versions the route used, so the outputs
            // can be compared directly, and a difference anywhere in the drawing shows, not just
            // in the mesh.
            EXPECT_EQ(dxf_testing::write_file(twice, DxfVersion::AC1032), dxf_testing::write_file(once, DxfVersion::AC1032));
        }
    }
}

TEST(PolyfaceHandles, HandlesInUseAreRenumberedWhenLoaded) {
    CadDocument doc;
    // Added first so that its handle is already in use when the mesh, which claims the same one
    // for a vertex, is added.
    const Handle line = dxf_testing::add(doc, Line::between({0, 0, 0}, {1, 0, 0}));
    PolyfaceMesh mesh = PolyfaceMesh::make();
    for (double x : {0.0, 1.0}) mesh.add_vertex(PolyfaceVertex::make({x, 0, 0}));
    mesh.add_face(PolyfaceFace::triangle(1, 2, 1));
    mesh.vertices[0].common.handle = line;             // an entity's
    mesh.vertices[1].common.handle = Handle(0x900);    // free
    mesh.faces[0].common.handle = Handle(0x900);       // twice in the mesh
    mesh.seqend.handle = Handle{};                     // none: the writer gives one
    const Handle h = dxf_testing::add(doc, mesh);
    // The checks look at the mesh stored in the drawing, since the local one still has the
    // clashing handles. The reference is only good while the drawing's entities are left alone,
    // and nothing below changes them.
    const PolyfaceMesh& placed = *doc.get_entity(h)->get_if<PolyfaceMesh>();
    const Handle v0 = placed.vertices[0].common.handle, f0 = placed.faces[0].common.handle;
    EXPECT_NE(v0, line);
    // Of the two records that ask for 0x900 the vertex keeps it and the face gives way.
    EXPECT_EQ(placed.vertices[1].common.handle, Handle(0x900));
    EXPECT_NE(f0, Handle(0x900));
    EXPECT_NE(v0, f0);
    EXPECT_GT(f0.value, 0x900u);  // given after the kept 0x900 raised the allocator
    EXPECT_GT(doc.next_handle(), 0x900u);  // nothing allocated later takes a kept handle

    // Each record is written with a handle of its own.
    const CadDocument back = dxf_testing::read_file(dxf_testing::write_file(doc, DxfVersion::AC1032));
    const std::optional<MeshHandles> read = mesh_handles(back);
    ASSERT_TRUE(read);
    // The handles given on loading, and not the ones first asked for, are what the file must
    // carry: the two vertices, then the face.
    EXPECT_EQ(read->records, (std::vector<Handle>{v0, Handle(0x900), f0}));
    ASSERT_TRUE(read->seqend);
    std::vector<Handle> all{read->mesh, *read->seqend, line};
    all.insert(all.end(), read->records.begin(), read->records.end());
    std::sort(all.begin(), all.end(), [](Handle a, Handle b) { return a.value < b.value; });
    // Sorting puts equal handles side by side, so finding no equal neighbours proves that all six
    // differ: mesh, SEQEND, line, two vertices and one face.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// An AC1009 DWG writes every kind's SEQEND on the handle it keeps, as a
// polyface mesh's.
TEST(PolyfaceHandles, EveryKindsSeqendKeepsItsHandleInAnAc1009Dwg) {
    CadDocument doc;
    doc.version = DxfVersion::AC1009;
    Polyline2D flat;
    flat.vertices.resize(2);
    flat.vertices[1].location = {1, 0, 0};
    flat.seqend.handle = Handle(0x7D0);
    Polyline3D pipe;
    pipe.vertices.resize(2);
    pipe.vertices[1].location = {1, 1, 1};
    pipe.seqend.handle = Handle(0x7E0);
    PolygonMesh grid;
    // The counts have to agree with the vertex list: 1 x 2 = 2 vertices.
    grid.m_vertex_count = 1, grid.n_vertex_count = 2;
    grid.vertices.resize(2);
    grid.seqend.handle = Handle(0x7F0);
    for (const EntityType& e : {EntityType(flat), EntityType(pipe), EntityType(grid)}) dxf_testing::add(doc, e);
    const CadDocument back = through_dwg(doc, DxfVersion::AC1009);
    std::vector<std::optional<Handle>> seqends;
    for (const SharedEntity& e : back.entities)
        if (const SeqendRecord* s = seqend_record(std::as_const(*e))) seqends.push_back(s->handle);
    // The list is compared in the order the entities were added, so the file must also keep that
    // order, and no further entity with a SEQEND may turn up.
    EXPECT_EQ(seqends, (std::vector<std::optional<Handle>>{Handle(0x7D0), Handle(0x7E0), Handle(0x7F0)}));
}

}  // namespace
}  // namespace plotwerk::io::dwg
