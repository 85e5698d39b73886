/*
 * Checks the little-endian byte cursor, the absolute reads and the overflow-checked arithmetic
 * against small fixed buffers. The cursor tests run in sequence on one object, so each expectation
 * depends on the position left by the reads before it. Failed reads are mixed in to show that they
 * return nothing and do not move the cursor.
 */
#include "support/byte_cursor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

using support::ByteCursor;

// Ascending bytes expose a wrong byte order, and the last three have the high bit set, which
// exposes wrong sign handling.
constexpr std::array<std::byte, 11> kData{std::byte{0x01}, std::byte{0x02}, std::byte{0x03}, std::byte{0x04},
                                          std::byte{0x05}, std::byte{0x06}, std::byte{0x07}, std::byte{0x08},
                                          std::byte{0xff}, std::byte{0xfe}, std::byte{0x80}};

TEST(ByteCursor, ReadsLittleEndianAndAdvances) {
    ByteCursor c(kData);
    EXPECT_EQ(c.u8(), 0x01);
    EXPECT_EQ(c.u16(), 0x0302);
    EXPECT_EQ(c.u32(), 0x07060504u);
    EXPECT_EQ(c.position(), 7u);
    EXPECT_EQ(c.remaining(), 4u);
    EXPECT_EQ(c.u8(), 0x08);
    // The bytes ff fe form 0xfeff, or 65279, which is 65279 - 65536 = -257 as a signed value.
    EXPECT_EQ(c.i16(), -257);  // ff fe
    EXPECT_EQ(c.u8(), 0x80);
    EXPECT_TRUE(c.at_end());

    ByteCursor d(kData);
    EXPECT_EQ(d.u64(), 0x0807060504030201ULL);
    ByteCursor e(kData, 3);
    EXPECT_EQ(e.position(), 3u);
    EXPECT_EQ(e.rest().size(), 8u);
}

TEST(ByteCursor, AFailedReadLeavesThePositionAlone) {
    ByteCursor c(kData);
    // Leaves three bytes, too few for any of the reads that follow until bytes(3).
    ASSERT_TRUE(c.skip(8));
    EXPECT_FALSE(c.u32().has_value());
    EXPECT_FALSE(c.f64().has_value());
    EXPECT_FALSE(c.bytes(4).has_value());
    EXPECT_FALSE(c.skip(4));
    // A bounds check that added this to position 8 would wrap to 7 and wrongly pass.
    EXPECT_FALSE(c.skip(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_FALSE(c.bytes(std::numeric_limits<std::uint64_t>::max()).has_value());
    EXPECT_EQ(c.position(), 8u);
    auto three = c.bytes(3);
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(three->size(), 3u);
    EXPECT_TRUE(c.at_end());
    EXPECT_FALSE(c.u8().has_value());
    // A zero-length read succeeds even at the end.
    EXPECT_TRUE(c.bytes(0).has_value());

    EXPECT_TRUE(c.seek(0));
    // The end itself is a valid position; one past it is not.
    EXPECT_TRUE(c.seek(kData.size()));
    EXPECT_FALSE(c.seek(kData.size() + 1));
    EXPECT_FALSE(c.seek(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(c.position(), kData.size());

    // A start past the end is clamped, and an empty cursor reads nothing.
    EXPECT_EQ(ByteCursor(kData, 99).position(), kData.size());
    ByteCursor empty;
    EXPECT_TRUE(empty.at_end());
    EXPECT_FALSE(empty.u8().has_value());
}

TEST(ByteCursor, FloatsAndAbsoluteReads) {
    std::array<std::byte, 12> buf{};
    double d = -1.5;
    float f = 0.25f;
    std::memcpy(buf.data(), &d, 8);
    std::memcpy(buf.data() + 8, &f, 4);
    ByteCursor c(buf);
    // Both values are exact in binary, so plain equality is enough.
    EXPECT_EQ(c.f64(), -1.5);
    EXPECT_EQ(support::read_le_at<float>(buf, 8), 0.25f);

    EXPECT_EQ(support::read_le_at<std::uint16_t>(kData, 9), 0x80fe);
    // Offset 10 is the last byte, so only half of a 16-bit value is there.
    EXPECT_FALSE(support::read_le_at<std::uint16_t>(kData, 10).has_value());
    EXPECT_FALSE(support::read_le_at<std::uint8_t>(kData, 1ULL << 40).has_value());
}

TEST(ByteCursor, CheckedArithmetic) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(support::checked_add(1, 2), 3u);
    EXPECT_EQ(support::checked_add(kMax, 0), kMax);
    EXPECT_FALSE(support::checked_add(kMax, 1).has_value());
    // The product is 2^64 - 2^32, which still fits; the next line's 2^64 is one more than the
    // maximum.
    EXPECT_EQ(support::checked_mul(1ULL << 32, (1ULL << 32) - 1), kMax - ((1ULL << 32) - 1));
    EXPECT_FALSE(support::checked_mul(1ULL << 32, 1ULL << 32).has_value());
    EXPECT_EQ(support::as_chars(support::as_bytes("abc")), "abc");
}

}  // namespace
