// The DWG bit codes: exact encodings, writer -> reader round trips in every
// layout family, and the reader's sticky errors.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

// std::byte takes no implicit conversion from int, so every value is cast one by one. This lets
// the expected encodings be written as plain hex numbers and characters.
Bytes bytes_of(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(static_cast<std::byte>(x));
    return out;
}

// The bytes are moved into shared storage and handed to the reader as a shared pointer, so callers
// can pass a temporary. The defaults pick a version whose texts are code page bytes; tests of
// UTF-16 texts have to name both AC1021 and AC21.
DwgBitReader reader_over(Bytes b, DxfVersion v = DxfVersion::AC1018, DwgVersion f = DwgVersion::AC18) {
    return DwgBitReader(std::make_shared<const Bytes>(std::move(b)), v, f);
}

// Writer and reader need both values, and they have to belong together: the family and the version
// are tested separately below to decide whether a field is present.
struct Family {
    DwgVersion family;
    DxfVersion version;
};
// Two rows lie before AC1018 and three from it on, so both sides of the colour checks in the round
// trip are run. A new row must be on the same side of AC18 and of AC1018, or the write guard and
// the read guard disagree.
constexpr Family kFamilies[] = {{DwgVersion::AC12, DxfVersion::AC1014}, {DwgVersion::AC15, DxfVersion::AC1015},
                                {DwgVersion::AC18, DxfVersion::AC1018}, {DwgVersion::AC21, DxfVersion::AC1021},
                                {DwgVersion::AC24, DxfVersion::AC1032}};

TEST(DwgBitCodes, ExactEncodings) {
    // Bits are packed from the high end of each byte and the snapshot fills the last byte with
    // zeros. BS 255 is code 01 and eight ones, 0111 1111 11, hence 7F C0. BLL 0x1234 is a
    // three-bit byte count 010, then 34 and 12, low byte first, hence 46 82 40. OT 0x1F0 is code
    // 01 with the offset 0 from 0x1F0, while 0x2F0 is past that one-byte range and takes code 10
    // with a raw short. BD -0.0 takes the two-bit zero code, so its sign is not kept.
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*write)(DwgBitWriter&);
        Bytes expect;
    } cases[] = {
        {"BS 256", [](DwgBitWriter& w) { w.write_bit_short(256); }, bytes_of({0xC0})},
        {"BS 0", [](DwgBitWriter& w) { w.write_bit_short(0); }, bytes_of({0x80})},
        {"BS 255", [](DwgBitWriter& w) { w.write_bit_short(255); }, bytes_of({0x7F, 0xC0})},
        {"BS -1", [](DwgBitWriter& w) { w.write_bit_short(-1); }, bytes_of({0x3F, 0xFF, 0xC0})},
        {"BL -1", [](DwgBitWriter& w) { w.write_bit_long(-1); }, bytes_of({0x3F, 0xFF, 0xFF, 0xFF, 0xC0})},
        {"BD -0.0", [](DwgBitWriter& w) { w.write_bit_double(-0.0); }, bytes_of({0x80})},
        {"BLL 0x1234", [](DwgBitWriter& w) { w.write_bit_long_long(0x1234); }, bytes_of({0x46, 0x82, 0x40})},
        {"DD equal", [](DwgBitWriter& w) { w.write_bit_double_with_default(2.5, 2.5); }, bytes_of({0x00})},
        {"OT 0x1F0", [](DwgBitWriter& w) { w.write_object_type(0x1F0); }, bytes_of({0x40, 0x00})},
        {"OT 0x2F0", [](DwgBitWriter& w) { w.write_object_type(0x2F0); }, bytes_of({0xBC, 0x00, 0x80})},
        {"BE up", [](DwgBitWriter& w) { w.write_bit_extrusion({0, 0, 1}); }, bytes_of({0x80})},
        {"bits 101", [](DwgBitWriter& w) { w.write_bit(true); w.write_bit(false); w.write_bit(true); },
         bytes_of({0xA0})},
        {"size 0x7FFF", [](DwgBitWriter& w) { w.set_position_by_flag(0x7FFF); }, bytes_of({0xFF, 0x7F})},
        {"size 0x8000", [](DwgBitWriter& w) { w.set_position_by_flag(0x8000); }, bytes_of({0x01, 0x00, 0x00, 0x80})},
        {"empty TV", [](DwgBitWriter& w) { w.write_variable_text(""); }, bytes_of({0x80})},
        {"handle rel +1", [](DwgBitWriter& w) { w.write_handle_relative(0x100, 0x101); }, bytes_of({0x60})},
        {"handle rel 0", [](DwgBitWriter& w) { w.write_handle_relative(0x100, 0x100); }, bytes_of({0xA0})},
    };
    for (const auto& c : cases) {
        // A new writer for each case puts every code at bit 0; at any other offset the expected
        // bytes would be shifted.
        DwgBitWriter w(DwgVersion::AC24, DxfVersion::AC1032);
        c.write(w);
        EXPECT_EQ(w.to_bytes_snapshot(), c.expect) << c.what;
    }
    // Before AC1024 an object type is a BS.
    DwgBitWriter old(DwgVersion::AC18, DxfVersion::AC1018);
    // The same value is here code 00 and the raw short F0 01, that is 0011 1100 0000 0000 01, or
    // 3C 00 40.
    old.write_object_type(0x1F0);
    EXPECT_EQ(old.to_bytes_snapshot(), bytes_of({0x3C, 0x00, 0x40}));
    // DD differing in the low four bytes costs 2 + 32 bits.
    DwgBitWriter dd(DwgVersion::AC18, DxfVersion::AC1018);
    // The bit pattern shares its high four bytes, 3FF00000, with the default 1.0, so only the low
    // four need to be stored.
    dd.write_bit_double_with_default(std::bit_cast<double>(0x3FF0000012345678ull), 1.0);
    EXPECT_EQ(dd.position_in_bits(), 34);
}

// Everything goes into one unbroken bit stream, and no field carries a tag. The reads must
// therefore follow the writes in the same order and number; one call added on one side only shifts
// every value after it.
TEST(DwgBitCodes, RoundTripInEveryFamily) {
    // ASCII texts of every length modulo three, as their units go out three at a time.
    constexpr std::string_view kTexts[] = {"a", "ab", "abc", "abcd", "Room 12345"};
    for (const auto& f : kFamilies) {
        DwgBitWriter w(f.family, f.version);
        // The values cover each way a BS is stored: 0 and 256 as a bare two-bit code, 1 and 255
        // with one byte, and the others with all sixteen bits. 257 and -1 sit just outside the
        // short forms.
        const std::int16_t shorts[] = {0, 1, 255, 256, 257, -1, 32767, -32768};
        const std::int32_t longs[] = {0, 1, 255, 256, -1, 0x7FFFFFFF};
        const double doubles[] = {0.0, 1.0, -2.5, 1e300, 0.1};
        w.write_bit(true);
        for (auto v : shorts) w.write_bit_short(v);
        for (auto v : longs) w.write_bit_long(v);
        // The last value fills seven bytes, the most that the three-bit byte count in front of a
        // BLL can state.
        for (std::uint64_t v : {0ull, 0x12ull, 0x1234ull, 0x00FFFFFFFFFFFFFFull}) w.write_bit_long_long(v);
        for (auto v : doubles) w.write_bit_double(v);
        // With 0.1 as the default, the last double equals it and costs only the two-bit code; the
        // other four differ from it in their high bytes.
        for (auto v : doubles) w.write_bit_double_with_default(v, 0.1);
        // This pattern shares just its top two bytes, 3FF0, with 1.0, and the next one shares
        // four, so the two partial forms of DD are both used.
        w.write_bit_double_with_default(std::bit_cast<double>(0x3FF0ABCD12345678ull), 1.0);
        w.write_bit_double_with_default(std::bit_cast<double>(0x3FF0000012345678ull), 1.0);
        // Bytes copied at a bit offset, more than a word of them.
        Bytes run;
        // Nineteen bytes are two eight-byte words and three bytes over, and the varying pattern
        // makes a lost, doubled or swapped byte show up.
        for (int i = 0; i < 19; ++i) run.push_back(std::byte(0xA5 ^ (i * 37)));
        w.write_bytes(run);
        w.write_raw_double(-0.1);
        w.write_2bit_double(3.0, 4.0);
        w.write_bit_thickness(0.0);
        w.write_bit_thickness(2.0);
        w.write_bit_extrusion({0, 0, 1});
        w.write_bit_extrusion({0, 0, -1});
        // 0x1F0 and 0x2EF are the two ends of the range that the newer form stores as one byte, as
        // 0x2EF - 0x1F0 is 0xFF. 1 and 0x2F0 lie on either side of it. Families before AC1024
        // write them all as a BS.
        for (std::uint16_t t : {1, 0x1F0, 0x2EF, 0x2F0, 500}) w.write_object_type(t);
        w.write_handle(5, 0x2A);
        w.write_handle(3, 0);
        // Five, seven and eight significant bytes follow, the last being the full 64 bits a handle
        // may have.
        w.write_handle(4, 0x123456789Aull);
        w.write_handle(2, 0x00AABBCCDDEEFF11ull);
        w.write_handle(2, 0x8000000000000001ull);
        // Seen from 0x100 the targets are one up, one down, 0x400 up and 0xF0 down, so the two
        // single steps and the longer offsets in both directions are covered.
        for (std::uint64_t t : {0x101ull, 0xFFull, 0x500ull, 0x10ull}) w.write_handle_relative(0x100, t);
        w.write_variable_text("Layer 1");
        w.write_variable_text("");
        for (std::string_view t : kTexts) w.write_variable_text(t);
        if (f.family >= DwgVersion::AC18) w.write_cm_true_color(Color::rgb(1, 2, 3));
        const Color colors[] = {Color::by_layer(), Color::by_block(), Color::by_entity(), Color::index(5),
                                Color::rgb(10, 20, 30)};
        // The colours are written in every family, unlike the CM colour above, so the reader has
        // to take them from the stream in every family too.
        for (const auto& c : colors) w.write_en_color_with_book(c, Transparency::value(40), false);
        w.write_en_color_with_book(Color::index(7), Transparency::by_layer(), true);
        const auto bytes = w.to_bytes_snapshot();

        auto r = DwgBitReader(std::make_shared<const Bytes>(bytes), f.version, f.family);
        EXPECT_TRUE(r.read_bit());
        for (auto v : shorts) EXPECT_EQ(r.read_bit_short(), v);
        for (auto v : longs) EXPECT_EQ(r.read_bit_long(), v);
        for (std::uint64_t v : {0ull, 0x12ull, 0x1234ull, 0x00FFFFFFFFFFFFFFull}) EXPECT_EQ(r.read_bit_long_long(), v);
        for (auto v : doubles) EXPECT_EQ(r.read_bit_double(), v);
        for (auto v : doubles) EXPECT_EQ(r.read_bit_double_with_default(0.1), v);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(r.read_bit_double_with_default(1.0)), 0x3FF0ABCD12345678ull);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(r.read_bit_double_with_default(1.0)), 0x3FF0000012345678ull);
        EXPECT_EQ(r.read_bytes(run.size()), run);
        EXPECT_EQ(r.read_raw_double(), -0.1);
        EXPECT_EQ(r.read_2bit_double(), (std::array<double, 2>{3.0, 4.0}));
        EXPECT_EQ(r.read_bit_thickness(), 0.0);
        EXPECT_EQ(r.read_bit_thickness(), 2.0);
        EXPECT_EQ(r.read_bit_extrusion(), (DwgPoint3{0, 0, 1}));
        EXPECT_EQ(r.read_bit_extrusion(), (DwgPoint3{0, 0, -1}));
        for (std::uint16_t t : {1, 0x1F0, 0x2EF, 0x2F0, 500}) EXPECT_EQ(r.read_object_type(), t);
        auto h = r.read_handle_reference(0);
        EXPECT_EQ(h.handle, 0x2Au);
        EXPECT_EQ(h.code, 5);
        EXPECT_EQ(r.read_handle_reference(0).handle, 0u);
        EXPECT_EQ(r.read_handle_reference(0).handle, 0x123456789Aull);
        EXPECT_EQ(r.read_handle_reference(0).handle, 0x00AABBCCDDEEFF11ull);
        EXPECT_EQ(r.read_handle_reference(0).handle, 0x8000000000000001ull);
        // The reference must be the 0x100 used when writing, as only the distance is stored. The
        // absolute handles above pass 0 since their codes do not use it.
        for (std::uint64_t t : {0x101ull, 0xFFull, 0x500ull, 0x10ull}) EXPECT_EQ(r.read_handle_reference(0x100).handle, t);
        EXPECT_EQ(r.read_variable_text(), "Layer 1");
        EXPECT_EQ(r.read_variable_text(), "");
        for (std::string_view t : kTexts) EXPECT_EQ(r.read_variable_text(), t);
        if (f.version >= DxfVersion::AC1018) {
            EXPECT_EQ(r.read_cm_color(), Color::rgb(1, 2, 3));
        }
        // The read stands outside the version check on purpose: the bits must be consumed in the
        // older families as well, although colour and transparency are compared only from AC1018.
        for (const auto& c : colors) {
            const auto e = r.read_en_color();
            if (f.version >= DxfVersion::AC1018) {
                EXPECT_EQ(e.color, c);
                EXPECT_EQ(e.transparency, Transparency::value(40));
            }
        }
        const auto book = r.read_en_color();
        if (f.version >= DxfVersion::AC1018) {
            EXPECT_TRUE(book.has_book);
        }
        // An indexed colour is compared in all families. Only the book flag depends on the
        // version.
        EXPECT_EQ(book.color, Color::index(7));
        // The result of check_error() is true when no error is held. As errors stick, this one
        // check at the end covers every read above.
        EXPECT_TRUE(r.check_error()) << static_cast<int>(f.family);
    }
}

// After a failed read the reader goes on returning zeros and keeps its first message, so callers
// may read a whole record and check once.
TEST(DwgBitReader, StickyErrors) {
    // A BL whose payload does not fit: the code is used, the message set once.
    auto r = reader_over(bytes_of({0x00, 0x00}));
    EXPECT_EQ(r.read_bit_long(), 0);
    EXPECT_EQ(r.check_error().error().text(), "Truncated DWG stream at bit 2: requested 32 bits, 14 remain");
    // This read would ask for fewer bits than the BL did, so the unchanged text below proves that
    // the first error is not replaced.
    EXPECT_EQ(r.read_bit_short(), 0);
    EXPECT_EQ(r.check_error().error().text(), "Truncated DWG stream at bit 2: requested 32 bits, 14 remain");

    auto h = reader_over(bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Ten bytes are there, so it is the count of nine that is refused, not the data that runs out.
    // The position of 0 shows that nothing was consumed.
    EXPECT_EQ(h.read_handle_bytes(9), 0u);
    EXPECT_EQ(h.check_error().error().text(), "DWG handle exceeds 64 bits");
    EXPECT_EQ(h.position_in_bits(), 0);

    auto s = reader_over(bytes_of({1}));
    // One byte ends at bit 8, so bit 9 is beyond even the end position.
    s.set_position_in_bits(9);
    EXPECT_EQ(s.check_error().error().text(), "DWG bit seek exceeds input data");

    // Handle bytes: 0x40 is handle 0, 0x51 0x2A handle 0x2A, 0x60 reference + 1.
    auto hr = reader_over(bytes_of({0x40, 0x51, 0x2A, 0x60}));
    // In the lead byte the high four bits are the code and the low four the number of value bytes:
    // 0x51 is code 5 with one byte following, 0x60 is code 6 with none.
    EXPECT_EQ(hr.read_handle_reference(0).handle, 0u);
    EXPECT_EQ(hr.read_handle_reference(0).handle, 0x2Au);
    EXPECT_EQ(hr.read_handle_reference(0x100).handle, 0x101u);
}

TEST(DwgBitReader, CodesAtTheEndOfARecord) {
    // The last bytes of a record read as they do with more bytes after them,
    // at every bit position a code still fits.
    const Bytes record = bytes_of({0xA5, 0x3C, 0xF0, 0x0F, 0x96});
    Bytes padded = record;
    // Ones are used as filler so that bits taken from beyond the record would differ from zeros,
    // and eight bytes leave at least 64 further bits behind each code in the padded copy.
    padded.resize(record.size() + 8, std::byte{0xFF});
    // The readers return different types; widening all results to one 64-bit integer lets a single
    // loop compare them.
    struct Code {
        const char* name;
        unsigned bits;
        std::int64_t (*read)(DwgBitReader&);
    };
    const Code codes[] = {
        {"B", 1, [](DwgBitReader& r) -> std::int64_t { return r.read_bit(); }},
        {"BB", 2, [](DwgBitReader& r) -> std::int64_t { return r.read_2bits(); }},
        {"RC", 8, [](DwgBitReader& r) -> std::int64_t { return r.read_byte(); }},
        {"RS", 16, [](DwgBitReader& r) -> std::int64_t { return r.read_raw_short(); }},
        {"RL", 32, [](DwgBitReader& r) -> std::int64_t { return r.read_raw_long(); }},
    };
    for (const Code& code : codes) {
        // The bound admits the start at which the code ends exactly with the record: for RL in 40
        // bits that is bit 8, for B bit 39.
        for (unsigned start = 0; start + code.bits <= 8 * record.size(); ++start) {
            SCOPED_TRACE(testing::Message() << code.name << " at bit " << start);
            auto tail = reader_over(record);
            auto full = reader_over(padded);
            tail.set_position_in_bits(start);
            full.set_position_in_bits(start);
            EXPECT_EQ(code.read(tail), code.read(full));
            EXPECT_EQ(tail.position_in_bits(), full.position_in_bits());
            EXPECT_FALSE(tail.has_error());
            // The rest of the record, bit by bit, is the same too.
            while (tail.remaining_bits() > 0) ASSERT_EQ(tail.read_bit(), full.read_bit());
        }
    }
    // One bit past the end is an error, not a zero read on.
    auto over = reader_over(record);
    // From bit 9 of 40 there are 31 bits left, one short of an RL. The returned 0 could also be a
    // stored value, so the error is what tells them apart.
    over.set_position_in_bits(9);
    EXPECT_EQ(over.read_raw_long(), 0);
    EXPECT_EQ(over.check_error().error().text(), "Truncated DWG stream at bit 9: requested 32 bits, 31 remain");
}

TEST(DwgBitReader, TextsAndTryReads) {
    // TV of length 3 over A, NUL, B gives AB.
    DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
    // The length counts stored bytes, the NUL included; the NUL is dropped only after all three
    // have been taken.
    w.write_bit_short(3);
    w.write_bytes(bytes_of({'A', 0, 'B'}));
    auto r = reader_over(w.to_bytes_snapshot());
    EXPECT_EQ(r.read_variable_text(), "AB");

    // A TU with an unpaired surrogate gives U+FFFD.
    DwgBitWriter tu(DwgVersion::AC21, DxfVersion::AC1021);
    tu.write_bit_short(2);
    // 0xD800 opens a surrogate pair and must be followed by a low surrogate. 0x41 is not one, so
    // the first unit is replaced and the A after it is still read.
    tu.write_raw_short(static_cast<std::int16_t>(0xD800));
    tu.write_raw_short(0x41);
    auto u = reader_over(tu.to_bytes_snapshot(), DxfVersion::AC1021, DwgVersion::AC21);
    // The literal is split because a hex escape takes in every hex digit after it, and A is one.
    EXPECT_EQ(u.read_variable_text(), "\xEF\xBF\xBD" "A");

    // Nine bits holding code 00: BS absent, BL present with 0.
    auto t = reader_over(bytes_of({0x00, 0x00}));
    // After the two code bits only seven remain, too few for the 16 bits of a BS or the 32 of a
    // BL. The two calls answer differently: the short one gives no value, the long one gives 0 and
    // leaves no error set.
    t.set_end_bit_limit(9);
    EXPECT_FALSE(t.try_read_bit_short().has_value());
    auto t2 = reader_over(bytes_of({0x00, 0x00}));
    t2.set_end_bit_limit(9);
    EXPECT_EQ(t2.try_read_bit_long(), 0);
    EXPECT_TRUE(t2.check_error());
}

TEST(DwgBitReader, ByteRunsAtEveryBitOffset) {
    // Runs up to the very end of the data and short of it, after 0 to 7
    // bits, against the bits taken one by one; then the next bits and the
    // position agree.
    Bytes data;
    for (int i = 0; i < 40; ++i) data.push_back(static_cast<std::byte>(i * 37 + 11));
    // Bit 0 is the highest bit of byte 0. For p = 9 this takes byte 1 and shifts it right by 6. It
    // reads the source data directly, so the expected values do not depend on the reader being
    // tested.
    const auto bit_at = [&](std::size_t p) { return (std::to_integer<unsigned>(data[p / 8]) >> (7 - p % 8)) & 1; };
    for (unsigned skip = 0; skip < 8; ++skip) {
        for (std::size_t n : {1u, 7u, 8u, 9u, 16u, 23u, 31u, 38u, 39u}) {
            if (skip > 0 && n == 39u) continue;  // no room for the run
            SCOPED_TRACE(testing::Message() << "skip " << skip << " run " << n);
            auto r = reader_over(data);
            for (unsigned k = 0; k < skip; ++k) (void)r.read_bit();
            const Bytes run = r.read_bytes(n);
            ASSERT_EQ(run.size(), n);
            for (std::size_t b = 0; b < n; ++b) {
                unsigned expect = 0;
                // Eight bits are gathered highest first; with skip 3, byte 0 of the run is made of
                // bits 3 to 10 of the data.
                for (std::size_t k = 0; k < 8; ++k) expect = expect << 1 | bit_at(skip + 8 * b + k);
                ASSERT_EQ(std::to_integer<unsigned>(run[b]), expect) << "byte " << b;
            }
            // The position moves by exactly the run, without rounding to a byte: skip 3 and run 7
            // end at bit 59.
            EXPECT_EQ(r.position_in_bits(), static_cast<std::int64_t>(skip + 8 * n));
            if (skip + 8 * n < data.size() * 8) { EXPECT_EQ(r.read_bit(), bit_at(skip + 8 * n) != 0); }
            EXPECT_TRUE(r.check_error());
        }
    }
}

TEST(DwgBitReader, PlainAsciiTextsReadAsTheGeneralDecodingDoes) {
    // Every byte at every place of short and long texts, in encodings that
    // keep ASCII and in ones that do not (DOS864 moves '%', UTF-16 pairs
    // bytes): the result is the decoding, NULs dropped, escapes applied.
    const std::optional<LegacyEncoding> encodings[] = {
        std::nullopt,         LegacyEncoding::windows_1252(),          LegacyEncoding::dos_code_page(437),
        LegacyEncoding::dos_code_page(864), LegacyEncoding::johab(), LegacyEncoding::converter("Shift_JIS"),
        LegacyEncoding::converter("UTF-16LE")};
    // This is the slow path spelled out as the reference: decode all bytes, drop the NULs, then
    // resolve the escapes. The order counts, as a NUL standing inside an escape is gone before
    // decode_mif looks at the text. Without an encoding the bytes are taken as UTF-8.
    const auto general = [](const std::optional<LegacyEncoding>& e, const Bytes& b) {
        std::string text = e ? e->decode_without_bom(b).text : support::text::utf8_lossy(b);
        std::erase(text, '\0');
        return decode_mif(std::move(text));
    };
    for (const auto& e : encodings) {
        SCOPED_TRACE(e ? e->name() : "UTF-8");
        // The reader has no data, because only decode_legacy_text is called and it works on the
        // bytes passed in.
        const DwgBitReader r(nullptr, DxfVersion::AC1018, DwgVersion::AC18, e);
        for (const std::string base : {"a", "Ab9", "Layer 0 of forty-three bytes, give or take", "An \\U+00E9scape"}) {
            for (std::size_t at = 0; at < base.size(); ++at) {
                for (int byte = 0; byte < 256; ++byte) {
                    Bytes b(reinterpret_cast<const std::byte*>(base.data()),
                            reinterpret_cast<const std::byte*>(base.data()) + base.size());
                    // One byte at a time is replaced in a fresh copy of the base. This puts NULs,
                    // backslashes and bytes above 0x7F at each place, inside the escape of the
                    // last base too.
                    b[at] = static_cast<std::byte>(byte);
                    ASSERT_EQ(r.decode_legacy_text(b), general(e, b)) << "byte " << byte << " at " << at;
                }
            }
        }
    }
    // Control characters such as 0x01 and 0x7F still count as plain.
    EXPECT_TRUE(is_plain_ascii_text(bytes_of({'a', 0x7F, 0x01, 'z', 'b', 'c', 'd', 'e', 'f', '/'})));
    // A backslash may begin an escape, so it rules a text out. Here it is the ninth byte, where a
    // check of the first eight alone would miss it.
    EXPECT_FALSE(is_plain_ascii_text(bytes_of({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '\\'})));
}

// The text stream is found backwards from the flag: the flag bit, the size word before it, and the
// text before that.
TEST(DwgBitReader, TextStreamLookup) {
    // Main data, a text stream of one TU, its size word and the flag bit.
    DwgBitWriter w(DwgVersion::AC21, DxfVersion::AC1021);
    w.write_bit_short(77);
    // 77 takes a two-bit code and one byte, so the text starts at bit 10. "Hi" takes 10 bits for
    // its length and 32 for its units, which makes the size 42 and puts the flag at 10 + 42 + 16 =
    // 68.
    const std::int64_t text_start = w.position_in_bits();
    w.write_variable_text("Hi");
    const std::int64_t size = w.position_in_bits() - text_start;
    // On the writer this call takes a size and writes the size words; on the reader it takes the
    // position of the flag bit and returns where the text starts.
    w.set_position_by_flag(static_cast<std::uint64_t>(size));
    const std::int64_t flag = w.position_in_bits();
    w.write_bit(true);
    auto r = DwgBitReader(std::make_shared<const Bytes>(w.to_bytes_snapshot()), DxfVersion::AC1021, DwgVersion::AC21);
    EXPECT_EQ(r.set_position_by_flag(flag), text_start);
    // The lookup moves the reader, so the main data has to be sought again before it is read.
    r.set_position_in_bits(0);
    EXPECT_EQ(r.read_bit_short(), 77);
    const auto main = r.position_in_bits();
    // Once the text stream is found, texts are read through a cursor of their own, which is why
    // the main position stays where it was.
    EXPECT_EQ(r.read_variable_text(), "Hi");
    EXPECT_EQ(r.position_in_bits(), main);
    EXPECT_EQ(r.text_cursor(), text_start + size);

    // Flag 0: no text stream, the reader stands at the end of its data.
    auto none = reader_over(bytes_of({0x00, 0x00}), DxfVersion::AC1021, DwgVersion::AC21);
    // With the flag clear the call gives back the flag's own position, as there is no text in
    // front of it.
    EXPECT_EQ(none.set_position_by_flag(5), 5);
    EXPECT_TRUE(none.no_text_stream());
    EXPECT_EQ(none.position_in_bits(), 16);

    // Two size words: 0x8003 over 0x0001 is (1 << 15) | 3.
    auto two = reader_over(Bytes(8192 / 8 + 8), DxfVersion::AC1021, DwgVersion::AC21);
    DwgBitWriter ww(DwgVersion::AC21, DxfVersion::AC1021);
    // The gap must be longer than the stated size of 32771 bits, or the start would come out
    // negative. Its content does not matter, as only the lookup is tested.
    ww.set_position_in_bits(40000);
    // The size does not fit 15 bits, so the high word 1 is written first and the low word, 3 with
    // the top bit set, next to the flag. Walking back, the reader meets the low word first and
    // learns from its top bit that another precedes it. Here p is 40032 and the start 40032 - 32 -
    // 32771 = 7229.
    ww.set_position_by_flag(32771);
    ww.write_bit(true);
    const std::int64_t p = ww.position_in_bits() - 1;
    auto r2 = DwgBitReader(std::make_shared<const Bytes>(ww.to_bytes_snapshot()), DxfVersion::AC1021, DwgVersion::AC21);
    EXPECT_EQ(r2.set_position_by_flag(p), p - 32 - 32771);
}

// A text longer than a 16-bit length allows is cut between characters to
// what its form holds (bytes of the code page before R2007, UTF-16 units
// from it), and the cut is noted with the text's length and what was kept;
// a text that fits is written whole.
TEST(DwgBitWriter, TextsPastTheirFieldAreCutBetweenCharacters) {
    // 32762 leaves room for five more units or bytes below the limit of 32767: four letters and
    // half a pair, or part of a seven-byte escape.
    const std::string a(32762, 'a');
    const std::string han = "\xE4\xB8\xAD";       // U+4E2D: \U+4E2D, 7 bytes, in windows-1252
    const std::string face = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
    struct Case {
        const char* name;
        DwgVersion family;
        DxfVersion version;
        std::string text;
        std::string kept;
        // Each entry holds the length of the whole text and the length kept, both counted in
        // characters, not in units or bytes. The list is empty when the text fits.
        std::vector<CutText> cuts;
    };
    // In the second case 32762 + 4 letters make 32766 units and the face would need two more, so
    // the cut falls before it. Its text counts 32768 characters, the face being one of them. In
    // the third case the escape would end at byte 32769, so it is left out whole, and the "c"
    // behind it goes too even though it would fit. The last case ends on exactly 32767 units.
    const Case cases[] = {
        {"ascii, units", DwgVersion::AC24, DxfVersion::AC1032, std::string(40000, 'x'), std::string(32767, 'x'),
         {{40000, 32767}}},
        {"a pair is not split", DwgVersion::AC21, DxfVersion::AC1021, a + "bbbb" + face + "c", a + "bbbb",
         {{32768, 32766}}},
        {"an escape is not split", DwgVersion::AC18, DxfVersion::AC1018, a + han + "c", a, {{32764, 32762}}},
        {"ascii, bytes", DwgVersion::AC15, DxfVersion::AC1015, std::string(32768, 'y'), std::string(32767, 'y'),
         {{32768, 32767}}},
        {"fits", DwgVersion::AC18, DxfVersion::AC1018, std::string(32767, 'z'), std::string(32767, 'z'), {}},
        {"fits in units", DwgVersion::AC21, DxfVersion::AC1021, std::string(32765, 'z') + face,
         std::string(32765, 'z') + face, {}},
    };
    const LegacyEncoding windows_1252 = encoding_from_dwg_code_page(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DwgBitWriter w(c.family, c.version, windows_1252);
        w.write_variable_text(c.text);
        EXPECT_EQ(std::vector<CutText>(w.texts_cut().begin(), w.texts_cut().end()), c.cuts);
        // The reader is given no code page: what is kept in the byte families is plain ASCII.
        auto r = reader_over(w.to_bytes_snapshot(), c.version, c.family);
        EXPECT_EQ(r.read_variable_text(), c.kept);
        // Clearing a writer also forgets the noted cuts, so a writer used again does not report
        // those of an earlier text.
        w.clear();
        EXPECT_TRUE(w.texts_cut().empty());
    }
}

TEST(DwgBitWriter, OverwriteAndSnapshot) {
    DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
    w.write_byte(0xFF);
    w.write_byte(0xFF);
    w.set_position_in_bits(3);
    w.write_bit(false);
    // The changed bit sits in a partly written byte; flushing merges it with the bits already
    // stored there before the buffer is compared.
    w.flush();
    EXPECT_EQ(w.buffer(), bytes_of({0xE0 | 0x0F, 0xFF}));  // bit 3 cleared, low bits kept
    // Seeking past the end makes the buffer grow, here from two bytes to 40 / 8 = 5.
    w.set_position_in_bits(40);
    EXPECT_EQ(w.buffer().size(), 5u);
    // A byte at offset 3 after three pending bits.
    DwgBitWriter s(DwgVersion::AC18, DxfVersion::AC1018);
    s.write_bit(true);
    s.write_bit(false);
    s.write_bit(true);
    s.write_byte(0xFF);
    // The eleven bits are 1011 1111 111. The buffer holds the completed byte alone, while the
    // snapshot adds the three pending ones, filled up with zeros to E0.
    EXPECT_EQ(s.buffer(), bytes_of({0xBF}));
    EXPECT_EQ(s.to_bytes_snapshot(), bytes_of({0xBF, 0xE0}));
    // Taking the snapshot did not move the writer. This zero becomes the fourth pending bit and
    // the bytes stay the same; had the snapshot closed the byte, a third one would appear.
    s.write_bit(false);
    EXPECT_EQ(s.to_bytes_snapshot(), bytes_of({0xBF, 0xE0}));
}

}  // namespace
}  // namespace plotwerk::io::dwg
