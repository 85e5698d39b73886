#pragma once
// A small drawing for the DWG writer's tests: a layer with its own line
// type (with a text element), a block with a line, and a line, arc, circle
// and point in model space.

#include "plotwerk/document.hpp"

namespace plotwerk::io::dwg::testing {

struct WriterFixture {
    CadDocument doc;
    Handle walls, model_line, arc, circle, point, block_line, block;
};

inline WriterFixture writer_fixture(DxfVersion v) {
    WriterFixture f;
    CadDocument& doc = f.doc;
    doc.version = v;
    Layer walls = Layer::make("Walls");
    walls.color = Color::index(3);
    walls.line_type = "Dashed";
    walls.description = "outer walls";
    walls.handle = doc.allocate_handle().value();
    f.walls = walls.handle;
    doc.layers.add(walls).value();
    LineType dashed = LineType::make("Dashed", "- - -");
    dashed.handle = doc.allocate_handle().value();
    dashed.pattern_length = 1.5;
    LineTypeElement dash;
    dash.length = 1.0;
    LineTypeElement gap;
    gap.length = -0.5;
    gap.embedded = LineTypeElement::Embedded::Text;
    gap.text = "GAS";
    gap.style_handle = doc.text_styles.get("Standard")->handle;
    dashed.elements = {dash, gap};
    doc.line_types.add(dashed).value();

    BlockRecord a = BlockRecord::make("A");
    a.handle = doc.allocate_handle().value();
    a.block_entity_handle = doc.allocate_handle().value();
    a.block_end_handle = doc.allocate_handle().value();
    f.block = a.handle;
    doc.block_records.add(a).value();

    Line line = Line::make();
    line.start = {1, 2, 0};
    line.end = {3, 2, 0};
    line.common.layer = InternedName("Walls");
    f.model_line = doc.add_entity(line).value();
    Arc arc = Arc::make();
    arc.center = {5, 5, 0};
    arc.radius = 2;
    f.arc = doc.add_entity(arc).value();
    Circle circle = Circle::make();
    circle.center = {-1, 0, 4};
    circle.radius = 0.5;
    f.circle = doc.add_entity(circle).value();
    Point point = Point::make();
    point.location = {7, 8, 9};
    f.point = doc.add_entity(point).value();
    Line in_block = Line::make();
    in_block.start = {0, 0, 0};
    in_block.end = {0, 0, 5};
    in_block.common.owner_handle = f.block;
    f.block_line = doc.add_entity(in_block).value();
    return f;
}

}  // namespace plotwerk::io::dwg::testing
