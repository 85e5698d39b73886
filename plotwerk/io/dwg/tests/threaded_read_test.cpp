// The records of a drawing catalogued and decoded in chunks on helper
// threads: the drawing, its diagnostics and notifications are those of a
// read on one thread, for a sound file and for one with a damaged record in
// a middle chunk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace plotwerk::io::dwg {
namespace {

using dwg_reader::DwgReader;
using dwg_reader::DwgReadOptions;

// The fixture with a model space of many records of a few kinds, and
// xrecords among the objects.
CadDocument many_records(DxfVersion v, std::vector<Handle>& lines) {
    CadDocument doc = testing::writer_fixture(v).doc;
    for (int i = 0; i < 40; ++i) {
        Line line = Line::make();
        line.start = {double(i), 0, 0};
        line.end = {double(i), 1, 0};
        lines.push_back(doc.add_entity(line).value());
        Circle circle = Circle::make();
        circle.radius = 1 + i;
        (void)doc.add_entity(circle).value();
        if (i % 4 == 0) (void)doc.add_entity(Polyline3D::from_points({{0, 0, double(i)}, {1, 0, 1}, {1, 1, 2}})).value();
        if (i % 5 == 0) {
            XRecord x;
            x.entries.push_back({1, "entry " + std::to_string(i)});
            testing::add_test_object(doc, "X" + std::to_string(i), ObjectType(std::move(x)));
        }
    }
    return doc;
}

struct Read {
    std::optional<DxfError> error;
    std::vector<std::uint8_t> dxf;  // the drawing written as DXF
    std::vector<Handle> entities;
    std::vector<ReadDiagnostic> diagnostics;
    std::vector<Notification> notifications;
    std::vector<std::uint16_t> progress;
};

Read read(const std::vector<std::byte>& file, bool failsafe, unsigned threads, std::size_t chunk) {
    DwgReadOptions options;
    options.failsafe = failsafe;
    options.decode_threads = threads;
    options.decode_chunk = chunk;
    DwgReader reader = DwgReader::from_bytes(file, options);
    Read r;
    auto seen = std::make_shared<std::vector<std::uint16_t>>();
    reader.set_progress_callback(
        std::make_shared<const std::function<void(std::uint16_t)>>([seen](std::uint16_t p) { seen->push_back(p); }));
    auto outcome = reader.read_drawing();
    r.progress = *seen;
    if (!outcome) {
        r.error = outcome.error();
        return r;
    }
    const CadDocument& doc = outcome->document;
    for (const SharedEntity& e : doc.entities) r.entities.push_back(e->handle());
    r.diagnostics = outcome->stats.diagnostics;
    r.notifications = doc.notifications.notifications();
    r.dxf = dxf::writer::DxfWriter{doc}.write_to_vec().value();
    return r;
}

void expect_same(const Read& one, const Read& many) {
    EXPECT_EQ(many.error.has_value(), one.error.has_value());
    if (one.error && many.error) { EXPECT_EQ(many.error->to_string(), one.error->to_string()); }
    EXPECT_EQ(many.entities, one.entities);
    EXPECT_EQ(many.diagnostics, one.diagnostics);
    EXPECT_EQ(many.notifications, one.notifications);
    EXPECT_EQ(many.progress, one.progress);
    EXPECT_TRUE(many.dxf == one.dxf);
}

// Threads and records per chunk against one thread.
constexpr std::pair<unsigned, std::size_t> kSplits[] = {{4, 1}, {3, 7}, {8, 2}, {2, 5000}};

TEST(DwgReaderThreads, ChunksGiveTheDrawingOfOneThread) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        std::vector<Handle> lines;
        const std::vector<std::byte> file = dwg_writer::write_to_vec(many_records(v, lines)).value();
        const Read one = read(file, false, 1, 0);
        ASSERT_FALSE(one.error) << one.error->to_string();
        EXPECT_GT(one.entities.size(), 100u);
        for (const auto& [threads, chunk] : kSplits) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, chunks of " << chunk);
            expect_same(one, read(file, false, threads, chunk));
        }
    }
}

TEST(DwgReaderThreads, ADictionaryOfThousandsOfEntriesGivesTheDrawingOfOneThread) {
    // Long enough a record to be decoded in a chunk of its own, between
    // chunks of the usual size.
    std::vector<Handle> lines;
    CadDocument doc = many_records(DxfVersion::AC1015, lines);
    for (int i = 0; i < 1200; ++i) {
        XRecord x;
        x.entries.push_back({1, "value"});
        testing::add_test_object(doc, fmt::format("A NAME OF FORTY CHARACTERS OR SO {:08}", i), ObjectType(std::move(x)));
    }
    const std::vector<std::byte> file = dwg_writer::write_to_vec(doc).value();
    const Read one = read(file, false, 1, 0);
    ASSERT_FALSE(one.error) << one.error->to_string();
    for (const auto& [threads, chunk] : {std::pair{4u, std::size_t{0}}, {3u, 7}, {2u, 5000}}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, chunks of " << chunk);
        expect_same(one, read(file, false, threads, chunk));
    }
}

// The file offset of a record in an R2000 file (its object map counts from
// the start of the file).
std::uint64_t record_offset(const std::vector<std::byte>& file, Handle h) {
    DwgContainerReader container(std::make_shared<const std::vector<std::byte>>(file), false);
    const auto info = container.read_file_header().value();
    const auto map =
        dwg_stream_readers::handle_reader::read_handles(container.get_section_buffer("AcDb:Handles", info).value());
    for (const auto& [handle, location] : map)
        if (handle == h) return static_cast<std::uint64_t>(location);
    ADD_FAILURE() << "no record of handle " << h.value;
    return 0;
}

TEST(DwgReaderThreads, ADamagedRecordInAMiddleChunkReportsAsOnOneThread) {
    std::vector<Handle> lines;
    std::vector<std::byte> file = dwg_writer::write_to_vec(many_records(DxfVersion::AC1015, lines)).value();
    // A line's body past its size and type, overwritten.
    const std::uint64_t at = record_offset(file, lines[lines.size() / 2]);
    ASSERT_GT(at, 0u);
    std::memset(file.data() + at + 3, 0xFF, 24);
    for (const bool failsafe : {true, false}) {
        SCOPED_TRACE(failsafe ? "failsafe" : "strict");
        const Read one = read(file, failsafe, 1, 0);
        if (failsafe) {
            ASSERT_FALSE(one.error) << one.error->to_string();
            // The record is caught where its chunk reads it, not only by its
            // check value.
            EXPECT_TRUE(std::ranges::any_of(one.diagnostics,
                                            [](const ReadDiagnostic& d) { return d.code == "record-read-failed"; }));
        } else {
            ASSERT_TRUE(one.error);
        }
        for (const auto& [threads, chunk] : kSplits) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, chunks of " << chunk);
            expect_same(one, read(file, failsafe, threads, chunk));
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
