// Table styles, visual styles and materials written by the DWG writer and read back through
// the document builder: the three row styles of the older layout and from
// R2010 the cell styles built from the rows; the 24 fixed entries of the
// older visual style and the property lists of the later one. A second
// write of what was read gives the same record.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

Handle table_style_of(const CadDocument& doc) {
    for (const auto& [h, o] : doc.objects)
        if (o.get_if<TableStyle>()) return h;
    return Handle{};
}

// A writer fixture whose drawing declares the class.
testing::WriterFixture fixture_with_class(DxfVersion v, const char* dxf_name, const char* class_name) {
    testing::WriterFixture f = testing::writer_fixture(v);
    if (!f.doc.classes.contains(dxf_name)) {
        EXPECT_TRUE(f.doc.classes.add_or_update(DxfClass::make(dxf_name, class_name)));
    }
    return f;
}

// The record of the handle is written again byte for byte from the drawing
// read back.
void expect_record_kept(const CadDocument& sent, const CadDocument& back, Handle h) {
    const std::vector<std::byte> first = testing::record_of(testing::objects_section(sent), h);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(testing::record_of(testing::objects_section(back), h), first);
}

class TableStyleEncoder : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(TableStyleEncoder, RowsReadBack) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    const Handle h = table_style_of(f.doc);
    ASSERT_FALSE(h.is_null());
    TableStyle& s = *f.doc.objects.find_mut(h)->get_if_mut<TableStyle>();
    s.description = "schedule";
    s.flow_direction = 1;
    s.flags = 8;  // kept as it stands, as real drawings hold it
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
    // R2000 files carry no table styles: the writer drops them.
    if (GetParam() == DxfVersion::AC1015) {
        EXPECT_EQ(o, nullptr);
        return;
    }
    ASSERT_TRUE(o && o->get_if<TableStyle>()) << "the table style was not read back";
    const TableStyle& t = *o->get_if<TableStyle>();
    EXPECT_EQ(t.description, "schedule");
    EXPECT_EQ(t.flags, 8 | 2);
    EXPECT_TRUE(t.header_suppressed);
    EXPECT_FALSE(t.title_suppressed);
    TableStyle expected = s;
    // A cell style of the later layout without a fill holds no colour for
    // it: its rows keep the colour a row starts with.
    if (GetParam() >= DxfVersion::AC1024)
        for (RowCellStyle* row : {&expected.data_row, &expected.header_row, &expected.title_row})
            if (!row->background_fill) row->fill_color = RowCellStyle{}.fill_color;
    EXPECT_EQ(t.data_row, expected.data_row);
    EXPECT_EQ(t.header_row, expected.header_row);
    EXPECT_EQ(t.title_row, expected.title_row);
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
    expect_record_kept(f.doc, back, h);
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

class VisualStyleEncoder : public ::testing::TestWithParam<DxfVersion> {};

// The older layout stores each entry in the field type of its place, so an
// entry compares by value: numbers as reals, colours and texts as they are.
std::vector<std::variant<double, Color, std::string>> entry_values(const std::vector<VisualStyleProperty>& entries) {
    std::vector<std::variant<double, Color, std::string>> out;
    for (const VisualStyleProperty& p : entries)
        out.push_back(std::visit(
            [](const auto& v) -> std::variant<double, Color, std::string> {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, Color> || std::is_same_v<V, std::string>) return v;
                else return static_cast<double>(v);
            },
            p.value));
    return out;
}

TEST_P(VisualStyleEncoder, PropertiesReadBack) {
    const DxfVersion v = GetParam();
    testing::WriterFixture f = fixture_with_class(v, "VISUALSTYLE", "AcDbVisualStyle");
    VisualStyle style;
    style.description = "Shaded", style.style_type = 3, style.flags = 2, style.internal_use = true;
    style.face_lighting_model = 2, style.face_color_mode = 1, style.face_modifiers = 1, style.edge_style = 4;
    const Handle h = testing::add_test_object(f.doc, "Shaded", std::move(style));
    const VisualStyle& sent = *f.doc.objects.find(h)->get_if<VisualStyle>();

    const CadDocument back = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const ObjectType* o = back.objects.find(h);
    ASSERT_TRUE(o && o->get_if<VisualStyle>()) << "the visual style was not read back";
    const VisualStyle& t = *o->get_if<VisualStyle>();
    EXPECT_EQ(t.description, "Shaded");
    EXPECT_EQ(t.style_type, 3);
    EXPECT_TRUE(t.internal_use);
    EXPECT_EQ(t.face_lighting_model, 2);
    EXPECT_EQ(t.face_color_mode, 1);
    EXPECT_EQ(t.face_modifiers, 1);
    EXPECT_EQ(t.edge_style, 4);
    if (v < DxfVersion::AC1024) {
        EXPECT_EQ(entry_values(t.legacy_properties()), entry_values(sent.legacy_properties()));
    } else {
        EXPECT_EQ(t.flags, 2);
        EXPECT_EQ(t.core_properties(), sent.core_properties());
        if (v >= DxfVersion::AC1027) {
            EXPECT_EQ(t.extended_properties(), sent.extended_properties());
        }
    }
    expect_record_kept(f.doc, back, h);
}

// A stored property whose value is not of its place's type is written in
// that type, so that the properties after it read back in their places.
TEST(VisualStyleEncoderTypes, PropertyOfAnotherTypeWrittenInItsPlacesType) {
    testing::WriterFixture f = fixture_with_class(DxfVersion::AC1024, "VISUALSTYLE", "AcDbVisualStyle");
    VisualStyle style;
    style.stored_properties = VisualStyle{}.core_properties();
    style.stored_properties[5].value = std::int32_t{30};  // a real's place
    style.stored_properties[11].value = std::int16_t{7};  // a 32-bit place
    style.stored_properties[27].value = std::int32_t{9};
    const Handle h = testing::add_test_object(f.doc, "Mixed", std::move(style));
    const CadDocument back = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const ObjectType* o = back.objects.find(h);
    ASSERT_TRUE(o && o->get_if<VisualStyle>());
    std::vector<VisualStyleProperty> expected = VisualStyle{}.core_properties();
    expected[5].value = 30.0;
    expected[11].value = std::int32_t{7};
    expected[27].value = std::int32_t{9};
    EXPECT_EQ(o->get_if<VisualStyle>()->core_properties(), expected);
}

class MaterialEncoder : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(MaterialEncoder, ColoursMapsAndTexturesReadBack) {
    const DxfVersion v = GetParam();
    testing::WriterFixture f = fixture_with_class(v, "MATERIAL", "AcDbMaterial");
    Material x;
    x.name = "Oak";
    x.description = "floor boards";
    x.diffuse = {1, 0.8, 0x00C08040u};
    x.ambient.factor = 0.5;
    x.diffuse_map.source = 1;
    x.diffuse_map.file_name = "oak.png";
    x.diffuse_map.transform[3] = 2.0;
    // A generic texture holding a list with a wood texture and a colour.
    MaterialTexture wood;
    wood.kind = 0;
    wood.first = {1, 0.25, 7u};
    MaterialTexture tint;
    tint.kind = 2;
    tint.value = Color::index(3);
    MaterialTextureList list;
    list.entries = {{"grain", wood}, {"tint", tint}};
    list.flag = 1;
    MaterialTexture generic;
    generic.kind = 2;
    generic.value = list;
    x.bump_map.source = 2;
    x.bump_map.texture = generic;
    x.opacity_map.source = 2;  // without a texture: the plain one
    x.gloss = 0.75;
    x.refraction_index = 1.5;
    x.translucence = 0.125;
    x.illumination_model = 1;
    x.mode = 2;
    const Handle h = testing::add_test_object(f.doc, "Oak", x);

    const CadDocument back = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const ObjectType* o = back.objects.find(h);
    ASSERT_TRUE(o && o->get_if<Material>()) << "the material was not read back";
    const Material& t = *o->get_if<Material>();
    Material expected = *f.doc.objects.find(h)->get_if<Material>();
    static_cast<ObjectCommonFields&>(expected) = static_cast<const ObjectCommonFields&>(t);
    expected.opacity_map.texture = MaterialTexture{};
    if (v < DxfVersion::AC1021) {
        // The R2007 values are not in older files.
        const Material plain;
        expected.translucence = plain.translucence;
        expected.illumination_model = plain.illumination_model;
        expected.mode = plain.mode;
    }
    EXPECT_EQ(t, expected);
    expect_record_kept(f.doc, back, h);
}

// Every style is written in each version from R2000 on.
using testing::version_name;
const auto& kVersions = testing::kVersionsFromR2000;

INSTANTIATE_TEST_SUITE_P(Versions, MaterialEncoder, kVersions, version_name);

INSTANTIATE_TEST_SUITE_P(Versions, VisualStyleEncoder, kVersions, version_name);

INSTANTIATE_TEST_SUITE_P(Versions, TableStyleEncoder, kVersions, version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
