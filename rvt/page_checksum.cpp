#include "rvt/page_checksum.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "rvt/compression.hpp"

namespace rvt::page_checksum {

namespace {

constexpr std::size_t kCheckBits = 2805;
constexpr std::size_t kTrailBits = 12;
constexpr std::size_t kDataBits = compression::kPageData * 8;  // a multiple of 64
constexpr std::size_t kBlockBytes = compression::kPageSize - compression::kPageData;
// Bit positions of the string, offset so that the data starts on a word:
// the check bits at 11 to 2815, the data from 2816, then the 12 bits.
constexpr std::size_t kCheckWords = 44;
constexpr std::size_t kDataWords = kDataBits / 64;
constexpr std::size_t kWords = kCheckWords + kDataWords + 1;
// Positions below this one are divided out; the rest is the remainder.
constexpr std::size_t kDivided = kCheckWords * 64 - kCheckBits + kDataBits + kTrailBits;
static_assert(kCheckWords * 64 - kCheckBits == 11 && kCheckBits - 510 == 35 * 64 + 55 && kCheckBits == 43 * 64 + 53);

std::uint64_t le64(const std::byte* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

}  // namespace

bool page_matches(std::span<const std::byte> page) {
    static_assert(std::endian::native == std::endian::little, "the words are read as the bytes lie");
    if (page.size() != compression::kPageSize) return false;
    const std::byte* data = page.data();
    const std::byte* block = data + compression::kPageData;
    std::array<std::uint64_t, (kBlockBytes + 7) / 8 + 1> b{};
    std::memcpy(b.data(), block, kBlockBytes);
    // Division by x^2805 + x^510 + 1 from the highest term, one word at a
    // time: the bit left at position i once the higher terms are divided
    // out is bit i of the string and those left at i - 2295 and i - 2805.
    // Those below kDivided are divided out in turn; the others, up to the
    // string's end in the last word, are the remainder, zero for a page that
    // matches (past the end nothing is left). `e` holds the bits divided
    // out, after 44 zero words.
    constexpr std::size_t kPad = 44;
    std::array<std::uint64_t, kPad + kWords> e;
    std::fill_n(e.begin(), kPad, 0);
    const auto left = [&e](std::size_t k, std::uint64_t s) {
        const std::size_t j = k + kPad;
        return s ^ (e[j - 36] >> 9) ^ (e[j - 35] << 55) ^ (e[j - 44] >> 11) ^ (e[j - 43] << 53);
    };
    // Bit i of a check word is bit 64k + i + 1 of the block: its bits 0 to
    // 11 come last, and those past 2816 would be past word 43.
    for (std::size_t k = 0; k < kCheckWords; ++k)
        e[k + kPad] = left(k, ((b[k] >> 1) | (b[k + 1] << 63)) & (k == 0 ? ~std::uint64_t{0x7FF} : ~std::uint64_t{0}));
    constexpr std::size_t kWhole = kDivided / 64;  // words divided out whole
    for (std::size_t k = kCheckWords; k < kWhole; ++k) e[k + kPad] = left(k, le64(data + 8 * (k - kCheckWords)));
    std::uint64_t remainder = 0;
    for (std::size_t k = kWhole; k < kWords; ++k) {
        const std::uint64_t s = k < kCheckWords + kDataWords ? le64(data + 8 * (k - kCheckWords)) : b[0] & 0xFFF;
        const std::uint64_t v = left(k, s);
        const std::uint64_t divided = k == kWhole ? (std::uint64_t{1} << (kDivided % 64)) - 1 : 0;
        e[k + kPad] = v & divided;
        remainder |= v & ~divided;
    }
    return remainder == 0;
}

std::vector<std::uint64_t> mismatched_pages(std::span<const std::byte> stored) {
    std::vector<std::uint64_t> out;
    for (std::size_t at = 0; stored.size() - at >= compression::kPageSize; at += compression::kPageSize)
        if (!page_matches(stored.subspan(at, compression::kPageSize))) out.push_back(at);
    return out;
}

}  // namespace rvt::page_checksum
