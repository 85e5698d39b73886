// The table decoders: typed cell values, content formats and cell styles,
// the table content, the cells of the older layout, and ACAD_TABLE in both
// layouts, with the bounds that keep a corrupt record from building huge
// grids.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/cell_values.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/tables.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// The string form of a value: a byte count, then the bytes.
void write_string_value(BodyRecord& rec, std::string_view text) {
    // From AC21 on the count is in bytes, not characters, and covers the two-byte terminator: "AB"
    // becomes four bytes of UTF-16LE plus two zero bytes, so the count is 6.
    if (rec.family >= DwgVersion::AC21) {
        std::string units = support::text::to_utf16le(text);
        units.append(2, '\0');
        rec.m().write_bit_long(static_cast<std::int32_t>(units.size()));
        rec.m().write_bytes(std::as_bytes(std::span(units.data(), units.size())));
    } else {
        // The older form stores the text bytes unchanged with a one-byte terminator that the count
        // includes, so "AB" is written as count 3, the two letters and a zero.
        rec.m().write_bit_long(static_cast<std::int32_t>(text.size() + 1));
        rec.m().write_bytes(std::as_bytes(std::span(text.data(), text.size())));
        rec.m().write_byte(0);
    }
}

// Each case writes one value for its version, decodes it and checks the result. Versions from
// AC1021 on put a flag word before the type and a unit tail after the value; for the older ones
// the type is the first word and nothing follows the value.
TEST(CellValueDecoder, Kinds) {
    struct Case {
        const char* name;
        DxfVersion version;
        bool allow_general;
        std::function<void(BodyRecord&)> write;
        std::function<void(const CellValue&)> check;
    };
    // Writes what follows a value from AC1021 on: the unit in the main stream, then the format and
    // the value string in the text stream. Unit 12 has a format but no value string, so a decoder
    // that read one there would take the text of the next field.
    const auto unit_tail = [](BodyRecord& rec, std::int32_t unit) {
        rec.m().write_bit_long(unit);
        rec.t().write_variable_text("%lu2");
        if (unit != 12) rec.t().write_variable_text("1.50");
    };
    const std::vector<Case> cases = {
        {"double before AC1021", DxfVersion::AC1018, true,
         [](BodyRecord& rec) {
             rec.m().write_bit_long(2);
             rec.m().write_bit_double(1.0);
         },
         [](const CellValue& v) {
             EXPECT_EQ(v.number, 1.0);
             EXPECT_EQ(v.value_type, CellValueType::Double);
             EXPECT_EQ(v.format_flags, 0);
             EXPECT_EQ(v.format, "");
         }},
        {"empty string still has its unit, format and value string", DxfVersion::AC1021, true,
         [&](BodyRecord& rec) {
             // Flag word 1 marks the value as empty: type 4 is followed by neither a byte count
             // nor bytes, and the decoder has to go straight on to the unit tail.
             rec.m().write_bit_long(1);
             rec.m().write_bit_long(4);
             unit_tail(rec, 8);
         },
         [](const CellValue& v) {
             EXPECT_EQ(v.text, "");
             EXPECT_EQ(v.unit_type, static_cast<std::uint8_t>(ValueUnitType::Volume));
             EXPECT_EQ(v.format, "%lu2");
             EXPECT_EQ(v.formatted_text, "1.50");
         }},
        {"general read as a long when not allowed", DxfVersion::AC1024, false,
         [&](BodyRecord& rec) {
             // Type 512 is read in two ways, chosen by the caller. With allow_general false the
             // next word is a plain long, here -7, and the type is reported as Unknown while
             // raw_data_type keeps 512.
             rec.m().write_bit_long(0);
             rec.m().write_bit_long(512);
             rec.m().write_bit_long(-7);
             unit_tail(rec, 12);
         },
         [](const CellValue& v) {
             EXPECT_EQ(v.number, -7.0);
             EXPECT_EQ(v.value_type, CellValueType::Unknown);
             EXPECT_EQ(v.raw_data_type, 512);
             EXPECT_EQ(v.unit_type, 0);
             EXPECT_EQ(v.formatted_text, "");
         }},
        {"general string", DxfVersion::AC1024, true,
         [&](BodyRecord& rec) {
             // The same type 512 with allow_general true holds a string. "Zürich" is six UTF-16
             // units, so its count is 6 * 2 + 2 = 14 bytes.
             rec.m().write_bit_long(0);
             rec.m().write_bit_long(512);
             write_string_value(rec, "Zürich");
             unit_tail(rec, 0);
         },
         [](const CellValue& v) {
             EXPECT_EQ(v.text, "Zürich");
             EXPECT_EQ(v.value_type, CellValueType::General);
         }},
        {"legacy string drops its NUL", DxfVersion::AC1018, true,
         [](BodyRecord& rec) {
             rec.m().write_bit_long(4);
             write_string_value(rec, "AB");
         },
         [](const CellValue& v) { EXPECT_EQ(v.text, "AB"); }},
        {"combination reads nothing", DxfVersion::AC1018, true, [](BodyRecord& rec) { rec.m().write_bit_long(3); },
         [](const CellValue& v) {
             // Type 3 has no payload. The type word is the whole value, so the number stays unset
             // instead of becoming 0.
             EXPECT_EQ(v.value_type, CellValueType::Unknown);
             EXPECT_FALSE(v.number.has_value());
         }},
        {"2D point of any size reads two raw doubles", DxfVersion::AC1018, true,
         [](BodyRecord& rec) {
             rec.m().write_bit_long(16);
             // The size word tells only whether coordinates follow; it is not a length. Size 7
             // would be too short for two raw doubles, yet 16 bytes are read, and z is filled with
             // 0.
             rec.m().write_bit_long(7);
             rec.m().write_raw_double(1);
             rec.m().write_raw_double(2);
         },
         [](const CellValue& v) { EXPECT_EQ(v.point, (Vector3{1, 2, 0})); }},
        {"2D point of size 0 has no coordinates", DxfVersion::AC1018, true,
         [](BodyRecord& rec) {
             rec.m().write_bit_long(16);
             // With size 0 nothing follows, and the point must stay unset so that it can be told
             // from a point at the origin.
             rec.m().write_bit_long(0);
         },
         [](const CellValue& v) { EXPECT_FALSE(v.point.has_value()); }},
        {"date bytes", DxfVersion::AC1018, true,
         [](BodyRecord& rec) {
             rec.m().write_bit_long(8);
             rec.m().write_bit_long(3);
             rec.m().write_bytes(std::vector<std::byte>{std::byte{1}, std::byte{2}, std::byte{3}});
         },
         [](const CellValue& v) { EXPECT_EQ(v.bytes, (std::vector<std::uint8_t>{1, 2, 3})); }},
        {"handle 0 is still present", DxfVersion::AC1018, true,
         [](BodyRecord& rec) {
             rec.m().write_bit_long(64);
             // The handle comes from the handle stream. A null handle is kept as Handle(0) here,
             // while the text style of a cell style treats handle 0 as absent.
             rec.h().write_handle(5, 0);
         },
         [](const CellValue& v) { EXPECT_EQ(v.object_handle, Handle(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyRecord rec(c.version);
        c.write(rec);
        auto r = rec.reader();
        const auto v = read_cad_value_with_schema(r, rec.family, c.allow_general);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        // Leftover bits mean that the decoder stopped before the end of the value. That would
        // shift the fields behind it in a real record even if this value came out right, so the
        // check runs before the case's own.
        EXPECT_EQ(r.main_remaining_bits(), 0);
        c.check(v);
    }
}

// A UTF-16 unit needs two bytes, so counts 0 and 1 give an empty string. The single byte of count
// 1 must still be consumed, or the next field would start eight bits early.
TEST(CellValueDecoder, ShortUnicodeStringsAreEmpty) {
    for (std::int32_t count : {0, 1}) {
        BodyRecord rec(DxfVersion::AC1021);
        rec.m().write_bit_long(count);
        if (count) rec.m().write_byte('A');
        auto r = rec.reader();
        EXPECT_EQ(read_string_cad_value(r, rec.family), "");
        EXPECT_EQ(r.main_remaining_bits(), 0);
    }
}

// Writes a content format in the order the decoder reads it. The callers check the format string,
// the scale 2, the text style and the closing text height 0.25, so changing these values changes
// what the tests must expect. Text style 0 reads back as no style.
void write_content_format(BodyRecord& rec, std::uint64_t text_style) {
    DwgBitWriter& m = rec.m();
    m.write_bit_long(1);
    m.write_bit_long(2);
    m.write_bit_long(4);
    m.write_bit_long(0);
    rec.t().write_variable_text("%.2f");
    m.write_bit_double(0.5);
    m.write_bit_double(2);
    m.write_bit_long(5);
    m.write_cm_true_color(Color::index(3));
    rec.h().write_handle(5, text_style);
    m.write_bit_double(0.25);
}

// Writes a complete cell style. The type, the margin flags and the edge ids are parameters because
// the decoder normalises or branches on them; most other values are fixed and checked by the style
// test.
void write_cell_style(BodyRecord& rec, std::int32_t type, std::int16_t margin_flags,
                      const std::vector<std::int32_t>& edges) {
    DwgBitWriter& m = rec.m();
    m.write_bit_long(type);
    // A nonzero word here announces the rest of the style. With 0 the style ends at this point,
    // which is how write_no_style produces an empty one.
    m.write_bit_short(256);
    m.write_bit_long(0x11);
    m.write_bit_long(0x22);
    m.write_cm_true_color(Color::by_layer());
    m.write_bit_long(3);
    write_content_format(rec, 0);
    m.write_bit_short(margin_flags);
    // Bit 1 brings six margin doubles. Without it none are stored and the decoder has to supply
    // its defaults.
    if (margin_flags & 1)
        for (int i = 1; i <= 6; ++i) m.write_bit_double(i);
    m.write_bit_long(static_cast<std::int32_t>(edges.size()));
    for (std::size_t i = 0; i < edges.size(); ++i) {
        m.write_bit_long(edges[i]);
        // The known edges are the single bits 1 to 32. An entry with another id, such as 3,
        // consists of the id alone, so the decoder has to move on without reading a border for it.
        const bool valid = edges[i] == 1 || edges[i] == 2 || edges[i] == 4 || edges[i] == 8 || edges[i] == 16 ||
                           edges[i] == 32;
        if (!valid) continue;
        m.write_bit_long(static_cast<std::int32_t>(i));
        // The border type is read back as 2, so the high bit of 0x10002 is dropped.
        m.write_bit_long(0x10002);
        m.write_cm_true_color(Color::index(static_cast<std::uint8_t>(i + 1)));
        // 0xFFFE is 65534, which is -2 as a signed 16-bit number, the code of the by-block line
        // weight. Only the first entry uses it; the others have the plain weight 25.
        m.write_bit_long(i == 0 ? 0xFFFE : 25);
        rec.h().write_handle(5, 0);
        // A 1 here hides the border, so entries at odd positions are invisible. The older layout
        // stores the opposite sense, where 0 is the invisible one.
        m.write_bit_long(i % 2);
        m.write_bit_double(0.1);
    }
}

TEST(CellStyleDecoder, StyleFields) {
    {
        BodyRecord rec(DxfVersion::AC1024);
        // The edges cover four situations: edge 4 is given twice, 3 is not a known edge, 1 lands
        // in the borders array and 16 goes to the extra borders. Margin flag 2 writes no margins.
        write_cell_style(rec, 258, 2, {4, 3, 4, 1, 16});
        auto r = rec.reader();
        const auto s = read_cell_style(r);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        ASSERT_TRUE(s.has_value());
        // Type 258 is 256 + 2, and only the 2 remains.
        EXPECT_EQ(s->style_type, 2);
        EXPECT_TRUE(s->background_fill);  // by layer is a colour
        EXPECT_EQ(s->content_layout_flags, 3u);
        EXPECT_EQ(s->value_format, "%.2f");
        EXPECT_EQ(s->block_scale, 2);
        EXPECT_EQ(s->text_height, 0.25);
        EXPECT_FALSE(s->text_style.has_value());
        // These are the defaults that apply when the record has no margins: 0.06 at the top and 0
        // for the vertical spacing.
        EXPECT_EQ(s->margin_top, 0.06);
        EXPECT_EQ(s->spacing_vertical, 0);
        // The mask joins the known edges read, 4 + 1 + 16 = 21. The unknown id 3 must add nothing;
        // had it been merged in, bit 2 would be set as well.
        EXPECT_EQ(s->border_mask, 4u | 1u | 16u);
        // The second entry for edge 4 replaced the first.
        EXPECT_EQ(s->borders[2].color, Color::index(3));
        EXPECT_EQ(s->borders[2].border_type, 2);
        EXPECT_EQ(s->borders[0].line_weight, LineWeight::value(25));
        // Edge 1 sits at position 3 in the list, and 3 % 2 = 1 writes the hidden state.
        EXPECT_FALSE(s->borders[0].visible);
        ASSERT_EQ(s->extra_borders.size(), 1u);
        EXPECT_EQ(s->extra_borders[0].first, 16);
    }
    {
        BodyRecord rec(DxfVersion::AC1024);
        write_cell_style(rec, 7, 1, {4});
        auto r = rec.reader();
        const auto s = read_cell_style(r);
        ASSERT_TRUE(s.has_value());
        // Type 7 is not kept but comes back as 1.
        EXPECT_EQ(s->style_type, 1);
        EXPECT_EQ(s->margin_top, 1);
        // The margins were written as 1 to 6, so the values show the positions: the top margin is
        // the first and the vertical spacing the sixth.
        EXPECT_EQ(s->spacing_vertical, 6);
        EXPECT_EQ(s->borders[2].line_weight, LineWeight::by_block());
    }
    {
        BodyRecord rec(DxfVersion::AC1024);
        rec.m().write_bit_long(3);
        rec.m().write_bit_short(0);
        auto r = rec.reader();
        EXPECT_FALSE(read_cell_style(r).has_value());
        EXPECT_EQ(r.main_remaining_bits(), 0);
    }
}

// An empty style: type and data flags 0.
void write_no_style(DwgBitWriter& m) {
    m.write_bit_long(0);
    m.write_bit_short(0);
}

// Writes a table content with one column, one row and one cell, in the order name, description,
// columns, rows, field references, table-wide style, merged ranges and table style. Both the
// content test and the newer ACAD_TABLE test use it, so a changed field affects both.
void write_table_content(BodyRecord& rec) {
    DwgBitWriter& m = rec.m();
    rec.t().write_variable_text("Parts");
    rec.t().write_variable_text("");
    m.write_bit_long(1);
    rec.t().write_variable_text("A");
    m.write_bit_long(0);
    m.write_bit_long(0);
    write_no_style(m);
    m.write_bit_long(0);
    m.write_bit_double(2.5);
    m.write_bit_long(1);  // rows
    m.write_bit_long(1);  // cells
    m.write_bit_long(0x20);
    rec.t().write_variable_text("tip");
    m.write_bit_long(9);
    m.write_bit_long(1);  // custom items
    rec.t().write_variable_text("key");
    // The custom item's value has the AC1021 form: flags 0, type 1 for a long, the long 42, unit
    // 0, then the format and the value string.
    m.write_bit_long(0);
    m.write_bit_long(1);
    m.write_bit_long(42);
    m.write_bit_long(0);
    rec.t().write_variable_text("");
    rec.t().write_variable_text("42");
    // Linked data follows only when bit 1 is set. The value 2 leaves that bit clear, so the
    // contents come next and link_flags reads as 0.
    m.write_bit_long(2);  // not linked
    m.write_bit_long(2);  // contents
    // Kind 3 has no payload of its own and is reported as content type 0, but its attribute count
    // and format flag are still stored and have to be read.
    m.write_bit_long(3);  // no content kind
    m.write_bit_long(0);
    m.write_bit_short(0);
    m.write_bit_long(4);
    rec.h().write_handle(5, 0);
    m.write_bit_long(1);
    rec.h().write_handle(5, 0x21);
    rec.t().write_variable_text("val");
    m.write_bit_long(2);
    // A 1 announces a content format. The first content writes 0 here and therefore gets the
    // default height 0.18 and scale 1.
    m.write_bit_short(1);
    write_content_format(rec, 0x22);
    write_no_style(m);
    m.write_bit_long(6);
    m.write_bit_long(5);  // geometry word
    m.write_bit_long(1);
    m.write_bit_double(3);
    m.write_bit_double(4);
    rec.h().write_handle(5, 0);
    // Three geometry records for two contents. The loop number g is stored as the flags of each
    // record, which lets the test see where each one ends up.
    m.write_bit_long(3);
    for (int g = 0; g < 3; ++g) {
        m.write_3bit_double({double(g), 0, 0});
        m.write_3bit_double({0, double(g), 0});
        for (int k = 0; k < 4; ++k) m.write_bit_double(g + k);
        m.write_bit_long(g);
    }
    m.write_bit_long(0);  // row custom data
    m.write_bit_long(0);
    write_no_style(m);
    m.write_bit_long(0);
    m.write_bit_double(0.75);
    // One field reference, whose handle is null. It still counts as an entry, so field_refs has
    // size 1.
    m.write_bit_long(1);
    rec.h().write_handle(5, 0);
    write_no_style(m);
    m.write_bit_long(1);
    // The first row is stored as -1 and comes back as 0. The last column 3 is kept although the
    // table has a single column, so ranges are not cut to the grid.
    for (std::int32_t v : {-1, 0, 2, 3}) m.write_bit_long(v);
    rec.h().write_handle(5, 0x23);
}

TEST(TableContentDecoder, ColumnsRowsCellsAndRanges) {
    BodyRecord rec(DxfVersion::AC1024);
    write_table_content(rec);
    auto r = rec.reader();
    const auto d = read_table_content(r, rec.family);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_EQ(d.name, "Parts");
    ASSERT_EQ(d.columns.size(), 1u);
    EXPECT_EQ(d.columns[0].name, "A");
    EXPECT_EQ(d.columns[0].width, 2.5);
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows[0].height, 0.75);
    ASSERT_EQ(d.rows[0].cells.size(), 1u);
    const TableCell& cell = d.rows[0].cells[0];
    EXPECT_EQ(cell.extended_flags, 0x20);
    EXPECT_EQ(cell.text, "tip");
    EXPECT_EQ(cell.override_flags, 9);
    ASSERT_EQ(cell.custom_data.size(), 1u);
    EXPECT_EQ(cell.custom_data[0].value.number, 42.0);
    EXPECT_EQ(cell.link_flags, 0);
    ASSERT_EQ(cell.contents.size(), 2u);
    EXPECT_EQ(cell.contents[0].content_type, 0);
    EXPECT_EQ(cell.contents[0].text_height, 0.18);
    EXPECT_EQ(cell.contents[0].scale, 1.0);
    EXPECT_EQ(cell.contents[1].content_type, 4);
    // A null block handle is read as no block, though the content keeps its type 4 and its
    // attribute.
    EXPECT_FALSE(cell.contents[1].block_handle.has_value());
    ASSERT_EQ(cell.contents[1].attributes.size(), 1u);
    EXPECT_EQ(cell.contents[1].attributes[0].definition, Handle(0x21));
    EXPECT_EQ(cell.contents[1].attributes[0].value, 2);
    EXPECT_EQ(cell.contents[1].text_style, Handle(0x22));
    EXPECT_EQ(cell.contents[1].text_height, 0.25);
    EXPECT_EQ(cell.style_id, 6u);
    EXPECT_EQ(cell.value_41, 4);
    EXPECT_EQ(cell.geometry_count, 3u);
    EXPECT_EQ(cell.geometries.size(), 3u);
    ASSERT_TRUE(cell.contents[1].geometry.has_value());
    // Contents take geometries by position, so the second content has the record with flags 1. The
    // cell itself takes the first record, and the third stays only in the cell's list.
    EXPECT_EQ(cell.contents[1].geometry->flags, 1);
    EXPECT_EQ(cell.geometry->flags, 0);
    ASSERT_EQ(d.field_refs.size(), 1u);
    ASSERT_EQ(d.merged_ranges.size(), 1u);
    EXPECT_EQ(d.merged_ranges[0].first_row, 0u);
    EXPECT_EQ(d.merged_ranges[0].last_column, 3u);
    EXPECT_EQ(d.table_style, Handle(0x23));
}

// The count announces five million columns that the record does not hold. It has to be refused
// before storage is built for it, with the error recorded and no exception thrown.
TEST(TableContentDecoder, HostileColumnCountBuildsNothing) {
    BodyRecord rec(DxfVersion::AC1024);
    rec.t().write_variable_text("");
    rec.t().write_variable_text("");
    rec.m().write_bit_long(5000000);
    rec.h().write_handle(5, 0x23);
    auto r = rec.reader();
    const auto d = read_table_content(r, rec.family);
    EXPECT_TRUE(d.columns.empty());
    EXPECT_TRUE(d.rows.empty());
    // The handle lies in its own stream, so it can still be read after the main data was given up.
    EXPECT_EQ(d.table_style, Handle(0x23));
    // check_error() converts to true while no error is recorded, so the false value here means
    // that the refused count was reported.
    ASSERT_FALSE(r.check_error());
    EXPECT_NE(r.check_error().error().to_string().find("Invalid DWG array count 5000000: "), std::string::npos);
}

// Writes the fields an ACAD_TABLE shares with an insert, which come first in both layouts. The
// null attribute bit near the end means that the block header's is the one handle of this part.
void write_insert_part(BodyRecord& rec) {
    DwgBitWriter& m = rec.m();
    m.write_3bit_double({1, 1, 0});
    if (rec.family <= DwgVersion::AC12) {
        for (int i = 0; i < 3; ++i) m.write_bit_double(1);
    } else {
        // The two-bit code 3 means a scale of 1 on all three axes, with no doubles stored.
        m.write_2bits(3);
    }
    m.write_bit_double(0);
    m.write_3bit_double({0, 0, 1});
    m.write_bit(false);
    rec.h().write_handle(5, 0x2E);
}

// Runs both versions with and without break data, four records in all. The embedded content is the
// same each time, so a difference in the outcome comes from the fields around it.
TEST(AcadTableDecoder, NewerLayoutEmbedsTheContent) {
    for (DxfVersion v : {DxfVersion::AC1024, DxfVersion::AC1027}) {
        for (std::int32_t break_word : {1, 2}) {
            BodyRecord rec(v);
            DwgBitWriter& m = rec.m();
            write_insert_part(rec);
            m.write_byte(4);
            rec.h().write_handle(5, 0x2F);
            m.write_bit_long(8);
            // The head flag is a single bit in AC1024 and a bit long in AC1027. Reading the wrong
            // width would misplace the whole content behind it; both forms end up as 1 in
            // head_flag.
            if (v == DxfVersion::AC1024) {
                m.write_bit(true);
            } else {
                m.write_bit_long(1);
            }
            write_table_content(rec);
            m.write_bit_short(-2);
            m.write_3bit_double({1, 0, 0});
            m.write_bit_long(break_word);
            // Break word 1 brings the break options, the spacing and the list of break heights.
            // With 2 none of these are stored, and the spacing stays 0 and the list empty.
            if (break_word == 1) {
                m.write_bit_long(3);
                m.write_bit_long(1);
                m.write_bit_double(0.5);
                m.write_bit_long(0);
                m.write_bit_long(0);
                m.write_bit_long(1);
                m.write_3bit_double({0, 9, 0});
                m.write_bit_double(9);
                m.write_bit_long(4);
            }
            // The row ranges are not part of the optional break data: their count follows for
            // either break word.
            m.write_bit_long(1);
            m.write_3bit_double({0, 0, 0});
            m.write_bit_long(0);
            m.write_bit_long(1);
            auto r = rec.reader();
            const auto d = read_table(r, rec.family, v);
            ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
            EXPECT_EQ(r.main_remaining_bits(), 0);
            EXPECT_EQ(d.insert.block_header, Handle(0x2E));
            EXPECT_EQ(d.further_handle, Handle(0x2F));
            EXPECT_EQ(d.words.head_flag, 1u);
            EXPECT_EQ(d.rows.size(), 1u);
            EXPECT_EQ(d.table_style, Handle(0x23));
            EXPECT_EQ(d.words.tail_short, -2);
            EXPECT_EQ(d.break_spacing, break_word == 1 ? 0.5 : 0);
            EXPECT_EQ(d.break_heights.size(), break_word == 1 ? 1u : 0u);
            ASSERT_EQ(d.break_row_ranges.size(), 1u);
            EXPECT_EQ(d.break_row_ranges[0].last_row, 1u);
        }
    }
}

// Reads one row with a text cell and a block cell, followed by the table-wide overrides. AC1021
// uses the same layout but ends each cell with a flag word and a typed value.
TEST(AcadTableDecoder, OlderLayoutCellsAndOverrides) {
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1021}) {
        SCOPED_TRACE(static_cast<int>(v));
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        write_insert_part(rec);
        m.write_bit_short(3);
        m.write_3bit_double({1, 0, 0});
        // Two columns and one row. All the widths, 3 and 4, come before the row height 0.5.
        m.write_bit_long(2);
        m.write_bit_long(1);
        m.write_bit_double(3);
        m.write_bit_double(4);
        m.write_bit_double(0.5);
        rec.h().write_handle(5, 0x24);
        // A text cell without a handle.
        m.write_bit_short(1);
        m.write_byte(0);
        m.write_bit(false);
        m.write_bit(false);
        m.write_bit_long(1);
        m.write_bit_long(1);
        m.write_bit_double(0);
        rec.h().write_handle(5, 0);
        // Before AC1021 the text is stored here. AC1021 has it in the typed value at the end of
        // the cell, and both must lead to the same content "X".
        if (v < DxfVersion::AC1021) rec.t().write_variable_text("X");
        m.write_bit(true);
        // After the flag word and the edge byte, bit 0x2 brings the fill bit and 0x20 the text
        // height 0.3. Bit 0x400 brings two shorts, the line weight 25 and the visibility 0.
        m.write_bit_long(0x2 | 0x20 | 0x400);
        m.write_byte(1);
        m.write_bit(true);
        m.write_bit_double(0.3);
        m.write_bit_short(25);
        m.write_bit_short(0);
        if (rec.family == DwgVersion::AC21) {
            // The flag word 7, which becomes extended_flags, precedes the value. The value follows
            // with flags 0, type 4, a string of 4 bytes for "X" with its terminator, unit 0 and
            // two strings.
            m.write_bit_long(7);
            m.write_bit_long(0);
            m.write_bit_long(4);
            write_string_value(rec, "X");
            m.write_bit_long(0);
            rec.t().write_variable_text("");
            rec.t().write_variable_text("X");
        }
        // A block cell with one attribute.
        m.write_bit_short(2);
        m.write_byte(0);
        m.write_bit(false);
        m.write_bit(false);
        m.write_bit_long(1);
        m.write_bit_long(1);
        m.write_bit_double(0);
        rec.h().write_handle(5, 0x25);
        m.write_bit_double(2);
        m.write_bit(true);
        m.write_bit_short(1);
        rec.h().write_handle(5, 0x26);
        // The attribute index is a bit short in this layout, where the newer content stores a bit
        // long.
        m.write_bit_short(1);
        rec.t().write_variable_text("P1");
        m.write_bit(false);
        if (rec.family == DwgVersion::AC21) {
            // The five zeros are the cell's flag word, the value's flags, its type, a long as
            // payload and the unit. Type 0 thus still has a payload to read.
            m.write_bit_long(0);
            m.write_bit_long(0);
            m.write_bit_long(0);
            m.write_bit_long(0);
            m.write_bit_long(0);
            rec.t().write_variable_text("");
            rec.t().write_variable_text("");
        }
        m.write_bit(true);
        // Two text colours are set while the bit between them, 0x40, is clear. The colours are
        // stored without a gap, so the second one belongs to the second set bit and not to the
        // second row kind.
        m.write_bit_long(0x20 | 0x80);
        rec.w.write_cm_color(Color::index(1));
        rec.w.write_cm_color(Color::index(2));
        // Each of the four override groups starts with its own presence bit. The border colours
        // are absent here, which must leave the optional empty rather than holding an empty group.
        m.write_bit(false);
        m.write_bit(true);
        m.write_bit_long(0x1);
        m.write_bit_short(-2);
        m.write_bit(true);
        m.write_bit_long(0x8);
        m.write_bit_short(1);
        auto r = rec.reader();
        const auto d = read_table(r, rec.family, v);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.table_value_flags, 3);
        ASSERT_EQ(d.columns.size(), 2u);
        EXPECT_EQ(d.columns[1].width, 4);
        ASSERT_EQ(d.rows.size(), 1u);
        EXPECT_EQ(d.table_style, Handle(0x24));
        ASSERT_EQ(d.rows[0].cells.size(), 2u);
        const TableCell& text = d.rows[0].cells[0];
        ASSERT_EQ(text.contents.size(), 1u);
        EXPECT_EQ(text.contents[0].value.text, "X");
        // The type is 4, a string, in both versions, although the AC1018 record stores just the
        // text and no type.
        EXPECT_EQ(text.contents[0].value.raw_data_type, 4);
        ASSERT_TRUE(text.style.has_value());
        EXPECT_TRUE(text.style->legacy);
        // The stored bit was true, and it means that the cell is not filled.
        EXPECT_FALSE(text.style->background_fill);
        EXPECT_EQ(text.style->property_override_flags, 0x80u | 0x200u);  // in the form a DXF read gives
        EXPECT_EQ(text.style->text_height, 0.3);
        EXPECT_EQ(text.style->borders[0].line_weight, LineWeight::value(25));
        EXPECT_FALSE(text.style->borders[0].visible);
        EXPECT_EQ(text.virtual_edge, 1);
        EXPECT_EQ(text.extended_flags, v == DxfVersion::AC1021 ? 7 : 0);
        const TableCell& block = d.rows[0].cells[1];
        EXPECT_EQ(block.cell_type, 2);
        EXPECT_EQ(block.block_scale, 2);
        ASSERT_GE(block.contents.size(), 1u);
        EXPECT_EQ(block.contents[0].block_handle, Handle(0x25));
        ASSERT_EQ(block.contents[0].attributes.size(), 1u);
        EXPECT_EQ(block.contents[0].attributes[0].text, "P1");
        // The typed value of AC1021 is added as a second content behind the block, so a block cell
        // has one content more there than in AC1018.
        EXPECT_EQ(block.contents.size(), v == DxfVersion::AC1021 ? 2u : 1u);
        ASSERT_TRUE(d.legacy_overrides.has_value());
        EXPECT_EQ(d.legacy_overrides->text_colors, (std::vector<Color>{Color::index(1), Color::index(2)}));
        EXPECT_FALSE(d.border_color_overrides.has_value());
        ASSERT_TRUE(d.border_line_weight_overrides.has_value());
        EXPECT_EQ(d.border_line_weight_overrides->values, (std::vector<LineWeight>{LineWeight::by_block()}));
        ASSERT_TRUE(d.border_visibility_overrides.has_value());
        EXPECT_EQ(d.border_visibility_overrides->values, (std::vector<bool>{true}));
    }
}

TEST(AcadTableDecoder, OlderLayoutGridMustFitTheRecord) {
    // Each count alone passes, their product does not.
    BodyRecord rec(DxfVersion::AC1018);
    DwgBitWriter& m = rec.m();
    write_insert_part(rec);
    m.write_bit_short(0);
    m.write_3bit_double({1, 0, 0});
    m.write_bit_long(200);
    m.write_bit_long(200);
    // A bit double of 1.0 takes two bits, so the 400 sizes occupy 800 bits, enough for either
    // count of 200. The grid would need 200 * 200 = 40000 cells, for which no data follows.
    for (int i = 0; i < 400; ++i) m.write_bit_double(1);
    rec.h().write_handle(5, 0x24);
    auto r = rec.reader();
    const auto d = read_table(r, rec.family, DxfVersion::AC1018);
    // The columns are dropped as well although their widths are present; the table style handle is
    // still delivered.
    EXPECT_TRUE(d.columns.empty());
    EXPECT_TRUE(d.rows.empty());
    EXPECT_FALSE(d.legacy_overrides.has_value());
    EXPECT_EQ(d.table_style, Handle(0x24));
    EXPECT_FALSE(r.check_error());

    // Three columns and no rows: widths, no cells.
    BodyRecord empty(DxfVersion::AC1018);
    write_insert_part(empty);
    empty.m().write_bit_short(0);
    empty.m().write_3bit_double({1, 0, 0});
    empty.m().write_bit_long(3);
    empty.m().write_bit_long(0);
    for (int i = 0; i < 3; ++i) empty.m().write_bit_double(i);
    empty.h().write_handle(5, 0x24);
    // These are the four presence bits of the override groups, all clear. They follow the sizes
    // directly because a table without rows has no cells.
    for (int i = 0; i < 4; ++i) empty.m().write_bit(false);
    auto re = empty.reader();
    const auto e = read_table(re, empty.family, DxfVersion::AC1018);
    ASSERT_TRUE(re.check_error()) << re.check_error().error().to_string();
    EXPECT_EQ(e.columns.size(), 3u);
    EXPECT_TRUE(e.rows.empty());
    EXPECT_EQ(re.main_remaining_bits(), 0);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
