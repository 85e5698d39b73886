/*
 * Checks how a bit string is cut into proxy records and joined again, and how a class envelope is
 * packed into such a payload and unpacked. The payload test covers split sizes, cut-off bits,
 * padding and record order. The envelope tests build on it, since encoding returns a ProxyPayload
 * and decoding takes one. The damage test edits bytes of a good envelope at offsets computed from
 * its layout, so those offsets must move with the format.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plotwerk/objects/semantic_property.hpp"

namespace {

using namespace plotwerk::objects::semantic_property;

// The values wrap at 256: from start 1, index 255 holds 0 and index 256 holds 1 again.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t start = 1) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(start + i);
    return out;
}

TEST(ProxyPayload, SplitsAndReassembles) {
    struct Case {
        std::size_t size;
        std::uint32_t bit_count;
        std::vector<std::uint32_t> offsets, lengths;
        std::size_t data_size;
    };
    // A record holds at most 1016 bits, which is 127 bytes, so 2400 bits split into 1016 + 1016 +
    // 368. The number of records follows the bytes, not the bit count: 300 bytes with 100 bits
    // still give three records, the last two empty at offset 100. The joined size follows the bit
    // count: (100 + 7) / 8 = 13.
    const Case cases[] = {
        {300, 2400, {0, 1016, 2032}, {1016, 1016, 368}, 300},
        {300, 100, {0, 100, 100}, {100, 0, 0}, 13},
        {10, 100, {0}, {80}, 13},
        {0, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto in = bytes(c.size);
        const ProxyPayload p = ProxyPayload::from_data(in, c.bit_count, true);
        ASSERT_EQ(p.records.size(), c.offsets.size());
        for (std::size_t i = 0; i < p.records.size(); ++i) {
            EXPECT_EQ(p.records[i].index, i);
            EXPECT_EQ(p.records[i].bit_offset, c.offsets[i]);
            EXPECT_EQ(p.records[i].bit_length, c.lengths[i]);
        }
        const auto out = p.data();
        ASSERT_EQ(out.size(), c.data_size);
        if (c.size == 300 && c.bit_count == 2400) {
            EXPECT_EQ(out, in);
        } else if (c.size == 300) {
            // 100 bits are 12 whole bytes and 4 bits, so only the high half of byte 12 stays.
            EXPECT_EQ(out.back(), in[12] & 0xF0);
        } else if (c.size == 10) {
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 10, out.end()), std::vector<std::uint8_t>(3, 0));
        }
    }
    // Out-of-order records, a record past the end, a partial last byte.
    ProxyPayload p = ProxyPayload::from_data(bytes(254), 2032, true);
    ProxyPayload q;
    q.bit_count = 12;
    q.records = {{{0xFF, 0xFF}, 0, 0, 12}};
    EXPECT_EQ(q.data(), (std::vector<std::uint8_t>{0xFF, 0xF0}));
    // 254 bytes fill two records exactly. Swapped, they must still land in their places, and the
    // extra record at bit 4000 lies past the 2032 bits and adds nothing.
    std::swap(p.records[0], p.records[1]);
    p.records.push_back({{9, 9}, 5, 4000, 16});
    EXPECT_EQ(p.data(), bytes(254));
}

TEST(RegisteredClassEnvelope, RoundTripsEveryKind) {
    const std::vector<SemanticProperty> props{
        {"AcDbText", std::string("h\xC3\xA9"), 1},
        {"B", true, 290},
        {"C", std::uint8_t{200}, 280},
        {"D", std::int16_t{-3}, 70},
        {"E", std::int32_t{-70000}, 90},
        {"F", std::int64_t{1} << 40, 160},
        {"G", 2.5, 40},
        {"H", SemanticHandle{0x1F}, 330},
        {"I", std::vector<std::uint8_t>{1, 2, 3}, 310},
    };
    // 1590 bits end inside byte 198, so the odd count has to travel in the envelope for the tail
    // to come back.
    const ProxyPayload inner = ProxyPayload::from_data(bytes(200), 1590, true);
    const ProxyPayload env = encode_registered_class_envelope("WALL", "PtDbWall", props, inner);
    EXPECT_FALSE(env.explicit_bit_count);
    auto back = decode_registered_class_envelope(env);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->dxf_name, "WALL");
    EXPECT_EQ(back->class_name, "PtDbWall");
    EXPECT_EQ(back->properties, props);
    EXPECT_EQ(back->payload.bit_count, 1590u);
    EXPECT_TRUE(back->payload.explicit_bit_count);
    EXPECT_EQ(back->payload.data(), inner.data());
    EXPECT_EQ(back->payload.records.size(), 2u);

    // No properties, no payload: the smallest envelope.
    const ProxyPayload empty = encode_registered_class_envelope("X", "Y", {}, ProxyPayload{});
    // 27 bytes of head, 4 + 1 for each one-letter name, 9 that begin with the inner flag, and a
    // 4-byte property count: 50 in all.
    EXPECT_EQ(empty.data().size(), 27u + 5 + 5 + 9 + 4);
    auto e = decode_registered_class_envelope(empty);
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(e->properties.empty());
    EXPECT_TRUE(e->payload.data().empty());
}

TEST(RegisteredClassEnvelope, RejectsDamagedEnvelopes) {
    const auto good = encode_registered_class_envelope("X", "Y", {{"B", true, 290}}, ProxyPayload{}).data();
    auto decode = [](std::vector<std::uint8_t> b) {
        const auto bits = static_cast<std::uint32_t>(8 * b.size());
        return decode_registered_class_envelope(ProxyPayload::from_data(b, bits, false));
    };
    ASSERT_TRUE(decode(good).has_value());
    // A Bool stored as 2 is true.
    auto two = good;
    two.back() = 2;
    ASSERT_TRUE(decode(two).has_value());
    EXPECT_EQ(decode(two)->properties[0].value, SemanticPropertyValue(true));

    const std::size_t count_at = 27 + 5 + 5 + 9;
    auto with = [&](std::size_t at, std::uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    auto huge_count = good;
    const std::uint32_t n = 1'000'001;
    std::memcpy(huge_count.data() + count_at, &n, 4);
    auto trailing = good;
    trailing.push_back(0);
    auto bad_type = good;
    // The Bool property ends in a type byte and a value byte, so the type is the last but one.
    bad_type[bad_type.size() - 2] = 9;
    const std::vector<std::vector<std::uint8_t>> bad{
        with(26, 2), with(25, 1), with(0, 'Q'), trailing, huge_count, bad_type,
        std::vector<std::uint8_t>(good.begin(), good.begin() + 26),
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),
        with(27 + 5 + 5, 2),     // inner flag
        with(27 + 5 + 5, 0) ,    // flag 0 is fine with an empty inner payload
    };
    for (std::size_t i = 0; i + 1 < bad.size(); ++i) EXPECT_FALSE(decode(bad[i]).has_value()) << i;
    EXPECT_TRUE(decode(bad.back()).has_value());
    // Invalid UTF-8 in a name.
    EXPECT_FALSE(decode(with(31, 0xFF)).has_value());
}

}  // namespace
