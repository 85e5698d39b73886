/*
 * Builds drawings in memory and carries them through DxfWriter and DxfReader for the writer's
 * tests. Entities enter a document through add(), which links each one to its block's record
 * first, so a block must be in the table before anything is added to it. The multileader helpers
 * follow the same path: a filled context goes into a new document, is written as a file, and its
 * context block is cut out of the groups read back. Failures are reported through EXPECT, which
 * lets the calling test run on.
 */
#include "sample_drawings.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace plotwerk::io::dxf::writer::testing {

Handle add(CadDocument& doc, EntityType e, std::string_view block) {
    // An unknown block name leaves the owner as the entity came.
    if (const BlockRecord* record = doc.block_records.get(block)) e.common_mut().owner_handle = record->handle;
    auto h = doc.add_entity(std::move(e));
    EXPECT_TRUE(h.has_value());
    return *h;
}

CadDocument sample_drawing(bool with_attributes) {
    CadDocument doc;
    BlockRecord block = BlockRecord::make("B");
    // The three handles are set before the record goes into the table, since add() copies the
    // record's handle into the CIRCLE below.
    for (Handle* h : {&block.handle, &block.block_entity_handle, &block.block_end_handle}) *h = *doc.allocate_handle();
    EXPECT_TRUE(doc.block_records.add(block));
    Circle in_block;
    in_block.radius = 0.5;
    add(doc, in_block, "B");
    add(doc, Line::between({0, 0, 0}, {10, 5, 0}));
    Arc arc;
    arc.center = {1, 2, 0};
    arc.radius = 3;
    arc.start_angle = 3.141592653589793;
    arc.end_angle = 6.283185307179586;
    add(doc, arc);
    Circle circle;
    circle.radius = 2.5;
    circle.thickness = 2;
    circle.normal = {0, 0, -1};
    add(doc, circle);
    Text text;
    text.value = "Hello^world";
    text.insertion_point = {1, 1, 0};
    add(doc, text);
    MText mtext;
    // With 300 characters the text is past the 250 bytes of one written piece, and the line break
    // has to become a paragraph code.
    mtext.value = std::string(300, 'x') + "\r\nline two";
    add(doc, mtext);
    Spline spline = Spline::from_control_points(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    spline.flags.rational = true;
    // Two weights for four control points: the writer fills the list up with 1.0, giving 1, 2, 1,
    // 1.
    spline.weights = {1, 2};
    add(doc, spline);
    Insert insert = Insert::make("B", {5, 5, 0});
    // Added before any attributes are pushed, so the paper-space INSERT has none in either form of
    // the drawing.
    add(doc, insert, "*Paper_Space");
    if (with_attributes) {
        insert.attributes.push_back(AttributeEntity::make("TAG", "value"));
        insert.attributes.push_back(AttributeEntity::make("TAG2", "two"));
    }
    add(doc, insert);
    add(doc, Line::between({0, 0, 0}, {1, 1, 1}), "*Paper_Space");
    return doc;
}

std::vector<std::uint8_t> write_file(const CadDocument& doc, DxfVersion v, bool binary) {
    auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(v), binary}.write_to_vec();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().to_string());
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

CadDocument read_file(const std::vector<std::uint8_t>& bytes) {
    auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(bytes)));
    EXPECT_TRUE(reader);
    auto doc = std::move(*reader).read();
    EXPECT_TRUE(doc) << (doc ? "" : doc.error().to_string());
    return doc ? std::move(*doc) : CadDocument{};
}

MultiLeaderAnnotContext sample_multileader_context() {
    MultiLeaderAnnotContext c;
    c.overall_scale = 2;
    c.has_text_contents = true;
    c.text_label = "Note";
    c.text_location = {1, 2, 0};
    c.text_color = Color::by_layer();
    c.column_sizes = {1, 2};
    c.has_block_contents = true;
    c.block_content_handle = Handle(0x33);
    c.block_transform[3] = 5;
    c.bottom_attachment = 8;
    LeaderRoot root;
    root.has_last_leader_line_point = true;
    root.has_dogleg_vector = true;
    root.last_leader_line_point = {3, 4, 0};
    root.dogleg_vector = {1, 0, 0};
    root.dogleg_length = 0.36;
    root.breaks = {{{0, 0, 0}, {1, 1, 0}}};
    LeaderLine line;
    line.points = {{0, 0, 0}, {3, 4, 0}};
    line.break_info = {{1, {{{1, 1, 0}, {2, 2, 0}}}}};
    line.segment_index = 1;
    line.segment_breaks = line.break_info[0].breaks;
    line.leader_type = 2;
    line.line_color = Color::index(1);
    line.line_type_handle = Handle(0x15);
    line.arrow_size = 0.25;
    line.arrow_symbol_handle = Handle(0x16);
    // Both lines start as copies; the second then loses its breaks, so the context covers a line
    // with breaks and one without.
    root.lines = {line, line};
    root.lines[1].line_index = 1;
    root.lines[1].break_info.clear();
    root.lines[1].segment_index = 0;
    root.lines[1].segment_breaks.clear();
    c.leader_roots = {root};
    return c;
}

std::vector<std::pair<int, std::string>> multileader_context_block(const MultiLeaderAnnotContext& context) {
    CadDocument doc;
    MultiLeader m = MultiLeader::make();
    m.context = context;
    add(doc, m);
    const std::vector<Pair> pairs = read_pairs(write_file(doc, DxfVersion::AC1032));
    const auto begin = std::ranges::find(pairs, Pair{300, "CONTEXT_DATA{"});
    // The search starts at the opening group, so an earlier 301 cannot match. With no opening
    // group both iterators are the end and the result is empty.
    const auto end = std::find(begin, pairs.end(), Pair{301, "}"});
    EXPECT_NE(end, pairs.end());
    return end == pairs.end() ? std::vector<Pair>{} : std::vector<Pair>(begin, end + 1);
}

}  // namespace plotwerk::io::dxf::writer::testing
