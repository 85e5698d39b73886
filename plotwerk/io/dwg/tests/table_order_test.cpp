// Through a DWG file every table keeps the order its records were read in,
// which need not be the order of their handles: a DWG file reads its
// records in handle order, and its table controls list them in the table's.
// The two space block records, which a DWG holds no place for, come first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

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

// The names of the blocks in the BLOCKS section of the drawing's DXF.
std::vector<std::string> blocks_section_names(const CadDocument& doc) {
    const auto text = dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(text);
    if (!text) return {};
    namespace checker = dxf::writer::testing;
    const std::vector<checker::Pair> pairs = checker::read_pairs(*text);
    std::vector<std::string> out;
    bool in_blocks = false, in_block = false;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        if (code == 0) in_block = value == "BLOCK";
        if (code == 0 && value == "SECTION") in_blocks = pairs[i + 1] == checker::Pair{2, "BLOCKS"};
        if (in_blocks && in_block && code == 2) {
            out.push_back(value);
            in_block = false;
        }
    }
    return out;
}

// *Model_Space and then *Paper_Space come first in the block table and in
// BLOCKS, as the authoring application's DXF lists them, whatever their
// handles: a file whose paper space has the lower handle (fireplace, 1B and
// 1F) through DXF, DWG and DXF, and a DWG read (desk, 71 and 75).
TEST(TableOrder, TheSpaceBlocksComeFirstThroughDwg) {
    const auto corpus = std::filesystem::path(SKELVANE_CORPUS_DIR);
    const auto fireplace = corpus / "dxf" / "fireplace-ac1015.dxf";
    const auto desk = corpus / "dwg" / "desk-ac1021.dwg";
    if (!std::filesystem::exists(fireplace) || !std::filesystem::exists(desk)) GTEST_SKIP() << "corpus not present";
    std::ifstream in(fireplace, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto reader = dwg_reader::DwgReader::from_file_with_options(desk, {});
    ASSERT_TRUE(reader);
    auto desk_read = std::move(*reader).read();
    ASSERT_TRUE(desk_read) << desk_read.error().to_string();
    const CadDocument fireplace_read = testing::read_dxf_text(text);
    for (const auto& [what, doc] : {std::pair{"fireplace-ac1015.dxf through DWG", testing::via_dwg(fireplace_read)},
                                    std::pair{"desk-ac1021.dwg", *desk_read}}) {
        SCOPED_TRACE(what);
        ASSERT_GE(doc.block_records.size(), 2u);
        EXPECT_TRUE(doc.block_records.at(0).is_model_space()) << doc.block_records.at(0).name;
        EXPECT_TRUE(doc.block_records.at(1).is_paper_space()) << doc.block_records.at(1).name;
        const std::vector<std::string> blocks = blocks_section_names(doc);
        ASSERT_GE(blocks.size(), 2u);
        EXPECT_EQ(blocks[0], doc.block_records.at(0).name);
        EXPECT_EQ(blocks[1], doc.block_records.at(1).name);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
