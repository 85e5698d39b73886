/*
 * Checks how a stored stream becomes plain bytes: page checksums are stripped from the streams
 * that carry them, gzip headers are measured, and members are inflated under an output limit. The
 * later tests go on to streams of several members, the integrity status built from them, and the
 * lookup of single members in the inflated result. Inputs come from the gzip fixture, and damaged
 * ones are made by cutting or overwriting bytes of a good member. Error texts are compared in
 * full, so rewording a message in the library breaks these tests.
 */
#include "rvt/compression.hpp"

#include <gtest/gtest.h>

#include "rvt/tests/gzip_fixture.hpp"

namespace {

using namespace rvt::compression;
using namespace rvt_test;

TEST(Paging, WhichStreamsArePaged) {
    // Repeated root entries and doubled slashes in front do not matter, and the partitions folder
    // is also accepted in lower case, while global/latest is not. A partition needs a name after
    // the slash and nothing below it.
    const std::pair<const char*, bool> cases[] = {
        {"Partitions/5", true},           {"/Partitions/46", true},         {"Root Entry/Partitions/7", true},
        {"/Root Entry/Root Entry//partitions/8", true},                     {"Partitions/", false},
        {"Partitions/5/x", false},        {"Global/Latest", true},          {"Global/Latest2", false},
        {"Formats/Latest", true},         {"Global/ElemTable", true},       {"Global/DocumentIncrementTable", true},
        {"BasicFileInfo", false},         {"global/latest", false},
    };
    for (auto [path, paged] : cases) EXPECT_EQ(is_checksum_paged_stream(path), paged) << path;
}

TEST(Paging, StripsWholePagesOnly) {
    // A full page is 65,249 bytes, of which the first 64,896 are data, so 353 are dropped. One
    // byte less than a page stays as it is; one byte more gives 64,896 + 1. Two pages and 5 bytes
    // keep the 5 bytes whole.
    for (auto [n, want] : {std::pair<std::size_t, std::size_t>{65'248, 65'248}, {65'249, 64'896}, {65'250, 64'897},
                           {2 * 65'249 + 5, 2 * 64'896 + 5}}) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::byte>(i % 251);
        const Bytes copy = strip_revit_page_checksums(b);
        EXPECT_EQ(copy.size(), want);
        EXPECT_EQ(stripped_length(n), want);
        const Bytes in_place = prepare_stream_owned("Partitions/1", b);
        EXPECT_EQ(in_place, copy);
        EXPECT_EQ(prepare_stream_owned("BasicFileInfo", b), b);
        if (n > 65'250) {
            // With the 251-byte pattern, input byte 65,249 is 240 while input byte 64,896 is 138,
            // so leaving the checksum bytes in place would show here.
            EXPECT_EQ(copy[64'896], b[65'249]);  // second page's data follows the first directly
        }
    }
    // 200,000 bytes fill three pages with 194,688 bytes of data and leave 5,312 for a partial last
    // page.
    const Bytes data = filler(200'000, 1);
    EXPECT_EQ(strip_revit_page_checksums(paged(data)), data);
}

TEST(GzipHeader, FlagsAndTruncation) {
    const Bytes body = text_bytes("hello");
    struct Case {
        GzipOptions o;
        std::size_t len;
    } cases[] = {
        {{}, 10},
        {{4, "abc"}, 15},
        {{8, "", "name.txt"}, 19},
        {{16, "", "", "note"}, 15},
        {{2}, 12},
        {{4 | 8 | 16 | 2, "xy", "n", "c"}, 10 + 4 + 2 + 2 + 2},
    };
    for (const auto& c : cases) {
        const Bytes m = gzip_member(body, c.o);
        EXPECT_EQ(gzip_header_len(m, 0), c.len) << int(c.o.flags);
    }
    // FNAME without a terminating zero before the end.
    Bytes open_name = {std::byte{0x1F}, std::byte{0x8B}, std::byte{8}, std::byte{8}};
    // Bytes 4 to 9 complete the fixed header and bytes 10 to 13 are the name, so the search for
    // its end runs into the end of the input.
    open_name.resize(14, std::byte{'a'});
    EXPECT_FALSE(gzip_header_len(open_name, 0));
    auto r = inflate_member_at_with_limits(open_name, 0, 100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Decompression failed: no gzip header");
    // Method 9 is not deflate, which is 8. The next input has the right method but ends before the
    // 10 bytes of the fixed header.
    EXPECT_FALSE(gzip_header_len(text_bytes("\x1F\x8B\x09\x00"), 0));
    EXPECT_FALSE(gzip_header_len(text_bytes("\x1F\x8B\x08"), 0));
    // FEXTRA whose length runs past the input.
    Bytes long_extra = {std::byte{0x1F}, std::byte{0x8B}, std::byte{8}, std::byte{4}};
    long_extra.resize(10);
    // The length is little-endian, so FF 00 claims 255 bytes where none follow.
    long_extra.push_back(std::byte{0xFF});
    long_extra.push_back(std::byte{0x00});
    EXPECT_FALSE(gzip_header_len(long_extra, 0));
}

TEST(GzipInflate, CapsAndDamage) {
    const Bytes data = filler(10'000, 2);
    const Bytes m = gzip_member(data);
    // The limit is inclusive: 10,000 bytes fit a limit of 10,000, and a limit of 9,999 is an
    // error, not a shortened result.
    auto exact = inflate_member_at_with_limits(m, 0, data.size());
    ASSERT_TRUE(exact) << exact.error().text();
    EXPECT_EQ(exact->first, data);
    EXPECT_EQ(exact->second, m.size() - 8);  // the trailer is not counted
    auto over = inflate_member_at_with_limits(m, 0, data.size() - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "Decompression output limit exceeded: DEFLATE at offset 0 would exceed 9999 bytes");

    // The cut leaves the 10 header bytes and 30 bytes of valid deflate data. Running out of input
    // is reported as incomplete, apart from the corrupt case below.
    const Bytes cut(m.begin(), m.begin() + 40);
    auto inc = inflate_member_at_with_limits(cut, 0, 1'000'000);
    ASSERT_FALSE(inc);
    EXPECT_EQ(inc.error().text(), "Decompression failed: DEFLATE at offset 0: incomplete deflate stream");
    Bytes bad = m;
    // Without options the header ends at byte 10, so this is the first deflate byte. Bits 1 and 2
    // hold the block type, and 0xFF sets both, a value deflate reserves.
    bad[10] = std::byte{0xFF};  // invalid block type
    auto cor = inflate_member_at_with_limits(bad, 0, 1'000'000);
    ASSERT_FALSE(cor);
    EXPECT_EQ(cor.error().text(), "Decompression failed: DEFLATE at offset 0: corrupt deflate stream");

    // Appending keeps what was there.
    Bytes out = text_bytes("ab");
    // Offset 3 points past the three letters to the member itself. The output already holds 2
    // bytes and must end at 10,002.
    auto len = inflate_member_into(concat({text_bytes("xyz"), m}), 3, 1'000'000, out);
    ASSERT_TRUE(len);
    EXPECT_EQ(out.size(), 2 + data.size());

    auto none = inflate_at_auto_with_limits(text_bytes("no member in here at all"), 100);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "Decompression failed: no gzip header");
    auto found = inflate_at_auto_with_limits(concat({text_bytes("abcde"), m}), 1'000'000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 5u);
    EXPECT_EQ(found->second, data);
}

// A stream's members inflated one after another into one output: the
// bytes of each in turn, and an output grown toward the stream's size
// rather than doubled past it.
TEST(GzipInflate, MembersOfAStreamFillOneOutput) {
    Bytes stream;
    Bytes want;
    std::vector<std::size_t> starts;
    for (unsigned k = 0; k < 40; ++k) {
        // Each member is 997 bytes longer than the one before, so a member that is skipped or cut
        // changes the total as well as the bytes.
        const Bytes data = filler(100'000 + 997 * k, k);
        want.insert(want.end(), data.begin(), data.end());
        const Bytes member = gzip_member(data);
        starts.push_back(stream.size());
        stream.insert(stream.end(), member.begin(), member.end());
    }
    Bytes out;
    // The reader's own limit for one member.
    for (const std::size_t start : starts) ASSERT_TRUE(inflate_member_into(stream, start, 268'435'456, out));
    EXPECT_EQ(out, want);
    // The 40 members add up to 4,777,660 bytes. The bound allows an eighth of that and 1 MiB on
    // top, so a capacity of at most 6,423,443.
    EXPECT_LE(out.capacity(), out.size() + out.size() / 8 + (1u << 20));
}

TEST(GzipInflate, MemberStartsDoNotOverlap) {
    // The first two signatures lie back to back at 0 and 3, and the letters take 6 and 7, so the
    // third is at 8. The three signature bytes alone count as a start, without a complete header
    // behind them; two bytes do not.
    const Bytes b = text_bytes("\x1F\x8B\x08\x1F\x8B\x08xx\x1F\x8B\x08");
    EXPECT_EQ(find_member_starts(b), (std::vector<std::size_t>{0, 3, 8}));
    EXPECT_TRUE(find_member_starts(text_bytes("\x1F\x8B")).empty());
}

TEST(FormatsIntegrity, StatusByMembers) {
    const Bytes a = gzip_member(filler(300'000, 3)), b = gzip_member(filler(500, 4));
    auto good = diagnose_formats_latest_integrity(paged(concat({a, b})));
    EXPECT_EQ(good.status, 0);
    EXPECT_FALSE(good.note);
    // The length is that of the first member, not the 300,500 bytes of both.
    EXPECT_EQ(good.inflated_len, 300'000u);
    EXPECT_TRUE(good.multipage);

    // Only the second member has a wrong checksum. That is enough for status 1, while the length
    // of the first is still reported.
    auto bad = diagnose_formats_latest_integrity(paged(concat({a, gzip_member(filler(500, 4), {.bad_crc = true})})));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.note, "RVT_FORMATS_MULTIPAGE_UNVERIFIED");
    EXPECT_EQ(bad.inflated_len, 300'000u);

    auto none = diagnose_formats_latest_integrity(text_bytes("not gzip"));
    EXPECT_EQ(none.status, 2);
    EXPECT_FALSE(none.inflated_len);
}

TEST(InflatedStreamMembers, IndexSpanAndChecksum) {
    const Bytes d = text_bytes("aaabbbbcc");
    // The second argument holds the end of each member in the inflated bytes: aaa is 0 to 3, bbbb
    // 3 to 7, cc 7 to 9. Each pair gives the start and length of a member in the stored stream.
    // Lookups go by the exact stored start, so 20 finds member 1 and 25, inside that member, finds
    // nothing.
    InflatedStream s(d, {3, 7, 9}, {{0, 20}, {20, 30}, {50, 10}});
    auto m = s.member_index(20);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->first, 1u);
    EXPECT_EQ(m->second.size(), 4u);
    EXPECT_FALSE(s.member_index(25));
    // Both indexes are inclusive: members 1 and 2 together give 4 + 2 = 6 bytes. A reversed range
    // or an index past the last member gives no span.
    EXPECT_EQ(s.members_span(0, 0)->size(), 3u);
    EXPECT_EQ(s.members_span(1, 2)->size(), 6u);
    EXPECT_FALSE(s.members_span(2, 1));
    EXPECT_FALSE(s.members_span(0, 3));
    EXPECT_EQ(s.member_crc_at(50), support::hash::crc32(text_bytes("cc")));
    EXPECT_EQ(s.member_crc_at(50), s.member_crc_at(50));
    EXPECT_FALSE(s.member_crc_at(1));

    // Checksums the builder already holds, one per member, are given back
    // as they are; any other count leaves them to be computed.
    const std::uint32_t held[] = {7, 8, 9};
    InflatedStream known(d, {3, 7, 9}, {{0, 20}, {20, 30}, {50, 10}}, held);
    EXPECT_EQ(known.member_crc_at(20), 8u);
    EXPECT_EQ(known.member_crc_at(50), 9u);
    InflatedStream short_list(d, {3, 7, 9}, {{0, 20}, {20, 30}, {50, 10}}, std::span(held).first(2));
    EXPECT_EQ(short_list.member_crc_at(50), support::hash::crc32(text_bytes("cc")));
}

}  // namespace
