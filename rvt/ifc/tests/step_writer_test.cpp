/*
 * Checks the STEP writer from single values up to a whole file, comparing bytes exactly. The value
 * tests pin escaping, number and time formats, which the line tests then build on. A writer made
 * without a sink keeps its text in a buffer that the tests read directly; one with the in-memory
 * sink shows when full buffers are handed over and how a failure comes back. Finishing consumes
 * the writer as an rvalue, adds the end marker and returns either a byte count or the error.
 */
#include "rvt/ifc/step_writer.hpp"

#include <gtest/gtest.h>

#include "rvt/ifc/tests/step_checker.hpp"

namespace sw = rvt::ifc::step_writer;
using rvt::ifc::IfcModel;

namespace {

// Collects what reaches it; can be told to fail.
class MemorySink final : public sw::ByteSink {
public:
    // Counts the call before it may fail, so a test can see that a refused block was offered once.
    // A failing call keeps none of the bytes.
    std::expected<void, sw::WriteError> write_all(std::span<const std::byte> bytes) override {
        ++calls;
        if (fail) return std::unexpected(sw::WriteError{sw::WriteError::Kind::Io, 28, "no space left on device"});
        text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return {};
    }
    std::string text;
    int calls = 0;
    bool fail = false;
};

}  // namespace

// Quotes and backslashes double, control bytes become `\X\` with two hex digits, and other
// characters become `\X2\` or, beyond four hex digits, `\X4\` runs. Neighbouring characters each
// get their own run, and an ill-formed byte becomes U+FFFD. The text with a zero byte needs its
// explicit length, as a plain literal would end there.
TEST(StepWriterCore, EscapesEachScalarValue) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"it's", "it''s"},
        {"a\\b", "a\\\\b"},
        {"plain ~ text", "plain ~ text"},
        {"caf\xC3\xA9", "caf\\X2\\00E9\\X0\\"},
        {"a\tb", "a\\X\\09b"},
        {"line\n", "line\\X\\0A"},
        {"\x7F", "\\X\\7F"},
        {"\xF0\x9F\x98\x80", "\\X4\\0001F600\\X0\\"},
        {"\xC3\xA9\xC3\xA8", "\\X2\\00E9\\X0\\\\X2\\00E8\\X0\\"},
        {std::string_view("a\0b", 3), "a\\X\\00b"},
        {"\xFF", "\\X2\\FFFD\\X0\\"},
        {"it's a\\b caf\xC3\xA9's \xFF'", "it''s a\\\\b caf\\X2\\00E9\\X0\\''s \\X2\\FFFD\\X0\\''"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sw::escape(c.in), c.out) << c.in;
        // The in-place form, into a line and into any other output.
        fmt::memory_buffer line;
        fmt::format_to(fmt::appender(line), FMT_COMPILE("'{}'"), sw::Escaped{c.in});
        EXPECT_EQ(fmt::to_string(line), fmt::format("'{}'", c.out)) << c.in;
        std::string other;
        fmt::format_to(std::back_inserter(other), "{}", sw::Escaped{c.in});
        EXPECT_EQ(other, c.out) << c.in;
        // Sizes the output for the worst growth, as `escape_to` takes no limit, then cuts it to
        // the returned end. A lone 0xFF grows the most here: one byte becomes the 12 of
        // `\X2\FFFD\X0\`.
        std::string raw(c.in.size() * sw::kEscapedBytesPer, '\0');
        raw.resize(static_cast<std::size_t>(sw::escape_to(raw.data(), c.in) - raw.data()));
        EXPECT_EQ(raw, c.out) << c.in;
    }
}

// Texts of every length up to past two vectors, each with one byte that
// needs escaping at every place (or none), escaped in place into exactly
// the room promised and compared with the general escaper.
TEST(StepWriterCore, EscapesInPlaceAtEveryLengthAndPlace) {
    const std::string_view specials[] = {"'", "\\", "\t", "\x7F", "\xC3\xA9", "\xFF", std::string_view("\0", 1)};
    for (std::size_t length = 0; length <= 40; ++length) {
        constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyz0123456789 .,:;-_()~$#";
        std::string plain;
        for (std::size_t k = 0; k < length; ++k) plain.push_back(kPlain[k % kPlain.size()]);
        std::vector<std::string> texts{plain};
        for (const std::string_view special : specials) {
            // The upper bound is inclusive so that the special is also placed after the last plain
            // byte.
            for (std::size_t at = 0; at <= length; ++at) {
                std::string t = plain;
                t.insert(at, special);
                texts.push_back(t);
                // A second form adds a quote, 0 to 8 plain bytes and a closing backslash, so that
                // more escapes follow at varying distances and the very last byte needs one too.
                texts.push_back(t + "'" + std::string(length % 9, 'z') + "\\");
            }
        }
        for (const std::string& text : texts) {
            // Allocated to exactly the promised size, with nothing spare, so a memory checker can
            // notice a write past it. The empty text gets no room at all and must yield an empty
            // result.
            std::vector<char> room(text.size() * sw::kEscapedBytesPer);
            const char* end = sw::escape_to(room.data(), text);
            EXPECT_EQ(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())), sw::escape(text))
                << text;
        }
    }
}

// A token counts only when it stands whole, in the spelling the number formats write, and outside
// quotes: `infinity` and `NAN` do not match. A doubled quote closes and reopens the text, so `inf`
// in `'a''inf''b'` stays quoted, and an unclosed quote covers the rest. A token at the very end of
// the text still counts.
TEST(StepWriterCore, FindsNonFiniteTokensOutsideQuotes) {
    const struct {
        std::string_view text;
        bool non_finite;
    } cases[] = {
        {"IFCLABEL('NaN')", false},
        {"IFCREAL(NaN)", true},
        {"IFCCARTESIANPOINT((1.000000,-inf,0.000000))", true},
        {"IFCX(1.,inf", true},
        {"IFCX(+inf)", true},
        {"IFCX(infinity)", false},
        {"IFCX(NAN)", false},
        {"IFCX('a''inf''b',2.)", false},
        {"IFCX('unclosed inf", false},
        {"inf", true},
    };
    for (const auto& c : cases) EXPECT_EQ(sw::holds_non_finite(c.text), c.non_finite) << c.text;
}

// Rounding follows the exact binary value. 0.0078125 is an exact tie and goes to the even digit,
// 0.007812, while the double nearest 1.0000005 lies just above its tie and goes up to 1.000001.
// The sign survives rounding to zero and on infinity, but NaN is written without one.
TEST(StepWriterCore, WritesNumbersInFixedNotation) {
    const struct {
        double value;
        std::string_view six;
    } cases[] = {
        {1.5, "1.500000"},   {-0.25, "-0.250000"}, {0.0, "0.000000"},     {-0.0, "-0.000000"},
        {-1e-9, "-0.000000"}, {1e20, "100000000000000000000.000000"},     {0.0078125, "0.007812"},
        {1.0000005, "1.000001"}, {std::nan(""), "NaN"}, {-std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::format("{}", sw::R6{c.value}), c.six) << c.value;
    EXPECT_EQ(fmt::format("{}", sw::R9{0.5}), "0.500000000");
    EXPECT_EQ(fmt::format("{}", sw::R15{6.28}), "6.280000000000000");
}

// Covers seconds before 1970, where division must round down (-1 is the last second of 1969), the
// leap day of 2000, a century year that has one, and a year padded to four digits.
TEST(StepWriterCore, FormatsTimeStamps) {
    const struct {
        std::int64_t seconds;
        std::string_view text;
    } cases[] = {
        {0, "1970-01-01T00:00:00"},
        {-1, "1969-12-31T23:59:59"},
        {951782400, "2000-02-29T00:00:00"},
        {1700000000, "2023-11-14T22:13:20"},
        {-62135596800, "0001-01-01T00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(sw::format_time_stamp(c.seconds), c.text) << c.seconds;
}

// An empty name or description falls back to the defaults, and the time stamp defaults to second 0
// rather than the clock, which keeps the expected header fixed.
TEST(StepWriterCore, HeaderNamesTheModelAndGuardsTheComment) {
    EXPECT_EQ(sw::kDefaultDescription.size(), 96u);
    IfcModel unnamed;
    sw::StepWriter a(nullptr);
    a.emit_header(unnamed);
    EXPECT_EQ(a.buffer(),
              "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
              "FILE_NAME('Untitled.ifc','1970-01-01T00:00:00',('vossrel'),('skelvane/rvt'),'vossrel 0.25.0',"
              "'vossrel STEP writer','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\n/* " +
                  std::string(sw::kDefaultDescription) + " */\n");

    IfcModel named;
    named.name = "O'Neil";
    named.description = "a */ b";
    sw::StepWriter b(nullptr, 1, 951782400);
    b.emit_header(named);
    EXPECT_NE(b.buffer().find("FILE_NAME('O''Neil.ifc','2000-02-29T00:00:00',"), std::string::npos);
    EXPECT_NE(b.buffer().find("/* a * / b */\n"), std::string::npos);
}

// "First" means first written, not lowest number: #3 is written before the reserved #2, so #3 is
// the one reported although both hold bad values. The error comes only at finishing and does not
// hold back any text.
TEST(StepWriterCore, NumbersLinesAndReportsTheFirstNonFiniteEntity) {
    MemorySink sink;
    sw::StepWriter w(&sink);
    EXPECT_EQ(w.emit("IFCREAL({})", sw::R6{1.0}), 1u);
    const auto reserved = w.reserve();
    EXPECT_EQ(w.emit("IFCREAL({})", sw::R6{std::nan("")}), 3u);
    w.emit_entity(reserved, "IFCREAL(inf)");
    w.emit_line("NaN");
    EXPECT_EQ(w.first_non_finite_id(), 3u);
    auto r = std::move(w).finish_to_sink();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, sw::WriteError::Kind::InvalidData);
    EXPECT_EQ(r.error().message,
              "entity #3 holds a number that is not finite (NaN or infinity), which an IFC file cannot hold");
    // The text still reached the sink in full.
    EXPECT_EQ(sink.text, "#1=IFCREAL(1.000000);\n#3=IFCREAL(NaN);\n#2=IFCREAL(inf);\nNaN\nEND-ISO-10303-21;\n");
}

// Entity numbers across every carry of their digits, in turn and after
// numbers reserved earlier or skipped, in both line forms.
TEST(StepWriterCore, NumbersEntitiesAcrossCarries) {
    // Each start uses six numbers. From 99'999'997 the reserved one is 99'999'997, the loop takes
    // 99'999'998 to 100'000'000 and the last two lines end at 100'000'002. The last start leaves 6
    // below the maximum, so the highest number used is the maximum minus 1 and nothing wraps.
    for (const std::uint64_t first : {std::uint64_t{1}, std::uint64_t{8}, std::uint64_t{98}, std::uint64_t{99'999'997},
                                      std::uint64_t{999'999'999'998}, std::numeric_limits<std::uint64_t>::max() - 6}) {
        sw::StepWriter w(nullptr, first);
        std::string want;
        const std::uint64_t reserved = w.reserve();
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t n = w.emit(FMT_COMPILE("IFCX({})"), k);
            want += fmt::format("#{}=IFCX({});\n", n, k);
        }
        // The reserved number is written after higher ones, so this line must not take its digits
        // from the line before it.
        w.emit_entity(reserved, "IFCY()");
        want += fmt::format("#{}=IFCY();\n", reserved);
        const std::uint64_t n = w.emit("IFCZ({})", 1);
        want += fmt::format("#{}=IFCZ(1);\n", n);
        // This number was never reserved; `emit_entity` writes the number it is given.
        w.emit_entity(n + 1, "IFCW()");
        want += fmt::format("#{}=IFCW();\n", n + 1);
        EXPECT_EQ(w.buffer(), want) << first;
    }
}

// Long runs of numbers in turn: every carry of the last digits, partial
// and whole, and the step from eight digits to nine.
TEST(StepWriterCore, NumbersLongRunsInTurn) {
    // The runs end at 1199, 1'235'759 and 100'000'189, so the first grows from one digit to four
    // and the last passes from eight digits to nine.
    for (const std::uint64_t first : {std::uint64_t{0}, std::uint64_t{1'234'560}, std::uint64_t{99'998'990}}) {
        sw::StepWriter w(nullptr, first);
        std::string want;
        for (int k = 0; k < 1200; ++k) {
            const std::uint64_t n = w.emit(FMT_COMPILE("IFCX()"));
            want += fmt::format("#{}=IFCX();\n", n);
        }
        EXPECT_EQ(w.buffer(), want) << first;
    }
}

// A line through a compiled template: its bytes and whether it was taken
// for one that holds a non-finite number.
template <typename Compiled, typename... Args>
void expect_compiled_line(const Compiled& format, std::string_view text, bool non_finite, const Args&... args) {
    // Starting at 7 fixes the number in the expected line. The writer's own verdict and the scan
    // of the finished text must agree, because the compiled path may judge a line from its
    // template and arguments.
    sw::StepWriter w(nullptr, 7);
    EXPECT_EQ(w.emit(format, args...), 7u);
    EXPECT_EQ(w.buffer(), fmt::format("#7={};\n", text));
    EXPECT_EQ(w.first_non_finite_id().has_value(), non_finite) << text;
    EXPECT_EQ(sw::holds_non_finite(text), non_finite) << text;
}

TEST(StepWriterCore, CompiledTemplatesWriteTheirLinesInPlace) {
    // A template is plain only if it holds bare `{}` marks, as many as its arguments, and no
    // doubled braces or format specs. The second flag concerns the literal text alone: a NaN
    // spelled in the template sets it, while one that may arrive through an argument does not.
    static_assert(sw::detail::split_template<2>("IFCX(#{},{})").plain);
    static_assert(!sw::detail::split_template<1>("IFCX('{{}}',{})").plain);
    static_assert(!sw::detail::split_template<1>("IFCX({:x})").plain);
    static_assert(!sw::detail::split_template<1>("IFCX({},{})").plain);
    static_assert(sw::detail::split_template<0>("IFCREAL(NaN)").may_name_non_finite);
    static_assert(!sw::detail::split_template<1>("IFCREAL({})").may_name_non_finite);
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    expect_compiled_line(FMT_COMPILE("IFCCARTESIANPOINT(({},{},{}))"),
                         "IFCCARTESIANPOINT((1.500000,-0.000000,100000000000000000000.000000))", false, sw::R6{1.5},
                         sw::R6{-0.0}, sw::R6{1e20});
    expect_compiled_line(FMT_COMPILE("IFCX({},{},{})"), "IFCX(NaN,-inf,0.250000000)", true, sw::R6{nan}, sw::R15{-inf},
                         sw::R9{0.25});
    // The `#` before the value makes `#NaN` a different token, so even a NaN argument leaves this
    // line unmarked.
    expect_compiled_line(FMT_COMPILE("IFCX(#{})"), "IFCX(#NaN)", false, sw::R6{nan});
    // Takes the integer extremes of both signs, and an `unsigned char`, which must come out as the
    // number 200 and not as a character.
    expect_compiled_line(FMT_COMPILE("IFCX(#{},{},{},{})"), "IFCX(#18446744073709551615,-9223372036854775808,0,200)",
                         false, std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                         std::size_t{0}, static_cast<unsigned char>(200));
    expect_compiled_line(FMT_COMPILE("IFCLABEL('{}')"), "IFCLABEL('it''s \\X2\\FFFD\\X0\\')", false,
                         sw::Escaped{"it's \xFF"});
    // Text arguments are judged as well: an unquoted `inf` marks the line although no number was
    // passed. The two adjacent marks join into `ab`.
    expect_compiled_line(FMT_COMPILE("IFCX({},{}{})"), "IFCX(inf,ab)", true, std::string("inf"), std::string_view("a"),
                         "b");
    expect_compiled_line(FMT_COMPILE("IFCX({})"), "IFCX(NaN)", true, static_cast<const char*>("NaN"));
    expect_compiled_line(FMT_COMPILE("IFCREAL(NaN)"), "IFCREAL(NaN)", true);
    // The doubled braces make this template not plain, yet the line must come out the same as
    // `fmt` would write it.
    expect_compiled_line(FMT_COMPILE("IFCX('{{}}',{})"), "IFCX('{}',1)", false, 1);
    // The most a text can grow by escaping.
    const std::string ill_formed(3000, '\xFF');
    // Each of the 3000 bytes becomes 12, so the text alone takes 36,000 bytes in the line.
    expect_compiled_line(FMT_COMPILE("IFCLABEL('{}')"), "IFCLABEL('" + sw::escape(ill_formed) + "')", false,
                         sw::Escaped{ill_formed});
}

// Lines of 61 or 62 bytes ("#12345=IFCLABEL('x...x');" and a line feed):
// enough of them for the given number of full buffers.
namespace {
// The count is rounded down and lines with short numbers are smaller, so the total falls slightly
// below the request. Callers ask for fractions such as 2.4 to stay well away from a block
// boundary.
int label_lines_for(double blocks) { return static_cast<int>(blocks * sw::StepWriter::kFlushBytes / 61.5); }
}  // namespace

// The result counts bytes handed to a sink, hence 0 here, even though the buffer has grown past
// the size that would otherwise trigger a handover.
TEST(StepWriterCore, WithoutASinkEverythingStaysInTheBuffer) {
    sw::StepWriter w(nullptr);
    for (int k = 0; k < label_lines_for(2.4); ++k) w.emit("IFCLABEL('{}')", std::string(40, 'x'));
    auto r = std::move(w).finish_to_sink();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 0u);
    EXPECT_GT(w.buffer().size(), sw::StepWriter::kFlushBytes);  // NOLINT: the buffer outlives finishing
    EXPECT_TRUE(w.buffer().ends_with("END-ISO-10303-21;\n"));
}

TEST(StepWriterCore, HandsFullBuffersToTheSinkAndKeepsTheFirstFailure) {
    MemorySink sink;
    sw::StepWriter w(&sink);
    std::string expected;
    for (int k = 0; k < label_lines_for(2.4); ++k) {
        const auto n = w.emit("IFCLABEL('{}')", std::string(40, 'x'));
        expected += fmt::format("#{}=IFCLABEL('{}');\n", n, std::string(40, 'x'));
    }
    // About 2.4 blocks so far: two full ones handed over.
    EXPECT_EQ(sink.calls, 2);
    // A lower bound only, since a handover may carry somewhat more than the flush size.
    EXPECT_GE(sink.text.size(), 2 * sw::StepWriter::kFlushBytes);
    // Finishing hands over the remaining 0.4 block together with the end marker, and the returned
    // count covers everything, marker included.
    auto r = std::move(w).finish_to_sink();
    ASSERT_TRUE(r.has_value());
    expected += "END-ISO-10303-21;\n";
    EXPECT_EQ(sink.text, expected);
    EXPECT_EQ(*r, expected.size());

    MemorySink failing;
    failing.fail = true;
    sw::StepWriter f(&failing);
    // Enough text for three handovers, so a writer that kept trying after the first refusal would
    // show more than one call.
    for (int k = 0; k < label_lines_for(3.6); ++k) f.emit("IFCLABEL('{}')", std::string(40, 'x'));
    EXPECT_EQ(failing.calls, 1);  // nothing more is handed over after a failure
    // The sink's error from the earlier handover is kept until now and returned unchanged, because
    // `emit` itself returns only a number.
    auto e = std::move(f).finish_to_sink();
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(e.error().kind, sw::WriteError::Kind::Io);
    EXPECT_EQ(e.error().message, "no space left on device");
}

// Lines longer than the room kept free, in both forms, among short ones,
// across full buffers: the sink gets every byte in order.
TEST(StepWriterCore, LongLinesReachTheSinkWhole) {
    MemorySink sink;
    sw::StepWriter w(&sink);
    std::string expected;
    // The sizes alternate between short and very long, so a long line meets both a nearly empty
    // and a partly filled buffer, and the run ends with an empty text.
    for (const std::size_t size : {std::size_t{1}, std::size_t{9000}, std::size_t{300'000}, std::size_t{5},
                                   std::size_t{1'500'000}, std::size_t{700'000}, std::size_t{0}}) {
        const std::string text(size, 'y');
        const auto a = w.emit(FMT_COMPILE("IFCLABEL('{}')"), sw::Escaped{text});
        const auto b = w.emit("IFCTEXT('{}')", text);
        // A short line after each long pair shows that normal writing resumes at the right place.
        const auto c = w.emit(FMT_COMPILE("IFCREAL({})"), sw::R6{0.5});
        expected += fmt::format("#{}=IFCLABEL('{}');\n#{}=IFCTEXT('{}');\n#{}=IFCREAL(0.500000);\n", a, text, b, text, c);
    }
    auto r = std::move(w).finish_to_sink();
    ASSERT_TRUE(r.has_value());
    expected += "END-ISO-10303-21;\n";
    EXPECT_EQ(sink.text, expected);
    EXPECT_EQ(*r, expected.size());
}

// Pins the entities that are written even with no content: owner, units, context, project, site
// and building. A changed default text, order or GlobalId shows up here as a byte difference.
TEST(StepWriterCore, EmptyModelWritesTheTwentyFourEntityFile) {
    const std::string text = rvt::ifc::testing::write_model(IfcModel{});
    const std::string expected =
        "ISO-10303-21;\n"
        "HEADER;\n"
        "FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
        "FILE_NAME('Untitled.ifc','1970-01-01T00:00:00',('vossrel'),('skelvane/rvt'),'vossrel 0.25.0',"
        "'vossrel STEP writer','');\n"
        "FILE_SCHEMA(('IFC4'));\n"
        "ENDSEC;\n"
        "/* Written by vossrel, the Revit reader and IFC writer of skelvane; source: skelvane/rvt, git tree. */\n"
        "DATA;\n"
        "#1=IFCPERSON($,$,'vossrel',$,$,$,$,$);\n"
        "#2=IFCORGANIZATION($,'vossrel','vossrel, the Revit reading library of skelvane',$,$);\n"
        "#3=IFCPERSONANDORGANIZATION(#1,#2,$);\n"
        "#4=IFCAPPLICATION(#2,'0.25.0','vossrel','vossrel');\n"
        "#5=IFCOWNERHISTORY(#3,#4,$,.NOCHANGE.,$,$,$,0);\n"
        "#6=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
        "#7=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n"
        "#8=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n"
        "#9=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
        "#10=IFCSIUNIT(*,.MASSUNIT.,.KILO.,.GRAM.);\n"
        "#11=IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.);\n"
        "#12=IFCUNITASSIGNMENT((#6,#7,#8,#9,#10,#11));\n"
        "#13=IFCCARTESIANPOINT((0.,0.,0.));\n"
        "#14=IFCDIRECTION((0.,0.,1.));\n"
        "#15=IFCDIRECTION((1.,0.,0.));\n"
        "#16=IFCAXIS2PLACEMENT3D(#13,#14,#15);\n"
        "#17=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-5,#16,$);\n"
        "#18=IFCPROJECT('1q9G7lwV_Doun18fdT6toQ',#5,'Untitled','Exported by vossrel',$,$,$,(#17),#12);\n"
        "#19=IFCLOCALPLACEMENT($,#16);\n"
        "#20=IFCSITE('1kGcAyr9M219YUrAmEZ069',#5,'Default Site',$,$,#19,$,'Default Site',.ELEMENT.,$,$,$,$,$);\n"
        "#21=IFCLOCALPLACEMENT(#19,#16);\n"
        "#22=IFCBUILDING('0BlZW$QTU4Mw7jkA1ahdjj',#5,'Default Building',$,$,#21,$,'Default Building',.ELEMENT.,$,$,"
        "$);\n"
        "#23=IFCRELAGGREGATES('2sEpVHO_cDj9pl5t1ifAm2',#5,$,$,#18,(#20));\n"
        "#24=IFCRELAGGREGATES('1Je3CMO8Q2WPU$HqV4tudg',#5,$,$,#20,(#22));\n"
        "ENDSEC;\n"
        "END-ISO-10303-21;\n";
    EXPECT_EQ(text, expected);
    // The exact comparison would accept a mistake copied into the expected text, so the checker
    // also tests its structure: unique numbers, defined references and well-formed GlobalIds.
    EXPECT_EQ(rvt::ifc::testing::check_step(text), std::vector<std::string>{});
    // Two runs of the same model are alike byte for byte.
    EXPECT_EQ(rvt::ifc::testing::write_model(IfcModel{}), text);
}
