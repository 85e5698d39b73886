// Texts and lines as other programs write them: a text of a drawing whose
// texts are UTF-8 that holds bytes of a code page too (a stray byte in one
// group of an MTEXT whose other groups are UTF-8), and lines that end in a
// carriage return alone.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/byte_source.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/writer_habits_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;
using fixtures::table;

const std::string kGroesse =
    "Gr\xC3\xB6\xC3\x9F"
    "e";                                    // UTF-8
const std::string kNihon = "\u65E5\u672C";  // Shift_JIS 93 FA 96 7B
// "UTF-8 部分" (a part) ten times: the UTF-8 bytes but the last character's
// (E5 88 86), and the text; and 本 (book) thirty times in Shift_JIS, each
// character with an ASCII trail byte (96 7B), and the text.
const std::string kBubunText = [] {
    std::string t;
    for (int i = 0; i < 10; ++i) t += "UTF-8 \u90E8\u5206";
    return t;
}();
const std::string kBubun = kBubunText.substr(0, kBubunText.size() - 3);
const std::string kHonSjis = [] {
    std::string t;
    for (int i = 0; i < 30; ++i) t += "\x96\x7B";
    return t;
}();
const std::string kHonText = [] {
    std::string t;
    for (int i = 0; i < 30; ++i) t += "\u672C";
    return t;
}();

// A TEXT or MTEXT whose text the groups give (an MTEXT's 3 groups, then
// its 1).
Pairs text_entity(const char* kind, const char* handle, const std::vector<std::string>& groups) {
    Pairs p{{0, kind}, {5, handle}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}};
    for (std::size_t g = 0; g < groups.size(); ++g) p.push_back({g + 1 < groups.size() ? 3 : 1, groups[g]});
    return p;
}

std::string not_utf8_note(std::string_view code_page) {
    return fmt::format("A text is not all UTF-8; its bytes that are not were read as {}", code_page);
}

// Where a file's texts are UTF-8 (from AC1021, or a code page that is UTF-8,
// not known or not named), valid UTF-8 reads as UTF-8 and the other bytes by
// the code page (ANSI_1252 in its place): a text joined from several groups
// is never read worse than each group alone, and a character split between
// two groups comes back whole. A code page of two bytes to a character
// decides group by group, as its characters can hold bytes that read as
// UTF-8, unless a group holds more UTF-8 characters than runs of bytes
// that are not. A text that was not all UTF-8 is said, once for the file. Where
// the file's code page is named before AC1021, its texts are in it.
TEST(TextDecoding, TextsNotAllUtf8ReadByRuns) {
    struct Case {
        const char* version;
        const char* code_page;            // empty: none named
        std::vector<std::string> groups;  // an MTEXT's 3 groups, then its 1
        std::string text;
        std::vector<std::string> notes;
    };
    const std::string degree = "45\xB0 ";                  // windows-1252
    const std::string read = "45\u00B0 Gr\u00F6\u00DFe";  // each part as it says
    const std::vector<std::string> said{not_utf8_note("ANSI_1252")};
    const std::vector<std::string> said_932{not_utf8_note("ANSI_932")};
    const Case cases[] = {
        // A windows-1252 degree sign in the 3 group, UTF-8 in the 1.
        {"AC1015", "ANSI_65001", {degree, kGroesse}, read, said},
        {"AC1015", "UTF-8", {degree, kGroesse}, read, said},
        {"AC1015", "", {degree, kGroesse}, read, said},
        {"AC1015", "ANSI_9999", {degree, kGroesse}, read,
         {"Code page \"ANSI_9999\" is not one the read knows; texts that are not UTF-8 were read as "
          "ANSI_1252",
          not_utf8_note("ANSI_1252")}},
        {"AC1032", "ANSI_1252", {degree, kGroesse}, read, said},
        {"AC1032", "ANSI_1251", {"\xCF\xF0\xE8 ", kGroesse}, "\u041F\u0440\u0438 Gr\u00F6\u00DFe",
         {not_utf8_note("ANSI_1251")}},
        // The stray byte and UTF-8 in one group, and a character split
        // between the groups besides.
        {"AC1032", "ANSI_1252", {degree + "Gr\xC3", "\xB6\xC3\x9F" "e"}, read, said},
        // All UTF-8, split inside a character: nothing said.
        {"AC1032", "ANSI_1252", {"Gr\xC3", "\xB6\xC3\x9F" "e"}, "Gr\u00F6\u00DFe", {}},
        // Shift_JIS in a group, UTF-8 in the next; a Shift_JIS character
        // split between two groups; a UTF-8 one split likewise.
        {"AC1032", "ANSI_932", {"\x93\xFA\x96\x7B", kGroesse}, kNihon + "Gr\u00F6\u00DFe", said_932},
        {"AC1032", "ANSI_932", {"\x93", "\xFA\x96\x7B", kGroesse}, kNihon + "Gr\u00F6\u00DFe", said_932},
        {"AC1032", "ANSI_932", {"\x93\xFA\x96\x7B", " Gr\xC3", "\xB6\xC3\x9F" "e"},
         kNihon + " Gr\u00F6\u00DFe", said_932},
        // Shift_JIS whose bytes hold a UTF-8 character (E3 81 82) stays
        // Shift_JIS as a whole.
        {"AC1032", "ANSI_932", {"a", "\xE3\x81\x82\xA0"}, "a\u7E3A\u3042", said_932},
        // A UTF-8 text with one Shift_JIS character in the same group
        // keeps its UTF-8.
        {"AC1032", "ANSI_932", {"a", "Gr\xC3\xB6\x93\xFA\xC3\x9F" "e"}, "aGr\u00F6\u65E5\u00DFe", said_932},
        // A UTF-8 group whose last character ends in a Shift_JIS group
        // (the two together hold more runs of Shift_JIS than UTF-8
        // characters): each group as its own bytes say, the split
        // character whole in the first; so too where the split character's
        // group is mostly UTF-8 with a Shift_JIS character in it.
        {"AC1032", "ANSI_932", {kBubun + "\xE5\x88", "\x86" + kHonSjis}, kBubunText + kHonText, said_932},
        {"AC1032", "ANSI_932", {"\x93\xFA" + kBubun + "\xE5\x88", "\x86" + kHonSjis},
         "\u65E5" + kBubunText + kHonText, said_932},
        // A Shift_JIS character split between two groups whose bytes after
        // it are not all Shift_JIS; and one split before an ASCII trail byte.
        {"AC1032", "ANSI_932", {"\x93\xFA\x96", "\x7B\xFF"}, kNihon + "\uFFFD", said_932},
        {"AC1032", "ANSI_932", {"\xFF\x93\xFA\x96", "\x7B"}, "\uFFFD" + kNihon, said_932},
        // A code page named before AC1021 decodes every byte.
        {"AC1015", "ANSI_1252", {degree, kGroesse}, "45\u00B0 Gr\u00C3\u00B6\u00C3\u0178e", {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Pairs header{{9, "$ACADVER"}, {1, c.version}};
        if (*c.code_page) header.insert(header.end(), {{9, "$DWGCODEPAGE"}, {3, c.code_page}});
        const Pairs entities = text_entity("MTEXT", "80", c.groups);
        const Pairs pairs = concat({section("HEADER", header), section("ENTITIES", entities), {{0, "EOF"}}});
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("case {}: {} {:?} {}", i, c.version, c.code_page, form));
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            const auto texts = entities_of<MText>(o->document);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->value, c.text);
            EXPECT_EQ(mended(o->document), c.notes);
        }
    }
}

// A file whose texts are UTF-8 (AC1032) but hold texts of its two-byte
// code page, as a writer left them: a text that the page reads whole is
// read by it, though its pairs read as UTF-8 too (ƽ and ͼ in "平面图",
// ȯ in "환기구"), unless a UTF-8 character in it cannot be the page's (CJK
// UTF-8 of three bytes keeps its UTF-8); a valid UTF-8 text is UTF-8
// unless it holds a C1 control that the page reads. Said once, in text and
// binary files alike.
TEST(TextDecoding, TwoByteCodePageTextsReadByThePageFirst) {
    const std::string kPingMianTu = "\xC6\xBD\xC3\xE6\xCD\xBC";            // 平面图 in GBK
    const std::string kTuZhiBianHao = "\xCD\xBC\xD6\xBD\xB1\xE0\xBA\xC5";  // 图纸编号 in GBK
    const std::string kHwangiGu = "\xC8\xAF\xB1\xE2\xB1\xB8";              // 환기구 in EUC-KR
    struct Case {
        const char* code_page;
        std::vector<std::vector<std::string>> texts;  // each an MTEXT's groups, or a TEXT's one
        std::vector<std::string> read;
        std::string note;
    };
    const Case cases[] = {
        {"ANSI_936",
         {{kPingMianTu}, {kPingMianTu, kTuZhiBianHao}, {"平面图"}, {"平面\xC3\xE6"}},
         {"平面图", "平面图图纸编号", "平面图", "平面面"},
         "3 texts are not all UTF-8; their bytes that are not were read as ANSI_936"},
        {"ANSI_949",
         {{kHwangiGu}, {"\xC8\xAF\xC2\x81"}, {"Gr\u00F6\u00DFe"}},
         {"환기구", "환혖", "Gr\u00F6\u00DFe"},
         "2 texts are not all UTF-8; their bytes that are not were read as ANSI_949"},
    };
    for (const Case& c : cases) {
        Pairs entities;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const std::string handle = fmt::format("{:X}", 0x80 + i);
            entities = concat({entities, text_entity(c.texts[i].size() > 1 ? "MTEXT" : "TEXT", handle.c_str(),
                                                     c.texts[i])});
        }
        const Pairs pairs = concat(
            {section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$DWGCODEPAGE"}, {3, c.code_page}}),
             section("ENTITIES", entities),
             {{0, "EOF"}}});
        for (const char* form : kForms) {
            SCOPED_TRACE(fmt::format("{} {}", c.code_page, form));
            auto o = read_dxf(file_of(pairs, form));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            std::vector<std::string> read;
            for (const auto& e : o->document.entities) {
                if (const Text* t = e->get_if<Text>()) read.push_back(t->value);
                if (const MText* m = e->get_if<MText>()) read.push_back(m->value);
            }
            EXPECT_EQ(read, c.read);
            EXPECT_EQ(mended(o->document), std::vector<std::string>{c.note});
        }
    }
}

// The same rule reads a text of one group; the texts that were not all
// UTF-8 are counted in one line, and a joined text counts once (one split
// inside a character, not at all).
TEST(TextDecoding, TextsNotAllUtf8SaidOnce) {
    const Pairs pairs = concat(
        {section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}),
         section("ENTITIES", concat({text_entity("TEXT", "80", {"45\xB0 " + kGroesse}),
                                     text_entity("MTEXT", "81", {"\xB0", "\xB0", kGroesse}),
                                     text_entity("MTEXT", "82", {"Gr\xC3", "\xB6\xC3\x9F" "e"})})),
         {{0, "EOF"}}});
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto o = read_dxf(file_of(pairs, form));
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const auto texts = entities_of<Text>(o->document);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->value, "45\u00B0 Gr\u00F6\u00DFe");
        const auto mtexts = entities_of<MText>(o->document);
        ASSERT_EQ(mtexts.size(), 2u);
        EXPECT_EQ(mtexts[0]->value, "\u00B0\u00B0Gr\u00F6\u00DFe");
        EXPECT_EQ(mtexts[1]->value, "Gr\u00F6\u00DFe");
        EXPECT_EQ(mended(o->document),
                  std::vector<std::string>{
                      "2 texts are not all UTF-8; their bytes that are not were read as ANSI_1252"});
    }
}

// A small drawing of every kind of line a reader meets: header variables,
// a table record, entities, an MTEXT over several groups.
std::string small_drawing_lf() {
    const Pairs header{{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"},
                       {9, "$INSBASE"}, {10, "1.5"}, {20, "2.5"}, {30, "0"}};
    const Pairs layer{{0, "LAYER"}, {5, "40"}, {2, "WALLS"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"}};
    const Pairs entities =
        concat({line("2A", "WALLS"), text_entity("MTEXT", "2B", {"first ", "\xE9t\xE9 {\\Lunder}\\Pnext"})});
    return fixtures::text_dxf(concat({section("HEADER", header), section("TABLES", table("LAYER", layer)),
                                      section("ENTITIES", entities), {{0, "EOF"}}}));
}

// The drawing as the DXF writer writes it, for comparing two reads.
std::string written(const CadDocument& doc) {
    auto bytes =
        io::dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1015), false}.write_to_vec();
    EXPECT_TRUE(bytes.has_value()) << bytes.error().to_string();
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The line numbers (from 0) of the lines from the one that reads `first`
// to the one that reads `last` after it, one line before and after each
// more (`around`: 1 takes a pair's code line with its value).
std::pair<std::size_t, std::size_t> lines_between(const std::string& lf, std::string_view first,
                                                   std::string_view last, std::size_t around) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < lf.size();) {
        const std::size_t end = lf.find('\n', at);
        lines.push_back(std::string_view(lf).substr(at, end - at));
        at = end + 1;
    }
    std::size_t from = 0;
    while (from < lines.size() && lines[from] != first) ++from;
    std::size_t to = from;
    while (to < lines.size() && lines[to] != last) ++to;
    return {from - around, to + around};
}

// Lines may end in a carriage return alone, a line feed alone or both, and
// in a mix of them wherever they stand (as older programs wrote them, and
// files that several programs wrote in turn): each line is read at the end
// it has, so the drawing reads as its LF form does. A line feed keeps the
// carriage returns right before it (a writer that ended its lines twice).
// A carriage return that no pair reads on after stays in its value.
TEST(TextDecoding, LinesEndingInCarriageReturn) {
    const std::string lf = small_drawing_lf();
    auto plain = read_dxf(lf);
    ASSERT_TRUE(plain.has_value()) << plain.error().to_string();
    const std::string expected = written(plain->document);
    const auto with_ends = [&lf](auto end_of) {
        std::string out;
        std::size_t line = 0;
        for (char ch : lf) out += ch == '\n' ? end_of(line++) : std::string(1, ch);
        return out;
    };
    // The ENTITIES section's lines, and those of its MTEXT record.
    const auto [section_from, section_to] = lines_between(lf, "ENTITIES", "ENDSEC", 3);
    const auto [record_from, record_to] = lines_between(lf, "MTEXT", "ENDSEC", 1);
    const auto in = [](std::size_t i, std::size_t from, std::size_t to) { return i >= from && i + 2 <= to; };
    struct Form {
        const char* name;
        std::string file;
    };
    const Form forms[] = {
        {"CR", with_ends([](std::size_t) { return std::string("\r"); })},
        {"CR LF", with_ends([](std::size_t) { return std::string("\r\n"); })},
        {"CR, then a mix", with_ends([](std::size_t i) {
             return std::string(i == 0 || i % 3 == 1 ? "\r" : i % 3 == 2 ? "\n" : "\r\n");
         })},
        {"LF, then a mix", with_ends([](std::size_t i) {
             return std::string(i % 3 == 1 ? "\r" : i % 3 == 2 || i == 0 ? "\n" : "\r\n");
         })},
        {"CR after a byte-order mark",
         "\xEF\xBB\xBF" + with_ends([](std::size_t) { return std::string("\r"); })},
        {"CR LF, a section in CR",
         with_ends([&](std::size_t i) { return std::string(in(i, section_from, section_to) ? "\r" : "\r\n"); })},
        {"LF, a section in CR",
         with_ends([&](std::size_t i) { return std::string(in(i, section_from, section_to) ? "\r" : "\n"); })},
        {"CR LF, a record in CR",
         with_ends([&](std::size_t i) { return std::string(in(i, record_from, record_to) ? "\r" : "\r\n"); })},
        {"LF, a record in CR",
         with_ends([&](std::size_t i) { return std::string(in(i, record_from, record_to) ? "\r" : "\n"); })},
        {"LF, a record's value line in CR",
         with_ends([&](std::size_t i) { return std::string(i == record_from + 1 ? "\r" : "\n"); })},
        {"ended twice", with_ends([](std::size_t) { return std::string("\r\r\n"); })},
        {"CR, a record ended twice",
         with_ends([&](std::size_t i) { return std::string(in(i, record_from, record_to) ? "\r\r\n" : "\r"); })},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        auto o = read_dxf(f.file);
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        EXPECT_EQ(written(o->document), expected);
        EXPECT_EQ(mended(o->document), mended(plain->document));
    }
}

// The pairs as a text file, each line ended by `end`.
std::string with_line_ends(const Pairs& pairs, std::string_view end) {
    std::string file;
    for (const auto& [code, value] : pairs) file += fmt::format("{}{}{}{}", code, end, value, end);
    return file;
}

// A carriage return inside a value is a character of it where the pairs
// after it read on as they stand, in a text, an MTEXT, a layer's
// description (extended data) and an XRECORD, in LF and CR LF files, a
// number after it or not: even where the lines after it would read on as
// pairs from it too (the XRECORD's numbers), as they end in line feeds.
TEST(TextDecoding, CarriageReturnOfAValueKept) {
    for (const std::string value : {"a\rb", "Room\r101", "Total\r0"}) {
        const Pairs layer{{0, "LAYER"},   {5, "40"},   {2, "WALLS"},
                          {70, "0"},      {62, "3"},   {6, "CONTINUOUS"},
                          {1001, "AcAecLayerStandard"}, {1000, ""}, {1000, value}};
        const Pairs xrecord{{0, "XRECORD"}, {5, "90"},  {330, "C"},  {100, "AcDbXrecord"}, {1, value},
                            {70, "1"},      {70, "2"},  {70, "3"},   {70, "4"}};
        const Pairs pairs = concat({section("TABLES", table("LAYER", layer)),
                                    section("ENTITIES", concat({text_entity("TEXT", "80", {value}),
                                                                text_entity("MTEXT", "81", {value})})),
                                    section("OBJECTS", concat({{{0, "DICTIONARY"}, {5, "C"}, {3, "SUMS"}, {350, "90"}},
                                                               xrecord})),
                                    {{0, "EOF"}}});
        for (const char* end : {"\n", "\r\n"}) {
            SCOPED_TRACE(fmt::format("{:?} {:?}", value, end));
            auto o = read_dxf(with_line_ends(pairs, end));
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            const CadDocument& doc = o->document;
            const auto texts = entities_of<Text>(doc);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->value, value);
            const auto mtexts = entities_of<MText>(doc);
            ASSERT_EQ(mtexts.size(), 1u);
            EXPECT_EQ(mtexts[0]->value, value);
            ASSERT_NE(doc.layers.get("WALLS"), nullptr);
            EXPECT_EQ(doc.layers.get("WALLS")->description, std::optional<std::string>(value));
            const ObjectType* x = doc.get_object(Handle(0x90));
            ASSERT_NE(x, nullptr);
            ASSERT_NE(x->get_if<XRecord>(), nullptr);
            ASSERT_FALSE(x->get_if<XRecord>()->entries.empty());
            EXPECT_EQ(x->get_if<XRecord>()->entries[0], (XRecordEntry{1, XRecordValue(value)}));
            EXPECT_EQ(x->get_if<XRecord>()->entries.size(), 5u);
        }
    }
}

// A read that starts again (for a section without its name, for the code
// page of a HEADER after the texts) finds the lines where the first read
// found them: a value's carriage return before lines ended by one alone
// stays the value's.
TEST(TextDecoding, LineEndsFoundAgainWhereTheyWere) {
    const std::string cr_record = with_line_ends(line("81"), "\r");
    struct Case {
        const char* name;
        std::string value;  // the TEXT's, on LF lines before the LINE
        std::string tail;   // after the LINE, on LF lines
        std::string text;   // the TEXT's value as read
    };
    const Case cases[] = {
        {"a section without its name after them", "ab\rcd",
         with_line_ends(concat({{{0, "ENDSEC"}, {0, "SECTION"}}, circle("82"), {{0, "ENDSEC"}, {0, "EOF"}}}), "\n"),
         "ab\rcd"},
        {"a HEADER after them that names a code page", "ab\rcd \xE9",
         with_line_ends(concat({{{0, "ENDSEC"}},
                                section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}),
                                {{0, "EOF"}}}),
                        "\n"),
         "ab\rcd \u0439"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head =
            with_line_ends(concat({{{0, "SECTION"}, {2, "ENTITIES"}}, text_entity("TEXT", "80", {c.value})}), "\n");
        auto o = read_dxf(head + cr_record + c.tail);
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const auto texts = entities_of<Text>(o->document);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->value, c.text);
        EXPECT_EQ(entities_of<Line>(o->document).size(), 1u);
        EXPECT_EQ(entities_of<Circle>(o->document).size(), c.tail.find("CIRCLE") != std::string::npos ? 1u : 0u);
    }
}

// A line that holds no code is refused by the line it is, up to a carriage
// return that ends it, whatever its end: never as all the lines to the
// next line feed.
TEST(TextDecoding, LineWithoutCodeToldByItsOwnEnd) {
    struct Case {
        std::string file;
        std::string error;
    };
    const std::string head = "0\nSECTION\n2\nENTITIES\n";
    const Case cases[] = {
        {head + "abc\r0\rLINE\r8\r0\n0\nENDSEC\n", "Parse error: Invalid DXF code at line 5: 'abc'"},
        {head + "0\rLINE\r8\r0\rab\xE9\r0\nENDSEC\n", "Parse error: Invalid UTF-8 in code at line 9: 'ab\uFFFD'"},
        {head + "0\r\nLINE\r\n8\r\n0\r\nx\r\r\n", "Parse error: Invalid DXF code at line 9: 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{:?}", c.file));
        auto o = read_dxf(c.file);
        ASSERT_FALSE(o.has_value());
        EXPECT_EQ(o.error().to_string(), c.error);
    }
}

// The source that reads CR-ended lines as LF-ended ones, whatever the reads
// it is asked for: a carriage return at the end of one read is told by the
// byte after it, which the next read gives.
TEST(TextDecoding, CarriageReturnLineEndsAcrossReads) {
    const std::pair<std::string, std::string> files[] = {
        {"0\rA\r\nB\n\r\rC\r", "0\nA\r\nB\n\n\nC\n"},
        // A line feed keeps every carriage return right before it.
        {"0\r\r\nA\r\r\r\nB\r\rC\r\r", "0\r\r\nA\r\r\r\nB\n\nC\n\n"},
    };
    for (const auto& [file, expected] : files) {
        for (std::size_t chunk = 1; chunk <= file.size(); ++chunk) {
            SCOPED_TRACE(fmt::format("{:?} in reads of {}", file, chunk));
            std::vector<std::byte> bytes(file.size());
            std::memcpy(bytes.data(), file.data(), file.size());
            CrLineEndSource source(std::make_unique<MemorySource>(std::move(bytes)));
            std::string got;
            std::vector<std::byte> buffer(chunk);
            for (;;) {
                auto n = source.read(buffer);
                ASSERT_TRUE(n.has_value());
                if (*n == 0) break;
                got.append(reinterpret_cast<const char*>(buffer.data()), *n);
            }
            EXPECT_EQ(got, expected);
            ASSERT_TRUE(source.seek(2).has_value());
            auto n = source.read(buffer);
            ASSERT_TRUE(n.has_value());
            EXPECT_EQ(got.substr(2, *n), std::string(reinterpret_cast<const char*>(buffer.data()), *n));
        }
    }
}

}  // namespace
