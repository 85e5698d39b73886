// The layout of two class-backed records as the DWG writer lays them out:
// the render settings' class version as each version counts it, and a
// spatial index's handles in the data stream; a class object with no kind,
// or whose class the drawing lacks, writes no record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace c = object_reader::class_object;

// The class version of the render settings is written as each version
// counts it: the plain settings one more from R2013, the RapidRT settings
// one less at R2013 only; the plain settings' predefined flag only from
// R2013. The first BL after the common data is that version.
TEST(ClassObjectRecordsRenderSettings, ClassVersionAsEachVersionCountsIt) {
    struct Row {
        DxfVersion version;
        std::int32_t plain, rapid;
    };
    for (const Row& row : {Row{DxfVersion::AC1024, 1, 2}, Row{DxfVersion::AC1027, 2, 1}, Row{DxfVersion::AC1032, 2, 2}}) {
        SCOPED_TRACE(dxf_version_name(row.version));
        testing::WriterFixture f = testing::writer_fixture(row.version);
        for (const char* n : {"RENDERSETTINGS", "RAPIDRTRENDERSETTINGS"})
            f.doc.classes.add_or_update(DxfClass::make(n, "AcDbRenderSettings"));
        c::RenderSettings plain;
        plain.class_version = 1;
        c::RapidRtRenderSettings rapid;
        rapid.base.class_version = 2;
        ClassObject a, b;
        a.data.class_name = "RENDERSETTINGS", a.value.mut() = plain;
        b.data.class_name = "RAPIDRTRENDERSETTINGS", b.value.mut() = rapid;
        const Handle ha = testing::add_test_object(f.doc, "A", ObjectType(a));
        const Handle hb = testing::add_test_object(f.doc, "B", ObjectType(b));
        for (const auto& [h, expected] : {std::pair{ha, row.plain}, std::pair{hb, row.rapid}}) {
            testing::WrittenRecord w = testing::written_record(f.doc, h);
            (void)read_common_non_entity_data(w.reader, w.record.reader, w.record.type_code);
            EXPECT_EQ(w.record.reader.main().read_bit_long(), expected);
        }
    }
}

// A spatial index keeps its handles in the data stream, and a class object
// with no kind, or whose class the drawing lacks, writes no record.
TEST(ClassObjectRecordsSpatialIndex, HandlesInTheDataStreamAndGating) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        f.doc.classes = {};
        f.doc.classes.add_or_update(DxfClass::make("SPATIAL_INDEX", "AcDbSpatialIndex"));
        c::SpatialIndex index;
        index.julian_day = 2461000, index.milliseconds = 1000, index.extents = {0, 0, 0, 10, 10, 1};
        index.entities = {f.walls, f.model_line};
        ClassObject o;
        o.data.class_name = "SPATIAL_INDEX";
        o.value.mut() = index;
        const Handle h = testing::add_test_object(f.doc, "SI", ObjectType(o));
        ClassObject without_kind;
        without_kind.data.class_name = "SPATIAL_INDEX";
        const Handle none = testing::add_test_object(f.doc, "NONE", ObjectType(without_kind));
        ClassObject without_class;
        without_class.data.class_name = "SUN";
        without_class.value.mut() = c::Sun{};
        const Handle sun = testing::add_test_object(f.doc, "SUN", ObjectType(without_class));

        const ObjectsSectionOutput out = testing::objects_section(f.doc);
        EXPECT_TRUE(testing::record_of(out, none).empty());
        EXPECT_TRUE(testing::record_of(out, sun).empty());
        testing::WrittenRecord w = testing::written_record(f.doc, h);
        DwgMergedReader& r = w.record.reader;
        const auto common = read_common_non_entity_data(w.reader, r, w.record.type_code);
        EXPECT_EQ(common.owner, f.doc.objects.find(h)->owner_handle());
        DwgBitReader& m = r.main();
        EXPECT_EQ(m.read_bit_long(), 2461000);
        EXPECT_EQ(m.read_bit_long(), 1000);
        for (double e : index.extents) EXPECT_EQ(m.read_bit_double(), e);
        EXPECT_EQ(m.read_bit_long(), 2);
        EXPECT_EQ(Handle(r.read_main_handle()), f.walls);
        EXPECT_EQ(Handle(r.read_main_handle()), f.model_line);
        EXPECT_EQ(m.read_bit_long(), 0);
        // Nothing went to the handle stream after the common handles.
        EXPECT_LT(r.handle_remaining_bits(), 8);
        const auto checked = r.check_error();
        EXPECT_TRUE(checked) << (checked ? "" : checked.error().to_string());
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
