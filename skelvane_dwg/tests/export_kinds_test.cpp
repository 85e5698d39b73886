// Hatches, meshes, dimensions and images.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "skelvane_dwg/export_convert.hpp"
#include "skelvane_dwg/tests/export_fixture.hpp"

namespace {

namespace ex = skelvane_dwg::exchange;
namespace xp = skelvane_dwg::export_;
using plotwerk::Vector3;

constexpr double kPi = 3.141592653589793;

// This is a bare member of the document's root object, without enclosing braces, so that tests can
// splice it in beside their own members. Records name the style by its "D".
const char* kStyles = R"("dimensionStyles": [{"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2,
    "separator": ".", "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625, "extensionBeyond": 1.25,
    "gap": 0.625}])";

// The record read from JSON (with the style "D" available).
ex::Entity record(std::string_view entity) {
    auto doc = exchange_test::read_entity(entity, kStyles);
    // One record must come back. A record that reads without an error but leaves the list empty
    // fails here too, and the message is then the record's own text, as there is no read error to
    // show.
    if (!doc || doc->entities.size() != 1) {
        ADD_FAILURE() << (doc ? std::string(entity) : doc.error());
        return {};
    }
    return std::move(doc->entities[0]);
}

// Gives the corners counterclockwise from (at, at), all at height 0. For example, square(6, 2)
// runs from 2 to 8 on both axes.
std::string square(double size, double at = 0) {
    return fmt::format("[[{0}, {0}, 0], [{1}, {0}, 0], [{1}, {1}, 0], [{0}, {1}, 0]]", at, at + size);
}

// ---- hatches --------------------------------------------------------------

TEST(ExportHatch, PatternNamesAndLines) {
    // An empty or blank name falls back to a bare "ORRIN". "Solid" gets a prefix because, in any
    // case of letters, it would collide with the name that solid fills use, and this hatch has
    // lines. The bar in "a|b" is replaced by "$0$".
    struct Case {
        const char* pattern;
        const char* name;
    } cases[] = {{"", "ORRIN"}, {"  ", "ORRIN"}, {"Solid", "ORRIN_Solid"}, {"ANSI31", "ANSI31"}, {"a|b", "a$0$b"}};
    for (const auto& c : cases) {
        // Doubled braces are literal braces to fmt; the two single pairs take the loop and the
        // pattern name.
        auto e = record(fmt::format(R"({{"type": "hatch", "loops": [{}], "pattern": "{}",
            "lines": [{{"angle": 45, "origin": [1, 2], "offset": [0, 3], "dashes": [1, -0.5]}}]}})",
                                    square(1), c.pattern));
        const auto h = xp::convert_hatch(std::get<ex::Hatch>(e.shape));
        EXPECT_EQ(h.pattern.name, c.name) << c.pattern;
        EXPECT_FALSE(h.solid_fill);
        EXPECT_EQ(h.pattern_type, 2);
        ASSERT_EQ(h.pattern.lines.size(), 1u);
        // The record gives degrees and the converted line holds radians, so 45 becomes pi / 4.
        EXPECT_DOUBLE_EQ(h.pattern.lines[0].angle, kPi / 4);
        EXPECT_EQ(h.pattern.lines[0].base_point, (plotwerk::Vector2{1, 2}));
        EXPECT_EQ(h.pattern.lines[0].dash_lengths, (std::vector<double>{1, -0.5}));
    }
    // The solid flag wins over a pattern given with it: the name "X" and its line are both
    // dropped, so the result can't be both a solid and a line hatch.
    auto solid = record(fmt::format(R"({{"type": "hatch", "solid": true, "loops": [{}], "pattern": "X",
        "lines": [{{"angle": 0, "origin": [0, 0], "offset": [0, 1]}}]}})",
                                    square(1)));
    const auto h = xp::convert_hatch(std::get<ex::Hatch>(solid.shape));
    EXPECT_EQ(h.pattern.name, "SOLID");
    EXPECT_TRUE(h.pattern.lines.empty());
    EXPECT_TRUE(h.solid_fill);
}

// The squares span 0 to 10, 2 to 8, 4 to 6 and 20 to 21, which puts them at nesting depths 0, 1, 2
// and 0. Even depths are outer loops and odd depths are islands.
TEST(ExportHatch, LoopsNestAsOuterAndIslands) {
    auto e = record(fmt::format(R"({{"type": "hatch", "solid": true, "loops": [{}, {}, {}, {}]}})", square(10),
                                square(6, 2), square(2, 4), square(1, 20)));
    const auto h = xp::convert_hatch(std::get<ex::Hatch>(e.shape));
    ASSERT_EQ(h.boundary_paths.size(), 4u);
    // Bit 2 marks a polyline path and is set on all four; bit 1 marks an outer loop. The island at
    // depth 1 therefore has 2 and the others have 3.
    const std::uint32_t flags[] = {3, 2, 3, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& path = h.boundary_paths[i];
        EXPECT_EQ(path.flags, flags[i]) << i;
        ASSERT_EQ(path.edges.size(), 1u);
        const auto* edge = std::get_if<plotwerk::PolylineEdge>(&path.edges[0]);
        ASSERT_TRUE(edge);
        EXPECT_TRUE(edge->closed);
        EXPECT_EQ(edge->vertices.size(), 4u);
        EXPECT_EQ(edge->vertices[0].bulge, 0);
        EXPECT_TRUE(path.boundary_handles.empty());
    }
}

// Loop i spans i to 3000 - i, so all 1001 loops nest strictly, down to 1000 to 2000. Depth alone
// would make every second one an island with flags 2; expecting 3 throughout shows that nesting is
// not worked out for this many loops.
TEST(ExportHatch, TooManyLoopsAreAllOuter) {
    ex::Hatch hatch;
    hatch.solid = true;
    for (int i = 0; i < 1001; ++i) {
        const double a = i, b = 3000 - i;
        hatch.loops.push_back({{a, a}, {b, a}, {b, b}, {a, b}});
    }
    const auto h = xp::convert_hatch(hatch);
    for (const auto& path : h.boundary_paths) EXPECT_EQ(path.flags, 3u);
}

// ---- meshes ---------------------------------------------------------------

ex::Mesh mesh(std::vector<ex::Point3> positions, std::vector<std::array<std::uint32_t, 3>> triangles) {
    return ex::Mesh{std::move(positions), std::move(triangles)};
}

// Corner numbers count from 1. A negative number hides the edge that starts at that corner, and a
// fourth number of 0 means a triangle.
std::vector<std::array<std::int16_t, 4>> faces_of(const plotwerk::PolyfaceMesh& m) {
    std::vector<std::array<std::int16_t, 4>> out;
    for (const auto& f : m.faces) out.push_back({f.index1, f.index2, f.index3, f.index4});
    return out;
}

// The triangles share the diagonal 0-2, which disappears in the merged face. The four sides left
// border no other triangle, so they stay visible and every corner number is positive.
TEST(ExportMesh, CoplanarPairsMergeIntoQuads) {
    auto out = xp::convert_mesh(mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}), "M",
                                plotwerk::Color::index(1));
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].faces.size(), 1u);
    EXPECT_EQ(out[0].vertices.size(), 4u);
    const auto& f = out[0].faces[0];
    EXPECT_GT(f.index1, 0);
    EXPECT_GT(f.index2, 0);
    EXPECT_GT(f.index3, 0);
    EXPECT_GT(f.index4, 0);
    EXPECT_EQ(f.common.layer, "M");
    EXPECT_EQ(f.common.color, plotwerk::Color::index(1));
    EXPECT_EQ(out[0].vertices[0].common.layer, "M");
}

// The lifted corner is about 0.707 from the shared edge, so the real fold is atan(sin(r) / 0.707):
// about 13.8 degrees for 10 and 35.3 for 30. The hiding limit has to lie between those two.
// Neither pair is flat, so both keep two faces and only the visibility of the edge changes.
TEST(ExportMesh, FoldedEdgesHideBelowTheAngle) {
    for (double degrees : {10.0, 30.0}) {
        const double r = degrees * xp::kDegrees;
        auto out = xp::convert_mesh(
            mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, std::sin(r)}}, {{0, 1, 2}, {1, 3, 2}}), "0",
            plotwerk::Color::by_layer());
        ASSERT_EQ(out.size(), 1u);
        auto faces = faces_of(out[0]);
        ASSERT_EQ(faces.size(), 2u) << degrees;
        // The shared edge 1-2 starts at the second corner of the first face
        // and at the third corner of the second.
        EXPECT_EQ(faces[0][1] < 0, degrees < 20) << degrees;
        EXPECT_EQ(faces[1][2] < 0, degrees < 20) << degrees;
        EXPECT_EQ(out[0].faces[0].common.color, plotwerk::Color::by_layer());
    }
}

// The strip is 2 by 1 and could be covered by two quads. The first triangle is joined to (1, 5, 2)
// over edge 1-2 instead, which leaves (0, 2, 3) and (1, 4, 5) without partners, hence three faces.
// A change in the order of merging changes these numbers.
TEST(ExportMesh, MergingIsGreedy) {
    auto out = xp::convert_mesh(mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                                     {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}}),
                                "0", plotwerk::Color::by_layer());
    ASSERT_EQ(out.size(), 1u);
    auto faces = faces_of(out[0]);
    ASSERT_EQ(faces.size(), 3u);
    // (1, 5, 2, 0) with vertex numbers in first-use order: 1->1, 5->2, 2->3,
    // 0->4; its sides 1-5 and 2-0 border the two coplanar triangles left over.
    EXPECT_EQ(faces[0], (std::array<std::int16_t, 4>{-1, 2, -3, 4}));
    EXPECT_EQ(faces[1][3], 0);  // a triangle
    EXPECT_LT(faces[1][0], 0);  // its edge 0-2 is the hidden diagonal
}

// Positions 3 and 4 repeat 0 and 1, and -0.0 must count as equal to 0.0; a comparison of bits
// would give four vertices. Triangle (0, 3, 1) then has two equal corners and is dropped, while
// (3, 4, 2), now the same as the first, is kept.
TEST(ExportMesh, SharedPositionsAndCollapsedTriangles) {
    auto out = xp::convert_mesh(mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0, 0, 0}, {1, 0, 0}},
                                     {{0, 1, 2}, {3, 4, 2}, {0, 3, 1}}),
                                "0", plotwerk::Color::by_layer());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].vertices.size(), 3u);
    EXPECT_EQ(out[0].faces.size(), 2u);
}

// The triangles stand 3 apart and share no corner, so they need 120000 vertices. Face corners are
// signed 16-bit numbers, which reach 32767, so at least four meshes are needed.
TEST(ExportMesh, LargeMeshesAreSplit) {
    ex::Mesh m;
    for (std::uint32_t i = 0; i < 40000; ++i) {
        const double x = i * 3.0;
        m.positions.push_back({x, 0, 0});
        m.positions.push_back({x + 1, 0, 0});
        m.positions.push_back({x, 1, 0});
        m.triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    auto out = xp::convert_mesh(m, "0", plotwerk::Color::by_layer());
    ASSERT_GT(out.size(), 1u);
    std::size_t faces = 0;
    for (const auto& p : out) {
        EXPECT_LE(p.vertices.size(), 32767u);
        faces += p.faces.size();
    }
    // Splitting must neither lose a face nor repeat one across the pieces.
    EXPECT_EQ(faces, 40000u);
}

// ---- dimensions -----------------------------------------------------------

plotwerk::Dimension dimension(std::string_view members) {
    // The given members go on top of these defaults; the ordinate case replaces "start" this way.
    auto e = record(exchange_test::with_members(R"({"type": "dimension", "measurement": 7, "style": "D", "start": [1, 0, 0],
        "end": [0, 1, 0], "textAt": [2, 2, 0], "parts": []})", members));
    const auto* d = ex::get_if<ex::Dimension>(&e.shape);
    if (!d) return {};
    xp::Names names;
    names.dimension_styles = {"D"};
    return xp::convert_dimension(*d, names);
}

TEST(ExportDimension, KindsAndRoles) {
    auto linear = dimension(R"("kind": "linear", "rotation": 90, "line": [0, 5, 0], "text": "%%c5")");
    const auto* l = std::get_if<plotwerk::DimensionLinear>(&linear.kind);
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->rotation, kPi / 2);
    EXPECT_EQ(l->definition_point, (Vector3{0, 5, 0}));
    // Each percent sign is written as "%%%", the code for a literal percent sign. The two in
    // "%%c5" become six, so the text shows as typed and not as a diameter sign.
    EXPECT_EQ(l->base.text_override, "%%%%%%c5");
    EXPECT_EQ(l->base.replacement_text, "%%%%%%c5");
    EXPECT_EQ(l->base.style_name, "D");
    // Conversion alone leaves the block unnamed; the builder fills the name in when it makes the
    // block for the parts.
    EXPECT_TRUE(l->base.block_name.empty());
    EXPECT_TRUE(l->base.user_positioned_text);
    EXPECT_DOUBLE_EQ(l->base.actual_measurement, 7);

    auto radius = dimension(R"("kind": "radius")");
    const auto* r = std::get_if<plotwerk::DimensionRadius>(&radius.kind);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->center, (Vector3{1, 0, 0}));
    EXPECT_EQ(r->chord_point, (Vector3{0, 1, 0}));
    // The record has no "text", so there is no override to carry over.
    EXPECT_FALSE(r->base.replacement_text);

    auto diameter = dimension(R"("kind": "diameter")");
    const auto* dd = std::get_if<plotwerk::DimensionDiameter>(&diameter.kind);
    ASSERT_TRUE(dd);
    // For a diameter the end comes first and the start is the far point, whereas a radius takes
    // the start as its center.
    EXPECT_EQ(dd->chord_point, (Vector3{0, 1, 0}));
    EXPECT_EQ(dd->far_chord_point, (Vector3{1, 0, 0}));

    auto ordinate = dimension(R"("kind": "ordinate", "axis": "y", "start": [4, 5, 6])");
    const auto* o = std::get_if<plotwerk::DimensionOrdinate>(&ordinate.kind);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->is_ordinate_type_x);
    // The origin keeps only the height of the start point: (4, 5, 6) gives (0, 0, 6).
    EXPECT_EQ(o->origin, (Vector3{0, 0, 6}));
    // The measurement is carried over from the record and not computed again; the start's y is 5,
    // yet 7 stays.
    EXPECT_DOUBLE_EQ(o->base.actual_measurement, 7);
    auto along_x = dimension(R"("kind": "ordinate")");
    // Without an "axis" the ordinate is along x.
    EXPECT_TRUE(std::get<plotwerk::DimensionOrdinate>(along_x.kind).is_ordinate_type_x);

    auto arc = dimension(R"("kind": "arc", "vertex": [0, 0, 0])");
    const auto* a = std::get_if<plotwerk::DimensionArc>(&arc.kind);
    ASSERT_TRUE(a);
    // The angles are those of the start and end points seen from the vertex, in radians: (1, 0)
    // lies at 0 and (0, 1) at pi / 2.
    EXPECT_DOUBLE_EQ(a->start_angle, 0);
    EXPECT_DOUBLE_EQ(a->end_angle, kPi / 2);

    auto jogged = dimension(R"("kind": "jogged")");
    // The record gives no jog angle, so this is the value the conversion supplies.
    EXPECT_DOUBLE_EQ(std::get<plotwerk::DimensionLargeRadial>(jogged.kind).jog_angle, kPi / 4);
}

TEST(ExportDimension, TheBuilderNamesTheLiftedBlock) {
    auto built = export_test::built(exchange_test::read_entity(
        R"({"type": "dimension", "kind": "aligned", "measurement": 5, "style": "D", "start": [0, 0, 0],
            "end": [5, 0, 0], "textAt": [2, 1, 0],
            "parts": [{"type": "line", "start": [0, 0, 0], "end": [5, 0, 0]}]})",
        kStyles));
    const auto& cad = built.document;
    const auto* block = cad.block_records.get("*D1");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->entity_handles.size(), 1u);
    const auto* model = cad.block_records.get("*Model_Space");
    // The line from the parts lives in "*D1" alone; listing it in model space as well would draw
    // it twice.
    ASSERT_EQ(model->entity_handles.size(), 1u);
    const auto* d = cad.get_entity(model->entity_handles[0])->get_if<plotwerk::Dimension>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->base().block_name, "*D1");
    EXPECT_EQ(built.summary.blocks, 1u);
}

// ---- images ---------------------------------------------------------------

TEST(ExportImage, DefinitionsAreSharedPerSource) {
    // Here u and v are the full edges of the picture, 20 by 10 units over 200 by 100 pixels.
    auto image = [](const char* source, const char* extra = "") {
        return fmt::format(R"({{"type": "image", "source": "{}", "origin": [0, 0, 0], "u": [20, 0, 0],
            "v": [0, 10, 0], "pixels": [200, 100]{}}})",
                           source, extra);
    };
    // Four backslashes here are two in the JSON and one in the source that is read.
    const std::string list = image("C:\\\\maps\\\\site.png", R"(, "clip": [[0, 0], [1, 0], [1, 1]])") + "," +
                             image("C:\\\\maps\\\\site.png") + "," + image("/other/site.jpg") + "," +
                             image("SITE.tif") + "," + image("photos/.png");
    auto built = export_test::built(exchange_test::read(std::string(R"("entities": [)") + list + "]"));
    const auto& cad = built.document;
    const auto* root = cad.get_object(cad.header.named_objects_dictionary)->get_if<plotwerk::Dictionary>();
    ASSERT_TRUE(root);
    auto dict_handle = root->get("ACAD_IMAGE_DICT");
    ASSERT_TRUE(dict_handle);
    const auto* dict = cad.get_object(*dict_handle)->get_if<plotwerk::Dictionary>();
    ASSERT_TRUE(dict);
    std::vector<std::string> names;
    for (const auto& entry : dict->entries) names.push_back(entry.name);
    // Five images give four definitions, since the first two have the same source. Names come from
    // the file name without its extension and are compared without regard to case, so "SITE"
    // clashes with "site" and takes the next free number, 3. An empty name becomes "_".
    EXPECT_EQ(names, (std::vector<std::string>{"site", "site_2", "SITE_3", "_"}));

    const auto* model = cad.block_records.get("*Model_Space");
    ASSERT_EQ(model->entity_handles.size(), 5u);
    const auto* first = cad.get_entity(model->entity_handles[0])->get_if<plotwerk::RasterImage>();
    const auto* second = cad.get_entity(model->entity_handles[1])->get_if<plotwerk::RasterImage>();
    ASSERT_TRUE(first && second);
    // Dictionary, definition, image, reactor: consecutive handles.
    EXPECT_EQ(first->image_definition_handle->value, dict_handle->value + 1);
    EXPECT_EQ(first->common.handle.value, dict_handle->value + 2);
    EXPECT_EQ(first->definition_reactor_handle->value, first->common.handle.value + 1);
    EXPECT_EQ(second->image_definition_handle, first->image_definition_handle);
    // The definition is shared, but each image has a reactor of its own, owned by that image.
    EXPECT_NE(second->definition_reactor_handle, first->definition_reactor_handle);
    const auto* reactor =
        cad.get_object(*first->definition_reactor_handle)->get_if<plotwerk::ImageDefinitionReactor>();
    ASSERT_TRUE(reactor);
    EXPECT_EQ(reactor->owner_handle, first->common.handle);

    // The drawing stores the size of one pixel, so the edges are divided by the pixel counts: 20 /
    // 200 and 10 / 100 both give 0.1.
    EXPECT_EQ(first->u_vector, (Vector3{0.1, 0, 0}));
    EXPECT_EQ(first->v_vector, (Vector3{0, 0.1, 0}));
    EXPECT_EQ(first->clip_boundary_type, 2);
    EXPECT_TRUE(first->clipping_enabled);
    // Clip points are fractions of the picture with y upward, while the drawing counts pixels
    // downward from the top, with pixel centers on whole numbers. So x is 200 * u - 0.5 and y is
    // 100 - 100 * v - 0.5; (0, 0) gives (-0.5, 99.5).
    EXPECT_EQ(first->clip_vertices,
              (std::vector<plotwerk::Vector2>{{-0.5, 99.5}, {199.5, 99.5}, {199.5, -0.5}}));
    EXPECT_EQ(second->clip_boundary_type, 1);
    EXPECT_FALSE(second->clipping_enabled);
}

}  // namespace
