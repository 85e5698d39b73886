#include "support/number.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using support::number::format_shortest;
using support::number::parse_double;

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
    std::string out = "x=";
    support::number::append_shortest(out, 0.25);
    EXPECT_EQ(out, "x=0.25");
}

TEST(Number, FormattingRoundTripsBitForBit) {
    // A spread of doubles over the whole range, including subnormals.
    std::uint64_t bits = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 20000; ++i) {
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        double v = std::bit_cast<double>(bits);
        if (!std::isfinite(v)) continue;
        auto back = parse_double(format_shortest(v));
        ASSERT_TRUE(back.has_value()) << format_shortest(v);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), bits) << format_shortest(v);
    }
}

TEST(Number, ParseDoubleAcceptsPlainNumerals) {
    struct Case {
        const char* text;
        double value;
    };
    for (Case c : {Case{"0", 0.0}, Case{"-0", -0.0}, Case{"1.5", 1.5}, Case{".5", 0.5}, Case{"-.5", -0.5},
                   Case{"5.", 5.0}, Case{"1e3", 1000.0}, Case{"1E-3", 0.001}, Case{"2.5e+2", 250.0},
                   Case{"007", 7.0}, Case{"1e400", HUGE_VAL}, Case{"-1e400", -HUGE_VAL},
                   Case{"1e-400", 0.0}, Case{"-1e-400", -0.0}, Case{"4.9e-324", 4.9e-324}}) {
        SCOPED_TRACE(c.text);
        auto v = parse_double(c.text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
        EXPECT_EQ(std::signbit(*v), std::signbit(c.value));
    }
}

TEST(Number, ParseDoubleRejectsEverythingElse) {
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
    EXPECT_EQ(parse_i64("0"), 0);
    EXPECT_EQ(parse_i64("-42"), -42);
    EXPECT_EQ(parse_i64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parse_u64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    for (const char* text : {"", "-", "+1", " 1", "1 ", "1.0", "1e3", "0x1", "9223372036854775808"}) {
        EXPECT_FALSE(parse_i64(text).has_value()) << text;
    }
    for (const char* text : {"", "-1", "+1", "18446744073709551616", "1a"}) {
        EXPECT_FALSE(parse_u64(text).has_value()) << text;
    }
}

}  // namespace
