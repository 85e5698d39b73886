// Walks the real Revit 2014 files of the shared corpus in place.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "rvt/compression.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_walk.hpp"

namespace {

TEST(WalkerCorpus, GrammarParsesAndWalkReturnsElements) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir + "/rvt"))
        if (e.path().filename().string().ends_with("-2014.rvt")) files.push_back(e.path());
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
        // These 2014 files declare their walls as SWall, ArcWall and VWall. The
        // forgiving scan finds no tag word behind "SWall" (the word there is a
        // plain base reference) and no fields behind ArcWall and VWall, so no
        // wall can become a candidate of the walk.
        for (const char* wall : {"SWall", "ArcWall", "VWall"}) EXPECT_TRUE((*schema)->find(wall)) << wall;
        auto stored = f->read_stream("Formats/Latest");
        ASSERT_TRUE(stored);
        auto inflated = rvt::compression::inflate_member_at_with_limits(rvt::compression::strip_revit_page_checksums(*stored), 0,
                                                                        1u << 28);
        ASSERT_TRUE(inflated);
        const auto table = rvt::formats::parse_schema_with_scan_limit(inflated->first);
        for (const auto& c : table.classes) {
            if (c.name == "SWall") {
                EXPECT_FALSE(c.tag);
            }
            if (c.name == "ArcWall" || c.name == "VWall") {
                EXPECT_LT(c.fields.size(), 3u);
            }
        }
        auto walked = rvt::research::element_walk::walk_shared(*f, 80, {}, {});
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
