// Class-backed objects of the model written as DWG records and read back
// through our class-object decoder: each kind keeps its values at every
// written version, with the fields a version does not carry read as their
// defaults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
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

// What one record gave on decoding. value stays empty when the decoder returns nothing for the
// name, and error stays an empty string when the reader's check passes, so a test can look at each
// outcome on its own.
struct ReadBack {
    NonEntityCommonData common;
    std::optional<ClassObjectData> value;
    std::string error;
};

// Decodes in stream order: the common data has to be consumed first, because the class body starts
// where it ends. The name is handed to the decoder, since the body alone does not say which kind
// it is.
ReadBack read_back(const CadDocument& doc, Handle h, std::string_view name) {
    testing::WrittenRecord w = testing::written_record(doc, h);
    DwgMergedReader& r = w.record.reader;
    ReadBack out;
    out.common = read_common_non_entity_data(w.reader, r, w.record.type_code);
    out.value = c::read_class_object_data(r, name, w.reader.dwg_version(), w.reader.dxf_version());
    // Asked after both reads, so a failure in the common data or in the body ends up in the same
    // string.
    if (auto e = r.check_error(); !e) out.error = e.error().to_string();
    return out;
}

class ClassObjectRecords : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(ClassObjectRecords, EveryKindReadsBackWithItsValues) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    std::vector<std::pair<Handle, const Case*>> written;
    const std::vector<Case> all = cases(f.walls);
    for (const Case& k : all) {
        if (!f.doc.classes.contains(k.name)) f.doc.classes.add_or_update(DxfClass::make(k.name, "AcDbClassTest"));
        ClassObject o;
        o.data.class_name = k.name;
        o.value.mut() = k.value;
        // The running count keeps keys apart when a class name occurs in more than one case: the
        // first record's key ends in 0, the second's in 1.
        const std::string key = std::string(k.name) + std::to_string(written.size());
        // Keeps a pointer into all, which therefore has to outlive written and must not be resized
        // in between.
        written.emplace_back(testing::add_test_object(f.doc, key, ObjectType(o)), &k);
    }
    for (const auto& [h, k] : written) {
        SCOPED_TRACE(k->name);
        const ReadBack back = read_back(f.doc, h, k->name);
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(back.common.owner, f.doc.objects.find(h)->owner_handle());
        ASSERT_TRUE(back.value);
        EXPECT_EQ(c::class_object_dxf_name(*back.value), k->name);
        EXPECT_TRUE(*back.value == testing::as_carried(k->value, GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ClassObjectRecords, testing::kWrittenVersions, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
