// Walks the real Revit 2014 files of the shared corpus in place.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/walker.hpp"

namespace {

TEST(WalkerCorpus, GrammarParsesAndWalkReturnsElements) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir + "/rvt")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto f = rvt::RevitFile::open_with_limits(path, {});
        ASSERT_TRUE(f);
        auto schema = f->memoised_schema_classes();
        ASSERT_TRUE(schema) << schema.error().text();
        EXPECT_FALSE((*schema)->error) << *(*schema)->error;
        EXPECT_GT((*schema)->classes.size(), 1000u);
        auto release = f->layout_release();
        ASSERT_TRUE(release);
        EXPECT_EQ(*release, 2014u);
        auto walked = rvt::walker::walk_shared(*f, 80, {}, {});
        ASSERT_TRUE(walked) << walked.error().text();
        std::map<std::string, int> classes;
        for (const auto& e : **walked) ++classes[e.class_name];
        std::cout << path.filename().string() << ": " << (*schema)->classes.size() << " classes, " << (*walked)->size()
                  << " elements:";
        for (const auto& [c, n] : classes) std::cout << " " << c << "=" << n;
        std::cout << "\n";
    }
}

}  // namespace
