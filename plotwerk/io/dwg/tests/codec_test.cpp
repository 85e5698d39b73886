// Check values and the two LZ codecs of the DWG layouts.

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/compression.hpp"
#include "plotwerk/io/dwg/compressor_ac21.hpp"
#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/decompressor_ac18.hpp"
#include "plotwerk/io/dwg/decompressor_ac21.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk::io::dwg {
namespace {

std::vector<std::byte> bytes_of(std::initializer_list<int> v) {
    std::vector<std::byte> out;
    for (int x : v) out.push_back(static_cast<std::byte>(x));
    return out;
}

// The CRC inputs are the customary check strings, so the table-driven results can be compared with
// values known outside this code.
TEST(DwgCrc, PublishedCheckValues) {
    const auto digits = support::as_bytes("123456789");
    const auto abc = support::as_bytes("abc");
    EXPECT_EQ(dwg_crc16(0, digits), 0xBB3D);
    EXPECT_EQ(dwg_crc16(kDwgCrc16Seed, abc), 0x6B39);
    EXPECT_EQ(dwg_crc16(kDwgCrc16Seed, digits), 0x7E6C);
    EXPECT_EQ(dwg_crc32(digits), 0xCBF43926u);
    EXPECT_EQ(dwg_ac21_check_data_normal_crc64(0, abc), 0x048B813AF9F49702ull);
    EXPECT_EQ(dwg_ac21_check_data_normal_crc64(0, digits), 0xF6EB093FE617A9CFull);
    EXPECT_EQ(dwg_ac21_check_data_mirrored_crc64(0, abc), 0xF10896EFC03E0514ull);
    EXPECT_EQ(dwg_ac21_check_data_mirrored_crc64(0, digits), 0xA2016AD316150332ull);
    // Empty input shows how the two forms treat their seed: the normal one hands it back
    // unchanged, the mirrored one returns its bitwise complement.
    EXPECT_EQ(dwg_ac21_check_data_normal_crc64(0x1234, {}), 0x1234u);
    EXPECT_EQ(dwg_ac21_check_data_mirrored_crc64(0x1234, {}), ~std::uint64_t{0x1234});
    // The page checksum of nothing is its start value.
    EXPECT_EQ(dwg_ac18_page_checksum(0x00020003, {}), 0x00020003u);
}

// Whole 8-byte groups have their four byte pairs reversed, with the order inside a pair kept. In
// the 13-letter case ABCDEFGH becomes GHEFCDAB, the next four bytes IJKL swap pairs to KLIJ, and
// the last byte M stays. A rest shorter than four bytes is left alone, as ABC shows.
TEST(DwgCrc, ReorderForCrc) {
    const struct {
        std::string_view in, out;
    } cases[] = {{"A", "A"},           {"ABC", "ABC"},           {"ABCD", "CDAB"},
                 {"ABCDEFGH", "GHEFCDAB"}, {"ABCDEFGHIJKLM", "GHEFCDABKLIJM"}};
    for (const auto& c : cases) {
        const auto r = reorder_for_crc(support::as_bytes(c.in));
        EXPECT_EQ(support::as_chars(r), c.out) << c.in;
    }
}

// ---- AC18 ----

std::vector<std::byte> ac18_compress(std::span<const std::byte> data) {
    // The match table belongs to the caller. A new one for each call keeps positions found in one
    // input from being offered as matches in the next.
    DwgLZ77AC18Compressor::Table table;
    return DwgLZ77AC18Compressor().compress(table, data, 0, data.size());
}

// The alphabet sets how repetitive the data is: 256 gives almost no matches, 2 or 3 gives very
// many. The fixed seed and the plain modulo, rather than a library distribution, give the same
// bytes on every platform.
std::vector<std::byte> random_bytes(std::size_t n, unsigned seed, int alphabet) {
    std::mt19937 rng(seed);
    std::vector<std::byte> v(n);
    for (auto& b : v) b = static_cast<std::byte>(rng() % static_cast<unsigned>(alphabet));
    return v;
}

TEST(DwgLz77Ac18, KnownEncodings) {
    // 4096 zero bytes: 5 literals, one match of 4091 at distance 1, the end.
    std::vector<std::byte> zeros(4096);
    // 0x02 announces 2 + 3 = 5 literals. 0x20 opens a long match whose length follows: 15 zero
    // bytes count 255 each, then 0xE9 adds 233 and the base 33, so 3825 + 233 + 33 = 4091. The two
    // zero bytes after it hold distance 1 less one, and 0x11 0x00 0x00 ends the stream.
    auto expect = bytes_of({0x02, 0, 0, 0, 0, 0, 0x20});
    expect.insert(expect.end(), 15, std::byte{0});
    for (int b : {0xE9, 0x00, 0x00, 0x11, 0x00, 0x00}) expect.push_back(static_cast<std::byte>(b));
    EXPECT_EQ(ac18_compress(zeros), expect);

    // No repeats: one literal run, the bytes, the end marker.
    std::vector<std::byte> plain;
    for (int i = 0; i < 18; ++i) plain.push_back(static_cast<std::byte>(i * 7 + 1));
    auto c = ac18_compress(plain);
    ASSERT_EQ(c.size(), 1 + 18 + 3u);
    // 18 is the longest opening run that fits one byte (15 + 3). With one literal more, the first
    // byte turns to zero and the second carries the rest: 1 + 15 + 3 = 19.
    EXPECT_EQ(c[0], std::byte{0x0F});
    plain.push_back(std::byte{0xEE});
    c = ac18_compress(plain);
    EXPECT_EQ(c[0], std::byte{0x00});
    EXPECT_EQ(c[1], std::byte{0x01});
    EXPECT_EQ(decompress_ac18(c, c.size(), plain.size()), plain);

    DwgLZ77AC18Compressor w;
    // Both calls append to the same output, three bytes each (an opcode and two offset bytes), so
    // index 3 is the second opcode. The length is stored less two, which puts 1 in the low bits of
    // both.
    w.apply_mask(0x4001, 3, 0);
    w.apply_mask(0x8000, 3, 0);
    EXPECT_EQ(w.output()[0], std::byte{0x11});  // base 0x10, length 3
    EXPECT_EQ(w.output()[3], std::byte{0x19});  // base 0x18
}

TEST(DwgLz77Ac18, DecoderLimits) {
    // A match far beyond the expected size stops at the expected size.
    std::vector<std::byte> zeros(4096);
    const auto c = ac18_compress(zeros);
    // Five literals come first, so the match of 4091 is cut to 95 bytes.
    EXPECT_EQ(decompress_ac18(c, c.size(), 100).size(), 100u);
    // Input that ends inside a match's offset bytes keeps what was produced.
    const auto cut = bytes_of({0x02, 1, 2, 3, 4, 5, 0x20, 0x00});
    EXPECT_EQ(decompress_ac18(cut, cut.size(), 1000), bytes_of({1, 2, 3, 4, 5}));
    EXPECT_TRUE(decompress_ac18(cut, cut.size(), 0).empty());
}

TEST(DwgLz77Ac18, RoundTrips) {
    std::vector<std::vector<std::byte>> inputs;
    inputs.push_back(random_bytes(0x7400, 1, 256));
    inputs.push_back(random_bytes(0x7400, 2, 3));
    inputs.push_back(random_bytes(100000, 3, 16));
    std::vector<std::byte> text;
    for (int i = 0; i < 3000; ++i)
        for (char ch : std::string_view("AcDbEntity layer 0 handle ")) text.push_back(static_cast<std::byte>(ch + i % 5));
    inputs.push_back(text);
    // Far matches (distance above 0x4000) in both offset halves.
    auto far = random_bytes(0xC000, 4, 256);
    // The start is copied out first because a vector must not be given a range of its own elements
    // to insert.
    const auto copy = std::vector<std::byte>(far.begin(), far.begin() + 0x1000);
    far.insert(far.end(), copy.begin(), copy.end());
    inputs.push_back(far);
    for (const auto& in : inputs) {
        const auto c = ac18_compress(in);
        EXPECT_EQ(decompress_ac18(c, c.size(), in.size()), in) << in.size();
    }
}

// ---- AC21 ----

std::vector<std::byte> ac21_round(std::span<const std::byte> in) {
    const auto c = compress_ac21(in);
    // The decoder can produce more than the input held, since a run shorter than eight literals is
    // padded: five bytes come back as eight. The spare room takes the surplus and the resize below
    // drops it.
    std::vector<std::byte> out(in.size() + 64);
    decompress_ac21_inner(c, 0, c.size(), out);
    out.resize(in.size());
    return out;
}

TEST(DwgLzAc21, KnownEncodings) {
    EXPECT_EQ(compress_ac21({}), bytes_of({0}));
    const auto five = bytes_of({1, 2, 3, 4, 5});
    // Opcode 0x00 stands for eight literals, the shortest opening run, so five bytes are filled up
    // with three zeros.
    EXPECT_EQ(compress_ac21(five), bytes_of({0, 1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(ac21_round(five), five);
    std::vector<std::byte> out(8);
    // The opcode announces eight literals but none follow; the output stays zero.
    decompress_ac21_inner(bytes_of({0x00}), 0, 1, out);
    EXPECT_EQ(out, std::vector<std::byte>(8));

    const struct {
        std::size_t length, distance;
        std::vector<std::uint8_t> bytes;
    } matches[] = {{3, 1, {0x30, 0x00}}, {20, 100, {0x01, 0x63, 0x00}}, {300, 1000, {0x2C, 0xE7, 0x03, 0x05, 0x00}}};
    for (const auto& m : matches) EXPECT_EQ(Ac21Compressor::encode_match(m.length, m.distance), m.bytes);

    const struct {
        std::size_t n;
        std::vector<int> bytes;
    } lengths[] = {{22, {0x0E}}, {23, {0x0F, 0x00}}, {277, {0x0F, 0xFE}}, {278, {0x0F, 0xFF, 0x00, 0x00}},
                   {278 + 0xFFFF, {0x0F, 0xFF, 0xFF, 0xFF, 0x00, 0x00}}};
    for (const auto& l : lengths) {
        std::vector<std::byte> dummy;
        Ac21Compressor w(dummy);
        w.encode_literal_length(l.n);
        std::vector<std::byte> expect;
        for (int b : l.bytes) expect.push_back(static_cast<std::byte>(b));
        EXPECT_EQ(w.output(), expect) << l.n;
    }
}

TEST(DwgLzAc21, LiteralOrder) {
    // 40 literals: the first 32 in reversed 8-byte groups, then 8 in order.
    std::vector<std::byte> in;
    for (int i = 0; i < 40; ++i) in.push_back(static_cast<std::byte>(i + 1));
    const auto c = compress_ac21(in);
    ASSERT_GE(c.size(), 42u);
    EXPECT_EQ(c[0], std::byte{0x0F});
    EXPECT_EQ(c[1], std::byte{40 - 23});
    // The stream holds input bytes 24 to 31, 16 to 23, 8 to 15, 0 to 7, then 32 to 39. The loop
    // checks the outer groups and the tail; the round trip below covers the middle two.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(c[2 + k], in[24 + k]);
        EXPECT_EQ(c[26 + k], in[k]);
        EXPECT_EQ(c[34 + k], in[32 + k]);
    }
    EXPECT_EQ(ac21_round(in), in);
}

TEST(DwgLzAc21, DecoderEdgeCases) {
    // A back-reference beyond the produced data leaves zeros and goes on.
    // 8 literals, then a match of 3 at distance 100 with 2 trailing literals.
    auto src = bytes_of({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x31, 0x62, 9, 10});
    std::vector<std::byte> out(13 + 64);
    decompress_ac21_inner(src, 0, src.size(), out);
    // The three zeros are the unreachable match. The two trailing literals are stored as 9, 10 and
    // come out as 10, 9, because short runs have their own byte order too.
    EXPECT_EQ(std::vector<std::byte>(out.begin(), out.begin() + 13),
              bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 10, 9}));
    // A 0xF nibble after a match with no trailing literals reads as nibble 0.
    auto f = bytes_of({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x30, 0x00, 0xF0, 0x00, 0x00});
    std::vector<std::byte> out2(64);
    decompress_ac21_inner(f, 0, f.size(), out2);
    EXPECT_EQ(out2[10], std::byte{8});
    // Eight literals and a match of 3 fill indexes 0 to 10, so the second match covers 11 to 29
    // and this is its last byte.
    EXPECT_EQ(out2[11 + 18], std::byte{8});  // length 19 at distance 1
    // Truncated input never reads or writes outside the buffers.
    for (std::size_t n = 0; n < src.size(); ++n) {
        // Four bytes are fewer than the eight literals the first opcode announces, so the output
        // limit is met as well as the input's end.
        std::vector<std::byte> small(4);
        decompress_ac21_inner(src, 0, n, small);
    }
}

TEST(DwgLzAc21, RoundTrips) {
    std::vector<std::vector<std::byte>> inputs;
    // These lengths sit at the shortest run of eight and just above it, and on both sides of the
    // 32-byte literal block.
    for (std::size_t n : {8u, 9u, 10u, 11u, 31u, 33u, 100u}) inputs.push_back(random_bytes(n, 7 + n, 2));
    inputs.push_back(random_bytes(0x7400, 1, 256));
    inputs.push_back(random_bytes(0x7400, 2, 3));
    inputs.push_back(random_bytes(200000, 3, 16));
    inputs.push_back(std::vector<std::byte>(300000));
    std::vector<std::byte> text;
    for (int i = 0; i < 5000; ++i)
        for (char ch : std::string_view("AcDb:Header AcDb:Classes ")) text.push_back(static_cast<std::byte>(ch + i % 7));
    inputs.push_back(text);
    for (const auto& in : inputs) {
        const auto c = compress_ac21(in);
        EXPECT_EQ(ac21_round(in), in) << in.size();
    }
    // The text must stay the last input pushed, as back() picks it. A round trip alone would also
    // pass with literals only; this bound shows that matches are found in text that repeats every
    // 7 × 25 = 175 bytes.
    EXPECT_LT(compress_ac21(inputs.back()).size(), inputs.back().size() / 4);
}

}  // namespace
}  // namespace plotwerk::io::dwg
