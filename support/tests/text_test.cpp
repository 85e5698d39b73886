/*
 * Pins down the conversions, trimming, case mapping, character tests and quoting of support::text,
 * largely through tables of input and expected output. The UTF tests send one input through
 * several entry points, such as views and byte spans or code units and little-endian bytes, and
 * require the results to agree. Non-ASCII text is mostly spelled as raw bytes, so the expectations
 * do not lean on the encoder under test. ICU is called directly in two tests, as the reference for
 * answers that the library gives without it.
 */
#include "support/text.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

#include "support/byte_cursor.hpp"

namespace {

namespace text = support::text;
using namespace std::string_literals;

const std::string kFFFD = "\xEF\xBF\xBD";

// A maximal subpart is the longest start of a sequence that could still have become well-formed.
// F0 9F 98 lacks only its last byte, so it gives one replacement; ED may not be followed by A0, so
// ED, A0 and 80 give one each.
TEST(Utf8, LossyReplacesEachMaximalSubpart) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Literals such as "\xE2\x82" "A" are split because a hex escape swallows every hex digit
    // after it. The s suffix keeps what follows an embedded NUL, where a plain literal would be
    // cut short.
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\x80" "b", "a" + kFFFD + "b"},
        {"\xF0\x9F\x98", kFFFD},                                // truncated four-byte sequence: one
        {"\xE2\x82" "A", kFFFD + "A"},                          // truncated, then resynchronised
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},                // encoded surrogate
        {"\xC0\xAF", kFFFD + kFFFD},                            // overlong
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},    // above U+10FFFF
        {"\xFF\xFE", kFFFD + kFFFD},
        {"nul\0inside"s, "nul\0inside"s},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::quoted(c.in));
        EXPECT_EQ(text::utf8_lossy(c.in), c.out);
        EXPECT_EQ(text::utf8_lossy(support::as_bytes(c.in)), c.out);
        EXPECT_TRUE(text::is_valid_utf8(text::utf8_lossy(c.in)));
        // Lossy decoding changes ill-formed input only, so an unchanged text and a valid text are
        // the same thing.
        EXPECT_EQ(text::is_valid_utf8(c.in), c.in == c.out);
    }
}

TEST(Utf8, StrictNamesTheFirstBadByte) {
    auto ok = text::utf8_strict(support::as_bytes("fine \xE2\x82\xAC"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, "fine \xE2\x82\xAC");
    auto bad = text::utf8_strict(support::as_bytes("abc\xE2\x82"));
    ASSERT_FALSE(bad.has_value());
    // The offset is that of E2, which opens the truncated sequence, not the end of the data where
    // the missing byte would be.
    EXPECT_EQ(bad.error().offset, 3u);
    EXPECT_EQ(bad.error().message, "invalid utf-8 sequence at byte 3");
    EXPECT_EQ(text::find_invalid_utf8("ab\xC3\xA9\xC3"), 4u);
    EXPECT_FALSE(text::find_invalid_utf8("ab\xC3\xA9").has_value());
}

TEST(Utf8, CodePointIteration) {
    // One character of each encoded width, then a stray continuation byte, then z. The widths 1,
    // 2, 3, 4, 1 and 1 put the starts at 0, 1, 3, 6, 10 and 11.
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80z";
    std::vector<char32_t> values;
    std::vector<std::size_t> offsets;
    // begin and end come from separate temporary ranges, so iterators must outlive their range and
    // compare across two ranges over the same text.
    for (auto it = text::code_points(s).begin(); it != text::code_points(s).end(); ++it) {
        values.push_back(it->value);
        offsets.push_back(it.offset());
    }
    EXPECT_EQ(values, (std::vector<char32_t>{U'a', U'\u00E9', U'\u20AC', U'\U0001F600', text::kReplacement, U'z'}));
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 3, 6, 10, 11}));
    EXPECT_EQ(text::count_code_points(s), 6u);
    EXPECT_EQ(text::to_utf32(s), (std::u32string{U'a', U'\u00E9', U'\u20AC', U'\U0001F600', U'\uFFFD', U'z'}));

    auto cp = text::decode_at(s, 6);
    EXPECT_TRUE(cp.valid);
    EXPECT_EQ(cp.length, 4u);
    // Offset 7 lies inside the emoji that starts at 6. Decoding does not step back to the lead
    // byte; it reports one bad byte, so a caller can still move on.
    EXPECT_EQ(text::decode_at(s, 7).valid, false);  // a continuation byte
    EXPECT_EQ(text::decode_at(s, 7).length, 1u);
    // Length 0 occurs at the end of the text, where there is nothing left to consume.
    EXPECT_EQ(text::decode_at(s, s.size()).length, 0u);

    std::string out;
    // U+10FFFF is the last value that can be encoded; the surrogate and the value just above the
    // limit must both come out as U+FFFD.
    for (char32_t c : {U'A', U'\u00E9', U'\U0010FFFF', char32_t{0xD800}, char32_t{0x110000}}) text::append_utf8(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xF4\x8F\xBF\xBF" + kFFFD + kFFFD);
}

// Serialises low byte first by arithmetic, so the result is the same on a host of either byte
// order.
std::vector<std::byte> le_bytes(std::u16string_view units) {
    std::vector<std::byte> b;
    for (char16_t u : units) {
        b.push_back(std::byte(u & 0xff));
        b.push_back(std::byte(u >> 8));
    }
    return b;
}

TEST(Utf16, StrictAndLossyDecoding) {
    struct Case {
        std::u16string in;
        std::string lossy;
        // Index of the first unpaired surrogate in code units, empty for well-formed input. It
        // also selects which half of the loop below applies.
        std::optional<std::size_t> bad_unit;
    };
    const Case cases[] = {
        {u"Wall", "Wall", std::nullopt},
        {u"A\U0001F600\u00E9", "A\xF0\x9F\x98\x80\xC3\xA9", std::nullopt},
        {u"x\0y"s, "x\0y"s, std::nullopt},
        {std::u16string{u'a', char16_t(0xDE00), u'b'}, "a" + kFFFD + "b", 1},           // lone trail
        {std::u16string{u'a', char16_t(0xD83D)}, "a" + kFFFD, 1},                       // lead at the end
        {std::u16string{char16_t(0xD83D), u'A'}, kFFFD + "A", 0},                      // lead, no trail
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, kFFFD + "\xF0\x9F\x98\x80", 0},
        {u"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::quoted(c.lossy));
        EXPECT_EQ(text::utf16_lossy(c.in), c.lossy);
        auto bytes = le_bytes(c.in);
        EXPECT_EQ(text::utf16le_lossy(bytes), c.lossy);
        auto strict = text::utf16_strict(c.in);
        auto strict_le = text::utf16le_strict(bytes);
        if (c.bad_unit) {
            ASSERT_FALSE(strict.has_value());
            EXPECT_EQ(strict.error().offset, *c.bad_unit);
            EXPECT_EQ(strict.error().message, "unpaired utf-16 surrogate at unit " + std::to_string(*c.bad_unit));
            ASSERT_FALSE(strict_le.has_value());
            // The byte form reports the same place in bytes, so unit 1 becomes offset 2.
            EXPECT_EQ(strict_le.error().offset, *c.bad_unit * 2);
        } else {
            ASSERT_TRUE(strict.has_value());
            EXPECT_EQ(*strict, c.lossy);
            ASSERT_TRUE(strict_le.has_value());
            EXPECT_EQ(*strict_le, c.lossy);
            EXPECT_EQ(text::to_utf16(c.lossy), c.in);
            // Equal sizes also show that no byte order mark or terminator is added.
            EXPECT_EQ(support::as_bytes(text::to_utf16le(c.lossy)).size(), bytes.size());
            EXPECT_EQ(text::utf16le_lossy(support::as_bytes(text::to_utf16le(c.lossy))), c.lossy);
        }
    }
    // Four whole bytes and a fifth without a partner: lossy decoding turns the half unit into one
    // replacement, strict decoding names its offset, 4.
    auto odd = le_bytes(u"ab");
    odd.push_back(std::byte{0x41});
    EXPECT_EQ(text::utf16le_lossy(odd), "ab" + kFFFD);
    auto odd_strict = text::utf16le_strict(odd);
    ASSERT_FALSE(odd_strict.has_value());
    EXPECT_EQ(odd_strict.error().offset, 4u);
    EXPECT_EQ(odd_strict.error().message, "odd number of bytes in utf-16 text");
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    // NUL is not white space, so the NULs at both ends stay and shield the spaces inside them. The
    // lone A0 byte would be a no-break space in Latin-1, which a trimmer working byte by byte
    // would wrongly remove.
    const Case cases[] = {
        {"  plain  ", "plain"},
        {"\t\n\v\f\r x y \r\n", "x y"},
        {"\xE3\x80\x80ideographic\xE3\x80\x80", "ideographic"},          // U+3000
        {"\xC2\xA0nbsp\xC2\x85", "nbsp"},                                 // U+00A0, U+0085
        {"\xE2\x80\xA8line sep\xE2\x80\xA9", "line sep"},                 // U+2028, U+2029
        {"\xE2\x80\x8Bzero width\xE2\x80\x8B", "\xE2\x80\x8Bzero width\xE2\x80\x8B"},  // U+200B: no
        {"\xEF\xBB\xBF" "bom", "\xEF\xBB\xBF" "bom"},                     // U+FEFF: no
        {" \xA0 ", "\xA0"},  // a stray continuation byte is no white space
        {"\0 x \0"s, "\0 x \0"s},
        {" \t ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::quoted(c.in));
        EXPECT_EQ(text::trim(c.in), c.out);
    }
    EXPECT_EQ(text::trim_start("  a  "), "a  ");
    EXPECT_EQ(text::trim_end("  a  "), "  a");
}

TEST(Text, FullCaseMapping) {
    struct Case {
        std::string in;
        std::string upper;
    };
    // Full mapping may turn one character into several, so the result can hold more characters
    // than the input. An ill-formed byte comes back as U+FFFD instead of being passed through.
    const Case cases[] = {
        {"abc xyz", "ABC XYZ"},
        {"\xC3\x9F", "SS"},                                      // ß
        {"stra\xC3\x9F" "e", "STRASSE"},
        {"\xEF\xAC\x81", "FI"},                                  // ﬁ ligature
        {"\xC5\x89", "\xCA\xBCN"},                               // ŉ
        {"i", "I"},                                              // no Turkish dotted capital
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},              // été
        {"\xD0\xB6\xD0\xB8\xD0\xBB", "\xD0\x96\xD0\x98\xD0\x9B"},// Cyrillic
        {"a\0b"s, "A\0B"s},
        {"a\xFF" "b", "A" + kFFFD + "B"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::quoted(c.in));
        EXPECT_EQ(text::to_upper(c.in), c.upper);
    }
    // The same capital sigma gives two different letters here: the one that ends the word takes
    // its final form, so lower-casing has to see the neighbouring characters.
    EXPECT_EQ(text::to_lower("\xCE\xA3\xCE\x91\xCE\xA3"), "\xCF\x83\xCE\xB1\xCF\x82");  // ΣΑΣ -> σας
    EXPECT_EQ(text::to_lower("\xC4\xB0"), "i\xCC\x87");                                // İ -> i + U+0307
    EXPECT_EQ(text::to_lower("MiXeD"), "mixed");
}

TEST(Text, CaseMappingOfALongText) {
    // Long enough to go through ICU in several pieces.
    std::string in, want;
    // Each round adds three UTF-16 units, 1,200,001 with the last sharp s. That exceeds the
    // 1,048,576 units map_case takes at once, so the text is cut after a space.
    for (int i = 0; i < 400000; ++i) {
        in += "\xC3\x9F" "a ";
        want += "SSA ";
    }
    in += "\xC3\x9F";
    want += "SS";
    EXPECT_EQ(text::to_upper(in), want);
    std::string no_space(3u << 20, 'a');
    no_space += "\xC3\xA9";
    std::string upper = text::to_upper(no_space);
    // é and É both take two bytes, so the size must not change.
    EXPECT_EQ(upper.size(), no_space.size());
    EXPECT_EQ(upper.substr(upper.size() - 3), "A\xC3\x89");
}

// Every character of the Latin-1 block, alone and between ASCII letters,
// upper-cases as ICU's full mapping does (most of them without ICU).
TEST(Text, UpperCaseOfLatin1AsIcu) {
    // The reference result. The empty locale name selects ICU's root rules, free of any language's
    // special cases, and the buffer allows for threefold growth.
    auto icu_upper = [](const std::u16string& in) {
        std::u16string out(in.size() * 3 + 4, u'\0');
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), in.data(),
                                       static_cast<int32_t>(in.size()), "", &err);
        // A failed call yields an empty string, which cannot equal the expected text, so the
        // failure shows up in the comparison.
        out.resize(U_SUCCESS(err) ? static_cast<std::size_t>(n) : 0);
        return out;
    };
    for (char16_t c = 0x80; c <= 0xFF; ++c) {
        const std::u16string in = u"ab" + std::u16string(1, c) + u"z";
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(text::to_upper(text::utf16_lossy(in)), text::utf16_lossy(icu_upper(in)));
    }
    // ÿ has its capital outside Latin-1, so the whole text goes to ICU, and ü must come out right
    // on that path too.
    EXPECT_EQ(text::to_upper("Schl\xC3\xBCter \xC3\xBF"), "SCHL\xC3\x9CTER \xC5\xB8");  // with y diaeresis
}

TEST(Text, AsciiCase) {
    EXPECT_EQ(text::to_ascii_upper("Layout \xC3\xA9!"), "LAYOUT \xC3\xA9!");
    EXPECT_EQ(text::to_ascii_lower("AcDb\xC3\x89"), "acdb\xC3\x89");
    EXPECT_TRUE(text::equals_ignore_ascii_case("AcDbLine", "ACDBLINE"));
    EXPECT_FALSE(text::equals_ignore_ascii_case("AcDbLine", "ACDBLIN"));
    EXPECT_FALSE(text::equals_ignore_ascii_case("\xC3\xA9", "\xC3\x89"));
    // These two differ by 0x20, just as a letter and its capital do, so a comparison that merely
    // ignored that bit would call them equal.
    EXPECT_FALSE(text::equals_ignore_ascii_case("@", "`"));
}

TEST(Text, CharacterProperties) {
    struct Case {
        char32_t c;
        bool white, alpha, numeric;
    };
    const Case cases[] = {
        {U' ', true, false, false},
        {U'\u3000', true, false, false},
        {U'\n', true, false, false},
        {U'A', false, true, false},
        {U'\u00DF', false, true, false},
        {U'7', false, false, true},
        {U'\u2167', false, true, true},  // Roman numeral eight: Nl and Alphabetic
        {U'\u00BD', false, false, true},  // ½
        {U'\u0007', false, false, false},
        {U'\u4E2D', false, true, false},
        {char32_t{0xD800}, false, false, false},
        {char32_t{0x110000}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        EXPECT_EQ(text::is_white_space(c.c), c.white);
        EXPECT_EQ(text::is_alphabetic(c.c), c.alpha);
        EXPECT_EQ(text::is_numeric(c.c), c.numeric);
        // Expected values for this one are derived: either property is enough, and the Roman
        // numeral has both.
        EXPECT_EQ(text::is_alphanumeric(c.c), c.alpha || c.numeric);
    }
    // White space of the ASCII range is answered without ICU: the same set.
    for (char32_t c = 0; c < 0x80; ++c) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c));
        EXPECT_EQ(text::is_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))));
    }
}

TEST(Text, QuotedEscapes) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Invisible characters are written as lower-case hex without padding, and an apostrophe needs
    // no escape. The bad byte prints as U+FFFD itself, so quoting does not preserve which byte it
    // was.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ it's", "\"say \\\"hi\\\" \\\\ it's\""},
        {"a\tb\r\nc\0"s, "\"a\\tb\\r\\nc\\0\""},
        {"\x7f\x1b", "\"\\u{7f}\\u{1b}\""},
        {"zw\xE2\x80\x8Bsp", "\"zw\\u{200b}sp\""},
        {"nb\xC2\xA0sp", "\"nb\\u{a0}sp\""},
        {"\xCC\x81" "e\xCC\x81", "\"\\u{301}e\xCC\x81\""},  // only a leading combining mark
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(text::quoted(c.in), c.out);
}

}  // namespace
