// Data, field and field-list objects kept as read from a file of one
// version and written at another: decoded again from their record and
// encoded from their values, they read back with the same values; at their
// own version the record is copied.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/tests/data_objects_fixture.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace c = object_reader::class_object;
namespace d = object_reader::data_objects;
using testing::add_test_object;
using testing::read_drawing;
using Body = decltype(KeptObjectValues::body);
using object_reader::TableGeometryCell;

using testing::add_classes;
using testing::add_kept;
using testing::kSource;

// Body is the variant that decode_kept_record and decode_kept_object fill in, so the values put in
// here and the values decoded later can be compared without conversion. The name has to be the
// class name that belongs to the body, because nothing in the type ties the two together.
struct Case {
    const char* name;
    Body body;
};

// Builds one body for each class under test. The handles set here all point at `target`, which the
// test takes from the document it writes. Neighbouring numbers mostly differ, so two values
// swapped while encoding or decoding compare unequal.
std::vector<Case> cases(Handle target) {
    d::BreakData br;
    br.flag_value = 3;
    br.points = {{1, true, 2, 4, 5, {1, 2, 3}, {4, 5, 6}, 6}};
    br.first_reference = target;
    TableGeometryCell cell{7, 1.5, 0.5, target, {{{1, 1, 0}, {2, 2, 0}, 1, 2, 3, 4, 9}}};
    object_reader::FieldData field;
    field.evaluator_id = "AcVar";
    field.field_code = "\\AcVar Filename";
    field.objects = {target};
    field.value.raw_data_type = 4;
    // Derived from the raw code 4 set just above so that the two agree; changing one by hand means
    // changing the other, since the test compares the field value as a whole.
    field.value.value_type = cell_value_type_from(4);
    field.value.text = "plan.dwg";
    field.value_string = "plan.dwg";
    // Counts the 8 characters of "plan.dwg" and has to follow any change to that string.
    field.value_string_length = 8;
    field.evaluation_status_flags = 2;
    c::Sun sun;
    sun.class_version = 1, sun.is_on = true, sun.color = Color::index(2), sun.intensity = 0.75;
    sun.julian_day = 2461000, sun.time_ms = 3600000, sun.shadow_type = 1, sun.shadow_map_size = 256;
    sun.shadow_softness = 3;
    c::DetailViewStyle detail;
    detail.base.description = "Imperial24";
    detail.class_version = 1, detail.flags = 2;
    detail.identifier_style = target;
    detail.identifier_color = Color::index(5);
    detail.identifier_height = 0.25;
    detail.identifier_exclude_characters = "I,O,Q";
    detail.boundary_line_weight = 30;
    detail.view_label_pattern = "%<\\AcVar ViewType>%";
    detail.model_display_mode = 1;
    c::SectionViewStyle section;
    section.base.description = "Metric50";
    section.plane_line_weight = 50;
    section.hatch_pattern = "ANSI31";
    section.hatch_scale = 2;
    section.flag_b = true;
    // A plain 0 next to a quarter turn in radians, so the list has more than one entry and one of
    // them needs the full precision of a double.
    section.hatch_angles = {0, 1.5707963267948966};
    // INDEX holds a day and the milliseconds into it: 43200000 is half of the 86400000 in a day.
    // The second TABLEGEOMETRY cell and the ACDSRECORD are default values, so empty content takes
    // the same path as filled content. The FIELDLIST gets its own handle and owner later, in
    // write_body.
    return {
        {"SUN", object_reader::ClassObjectData(sun)},
        {"ACDBDETAILVIEWSTYLE", object_reader::ClassObjectData(detail)},
        {"ACDBSECTIONVIEWSTYLE", object_reader::ClassObjectData(section)},
        {"BREAKDATA", object_reader::DataObjectData(br)},
        {"IDBUFFER", object_reader::DataObjectData(d::IdBuffer{0, {target}})},
        {"INDEX", object_reader::DataObjectData(d::Index{2461000, 43200000})},
        {"LAYER_INDEX", object_reader::DataObjectData(d::LayerIndex{2461000, 5, {{"Walls", target, 12}}})},
        {"TABLEGEOMETRY", object_reader::DataObjectData(d::TableGeometry{1, 2, {cell, TableGeometryCell{}}})},
        {"ACDSRECORD", object_reader::DataObjectData(d::AcdsRecord{})},
        {"FIELD", field},
        {"FIELDLIST", FieldList{{}, {}, {target}, 1}},
    };
}

// Encodes a body with the writer function for its kind, chosen by the alternative the variant
// holds. The test hands it to add_kept as the callback that produces the record to be kept.
void write_body(DwgObjectWriter& w, const ObjectCommonFields& common, const Body& body) {
    if (const auto* classed = std::get_if<object_reader::ClassObjectData>(&body))
        return write_class_object(w, common, *classed);
    if (const auto* data = std::get_if<object_reader::DataObjectData>(&body)) return write_data_object(w, common, *data);
    if (const auto* f = std::get_if<object_reader::FieldData>(&body)) return write_field_record(w, common, *f);
    // Reached when none of the kinds above matched, so the body has to be a field list; std::get
    // throws for anything else, which is what a new kind added to Body without its own branch
    // would run into. The list is copied because the body is const and two members change next.
    FieldList l = std::get<FieldList>(body);
    // A field list carries its handle and owner itself instead of taking them from the common
    // fields, so they are copied in before writing.
    l.handle = common.handle, l.owner_handle = common.owner_handle;
    write_field_list(w, l);
}

// A body compared without the handles it carries of its own, and a view
// style without the display name and flags only R2018 files hold.
Body without_own_handles(Body b) {
    // The body is taken by value, so clearing members here leaves the caller's expected values as
    // they were. The inner get_if calls look into the nested variant of class objects and give
    // null for a kind such as the sun, which is then compared in full.
    if (auto* classed = std::get_if<object_reader::ClassObjectData>(&b)) {
        if (auto* s = std::get_if<c::DetailViewStyle>(classed)) s->base.display_name.clear(), s->base.flags = 0;
        if (auto* s = std::get_if<c::SectionViewStyle>(classed)) s->base.display_name.clear(), s->base.flags = 0;
    }
    // A list read back holds the handle and owner of its object, while the one from cases() holds
    // neither, so they could not compare equal. The owner is checked separately in the test.
    if (auto* l = std::get_if<FieldList>(&b)) l->handle = l->owner_handle = Handle{};
    return b;
}

// Equal bodies of one kind (fields are compared by their values above).
bool same_values(const Body& a, const Body& b) {
    // Has to come first: std::get<T>(b) below throws when the two bodies hold different
    // alternatives.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Field data always compares unequal here, and the constexpr branch means no
            // operator== is needed for it. The test must therefore deal with fields before it
            // calls this function.
            if constexpr (std::is_same_v<T, object_reader::FieldData>) return false;
            else return x == std::get<T>(b);
        },
        a);
}

class KeptObjectReencoder : public ::testing::TestWithParam<DxfVersion> {};

// Stores each body as a kept record, writes the document at the version under test, then finds the
// values again by the route that fits the type each object was read back as. All routes end in one
// optional `v`, so the owner and value checks are shared.
TEST_P(KeptObjectReencoder, ReadsBackWithTheSameValues) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    add_classes(f.doc);
    std::vector<std::pair<Handle, Body>> kept;
    for (const Case& k : cases(f.walls)) {
        // The returned reference is used within this turn only; the handle and a copy of the body
        // are what later steps rely on, so adding further objects cannot disturb them.
        const UnsupportedObject& stored = add_kept(
            f.doc, k.name, k.name, [&](DwgObjectWriter& w, const ObjectCommonFields& o) { write_body(w, o, k.body); });
        ASSERT_FALSE(stored.raw_record->empty()) << k.name;
        kept.emplace_back(stored.handle, k.body);
    }
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    for (const auto& [h, body] : kept) {
        SCOPED_TRACE(f.doc.objects.find(h)->get_if<UnsupportedObject>()->type_name);
        const ObjectType* o = back.objects.find(h);
        ASSERT_TRUE(o) << "not read back";
        std::optional<KeptObjectValues> v;
        // A class-backed object is read back with its value, a field list
        // as one, fields and data objects with their groups and their
        // record.
        if (const ClassObject* classed = o->get_if<ClassObject>()) {
            ASSERT_TRUE(classed->value.allocated());
            v = KeptObjectValues{{h, classed->owner_handle, std::nullopt, {}}, Body(classed->value.get())};
        } else if (const FieldList* list = o->get_if<FieldList>()) {
            v = KeptObjectValues{{h, list->owner_handle, std::nullopt, {}}, Body(*list)};
        } else if (o->get_if<Field>() || o->get_if<DataObject>()) {
            if (const Field* field = o->get_if<Field>()) {
                EXPECT_EQ(field->field_code, "\\AcVar Filename");
                EXPECT_FALSE(field->data.pairs.empty());
            } else {
                EXPECT_EQ(o->get_if<DataObject>()->data.class_name, f.doc.objects.find(h)->get_if<UnsupportedObject>()->type_name);
            }
            // These values are decoded from the raw record, with the version and handle stream
            // size stored beside it, so the comparison covers what the file holds and not just the
            // groups built from it.
            const auto raw = back.raw_records.find(h.value);
            ASSERT_TRUE(raw != back.raw_records.end() && raw->second.bytes) << "its record is not kept";
            v = decode_kept_record(o->dxf_name(), h, *raw->second.bytes, raw->second.handle_stream_bits,
                                   raw->second.version);
        } else {
            ASSERT_TRUE(o->get_if<UnsupportedObject>()) << "not read back";
            const UnsupportedObject& u = *o->get_if<UnsupportedObject>();
            // The version must be that of the file just written, which shows the record was taken
            // from there.
            EXPECT_EQ(u.source_version, static_cast<std::uint8_t>(GetParam()));
            v = decode_kept_object(u);
        }
        ASSERT_TRUE(v) << "does not decode";
        EXPECT_EQ(v->common.owner_handle, f.doc.objects.find(h)->owner_handle());
        // Fields are compared member by member and leave the turn through `continue`, because
        // same_values answers false for them.
        if (const auto* field = std::get_if<object_reader::FieldData>(&body)) {
            const auto* back_field = std::get_if<object_reader::FieldData>(&v->body);
            ASSERT_TRUE(back_field);
            EXPECT_EQ(back_field->field_code, field->field_code);
            EXPECT_EQ(back_field->value, field->value);
            EXPECT_EQ(back_field->value_string, field->value_string);
            EXPECT_EQ(back_field->evaluation_status_flags, field->evaluation_status_flags);
            EXPECT_EQ(back_field->objects, field->objects);
            continue;
        }
        EXPECT_TRUE(same_values(without_own_handles(v->body), without_own_handles(body)));
    }
    // A field read from DWG and written at another version is encoded from
    // its record as read, so it keeps its evaluated value.
    CadDocument moved = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    // Picks a version that differs from the one just read, whatever the parameter: AC1032 moves to
    // AC1015, and any other, such as AC1015 itself, moves to AC1032. With equal versions the
    // record could be copied and the encoding would go untested.
    moved.version = GetParam() == DxfVersion::AC1032 ? DxfVersion::AC1015 : DxfVersion::AC1032;
    const CadDocument later = read_drawing(dwg_writer::write_to_vec(moved).value());
    for (const auto& [h, body] : kept) {
        const auto* field = std::get_if<object_reader::FieldData>(&body);
        if (!field) continue;
        ASSERT_TRUE(later.objects.find(h) && later.objects.find(h)->get_if<Field>());
        const auto raw = later.raw_records.find(h.value);
        ASSERT_TRUE(raw != later.raw_records.end() && raw->second.bytes);
        const auto v = decode_kept_record("FIELD", h, *raw->second.bytes, raw->second.handle_stream_bits,
                                          raw->second.version);
        ASSERT_TRUE(v);
        // Compared with the body from cases(), not with the first read, so a value lost in either
        // of the two files shows up here.
        const auto& back_field = std::get<object_reader::FieldData>(v->body);
        EXPECT_EQ(back_field.value, field->value);
        EXPECT_EQ(back_field.value_string, field->value_string);
        EXPECT_EQ(back_field.evaluation_status_flags, field->evaluation_status_flags);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, KeptObjectReencoder, testing::kWrittenVersions, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
