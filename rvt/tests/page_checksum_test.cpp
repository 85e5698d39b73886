// The checksum blocks of paged streams: every whole page of the corpus
// matches its block, a changed bit of the data or of the block's check bits
// does not, and the reader notes a stream whose pages do not match.

#include "rvt/page_checksum.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt_test;
using rvt::compression::kPageData;
using rvt::compression::kPageSize;
namespace pc = rvt::page_checksum;

// Flips bit `bit` of a page, counted from the first data byte (the block's
// bits follow the data's).
Bytes flipped(Bytes page, std::size_t bit) {
    page[bit / 8] ^= static_cast<std::byte>(1u << (bit % 8));
    return page;
}

TEST(PageChecksum, PagesAndChangedBits) {
    Bytes page = paged(filler(kPageData, 7));
    ASSERT_EQ(page.size(), kPageSize);
    EXPECT_TRUE(pc::page_matches(page));
    EXPECT_TRUE(pc::page_matches(Bytes(kPageSize)));
    const std::size_t block = kPageData * 8;
    const struct {
        const char* name;
        std::size_t bit;
        bool matches;
    } cases[] = {
        {"first data bit", 0, false},
        {"a data bit", 123'457, false},
        {"last data bit", block - 1, false},
        {"a low bit of the block", block + 3, false},
        {"the first check bit", block + 12, false},
        {"the last check bit", block + 2816, false},
        {"a bit of the block's last 7", block + 2820, true},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::page_matches(flipped(page, c.bit)), c.matches) << c.name;
    // Three bits 2,295 and 2,805 apart (the polynomial itself) match
    // anywhere: across the check bits and the data, and into the 12 low bits.
    Bytes triple(kPageSize);
    for (const std::size_t at : {block + 12 + 100, block + 12 + 2395, std::size_t{100}}) triple = flipped(triple, at);
    EXPECT_TRUE(pc::page_matches(triple));
    Bytes tail(kPageSize);
    for (const std::size_t at : {block - 2802, block - 507, block + 3}) tail = flipped(tail, at);
    EXPECT_TRUE(pc::page_matches(tail));
    EXPECT_FALSE(pc::page_matches(flipped(tail, block + 3)));
    EXPECT_FALSE(pc::page_matches(Bytes(kPageSize - 1)));
}

TEST(PageChecksum, MismatchedPagesOfAStream) {
    Bytes stream = paged(filler(3 * kPageData + 100, 3));
    EXPECT_TRUE(pc::mismatched_pages(stream).empty());
    stream[kPageSize + 5] ^= std::byte{1};
    stream[2 * kPageSize + kPageData + 40] ^= std::byte{1};
    stream[3 * kPageSize + 7] ^= std::byte{1};  // the tail has no block
    EXPECT_EQ(pc::mismatched_pages(stream), (std::vector<std::uint64_t>{kPageSize, 2 * kPageSize}));

    // The reader notes the stream once, with the pages that do not match.
    for (const char* name : {"Partitions/4", "Global/History"}) {
        auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{name, stream}, {"Plain", stream}}), {});
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->read_stream(name));
        ASSERT_TRUE(f->read_stream(name));
        ASSERT_TRUE(f->read_stream("Plain"));  // not a paged stream
        ASSERT_EQ(f->unread_streams().size(), 1u) << name;
        EXPECT_TRUE(f->unread_streams()[0].damaged());
        EXPECT_EQ(f->unread_streams()[0].damage,
                  "2 of its 3 pages do not match their checksum blocks, the first at offset " + std::to_string(kPageSize));
    }
}

TEST(PageChecksum, EveryWholePageOfTheCorpusMatches) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    std::size_t pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/rvt")) {
        auto f = rvt::RevitFile::open_with_limits(entry.path(), {});
        ASSERT_TRUE(f);
        for (const auto& name : f->stream_names()) {
            if (!rvt::compression::is_checksum_paged_stream(name)) continue;
            const auto stored = f->read_stream_with_limit(name, 1 << 30);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(pc::mismatched_pages(*stored).empty()) << entry.path().filename() << " " << name;
            pages += stored->size() / kPageSize;
        }
    }
    EXPECT_GT(pages, 0u);
}

}  // namespace
