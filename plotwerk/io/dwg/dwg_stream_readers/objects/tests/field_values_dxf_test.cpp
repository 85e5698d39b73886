// A FIELD whose groups are in the layout of one version (as the DWG reader
// makes them for the file it reads) is written to DXF in the layout of the
// version being written, and reads back with the same values, also after
// a trip through a DWG file.

#include <gtest/gtest.h>

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace dxf_testing = dxf::writer::testing;
using dxf::reader::field_values_of;
using dxf::reader::FieldValues;

CellValue typed(std::uint32_t data_type) {
    CellValue v;
    v.raw_data_type = static_cast<std::int32_t>(data_type);
    v.value_type = cell_value_type_from(data_type);
    return v;
}

object_reader::FieldData sample_values(const testing::WriterFixture& f) {
    object_reader::FieldData d;
    d.evaluator_id = "AcVar";
    d.field_code = "\\AcVar Date \\f \"M/d/yyyy\"";
    d.child_fields = {};
    d.objects = {f.model_line};
    d.evaluation_option_flags = 1, d.filing_option_flags = 2, d.field_state_flags = 3;
    d.evaluation_status_flags = 4, d.evaluation_error_code = 5;
    d.evaluation_error_message = "none";
    d.value = typed(4);
    d.value.text = "12/20/2026";
    d.value.format = "%tc1";
    d.value_string = "12/20/2026";
    d.value_string_length = 10;
    CellValue real = typed(2);
    real.number = 2.5;
    CellValue point = typed(32);
    point.point = Vector3{1, 2, 3};
    d.child_values = {{"Height", real}, {"Corner", point}};
    return d;
}

Field field_with_groups(const object_reader::FieldData& d, DxfVersion groups_version) {
    Field field;
    field.evaluator_id = d.evaluator_id;
    field.field_code = d.field_code;
    field.child_fields = d.child_fields;
    field.objects = d.objects;
    field.data.pairs = object_reader::field::field_groups(d, {}, std::nullopt, groups_version);
    return field;
}

const Field* only_field(const CadDocument& doc) {
    for (const auto& [h, o] : doc.objects)
        if (const Field* f = o.get_if<Field>()) return f;
    return nullptr;
}

bool has_group(const Field& f, std::int32_t code) {
    return std::any_of(f.data.pairs.begin(), f.data.pairs.end(), [&](const auto& p) { return p.first == code; });
}

// What a DXF file of the version holds for these values: the groups the
// DWG reader makes for a file of that version, decoded.
FieldValues native_values(const object_reader::FieldData& d, DxfVersion v) {
    return field_values_of(field_with_groups(d, v), v);
}

TEST(FieldValuesDxf, WrittenInTheLayoutOfTheTargetVersion) {
    struct Case {
        DxfVersion groups, target;
        bool binary;
    };
    const Case cases[] = {{DxfVersion::AC1018, DxfVersion::AC1032, false},
                          {DxfVersion::AC1032, DxfVersion::AC1018, false},
                          {DxfVersion::AC1018, DxfVersion::AC1018, false},
                          {DxfVersion::AC1018, DxfVersion::AC1024, true},
                          {DxfVersion::AC1032, DxfVersion::AC1027, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(dxf_version_name(c.groups)) + " groups written to " +
                     std::string(dxf_version_name(c.target)));
        testing::WriterFixture f = testing::writer_fixture(c.groups);
        const object_reader::FieldData d = sample_values(f);
        testing::add_test_object(f.doc, "FIELD", ObjectType(field_with_groups(d, c.groups)));
        const CadDocument back = dxf_testing::read_file(dxf_testing::write_file(f.doc, c.target, c.binary));
        const Field* read = only_field(back);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->evaluator_id, d.evaluator_id);
        EXPECT_EQ(read->field_code, d.field_code);
        EXPECT_EQ(read->objects, d.objects);
        // The format group exists only up to AC1018, where it holds the
        // value's format in place of the field's empty one; from AC1021 the
        // value holds it, whichever layout it came from.
        EXPECT_EQ(has_group(*read, 4), c.target <= DxfVersion::AC1018);
        EXPECT_EQ(has_group(*read, 304), c.target >= DxfVersion::AC1021);
        const FieldValues values = field_values_of(*read, c.target);
        EXPECT_EQ(values, native_values(d, c.target));
        EXPECT_EQ(values.value.text, "12/20/2026");
        EXPECT_EQ(values.format_text, c.target <= DxfVersion::AC1018 ? "%tc1" : "");
        EXPECT_EQ(values.value.format, c.target <= DxfVersion::AC1018 ? "" : "%tc1");
        ASSERT_EQ(values.data_set.size(), 2u);
        EXPECT_EQ(values.data_set[0].first, "Height");
        EXPECT_EQ(values.data_set[0].second.number, 2.5);
        EXPECT_EQ(values.data_set[1].second.point, (Vector3{1, 2, 3}));
        EXPECT_EQ(values.format_string_length, 10);
    }
}

TEST(FieldValuesDxf, FieldReadFromDwgWritesToDxfAtEitherVersion) {
    for (DxfVersion dwg : {DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(dwg));
        testing::WriterFixture f = testing::writer_fixture(dwg);
        f.doc.classes.add_or_update(DxfClass::make("FIELD", "AcDbField"));
        const object_reader::FieldData d = sample_values(f);
        testing::add_test_object(f.doc, "FIELD", ObjectType(field_with_groups(d, dwg)));
        const CadDocument from_dwg = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
        ASSERT_NE(only_field(from_dwg), nullptr);
        for (DxfVersion target : {DxfVersion::AC1018, DxfVersion::AC1032}) {
            SCOPED_TRACE(dxf_version_name(target));
            const std::vector<std::uint8_t> first = dxf_testing::write_file(from_dwg, target);
            const CadDocument back = dxf_testing::read_file(first);
            const Field* read = only_field(back);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(field_values_of(*read, target), native_values(d, target));
            // Written again, the field reads back the same.
            const CadDocument second = dxf_testing::read_file(dxf_testing::write_file(back, target));
            const Field* again = only_field(second);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->data.pairs, read->data.pairs);
        }
    }
}

// Groups that do not give a field's values are written back as they were.
TEST(FieldValuesDxf, GroupsWithoutAnEvaluatorAreKept) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    Field field;
    field.data.pairs = {{100, "AcDbField"}, {90, "0"}, {97, "0"}};
    testing::add_test_object(f.doc, "FIELD", ObjectType(field));
    const CadDocument back = dxf_testing::read_file(dxf_testing::write_file(f.doc, DxfVersion::AC1032));
    const Field* read = only_field(back);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data.pairs, field.data.pairs);
}

}  // namespace
}  // namespace plotwerk::io::dwg
