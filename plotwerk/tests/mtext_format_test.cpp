/*
 * Checks how parse_mtext turns a formatted string into paragraphs of spans, where a span holds
 * text together with the formatting in force at that point. The second argument decides whether
 * neighbouring spans with equal formatting are merged. The tests start from the plain text, go on
 * to groups, merging and nesting depth, and end with the values that single codes leave on spans
 * and paragraphs. Out-of-range or malformed codes are part of the tables, since they have to give
 * a defined result too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/entities/mtext_format.hpp"

namespace plotwerk {
namespace {

// Flattens all paragraphs into one list, so paragraph ends are not visible in the result and have
// to be checked on the document.
std::vector<std::string> span_texts(const MTextDocument& d) {
    std::vector<std::string> out;
    for (const auto& p : d.paragraphs)
        for (const auto& s : p.spans) out.push_back(s.text);
    return out;
}

TEST(MTextFormat, PlainTextOfParagraphsStacksAndSpecialCharacters) {
    struct Case {
        const char* value;
        std::size_t paragraphs;
        const char* plain;
    };
    // A paragraph end with nothing after it adds no paragraph: "a\P" counts 1, but "a\P\Pb" counts
    // 3 because the middle one is empty. A stack without a separator still gets a slash, so 12
    // reads "12/". Unknown or malformed codes stay as text, while a surrogate code point and
    // unpaired closing braces vanish.
    const std::vector<Case> cases{
        {"", 0, ""},
        {"abc", 1, "abc"},
        {"a\\Pb", 2, "a\nb"},
        {"a\\P", 1, "a"},
        {"a\\P\\Pb", 3, "a\n\nb"},
        {"a\nb^Jc", 3, "a\nb\nc"},
        {"\\S1/2;", 1, "1/2"},
        {"\\S1^ 2;", 1, "1 2"},
        {"\\S1#2;", 1, "1/2"},
        {"\\S12;", 1, "12/"},
        {"%%c%%d%%p", 1, "\u00D8\u00B0\u00B1"},
        {"%%123", 1, "%%123"},
        {"%%%", 1, "%"},
        {"%%%%x", 1, "%x"},
        {"50%", 1, "50%"},
        {"\\U+41", 1, "A"},
        {"\\U41 \\Zx", 1, "\\U41 \\Zx"},
        {"\\U+D800x", 1, "x"},
        {"a^Ib^Mc\x01", 1, "a\tbc "},
        {"\\{x\\}\\~\\;\\\\", 1, "{x}\u00A0;\\"},
        {"x\\", 1, "x\\"},
        {"\\Fromans;\\H2;\\A1;\\t12;\\B;q\\Xr", 1, "qr"},
        {"}a}", 1, "a"},
        {"\\p;x", 2, "\n;x"},
        {"\\M+18140", 1, "\u3000"},
        {"\\M+9ZZZZ", 1, "\\M+9ZZZZ"},
    };
    for (const Case& c : cases) {
        const MTextDocument d = parse_mtext(c.value, true);
        EXPECT_EQ(d.paragraphs.size(), c.paragraphs) << c.value;
        EXPECT_EQ(d.to_plain_text(), c.plain) << c.value;
    }
}

TEST(MTextFormat, GroupsAndMerging) {
    // Underlining set inside a group ends at its closing brace, so "cd" has no flags.
    const MTextDocument u = parse_mtext("{\\Lab}cd", false);
    ASSERT_EQ(span_texts(u), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(u.paragraphs[0].spans[0].properties.flags, SpanProperties::kUnderline);
    EXPECT_EQ(u.paragraphs[0].spans[1].properties.flags, 0);
    // Even unmerged, an opening brace alone starts no new span; the closing one does. An escaped
    // backslash also starts one, which only merging joins again.
    EXPECT_EQ(span_texts(parse_mtext("a{b}c", false)), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(span_texts(parse_mtext("a\\\\b", false)), (std::vector<std::string>{"a", "\\b"}));
    EXPECT_EQ(span_texts(parse_mtext("a\\\\b", true)), (std::vector<std::string>{"a\\b"}));
    // A stack is never merged; formatting carries over paragraph ends.
    const MTextDocument s = parse_mtext("\\Lx\\S1/2;y\\Pz", true);
    ASSERT_EQ(s.paragraphs.size(), 2u);
    EXPECT_EQ(s.paragraphs[0].spans.size(), 3u);
    EXPECT_EQ(s.paragraphs[1].spans[0].properties.flags, SpanProperties::kUnderline);
    // \N opens a column; an empty \p resets the formatting.
    const MTextDocument n = parse_mtext("\\Lx\\Ny\\p;z", true);
    ASSERT_EQ(n.paragraphs.size(), 3u);
    EXPECT_TRUE(n.paragraphs[1].column_break);
    EXPECT_EQ(n.paragraphs[2].spans[0].properties, SpanProperties{});
}

TEST(MTextFormat, GroupDepthIsCapped) {
    // Both runs hold 100000 braces, so after the last one the formatting must be back to its state
    // before the first: x is underlined, y is not.
    const std::string deep = std::string(100000, '{') + "\\Lx" + std::string(100000, '}') + "y";
    const MTextDocument d = parse_mtext(deep, false);
    ASSERT_EQ(span_texts(d), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(d.paragraphs[0].spans[0].properties.flags, SpanProperties::kUnderline);
    EXPECT_EQ(d.paragraphs[0].spans[1].properties.flags, 0);  // the braces still pair up
}

// The appended "t" gives the codes a span to apply to, and the last span is the one read. A group
// left open in the value therefore still covers it. The value must not end inside an unfinished
// code, which would swallow the letter.
SpanProperties props_of(const char* value) {
    const MTextDocument d = parse_mtext(std::string(value) + "t", false);
    return d.paragraphs.back().spans.back().properties;
}

TEST(MTextFormat, SpanProperties) {
    using K = SpanColor::Kind;
    EXPECT_EQ(props_of("\\H2.5;").height, (SpanHeight{false, 2.5}));
    // A height ending in x is a factor and multiplies what is in force: 2 times 3 gives a relative
    // 6. After an absolute height the product stays absolute, and -2 counts as 2, so the next line
    // gives 6 as well.
    EXPECT_EQ(props_of("{\\H2x;\\H3x;").height, (SpanHeight{true, 6}));
    EXPECT_EQ(props_of("\\H-2;\\H3x;").height, (SpanHeight{false, 6}));
    // A number directly after the first semicolon is read as the second colour. Other text there
    // stays text, as "abc" shows below. An index of 300 is out of range and sets nothing, but the
    // second colour after it is still read.
    SpanProperties c = props_of("\\C1;5;");
    EXPECT_EQ(c.color, (SpanColor{K::Index, 1}));
    EXPECT_EQ(c.second_color, (SpanColor{K::Index, 5}));
    EXPECT_EQ(span_texts(parse_mtext("\\C1;abc", false)), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(props_of("\\C300;").color, std::nullopt);
    c = props_of("\\C300;5;");
    EXPECT_EQ(c.color, std::nullopt);
    EXPECT_EQ(c.second_color, (SpanColor{K::Index, 5}));
    EXPECT_EQ(props_of("\\C0;").color, (SpanColor{K::ByBlock, 0}));
    EXPECT_EQ(props_of("\\C256;").color, (SpanColor{K::ByLayer, 0}));
    // 16711935 is 0xFF00FF. The blanks around it are ignored, and a true colour clears the index
    // colour set before it.
    c = props_of("\\C3;\\c 16711935 ;");
    EXPECT_EQ(c.color, std::nullopt);
    EXPECT_EQ(c.true_color, (std::array<std::uint8_t, 3>{0xFF, 0x00, 0xFF}));
    // The family comes first, then parts with a known letter fill their fields, and an unknown
    // part such as "zz" is kept in attributes. With an empty family no font is set at all.
    const SpanProperties f = props_of("\\Fromans|b1|i0|c238|p34|zz;");
    ASSERT_TRUE(f.font);
    EXPECT_EQ(f.font->family, "romans");
    EXPECT_EQ(f.font->bold, true);
    EXPECT_EQ(f.font->italic, false);
    EXPECT_EQ(f.font->charset, 238);
    EXPECT_EQ(f.font->pitch, 34);
    EXPECT_EQ(f.font->attributes, std::vector<std::string>{"zz"});
    EXPECT_EQ(props_of("\\F|b1;").font, std::nullopt);
    EXPECT_EQ(props_of("\\FNtxt.shx;").font->family, "txt.shx");
    // An alignment out of range falls back to 0.
    EXPECT_EQ(props_of("\\A5;").vertical_alignment, 0);
    EXPECT_EQ(props_of("\\A2;").vertical_alignment, 2);
    EXPECT_EQ(props_of("\\b1;").flags, SpanProperties::kStrikeThrough);
    EXPECT_EQ(props_of("\\K\\b0;").flags, 0);
    // An argument that is neither 0 nor 1 leaves the strike-through from \K on.
    EXPECT_EQ(props_of("\\K\\b+;").flags, SpanProperties::kStrikeThrough);
    EXPECT_EQ(props_of("\\W2;\\W3x;").width_factor, 6);
    // Tracking keeps its sign, unlike height.
    EXPECT_EQ(props_of("\\T-2;").tracking, -2);
    EXPECT_EQ(props_of("\\Q15;").oblique, 15);
    EXPECT_EQ(props_of("\\Qbad;").oblique, std::nullopt);
    EXPECT_EQ(props_of("\\O\\L\\l").flags, SpanProperties::kOverline);
}

TEST(MTextFormat, ParagraphProperties) {
    // After t the entries belong to the tab list, so c5 is a centred stop at 5. The paragraph is
    // copied out because the parsed document is gone at the end of this statement.
    const MTextParagraph p = parse_mtext("\\pxi-3,l3,t2,c5;x", true).paragraphs.at(0);
    EXPECT_EQ(p.first_indent, -3);
    EXPECT_EQ(p.left_indent, 3);
    EXPECT_EQ(p.tab_stops, (std::vector<TabStop>{{TabStop::Kind::Left, 2, 0}, {TabStop::Kind::Center, 5, 0}}));
    // A negative left indent is refused, though a negative first indent is accepted above.
    const MTextParagraph none = parse_mtext("\\pl-3;x", true).paragraphs.at(0);
    EXPECT_EQ(none.left_indent, std::nullopt);
    // A lone d takes the next character as its decimal sign. So "d,2.5" is a stop at 2.5 with a
    // comma, where the comma does not separate entries, and "d.7" is a stop at 7 with a point, not
    // at 0.7. Capital D names no sign.
    const MTextParagraph q = parse_mtext("\\pqc,se1.5,a2,b1,r4,tR3,d,2.5,d.7,D9;x", true).paragraphs.at(0);
    EXPECT_EQ(q.alignment, 3);
    EXPECT_EQ(q.line_spacing, (LineSpacing{LineSpacing::Kind::Exact, 1.5}));
    EXPECT_EQ(q.space_after, 2);
    EXPECT_EQ(q.space_before, 1);
    EXPECT_EQ(q.right_indent, 4);
    EXPECT_EQ(q.tab_stops, (std::vector<TabStop>{{TabStop::Kind::Right, 3, 0},
                                                 {TabStop::Kind::DecimalWith, 2.5, ','},
                                                 {TabStop::Kind::DecimalWith, 7, '.'},
                                                 {TabStop::Kind::Decimal, 9, 0}}));
    EXPECT_EQ(parse_mtext("\\ps*;x", true).paragraphs.at(0).line_spacing, (LineSpacing{LineSpacing::Kind::Reset, 0}));
    EXPECT_EQ(parse_mtext("\\pq*;x", true).paragraphs.at(0).alignment, 4);
}

}  // namespace
}  // namespace plotwerk
