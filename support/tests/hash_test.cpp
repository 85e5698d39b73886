/*
 * Checks the digests, the CRC-32 and the keyed hash of support/hash.hpp against fixed values and
 * against a second computation. MD5, SHA-256 and CRC-32 are compared with constants, and the
 * incremental paths with the one-shot result for the same bytes. SipHash-1-3 is compared with a
 * local implementation, which first has to reproduce two SipHash-2-4 constants. No state is shared
 * between the tests.
 */
#include "support/hash.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/byte_cursor.hpp"

namespace {

using support::as_bytes;
using support::hash::to_hex;

TEST(Hash, DigestsMatchPublishedVectors) {
    struct Case {
        std::string_view input;
        const char* md5;
        const char* sha256;
    };
    // The third message has 56 bytes. With the padding byte and the 8-byte length that makes 65,
    // one more than a block holds, so the padding spills into a second block.
    for (Case c : {
             Case{"", "d41d8cd98f00b204e9800998ecf8427e",
                  "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             Case{"abc", "900150983cd24fb0d6963f7d28e17f72",
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
         }) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(to_hex(support::hash::md5(c.input)), c.md5);
        EXPECT_EQ(to_hex(support::hash::sha256(as_bytes(c.input))), c.sha256);
    }
}

TEST(Hash, IncrementalSha256MatchesOneShotAndRestarts) {
    std::string text(100000, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31 + 7);
    support::hash::Sha256 h;
    std::size_t pos = 0;
    // The steps run 1, 4, 13, 40, 121 and so on. The first four leave 58 bytes, short of a 64-byte
    // block, and the fifth crosses block boundaries from there, so both partial and whole blocks
    // are fed.
    for (std::size_t step = 1; pos < text.size(); step = step * 3 + 1) {
        std::size_t n = std::min(step, text.size() - pos);
        h.update(std::string_view(text).substr(pos, n));
        pos += n;
    }
    EXPECT_EQ(h.finish(), support::hash::sha256(as_bytes(text)));
    // After finish the object starts over.
    h.update(as_bytes("abc"));
    EXPECT_EQ(to_hex(h.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Hash, Crc32CheckValueAndContinuation) {
    EXPECT_EQ(support::hash::crc32(as_bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(support::hash::crc32(as_bytes("")), 0u);
    // The first part's finished CRC is passed back as the starting value, and the result must
    // equal the CRC of all nine digits.
    std::uint32_t part = support::hash::crc32(as_bytes("1234"));
    EXPECT_EQ(support::hash::crc32(as_bytes("56789"), part), 0xCBF43926u);
}

// SipHash with c compression and d finalisation rounds, written from the
// algorithm's definition. It is checked against the published SipHash-2-4
// vectors, which pins down the key setup, the message loading and the
// finalisation that SipHash-1-3 shares; only the round counts differ.
std::uint64_t siphash_cd(int c, int d, std::uint64_t k0, std::uint64_t k1, std::span<const std::byte> m) {
    // b must stay between 1 and 63, since a shift by 64 is undefined; the rounds use 13 to 32.
    auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    std::uint64_t v[4] = {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                          k1 ^ 0x7465646279746573ULL};
    auto round = [&] {
        v[0] += v[1], v[1] = rotl(v[1], 13), v[1] ^= v[0], v[0] = rotl(v[0], 32);
        v[2] += v[3], v[3] = rotl(v[3], 16), v[3] ^= v[2];
        v[0] += v[3], v[3] = rotl(v[3], 21), v[3] ^= v[0];
        v[2] += v[1], v[1] = rotl(v[1], 17), v[1] ^= v[2], v[2] = rotl(v[2], 32);
    };
    // The word goes into v[3] before the c rounds and into v[0] after them.
    auto absorb = [&](std::uint64_t word) {
        v[3] ^= word;
        for (int i = 0; i < c; ++i) round();
        v[0] ^= word;
    };
    std::size_t i = 0;
    for (; i + 8 <= m.size(); i += 8) {
        std::uint64_t w = 0;
        // Loads little-endian on any host: bytes 00 to 07 become 0x0706050403020100.
        for (int j = 7; j >= 0; --j) w = (w << 8) | static_cast<std::uint64_t>(m[i + j]);
        absorb(w);
    }
    // The last word carries the length modulo 256 in its top byte and the 0 to 7 leftover bytes
    // below. For the 15-byte message it is 0x0f0e0d0c0b0a0908. A length divisible by 8 still
    // absorbs this word.
    std::uint64_t last = static_cast<std::uint64_t>(m.size() & 0xff) << 56;
    for (std::size_t j = 0; i + j < m.size(); ++j) last |= static_cast<std::uint64_t>(m[i + j]) << (8 * j);
    absorb(last);
    v[2] ^= 0xff;
    for (int r = 0; r < d; ++r) round();
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

TEST(Hash, SipHash13AgreesWithTheReferenceConstruction) {
    // Key 00 01 .. 0f, messages 00 01 .. (n-1), as in the reference vectors.
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    std::vector<std::byte> msg;
    for (int i = 0; i < 64; ++i) msg.push_back(std::byte(i));
    auto prefix = [&](std::size_t n) { return std::span<const std::byte>(msg).first(n); };
    // These are assertions, so a faulty reference ends the test before anything is compared with
    // it.
    ASSERT_EQ(siphash_cd(2, 4, k0, k1, prefix(0)), 0x726fdb47dd0e0e31ULL);
    ASSERT_EQ(siphash_cd(2, 4, k0, k1, prefix(15)), 0xa129ca6149be45e5ULL);
    // Lengths 0 to 64 cover each tail size from 0 to 7 after varying numbers of whole words.
    for (std::size_t n = 0; n <= msg.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(support::hash::siphash13(k0, k1, prefix(n)), siphash_cd(1, 3, k0, k1, prefix(n)));
    }
    // The key matters.
    EXPECT_NE(support::hash::siphash13(k0, k1, prefix(8)), support::hash::siphash13(k0 + 1, k1, prefix(8)));
    EXPECT_NE(support::hash::siphash13(k0, k1, prefix(8)), support::hash::siphash13(k0, k1 + 1, prefix(8)));
}

TEST(Hash, HexIsLowerCase) {
    std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(to_hex(bytes), "000fa0ff");
    EXPECT_EQ(to_hex({}), "");
}

}  // namespace
