/*
 * Checks container compression, directory decoding and module streams against bytes built by hand.
 * Small builders write little-endian records and containers, so a case can state a size that
 * disagrees with its data. The round-trip tests first compare an untouched encode with the input,
 * then change a field and decode the result again. Their inputs use compressed chunks, which
 * compress_container does not write, so equal bytes show that the stored ones were returned and
 * not made anew.
 */
#include "plotwerk/compound/vba.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plotwerk::compound {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace byte_writer;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One directory record: identifier, size field, data.
Bytes record(std::uint16_t id, const Bytes& data, std::optional<std::uint32_t> size = std::nullopt) {
    // An explicit size overrides the real one: identifier 9 needs this, as six bytes follow a
    // stated 4, and so does the damaged record that claims 40 bytes for two.
    Bytes out;
    append_le(out, id);
    append_le(out, size.value_or(static_cast<std::uint32_t>(data.size())));
    append_bytes(out, data);
    return out;
}

Bytes le32(std::uint32_t v) {
    Bytes b;
    append_le(b, v);
    return b;
}

Bytes utf16(std::u16string_view s) {
    Bytes b;
    for (char16_t c : s) append_le(b, static_cast<std::uint16_t>(c));
    return b;
}

// A compressed chunk of eight literals "abcdefgh", then a copy token that
// repeats the last byte six times: offset 1, length 6 at bit count 4.
const Bytes kCopyChunk = concat({{0x01}, {0x0B, 0xB0}, {0x00}, bytes_of("abcdefgh"), {0x01, 0x03, 0x00}});

// A container of one compressed chunk holding only literals: what another
// writer might store, and not what ours writes.
Bytes literal_container(const Bytes& plain) {
    // Each group is a zero flag byte and up to eight literals. The input must not be empty, or
    // chunk.size() - 1 wraps, and at most 3640 bytes fit: 455 groups make 4095 bytes, while one
    // input byte more makes 4097 and overflows the 12-bit size field.
    Bytes chunk;
    for (std::size_t i = 0; i < plain.size(); i += 8) {
        chunk.push_back(0);
        chunk.insert(chunk.end(), plain.begin() + static_cast<std::ptrdiff_t>(i),
                     plain.begin() + static_cast<std::ptrdiff_t>(std::min(i + 8, plain.size())));
    }
    Bytes out{1};
    // The size field is the whole chunk less 3, and chunk lacks the two header bytes, hence the 1.
    // The 29 bytes of records used below make four groups, 33 bytes, and the header 0xB020.
    append_le(out, static_cast<std::uint16_t>((chunk.size() - 1) | 0xB000));
    append_bytes(out, chunk);
    return out;
}

TEST(VbaCompression, DecompressesChunksAndRefusesDamage) {
    EXPECT_EQ(decompress_container(kCopyChunk), bytes_of("abcdefghhhhhhh"));
    // The signature byte alone is a valid container of nothing, unlike no bytes at all.
    EXPECT_EQ(decompress_container(Bytes{0x01}), Bytes{});
    // Each entry breaks one rule. In the last two, header 0xB002 announces three body bytes: one
    // asks for a copy while there is no output to copy from, the other for a two-byte token where
    // one byte is left.
    const struct {
        const char* what;
        Bytes data;
    } bad[] = {
        {"empty", {}},
        {"no signature", {0x02, 0x00, 0x30, 'a'}},
        {"bad chunk signature", {0x01, 0x00, 0x20, 'a'}},
        {"chunk past the end", {0x01, 0x05, 0x30, 'a'}},
        {"byte left over", {0x01, 0x00, 0x30, 'a', 0x07}},
        {"copy before any output", {0x01, 0x02, 0xB0, 0x01, 0x00, 0x00}},
        {"copy token cut", {0x01, 0x02, 0xB0, 0x02, 'a', 0x00}},
    };
    for (const auto& c : bad) EXPECT_EQ(decompress_container(c.data), std::nullopt) << c.what;

    // Over the cap the container is refused.
    const Bytes big(5000, 'x');
    // The first chunk's 4096 bytes just fit, and the second one's 904 break the limit.
    EXPECT_EQ(decompress_container(compress_container(big), 4096), std::nullopt);
    EXPECT_EQ(decompress_container(compress_container(big), 5000), big);
}

TEST(VbaCompression, CompressesInUncompressedChunks) {
    Bytes data(4097);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes c = compress_container(data);
    // Signature, header and 4096 bytes, then a header and the one byte left: 4102 in all. The
    // headers store the length less 1, so 0x0FFF and 0 under 0x3000.
    ASSERT_EQ(c.size(), 1 + 2 + 4096 + 2 + 1);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1] | (c[2] << 8), 0x3FFF);
    EXPECT_EQ(c[3 + 4096] | (c[4 + 4096] << 8), 0x3000);
    EXPECT_EQ(decompress_container(c), data);
    EXPECT_EQ(compress_container({}), Bytes{1});
}

// A directory: code page 932, a version record (size 4, six bytes), two
// modules and trailing zero padding.
Bytes sample_directory(bool with_code_page) {
    const Bytes shift_jis_name{0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0x00};  // "テスト" and a NUL
    return concat({
        with_code_page ? record(3, {0xA4, 0x03}) : Bytes{},
        record(9, concat({le32(0x01020304), {0x05, 0x00}}), 4),
        record(4, shift_jis_name),
        record(25, bytes_of("Mod1")),
        record(71, utf16(u"Modul1")),
        record(26, bytes_of("Mod1")),
        record(50, utf16(u"Mod\u00FCl")),
        record(49, le32(0x40)),
        record(43, {}),
        record(25, bytes_of("Orphan")),
        record(49, le32(8)),
        record(43, {}),
        Bytes(9, 0),
    });
}

TEST(VbaDirectory, DecodesRecordsAndModules) {
    const Bytes plain = sample_directory(true);
    const auto dir = VbaDirectoryStream::decode(compress_container(plain));
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->code_page, 932);
    // The nine padding bytes add no record. The last record, 2B 00 00 00 00 00, ends in zeros
    // itself and must still be read whole.
    ASSERT_EQ(dir->records.size(), 12u);
    EXPECT_EQ(std::get<VbaVersion>(dir->records[1].value), (VbaVersion{0x01020304, 5}));
    EXPECT_EQ(std::get<VbaText8>(dir->records[2].value).text, "\u30C6\u30B9\u30C8");
    EXPECT_EQ(std::get<std::uint32_t>(dir->records[7].value), 0x40u);
    EXPECT_TRUE(std::holds_alternative<VbaEmpty>(dir->records[8].value));
    const auto modules = dir->module_descriptors();
    ASSERT_EQ(modules.size(), 1u);  // the second module has no stream name
    // The 16-bit names follow the 8-bit ones and replace them, so Modul1 wins over Mod1.
    EXPECT_EQ(modules[0], (VbaModuleDescriptor{"Modul1", "Mod\u00FCl", 0x40, 932}));

    const auto no_code_page = VbaDirectoryStream::decode(compress_container(sample_directory(false)));
    ASSERT_TRUE(no_code_page);
    EXPECT_EQ(no_code_page->code_page, 1252);

    // A record whose size runs past the end spoils the directory.
    const Bytes cut = concat({record(3, {0xA4, 0x03}), record(4, bytes_of("ab"), 40)});
    EXPECT_EQ(VbaDirectoryStream::decode(compress_container(cut)), std::nullopt);
    EXPECT_EQ(VbaDirectoryStream::decode(bytes_of("not compressed")), std::nullopt);
}

TEST(VbaDirectory, WritesBackAsReadUntilChanged) {
    const Bytes plain_records = concat({record(3, {0xE4, 0x04}), record(9, concat({le32(7), {1, 0}}), 4), record(4, {'a', 0x81, 0})});
    const Bytes stored = literal_container(plain_records);
    auto dir = VbaDirectoryStream::decode(stored);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->encode(), stored);

    // An unchanged text keeps even bytes its code page cannot show.
    std::get<VbaVersion>(dir->records[1].value).minor = 2;
    auto again = VbaDirectoryStream::decode(dir->encode());
    ASSERT_TRUE(again);
    EXPECT_EQ(std::get<VbaVersion>(again->records[1].value), (VbaVersion{7, 2}));
    EXPECT_EQ(BinaryRecord::join(std::get<VbaText8>(again->records[2].value).bytes), (Bytes{'a', 0x81, 0}));

    std::get<VbaText8>(dir->records[2].value).text = "Projekt";
    again = VbaDirectoryStream::decode(dir->encode());
    ASSERT_TRUE(again);
    EXPECT_EQ(std::get<VbaText8>(again->records[2].value).text, "Projekt");
    EXPECT_EQ(BinaryRecord::join(std::get<VbaText8>(again->records[2].value).bytes), bytes_of(std::string("Projekt\0", 8)));
}

TEST(VbaModule, DecodesAndWritesBack) {
    const Bytes cache{9, 8, 7, 6};
    const Bytes stream = concat({cache, kCopyChunk});
    // Cache and container make 4 + 15 = 19 bytes. Offset 19 would pass the range check and then
    // fail on the empty container.
    EXPECT_EQ(VbaModuleStream::decode(stream, 20, 1252), std::nullopt);  // offset past the end
    auto m = VbaModuleStream::decode(stream, 4, 1252);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->source, "abcdefghhhhhhh");
    EXPECT_EQ(m->source_length, 14u);
    EXPECT_EQ(m->encode(), stream);

    // A longer cache is padded with zeros; a changed source is compressed again.
    VbaModuleStream moved = *m;
    // Moving the offset alone is enough to compress again, so the expected tail is
    // compress_container output and not kCopyChunk.
    moved.source_offset = 6;
    EXPECT_EQ(moved.encode(), concat({cache, {0, 0}, compress_container(bytes_of("abcdefghhhhhhh"))}));
    VbaModuleStream edited = *m;
    edited.source = "Sub Main()\r\nEnd Sub\r\n";
    const auto back = VbaModuleStream::decode(edited.encode(), 4, 1252);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->source, edited.source);
    EXPECT_EQ(BinaryRecord::join(back->cache_bytes), cache);
}

}  // namespace
}  // namespace plotwerk::compound
