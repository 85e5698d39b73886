/*
 * Computes the check values of DWG data: a 16-bit and a 32-bit CRC, two 64-bit CRCs with a variant
 * for the metadata block, and Adler-style page checksums. The CRC tables are built at compile
 * time, so the functions share nothing but constants. The 64-bit CRCs first pass their input
 * through reorder_for_crc, and both page checksums end in adler_sums, differing in how they derive
 * its start value.
 */
#include "plotwerk/io/dwg/crc.hpp"

#include <algorithm>
#include <array>

namespace plotwerk::io::dwg {
namespace {

// A table of a reflected CRC (bits taken lowest first) of the polynomial.
template <typename T>
constexpr std::array<T, 256> make_reflected_table(T polynomial) {
    std::array<T, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        T r = static_cast<T>(i);
        // For polynomial 0xA001, entry 1 runs through 0xA001, 0xF001, 0xD801, 0xCC01, 0xC601,
        // 0xC301 and 0xC181 to 0xC0C1.
        for (int k = 0; k < 8; ++k) r = (r & 1) ? static_cast<T>((r >> 1) ^ polynomial) : static_cast<T>(r >> 1);
        t[i] = r;
    }
    return t;
}

constexpr std::array<std::uint16_t, 256> make_crc16_table() { return make_reflected_table<std::uint16_t>(0xA001); }

// The unreflected counterpart: the byte enters at the top and bits leave to the left. Entry 1
// takes seven plain shifts to reach the top bit, and the eighth leaves the polynomial itself.
constexpr std::array<std::uint64_t, 256> make_crc64_normal_table() {
    std::array<std::uint64_t, 256> t{};
    for (std::uint64_t i = 0; i < 256; ++i) {
        std::uint64_t r = i << 56;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x8000000000000000ull) ? (r << 1) ^ 0x42F0E1EBA9EA3693ull : r << 1;
        t[i] = r;
    }
    return t;
}

constexpr auto kCrc16 = make_crc16_table();

// Slicing by sixteen: table k gives a byte's contribution k bytes before
// the end of a sixteen-byte block, so that a block takes sixteen lookups
// that do not wait on each other (and a shorter tail, the last tables).
constexpr std::array<std::array<std::uint16_t, 256>, 16> make_crc16_slices() {
    std::array<std::array<std::uint16_t, 256>, 16> t{};
    t[0] = make_crc16_table();
    // Each table is the one before it advanced by a zero byte, so they must be filled in rising
    // order.
    for (std::size_t k = 1; k < 16; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

constexpr auto kCrc16Slices = make_crc16_slices();
constexpr auto kCrc32 = make_reflected_table<std::uint32_t>(0xEDB88320u);
constexpr auto kCrc64Normal = make_crc64_normal_table();
constexpr auto kCrc64Mirrored = make_reflected_table<std::uint64_t>(0x95AC9329AC4BC9B5ull);

std::uint32_t adler_sums(std::uint32_t start, std::span<const std::byte> data) noexcept {
    std::uint32_t sum1 = start & 0xFFFF;
    std::uint32_t sum2 = start >> 16;
    std::size_t i = 0;
    while (i < data.size()) {
        // The modulo can wait 5552 bytes without overflowing 32 bits: with both sums starting at
        // 65,535 and every byte 255, sum2 reaches 4,294,773,495, just under 4,294,967,295. A
        // longer run could wrap.
        const std::size_t run = std::min<std::size_t>(5552, data.size() - i);
        for (std::size_t k = 0; k < run; ++k) {
            sum1 += static_cast<std::uint8_t>(data[i + k]);
            sum2 += sum1;
        }
        sum1 %= 0xFFF1;
        sum2 %= 0xFFF1;
        i += run;
    }
    return sum1 | (sum2 << 16);
}

}  // namespace

// Gives the same value as the byte loop at its end, only faster. The state has 16 bits, so it
// mixes into just the first two bytes of a block. An input of 31 bytes is taken as 16 + 8 + 4 + 3
// single bytes. Nothing is inverted: empty data returns the seed, and a result can seed the next
// piece.
std::uint16_t dwg_crc16(std::uint16_t seed, std::span<const std::byte> data) noexcept {
    std::uint32_t r = seed;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    std::size_t n = data.size();
    const auto& t = kCrc16Slices;
    for (; n >= 16; n -= 16, p += 16) {
        const std::uint32_t b0 = (p[0] ^ r) & 0xFF;
        const std::uint32_t b1 = (p[1] ^ (r >> 8)) & 0xFF;
        r = static_cast<std::uint32_t>(t[15][b0] ^ t[14][b1] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
                                       t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^
                                       t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^
                                       t[0][p[15]]);
    }
    if (n >= 8) {
        const std::uint32_t b0 = (p[0] ^ r) & 0xFF;
        const std::uint32_t b1 = (p[1] ^ (r >> 8)) & 0xFF;
        r = static_cast<std::uint32_t>(t[7][b0] ^ t[6][b1] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                                       t[1][p[6]] ^ t[0][p[7]]);
        n -= 8;
        p += 8;
    }
    if (n >= 4) {
        const std::uint32_t b0 = (p[0] ^ r) & 0xFF;
        const std::uint32_t b1 = (p[1] ^ (r >> 8)) & 0xFF;
        r = static_cast<std::uint32_t>(t[3][b0] ^ t[2][b1] ^ t[1][p[2]] ^ t[0][p[3]]);
        n -= 4;
        p += 4;
    }
    for (; n > 0; --n, ++p) r = kCrc16[(r ^ *p) & 0xFF] ^ (r >> 8);
    return static_cast<std::uint16_t>(r);
}

// The common CRC-32, as in zlib: the ASCII digits "123456789" give 0xCBF43926.
std::uint32_t dwg_crc32(std::span<const std::byte> data) noexcept {
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::byte b : data) r = kCrc32[(r ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (r >> 8);
    return r ^ 0xFFFFFFFFu;
}

// Reverses the 16-bit words within each group of eight bytes but keeps the bytes of a word in
// order. Thirteen bytes come out as 6 7 4 5 2 3 0 1, then 10 11 8 9, then 12; a tail under four
// bytes is unchanged.
std::vector<std::byte> reorder_for_crc(std::span<const std::byte> data) {
    std::vector<std::byte> out;
    out.reserve(data.size());
    std::size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        for (int w = 3; w >= 0; --w) {
            out.push_back(data[i + 2 * static_cast<std::size_t>(w)]);
            out.push_back(data[i + 2 * static_cast<std::size_t>(w) + 1]);
        }
    }
    const std::size_t r = data.size() - i;
    if (r >= 4) {
        out.push_back(data[i + 2]);
        out.push_back(data[i + 3]);
        out.push_back(data[i]);
        out.push_back(data[i + 1]);
        for (std::size_t k = 4; k < r; ++k) out.push_back(data[i + k]);
    } else {
        for (std::size_t k = 0; k < r; ++k) out.push_back(data[i + k]);
    }
    return out;
}

// The inversions on entry and exit cancel between calls, so a result can seed the next piece,
// provided the split falls on a multiple of eight; elsewhere the reordering would differ.
std::uint64_t dwg_ac21_check_data_normal_crc64(std::uint64_t seed, std::span<const std::byte> data) {
    if (data.empty()) return seed;
    const auto copy = reorder_for_crc(data);
    std::uint64_t r = ~seed;
    for (std::byte b : copy) r = kCrc64Normal[((r >> 56) ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (r << 8);
    return ~r;
}

std::uint64_t dwg_ac21_check_data_mirrored_crc64(std::uint64_t seed, std::span<const std::byte> data) {
    const auto copy = reorder_for_crc(data);
    std::uint64_t r = ~seed;
    // Bytes enter at the low end and the state shifts right, which requires the reflected table.
    for (std::byte b : copy) r = kCrc64Mirrored[(r ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (r >> 8);
    return r;
}

std::uint64_t dwg_ac21_header_crc64(std::span<const std::byte> metadata) {
    if (metadata.size() < 264) return 0;
    std::vector<std::byte> block(metadata.begin(), metadata.begin() + 264);
    // Eight zero bytes extend the block to 34 whole groups, so the reordering meets no tail.
    block.resize(272, std::byte{0});
    const auto copy = reorder_for_crc(block);
    std::uint64_t r = 0xA52F39C6D4B80E17ULL;
    for (std::byte b : copy) r = kCrc64Normal[((r >> 56) ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (r << 8);
    return ~r;
}

std::uint32_t dwg_ac18_page_checksum(std::uint32_t seed, std::span<const std::byte> data) noexcept {
    return adler_sums(seed, data);
}

std::uint32_t dwg_ac21_page_checksum(std::uint32_t seed, std::span<const std::byte> data) noexcept {
    // One step of the format's 32-bit linear congruential generator (the one
    // that also makes the R2004-style scrambling sequence).
    std::uint32_t x = seed + static_cast<std::uint32_t>(data.size());
    // The start value depends on the length and wraps modulo 2^32. Seed 0 with one byte gives
    // 0x343FD + 0x269EC3 = 0x29E2C0, so the sums start at 0xE2C0 and 0x29.
    x = x * 0x343FDu + 0x269EC3u;
    return adler_sums(x, data);
}

}  // namespace plotwerk::io::dwg
