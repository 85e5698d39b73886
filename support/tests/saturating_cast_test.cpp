/*
 * Pins down a numeric conversion that clamps to the target's range where a plain cast would be
 * undefined or wrap. Floating-point inputs run through one table that gives the expected result
 * for four integer types, and integer inputs are checked one by one where sign or width differs.
 * Fractions are cut toward zero, and NaN becomes 0.
 */
#include "support/saturating_cast.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using support::saturating_cast;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SaturatingCast, FloatToInteger) {
    using I32 = std::numeric_limits<std::int32_t>;
    using I64 = std::numeric_limits<std::int64_t>;
    using U64 = std::numeric_limits<std::uint64_t>;
    // One input with the result expected for each target type, so a row shows where the narrower
    // types clamp while the wider ones still hold the value.
    struct Case {
        double in;
        std::int32_t i32;
        std::uint8_t u8;
        std::int64_t i64;
        std::uint64_t u64;
    };
    // The 2^63 row (9.2233720368547758e18) matters because the signed 64-bit maximum itself rounds
    // to 2^63 as a double: a test for "greater than the maximum" would miss it. It clamps for
    // int64_t but fits uint64_t exactly.
    const Case cases[] = {
        {0.0, 0, 0, 0, 0},
        {-0.0, 0, 0, 0, 0},
        {kNaN, 0, 0, 0, 0},
        {-kNaN, 0, 0, 0, 0},
        {kInf, I32::max(), 255, I64::max(), U64::max()},
        {-kInf, I32::min(), 0, I64::min(), 0},
        {2.9, 2, 2, 2, 2},
        {-2.9, -2, 0, -2, 0},
        {255.5, 255, 255, 255, 255},
        {256.0, 256, 255, 256, 256},
        {-0.99, 0, 0, 0, 0},
        {2147483647.0, I32::max(), 255, 2147483647, 2147483647},
        {2147483648.0, I32::max(), 255, 2147483648, 2147483648},
        {-2147483649.0, I32::min(), 0, -2147483649, 0},
        {9.2233720368547758e18, I32::max(), 255, I64::max(), 9223372036854775808u},
        {-9.2233720368547758e18, I32::min(), 0, I64::min(), 0},
        {1.8446744073709552e19, I32::max(), 255, I64::max(), U64::max()},
        {1e300, I32::max(), 255, I64::max(), U64::max()},
        {std::numeric_limits<double>::denorm_min(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.i32);
        EXPECT_EQ(saturating_cast<std::uint8_t>(c.in), c.u8);
        EXPECT_EQ(saturating_cast<std::int64_t>(c.in), c.i64);
        EXPECT_EQ(saturating_cast<std::uint64_t>(c.in), c.u64);
        // A float may differ from the table's input, as 2147483647.0 rounds to 2147483648.0f, so
        // the expected value comes from widening that same float, which is exact.
        EXPECT_EQ(saturating_cast<std::int32_t>(static_cast<float>(c.in)),
                  saturating_cast<std::int32_t>(static_cast<double>(static_cast<float>(c.in))));
    }
    // Constant evaluation rejects an out-of-range conversion, so this compiles only if the clamp
    // comes before the cast.
    static_assert(saturating_cast<int>(1e10) == std::numeric_limits<int>::max());
}

TEST(SaturatingCast, IntegerToInteger) {
    EXPECT_EQ(saturating_cast<std::uint8_t>(-1), 0);
    EXPECT_EQ(saturating_cast<std::uint8_t>(300), 255);
    EXPECT_EQ(saturating_cast<std::int8_t>(-300), -128);
    EXPECT_EQ(saturating_cast<std::int16_t>(std::uint64_t{40000}), 32767);
    EXPECT_EQ(saturating_cast<std::int64_t>(std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
    // Reinterpreted as unsigned, this input would be 2^63 and seem to fit, so the sign has to be
    // considered first.
    EXPECT_EQ(saturating_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min()), 0u);
    // Exactly the 32-bit unsigned maximum, which must pass unchanged.
    EXPECT_EQ(saturating_cast<std::uint32_t>(std::int64_t{4294967295}), 4294967295u);
    EXPECT_EQ(saturating_cast<std::int32_t>(-7), -7);
}

}  // namespace
