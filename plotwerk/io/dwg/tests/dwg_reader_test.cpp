// The DWG reader's front end: the read of a whole file in both modes, its
// progress, statistics and the error a strict read gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using dwg_reader::DwgReader;
using dwg_reader::DwgReadOptions;

std::vector<std::byte> bytes_of(std::string_view text) {
    std::vector<std::byte> b(text.size());
    std::memcpy(b.data(), text.data(), text.size());
    return b;
}

DwgReadOptions failsafe_options() {
    DwgReadOptions o;
    o.failsafe = true;
    return o;
}

ReadDiagnostic diagnostic(const char* code, const char* message) { return ReadDiagnostic::make(code, message, 4); }

TEST(DwgReader, StrictReadsNameTheFirstFailedRecord) {
    // A notice of an earlier record (a mesh cut at the budget, a record
    // kept as an auxiliary object) is no reason for the failure.
    const std::vector<ReadDiagnostic> notices_first = {
        diagnostic("mesh-face-budget", "MESH 0x2A exceeded the reader face budget"),
        diagnostic("auxiliary-object-preserved", "Preserved auxiliary object"),
        diagnostic("record-decode-failed", "Invalid record at handle 0x30, type_code=19: bad"),
        diagnostic("record-read-failed", "later"),
    };
    EXPECT_EQ(dwg_reader::strict_record_error(notices_first).to_string(),
              "Parse error: Invalid record at handle 0x30, type_code=19: bad");
    for (const auto& only_notices :
         {std::vector<ReadDiagnostic>{}, std::vector<ReadDiagnostic>{diagnostic("auxiliary-object-preserved", "kept"),
                                                                     diagnostic("mesh-face-budget", "cut")}})
        EXPECT_EQ(dwg_reader::strict_record_error(only_notices).to_string(), "Parse error: Invalid DWG object records");
}

TEST(DwgReader, ReadsAWrittenDrawingWithItsProgressAndStatistics) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        const testing::WriterFixture f = testing::writer_fixture(v);
        const std::vector<std::byte> file = dwg_writer::write_to_vec(f.doc).value();

        DwgReader reader = DwgReader::from_bytes(file, {});
        auto seen = std::make_shared<std::vector<std::uint16_t>>();
        reader.set_progress_callback(
            std::make_shared<const std::function<void(std::uint16_t)>>([seen](std::uint16_t p) { seen->push_back(p); }));
        auto outcome = reader.read_drawing();
        ASSERT_TRUE(outcome) << outcome.error().to_string();
        // A reader reads once: the file is let go during the read.
        EXPECT_FALSE(reader.read_drawing());
        const CadDocument& doc = outcome->document;
        EXPECT_EQ(doc.version, v);
        EXPECT_NE(doc.get_entity(f.model_line), nullptr);
        EXPECT_NE(doc.get_entity(f.block_line), nullptr);
        EXPECT_FALSE(doc.source_path.has_value());  // bytes in memory have no path

        // 0, 20, 30, 40, 50, the builder's values, then 930, 970, 1000.
        ASSERT_GE(seen->size(), 8u);
        EXPECT_EQ(std::vector<std::uint16_t>(seen->begin(), seen->begin() + 5),
                  (std::vector<std::uint16_t>{0, 20, 30, 40, 50}));
        EXPECT_EQ(std::vector<std::uint16_t>(seen->end() - 3, seen->end()), (std::vector<std::uint16_t>{930, 970, 1000}));
        EXPECT_TRUE(std::is_sorted(seen->begin(), seen->end()));
        for (auto it = seen->begin() + 5; it != seen->end() - 3; ++it) EXPECT_TRUE(*it >= 55 && *it <= 925) << *it;

        const ReadStats& s = outcome->stats;
        EXPECT_EQ(s.reader_counts[0], 2u);  // the handles and objects sections
        EXPECT_GT(s.reader_counts[1], 0u);
        EXPECT_GT(s.reader_counts[2], 0u);
        EXPECT_EQ(s.reader_counts[3], 0u);
        EXPECT_EQ(s.reader_flags, (std::array<std::uint8_t, 4>{0, 1, 0, 1}));
        EXPECT_TRUE(s.diagnostics.empty());

        // read gives the same drawing and nothing else.
        const CadDocument again = DwgReader::from_bytes(file, {}).read().value();
        EXPECT_EQ(again.entities.size(), doc.entities.size());
        EXPECT_EQ(again.objects.size(), doc.objects.size());
        EXPECT_EQ(again.layers.size(), doc.layers.size());

        // A read that keeps no entity records gives the same drawing.
        DwgReadOptions lean;
        lean.entity_records = false;
        const CadDocument without = DwgReader::from_bytes(file, lean).read().value();
        EXPECT_NE(doc.get_entity(f.model_line)->common().raw_record, nullptr);
        ASSERT_NE(without.get_entity(f.model_line), nullptr);
        EXPECT_EQ(without.get_entity(f.model_line)->common().raw_record, nullptr);
        EXPECT_EQ(without.entities.size(), doc.entities.size());
        EXPECT_EQ(without.objects.size(), doc.objects.size());
    }
}

TEST(DwgReader, ALeanReadKeepsAnXRecordsValuesWithoutItsRecord) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        XRecord x;
        x.handle = f.doc.allocate_handle().value();
        x.entries = {{1, std::string("a value longer than a short string")}, {70, std::int16_t{5}}, {40, 2.5}};
        f.doc.objects.insert_or_assign(x.handle, ObjectType(x));
        const std::vector<std::byte> file = dwg_writer::write_to_vec(f.doc).value();

        DwgReadOptions lean;
        lean.entity_records = false;
        const CadDocument full = DwgReader::from_bytes(file, {}).read().value();
        const CadDocument without = DwgReader::from_bytes(file, lean).read().value();
        const ObjectType* kept = full.objects.find(x.handle);
        const ObjectType* slim = without.objects.find(x.handle);
        ASSERT_TRUE(kept && kept->get_if<XRecord>());
        ASSERT_TRUE(slim && slim->get_if<XRecord>());
        const XRecord& a = *kept->get_if<XRecord>();
        const XRecord& b = *slim->get_if<XRecord>();
        EXPECT_EQ(b.entries, x.entries);
        EXPECT_EQ(b.entries, a.entries);
        EXPECT_TRUE(a.raw_record.has_value());
        EXPECT_FALSE(b.raw_record.has_value());
        // Before AC1018 the packed data stays for the gradient round trip.
        EXPECT_EQ(b.data_bytes().empty(), v >= DxfVersion::AC1018);
        if (v < DxfVersion::AC1018) { EXPECT_EQ(b.data_bytes(), a.data_bytes()); }
    }
}

// Where a section's stored bytes begin: its locator (R13-R2000) or the data
// of its first page (the paged layouts).
std::uint64_t section_start(const std::vector<std::byte>& file, std::string_view name) {
    DwgContainerReader container(std::make_shared<const std::vector<std::byte>>(file), false);
    const auto info = container.read_file_header().value();
    if (!info.locators.empty()) {
        // The objects have no section of their own there: the first record
        // the object map locates (it counts from the start of the file).
        if (name == "AcDb:AcDbObjects") {
            const auto map = dwg_stream_readers::handle_reader::read_handles(
                container.get_section_buffer("AcDb:Handles", info).value());
            std::int64_t first = std::numeric_limits<std::int64_t>::max();
            for (const auto& [h, location] : map) first = std::min(first, location);
            return static_cast<std::uint64_t>(first);
        }
        return static_cast<std::uint64_t>(info.locators.at(std::string(name)).first);
    }
    const DwgSectionInfo* s = info.find_section(name);
    EXPECT_NE(s, nullptr) << name;
    if (!s || s->pages.empty()) return 0;
    const auto address = static_cast<std::uint64_t>(info.page_map.at(static_cast<std::int32_t>(s->pages.front().number)).address);
    return info.r2007 ? address + 0x480 : address + 32;
}

// One changed byte inside each section of a written drawing is found by the
// check values the layout carries (section and record CRCs, the page
// checksums, the Reed-Solomon parity): a strict read fails on it, a failsafe
// read reports it and keeps what it read.
TEST(DwgReader, ChangedBytesFailTheirCheckValues) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1032}) {
        const testing::WriterFixture f = testing::writer_fixture(v);
        const std::vector<std::byte> file = dwg_writer::write_to_vec(f.doc).value();
        for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects"}) {
            SCOPED_TRACE(std::string(dxf_version_name(v)) + " " + name);
            // Past the envelope's sentinel and size, where there is one.
            const bool envelope = std::string_view(name) == "AcDb:Header" || std::string_view(name) == "AcDb:Classes";
            const std::uint64_t at = section_start(file, name) + (v == DxfVersion::AC1015 && envelope ? 24 : 3);
            ASSERT_LT(at, file.size());
            std::vector<std::byte> changed = file;
            changed[at] ^= std::byte{0x20};
            auto strict = DwgReader::from_bytes(changed, {}).read_drawing();
            ASSERT_FALSE(strict);
            const std::string error = strict.error().to_string();
            EXPECT_TRUE(error.find("CRC checksum mismatch") != std::string::npos ||
                        error.find("Reed-Solomon codewords do not match") != std::string::npos)
                << error;
            auto lenient = DwgReader::from_bytes(changed, failsafe_options()).read_drawing();
            ASSERT_TRUE(lenient) << lenient.error().to_string();
            const auto& d = lenient->stats.diagnostics;
            EXPECT_TRUE(std::any_of(d.begin(), d.end(), [](const ReadDiagnostic& x) {
                return x.code == "check-value-mismatch" || x.code == "record-check-failed";
            }));
            EXPECT_GT(lenient->document.notifications.error_count(), 0u);
        }
    }
}

TEST(DwgReader, FilesThatAreNoDrawing) {
    // Fewer than six bytes: an I/O error in both modes.
    for (const DwgReadOptions& o : {DwgReadOptions{}, failsafe_options()}) {
        auto r = DwgReader::from_bytes(bytes_of("AC10"), o).read_drawing();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), DxfError::Kind::Io);
    }
    // A file header that does not read: a strict read fails, a failsafe
    // read gives a new drawing with the one diagnostic and a clear
    // completed flag.
    const std::vector<std::byte> damaged = bytes_of("AC1018 and nothing that a file header holds");
    EXPECT_FALSE(DwgReader::from_bytes(damaged, {}).read_drawing());
    auto outcome = DwgReader::from_bytes(damaged, failsafe_options()).read_drawing();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->document.entities.empty());
    ASSERT_EQ(outcome->stats.diagnostics.size(), 1u);
    const ReadDiagnostic& d = outcome->stats.diagnostics[0];
    EXPECT_EQ(d.code, "file-header-read-failed");
    EXPECT_EQ(d.stage, 0);
    EXPECT_TRUE(d.message.starts_with("Failsafe: file header read failed, returning partial document: ")) << d.message;
    EXPECT_EQ(outcome->stats.reader_flags, (std::array<std::uint8_t, 4>{0, 0, 1, 0}));
    EXPECT_EQ(outcome->document.notifications.error_count(), 1u);
}

TEST(DwgVersionFamily, VersionTextsAndDrawingVersions) {
    const struct {
        const char* text;
        DwgVersion family;
    } texts[] = {
        {"AC1009", DwgVersion::AC9},  {"AD1009", DwgVersion::AC9},      {"AC1012", DwgVersion::AC12},
        {"AC1014", DwgVersion::AC12}, {"AC1015", DwgVersion::AC15},     {"AD1018", DwgVersion::AC18},
        {"AC1021", DwgVersion::AC21}, {"AC1027", DwgVersion::AC24},     {"AC1032", DwgVersion::AC24},
        {"AC1019", DwgVersion::Unknown}, {"AC101", DwgVersion::Unknown}, {"AC10150", DwgVersion::Unknown},
    };
    for (const auto& c : texts) EXPECT_EQ(dwg_version_from_string(c.text), c.family) << c.text;
    EXPECT_EQ(dwg_version_debug_name(DwgVersion::AC12), "AC12");
    EXPECT_EQ(dwg_version_from_dxf(DxfVersion::AC1014), DwgVersion::AC12);
    EXPECT_EQ(dwg_version_from_dxf_version(DxfVersion::Unknown).error().to_string(),
              "Unsupported CAD version: \"Unknown\"");
    // The face budget from the memory size: floors below, then a share.
    EXPECT_EQ(MeshFaceBudget::from_memory_bytes(479999999).faces, 250000u);
    EXPECT_EQ(MeshFaceBudget::from_memory_bytes(479999999).indices, 1249999u);
    EXPECT_EQ(MeshFaceBudget::from_memory_bytes(std::uint64_t{17179869184}).faces, 8947848u);
    EXPECT_EQ(MeshFaceBudget::from_memory_bytes(std::uint64_t{17179869184}).indices, 44739242u);
}

}  // namespace
}  // namespace plotwerk::io::dwg
