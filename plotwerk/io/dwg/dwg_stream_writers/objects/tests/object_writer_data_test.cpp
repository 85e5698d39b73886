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

constexpr DxfVersion kSource = DxfVersion::AC1018;

void add_classes(CadDocument& doc) {
    for (const char* name : {"BREAKDATA", "IDBUFFER", "INDEX", "LAYER_INDEX", "TABLEGEOMETRY", "ACDSRECORD", "FIELD",
                             "FIELDLIST", "SUN", "ACDBDETAILVIEWSTYLE", "ACDBSECTIONVIEWSTYLE",
                             "CSACDOCUMENTOPTIONS"})
        doc.classes.add_or_update(DxfClass::make(name, "AcDbDataTestObject"));
}

// The record `write` makes for `h` in an R2004 drawing, as the DWG reader
// keeps it: the bytes between the size and the CRC.
template <typename Write>
std::vector<std::uint8_t> source_record(Handle h, Handle owner, Write&& write) {
    testing::WriterFixture f = testing::writer_fixture(kSource);
    add_classes(f.doc);
    DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
    write(w, ObjectCommonFields{h, owner, std::nullopt, {}});
    for (const auto& [handle, at] : w.handle_offsets)
        if (handle == h.value) {
            const std::size_t size = static_cast<std::uint8_t>(w.objects_data[at]) |
                                     (static_cast<std::size_t>(w.objects_data[at + 1]) << 8);
            std::vector<std::uint8_t> out(size);
            for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(w.objects_data[at + 2 + i]);
            return out;
        }
    return {};
}

// An object kept as read from an R2004 file, filed under `entry` of the
// test dictionary, with the record `write` makes for it.
template <typename Write>
UnsupportedObject& add_kept(CadDocument& doc, std::string type_name, std::string entry, Write&& write) {
    UnsupportedObject u;
    u.type_name = std::move(type_name);
    u.source_version = static_cast<std::uint8_t>(kSource);
    const Handle h = add_test_object(doc, std::move(entry), ObjectType(u));
    UnsupportedObject& stored = *doc.objects.find_mut(h)->get_if_mut<UnsupportedObject>();
    stored.raw_record = source_record(h, stored.owner_handle, write);
    return stored;
}

struct Case {
    const char* name;
    Body body;
};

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
    field.value.value_type = cell_value_type_from(4);
    field.value.text = "plan.dwg";
    field.value_string = "plan.dwg";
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
    section.hatch_angles = {0, 1.5707963267948966};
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

void write_body(DwgObjectWriter& w, const ObjectCommonFields& common, const Body& body) {
    if (const auto* classed = std::get_if<object_reader::ClassObjectData>(&body))
        return write_class_object(w, common, *classed);
    if (const auto* data = std::get_if<object_reader::DataObjectData>(&body)) return write_data_object(w, common, *data);
    if (const auto* f = std::get_if<object_reader::FieldData>(&body)) return write_field_record(w, common, *f);
    FieldList l = std::get<FieldList>(body);
    l.handle = common.handle, l.owner_handle = common.owner_handle;
    write_field_list(w, l);
}

// A body compared without the handles it carries of its own, and a view
// style without the display name and flags only R2018 files hold.
Body without_own_handles(Body b) {
    if (auto* classed = std::get_if<object_reader::ClassObjectData>(&b)) {
        if (auto* s = std::get_if<c::DetailViewStyle>(classed)) s->base.display_name.clear(), s->base.flags = 0;
        if (auto* s = std::get_if<c::SectionViewStyle>(classed)) s->base.display_name.clear(), s->base.flags = 0;
    }
    if (auto* l = std::get_if<FieldList>(&b)) l->handle = l->owner_handle = Handle{};
    return b;
}

// Equal bodies of one kind (fields are compared by their values above).
bool same_values(const Body& a, const Body& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, object_reader::FieldData>) return false;
            else return x == std::get<T>(b);
        },
        a);
}

class KeptObjectReencoder : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(KeptObjectReencoder, ReadsBackWithTheSameValues) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    add_classes(f.doc);
    std::vector<std::pair<Handle, Body>> kept;
    for (const Case& k : cases(f.walls)) {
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
            const auto raw = back.raw_records.find(h.value);
            ASSERT_TRUE(raw != back.raw_records.end() && raw->second.bytes) << "its record is not kept";
            v = decode_kept_record(o->dxf_name(), h, *raw->second.bytes, raw->second.handle_stream_bits,
                                   raw->second.version);
        } else {
            ASSERT_TRUE(o->get_if<UnsupportedObject>()) << "not read back";
            const UnsupportedObject& u = *o->get_if<UnsupportedObject>();
            EXPECT_EQ(u.source_version, static_cast<std::uint8_t>(GetParam()));
            v = decode_kept_object(u);
        }
        ASSERT_TRUE(v) << "does not decode";
        EXPECT_EQ(v->common.owner_handle, f.doc.objects.find(h)->owner_handle());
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
        const auto& back_field = std::get<object_reader::FieldData>(v->body);
        EXPECT_EQ(back_field.value, field->value);
        EXPECT_EQ(back_field.value_string, field->value_string);
        EXPECT_EQ(back_field.evaluation_status_flags, field->evaluation_status_flags);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, KeptObjectReencoder, testing::kWrittenVersions, testing::version_name);

// A VBA project kept from an R2004 file: no record at all written as R14,
// a record of the fixed type 81 with its bytes from R2000 on.
TEST(KeptObjectReencoderVba, AbsentAtR14AndFixedTypeFromR2000) {
    const std::vector<std::uint8_t> project = {0xD0, 0xCF, 0x11, 0xE0, 1, 2, 3, 4, 5};
    for (const DxfVersion v : {DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1024}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        const Handle h =
            add_kept(f.doc, "VBA_PROJECT", "VBA", [&](DwgObjectWriter& w, const ObjectCommonFields& o) {
                w.write_common_non_entity_data(81, o.handle, o.owner_handle, {}, std::nullopt);
                w.merged.main().write_bit_long(static_cast<std::int32_t>(project.size()));
                w.merged.main().write_bytes(std::as_bytes(std::span(project)));
                (void)w.register_object(o.handle);
            }).handle;
        const ObjectsSectionOutput out = testing::objects_section(f.doc);
        const std::vector<std::byte> record = testing::record_of(out, h);
        if (v < DxfVersion::AC1015) {
            EXPECT_TRUE(record.empty());
            continue;
        }
        ASSERT_FALSE(record.empty());
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const ObjectType* o = back.objects.find(h);
        const ClassObject* read = o ? o->get_if<ClassObject>() : nullptr;
        ASSERT_TRUE(read && read->value.allocated()) << "not read back as a VBA project";
        const auto* vba = std::get_if<object_reader::class_object::VbaProject>(&read->value.get());
        ASSERT_TRUE(vba);
        EXPECT_EQ(vba->payload.encode(), project);
    }
}

// The objects of fixed type codes without a body, an object pointer (of a
// class), and a VBA project, DXF -> DWG -> DXF -> DWG: each is its kind at
// every step, the VBA project with its bytes.
TEST(DataObjectEncoder, BodilessObjectsAndVbaProjectBetweenTheFormats) {
    const std::vector<std::uint8_t> project = {0xD0, 0xCF, 0x11, 0xE0, 9, 8, 7, 6, 5};
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        f.doc.classes.add_or_update(DxfClass::make("OBJECT_PTR", "CAseDLPNTableRecord"));
        struct Data {
            const char* name;
            std::uint8_t kind;
            Handle handle;
        };
        std::vector<Data> data = {{"DUMMY", 5, {}}, {"LONG_TRANSACTION", 9, {}}, {"OBJECT_PTR", 10, {}}};
        for (Data& d : data) {
            DataObject o;
            o.kind = d.kind;
            o.data.class_name = d.name;
            d.handle = add_test_object(f.doc, d.name, ObjectType(o));
        }
        ClassObject vba;
        vba.data.class_name = "VBA_PROJECT";
        vba.value.mut() = c::VbaProject{compound::StructuredStoragePayload::decode(project)};
        const Handle vba_handle = add_test_object(f.doc, "VBA", ObjectType(vba));

        const CadDocument dxf = testing::via_dxf(f.doc);
        const CadDocument dwg = testing::via_dwg(dxf);
        const CadDocument dxf_again = testing::via_dxf(dwg);
        const CadDocument dwg_again = testing::via_dwg(dxf_again);
        for (const auto& [step, doc] : {std::pair{"DXF", &dxf}, std::pair{"DWG", &dwg},
                                        std::pair{"DXF again", &dxf_again}, std::pair{"DWG again", &dwg_again}}) {
            SCOPED_TRACE(step);
            for (const Data& d : data) {
                SCOPED_TRACE(d.name);
                const ObjectType* o = doc->objects.find(d.handle);
                const DataObject* read = o ? o->get_if<DataObject>() : nullptr;
                ASSERT_TRUE(read);
                EXPECT_EQ(read->kind, d.kind);
                EXPECT_EQ(read->data.class_name, d.name);
                EXPECT_EQ(read->owner_handle, f.doc.objects.find(d.handle)->owner_handle());
            }
            const ObjectType* o = doc->objects.find(vba_handle);
            const ClassObject* read = o ? o->get_if<ClassObject>() : nullptr;
            ASSERT_TRUE(read && read->value.allocated());
            EXPECT_EQ(read->data.class_name, "VBA_PROJECT");
            const auto* value = std::get_if<c::VbaProject>(&read->value.get());
            ASSERT_TRUE(value);
            EXPECT_EQ(value->payload.encode(), project);
        }
    }
}

// A class object of the model holding a sun is written from its value
// and reads back as a class object with the same value and its groups.
TEST(ClassObjectEncoder, SunOfTheModelReadsBack) {
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        add_classes(f.doc);
        c::Sun sun;
        sun.class_version = 1, sun.is_on = true, sun.color = Color::index(4), sun.intensity = 1.5;
        sun.shadow_map_size = 512;
        ClassObject o;
        o.data.class_name = "SUN";
        o.value.mut() = sun;
        const Handle h = add_test_object(f.doc, "SUN", ObjectType(o));
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const ObjectType* b = back.objects.find(h);
        const ClassObject* read = b ? b->get_if<ClassObject>() : nullptr;
        ASSERT_TRUE(read) << "not read back";
        EXPECT_EQ(read->data.class_name, "SUN");
        EXPECT_FALSE(read->data.pairs.empty());
        ASSERT_TRUE(read->value.allocated());
        EXPECT_TRUE(read->value.get() == object_reader::ClassObjectData(sun));
    }
}

// Document options are read as a class object whose record the drawing
// keeps: at the version it was read at the record goes back byte for byte;
// at another the class version is taken from it, and the next write of
// that file is the same record again.
TEST(ClassObjectEncoder, DocumentOptionsKeepTheirRecordAndClassVersion) {
    testing::WriterFixture f = testing::writer_fixture(kSource);
    add_classes(f.doc);
    // The class version, then values nothing decodes.
    const UnsupportedObject& stored =
        add_kept(f.doc, "CSACDOCUMENTOPTIONS", "OPTIONS", [&](DwgObjectWriter& w, const ObjectCommonFields& o) {
            w.write_common_non_entity_data(w.class_number_or("CSACDOCUMENTOPTIONS", 0), o.handle, o.owner_handle, {},
                                           std::nullopt);
            w.merged.main().write_bit_short(7);
            w.merged.main().write_bit_long(123456);
            w.merged.text_stream().write_variable_text("options");
            (void)w.register_object(o.handle);
        });
    const Handle h = stored.handle;
    ASSERT_FALSE(stored.raw_record->empty());

    const auto read_back = [&](const CadDocument& doc) {
        CadDocument back = read_drawing(dwg_writer::write_to_vec(doc).value());
        const ObjectType* o = back.objects.find(h);
        const ClassObject* read = o ? o->get_if<ClassObject>() : nullptr;
        EXPECT_TRUE(read && read->value.allocated() &&
                    std::holds_alternative<c::CsacDocumentOptions>(read->value.get()))
            << "not read back as document options";
        EXPECT_EQ(kept_class_version(DwgObjectWriter::create(back).value(), h), 7);
        return back;
    };
    const CadDocument first = read_back(f.doc);
    const auto raw = first.raw_records.find(h.value);
    ASSERT_TRUE(raw != first.raw_records.end() && raw->second.bytes);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw->second.bytes->data());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + raw->second.bytes->size()), *stored.raw_record);

    for (const DxfVersion target : {DxfVersion::AC1015, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(target));
        CadDocument moved = first;
        moved.version = target;
        const std::vector<std::byte> written = testing::record_of(testing::objects_section(moved), h);
        ASSERT_FALSE(written.empty());
        const CadDocument back = read_back(moved);
        EXPECT_EQ(testing::record_of(testing::objects_section(back), h), written);
    }
}

// Break data writes its owner relative to its own handle when the owner
// comes first (code 12, an owner of 0 as the whole handle), and as a soft
// pointer otherwise: each reads back as the owner.
TEST(DataObjectEncoder, BreakDataOwnerReadsBack) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024}) {
        for (const std::uint64_t owner : {0x29Fu, 0x100u, 0x2B0u, 0u}) {
            SCOPED_TRACE(owner);
            testing::WriterFixture f = testing::writer_fixture(v);
            add_classes(f.doc);
            DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
            const Handle h(0x2A0);
            d::BreakData br;
            br.first_reference = Handle(0x31);
            write_data_object(w, ObjectCommonFields{h, Handle(owner), std::nullopt, {}},
                              object_reader::DataObjectData(br));
            DwgObjectReader::HandleOffsets offsets;
            for (const auto& [handle, at] : w.handle_offsets) offsets.emplace(Handle(handle), at);
            ASSERT_TRUE(offsets.contains(h));
            const std::uint64_t at = offsets.at(h);
            const DwgObjectReader reader = DwgObjectReader::create(w.objects_data, v, std::move(offsets)).value();
            auto rec = reader.read_record_at(at);
            ASSERT_TRUE(rec);
            const NonEntityCommonData common = read_common_non_entity_data(reader, rec->reader, rec->type_code);
            EXPECT_EQ(common.owner, Handle(owner));
            EXPECT_FALSE(common.xdictionary);
            const auto data = object_reader::data_objects::read_data_object_data(rec->reader, "BREAKDATA");
            ASSERT_TRUE(data && rec->reader.check_error());
            EXPECT_EQ(std::get<d::BreakData>(*data).first_reference, Handle(0x31));
        }
    }
}

// Data objects read from DXF: their groups give the values the DXF reader
// reads (time stamps from Julian dates, layer index entries in either
// order, break references after their markers, table geometry cells), and
// each is written to DWG and reads back with those values.
TEST(DataObjectEncoder, DataObjectsReadFromDxfReadBack) {
    namespace t = dxf::reader::testing;
    const Handle target(0x1F);
    d::BreakData br;
    br.flag_value = 2, br.first_reference = target;
    br.points = {{4, false, 3, 0, 5, {1, 2, 3}, {4, 5, 6}, 0}, {0, false, 0, 0, 0, {7, 0, 0}, {}, 0}};
    TableGeometryCell cell{1, 2.5, 0.5, target, {{{1, 2, 0}, {}, 0, 0, 0, 0, 4}}};
    struct Row {
        const char* name;
        t::Pairs groups;
        object_reader::DataObjectData values;
    };
    const std::vector<Row> rows = {
        {"INDEX", {{100, "AcDbIndex"}, {40, "2461000.5"}}, d::Index{2461000, 43200000}},
        {"LAYER_INDEX",
         {{100, "AcDbIndex"}, {40, "2461000.25"}, {100, "AcDbLayerIndex"}, {90, "2"}, {8, "0"}, {360, "1F"},
          {90, "4"}, {8, "WALLS"}, {90, "7"}, {360, "20"}},
         d::LayerIndex{2461000, 21600000, {{"0", target, 4}, {"WALLS", Handle(0x20), 7}}}},
        {"IDBUFFER", {{100, "AcDbIdBuffer"}, {330, "1F"}, {330, "20"}}, d::IdBuffer{0, {target, Handle(0x20)}}},
        {"BREAKDATA",
         {{100, "AcDbBreakData"}, {70, "2"}, {10, "9"}, {330, "1F"}, {90, "2"}, {100, "AcDbBreakPointRef"}, {71, "3"},
          {72, "4"}, {91, "5"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
          {100, "AcDbBreakPointRef"}, {10, "7"}},
         br},
        {"TABLEGEOMETRY",
         {{100, "AcDbTableGeometry"}, {41, "9"}, {90, "2"}, {91, "3"}, {92, "1"}, {93, "1"}, {40, "2.5"}, {41, "0.5"},
          {330, "1F"}, {94, "1"}, {10, "1.0"}, {20, "2.0"}, {95, "4"}},
         d::TableGeometry{2, 3, {cell}}},
        {"PARTIAL_VIEWING_FILTER", {{100, "AcDbFilter"}}, d::PartialViewingFilter{}},
    };
    t::Pairs objects;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        objects.push_back({0, rows[i].name});
        objects.push_back({5, fmt::format("{:X}", 0x2A0 + i)});
        objects.push_back({330, "C"});
        objects.insert(objects.end(), rows[i].groups.begin(), rows[i].groups.end());
    }
    auto read = t::read_pairs(t::section("OBJECTS", objects));
    ASSERT_TRUE(read) << read.error().to_string();
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1027}) {
        testing::WriterFixture f = testing::writer_fixture(v);
        for (const Row& row : rows) f.doc.classes.add_or_update(DxfClass::make(row.name, "AcDbDataTestObject"));
        std::vector<Handle> added;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            const ObjectType* o = read->document.objects.find(Handle(0x2A0 + i));
            ASSERT_TRUE(o && o->get_if<DataObject>());
            const auto values = d::data_object_from_groups(*o->get_if<DataObject>());
            ASSERT_TRUE(values);
            EXPECT_TRUE(*values == rows[i].values);
            added.push_back(add_test_object(f.doc, rows[i].name, *o));
        }
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            const ObjectType* o = back.objects.find(added[i]);
            ASSERT_TRUE(o && o->get_if<DataObject>()) << "not read back as a data object";
            const auto raw = back.raw_records.find(added[i].value);
            ASSERT_TRUE(raw != back.raw_records.end() && raw->second.bytes);
            const auto kept = decode_kept_record(rows[i].name, added[i], *raw->second.bytes,
                                                 raw->second.handle_stream_bits, raw->second.version);
            ASSERT_TRUE(kept);
            EXPECT_TRUE(std::get<object_reader::DataObjectData>(kept->body) == rows[i].values);
            // Its groups give the same values again.
            EXPECT_TRUE(d::data_object_from_groups(*o->get_if<DataObject>()) == rows[i].values);
        }
    }
}

// A table geometry of the model goes to DWG from its values and is read
// back as those values, at each version; changed after the read, it is
// encoded from the new values rather than from the record kept; and the
// drawing read from DWG writes it to DXF, which reads back the same.
TEST(DataObjectEncoder, TableGeometryValuesCarryThroughDwg) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        add_classes(f.doc);
        DataObject g;
        g.kind = 12;
        g.data.class_name = "TABLEGEOMETRY";
        const TableGeometryContent content{{0.5, -1.25, 0}, {2, 3, 0.125}, 1.5, 2.5, 3.5, 4.5, 7};
        g.table_geometry = TableGeometry{3, 2, {{1, 2.5, 0.5, f.walls, {content, {}}}, {6, 1, 2, Handle{}, {}}}};
        const Handle h = add_test_object(f.doc, "TABLEGEOMETRY", ObjectType(g));
        CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        auto geometry_in = [h](CadDocument& doc) -> TableGeometry* {
            ObjectType* o = doc.objects.find_mut(h);
            DataObject* d = o ? o->get_if_mut<DataObject>() : nullptr;
            EXPECT_TRUE(d && d->table_geometry) << "no table geometry values";
            if (d) {
                EXPECT_TRUE(d->data.pairs.empty());
            }
            return d && d->table_geometry ? &*d->table_geometry : nullptr;
        };
        TableGeometry* read = geometry_in(back);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, *g.table_geometry);
        read->cells[1].width = 9.5;
        read->cells[0].contents[1].flags = 3;
        CadDocument later = read_drawing(dwg_writer::write_to_vec(back).value());
        const TableGeometry* changed = geometry_in(later);
        ASSERT_TRUE(changed);
        EXPECT_EQ(*changed, *read);
        CadDocument dxf = testing::via_dxf(back);
        const TableGeometry* from_dxf = geometry_in(dxf);
        ASSERT_TRUE(from_dxf);
        EXPECT_EQ(*from_dxf, *read);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
