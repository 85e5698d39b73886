/*
 * Runs zlib-made streams through support::inflate::inflate and checks status, output and consumed
 * length. Fixture streams are built in memory from repeatable text, so the expected output is
 * known byte for byte. The parameterised tests repeat the same checks for gzip, zlib and raw
 * streams; the others cover corrupt data, memory use under a cap and joined gzip members. Reaching
 * the cap or running out of input counts as a result with a status, while corrupt data comes back
 * as an error.
 */
#include "support/inflate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/byte_cursor.hpp"
#include "support/tests/deflate_fixture.hpp"

namespace {

using support::inflate::Format;
using support::inflate::Status;

std::vector<std::byte> deflate_as(Format format, std::string_view text) {
    return support::fixture::deflate_as(format, support::as_bytes(text));
}

// The text depends on n alone, so a shorter sample is a prefix of a longer one. The lines start
// with 0, 919, 838, and the last one is cut to give exactly n bytes.
std::string sample_text(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i * 7919 % 1000) + "\n";
    s.resize(n);
    return s;
}

std::string text_of(const std::vector<std::byte>& b) { return std::string(support::as_chars(b)); }

// Empty because the tests need just the format, which GetParam() supplies.
class InflateFormats : public ::testing::TestWithParam<Format> {};

TEST_P(InflateFormats, RoundTripAndConsumedLength) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{300000}}) {
        SCOPED_TRACE(n);
        std::string text = sample_text(n);
        auto packed = deflate_as(GetParam(), text);
        // Trailing bytes after the stream are not part of it.
        std::vector<std::byte> input = packed;
        for (char c : std::string("TRAILER")) input.push_back(std::byte(c));
        auto r = support::inflate::inflate(input, GetParam(), UINT64_MAX);
        ASSERT_TRUE(r.has_value()) << r.error().message;
        EXPECT_EQ(r->status, Status::Complete);
        // Must be the packed size without the 7 trailing bytes, since a caller uses it to find
        // what follows the stream.
        EXPECT_EQ(r->consumed, packed.size());
        EXPECT_EQ(text_of(r->data), text);
    }
}

TEST_P(InflateFormats, CapIsADistinctOutcome) {
    const std::string text = sample_text(200000);
    auto packed = deflate_as(GetParam(), text);
    struct Case {
        std::uint64_t cap;
        Status status;
    };
    // A cap equal to the text size must still give Complete: filling the output exactly is not the
    // same as having more to write. One byte less gives CapReached, with the bytes up to the cap
    // delivered.
    for (Case c : {Case{text.size(), Status::Complete}, Case{text.size() + 1, Status::Complete},
                   Case{text.size() - 1, Status::CapReached}, Case{1000, Status::CapReached},
                   Case{0, Status::CapReached}}) {
        SCOPED_TRACE(c.cap);
        auto r = support::inflate::inflate(packed, GetParam(), c.cap);
        ASSERT_TRUE(r.has_value()) << r.error().message;
        EXPECT_EQ(r->status, c.status);
        std::size_t want = std::min<std::uint64_t>(c.cap, text.size());
        ASSERT_EQ(r->data.size(), want);
        EXPECT_EQ(text_of(r->data), text.substr(0, want));
    }
    // An empty stream fits any cap, zero included.
    auto empty = support::inflate::inflate(deflate_as(GetParam(), ""), GetParam(), 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->status, Status::Complete);
}

TEST_P(InflateFormats, TruncatedInputEndsEarly) {
    const std::string text = sample_text(50000);
    auto packed = deflate_as(GetParam(), text);
    // Covers no input at all, a cut inside the header, one halfway and one that lacks just the
    // last byte.
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, packed.size() / 2, packed.size() - 1}) {
        SCOPED_TRACE(keep);
        std::vector<std::byte> cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep));
        auto r = support::inflate::inflate(cut, GetParam(), UINT64_MAX);
        ASSERT_TRUE(r.has_value()) << r.error().message;
        EXPECT_EQ(r->status, Status::InputEnded);
        // Equality is allowed: in gzip and zlib streams the last byte belongs to the trailer, so
        // all the text may be out although the stream is incomplete.
        EXPECT_LE(r->data.size(), text.size());
        EXPECT_EQ(text_of(r->data), text.substr(0, r->data.size()));
    }
}

// The generator's strings become part of the test names, so they must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(All, InflateFormats, ::testing::Values(Format::Gzip, Format::Zlib, Format::Raw),
                         [](const auto& info) {
                             return info.param == Format::Gzip   ? std::string("Gzip")
                                    : info.param == Format::Zlib ? std::string("Zlib")
                                                                 : std::string("Raw");
                         });

TEST(Inflate, CorruptDataIsAnError) {
    const std::string text = sample_text(5000);
    auto gz = deflate_as(Format::Gzip, text);
    auto zl = deflate_as(Format::Zlib, text);

    std::vector<std::byte> bad_magic = gz;
    // A gzip stream starts with 0x1f, so this breaks the first header byte.
    bad_magic[0] = std::byte{0x1e};
    std::vector<std::byte> bad_crc = gz;
    // The gzip trailer is 4 bytes of CRC-32 followed by 4 bytes of length, so the sixth byte from
    // the end is the third of the CRC.
    bad_crc[bad_crc.size() - 6] ^= std::byte{0xff};  // inside the CRC-32 of the trailer
    std::vector<std::byte> bad_adler = zl;
    // A zlib stream ends with its Adler-32, so the last byte is part of the checksum.
    bad_adler.back() ^= std::byte{0x01};
    std::vector<std::byte> bad_block{std::byte{0xff}, std::byte{0xff}, std::byte{0xff}};  // reserved block type

    struct Case {
        const char* name;
        // Points at the vectors above, which have to outlive the loop.
        const std::vector<std::byte>* input;
        Format format;
        const char* message;
    };
    // The last case feeds an intact gzip stream to the zlib format. A zlib header read as a
    // big-endian 16-bit number must be a multiple of 31, and 0x1f8b is 8075, which leaves 15.
    for (Case c : {Case{"magic", &bad_magic, Format::Gzip, "incorrect header check"},
                   Case{"crc", &bad_crc, Format::Gzip, "incorrect data check"},
                   Case{"adler", &bad_adler, Format::Zlib, "incorrect data check"},
                   Case{"block", &bad_block, Format::Raw, "invalid block type"},
                   Case{"gzip as zlib", &gz, Format::Zlib, "incorrect header check"}}) {
        SCOPED_TRACE(c.name);
        auto r = support::inflate::inflate(*c.input, c.format, UINT64_MAX);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(Inflate, HighlyCompressibleDataStopsAtTheCap) {
    // 64 MiB of zeros compress to a few kilobytes; the cap must bound the
    // memory spent, not the input size.
    const std::string zeros(64u << 20, '\0');
    auto packed = deflate_as(Format::Raw, zeros);
    // Makes sure that the input really is small, so that the cap is what limits the output.
    ASSERT_LT(packed.size(), 100000u);
    auto r = support::inflate::inflate(packed, Format::Raw, 4096);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, Status::CapReached);
    EXPECT_EQ(r->data.size(), 4096u);
    // Capacity is checked besides size, because a buffer grown far past the cap and then shrunk
    // would still report 4096 bytes.
    EXPECT_LT(r->data.capacity(), 1u << 20);
}

TEST(Inflate, OnlyTheFirstGzipMemberIsRead) {
    auto a = deflate_as(Format::Gzip, "first member");
    auto b = deflate_as(Format::Gzip, "second");
    std::vector<std::byte> both = a;
    both.insert(both.end(), b.begin(), b.end());
    auto r = support::inflate::inflate(both, Format::Gzip, UINT64_MAX);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(text_of(r->data), "first member");
    EXPECT_EQ(r->consumed, a.size());
    // Consumed is the offset of the next member, so a caller can read joined members by calling
    // again from there.
    auto next = support::inflate::inflate(std::span(both).subspan(r->consumed), Format::Gzip, UINT64_MAX);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(text_of(next->data), "second");
}

}  // namespace
