// Objects kept as read written at another version: a VBA project, the
// bodiless data objects between the formats, the sun of the model and the
// document options with their record and class version.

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
using testing::add_classes;
using testing::add_kept;
using testing::add_test_object;
using testing::kSource;
using testing::read_drawing;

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

}  // namespace
}  // namespace plotwerk::io::dwg
