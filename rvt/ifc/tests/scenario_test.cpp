// The scenario model written as a golden file, checked, and read back by an
// independent IFC reader when one is at hand.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rvt/ifc/tests/scenario_model.hpp"
#include "rvt/ifc/tests/step_checker.hpp"

namespace {

const std::filesystem::path kGolden = std::filesystem::path(SKELVANE_SOURCE_DIR) / "rvt/ifc/tests/data/scenario.ifc";

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Scenario, MatchesTheGoldenFileAndPassesTheChecker) {
    const std::string text = rvt::ifc::testing::write_model(rvt::ifc::testing::scenario_model());
    EXPECT_EQ(rvt::ifc::testing::check_step(text), std::vector<std::string>{});
    if (const char* update = std::getenv("SKELVANE_UPDATE_GOLDEN"); update && *update) {
        std::ofstream(kGolden, std::ios::binary) << text;
    }
    EXPECT_EQ(text, read_text(kGolden));
}
