// TABLECONTENT objects and the value, format and style blocks of table
// data, read from pair lists built here.

#include <string>

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using fixtures::concat;
using fixtures::Pairs;

// Keeps the object as read together with the values decoded from it, because some checks need the
// handles and others the table itself.
struct ReadBack {
    TableContent object;
    TableContentValues values;
};

// EXPECT is used because the fatal ASSERT macros need a function returning void. The error text is
// evaluated only when the check fails, so error() is not called on a good result, and the early
// return keeps a failed read from being dereferenced.
ReadBack read_object(const Pairs& pairs) {
    auto stream = fixtures::pair_stream(pairs);
    auto t = read_table_content_object(*stream);
    EXPECT_TRUE(t.has_value()) << t.error().to_string();
    if (!t) return {};
    return {*t, table_content_values(*t)};
}

// Three blocks in a row describe one column: linked data with the name, the format, and the column
// record with the width in its 40. The 170 of 0 marks the format as absent, so no style results.
// The width is a string so that a test can pass text that is not a number.
Pairs column(const std::string& name, const std::string& width) {
    return {{300, "COLUMN"},       {1, "LINKEDTABLEDATACOLUMN_BEGIN"}, {300, name},
            {91, "0"},             {301, "CUSTOMDATA"},                {1, "DATAMAP_BEGIN"},
            {90, "0"},             {309, "DATAMAP_END"},               {309, "LINKEDTABLEDATACOLUMN_END"},
            {1, "FORMATTEDTABLEDATACOLUMN_BEGIN"}, {300, "COLUMNTABLEFORMAT"}, {1, "TABLEFORMAT_BEGIN"},
            {90, "3"},             {170, "0"},                         {309, "TABLEFORMAT_END"},
            {309, "FORMATTEDTABLEDATACOLUMN_END"}, {1, "TABLECOLUMN_BEGIN"}, {90, "0"},
            {40, width},           {309, "TABLECOLUMN_END"}};
}

// The same code means different things by block. In the cell content 90 is the content type (1),
// inside VALUE it is the data type (4), and in TABLECELL it is the style id (7). The text is given
// twice, as the raw value in 1 and as the formatted text in 302. One geometry follows the 92 of 1
// in TABLECELL.
Pairs text_cell(const std::string& text) {
    return {{300, "CELL"},
            {1, "LINKEDTABLEDATACELL_BEGIN"},
            {90, "0"},
            {300, ""},
            {91, "0"},
            {92, "0"},
            {95, "1"},
            {302, "CONTENT"},
            {1, "CELLCONTENT_BEGIN"},
            {90, "1"},
            {300, "VALUE"},
            {93, "0"},
            {90, "4"},
            {1, text},
            {94, "0"},
            {300, ""},
            {302, text},
            {304, "ACVALUE_END"},
            {91, "0"},
            {309, "CELLCONTENT_END"},
            {1, "FORMATTEDCELLCONTENT_BEGIN"},
            {170, "1"},
            {300, "CONTENTFORMAT"},
            {1, "CONTENTFORMAT_BEGIN"},
            {90, "0"},
            {92, "4"},
            {40, "0.5"},
            {62, "3"},
            {340, "11"},
            {144, "0.2"},
            {309, "CONTENTFORMAT_END"},
            {309, "FORMATTEDCELLCONTENT_END"},
            {309, "LINKEDTABLEDATACELL_END"},
            {1, "FORMATTEDTABLEDATACELL_BEGIN"},
            {300, "CELLTABLEFORMAT"},
            {1, "TABLEFORMAT_BEGIN"},
            {90, "1"},
            {170, "0"},
            {309, "TABLEFORMAT_END"},
            {309, "FORMATTEDTABLEDATACELL_END"},
            {1, "TABLECELL_BEGIN"},
            {90, "7"},
            {91, "1"},
            {91, "9"},
            {40, "1.5"},
            {41, "0.5"},
            {330, "0"},
            {92, "1"},
            {10, "1.0"},
            {20, "2.0"},
            {30, "0.0"},
            {11, "3.0"},
            {21, "4.0"},
            {31, "0.0"},
            {43, "5.0"},
            {44, "6.0"},
            {45, "7.0"},
            {46, "8.0"},
            {95, "2"},
            {309, "TABLECELL_END"}};
}

// A sparse cell: the FORMATTEDCELLCONTENT and TABLECELL blocks have an end marker but no begin
// marker, and there is no 95 ahead of the content. The 340 of 77 stands before the content type,
// and the second attribute starts with a 330 that is not a hexadecimal number.
Pairs block_cell() {
    return {{300, "CELL"},         {1, "LINKEDTABLEDATACELL_BEGIN"}, {92, "1"},   {340, "2A"},   {93, "4"},
            {94, "5"},             {96, "6"},                        {302, "CONTENT"}, {1, "CELLCONTENT_BEGIN"},
            {340, "77"},           {90, "4"},                        {340, "2B"},  {330, "2C"},   {301, "attr"},
            {92, "3"},             {330, "x"},                       {309, "CELLCONTENT_END"},
            {309, "FORMATTEDCELLCONTENT_END"}, {309, "LINKEDTABLEDATACELL_END"}, {309, "TABLECELL_END"}};
}

// The height goes into the TABLEROW block after the cells. The 90 of 2 is fixed and does not
// follow the number of cells passed, so an empty list still gives a well-formed row.
Pairs row(const Pairs& cells, const std::string& height) {
    Pairs out{{301, "ROW"}, {1, "LINKEDTABLEDATAROW_BEGIN"}, {90, "2"}};
    out.insert(out.end(), cells.begin(), cells.end());
    out.insert(out.end(), {{91, "0"},
                           {309, "LINKEDTABLEDATAROW_END"},
                           {1, "TABLEROW_BEGIN"},
                           {90, "4"},
                           {40, height},
                           {309, "TABLEROW_END"}});
    return out;
}

// Two columns, two rows (the first with a text and a block cell), the
// table-wide format, one merged range and two linked handles.
Pairs table_content() {
    // The positions of the first five pairs matter: the drawing test below overwrites index 2, the
    // reactor, and index 4, the owner. Pairs added ahead of them would make it replace the wrong
    // ones.
    return concat({{{5, "4A0"},
                    {102, "{ACAD_REACTORS"},
                    {330, "4B0"},
                    {102, "}"},
                    {330, "4B0"},
                    {100, "AcDbLinkedData"},
                    {1, "Parts"},
                    {300, "the parts list"},
                    {100, "AcDbLinkedTableData"},
                    {90, "2"}},
                   column("A", "3.0"),
                   column("B", "2.5"),
                   {{91, "2"}},
                   row(concat({text_cell("Bolt"), block_cell()}), "0.4"),
                   row(concat({text_cell("Nut"), text_cell("M8")}), "0.3"),
                   {{92, "2"},
                    {360, "3A"},
                    {360, "3B"},
                    {100, "AcDbFormattedTableData"},
                    {300, "TABLEFORMAT"},
                    {1, "TABLEFORMAT_BEGIN"},
                    {90, "4"},
                    {170, "1"},
                    {62, "5"},
                    {309, "TABLEFORMAT_END"},
                    {90, "1"},
                    {91, "0"},
                    {92, "0"},
                    {93, "1"},
                    {94, "0"},
                    {100, "AcDbTableContent"},
                    {340, "6B"}}});
}

TEST(TableContentReader, ReadsTheWholeObject) {
    Pairs pairs = table_content();
    // The 0 pair that starts the next object ends this one. The last lines of the test check that
    // it is still in the stream for whoever reads next.
    pairs.push_back({0, "TABLESTYLE"});
    auto stream = fixtures::pair_stream(pairs);
    auto read = read_table_content_object(*stream);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    EXPECT_EQ(read->handle, Handle(0x4A0));
    // Both 330 groups hold 4B0. The one between the ACAD_REACTORS braces becomes a reactor, and
    // the one after the closing brace becomes the owner.
    EXPECT_EQ(read->owner_handle, Handle(0x4B0));
    EXPECT_EQ(read->reactors, std::vector<Handle>{Handle(0x4B0)});
    EXPECT_EQ(read->data.class_name, "TABLECONTENT");
    const TableContentValues t = table_content_values(*read);
    EXPECT_EQ(t.name, "Parts");
    EXPECT_EQ(t.description, "the parts list");
    const TableEntity& table = t.table;
    EXPECT_EQ(table.style_handle, Handle(0x6B));
    ASSERT_EQ(table.columns.size(), 2u);
    EXPECT_EQ(table.columns[0].name, "A");
    EXPECT_DOUBLE_EQ(table.columns[0].width, 3.0);
    EXPECT_DOUBLE_EQ(table.columns[1].width, 2.5);
    // The column's format block does carry a 90 of 3, but its 170 of 0 means that no style is
    // kept.
    EXPECT_FALSE(table.columns[0].style);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(table.rows[0].height, 0.4);
    // Taken from the 90 inside TABLEROW, not from the 90 of 2 that opens the linked row data.
    EXPECT_EQ(table.rows[0].value2, 4);
    ASSERT_EQ(table.rows[0].cells.size(), 2u);

    const TableCell& text = table.rows[0].cells[0];
    EXPECT_EQ(text.cell_type, 1);
    EXPECT_EQ(text.style_id, 7u);
    // TABLECELL holds two 91 groups, 1 and then 9; the geometry flags come from the second.
    EXPECT_EQ(text.geometry_flags, 9u);
    EXPECT_DOUBLE_EQ(text.value_40, 1.5);
    ASSERT_EQ(text.geometries.size(), 1u);
    // The single geometry field repeats the first entry of the list, so code that fills one has to
    // keep the other in step.
    EXPECT_EQ(text.geometry, text.geometries[0]);
    // From codes 11, 21 and 31; the point 1, 2, 0 in codes 10, 20 and 30 is a different one.
    EXPECT_EQ(text.geometries[0].distance_to_center, (Vector3{3, 4, 0}));
    // Codes 43 to 46 hold 5, 6, 7 and 8, and the height is the last of them.
    EXPECT_DOUBLE_EQ(text.geometries[0].height, 8.0);
    EXPECT_EQ(text.geometries[0].flags, 2);
    EXPECT_EQ(text.geometry_count, 1u);
    ASSERT_EQ(text.contents.size(), 1u);
    const CellContent& c = text.contents[0];
    EXPECT_EQ(c.content_type, 1);
    EXPECT_EQ(c.value.text, "Bolt");
    EXPECT_EQ(c.value.formatted_text, "Bolt");
    EXPECT_EQ(c.value.value_type, CellValueType::String);
    EXPECT_EQ(c.value_data_type, 4u);
    // The rotation, height, colour and text style sit in the CONTENTFORMAT block that follows the
    // content, yet they end up on the content itself.
    EXPECT_DOUBLE_EQ(c.rotation, 0.5);
    EXPECT_DOUBLE_EQ(c.text_height, 0.2);
    EXPECT_EQ(c.content_color, Color::index(3));
    EXPECT_EQ(c.text_style, Handle(0x11));
    EXPECT_FALSE(text.style);

    const TableCell& block = table.rows[0].cells[1];
    // No group of block_cell holds a 2 for the cell type, so this value is not simply copied from
    // the input.
    EXPECT_EQ(block.cell_type, 2);
    EXPECT_EQ(block.link_flags, 1);
    EXPECT_EQ(block.data_link_handle, Handle(0x2A));
    // From codes 93, 94 and 96; 95 is not part of this run.
    EXPECT_EQ(block.link_values, (std::array<std::int32_t, 3>{4, 5, 6}));
    ASSERT_EQ(block.contents.size(), 1u);
    // A handle before the type is dropped.
    EXPECT_EQ(block.contents[0].block_handle, Handle(0x2B));
    // The 330 of "x" is no valid handle but still opens a second attribute. That entry is kept
    // with a null definition, and its value is 1 although no 92 follows it.
    ASSERT_EQ(block.contents[0].attributes.size(), 2u);
    EXPECT_EQ(block.contents[0].attributes[0].definition, Handle(0x2C));
    EXPECT_EQ(block.contents[0].attributes[0].text, "attr");
    EXPECT_EQ(block.contents[0].attributes[0].value, 3);
    EXPECT_EQ(block.contents[0].attributes[1].definition, Handle{});
    EXPECT_EQ(block.contents[0].attributes[1].value, 1);

    EXPECT_EQ(table.further_handles, (std::vector<Handle>{Handle(0x3A), Handle(0x3B)}));
    ASSERT_TRUE(table.table_style);
    EXPECT_EQ(table.table_style->style_type, 4);
    EXPECT_EQ(table.table_style->background_color, Color::index(5));
    // The format block has no separate group for the fill: a 62 with the colour is enough to turn
    // it on.
    EXPECT_TRUE(table.table_style->background_fill);
    EXPECT_EQ(table.merged_ranges, (std::vector<CellRange>{{0, 0, 1, 0}}));
    // The merged range runs from row 0 to row 1 in column 0, so its first cell spans 1 - 0 + 1 = 2
    // rows. The range is thus applied to the cell as well as listed on the table.
    EXPECT_EQ(table.rows[0].cells[0].row_span, 2);

    auto next = stream->read_pair();
    // The result has two layers, and both must hold a value before the pair itself can be reached.
    ASSERT_TRUE(next.has_value() && next->has_value());
    EXPECT_EQ((*next)->value, "TABLESTYLE");
}

TEST(TableContentReader, CountsDecideWhatIsTaken) {
    // No markers: only the record's own data.
    const ReadBack bare = read_object({{5, "10"}, {330, "20"}, {330, "30"}, {1, "name"}, {91, "1"}});
    // Without a 100 marker the 1 and the 91 are not taken as name or row count. The first 330
    // after the handle is the owner, and the second does not replace it.
    EXPECT_EQ(bare.object.handle, Handle(0x10));
    EXPECT_EQ(bare.object.owner_handle, Handle(0x20));
    EXPECT_TRUE(bare.values.name.empty());
    EXPECT_TRUE(bare.values.table.columns.empty());

    // The second 90 is ignored; a 91 before the third column is too.
    const TableContentValues counted = read_object(concat({{{100, "AcDbLinkedTableData"}, {90, "3"}, {90, "1"}},
                                                     column("A", "1"), column("B", "1"), {{91, "5"}},
                                                     column("C", "wide"), {{91, "1"}}, row({}, "1"),
                                                     {{92, "3"}, {360, "0"}, {360, "1A"}, {360, "1B"}, {360, "1C"}}})).values;
    // The first 90 announced three columns, and all three are read although a 90 of 1 follows. Had
    // the early 91 of 5 counted, it would have been taken for the row count, which is 1 here.
    EXPECT_EQ(counted.table.columns.size(), 3u);
    EXPECT_DOUBLE_EQ(counted.table.columns[2].width, 2.5);  // not a number: the default stays
    EXPECT_EQ(counted.table.rows.size(), 1u);
    // The 92 allows three handles. The null one uses up a place without being stored, so 1A and 1B
    // fill the other two and 1C is beyond the count.
    EXPECT_EQ(counted.table.further_handles, (std::vector<Handle>{Handle(0x1A), Handle(0x1B)}));

    // One range announced, two given: the first is kept.
    const TableContentValues ranges = read_object(concat({{{100, "AcDbLinkedTableData"}, {90, "2"}}, column("A", "1"),
                                                    column("B", "1"), {{91, "2"}},
                                                    row(concat({text_cell("a"), text_cell("b")}), "1"),
                                                    row(concat({text_cell("c"), text_cell("d")}), "1"),
                                                    {{100, "AcDbFormattedTableData"},
                                                     {90, "1"},
                                                     {91, "0"}, {92, "0"}, {93, "0"}, {94, "1"},
                                                     {91, "0"}, {92, "0"}, {93, "1"}, {94, "1"}}})).values;
    // The stored order is first row, first column, last row, last column: this range covers both
    // columns of row 0.
    EXPECT_EQ(ranges.table.merged_ranges, (std::vector<CellRange>{{0, 0, 0, 1}}));

    // A row cut short by the next object still counts, and the object ends.
    Pairs cut{{100, "AcDbLinkedTableData"}, {90, "0"}, {91, "1"}, {301, "ROW"}, {1, "TABLEROW_BEGIN"},
              {40, "0.7"},                   {0, "DICTIONARY"}};
    // The row has neither its end marker nor any cells, and the table announces no columns. The
    // height read before the cut must survive, and the DICTIONARY pair must stay in the stream.
    auto stream = fixtures::pair_stream(cut);
    auto t = read_table_content_object(*stream);
    ASSERT_TRUE(t.has_value());
    const TableContentValues cut_values = table_content_values(*t);
    ASSERT_EQ(cut_values.table.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(cut_values.table.rows[0].height, 0.7);
    auto next = stream->read_pair();
    ASSERT_TRUE(next.has_value() && next->has_value());
    EXPECT_EQ((*next)->value, "DICTIONARY");
}

// Each case runs a small pair list through the value reader. The checks are lambdas without
// captures, so they convert to plain function pointers.
TEST(TableValueReader, ReadsEachGroupOfAValue) {
    struct Case {
        const char* what;
        Pairs pairs;
        void (*check)(const CellValue&);
    };
    // Text in 1 and 2 is appended in order, and 304 ends the value, so "after" is not read into
    // it. In the binary case the blanks are skipped, 0a and FF give two bytes, z1 gives none, and
    // the 311 chunk appends 10, which makes 0A FF 10.
    const Case cases[] = {
        {"texts join", {{1, "ab"}, {2, "cd"}, {304, "ACVALUE_END"}, {1, "after"}},
         [](const CellValue& v) { EXPECT_EQ(v.text, "abcd"); }},
        {"unit 12 keeps the formatted text out", {{94, "12"}, {302, "x"}},
         [](const CellValue& v) { EXPECT_TRUE(v.formatted_text.empty()); }},
        {"formatted text before unit 12", {{302, "x"}, {94, "12"}},
         [](const CellValue& v) {
             // Order decides here: a 302 read before the 94 of 12 stays, while one read after it
             // is dropped. The raw unit keeps the 12, and the decoded unit is 0.
             EXPECT_EQ(v.formatted_text, "x");
             EXPECT_EQ(v.raw_unit_type, 12);
             EXPECT_EQ(v.unit_type, 0);
         }},
        {"several type bits", {{90, "3"}},
         [](const CellValue& v) {
             // 3 is 1 and 2 together and so names no single type. The kind becomes Unknown, but
             // the raw number is kept.
             EXPECT_EQ(v.raw_data_type, 3);
             EXPECT_EQ(v.value_type, CellValueType::Unknown);
         }},
        {"a handle value", {{90, "64"}, {330, "1F"}},
         [](const CellValue& v) {
             EXPECT_EQ(v.value_type, CellValueType::Handle);
             EXPECT_EQ(v.object_handle, Handle(0x1F));
         }},
        {"binary chunks", {{310, " 0aFFz1 "}, {311, "10"}},
         [](const CellValue& v) { EXPECT_EQ(v.bytes, (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10})); }},
        {"numbers and a point", {{91, "7"}, {21, "2.5"}, {140, "not"}},
         [](const CellValue& v) {
             // A 140 that is not a number leaves 0, and the 7 from the 91 does not show up as the
             // number either. A lone 21 sets only y, with x and z at zero.
             EXPECT_EQ(v.number, 0.0);
             EXPECT_EQ(v.point, (Vector3{0, 2.5, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = fixtures::pair_stream(c.pairs);
        auto v = read_table_value(*stream);
        // A failed ASSERT leaves the whole test, so the cases after it do not run; the trace above
        // names the one that failed.
        ASSERT_TRUE(v.has_value());
        c.check(*v);
    }
}

TEST(TableFormatReaders, FormatsStylesAndBorders) {
    // No end marker is given: the format simply ends with the input. Neither "tall" nor "x" is a
    // number, so the height and the scale keep their defaults.
    auto format = read_table_content_format(*fixtures::pair_stream({{144, "tall"}, {140, "x"}, {7, "Mono"}}));
    ASSERT_TRUE(format.has_value());
    EXPECT_DOUBLE_EQ(format->text_height, 0.18);
    EXPECT_DOUBLE_EQ(format->scale, 1.0);
    EXPECT_EQ(format->text_style_name, "Mono");

    // The read succeeds but yields an empty optional, since the 170 of 0 says that there is no
    // override. That is why the outer and the inner value are checked separately.
    auto none = read_table_cell_style_override(*fixtures::pair_stream({{170, "0"}, {91, "3"}, {309, "TABLEFORMAT_END"}}));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(*none);

    // Line weight -2 means by block, a 93 of 1 makes the border invisible, and 91 is the border
    // type.
    const Pairs grid{{302, "GRIDFORMAT"}, {1, "GRIDFORMAT_BEGIN"}, {92, "-2"}, {93, "1"}, {91, "2"},
                     {309, "GRIDFORMAT_END"}};
    // A 95 names the edge for the grid formats after it, until the next 95. So edge 1 gets two of
    // them and edge 16 gets one.
    auto style = read_table_cell_style_override(*fixtures::pair_stream(
        concat({{{170, "1"}, {90, "9"}, {95, "1"}}, grid,
                {{302, "GRIDFORMAT"}, {1, "GRIDFORMAT_BEGIN"}, {62, "4"}, {309, "GRIDFORMAT_END"}, {95, "16"}}, grid,
                {{301, "MARGIN"}, {1, "CELLMARGIN_BEGIN"}, {40, "0.1"}, {40, "0.2"}, {40, "0.3"},
                 {309, "CELLMARGIN_END"}, {309, "TABLEFORMAT_END"}, {62, "1"}}})));
    ASSERT_TRUE(style.has_value() && style->has_value());
    const CellStyle& s = **style;
    // In table_content the 90 stands ahead of the 170 and its 4 becomes the style type. Here the
    // 90 of 9 follows the 170, and the style type is 1.
    EXPECT_EQ(s.style_type, 1);
    // The second grid format for edge 1 replaces the first.
    EXPECT_EQ(s.borders[0].color, Color::index(4));
    // The later grid format replaces the border as a whole. It has no 92 and no 93, so the weight
    // is by layer again and the border is visible, with nothing left from the first one.
    EXPECT_EQ(s.borders[0].line_weight, LineWeight::by_layer());
    EXPECT_TRUE(s.borders[0].visible);
    ASSERT_EQ(s.extra_borders.size(), 1u);
    // Edge 16 has no slot in the borders array, so it is kept in the extra list with its number.
    EXPECT_EQ(s.extra_borders[0].first, 16);
    EXPECT_EQ(s.extra_borders[0].second.line_weight, LineWeight::by_block());
    EXPECT_FALSE(s.extra_borders[0].second.visible);
    EXPECT_EQ(s.extra_borders[0].second.border_type, 2);
    // The mask collects the edges that were given: 1 | 16 = 17.
    EXPECT_EQ(s.border_mask, 17u);
    CellBorder untouched;
    // Edges without a grid format come back with the weight by layer, which has to be set here for
    // the comparison to match.
    untouched.line_weight = LineWeight::by_layer();
    EXPECT_EQ(s.borders[1], untouched);
    EXPECT_DOUBLE_EQ(s.margin_left, 0.1);
    EXPECT_DOUBLE_EQ(s.margin_top, 0.2);
    EXPECT_DOUBLE_EQ(s.margin_right, 0.3);
    // Only three margins are given. They fill left, top and right in that order, and the bottom
    // keeps its default.
    EXPECT_DOUBLE_EQ(s.margin_bottom, 0.06);
    // The 62 stands after TABLEFORMAT_END, so it no longer belongs to this style.
    EXPECT_EQ(s.background_color, Color::by_block());

    auto data = read_table_custom_data(*fixtures::pair_stream(
        {{1, "DATAMAP_BEGIN"}, {301, "DATAMAP_VALUE"}, {90, "2"}, {140, "1.5"}, {304, "ACVALUE_END"},
         {300, "key"}, {301, "DATAMAP_VALUE"}, {304, "ACVALUE_END"}, {309, "DATAMAP_END"}}));
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->size(), 2u);
    // The first value has no 300 before it, and it is still kept, under an empty name.
    EXPECT_EQ((*data)[0].name, "");
    EXPECT_EQ((*data)[0].value.number, 1.5);
    EXPECT_EQ((*data)[1].name, "key");
}

TEST(TableContentReader, DrawingReadsWritesAndReadsAgain) {
    Pairs file{{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}, {100, "AcDbDictionary"},
               {3, "PARTS"},   {350, "4A0"},   {0, "TABLECONTENT"}};
    Pairs body = table_content();
    // The owner and the reactor both have to point to the dictionary with handle C, since no
    // object 4B0 exists in this file.
    body[4] = {330, "C"};  // owned by the root dictionary
    body[2] = {330, "C"};
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    auto first = fixtures::read_drawing(fixtures::text_dxf(file), false);
    ASSERT_TRUE(first.has_value()) << first.error().to_string();
    const ObjectType* o = first->document.get_object(Handle(0x4A0));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->get_if<TableContent>(), nullptr);
    const TableContentValues t = table_content_values(*o->get_if<TableContent>());
    EXPECT_EQ(t.table.rows.size(), 2u);
    // Reading the drawing must not have raised a notification that mentions this object type.
    for (const Notification& n : first->document.notifications.notifications())
        EXPECT_EQ(n.message.find("TABLECONTENT"), std::string::npos) << n.message;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        using io::dxf::writer::DxfWriter;
        auto written = DxfWriter{first->document, static_cast<std::uint8_t>(DxfVersion::AC1018), binary}.write_to_vec();
        ASSERT_TRUE(written.has_value()) << written.error().to_string();
        // Built from an iterator range, so zero bytes in the binary form do not cut the data
        // short.
        auto back = fixtures::read_drawing(std::string(written->begin(), written->end()), false);
        ASSERT_TRUE(back.has_value()) << back.error().to_string();
        const ObjectType* again = back->document.get_object(Handle(0x4A0));
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again->get_if<TableContent>(), nullptr);
        EXPECT_EQ(table_content_values(*again->get_if<TableContent>()), t);
        auto second = DxfWriter{back->document, static_cast<std::uint8_t>(DxfVersion::AC1018), binary}.write_to_vec();
        ASSERT_TRUE(second.has_value());
        // Writing the drawing that was read back must give the same bytes, so repeated reading and
        // writing does not change the file.
        EXPECT_EQ(*written, *second);
    }
}

// A table content made from values: its groups, written in both forms,
// read back as the values.
TEST(TableContentWriter, WritesFromValuesAndReadsBack) {
    CadDocument doc;
    const Handle root = doc.header.named_objects_dictionary;
    TableContentValues values;
    values.name = "Made";
    values.description = "in memory";
    TableEntity& table = values.table;
    table.style_handle = Handle(0x6B);
    CellStyle style;
    style.text_height = 0.18;
    // The reader gives untouched borders the weight by layer, so each one starts that way here;
    // otherwise the values read back would not compare equal.
    for (CellBorder& b : style.borders) b.line_weight = LineWeight::by_layer();
    style.style_type = 3;
    style.property_override_flags = 0x41;
    style.background_color = Color::index(5);
    style.background_fill = true;
    style.alignment = 4;
    style.text_style = Handle(0x11);
    style.margin_override_flags = 1;
    style.margin_top = 0.1, style.margin_left = 0.2, style.margin_bottom = 0.3, style.margin_right = 0.4;
    style.spacing_horizontal = 0.5;
    // The mask has to name exactly the borders set below: 2 is borders[1], and 32 is the extra
    // border.
    style.border_mask = 2 | 32;
    style.borders[1].color = Color::index(1);
    style.borders[1].visible = false;
    style.borders[1].border_type = 2;
    style.borders[1].double_line_spacing = 0.25;
    CellBorder extra;
    extra.line_weight = LineWeight::from_dxf(30);
    style.extra_borders.emplace_back(32, extra);
    for (const char* name : {"A", "B"}) {
        TableColumn c;
        c.name = name;
        c.width = 2.0;
        c.value2 = 3;
        table.columns.push_back(c);
    }
    // Only the second column has a style, so the form with a style and the form without one are
    // both written.
    table.columns[1].style = style;
    TableRow row;
    row.height = 0.5;
    row.value1 = 1;
    TableCell text;
    CellContent value;
    value.content_type = 1;
    value.text_height = 0.18;
    // The reader derives the raw type and the kind from the same group, so both must agree here: 4
    // with String, and 2 with Double for the custom data.
    value.value.raw_data_type = 4;
    value.value.value_type = CellValueType::String;
    value.value_type = 4;
    value.value.text = "Bolt";
    value.value.formatted_text = "Bolt";
    text.contents.push_back(value);
    text.custom_data.push_back({"key", CellValue{}});
    text.custom_data[0].value.raw_data_type = 2;
    text.custom_data[0].value.value_type = CellValueType::Double;
    text.custom_data[0].value.number = 2.5;
    text.style = style;
    text.style_id = 7;
    CellContentGeometry g;
    g.distance_to_center = {1, 2, 0};
    g.width = 3;
    // The list, the single geometry and the count describe the same thing and have to match, as
    // the reader fills all three.
    text.geometries = {g};
    text.geometry = g;
    text.geometry_count = 1;
    text.geometry_flags = 4;
    TableCell block;
    block.cell_type = 2;
    CellContent b;
    b.content_type = 4;
    b.text_height = 0.18;
    b.block_handle = Handle(0x2B);
    b.attributes.push_back({Handle(0x2C), "attr", 0});
    b.value_format = "%lu2";
    block.contents.push_back(b);
    block.link_flags = 1;
    block.data_link_handle = Handle(0x2A);
    block.link_values = {4, 5, 6};
    // The cells are copied into the row, and the row is copied into the table, so each must be
    // complete by this point.
    row.cells = {text, block};
    table.rows.push_back(row);
    table.further_handles = {Handle(0x3A)};
    table.table_style = style;
    TableContent t;
    t.handle = *doc.allocate_handle();
    t.owner_handle = root;
    t.data.class_name = "TABLECONTENT";
    t.data.pairs = io::dxf::writer::table_content_groups(values, DxfVersion::AC1027);
    // Checked before any file is written, so a fault in the groups shows up apart from one in the
    // file forms.
    EXPECT_EQ(table_content_values(t), values);
    // The dictionary entry hangs the object under the root that it names as its owner.
    doc.get_object_mut(root)->get_if_mut<Dictionary>()->add_entry("PARTS", t.handle);
    // t is copied into the document, so its handle can still be used for the lookup below.
    doc.objects.insert_or_assign(t.handle, t);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        using io::dxf::writer::DxfWriter;
        auto written = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1027), binary}.write_to_vec();
        ASSERT_TRUE(written.has_value()) << written.error().to_string();
        auto back = fixtures::read_drawing(std::string(written->begin(), written->end()), false);
        ASSERT_TRUE(back.has_value()) << back.error().to_string();
        const ObjectType* again = back->document.get_object(t.handle);
        ASSERT_NE(again, nullptr);
        const TableContent* read = again->get_if<TableContent>();
        ASSERT_NE(read, nullptr);
        // Compared with the values the test started from, not with an earlier read, so a loss in
        // either form is noticed.
        EXPECT_EQ(table_content_values(*read), values);
    }
}

}  // namespace
