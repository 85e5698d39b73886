// Raw pass-through: a drawing read with PLOTWERK_RAW_ALL set keeps its
// records, and writing it with the variable set copies them into the new
// file ahead of the encoded ones, except those of another version and
// those PLOTWERK_RAW_EXCLUDE names; solids copied raw from AC1027 on still
// reach the data store.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

// Sets an environment variable for the scope.
struct ScopedEnv {
    const char* name;
    ScopedEnv(const char* n, const char* value) : name(n) { setenv(n, value, 1); }
    ~ScopedEnv() { unsetenv(name); }
};

// The objects section of the drawing and what the pass printed.
std::pair<ObjectsSectionOutput, std::string> section_and_line(const CadDocument& doc) {
    ::testing::internal::CaptureStderr();
    ObjectsSectionOutput out = testing::objects_section(doc);
    return {std::move(out), ::testing::internal::GetCapturedStderr()};
}

// The records of entities (fixed codes and entity classes) and of type 500.
std::size_t entity_records(const CadDocument& doc) {
    std::size_t n = 0;
    for (const auto& [h, raw] : doc.raw_records) {
        const int t = raw.type_code;
        bool entity = (t >= 1 && t <= 41) || (t >= 43 && t <= 47) || t == 74 || t == 77 || t == 78 || t == 498 || t == 500;
        for (const DxfClass& c : doc.classes)
            if (c.class_number == t) {
                entity = entity || c.is_an_entity;
                break;
            }
        if (entity) ++n;
    }
    return n;
}

TEST(RawPassThrough, CopiesKeptRecordsOfTheTargetVersion) {
    const testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    CadDocument read;
    {
        ScopedEnv all("PLOTWERK_RAW_ALL", "");
        read = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    }
    ASSERT_FALSE(read.raw_records.empty());
    const std::size_t kept = read.raw_records.size();

    // Without the variable the pass prints nothing; only the unchanged
    // entities go back as read, as they always do for their own version.
    auto [plain, quiet] = section_and_line(read);
    EXPECT_EQ(quiet, "");
    EXPECT_FALSE(plain.all_records_native);
    CadDocument other = read;
    other.version = DxfVersion::AC1021;
    EXPECT_TRUE(section_and_line(other).first.all_records_native);

    ScopedEnv all("PLOTWERK_RAW_ALL", "");
    auto [copied, line] = section_and_line(read);
    EXPECT_EQ(line, fmt::format("[plotwerk raw-all] registered={} excluded=0 version-skipped=0 exclude=[]\n", kept));
    EXPECT_FALSE(copied.all_records_native);
    const CadDocument again = testing::read_drawing(dwg_writer::write_to_vec(read).value());
    EXPECT_EQ(again.entities.size(), read.entities.size());
    EXPECT_EQ(again.layers.size(), read.layers.size());

    {
        ScopedEnv exclude("PLOTWERK_RAW_EXCLUDE", " entities , 500,,acdbraster");
        auto [part, excluded] = section_and_line(read);
        const std::size_t entities = entity_records(read);
        ASSERT_GT(entities, 0u);
        EXPECT_EQ(excluded, fmt::format("[plotwerk raw-all] registered={} excluded={} version-skipped=0 "
                                        "exclude=[\"ENTITIES\", \"500\", \"ACDBRASTER\"]\n",
                                        kept - entities, entities));
    }

    CadDocument newer = read;
    newer.version = DxfVersion::AC1024;
    auto [skipped, skipped_line] = section_and_line(newer);
    EXPECT_EQ(skipped_line,
              fmt::format("[plotwerk raw-all] registered=0 excluded=0 version-skipped={} exclude=[]\n", kept));
}

TEST(RawPassThrough, SolidsCopiedRawReachTheDataStore) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    Solid3D solid = Solid3D::make();
    solid.acis_data.sat = AcisData::strip_sat_terminator(acis::testing::kSampleSolidSat);
    const Handle h = f.doc.add_entity(solid).value();
    ScopedEnv all("PLOTWERK_RAW_ALL", "");
    CadDocument read = dwg_reader::DwgReader::from_bytes(dwg_writer::write_to_vec(f.doc).value(), {}).read().value();
    ASSERT_TRUE(read.raw_records.contains(h.value));
    for (const DxfVersion v : {DxfVersion::AC1032, DxfVersion::AC1024}) {
        read.version = v;
        auto [out, line] = section_and_line(read);
        const bool queued = std::any_of(out.sab_entries.begin(), out.sab_entries.end(),
                                        [&](const auto& e) { return e.first == h; });
        EXPECT_EQ(queued, v == DxfVersion::AC1032) << dxf_version_name(v);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
