// Tables written by the DWG writer and read back through the DWG reader and
// the document builder: the older layout with one record per cell and the
// table-wide overrides (R14 to R2007), and the table content of R2010 and
// later. Each reading is written and read again and must not change.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::round_trip;

TableCell text_cell(std::string text) {
    TableCell c;
    CellContent content;
    content.content_type = 1;
    content.value.text = std::move(text);
    content.value.value_type = CellValueType::String;
    content.value.raw_data_type = 4;
    c.contents = {content};
    return c;
}

// ---- the older layout ----

class LegacyTableEncoder : public ::testing::TestWithParam<DxfVersion> {};

TableEntity legacy_table(Handle block) {
    TableEntity t = TableEntity::make({1, 2, 0}, 3, 2);
    t.columns[0].width = 3;
    t.columns[1].width = 4.5;
    t.rows[2].height = 0.75;
    t.value_flags = 7;
    t.direction = {0, 1, 0};
    t.block_name = "A";
    t.rows[0].cells = {text_cell("Title"), TableCell{}};
    TableCell block_cell;
    block_cell.cell_type = 2;
    block_cell.block_scale = 2;
    block_cell.first_handle = block;
    CellContent b;
    b.content_type = 4;
    b.block_handle = block;
    b.attributes = {{block, "A1", 3}};
    block_cell.contents = {b};
    TableCell styled = text_cell("x");
    styled.cell_flags = 4;
    styled.merged = 1;
    styled.column_span = 2;
    CellStyle& s = styled.style.emplace();
    s.legacy = true;  // the per-cell form, as a DXF read gives it
    s.legacy_override_flags = 0x1 | 0x8 | 0x20 | 0x400;
    s.alignment = 5;
    s.content_color = Color::index(1);
    s.text_height = 0.3;
    s.borders[0].line_weight = LineWeight::value(25);
    s.borders[0].visible = false;
    // The second row holds one cell too many, the third one too few.
    t.rows[1].cells = {block_cell, styled, text_cell("cut")};
    t.rows[2].cells = {text_cell("a")};
    LegacyTableStyleOverride& o = t.legacy_override.emplace();
    o.flags = 0x1 | 0x20 | 0x40 | 0x100000;
    o.title_suppressed = true;
    o.text_colors = {Color::index(1), Color::index(2)};
    o.text_heights = {0.5};
    t.border_color_overrides = LegacyBorderOverrides{0b101, {1, 5}};
    t.border_line_weight_overrides = LegacyBorderOverrides{0b1, {50}};
    return t;
}

std::string text_of(const TableCell& c) {
    return c.contents.empty() ? std::string() : c.contents.front().value.text;
}

TEST_P(LegacyTableEncoder, RoundTrips) {
    const Handle block = testing::writer_fixture(GetParam()).block;
    const TableEntity sent = legacy_table(block);
    const auto back = round_trip(GetParam(), sent);
    ASSERT_TRUE(back.first) << "the table was not read back as one";
    const TableEntity& t = *back.first;
    EXPECT_EQ(back.second, back.first);

    EXPECT_EQ(t.insertion_point, sent.insertion_point);
    EXPECT_EQ(t.direction, sent.direction);
    EXPECT_EQ(t.value_flags, 7);
    EXPECT_EQ(t.block_name, "A");
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[1].width, 4.5);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[2].height, 0.75);
    // Every row has one cell per column: the long row is cut, the short
    // one padded with an empty text cell.
    for (const TableRow& r : t.rows) EXPECT_EQ(r.cells.size(), 2u);
    EXPECT_EQ(text_of(t.rows[0].cells[0]), "Title");
    EXPECT_EQ(text_of(t.rows[0].cells[1]), "");
    EXPECT_EQ(text_of(t.rows[2].cells[0]), "a");
    EXPECT_EQ(text_of(t.rows[2].cells[1]), "");
    EXPECT_EQ(t.rows[2].cells[1].cell_type, 1);

    const TableCell& b = t.rows[1].cells[0];
    EXPECT_EQ(b.cell_type, 2);
    EXPECT_EQ(b.block_scale, 2);
    // From R2007 every cell also carries a value, read as a content of its own.
    ASSERT_EQ(b.contents.size(), GetParam() >= DxfVersion::AC1021 ? 2u : 1u);
    EXPECT_EQ(b.contents[0].block_handle, block);
    EXPECT_EQ(b.contents[0].attributes, sent.rows[1].cells[0].contents[0].attributes);

    const TableCell& s = t.rows[1].cells[1];
    EXPECT_EQ(text_of(s), "x");
    EXPECT_EQ(s.cell_flags, 4);
    // Its span reaches past the last column and merges nothing: the cells
    // take their merged flags and spans from the merged ranges.
    EXPECT_EQ(s.merged, 0);
    EXPECT_EQ(s.column_span, 1);
    ASSERT_TRUE(s.style);
    EXPECT_EQ(s.style->legacy_override_flags, sent.rows[1].cells[1].style->legacy_override_flags);
    EXPECT_EQ(s.style->alignment, 5);
    EXPECT_EQ(s.style->content_color, Color::index(1));
    EXPECT_EQ(s.style->text_height, 0.3);
    EXPECT_EQ(s.style->borders[0].line_weight, LineWeight::value(25));
    EXPECT_FALSE(s.style->borders[0].visible);

    ASSERT_TRUE(t.legacy_override);
    EXPECT_EQ(t.legacy_override->flags, sent.legacy_override->flags);
    EXPECT_EQ(t.legacy_override->title_suppressed, true);
    EXPECT_EQ(t.legacy_override->text_colors, sent.legacy_override->text_colors);
    EXPECT_EQ(t.legacy_override->text_heights, sent.legacy_override->text_heights);
    EXPECT_EQ(t.border_color_overrides, sent.border_color_overrides);
    EXPECT_EQ(t.border_line_weight_overrides, sent.border_line_weight_overrides);
    EXPECT_FALSE(t.border_visibility_overrides);
}

INSTANTIATE_TEST_SUITE_P(Versions, LegacyTableEncoder,
                         ::testing::Values(DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                                           DxfVersion::AC1021),
                         testing::version_name);

// ---- the table content ----

class TableContentEncoder : public ::testing::TestWithParam<DxfVersion> {};

// A style as the binary form reads it back: every border weight by layer.
CellStyle content_style() {
    CellStyle s;
    for (CellBorder& b : s.borders) b.line_weight = LineWeight::by_layer();
    s.text_height = 0.18;
    return s;
}

CellContent format_default(CellContent c) {
    c.text_height = 0.18;
    c.value_type = static_cast<std::int32_t>(c.value.value_type);
    return c;
}

TableEntity content_table(Handle block) {
    TableEntity t = TableEntity::make({4, 5, 6}, 2, 2);
    t.block_record_handle = block;
    t.block_name = "A";
    t.columns[0].name = "Qty";
    t.columns[0].value1 = 3;
    const CellValue two = testing::double_value(2.0);
    t.columns[0].custom_data = {{"key", two}};
    t.columns[1].width = 6;

    CellContent number = format_default({});
    number.content_type = 1;
    number.value = two;
    number.value.number = 2.5;
    number.value.format = "%lu2";
    number.value.formatted_text = "2.50";
    number.value_type = 2;
    t.rows[0].cells[0].contents = {number};
    t.rows[0].cells[0].text = "tip";

    CellContent words = format_default(text_cell("hello").contents[0]);
    words.text_height = 0.25;
    words.content_color = Color::index(3);
    CellContentGeometry g;
    g.distance_to_top_left = {1, -1, 0};
    g.width = 2;
    g.flags = 1;
    words.geometry = g;
    TableCell& second = t.rows[0].cells[1];
    second.contents = {words};
    second.geometries = {g};
    second.geometry = g;
    second.geometry_count = 1;
    second.geometry_flags = 8;
    second.value_40 = 1.25;

    CellContent block_content = format_default({});
    block_content.content_type = 4;
    block_content.block_handle = block;
    block_content.attributes = {{block, "A1", 7}};
    t.rows[1].cells[0].contents = {block_content};

    TableCell& linked = t.rows[1].cells[1];
    linked.link_flags = 1;
    linked.link_values = {1, 2, 3};
    linked.extended_flags = 0x20;  // with no geometry stored: an empty list
    CellStyle& s = linked.style.emplace(content_style());
    s.style_type = 2;
    s.property_override_flags = 0x11;
    s.background_color = Color::index(4);
    s.background_fill = true;
    s.margin_override_flags = 1;
    s.margin_left = 0.5;
    s.border_mask = 0b101;
    s.borders[0].color = Color::index(6);
    s.borders[0].border_type = 2;
    s.borders[2].visible = false;
    linked.style_id = 4;

    t.table_style = content_style();
    t.merged_ranges = {{1, 0, 1, 1}};
    t.break_data = {{{0, -3, 0}, 2.5, 1}};
    t.break_ranges = {{{0, -6, 0}, 0, 1}};
    return t;
}

TEST_P(TableContentEncoder, RoundTrips) {
    const Handle block = testing::writer_fixture(GetParam()).block;
    const TableEntity sent = content_table(block);
    const auto back = round_trip(GetParam(), sent);
    ASSERT_TRUE(back.first) << "the table was not read back as one";
    EXPECT_EQ(back.second, back.first);

    // Rows without a style id of their own are numbered title, header; a
    // cell holding a block is a block cell, and the cells take their merged
    // flags and spans from the merged ranges.
    TableEntity expected = sent;
    expected.rows[0].value2 = 1;
    expected.rows[1].value2 = 2;
    expected.rows[1].cells[0].cell_type = 2;
    expected.sync_cells_from_merged_ranges();
    const TableEntity& t = *back.first;
    EXPECT_EQ(t.insertion_point, expected.insertion_point);
    EXPECT_EQ(t.block_record_handle, block);
    EXPECT_EQ(t.columns, expected.columns);
    ASSERT_EQ(t.rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(t.rows[r].value2, expected.rows[r].value2);
        EXPECT_EQ(t.rows[r].height, expected.rows[r].height);
        ASSERT_EQ(t.rows[r].cells.size(), 2u);
        for (std::size_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(::testing::Message() << "cell " << r << ", " << c);
            EXPECT_EQ(t.rows[r].cells[c].contents, expected.rows[r].cells[c].contents);
            EXPECT_EQ(t.rows[r].cells[c], expected.rows[r].cells[c]);
        }
    }
    EXPECT_EQ(t.table_style, expected.table_style);
    EXPECT_EQ(t.merged_ranges, expected.merged_ranges);
    EXPECT_EQ(t.break_data, expected.break_data);
    EXPECT_EQ(t.break_ranges, expected.break_ranges);
}

INSTANTIATE_TEST_SUITE_P(Versions, TableContentEncoder,
                         ::testing::Values(DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032),
                         testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
