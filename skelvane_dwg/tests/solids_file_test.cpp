// The solids side file of to-dxf: its name, its compact JSON text and when
// it is written (to its partial file, for to-dxf to commit with the DXF).

#include "skelvane_dwg/solids_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace skelvane_dwg {
namespace {

std::filesystem::path scratch_dir() {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "skelvane_dwg_solids_file";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SolidsFile, NameAndCompactText) {
    EXPECT_EQ(solids_file_path("out.dxf"), std::filesystem::path("out.dxf.solids.json"));
    EXPECT_EQ(solids_file_path("dir/a.b.dxf"), std::filesystem::path("dir/a.b.dxf.solids.json"));

    plotwerk::acis_step::Solids s;
    EXPECT_EQ(solids_json(s), R"({"empty":[],"steps":[]})");
    s.empty = {"2F", "A0"};
    s.steps = {"ISO-10303-21;\nNAME('a \"b\" c\\d/e é');\n", std::string("\x01\x08\t\f\r\x1f", 6)};
    s.converted = {"30"};  // not written: it only feeds the summary line
    const std::string text = solids_json(s);
    EXPECT_EQ(text, R"({"empty":["2F","A0"],"steps":["ISO-10303-21;\nNAME('a \"b\" c\\d/e é');\n","\u0001\b\t\f\r\u001f"]})");
    const auto back = nlohmann::json::parse(text);
    EXPECT_EQ(back["steps"][0].get<std::string>(), s.steps[0]);
}

TEST(SolidsFile, WrittenOnlyWhenThereIsASolid) {
    const auto dir = scratch_dir();
    const auto input = dir / "in.dwg";
    std::ofstream(input) << "AC1018";
    const auto output = dir / "out.dxf";
    const auto side = solids_file_path(output);

    // Nothing to write: no partial file.
    auto none = write_solids_partial(output, {}, input);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    // Written beside the side file, in place once committed.
    plotwerk::acis_step::Solids only_empty;
    only_empty.empty = {"2F"};
    auto written = write_solids_partial(output, only_empty, input);
    ASSERT_TRUE(written && written->has_value());
    EXPECT_FALSE(std::filesystem::exists(side));
    ASSERT_TRUE((*written)->commit());
    EXPECT_EQ(file_text(side), R"({"empty":["2F"],"steps":[]})");

    // A side file that cannot be made is one message.
    const auto r = write_solids_partial(dir / "missing" / "out.dxf", only_empty, input);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot write the solids: " + (dir / "missing" / "out.dxf.solids.json").string() +
                             ": no such file or directory");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace skelvane_dwg
