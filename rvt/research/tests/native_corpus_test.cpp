// The native readers over the real Revit 2014 files of the shared corpus.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/schema_registry.hpp"

namespace {

// The directory iterator gives no fixed order, so the paths are sorted to keep runs comparable. An
// unset folder or one without "rvt" yields an empty list, which the test turns into a skip.
std::vector<std::filesystem::path> corpus_files() {
    const std::string dir = SKELVANE_CORPUS_DIR;
    std::vector<std::filesystem::path> files;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) return files;
    for (auto& e : std::filesystem::directory_iterator(dir + "/rvt")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(NativeCorpus, SchemaRegistryParses) {
    auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto f = rvt::RevitFile::open_with_limits(path, {});
        ASSERT_TRUE(f);
        auto stored = f->read_stream("Formats/Latest");
        ASSERT_TRUE(stored);
        // The checksums come out first because the compressed member is read from offset 0 of the
        // stripped bytes. Output is capped at 1 << 28 bytes, 256 MiB.
        auto inflated = rvt::compression::inflate_member_at_with_limits(
            rvt::compression::strip_revit_page_checksums(*stored), 0, 1u << 28);
        ASSERT_TRUE(inflated);
        auto reg = rvt::research::schema_registry::parse(inflated->first);
        ASSERT_TRUE(reg) << reg.error().text();
        EXPECT_EQ(reg->classes.size(), 3619u);
        // Equality shows that the parser consumed the whole inflated stream and left no tail.
        EXPECT_EQ(reg->bytes_read, inflated->first.size());
        for (const char* name : {"ContentMarker", "ContentKey", "SegmentMarker", "SegmentCheckback"})
            EXPECT_TRUE(reg->named(name)) << name;
    }
}

}  // namespace
