/*
 * Feeds small hand-built DXF inputs, text and binary, through DxfReader and compares the errors,
 * diagnostics, counters and documents that come out. Pairs are turned into text, the bytes go into
 * a memory source, the mode is set, and the read then uses the reader up and returns document and
 * statistics together. Structural damage ends a strict read with an error, while a failsafe read
 * records it and goes on; a value merely of the wrong type is noted in both modes. One recovery
 * test drives SectionReader directly on a stream to see where a skip leaves it.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "support/byte_cursor.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace std::string_literals;

// A text DXF from (code, value) pairs.
std::string dxf(std::initializer_list<std::pair<int, std::string>> pairs) {
    std::string out;
    for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

DxfResult<ReadOutcome> read_text(const std::string& text, bool failsafe) {
    auto bytes = support::as_bytes(text);
    auto reader = DxfReader::from_reader(std::make_unique<MemorySource>(std::vector<std::byte>(bytes.begin(), bytes.end())),
                                         text.size());
    // Opening the reader can fail before the read proper; its error is passed on in the same
    // result type, so a test sees one kind of failure wherever it arose.
    if (!reader) return std::unexpected(reader.error());
    reader->set_failsafe(failsafe);
    // Called on an rvalue: the read uses the reader up, so the mode must be set before this.
    return std::move(*reader).read_with_stats();
}

// Keeps order and repeats, so a comparison also catches a diagnostic reported twice.
std::vector<std::string> codes(const ReadOutcome& o) {
    std::vector<std::string> out;
    for (const auto& d : o.stats.diagnostics) out.push_back(d.code);
    return out;
}

TEST(DxfReaderLoop, StrictAndFailsafeEndings) {
    struct Case {
        std::string input;
        std::string strict_error;  // empty: strict succeeds
        std::vector<std::string> failsafe_codes;
        std::string failsafe_message;
    };
    // An empty input has no EOF marker and fails just like one cut inside a section. A loose 999
    // pair before the first section is passed over without a diagnostic.
    const Case cases[] = {
        {"", "Parse error: drawing stream ended before the EOF marker", {"stream-ended-early"},
         "Drawing stream ended before the EOF marker"},
        {dxf({{0, "SECTION"}}), "Parse error: drawing stream ended before the section name",
         {"section-name-missing"}, "Drawing stream ended before the section name"},
        {dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}}),
         "Parse error: drawing stream ended before the EOF marker", {"stream-ended-early"},
         "Drawing stream ended before the EOF marker"},
        {dxf({{999, "loose"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}}), "", {}, ""},
        {"0\nSECTION\nxx\nENTITIES\n", "", {"section-name-read-failed"}, ""},
        {"abc\nSECTION\n", "", {"stream-read-failed"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto strict = read_text(c.input, false);
        // There are three kinds of case. With neither an error nor codes listed the strict read
        // must succeed; with an error its text must match; with codes alone, as for the line abc,
        // it must fail but the wording is left open.
        if (c.strict_error.empty() && c.failsafe_codes.empty()) {
            ASSERT_TRUE(strict.has_value()) << strict.error().to_string();
            EXPECT_EQ(strict->stats.reader_flags[kEofMarkerSeen], 1);
        } else if (!c.strict_error.empty()) {
            ASSERT_FALSE(strict.has_value());
            EXPECT_EQ(strict.error().to_string(), c.strict_error);
        } else {
            EXPECT_FALSE(strict.has_value());
        }
        auto safe = read_text(c.input, true);
        ASSERT_TRUE(safe.has_value());
        EXPECT_EQ(codes(*safe), c.failsafe_codes);
        if (!c.failsafe_message.empty()) {
            ASSERT_EQ(safe->stats.diagnostics.size(), 1u);
            const auto& d = safe->stats.diagnostics[0];
            EXPECT_EQ(d.message, c.failsafe_message);
            EXPECT_EQ(d.offset_unit, std::optional<std::string>("file-byte"));
            EXPECT_EQ(safe->stats.reader_flags[kEofMarkerSeen], 0);
            EXPECT_EQ(safe->stats.error_count, 1u);
        }
    }
}

// A value line that shows damage (a NUL anywhere, a control character in a
// value of a typed code) is damage a text file shows no other way: a strict
// read ends with it, a failsafe read keeps the pair as read and records it.
// A value that is merely not of its code's type is each reader's to judge.
TEST(DxfReaderLoop, ValuesThatShowDamage) {
    // The first case's value is 4103 bytes long (2 + 4096 + 5). The message quotes only the first
    // 40 and puts the ellipsis after the closing quote.
    const std::string nuls(4096, '\0');
    std::string shown_nuls;  // the 38 of them within the 40 bytes shown
    for (int i = 0; i < 38; ++i) shown_nuls += "\\0";
    // What counts as damage depends on the group. A control character is refused in groups 70 and
    // 310 but accepted in group 1, while a NUL is refused even in the text of group 8. A byte that
    // is not valid UTF-8 is refused in the numeric groups 20 and 62 and shown as U+FFFD. A
    // trailing carriage return, padding spaces and the empty values of groups 8 and 330 pass.
    struct Case {
        int code;
        std::string value;
        std::string error;  // empty: the value is accepted
    } cases[] = {
        {10, "0." + nuls + "99999", "Invalid value for group code 10 at line 7: \"0." + shown_nuls + "\"\u2026"},
        {40, "1.5.2", ""},
        {70, "seven", ""},
        {70, "7\x02", "Invalid value for group code 70 at line 7: \"7\\u{2}\""},
        {10, "  2.5e3 ", ""},
        {10, "2.5\r", ""},
        {70, "-12", ""},
        {40, "nan", ""},
        {1, "0.\x01 99999", ""},
        {8, "", ""},
        {5, " 1F ", ""},
        {330, "", ""},
        {310, "0A1F\x01", "Invalid value for group code 310 at line 7: \"0A1F\\u{1}\""},
        {20, "56.86\xD0" "5336", "Invalid value for group code 20 at line 7: \"56.86\uFFFD5336\""},
        {62, "  \xB7", "Invalid value for group code 62 at line 7: \"  \uFFFD\""},
        {1, "caf\xC3\xA9", ""},
        {8, std::string("CON\0TINUOUS", 11), "Invalid value for group code 8 at line 7: \"CON\\0TINUOUS\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string text = dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}}) + std::to_string(c.code) + "\n" + c.value +
                           "\n" + dxf({{0, "ENDSEC"}, {0, "EOF"}});
        auto strict = read_text(text, false);
        if (c.error.empty()) {
            EXPECT_TRUE(strict.has_value()) << strict.error().to_string();
            continue;
        }
        ASSERT_FALSE(strict.has_value());
        EXPECT_EQ(strict.error().to_string(), "Parse error: " + c.error);
        auto safe = read_text(text, true);
        ASSERT_TRUE(safe.has_value()) << safe.error().to_string();
        EXPECT_EQ(codes(*safe), std::vector<std::string>{"value-parse-failed"});
        EXPECT_EQ(safe->stats.diagnostics[0].line, std::optional<std::uint64_t>(7));
        EXPECT_EQ(safe->stats.error_count, 1u);
        EXPECT_EQ(safe->document.entities.size(), 1u);  // the point is kept, with the value's default
    }
}

// A value that does not read whole as its group's type is taken as its
// reader takes it, in either mode, and noted: an error notification and a
// diagnostic with its place, group code and text, capped as every list of
// diagnostics is.
TEST(DxfReaderLoop, ValuesNotOfTheirTypeAreNoted) {
    // Two of the three values fail: 1.5.2 is no real, and neither is the run of sevens because of
    // its x. The 2 in group 20 is well formed and must raise nothing.
    const std::string text = dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {10, "1.5.2"}, {20, "2"},
                                  {39, std::string(45, '7') + "x"}, {0, "ENDSEC"}, {0, "EOF"}});
    for (const bool failsafe : {false, true}) {
        SCOPED_TRACE(failsafe);
        auto o = read_text(text, failsafe);
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        EXPECT_EQ(codes(*o), (std::vector<std::string>{"value-type-mismatch", "value-type-mismatch"}));
        const ReadDiagnostic& d = o->stats.diagnostics[0];
        EXPECT_EQ(d.message, "Value of group code 10 at line 7 does not read as its group's type: \"1.5.2\"");
        EXPECT_EQ((std::tuple(d.line, d.offset, d.group_code, d.value)),
                  (std::tuple(std::optional<std::uint64_t>(7), std::optional<std::uint64_t>(29),
                              std::optional<std::int32_t>(10), std::optional<std::string>("1.5.2"))));
        // The value has 46 characters, 45 sevens and an x; 40 are quoted and the ellipsis marks
        // the cut.
        EXPECT_EQ(o->stats.diagnostics[1].value, std::string(40, '7') + "\u2026");
        EXPECT_EQ(o->stats.error_count, 2u);
        // The point reader takes a point whole or not at all.
        const auto* point = o->document.entities.at(0)->get_if<Point>();
        ASSERT_NE(point, nullptr);
        // The good y of 2 is dropped together with the bad x, so the location is the origin and
        // not (0, 2, 0).
        EXPECT_EQ((std::tuple(point->location, point->thickness)), (std::tuple(Vector3{0, 0, 0}, 0.0)));
    }
    std::string many = dxf({{0, "SECTION"}, {2, "ENTITIES"}});
    // Each point brings one bad value, 1200 in all and more than the list holds. The list stops at
    // its limit plus one closing entry that says so, while the points themselves are all still
    // read.
    for (int i = 0; i < 1200; ++i) many += dxf({{0, "POINT"}, {10, "x"}});
    auto o = read_text(many + dxf({{0, "ENDSEC"}, {0, "EOF"}}), false);
    ASSERT_TRUE(o.has_value());
    ASSERT_EQ(o->stats.diagnostics.size(), kMaxReadDiagnostics + 1);
    EXPECT_EQ(o->stats.diagnostics.back().code, kDiagnosticLimitCode);
    EXPECT_EQ(o->document.entities.size(), 1200u);
}

TEST(DxfReaderLoop, SectionsCountedAndSkipped) {
    // Five sections are opened and four counted; ENTITIES, which comes back, is counted again and
    // not once per name.
    const std::string text = dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"},
                                  {0, "SECTION"}, {2, "Entities"}, {0, "LINE"}, {0, "ENDSEC"},
                                  {0, "SECTION"}, {1, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"},
                                  {0, "SECTION"}, {2, "THUMBNAILIMAGE"}, {90, "1"}, {0, "ENDSEC"},
                                  {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
    auto o = read_text(text, false);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    // "Entities" is ENTITIES in another letter case; a name in a group
    // other than 2 is no name: that section is read as what it holds.
    EXPECT_EQ(o->stats.reader_counts[kSectionsRead], 4u);
    EXPECT_EQ(o->stats.reader_flags[kAnySectionRead], 1);
    EXPECT_EQ(o->stats.reader_flags[kDxfSource], 1);
    bool thumbnail = false;
    for (const auto& n : o->document.notifications.notifications())
        thumbnail |= n.kind == kNotificationUnsupported && n.message == "THUMBNAILIMAGE section skipped";
    EXPECT_TRUE(thumbnail);
}

TEST(DxfReaderLoop, ClassesSection) {
    // The first class has no group 1, so no DXF name, and is left out. The second omits group 3,
    // which brings in the default application name, and its 281 of 1 makes it an entity class with
    // item id 498.
    const std::string text = dxf({{0, "SECTION"}, {2, "CLASSES"},
                                  {0, "CLASS"}, {2, "NoName"},
                                  {0, "CLASS"}, {1, "MYENT"}, {2, "AcMyEnt"}, {90, "70000"}, {91, "3"}, {281, "1"},
                                  {0, "ENDSEC"}, {0, "EOF"}});
    auto o = read_text(text, false);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const DxfClass* found = nullptr;
    for (const auto& c : o->document.classes)
        if (c.dxf_name == "MYENT") found = &c;
        else EXPECT_NE(c.object_class_name, "NoName");
    ASSERT_NE(found, nullptr);
    // The 32 bits of the group, which a DXF write writes again; a DWG
    // write keeps the 16 its field holds, and says so.
    EXPECT_EQ(found->proxy_flags, 70000);
    EXPECT_EQ(found->instance_count, 3);
    EXPECT_EQ(found->item_class_id, 498);
    EXPECT_TRUE(found->is_an_entity);
    EXPECT_EQ(found->application_name, "ObjectDBX Classes");
}

// A file of more classes than class numbers are left for (a drawing
// numbers its own 260 from 500, and the file's after them, up to 32767):
// the two past the last number are left out, said, as read from text and
// binary.
TEST(DxfReaderLoop, ClassesPastTheLastNumberAreSaid) {
    using fixtures::Pairs;
    // This makes 32010 classes for 32008 free numbers, 760 to 32767. ZZ0 gets 760 and ZZ32007 gets
    // 32767, which leaves ZZ32008 and ZZ32009 without one.
    constexpr int kFileClasses = 32767 - 759 + 2;
    Pairs pairs = {{0, "SECTION"}, {2, "CLASSES"}};
    for (int i = 0; i < kFileClasses; ++i)
        pairs.insert(pairs.end(), {{0, "CLASS"}, {1, "ZZ" + std::to_string(i)}, {2, "AcDbZz"}, {3, "App"}});
    pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto o = fixtures::read_drawing(binary ? fixtures::binary_dxf(pairs) : fixtures::text_dxf(pairs), false);
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        const DxfClassCollection& classes = o->document.classes;
        // The drawing's own 260 classes and 32008 from the file make 32268, one for each number
        // from 500 to 32767.
        EXPECT_EQ(classes.size(), 32767u - 499u);
        EXPECT_EQ(classes.get_by_name("ZZ32007")->class_number, 32767);
        EXPECT_FALSE(classes.contains("ZZ32008"));
        std::vector<std::string> said;
        for (const Notification& n : o->document.notifications.notifications())
            if (n.message.starts_with("Left out")) said.push_back(n.message);
        EXPECT_EQ(said, std::vector<std::string>{"Left out 2 classes that no class number was left for, every number "
                                                 "up to 32767 being taken: \"ZZ32008\", \"ZZ32009\""});
    }
}

TEST(DxfReaderLoop, BinarySentinels) {
    struct Case {
        std::string input;
        std::string error;  // empty: reads
    };
    const std::string sentinel("AutoCAD Binary DXF\r\n\x1A\0", 22);
    // The first input has the 18 opening characters of the sentinel but the wrong bytes after
    // them. The other two hold the same drawing with one-byte and two-byte group codes, and both
    // widths must be recognised. The literal after \x02 is split because the E that follows would
    // be read as another hex digit.
    const Case cases[] = {
        {"AutoCAD Binary DXFxxxxxxxx", "Parse error: Invalid binary DXF sentinel"},
        {sentinel + "\0SECTION\0"s + "\x02" "ENTITIES\0"s + "\0ENDSEC\0"s + "\0EOF\0"s, ""},
        {sentinel + "\0\0SECTION\0"s + "\x02\0ENTITIES\0"s + "\0\0ENDSEC\0"s + "\0\0EOF\0"s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto o = read_text(c.input, false);
        if (c.error.empty()) {
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            EXPECT_EQ(o->stats.reader_counts[kSectionsRead], 1u);
            EXPECT_EQ(o->stats.reader_flags[kEofMarkerSeen], 1);
        } else {
            ASSERT_FALSE(o.has_value());
            EXPECT_EQ(o.error().to_string(), c.error);
        }
    }
    // Here the input ends inside the sentinel or right after it. That is reported as a failed read
    // of bytes, kind Io, whereas a malformed sentinel is a parse error.
    for (const std::string& short_input : {"AutoCAD Binary DXF\r\n"s, sentinel}) {
        auto o = read_text(short_input, false);
        ASSERT_FALSE(o.has_value());
        EXPECT_EQ(o.error().kind(), DxfError::Kind::Io);
    }
    // One byte short of the magic is text, and not a drawing.
    auto text = read_text("AutoCAD Binary DX", true);
    ASSERT_TRUE(text.has_value());
}

TEST(DxfReaderRecovery, SkipsToNextRecord) {
    // A bad group code line in ENTITIES: strict fails the read, failsafe
    // records the record and reads on to the end.
    const std::string text = "0\nSECTION\n2\nENTITIES\n0\nLINE\nbad\n8\n0\n0\nENDSEC\n0\nEOF\n";
    // The failed read uses up only the line bad, so the next pair is 8 with 0 and the one after it
    // is the ENDSEC at which recovery stops.
    auto strict = read_text(text, false);
    EXPECT_FALSE(strict.has_value());
    auto safe = read_text(text, true);
    ASSERT_TRUE(safe.has_value());
    ASSERT_FALSE(safe->stats.diagnostics.empty());
    const auto& d = safe->stats.diagnostics[0];
    EXPECT_EQ(d.code, "record-read-failed");
    EXPECT_EQ(d.section, std::optional<std::string>("ENTITIES"));
    EXPECT_TRUE(d.message.starts_with("Error reading ENTITIES record: "));
    EXPECT_EQ(safe->stats.reader_counts[kRecordsSkipped], 1u);
    EXPECT_EQ(safe->stats.reader_flags[kEofMarkerSeen], 1);
}

TEST(DxfReaderRecovery, SkipIsCappedAndResumesAfterTheCap) {
    std::string text = "bad\n";
    // No pair has code 0, so recovery finds no record start and only the cap ends the skip.
    for (int i = 1; i <= 5000; ++i) text += "8\n" + std::to_string(i) + "\n";
    auto bytes = support::as_bytes(text);
    XDataRecorder stream(std::make_unique<DxfTextReader>(
        std::make_unique<MemorySource>(std::vector<std::byte>(bytes.begin(), bytes.end()))));
    SectionReader section(stream, true);
    auto first = stream.read_pair();
    ASSERT_FALSE(first.has_value());
    section.recover_record(first.error());
    auto next = stream.read_pair();
    ASSERT_TRUE(next.has_value() && next->has_value());
    // Pairs 1 to 4096 were skipped, and reading goes on in step with the one after them.
    EXPECT_EQ((*next)->value, "4097");
    // One failed record counts once, however many pairs the skip ran over.
    EXPECT_EQ(section.records_recovered, 1u);
    ASSERT_EQ(section.recovery_errors.size(), 1u);
    EXPECT_EQ(section.recovery_errors[0].message, first.error().to_string());
}

TEST(DxfReaderRecovery, FailedSectionIsSkippedInFailsafeMode) {
    // A bad code line inside HEADER fails the section; the read goes on
    // after its ENDSEC and reaches EOF.
    const std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\nbad\n0\nENDSEC\n0\nEOF\n";
    auto strict = read_text(text, false);
    ASSERT_FALSE(strict.has_value());
    EXPECT_EQ(strict.error().kind(), DxfError::Kind::Parse);
    auto safe = read_text(text, true);
    ASSERT_TRUE(safe.has_value());
    ASSERT_EQ(codes(*safe), std::vector<std::string>{"section-read-failed"});
    const auto& d = safe->stats.diagnostics[0];
    EXPECT_EQ(d.section, std::optional<std::string>("HEADER"));
    // The failsafe diagnostic wraps the very text that the strict read returns as its error.
    EXPECT_EQ(d.message, "Error reading HEADER section: " + strict.error().to_string());
    EXPECT_EQ(d.stage, kDiagnosticSection);
    EXPECT_EQ(safe->stats.reader_counts[kRecordsSkipped], 1u);
    EXPECT_EQ(safe->stats.reader_flags[kEofMarkerSeen], 1);
    // The version was read before the bad line, and it is kept although its section failed.
    EXPECT_EQ(safe->document.version, DxfVersion::AC1015);
}

TEST(DxfReaderLoop, TextAndBinaryReadAlike) {
    const std::string text = dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1018"},
                                  {9, "$LTSCALE"}, {40, "2.5"}, {0, "ENDSEC"}, {0, "EOF"}});
    double ltscale = 2.5;
    std::string bin("AutoCAD Binary DXF\r\n\x1A\0", 22);
    // Writes a group code as two bytes, low byte first. The helper below adds a string as plain
    // bytes closed by a NUL.
    auto code = [&](int c) { bin += static_cast<char>(c & 0xFF); bin += static_cast<char>(c >> 8); };
    auto str = [&](int c, std::string v) { code(c); bin += v; bin += '\0'; };
    str(0, "SECTION"); str(2, "HEADER"); str(9, "$ACADVER"); str(1, "AC1018"); str(9, "$LTSCALE");
    code(40);
    // A real has no terminator: its eight raw bytes follow the code, in the byte order of the
    // machine that runs the test.
    bin.append(reinterpret_cast<const char*>(&ltscale), sizeof ltscale);
    str(0, "ENDSEC"); str(0, "EOF");
    auto a = read_text(text, false);
    auto b = read_text(bin, false);
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ(a->document.header, b->document.header);
    EXPECT_EQ(a->document.version, b->document.version);
    // Equal headers alone would also hold if both reads had missed the variable, so the value
    // itself is checked.
    EXPECT_EQ(b->document.header.ltscale, 2.5);
}

}  // namespace
