// MULTILEADER with its annotation context, and ACAD_TABLE with its inline
// cells; a round trip of a multileader through the writer.

#include <gtest/gtest.h>

#include <cstring>

#include <fmt/format.h>

#include "plotwerk/io/dxf/reader/annotation_groups.hpp"
#include "plotwerk/io/dxf/reader/multileader_reader.hpp"
#include "plotwerk/io/dxf/reader/table_entity_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

// The bytes are copied into a vector that the source takes over, so the stream does not depend on
// the lifetime of the string passed in. Bytes above 0x7F go through unchanged, which the
// split-character test relies on.
std::unique_ptr<DxfStreamReader> stream_over(const std::string& text) {
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return std::make_unique<XDataRecorder>(
        std::make_unique<DxfTextReader>(std::make_unique<MemorySource>(std::move(bytes))));
}

// Runs a reader over the pairs after the record's code-0 pair (consumed as
// the dispatch consumes it), with extra text (e.g. a damaged line) after
// them; gives the code of the pair left for the caller.
template <typename Read>
auto read_direct(const Pairs& pairs, Read read, std::optional<std::int32_t>* next = nullptr,
                 const std::string& tail = {}) {
    // The tail is appended as raw lines after the formatted pairs, so it can hold text that forms
    // no valid pair.
    auto stream = stream_over(dxf_text(pairs) + tail);
    EXPECT_TRUE(stream->read_pair());
    SectionReader section(*stream, false);
    auto result = read(section);
    // A failed peek and the end of the data both come out as nullopt. A caller that needs to see
    // an error must look at the result instead.
    if (next) *next = stream->peek_code().value_or(std::nullopt);
    return result;
}

// Puts the code-0 pair in front, because read_direct consumes one pair before it calls the reader.
// A failed read is recorded but does not stop the test: the caller gets a default MultiLeader, and
// its checks then run against that.
MultiLeader mleader(const Pairs& body, std::optional<std::int32_t>* next = nullptr) {
    Pairs pairs{{0, "MULTILEADER"}};
    pairs.insert(pairs.end(), body.begin(), body.end());
    auto m = read_direct(pairs, read_multileader, next);
    EXPECT_TRUE(m) << (m ? "" : m.error().to_string());
    return m ? std::move(*m) : MultiLeader{};
}

// Works as mleader does, for ACAD_TABLE. It passes no next pointer, so tests that use it say
// nothing about which pair is left over.
TableEntity table(const Pairs& body) {
    Pairs pairs{{0, "ACAD_TABLE"}};
    pairs.insert(pairs.end(), body.begin(), body.end());
    auto t = read_direct(pairs, read_table_entity);
    EXPECT_TRUE(t) << (t ? "" : t.error().to_string());
    return t ? std::move(*t) : TableEntity{};
}


// Group codes mean different things by nesting level, and this body reuses them on purpose. A 290
// is the text flag in the context but the last-point flag in a root; a 340 is the text style in
// the context, a line type in a line and the leader style in the entity. 301, 303 and 305 close
// the context, the root and the line, so a level closed too early or too late shows up as a value
// in the wrong field.
TEST(MultiLeaderReader, MTextContentWithRootsAndLines) {
    std::optional<std::int32_t> next;
    const MultiLeader m = mleader(
        {{5, "2A"}, {100, "AcDbEntity"}, {8, "Notes"}, {100, "AcDbMLeader"}, {270, "2"},
         {300, "CONTEXT_DATA{"}, {40, "2.0"}, {10, "1"}, {20, "2"}, {41, "0.25"}, {290, "1"},
         {304, "Hello\\PWorld"}, {11, "0.5"}, {12, "4"}, {22, "5"}, {32, "6"}, {340, "11"}, {90, "3271491584"},
         {171, "3"}, {172, "7"}, {174, "11"}, {273, "-1"}, {144, "1.5"}, {144, "2.5"},
         {302, "LEADER{"}, {290, "0"}, {10, "7"}, {20, "8"}, {90, "4"},
         {12, "1"}, {22, "1"}, {13, "2"}, {23, "2"}, {12, "x"}, {22, "3"}, {13, "4"}, {23, "4"},
         {304, "LEADER_LINE{"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {30, "5"}, {305, "}"},
         {304, "LEADER_LINE{"}, {20, "9"}, {10, "6"}, {91, "7"}, {170, "5"}, {92, "3271557125"}, {340, "0"},
         {341, "1F"}, {171, "-2"}, {305, "}"},
         {303, "}"}, {302, "NOT_A_ROOT"}, {40, "3.0"}, {301, "}"},
         {340, "51"}, {173, "11"}, {95, "65539"}, {92, "7"}, {0, "LINE"}},
        &next);
    // The code-0 pair of the next record must stay unread, since the caller needs it to start that
    // record.
    EXPECT_EQ(next, 0);
    EXPECT_EQ(m.common.handle, Handle(0x2A));
    EXPECT_EQ(std::string_view(m.common.layer), "Notes");
    const MultiLeaderAnnotContext& c = m.context;
    // The 40 after the stray 302 is a context-level group.
    EXPECT_EQ(c.overall_scale, 3.0);
    // A 10 and 20 without a 30 are enough here, and z becomes 0. The normal below differs: its
    // lone 11 with 0.5 leaves no trace in the result.
    EXPECT_EQ(c.content_base_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(c.text_normal, (Vector3{0, 0, 1}));  // 11 alone
    EXPECT_EQ(c.text_location, (Vector3{4, 5, 6}));
    EXPECT_TRUE(c.has_text_contents);
    EXPECT_EQ(c.text_label, "Hello\\PWorld");
    EXPECT_EQ(c.text_style_handle, Handle(0x11));
    // 3271491584 is 0xC2FF0000: the high byte C2 selects a true colour and the low three bytes FF,
    // 00, 00 are red, green and blue.
    EXPECT_EQ(c.text_color, Color::rgb(255, 0, 0));
    EXPECT_EQ(c.text_alignment, 3);
    // The value 7 given for the flow direction does not get through, nor do 11 and -1 for the two
    // attachments below. Such values end as 1, 2 and 2 and do not fail the read.
    EXPECT_EQ(c.flow_direction, 1);
    EXPECT_EQ(c.left_attachment, 2);
    EXPECT_EQ(c.top_attachment, 2);
    EXPECT_EQ(c.column_sizes, (std::vector<double>{1.5, 2.5}));
    ASSERT_EQ(c.leader_roots.size(), 1u);
    const LeaderRoot& root = c.leader_roots[0];
    // The flag and the point are independent: the 290 with 0 clears the flag, yet the 7, 8 from
    // the root's 10 and 20 are still stored.
    EXPECT_FALSE(root.has_last_leader_line_point);
    EXPECT_TRUE(root.has_dogleg_vector);
    EXPECT_EQ(root.last_leader_line_point, (Vector3{7, 8, 0}));
    // The root has no groups for the dogleg flag, vector or length, so these are the defaults.
    EXPECT_EQ(root.dogleg_vector, (Vector3{1, 0, 0}));
    EXPECT_EQ(root.dogleg_length, 0.36);
    EXPECT_EQ(root.leader_index, 4);
    // A 12 that is no number still closes the complete break before it.
    ASSERT_EQ(root.breaks.size(), 1u);
    // The second run, with 12 as "x", has a valid end but no valid start, so it adds no break of
    // its own.
    EXPECT_EQ(root.breaks[0], (StartEndPointPair{{1, 1, 0}, {2, 2, 0}}));
    ASSERT_EQ(root.lines.size(), 2u);
    // Each 10 starts a new point, and the 20 and 30 that follow fill it in. The first point has no
    // 30 and gets z 0.
    EXPECT_EQ(root.lines[0].points, (std::vector<Vector3>{{1, 2, 0}, {3, 4, 5}}));
    // Without a 91, a line takes its position within the root as its index. The second line would
    // be 1 by position, but its 91 sets 7.
    EXPECT_EQ(root.lines[0].line_index, 0);
    EXPECT_EQ(root.lines[0].leader_type, 1);
    EXPECT_EQ(root.lines[0].arrow_size, 0.18);
    const LeaderLine& second = root.lines[1];
    EXPECT_EQ(second.points, (std::vector<Vector3>{{6, 0, 0}}));  // the 20 before any 10 is lost
    EXPECT_EQ(second.line_index, 7);
    // The 170 holds 5 here, and the type still reads as 1, the same as in the first line, which
    // has no 170.
    EXPECT_EQ(second.leader_type, 1);
    EXPECT_EQ(second.line_color, Color::index(5));
    EXPECT_FALSE(second.line_type_handle);  // 0 inside a line sets nothing
    EXPECT_EQ(second.arrow_symbol_handle, Handle(0x1F));
    EXPECT_EQ(second.line_weight, LineWeight::by_block());
    // This 340 comes after the 301 that closed the context, so it reaches the entity and leaves
    // the text style handle 0x11 alone.
    EXPECT_EQ(m.style_handle, Handle(0x51));
    EXPECT_EQ(m.text_left_attachment, 2);
    EXPECT_EQ(m.text_right_attachment, 3);  // the low 16 bits of 65539
    EXPECT_EQ(m.text_color, Color::index(7));
}

// The order of the groups carries the meaning here: a 330 is a reactor inside the reactors group
// but opens a block attribute in the leader's own data, and the groups after it belong to that
// attribute. The code-0 pair inside the {APP group is skipped with the rest of that group and does
// not end the entity.
TEST(MultiLeaderReader, BlockContentAttributesArrowheadsAndProxy) {
    const MultiLeader m = mleader(
        {{100, "AcDbEntity"}, {92, "4"}, {310, "01zz0203040506"}, {102, "{ACAD_REACTORS"}, {330, "A"},
         {330, "B"}, {102, "}"}, {102, "{APP"}, {8, "Hidden"}, {0, "LINE"}, {102, "}"},
         {100, "AcDbMLeader"}, {172, "1"}, {344, "C1"}, {93, "3271557120"}, {10, "2.0"}, {20, "3.0"},
         {44, "0.5"}, {330, "D1"}, {177, "3"}, {44, "2.5"}, {302, "Tag"}, {330, "D2"}, {330, "0"},
         {94, "0"}, {345, "1F"}, {94, "5"}, {345, "0"}, {342, "0"}, {340, " 12"}, {341, "0"},
         {170, "7"}, {179, "0"}, {174, "3"}, {91, "3355443200"}, {300, "CONTEXT"}});
    EXPECT_EQ(m.content_type, 1);
    EXPECT_EQ(m.block_content_handle, Handle(0xC1));
    EXPECT_EQ(m.block_content_color, Color::by_block());
    // The 10 and 20 replace x and y, and the absent 30 gives z 0, not the default 1.
    EXPECT_EQ(m.block_content_scale, (Vector3{2, 3, 0}));
    // The first 44 comes before any 330 and is the entity's own width. The second, 2.5, follows
    // the 330 with D1 and goes to that attribute.
    EXPECT_EQ(m.attribute_width, 0.5);
    ASSERT_EQ(m.block_attributes.size(), 3u);
    EXPECT_EQ(m.block_attributes[0], (BlockAttribute{Handle(0xD1), 3, 2.5, "Tag"}));
    EXPECT_EQ(m.block_attributes[1], (BlockAttribute{Handle(0xD2), 0, 0, ""}));
    // A 330 of 0 still opens an attribute, only without a handle, so the list keeps one entry for
    // each 330.
    EXPECT_EQ(m.block_attributes[2], (BlockAttribute{std::nullopt, 0, 0, ""}));
    ASSERT_EQ(m.arrowhead_overrides.size(), 2u);
    // A 94 gives the index and the 345 after it completes the override. A 345 of 0 keeps the entry
    // but leaves its handle empty.
    EXPECT_EQ(m.arrowhead_overrides[0], (MultiLeaderArrowheadOverride{0, Handle(0x1F)}));
    EXPECT_EQ(m.arrowhead_overrides[1], (MultiLeaderArrowheadOverride{5, std::nullopt}));
    // Zero handles are not treated alike: the 342 of 0 leaves no arrowhead handle, while the 341
    // of 0 is stored below as Handle(0).
    EXPECT_FALSE(m.arrowhead_handle);
    EXPECT_EQ(m.style_handle, Handle(0x12));  // a blank before the digits is trimmed
    EXPECT_EQ(m.leader_line_type_handle, Handle(0));
    // The 170, 179 and 174 hold 7, 0 and 3, and none of these is kept. The fields read 1, 2 and 1
    // instead.
    EXPECT_EQ(m.leader_line_type, 1);
    EXPECT_EQ(m.text_attachment_point, 2);
    EXPECT_EQ(m.text_angle_type, 1);
    EXPECT_EQ(m.leader_line_color, Color::by_entity());
    EXPECT_EQ(m.common.reactors(), (std::vector<Handle>{Handle(0xA), Handle(0xB)}));
    EXPECT_EQ(std::string_view(m.common.layer), "0");  // inside the skipped group
    // The 92 limits the data to 4 bytes. The pair "zz" is no hex and is passed over, so 01, 02, 03
    // and 04 fill the limit and 05 and 06 are cut off.
    EXPECT_EQ(m.common.rare_fields().proxy_graphics, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The closing 300 holds "CONTEXT" and not "CONTEXT_DATA{", so no context is opened and the
    // default one stays.
    EXPECT_EQ(m.context, MultiLeader::make().context);
}

TEST(MultiLeaderReader, EmptyRecordKeepsDefaultsAndProxyWithoutSizeIsEmpty) {
    std::optional<std::int32_t> next;
    // A record with no groups must equal make(), so the reader has to start from those defaults.
    EXPECT_EQ(mleader({{0, "LINE"}}, &next), MultiLeader::make());
    EXPECT_EQ(next, 0);
    const MultiLeader m = mleader({{100, "AcDbEntity"}, {310, "0102"}, {10, "2.0"}});
    EXPECT_EQ(m.common.rare_fields().proxy_graphics, std::vector<std::uint8_t>{});
    // A 10 without a 20 does not change the scale, so x stays 1 even though 2.0 was given.
    EXPECT_EQ(m.block_content_scale, (Vector3{1, 1, 1}));
}

// In hexadecimal the high byte picks the kind: 0xC2 true colour, 0xC3 index, 0xC0 by layer, 0xC8
// by entity. With a high byte of 0, small numbers are read as an index, where 0 is by block and
// 256 by layer, while 70000 is 0x011170 and gives 1, 17, 112. A value past 32 bits or one that is
// no number gives nullopt, so it cannot be mistaken for a colour.
TEST(MultiLeaderReader, PackedColours) {
    struct Case {
        std::string value;
        std::optional<Color> want;
    } cases[] = {
        {"3271491584", Color::rgb(255, 0, 0)}, {"3271557125", Color::index(5)}, {"3271557120", Color::by_block()},
        {"3355443200", Color::by_entity()},    {"3221225472", Color::by_layer()}, {"256", Color::by_layer()},
        {"5", Color::index(5)},                {"70000", Color::rgb(1, 17, 112)}, {"0", Color::by_block()},
        {"4294967296", std::nullopt},          {"x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(packed_color(DxfCodePair(91, c.value)), c.want) << c.value;
}

TEST(MultiLeaderContextReader, MatrixBreakGroupsAndEnds) {
    Pairs body{{300, "CONTEXT_DATA{"}, {296, "1"}, {341, "0"}};
    // Seventeen values are sent for a matrix of sixteen. The last one must be dropped and not
    // written past the end.
    for (int i = 0; i < 17; ++i) body.push_back({47, std::to_string(i + 1)});
    body.insert(body.end(), {{302, "LEADER{"}, {304, "LEADER_LINE{"}, {90, "2"}, {11, "1"}, {21, "1"}, {12, "2"},
                             {22, "2"}, {11, "3"}, {21, "3"}, {12, "4"}, {22, "4"}, {305, "}"},
                             {304, "LEADER_LINE{"}, {11, "1"}, {21, "1"}, {12, "2"}, {22, "2"}, {90, "6"},
                             {11, "x"}, {305, "}"}, {304, "LEADER_LINE{"}, {10, "1"}, {0, "LINE"}});
    std::optional<std::int32_t> next;
    const MultiLeader m = mleader(body, &next);
    EXPECT_EQ(next, 0);  // the 0 inside the line ended line, root, context and entity
    const MultiLeaderAnnotContext& c = m.context;
    EXPECT_TRUE(c.has_block_contents);
    // A 341 of 0 in the context is kept as Handle(0), not turned into an empty handle.
    EXPECT_EQ(c.block_content_handle, Handle(0));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.block_transform[i], i + 1);
    ASSERT_EQ(c.leader_roots.size(), 1u);
    const auto& lines = c.leader_roots[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    // Both breaks follow one 90: the second 11 starts a new break in the same group because the
    // first already has its end.
    const std::vector<StartEndPointPair> two{{{1, 1, 0}, {2, 2, 0}}, {{3, 3, 0}, {4, 4, 0}}};
    ASSERT_EQ(lines[0].break_info.size(), 1u);
    EXPECT_EQ(lines[0].break_info[0], (LeaderLineBreakInfo{2, two}));
    // With a single group, its index and breaks also appear in the line's own fields.
    EXPECT_EQ(lines[0].segment_index, 2);
    EXPECT_EQ(lines[0].segment_breaks, two);
    // Without a 90 the first group has index 0; the 11 that is no number
    // still opens the group after the 90.
    ASSERT_EQ(lines[1].break_info.size(), 2u);
    EXPECT_EQ(lines[1].break_info[0], (LeaderLineBreakInfo{0, {{{1, 1, 0}, {2, 2, 0}}}}));
    // The group for index 6 exists but is empty, since its only start point could not be read.
    EXPECT_EQ(lines[1].break_info[1], (LeaderLineBreakInfo{6, {}}));
    EXPECT_EQ(lines[1].line_index, 1);
    // The line cut off by the code-0 pair keeps the point it had already collected.
    EXPECT_EQ(lines[2].points, (std::vector<Vector3>{{1, 0, 0}}));
    EXPECT_EQ(lines[2].line_index, 2);
}

// The damaged line comes where a group code is expected, two levels below the entity. The error
// has to pass up through root and context; ending quietly there would return half a leader as a
// success. The reader is called directly because mleader expects success.
TEST(MultiLeaderContextReader, StreamErrorInsideContextFailsTheEntity) {
    auto m = read_direct({{0, "MULTILEADER"}, {300, "CONTEXT_DATA{"}, {302, "LEADER{"}}, read_multileader, nullptr,
                         "x1\n8\n");
    EXPECT_FALSE(m);
}

// A cell's text over several groups is one text: a character split
// between two of its groups comes back whole.
TEST(TableEntityReader, CellTextSplitInsideACharacter) {
    // C3 A9 and C3 A8 are the UTF-8 bytes of the two accented letters, and each pair is split over
    // two groups. The pieces must be joined as bytes before any decoding, as neither half is a
    // character by itself.
    const Pairs body{{100, "AcDbTable"}, {91, "1"}, {92, "1"}, {141, "1"}, {142, "1"},
                     {171, "1"}, {2, "caf\xC3"}, {2, "\xA9 cr\xC3"}, {1, "\xA8me"}};
    const TableEntity t = table(body);
    ASSERT_EQ(t.rows.size(), 1u);
    ASSERT_EQ(t.rows[0].cells.size(), 1u);
    ASSERT_EQ(t.rows[0].cells[0].contents.size(), 1u);
    EXPECT_EQ(t.rows[0].cells[0].contents[0].value.text, "caf\u00E9 cr\u00E8me");
}

TEST(TableEntityReader, RowsColumnsCellsAndMergedRange) {
    // Three declared rows with two heights; five cells over two columns.
    Pairs body{{100, "AcDbEntity"}, {8, "Tables"}, {100, "AcDbBlockReference"}, {2, "*T1"}, {10, "1"}, {20, "2"},
               {100, "AcDbTable"}, {280, "1"}, {342, "3A"}, {343, "0"}, {11, "0.0"}, {21, "1.0"}, {90, "22"},
               {91, "3"}, {92, "2"}, {93, "0"}, {141, "0.5"}, {141, "0.75"}, {142, "2.5"}, {142, "3.5"}};
    // Each 171 opens a cell, and the cells fill the rows from left to right, so five cells over
    // two columns give 2, 2 and 1. Codes change meaning with their place: a 140 is the number
    // inside a 301 to 304 value block but the text height outside it.
    const Pairs cells[] = {
        {{171, "1"}, {175, "2"}, {176, "2"}, {2, "Long "}, {2, "text "}, {1, "end"}},
        {{171, "2"}, {340, "0"}, {331, "1A"}, {300, "Attr"}, {144, "2"}, {145, "0.5"}},
        {{171, "1"}, {301, "CELL_VALUE"}, {90, "2"}, {140, "2.5"}, {94, "64"}, {93, "0"}, {304, "ACVALUE_END"}},
        {{171, "1"}, {301, "CELL_VALUE"}, {93, "1"}, {140, "2.5"}, {11, "1"}, {304, "ACVALUE_END"}, {300, "%lu2"}},
        {{171, "x"}, {344, "0"}, {140, "0.25"}, {289, "0"}, {283, "1"}, {64, "x"}},
    };
    for (const Pairs& c : cells) body.insert(body.end(), c.begin(), c.end());
    const TableEntity t = table(body);
    EXPECT_EQ(std::string_view(t.common.layer), "Tables");
    EXPECT_EQ(t.block_name, "*T1");
    EXPECT_EQ(t.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(t.direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.value_flags, 22);
    EXPECT_EQ(t.style_handle, Handle(0x3A));
    EXPECT_EQ(t.block_record_handle, Handle(0));
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[1].width, 3.5);
    ASSERT_EQ(t.rows.size(), 3u);
    // Three rows are declared but only two 141 groups are given, so the third row is added with
    // height 0.
    EXPECT_EQ(t.rows[2].height, 0.0);
    ASSERT_EQ(t.rows[0].cells.size(), 2u);
    ASSERT_EQ(t.rows[1].cells.size(), 2u);
    ASSERT_EQ(t.rows[2].cells.size(), 1u);

    const TableCell& text = t.rows[0].cells[0];
    ASSERT_EQ(text.contents.size(), 1u);
    EXPECT_EQ(text.contents[0].value.text, "Long text end");
    EXPECT_EQ(text.contents[0].content_type, 1);
    // There is no value block in this cell. The text alone makes both the value type and the raw
    // data type 4.
    EXPECT_EQ(text.contents[0].value_type, 4);
    EXPECT_EQ(text.contents[0].value.raw_data_type, 4);
    EXPECT_FALSE(text.style);

    const TableCell& block = t.rows[0].cells[1];
    EXPECT_EQ(block.cell_type, 2);
    EXPECT_EQ(block.contents[0].content_type, 4);
    // Here a 340 of 0 is stored as Handle(0), and the content still counts as a block. The field
    // cell further down differs: its 344 of 0 leaves no field handle.
    EXPECT_EQ(block.contents[0].block_handle, Handle(0));
    ASSERT_EQ(block.contents[0].attributes.size(), 1u);
    EXPECT_EQ(block.contents[0].attributes[0].definition, Handle(0x1A));
    EXPECT_EQ(block.contents[0].attributes[0].text, "Attr");
    EXPECT_EQ(block.block_scale, 2.0);
    EXPECT_EQ(block.rotation, 0.5);

    const CellContent& number = t.rows[1].cells[0].contents[0];
    EXPECT_EQ(number.value_type, 2);
    EXPECT_EQ(number.value.number, 2.5);
    // The raw unit type keeps the 64 as read, while the interpreted unit type is 0.
    EXPECT_EQ(number.value.raw_unit_type, 64);
    EXPECT_EQ(number.value.unit_type, 0);

    const CellContent& locked = t.rows[1].cells[1].contents[0];
    EXPECT_FALSE(locked.value.number);  // bit 0 of the value flags keeps the value
    EXPECT_FALSE(locked.value.point);
    // The 300 comes after the value block in a cell with no attribute waiting for text, so it is
    // the format. In the block cell the 300 after a 331 is the attribute's text.
    EXPECT_EQ(locked.value.format, "%lu2");
    EXPECT_EQ(t.direction, (Vector3{0, 1, 0}));  // the 11 inside the value block is no direction

    const TableCell& field = t.rows[2].cells[0];
    // A cell type that is no number becomes 1. The cell is still opened and takes the groups that
    // follow.
    EXPECT_EQ(field.cell_type, 1);
    EXPECT_EQ(field.contents[0].content_type, 2);
    EXPECT_FALSE(field.contents[0].field_handle);
    ASSERT_TRUE(field.style);
    EXPECT_EQ(field.style->text_height, 0.25);
    EXPECT_TRUE(field.style->legacy);
    // The legacy word adds up to 0x42A and the property word to 0x2A0. The two use different bits
    // for the same overrides, so one cannot be copied into the other.
    EXPECT_EQ(field.style->legacy_override_flags, 0x20u | 0x400u | 0x2u | 0x8u);
    EXPECT_EQ(field.style->property_override_flags, 0x80u | 0x200u | 0x20u);
    EXPECT_FALSE(field.style->borders[0].visible);  // top
    EXPECT_TRUE(field.style->background_fill);
    EXPECT_EQ(field.style->content_color, Color::by_block());

    ASSERT_EQ(t.merged_ranges.size(), 1u);
    // The range holds its last row and column inclusively: a span of 2 from cell 0, 0 ends at 0 +
    // 2 - 1 = 1 both ways.
    EXPECT_EQ(t.merged_ranges[0], (CellRange{0, 0, 1, 1}));
}

// Declared counts win where given; otherwise the numbers of 141 and 142 groups decide. Three rows
// of two hold six cells, so a seventh is dropped. Two heights and three widths put five cells into
// rows of 3 and 2.
TEST(TableEntityReader, CellDistribution) {
    struct Case {
        const char* name;
        Pairs header;
        int cells;
        std::vector<std::size_t> per_row;
    } cases[] = {
        {"seventh cell dropped", {{91, "3"}, {92, "2"}, {141, "1"}}, 7, {2, 2, 2}},
        {"widths give the count", {{141, "1"}, {141, "1"}, {142, "1"}, {142, "1"}, {142, "1"}}, 5, {3, 2}},
        {"no rows drops every cell", {{92, "2"}}, 3, {}},
        {"no columns: all in the first row", {{141, "1"}, {141, "1"}}, 3, {3, 0}},
        {"a count far above the data", {{91, "2147483647"}, {92, "2147483647"}, {141, "1"}}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pairs body = c.header;
        for (int i = 0; i < c.cells; ++i) body.push_back({171, "1"});
        const TableEntity t = table(body);
        // The name is a const char*, so it is wrapped in a string_view to compare characters and
        // not addresses.
        if (std::string_view(c.name) == "a count far above the data") {
            // Padding rows stays within what the data could hold.
            EXPECT_LE(t.rows.size(), 1u + 2u + 256u);
            // With the huge column count the first row never fills, so both cells land in it.
            EXPECT_EQ(t.rows[0].cells.size(), 2u);
            continue;
        }
        // This must stop the test on a mismatch, because the loop below indexes the rows by the
        // expected count.
        ASSERT_EQ(t.rows.size(), c.per_row.size());
        for (std::size_t r = 0; r < c.per_row.size(); ++r) EXPECT_EQ(t.rows[r].cells.size(), c.per_row[r]) << r;
    }
}

// A nonzero 93 opens the legacy override and a 0 removes it, which decides whether a 280 is the
// table version or the title flag. The first 280 therefore sets version 3 and the second
// suppresses the title.
TEST(TableEntityReader, LegacyAndBorderOverrides) {
    const TableEntity t = table({{93, "1"}, {93, "0"}, {280, "3"},  // removed again: 280 is the version
                                 {94, "1"}, {93, "32"}, {280, "1"}, {40, "0.1"}, {7, "Std"}, {140, "0.3"},
                                 {64, "1"}, {64, "2"}, {63, "3"}, {95, "1"}, {274, "-2"}, {279, "30"},
                                 {284, "1"}, {170, "2"}});
    EXPECT_EQ(t.version, 3);
    ASSERT_TRUE(t.legacy_override);
    EXPECT_EQ(t.legacy_override->flags, 32u);
    EXPECT_EQ(t.legacy_override->title_suppressed, true);
    EXPECT_EQ(t.legacy_override->horizontal_margin, 0.1);
    EXPECT_EQ(t.legacy_override->text_style_names, std::vector<std::string>{"Std"});
    EXPECT_EQ(t.legacy_override->text_heights, std::vector<double>{0.3});
    EXPECT_EQ(t.legacy_override->alignments, std::vector<std::int16_t>{2});
    // The first 64 fills the legacy text colour. The next 64 and the 63 go to the border colours,
    // so the same code is told apart by what has already been read.
    EXPECT_EQ(t.legacy_override->text_colors, std::vector<Color>{Color::index(1)});
    ASSERT_TRUE(t.border_color_overrides);
    EXPECT_EQ(t.border_color_overrides->values, (std::vector<std::int32_t>{2, 3}));
    ASSERT_TRUE(t.border_line_weight_overrides);
    EXPECT_EQ(t.border_line_weight_overrides->flags, 1u);
    EXPECT_EQ(t.border_line_weight_overrides->values, (std::vector<std::int32_t>{-2, 30}));
    // The 284 came without a flags group for visibility, unlike the colours after the 94 and the
    // weights after the 95, so no override is created.
    EXPECT_FALSE(t.border_visibility_overrides);
}

TEST(TableEntityReader, ValueBlockRules) {
    // The value block is recognised by codes 301 and 304, not by their text, which is just "V" and
    // "E" here. One height and three widths put all three cells in row 0.
    const TableEntity t = table({{141, "1"}, {142, "1"}, {142, "1"}, {142, "1"},
                                 {171, "1"}, {301, "V"}, {90, "3"}, {94, "12"}, {302, "fmt"}, {7, "Inside"},
                                 {330, "2B"}, {310, "0A0B"}, {304, "E"},
                                 {171, "1"}, {331, "1"}, {331, "2"}, {300, "second"}, {300, "format"},
                                 {171, "1"}, {344, "5"}, {1, "text"}});
    const auto& cells = t.rows.at(0).cells;
    ASSERT_EQ(cells.size(), 3u);
    const CellContent& v = cells[0].contents.at(0);
    EXPECT_EQ(v.value.raw_data_type, 3);
    // The raw data type keeps the 3, but the resolved value type is 0. For the raw type 2 in the
    // earlier table test both were 2.
    EXPECT_EQ(v.value_type, 0);
    EXPECT_TRUE(v.value.formatted_text.empty());  // unit type 12 keeps it empty
    EXPECT_EQ(v.value.object_handle, Handle(0x2B));
    EXPECT_EQ(v.value.bytes, (std::vector<std::uint8_t>{0x0A, 0x0B}));
    ASSERT_TRUE(cells[0].style);
    EXPECT_EQ(cells[0].style->text_style_name, "Inside");
    EXPECT_EQ(cells[0].style->legacy_override_flags, 0u);  // no mark inside the value block
    const auto& attributes = cells[1].contents.at(0).attributes;
    ASSERT_EQ(attributes.size(), 2u);
    // The second 331 opens a new attribute before any 300 arrives, so the first stays without
    // text. The first 300 then goes to the second attribute, and the next 300 finds that one
    // filled and becomes the format.
    EXPECT_EQ(attributes[0].text, "");
    EXPECT_EQ(attributes[1].text, "second");
    EXPECT_EQ(cells[1].contents[0].value.format, "format");
    // The text that follows changes the content type to 1 but does not clear the field handle.
    EXPECT_EQ(cells[2].contents.at(0).field_handle, Handle(5));
    EXPECT_EQ(cells[2].contents[0].content_type, 1);  // the later 1 group wins
}

// Each kind is reached under two record names: MLEADER and MULTILEADER, and ACAD_TABLE and TABLE.
// A name missing from the dispatch would lower one of the counts.
TEST(AnnotationReaders, DispatchReadsBothKinds) {
    auto o = read_pairs(section("ENTITIES", {{0, "MLEADER"}, {5, "10"}, {0, "ACAD_TABLE"}, {5, "11"},
                                             {0, "MULTILEADER"}, {5, "12"}, {0, "TABLE"}, {5, "13"}}));
    ASSERT_TRUE(o) << o.error().to_string();
    EXPECT_EQ(entities_of<MultiLeader>(o->document).size(), 2u);
    EXPECT_EQ(entities_of<TableEntity>(o->document).size(), 2u);
    EXPECT_FALSE(has_notice(o->document, "Entity not supported, read as UnknownEntity: MLEADER"));
}

TEST(MultiLeaderRoundTrip, WriterToReader) {
    using plotwerk::io::dxf::writer::testing::add;
    CadDocument doc;
    // Starting from make() gives the fields not set below their defaults, and the values that are
    // set differ from one another in many places, so that swapped groups are likely to show.
    MultiLeader m = MultiLeader::make();
    m.common.layer = InternedName("Notes");
    m.style_handle = Handle(0x7A);
    m.leader_line_type_handle = Handle(0x14);
    m.leader_line_color = Color::rgb(10, 20, 30);
    m.text_color = Color::index(3);
    m.block_content_color = Color::by_layer();
    m.dogleg_length = 0.5;
    m.property_override_flags = 0x10;
    m.text_left_attachment = 1;
    m.text_right_attachment = 4;
    m.text_top_attachment = 7;
    m.block_content_scale = {2, 2, 1};
    m.arrowhead_overrides = {{0, Handle(0x1F)}, {3, std::nullopt}};
    m.block_attributes = {{Handle(0x55), 1, 2.5, "Tag"}};
    m.context = plotwerk::io::dxf::writer::testing::sample_multileader_context();
    const Handle h = add(doc, m);

    for (DxfVersion version : {DxfVersion::AC1027, DxfVersion::AC1032}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(version), binary ? "binary" : "text"));
            auto outcome = write_and_read(doc, version, binary);
            ASSERT_TRUE(outcome) << outcome.error().to_string();
            const CadDocument* read = &outcome->document;
            auto back = read->entity_index.find(h);
            ASSERT_NE(back, read->entity_index.end());
            const MultiLeader* got = read->entities[back->second]->get_if<MultiLeader>();
            ASSERT_NE(got, nullptr);
            // The comparison uses the entity stored in the document under the handle, not the
            // local m.
            const MultiLeader& expected = *doc.entities[doc.entity_index.find(h)->second]->get_if<MultiLeader>();
            // The context is compared by itself first, so a failure shows whether the nested data
            // or the entity's own groups went wrong.
            EXPECT_EQ(got->context, expected.context);
            MultiLeader body = *got;
            // The common part is overwritten with the expected one, so the last check covers only
            // the leader's own fields. A lost layer, for instance, would not fail this test.
            body.common = expected.common;
            EXPECT_EQ(body, expected);
        }
    }
}

}  // namespace
