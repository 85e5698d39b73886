#pragma once
// Locale-independent number text: shortest round-trip formatting of doubles
// and exact parsing of whole strings.

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace support::number {

// The shortest text that reads back as the same double ("0.1", "1e+20",
// "-0", "inf", "nan").
std::string format_shortest(double value);
// Appends the same text to out without a temporary string.
void append_shortest(std::string& out, double value);

// The most bytes format_fixed writes: a sign, 309 integer digits, the
// point and the decimals.
inline constexpr std::size_t kFixedMaxBytes = 330;

namespace detail {
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the n lowest decimal digits of v (zero-padded) ending at end.
// Below 2^32 the steps run in 32 bits, where dividing costs less.
inline void write_digits_backwards(char* end, std::uint64_t v, int n) noexcept {
    auto put_pair = [&end](std::size_t pair) {
        end -= 2;
        end[0] = kDigitPairs[2 * pair];
        end[1] = kDigitPairs[2 * pair + 1];
    };
    for (; n >= 2 && v > 0xFFFFFFFFu; n -= 2) {
        put_pair(static_cast<std::size_t>(v % 100));
        v /= 100;
    }
    if (v > 0xFFFFFFFFu) {  // fewer than two digits were asked for
        if (n == 1) *--end = static_cast<char>('0' + v % 10);
        return;
    }
    auto u = static_cast<std::uint32_t>(v);
    for (; n >= 2; n -= 2) {
        put_pair(u % 100);
        u /= 100;
    }
    if (n == 1) *--end = static_cast<char>('0' + u % 10);
}

// The number of decimal digits of v (1 for 0).
inline int decimal_digits(std::uint64_t v) noexcept {
    static constexpr auto kPowers = [] {
        std::array<std::uint64_t, 20> p{1};
        for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
        return p;
    }();
    // floor(log10(2) * bit width) is the count or one short of it (v | 1
    // counts 0 as one digit and leaves the other counts alone).
    const std::uint64_t w = v | 1;
    const int guess = (std::bit_width(w) * 1233) >> 12;
    return guess + (w >= kPowers[static_cast<std::size_t>(guess)] ? 1 : 0);
}

inline constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ull;

// The eight decimal digits of v < 10^8, zero-padded, one per byte as
// values 0..9, the first digit in the lowest byte: v is split into halves
// of four digits, those into pairs and the pairs into digits, every lane
// of the word at once (multiplying by 10486 / 2^20 and 103 / 2^10 divides
// each lane by 100 and 10 exactly in these ranges, without a carry
// between lanes).
inline std::uint64_t eight_digits(std::uint32_t v) noexcept {
    std::uint64_t x = (v / 10'000) | (static_cast<std::uint64_t>(v % 10'000) << 32);
    const std::uint64_t hundreds = ((x * 10'486) >> 20) & 0x0000'007F'0000'007Full;
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F'000F'000F'000Full;
    return tens | ((x - tens * 10) << 8);
}

// eight_digits of a and of b, side by side in one vector where there is
// one: the same splits in 16-bit lanes (a product's high half times
// 5243 / 2^3 is the lane divided by 100, times 6554 by 10, exactly for
// lanes below 10^4 and 10^2).
struct DigitWords {
    std::uint64_t a;
    std::uint64_t b;
};
inline DigitWords eight_digits_of_each(std::uint32_t a, std::uint32_t b) noexcept {
#if defined(__SSE2__)
    const __m128i v = _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a));
    const __m128i q = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
    const __m128i r = _mm_sub_epi64(v, _mm_mul_epu32(q, _mm_set1_epi32(10'000)));
    const __m128i x = _mm_or_si128(q, _mm_slli_epi64(r, 32));
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(5243)), 3);
    const __m128i y = _mm_or_si128(hundreds, _mm_slli_epi32(_mm_sub_epi16(x, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))), 16));
    const __m128i tens = _mm_mulhi_epu16(y, _mm_set1_epi16(6554));
    const __m128i d = _mm_or_si128(tens, _mm_slli_epi16(_mm_sub_epi16(y, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
    return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(d)),
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(d, d)))};
#else
    return {eight_digits(a), eight_digits(b)};
#endif
}


// Writes the digits of eight_digits (or of one half of
// eight_digits_of_each) without their leading zeros, a zero as "0": the
// leading zeros are the low zero bytes, shifted out. out has room for 8
// bytes; returns the end.
inline char* put_without_leading_zeros(char* out, std::uint64_t digits) noexcept {
    const int leading = std::countr_zero(digits | (std::uint64_t{1} << 56)) >> 3;
    const std::uint64_t text = (digits >> (8 * leading)) + (kAsciiZeros >> (8 * leading));
    std::memcpy(out, &text, 8);
    return out + (8 - leading);
}
}  // namespace detail

// The most bytes write_decimal writes: a sign and 19 digits, or 20 digits.
inline constexpr std::size_t kDecimalMaxBytes = 20;

// An integer in decimal, byte for byte what std::to_chars writes; out holds
// kDecimalMaxBytes, which the digits may be written past the end into.
// Returns the end.
template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8)
char* write_decimal(char* out, T value) noexcept {
    std::uint64_t magnitude = 0;
    if constexpr (std::is_signed_v<T>) {
        const auto wide = static_cast<std::int64_t>(value);
        if (wide < 0) *out++ = '-';
        magnitude = wide < 0 ? 0 - static_cast<std::uint64_t>(wide) : static_cast<std::uint64_t>(wide);
    } else {
        magnitude = value;
    }
    if constexpr (std::endian::native == std::endian::little) {
        if (magnitude < 100'000'000) {
            return detail::put_without_leading_zeros(out, detail::eight_digits(static_cast<std::uint32_t>(magnitude)));
        }
    }
    const int n = detail::decimal_digits(magnitude);
    out += n;
    detail::write_digits_backwards(out, magnitude, n);
    return out;
}

namespace detail {
// value * 10^Decimals rounded to an integer, exactly (ties to even), for
// the values outside the common range of format_fixed; nullopt from
// 1e18 on, where to_chars' own path takes over.
template <std::uint64_t Scale>
std::optional<std::uint64_t> scale_exactly(std::uint64_t mantissa, int exponent) noexcept {
    constexpr std::uint64_t kMaxScaled = 1'000'000'000'000'000'000ull;
    if (exponent >= 0) {
        if (exponent > 10 || (mantissa << exponent) > kMaxScaled / Scale) return std::nullopt;
        return (mantissa << exponent) * Scale;
    }
    if (exponent <= -120) return 0;  // below 2^-67: every decimal written is zero
    // mantissa * 10^15 < 2^103, so the product and the shifts fit.
    const int shift = -exponent;
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * Scale;
    const unsigned __int128 quotient = product >> shift;
    if (quotient >= kMaxScaled) return std::nullopt;
    const unsigned __int128 rest = product - (quotient << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    auto scaled = static_cast<std::uint64_t>(quotient);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
    return scaled;
}
}  // namespace detail

namespace detail {
// format_fixed for the values outside its one-word range, kept out of line
// so that the common path stays small.
template <int Decimals, std::uint64_t Scale>
[[gnu::noinline]] char* format_fixed_general(char* out, double value) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const auto scaled = scale_exactly<Scale>(mantissa, exponent);
    if (!scaled) return std::to_chars(out, out + kFixedMaxBytes, value, std::chars_format::fixed, Decimals).ptr;
    if ((bits >> 63) != 0) *out++ = '-';
    const std::uint64_t whole = *scaled / Scale;
    const int whole_digits = decimal_digits(whole);
    out += whole_digits;
    write_digits_backwards(out, whole, whole_digits);
    if constexpr (Decimals > 0) {
        *out++ = '.';
        out += Decimals;
        write_digits_backwards(out, *scaled % Scale, Decimals);
    }
    return out;
}
}  // namespace detail

// A finite double in fixed notation with Decimals digits after the point,
// byte for byte what std::to_chars(..., std::chars_format::fixed, Decimals)
// writes (the exact binary value rounded, ties to even; "-0.000000" for a
// negative zero or a small negative value). Values below 1e18 / 10^Decimals
// take an exact integer path; to_chars' general path costs several times as
// much per number. out holds kFixedMaxBytes, which the digits may be
// written past the end into; returns the end. Always inlined: the lines of
// numbers that call it then overlap one number's steps with the next's.
template <int Decimals>
    requires(Decimals >= 0 && Decimals <= 15)
[[gnu::always_inline]] inline char* format_fixed(char* out, double value) noexcept {
    constexpr std::uint64_t kScale = [] {
        std::uint64_t p = 1;
        for (int i = 0; i < Decimals; ++i) p *= 10;
        return p;
    }();
    // Magnitudes below 2^kWordTop have fewer than nine whole digits and
    // scale below 10^18.
    constexpr int kWordTop = [] {
        int top = 0;
        while (top < 26 && (std::uint64_t{1} << (top + 1)) * kScale < 1'000'000'000'000'000'000ull) ++top;
        return top;
    }();
    if constexpr (std::endian::native == std::endian::little) {
        // value = mantissa * 2^exponent; scaled = value * 10^Decimals
        // rounded. The common magnitudes (2^-11 up to 2^kWordTop) are
        // normal numbers whose shift is below 64, so the quotient and the
        // rest each sit in one word of the product, rounded up past the
        // half or on the half to an even quotient.
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
        if (exponent > -64 && exponent <= kWordTop - 53) {
            const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
            if ((bits >> 63) != 0) *out++ = '-';
            const int shift = -exponent;
            const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kScale;
            const auto high = static_cast<std::uint64_t>(product >> 64);
            const auto low = static_cast<std::uint64_t>(product);
            const std::uint64_t quotient = (high << (64 - shift)) | (low >> shift);
            const std::uint64_t rest = low & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            const std::uint64_t scaled = quotient + (rest + (quotient & 1) > half ? 1 : 0);
            const std::uint64_t whole = scaled / kScale;
            const std::uint64_t fraction = scaled - whole * kScale;
            // Eight whole digits at once, and up to eight decimals beside
            // them.
            constexpr int kBeside = Decimals <= 8 ? Decimals : Decimals - 8;
            constexpr std::uint64_t kBelowBeside = Decimals <= 8 ? 1 : 100'000'000;
            const auto words = detail::eight_digits_of_each(static_cast<std::uint32_t>(whole),
                                                            static_cast<std::uint32_t>(fraction / kBelowBeside));
            out = detail::put_without_leading_zeros(out, words.a);
            if constexpr (Decimals > 0) {
                *out++ = '.';
                const std::uint64_t beside = (words.b + detail::kAsciiZeros) >> (8 * (8 - kBeside));
                std::memcpy(out, &beside, 8);
                out += kBeside;
                if constexpr (Decimals > 8) {
                    const std::uint64_t below = detail::eight_digits(static_cast<std::uint32_t>(fraction % kBelowBeside)) +
                                                detail::kAsciiZeros;
                    std::memcpy(out, &below, 8);
                    out += 8;
                }
            }
            return out;
        }
    }
    return detail::format_fixed_general<Decimals, kScale>(out, value);
}

// Parses the whole string as a decimal or scientific double. No leading or
// trailing space, no leading "+", no hexadecimal; inf/nan are not accepted
// here (callers that allow them say so themselves).
std::optional<double> parse_double(std::string_view text);

// Parses the whole string as a decimal integer with an optional leading "-".
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

}  // namespace support::number
