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
CadDocument read_drawing(const std::vector<std::byte>& bytes);

// The drawing read back from its file, and read back once more after
// writing what was read. Writing the same drawing twice gives the same
// bytes.
struct ReadBack {
    CadDocument first;
    CadDocument second;
};

ReadBack write_and_read_twice(const CadDocument& doc);

}  // namespace plotwerk::io::dwg::testing
