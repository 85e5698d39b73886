// The model space formatted in parts on helper threads: the file is the one
// the writer makes on one thread, in both forms, in memory and on disk,
// and a record that cannot be written fails the write as it does there.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sample_drawings.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::add;
using testing::sample_drawing;

// A model space of many short parts: inserts whose attributes and end
// marker take new handles, polylines whose vertices do, and plain lines
// and circles between them.
CadDocument many_entities() {
    CadDocument doc = sample_drawing();
    for (int i = 0; i < 40; ++i) {
        add(doc, Line::between({double(i), 0, 0}, {double(i), 1, 0}));
        Insert insert = Insert::make("B", {double(i), 2, 0});
        if (i % 3 != 0) insert.attributes.push_back(AttributeEntity::make("TAG", "value " + std::to_string(i)));
        add(doc, insert);
        if (i % 4 == 0) add(doc, Polyline3D::from_points({{0, 0, double(i)}, {1, 0, 1}, {1, 1, 2}}));
        Circle circle;
        circle.radius = 1 + i;
        add(doc, circle);
    }
    return doc;
}

DxfResult<std::vector<std::uint8_t>> write(const CadDocument& doc, DxfVersion v, bool binary, unsigned threads,
                                           std::size_t part) {
    DxfWriter writer{doc, static_cast<std::uint8_t>(v), binary};
    writer.write_threads = threads;
    writer.write_part_records = part;
    return writer.write_to_vec();
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DxfWriterThreads, PartsGiveTheBytesOfOneThread) {
    const CadDocument doc = many_entities();
    const auto dir = std::filesystem::temp_directory_path() / ("dxf-parts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const DxfVersion v : {DxfVersion::AC1012, DxfVersion::AC1015, DxfVersion::AC1032})
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(v) << (binary ? " binary" : " text"));
            const auto one = write(doc, v, binary, 1, 0);
            ASSERT_TRUE(one) << one.error().to_string();
            for (const auto& [threads, part] : {std::pair{4u, std::size_t{1}}, {3u, 5}, {8u, 2}, {2u, 1000}}) {
                const auto many = write(doc, v, binary, threads, part);
                ASSERT_TRUE(many) << many.error().to_string();
                EXPECT_TRUE(*many == *one) << threads << " threads, parts of " << part;
            }
            DxfWriter to_file{doc, static_cast<std::uint8_t>(v), binary};
            to_file.write_threads = 4;
            to_file.write_part_records = 3;
            const auto path = dir / "parts.dxf";
            ASSERT_TRUE(to_file.write_to_file(path.string()));
            EXPECT_TRUE(file_bytes(path) == *one);
        }
    std::filesystem::remove_all(dir);
}

TEST(DxfWriterThreads, AnEntityThatCannotBeWrittenFailsAsOnOneThread) {
    CadDocument doc = many_entities();
    UnknownEntity u = UnknownEntity::make("CUSTOMTHING");
    u.common.handle = Handle(0x7A2A);
    add(doc, u);
    for (int i = 0; i < 30; ++i) add(doc, Line::between({0, 0, 0}, {1, double(i), 0}));
    const auto one = write(doc, DxfVersion::AC1024, false, 1, 0);
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().to_string(),
              "Not implemented: Cannot export unknown entity CUSTOMTHING at handle 7A2A: no DXF data, DWG payload, or "
              "proxy graphics");
    for (const std::size_t part : {1, 4, 7}) {
        const auto many = write(doc, DxfVersion::AC1024, false, 4, part);
        ASSERT_FALSE(many);
        EXPECT_EQ(many.error().to_string(), one.error().to_string());
    }
    // On disk the write leaves no file.
    const auto path = std::filesystem::temp_directory_path() / ("dxf-parts-failed-" + std::to_string(::getpid()) + ".dxf");
    DxfWriter to_file{doc, static_cast<std::uint8_t>(DxfVersion::AC1024)};
    to_file.write_threads = 4;
    to_file.write_part_records = 3;
    EXPECT_FALSE(to_file.write_to_file(path.string()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
