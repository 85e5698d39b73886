// Table styles written by the DWG writer and read back through the document
// builder: the three row styles of the older layout, and from R2010 the
// cell styles built from the rows; a second write of what was read gives
// the same record.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

Handle table_style_of(const CadDocument& doc) {
    for (const auto& [h, o] : doc.objects)
        if (o.get_if<TableStyle>()) return h;
    return Handle{};
}

class TableStyleEncoder : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(TableStyleEncoder, RowsReadBack) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    const Handle h = table_style_of(f.doc);
    ASSERT_FALSE(h.is_null());
    TableStyle& s = *f.doc.objects.find_mut(h)->get_if_mut<TableStyle>();
    s.description = "schedule";
    s.flow_direction = 1;
    s.flags = 8;  // bit 3 is not written
    s.header_suppressed = true;
    s.horizontal_margin = 0.1;
    s.vertical_margin = 0.2;
    const Handle standard = f.doc.text_styles.get("Standard")->handle;
    for (RowCellStyle* row : {&s.data_row, &s.header_row, &s.title_row}) row->text_style_handle = standard;
    s.title_row.text_height = 0.5;
    s.title_row.alignment = 2;
    s.title_row.text_color = Color::index(1);
    s.header_row.background_fill = true;
    s.header_row.fill_color = Color::index(4);
    s.header_row.bottom.line_weight = LineWeight::value(50);
    s.header_row.bottom.color = Color::index(5);
    s.data_row.left.hidden = true;

    const CadDocument back = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const ObjectType* o = back.objects.find(h);
    ASSERT_TRUE(o && o->get_if<TableStyle>()) << "the table style was not read back";
    const TableStyle& t = *o->get_if<TableStyle>();
    EXPECT_EQ(t.description, "schedule");
    EXPECT_EQ(t.flags, 2);
    EXPECT_TRUE(t.header_suppressed);
    EXPECT_FALSE(t.title_suppressed);
    EXPECT_EQ(t.data_row, s.data_row);
    EXPECT_EQ(t.header_row, s.header_row);
    EXPECT_EQ(t.title_row, s.title_row);
    if (GetParam() < DxfVersion::AC1024) {
        EXPECT_EQ(t.flow_direction, 1);
        EXPECT_EQ(t.horizontal_margin, 0.1);
        EXPECT_EQ(t.vertical_margin, 0.2);
    } else {
        // The rows travel as the cell styles "_TITLE", "_HEADER", "_DATA".
        ASSERT_EQ(t.named_cell_styles.size(), 3u);
        EXPECT_EQ(t.named_cell_styles[0].name, "_TITLE");
        EXPECT_EQ(t.named_cell_styles[2].data.class_id, 2);
        EXPECT_EQ(t.vertical_margin, 0.2);
    }
    const std::vector<std::byte> first = testing::record_of(testing::objects_section(f.doc), h);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(testing::record_of(testing::objects_section(back), h), first);
}

// Without the drawing's class the record has no type code: the style is
// not written, and nothing refers to it.
TEST(TableStyleEncoderClass, LeftOutWithoutItsClass) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    const Handle h = table_style_of(f.doc);
    ASSERT_FALSE(h.is_null());
    f.doc.classes = {};
    const DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
    EXPECT_FALSE(w.is_writable_object(h));
}

INSTANTIATE_TEST_SUITE_P(Versions, TableStyleEncoder,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1024,
                                           DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

}  // namespace
}  // namespace plotwerk::io::dwg
