// Whole DWG files written from a drawing and read back through the
// container reader, the header, classes and handles readers and the record
// reader: the same tables, blocks, entities and layouts by kind.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg {
namespace {

class DwgFileReadBack : public ::testing::TestWithParam<DxfVersion> {};

std::map<std::uint16_t, int> kinds_written(const CadDocument& doc) {
    std::map<std::uint16_t, int> out;
    out[51] = static_cast<int>(doc.layers.size());
    out[57] = static_cast<int>(doc.line_types.size());
    out[49] = static_cast<int>(doc.block_records.size());
    out[4] = out[5] = out[49];
    out[19] = 2;
    out[17] = out[18] = out[27] = 1;
    return out;
}

TEST_P(DwgFileReadBack, SectionsAndRecordsReadBack) {
    const DxfVersion v = GetParam();
    const testing::WriterFixture f = testing::writer_fixture(v);
    const auto bytes = dwg_writer::write_to_vec(f.doc);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    auto shared = std::make_shared<const std::vector<std::byte>>(*bytes);
    DwgContainerReader reader(shared, false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->version_text, dxf_version_name(v));

    auto header_bytes = reader.get_section_buffer("AcDb:Header", *info);
    ASSERT_TRUE(header_bytes) << header_bytes.error().to_string();
    auto header = dwg_stream_readers::header_reader::read_header_with_encoding(*header_bytes, v, info->maintenance_version,
                                                                                std::nullopt);
    ASSERT_TRUE(header) << header.error().to_string();
    EXPECT_EQ(header->layers_control, f.doc.layers.handle());
    EXPECT_EQ(header->model_space_block_record, f.doc.block_records.get("*Model_Space")->handle);
    EXPECT_EQ(header->named_objects_dictionary, f.doc.header.named_objects_dictionary);

    auto classes_bytes = reader.get_section_buffer("AcDb:Classes", *info);
    ASSERT_TRUE(classes_bytes);
    EXPECT_TRUE(dwg_stream_readers::classes_reader::read_classes_with_encoding(*classes_bytes, v,
                                                                               info->maintenance_version, std::nullopt));

    auto handles_bytes = reader.get_section_buffer("AcDb:Handles", *info);
    ASSERT_TRUE(handles_bytes) << handles_bytes.error().to_string();
    const auto locations = dwg_stream_readers::handle_reader::read_handles(*handles_bytes);
    for (const auto& [h, at] : locations) EXPECT_LT(h.value, header->handle_seed.value);

    // R13 to R2000 locations are file offsets; the paged layouts give them
    // within the objects section.
    std::vector<std::byte> objects = *bytes;
    if (v >= DxfVersion::AC1018) {
        auto section = reader.get_section_buffer("AcDb:AcDbObjects", *info);
        ASSERT_TRUE(section) << section.error().to_string();
        objects = *section;
    }
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [h, at] : locations) offsets.emplace(h, static_cast<std::uint64_t>(at));
    const DwgObjectReader records = DwgObjectReader::create(objects, v, offsets).value();
    std::map<std::uint16_t, int> kinds;
    for (const auto& [h, at] : locations) {
        auto rec = records.read_record_at(static_cast<std::uint64_t>(at));
        ASSERT_TRUE(rec) << h.to_string() << ": " << rec.error().to_string();
        ++kinds[rec->type_code];
    }
    for (const auto& [type, count] : kinds_written(f.doc)) EXPECT_EQ(kinds[type], count) << "type " << type;
    EXPECT_GE(kinds[82] + kinds[f.doc.classes.get_by_name("LAYOUT") ? f.doc.classes.get_by_name("LAYOUT")->class_number : 82],
              2);
}

INSTANTIATE_TEST_SUITE_P(Versions, DwgFileReadBack,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1024,
                                           DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

TEST(DwgWriter, Refusals) {
    CadDocument unknown;
    unknown.version = DxfVersion::Unknown;
    EXPECT_EQ(dwg_writer::write_to_vec(unknown).error().to_string(), "Unsupported CAD version: \"Unknown version\"");

    CadDocument named;
    named.version = DxfVersion::AC1015;
    Line line = Line::make();
    line.common.rare_fields_mut().color_name = "RAL$1000";
    const Handle h = named.add_entity(line).value();
    EXPECT_EQ(dwg_writer::write_to_vec(named).error().to_string(),
              "Not implemented: Named color on entity " + h.to_string() + " requires DWG R2004 or later");
    named.version = DxfVersion::AC1018;
    EXPECT_TRUE(dwg_writer::write_to_vec(named));

    // Architectural records are refused, entities before objects.
    CadDocument arch;
    arch.version = DxfVersion::AC1032;
    ArchObject wall_style;
    wall_style.data.class_name = "AECDBWALLSTYLE";
    const Handle style = arch.allocate_handle().value();
    wall_style.handle = style;
    arch.objects.insert_or_assign(style, ObjectType(wall_style));
    EXPECT_EQ(dwg_writer::write_to_vec(arch).error().to_string(),
              "Not implemented: Cannot encode Arch object AECDBWALLSTYLE at handle " + style.to_string() +
                  " as DWG AC1032: compatible raw DWG data is required");
    ExtendedEntity wall;
    wall.data.variant = ExtendedEntityData::Variant::Named;
    wall.data.class_name = "AEC_WALL";
    const Handle w = arch.add_entity(wall).value();
    EXPECT_EQ(dwg_writer::write_to_vec(arch).error().to_string(),
              "Not implemented: Cannot encode Arch entity AEC_WALL at handle " + w.to_string() +
                  " as DWG AC1032: compatible raw DWG data is required");

    CadDocument measured;
    measured.header.measurement = 2;
    EXPECT_NE(dwg_writer::write_to_vec(measured).error().to_string().find("Invalid MEASUREMENT value: 2"),
              std::string::npos);
}

// A failed write leaves no file; a good one replaces the target whole.
TEST(DwgWriter, WritesThroughAPartialFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("dwg-writer-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto target = dir / "out.dwg";
    CadDocument bad;
    bad.version = DxfVersion::Unknown;
    EXPECT_FALSE(dwg_writer::write_to_file(bad, target));
    EXPECT_FALSE(std::filesystem::exists(target));
    CadDocument good;
    ASSERT_TRUE(dwg_writer::write_to_file(good, target));
    EXPECT_EQ(support::file::read_file(target, 1 << 24).value(), dwg_writer::write_to_vec(good).value());
    EXPECT_FALSE(dwg_writer::write_to_file(bad, target));
    EXPECT_EQ(support::file::read_file(target, 1 << 24).value(), dwg_writer::write_to_vec(good).value());
    std::filesystem::remove_all(dir);
}

TEST(DwgWriterHeader, HandleSeedAndExtents) {
    const testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(f.doc).value()).value();
    CadDocument doc = f.doc;
    doc.header.handle_seed = Handle(1);
    doc.header.extmin = {0, 0, 0};
    doc.header.extmax = {-1, 5, 5};
    const HeaderVariables h = dwg_writer::prepare_header(doc, out);
    std::uint64_t largest = 0;
    for (const auto& [handle, at] : out.handle_offsets) largest = std::max(largest, handle);
    EXPECT_EQ(h.handle_seed.value, largest + 1);
    ASSERT_TRUE(out.model_space_extents);
    EXPECT_EQ(h.extmin, out.model_space_extents->min);
    EXPECT_EQ(h.extmax, out.model_space_extents->max);
    doc.header.handle_seed = Handle(largest + 100);
    EXPECT_EQ(dwg_writer::prepare_header(doc, out).handle_seed.value, largest + 100);
}

}  // namespace
}  // namespace plotwerk::io::dwg
