/*
 * Checks how drawing text passes between code-page bytes and UTF-8. A code-page name or a DWG
 * code-page number selects a LegacyEncoding, which decodes bytes to UTF-8 and encodes UTF-8 to
 * bytes; an empty optional in its place means that the text is UTF-8 already. Characters that a
 * page lacks travel as backslash escapes, so the escape decoders run after the page has been
 * decoded. Decoding takes std::byte while encoding returns std::uint8_t, which is why a round trip
 * copies the bytes across. Joining and splitting color book names is tested apart from all this.
 */
#include "plotwerk/code_page.hpp"

#include <gtest/gtest.h>

#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace {

using namespace plotwerk;
using Kind = LegacyEncoding::Kind;

// Takes unsigned values so that the tests can list plain hex numbers; std::byte has no implicit
// conversion from an integer.
std::vector<std::byte> bytes(std::initializer_list<unsigned> list) {
    std::vector<std::byte> v;
    for (unsigned b : list) v.push_back(static_cast<std::byte>(b));
    return v;
}

// Turns the empty optional into "none", so one table can hold both the names that give an encoding
// and those that mean UTF-8.
std::string encoding_name(const std::optional<LegacyEncoding>& e) { return e ? e->name() : "none"; }

TEST(CodePageNames, MapToEncodings) {
    struct Case {
        std::string_view name;
        std::string_view encoding;  // "none" for UTF-8
    };
    // Case and surrounding blanks or tabs are ignored. An unknown or empty name falls back to
    // windows-1252, so this result alone does not tell a known page from an unknown one.
    const Case cases[] = {
        {"ANSI_1251", "windows-1251"},
        {"ansi_1252", "windows-1252"},
        {"ANSI_874", "windows-874"},
        {"ANSI_1258", "windows-1258"},
        {"UTF-8", "none"},
        {"utf8", "none"},
        {"Unicode", "none"},
        {"ASCII", "none"},
        {"no such page", "windows-1252"},
        {"", "windows-1252"},
        {" ANSI_1251", "windows-1251"},
        {"ansi_1251\t", "windows-1251"},
        {"ANSI_65001", "none"},
        {" utf-8 ", "none"},
        {"ANSI1252", "windows-1252"},
        {"ISO8859-1", "windows-1252"},
        {"ISO_8859-1", "windows-1252"},
        {"ISO8859-9", "windows-1254"},
        {"ISO_8859-5", "ISO-8859-5"},
        {"ISO8859-15", "ISO-8859-15"},
        {"iso_8859-13", "ISO-8859-13"},
        {"DOS866", "IBM866"},
        {"DOS864", "DOS864"},
        {"dos437", "DOS437"},
        {"DOS932", "Shift_JIS"},
        {"ANSI_932", "Shift_JIS"},
        {"DOS950", "Big5"},
        {"BIG5", "Big5"},
        {"GB2312", "GBK"},
        {"ANSI_936", "GBK"},
        {"KOREAN", "EUC-KR"},
        {"ANSI_949", "EUC-KR"},
        {"JOHAB", "Johab"},
        {"KOI8-R", "KOI8-R"},
        {"koi8-u", "KOI8-U"},
        {"MAC-ROMAN", "macintosh"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encoding_name(encoding_from_code_page(c.name)), c.encoding) << c.name;
    }
    EXPECT_EQ(encoding_from_code_page("DOS866")->kind(), Kind::Converter);
    // DOS866 goes through a converter while DOS864 is a page of the DosCodePage kind, and
    // dos_number is read for the latter.
    EXPECT_EQ(encoding_from_code_page("DOS864")->kind(), Kind::DosCodePage);
    EXPECT_EQ(encoding_from_code_page("DOS864")->dos_number(), 864);
    // The try_ form gives an empty result both for UTF-8 and for an unknown name. To tell the two
    // apart, ask knows_code_page, which accepts ANSI_65001 and Unicode.
    EXPECT_EQ(try_encoding_from_code_page("UTF-8"), std::nullopt);
    EXPECT_EQ(try_encoding_from_code_page("nope"), std::nullopt);
    for (const char* known : {"ANSI_1252", " dos437", "ANSI_65001", "Unicode", "ascii"})
        EXPECT_TRUE(knows_code_page(known)) << known;
    // ANSI1252 without the underscore is not a known name, although encoding_from_code_page still
    // ends at windows-1252 for it.
    for (const char* unknown : {"ANSI_9999", "", "ANSI1252", "UTF-16"}) EXPECT_FALSE(knows_code_page(unknown)) << unknown;
}

TEST(DwgCodePages, NumbersAndNames) {
    // Names exist for 1 to 44; the numbers just outside, 0 and 45, give ANSI_1252.
    EXPECT_EQ(dwg_code_page_name(0), "ANSI_1252");
    EXPECT_EQ(dwg_code_page_name(45), "ANSI_1252");
    EXPECT_EQ(dwg_code_page_name(1), "ASCII");
    EXPECT_EQ(dwg_code_page_name(22), "ANSI_932");
    EXPECT_EQ(dwg_code_page_name(38), "ANSI_932");
    EXPECT_EQ(dwg_code_page_name(43), "UTF-8");
    EXPECT_EQ(dwg_code_page_name(44), "ANSI_1258");
    // This function returns an encoding and not an optional, so the numbers for UTF-8 (43) and
    // ASCII (1) give windows-1252 here, unlike the lookup by name.
    EXPECT_EQ(encoding_from_dwg_code_page(43).name(), "windows-1252");
    EXPECT_EQ(encoding_from_dwg_code_page(1).name(), "windows-1252");
    EXPECT_EQ(encoding_from_dwg_code_page(0).name(), "windows-1252");
    EXPECT_EQ(encoding_from_dwg_code_page(26).kind(), Kind::Johab);
    EXPECT_EQ(encoding_from_dwg_code_page(19).name(), "DOS864");
    EXPECT_EQ(encoding_from_dwg_code_page(10).name(), "windows-1254");
    EXPECT_EQ(encoding_from_dwg_code_page(31).name(), "GBK");

    struct Case {
        std::string_view name;
        std::uint16_t number;
    };
    // A name without a number of its own gives 30, the number of ANSI_1252. That includes KOI8-R,
    // for which an encoding does exist, so going through the number loses that page.
    const Case cases[] = {
        {"ANSI_932", 22},  {"ANSI1252", 30}, {"ansi_1252", 30}, {"unknown", 30},    {"", 30},
        {"unicode", 43},   {"UTF8", 43},     {"ascii", 1},      {"ISO_8859-9", 10}, {"DOS869", 21},
        {"MAC-ROMAN", 23}, {"dos950", 24},   {"ANSI_949", 25},  {"JOHAB", 26},      {"DOS866", 27},
        {"ANSI1250", 28},  {"GB2312", 31},   {"ANSI_1257", 36}, {"ANSI_874", 37},   {"ANSI1258", 44},
        {"KOI8-R", 30},    {"ANSI_65001", 43}, {" ANSI_1251\t", 29},
    };
    for (const Case& c : cases) EXPECT_EQ(dwg_code_page_index(c.name), c.number) << c.name;
    // Every number's name leads back to a number with the same name.
    for (std::uint16_t n = 1; n <= 44; ++n) {
        // Names are compared, not numbers, because two numbers can share a name: 38 gives
        // ANSI_932, which leads back to 22.
        EXPECT_EQ(dwg_code_page_name(dwg_code_page_index(dwg_code_page_name(n))), dwg_code_page_name(n)) << n;
    }
}

TEST(LegacyEncoding, ByteOrderMarksChooseTheConverter) {
    // All four pages are of the kind that honors a byte order mark. The mark overrides the page,
    // is left out of the text, and the result reports the encoding that was really used.
    for (const char* page : {"ANSI_1252", "ANSI_932", "BIG5", "KOI8-R"}) {
        LegacyEncoding e = *encoding_from_code_page(page);
        auto utf8_bom = e.decode(bytes({0xEF, 0xBB, 0xBF, 0x41}));
        EXPECT_EQ(utf8_bom.text, "A") << page;
        EXPECT_EQ(utf8_bom.encoding.name(), "UTF-8");
        EXPECT_EQ(e.decode(bytes({0xFF, 0xFE, 0x41, 0x00})).text, "A") << page;
        EXPECT_EQ(e.decode(bytes({0xFE, 0xFF, 0x00, 0x41})).text, "A") << page;
        // With no mark the result must carry the page's own encoding, so a caller can compare the
        // two to see whether a mark took over.
        EXPECT_EQ(e.decode(bytes({0x41})).encoding, e);
    }
    // Without the mark, and for the other kinds, the bytes are what they are.
    LegacyEncoding w = LegacyEncoding::windows_1252();
    EXPECT_EQ(w.decode_without_bom(bytes({0xEF, 0xBB, 0xBF})).text, "\u00EF\u00BB\u00BF");
    LegacyEncoding dos = *encoding_from_code_page("DOS437");
    // For a DOS page FF FE is no mark but two characters, a no-break space and a small square.
    EXPECT_EQ(dos.decode(bytes({0xFF, 0xFE})).text, "\u00A0\u25A0");
}

TEST(LegacyEncoding, DecodeAndEncodeByKind) {
    LegacyEncoding w = LegacyEncoding::windows_1252();
    auto d = w.decode(bytes({0x80, 0x41, 0xE9}));
    EXPECT_EQ(d.text, "\u20ACA\u00E9");
    EXPECT_FALSE(d.had_errors);
    auto e = w.encode("\u20AC\u4E2D");
    // A converter writes a missing character as a decimal HTML reference: U+4E2D is 20013, hence
    // "&#20013;". The call still reports an error, so the caller can choose another form, such as
    // the \U+ escapes.
    EXPECT_EQ(e.bytes, (std::vector<std::uint8_t>{0x80, '&', '#', '2', '0', '0', '1', '3', ';'}));
    EXPECT_TRUE(e.had_errors);

    LegacyEncoding dos = *encoding_from_code_page("DOS437");
    auto q = dos.encode("\u00C7\u4E2D");
    // DOS pages write a question mark (3F) for a missing character instead of a reference.
    EXPECT_EQ(q.bytes, (std::vector<std::uint8_t>{0x80, 0x3F}));
    EXPECT_TRUE(q.had_errors);
    LegacyEncoding d864 = *encoding_from_code_page("DOS864");
    EXPECT_EQ(d864.decode(bytes({0x25})).text, "\u066A");  // the page's own percent sign
    // Byte 25 holds the Arabic percent sign on this page, so the ASCII one has no byte and becomes
    // a question mark.
    EXPECT_EQ(d864.encode("%").bytes, std::vector<std::uint8_t>{0x3F});

    auto utf16 = LegacyEncoding::converter("UTF-16LE")->encode("\u00E9");
    // UTF-16 is decoded but not written: encoding falls back to UTF-8, and the result names UTF-8
    // as the encoding used.
    EXPECT_EQ(utf16.bytes, (std::vector<std::uint8_t>{0xC3, 0xA9}));
    EXPECT_EQ(utf16.encoding.name(), "UTF-8");

    auto sjis = encoding_from_code_page("ANSI_932")->decode(bytes({0x82, 0xA0, 0x82}));
    // The last 82 is a lead byte with nothing after it. It becomes one replacement character and
    // sets the error flag instead of being dropped.
    EXPECT_EQ(sjis.text, "\u3042\uFFFD");
    EXPECT_TRUE(sjis.had_errors);
}

TEST(Johab, DecodesPairs) {
    struct Case {
        unsigned lead, trail;
        char32_t c;  // 0: invalid
    };
    // A Hangul pair is a set top bit and three five-bit fields for initial, vowel and final. 88 62
    // splits into 1 00010 00011 00010, which is U+AC01; a final field of 1 means no final, so 88
    // 61 is U+AC00. Fill codes in the other fields leave a single jamo, as in 88 41 and 84 61. 84
    // 41 is all fill and therefore invalid, and 84 42 is invalid because its jamo, U+3131, is
    // already spelled 88 41.
    const Case cases[] = {
        {0x88, 0x61, 0xAC00}, {0x88, 0x62, 0xAC01}, {0xD3, 0xBD, 0xD7A3}, {0x88, 0x41, 0x3131},
        {0x84, 0x44, 0x3133}, {0x84, 0x61, 0x314F}, {0x87, 0xA1, 0x3163}, {0x83, 0x61, 0},
        {0x84, 0x41, 0},      {0x84, 0x42, 0},      {0x88, 0x60, 0},      {0x88, 0x72, 0},
        {0x88, 0x7F, 0},      {0xD4, 0x61, 0},      {0xDF, 0x31, 0},      {0xFA, 0x31, 0},
        {0xD9, 0x31, 0x3000}, {0xDA, 0xA1, 0},      {0xE0, 0x31, 0x4F3D}, {0xD9, 0x30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.lead << " " << c.trail);
        auto got = johab::decode_pair(static_cast<std::uint8_t>(c.lead), static_cast<std::uint8_t>(c.trail));
        // Zero can stand for "invalid" because no row expects U+0000 as a character.
        EXPECT_EQ(got.value_or(0), c.c);
    }
}

TEST(Johab, EveryHangulSyllableAndJamoRoundTrips) {
    LegacyEncoding j = LegacyEncoding::johab();
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(j.encode_char(c, out)) << std::hex << unsigned(c);
        // Must stop the test on failure, since the next line reads both bytes.
        ASSERT_EQ(out.size(), 2u);
        ASSERT_EQ(johab::decode_pair(out[0], out[1]), c) << std::hex << unsigned(c);
    }
    for (char32_t c = 0x3131; c <= 0x3163; ++c) {
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(j.encode_char(c, out));
        ASSERT_EQ(johab::decode_pair(out[0], out[1]), c) << std::hex << unsigned(c);
    }
    // Every valid pair of the Hangul area is a syllable or a jamo, once.
    int valid = 0;
    for (unsigned lead = 0x84; lead <= 0xD3; ++lead) {
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            if (johab::decode_pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)))
                ++valid;
        }
    }
    // D7A3 - AC00 + 1 is 11172 syllables and 3163 - 3131 + 1 is 51 jamo. The loops above gave each
    // of them a pair that decodes back to it, so an equal count leaves no room for a second
    // spelling.
    EXPECT_EQ(valid, 11172 + 51);
    auto e = j.encode("\uAC00A\u3000\U0001F600");
    EXPECT_EQ(e.bytes, (std::vector<std::uint8_t>{0x88, 0x61, 'A', 0xD9, 0x31, 0x3F}));
    EXPECT_TRUE(e.had_errors);
}

TEST(Johab, DecodesStreams) {
    LegacyEncoding j = LegacyEncoding::johab();
    auto d = j.decode(bytes({0x41, 0x88, 0x61, 0x88}));
    // The closing 88 is a lead byte without a trail, which gives one replacement character.
    EXPECT_EQ(d.text, "A\uAC00\uFFFD");
    EXPECT_TRUE(d.had_errors);
    // An invalid pair consumes only its lead byte.
    auto bad = j.decode(bytes({0x83, 0x41}));
    // 41 is read again on its own after the bad lead, so an ASCII letter behind a stray byte
    // survives.
    EXPECT_EQ(bad.text, "\uFFFDA");
    EXPECT_TRUE(bad.had_errors);
}

// Where a drawing's texts are UTF-8 but its code page has two bytes to a
// character, a text that the page reads whole is the page's unless a
// UTF-8 character in it cannot be one of the page's: three or four bytes,
// or two bytes that the page does not read as one character, or (as Latin
// words hold them) that stand beside an ASCII letter; a C1 control is
// never one. Plain valid UTF-8 stays as it is.
TEST(DecodeUtf8Or, TwoByteCodePageTextsReadByThePageFirst) {
    struct Case {
        const char* name;
        const char* code_page;
        std::string bytes;
        std::string text;
        bool fell_back;
    };
    const std::string kGroesse = "Gr\u00F6\u00DFe";
    // C6 BD and CD BC are valid two-byte UTF-8 as well, but C3 E6 is not, because E6 cannot
    // continue a character. The text as a whole is therefore not valid UTF-8.
    const std::string kPingMianTu = "\xC6\xBD\xC3\xE6\xCD\xBC";  // 平面图 in GBK
    const Case cases[] = {
        // Texts of the page whose pairs read as UTF-8 too (ƽ, ͼ, ֽ, ȯ).
        {"GBK", "ANSI_936", kPingMianTu, "平面图", true},
        {"GBK", "ANSI_936", "\xCD\xBC\xD6\xBD\xB1\xE0\xBA\xC5", "图纸编号", true},
        {"EUC-KR", "ANSI_949", "\xC8\xAF\xB1\xE2\xB1\xB8", "환기구", true},
        {"GBK and ASCII", "ANSI_936", "1-" + kPingMianTu + " 1:100", "1-平面图 1:100", true},
        // Valid UTF-8 holding a C1 control: the page's pair (ȯ U+0081 is
        // 환혖 in EUC-KR); where the page lacks the pair, as it stands.
        {"C1, EUC-KR", "ANSI_949", "\xC8\xAF\xC2\x81", "환혖", true},
        {"C1, Big5", "ANSI_950", "a\xC2\x80", "a\u0080", false},
        // UTF-8 that stays: valid, without a C1 control; UTF-8 characters
        // of three bytes with a character of the page in it that the page
        // would read whole too; a Latin word's letters beside a character
        // of the page; two-byte characters that Shift_JIS reads as two.
        {"UTF-8", "ANSI_936", "平面图 " + kGroesse, "平面图 " + kGroesse, false},
        {"UTF-8 and GBK", "ANSI_936", "平面\xC3\xE6", "平面面", true},
        {"Latin and GBK", "ANSI_936", kGroesse + " 35\xB0\xA1", kGroesse + " 35啊", true},
        {"Latin and EUC-KR", "ANSI_949", kGroesse + "\xB1\xE2", kGroesse + "기", true},
        {"Shift_JIS", "ANSI_932", "Gr\u00F6\x93\xFA\u00DFe", "Gr\u00F6\u65E5\u00DFe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of what is expected, so the check fails if the function leaves
        // the flag unset.
        bool fell_back = !c.fell_back;
        EXPECT_EQ(decode_utf8_or(c.bytes, encoding_from_code_page(c.code_page), {}, &fell_back), c.text);
        EXPECT_EQ(fell_back, c.fell_back);
    }
    // Split into groups, each read by its own bytes: a text of the page,
    // then a UTF-8 one.
    const std::size_t ends[] = {kPingMianTu.size()};
    // The list holds the offset where the first group ends, 6 here; the last group runs to the end
    // of the text and needs no entry.
    EXPECT_EQ(decode_utf8_or(kPingMianTu + kGroesse, encoding_from_code_page("ANSI_936"), ends),
              "平面图" + kGroesse);
}

TEST(TextEscapes, Cif) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Four characters after \U+ are read as hex, and a shorter escape stays as it stands. A plus
    // sign counts as part of the number, so "+041" is 41, while a minus or a blank stops the
    // escape. D83D and DE00 combine into U+1F600, but a surrogate without its partner is dropped
    // and the text after it is still decoded. A backslash in front does not protect an escape.
    const Case cases[] = {
        {"\\U+0041", "A"},
        {"x\\U+00e9y", "x\u00E9y"},
        {"\\u+0041", "\\u+0041"},
        {"\\U+D83D\\U+DE00", "\U0001F600"},
        {"\\U+D83Dab", "ab"},
        {"\\U+DE00z", "z"},
        {"end \\U+004", "end \\U+004"},
        {"\\U+0000", std::string(1, '\0')},
        {"\\U++041", "A"},
        {"\\U+-041", "\\U+-041"},
        {"\\U+ 041", "\\U+ 041"},
        {"\\\\U+0041", "\\A"},
        {"no escape", "no escape"},
        {"\\U+D83D\\U+0041", "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_cif_escapes(c.in), c.out) << c.in;
}

TEST(TextEscapes, Mif) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The digit after \M+ picks the two-byte page for the four hex digits: B0A1 is U+AC00 under 3
    // and U+554A under 5, and 8861 under 4 is the Johab pair tested above. A digit outside 1 to 5,
    // too few hex digits, or a value that the page does not hold leaves the escape unchanged.
    const Case cases[] = {
        {"\\M+18140", "\u3000"},
        {"\\M+98140", "\\M+98140"},
        {"\\M+08140", "\\M+08140"},
        {"a\\M+2A440b", "a\u4E00b"},
        {"\\M+3B0A1", "\uAC00"},
        {"\\M+48861", "\uAC00"},
        {"\\M+5B0A1", "\u554A"},
        {"\\M+1FFFF", "\\M+1FFFF"},
        {"\\M+1814", "\\M+1814"},
        {"\\M+1+8140",
         "\x08\x14"
         "0"},  // "+814" reads 0x814: the bytes 08 14 are two characters
    };
    for (const Case& c : cases) EXPECT_EQ(decode_mif_escapes(c.in), c.out) << c.in;
    // One call handles both forms, so a text may mix them.
    EXPECT_EQ(decode_legacy_escapes("\\M+18140\\U+0041"), "\u3000A");
    // Looks for the opening characters alone, without checking the digits, so true means that
    // decoding may still change nothing.
    EXPECT_TRUE(has_legacy_escape("a\\M+x"));
    EXPECT_TRUE(has_legacy_escape("\\U+"));
    EXPECT_FALSE(has_legacy_escape("\\u+0041"));
}

TEST(TextEscapes, EncodeLegacyStringEscapesWhatThePageLacks) {
    LegacyEncoding w = LegacyEncoding::windows_1252();
    auto as_text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(as_text(encode_legacy_string("a\u00E9\u4E2Db", w)), "a\xE9\\U+4E2Db");
    // The escape has room for four hex digits, so a character above U+FFFF is written as its two
    // surrogates, which decode_cif_escapes joins again.
    EXPECT_EQ(as_text(encode_legacy_string("\U0001F600", w)), "\\U+D83D\\U+DE00");
    EXPECT_EQ(as_text(encode_legacy_string("plain", w)), "plain");
    LegacyEncoding dos = *encoding_from_code_page("DOS437");
    EXPECT_EQ(as_text(encode_legacy_string("\u00C7\u0416", dos)), "\x80\\U+0416");
    // Decoding with the same page and the CIF escapes gives the text back.
    for (const char* page : {"ANSI_1252", "ANSI_932", "JOHAB", "DOS866", "DOS850", "KOREAN"}) {
        LegacyEncoding e = *encoding_from_code_page(page);
        // No page here has the emoji, so escapes are used in all six rounds, while the other
        // letters are bytes on some pages and escapes on others. The lone backslash must come back
        // unchanged, as it opens no escape.
        std::string text = "mixed \u00E9\u3042\uAC00\u0416\U0001F600 \\ end";
        std::vector<std::uint8_t> b = encode_legacy_string(text, e);
        std::vector<std::byte> raw(b.size());
        for (std::size_t i = 0; i < b.size(); ++i) raw[i] = static_cast<std::byte>(b[i]);
        // The order matters: the bytes are decoded with the page first, and the escapes are then
        // resolved in the resulting text.
        EXPECT_EQ(decode_cif_escapes(e.decode_without_bom(raw).text), text) << page;
    }
}

TEST(ColorBookNames, JoinAndSplit) {
    using O = std::optional<std::string>;
    EXPECT_EQ(join_color_book_name(O("BOOK"), O("RED")), O("BOOK$RED"));
    // The separator stays when the color is missing, because a name without "$" is read back as a
    // color without a book.
    EXPECT_EQ(join_color_book_name(O("BOOK"), std::nullopt), O("BOOK$"));
    EXPECT_EQ(join_color_book_name(O("BOOK"), O("")), O("BOOK$"));
    // An empty book counts as no book, so no separator is written; with the color empty too, the
    // result is no name at all.
    EXPECT_EQ(join_color_book_name(O(""), O("RED")), O("RED"));
    EXPECT_EQ(join_color_book_name(std::nullopt, O("")), std::nullopt);
    using P = std::pair<O, O>;
    EXPECT_EQ(split_color_book_name("RED"), P(std::nullopt, O("RED")));
    EXPECT_EQ(split_color_book_name(""), P(std::nullopt, std::nullopt));
    EXPECT_EQ(split_color_book_name("$RED"), P(std::nullopt, O("RED")));
    EXPECT_EQ(split_color_book_name("BOOK$"), P(O("BOOK"), std::nullopt));
    // The split is at the first "$", so a color may contain the sign but a book name that does
    // would not come back whole.
    EXPECT_EQ(split_color_book_name("A$B$C"), P(O("A"), O("B$C")));
}

}  // namespace
