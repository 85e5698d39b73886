#pragma once
// Reading back what the DWG writer wrote: the drawing of a written file
// (header, classes and every object record, through the document builder),
// and the write-read-write-read cycle the entity encoder tests run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"

namespace plotwerk::io::dwg::testing {

// The versions the writer writes, and those from R2000 on, for suites
// whose tests are named by their version.
inline const ::testing::internal::ParamGenerator<DxfVersion> kWrittenVersions = ::testing::Values(
    DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1024,
    DxfVersion::AC1027, DxfVersion::AC1032);
inline const ::testing::internal::ParamGenerator<DxfVersion> kVersionsFromR2000 =
    ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1024,
                      DxfVersion::AC1027, DxfVersion::AC1032);

inline std::string version_name(const ::testing::TestParamInfo<DxfVersion>& info) {
    return std::string(dxf_version_name(info.param));
}

// The drawing of a written file: header, classes and every object record.
inline CadDocument read_drawing(const std::vector<std::byte>& bytes) {
    DwgContainerReader reader(std::make_shared<const std::vector<std::byte>>(bytes), false);
    const DwgFileHeaderInfo info = reader.read_file_header().value();
    const DxfVersion v = parse_dxf_version(info.version_text).value();
    CadDocument doc;
    doc.version = v;
    doc.source_version = static_cast<std::uint8_t>(v);
    doc.header =
        dwg_stream_readers::header_reader::read_header_with_encoding(
            reader.get_section_buffer("AcDb:Header", info).value(), v, info.maintenance_version, std::nullopt)
            .value();
    doc.classes = {};
    const auto classes = dwg_stream_readers::classes_reader::read_classes_with_encoding(
                             reader.get_section_buffer("AcDb:Classes", info).value(), v,
                             info.maintenance_version, std::nullopt)
                             .value();
    for (const DxfClass& c : classes.classes) doc.classes.add_or_update(c);
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [h, at] : dwg_stream_readers::handle_reader::read_handles(
             reader.get_section_buffer("AcDb:Handles", info).value()))
        offsets.emplace(h, static_cast<std::uint64_t>(at));
    std::vector<std::byte> objects =
        v >= DxfVersion::AC1018 ? reader.get_section_buffer("AcDb:AcDbObjects", info).value() : bytes;
    DwgDocumentBuilder builder(DwgObjectReader::create(std::move(objects), v, std::move(offsets)).value(),
                               false);
    const DwgBuildOutcome outcome = std::move(builder).build(doc);
    EXPECT_EQ(outcome.failed, 0u);
    return doc;
}

// The drawing read back from its file, and read back once more after
// writing what was read. Writing the same drawing twice gives the same
// bytes.
struct ReadBack {
    CadDocument first;
    CadDocument second;
};

inline ReadBack write_and_read_twice(const CadDocument& doc) {
    const std::vector<std::byte> bytes = dwg_writer::write_to_vec(doc).value();
    EXPECT_EQ(dwg_writer::write_to_vec(doc).value(), bytes);
    ReadBack out;
    out.first = read_drawing(bytes);
    out.second = read_drawing(dwg_writer::write_to_vec(out.first).value());
    return out;
}

}  // namespace plotwerk::io::dwg::testing
