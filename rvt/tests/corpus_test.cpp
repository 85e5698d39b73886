// Reads the real Revit 2014 files of the shared corpus in place.

#include <gtest/gtest.h>

#include <filesystem>

#include "rvt/basic_file_info.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/reader.hpp"

namespace {

// Only names ending in -2014.rvt are taken, because the test expects release 2014 and no PartAtom
// stream of each file. The result is sorted for a stable order, and is empty when the corpus is
// not there.
std::vector<std::filesystem::path> corpus_files() {
    std::vector<std::filesystem::path> out;
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) return out;
    for (auto& e : std::filesystem::directory_iterator(dir + "/rvt"))
        if (e.path().filename().string().ends_with("-2014.rvt")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Corpus, EveryFileOpensAndItsStreamsRead) {
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto f = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
        ASSERT_TRUE(f) << f.error().text();
        const auto names = f->stream_names();
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        for (const char* want : {"BasicFileInfo", "Formats/Latest", "Global/Latest", "Global/ElemTable"})
            EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;

        auto info = f->basic_file_info();
        ASSERT_TRUE(info) << info.error().text();
        EXPECT_EQ(info->release_year, 2014u);
        EXPECT_TRUE(info->build.has_value());
        // A missing locale becomes an empty string here and fails the comparison, where
        // dereferencing an empty optional would be undefined.
        EXPECT_EQ(info->locale.value_or(""), "ENU");
        EXPECT_FALSE(info->properties.empty());

        // These 2014 projects carry no PartAtom stream.
        auto atom_bytes = f->read_stream("PartAtom");
        // A stream that is not there is an error of its own kind, not an empty result, so a caller
        // can tell an optional stream from one that failed to read.
        ASSERT_FALSE(atom_bytes);
        EXPECT_EQ(atom_bytes.error().kind(), rvt::error::Kind::StreamNotFound);

        auto parts = f->partition_stream_names();
        EXPECT_FALSE(parts.empty());
        for (const auto& p : parts) {
            auto inf = f->inflated_partition(p);
            ASSERT_TRUE(inf) << p << ": " << inf.error().text();
            EXPECT_FALSE((*inf)->members().empty()) << p;
        }
        EXPECT_TRUE(f->unread_streams().empty());

        auto records = rvt::elem_table::parse_records(*f);
        ASSERT_TRUE(records) << records.error().text();
        // The lower bound catches a record layout that stops after a few entries, which would
        // still return a valid list.
        EXPECT_GT(records->size(), 100u);
        auto lay = rvt::elem_table::layout(*f);
        ASSERT_TRUE(lay);
        // The record length must have been recognised from the table's own content. When the ids
        // do not fit a layout, the flag is false although a layout is still returned.
        EXPECT_TRUE(lay->detected);
        std::cout << path.filename().string() << ": " << names.size() << " streams, " << parts.size() << " partitions, "
                  << records->size() << " element records of " << lay->record_len << " bytes, build "
                  << info->build.value_or("?") << "\n";
    }
}

}  // namespace
