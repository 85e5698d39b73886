// Through a DWG file every table keeps the order its records were read in,
// which need not be the order of their handles: a DWG file reads its
// records in handle order, and its table controls list them in the table's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::dxf;

template <typename T>
std::vector<std::string> names(const Table<T>& table) {
    std::vector<std::string> out;
    for (const T& r : table) out.push_back(r.name);
    return out;
}

// Application ids, layers and line types listed against the order of their
// handles, records the new drawing holds of its own ("0", "ACAD",
// "AcadAnnotative", "Continuous") among them and after others.
const std::string kTables = dxf({
    {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {9, "$HANDSEED"}, {5, "200"},
    {0, "ENDSEC"},
    {0, "SECTION"}, {2, "TABLES"},
    {0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {70, "5"},
    {0, "LTYPE"}, {5, "14"}, {2, "ByBlock"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"},
    {0, "LTYPE"}, {5, "15"}, {2, "ByLayer"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"},
    {0, "LTYPE"}, {5, "70"}, {2, "Zigzag"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"},
    {0, "LTYPE"}, {5, "16"}, {2, "Continuous"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"},
    {0, "LTYPE"}, {5, "68"}, {2, "Dashed"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"},
    {0, "ENDTAB"},
    {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "3"},
    {0, "LAYER"}, {5, "40"}, {2, "Walls"}, {70, "0"}, {62, "7"}, {6, "Continuous"},
    {0, "LAYER"}, {5, "10"}, {2, "0"}, {70, "0"}, {62, "7"}, {6, "Continuous"},
    {0, "LAYER"}, {5, "30"}, {2, "Doors"}, {70, "0"}, {62, "7"}, {6, "Continuous"},
    {0, "ENDTAB"},
    {0, "TABLE"}, {2, "APPID"}, {5, "9"}, {70, "4"},
    {0, "APPID"}, {5, "12"}, {2, "ACAD"}, {70, "0"},
    {0, "APPID"}, {5, "90"}, {2, "ZETA"}, {70, "0"},
    {0, "APPID"}, {5, "80"}, {2, "AcadAnnotative"}, {70, "0"},
    {0, "APPID"}, {5, "85"}, {2, "ALPHA"}, {70, "0"},
    {0, "ENDTAB"},
    {0, "ENDSEC"}, {0, "EOF"},
});

TEST(TableOrder, TablesKeepTheirOrderThroughDwg) {
    const CadDocument read = testing::read_dxf_text(kTables);
    const std::vector<std::string> line_types = {"ByBlock", "ByLayer", "Zigzag", "Continuous", "Dashed"};
    const std::vector<std::string> layers = {"Walls", "0", "Doors"};
    // "ACAD" comes first, then the new drawing's own application ids that
    // the file does not name.
    const std::vector<std::string> apps = {"ACAD", "AcCmTransparency", "AcAecLayerStandard", "ZETA", "AcadAnnotative",
                                           "ALPHA"};
    EXPECT_EQ(names(read.line_types), line_types);
    EXPECT_EQ(names(read.layers), layers);
    EXPECT_EQ(names(read.app_ids), apps);
    const CadDocument back = testing::via_dxf(testing::via_dwg(read));
    EXPECT_EQ(names(back.line_types), line_types);
    EXPECT_EQ(names(back.layers), layers);
    EXPECT_EQ(names(back.app_ids), apps);
}

// A real drawing whose application ids are not in handle order keeps them
// through DXF, DWG and DXF again.
TEST(TableOrder, CorpusDrawingKeepsItsApplicationOrder) {
    const auto input = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dwg" / "desk-ac1021.dwg";
    if (!std::filesystem::exists(input)) GTEST_SKIP() << "corpus not present";
    auto reader = dwg_reader::DwgReader::from_file_with_options(input, {});
    ASSERT_TRUE(reader);
    auto dwg = std::move(*reader).read();
    ASSERT_TRUE(dwg) << dwg.error().to_string();
    const CadDocument first = testing::via_dxf(*dwg);
    const std::vector<std::string> apps = {"ACAD",           "AcCmTransparency", "AcAecLayerStandard",
                                           "AcadAnnotative", "ACAD_MLEADERVER",  "REVIT"};
    EXPECT_EQ(names(first.app_ids), apps);
    CadDocument converted = first;
    converted.version = DxfVersion::AC1032;
    EXPECT_EQ(names(testing::via_dxf(testing::via_dwg(converted)).app_ids), apps);
}

}  // namespace
}  // namespace plotwerk::io::dwg
