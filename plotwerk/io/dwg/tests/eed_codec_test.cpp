// The extended-data item format: every item kind, the code page of
// pre-R2007 strings, and the data that fails as a whole.

#include <gtest/gtest.h>

#include <cstring>

#include "plotwerk/io/dwg/eed_codec.hpp"

namespace plotwerk::io::dwg::eed_codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each item opens with a byte for its kind, which decides how the bytes after it are read; nullopt
// stands for a decode that fails as a whole.
TEST(EedCodec, Items) {
    struct Case {
        Bytes bytes;
        bool r2007;
        std::optional<std::vector<XDataValue>> expected;
    };
    // Integers are little-endian (10, 0 is 10), but a handle is eight bytes with the highest
    // first, so 01 2A at the end is 0x12A. From R2007 a string counts 16-bit units, so length 2
    // takes four bytes. Empty input is a valid, empty list.
    const Case cases[] = {
        {{70, 10, 0}, false, std::vector{XDataValue::integer16(10)}},
        {{70, 10}, false, std::nullopt},
        {{2, 0, 2, 1}, false, std::vector{XDataValue::control_string("{"), XDataValue::control_string("}")}},
        {{2, 7}, false, std::vector{XDataValue::control_string("{")}},
        {{0, 3, 0, 30, 'a', 'b', 'c'}, false, std::vector{XDataValue::string("abc")}},
        {{0, 3, 30, 0, 'a', 'b', 'c'}, false, std::vector{XDataValue::string("abc")}},  // little-endian page
        {{0, 0, 0}, false, std::nullopt},  // both code-page bytes are needed
        {{0, 2, 0, 0x41, 0, 0x42, 0}, true, std::vector{XDataValue::string("AB")}},
        {{0, 2, 0, 0x41, 0, 0x42}, true, std::nullopt},
        {{5, 0, 0, 0, 0, 0, 0, 0x01, 0x2A}, false, std::vector{XDataValue::database_handle(Handle(0x12A))}},
        {{4, 2, 9, 8}, false, std::vector{XDataValue::binary_data({9, 8})}},
        {{71, 0xFF, 0xFF, 0xFF, 0xFF}, false, std::vector{XDataValue::integer32(-1)}},
        {{1, 0}, false, std::nullopt},
        {{}, false, std::vector<XDataValue>{}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_values(c.bytes, c.r2007), c.expected);

    Bytes points{10};
    for (double v : {1.0, 2.0, 3.0}) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // Shifting the bit pattern puts the low byte first whatever the byte order of the host.
        for (int i = 0; i < 8; ++i) points.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    EXPECT_EQ(decode_values(points, false), std::vector{XDataValue::point3d({1, 2, 3})});
}

TEST(EedCodec, LayerNamesAndNoload) {
    const Bytes layer{3, 0, 0, 0, 0, 0, 0, 0, 0x10};
    const LayerLookup walls = [](Handle h) -> std::optional<std::string> {
        return h == Handle(0x10) ? std::optional<std::string>("WALLS") : std::nullopt;
    };
    EXPECT_EQ(decode_values(layer, false, walls), std::vector{XDataValue::layer_name("WALLS")});
    // A layer item stores a handle, not a name; without a lookup the item stays, with an empty
    // name.
    EXPECT_EQ(decode_values(layer, false), std::vector{XDataValue::layer_name("")});

    // The match ignores case but needs the string to be the sole value, and a control string with
    // the same text does not count.
    EXPECT_TRUE(is_noload({XDataValue::string("NOLOAD")}));
    EXPECT_TRUE(is_noload({XDataValue::string("NoLoad")}));
    EXPECT_FALSE(is_noload({XDataValue::string("noload"), XDataValue::integer16(1)}));
    EXPECT_FALSE(is_noload({XDataValue::control_string("noload")}));
}

}  // namespace
}  // namespace plotwerk::io::dwg::eed_codec
