// to-dwg names on standard error the kinds of entity and object that the
// DWG file leaves out, one line per kind, and still writes the file; it
// refuses a drawing with records it cannot carry at all; the solids of a
// DXF file reach the DWG file with their modeler data.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <span>
#include <fstream>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/entry.hpp"
#include "support/tests/subprocess.hpp"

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
              "cannot write DWG: " + run.dwg +
                  ": Not implemented: Cannot encode custom entity ACME_WIDGET at handle 0x2B as DWG AC1032: "
                  "compatible raw DWG data is required");
    EXPECT_EQ(run.err.find("left out"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(run.dwg));
    EXPECT_TRUE(subprocess_test::partials_of(run.dwg).empty());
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

// Entities by kind, less the block begin and end records.
std::map<std::string, std::size_t> entity_kinds(const plotwerk::CadDocument& doc) {
    std::map<std::string, std::size_t> out;
    for (const auto& e : doc.entities)
        if (!e->get_if<plotwerk::Block>() && !e->get_if<plotwerk::BlockEnd>()) ++out[std::string(e->entity_type())];
    return out;
}

// Line types that carry handles and lines that carry none: the handles the
// lines are given pass those of the line types, and no line may take one
// (a written file keeps one record per handle). Every entity reaches the
// DWG file and comes back from it as DXF.
TEST(ToDwg, KeepsEveryEntityWhenTheTablesCarryHandles) {
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + "handles.dxf", dwg = dir + "handles.dwg", back = dir + "handles-back.dxf";
    {
        std::ofstream out(dxf, std::ios::binary);
        out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n5\n5\n";
        for (const char* h : {"40", "41", "50"})
            out << "0\nLTYPE\n5\n" << h << "\n2\nDASH" << h << "\n70\n0\n3\ndash\n72\n65\n73\n0\n40\n0\n";
        out << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 60; ++i)
            out << "0\n" << (i % 3 == 0 ? "CIRCLE" : "LINE") << "\n8\n0\n10\n" << i << "\n20\n0\n30\n0\n"
                << (i % 3 == 0 ? "40\n1\n" : "11\n1\n21\n1\n31\n0\n");
        out << "0\nENDSEC\n0\nEOF\n";
    }
    for (const std::string& f : {dwg, back}) std::filesystem::remove(f);
    ::testing::internal::CaptureStdout();
    auto to_dwg = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    auto to_dxf = skelvane_dwg::run(std::vector<std::string>{"to-dxf", dwg, back});
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(to_dwg) << to_dwg.error();
    ASSERT_TRUE(to_dxf) << to_dxf.error();
    auto read_dxf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(text)));
        EXPECT_TRUE(reader);
        auto doc = std::move(*reader).read();
        EXPECT_TRUE(doc) << doc.error().to_string();
        return doc ? std::move(*doc) : plotwerk::CadDocument{};
    };
    const auto kinds = entity_kinds(read_dxf(dxf));
    EXPECT_EQ(kinds, (std::map<std::string, std::size_t>{{"CIRCLE", 20}, {"LINE", 40}}));
    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(dwg, {});
    ASSERT_TRUE(reader);
    auto written = std::move(*reader).read();
    ASSERT_TRUE(written) << written.error().to_string();
    EXPECT_EQ(entity_kinds(*written), kinds);
    EXPECT_NE(written->line_types.get("DASH50"), nullptr);
    EXPECT_EQ(entity_kinds(read_dxf(back)), kinds);
}

}  // namespace
