/*
 * Feeds hand-built property-set streams to CompoundPropertySetStream::decode and checks the typed
 * values, then edits a copy, encodes it and decodes the result again. An edit is what makes encode
 * write the stream afresh, because an unchanged one is returned as it was read. The expectations
 * cover code pages, types kept raw, limits on counts and the exact bytes of rewritten strings.
 */
#include "plotwerk/compound/property_set.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace plotwerk::compound {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace byte_writer;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// T fixes the width written, so callers name it for plain literals: le<std::uint16_t>(0) gives two
// bytes, while le(0) would give four.
template <typename T>
Bytes le(T v) {
    Bytes b;
    append_le(b, v);
    return b;
}

struct RawProperty {
    std::uint32_t id;
    Bytes bytes;  // type and data
};

// A property-set stream written by hand, so that it can hold what our
// encoder never writes (types 7 and 10, unknown types, odd padding).
Bytes stream_of(const std::vector<std::vector<RawProperty>>& sets) {
    Bytes out = concat({{0xFE, 0xFF}, le<std::uint16_t>(0), le<std::uint32_t>(0x00020006), Bytes(16, 0xC1),
                        le<std::uint32_t>(static_cast<std::uint32_t>(sets.size()))});
    const std::size_t table = out.size();
    // The table is reserved first, 20 bytes per set, because a section's offset is known only once
    // the earlier sections have been appended.
    out.resize(table + 20 * sets.size(), 0);
    for (std::size_t k = 0; k < sets.size(); ++k) {
        // Gives each set its own first format identifier byte, 0xA0 for the first; the other
        // fifteen stay zero.
        out[table + 20 * k] = static_cast<std::uint8_t>(0xA0 + k);
        put_le(out, table + 20 * k + 16, static_cast<std::uint32_t>(out.size()));
        Bytes section(8 + 8 * sets[k].size(), 0);
        for (std::size_t i = 0; i < sets[k].size(); ++i) {
            put_le(section, 8 + 8 * i, sets[k][i].id);
            // Taken before the bytes are appended, so it is the property's start, counted from the
            // section and not from the stream.
            put_le(section, 12 + 8 * i, static_cast<std::uint32_t>(section.size()));
            append_bytes(section, sets[k][i].bytes);
            // Rounds up to a multiple of four so that the next property starts aligned: a
            // five-byte string8 takes 4 + 4 + 5 = 13 bytes and is padded to 16.
            section.resize((section.size() + 3) & ~std::size_t{3}, 0);
        }
        put_le(section, 0, static_cast<std::uint32_t>(section.size()));
        put_le(section, 4, static_cast<std::uint32_t>(sets[k].size()));
        append_bytes(out, section);
    }
    return out;
}

RawProperty code_page(std::uint16_t cp) { return {1, concat({le<std::uint32_t>(2), le(cp)})}; }
// The length is the byte count exactly as given and no NUL is added, so a test can pass an
// unterminated string.
RawProperty string8(std::uint32_t id, const Bytes& b) {
    return {id, concat({le<std::uint32_t>(30), le(static_cast<std::uint32_t>(b.size())), b})};
}

// Throws when the identifier is absent, which fails the test at once. The reference leads into
// set, which must outlive it.
const CompoundPropertyValue& value_of(const CompoundPropertySet& set, std::uint32_t id) {
    for (const CompoundProperty& p : set.properties)
        if (p.identifier == id) return p.value;
    throw std::runtime_error("no such property");
}

TEST(PropertySet, ReadsTypesInTheSetsCodePage) {
    const Bytes shift_jis{0x93, 0xFA, 0x96, 0x7B, 0x00};  // "日本"
    // A dictionary has no type word; it starts with its entry count. Name lengths are in bytes:
    // the first name has 4, two of them NUL, and the second has 3, followed by one byte of
    // padding.
    Bytes dictionary = concat({le<std::uint32_t>(2), le<std::uint32_t>(7), le<std::uint32_t>(4), {0x93, 0xFA, 0x00, 0x00},
                               le<std::uint32_t>(8), le<std::uint32_t>(3), {'a', 'b', 0x00, 0x00}});
    // 0x101F is the vector flag 0x1000 with element type 31, 16-bit strings. Lengths count
    // characters with the NUL: 3 characters take 6 bytes and 2 of padding, which must be skipped
    // to find the second length.
    const Bytes vector = concat({le<std::uint32_t>(0x101F), le<std::uint32_t>(2), le<std::uint32_t>(3), {'a', 0, 'b', 0, 0, 0, 0, 0},
                                 le<std::uint32_t>(5), {'h', 0, 'e', 0, 'l', 0, 'l', 0, 0, 0, 0, 0}});
    // Deliberately out of identifier order: the set must come back sorted, and its strings must
    // use the code page wherever that property stands.
    const std::vector<RawProperty> props{
        {9, vector},
        code_page(932),
        string8(2, shift_jis),
        {3, concat({le<std::uint32_t>(10), le<std::int32_t>(-5)})},
        {4, concat({le<std::uint32_t>(7), le<double>(2.5)})},
        {5, concat({le<std::uint32_t>(8), {1, 2, 3, 4}})},
        {6, concat({le<std::uint32_t>(11), le<std::uint16_t>(0xFFFF)})},
        {0, dictionary},
        {7, concat({le<std::uint32_t>(2)})},  // too short for its type
    };
    const Bytes data = stream_of({props});
    const auto s = CompoundPropertySetStream::decode(data);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->sets.size(), 1u);
    const CompoundPropertySet& set = s->sets[0];
    EXPECT_EQ(set.fmtid[0], 0xA0);
    std::vector<std::uint32_t> ids;
    for (const CompoundProperty& p : set.properties) ids.push_back(p.identifier);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(std::get<PropertyString8>(value_of(set, 2).value).text, "\u65E5\u672C");
    EXPECT_EQ(std::get<std::int32_t>(value_of(set, 3).value), -5);
    EXPECT_EQ(std::get<double>(value_of(set, 4).value), 2.5);
    EXPECT_EQ(std::get<PropertyRaw>(value_of(set, 5).value).type, 8u);
    EXPECT_EQ(std::get<bool>(value_of(set, 6).value), true);
    // A value too short for its type is kept raw with that type instead of making the whole stream
    // unreadable.
    EXPECT_EQ(std::get<PropertyRaw>(value_of(set, 7).value).type, 2u);
    const auto& dict = std::get<PropertyDictionary>(value_of(set, 0).value);
    ASSERT_EQ(dict.entries.size(), 2u);
    EXPECT_EQ(dict.entries[0].name, "\u65E5");  // in the set's code page, NULs dropped
    EXPECT_EQ(dict.entries[1].name, "ab");
    const auto& vec = std::get<PropertyVector>(value_of(set, 9).value);
    ASSERT_EQ(vec.values.size(), 2u);
    EXPECT_EQ(std::get<PropertyString16>(vec.values[1].value).text, "hell");

    // Unchanged, the stream goes back as read; changed, each type is written
    // in its own form (10 as 3, 7 as 5), the rest kept.
    EXPECT_EQ(s->encode(), data);
    CompoundPropertySetStream changed = *s;
    // Index 0 is the dictionary because properties are sorted by identifier. Changing one name is
    // enough to have the stream rewritten.
    std::get<PropertyDictionary>(changed.sets[0].properties[0].value.value).entries[1].name = "abc";
    const Bytes written = changed.encode();
    const auto back = CompoundPropertySetStream::decode(written);
    ASSERT_TRUE(back);
    const CompoundPropertySet& b = back->sets[0];
    EXPECT_EQ(std::get<std::int32_t>(value_of(b, 3).value), -5);
    EXPECT_EQ(std::get<double>(value_of(b, 4).value), 2.5);
    EXPECT_EQ(BinaryRecord::join(std::get<PropertyRaw>(value_of(b, 5).value).bytes), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(std::get<PropertyString8>(value_of(b, 2).value).text, "\u65E5\u672C");
    EXPECT_EQ(std::get<PropertyDictionary>(value_of(b, 0).value).entries[1].name, "abc");
    EXPECT_EQ(std::get<PropertyDictionary>(value_of(b, 0).value).entries[0].bytes, (Bytes{0x93, 0xFA, 0x00, 0x00}));
    EXPECT_EQ(std::get<PropertyVector>(value_of(b, 9).value), vec);
    // Reads the type word straight from the written bytes, since types 3 and 10 both decode to the
    // same 32-bit value. Offset 44 is the 28-byte header plus the 16-byte format identifier. Only
    // an identifier's low byte is compared, enough for 0 to 9.
    const auto type_at = [&](std::uint32_t id) {
        const std::size_t section = written[44] | (written[45] << 8);
        for (std::uint32_t i = 0; i < 9; ++i)
            if (written[section + 8 + 8 * i] == id) {
                const std::size_t at = section + written[section + 12 + 8 * i] + (written[section + 13 + 8 * i] << 8);
                return written[at] | (written[at + 1] << 8);
            }
        return -1;
    };
    EXPECT_EQ(type_at(3), 3);
    EXPECT_EQ(type_at(4), 5);
}

TEST(PropertySet, LimitsAndStringBytes) {
    // At most 64 sets.
    EXPECT_TRUE(CompoundPropertySetStream::decode(stream_of(std::vector<std::vector<RawProperty>>(64))));
    EXPECT_FALSE(CompoundPropertySetStream::decode(stream_of(std::vector<std::vector<RawProperty>>(65))));
    // Four bytes hold only the byte-order mark and the version, far less than the 28-byte header.
    EXPECT_FALSE(CompoundPropertySetStream::decode(Bytes{0xFE, 0xFF, 0, 0}));

    // A vector claiming a million elements stops with the property's bytes.
    const RawProperty long_vector{2, concat({le<std::uint32_t>(0x1003), le<std::uint32_t>(1'000'000), le<std::int32_t>(1),
                                             le<std::int32_t>(2)})};
    // Without a code page 8-bit strings read as windows-1252; bytes that
    // end without a NUL get one when written.
    const auto s = CompoundPropertySetStream::decode(stream_of({{long_vector, string8(3, {'c', 'a', 'f', 0xE9}),
                                                                 string8(4, {0x81, 0x00})}}));
    ASSERT_TRUE(s);
    const CompoundPropertySet& set = s->sets[0];
    EXPECT_EQ(std::get<PropertyVector>(value_of(set, 2).value).values.size(), 2u);
    EXPECT_EQ(std::get<PropertyString8>(value_of(set, 3).value).text, "caf\u00E9");

    const struct {
        const char* what;
        std::function<void(PropertyString8&)> change;
        // Expected bytes of properties 3 and 4. Unchanged strings keep theirs, apart from the NUL
        // added to 3. With code page 65001 the text is encoded anew: 0xE9 becomes 0xC3 0xA9, and
        // 0x81, read as U+0081, becomes 0xC2 0x81.
        Bytes written3, written4;
    } cases[] = {
        {"unchanged", [](PropertyString8&) {}, {'c', 'a', 'f', 0xE9, 0}, {0x81, 0}},
        {"new text", [](PropertyString8& p) { p.text = "th\u00E9"; }, {'t', 'h', 0xE9, 0}, {'t', 'h', 0xE9, 0}},
        {"new code page", [](PropertyString8& p) { p.code_page = 65001; }, {'c', 'a', 'f', 0xC3, 0xA9, 0}, {0xC2, 0x81, 0}},
    };
    for (const auto& c : cases) {
        CompoundPropertySetStream edited = *s;
        edited.version = 1;  // so that the stream is written afresh
        for (std::uint32_t id : {3u, 4u}) {
            for (CompoundProperty& p : edited.sets[0].properties)
                if (p.identifier == id) c.change(std::get<PropertyString8>(p.value.value));
        }
        const auto back = CompoundPropertySetStream::decode(edited.encode());
        ASSERT_TRUE(back) << c.what;
        // Compares the stored bytes because the text alone would not show whether the final NUL
        // was written.
        EXPECT_EQ(BinaryRecord::join(std::get<PropertyString8>(value_of(back->sets[0], 3).value).bytes), c.written3) << c.what;
        EXPECT_EQ(BinaryRecord::join(std::get<PropertyString8>(value_of(back->sets[0], 4).value).bytes), c.written4) << c.what;
    }
}

}  // namespace
}  // namespace plotwerk::compound
