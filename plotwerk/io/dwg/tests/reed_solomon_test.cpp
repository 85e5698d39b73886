// Reed-Solomon codewords of the R2007 layout and the page de-interleaving.

#include <gtest/gtest.h>

#include <random>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/reed_solomon.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

// The codeword polynomial (first byte the coefficient of x^254) at x.
std::uint8_t evaluate(std::span<const std::uint8_t> cw, std::uint8_t x, std::uint32_t poly) {
    std::uint8_t acc = 0;
    // Horner's rule: each step multiplies by x and adds the next byte, and addition in this field
    // is XOR, so the first byte ends up multiplied by x 254 times.
    for (std::uint8_t c : cw) acc = static_cast<std::uint8_t>(gf_mul(acc, x, poly) ^ c);
    return acc;
}

std::vector<std::uint8_t> codeword(const Bytes& out, std::size_t b, std::size_t factor) {
    std::vector<std::uint8_t> cw(255);
    // Byte m of codeword b lies at b + m * factor: with factor 3, codeword 1 is read from offsets
    // 1, 4, 7 and so on.
    for (std::size_t m = 0; m < 255; ++m) cw[m] = static_cast<std::uint8_t>(out[b + m * factor]);
    return cw;
}

TEST(ReedSolomon, GeneratorsAndParity) {
    EXPECT_EQ(reed_solomon_generator(kRsDataBlockSize, kRsDataPolynomial),
              (std::vector<std::uint8_t>{1, 0xBC, 0x58, 0x61, 0xE9}));
    const auto g = reed_solomon_generator(kRsSystemBlockSize, kRsSystemPolynomial);
    ASSERT_EQ(g.size(), 17u);
    EXPECT_EQ((std::vector<std::uint8_t>(g.begin(), g.begin() + 5)),
              (std::vector<std::uint8_t>{1, 0x90, 0x8A, 0xB8, 0xBB}));
    EXPECT_EQ(g[15], 0xE3);
    EXPECT_EQ(g[16], 0x13);

    // A lone 1 in the first byte stands for x^254, so the four parity bytes at 251 to 254 are the
    // remainder of x^254 divided by the generator.
    Bytes one(251);
    one[0] = std::byte{1};
    Bytes out(255);
    ASSERT_TRUE(reed_solomon_encode(one, out, 1, kRsDataBlockSize, kRsDataPolynomial));
    EXPECT_EQ((Bytes(out.begin() + 251, out.end())),
              (Bytes{std::byte{0x74}, std::byte{0xE7}, std::byte{0xD8}, std::byte{0x1E}}));
    Bytes zeros(251), zout(255);
    ASSERT_TRUE(reed_solomon_encode(zeros, zout, 1, kRsDataBlockSize, kRsDataPolynomial));
    EXPECT_EQ(zout, Bytes(255));
    // One byte less than the 255 that a single codeword takes, which the encoder must refuse.
    Bytes short_out(254);
    EXPECT_FALSE(reed_solomon_encode(zeros, short_out, 1, kRsDataBlockSize, kRsDataPolynomial));
}

TEST(ReedSolomon, CodewordsHaveTheirRootsAndInterleave) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (const auto& [k, poly] : {std::pair{kRsDataBlockSize, kRsDataPolynomial},
                                  std::pair{kRsSystemBlockSize, kRsSystemPolynomial}}) {
        const std::size_t factor = 3;
        Bytes data(factor * k - 17);  // short data is zero-padded inside
        for (auto& b : data) b = static_cast<std::byte>(rng());
        Bytes out(factor * 255);
        ASSERT_TRUE(reed_solomon_encode(data, out, factor, k, poly));
        // Each codeword takes a run of k consecutive data bytes, and the output then takes one
        // byte from each in turn: out[3] is the second byte of the first codeword.
        EXPECT_EQ(out[0], data[0]);
        EXPECT_EQ(out[1], data[k]);
        EXPECT_EQ(out[2], data[2 * k]);
        EXPECT_EQ(out[3], data[1]);
        for (std::size_t b = 0; b < factor; ++b) {
            const auto cw = codeword(out, b, factor);
            for (std::size_t i = k; i < 255; ++i) EXPECT_EQ(evaluate(cw, gf_exp(i, poly), poly), 0) << k << " " << i;
            // A damaged byte is detected: some root no longer vanishes.
            auto bad = cw;
            // One changed byte adds 0x5A * x^244 to the polynomial, which is not zero at any
            // nonzero x.
            bad[10] ^= 0x5A;
            bool detected = false;
            for (std::size_t i = k; i < 255; ++i) detected |= evaluate(bad, gf_exp(i, poly), poly) != 0;
            EXPECT_TRUE(detected);
        }
        // The reader's de-interleaving gives the data back, parity dropped.
        const auto back = reed_solomon_deinterleave(out, factor, k, data.size());
        // Equality covers the length too, so the 17 bytes of padding must be gone.
        EXPECT_EQ(back, data);
        // The reader's check finds every codeword that one changed byte
        // (of data or of parity) or a cut end damages.
        EXPECT_EQ(reed_solomon_bad_codewords(out, factor, k, poly), 0u);
        // With factor 3 these offsets fall in codewords 1, 2 and 2; the last one is a parity byte.
        for (const std::size_t at : {std::size_t{4}, 5 + 100 * factor, out.size() - 1}) {
            Bytes changed = out;
            changed[at] ^= std::byte{0x01};
            EXPECT_EQ(reed_solomon_bad_codewords(changed, factor, k, poly), 1u) << at;
        }
        // The cut takes the last two bytes of every codeword, so all of them count as bad.
        EXPECT_EQ(reed_solomon_bad_codewords(std::span(out).first(out.size() - 2 * factor), factor, k, poly), factor);
    }
}

TEST(Ac21PageLayout, SizesAndRefusal) {
    auto l = ac21_page_layout(100, 1, kRsSystemBlockSize);
    ASSERT_TRUE(l);
    // 100 is rounded up to 104, a multiple of 8, which still fits one codeword.
    EXPECT_EQ(l->aligned_total, 104u);
    EXPECT_EQ(l->codeword_count, 1u);
    EXPECT_EQ(l->raw_size, 255u);
    auto bad = ac21_page_layout(0, 1, kRsSystemBlockSize);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "Invalid page buffer size: 0 (compressed=0, factor=1, aligned=0)");
}

}  // namespace
}  // namespace plotwerk::io::dwg
