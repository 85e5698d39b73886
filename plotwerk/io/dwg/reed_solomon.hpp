#pragma once
// Reed-Solomon codewords of 255 bytes over GF(2^8), interleaved byte by byte
// across the codewords of an R2007 page. The writer encodes; the reader
// checks each codeword against its parity, de-interleaves and drops the
// parity.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plotwerk::io::dwg {

// Data pages: 251 data bytes per codeword over x^8+x^4+x^3+x^2+1.
inline constexpr std::size_t kRsDataBlockSize = 251;
inline constexpr std::uint32_t kRsDataPolynomial = 0x11D;
// System pages and the file header page: 239 over x^8+x^6+x^5+x^3+1.
inline constexpr std::size_t kRsSystemBlockSize = 239;
inline constexpr std::uint32_t kRsSystemPolynomial = 0x169;

// Fills output (exactly factor x 255 bytes) with factor interleaved
// codewords of data (at most factor x block_size bytes, zero-padded). A
// caller that breaks either size leaves the output zero and gets false.
bool reed_solomon_encode(std::span<const std::byte> data, std::span<std::byte> output, std::size_t factor,
                         std::size_t block_size, std::uint32_t polynomial);

// The generator's coefficients, highest power first (leading 1 included).
std::vector<std::uint8_t> reed_solomon_generator(std::size_t block_size, std::uint32_t polynomial);

// Field helpers for checks: alpha^i and the product of two elements.
std::uint8_t gf_exp(std::size_t i, std::uint32_t polynomial);
std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b, std::uint32_t polynomial);

// How many of the factor interleaved codewords in raw do not match their
// parity bytes (bytes missing from raw count as zero). Only detects: a
// damaged codeword is not corrected.
std::size_t reed_solomon_bad_codewords(std::span<const std::byte> raw, std::size_t factor, std::size_t block_size,
                                       std::uint32_t polynomial);

// The data bytes of factor interleaved codewords, codeword by codeword,
// stopping after total bytes.
std::vector<std::byte> reed_solomon_deinterleave(std::span<const std::byte> raw, std::size_t factor,
                                                 std::size_t block_size, std::size_t total);

}  // namespace plotwerk::io::dwg
