// A DWG file whose block table lists a block whose header record the object
// map does not hold: the block's entities are still in the file, owned by
// that handle, but no block of the drawing holds them. to-dxf leaves them
// out, says so in one line, and counts only the entities it writes. The
// same for the attribute and sequence end of an insert the map does not
// hold.

#include "skelvane_dwg/to_dxf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <expected>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/handle_writer.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/file_headers/file_header_ac18.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "support/file.hpp"

namespace {

using namespace plotwerk;
using Bytes = std::vector<std::byte>;

std::filesystem::path scratch(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("skelvane-missing-block-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Model space with two lines, and two anonymous blocks that nothing
// inserts, the first with three lines, the second with one.
CadDocument drawing(DxfVersion version, std::array<Handle, 2>& blocks) {
    CadDocument doc;
    doc.version = version;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        BlockRecord block = BlockRecord::make(fmt::format("*U{}", k + 1));
        block.anonymous = true;
        for (Handle* h : {&block.handle, &block.block_entity_handle, &block.block_end_handle})
            *h = *doc.allocate_handle();
        blocks[k] = block.handle;
        EXPECT_TRUE(doc.block_records.add(block));
    }
    for (int i = 0; i < 6; ++i) {
        Line line = Line::between({0, double(i), 0}, {4, double(i), 0});
        if (i >= 2) line.common.owner_handle = blocks[i == 5 ? 1 : 0];
        EXPECT_TRUE(doc.add_entity(line));
    }
    return doc;
}

// The object map without some handles: (handle, location) pairs as read.
Bytes map_without(std::span<const std::byte> map, std::span<const Handle> gone) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs;
    for (const auto& [h, at] : io::dwg::dwg_stream_readers::handle_reader::read_handles(map))
        if (std::ranges::find(gone, h) == gone.end()) pairs.emplace_back(h.value, static_cast<std::uint32_t>(at));
    std::sort(pairs.begin(), pairs.end());
    return io::dwg::dwg_stream_writers::handle_writer::write_handles(pairs, 0);
}

// The file with the records of `gone` left where they are but dropped from
// the object map: R13 to R2000 keep the map in a section of its own,
// rewritten in place (the reader stops at the map's end chunk); the paged
// layout is written again from its sections.
Bytes without_records(const Bytes& file, std::span<const Handle> gone) {
    io::dwg::DwgContainerReader container(std::make_shared<const Bytes>(file), false);
    const auto info = container.read_file_header().value();
    const Bytes map = map_without(container.get_section_buffer("AcDb:Handles", info).value(), gone);
    if (!info.ac18_layout) {
        const auto [at, size] = info.locators.at("AcDb:Handles");
        EXPECT_LE(map.size(), static_cast<std::size_t>(size));
        Bytes out = file;
        std::fill_n(out.begin() + at, size, std::byte{0});
        std::copy(map.begin(), map.end(), out.begin() + at);
        return out;
    }
    io::dwg::DwgFileHeaderWriterAC18 writer(info.version_text, info.code_page, info.maintenance_version);
    io::dwg::OutputCursor out;
    out.write(Bytes(256, std::byte{0}));
    for (const auto& section : info.sections) {
        const Bytes data =
            section.name == "AcDb:Handles" ? map : container.get_section_buffer(section.name, info).value();
        EXPECT_TRUE(writer.add_section(out, section.name, data, section.compressed == 2,
                                       static_cast<std::size_t>(section.max_page_size)));
    }
    EXPECT_TRUE(writer.write_file(out));
    return out.take();
}

std::size_t entities_read_back(const std::filesystem::path& dxf) {
    auto bytes = support::file::read_file(dxf, 1u << 30);
    auto reader = io::dxf::reader::DxfReader::from_bytes(*bytes);
    auto doc = std::move(reader.value()).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    if (!doc) return 0;
    return static_cast<std::size_t>(std::count_if(doc->entities.begin(), doc->entities.end(), [](const auto& e) {
        return !is_block_marker(*e);
    }));
}

// to-dxf of a file: its result, what it printed on standard output and on
// standard error, and the DXF's path.
struct Run {
    std::expected<void, std::string> result;
    std::string printed, said;
    std::filesystem::path output;
};

Run to_dxf_of(const Bytes& file, const std::string& name) {
    const auto input = scratch(name + ".dwg"), output = scratch(name + ".dxf");
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::filesystem::remove(output);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Run run{skelvane_dwg::to_dxf(input, output), {}, {}, output};
    run.printed = testing::internal::GetCapturedStdout();
    run.said = testing::internal::GetCapturedStderr();
    return run;
}

TEST(ToDxfMissingBlock, EntitiesOfABlockNotInTheFileAreSaid) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018}) {
        for (const std::size_t dropped : {std::size_t{1}, std::size_t{2}}) {
            SCOPED_TRACE(fmt::format("{}, {} blocks dropped", dxf_version_name(v), dropped));
            std::array<Handle, 2> blocks;
            const CadDocument doc = drawing(v, blocks);
            const Bytes file = without_records(io::dwg::dwg_writer::write_to_vec(doc).value(),
                                               std::span(blocks).first(dropped));
            const auto [r, printed, said, output] = to_dxf_of(file, "lost");
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(said, dropped == 1
                                ? fmt::format("left out 3 entities owned by {:X}: their block is not in the file\n",
                                              blocks[0].value)
                                : fmt::format("left out 4 entities owned by {:X} (3) and {:X} (1): their blocks "
                                              "are not in the file\n",
                                              blocks[0].value, blocks[1].value));
            // The count is of the entities written: model space's two, and the
            // second block's line while its record is there.
            const std::size_t written = dropped == 1 ? 3 : 2;
            EXPECT_EQ(printed, fmt::format("format {} {}\nentities {}\n", dxf_version_name(v),
                                           v == DxfVersion::AC1015 ? "2000" : "2004", written));
            EXPECT_EQ(entities_read_back(output), written);
        }
    }
}

// An insert with an attribute, whose record the object map does not hold:
// its attribute and sequence end are still in the file, owned by it. The
// read leaves them out and says so, and the insert is no entity written.
TEST(ToDxfMissingBlock, AttributesOfAnInsertNotInTheFileAreSaid) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018}) {
        SCOPED_TRACE(dxf_version_name(v));
        CadDocument doc;
        doc.version = v;
        BlockRecord tag = BlockRecord::make("TAG");
        for (Handle* h : {&tag.handle, &tag.block_entity_handle, &tag.block_end_handle}) *h = *doc.allocate_handle();
        ASSERT_TRUE(doc.block_records.add(tag));
        AttributeDefinition definition = AttributeDefinition::make("PART", "Part?", "");
        definition.common.owner_handle = tag.handle;
        ASSERT_TRUE(doc.add_entity(definition));
        ASSERT_TRUE(doc.add_entity(Line::between({0, 0, 0}, {4, 0, 0})));
        Insert insert = Insert::make("TAG", {1, 1, 0});
        AttributeEntity attribute = AttributeEntity::make("PART", "P-1");
        attribute.common.handle = *doc.allocate_handle();
        insert.attributes.push_back(attribute);
        insert.seqend.handle = *doc.allocate_handle();
        const Handle gone = *doc.add_entity(insert);
        const Bytes file = without_records(io::dwg::dwg_writer::write_to_vec(doc).value(), std::span(&gone, 1));
        const auto [r, printed, said, output] = to_dxf_of(file, "orphans");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(said, fmt::format("Left out 1 attribute and 1 sequence end whose owner the file does not hold: {:X}\n",
                                    gone.value));
        // The line and the attribute definition.
        EXPECT_NE(printed.find("\nentities 2\n"), std::string::npos) << printed;
        EXPECT_EQ(entities_read_back(output), 2u);
    }
}

}  // namespace
