/*
 * Turns exchange JSON into a plotwerk drawing and checks its tables, header values, entities and
 * summary text. Tests of a whole drawing pass the JSON through the fixture and the build, then
 * reach the entities through the handles listed in their block record. The colour, text, summary
 * and dimension rules are called directly on small values, so a failure there points at the rule
 * and not at the build. The last test sends a built drawing through the DXF writer and reader and
 * checks what comes back.
 */
#include "skelvane_dwg/export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/tests/export_fixture.hpp"

namespace {

namespace ex = skelvane_dwg::exchange;
namespace xp = skelvane_dwg::export_;
using exchange_test::read;
using plotwerk::Color;
using plotwerk::Vector3;

using export_test::build_members;

// The entities of a block record, in its order.
std::vector<const plotwerk::EntityType*> entities_of(const plotwerk::CadDocument& cad, std::string_view record) {
    // An unknown record name gives an empty list, so the size checks in the tests fail before an
    // element is used. The pointers are borrowed from cad, which must outlive the list.
    std::vector<const plotwerk::EntityType*> out;
    if (const auto* b = cad.block_records.get(record))
        for (auto h : b->entity_handles) out.push_back(cad.get_entity(h));
    return out;
}

TEST(ExportBuild, TheShippedExample) {
    std::ifstream f(std::string(SKELVANE_SOURCE_DIR) + "/examples/two-rooms.json", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    auto doc = exchange_test::read_text(text.str());
    ASSERT_TRUE(doc) << doc.error();
    // The build takes the exchange document by move, so doc must not be read after this line.
    auto built = xp::build(std::move(*doc));
    ASSERT_TRUE(built) << built.error();
    const auto& cad = built->document;

    EXPECT_EQ(cad.version, plotwerk::DxfVersion::AC1032);
    EXPECT_EQ(cad.header.insunits, 4);
    EXPECT_EQ(cad.header.measurement, 1);
    EXPECT_EQ(cad.header.luprec, 2);
    EXPECT_EQ(cad.header.clayer, "Walls");
    ASSERT_TRUE(cad.layers.get("Walls"));
    // The header holds the current layer twice, by name and by handle, and both must lead to the
    // same layer.
    EXPECT_EQ(cad.header.current_layer_handle, cad.layers.get("Walls")->handle);
    EXPECT_EQ(cad.layers.get("Walls")->color, Color::index(7));
    EXPECT_EQ(cad.layers.get("Doors")->color, Color::index(3));

    auto model = entities_of(cad, "*Model_Space");
    // This stops the test on a wrong count, because the indexing below would run past the end of
    // the vector.
    ASSERT_EQ(model.size(), 4u);
    const auto* pl = model[0]->get_if<plotwerk::LwPolyline>();
    ASSERT_TRUE(pl);
    EXPECT_TRUE(pl->is_closed());
    EXPECT_EQ(pl->vertices.size(), 4u);
    EXPECT_EQ(model[0]->layer(), "Walls");
    EXPECT_EQ(model[0]->color(), Color::by_layer());
    ASSERT_TRUE(model[1]->get_if<plotwerk::Line>());
    const auto* arc = model[2]->get_if<plotwerk::Arc>();
    ASSERT_TRUE(arc);
    // Exchange angles are in degrees and drawing angles in radians; kDegrees is the factor between
    // them.
    EXPECT_DOUBLE_EQ(arc->start_angle, 90 * xp::kDegrees);
    EXPECT_DOUBLE_EQ(arc->end_angle, 180 * xp::kDegrees);
    EXPECT_EQ(model[2]->layer(), "Doors");
    ASSERT_TRUE(model[3]->get_if<plotwerk::Circle>());

    // Extents: the polyline's corners (the circle and arc lie inside).
    EXPECT_EQ(cad.header.extmin, (Vector3{0, 0, 0}));
    EXPECT_EQ(cad.header.extmax, (Vector3{8000, 5000, 0}));
    const auto* active = cad.vports.get("*Active");
    ASSERT_TRUE(active);
    // The height is 1.1 times the longer side of the extents: 8000 * 1.1 = 8800, where the shorter
    // side would give 5500. The centre is the middle of the extents.
    EXPECT_DOUBLE_EQ(active->view_height, 8800);
    EXPECT_EQ(active->view_center, (plotwerk::Vector2{4000, 2500}));

    EXPECT_EQ(built->summary.text(), "wrote 4 entities, 0 blocks, 3 layers");
}

TEST(ExportBuild, SummaryListsSkippedReasons) {
    xp::Summary s;
    s.entities = 3;
    s.blocks = 1;
    s.layers = 2;
    EXPECT_EQ(s.text(), "wrote 3 entities, 1 block, 2 layers");
    // The total after "skipped" is the sum of the counts, 2 + 1 = 3, and the reasons follow in
    // list order.
    s.skipped = {{"degenerate line", 2}, {"unknown type \"spline\"", 1}};
    EXPECT_EQ(s.text(), "wrote 3 entities, 1 block, 2 layers; skipped 3: 2 degenerate line, 1 unknown type \"spline\"");
    // One takes the singular and zero the plural. With no reasons left, the whole "; skipped" part
    // goes away.
    s.entities = 1;
    s.blocks = 0;
    s.layers = 1;
    s.skipped.clear();
    EXPECT_EQ(s.text(), "wrote 1 entity, 0 blocks, 1 layer");
}

TEST(ExportBuild, EmptyDocumentHasOnlyTheDefaults) {
    auto built = build_members("");
    const auto& cad = built.document;
    // A default-constructed document is the yardstick. With no entities there is nothing to
    // measure, so the extents and the active view must keep their default values.
    const plotwerk::CadDocument fresh;
    EXPECT_EQ(cad.block_records.size(), fresh.block_records.size());
    EXPECT_EQ(cad.layers.size(), fresh.layers.size());
    EXPECT_EQ(cad.header.extmin, fresh.header.extmin);
    EXPECT_EQ(cad.vports.get("*Active")->view_height, fresh.vports.get("*Active")->view_height);
    EXPECT_EQ(built.summary.text(), "wrote 0 entities, 0 blocks, 1 layer");
}

// The low byte is red, then come green and blue: 0x000000FF is pure red and becomes index 1, while
// 0x000000FE has no exact index and stays rgb(254, 0, 0). A top byte that is not zero is itself
// the index, so 0x05123456 gives 5 and its lower bytes are ignored. Black stays a true colour,
// since index 7 is taken by white.
TEST(ExportBuild, ColourRule) {
    struct Case {
        std::uint32_t packed;
        Color color;
    } cases[] = {
        {0x000000FF, Color::index(1)},           {0x000000FE, Color::rgb(254, 0, 0)},
        {0x00FFFFFF, Color::index(7)},           {0x00C0C0C0, Color::index(9)},
        {0x00808080, Color::index(8)},           {0x00000000, Color::rgb(0, 0, 0)},
        {0x05123456, Color::index(5)},           {0x0000FF00, Color::index(3)},
    };
    for (const auto& c : cases) EXPECT_EQ(xp::cad_color(c.packed), c.color) << std::hex << c.packed;
}

TEST(ExportBuild, TextRules) {
    EXPECT_EQ(xp::percent_rule("50%"), "50%");
    EXPECT_EQ(xp::percent_rule("%d"), "%d");
    // A lone percent sign passes unchanged, but in a run of two or more each sign becomes three,
    // so two give six. CAD text reads "%%d" as a degree sign and "%%%" as a plain percent sign.
    EXPECT_EQ(xp::percent_rule("a%%b"), "a%%%%%%b");
    EXPECT_EQ(xp::percent_rule("%%%"), "%%%%%%%%%");
    // A Latin letter advances 0.6 of the height, so two letters at height 2 give 2.4; the Chinese
    // character advances a full height.
    EXPECT_DOUBLE_EQ(xp::advance_width("AB", 2), 2.4);
    EXPECT_DOUBLE_EQ(xp::advance_width("\u4e2d", 1), 1.0);
    EXPECT_DOUBLE_EQ(xp::advance_width("", 5), 0);

    ex::Field field;
    field.value = "AB";
    field.height = 2;
    field.position = {10, 0, 0};
    field.align = ex::Align::Center;
    // The first point is where the text starts, the second the anchor it is aligned to. Centred
    // text starts half its width before the anchor: 10 - 2.4 / 2 = 8.8.
    auto at = xp::field_placement(field);
    EXPECT_DOUBLE_EQ(at.first.x, 8.8);
    EXPECT_EQ(at.second, (Vector3{10, 0, 0}));
    field.align = ex::Align::Right;
    field.rotation = 90;
    at = xp::field_placement(field);
    // At 90 degrees the text runs up the y axis, so right alignment steps back the full 2.4 in y.
    // The x value needs a tolerance because the cosine of 90 degrees in floating point is not
    // exactly zero.
    EXPECT_NEAR(at.first.x, 10, 1e-12);
    EXPECT_DOUBLE_EQ(at.first.y, -2.4);
}

TEST(ExportBuild, DimensionPicturesAreLiftedIntoBlocks) {
    auto dimension = [](std::size_t parts) {
        ex::Dimension d;
        for (std::size_t i = 0; i < parts; ++i) d.parts.push_back(ex::Entity{0, {}, {}, {}, 1, ex::Line{}});
        return ex::Entity{0, {}, {}, {}, 1, std::move(d)};
    };
    std::vector<ex::Entity> in_block, model;
    in_block.push_back(dimension(2));
    model.push_back(ex::Entity{0, {}, {}, {}, 1, ex::Point{}});
    model.push_back(dimension(0));
    std::vector<ex::Block> lifted;
    // The 3 is the index the first lifted block will get. Both calls append to the same list, so
    // names and indices run on: *D1 gets 3 + 0 and *D2 gets 3 + 1. The point in the model takes no
    // number.
    xp::lift_dimension_pictures(in_block, 3, lifted);
    xp::lift_dimension_pictures(model, 3, lifted);
    ASSERT_EQ(lifted.size(), 2u);
    EXPECT_EQ(lifted[0].name, "*D1");
    EXPECT_EQ(lifted[0].entities.size(), 2u);
    EXPECT_EQ(lifted[1].name, "*D2");
    // A dimension without parts still gets a block, so its reference has a target.
    EXPECT_TRUE(lifted[1].entities.empty());
    const auto& first = ex::get<ex::Dimension>(in_block[0].shape);
    EXPECT_TRUE(first.parts.empty());
    EXPECT_EQ(first.block, 3u);
    EXPECT_EQ(ex::get<ex::Dimension>(model[1].shape).block, 4u);
}

TEST(ExportBuild, BlockContentMovesIntoItsRecord) {
    auto built = build_members(R"("layers": [{"name": "Walls"}],
        "blocks": [{"name": "Door", "entities": [
            {"type": "line", "start": [0, 0, 0], "end": [1, 0, 0]},
            {"type": "circle", "layer": "Walls", "center": [0, 0, 0], "radius": 1}],
          "attributes": [{"tag": "NO", "value": "50%%d", "position": [0, 0, 0], "height": 1}]}],
        "entities": [{"type": "insert", "block": "Door", "position": [10, 0, 0], "scale": [2, 3, 1]}])");
    const auto& cad = built.document;
    const auto* record = cad.block_records.get("Door");
    ASSERT_TRUE(record);
    auto content = entities_of(cad, "Door");
    // The attribute definition counts as content and comes after the line and the circle.
    ASSERT_EQ(content.size(), 3u);
    for (const auto* e : content) EXPECT_EQ(e->common().owner_handle, record->handle);
    // Layer "0" inside a block: everything by block; another layer: by layer.
    EXPECT_EQ(content[0]->color(), Color::by_block());
    EXPECT_EQ(content[0]->common().linetype, "ByBlock");
    EXPECT_EQ(content[0]->line_weight(), plotwerk::LineWeight::by_block());
    EXPECT_EQ(content[1]->color(), Color::by_layer());
    EXPECT_EQ(content[1]->common().linetype, "");
    const auto* def = content[2]->get_if<plotwerk::AttributeDefinition>();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->value, "50%%%%%%d");
    EXPECT_EQ(def->common.color, Color::by_block());

    auto model = entities_of(cad, "*Model_Space");
    ASSERT_EQ(model.size(), 1u);
    const auto* insert = model[0]->get_if<plotwerk::Insert>();
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->block_name, "Door");
    EXPECT_DOUBLE_EQ(insert->x_scale, 2);
    // The block's box (-1, -1)..(1, 1) scaled and moved.
    EXPECT_EQ(cad.header.extmin, (Vector3{8, -3, 0}));
    // In x, 10 plus or minus 1 * 2 gives 8 and 12; in y, 1 * 3 gives 3. The attribute text adds
    // nothing: at 0.6 per character it would be 3 wide and reach x = 16.
    EXPECT_EQ(cad.header.extmax, (Vector3{12, 3, 0}));
    EXPECT_EQ(built.summary.blocks, 1u);
    // Block content counts too: three entities in the block and the insert.
    EXPECT_EQ(built.summary.entities, 4u);
    // Three handles per block record: its own and its two markers.
    EXPECT_EQ(record->block_entity_handle.value, record->handle.value + 1);
    EXPECT_EQ(record->block_end_handle.value, record->handle.value + 2);
}

TEST(ExportBuild, TheDrawingWritesAndReadsBack) {
    auto built = build_members(R"("layers": [{"name": "Walls", "color": [255, 0, 0]}], "currentLayer": "Walls",
        "entities": [{"type": "line", "layer": "Walls", "start": [0, 0, 0], "end": [10, 5, 0]},
                     {"type": "circle", "center": [2, 2, 0], "radius": 1},
                     {"type": "arc", "center": [2, 2, 0], "radius": 3, "startAngle": 0, "endAngle": 90}])");
    plotwerk::io::dxf::writer::DxfWriter writer{built.document};
    auto bytes = writer.write_to_vec();
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(*bytes)));
    ASSERT_TRUE(reader) << reader.error().to_string();
    // Reading is called on an rvalue, so the reader is used up here.
    auto read = std::move(*reader).read();
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(read->version, plotwerk::DxfVersion::AC1032);
    ASSERT_TRUE(read->layers.get("Walls"));
    // The colour rule turned [255, 0, 0] into index 1 during the build, and the index survives the
    // file.
    EXPECT_EQ(read->layers.get("Walls")->color, Color::index(1));
    EXPECT_EQ(read->header.clayer, "Walls");
    auto model = entities_of(*read, "*Model_Space");
    ASSERT_EQ(model.size(), 3u);
    const auto* line = model[0]->get_if<plotwerk::Line>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->end, (Vector3{10, 5, 0}));
    EXPECT_EQ(model[0]->layer(), "Walls");
    ASSERT_TRUE(model[2]->get_if<plotwerk::Arc>());
    EXPECT_DOUBLE_EQ(model[2]->get_if<plotwerk::Arc>()->end_angle, 90 * xp::kDegrees);
    // The line's end sets this corner. Even the arc's full circle reaches just 2 + 3 = 5 on each
    // axis.
    EXPECT_EQ(read->header.extmax, (Vector3{10, 5, 0}));
}

}  // namespace
