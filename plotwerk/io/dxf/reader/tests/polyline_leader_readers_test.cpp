// POLYLINE (with VERTEX and SEQEND), MESH, MLINE, LEADER and TOLERANCE
// readers, and round trips of the writer's polyline family through them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "plotwerk/io/dxf/reader/leader_reader.hpp"
#include "plotwerk/io/dxf/reader/polyline_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

// Radians in one degree, for the tangent direction that group 50 gives in degrees.
constexpr double kDeg = 0.017453292519943295;

// Runs one reader straight over the pairs after their first (the record's
// code-0 pair, consumed as the dispatch consumes it); also gives the code
// of the pair left for the caller.
template <typename Read>
auto read_direct(const Pairs& pairs, Read read, std::optional<std::int32_t>* next = nullptr) {
    auto stream = fixtures::pair_stream(pairs);
    // Takes the code-0 pair off the stream; the entity readers expect to start at the first group
    // after it.
    EXPECT_TRUE(stream->read_pair());
    SectionReader section(*stream, false);
    auto result = read(section);
    // Peeks without consuming. Both the end of the input and a stream error come out as nullopt,
    // so a test that needs to tell them apart must look at the result too.
    if (next) *next = stream->peek_code().value_or(std::nullopt);
    return result;
}

// Puts the code-0 pair in front, so the groups passed in are just the record's own.
Pairs vertex(Pairs groups) {
    Pairs out{{0, "VERTEX"}};
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}

// Bit 64 is looked at before 16, and 16 before 8; with none of them set the polyline is
// two-dimensional.
TEST(PolylineReader, FlagsChooseTheKind) {
    struct Case {
        int flags;
        std::size_t kind;  // EntityType tag
        // Compared for the kinds that hold their flags as a number; a Polyline3D holds separate
        // booleans, so its value here is not checked. For 24 = 16 + 8 the mesh keeps 16, while 80
        // = 64 + 16 is kept whole. -32768 + 64 has the low byte 64.
        std::uint16_t kept_flags;
    } cases[] = {
        {0, EntityType(Polyline2D{}).tag(), 0},
        {1, EntityType(Polyline2D{}).tag(), 1},
        {8, EntityType(Polyline3D{}).tag(), 0},
        {16, EntityType(PolygonMesh{}).tag(), 16},
        {24, EntityType(PolygonMesh{}).tag(), 16},  // 16 wins over 8, bit 8 cleared
        {64, EntityType(PolyfaceMesh{}).tag(), 64},
        {80, EntityType(PolyfaceMesh{}).tag(), 80},  // 64 wins
        {-32768 + 64, EntityType(PolyfaceMesh{}).tag(), 64},  // only the low byte is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The LINE behind the SEQEND shows where the reader stopped: two entities mean that it
        // took its VERTEX and SEQEND and nothing beyond them.
        auto o = read_entities(concat({{{0, "POLYLINE"}, {5, "A0"}, {8, "L"}, {66, "1"}, {70, std::to_string(c.flags)}},
                                       vertex({{10, "1"}, {20, "2"}, {70, "192"}}), {{0, "SEQEND"}, {5, "A2"}},
                                       {{0, "LINE"}}}));
        ASSERT_EQ(o.document.entities.size(), 2u);
        const EntityType& e = *o.document.entities[0];
        EXPECT_EQ(e.tag(), c.kind);
        // The handle is the header's own A0; the A2 of the SEQEND must not replace it.
        EXPECT_EQ(e.common().handle, Handle(0xA0));
        EXPECT_EQ(e.common().layer, "L");
        if (const auto* p = e.get_if<Polyline2D>()) {
            EXPECT_EQ(p->flags, c.kept_flags);
        }
        if (const auto* p = e.get_if<PolygonMesh>()) {
            EXPECT_EQ(p->flags, c.kept_flags);
        }
        if (const auto* p = e.get_if<PolyfaceMesh>()) {
            EXPECT_EQ(p->flags, c.kept_flags);
        }
        EXPECT_NE(o.document.entities[1]->get_if<Line>(), nullptr);
        // Only the layer that no table defines is said.
        for (const auto& n : o.document.notifications.notifications())
            EXPECT_TRUE(n.message.starts_with("Made a layer")) << n.message;
    }
}

// The widths in the header are defaults for the vertices. The two blocks share one header and
// differ in whether any vertex brings a width of its own, which decides what becomes of those
// defaults.
TEST(PolylineReader, TwoDimensionalVerticesAndWidths) {
    const Pairs header{{0, "POLYLINE"}, {10, "7"}, {20, "8"}, {30, "2.5"}, {39, "0.25"}, {40, "0.5"},
                       {41, "1.0"},      {70, "1"}, {75, "6"}, {210, "0"}, {220, "0"}, {230, "-1"}};
    {
        // Neither vertex has a 40 or 41. The second has an unreadable x, which must not cost it
        // its y and z.
        auto e = read_direct(concat({header, vertex({{5, "1F"}, {8, "VL"}, {10, "1"}, {20, "2"}, {42, "0.5"},
                                                     {50, "90"}, {70, "259"}}),
                                     vertex({{10, "x"}, {20, "4"}, {30, "5"}}), {{0, "SEQEND"}}}),
                             read_polyline_entity);
        ASSERT_TRUE(e);
        const Polyline2D* p = e->get_if<Polyline2D>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->flags, 1);
        EXPECT_EQ(p->elevation, 2.5);
        EXPECT_EQ(p->thickness, 0.25);
        EXPECT_EQ(p->smooth_surface_type, 6);
        EXPECT_EQ(p->normal, (Vector3{0, 0, -1}));
        // No vertex width of its own: the defaults stay and fill every vertex.
        EXPECT_EQ(p->start_width, 0.5);
        EXPECT_EQ(p->end_width, 1.0);
        ASSERT_EQ(p->vertices.size(), 2u);
        Vertex2D first;
        // Without a group 30 the z of the vertex is 0; the polyline's elevation of 2.5 is not
        // copied into it.
        first.location = {1, 2, 0};
        first.start_width = 0.5;
        first.end_width = 1.0;
        first.bulge = 0.5;
        // Group 50 is in degrees and the record in radians: 90 becomes about 1.5708.
        first.tangent_direction = 90 * kDeg;
        first.flags = 3;  // low byte of 259
        // Its own handle and layer; no field of its own (by layer, as the
        // polyline's colour is).
        first.record.handle = Handle(0x1F);
        first.record.layer = InternedName("VL");
        EXPECT_EQ(p->vertices[0], first);
        EXPECT_EQ(p->vertices[1].record.layer, InternedName{});  // the polyline's
        EXPECT_EQ(p->vertices[1].location, (Vector3{0, 4, 5}));  // each coordinate on its own
    }
    {
        // Here the first vertex gives just a start width and the last just an end width. There is
        // no SEQEND either, so the end of the input closes the polyline.
        auto e = read_direct(concat({header, vertex({{10, "1"}, {40, "2.0"}}), vertex({{10, "2"}}),
                                     vertex({{10, "3"}, {41, "3.0"}})}),
                             read_polyline_entity);
        ASSERT_TRUE(e);
        const Polyline2D* p = e->get_if<Polyline2D>();
        ASSERT_NE(p, nullptr);
        // One vertex width is enough to clear the polyline's own. The header's 0.5 and 1.0 then
        // live on in the vertices, filling each half that a vertex leaves out: 2.0 with 1.0, 0.5
        // with 1.0, and 0.5 with 3.0.
        EXPECT_EQ(p->start_width, 0);
        EXPECT_EQ(p->end_width, 0);
        ASSERT_EQ(p->vertices.size(), 3u);
        EXPECT_EQ(p->vertices[0].start_width, 2.0);
        EXPECT_EQ(p->vertices[0].end_width, 1.0);
        EXPECT_EQ(p->vertices[1].start_width, 0.5);
        EXPECT_EQ(p->vertices[1].end_width, 1.0);
        EXPECT_EQ(p->vertices[2].start_width, 0.5);
        EXPECT_EQ(p->vertices[2].end_width, 3.0);
    }
}

TEST(PolylineReader, SmoothSurfaceTypes) {
    // 5, 6 and 8 are the surface types kept; other numbers, negative ones included, become 0.
    for (auto [given, kept] : {std::pair{"5", 5}, {"6", 6}, {"8", 8}, {"7", 0}, {"1", 0}, {"-3", 0}}) {
        auto e = read_direct({{0, "POLYLINE"}, {70, "8"}, {75, given}}, read_polyline_entity);
        ASSERT_TRUE(e);
        // Flag 8 in the header makes this a Polyline3D, so the pointer is not null.
        EXPECT_EQ(e->get_if<Polyline3D>()->smooth_surface_type, kept) << given;
    }
}

TEST(PolylineReader, ThreeDimensionalVertices) {
    // The second vertex has a handle that is not hexadecimal and flags of -1, to show that bad or
    // extreme values in a VERTEX do not stop the read.
    auto e = read_direct(concat({{{0, "POLYLINE"}, {70, "175"}, {30, "4"}},  // 1 2 4 8 32 128
                                 vertex({{5, "2A"}, {8, "V"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "32"},
                                         {100, "AcDbVertex"}, {330, "FF"}, {62, "3"}}),
                                 vertex({{5, "not hex"}, {70, "-1"}}), {{0, "SEQEND"}, {8, "0"}}}),
                         read_polyline_entity);
    ASSERT_TRUE(e);
    const Polyline3D* p = e->get_if<Polyline3D>();
    ASSERT_NE(p, nullptr);
    Polyline3DFlags flags;
    // Of the bits in 175, 8 has chosen the kind and 2, curve fit, has no flag here; 1, 4, 32 and
    // 128 set these four.
    flags.closed = flags.spline_fit = flags.closed_n = flags.continuous_linetype = true;
    EXPECT_EQ(p->flags, flags);
    EXPECT_EQ(p->elevation, 4);
    ASSERT_EQ(p->vertices.size(), 2u);
    // A colour of its own: the polyline's is by layer.
    VertexFields own;
    own.color = Color::from_index(3);
    // A 3D vertex keeps its flags unmasked, unlike a 2D vertex, which keeps the low byte.
    EXPECT_EQ(p->vertices[0], (Vertex3DPolyline{{1, 2, 3}, 32, {Handle(0x2A), "V", OwnVertexFields(own), {}}}));
    // The polyline's layer (none of its own), no handle, all sixteen flag bits.
    EXPECT_EQ(p->vertices[1], (Vertex3DPolyline{{}, 0xFFFF}));
    EXPECT_EQ(p->common.owner_handle, Handle{});  // the VERTEX's 330 is not the polyline's
}

// In a polyface mesh the VERTEX records hold both the corners and the faces, and their flags tell
// which: 128 with 64 is a corner, 128 without 64 is a face, and a record with neither bit is
// skipped.
TEST(PolylineReader, PolyfaceVerticesAndFaces) {
    Pairs body{{0, "POLYLINE"}, {70, "64"}, {71, "4"}, {72, "1"}};
    // Four corners with the handles 50 to 53. The first has the extra bit 4 in its flags, which
    // the reader clears.
    for (int i = 0; i < 4; ++i)
        body = concat({body, vertex({{5, "5" + std::to_string(i)}, {8, "VL"}, {10, std::to_string(i)}, {20, "1"},
                                     {70, i == 0 ? "196" : "192"}})});
    // A face names its corners by one-based index in 71 to 74. The minus sign of -4 marks an edge
    // that is not shown and must survive the read.
    body = concat({body, vertex({{70, "128"}, {62, "3"}, {71, "1"}, {72, "2"}, {73, "3"}, {74, "-4"}}),
                   vertex({{70, "132"}, {62, "5"}, {420, "16711680"}, {71, "1"}}),
                   vertex({{70, "0"}, {10, "9"}}),  // neither vertex nor face: not used
                   {{0, "SEQEND"}}});
    auto e = read_direct(body, read_polyline_entity);
    ASSERT_TRUE(e);
    const PolyfaceMesh* m = e->get_if<PolyfaceMesh>();
    ASSERT_NE(m, nullptr);
    // Four corners, not five: the VERTEX with flags 0 at x = 9 is in neither list.
    ASSERT_EQ(m->vertices.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The VERTEX's own handle and layer are kept.
        EntityCommon own = EntityCommon::make();
        own.handle = Handle(0x50 + i);
        own.layer = InternedName("VL");
        EXPECT_EQ(m->vertices[i].common, own);
        EXPECT_EQ(m->vertices[i].location, (Vector3{static_cast<double>(i), 1, 0}));
        EXPECT_EQ(m->vertices[i].flags, 192);  // 196 AND 0xFB
    }
    ASSERT_EQ(m->faces.size(), 2u);
    PolyfaceFace face = PolyfaceFace::quad(1, 2, 3, -4);
    face.flags = 128;
    face.common.color = Color::from_index(3);
    EXPECT_EQ(m->faces[0], face);
    // 16711680 is 0xFF0000, pure red. Group 420 comes after the 62 with colour 5 and replaces it.
    EXPECT_EQ(m->faces[1].common.color, Color::rgb(255, 0, 0));  // the later colour wins
    // 132 is 128 + 4, and bit 4 is cleared for faces just as for corners.
    EXPECT_EQ(m->faces[1].flags, 128);
}

TEST(PolylineReader, PolygonMesh) {
    auto e = read_direct(concat({{{0, "POLYLINE"}, {70, "313"}, {71, "2"}, {72, "3"}, {73, "4"}, {74, "5"}, {75, "8"},
                                  {210, "0"}, {220, "1"}, {230, "0"}},
                                 vertex({{5, "B1"}, {8, "V"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "64"}}),
                                 vertex({{10, "4"}, {20, "5"}, {70, "192"}}), {{0, "SEQEND"}}}),
                         read_polyline_entity);
    ASSERT_TRUE(e);
    const PolygonMesh* m = e->get_if<PolygonMesh>();
    ASSERT_NE(m, nullptr);
    // The mask drops 8 and 64 and whatever lies above the low byte: 313 = 256 + 32 + 16 + 8 + 1
    // becomes 49 = 32 + 16 + 1.
    EXPECT_EQ(m->flags, 313 & 0xB7);
    EXPECT_EQ(m->m_vertex_count, 2);
    EXPECT_EQ(m->n_vertex_count, 3);
    EXPECT_EQ(m->m_density, 4);
    EXPECT_EQ(m->n_density, 5);
    EXPECT_EQ(m->smooth_surface_type, 8);
    EXPECT_EQ(m->normal, (Vector3{0, 1, 0}));
    // Flags 64 in a polygon mesh make a mesh vertex, not a polyface vertex;
    // a mesh vertex keeps its own layer.
    ASSERT_EQ(m->vertices.size(), 2u);
    EXPECT_EQ(m->vertices[0], (PolygonMeshVertex{{1, 2, 3}, 64, {Handle(0xB1), "V", {}, {}}}));
    // No group 30 gives z = 0, and no handle or layer of its own leaves the record at its
    // defaults.
    EXPECT_EQ(m->vertices[1], (PolygonMeshVertex{{4, 5, 0}, 192}));
}

TEST(PolylineReader, EndsWithoutSeqend) {
    // The next record ends the polyline and is read by the dispatch.
    auto o = read_entities(concat({{{0, "POLYLINE"}, {70, "8"}}, vertex({{10, "1"}, {20, "1"}}),
                                   {{0, "vertex"}, {10, "2"}}, {{0, "LINE"}}}));
    // The lower-case "vertex" must not count as an entity, and the LINE must not be swallowed.
    ASSERT_EQ(o.document.entities.size(), 2u);
    // A vertex whatever its letter case.
    EXPECT_EQ(o.document.entities[0]->get_if<Polyline3D>()->vertices.size(), 2u);
    EXPECT_NE(o.document.entities[1]->get_if<Line>(), nullptr);
    // ENDSEC ends it too, and so does the end of the input inside a VERTEX.
    auto at_endsec = read_entities(concat({{{0, "POLYLINE"}}, vertex({{10, "3"}, {20, "4"}})}));
    ASSERT_EQ(at_endsec.document.entities.size(), 1u);
    EXPECT_EQ(at_endsec.document.entities[0]->get_if<Polyline2D>()->vertices.at(0).location, (Vector3{3, 4, 0}));
    // Starts at 0, so that the nullopt expected below can come only from the read.
    std::optional<std::int32_t> next = 0;
    auto cut = read_direct(concat({{{0, "POLYLINE"}, {70, "1"}}, vertex({{10, "5"}})}), read_polyline_entity, &next);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->get_if<Polyline2D>()->vertices.size(), 1u);
    // Nothing is left to peek at, since the input ended inside the VERTEX; that vertex still
    // counts.
    EXPECT_EQ(next, std::nullopt);
    // A polyline without vertices; the SEQEND's pairs go with it.
    auto empty = read_direct({{0, "POLYLINE"}, {0, "SEQEND"}, {8, "0"}, {5, "1"}, {0, "LINE"}}, read_polyline_entity,
                             &next);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->get_if<Polyline2D>()->vertices.empty());
    // The code 0 is that of the LINE. Had the SEQEND's groups been left behind, this would be 8.
    EXPECT_EQ(next, 0);
}

TEST(PolylineReader, StreamErrorInsideAVertex) {
    // "not a code" stands where a group code is expected, after the vertex's x, so the stream
    // itself fails while the polyline is still open.
    const std::string file = "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n0\nVERTEX\n10\n1\nnot a code\n1\n"
                             "0\nSEQEND\n0\nLINE\n0\nENDSEC\n0\nEOF\n";
    auto o = read_dxf(file);
    ASSERT_FALSE(o);
    EXPECT_NE(o.error().to_string().find("Invalid DXF code"), std::string::npos) << o.error().to_string();
    // Failsafe: the damaged polyline is dropped with a diagnostic and the
    // read goes on with the next record.
    auto safe = read_dxf(file, true);
    ASSERT_TRUE(safe) << safe.error().to_string();
    // One diagnostic for the whole record: the SEQEND that remains after the damage adds none.
    ASSERT_EQ(safe->stats.diagnostics.size(), 1u);
    EXPECT_EQ(safe->stats.diagnostics[0].code, "record-read-failed");
    // The polyline goes as a whole; neither the header nor the vertex read so far is kept.
    EXPECT_TRUE(entities_of<Polyline2D>(safe->document).empty());
    EXPECT_EQ(entities_of<Line>(safe->document).size(), 1u);
}

TEST(MeshReader, SectionsCountsAndCreases) {
    // The codes change meaning with the section that is open. In the face list a 90 is first a
    // number of corners and then that many indices; in the edge list two 90 make one edge; the 140
    // are creases, matched to the edges by position.
    auto e = read_direct({{0, "MESH"}, {71, "3"}, {72, "0"}, {91, "2"}, {92, "3"},
                          {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"},
                          {30, "5"}, {91, "9"},  // after the first section: dropped
                          {20, "7"}, {30, "1"},  // no x: no vertex
                          {93, "4"}, {90, "3"}, {90, "0"}, {90, "1"}, {90, "2"}, {90, "4"}, {90, "0"},  // unfinished
                          {94, "3"}, {90, "0"}, {90, "1"}, {90, "1"}, {90, "2"}, {90, "2"},  // unpaired
                          {95, "3"}, {140, "2.5"}, {140, "0"}, {140, "7"},
                          {92, "1"}, {420, "255"}, {90, "6"}},  // override data: the mesh's own colour
                         read_mesh);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->version, 3);
    EXPECT_FALSE(e->blend_crease);
    // The 91 in front of the sections sets the level; the later 91 with 9 does not overwrite it.
    EXPECT_EQ(e->subdivision_level, 2);
    // The stated count is three, and a y and z without an x before them do not make a fourth
    // vertex.
    EXPECT_EQ(e->vertices, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 5}}));
    // The second face announces four corners and gets one index before the edge list opens, so it
    // is dropped.
    ASSERT_EQ(e->faces.size(), 1u);
    EXPECT_EQ(e->faces[0].indices, (std::vector<std::int32_t>{0, 1, 2}));
    // Crease 2.5 to the first edge, none to the second; the third crease has no edge.
    EXPECT_EQ(e->edges, (std::vector<MeshEdge>{{0, 1, 2.5}, {1, 2, 0}}));
    // 255 as a true colour is 0x0000FF, blue.
    EXPECT_EQ(e->common.color, Color::rgb(0, 0, 255));
    // Defaults.
    auto d = read_direct({{0, "MESH"}}, read_mesh);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, Mesh::make());
    // Stated as numbers as well, because the comparison with Mesh::make() alone would follow a
    // change of its defaults without failing.
    EXPECT_EQ(d->version, 2);
    EXPECT_TRUE(d->blend_crease);
}

// Each count here is the largest its type holds. Reserving memory from one of them could exhaust
// it, and waiting for that many groups would lose the data that is there.
TEST(Readers, CountsFarAboveTheData) {
    // Stated counts are not trusted: nothing is reserved from them and the
    // lists hold what the groups give.
    auto mesh = read_direct({{0, "MESH"}, {92, "2147483647"}, {10, "1"}, {20, "2"}, {30, "3"}, {93, "2147483647"},
                             {90, "2147483647"}, {90, "1"}, {90, "2"}, {94, "2147483647"}, {90, "0"}},
                            read_mesh);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertices.size(), 1u);
    // The first 90 in the face list announces 2147483647 corners. Two indices follow, so the face
    // stays unfinished.
    EXPECT_TRUE(mesh->faces.empty());
    // A single index is half an edge.
    EXPECT_TRUE(mesh->edges.empty());
    auto poly = read_direct(concat({{{0, "POLYLINE"}, {70, "64"}, {71, "32767"}, {72, "32767"}},
                                    vertex({{70, "192"}})}),
                            read_polyline_entity);
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->get_if<PolyfaceMesh>()->vertices.size(), 1u);
    auto mline = read_direct({{0, "MLINE"}, {72, "32767"}, {73, "32767"}, {11, "0"}, {74, "32767"}, {41, "1"},
                              {75, "32767"}},
                             read_mline);
    ASSERT_TRUE(mline);
    ASSERT_EQ(mline->vertices.size(), 1u);
    // The count in 74 promises 32767 parameters; the list holds the one that was given.
    EXPECT_EQ(mline->vertices[0].segment_parameters, (std::vector<std::vector<double>>{{1}}));
    auto leader = read_direct({{0, "LEADER"}, {76, "32767"}, {10, "1"}, {20, "1"}}, read_leader);
    ASSERT_TRUE(leader);
    EXPECT_EQ(leader->vertices.size(), 1u);
}

// Each 74 opens a new segment, the 41 after it are its parameters, and a 75 turns the following 41
// and 42 into fill parameters until the next 74. Values arriving before the first 74 belong to no
// segment and are dropped.
TEST(MLineReader, VerticesSegmentsAndParameters) {
    struct Case {
        const char* name;
        Pairs groups;  // after the 11 group of the first vertex
        // The two lists run in parallel, one inner list per segment, so a segment without fill
        // still has an empty entry in fills.
        std::vector<std::vector<double>> parameters, fills;
    } cases[] = {
        {"two segments", {{74, "2"}, {41, "0"}, {41, "0"}, {75, "0"}, {74, "2"}, {41, "0.5"}, {41, "-0.5"}, {75, "0"}},
         {{0, 0}, {0.5, -0.5}}, {{}, {}}},
        {"fill after 75", {{74, "1"}, {41, "0"}, {75, "2"}, {41, "0.25"}, {42, "0.75"}}, {{0}}, {{0.25, 0.75}}},
        {"41 before any 74", {{41, "1"}}, {}, {}},
        {"42 before the first 74", {{42, "9"}, {74, "1"}, {41, "3"}}, {{3}}, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second 11 closes the vertex under test, and the 12 and 22 after it give a direction
        // to the second vertex alone.
        auto m = read_direct(concat({{{0, "MLINE"}, {11, "1"}, {21, "2"}}, c.groups, {{11, "5"}, {21, "6"}, {31, "7"},
                                                                                        {12, "0"}, {22, "1"}}}),
                             read_mline);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->vertices.size(), 2u);
        const MLineVertex& v = m->vertices[0];
        EXPECT_EQ(v.position, (Vector3{1, 2, 0}));
        EXPECT_EQ(v.segment_parameters, c.parameters);
        EXPECT_EQ(v.fill_parameters, c.fills);
        // A vertex without its own direction or miter takes the defaults.
        EXPECT_EQ(v.direction, (Vector3{1, 0, 0}));
        EXPECT_EQ(v.miter, (Vector3{0, 1, 0}));
        EXPECT_EQ(m->vertices[1].position, (Vector3{5, 6, 7}));
        EXPECT_EQ(m->vertices[1].direction, (Vector3{0, 1, 0}));
        // The segments of the first vertex do not carry over to the next.
        EXPECT_TRUE(m->vertices[1].segment_parameters.empty());
    }
}

TEST(MLineReader, HeaderFieldsAndDefaults) {
    // Several values are out of the ordinary: a justification of 5, flags with a bit above the low
    // two, a vertex count of 10 for three vertices, and a direction with an x alone.
    auto m = read_direct({{0, "MLINE"}, {2, "DOUBLE"}, {340, "1F"}, {40, "2.5"}, {70, "5"}, {71, "35"}, {73, "3"},
                          {72, "10"}, {10, "1"}, {20, "2"}, {210, "0"}, {220, "0"}, {230, "-1"}, {8, "L"},
                          {11, "0"}, {12, "0.5"}, {11, "1"}, {11, "2"}},
                         read_mline);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->style_name, "DOUBLE");
    EXPECT_EQ(m->style_handle, Handle(0x1F));
    EXPECT_EQ(m->scale_factor, 2.5);
    // 5 is outside 0 to 2, so the reader falls back to 1.
    EXPECT_EQ(m->justification, 1);
    // 35 = 32 + 2 + 1, and the 32 is not kept.
    EXPECT_EQ(m->flags, 3);
    EXPECT_EQ(m->element_count, 3);
    EXPECT_EQ(m->start_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(m->normal, (Vector3{0, 0, -1}));
    EXPECT_EQ(m->common.layer, "L");
    ASSERT_EQ(m->vertices.size(), 3u);  // 72 decides nothing
    // An x without a y does not replace the default direction, so the 0.5 is not seen.
    EXPECT_EQ(m->vertices[0].direction, (Vector3{1, 0, 0}));  // 12 with x only
    // 0, 1 and 2 pass unchanged; a negative value gets the same fallback as one that is too large.
    for (auto [given, kept] : {std::pair{"0", 0}, {"2", 2}, {"1", 1}, {"-2", 1}}) {
        auto j = read_direct({{0, "MLINE"}, {70, given}}, read_mline);
        ASSERT_TRUE(j);
        EXPECT_EQ(j->justification, kept) << given;
    }
    auto d = read_direct({{0, "MLINE"}, {340, " 1F"}}, read_mline);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->element_count, 0);
    EXPECT_EQ(d->style_name, "Standard");
    EXPECT_EQ(d->scale_factor, 1.0);
    EXPECT_EQ(d->style_handle, std::optional<Handle>(Handle(0x1F)));  // blanks around a handle are trimmed
}

TEST(LeaderReader, VerticesFlagsAndVectors) {
    // A 10 starts a vertex and a 20 makes it valid, while a 30 is optional. Following the groups:
    // (1, 2) is kept with z = 0, x = 3 never gets a y, and (5, 6, 7) and (8, 9) are kept.
    auto l = read_direct({{0, "LEADER"}, {3, "DIM"}, {40, "1.5"}, {41, "4"}, {76, "5"},
                          {20, "9"},  // before the first 10: lost
                          {10, "1"}, {20, "2"}, {10, "3"}, {30, "3"}, {10, "5"}, {20, "6"}, {30, "7"}, {10, "8"},
                          {20, "9"}, {71, "0"}, {72, "1"}, {73, "1"}, {74, "0"}, {75, "2"}, {77, "5"},
                          {211, "0"}, {221, "1"}, {212, "1"}, {222, "2"}, {232, "3"}, {213, "4"}, {223, "5"},
                          {340, "2B"}, {8, "L"}, {62, "3"}},
                         read_leader);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->dimension_style, "DIM");
    EXPECT_EQ(l->text_height, 1.5);
    EXPECT_EQ(l->text_width, 4);
    // 10 then 30 without 20 is dropped; the count in 76 decides nothing.
    EXPECT_EQ(l->vertices, (std::vector<Vector3>{{1, 2, 0}, {5, 6, 7}, {8, 9, 0}}));
    EXPECT_EQ(l->arrowhead_enabled, 0);
    EXPECT_EQ(l->path_type, 1);
    EXPECT_EQ(l->creation_type, 1);
    EXPECT_EQ(l->hookline_direction, 0);
    // The group holds 2 and the field becomes 1: the value is reduced to a yes or no.
    EXPECT_EQ(l->hookline, 1);
    // The 77 colours the dimension line and the 62 further down the entity itself; the two must
    // not mix.
    EXPECT_EQ(l->dimension_line_color, Color::from_index(5));
    EXPECT_EQ(l->horizontal_direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(l->block_offset, (Vector3{1, 2, 3}));
    // A vector without its z group gets z = 0.
    EXPECT_EQ(l->annotation_offset, (Vector3{4, 5, 0}));
    EXPECT_EQ(l->normal, (Vector3{0, 0, 1}));
    EXPECT_EQ(l->annotation_handle, Handle(0x2B));
    EXPECT_EQ(l->common.layer, "L");
    EXPECT_EQ(l->common.color, Color::from_index(3));

    struct Case {
        Pairs groups;
        // In the order of the expected values below. A creation type outside 0 to 2, or one that
        // is no number, becomes 3; a path type of 2 becomes 0; a hookline direction of 2 becomes
        // 0, although it is 1 when the group is absent.
        std::uint8_t creation_type, hookline_direction, path_type;
    } cases[] = {
        {{}, 3, 1, 0},  // the reader's own defaults
        {{{73, "7"}, {72, "2"}}, 3, 1, 0},
        {{{73, "2"}, {74, "1"}}, 2, 1, 0},
        {{{73, "-1"}, {74, "2"}}, 3, 0, 0},
        {{{73, "x"}}, 3, 1, 0},
    };
    for (const Case& c : cases) {
        auto d = read_direct(concat({{{0, "LEADER"}}, c.groups}), read_leader);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->creation_type, c.creation_type);
        EXPECT_EQ(d->hookline_direction, c.hookline_direction);
        EXPECT_EQ(d->path_type, c.path_type);
        // None of the cases has a 10, so the list is empty, and fields without a group show the
        // reader's defaults.
        EXPECT_TRUE(d->vertices.empty());
        EXPECT_EQ(d->arrowhead_enabled, 1);
        EXPECT_EQ(d->text_height, 2.5);
        EXPECT_EQ(d->dimension_style, "Standard");
    }
}

TEST(ToleranceReader, FieldsAndDefaults) {
    auto t = read_direct({{0, "TOLERANCE"}, {1, "{\\Fgdt;j}%%v0.5"}, {3, "ISO"}, {10, "1"}, {20, "2"}, {30, "3"},
                          {11, "0"}, {21, "1"}, {210, "0"}, {220, "0"}, {230, "-1"}, {62, "2"}},
                         read_tolerance);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "{\\Fgdt;j}%%v0.5");
    EXPECT_EQ(t->dimension_style, "ISO");
    EXPECT_EQ(t->insertion_point, (Vector3{1, 2, 3}));
    // A y without a z is enough for a point or direction; the z is then 0.
    EXPECT_EQ(t->direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(t->normal, (Vector3{0, 0, -1}));
    EXPECT_EQ(t->common.color, Color::from_index(2));
    // Both have an x and no y, so 0.5 and 4 must not reach the record.
    auto d = read_direct({{0, "TOLERANCE"}, {11, "0.5"}, {10, "4"}}, read_tolerance);
    ASSERT_TRUE(d);
    Tolerance expected = Tolerance::make();
    EXPECT_EQ(*d, expected);  // half-given points keep their defaults
}

TEST(Dispatch, ReadsTheseKindsByName) {
    // Apart from the leader's one vertex these are bare code-0 pairs: a record without groups
    // still makes an entity.
    auto o = read_entities({{0, "LEADER"}, {10, "1"}, {20, "1"}, {0, "TOLERANCE"}, {0, "MLINE"}, {0, "MESH"}});
    ASSERT_EQ(o.document.entities.size(), 4u);
    EXPECT_NE(o.document.entities[0]->get_if<Leader>(), nullptr);
    EXPECT_NE(o.document.entities[1]->get_if<Tolerance>(), nullptr);
    EXPECT_NE(o.document.entities[2]->get_if<MLine>(), nullptr);
    EXPECT_NE(o.document.entities[3]->get_if<Mesh>(), nullptr);
    // No record names a layer, so no layer has to be made and nothing is reported.
    EXPECT_TRUE(o.document.notifications.notifications().empty());
}

// Written by our writer and read back, each kind comes back as it was
// (the multiline writer's only test so far).
TEST(PolylineRoundTrip, WriterToReader) {
    using plotwerk::io::dxf::writer::testing::add;
    // The entities are built with values that the reader keeps unchanged, since the loop at the
    // end compares them whole. A value that the reader masks or replaces would fail there without
    // any error in the writer.
    CadDocument doc;
    std::vector<Handle> handles;

    Polyline2D p2;
    p2.flags = 4;  // spline fit: the POLYLINE form at every version
    p2.elevation = 1.5;
    p2.thickness = 0.5;
    p2.normal = {0, 0, -1};
    for (double x : {0.0, 1.0, 2.0}) {
        Vertex2D v;
        v.location = {x, x * 2, 1.5};
        v.bulge = x / 4;
        // The widths sit on the vertices and the polyline's own are left alone, matching what the
        // reader gives once a vertex has a width.
        v.start_width = x;
        v.end_width = 2 * x;
        // In radians, so this passes through the degrees of group 50 and back.
        v.tangent_direction = x * 0.25;
        v.flags = 8;
        p2.vertices.push_back(v);
    }
    handles.push_back(add(doc, p2));

    Polyline3D p3 = Polyline3D::from_points({{0, 0, 0}, {1, 0, 1}, {1, 1, 2}});
    p3.flags.closed = true;
    p3.elevation = 0;
    for (std::size_t i = 0; i < p3.vertices.size(); ++i) {
        // Unlike the vertices of the other polylines, these have handles of their own, and the
        // comparison below does not overwrite them: they must come back as 900, 901 and 902.
        p3.vertices[i].record.handle = Handle(0x900 + i);
        p3.vertices[i].record.layer = "V" + std::to_string(i);
    }
    handles.push_back(add(doc, p3));

    PolyfaceMesh pf;
    pf.elevation = 0.25;
    for (double x : {0.0, 1.0, 2.0, 3.0}) {
        PolyfaceVertex v = PolyfaceVertex::make({x, x, 1});
        // The bits by which the reader knows a polyface vertex, and below 128 for a face.
        v.flags = 192;
        pf.add_vertex(v);
    }
    // The negative index in the middle checks that the sign stays with its own corner.
    PolyfaceFace f1 = PolyfaceFace::quad(1, 2, -3, 4);
    f1.flags = 128;
    // One face with a true colour and one with an indexed colour, as they are read from different
    // groups, 420 and 62.
    f1.common.color = Color::rgb(1, 2, 3);
    PolyfaceFace f2 = PolyfaceFace::triangle(2, 3, 4);
    f2.flags = 128;
    f2.common.color = Color::from_index(5);
    pf.add_face(f1);
    pf.add_face(f2);
    handles.push_back(add(doc, pf));

    Mesh mesh;
    mesh.version = 2;
    mesh.blend_crease = false;
    mesh.subdivision_level = 1;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    // Faces of different sizes, so the reader must use each face's own corner count to find where
    // the next begins.
    mesh.faces = {{{0, 1, 2}}, {{0, 2, 3, 1}}};
    // The crease of 0 between two others must be written too, or the 3 would move up to the second
    // edge.
    mesh.edges = {{0, 1, 1.5}, {1, 2, 0}, {2, 0, 3}};
    handles.push_back(add(doc, mesh));

    MLine ml;
    ml.style_name = "Standard";
    ml.style_handle = Handle(0x77);
    ml.scale_factor = 2;
    // Not the reader's fallback of 1, so a lost group 70 would show.
    ml.justification = 0;
    ml.flags = 1 | 2;
    ml.element_count = 2;
    ml.start_point = {1, 1, 0};
    for (double x : {1.0, 5.0}) {
        MLineVertex v;
        v.position = {x, 1, 0};
        v.direction = {1, 0, 0};
        v.miter = {0, 1, 0};
        // Two segments, the first without fill parameters: its empty list must come back as well,
        // or the 0.25 would move to the wrong segment.
        v.segment_parameters = {{0, 0}, {0.5, -0.5}};
        v.fill_parameters = {{}, {0.25}};
        ml.vertices.push_back(v);
    }
    handles.push_back(add(doc, ml));

    Leader leader;
    leader.dimension_style = "Standard";
    leader.vertices = {{0, 0, 0}, {2, 1, 0}, {4, 1, 0.5}};
    leader.text_height = 0.75;
    leader.text_width = 3;
    leader.horizontal_direction = {0, 1, 0};
    leader.block_offset = {1, 2, 3};
    leader.annotation_offset = {0.5, 0, 0};
    // Arrowhead, path type and creation type differ from the reader's defaults of 1, 0 and 3, so
    // each group must really be written and read.
    leader.arrowhead_enabled = 0;
    leader.path_type = 1;
    leader.creation_type = 2;
    leader.hookline_direction = 1;
    leader.hookline = 1;
    leader.dimension_line_color = Color::from_index(4);
    handles.push_back(add(doc, leader));

    Tolerance tolerance;
    tolerance.text = "{\\Fgdt;j}%%v0.5";
    tolerance.insertion_point = {3, 4, 0};
    tolerance.direction = {0, 1, 0};
    tolerance.normal = {0, 0, -1};
    handles.push_back(add(doc, tolerance));

    // Two versions in two forms make four files from the one drawing.
    for (DxfVersion version : {DxfVersion::AC1014, DxfVersion::AC1024}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(version), binary ? "binary" : "text"));
            auto outcome = write_and_read(doc, version, binary);
            ASSERT_TRUE(outcome) << outcome.error().to_string();
            const CadDocument* read = &outcome->document;
            // Looks each entity up by handle, so the order of the entities in the file does not
            // matter.
            for (Handle h : handles) {
                auto original = doc.entity_index.find(h);
                auto back = read->entity_index.find(h);
                ASSERT_NE(back, read->entity_index.end()) << h.value;
                const EntityType& expected = *doc.entities[original->second];
                // A copy, so that fields which rightly change on the way can be set to the
                // original's before the whole entity is compared.
                EntityType got = *read->entities[back->second];
                SCOPED_TRACE(got.entity_type());
                ASSERT_EQ(got.tag(), expected.tag());
                // The reader settles the space of every entity from its owner.
                EXPECT_EQ(got.common().paper_space, std::optional<std::uint8_t>(2));
                got.common_mut().paper_space = expected.common().paper_space;
                // A heavy polyline reads back the handles its records were
                // written with.
                if (Polyline3D* p = got.get_if_mut<Polyline3D>()) {
                    // The original has no handle for its SEQEND; the one that came back must
                    // exist, and its value is then set aside.
                    EXPECT_TRUE(p->seqend.handle);
                    p->seqend.handle = expected.get_if<Polyline3D>()->seqend.handle;
                }
                if (Polyline2D* p = got.get_if_mut<Polyline2D>()) {
                    const Polyline2D& made = *expected.get_if<Polyline2D>();
                    EXPECT_TRUE(p->seqend.handle);
                    p->seqend.handle = made.seqend.handle;
                    // Bounded by both sizes, so a missing vertex is reported by the comparison
                    // below instead of reading past the end.
                    for (std::size_t i = 0; i < p->vertices.size() && i < made.vertices.size(); ++i) {
                        EXPECT_FALSE(p->vertices[i].record.handle.is_null());
                        p->vertices[i].record.handle = made.vertices[i].record.handle;
                    }
                }
                if (PolyfaceMesh* m = got.get_if_mut<PolyfaceMesh>()) {
                    const PolyfaceMesh& made = *expected.get_if<PolyfaceMesh>();
                    EXPECT_TRUE(m->seqend.handle);
                    m->seqend.handle = made.seqend.handle;
                    // Corners and faces are both VERTEX records and both come back with handles,
                    // so both lists are levelled.
                    for (std::size_t i = 0; i < m->vertices.size() && i < made.vertices.size(); ++i)
                        m->vertices[i].common.handle = made.vertices[i].common.handle;
                    for (std::size_t i = 0; i < m->faces.size() && i < made.faces.size(); ++i)
                        m->faces[i].common.handle = made.faces[i].common.handle;
                }
                // Compares everything not set aside above. A new field takes part through the
                // entity's equality, without a line of its own here.
                EXPECT_EQ(got, expected);
            }
        }
    }
}

}  // namespace
