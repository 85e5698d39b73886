/*
 * Checks the Base64 encoder and decoder against fixed pairs, then the decoder's tolerance and its
 * two error messages. The decoder's second argument is the largest number of decoded bytes it may
 * return.
 */
#include <gtest/gtest.h>

#include "quicklook/orrin_io/base64.hpp"
#include "quicklook/tests/fixtures.hpp"

namespace {

using quicklook_test::bytes;

TEST(Base64, EncodesWithPadding) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(orrin::base64Encode(bytes(plain)), encoded);
        EXPECT_EQ(orrin::base64Decode(encoded, 100), bytes(plain));
    }
}

TEST(Base64, DecodesLeniently) {
    // Line breaks, tabs and spaces are skipped wherever they stand, even between the last digit
    // and the padding.
    EXPECT_EQ(orrin::base64Decode("Zm9v\r\nYm E\t=", 100), bytes("fooba"));
    EXPECT_EQ(orrin::base64Decode("Zm9vYg", 100), bytes("foob"));    // padding not required
    EXPECT_EQ(orrin::base64Decode("Zm9vY", 100), bytes("foo"));      // leftover bits dropped
    EXPECT_EQ(orrin::base64Decode("Zg======", 100), bytes("f"));     // nor counted
    EXPECT_EQ(orrin::base64Decode("Zm9v", 3), bytes("foo"));         // the limit is inclusive
}

TEST(Base64, Failures) {
    const std::pair<const char*, const char*> cases[] = {
        {"Zg==Zg==", "not base64"}, {"Zm9v-", "not base64"}, {"Zm9v.", "not base64"}, {"Zm9vYmFy", "too large"},
    };
    for (const auto& [encoded, message] : cases) {
        SCOPED_TRACE(encoded);
        // With a limit of 5, "Zm9vYmFy" fails because it decodes to six bytes. The other inputs
        // fail on their characters: digits after padding, or signs outside the alphabet.
        const auto decoded = orrin::base64Decode(encoded, 5);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().message, message);
    }
}

}  // namespace
