#pragma once
// Locale-independent number text: shortest round-trip formatting of doubles
// and exact parsing of whole strings.

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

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
}  // namespace detail

// The most bytes write_decimal writes: a sign and 19 digits, or 20 digits.
inline constexpr std::size_t kDecimalMaxBytes = 20;

// An integer in decimal, byte for byte what std::to_chars writes; out holds
// kDecimalMaxBytes. Returns the end.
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
    const int n = detail::decimal_digits(magnitude);
    out += n;
    detail::write_digits_backwards(out, magnitude, n);
    return out;
}

// A finite double in fixed notation with Decimals digits after the point,
// byte for byte what std::to_chars(..., std::chars_format::fixed, Decimals)
// writes (the exact binary value rounded, ties to even; "-0.000000" for a
// negative zero or a small negative value). Values below 1e18 / 10^Decimals
// take an exact integer path; to_chars' general path costs several times as
// much per number. out holds kFixedMaxBytes; returns the end.
template <int Decimals>
    requires(Decimals >= 0 && Decimals <= 15)
char* format_fixed(char* out, double value) noexcept {
    constexpr std::uint64_t kScale = [] {
        std::uint64_t p = 1;
        for (int i = 0; i < Decimals; ++i) p *= 10;
        return p;
    }();
    constexpr std::uint64_t kMaxScaled = 1'000'000'000'000'000'000ull;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // value = mantissa * 2^exponent; scaled = value * 10^Decimals rounded.
    std::uint64_t scaled = 0;
    bool exact_path = true;
    if (exponent >= 0) {
        if (exponent > 10 || (mantissa << exponent) > kMaxScaled / kScale) {
            exact_path = false;
        } else {
            scaled = (mantissa << exponent) * kScale;
        }
    } else if (exponent > -120) {
        // mantissa * 10^15 < 2^103, so the product and the shifts fit.
        const int shift = -exponent;
        const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kScale;
        const unsigned __int128 quotient = product >> shift;
        if (quotient >= kMaxScaled) {
            exact_path = false;
        } else {
            const unsigned __int128 rest = product - (quotient << shift);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            scaled = static_cast<std::uint64_t>(quotient);
            if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
        }
    }  // else below 2^-67: every decimal written is zero.
    if (!exact_path) return std::to_chars(out, out + kFixedMaxBytes, value, std::chars_format::fixed, Decimals).ptr;
    if ((bits >> 63) != 0) *out++ = '-';
    std::uint64_t whole = scaled / kScale;
    const int whole_digits = detail::decimal_digits(whole);
    out += whole_digits;
    detail::write_digits_backwards(out, whole, whole_digits);
    if constexpr (Decimals > 0) {
        *out++ = '.';
        out += Decimals;
        detail::write_digits_backwards(out, scaled % kScale, Decimals);
    }
    return out;
}

// Parses the whole string as a decimal or scientific double. No leading or
// trailing space, no leading "+", no hexadecimal; inf/nan are not accepted
// here (callers that allow them say so themselves).
std::optional<double> parse_double(std::string_view text);

// Parses the whole string as a decimal integer with an optional leading "-".
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

}  // namespace support::number
