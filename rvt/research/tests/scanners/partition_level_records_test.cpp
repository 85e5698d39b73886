// Level name blocks, the chains of records, and the Levels of the corpus.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <map>

#include "rvt/reader.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/partition_levels.hpp"

namespace {

namespace plr = rvt::research::partition_level_records;
using Bytes = std::vector<std::byte>;

// Appends the in-memory bytes of v, so the width on the stream is sizeof(T). Callers name T to
// keep an integer literal from going in at the width of int.
template <typename T>
void put(Bytes& b, T v) {
    std::byte raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
}
void fill(Bytes& b, std::size_t n, std::uint8_t v) { b.insert(b.end(), n, std::byte{v}); }
// The count is in UTF-16 units, not bytes, and no terminator follows: "Level 1" becomes the word 7
// and then 14 bytes.
void put_name(Bytes& b, const std::u16string& name) {
    put<std::uint32_t>(b, static_cast<std::uint32_t>(name.size()));
    for (const char16_t c : name) put<std::uint16_t>(b, c);
}

const plr::Marker kPlane = {std::byte{5}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0x48}, std::byte{0x02}};
const plr::Marker kFramed = {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0x21},
                             std::byte{0x00}};

// The defaults make a block that the finder accepts. A case below overrides at most one field, so
// a refusal or a lost setting can be put down to that field alone.
struct Block64 {
    std::uint64_t owner = 77;
    std::u16string name = u"Level 1";
    double elevation = 10.0;
    std::size_t run = 56;
    std::uint8_t pad = 0;
    bool repeat = true;
    std::uint8_t setting = 1;
    // Upper half of the u64 id whose lower half is 5; a value of 1 makes that id 2^32 + 5.
    std::uint32_t upper_id = 0;
};

// Lays out one block in stream order. With the defaults the owner is at 3, the pad byte at 67, the
// name's count at 70 and its units from 74 to 88, the plane marker at 115 and the elevation at
// 170. A longer name or run shifts what follows it.
Bytes block64(const Block64& k) {
    Bytes b;
    fill(b, 3, 0x11);
    put<std::uint64_t>(b, k.owner);
    fill(b, k.run, 0xFF);
    put<std::uint8_t>(b, k.pad);
    fill(b, 2, 0);
    put_name(b, k.name);
    fill(b, 8, 0xFF);  // the Building Story anchor, an f64, a u64 id, the setting
    fill(b, 1, 0);
    fill(b, 1, 1);
    put<double>(b, 0.0);
    put<std::uint32_t>(b, 5);
    put<std::uint32_t>(b, k.upper_id);
    put<std::uint8_t>(b, k.setting);
    b.insert(b.end(), kPlane.begin(), kPlane.end());
    fill(b, 49, 0);  // up to the elevation at m + 55
    put<double>(b, k.elevation);
    fill(b, 4, 0x22);
    // The copy starts 28 bytes after the first elevation ends: 4 filler bytes and 24 zeros.
    // Without it the buffer ends 12 bytes after the elevation, before a copy could start.
    if (k.repeat) {
        fill(b, 24, 0);
        put<double>(b, k.elevation);
    }
    fill(b, 8, 0x33);
    return b;
}

TEST(LevelNameBlocks, WideBlocksAndTheirChecks) {
    std::u16string surrogate = u"Level ";
    surrogate.push_back(char16_t{0xD800});
    const struct {
        std::string_view what;
        Block64 block;
        bool found;
        // Can be empty for a found block too: a setting byte of 2 or an upper id word of 1 loses
        // only this flag, while the owner and elevation are still reported.
        std::optional<bool> setting;
    } cases[] = {
        {"plain", {}, true, true},
        {"run of 57", {.run = 57}, false, {}},
        {"pad byte 1", {.pad = 1}, true, true},
        {"129 units", {.name = std::u16string(129, u'a')}, false, {}},
        {"a tab", {.name = u"Level\t1"}, false, {}},
        {"unpaired surrogate", {.name = surrogate}, false, {}},
        {"undeclared owner", {.owner = 78}, false, {}},
        {"owner 2^32", {.owner = 1ull << 32}, false, {}},
        {"elevation 1e7", {.elevation = 1e7}, true, true},
        {"elevation 1e7 + 0.5", {.elevation = 1e7 + 0.5}, false, {}},
        {"plane data not repeated", {.repeat = false}, false, {}},
        {"setting 2", {.setting = 2}, true, std::nullopt},
        {"setting 0", {.setting = 0}, true, false},
        {"upper id word 1", {.upper_id = 1}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes b = block64(c.block);
        // The 8 and 56 equal the owner's width and the default run, and 77 is the one declared id.
        // A run of 57 puts the name one byte too far from its owner.
        const auto blocks = plr::find_name_blocks_sized(b, {77}, kPlane, 8, 56);
        ASSERT_EQ(blocks.size(), c.found ? 1u : 0u);
        if (!c.found) continue;
        EXPECT_EQ(blocks[0].element_id, 77u);
        EXPECT_EQ(blocks[0].id_offset, 3u);
        EXPECT_EQ(blocks[0].elevation, c.block.elevation);
        EXPECT_EQ(blocks[0].building_story, c.setting);
    }
    EXPECT_TRUE(plr::find_name_blocks_sized(block64({}), {}, kPlane, 8, 56).empty());
}

TEST(LevelNameBlocks, FramedPlaneElevations) {
    // x lands at byte 26 after a zero frame and at 28 after an 0xFF frame, which brings two more
    // bytes. The copy starts 24 bytes after x in both.
    const auto framed = [](std::uint8_t frame, double x, double copy) {
        Bytes b(kFramed.begin(), kFramed.end());
        put<std::uint8_t>(b, frame);
        fill(b, 3, frame);
        if (frame == 0xFF) fill(b, 2, 0x44);
        fill(b, 16, 0);
        put<double>(b, x);
        fill(b, 16, 0);
        put<double>(b, copy);
        return b;
    };
    // The two copies must match in every bit: flipping the lowest bit of 12.5 is enough for a
    // refusal. The smallest subnormal, 5e-324, is refused although its copies agree, while 0.0 is
    // a valid elevation.
    const struct {
        Bytes bytes;
        std::optional<double> value;
    } cases[] = {
        {framed(0, 12.5, 12.5), 12.5},
        {framed(0xFF, -4.0, -4.0), -4.0},
        {framed(0, 12.5, std::bit_cast<double>(std::bit_cast<std::uint64_t>(12.5) ^ 1)), std::nullopt},
        {framed(0, 5e-324, 5e-324), std::nullopt},
        {framed(7, 1.0, 1.0), std::nullopt},
        {framed(0, 0.0, 0.0), 0.0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(plr::framed_plane_elevation(cases[i].bytes, 0, kFramed), cases[i].value) << i;
    // The buffer is 58 bytes long, so offset 1000 checks that a position past the end gives no
    // value.
    EXPECT_FALSE(plr::framed_plane_elevation(framed(0, 1, 1), 1000, kFramed));
}

TEST(LevelRecords, ChainsAndSpans) {
    // Two chain records of the closing tag 0x05AB, then bytes that break it.
    Bytes b;
    // Each record takes 36 bytes: the id, the size 20, a tag stored as 0x05AB - 12 = 0x059F, zeros
    // up to byte 28, one more word, and the size again at byte 32. The end is start + size, so the
    // second record runs from 36 to 56.
    for (const std::uint64_t id : {7u, 8u}) {
        const std::size_t start = b.size();
        put<std::uint64_t>(b, id);
        put<std::uint32_t>(b, 20);
        put<std::uint16_t>(b, static_cast<std::uint16_t>(0x05AB - 12));
        b.resize(start + 28);
        put<std::uint32_t>(b, id == 7 ? 0u : 0x01000000u);
        put<std::uint32_t>(b, 20);
    }
    fill(b, 12, 0x55);
    const auto chain = plr::partition_record_chain(b, 0x05AB);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1].start, 36u);
    EXPECT_EQ(chain[1].end, 56u);
    EXPECT_EQ(chain[1].id, 8u);

    // A 32-bit record: id, size, tag, and the size again at its end.
    Bytes r;
    fill(r, 5, 0x66);
    put<std::uint32_t>(r, 42);
    put<std::uint32_t>(r, 16);
    put<std::uint16_t>(r, 0x0123);
    // The size 16 counts from the record's start at 5, which gives the end 21; the second copy of
    // the size sits 8 bytes further on, at 29.
    r.resize(5 + 16 + 8);
    put<std::uint32_t>(r, 16);
    fill(r, 8, 0);
    const auto spans = plr::record_spans(r, 0x0123, {42});
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 5u);
    EXPECT_EQ(spans[0].end, 21u);
    EXPECT_TRUE(plr::record_spans(r, 0x0123, {41}).empty());
    EXPECT_TRUE(plr::record_spans(r, 0x0123, {}).empty());
}

TEST(LevelRecords, CorpusLevels) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    // The names and elevations (feet) of each file's Levels, bottom to top.
    using Levels = std::vector<std::pair<std::string, double>>;
    const Levels two_storeys{{"Level 1", 0.0}, {"Level 2", 10.0}};
    const std::map<std::string, Levels> expected{
        {"ceiling-2014.rvt", two_storeys},
        {"model-line-2014.rvt", two_storeys},
        {"wall-level1-to-level2-2014.rvt", two_storeys},
        {"wall-profile-square-opening-2014.rvt", two_storeys},
        {"structural-model-2016.rvt", two_storeys},
        {"little-house-2019.rvt", {{"Level 1", 0.0}, {"Level 2", 13.1234}}},
        {"openings-2022.rvt", {{"Level 1", 0.0}, {"Level 2", 20.0}, {"Level 3", 30.0}}},
        // One Level, confirmed by the Level element records.
        {"walls-2020.rvt", {{"Level 1", 0.0}}},
        {"template-2024.rte", {{"Level 1", 0.0}}},
        {"desk-family-2017.rfa", {}},
    };
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/rvt")) {
        const auto name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto want = expected.find(name);
        // The directory drives the loop, so a file without an entry in the table is passed over.
        if (want == expected.end()) continue;
        auto file = rvt::RevitFile::open_with_limits(entry.path(), rvt::OpenLimits{});
        ASSERT_TRUE(file);
        auto release = file->layout_release();
        ASSERT_TRUE(release);
        auto levels = rvt::recover_partition_levels(*file, *release);
        ASSERT_TRUE(levels);
        // The sizes must agree before the loop indexes both lists; a mismatch ends the whole test,
        // not just this file.
        ASSERT_EQ(levels->size(), want->second.size());
        for (std::size_t k = 0; k < levels->size(); ++k) {
            EXPECT_EQ((*levels)[k].name, want->second[k].first);
            EXPECT_NEAR((*levels)[k].elevation, want->second[k].second, 1e-4);
            EXPECT_EQ((*levels)[k].building_storey, true);
        }
        // The checks below read the first Level, which a file with an empty list does not have.
        if (levels->empty()) continue;

        // With value-source notes on, each Level says where its block was.
        file->value_sources().emplace();
        ASSERT_EQ(rvt::recover_partition_levels(*file, *release)->size(), levels->size());
        const auto& notes = *file->value_sources();
        ASSERT_TRUE(notes.contains((*levels)[0].element_id));
        const auto& source = notes.at((*levels)[0].element_id).front();
        EXPECT_EQ(source.field, "level_block");
        EXPECT_TRUE(source.stream && source.stream->starts_with("Partitions/"));
        EXPECT_EQ(source.kind, 4u);
        EXPECT_FALSE(source.partitions.empty());
    }
}

}  // namespace
