// Through a DWG file every block keeps the order of its entities, model
// space and named blocks alike, though polylines and meshes join the
// drawing only once their vertices are read: R13 to R2000 files chain the
// entities, later ones list them in the block record.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace plotwerk::io::dwg {
namespace {

using dxf::writer::testing::add;

Polyline3D polyline() {
    Polyline3D p = Polyline3D::make();
    for (const Vector3 at : {Vector3{0, 0, 0}, Vector3{1, 0, 1}, Vector3{1, 1, 0}}) {
        Vertex3DPolyline v;
        v.location = at;
        p.vertices.push_back(v);
    }
    return p;
}

PolyfaceMesh polyface() {
    PolyfaceMesh m = PolyfaceMesh::make();
    for (double x : {0.0, 1.0, 2.0}) m.add_vertex(PolyfaceVertex::make({x, x * x, 1}));
    m.add_face(PolyfaceFace::triangle(1, 2, 3));
    return m;
}

PolygonMesh polygon_mesh() {
    PolygonMesh m = PolygonMesh::make();
    m.m_vertex_count = m.n_vertex_count = 2;
    for (const Vector3 at : {Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 1}})
        m.vertices.push_back({at});
    return m;
}

Hatch hatch() {
    Hatch h = Hatch::make();
    BoundaryPath path;
    path.flags = 2;
    path.edges.push_back(PolylineEdge{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, true});
    h.boundary_paths.push_back(path);
    return h;
}

Line line(double y) { return Line::between({0, y, 0}, {5, y, 0}); }

// Each block's entities as (handle, kind), in the block record's order.
using Listing = std::vector<std::pair<Handle, std::string>>;
Listing listing(const CadDocument& doc, std::string_view block) {
    Listing out;
    const BlockRecord* b = doc.block_records.get(block);
    EXPECT_TRUE(b) << block;
    if (!b) return out;
    for (const Handle h : b->entity_handles) {
        const EntityType* e = doc.get_entity(h);
        out.emplace_back(h, e ? std::string(e->entity_type()) : std::string("none"));
    }
    return out;
}

class EntityOrder : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(EntityOrder, EveryBlockKeepsItsOrderThroughDwg) {
    CadDocument doc;
    doc.version = GetParam();
    BlockRecord block = BlockRecord::make("MIX");
    for (Handle* h : {&block.handle, &block.block_entity_handle, &block.block_end_handle}) *h = *doc.allocate_handle();
    ASSERT_TRUE(doc.block_records.add(block));
    // Model space: the kinds that wait for their vertices between the
    // others; the block: another mix, one of them first.
    add(doc, line(0));
    add(doc, polyline());
    add(doc, line(1));
    add(doc, polyface());
    add(doc, hatch());
    add(doc, polygon_mesh());
    add(doc, line(2));
    add(doc, polygon_mesh(), "MIX");
    add(doc, line(3), "MIX");
    add(doc, hatch(), "MIX");
    add(doc, polyline(), "MIX");
    add(doc, polyface(), "MIX");
    add(doc, line(4), "MIX");
    const auto bytes = dwg_writer::write_to_vec(doc);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    const CadDocument back = testing::read_drawing(*bytes);
    for (const std::string_view name : {"*Model_Space", "MIX"}) {
        SCOPED_TRACE(name);
        const Listing written = listing(doc, name);
        ASSERT_EQ(written.size(), name == "MIX" ? 6u : 7u);
        EXPECT_EQ(listing(back, name), written);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, EntityOrder,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032),
                         testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
