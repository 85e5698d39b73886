// to-dwg names on standard error the kinds of entity and object that the
// DWG file leaves out, one line per kind, and still writes the file; the
// solids of a DXF file reach the DWG file with their modeler data.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/entry.hpp"

namespace {

TEST(ToDwg, SaysWhatItLeavesOut) {
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + "left-out.dxf", dwg = dir + "left-out.dwg";
    {
        std::ofstream out(dxf, std::ios::binary);
        out << "0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
               "0\nACME_WIDGET\n5\n2B\n8\n0\n"
               "0\nACME_WIDGET\n5\n2C\n8\n0\n"
               "0\nENDSEC\n0\nEOF\n";
    }
    std::filesystem::remove(dwg);
    ::testing::internal::CaptureStderr();
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(std::filesystem::exists(dwg));
    EXPECT_NE(err.find("left out 2 ACME_WIDGET entities: no DWG encoder\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("LINE"), std::string::npos) << err;
}

TEST(ToDwg, SolidsKeepTheirModel) {
    // A DXF file of AC1032 keeps the solid's SAB data in its ACDSDATA
    // section; the DWG file keeps it in its data store.
    plotwerk::CadDocument doc;
    doc.version = plotwerk::DxfVersion::AC1032;
    plotwerk::Solid3D solid = plotwerk::Solid3D::make();
    solid.acis_data.sat = plotwerk::AcisData::strip_sat_terminator(plotwerk::acis::testing::kSampleSolidSat);
    const plotwerk::Handle h = doc.add_entity(solid).value();
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + "solid.dxf", dwg = dir + "solid.dwg";
    ASSERT_TRUE((plotwerk::io::dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(doc.version), false}.write_to_file(dxf)));
    std::filesystem::remove(dwg);
    ::testing::internal::CaptureStderr();
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(err.find("3DSOLID"), std::string::npos) << err;

    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(dwg, {});
    ASSERT_TRUE(reader);
    auto back = std::move(*reader).read();
    ASSERT_TRUE(back);
    const plotwerk::EntityType* e = back->get_entity(h);
    ASSERT_TRUE(e && e->get_if<plotwerk::Solid3D>());
    const plotwerk::AcisData& data = e->get_if<plotwerk::Solid3D>()->acis_data;
    ASSERT_TRUE(data.is_binary);
    auto model = plotwerk::acis::SabReader::read_with_consumed(data.sab);
    ASSERT_TRUE(model);
    EXPECT_EQ(plotwerk::acis::SatWriter::write(model->document), plotwerk::acis::testing::kSampleSolidSat);
}

}  // namespace
