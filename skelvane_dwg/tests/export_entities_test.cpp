/*
 * Checks how single exchange entities become drawing entities, how their bounding boxes are
 * computed, and whether the result survives the DXF and DWG writers. Conversion tests build a
 * document around one JSON record and inspect the entity in model space. Bounds tests skip the
 * build and measure the exchange shape directly, with block boxes handed in for inserts. The
 * closing tests write a built drawing, read it back and compare entities by handle or by order, so
 * they depend on both the writers and the readers.
 */
#include "skelvane_dwg/export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/tests/export_fixture.hpp"

namespace {

namespace ex = skelvane_dwg::exchange;
namespace xp = skelvane_dwg::export_;
using plotwerk::Handle;
using plotwerk::Vector3;

// Expected angles written with this constant do not depend on xp::kDegrees, so a wrong conversion
// factor would show up here.
constexpr double kPi = 3.141592653589793;

// Builds a document whose model space is the one record, and returns that
// record's drawing entity.
plotwerk::EntityType convert(std::string_view entity, std::string_view extra = "") {
    // The extra text carries top-level members, such as the layers or linetypes the entity refers
    // to by name.
    auto built = export_test::built(exchange_test::read_entity(entity, extra));
    const auto* model = built.document.block_records.get("*Model_Space");
    // ASSERT macros need a void function, so the failure is recorded by hand and an empty entity
    // is returned. A skipped record ends up here too, since it leaves model space without an
    // entity.
    if (model->entity_handles.size() != 1) {
        ADD_FAILURE() << entity;
        return {};
    }
    // This returns a copy, because the built document that owns the entity is destroyed on return.
    return *built.document.get_entity(model->entity_handles[0]);
}

void expect_near(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

// DXF stores circle and arc centres in axes derived from the normal. For (0, 0, -1) those axes are
// x = (-1, 0, 0), y = (0, 1, 0) and z = (0, 0, -1), so the world point (1, 2, 3) becomes (-1, 2,
// -3). With the default normal the centre is unchanged.
TEST(ExportEntities, CirclesAndArcsUseTheObjectSystemOfTheirNormal) {
    auto down = convert(R"({"type": "circle", "center": [1, 2, 3], "radius": 1, "normal": [0, 0, -1]})");
    const auto* c = down.get_if<plotwerk::Circle>();
    ASSERT_TRUE(c);
    expect_near(c->center, {-1, 2, -3});
    EXPECT_EQ(c->normal, (Vector3{0, 0, -1}));
    auto up = convert(R"({"type": "circle", "center": [1, 2, 3], "radius": 1})");
    EXPECT_EQ(up.get_if<plotwerk::Circle>()->center, (Vector3{1, 2, 3}));
    auto arc = convert(R"({"type": "arc", "center": [0, 0, 0], "radius": 1, "startAngle": 90, "endAngle": 450})");
    EXPECT_DOUBLE_EQ(arc.get_if<plotwerk::Arc>()->start_angle, kPi / 2);
    // The end angle is not reduced to one turn. Reducing 450 degrees to 90 would make it equal to
    // the start and lose the full sweep.
    EXPECT_DOUBLE_EQ(arc.get_if<plotwerk::Arc>()->end_angle, 5 * kPi / 2);
}

TEST(ExportEntities, EllipseParameters) {
    // A sweep of a full turn, as from 10 to 370, and equal parameters, as 30 and 30, both become 0
    // to 2 pi. Other pairs are just converted to radians: an end below the start stays below it,
    // and a negative start stays negative.
    struct Case {
        double start, end, want_start, want_end;
    } cases[] = {
        {10, 370, 0, 2 * kPi},
        {30, 30, 0, 2 * kPi},
        {90, 45, kPi / 2, kPi / 4},
        {-90, 90, -kPi / 2, kPi / 2},
    };
    for (const auto& c : cases) {
        // The doubled braces are fmt escapes for the literal braces of the JSON; the single pairs
        // take the two parameters.
        auto e = convert(fmt::format(R"({{"type": "ellipse", "center": [0, 0, 0], "major": [2, 0, 0], "ratio": 0.5,
                                         "startParam": {}, "endParam": {}}})",
                                     c.start, c.end));
        const auto* ellipse = e.get_if<plotwerk::Ellipse>();
        ASSERT_TRUE(ellipse);
        EXPECT_DOUBLE_EQ(ellipse->start_parameter, c.want_start) << c.start;
        EXPECT_DOUBLE_EQ(ellipse->end_parameter, c.want_end) << c.end;
    }
}

TEST(ExportEntities, PolylinesFlatOrThreeDimensional) {
    // A height difference of 1e-10 still counts as flat and gives a lightweight polyline with one
    // elevation. The second polyline differs by 1e-8, which is enough to make it
    // three-dimensional.
    auto flat = convert(R"({"type": "polyline", "closed": true, "width": 0.5, "bulges": [0, 1, 0, 0.5],
        "points": [[0, 0, 5], [1, 0, 5.0000000001], [1, 1, 5], [0, 1, 5]]})");
    const auto* lw = flat.get_if<plotwerk::LwPolyline>();
    ASSERT_TRUE(lw);
    EXPECT_TRUE(lw->is_closed());
    EXPECT_DOUBLE_EQ(lw->elevation, 5);
    EXPECT_DOUBLE_EQ(lw->constant_width, 0.5);
    ASSERT_EQ(lw->vertices.size(), 4u);
    EXPECT_DOUBLE_EQ(lw->vertices[1].bulge, 1);
    EXPECT_DOUBLE_EQ(lw->vertices[3].bulge, 0.5);

    auto spatial = convert(R"({"type": "polyline", "layer": "Walls", "bulges": [1, 1],
        "points": [[0, 0, 5], [1, 0, 5.00000001]]})",
                           R"("layers": [{"name": "Walls"}])");
    const auto* p3 = spatial.get_if<plotwerk::Polyline3D>();
    ASSERT_TRUE(p3);
    ASSERT_EQ(p3->vertices.size(), 2u);
    // Each vertex of a 3D polyline is a record with its own layer, which must follow that of the
    // polyline.
    EXPECT_EQ(p3->vertices[1].record.layer, "Walls");
    EXPECT_EQ(p3->vertices[1].location.z, 5.00000001);
}

TEST(ExportEntities, SharedProperties) {
    auto e = convert(R"({"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "layer": "Walls",
        "color": [254, 0, 0], "linetype": "Dash", "lineweight": 35, "linetypeScale": 2})",
                     R"("layers": [{"name": "Walls"}], "linetypes": [{"name": "Dash", "dashes": [1, -1]}])");
    EXPECT_EQ(e.layer(), "Walls");
    // 254 is one short of pure red, so the colour stays a true colour and is not turned into an
    // index.
    EXPECT_EQ(e.color(), plotwerk::Color::rgb(254, 0, 0));
    EXPECT_EQ(e.common().linetype, "Dash");
    EXPECT_EQ(e.line_weight(), plotwerk::LineWeight::value(35));
    EXPECT_DOUBLE_EQ(e.common().linetype_scale, 2);
    // "Continuous" works without an entry in the linetypes list, unlike "Dash" above.
    auto continuous = convert(R"({"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "linetype": "Continuous"})");
    EXPECT_EQ(continuous.common().linetype, "Continuous");
}

TEST(ExportEntities, RaysAndConstructionLines) {
    auto ray = convert(R"({"type": "ray", "point": [1, 2, 3], "direction": [0, 2, 0]})");
    ASSERT_TRUE(ray.get_if<plotwerk::Ray>());
    // The direction is scaled to unit length, from (0, 2, 0) to (0, 1, 0).
    EXPECT_EQ(ray.get_if<plotwerk::Ray>()->direction, (Vector3{0, 1, 0}));
    auto xline = convert(R"({"type": "xline", "point": [1, 2, 3], "direction": [0, 2, 0]})");
    ASSERT_TRUE(xline.get_if<plotwerk::XLine>());
    EXPECT_EQ(xline.get_if<plotwerk::XLine>()->base_point, (Vector3{1, 2, 3}));
}

TEST(ExportEntities, TextPlacement) {
    auto left = convert(R"({"type": "text", "text": "AB", "height": 2, "position": [10, 0, 0]})");
    const auto* t = left.get_if<plotwerk::Text>();
    ASSERT_TRUE(t);
    // Left-aligned text has no alignment point; its position is the insertion point itself.
    EXPECT_FALSE(t->alignment_point);
    EXPECT_EQ(t->insertion_point, (Vector3{10, 0, 0}));
    EXPECT_EQ(t->style, "Standard");
    auto centred = convert(R"({"type": "text", "text": "AB", "height": 2, "position": [10, 0, 0], "align": "center"})");
    t = centred.get_if<plotwerk::Text>();
    // For other alignments the given position moves to the alignment point, and the insertion
    // point is the computed start of the text: 10 - 2.4 / 2 = 8.8.
    EXPECT_DOUBLE_EQ(t->insertion_point.x, 8.8);
    EXPECT_EQ(t->alignment_point, (Vector3{10, 0, 0}));
    EXPECT_EQ(t->horizontal_alignment, 1);
    auto turned = convert(R"({"type": "text", "text": "A", "height": 1, "position": [0, 0, 0], "align": "right",
                              "rotation": 90})");
    t = turned.get_if<plotwerk::Text>();
    // One letter at height 1 is 0.6 wide. Turned by 90 degrees and right-aligned, it starts 0.6
    // below its anchor.
    expect_near(t->insertion_point, {0, -0.6, 0});
    EXPECT_DOUBLE_EQ(t->rotation, kPi / 2);
    auto planed = convert(R"({"type": "text", "text": "A", "height": 1, "position": [3, 4, 0],
                              "normal": [0, 0, 1], "direction": [0, 1, 0]})");
    t = planed.get_if<plotwerk::Text>();
    // No rotation is given here; it comes from the direction, and (0, 1, 0) lies a quarter turn
    // from the x axis.
    EXPECT_DOUBLE_EQ(t->rotation, kPi / 2);
    EXPECT_EQ(t->insertion_point, (Vector3{3, 4, 0}));
}

TEST(ExportEntities, MultiLineTexts) {
    auto plain = convert(R"({"type": "mtext", "text": "{a}\\b\nc", "height": 1, "position": [0, 0, 0],
                             "attach": "bottom", "align": "right", "mask": 2})");
    const auto* m = plain.get_if<plotwerk::MText>();
    ASSERT_TRUE(m);
    // Braces and backslashes are control characters in MTEXT, so they are escaped, and a line
    // break becomes "\P".
    EXPECT_EQ(m->value, "\\{a\\}\\\\b\\Pc");
    // Attachment points count row by row from the top left, three to a row: bottom right is 2 * 3
    // + 3 = 9, and middle centre is 3 + 2 = 5.
    EXPECT_EQ(m->attachment_point, 9);
    // A mask sets the background flags and supplies the box scale. Without one, as in the second
    // text, the flags are 0 and the scale is 1.5.
    EXPECT_EQ(m->background_flags, 3);
    EXPECT_DOUBLE_EQ(m->fill_box_scale, 2);
    auto coded = convert(R"({"type": "mtext", "text": "x", "codes": "\\Lx", "height": 1, "position": [0, 0, 0],
                             "attach": "middle", "align": "center"})");
    m = coded.get_if<plotwerk::MText>();
    // When codes are given they replace the text and are written unescaped, since they already
    // hold formatting such as "\L".
    EXPECT_EQ(m->value, "\\Lx");
    EXPECT_EQ(m->attachment_point, 5);
    EXPECT_EQ(m->background_flags, 0);
    EXPECT_DOUBLE_EQ(m->fill_box_scale, 1.5);
}

TEST(ExportEntities, InsertAttributes) {
    auto doc = exchange_test::read(R"("layers": [{"name": "Tags"}], "blocks": [{"name": "B", "entities": []}],
        "entities": [{"type": "insert", "block": "B", "position": [1, 2, 0], "layer": "Tags", "color": [0, 0, 255],
            "attributes": [{"tag": "A", "value": "x", "position": [5, 0, 0], "height": 1},
                           {"tag": "B", "value": "%%c", "position": [6, 0, 0], "height": 1, "invisible": true}]}])");
    ASSERT_TRUE(doc) << doc.error();
    auto built = xp::build(std::move(*doc));
    ASSERT_TRUE(built) << built.error();
    const auto& cad = built->document;
    const auto* insert =
        cad.get_entity(cad.block_records.get("*Model_Space")->entity_handles.at(0))->get_if<plotwerk::Insert>();
    ASSERT_TRUE(insert);
    ASSERT_EQ(insert->attributes.size(), 2u);
    const auto& a = insert->attributes[0];
    EXPECT_EQ(a.tag, "A");
    // Unlike left-aligned text, a left-aligned attribute does carry an alignment point, equal to
    // its position.
    EXPECT_EQ(a.alignment_point, (Vector3{5, 0, 0}));
    // The attribute names no layer or colour of its own and takes both from the insert; blue
    // becomes index 5 by the colour rule.
    EXPECT_EQ(a.common.layer, "Tags");
    EXPECT_EQ(a.common.color, plotwerk::Color::index(5));
    EXPECT_EQ(insert->attributes[1].value, "%%%%%%c");
    EXPECT_TRUE(insert->attributes[1].flags.invisible);
}

TEST(ExportEntities, AnUnknownLayoutFailsTheEntity) {
    plotwerk::CadDocument cad;
    xp::Names names;
    names.layers = {"0"};
    xp::Images images;
    ex::Entity e{0, {}, {}, {}, 1, ex::Line{}};
    // The entity is added directly, without a build, to reach the error for a layout name the
    // document lacks.
    auto r = xp::add_entity(cad, names, images, std::move(e), false, std::string_view("Nowhere"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot add an entity: Layout 'Nowhere' not found");
    // A failed add must leave nothing behind in the document.
    EXPECT_TRUE(cad.entities.empty());
}

// ---- bounds ---------------------------------------------------------------

struct BoundsCase {
    const char* entity;
    Vector3 min, max;
};

// Boxes may be larger or smaller than the drawn shape. An arc of 10 degrees takes its whole
// circle, and an ellipse takes the length of its major axis, 5 for (3, 4, 0), in all three
// directions. A polyline counts its points but not its bulges, and a ray counts its start alone. A
// circle is exact: with its normal along x it has no extent in x.
TEST(ExportBounds, OneRecordEach) {
    // Plain text of height 2 reaches from 0.3 heights below the baseline, -0.6, up to 2. Text with
    // a normal and direction gets a cube around its position instead. Two MTEXT lines of height 1
    // take 5 / 3 + 1 = 2.667, hanging down from a top attachment and rising from a bottom one. A
    // given width of 1.5 replaces the longest line's 4 * 0.6 = 2.4 and adds no height for
    // wrapping.
    const BoundsCase cases[] = {
        {R"({"type": "line", "start": [0, 0, 0], "end": [10, 5, 0]})", {0, 0, 0}, {10, 5, 0}},
        {R"({"type": "point", "position": [3, 4, 5]})", {3, 4, 5}, {3, 4, 5}},
        {R"({"type": "circle", "center": [0, 0, 0], "radius": 2})", {-2, -2, 0}, {2, 2, 0}},
        {R"({"type": "circle", "center": [0, 0, 0], "radius": 2, "normal": [1, 0, 0]})", {0, -2, -2}, {0, 2, 2}},
        {R"({"type": "arc", "center": [0, 0, 0], "radius": 1, "startAngle": 0, "endAngle": 10})", {-1, -1, 0},
         {1, 1, 0}},
        {R"({"type": "ellipse", "center": [0, 0, 0], "major": [3, 4, 0], "ratio": 0.5, "startParam": 0,
             "endParam": 360})", {-5, -5, -5}, {5, 5, 5}},
        {R"({"type": "polyline", "points": [[0, 0, 0], [2, 0, 0]], "bulges": [1, 0]})", {0, 0, 0}, {2, 0, 0}},
        {R"({"type": "ray", "point": [1, 1, 1], "direction": [1, 0, 0]})", {1, 1, 1}, {1, 1, 1}},
        {R"({"type": "text", "text": "AB", "height": 2, "position": [0, 0, 0]})", {0, -0.6, 0}, {2.4, 2, 0}},
        {R"({"type": "text", "text": "AB", "height": 2, "position": [0, 0, 0], "align": "center"})",
         {-1.2, -0.6, 0}, {1.2, 2, 0}},
        {R"({"type": "text", "text": "AB", "height": 2, "position": [0, 0, 0], "align": "right"})", {-2.4, -0.6, 0},
         {0, 2, 0}},
        {R"({"type": "text", "text": "AB", "height": 1, "position": [0, 0, 0], "normal": [0, 0, 1],
             "direction": [1, 0, 0]})",
         {-3.2, -3.2, -3.2}, {3.2, 3.2, 3.2}},
        {R"({"type": "mtext", "text": "AB\nABCD", "height": 1, "position": [0, 0, 0]})", {0, -2.666666666666667, 0},
         {2.4, 0, 0}},
        {R"({"type": "mtext", "text": "AB\nABCD", "height": 1, "width": 1.5, "position": [0, 0, 0],
             "attach": "bottom"})",
         {0, 0, 0}, {1.5, 2.666666666666667, 0}},
        {R"({"type": "image", "source": "a.png", "origin": [0, 0, 0], "u": [20, 0, 0], "v": [0, 10, 0],
             "pixels": [2, 1]})",
         {0, 0, 0}, {20, 10, 0}},
    };
    for (const auto& c : cases) {
        auto doc = exchange_test::read_entity(c.entity);
        ASSERT_TRUE(doc) << doc.error();
        ASSERT_EQ(doc->entities.size(), 1u) << c.entity;
        xp::Box box;
        // The block boxes are left empty, which works because no case in the table is an insert.
        xp::entity_bounds(doc->entities[0].shape, {}, box);
        ASSERT_TRUE(box.present) << c.entity;
        for (auto [got, want] : {std::pair{box.min, c.min}, std::pair{box.max, c.max}}) {
            EXPECT_NEAR(got.x, want.x, 1e-9) << c.entity;
            EXPECT_NEAR(got.y, want.y, 1e-9) << c.entity;
            EXPECT_NEAR(got.z, want.z, 1e-9) << c.entity;
        }
    }
}

TEST(ExportBounds, InsertsUseTheFinishedBlockBox) {
    xp::Box inner;
    inner.merge({0, 0, 0});
    inner.merge({1, 1, 0});
    // An insert refers to its block by index into this list, so a block's box has to be complete
    // before an insert of it is measured. The second box was never merged into and is not present.
    const xp::Box blocks[] = {inner, xp::Box{}};
    // Scale 2 maps x from 0..1 to 0..2, and the position moves it to 10..12. Scale -2 mirrors it
    // to -2..0, hence 8..10 with the corners put back in order. An insert of the empty block adds
    // no box, not even its position.
    struct Case {
        std::size_t block;
        double sx;
        bool present;
        Vector3 min, max;
    } cases[] = {
        {0, 2, true, {10, 0, 0}, {12, 3, 0}},
        {0, -2, true, {8, 0, 0}, {10, 3, 0}},
        {1, 2, false, {}, {}},
    };
    for (const auto& c : cases) {
        ex::Insert insert;
        insert.block = c.block;
        insert.position = {10, 0, 0};
        insert.scale = {c.sx, 3, 1};
        xp::Box box;
        xp::entity_bounds(insert, blocks, box);
        ASSERT_EQ(box.present, c.present);
        if (!c.present) continue;
        EXPECT_EQ(box.min, c.min);
        EXPECT_EQ(box.max, c.max);
    }
}

TEST(ExportBounds, NaNLosesWhenMerging) {
    xp::Box box;
    box.merge({1, 1, 1});
    // Just the NaN coordinate is dropped. The y and z of the same point still count, raising the y
    // maximum to 2 and lowering the z minimum to 0.
    box.merge({std::nan(""), 2, 0});
    EXPECT_EQ(box.min, (Vector3{1, 1, 0}));
    EXPECT_EQ(box.max, (Vector3{1, 2, 1}));
}

// A drawing written by one of the two writers and read back.
plotwerk::CadDocument read_dxf(const std::vector<std::uint8_t>& text) {
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(text)));
    EXPECT_TRUE(reader);
    // EXPECT does not stop the function, so failure needs its own return. The caller then gets an
    // empty document, in which its lookups fail.
    if (!reader) return {};
    auto read = std::move(*reader).read();
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(*read) : plotwerk::CadDocument{};
}

plotwerk::CadDocument written_back(const plotwerk::CadDocument& doc, bool dwg) {
    if (!dwg) {
        auto text = plotwerk::io::dxf::writer::DxfWriter{doc}.write_to_vec();
        EXPECT_TRUE(text) << text.error().to_string();
        return text ? read_dxf(*text) : plotwerk::CadDocument{};
    }
    auto bytes = plotwerk::io::dwg::dwg_writer::write_to_vec(doc);
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    if (!bytes) return {};
    // The DWG reader takes over the bytes, whereas the DXF reader is given a view of a buffer that
    // the caller keeps alive.
    auto read = plotwerk::io::dwg::dwg_reader::DwgReader::from_bytes(std::move(*bytes), {}).read();
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(*read) : plotwerk::CadDocument{};
}

// A multi-line text on a plane keeps its direction, and both writers write
// it: the text runs along the direction given, never backwards nor along
// its own normal.
TEST(ExportEntities, MultiLineTextOnAPlaneKeepsItsDirection) {
    struct Case {
        Vector3 normal, direction;
    } cases[] = {{{0, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("normal ({}, {}, {})", c.normal.x, c.normal.y, c.normal.z));
        auto built = export_test::built(exchange_test::read_entity(fmt::format(
            R"({{"type": "mtext", "text": "x", "height": 1, "position": [0, 0, 0], "normal": [{}, {}, {}],
                "direction": [{}, {}, {}]}})",
            c.normal.x, c.normal.y, c.normal.z, c.direction.x, c.direction.y, c.direction.z)));
        const auto* model = built.document.block_records.get("*Model_Space");
        ASSERT_EQ(model->entity_handles.size(), 1u);
        const Handle h = model->entity_handles[0];
        const auto* m = built.document.get_entity(h)->get_if<plotwerk::MText>();
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->direction);
        expect_near(*m->direction, c.direction);
        // The rotation comes from the direction's world x and y, not from the axes of the text's
        // plane. For normal (1, 0, 0) and direction (0, 1, 0) it is a quarter turn, although that
        // direction is the plane's own x axis.
        EXPECT_DOUBLE_EQ(m->rotation, std::atan2(c.direction.y, c.direction.x));
        EXPECT_EQ(m->normal, c.normal);
        for (const bool dwg : {false, true}) {
            SCOPED_TRACE(dwg ? "DWG" : "DXF");
            const plotwerk::CadDocument back = written_back(built.document, dwg);
            // The same handle is looked up in the document read back, so this also needs the
            // handles to survive the file.
            const plotwerk::EntityType* e = back.get_entity(h);
            const auto* written = e ? e->get_if<plotwerk::MText>() : nullptr;
            // A missing entity, another entity type and a missing direction all end here, before
            // anything is dereferenced.
            ASSERT_TRUE(written && written->direction);
            expect_near(*written->direction, c.direction);
            EXPECT_EQ(written->normal, c.normal);
        }
    }
}

// The DXF of an exchange file and the DXF of its DWG are one drawing: the
// entities in their order (polylines and meshes among the others), the
// block's flag for its attribute definitions, and the alignment points of
// left-aligned attributes and attribute definitions.
TEST(ExportEntities, TheDxfAndTheDwgOfOneFileAreOneDrawing) {
    // The polyline changes height, so it becomes a 3D one. It and the mesh stand between other
    // entities, so a writer that grouped them together would change the order and fail the test.
    const std::string mix = R"({"type": "line", "start": [0, 0, 0], "end": [1, 0, 0]},
        {"type": "polyline", "points": [[0, 0, 0], [1, 0, 1], [1, 1, 0]]},
        {"type": "line", "start": [0, 1, 0], "end": [1, 1, 0]},
        {"type": "mesh", "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2]},
        {"type": "circle", "center": [5, 5, 0], "radius": 2})";
    const auto built = export_test::build_members(R"("blocks": [{"name": "Door", "entities": [)" + mix + R"(],
            "attributes": [{"tag": "NO", "position": [0, 5, 0], "height": 1}]}],
        "entities": [)" + mix + R"(, {"type": "insert", "block": "Door", "position": [100, 0, 0],
            "attributes": [{"tag": "NO", "value": "D1", "position": [100, 0, 0], "height": 1}]}])");
    // The mesh is also listed as POLYLINE, so the name appears twice.
    const std::vector<std::string> kinds = {"LINE", "POLYLINE", "LINE", "POLYLINE", "CIRCLE"};
    for (const bool dwg : {false, true}) {
        SCOPED_TRACE(dwg ? "to DWG, then to DXF" : "to DXF");
        // The DXF, straight or of the DWG read back, as a reader finds it.
        const plotwerk::CadDocument back = written_back(dwg ? written_back(built.document, true) : built.document, false);
        // The attribute definition and the insert are set aside, so the remaining names can be
        // compared with the same list for the model and for the block. The pointers belong to back
        // and are null when nothing was found.
        const auto listed = [&](std::string_view block) {
            std::vector<std::string> out;
            const plotwerk::AttributeDefinition* definition = nullptr;
            const plotwerk::Insert* insert = nullptr;
            for (const Handle h : back.block_records.get(block)->entity_handles) {
                const plotwerk::EntityType* e = back.get_entity(h);
                if (const auto* d = e->get_if<plotwerk::AttributeDefinition>()) definition = d;
                else if (const auto* i = e->get_if<plotwerk::Insert>()) insert = i;
                else out.emplace_back(e->entity_type());
            }
            return std::tuple{out, definition, insert};
        };
        const auto [model, no_definition, insert] = listed("*Model_Space");
        EXPECT_EQ(model, kinds);
        ASSERT_TRUE(insert);
        ASSERT_EQ(insert->attributes.size(), 1u);
        EXPECT_EQ(insert->attributes[0].horizontal_alignment, 0);
        // Left alignment would let a writer leave this point out, and a reader would then not find
        // the position (100, 0, 0) here.
        EXPECT_EQ(insert->attributes[0].alignment_point, (Vector3{100, 0, 0}));
        const auto [door, definition, no_insert] = listed("Door");
        EXPECT_EQ(door, kinds);
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->alignment_point, (Vector3{0, 5, 0}));
        EXPECT_TRUE(back.block_records.get("Door")->has_attribute_definitions);
    }
}

}  // namespace
