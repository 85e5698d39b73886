/*
 * Checks how a DXF group, a numeric code and its text, becomes a typed value. The code picks the
 * value type, the pair parses its text by that type, and the typed views narrow the result or give
 * nothing. Below that lie the text parsers for decimal numbers, handles, colors and hex bytes,
 * which are tested directly with their edge cases. Most tests are tables of input and wanted
 * result, in which an empty optional means that the text is refused.
 */
#include "plotwerk/dxf_code.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace plotwerk;
using plotwerk::Handle;
using V = GroupCodeValueType;

TEST(GroupCodeValueType, ClassifiesEveryRange) {
    struct Case {
        std::int32_t code;
        V::Value type;
    };
    // The codes sit mostly at the edges of ranges, where a wrong bound shows: 59 is a double and
    // 60 an integer, 79 an integer and 80 untyped. The gaps between ranges and both ends of the
    // 32-bit range must give Untyped as well.
    const Case cases[] = {
        {-1, V::Untyped},
        {0, V::Text},
        {9, V::Text},
        {10, V::Double},
        {59, V::Double},
        {60, V::Int16},
        {79, V::Int16},
        {80, V::Untyped},
        {89, V::Untyped},
        {90, V::Int32},
        {100, V::Text},
        {110, V::Double},
        {149, V::Double},
        {150, V::Untyped},
        {160, V::Int64},
        {170, V::Int16},
        {180, V::Untyped},
        {209, V::Untyped},
        {210, V::Double},
        {240, V::Untyped},
        {270, V::Int16},
        {280, V::Byte},
        {290, V::Bool},
        {300, V::Text},
        {310, V::Binary},
        {320, V::Handle},
        {369, V::Handle},
        {370, V::Int16},
        {390, V::Handle},
        {400, V::Int16},
        {410, V::Text},
        {420, V::Int32},
        {430, V::Text},
        {440, V::Int32},
        {459, V::Int32},
        {460, V::Double},
        {470, V::Text},
        {480, V::Handle},
        {481, V::Handle},
        {482, V::Untyped},
        {998, V::Untyped},
        {999, V::Text},
        {1000, V::Text},
        {1003, V::Text},
        {1004, V::Binary},
        {1005, V::Handle},
        {1006, V::Text},
        {1009, V::Text},
        {1010, V::Double},
        {1059, V::Double},
        {1060, V::Int16},
        {1070, V::Int16},
        {1071, V::Int32},
        {1072, V::Untyped},
        {INT32_MAX, V::Untyped},
        {INT32_MIN, V::Untyped},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(V::from_raw_code(c.code), c.type) << c.code << " gives " << V::from_raw_code(c.code).name();
    }
}

TEST(GroupCodeValueType, CoordinateAxesAndGroupsCoverTheSameCodes) {
    struct Case {
        std::int32_t code;
        int axis;   // -1: none
        int group;  // -1: none
    };
    // Codes ten apart form one point: 10, 20 and 30 are the axes 0, 1 and 2 of group 0. In the
    // same way 233 is axis 2 of the point that starts at 213, group 24, and 1023 is axis 1 of the
    // one at 1013, group 103. A double need not be a coordinate: 40 has neither axis nor group.
    const Case cases[] = {
        {10, 0, 0},     {20, 1, 0},     {30, 2, 0},   {18, 0, 8},    {38, 2, 8},     {19, -1, -1},
        {29, -1, -1},   {39, -1, -1},   {110, 0, 10}, {122, 1, 12},  {132, 2, 12},   {113, -1, -1},
        {210, 0, 21},   {220, 1, 21},   {233, 2, 24}, {214, -1, -1}, {1010, 0, 100}, {1023, 1, 103},
        {1033, 2, 103}, {1014, -1, -1}, {0, -1, -1},  {40, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto axis = V::coordinate_axis_raw(c.code);
        auto group = V::coordinate_group_raw(c.code);
        // An axis or group of 0 is valid, so a missing one is mapped to -1 for the comparison.
        EXPECT_EQ(axis ? int(*axis) : -1, c.axis);
        EXPECT_EQ(group ? int(*group) : -1, c.group);
    }
    // Sweeps past the listed cases to make sure that a code has an axis exactly when it has a
    // group, so a caller that has checked one can rely on the other.
    for (std::int32_t code = -10; code < 1100; ++code) {
        EXPECT_EQ(V::coordinate_axis_raw(code).has_value(), V::coordinate_group_raw(code).has_value())
            << code;
    }
}

TEST(DxfCode, NamesExactly304Codes) {
    int named = 0;
    for (std::int32_t code = -20; code < 1200; ++code) {
        DxfCode d = DxfCode::from_i32(code);
        // A named code keeps its own number as its value, while the others collapse into kUnnamed
        // and lose theirs.
        if (d.value != DxfCode::kUnnamed) {
            EXPECT_EQ(d.value, code);
            ++named;
        }
    }
    // The total catches a name added or dropped outside the samples below, and has to be changed
    // together with the set of names.
    EXPECT_EQ(named, 304);
    for (std::int32_t code : {-6, -1, 0, 3, 7, 1071, 450, 481, 999, 1042})
        EXPECT_EQ(DxfCode::from_i32(code).value, code);
    // Being unnamed says nothing about the value type: 4 to 6 lie in the text range, and a pair
    // with code 5 can still be read as a handle.
    for (std::int32_t code : {-7, 4, 5, 6, 19, 29, 59, 63, 65, 1043, 1069, 1072}) {
        EXPECT_EQ(DxfCode::from_i32(code).value, DxfCode::kUnnamed) << code;
    }
}

TEST(DxfCodePair, ParsesByTheCodesValueType) {
    struct Case {
        std::int32_t code;
        std::string text;
        std::optional<DxfParsedValue> parsed;
    };
    // The type chooses the syntax but not the width: "65537" under the 16-bit code 70 parses
    // whole, and narrowing is left to the views. A bool is any 32-bit integer, true unless zero,
    // so "5" and "-1" are true and "2147483648" is refused. A double too large for its type
    // becomes infinity instead of nothing. Text, handle, binary and untyped codes have no parsed
    // value.
    const Case cases[] = {
        {70, " 12 ", std::int64_t{12}},
        {70, "12.0", std::nullopt},
        {70, "+7", std::int64_t{7}},
        {70, "-0", std::int64_t{0}},
        {70, "+-7", std::nullopt},
        {70, "65537", std::int64_t{65537}},
        {160, "-9223372036854775808", std::int64_t{INT64_MIN}},
        {160, "9223372036854775808", std::nullopt},
        {280, "\t3\r", std::int64_t{3}},
        {90, "", std::nullopt},
        {290, "1", true},
        {290, "0", false},
        {290, "5", true},
        {290, "-1", true},
        {290, "-0", false},
        {290, "yes", std::nullopt},
        {290, "2147483648", std::nullopt},
        {40, "1e3", 1000.0},
        {40, "5", 5.0},
        {40, " -0.5 ", -0.5},
        {40, ".5", 0.5},
        {40, "5.", 5.0},
        {40, "+2.5E-1", 0.25},
        {40, "1,5", std::nullopt},
        {40, "0x10", std::nullopt},
        {40, "", std::nullopt},
        {40, "Infinity", HUGE_VAL},
        {40, "-INF", -HUGE_VAL},
        {40, "1e400", HUGE_VAL},
        {40, "--1", std::nullopt},
        // Runs of eight digits and more, and a wrong byte inside such a run.
        {40, " 12345678.87654321 ", 12345678.87654321},
        {40, "123456789012.5", 123456789012.5},
        {40, "12345678:", std::nullopt},
        {40, "1234567/8", std::nullopt},
        {40, "1.2345678 9", std::nullopt},
        {40, "1.23456789\xC3\xA9", std::nullopt},
        {1, "12", std::nullopt},
        {5, "1F", std::nullopt},
        {310, "00", std::nullopt},
        {-3, "x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " '" << c.text << "'");
        DxfCodePair p(c.code, c.text);
        // The text is kept as given, blanks included; trimming happens during parsing and does not
        // touch the stored value.
        EXPECT_EQ(p.value, c.text);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.parsed(), c.parsed);
    }
    // NaN is unequal to itself, so it cannot stand in the table above and is checked on its own.
    DxfCodePair n(40, "nan");
    ASSERT_TRUE(n.as_double());
    EXPECT_TRUE(std::isnan(*n.as_double()));
}

TEST(DxfCodePair, TypedViews) {
    EXPECT_EQ(DxfCodePair(62, "256").as_i16(), 256);
    // The views check the range of the type asked for, not that of the code: 70000 does not fit 16
    // bits, but the 32-bit view of the same pair returns it.
    EXPECT_EQ(DxfCodePair(62, "70000").as_i16(), std::nullopt);
    EXPECT_EQ(DxfCodePair(62, "70000").as_i32(), 70000);
    EXPECT_EQ(DxfCodePair(90, "-2147483649").as_i32(), std::nullopt);
    // A bool code can be read as a 16-bit or 32-bit 0 or 1, though not through the 64-bit view
    // below. The reverse does not hold: an integer code has no bool view, even for "1".
    EXPECT_EQ(DxfCodePair(290, "1").as_i16(), 1);
    EXPECT_EQ(DxfCodePair(290, "0").as_i32(), 0);
    EXPECT_EQ(DxfCodePair(290, "7").as_bool(), true);
    EXPECT_EQ(DxfCodePair(70, "1").as_bool(), std::nullopt);
    EXPECT_EQ(DxfCodePair(40, "2").as_double(), 2.0);
    // Integer and double views do not convert into each other, not even for a text such as "2"
    // that both could read.
    EXPECT_EQ(DxfCodePair(40, "2").as_i16(), std::nullopt);
    EXPECT_EQ(DxfCodePair(70, "2").as_double(), std::nullopt);
    EXPECT_EQ(DxfCodePair(5, " 2A ").as_handle(), Handle(0x2A));
    EXPECT_EQ(DxfCode::from_i32(4), DxfCodePair(4, "x").dxf_code());
    EXPECT_EQ(DxfCodePair(90, " -7 ").as_i64(), -7);
    EXPECT_EQ(DxfCodePair(160, "9223372036854775807").as_i64(), INT64_MAX);
    EXPECT_EQ(DxfCodePair(290, "1").as_i64(), std::nullopt);
    EXPECT_EQ(DxfCodePair(40, "2").as_i64(), std::nullopt);
    DxfCodePair a(8, "layer");
    DxfCodePair b = a;
    EXPECT_EQ(a, b);
}

// The views are read from the text as it stands when asked, and pairs are
// equal by code, text and parsed value, so a pair holding NaN equals none.
TEST(DxfCodePair, ViewsFollowTheText) {
    DxfCodePair p(40, "1.5");
    p.value = "2.25";
    EXPECT_EQ(p.as_double(), 2.25);
    EXPECT_EQ(p.parsed(), DxfParsedValue(2.25));
    EXPECT_NE(DxfCodePair(40, "nan"), DxfCodePair(40, "nan"));
    EXPECT_NE(DxfCodePair(40, "1"), DxfCodePair(41, "1"));
    // Code 1 is text, so "nan" is not parsed to a number here and the pairs compare equal, unlike
    // those with code 40.
    EXPECT_EQ(DxfCodePair(1, "nan"), DxfCodePair(1, "nan"));
}

// Decimal texts of every shape a writer gives (short and long mantissas,
// points anywhere, exponents on both sides of the exactly held powers of
// ten) parse to the same bits as the general parser gives them.
TEST(DecimalNumbers, DoublesAreTheGeneralParsersBits) {
    // The fixed texts sit where rounding is hard. 9007199254740992 is 2^53 and the next integer
    // has no double of its own, so it must round back to it; 1e22 is the largest power of ten that
    // a double holds exactly, and 1e23 is the first that it does not.
    std::vector<std::string> texts = {"0",  "0.0", "-0.0", "5.", ".5", "1e22", "1e23", "1e-22", "1e-23",
                                      "9007199254740992", "9007199254740993", "9007199254740993e-5",
                                      "4503599627370497.5", "1234567890123456789", "12345678901234567890",
                                      "0.1", "0.30000000000000004", "2.2250738585072014e-308", "1E+0004",
                                      "1e0000", "123.456e-7"};
    // The generator starts from a fixed state, so each run tests the same texts and a failure can
    // be repeated. It returns the upper 31 bits, because the low bits of such a generator repeat
    // after short periods.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        while (digits.size() < 19) digits += std::to_string(next());
        // Leaves 1 to 19 digits, a mantissa that still fits in an unsigned 64-bit integer.
        digits.resize(1 + next() % 19);
        std::string t = digits;
        // The position may be 0 or the full length, which gives texts such as ".12" and "12." too.
        if (next() % 3 != 0) t.insert(next() % (t.size() + 1), ".");
        // Exponents run from -30 to 30, so both sides of 22 are reached.
        if (next() % 2 == 0) t += fmt::format("e{}", static_cast<int>(next() % 61) - 30);
        texts.push_back((next() % 2 == 0 ? "-" : "") + t);
    }
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        std::string_view body = t;
        const bool negative = !body.empty() && body.front() == '-';
        if (negative) body.remove_prefix(1);
        double expected = 0;
        auto r = std::from_chars(body.data(), body.data() + body.size(), expected);
        ASSERT_EQ(r.ec, std::errc());
        ASSERT_EQ(r.ptr, body.data() + body.size());
        // Negating at the end gives "-0.0" a set sign bit, as the parser under test must return
        // it.
        if (negative) expected = -expected;
        const std::optional<double> got = parse_decimal_double(t);
        ASSERT_TRUE(got);
        // The bits are compared because == would accept 0.0 for -0.0 and hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(expected));
    }
}

TEST(DecimalNumbers, IntegersWithinSixtyFourBits) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // Overflow has to be noticed while digits are added. Reduced to 64 bits, 18446744073709551616
    // becomes 0 and 99999999999999999999 becomes 7766279631452241919, both of which would look
    // like valid results. Length is no guide either, since leading zeros count for nothing. The
    // negative limit is one larger in size than the positive one.
    const Case cases[] = {
        {"000000000000000000000000042", 42},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {" +12 ", 12},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal_i64(c.text), c.value) << c.text;
}

// Group text of every reader becomes a narrow integer one way: the 64-bit
// rules, then the width's range; the views of an integer code agree. The
// unsigned widths take the same syntax ("-0" is 0), the 64-bit one its
// whole range.
TEST(DecimalNumbers, IntegersWithinTheirWidth) {
    struct Case {
        std::string text;
        std::optional<std::int16_t> i16;
        std::optional<std::int32_t> i32;
        std::optional<std::uint32_t> u32;
        std::optional<std::uint64_t> u64;
    };
    const Case cases[] = {
        {"\t-32768  ", INT16_MIN, INT16_MIN, std::nullopt, std::nullopt},
        {"32768", std::nullopt, 32768, 32768, 32768},
        {"+2147483647", std::nullopt, INT32_MAX, INT32_MAX, INT32_MAX},
        {"-2147483649", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"+4294967295", std::nullopt, std::nullopt, UINT32_MAX, UINT32_MAX},
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt, UINT64_MAX},
        {"18446744073709551616", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {" -0 ", 0, 0, 0, 0},
        {"+-5", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_decimal_integer<std::int16_t>(c.text), c.i16);
        EXPECT_EQ(parse_decimal_integer<std::int32_t>(c.text), c.i32);
        EXPECT_EQ(parse_decimal_integer<std::uint32_t>(c.text), c.u32);
        EXPECT_EQ(parse_decimal_integer<std::uint64_t>(c.text), c.u64);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ((DxfGroupView{70, c.text}.as_i16()), c.i16);
        EXPECT_EQ((DxfGroupView{90, c.text}.as_i32()), c.i32);
        // The zero form gives 0 where the reading gives nothing.
        EXPECT_EQ(parse_integer_or_zero<std::int32_t>(c.text), c.i32.value_or(0));
        // A result of 0 therefore does not tell " -0 " from text that cannot be read; a caller
        // that needs the difference has to use the optional form.
        EXPECT_EQ(parse_integer_or_zero<std::uint64_t>(c.text), c.u64.value_or(0));
    }
    // The whole text is refused; the readable "1" before the comma is not used.
    EXPECT_EQ(parse_double_or_zero("1,5"), 0.0);
    EXPECT_EQ(parse_double_or_zero(" 1.5 "), 1.5);
}

TEST(HandleText, ParsesHexadecimalHandles) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> handle;
    };
    // A plus sign is accepted, a minus sign and an 0x prefix are not. The limit is on the value
    // and not on the number of digits: seventeen digits pass with a leading zero, while
    // 0x10000000000000000 needs a 65th bit.
    const Case cases[] = {
        {" 1A2b ", 0x1A2B},
        {"        1F", 0x1F},  // padded as a DXF file pads it
        {" +1f\t", 0x1F},
        {"+FF", 0xFF},
        {"+0", 0},
        {"0x1F", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"++1", std::nullopt},
        {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF},
        {"00000000000000001", 1},
        {"0FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF},
        {"10000000000000000", std::nullopt},
        {"1 2", std::nullopt},
        {"1G", std::nullopt},
        {"\u00A0"
         "2A\u3000",
         0x2A},  // Unicode white space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto h = parse_handle_text(c.text);
        EXPECT_EQ(h ? std::optional<std::uint64_t>(h->value) : std::nullopt, c.handle);
        // This form returns the null handle for text it cannot read, so "+0" and "1G" give the
        // same result.
        EXPECT_EQ(parse_dxf_handle(c.text).value, c.handle.value_or(0));
    }
}

TEST(TrueColor, TakesTheLow32Bits) {
    // Texts from -2147483648 to 4294967295 are accepted, so a color may be written as a signed or
    // an unsigned number: "-1" and "4294967295" give the same bits. Outside that range the text is
    // refused and not cut down to 32 bits.
    EXPECT_EQ(true_color_bits("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(true_color_bits("4294967296"), std::nullopt);
    EXPECT_EQ(true_color_bits("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(true_color_bits("-2147483648"), 0x80000000u);
    EXPECT_EQ(true_color_bits("-2147483649"), std::nullopt);
    EXPECT_EQ(true_color_bits(" 16711680 "), 0xFF0000u);
    EXPECT_EQ(true_color_bits("red"), std::nullopt);
}

TEST(HexBytes, AppendsPairsAndSkipsBadOnes) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // Pairs are formed from the left after trimming, and a bad pair does not shift the next one:
    // "0AFFz1B" gives 0A and FF, skips "z1" and drops the lone "B". In the last case, pairing by
    // bytes would take the two UTF-8 bytes of é as one pair and then wrongly yield 0A.
    const Case cases[] = {
        {"0AFFz1B", {0x0A, 0xFF}}, {" 00ab ", {0x00, 0xAB}}, {"A", {}}, {"", {}},
        {"G0a0", {0xA0}},          {"\u00E90A", {}},  // characters, not bytes: the pair (é, 0) is skipped, A
                                                      // is alone
    };
    for (const Case& c : cases) {
        // The vector starts with a byte of its own to show that decoded bytes are added behind
        // what is already there.
        std::vector<std::uint8_t> out = {0x11};
        append_hex_bytes(out, c.text);
        std::vector<std::uint8_t> want = {0x11};
        want.insert(want.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, want) << c.text;
    }
}

}  // namespace
