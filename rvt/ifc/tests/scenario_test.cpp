// The scenario model written as a golden file, checked, and read back by an
// independent IFC reader when one is at hand.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs a program with arguments, without a shell; its exit status or -1.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// web-ifc comes from scripts/install-web-ifc; without Node.js or the package
// the test is skipped.
TEST(Scenario, IsReadByWebIfc) {
    const std::filesystem::path modules = std::filesystem::path(SKELVANE_SOURCE_DIR) / "build/web-ifc/node_modules";
    if (run({"node", "--version"}) != 0) GTEST_SKIP() << "Node.js not found";
    if (!std::filesystem::exists(modules / "web-ifc")) GTEST_SKIP() << "web-ifc not installed (scripts/install-web-ifc)";
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("skelvane_scenario_" + std::to_string(::getpid()) + ".ifc");
    std::ofstream(file, std::ios::binary) << rvt::ifc::testing::write_model(rvt::ifc::testing::scenario_model());
    const std::string script = std::string(SKELVANE_SOURCE_DIR) + "/rvt/ifc/tests/read_with_web_ifc.js";
    const int status = run({"node", script, modules.string(), file.string()});
    std::filesystem::remove(file);
    EXPECT_EQ(status, 0);
}
