// Light-weight polylines, 2D and 3D polylines, polygon and polyface meshes
// and subdivision meshes written by the DWG writer and read back through
// the DWG reader at every written version, then written and read again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::Edit;
using testing::expect_round_trips;
using testing::round_trip;

// A DWG before AC1015 holds no line weight: its records read back with a
// weight of 0, which the vertices keep as theirs.
template <typename V>
void weights_as_read(DxfVersion version, std::vector<V>& vertices) {
    // From AC1015 on the vertices are left as they are, so callers can apply this at every version
    // without a check.
    if (version > DxfVersion::AC1014) return;
    VertexFields f;
    f.line_weight = LineWeight::value(0);
    // Each vertex receives the same set of own fields, default except for the weight. Any other
    // own field a caller had put on the vertex is replaced.
    for (V& x : vertices) x.record.own = OwnVertexFields(f);
}

// Holds the version under test and the one rule several tests share: vertex identifiers come back
// from AC1024 on, and before that they are expected as 0.
class PolylineEncoders : public ::testing::TestWithParam<DxfVersion> {
protected:
    DxfVersion v() const { return GetParam(); }
    bool ids_kept() const { return v() >= DxfVersion::AC1024; }
};

// The cases start from the same three points and change one group of fields at a time, so a
// failure points to the optional part of the record concerned.
TEST_P(PolylineEncoders, LwPolyline) {
    const std::vector<Edit<LwPolyline>> cases = {
        {"plain open", [](LwPolyline&) {}},
        {"closed with bulges",
         [](LwPolyline& p) {
             // Vertex 1 alone has a bulge. The others must come back with their zero bulge even
             // though bulges are now present in the record.
             p.flags = 1;
             p.plinegen = true;
             p.vertices[1].bulge = 0.5;
         }},
        // One end width is enough to write both widths of every vertex.
        {"one end width", [](LwPolyline& p) { p.vertices[2].end_width = 0.25; }},
        {"vertex identifiers", [](LwPolyline& p) { p.vertices[0].id = 7, p.vertices[2].id = 9; }},
        {"width, elevation, thickness and normal",
         [](LwPolyline& p) {
             p.constant_width = 0.1;
             p.elevation = 2;
             p.thickness = 3;
             p.normal = {0, 0, -1};
         }},
        {"no vertices", [](LwPolyline& p) { p.vertices.clear(); }},
    };
    // The adjustment ignores the reading and depends only on the version, since a light-weight
    // polyline's vertices are compared without handles of their own.
    expect_round_trips(
        v(), [] { return LwPolyline::from_points({{0, 0}, {4, 0}, {4, 3}}); }, cases,
        [this](LwPolyline& e, const auto&) {
            if (!ids_kept())
                for (LwVertex& x : e.vertices) x.id = 0;
        });
}

TEST_P(PolylineEncoders, Polyline2D) {
    const std::vector<Edit<Polyline2D>> cases = {
        {"plain", [](Polyline2D&) {}},
        // Equal widths go as one value; unequal or zero ones as two.
        {"widths, bulges and header fields",
         [](Polyline2D& p) {
             // Vertex 0 gives the equal pair 2 and 2, vertex 1 a pair in which only the end width
             // is set, and vertex 2 keeps the default widths.
             p.vertices[0].start_width = p.vertices[0].end_width = 2;
             p.vertices[1].end_width = 2;
             p.vertices[1].bulge = -0.4;
             p.vertices[2].tangent_direction = 1.5;
             p.vertices[2].flags = 2;
             p.vertices[2].id = 4;
             p.flags = 1 | 4;
             p.smooth_surface_type = 6;
             p.start_width = 0.5;
             p.end_width = 0.75;
             p.thickness = 1;
             p.elevation = 3;
             p.normal = {0, 1, 0};
         }},
        {"no vertices", [](Polyline2D& p) { p.vertices.clear(); }},
    };
    const auto make = [] {
        Polyline2D p = Polyline2D::make();
        // The loop gives (0, 0), (5, 1) and (5, 1); the next line moves the last point to (5, 6),
        // so no two vertices coincide.
        for (double x : {0.0, 5.0, 5.0}) p.vertices.push_back({{x, x == 5.0 ? 1.0 : 0.0, 0}});
        p.vertices[2].location.y = 6;
        return p;
    };
    // The vertices and the SEQEND take new handles when first written and
    // keep them: the second reading equals the first.
    expect_round_trips(v(), make, cases, [this](Polyline2D& e, const auto& back) {
        if (!ids_kept())
            for (Vertex2D& x : e.vertices) x.id = 0;
        // The handle cannot be known beforehand. It is checked to exist and then copied into the
        // expectation, so the comparison of whole objects covers the other fields.
        EXPECT_TRUE(back.first->seqend.handle);
        e.seqend.handle = back.first->seqend.handle;
        // Both sizes bound the loop, so a reading with too few or too many vertices is reported by
        // the later comparison instead of causing an access past the end.
        for (std::size_t i = 0; i < e.vertices.size() && i < back.first->vertices.size(); ++i) {
            EXPECT_FALSE(back.first->vertices[i].record.handle.is_null());
            e.vertices[i].record.handle = back.first->vertices[i].record.handle;
        }
        // This comes last and touches only the vertices' own fields, so the handles copied above
        // stay in place.
        weights_as_read(v(), e.vertices);
    });
}

// Two different input types are read back as one, Polyline3D. The results are therefore checked
// against points and flags listed by hand, not against the input object.
TEST_P(PolylineEncoders, Polyline3DAndGenericPolyline) {
    // The last two fields are what the reading should show, not what is put in: curve type 8 goes
    // in and 0 is expected.
    struct Case {
        std::string name;
        std::function<EntityType()> make;
        bool closed;
        std::uint8_t curve;
    };
    const std::vector<Case> cases = {
        {"open 3D",
         [] {
             return EntityType(Polyline3D::from_points({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}));
         },
         false, 0},
        // Curve type 5 reads back as a spline-fit quadratic; 8 as none.
        {"closed quadratic",
         [] {
             Polyline3D p = Polyline3D::from_points({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});
             p.flags.closed = true;
             p.smooth_surface_type = 5;
             return EntityType(p);
         },
         true, 5},
        {"curve type 8",
         [] {
             Polyline3D p = Polyline3D::from_points({{0, 0, 0}, {1, 1, 1}});
             p.smooth_surface_type = 8;
             return EntityType(p);
         },
         false, 0},
        // The generic polyline keeps only its closed bit.
        {"generic polyline",
         [] {
             Polyline p = Polyline::make();
             // 0x81 has bit 0 and bit 7 set. Bit 0 returns as the closed flag, while bit 7 must
             // not make the polyline anything other than a plain closed one.
             p.flags = 0x81;
             p.vertices = {{{0, 0, 1}}, {{2, 0, 1}}, {{2, 2, 1}}};
             return EntityType(p);
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriterFixture f = testing::writer_fixture(v());
        const EntityType input = c.make();
        // Only one of the two type checks below can match, so the list holds the points of the
        // input in their order, whichever type it has.
        std::vector<Vector3> points;
        if (const Polyline3D* p = input.get_if<Polyline3D>())
            for (const Vertex3DPolyline& x : p->vertices) points.push_back(x.location);
        if (const Polyline* p = input.get_if<Polyline>())
            for (const PolylineVertex& x : p->vertices) points.push_back(x.location);
        const Handle h = f.doc.add_entity(input).value();
        const testing::ReadBack back = testing::write_and_read_twice(f.doc);
        const auto first = testing::kind_in<Polyline3D>(back.first, h);
        const auto second = testing::kind_in<Polyline3D>(back.second, h);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->flags.closed, c.closed);
        EXPECT_EQ(first->smooth_surface_type, c.curve);
        // Equal counts must be certain before the loop below indexes the vertices that were read.
        ASSERT_EQ(first->vertices.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(first->vertices[i].location, points[i]);
            EXPECT_FALSE(first->vertices[i].record.handle.is_null());
        }
        // The second reading includes the vertex handles, so those given at the first writing must
        // be kept at the next.
        EXPECT_EQ(*second, *first);
    }
}

TEST_P(PolylineEncoders, PolygonAndPolyfaceMeshes) {
    PolygonMesh grid = PolygonMesh::make();
    // The counts must match the vertices added below: 2 by 2 makes 4. The densities 3 and 4 differ
    // so that an exchange of M and N is seen.
    grid.m_vertex_count = grid.n_vertex_count = 2;
    grid.m_density = 3, grid.n_density = 4;
    grid.flags = 16 | 1;
    grid.smooth_surface_type = 6;
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 1, 1}})
        grid.vertices.push_back({p, 64});
    grid.vertices[3].flags = 64 | 8;  // the vertex flags come back as written
    const auto grid_back = round_trip(v(), grid);
    ASSERT_TRUE(grid_back.first && grid_back.second);
    PolygonMesh grid_expected = grid;
    grid_expected.common = EntityCommon{};
    // As a 2D polyline's, the records take their handles when first written.
    EXPECT_TRUE(grid_back.first->seqend.handle);
    grid_expected.seqend.handle = grid_back.first->seqend.handle;
    // The polygon mesh copies handles in the same bounded way as the 2D polyline, and must do so
    // before the whole objects are compared.
    for (std::size_t i = 0; i < grid.vertices.size() && i < grid_back.first->vertices.size(); ++i)
        grid_expected.vertices[i].record.handle = grid_back.first->vertices[i].record.handle;
    weights_as_read(v(), grid_expected.vertices);
    EXPECT_EQ(*grid_back.first, grid_expected);
    EXPECT_EQ(*grid_back.second, *grid_back.first);

    PolyfaceMesh faces = PolyfaceMesh::make();
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 2}})
        faces.add_vertex(PolyfaceVertex::make(p));
    // Vertex numbers in a face count from 1, and the negative one must keep its sign. A triangle
    // leaves the fourth index at 0, which is checked below.
    faces.add_face(PolyfaceFace::triangle(1, -2, 3));
    // Only the middle vertex gets a layer of its own, so reading the layer from the mesh or from a
    // neighbouring vertex would not pass.
    faces.vertices[1].common.layer = InternedName("Walls");
    testing::WriterFixture f = testing::writer_fixture(v());
    const Handle h = f.doc.add_entity(faces).value();
    const testing::ReadBack back = testing::write_and_read_twice(f.doc);
    const PolyfaceMesh* first = back.first.get_entity(h)->get_if<PolyfaceMesh>();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->vertices.size(), 3u);
    ASSERT_EQ(first->faces.size(), 1u);
    // The vertices keep their own common data.
    EXPECT_EQ(std::string_view(first->vertices[1].common.layer), "Walls");
    EXPECT_EQ(first->vertices[2].location, (Vector3{0, 1, 2}));
    EXPECT_EQ(first->faces[0].index2, -2);
    EXPECT_EQ(first->faces[0].index4, 0);
    EXPECT_EQ(testing::kind_in<PolyfaceMesh>(back.second, h), testing::kind_in<PolyfaceMesh>(back.first, h));
}

// No adjustment is passed, so a mesh must come back equal to its input at every written version.
TEST_P(PolylineEncoders, Mesh) {
    const std::vector<Edit<Mesh>> cases = {
        {"two triangles with creased edges", [](Mesh&) {}},
        {"no edges", [](Mesh& m) { m.edges.clear(); }},
        {"no faces", [](Mesh& m) { m.faces.clear(), m.edges.clear(); }},
    };
    expect_round_trips(v(), [] {
        Mesh m = Mesh::make();
        m.subdivision_level = 1;
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
        // Both triangles share the side from vertex 0 to vertex 2. Indices count from 0 here,
        // unlike those of a polyface.
        m.faces = {MeshFace{{0, 1, 2}}, MeshFace{{0, 2, 3}}};
        // The creases cover a positive, a zero and a negative value, and all three must be kept as
        // they are.
        m.edges = {{0, 1, 0.5}, {1, 2, 0}, {2, 0, -1}};
        return m;
    }, cases);
}

INSTANTIATE_TEST_SUITE_P(Versions, PolylineEncoders, testing::kWrittenVersions, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
