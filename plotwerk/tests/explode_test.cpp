// Flattening: the shared primitives, the rules of the geometric kinds, the
// annotations and the multiline texts.

#include <gtest/gtest.h>

#include <cmath>

#include "plotwerk/entities/modification/explode.hpp"

namespace plotwerk::modification {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTau = 6.283185307179586;

// Reduces the pieces to their type names, so that one comparison checks their number, order and
// kind.
std::vector<std::string> kinds(const std::vector<EntityType>& pieces) {
    std::vector<std::string> out;
    for (const EntityType& e : pieces) out.emplace_back(e.entity_type());
    return out;
}

void expect_near(Vector3 a, Vector3 b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Explode, ArcFromBulge) {
    struct Case {
        double x2, bulge;
        Vector3 center;
        double radius, start, end;
    };
    // The bulge is the tangent of a quarter of the swept angle. For a chord of 4 and a bulge of
    // 0.5 the height of the arc is 0.5 * 2 = 1, the radius (2 * 2 + 1) / 2 = 2.5, and the centre
    // lies 1.5 to the left of the chord. Arcs run counterclockwise, so a negative bulge swaps
    // start and end.
    const Case cases[] = {
        {2, 1, {1, 0, 5}, 1, kPi, 0},
        {2, -1, {1, 0, 5}, 1, 0, kPi},
        {4, 0.5, {2, 1.5, 5}, 2.5, std::atan2(-1.5, -2) + kTau, std::atan2(-1.5, 2) + kTau},
    };
    EntityCommon source;
    source.handle = Handle(0x99);
    source.layer = "L";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bulge);
        const EntityType piece = arc_from_bulge({0, 0, 1}, source, 0, 0, c.x2, 0, c.bulge, 5, 0);
        const Arc* arc = piece.get_if<Arc>();
        ASSERT_NE(arc, nullptr);
        expect_near(arc->center, c.center);
        EXPECT_NEAR(arc->radius, c.radius, 1e-12);
        EXPECT_NEAR(arc->start_angle, c.start, 1e-12);
        EXPECT_NEAR(arc->end_angle, c.end, 1e-12);
        // A piece is a new entity: it takes the layer of its source but must not repeat its
        // handle.
        EXPECT_EQ(arc->common.handle, Handle{});
        EXPECT_EQ(std::string_view(arc->common.layer), "L");
    }
    // Equal end points leave no chord to build an arc on, so the result is a point at the given
    // elevation.
    const EntityType point = arc_from_bulge({0, 0, 1}, source, 3, 4, 3, 4, 1, 2, 0);
    ASSERT_NE(point.get_if<Point>(), nullptr);
    EXPECT_EQ(point.get_if<Point>()->location, (Vector3{3, 4, 2}));
}

TEST(Explode, InheritCommonDropsIdentity) {
    EntityCommon c;
    c.handle = Handle(5);
    c.color = Color::index(3);
    c.rare_fields_mut().reactors.push_back(Handle(7));
    c.rare_fields_mut().xdictionary_handle = Handle(8);
    c.rare_fields_mut().r12_metadata = R12Metadata{};
    // The material sits in the same rare block as the reactors and the dictionary handle, so the
    // block cannot simply be dropped as a whole: appearance stays, identity goes.
    c.rare_fields_mut().material_handle = Handle(9);
    // The pointer is set, though to an empty record, so the last check can tell a cleared pointer
    // from one that was never there.
    c.raw_record = std::make_shared<const std::vector<std::byte>>();
    const EntityCommon piece = inherit_common(c);
    EXPECT_EQ(piece.handle, Handle{});
    EXPECT_EQ(piece.color, Color::index(3));
    EXPECT_TRUE(piece.rare_fields().reactors.empty());
    EXPECT_FALSE(piece.rare_fields().xdictionary_handle);
    EXPECT_FALSE(piece.rare_fields().r12_metadata);
    EXPECT_EQ(piece.rare_fields().material_handle, Handle(9));
    EXPECT_FALSE(piece.raw_record);
}

TEST(Explode, SplineSampling) {
    // Four points of degree 3 form one knot span. A span is sampled in 16 steps, and the start
    // adds one more point, which makes 17.
    const std::vector<Vector3> cps{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    EXPECT_EQ(nurbs_points(3, cps, {}, std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}).size(), 17u);
    // Wrong count or a decreasing knot: the clamped uniform vector.
    EXPECT_EQ(nurbs_points(3, cps, {}, std::vector<double>{0, 0, 0, 1, 1, 1, 1}), nurbs_points(3, cps, {}, {}));
    EXPECT_EQ(nurbs_points(3, cps, {}, std::vector<double>{0, 0, 0, 1, 0, 1, 1, 1}), nurbs_points(3, cps, {}, {}));
    // Weights of one, or of the wrong count, give the plain curve; zero counts as one.
    EXPECT_EQ(nurbs_points(3, cps, std::vector<double>{1, 1, 1, 1 + 1e-13}, {}), nurbs_points(3, cps, {}, {}));
    EXPECT_EQ(nurbs_points(3, cps, std::vector<double>{1, 0, 1, 1}, {}), nurbs_points(3, cps, {}, {}));
    EXPECT_NE(nurbs_points(3, cps, std::vector<double>{1, 2, 1, 1}, {}), nurbs_points(3, cps, {}, {}));
    // All spans of zero length: the control points.
    EXPECT_EQ(nurbs_points(1, cps, {}, std::vector<double>{0, 0, 0, 0, 0, 0}), cps);
    // Two spans: 17 + 16.
    EXPECT_EQ(nurbs_points(2, cps, {}, {}).size(), 33u);
    // A hostile degree does not make the evaluation quadratic in the control points.
    std::vector<Vector3> many(3000, Vector3{1, 2, 3});
    EXPECT_FALSE(nurbs_points(1u << 30, many, {}, {}).empty());

    // With fit points and no control points, the fit points themselves are used. The closed flag
    // repeats the first one at the end: 3 + 1 = 4.
    Spline by_fit;
    by_fit.fit_points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    by_fit.flags.closed = true;
    EXPECT_EQ(spline_points(by_fit).size(), 4u);
    Spline closed = Spline::from_control_points(3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    closed.flags.closed = true;
    EXPECT_EQ(spline_points(closed).size(), 17u) << "already ends on its start";
    Spline one;
    one.control_points = {{1, 1, 1}};
    EXPECT_TRUE(explode_spline(one).empty());
    // The points are enough for a curve, but all its samples coincide. Segments without length are
    // dropped, so nothing is left.
    Spline same = Spline::from_control_points(3, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    EXPECT_TRUE(explode_spline(same).empty());
    // 17 samples joined in sequence give 16 lines.
    EXPECT_EQ(explode_spline(closed).size(), 16u);
}

TEST(Explode, GeometricKinds) {
    // A full circle becomes a single arc from 0 to a full turn, which keeps the thickness instead
    // of being cut into segments.
    Circle circle;
    circle.thickness = 2;
    circle.normal = {0, 0, -1};
    const auto arcs = flatten(circle);
    ASSERT_EQ(kinds(arcs), (std::vector<std::string>{"ARC"}));
    EXPECT_EQ(arcs[0].get_if<Arc>()->end_angle, kTau);
    EXPECT_EQ(arcs[0].get_if<Arc>()->thickness, 2);

    // A whole ellipse is sampled in 36 steps, and its last point makes 37. The quarter below still
    // gets 24 steps, where a share in proportion would be only 9.
    Ellipse e;
    const auto full = flatten(e);
    ASSERT_EQ(kinds(full), (std::vector<std::string>{"SPLINE"}));
    EXPECT_EQ(full[0].get_if<Spline>()->control_points.size(), 37u);
    EXPECT_TRUE(full[0].get_if<Spline>()->flags.closed);
    e.end_parameter = kPi / 2;
    EXPECT_EQ(flatten(e)[0].get_if<Spline>()->control_points.size(), 25u);
    // A start greater than the end means the arc passes through the zero parameter. The last point
    // must still lie at parameter 1, here (cos 1, 0.5 * sin 1).
    e.start_parameter = 5;
    e.end_parameter = 1;
    const Spline arc_spline = *flatten(e)[0].get_if<Spline>();
    expect_near(arc_spline.control_points.back(), Vector3{std::cos(1.0), 0.5 * std::sin(1.0), 0});
    // Without a major axis the ellipse has neither size nor direction, so there are no pieces.
    e.major_axis = {};
    EXPECT_TRUE(flatten(e).empty());

    LwPolyline lw;
    // The third number is the bulge of the segment that begins at that vertex, so the 1 on the
    // second vertex bends the second segment. Closing the polyline adds a segment from the last
    // vertex, whose bulge of 0 makes it a line.
    lw.vertices = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}};
    EXPECT_EQ(kinds(flatten(lw)), (std::vector<std::string>{"LINE", "ARC"}));
    lw.flags = 1;
    EXPECT_EQ(kinds(flatten(lw)), (std::vector<std::string>{"LINE", "ARC", "LINE"}));

    Polyline2D p2;
    // With this normal the local x axis points along world -x. Lines are stored in world
    // coordinates, so the start (1, 0, 2) becomes (-1, 0, -2). Arcs stay in the local system and
    // carry the normal along, which is why the centre is still (4, 0, 2).
    p2.normal = {0, 0, -1};
    Vertex2D a, b, c;
    a.location = {1, 0, 2};
    a.bulge = 0;
    b.location = {3, 0, 2};
    b.bulge = 1;
    c.location = {5, 0, 2};
    p2.vertices = {a, b, c};
    const auto p2_pieces = flatten(p2);
    ASSERT_EQ(kinds(p2_pieces), (std::vector<std::string>{"LINE", "ARC"}));
    EXPECT_EQ(p2_pieces[0].get_if<Line>()->start, (Vector3{-1, 0, -2}));
    expect_near(p2_pieces[1].get_if<Arc>()->center, {4, 0, 2});
    EXPECT_EQ(p2_pieces[1].get_if<Arc>()->normal, (Vector3{0, 0, -1}));

    // The repeated fourth corner makes this a triangle, so no edge of zero length appears among
    // the three.
    Solid tri = Solid::make({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
    EXPECT_EQ(flatten(tri).size(), 3u);
    // The corners of a solid are stored in zigzag order. The outline has to visit the fourth
    // before the third, or two of the lines would cross as diagonals.
    Solid quad = Solid::make({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    const auto quad_lines = flatten(quad);
    ASSERT_EQ(quad_lines.size(), 4u);
    EXPECT_EQ(quad_lines[1].get_if<Line>()->end, (Vector3{1, 1, 0})) << "c1, c2, c4, c3";

    Face3D face = Face3D::make({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    // Each bit hides one edge: 5 is 1 + 4, the first and the third. The second and fourth remain,
    // starting at the second and fourth corners.
    face.invisible_edges = 5;
    const auto edges = flatten(face);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].get_if<Line>()->start, (Vector3{1, 0, 0}));
    EXPECT_EQ(edges[1].get_if<Line>()->start, (Vector3{0, 1, 0}));

    MLine ml;
    // The 2 closes the line. Four vertices then have four segments, and two parallel lines for
    // each make 8.
    ml.flags = 2;
    for (int k = 0; k < 4; ++k) ml.vertices.push_back(MLineVertex{{double(k), 0, 0}, {1, 0, 0}, {0, 2, 0}, {}, {}});
    EXPECT_EQ(flatten(ml).size(), 8u);
    // With two vertices a closing segment would only run back over the first, so just the two
    // parallel lines of one segment remain.
    ml.vertices.resize(2);
    EXPECT_EQ(flatten(ml).size(), 2u);
    // Under another style name the segment gives one line instead of the pair.
    ml.style_name = "Other";
    EXPECT_EQ(flatten(ml).size(), 1u);

    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}};
    // The five-cornered face is cut into a fan of three triangles around its first vertex: 0 1 2,
    // 0 2 3 and 0 3 4. The face with two indices is dropped. An index outside the vertex list does
    // not drop its face: that corner falls back to the origin.
    mesh.faces = {MeshFace{{0, 1, 2, 3, 4}}, MeshFace{{0, 1}}, MeshFace{{0, 1, 99}}};
    const auto fan = flatten(mesh);
    ASSERT_EQ(fan.size(), 4u);
    EXPECT_EQ(fan[2].get_if<Face3D>()->second_corner, (Vector3{0, 1, 0}));
    EXPECT_EQ(fan[3].get_if<Face3D>()->third_corner, (Vector3{}));

    PolyfaceMesh pf;
    for (int k = 0; k < 3; ++k) pf.add_vertex(PolyfaceVertex::make({double(k), 1, 0}));
    // Indices count from 1. The minus sign on the second one hides the second edge, which is bit
    // value 2 in the resulting face, and the missing fourth index is filled by repeating the third
    // corner.
    pf.add_face(PolyfaceFace::quad(1, -2, 3, 0));
    const auto faces = flatten(pf);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].get_if<Face3D>()->invisible_edges, 2);
    EXPECT_EQ(faces[0].get_if<Face3D>()->fourth_corner, (Vector3{2, 1, 0}));

    PolygonMesh grid;
    // An open grid of 2 by 3 vertices has (2 - 1) * (3 - 1) = 2 cells. If fewer than 2 * 3
    // vertices are present, no faces are made at all.
    grid.m_vertex_count = 2;
    grid.n_vertex_count = 3;
    for (int k = 0; k < 6; ++k) grid.vertices.push_back({{double(k), 0, 0}, 64});
    EXPECT_EQ(flatten(grid).size(), 2u);
    grid.vertices.pop_back();
    EXPECT_TRUE(flatten(grid).empty());

    // An empty result is the ordinary answer for these records and not an error. A line is already
    // a primitive, so it gives no pieces either.
    for (const EntityType& none : {EntityType(TableEntity{}), EntityType(Tolerance{}), EntityType(Insert{}),
                                   EntityType(Viewport{}), EntityType(Line{})})
        EXPECT_TRUE(flatten(none).empty()) << none.entity_type();
}

TEST(Explode, HatchBoundaries) {
    Hatch h = Hatch::solid();
    h.elevation = 3;
    BoundaryPath path;
    // Each edge is flattened in its own way and in order. The spline edge gets a single control
    // point below and yields nothing, while the closed polyline edge yields two pieces, a line and
    // an arc. The elevation of the hatch becomes the z of the flat coordinates.
    path.edges = {LineEdge{{0, 0}, {1, 0}}, CircularArcEdge{{0, 0}, 1, 0, kPi / 2, false},
                  EllipticArcEdge{{0, 0}, {2, 0}, 0.5, 0.25, 1, false}, SplineEdge{}, PolylineEdge{{{0, 0, 0}, {1, 0, 1}}, true}};
    std::get<SplineEdge>(path.edges[3]).control_points = {{0, 0, 1}};
    h.boundary_paths.push_back(path);
    const auto pieces = flatten(h);
    EXPECT_EQ(kinds(pieces), (std::vector<std::string>{"LINE", "ARC", "ELLIPSE", "LINE", "ARC"}));
    const Arc* cw = pieces[1].get_if<Arc>();
    EXPECT_EQ(cw->start_angle, kPi / 2);
    EXPECT_EQ(cw->end_angle, 0);
    EXPECT_EQ(pieces[2].get_if<Ellipse>()->start_parameter, -1);
    EXPECT_EQ(pieces[0].get_if<Line>()->start, (Vector3{0, 0, 3}));
}

TEST(Explode, Dimensions) {
    DimensionAligned aligned = DimensionAligned::make({0, 0, 0}, {10, 0, 0});
    aligned.definition_point = {5, 5, 0};
    aligned.base.text_middle_point = {5, 5, 0};
    const auto pieces = flatten(Dimension(aligned));
    ASSERT_EQ(kinds(pieces), (std::vector<std::string>{"LINE", "LINE", "LINE", "LINE", "LINE", "SOLID", "SOLID", "MTEXT"}));
    // In order: the two extension lines from the measured points up to y = 5, the line between the
    // measured points, and the dimension line in two halves that meet at the middle of the text.
    const std::pair<Vector3, Vector3> lines[] = {
        {{0, 0, 0}, {0, 5, 0}}, {{10, 0, 0}, {10, 5, 0}}, {{0, 0, 0}, {10, 0, 0}}, {{0, 5, 0}, {5, 5, 0}}, {{5, 5, 0}, {10, 5, 0}}};
    for (std::size_t k = 0; k < 5; ++k) {
        expect_near(pieces[k].get_if<Line>()->start, lines[k].first);
        expect_near(pieces[k].get_if<Line>()->end, lines[k].second);
    }
    // The arrow tip touches the end of the dimension line. The arrow is 2.5 long and a third as
    // wide, which puts its rear corners 2.5 / 6 = 5 / 12 above and below.
    const Solid* arrow = pieces[5].get_if<Solid>();
    expect_near(arrow->first_corner, {0, 5, 0});
    expect_near(arrow->second_corner, {2.5, 5 + 5.0 / 12, 0});
    expect_near(arrow->third_corner, {2.5, 5 - 5.0 / 12, 0});
    const MText* text = pieces[7].get_if<MText>();
    EXPECT_EQ(text->value, "\\A1;10.0000");
    EXPECT_EQ(text->height, 2.5);
    EXPECT_EQ(text->insertion_point, (Vector3{5, 5, 0}));

    struct TextCase {
        std::optional<std::string> user;
        std::string text;
        std::optional<std::string> expected;
    };
    // A replacement text wins over the override, even when it is empty. Without one, a single
    // space suppresses the text and <> stands for the measured value. The alignment prefix is
    // added unless the text brings its own.
    const TextCase texts[] = {
        {std::nullopt, " ", std::nullopt},
        {std::nullopt, "R<>", "\\A1;R10.0000"},
        {"\\A0;x", "ignored", "\\A0;x"},
        {"", "ignored", "\\A1;"},
    };
    for (const TextCase& c : texts) {
        DimensionAligned d = aligned;
        d.base.replacement_text = c.user;
        d.base.text_override = c.text;
        const auto out = flatten(Dimension(d));
        // The text is the last piece. When it is suppressed, the last piece is of another kind and
        // the lookup gives null.
        const MText* m = out.back().get_if<MText>();
        if (!c.expected) {
            EXPECT_EQ(m, nullptr);
        } else {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->value, *c.expected);
        }
    }

    DimensionLinear linear = DimensionLinear::make({0, 0, 0}, {3, 4, 0});
    // The dimension line is turned by a quarter and passes through x = -2. The extension lines
    // therefore run horizontally, and the points (0, 0) and (3, 4) keep their y.
    linear.rotation = kPi / 2;
    linear.definition_point = {-2, 0, 0};
    const auto vertical = flatten(Dimension(linear));
    expect_near(vertical[0].get_if<Line>()->end, {-2, 0, 0});
    expect_near(vertical[1].get_if<Line>()->end, {-2, 4, 0});

    // Coinciding measured points leave no direction between them, yet the full set of pieces must
    // still come out.
    DimensionAligned same = DimensionAligned::make({1, 1, 0}, {1, 1, 0});
    EXPECT_EQ(kinds(flatten(Dimension(same))),
              (std::vector<std::string>{"LINE", "LINE", "LINE", "LINE", "LINE", "SOLID", "SOLID", "MTEXT"}));

    EXPECT_EQ(kinds(flatten(Dimension(DimensionRadius::make({0, 0, 0}, {1, 0, 0})))),
              (std::vector<std::string>{"LINE", "MTEXT"}));
}

TEST(Explode, Leaders) {
    Leader leader;
    // A single vertex has no segment to draw.
    leader.vertices = {{0, 0, 0}};
    EXPECT_TRUE(flatten(leader).empty());
    leader.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    EXPECT_EQ(flatten(leader).size(), 2u);

    MultiLeader ml;
    // Line type 0 hides the leader line, which leaves the text alone although a root with a line
    // is present.
    ml.leader_line_type = 0;
    ml.context.has_text_contents = true;
    ml.context.text_label = "note";
    LeaderRoot root;
    LeaderLine line;
    line.points = {{0, 0, 0}, {1, 0, 0}};
    // The root ends exactly where the line does, so no further segment is needed to join them.
    root.last_leader_line_point = {1, 0, 0};
    root.lines.push_back(line);
    ml.context.leader_roots.push_back(root);
    EXPECT_EQ(kinds(flatten(ml)), (std::vector<std::string>{"MTEXT"}));
    ml.leader_line_type = 1;
    ml.dogleg_enabled = false;
    ml.arrowhead_size = 2;
    EXPECT_EQ(kinds(flatten(ml)), (std::vector<std::string>{"LINE", "MTEXT"})) << "an arrowhead longer than the segment";
    // The arrowhead now fits into the segment of length 1. It takes up the first 0.5, and the line
    // starts behind it.
    ml.arrowhead_size = 0.5;
    const auto with_arrow = flatten(ml);
    ASSERT_EQ(kinds(with_arrow), (std::vector<std::string>{"SOLID", "LINE", "MTEXT"}));
    expect_near(with_arrow[1].get_if<Line>()->start, {0.5, 0, 0});

    std::vector<EntityType> out;
    LeaderLine broken;
    // The leading 0 is the segment that the breaks belong to, matching the index passed below. The
    // gaps 2 to 4 and 3 to 6 overlap and must act as one gap from 2 to 6, which leaves 0 to 2 and
    // 6 to 10.
    broken.break_info.push_back({0, {{{2, 0, 0}, {4, 0, 0}}, {{3, 0, 0}, {6, 0, 0}}}});
    emit_broken_leader_segment(out, EntityCommon{}, broken, 0, {0, 0, 0}, {10, 0, 0});
    ASSERT_EQ(out.size(), 2u);
    expect_near(out[0].get_if<Line>()->end, {2, 0, 0});
    expect_near(out[1].get_if<Line>()->start, {6, 0, 0});
    // The pieces are appended to the list, so it has to be emptied before the next call.
    out.clear();
    // A gap that starts before the segment is cut off at its start, so only the part from 3 to 10
    // remains.
    broken.break_info[0].breaks = {{{-5, 0, 0}, {3, 0, 0}}};
    emit_broken_leader_segment(out, EntityCommon{}, broken, 0, {0, 0, 0}, {10, 0, 0});
    ASSERT_EQ(out.size(), 1u);
    expect_near(out[0].get_if<Line>()->start, {3, 0, 0});
}

std::vector<Text> texts_of(const std::vector<EntityType>& pieces) {
    std::vector<Text> out;
    for (const EntityType& e : pieces)
        if (const Text* t = e.get_if<Text>()) out.push_back(*t);
    // Pieces of another kind are skipped by the loop, so without this comparison they would go
    // unnoticed.
    EXPECT_EQ(out.size(), pieces.size()) << "only texts";
    return out;
}

TEST(Explode, MultilineTexts) {
    MText m;
    m.value = "Hello";
    m.height = 2.5;
    m.attachment_point = 1;
    auto t = texts_of(explode_mtext(m));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, "Hello");
    // The anchor is the top left corner, while a text is placed by its baseline, one height of 2.5
    // lower. With the middle centre anchor below, the block moves up by half its height, to -1.25.
    expect_near(t[0].insertion_point, {0, -2.5, 0});
    EXPECT_FALSE(t[0].alignment_point);
    m.attachment_point = 5;
    t = texts_of(explode_mtext(m));
    expect_near(t[0].insertion_point, {0, -1.25, 0});
    EXPECT_EQ(t[0].horizontal_alignment, 1);
    ASSERT_TRUE(t[0].alignment_point);

    MText two;
    two.value = "a\\Pb";
    two.attachment_point = 7;
    t = texts_of(explode_mtext(two));
    ASSERT_EQ(t.size(), 2u);
    // Baselines are 5 / 3 of the height apart. The anchor is at the bottom, so the last line sits
    // at 0 and the first above it.
    EXPECT_NEAR(t[0].insertion_point.y, 5.0 / 3, 1e-12);
    EXPECT_NEAR(t[1].insertion_point.y, 0, 1e-12);

    MText words;
    words.value = "one two three";
    // Each character is taken as 0.6 wide: "one two" needs 7 * 0.6 = 4.2 and fits into 5, while
    // all 13 characters would need 7.8. A width of 0 turns wrapping off.
    words.rectangle_width = 5;
    t = texts_of(explode_mtext(words));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].value, "one two");
    EXPECT_EQ(t[1].value, "three");
    words.rectangle_width = 0;
    EXPECT_EQ(explode_mtext(words).size(), 1u);

    MText gap;
    // The line with only a space makes no text but still takes up its height, so the two remaining
    // texts are two line steps apart.
    gap.value = "a\\P \\Pc";
    t = texts_of(explode_mtext(gap));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].insertion_point.y - t[1].insertion_point.y, 2 * 5.0 / 3, 1e-12);

    MText columns;
    columns.value = "1\\P2\\P3\\P4\\P5\\P6";
    columns.column_type = 1;
    columns.column_count = 2;
    // The six lines fill two columns of width 10. With reversed flow the first column is the right
    // one, at x = 10, and the last line ends up at x = 0.
    columns.column_flow_reversed = true;
    columns.rectangle_width = 10;
    t = texts_of(explode_mtext(columns));
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].insertion_point.x, 10);
    EXPECT_EQ(t[5].insertion_point.x, 0);

    MText formatted;
    // The height change ends with the closing brace, so the second text is back at 1. It starts
    // after three characters of double height: 3 * 0.6 * 2 = 3.6.
    formatted.value = "{\\H2x;Big}small";
    t = texts_of(explode_mtext(formatted));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].height, 2);
    EXPECT_EQ(t[1].height, 1);
    EXPECT_NEAR(t[1].insertion_point.x, 3.6, 1e-12);
    EXPECT_NEAR(t[0].insertion_point.y, -1, 1e-12);

    MText oblique;
    // The slant is given in degrees and stored in radians. It is kept apart from the rotation,
    // which passes through unchanged.
    oblique.value = "\\Q15;slant";
    oblique.rotation = 0.5;
    t = texts_of(explode_mtext(oblique));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].oblique_angle, 15 * kPi / 180, 1e-12);
    EXPECT_EQ(t[0].rotation, 0.5);

    MText stacked;
    // A stacked fraction becomes one text of three characters, and what follows starts after their
    // width. The separator ^ is replaced by a space.
    stacked.value = "\\S1/2;x";
    t = texts_of(explode_mtext(stacked));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].value, "1/2");
    EXPECT_NEAR(t[1].insertion_point.x, 0.6 * 3, 1e-12);
    stacked.value = "\\S1^2;";
    EXPECT_EQ(texts_of(explode_mtext(stacked))[0].value, "1 2");

    MText flat;
    // A zero normal gives no plane, so the axes fall back to the default ones, while the texts
    // keep the normal they were given.
    flat.normal = {0, 0, 0};
    flat.value = "x";
    const auto axes = mtext_axes(flat);
    EXPECT_EQ(axes[0], (Vector3{1, 0, 0}));
    EXPECT_EQ(texts_of(explode_mtext(flat))[0].normal, (Vector3{0, 0, 0}));
    flat.normal = {0, 0, 1};
    // A direction along the normal has no part within the text plane, so the x axis is taken from
    // the normal alone.
    flat.direction = Vector3{0, 0, 5};
    EXPECT_EQ(mtext_axes(flat)[0], Matrix3::arbitrary_axis({0, 0, 1}).column(0));
    MText empty;
    empty.value = "";
    EXPECT_TRUE(explode_mtext(empty).empty());
}

}  // namespace
}  // namespace plotwerk::modification
