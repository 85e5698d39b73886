/*
 * Builds small compound files in memory with cfb_test::Writer, opens them intact or after
 * overwriting chosen fields, and checks the contents or the exact error message. The strict reader
 * must name the damage it stops at, while the lenient reader must return what is still reachable.
 * The damage is done at fixed byte offsets, so these tests depend on the writer's layout: in
 * version 3, sector n starts at 512 + n * 512. A change to the order in which the writer lays out
 * sectors can break them.
 */
#include "support/compound_file.hpp"
#include "support/compound_file_lenient.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <map>

#include "support/tests/compound_file_writer.hpp"

namespace {

// Builds expected messages that contain sector numbers, which are known only once the file has
// been built.
template <typename... A>
std::string fmt_message(fmt::format_string<A...> f, A&&... a) {
    return fmt::format(f, std::forward<A>(a)...);
}

using cfb_test::to_bytes;
using support::cfb::CompoundFile;

// Repeatable test data. The factor 131 is odd, so 256 consecutive bytes are all different, which
// exposes shifted reads; the seed sets the first byte. Seed 1 gives 1, 132, 7 and so on.
std::vector<std::byte> pattern(std::size_t n, unsigned seed) {
    std::vector<std::byte> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::byte>((i * 131 + seed) & 0xFF);
    return v;
}

// Covers each way a stream can be stored: below the 4096-byte cutoff, above it, nested two
// storages deep, and empty without a sector. The 70000 bytes take 137 sectors of 512, more than
// the 128 entries of one version 3 FAT sector, so a second FAT sector is needed.
std::vector<cfb_test::StreamSpec> sample_streams() {
    return {
        {"BasicFileInfo", to_bytes("small stream in the mini stream")},
        {"Formats/Latest", pattern(5000, 1)},
        {"Partitions/5", pattern(70000, 2)},
        {"Partitions/Nested/Deep", pattern(100, 3)},
        {"Empty", {}},
    };
}

// The parameter is the major version, which decides the sector size: 512 bytes for 3 and 4096 for
// 4.
class CompoundFileVersions : public ::testing::TestWithParam<int> {};

TEST_P(CompoundFileVersions, OpensListsAndReads) {
    const auto streams = sample_streams();
    auto f = CompoundFile::open(cfb_test::Writer(GetParam()).build(streams));
    ASSERT_TRUE(f) << f.error().message;
    EXPECT_EQ(f->major_version(), GetParam());
    std::vector<std::string> paths;
    // The walk is filtered by entry type because it may report storages as well, and sorted
    // afterwards so that the test doesn't depend on the walk's order.
    for (auto& w : f->walk())
        if (f->entries()[w.index].type == support::cfb::EntryType::Stream) paths.push_back(w.path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/BasicFileInfo", "/Empty", "/Formats/Latest", "/Partitions/5",
                                               "/Partitions/Nested/Deep"}));
    for (const auto& s : streams) {
        auto idx = f->find("/" + s.path);
        ASSERT_TRUE(idx) << s.path;
        auto data = f->read_stream(*idx);
        ASSERT_TRUE(data) << data.error().message;
        EXPECT_EQ(*data, s.data) << s.path;
    }
    // Names compare ignoring ASCII case; storages resolve too.
    EXPECT_TRUE(f->find("/basicfileinfo"));
    auto storage = f->find("/Partitions");
    ASSERT_TRUE(storage);
    EXPECT_EQ(f->entries()[*storage].type, support::cfb::EntryType::Storage);
    EXPECT_FALSE(f->read_stream(*storage));
    // Paths that must not resolve: empty, without the leading slash, with an empty part, with an
    // unknown name, and one that goes on below a stream.
    for (const char* bad : {"", "BasicFileInfo", "/Partitions//5", "/Missing", "/BasicFileInfo/x"}) EXPECT_FALSE(f->find(bad)) << bad;
}

INSTANTIATE_TEST_SUITE_P(V3AndV4, CompoundFileVersions, ::testing::Values(3, 4));

void put16(std::vector<std::byte>& b, std::size_t at, std::uint16_t v) { cfb_test::Writer::put16(b, at, v); }
void put32(std::vector<std::byte>& b, std::size_t at, std::uint32_t v) { cfb_test::Writer::put32(b, at, v); }
// Reads a little-endian number, the reverse of put32: the bytes 34 12 00 00 give 0x1234.
std::uint32_t get32(const std::vector<std::byte>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= std::to_integer<std::uint32_t>(b[at + k]) << (8 * k);
    return v;
}

TEST(CompoundFileOpen, DamageGivesItsMessage) {
    const auto good = cfb_test::Writer(3).build(sample_streams());
    // The header fills one 512-byte block ahead of sector 0, so it is taken off before dividing.
    // For these streams the result is 154 sectors, numbered 0 to 153.
    const std::uint32_t sectors = static_cast<std::uint32_t>((good.size() - 512) / 512);
    const std::uint32_t dir_start = get32(good, 48);
    // Each damage function gets its own copy of the intact file, so cases don't affect each other.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::byte>&)> damage;
        std::string message;
    };
    // The header's DIFAT array starts at offset 76 with four bytes per slot. Slot 5 is free in the
    // intact file, which has only two FAT sectors, so the damage adds a bad reference without
    // removing a good one.
    const std::vector<Case> cases = {
        {"too small", [](auto& b) { b.resize(8); }, "Invalid CFB file (8 bytes is too small)"},
        {"byte order", [](auto& b) { put16(b, 28, 0xFEFF); }, "Invalid CFB byte order mark (expected 0xFFFE, found 0xFEFF)"},
        {"version", [](auto& b) { put16(b, 26, 5); }, "CFB version 5 is not supported"},
        {"sector shift", [](auto& b) { put16(b, 30, 12); }, "Incorrect sector shift for CFB version 3 (expected 9, found 12)"},
        {"mini shift", [](auto& b) { put16(b, 32, 7); }, "Incorrect mini sector shift (expected 6, found 7)"},
        {"cutoff", [](auto& b) { put32(b, 56, 2048); }, "Incorrect mini stream cutoff (expected 4096, found 2048)"},
        {"header difat", [](auto& b) { put32(b, 76 + 4 * 5, 0xFFFFFFFD); },
         "Initial DIFAT array refers to invalid sector index 0xFFFFFFFD"},
        {"header difat beyond", [&](auto& b) { put32(b, 76 + 4 * 5, sectors + 7); },
         fmt_message("DIFAT refers to sector {}, but sector count is only {}", sectors + 7, sectors)},
        {"difat chain invalid", [](auto& b) { put32(b, 68, 0xFFFFFFFB); put32(b, 72, 1); },
         "DIFAT chain includes invalid sector index 4294967291"},
        {"difat chain beyond", [&](auto& b) { put32(b, 68, sectors + 1); put32(b, 72, 1); },
         fmt_message("DIFAT chain includes sector index {}, but sector count is only {}", sectors + 1, sectors)},
        {"difat chain loop",
         [&](auto& b) {
             // A DIFAT sector whose next pointer is itself.
             put32(b, 68, dir_start);
             // The header announces two DIFAT sectors, which matches a chain that visits this one
             // twice.
             put32(b, 72, 2);
             // A 512-byte DIFAT sector holds 127 FAT sector numbers and then, at offset 508, the
             // number of the next DIFAT sector. The 127 slots are set to free so that no bad entry
             // is reported ahead of the loop.
             for (std::size_t i = 0; i < 127; ++i) put32(b, 512 + dir_start * 512 + 4 * i, 0xFFFFFFFF);
             put32(b, 512 + dir_start * 512 + 4 * 127, dir_start);
         },
         fmt_message("DIFAT chain includes duplicate sector index {}", dir_start)},
        {"difat entry invalid",
         [&](auto& b) {
             // Reuses the directory's sector as a DIFAT sector. The directory is destroyed by
             // this, but the expected message shows that the DIFAT is checked first.
             put32(b, 68, dir_start);
             put32(b, 72, 1);
             // Clears all 128 slots, the next pointer included, before a single invalid number
             // goes into the first one.
             for (std::size_t i = 0; i < 128; ++i) put32(b, 512 + dir_start * 512 + 4 * i, 0xFFFFFFFF);
             put32(b, 512 + dir_start * 512, 0xFFFFFFFC);
         },
         "DIFAT refers to invalid sector index 4294967292"},
        {"directory invalid", [](auto& b) { put32(b, 48, 0xFFFFFFFC); }, "Directory chain includes invalid sector index 4294967292"},
        {"directory beyond", [&](auto& b) { put32(b, 48, sectors + 3); },
         fmt_message("Directory chain includes sector index {}, but sector count is only {}", sectors + 3, sectors)},
    };
    for (const auto& c : cases) {
        auto b = good;
        c.damage(b);
        auto f = CompoundFile::open(std::move(b));
        ASSERT_FALSE(f) << c.what;
        EXPECT_EQ(f.error().message, c.message) << c.what;
    }
}

TEST(CompoundFileOpen, DirectoryLoopAndShortFile) {
    auto b = cfb_test::Writer(3).build(sample_streams());
    const std::uint32_t dir_start = get32(b, 48);
    // Point the directory sector's FAT entry back at itself.
    const std::uint32_t fat0 = get32(b, 76);
    // The directory starts at sector 149 here, whose entry belongs to the second FAT sector: 4 *
    // 149 = 596 is past the first 512 bytes. The plain offset still reaches it because the writer
    // places its FAT sectors next to each other.
    put32(b, 512 + fat0 * 512 + 4 * dir_start, dir_start);
    auto f = CompoundFile::open(b);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().message, "Directory chain includes duplicate sector index " + std::to_string(dir_start));

    // 600 bytes hold the header fields, so version 4 is recognised, but not the full 4096-byte
    // sector that this version requires.
    std::vector<std::byte> v4(600);
    auto good = cfb_test::Writer(4).build(sample_streams());
    std::copy(good.begin(), good.begin() + 600, v4.begin());
    auto g = CompoundFile::open(v4);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().message, "Invalid CFB file (length of 600 < sector length of 4096)");
}

TEST(CompoundFileRead, DamagedChainsFailCleanly) {
    auto b = cfb_test::Writer(3).build({{"Big", pattern(9000, 4)}});
    // The stream's second sector points back at the first: a loop.
    const std::uint32_t fat0 = get32(b, 76);
    // Big is the first stream written, so its chain starts at sector 0. Setting entry 1 to 0 turns
    // the chain into 0, 1, 0.
    put32(b, 512 + fat0 * 512 + 4 * 1, 0);
    auto f = CompoundFile::open(b);
    // Opening must still succeed: the chain of a stream is followed only when that stream is read.
    ASSERT_TRUE(f) << f.error().message;
    auto r = f->read_stream(*f->find("/Big"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Stream chain includes duplicate sector index 0");
}

// A DIFAT may name one FAT sector over and over: the FAT stops growing at
// an entry per sector of the file instead of repeating that sector for
// every mention (here some 260,000 of them, which would be 133 MB).
TEST(CompoundFileOpen, RepeatedFatSectorsDoNotMultiplyTheTable) {
    const std::vector<std::byte> big = pattern(9000, 4);
    auto b = cfb_test::Writer(3).build({{"Big", big}, {"Small", to_bytes("tiny")}});
    const std::uint32_t fat0 = get32(b, 76);
    // The sector count before the file grows, and so the number of the first DIFAT sector appended
    // below.
    const auto first = static_cast<std::uint32_t>((b.size() - 512) / 512);
    constexpr std::uint32_t kDifatSectors = 2048;
    // Fills all 109 header slots with the same FAT sector. Together with 2048 * 127 further
    // mentions that makes 260,205.
    for (std::size_t i = 0; i < 109; ++i) put32(b, 76 + 4 * i, fat0);
    b.resize(b.size() + std::size_t{kDifatSectors} * 512);
    for (std::uint32_t k = 0; k < kDifatSectors; ++k) {
        const std::size_t at = 512 + std::size_t{first + k} * 512;
        for (std::size_t i = 0; i < 127; ++i) put32(b, at + 4 * i, fat0);
        // Links each DIFAT sector to the next one; the last gets the end-of-chain mark.
        put32(b, at + 4 * 127, k + 1 < kDifatSectors ? first + k + 1 : 0xFFFFFFFE);
    }
    put32(b, 68, first);
    put32(b, 72, kDifatSectors);
    auto f = CompoundFile::open(b);
    ASSERT_TRUE(f) << f.error().message;
    auto r = f->read_stream(*f->find("/Big"));
    ASSERT_TRUE(r) << r.error().message;
    // The data must survive the cut-off table. The original file has 22 sectors, so the first
    // mention of the FAT sector, with its 128 entries, already covers every chain needed here.
    EXPECT_EQ(*r, big);
    auto s = f->read_stream(*f->find("/Small"));
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s->size(), 4u);
}

// The lenient mode reads on where the strict one stops: loops and short
// chains cut the data, other shifts are accepted, only a file without a
// root or with table sectors outside the data fails.
TEST(CompoundFileLenient, CutsWhatTheStrictModeRefuses) {
    const auto good = cfb_test::Writer(3).build({{"Big", pattern(9000, 4)}, {"Small", to_bytes("tiny")}});
    const std::uint32_t fat0 = get32(good, 76);
    const std::uint32_t dir_start = get32(good, 48);
    // big_bytes is the length expected for Big after the damage; it isn't used when opens is
    // false.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::byte>&)> damage;
        bool opens;
        std::size_t big_bytes;
    };
    // The stream loop leaves 1024 bytes because sectors 0 and 1 are read before the chain returns
    // to 0. The directory loop costs nothing, since three entries fit into one sector. The last
    // case changes the root's type byte, at offset 66 of its entry, from 5 to 1.
    const std::vector<Case> cases = {
        {"intact", [](auto&) {}, true, 9000},
        {"stream loop", [&](auto& b) { put32(b, 512 + fat0 * 512 + 4 * 1, 0); }, true, 1024},
        {"directory loop", [&](auto& b) { put32(b, 512 + fat0 * 512 + 4 * dir_start, dir_start); }, true, 9000},
        {"other byte order and cutoff", [](auto& b) { put16(b, 28, 0); put32(b, 56, 4096); }, true, 9000},
        {"sector shift 13", [](auto& b) { put16(b, 30, 13); }, false, 0},
        {"mini shift 9", [](auto& b) { put16(b, 32, 9); }, false, 0},
        {"FAT sector beyond the data", [](auto& b) { put32(b, 76, 5000); }, false, 0},
        {"no root", [&](auto& b) { b[512 + dir_start * 512 + 66] = std::byte{1}; }, false, 0},
    };
    for (const auto& c : cases) {
        auto b = good;
        c.damage(b);
        auto f = support::cfb::LenientCompoundFile::open(b);
        ASSERT_EQ(f.has_value(), c.opens) << c.what;
        if (!f) continue;
        EXPECT_EQ(f->extent(), good.size()) << c.what;
        std::map<std::string, std::size_t> sizes;
        // The child indices serve both for the entry table and for read_stream, which returns the
        // bytes directly in this mode, with no error to check.
        for (std::uint32_t k : f->children(f->root_index())) sizes[f->entries()[k].name] = f->read_stream(k).size();
        // Comparing whole maps also catches a missing or an additional entry. Small must keep its
        // 4 bytes whatever happened to Big.
        EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"Big", c.big_bytes}, {"Small", 4}})) << c.what;
    }
}

}  // namespace
