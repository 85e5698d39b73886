/*
 * Checks that proxy graphics streams are decoded only when their sizes and counts agree, and that
 * encoded text reads back unchanged. A stream starts with its total size and record count, and
 * each record with its own size and type, so the helpers can assemble both correct and
 * contradictory streams.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/proxy_graphics.hpp"

namespace plotwerk {
namespace {

using Bytes = std::vector<std::uint8_t>;

void u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A stream of the given total size and count, then the records as given.
Bytes stream(std::uint32_t total, std::uint32_t count, const Bytes& records = {}) {
    // The total is written as given, never computed, so that cases can state a wrong one. A
    // correct total includes these 8 bytes.
    Bytes out;
    u32(out, total);
    u32(out, count);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

Bytes record(std::uint32_t type, const Bytes& data) {
    Bytes out;
    // The size covers the record's own 8-byte header, so a record without data has size 8.
    u32(out, static_cast<std::uint32_t>(data.size() + 8));
    u32(out, type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(ProxyGraphics, DecodesOnlyWellFormedStreams) {
    Bytes text_data(98, 0);  // the floats, then a lone terminator
    Bytes unterminated = text_data;
    // Bytes 96 and 97 now hold the letter and no terminator follows, so the record can't be read
    // as text and is expected back as raw data.
    unterminated[96] = 'a';
    const Bytes marker = record(21, {});
    const Bytes text = record(36, text_data);
    const Bytes raw = record(36, unterminated);
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::vector<ProxyGraphicRecord>> records;
    };
    const std::vector<Case> cases = {
        {"empty stream", stream(8, 0), std::vector<ProxyGraphicRecord>{}},
        {"empty count with more bytes", stream(12, 0, {0, 0, 0, 0}), std::nullopt},
        {"short header", {8, 0, 0}, std::nullopt},
        {"total beyond the data", stream(40, 1, marker), std::nullopt},
        {"records short of the total", stream(8 + 8 + 4, 1, Bytes{8, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0}),
         std::nullopt},
        {"record size below its header", stream(16, 1, Bytes{4, 0, 0, 0, 21, 0, 0, 0}), std::nullopt},
        {"marker, text and raw", stream(static_cast<std::uint32_t>(8 + marker.size() + text.size() + raw.size()), 3,
                                        [&] {
                                            Bytes all = marker;
                                            all.insert(all.end(), text.begin(), text.end());
                                            all.insert(all.end(), raw.begin(), raw.end());
                                            return all;
                                        }()),
         std::vector<ProxyGraphicRecord>{ProxyGraphicMarker{}, ProxyGraphicText{}, ProxyGraphicRaw{36, unterminated}}},
    };
    for (const Case& c : cases) {
        const auto decoded = ProxyGraphics::decode(c.bytes);
        // Stops before the comparison below, which reads the expected records and needs them to be
        // there.
        ASSERT_EQ(decoded.has_value(), c.records.has_value()) << c.what;
        if (decoded) {
            EXPECT_EQ(decoded->records, *c.records) << c.what;
        }
    }
}

TEST(ProxyGraphics, EncodesTextWithPaddingAndReadsItBack) {
    EXPECT_EQ(ProxyGraphics{}.encode(), stream(8, 0));
    // Text takes two bytes per character plus a terminator, after 8 header bytes and 96 of floats,
    // rounded up to a multiple of 4: "ab" needs 110 and becomes 112, "abc" fits 112 exactly, and
    // the empty text goes from 106 to 108.
    for (const auto& [text, size] : {std::pair{"ab", 112u}, std::pair{"abc", 112u}, std::pair{"", 108u}}) {
        ProxyGraphicText t;
        t.position = {1, 2, 3};
        t.height = 2.5;
        t.text = text;
        // The raw record behind the text is found only if the stated size includes the padding.
        const ProxyGraphics g{{t, ProxyGraphicRaw{6, {1, 2, 3, 4}}}};
        const auto bytes = g.encode();
        ASSERT_TRUE(bytes) << text;
        // The first record's size follows the 8-byte stream header; its low two bytes are enough
        // for these values.
        EXPECT_EQ((*bytes)[8] | ((*bytes)[9] << 8), static_cast<int>(size)) << text;
        EXPECT_EQ(ProxyGraphics::decode(*bytes), g) << text;
    }
}

}  // namespace
}  // namespace plotwerk
