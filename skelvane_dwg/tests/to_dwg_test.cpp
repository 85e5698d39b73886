// to-dwg names on standard error the kinds of entity and object that the
// DWG file leaves out, one line per kind, and still writes the file; it
// refuses a drawing with records it cannot carry at all; the solids of a
// DXF file reach the DWG file with their modeler data.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/entry.hpp"

namespace {

struct ToDwgRun {
    std::expected<void, std::string> result;
    std::string err;
    std::string dwg;
};

// to-dwg over a DXF of a line at 2A and the entity at 2B given.
ToDwgRun to_dwg_with(const std::string& name, std::string_view entity) {
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + name + ".dxf", dwg = dir + name + ".dwg";
    {
        std::ofstream out(dxf, std::ios::binary);
        out << "0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
            << entity << "0\nENDSEC\n0\nEOF\n";
    }
    std::filesystem::remove(dwg);
    ::testing::internal::CaptureStderr();
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    return {std::move(r), ::testing::internal::GetCapturedStderr(), dwg};
}

TEST(ToDwg, SaysWhatItLeavesOut) {
    // A solid whose SAT text does not parse reaches the file without its
    // model.
    const ToDwgRun run =
        to_dwg_with("left-out", "0\n3DSOLID\n5\n2B\n8\n0\n100\nAcDbModelerGeometry\n70\n1\n1\nnot a model\n");
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(std::filesystem::exists(run.dwg));
    EXPECT_NE(run.err.find("left out 1 3DSOLID entity: ACIS data left out: its SAT text does not convert to SAB\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("LINE"), std::string::npos) << run.err;
}

// An entity of a kind no reader knows has, read from DXF, no DWG record to
// copy: the write is refused and no file is made.
TEST(ToDwg, RefusesCustomEntitiesWithoutTheirRecord) {
    const ToDwgRun run = to_dwg_with("custom", "0\nACME_WIDGET\n5\n2B\n8\n0\n");
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error(),
              "cannot write DWG: Not implemented: Cannot encode custom entity ACME_WIDGET at handle 0x2B as DWG AC1032: "
              "compatible raw DWG data is required");
    EXPECT_EQ(run.err.find("left out"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(run.dwg));
    EXPECT_FALSE(std::filesystem::exists(run.dwg + ".partial"));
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
