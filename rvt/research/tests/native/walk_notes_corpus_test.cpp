// The record walks that confirm what the partition scans found are noted in
// the pass list like every other walk: the one that confirms a single Level,
// and the one that confirms arc walls.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "rvt/reader.hpp"
#include "rvt/research/arc_wall_scan.hpp"
#include "rvt/research/native_walk_notes.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

namespace nd = rvt::research::native_document;
namespace fs = std::filesystem;

const std::string kCorpus = SKELVANE_CORPUS_DIR;

// The walks noted while `run` runs.
template <typename F>
std::vector<nd::PassEntry> noted(F&& run) {
    nd::set_pass_list(true);
    run();
    auto passes = nd::take_passes();
    nd::set_pass_list(false);
    std::erase_if(passes, [](const nd::PassEntry& p) { return p.label != "extract_graphs"; });
    return passes;
}

// A corpus file opened in place; none without the corpus.
std::optional<rvt::RevitFile> corpus_file(std::string_view name) {
    const fs::path path = kCorpus + "/rvt/" + std::string(name);
    if (kCorpus.empty() || !fs::exists(path)) return std::nullopt;
    auto file = rvt::RevitFile::open_with_limits(path, {});
    EXPECT_TRUE(file) << name;
    if (!file) return std::nullopt;
    return std::move(*file);
}

TEST(WalkNotes, TheSingleLevelWalk) {
    auto file = corpus_file("walls-2020.rvt");
    if (!file) GTEST_SKIP() << "no corpus";
    std::size_t levels = 0;
    const auto passes = noted([&] { levels = rvt::recover_partition_levels(*file, 2020)->size(); });
    EXPECT_EQ(levels, 1u);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].classes, std::vector<std::string>{"Level"});
    EXPECT_EQ(passes[0].channels, std::vector<std::uint64_t>{102});
    EXPECT_GT(passes[0].streams, 0u);
}

// An ArcWall record with the values behind it: the element id at 270 and
// again at 284.
std::vector<std::byte> arc_wall(std::uint32_t id) {
    std::vector<std::byte> r(rvt::kArcWallExtendedLength + 16);
    auto put = [&](std::size_t at, const auto& v) { std::memcpy(r.data() + at, &v, sizeof v); };
    put(0, std::uint16_t{401});
    put(16, std::uint16_t{2042});
    const double coords[12] = {0, 0, 0, 5, 0, 3, 0, 0, 0, 0, 0, 0};
    put(18, coords);
    put(254, std::uint32_t{7});
    put(270, id);
    put(284, id);
    return r;
}

// A partition stream in the file's own framing: one group of channel 101,
// which no walk here reads, holding one record with the body given, then
// the terminal.
std::vector<std::byte> native_partition(rvt::RevitFile& file, std::uint64_t id, const std::vector<std::byte>& body) {
    const auto schema = file.memoised_schema_classes();
    EXPECT_TRUE(schema);
    auto tag = [&](const char* name) { return (*schema)->find(name)->tag; };
    std::vector<std::byte> b(8, std::byte{0x5A});
    auto put = [&](auto v) {
        const auto at = b.size();
        b.resize(at + sizeof v);
        std::memcpy(b.data() + at, &v, sizeof v);
    };
    const auto length = static_cast<std::uint32_t>(body.size());
    std::vector<std::byte> group(12);
    std::memcpy(group.data(), &id, 8);
    std::memcpy(group.data() + 8, &length, 4);
    group.insert(group.end(), body.begin(), body.end());
    group.resize(group.size() + 4);
    std::memcpy(group.data() + group.size() - 4, &length, 4);
    const auto payload = rvt_test::gzip_member(group);
    const auto size = static_cast<std::uint32_t>(payload.size() + 8);
    put(tag("SegmentMarker"));
    put(std::uint32_t{4});  // flags: a whole group in one segment
    put(std::uint32_t{1});  // records
    put(size);
    put(length);            // body bytes
    put(std::uint64_t{101});
    b.insert(b.end(), payload.begin(), payload.end());
    put(tag("SegmentCheckback"));
    put(size);
    put(tag("ContentMarker"));
    put(std::uint32_t{0});
    put(std::uint32_t{0xFFFFFFFF});
    return b;
}

// The 2024 template with one more partition that holds an ArcWall record:
// the record is read as a 2023 layout's, and the walk asks the file's
// native records whether the element is a wall.
TEST(WalkNotes, TheArcWallWalk) {
    auto original = corpus_file("template-2024.rte");
    if (!original) GTEST_SKIP() << "no corpus";
    std::vector<cfb_test::StreamSpec> streams;
    for (const auto& name : original->stream_names()) {
        auto bytes = original->read_stream(name);
        ASSERT_TRUE(bytes) << name;
        streams.push_back({name, std::move(*bytes)});
    }
    streams.push_back({"Partitions/9999", native_partition(*original, 4242, arc_wall(4242))});
    auto file = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(streams), {});
    ASSERT_TRUE(file) << file.error().text();

    std::shared_ptr<const rvt::PartitionArcWallScan> scan;
    const auto passes = noted([&] { scan = rvt::memoised_arc_wall_scan(*file, 2023, {}); });
    // The walk found no wall of that id, so the record is dropped.
    EXPECT_TRUE(scan->walls.empty());
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].wanted_ids, 1u);
    EXPECT_EQ(passes[0].channels, std::vector<std::uint64_t>{102});
}

}  // namespace
