// Multileaders written as DWG records and decoded again by the multileader
// decoder: the annotation context with its roots, lines and content, and
// the entity's own fields, at each version's layout.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ent = object_reader::entities;

// Checks multileaders at three depths: decode reads a single record from the objects section, the
// round-trip test goes through a whole drawing, and the context header test writes an annotation
// context alone. This function supplies the text multileader that all three build on, with handles
// taken from the fixture passed in. Many values are chosen to differ from what older versions read
// back, so the tests can tell a stored field from a default. Expected results change at AC1024 for
// most version-dependent fields and at AC1027 for the extend flag.
MultiLeader text_multileader(const testing::WriterFixture& f) {
    MultiLeader ml = MultiLeader::make();
    ml.style_handle = f.doc.header.current_text_style_handle;
    ml.property_override_flags = 0x21;
    ml.leader_line_weight = LineWeight::value(25);
    ml.arrowhead_handle = f.block;
    ml.text_style_handle = f.doc.text_styles.get("Standard")->handle;
    ml.text_color = Color::index(3);
    ml.block_attributes = {{std::nullopt, 2, 0.5, "A1"}};
    ml.arrowhead_overrides = {{0, f.block}};
    // These three fields depend on the version. Before AC1024 the direction reads as 0 and the top
    // attachment as 9; the extend flag comes back true only from AC1027 on.
    ml.text_attachment_direction = 1;
    ml.text_top_attachment = 3;
    ml.extend_leader_to_text = true;

    MultiLeaderAnnotContext& c = ml.context;
    c.has_text_contents = true;
    c.text_label = "Door D1";
    c.text_location = {5, 5, 0};
    c.text_color = Color::index(2);
    c.column_sizes = {1.5, 2.5};
    c.text_extra_flag = true;
    c.base_point = {1, 1, 0};
    c.top_attachment = 2;
    LeaderLine line;
    line.points = {{0, 0, 0}, {2, 2, 0}};
    // The break is given in the single-segment form: index 1 with one pair of points, and
    // break_info left empty. Reading returns it in break_info instead.
    line.segment_index = 1;
    line.segment_breaks = {{{0.5, 0.5, 0}, {0.7, 0.7, 0}}};  // one stored segment, no list
    line.line_index = 3;
    line.leader_type = 2;
    line.line_color = Color::index(4);
    // The weight 18 differs from the entity's 25, so the result shows which one was used: before
    // AC1024 the builder gives the line the entity's 25.
    line.line_weight = LineWeight::value(18);
    line.arrow_size = 0.25;
    line.flags = 1;
    LeaderRoot root;
    root.has_last_leader_line_point = true;
    root.last_leader_line_point = {2, 2, 0};
    root.dogleg_vector = {1, 0, 0};
    root.breaks = {{{1, 1, 0}, {1.2, 1.2, 0}}};
    root.leader_index = 7;
    root.dogleg_length = 0.36;
    // The list takes a copy of line, so the line has to be complete by now. The same holds for
    // root two lines further down.
    root.lines = {line};
    root.attachment_direction = 1;
    c.leader_roots = {root};
    return ml;
}

// Writes the objects section of doc, finds the record of h and decodes its body without the
// document builder. Callers thus see the stored values before any defaults are filled in from the
// entity.
ent::MultiLeaderData decode(const CadDocument& doc, Handle h) {
    const ObjectsSectionOutput out = testing::objects_section(doc);
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [handle, at] : out.handle_offsets) offsets.emplace(Handle(handle), at);
    // The offset is looked up before the map is moved into the reader below.
    const std::uint64_t at = offsets.at(h);
    const DwgObjectReader reader = DwgObjectReader::create(out.objects_data, doc.version, std::move(offsets)).value();
    auto rec = reader.read_record_at(at);
    EXPECT_TRUE(rec);
    // The common data comes ahead of the body in the record. Reading it moves the reader to the
    // first body field, so it cannot be skipped even by a caller that ignores it.
    const EntityCommonData common = read_common_entity_data(reader, rec->reader, rec->type_code);
    // Without the drawing's MULTILEADER class the record carries its fixed code.
    auto body = ent::decode_entity_body(reader, rec->reader, 0xFFFD, common);
    EXPECT_TRUE(body && std::holds_alternative<ent::MultiLeaderData>(*body));
    EXPECT_TRUE(rec->reader.check_error());
    // No main bits may be left over. This catches a writer and decoder that disagree on the length
    // of the layout, even where no value check covers the field.
    EXPECT_EQ(rec->reader.main_remaining_bits(), 0);
    // The expectations above do not stop the function, so a body of another kind yields empty data
    // here. The caller's comparisons then fail instead of std::get throwing.
    return body && std::holds_alternative<ent::MultiLeaderData>(*body) ? std::get<ent::MultiLeaderData>(*body)
                                                                      : ent::MultiLeaderData{};
}

class MultiLeaderRecord : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(MultiLeaderRecord, DecodesToWhatWasWritten) {
    const DxfVersion v = GetParam();
    const bool r2010 = v >= DxfVersion::AC1024;
    testing::WriterFixture f = testing::writer_fixture(v);
    const MultiLeader ml = text_multileader(f);
    const Handle h = f.doc.add_entity(ml).value();
    const ent::MultiLeaderData d = decode(f.doc, h);

    EXPECT_EQ(d.style, ml.style_handle);
    EXPECT_EQ(d.property_override_flags, 0x21u);
    EXPECT_EQ(d.leader_line_weight, 25);
    // Without a line type of its own the leader names ByBlock.
    EXPECT_EQ(d.leader_line_type, f.doc.line_types.get("ByBlock")->handle);
    EXPECT_EQ(d.arrowhead, f.block);
    EXPECT_EQ(d.text_style, ml.text_style_handle);
    EXPECT_EQ(d.text_color, Color::index(3));
    EXPECT_EQ(d.block_labels, ml.block_attributes);
    // The single override that was sent is stored only before AC1024; later records have no place
    // for it.
    EXPECT_EQ(d.arrowhead_overrides.size(), r2010 ? 0u : 1u);
    EXPECT_EQ(d.attachment_direction, r2010 ? 1 : 0);
    EXPECT_EQ(d.extended_to_text, v >= DxfVersion::AC1027);

    const MultiLeaderAnnotContext& c = d.context;
    EXPECT_EQ(c.text_label, "Door D1");
    EXPECT_EQ(c.text_location, (Vector3{5, 5, 0}));
    EXPECT_EQ(c.text_color, Color::index(2));
    EXPECT_EQ(c.column_sizes, (std::vector<double>{1.5, 2.5}));
    EXPECT_TRUE(c.text_extra_flag);
    EXPECT_EQ(c.base_point, (Vector3{1, 1, 0}));
    // 9 is what the decoder reports when the record has no attachment field, as opposed to the 2
    // that was sent.
    EXPECT_EQ(c.top_attachment, r2010 ? 2 : 9);
    ASSERT_EQ(c.leader_roots.size(), 1u);
    const LeaderRoot& root = c.leader_roots[0];
    const LeaderRoot& sent = ml.context.leader_roots[0];
    EXPECT_EQ(root.last_leader_line_point, sent.last_leader_line_point);
    EXPECT_EQ(root.breaks, sent.breaks);
    EXPECT_EQ(root.leader_index, 7);
    EXPECT_EQ(root.attachment_direction, r2010 ? 1 : 0);
    ASSERT_EQ(root.lines.size(), 1u);
    const LeaderLine& line = root.lines[0];
    EXPECT_EQ(line.points, sent.lines[0].points);
    // The stored segment comes back as a list of one.
    ASSERT_EQ(line.break_info.size(), 1u);
    EXPECT_EQ(line.break_info[0].segment_index, 1);
    EXPECT_EQ(line.break_info[0].breaks, sent.lines[0].segment_breaks);
    EXPECT_EQ(line.line_index, 3);
    // Earlier records do not carry these line fields. What the builder puts in their place is
    // checked by RoundTripsThroughTheDrawing.
    if (r2010) {
        EXPECT_EQ(line.leader_type, 2);
        EXPECT_EQ(line.line_color, Color::index(4));
        EXPECT_EQ(line.line_weight, LineWeight::value(18));
        EXPECT_EQ(line.arrow_size, 0.25);
        EXPECT_EQ(line.flags, 1);
    }
}

// Covers the other kind of content: a block in place of text, and no leader roots. The block's
// handle is stored twice, in the entity and in its context, and both copies are checked.
TEST_P(MultiLeaderRecord, BlockContent) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    MultiLeader ml = MultiLeader::make();
    ml.content_type = 1;
    ml.block_content_handle = f.block;
    ml.context.has_block_contents = true;
    ml.context.block_content_handle = f.block;
    ml.context.block_location = {3, 4, 0};
    ml.context.block_scale = {2, 2, 2};
    // One changed element is enough to reveal a dropped or shifted matrix, because the whole array
    // is compared below.
    ml.context.block_transform[3] = 3;
    const Handle h = f.doc.add_entity(ml).value();
    const ent::MultiLeaderData d = decode(f.doc, h);
    EXPECT_TRUE(d.context.leader_roots.empty());
    EXPECT_FALSE(d.context.has_text_contents);
    EXPECT_TRUE(d.context.has_block_contents);
    EXPECT_EQ(d.context.block_content_handle, f.block);
    EXPECT_EQ(d.context.block_location, (Vector3{3, 4, 0}));
    EXPECT_EQ(d.context.block_transform, ml.context.block_transform);
    EXPECT_EQ(d.block_content, f.block);
}

// The instantiation applies to the whole suite, including the round-trip test defined after it.
INSTANTIATE_TEST_SUITE_P(Versions, MultiLeaderRecord,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                                           DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

// Through the whole file: the writer, the DWG reader and the document
// builder give the multileader back, and a second cycle gives the same.
TEST_P(MultiLeaderRecord, RoundTripsThroughTheDrawing) {
    const DxfVersion v = GetParam();
    const bool r2010 = v >= DxfVersion::AC1024;
    testing::WriterFixture f = testing::writer_fixture(v);
    MultiLeader ml = text_multileader(f);
    // A leader with no line type is written with the handle of ByBlock. Naming it here keeps the
    // sent and the read entity equal.
    ml.leader_line_type_handle = f.doc.line_types.get("ByBlock")->handle;
    ml.block_content_scale = {2, 3, 4};
    ml.text_attachment_point = 3;
    ml.scale_factor = 2.5;
    LeaderLine& line = ml.context.leader_roots[0].lines[0];
    // Moves the break into the list form that reading returns: index 1 and its pair become
    // break_info[0], and the single-segment fields are emptied. The copy must come before the two
    // resets, or the break would be lost.
    line.break_info = {{line.segment_index, line.segment_breaks}};
    line.segment_index = 0;
    line.segment_breaks.clear();
    // What each version keeps: before R2010 the lines take the entity's
    // leader settings and the R2010 fields read as their defaults; from
    // R2010 the overrides are not stored.
    MultiLeader expected = ml;
    if (r2010) {
        expected.arrowhead_overrides.clear();
    } else {
        // The remaining changes describe an older record. They are made on expected alone, so ml
        // still goes to the writer with its full values.
        expected.class_version = 2;
        expected.text_attachment_direction = 0;
        expected.text_top_attachment = expected.text_bottom_attachment = 9;
        expected.context.top_attachment = expected.context.bottom_attachment = 9;
        LeaderRoot& root = expected.context.leader_roots[0];
        root.attachment_direction = 0;
        LeaderLine& l = root.lines[0];
        l.leader_type = 1;
        // The replacements come from the entity's own leader settings; the line weight, for
        // example, becomes 25 instead of 18.
        l.line_color = ml.leader_line_color;
        l.line_type_handle = ml.leader_line_type_handle;
        l.line_weight = ml.leader_line_weight;
        l.arrow_symbol_handle = ml.arrowhead_handle;
        l.arrow_size = ml.arrowhead_size;
        l.flags = 0;
    }
    // A text content stores no block part, which reads as zeros.
    expected.context.block_normal = {};
    expected.extend_leader_to_text = v >= DxfVersion::AC1027 && ml.extend_leader_to_text;

    // Only the version and the entity are passed on, not f. The handles in ml must therefore mean
    // the same in the drawing that round_trip uses.
    const testing::KindRead<MultiLeader> back = testing::round_trip(v, ml);
    ASSERT_TRUE(back.first) << "the multileader was not read back as one";
    EXPECT_EQ(*back.first, expected);
    // The first cycle may replace values, as expected describes; the second must change nothing
    // more.
    EXPECT_EQ(back.second, back.first);
}

// The context in its object context data form: the compact header of a
// context read in that form, or the counted one when it holds more roots
// than the compact header can name.
class ContextDataHeader : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ContextDataHeader, RootsReadBack) {
    const std::size_t roots = GetParam();
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1024);
    MultiLeaderAnnotContext c = text_multileader(f).context;
    c.root_variant_read = true;
    c.root_variant_mask = 0x15;
    c.leader_roots.assign(roots, c.leader_roots.at(0));
    // The roots start as copies of one another, so each gets its position as its index. The check
    // after reading then shows a lost or reordered root.
    for (std::size_t i = 0; i < roots; ++i) c.leader_roots[i].leader_index = static_cast<std::int32_t>(i);

    DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
    const Handle h = f.doc.allocate_handle().value();
    // The context is written inside a plain object record, not an entity, so the reading side has
    // to use the matching non-entity function.
    w.write_common_non_entity_data(500, h, Handle{}, {}, std::nullopt);
    w.write_multileader_annotation_context(c, false);
    // Registering comes after the content is written and before objects_data is read. The record
    // is the only one, so its offset below is 0.
    ASSERT_TRUE(w.register_object(h));
    DwgObjectReader::HandleOffsets offsets;
    offsets.emplace(h, 0);
    const DwgObjectReader reader = DwgObjectReader::create(w.objects_data, DxfVersion::AC1024, std::move(offsets)).value();
    auto rec = reader.read_record_at(0);
    ASSERT_TRUE(rec);
    (void)read_common_non_entity_data(reader, rec->reader, rec->type_code);
    const MultiLeaderAnnotContext back =
        ent::read_multileader_annotation_context(rec->reader, DwgVersion::AC24, true);
    EXPECT_TRUE(rec->reader.check_error());
    ASSERT_EQ(back.leader_roots.size(), roots);
    for (std::size_t i = 0; i < roots; ++i) EXPECT_EQ(back.leader_roots[i].leader_index, static_cast<std::int32_t>(i));
    EXPECT_EQ(back.text_label, c.text_label);
    // Up to two roots the compact header is used and the flag and mask survive. With three the
    // counted header takes over: the flag reads false and the mask is not checked.
    EXPECT_EQ(back.root_variant_read, roots <= 2);
    if (roots <= 2) {
        EXPECT_EQ(back.root_variant_mask, 0x15);
    }
}

// The values cover both sides of the limit: 2 is the last count for the compact header and 3 the
// first beyond it, while 0 tests a context with no roots.
INSTANTIATE_TEST_SUITE_P(Roots, ContextDataHeader, ::testing::Values(0u, 1u, 2u, 3u));

}  // namespace
}  // namespace plotwerk::io::dwg
