/*
 * Checks the conversions between numbers and text in both directions. The fixed-point and integer
 * writers are compared byte for byte with std::to_chars, so the standard library supplies the
 * expected text for thousands of values, while shortest formatting and parsing are held to tables
 * of literals. Shortest formatting is also fed back through the parser, which ties the two
 * together. The pseudo-random inputs come from constant seeds, so a failure repeats on the next
 * run.
 */
#include "support/number.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace {

using support::number::format_shortest;
using support::number::parse_double;

// The text is whichever of plain and exponent form is shorter: 123456 stays plain because
// "1.23456e+05" is longer, while 1e20 takes five characters instead of 21. An exponent has at
// least two digits, hence "1e-07". Zero keeps its sign, but a NaN loses it.
TEST(Number, ShortestFormatting) {
    struct Case {
        double value;
        const char* text;
    };
    for (Case c : {Case{0.1, "0.1"}, Case{1.0, "1"}, Case{-2.5, "-2.5"}, Case{1e20, "1e+20"},
                   Case{123456.0, "123456"}, Case{1e-7, "1e-07"}, Case{0.0, "0"}, Case{-0.0, "-0"},
                   Case{1.0 / 3.0, "0.3333333333333333"},
                   Case{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                   Case{std::numeric_limits<double>::denorm_min(), "5e-324"},
                   Case{HUGE_VAL, "inf"}, Case{-HUGE_VAL, "-inf"},
                   Case{std::numeric_limits<double>::quiet_NaN(), "nan"},
                   Case{-std::numeric_limits<double>::quiet_NaN(), "nan"}}) {
        EXPECT_EQ(format_shortest(c.value), c.text);
    }
    // Appending must keep what the string already holds.
    std::string out = "x=";
    support::number::append_shortest(out, 0.25);
    EXPECT_EQ(out, "x=0.25");
}

TEST(Number, FormattingRoundTripsBitForBit) {
    // A spread of doubles over the whole range, including subnormals.
    std::uint64_t bits = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 20000; ++i) {
        // Xorshift step: each of the three shifts can be undone, so a nonzero state never becomes
        // zero and the sequence cannot get stuck there.
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        double v = std::bit_cast<double>(bits);
        // Random bits also form infinities and NaNs. The parser refuses their text, and "nan"
        // could not carry the payload bits back anyway.
        if (!std::isfinite(v)) continue;
        auto back = parse_double(format_shortest(v));
        ASSERT_TRUE(back.has_value()) << format_shortest(v);
        // Comparing bits is stricter than comparing doubles, since 0.0 == -0.0 would hide a lost
        // sign.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), bits) << format_shortest(v);
    }
}

// The exact integer path must give to_chars' own bytes: ties to even on
// binary values that end exactly on a half, negative zero, subnormals, the
// edges of the fast range and values past it.
template <int Decimals>
void expect_fixed_as_to_chars(double v) {
    // The longest text asked for is lowest() with 15 decimals: a sign, 309 digits, the point and
    // 15 digits, 326 bytes in all. The constant must cover that for both buffers.
    char want[support::number::kFixedMaxBytes];
    char got[support::number::kFixedMaxBytes];
    const auto w = std::to_chars(want, want + sizeof want, v, std::chars_format::fixed, Decimals);
    const char* g = support::number::format_fixed<Decimals>(got, v);
    // The returned pointer marks the end of the text, so no terminator is needed. A failing ASSERT
    // leaves just this helper, and the caller's loop goes on to the next value.
    ASSERT_EQ(std::string_view(got, g), std::string_view(want, w.ptr)) << Decimals << " decimals of " << v;
}

TEST(Number, FixedFormattingIsToCharsByteForByte) {
    // Several entries are exact ties at one of the precisions tested: 1.0 / 128 is 0.0078125 and
    // gives 0.007812 at six decimals, and with no decimals 1.5 and 2.5 both give 2.
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 1.0 / 128, -1.0 / 128, 0.0078125, 0.001953125,
                                  0.0009765625, 5e-7, 4.9999999e-7, 1e-7, -1e-7, 0.3048, 0.1, 2.0000005,
                                  123456789.125, 9.999999e11, 999999999999.9999995, 1e12, 1e15, 1e17, 1e18, 1e300,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()};
    std::uint64_t bits = 0x243f6a8885a308d3ULL;
    for (int i = 0; i < 60000; ++i) {
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        // Three kinds of input in turn: raw bit patterns over the whole range, integers of up to
        // 53 bits scaled down by as much as 2^89, and multiples of 1/256 between about -7812.5 and
        // 7812.5. The last kind hits ties often: 2/256 is 0.0078125, halfway at six decimals.
        switch (i % 3) {
        case 0: values.push_back(std::bit_cast<double>(bits)); break;
        case 1: values.push_back(std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(bits % 90))); break;
        // The remainder is made signed before the subtraction; in unsigned arithmetic, values
        // below 2,000,000 would wrap to huge numbers instead of going negative.
        default: values.push_back(static_cast<double>(static_cast<std::int64_t>(bits % 4'000'000) - 2'000'000) / 256.0);
        }
    }
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        expect_fixed_as_to_chars<6>(v);
        expect_fixed_as_to_chars<9>(v);
        expect_fixed_as_to_chars<15>(v);
        expect_fixed_as_to_chars<0>(v);
    }
}

// The word-at-a-time path: the ends of the one-word shift range, whole parts
// at the eight-digit boundary, carries out of the fraction and halves at
// every shift, in each split of the fraction digits.
TEST(Number, FixedFormattingAtTheEdgesOfTheWordPath) {
    // Among these, 1.0 - 0x1p-53 at 15 decimals carries through the whole fraction to
    // 1.000000000000000, 1234567.25 is a tie at one decimal and gives 1234567.2, and from 0x1p52
    // upward a double has no fraction bits left.
    std::vector<double> values = {99999999.0, 100000000.0, 99999999.9999995, 99999999.99999949, 9999999.9999995,
                                  0.9999995, 0.99999949999, 1.0 - 0x1p-53, 0x1p52, 0x1p52 + 1, 0x1p53 - 1,
                                  0x1p-11, 0x1p-12, 0x1p-63, 0x1p-64, 3.0 * 0x1p-13, 0.0000005, 0.0000015, 0.0000025,
                                  12345678.5, 1234567.25, 0.000000001, 0.0000000005, 0.0000000015, 0.999999999};
    // Every exponent around the word path with mantissas of few and many
    // bits (halves, quarters, all ones), both signs.
    for (int e = -70; e <= 60; ++e) {
        // With e = -2, m = 1 gives 0.25 and m = 3 gives 0.75, which round at one decimal to 0.2
        // and 0.8, so ties are seen going both down and up. Each m fits in 53 bits, so the
        // conversion to double is exact.
        for (const std::uint64_t m : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{0x1FFFFFFFFFFFFF},
                                      std::uint64_t{0x10000000000001}, std::uint64_t{0x15555555555555}}) {
            const double v = std::ldexp(static_cast<double>(m), e);
            values.push_back(v);
            values.push_back(-v);
        }
    }
    std::uint64_t bits = 0x13198a2e03707344ULL;
    for (int i = 0; i < 100000; ++i) {
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        // Mantissas of 53 bits at magnitudes from 2^-20 to 2^40.
        values.push_back(std::ldexp(static_cast<double>((bits >> 11) | (std::uint64_t{1} << 52)),
                                    static_cast<int>(bits % 61) - 72));
    }
    // No finiteness check is needed here: the largest magnitude built above stays below 2^113.
    for (double v : values) {
        expect_fixed_as_to_chars<6>(v);
        expect_fixed_as_to_chars<1>(v);
        expect_fixed_as_to_chars<8>(v);
        expect_fixed_as_to_chars<9>(v);
        expect_fixed_as_to_chars<15>(v);
        expect_fixed_as_to_chars<0>(v);
    }
}

// write_decimal against to_chars at every digit-count boundary, in each
// width and signedness.
template <typename T>
void expect_decimal_as_to_chars(T v) {
    // The longest 64-bit texts have 20 characters: the unsigned maximum, and the signed minimum
    // with its sign.
    char want[32];
    char got[support::number::kDecimalMaxBytes];
    const auto w = std::to_chars(want, want + sizeof want, v).ptr;
    const auto g = support::number::write_decimal(got, v);
    EXPECT_EQ(std::string_view(got, static_cast<std::size_t>(g - got)),
              std::string_view(want, static_cast<std::size_t>(w - want)));
}

TEST(Number, DecimalIntegersAreToCharsByteForByte) {
    for (std::uint64_t p = 1; p != 0 && p <= 10'000'000'000'000'000'000ull; p *= 10) {
        for (const std::uint64_t v : {p - 1, p, p + 1}) {
            expect_decimal_as_to_chars(v);
            expect_decimal_as_to_chars(static_cast<std::int64_t>(v));
            // No v here equals 2^63, so the negation cannot overflow; the signed minimum is tested
            // separately below.
            expect_decimal_as_to_chars(-static_cast<std::int64_t>(v));
            // Narrowing keeps the low 32 bits, so beyond that range the value is no longer near a
            // power of ten: 10^10 becomes 1410065408.
            expect_decimal_as_to_chars(static_cast<std::uint32_t>(v));
            expect_decimal_as_to_chars(static_cast<std::int32_t>(v));
        }
        // Leaves before p *= 10 can wrap. 10^20 modulo 2^64 is 7766279631452241920, which is
        // nonzero and below the bound, so the loop condition would let it through.
        if (p > std::numeric_limits<std::uint64_t>::max() / 10) break;
    }
    expect_decimal_as_to_chars(std::numeric_limits<std::uint64_t>::max());
    expect_decimal_as_to_chars(std::numeric_limits<std::int64_t>::min());
    expect_decimal_as_to_chars(std::numeric_limits<std::int64_t>::max());
    expect_decimal_as_to_chars(std::uint64_t{0xFFFFFFFFu});
    expect_decimal_as_to_chars(std::uint64_t{0x100000000u});
    expect_decimal_as_to_chars(std::numeric_limits<std::int16_t>::min());
    expect_decimal_as_to_chars(static_cast<unsigned char>(255));
    // One-byte types must be written as numbers, not as characters.
    expect_decimal_as_to_chars(static_cast<signed char>(-128));
}

TEST(Number, ParseDoubleAcceptsPlainNumerals) {
    struct Case {
        const char* text;
        double value;
    };
    // Numerals beyond the range of double are accepted, not refused: 1e400 becomes infinity and
    // 1e-400 zero, each keeping the sign of the text.
    for (Case c : {Case{"0", 0.0}, Case{"-0", -0.0}, Case{"1.5", 1.5}, Case{".5", 0.5}, Case{"-.5", -0.5},
                   Case{"5.", 5.0}, Case{"1e3", 1000.0}, Case{"1E-3", 0.001}, Case{"2.5e+2", 250.0},
                   Case{"007", 7.0}, Case{"1e400", HUGE_VAL}, Case{"-1e400", -HUGE_VAL},
                   Case{"1e-400", 0.0}, Case{"-1e-400", -0.0}, Case{"4.9e-324", 4.9e-324}}) {
        SCOPED_TRACE(c.text);
        auto v = parse_double(c.text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
        // Needed for the "-0" and "-1e-400" rows, because the equality above holds for zeros of
        // either sign.
        EXPECT_EQ(std::signbit(*v), std::signbit(c.value));
    }
}

TEST(Number, ParseDoubleRejectsEverythingElse) {
    // "inf" and "nan" are refused although format_shortest writes them, so a round trip through
    // text works for finite values only.
    for (const char* text : {"", "-", "+1", " 1", "1 ", "1e", "1e+", "e5", ".", "-.", "0x10", "1,5", "inf",
                             "-inf", "nan", "infinity", "1.2.3", "--1", "1e5x", "\t2"}) {
        EXPECT_FALSE(parse_double(text).has_value()) << text;
    }
    // The whole string is parsed, not a prefix up to an embedded NUL.
    EXPECT_FALSE(parse_double(std::string_view("1\0" "2", 3)).has_value());
}

TEST(Number, ParseIntegers) {
    using support::number::parse_i64;
    using support::number::parse_u64;
    // Comparing the optional itself makes an empty result fail the check without being
    // dereferenced.
    EXPECT_EQ(parse_i64("0"), 0);
    EXPECT_EQ(parse_i64("-42"), -42);
    EXPECT_EQ(parse_i64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parse_u64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    // The last text is 2^63, one past the signed maximum: overflow gives no value instead of a
    // clamped one.
    for (const char* text : {"", "-", "+1", " 1", "1 ", "1.0", "1e3", "0x1", "9223372036854775808"}) {
        EXPECT_FALSE(parse_i64(text).has_value()) << text;
    }
    // "-1" must be refused, not wrapped to the unsigned maximum.
    for (const char* text : {"", "-1", "+1", "18446744073709551616", "1a"}) {
        EXPECT_FALSE(parse_u64(text).has_value()) << text;
    }
}

}  // namespace
