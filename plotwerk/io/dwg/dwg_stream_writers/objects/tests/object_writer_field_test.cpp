// Field and field-list records written by the DWG writer and decoded from
// the written record: the evaluated state by version (the format string
// only before R2007, the general data type only from R2007), child values,
// and the child fields and objects after the counts.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/fields.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::add_test_object;
using testing::decode_records;

template <typename Decode>
auto decode(const CadDocument& doc, Handle h, Decode&& body) {
    const ObjectsSectionOutput out = testing::objects_section(doc);
    return decode_records(out.objects_data, out.handle_offsets, doc.version, h, body);
}

template <typename Decode>
auto decode_written(const DwgObjectWriter& w, DxfVersion v, Handle h, Decode&& body) {
    return decode_records(w.objects_data, w.handle_offsets, v, h, body);
}

void add_field_classes(CadDocument& doc) {
    doc.classes.add_or_update(DxfClass::make("FIELD", "AcDbField"));
    doc.classes.add_or_update(DxfClass::make("FIELDLIST", "AcDbFieldList"));
}

CellValue text_value(std::uint32_t data_type, std::string text, std::string format) {
    CellValue v;
    v.raw_data_type = static_cast<std::int32_t>(data_type);
    v.value_type = cell_value_type_from(data_type);
    v.text = std::move(text);
    v.format = std::move(format);
    return v;
}

class FieldEncoder : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(FieldEncoder, FieldDecodesToWhatWasWritten) {
    const DxfVersion v = GetParam();
    const bool r2007 = v >= DxfVersion::AC1021;
    testing::WriterFixture f = testing::writer_fixture(v);
    add_field_classes(f.doc);
    object_reader::FieldData field;
    field.evaluator_id = "AcVar";
    field.field_code = "\\AcVar Date \\f \"M/d/yyyy\"";
    field.child_fields = {f.walls, f.block};
    field.objects = {f.model_line};
    // Empty: the value's own format goes in its place before R2007.
    field.format = "";
    field.evaluation_option_flags = 1, field.filing_option_flags = 2, field.field_state_flags = 3;
    field.evaluation_status_flags = 4, field.evaluation_error_code = 5;
    field.evaluation_error_message = "none";
    field.value = text_value(512, "12/20/2026", "%tc1");
    field.value_string = "12/20/2026";
    field.value_string_length = 10;
    field.child_values = {{"ACFD_FIELD_VALUE", testing::double_value(2.5)}};
    // The model's field holds its code and references; the record's
    // other values come from a decoded record.
    Field model;
    model.evaluator_id = field.evaluator_id;
    const Handle h = add_test_object(f.doc, "FIELD", ObjectType(model));
    ASSERT_TRUE(DwgObjectWriter::create(f.doc).value().is_writable_object(h));
    CadDocument& doc = f.doc;
    const ObjectCommonFields common{h, doc.objects.find(h)->owner_handle(), std::nullopt, {}};

    DwgObjectWriter w = DwgObjectWriter::create(doc).value();
    write_field_record(w, common, field);
    const object_reader::FieldData d = decode_written(w, doc.version, h, [](DwgMergedReader& r, DwgVersion dwg) {
        return object_reader::field::read_field_object(r, dwg);
    });
    EXPECT_EQ(d.evaluator_id, field.evaluator_id);
    EXPECT_EQ(d.field_code, field.field_code);
    EXPECT_EQ(d.format, r2007 ? "" : "%tc1");
    EXPECT_EQ(d.evaluation_option_flags, 1);
    EXPECT_EQ(d.evaluation_error_code, 5);
    EXPECT_EQ(d.evaluation_error_message, "none");
    // The general type (512) only from R2007; before, the record holds 0,
    // a type whose value is a number, so the text is not there.
    EXPECT_EQ(d.value.raw_data_type, r2007 ? 512 : 0);
    EXPECT_EQ(d.value.text, r2007 ? "12/20/2026" : "");
    if (r2007) {
        EXPECT_EQ(d.value.format, "%tc1");
    }
    EXPECT_EQ(d.value_string, field.value_string);
    EXPECT_EQ(d.value_string_length, 10);
    ASSERT_EQ(d.child_values.size(), 1u);
    EXPECT_EQ(d.child_values[0].key, "ACFD_FIELD_VALUE");
    EXPECT_EQ(d.child_values[0].value.number, 2.5);
    EXPECT_EQ(d.child_fields, field.child_fields);
    EXPECT_EQ(d.objects, field.objects);

    // The model's field goes through the whole writer.
    const object_reader::FieldData m = decode(doc, h, [](DwgMergedReader& r, DwgVersion dwg) {
        return object_reader::field::read_field_object(r, dwg);
    });
    EXPECT_EQ(m.evaluator_id, "AcVar");
}

TEST_P(FieldEncoder, FieldListDecodesToWhatWasWritten) {
    for (const std::vector<Handle>& fields : {std::vector<Handle>{}, std::vector<Handle>{Handle(0x2A), Handle(0x2B)}}) {
        testing::WriterFixture f = testing::writer_fixture(GetParam());
        add_field_classes(f.doc);
        FieldList list;
        list.fields = fields;
        list.flag = 1;
        const Handle h = add_test_object(f.doc, "FIELDLIST", ObjectType(list));
        const object_reader::FieldListData d =
            decode(f.doc, h, [](DwgMergedReader& r, DwgVersion) { return object_reader::field::read_field_list(r); });
        EXPECT_TRUE(d.flag);
        EXPECT_EQ(d.fields, fields);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, FieldEncoder, testing::kWrittenVersions, testing::version_name);

// Without the drawing's class neither kind has a type code: it is not
// written, and nothing refers to it.
TEST(FieldEncoderClass, LeftOutWithoutItsClass) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    const Handle field = add_test_object(f.doc, "FIELD", ObjectType(Field{}));
    const Handle list = add_test_object(f.doc, "FIELDLIST", ObjectType(FieldList{}));
    f.doc.classes = {};
    const DwgObjectWriter bare = DwgObjectWriter::create(f.doc).value();
    EXPECT_FALSE(bare.is_writable_object(field));
    EXPECT_FALSE(bare.is_writable_object(list));
    add_field_classes(f.doc);
    const DwgObjectWriter classed = DwgObjectWriter::create(f.doc).value();
    EXPECT_TRUE(classed.is_writable_object(field));
    EXPECT_TRUE(classed.is_writable_object(list));
}

}  // namespace
}  // namespace plotwerk::io::dwg
