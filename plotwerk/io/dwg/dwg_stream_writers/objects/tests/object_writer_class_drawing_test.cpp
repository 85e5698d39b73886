// Read from a DWG file, every class-backed kind is a class object holding
// its value and groups, and keeps it when written at another version.

#include <gtest/gtest.h>

#include <vector>

#include "plotwerk/io/dwg/dwg_stream_writers/objects/tests/class_object_cases.hpp"
#include "plotwerk/io/dwg/tests/class_object_carried.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace c = object_reader::class_object;
using object_reader::ClassObjectData;
using testing::Case;
using testing::cases;

// Read from a DWG file, every kind is a class object holding its value and
// groups; written at another version from that value, it reads back the
// same.
TEST(ClassObjectRecordsDrawing, KeepTheirValuesAcrossVersions) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    std::vector<std::pair<Handle, ClassObjectData>> written;
    const std::vector<Case> all = cases(f.walls);
    for (const Case& k : all) {
        // The reader takes this class for the associative network's.
        if (std::string_view(k.name) == "ACDBPERSSUBENTMANAGER") continue;
        if (!f.doc.classes.contains(k.name)) f.doc.classes.add_or_update(DxfClass::make(k.name, "AcDbClassTest"));
        ClassObject o;
        o.data.class_name = k.name;
        o.value.mut() = k.value;
        const std::string key = std::string(k.name) + std::to_string(written.size());
        written.emplace_back(testing::add_test_object(f.doc, key, ObjectType(o)),
                             testing::as_carried(k.value, DxfVersion::AC1018));
    }
    const CadDocument first = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    for (const DxfVersion target : {DxfVersion::AC1015, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(target));
        CadDocument copy = first;
        copy.version = target;
        const CadDocument back = testing::read_drawing(dwg_writer::write_to_vec(copy).value());
        for (const auto& [h, value] : written) {
            SCOPED_TRACE(c::class_object_dxf_name(value));
            for (const CadDocument* doc : {&first, &back}) {
                const ObjectType* o = doc->objects.find(h);
                const ClassObject* read = o ? o->get_if<ClassObject>() : nullptr;
                ASSERT_TRUE(read && read->value.allocated()) << "not read back as a class object";
                EXPECT_FALSE(read->data.pairs.empty());
                EXPECT_TRUE(testing::as_carried(read->value.get(), DxfVersion::AC1018) == value);
            }
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
