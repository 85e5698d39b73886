// TABLECONTENT objects between the model, DWG and DXF: the DWG writer
// encodes the values the object's groups give, the DWG builder decodes the
// record into the groups the DXF reader makes, so a table keeps its cells
// from DXF to DWG and back, and a second trip changes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"

namespace plotwerk::io::dwg {
namespace {

using dxf::reader::TableContentValues;

// The same text goes into the value and its formatted text, so a reader that mixes the two up is
// not noticed here; the number cell of sample_content holds a number and a formatted text that
// differ.
CellValue string_value(std::string text) {
    CellValue v;
    v.value_type = CellValueType::String;
    v.raw_data_type = 4;
    // Copied before the next line moves the string away; in the other order the formatted text
    // would be taken from a moved-from string.
    v.formatted_text = text;
    v.text = std::move(text);
    return v;
}

// A style as both forms read it back.
CellStyle plain_style() {
    // The tests compare whole tables with ==, so the style sets border weights and text height up
    // front to what a reader gives back; a difference there would fail the comparison.
    CellStyle s;
    for (CellBorder& b : s.borders) b.line_weight = LineWeight::by_layer();
    s.text_height = 0.18;
    return s;
}

CellContent content_of(std::uint8_t type) {
    CellContent c;
    c.content_type = type;
    c.text_height = 0.18;
    return c;
}

// Two columns, a title row and a data row with a text, a number with its
// format, a block with an attribute and a linked cell with a style and
// geometry; the title spans both columns.
TableContentValues sample_content(Handle block, Handle style) {
    // Neighbouring items get different values where they can, so that a swap of two columns, rows
    // or cells shows up when the tables are compared.
    TableContentValues v;
    v.name = "Parts";
    v.description = "bill of materials";
    TableEntity& t = v.table;
    for (const char* name : {"Item", "Qty"}) {
        TableColumn c;
        c.name = name;
        c.width = 2.5;
        c.value2 = 3;
        t.columns.push_back(std::move(c));
    }
    const CellValue two = testing::double_value(2.0);
    t.columns[1].custom_data = {{"unit", two}};
    // Replaces the 2.5 the loop gave the second column, so the two widths differ.
    t.columns[1].width = 1.25;

    TableRow title;
    title.height = 0.5;
    title.value2 = 1;
    TableCell heading;
    CellContent words = content_of(1);
    words.value = string_value("Parts list");
    words.value_type = 4;
    heading.contents = {words};
    heading.text = "tip";
    // The second cell is empty but present: the merged range covers it, and the tests expect two
    // cells in each row.
    title.cells = {heading, TableCell{}};

    TableRow data;
    data.height = 0.25;
    data.value1 = 7;
    data.value2 = 3;
    TableCell number;
    CellContent amount = content_of(1);
    // Starts from the shared double value and then changes the number to 12.5, so the column's
    // custom data keeps 2.0 and the cell holds a different one.
    amount.value = two;
    amount.value.number = 12.5;
    amount.value.format = "%lu2";
    amount.value.formatted_text = "12.50";
    amount.value_type = 2;
    amount.content_color = Color::index(3);
    number.contents = {amount};
    CellContentGeometry g;
    g.distance_to_top_left = {1, -1, 0};
    g.width = 2;
    g.flags = 1;
    // The geometry stands both in the list and in the cell's own field, and the count of 1 agrees
    // with the list's size.
    number.geometries = {g};
    number.geometry = g;
    number.geometry_count = 1;
    number.geometry_flags = 8;
    number.value_40 = 1.5;
    number.value_41 = 0.75;
    number.style = plain_style();
    number.style->background_color = Color::index(4);
    number.style->background_fill = true;
    number.style_id = 4;
    TableCell symbol;
    CellContent b = content_of(4);
    // One handle serves as block, in the attribute and as data link, so the test needs just one
    // block in the drawing.
    b.block_handle = block;
    b.attributes = {{block, "A1", 0}};
    symbol.contents = {b};
    symbol.link_flags = 1;
    symbol.data_link_handle = block;
    symbol.link_values = {1, 2, 3};
    data.cells = {number, symbol};
    t.rows = {title, data};

    t.table_style = plain_style();
    // From row 0, column 0 to row 0, column 1: the title cell therefore reads back with a column
    // span of 2.
    t.merged_ranges = {{0, 0, 0, 1}};
    t.style_handle = style;
    // Needs the rows and the merged ranges in place, so it comes last; the cells must agree with
    // the ranges before the table is turned into groups.
    t.sync_cells_from_merged_ranges();
    return v;
}

// The version matters already here, because the groups made from the same values differ between
// versions.
TableContent content_object(const TableContentValues& v, DxfVersion version) {
    TableContent t;
    t.data.class_name = "TABLECONTENT";
    t.data.pairs = dxf::writer::table_content_groups(v, version);
    return t;
}

// The content as a file of that version holds it: before R2007 a value
// keeps neither its format nor its formatted text.
TableContentValues as_read(const TableContentValues& v, DxfVersion version) {
    // Goes through the group writer and the group reader without a file in between, so the result
    // shows what the groups alone keep.
    return dxf::reader::table_content_values(content_object(v, version));
}

// Null both when the handle has no object and when the object is of another type; the tests assert
// on it before they use the content.
const TableContent* content_in(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    return o ? o->get_if<TableContent>() : nullptr;
}

class TableContentObject : public ::testing::TestWithParam<DxfVersion> {};

// The record is written from the object's values and read back, at each
// version whose cell values differ, into groups that give them again.
TEST_P(TableContentObject, WritesAndReadsBackItsValues) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    // Only a handle is allocated, with no style object added under it: the test follows the
    // reference, not the style.
    const Handle style = f.doc.allocate_handle().value();
    // Reduced to what the groups keep before it is written, so a later difference comes from the
    // DWG trip and not from the conversion to groups.
    const TableContentValues sent = as_read(sample_content(f.block, style), GetParam());
    const Handle h = testing::add_test_object(f.doc, "PARTS", ObjectType(content_object(sent, GetParam())));
    const testing::ReadBack back = testing::write_and_read_twice(f.doc);
    const TableContent* first = content_in(back.first, h);
    ASSERT_TRUE(first) << "not read back as table content";
    const TableContent* second = content_in(back.second, h);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->owner_handle, f.doc.objects.find(h)->owner_handle());
    // Compares the raw groups, order included, which is stricter than comparing the values read
    // from them.
    EXPECT_EQ(second->data.pairs, first->data.pairs);

    const TableContentValues got = dxf::reader::table_content_values(*first);
    EXPECT_EQ(got.name, "Parts");
    EXPECT_EQ(got.description, "bill of materials");
    EXPECT_EQ(got.table.columns, sent.table.columns);
    // The sizes are asserted before the loops index rows and cells, and cells are compared one at
    // a time so that a failure names its row and column; the whole table follows below.
    ASSERT_EQ(got.table.rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        ASSERT_EQ(got.table.rows[r].cells.size(), 2u);
        for (std::size_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(::testing::Message() << "cell " << r << ", " << c);
            EXPECT_EQ(got.table.rows[r].cells[c], sent.table.rows[r].cells[c]);
        }
    }
    EXPECT_EQ(got, sent);
    const TableEntity& t = got.table;
    // The expected values went through the group writer and reader too, so something those drop
    // would be absent on both sides and still compare equal. The literal values here catch that.
    EXPECT_EQ(t.rows[0].cells[0].contents.at(0).value.text, "Parts list");
    EXPECT_EQ(t.rows[0].cells[0].column_span, 2);
    EXPECT_EQ(t.rows[1].cells[0].contents.at(0).value.formatted_text,
              GetParam() >= DxfVersion::AC1021 ? "12.50" : "");
    EXPECT_EQ(t.rows[1].cells[1].contents.at(0).block_handle, f.block);
    EXPECT_EQ(t.merged_ranges, (std::vector<CellRange>{{0, 0, 0, 1}}));
    EXPECT_EQ(t.style_handle, style);
}

INSTANTIATE_TEST_SUITE_P(Versions, TableContentObject,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                                           DxfVersion::AC1024, DxfVersion::AC1032),
                         testing::version_name);

std::string dxf_of(const CadDocument& doc) {
    // EXPECT is used because ASSERT needs a function that returns void; after a failed write the
    // test goes on with an empty text.
    const auto bytes = dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

using testing::read_dxf_text;
using testing::via_dwg;

// The groups of the one TABLECONTENT record of a DXF text, up to the next
// record.
std::vector<std::pair<std::string, std::string>> table_content_record(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t at = 0;
    auto line = [&] {
        // A last line without a newline ends at the text's size; `at` then lies one past it, which
        // ends the loop below.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string out = text.substr(at, end - at);
        if (out.ends_with('\r')) out.pop_back();
        at = end + 1;
        return out;
    };
    bool inside = false;
    while (at < text.size()) {
        std::string code = line();
        // Group codes may be padded with blanks, so "  0" has to become "0" before it is compared.
        code.erase(0, code.find_first_not_of(' '));
        std::string value = line();
        // Group 0 starts a record. The first one named TABLECONTENT is itself kept as the first
        // pair, and the next group 0 ends the search.
        if (code == "0") {
            if (inside) break;
            inside = value == "TABLECONTENT";
        }
        if (inside) pairs.emplace_back(std::move(code), std::move(value));
    }
    return pairs;
}

TEST(TableContentObject, KeepsItsCellsFromDxfToDwgAndBack) {
    for (const DxfVersion version : {DxfVersion::AC1024, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(version));
        testing::WriterFixture f = testing::writer_fixture(version);
        const Handle style = f.doc.allocate_handle().value();
        const TableContentValues sent = sample_content(f.block, style);
        const Handle h = testing::add_test_object(f.doc, "PARTS", ObjectType(content_object(sent, version)));

        const CadDocument read = read_dxf_text(dxf_of(f.doc));
        ASSERT_TRUE(content_in(read, h)) << "the DXF file gives no table content";
        const std::string written = dxf_of(read);
        const auto record = table_content_record(written);
        // Two empty records would compare equal below, so this first proves that the record was
        // found and carries the table's name.
        ASSERT_NE(std::ranges::find(record, std::pair<std::string, std::string>("1", "Parts")), record.end());

        const CadDocument once = via_dwg(read);
        const TableContent* back = content_in(once, h);
        ASSERT_TRUE(back) << "not read back from DWG as table content";
        EXPECT_EQ(dxf::reader::table_content_values(*back), dxf::reader::table_content_values(*content_in(read, h)));
        const std::string again = dxf_of(once);
        EXPECT_EQ(table_content_record(again), record);

        // The second trip starts from the DXF written after the first, and its record is held
        // against the first one, so a change that builds up trip by trip is seen.
        const CadDocument twice = via_dwg(read_dxf_text(again));
        EXPECT_EQ(table_content_record(dxf_of(twice)), record);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
