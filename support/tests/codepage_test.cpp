/*
 * Checks code page lookup, decoding and encoding against tables of known characters, against ICU
 * and against each other. A page is looked up by name, raw bytes are decoded to UTF-8 text plus an
 * error flag, and in the round-trip tests that text is encoded again and compared. Single-byte
 * pages are swept over all 256 bytes and the East Asian double-byte pages over a grid of lead and
 * trail bytes. The tests share no mutable state, so they can run in any order. Adding or removing
 * a page means updating the fixed page counts.
 */
#include "support/codepage.hpp"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace {

namespace cp = support::codepage;

// The name has to be a known one, since the result is dereferenced even after the expectation has
// reported a failure; unknown names are tested through cp::find directly. The first dereference
// opens the lookup result and the second follows the pointer it holds, so the reference names the
// codec and not the local variable.
const cp::Codec& codec(std::string_view name) {
    auto c = cp::find(name);
    EXPECT_TRUE(c.has_value()) << name;
    return **c;
}

std::string utf8(char32_t c) {
    std::string s;
    support::text::append_utf8(s, c);
    return s;
}

// Takes unsigned values so that rows can be written as plain hex or character literals. Each value
// has to fit in a byte, because the cast drops higher bits.
std::vector<std::byte> bytes(std::initializer_list<unsigned> list) {
    std::vector<std::byte> v;
    for (unsigned b : list) v.push_back(static_cast<std::byte>(b));
    return v;
}

// Lies above U+10FFFF, the last Unicode code point, so it can't be confused with a decoded
// character, not even with U+FFFD.
constexpr char32_t kNone = 0xFFFFFFFF;  // a byte without a character

// The character a single byte decodes to, or kNone when it has none.
char32_t byte_character(const cp::Codec& c, unsigned b) {
    // The error flag is tested before the text, because a byte without a character still yields
    // U+FFFD as text and would otherwise pass for a real mapping.
    const cp::Decoded d = c.decode(bytes({b}));
    if (d.had_errors) return kNone;
    const auto decoded = support::text::to_utf32(d.text);
    // A non-fatal expectation is needed here: the ASSERT macros return without a value and don't
    // compile in a function that returns one. The empty case is therefore handled again in the
    // return.
    EXPECT_EQ(decoded.size(), 1u) << std::hex << b;
    return decoded.empty() ? kNone : decoded[0];
}

// Known characters of single bytes, taken from the published tables.
struct ByteFact {
    std::string_view page;
    unsigned byte;
    char32_t character;  // kNone: the byte has no character
};

// The rows separate two kinds of unassigned byte. Some decode without error to the control
// character of the same number, as windows-1252 0x81 does to U+0081; others, such as windows-1253
// 0xAA, have no character and must raise the error flag. IBM864 0x25 shows that even a byte below
// 0x80 can move, here to U+066A.
const ByteFact kByteFacts[] = {
    {"windows-874", 0x80, 0x20AC},  {"windows-874", 0xA1, 0x0E01},  {"windows-874", 0xDF, 0x0E3F},
    {"windows-874", 0x81, 0x0081},  {"windows-874", 0xDB, kNone},   {"windows-874", 0xFF, kNone},
    {"windows-1250", 0x8A, 0x0160}, {"windows-1250", 0xB9, 0x0105}, {"windows-1250", 0xE8, 0x010D},
    {"windows-1250", 0x81, 0x0081}, {"windows-1251", 0xC0, 0x0410}, {"windows-1251", 0xFF, 0x044F},
    {"windows-1251", 0xA8, 0x0401}, {"windows-1251", 0x98, 0x0098}, {"windows-1252", 0x80, 0x20AC},
    {"windows-1252", 0x81, 0x0081}, {"windows-1252", 0x9F, 0x0178}, {"windows-1252", 0xE9, 0x00E9},
    {"windows-1252", 0x41, 0x0041}, {"windows-1253", 0xC1, 0x0391}, {"windows-1253", 0xA2, 0x0386},
    {"windows-1253", 0xAA, kNone},  {"windows-1253", 0xD2, kNone},  {"windows-1254", 0xD0, 0x011E},
    {"windows-1254", 0xFD, 0x0131}, {"windows-1254", 0xDE, 0x015E}, {"windows-1255", 0xE0, 0x05D0},
    {"windows-1255", 0xA4, 0x20AA}, {"windows-1255", 0xCA, 0x05BA}, {"windows-1255", 0xD9, kNone},
    {"windows-1256", 0xC7, 0x0627}, {"windows-1256", 0x81, 0x067E}, {"windows-1256", 0xFF, 0x06D2},
    {"windows-1257", 0xC0, 0x0104}, {"windows-1257", 0xFF, 0x02D9}, {"windows-1257", 0xA1, kNone},
    {"windows-1258", 0xC3, 0x0102}, {"windows-1258", 0xDE, 0x0303}, {"windows-1258", 0xFE, 0x20AB},
    {"ISO-8859-2", 0xA1, 0x0104},   {"ISO-8859-2", 0xB1, 0x0105},   {"ISO-8859-2", 0x80, 0x0080},
    {"ISO-8859-3", 0xA1, 0x0126},   {"ISO-8859-3", 0xF8, 0x011D},   {"ISO-8859-3", 0xA5, kNone},
    {"ISO-8859-4", 0xA2, 0x0138},   {"ISO-8859-4", 0xFF, 0x02D9},   {"ISO-8859-5", 0xB0, 0x0410},
    {"ISO-8859-5", 0xF0, 0x2116},   {"ISO-8859-5", 0xFF, 0x045F},   {"ISO-8859-6", 0xC7, 0x0627},
    {"ISO-8859-6", 0xAC, 0x060C},   {"ISO-8859-6", 0xA1, kNone},    {"ISO-8859-7", 0xC1, 0x0391},
    {"ISO-8859-7", 0xA4, 0x20AC},   {"ISO-8859-7", 0xAE, kNone},    {"ISO-8859-8", 0xE0, 0x05D0},
    {"ISO-8859-8", 0xFD, 0x200E},   {"ISO-8859-8", 0xC0, kNone},    {"ISO-8859-10", 0xBD, 0x2015},
    {"ISO-8859-10", 0xFF, 0x0138},  {"ISO-8859-13", 0xA1, 0x201D},  {"ISO-8859-13", 0xC0, 0x0104},
    {"ISO-8859-14", 0xA1, 0x1E02},  {"ISO-8859-14", 0xD0, 0x0174},  {"ISO-8859-15", 0xA4, 0x20AC},
    {"ISO-8859-15", 0xBC, 0x0152},  {"ISO-8859-15", 0xA6, 0x0160},  {"KOI8-R", 0xC1, 0x0430},
    {"KOI8-R", 0xE1, 0x0410},       {"KOI8-R", 0x9A, 0x00A0},       {"KOI8-R", 0xB3, 0x0401},
    {"KOI8-U", 0xA4, 0x0454},       {"KOI8-U", 0xAE, 0x045E},       {"KOI8-U", 0xBE, 0x040E},
    {"KOI8-U", 0xBD, 0x0490},       {"IBM866", 0x80, 0x0410},       {"IBM866", 0xF0, 0x0401},
    {"IBM866", 0xFF, 0x00A0},       {"IBM866", 0x1A, 0x001A},       {"macintosh", 0x80, 0x00C4},
    {"macintosh", 0xDB, 0x20AC},    {"macintosh", 0xF0, 0xF8FF},    {"macintosh", 0xA5, 0x2022},
    {"IBM437", 0x80, 0x00C7},       {"IBM437", 0xB0, 0x2591},       {"IBM437", 0xE1, 0x00DF},
    {"IBM437", 0xE6, 0x00B5},       {"IBM437", 0x1A, 0x001A},       {"IBM437", 0x7F, 0x007F},
    {"IBM850", 0x9B, 0x00F8},       {"IBM850", 0xD5, 0x0131},       {"IBM852", 0xA5, 0x0105},
    {"IBM852", 0xAA, 0x00AC},       {"IBM855", 0x80, 0x0452},       {"IBM855", 0xA1, 0x0410},
    {"IBM857", 0x8D, 0x0131},       {"IBM857", 0x98, 0x0130},       {"IBM857", 0xD5, kNone},
    {"IBM860", 0x84, 0x00E3},       {"IBM860", 0x8E, 0x00C3},       {"IBM861", 0x8B, 0x00D0},
    {"IBM861", 0x8C, 0x00F0},       {"IBM863", 0x84, 0x00C2},       {"IBM863", 0x86, 0x00B6},
    {"IBM864", 0x25, 0x066A},       {"IBM864", 0xB0, 0x0660},       {"IBM864", 0x9F, kNone},
    {"IBM865", 0x9B, 0x00F8},       {"IBM865", 0xAF, 0x00A4},       {"IBM869", 0x88, 0x00B7},
    {"IBM869", 0x80, kNone},
};

TEST(CodePage, SingleByteFacts) {
    for (const ByteFact& f : kByteFacts) {
        SCOPED_TRACE(testing::Message() << f.page << " byte " << std::hex << f.byte);
        const cp::Codec& c = codec(f.page);
        // This assertion is fatal, so one page of the wrong kind ends the test and the remaining
        // rows aren't checked.
        ASSERT_TRUE(c.is_single_byte());
        cp::Decoded d = c.decode(bytes({f.byte}));
        // A failing byte must show up twice, as U+FFFD in the text and in the flag. For
        // windows-874 0xDB the text is the replacement character and had_errors is true; for 0xA1
        // it is U+0E01 and the flag stays false.
        EXPECT_EQ(d.text, utf8(f.character == kNone ? U'\uFFFD' : f.character));
        EXPECT_EQ(d.had_errors, f.character == kNone);
    }
}

TEST(CodePage, EverySingleBytePageRoundTrips) {
    int pages = 0;
    for (std::string_view name : cp::names()) {
        const cp::Codec& c = codec(name);
        if (!c.is_single_byte()) continue;
        ++pages;
        SCOPED_TRACE(name);
        for (unsigned b = 0; b < 256; ++b) {
            cp::Decoded d = c.decode(bytes({b}));
            // A byte without a character has nothing to encode back, so it is left out of the
            // round trip.
            if (d.had_errors) continue;
            // The replacement policy should never come into play: a character that the page itself
            // produced must be encodable, which the next assertion checks.
            cp::Encoded e = c.encode(d.text, cp::Unmappable::QuestionMark);
            ASSERT_FALSE(e.had_errors);
            ASSERT_EQ(e.bytes.size(), 1u);
            // A character on several bytes encodes to the first of them.
            EXPECT_EQ(byte_character(c, static_cast<unsigned>(e.bytes[0])), byte_character(c, b));
            // Because this holds for each clean byte, it pins the answer to the lowest byte
            // carrying the character. If 0x90 and 0xA0 shared one, an encoder answering 0xA0 would
            // fail at b = 0x90.
            EXPECT_LE(static_cast<unsigned>(e.bytes[0]), b);
        }
    }
    // Keeps the loop from passing by skipping pages, for instance if is_single_byte began to
    // return false. The number changes whenever a single-byte page is added or removed.
    EXPECT_EQ(pages, 36);
}

// A page said to keep ASCII decodes every text of bytes below 0x80 to those
// bytes; the pages that do not are the ones that move some of them.
TEST(CodePage, KeepsAsciiMatchesDecoding) {
    std::vector<std::byte> ascii;
    for (unsigned b = 0; b < 0x80; ++b) ascii.push_back(static_cast<std::byte>(b));
    // The length is passed explicitly because the first byte is zero; a string built from the
    // pointer alone would be empty.
    const std::string expect(reinterpret_cast<const char*>(ascii.data()), ascii.size());
    for (std::string_view name : cp::names()) {
        SCOPED_TRACE(name);
        const cp::Codec& c = codec(name);
        // Single-byte pages are checked in both directions: a page that claims to keep ASCII must
        // reproduce the 128 bytes, and one that doesn't must differ somewhere. A multi-byte page
        // that makes no such claim is not checked in this loop.
        if (cp::keeps_ascii(c)) {
            EXPECT_EQ(c.decode(ascii).text, expect);
        } else if (c.is_single_byte()) {
            EXPECT_NE(c.decode(ascii).text, expect);
        }
    }
    // Fixed answers for both outcomes. UTF-16LE needs its own line because the loop checks neither
    // branch for it, and IBM864 is a page that moves 0x25.
    EXPECT_TRUE(cp::keeps_ascii(codec("windows-1252")));
    EXPECT_TRUE(cp::keeps_ascii(codec("UTF-8")));
    EXPECT_FALSE(cp::keeps_ascii(codec("IBM864")));
    EXPECT_FALSE(cp::keeps_ascii(codec("UTF-16LE")));
}

// The page carried in the program gives every byte the character ICU's
// converter gives it (C1 controls for the bytes it leaves undefined).
TEST(CodePage, CarriedWindows1252IsIcusTable) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("windows-1252", &err);
    ASSERT_TRUE(U_SUCCESS(err) && cnv);
    // With the stop callback an undefined byte makes the conversion fail. The default callback
    // would substitute a character and report success, hiding the bytes that need the fallback
    // below.
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    const cp::Codec& page = codec("windows-1252");
    for (unsigned b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        UChar out[4];
        // ICU functions do nothing when they are handed a failure code, so the error from one byte
        // has to be cleared before the next.
        err = U_ZERO_ERROR;
        ucnv_reset(cnv);
        const int32_t n = ucnv_toUChars(cnv, out, 4, &in, 1, &err);
        // Takes ICU's character if it gave exactly one unit, otherwise the byte's own number for
        // 0x80 to 0x9F, otherwise kNone. So if ICU refuses 0x81, U+0081 is expected.
        const char32_t icu = U_SUCCESS(err) && n == 1 ? out[0] : b >= 0x80 && b < 0xA0 ? b : kNone;
        EXPECT_EQ(byte_character(page, b), icu) << std::hex << b;
    }
    ucnv_close(cnv);
}

// The expected text is held as code points, and the flag separately, because a decode with errors
// still returns the characters around the bad bytes.
struct MultiByteFact {
    std::string_view page;
    std::vector<std::byte> in;
    std::u32string text;
    bool errors;
};

TEST(CodePage, MultiByteFacts) {
    // Several rows fix how many replacement characters appear. EUC-KR 41 B0 keeps the A and turns
    // the cut-off lead byte into one U+FFFD, while UTF-16LE 00 D8 41 gives two, one for the lone
    // surrogate and one for the odd last byte. The pair D83D DE00 becomes 0x10000 + 0x3D * 0x400 +
    // 0x200 = U+1F600.
    const MultiByteFact facts[] = {
        {"Shift_JIS", bytes({0x82, 0xA0}), U"\u3042", false},
        {"Shift_JIS", bytes({0x88, 0x9F}), U"\u4E9C", false},
        {"Shift_JIS", bytes({0x81, 0x40}), U"\u3000", false},
        {"Shift_JIS", bytes({0x5C, 0x7E}), U"\\~", false},
        {"Shift_JIS", bytes({0xB1}), U"\uFF71", false},
        {"Shift_JIS", bytes({0x87, 0x40}), U"\u2460", false},  // Windows 31J's NEC row
        {"Shift_JIS", bytes({0xFA, 0x40}), U"\u2170", false},
        {"Shift_JIS", bytes({0xF0, 0x40}), U"\uE000", false},  // user-defined area
        {"Shift_JIS", bytes({0x80}), U"\u0080", false},
        {"Shift_JIS", bytes({0xA0}), U"\uFFFD", true},
        {"Shift_JIS", bytes({0x82}), U"\uFFFD", true},
        {"GBK", bytes({0xB0, 0xA1}), U"\u554A", false},
        {"GBK", bytes({0x81, 0x40}), U"\u4E02", false},
        {"GBK", bytes({0xA1, 0xA1}), U"\u3000", false},
        {"GBK", bytes({0x80}), U"\u20AC", false},
        {"GBK", bytes({0x81, 0x30, 0x81, 0x30}), U"\u0080", false},  // GB18030 four-byte form
        {"GBK", bytes({0xFF}), U"\uFFFD", true},
        {"Big5", bytes({0xA4, 0x40}), U"\u4E00", false},
        {"Big5", bytes({0xA1, 0x40}), U"\u3000", false},
        {"Big5", bytes({0xF9, 0xD6}), U"\u7881", false},  // ETEN extension
        {"Big5", bytes({0x80}), U"\uFFFD", true},
        {"EUC-KR", bytes({0xB0, 0xA1}), U"\uAC00", false},
        {"EUC-KR", bytes({0x81, 0x41}), U"\uAC02", false},  // Unified Hangul Code extension
        {"EUC-KR", bytes({0xA1, 0xA1}), U"\u3000", false},
        {"EUC-KR", bytes({0xC8, 0xFE}), U"\uD79D", false},
        {"EUC-KR", bytes({0x41, 0xB0}), U"A\uFFFD", true},
        {"EUC-KR", bytes({0xC9, 0xA1}), U"\uFFFD", true},  // user-defined row
        {"EUC-KR", bytes({0x80, 0xFF}), U"\uFFFD\uFFFD", true},
        {"EUC-KR", bytes({0xA2, 0xE6}), U"\u20AC", false},
        {"Big5", bytes({0x81, 0x40}), U"\uFFFD", true},
        {"Big5", bytes({0xA3, 0xE1}), U"\u20AC", false},
        {"GBK", bytes({0xAA, 0xA1}), U"\uE000", false},  // GB18030 maps its user-defined area
        {"UTF-8", bytes({0xC3, 0xA9, 0x41}), U"\u00E9A", false},
        {"UTF-8", bytes({0xFF, 0x41}), U"\uFFFDA", true},
        {"UTF-16LE", bytes({0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), U"A\U0001F600", false},
        {"UTF-16LE", bytes({0x00, 0xD8, 0x41}), U"\uFFFD\uFFFD", true},
        {"UTF-16BE", bytes({0x00, 0x41, 0x4E, 0x2D}), U"A\u4E2D", false},
    };
    for (const MultiByteFact& f : facts) {
        std::string want;
        // Decoded text is UTF-8, so the expected code points are converted one by one before
        // comparing.
        for (char32_t c : f.text) want += utf8(c);
        SCOPED_TRACE(testing::Message() << f.page << " " << support::text::quoted(want));
        cp::Decoded d = codec(f.page).decode(f.in);
        EXPECT_EQ(d.text, want);
        EXPECT_EQ(d.had_errors, f.errors);
    }
}

// The out bytes are compared even when errors is true; they then contain the replacement written
// for the unmappable character.
struct EncodeFact {
    std::string_view page;
    std::string text;
    std::vector<std::byte> out;
    bool errors;
};

TEST(CodePage, EncodeFacts) {
    // Encoding isn't always the inverse of decoding. Shift_JIS writes U+00A5 as 5C, yet 5C decodes
    // to a backslash, and F0 40 decodes to U+E000, which the encoder refuses. Numeric references
    // are decimal: U+4E2D is 20013, hence "&#20013;".
    const EncodeFact facts[] = {
        {"Shift_JIS", "\u3042A", bytes({0x82, 0xA0, 0x41}), false},
        {"Shift_JIS", "\u00A5\u203E", bytes({0x5C, 0x7E}), false},
        {"Shift_JIS", "\uFF71", bytes({0xB1}), false},
        {"Shift_JIS", "\uE000", bytes({'&', '#', '5', '7', '3', '4', '4', ';'}), true},
        {"GBK", "\u20AC\u554A", bytes({0x80, 0xB0, 0xA1}), false},
        {"GBK", "\u0080", bytes({'&', '#', '1', '2', '8', ';'}), true},  // only a four-byte form
        {"Big5", "\u4E00", bytes({0xA4, 0x40}), false},
        {"EUC-KR", "\uAC02", bytes({0x81, 0x41}), false},
        {"EUC-KR", "\uE000", bytes({'&', '#', '5', '7', '3', '4', '4', ';'}), true},
        {"windows-1252", "\u20AC\u00E9", bytes({0x80, 0xE9}), false},
        {"windows-1252", "\u4E2D", bytes({'&', '#', '2', '0', '0', '1', '3', ';'}), true},
        {"UTF-16LE", "A\U0001F600", bytes({0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), false},
        {"UTF-16BE", "A", bytes({0x00, 0x41}), false},
        {"UTF-8", "\u00E9", bytes({0xC3, 0xA9}), false},
    };
    for (const EncodeFact& f : facts) {
        SCOPED_TRACE(testing::Message() << f.page << " " << support::text::quoted(f.text));
        cp::Encoded e = codec(f.page).encode(f.text, cp::Unmappable::NumericReference);
        EXPECT_EQ(e.bytes, f.out);
        EXPECT_EQ(e.had_errors, f.errors);
    }
    // The other policy writes one question mark per character, not per UTF-8 byte: U+4E2D takes
    // three bytes in the input and gives a single '?'. The error flag is still set.
    cp::Encoded q = codec("IBM437").encode("a\u4E2D", cp::Unmappable::QuestionMark);
    EXPECT_EQ(q.bytes, bytes({'a', '?'}));
    EXPECT_TRUE(q.had_errors);
}

TEST(CodePage, DoubleBytePagesRoundTripTheirRows) {
    // Every two-byte sequence that decodes cleanly encodes back to bytes that
    // decode to the same text (several sequences may share one character).
    for (std::string_view page : {"Shift_JIS", "GBK", "Big5", "EUC-KR"}) {
        SCOPED_TRACE(page);
        const cp::Codec& c = codec(page);
        int clean = 0;
        // The grid has 126 lead bytes and 191 trail bytes, 24,066 pairs, and covers a superset of
        // each page's rows. Pairs that a page doesn't define are dropped by the check below.
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                cp::Decoded d = c.decode(bytes({lead, trail}));
                // A clean result may also be two single-byte characters: Shift_JIS B1 B1 is U+FF71
                // twice. Such pairs aren't double-byte sequences and must not count.
                if (d.had_errors || support::text::count_code_points(d.text) != 1) continue;
                ++clean;
                cp::Encoded e = c.encode(d.text, cp::Unmappable::NumericReference);
                if (e.had_errors) continue;  // decode-only rows
                EXPECT_EQ(c.decode(e.bytes).text, d.text);
            }
        }
        // A floor on the number of decoded pairs, so that a page whose table failed to load can't
        // pass with an idle loop.
        EXPECT_GT(clean, 7000);
    }
}

TEST(CodePage, NamesIgnoreCaseAndUnknownIsAnError) {
    // Lookup ignores case, but name() must return the canonical spelling whatever was asked for.
    EXPECT_EQ(codec("WINDOWS-1252").name(), "windows-1252");
    EXPECT_EQ(codec("shift_jis").name(), "Shift_JIS");
    auto missing = cp::find("cp9999");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "unknown code page \"cp9999\"");
    EXPECT_FALSE(cp::find("").has_value());
    // Goes together with the 36 single-byte pages counted above, which leaves 7 others. Both
    // numbers need updating when such a page is added.
    EXPECT_EQ(cp::names().size(), 43u);
    EXPECT_FALSE(codec("GBK").is_single_byte());
}

}  // namespace
