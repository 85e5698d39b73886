#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <tuple>

#include "plotwerk/io/dxf/reader/binary_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "plotwerk/value_shape.hpp"
#include "plotwerk/tests/text_draws.hpp"
#include "support/byte_cursor.hpp"
#include "support/number.hpp"
#include "support/text.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using plotwerk::DxfError;
using plotwerk::Handle;
using namespace std::string_literals;

std::unique_ptr<ByteSource> memory(std::string_view s) {
    auto b = support::as_bytes(s);
    return std::make_unique<MemorySource>(std::vector<std::byte>(b.begin(), b.end()));
}

DxfTextReader text_reader(std::string_view s, std::size_t buffer = BufferedSource::kBufferSize) {
    return DxfTextReader(memory(s), buffer);
}

struct Pair {
    std::int32_t code;
    std::string value;
    friend bool operator==(const Pair&, const Pair&) = default;
};

std::ostream& operator<<(std::ostream& os, const Pair& p) { return os << p.code << ":" << p.value; }

// Reads to the end; an error ends the list with code -99999 and its text.
template <typename Next>
std::vector<Pair> collect(Next next) {
    std::vector<Pair> out;
    for (int guard = 0; guard < 10000; ++guard) {
        auto p = next();
        if (!p) {
            out.push_back({-99999, p.error().to_string()});
            break;
        }
        if (!*p) break;
        out.push_back({(*p)->code, std::string((*p)->value)});
    }
    return out;
}

std::vector<Pair> read_all(DxfStreamReader& r) {
    return collect([&r] { return r.read_pair(); });
}

// The same through views.
std::vector<Pair> read_all_views(DxfTextReader& r) {
    return collect([&r] { return r.read_view(); });
}

std::vector<Pair> read_text(std::string_view s, std::size_t buffer = BufferedSource::kBufferSize) {
    DxfTextReader r = text_reader(s, buffer);
    return read_all(r);
}

Pair error(std::string text) { return {-99999, std::move(text)}; }

// A binary DXF image of a pair list, values stored by their code's type.
std::string binary_image(const std::vector<Pair>& pairs, bool one_byte_codes) {
    std::string out(kBinarySentinel);
    auto put = [&out](auto v) {
        char b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        out.append(b, sizeof v);
    };
    for (const Pair& p : pairs) {
        if (one_byte_codes && p.code >= 0 && p.code < 255) {
            out.push_back(static_cast<char>(p.code));
        } else {
            if (one_byte_codes) out.push_back('\xFF');
            put(static_cast<std::int16_t>(p.code));
        }
        switch (GroupCodeValueType::from_raw_code(p.code)) {
            case GroupCodeValueType::Bool:
                out.push_back(p.value == "0" ? '\0' : '\1');
                break;
            case GroupCodeValueType::Byte:
            case GroupCodeValueType::Int16:
                put(static_cast<std::int16_t>(std::stoi(p.value)));
                break;
            case GroupCodeValueType::Int32:
                put(static_cast<std::int32_t>(std::stol(p.value)));
                break;
            case GroupCodeValueType::Int64:
                put(static_cast<std::int64_t>(std::stoll(p.value)));
                break;
            case GroupCodeValueType::Double:
                put(*support::number::parse_double(p.value));
                break;
            case GroupCodeValueType::Binary: {
                std::vector<std::uint8_t> bytes;
                append_hex_bytes(bytes, p.value);
                out.push_back(static_cast<char>(bytes.size()));
                out.append(bytes.begin(), bytes.end());
                break;
            }
            default:
                out += p.value;
                out.push_back('\0');
        }
    }
    return out;
}

DxfBinaryReader binary_reader(std::string_view image, bool one_byte_codes) {
    DxfBinaryReader r(memory(image));
    r.set_one_byte_codes(one_byte_codes);
    return r;
}

std::vector<Pair> read_binary(std::string_view image, bool one_byte_codes) {
    DxfBinaryReader r = binary_reader(image, one_byte_codes);
    return read_all(r);
}

// The pairs of a sample file as written (kWritten: a comment among them)
// and as read (kSample: a comment is no part of the drawing and is not
// given).
const std::vector<Pair> kWritten = {
    {0, "SECTION"},  {2, "ENTITIES"}, {0, "LINE"}, {5, "2A"},          {8, "Layer \u00E9"},  {10, "1.5"},
    {20, "-0.25"},   {30, "1e+20"},   {62, "-7"},  {90, "70000"},      {160, "-9000000000"}, {290, "1"},
    {310, "0AFF00"}, {1001, "APP"},   {1071, "3"}, {999, "a comment"}, {0, "ENDSEC"},        {0, "EOF"},
};
const std::vector<Pair> kSample = [] {
    std::vector<Pair> read;
    for (const Pair& p : kWritten)
        if (p.code != 999) read.push_back(p);
    return read;
}();

std::string text_image(const std::vector<Pair>& pairs, std::string_view eol) {
    std::string out;
    for (const Pair& p : pairs) out += fmt::format("{:>3}{}{}{}", p.code, eol, p.value, eol);
    return out;
}

TEST(TextReader, LineEndsBuffersAndTheLastLine) {
    EXPECT_EQ(read_text(text_image(kWritten, "\n")), kSample);
    EXPECT_EQ(read_text(text_image(kWritten, "\r\n")), kSample);
    // Lines across buffer boundaries read the same.
    EXPECT_EQ(read_text(text_image(kWritten, "\r\n"), 3), kSample);
    EXPECT_EQ(read_text(" 0\nEOF"), (std::vector<Pair>{{0, "EOF"}}));
    // Value text is never trimmed; the code line may have spaces around it.
    EXPECT_EQ(read_text("  8 \r\n  spaced  \r\n"), (std::vector<Pair>{{8, "  spaced  "}}));
    // A carriage return alone does not end a line.
    EXPECT_EQ(read_text("1\na\rb\n"), (std::vector<Pair>{{1, "a\rb"}}));
    EXPECT_EQ(read_text(""), std::vector<Pair>{});
}

TEST(TextReader, Errors) {
    struct Case {
        std::string in;
        std::vector<Pair> out;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "0\nSECTION\n",
         {error("Parse error: Invalid DXF code at line 1: '\xEF\xBB\xBF"
                "0'")}},
        {"0\nA\n0\nB\n0\nC\nabc\nx\n",
         {{0, "A"}, {0, "B"}, {0, "C"}, error("Parse error: Invalid DXF code at line 7: 'abc'")}},
        {"\nx\n", {error("Parse error: Invalid DXF code at line 1: ''")}},
        {"1.5\nx\n", {error("Parse error: Invalid DXF code at line 1: '1.5'")}},
        {"2147483648\nx\n", {error("Parse error: Invalid DXF code at line 1: '2147483648'")}},
        {"+-1\nx\n", {error("Parse error: Invalid DXF code at line 1: '+-1'")}},
        {"\xFF\nx\n", {error("Parse error: Invalid UTF-8 in code at line 1: '\uFFFD'")}},
        {"0\nA\n0\n", {{0, "A"}, error("Parse error: Unexpected EOF after code 0 at line 3")}},
        {"0\nA\n 70\r\n", {{0, "A"}, error("Parse error: Unexpected EOF after code 70 at line 3")}},
        {"+5\nx\n-3\ny\n", {{5, "x"}, {-3, "y"}}},
        // Long runs of leading zeros and the 32-bit ends.
        {"000000000000070\n1\n-2147483648\ny\n", {{70, "1"}, {INT32_MIN, "y"}}},
        {"-2147483649\nx\n", {error("Parse error: Invalid DXF code at line 1: '-2147483649'")}},
        // White space pads a code, Unicode white space included (a tab, a
        // carriage return left by a doubled line end, a no-break space); a
        // control byte that is none, or white space among the digits, is
        // no part of one.
        {"\xC2\xA0" "8\xE2\x80\x83\nx\n", {{8, "x"}}},
        {"0\nA\n 1\x0B\nx\n", {{0, "A"}, {1, "x"}}},
        {"\t10\nx\n", {{10, "x"}}},
        {" 10\r\r\nx\n", {{10, "x"}}},
        {"0\nA\n 1\x01\nx\n", {{0, "A"}, error("Parse error: Invalid DXF code at line 3: ' 1\x01'")}},
        {"1\t0\nx\n", {error("Parse error: Invalid DXF code at line 1: '1\t0'")}},
        {"8\xC2\n", {error("Parse error: Invalid UTF-8 in code at line 1: '8\uFFFD'")}},
        // Three-character code lines, the common width (each value one its
        // code can have).
        {"  0\na\n 10\n1.5\n330\n1C\n007\nd\n+10\n2\n-10\nf\n", {{0, "a"}, {10, "1.5"}, {330, "1C"}, {7, "d"}, {10, "2"}, {-10, "f"}}},
        {"1 0\nx\n", {error("Parse error: Invalid DXF code at line 1: '1 0'")}},
        {"10 \n3\n 1 \ny\n", {{10, "3"}, {1, "y"}}},
        {" 1:\nx\n", {error("Parse error: Invalid DXF code at line 1: ' 1:'")}},
        {"/10\nx\n", {error("Parse error: Invalid DXF code at line 1: '/10'")}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_text(c.in), c.out) << c.in;
}

TEST(TextReader, CaretsAndEscapes) {
    struct Case {
        std::string value;
        std::string text;
    };
    const Case cases[] = {
        {"A^JB", "A\nB"},
        {"^^J", "^\n"},
        {"a^ b", "a^b"},
        {"^x^", "^x^"},
        {"^M^I", "\r\t"},
        {"^ J", "^J"},
        {"\\U+0041b", "Ab"},
        {"\\M+18140", "\u3000"},
        {"\\U+D83D\\U+DE00", "\U0001F600"},
        {"0123456789abcdef^J", "0123456789abcdef\n"},
        {"abcdefg^Jx", "abcdefg\nx"},
        {"long value with a \\U+0041 escape", "long value with a A escape"},
        {"\\u+0041", "\\u+0041"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_text("1\n" + c.value + "\n"), (std::vector<Pair>{{1, c.text}})) << c.value;
    }
    // Bytes that are not UTF-8 are kept as ISO 8859-1 characters.
    EXPECT_EQ(read_text("1\ncaf\xE9\n"), (std::vector<Pair>{{1, "caf\u00E9"}}));
    EXPECT_EQ(read_text("1\n12345678\xE9\n"), (std::vector<Pair>{{1, "12345678\u00E9"}}));
    EXPECT_EQ(read_text("1\n\xE9"
                        "2345678abc\n"),
              (std::vector<Pair>{{1,
                                  "\u00E9"
                                  "2345678abc"}}));
}

// A control byte at every place of values of every length up to two words
// and a bit: damage only where the code says so (a NUL anywhere, another
// control byte in a typed value), else the value is read as written, and
// the letters around it never look like damage.
TEST(TextReader, ControlBytesAtEveryPlaceOfAValue) {
    struct Case {
        std::int32_t code;
        char byte;
        bool damage;
    };
    const Case cases[] = {{1, '\t', false}, {1, '\x01', false}, {1, '\0', true}, {70, '\x02', true}, {40, '\t', false}};
    for (const Case& c : cases) {
        for (std::size_t n = 1; n <= 17; ++n) {
            EXPECT_EQ(read_text(fmt::format("{}\n{}\n", c.code, std::string(n, '7'))),
                      (std::vector<Pair>{{c.code, std::string(n, '7')}}));
            for (std::size_t at = 0; at < n; ++at) {
                std::string value(n, '7');
                value[at] = c.byte;
                SCOPED_TRACE(fmt::format("code {} length {} at {}", c.code, n, at));
                const auto pairs = read_text(fmt::format("{}\n{}\n", c.code, value));
                ASSERT_EQ(pairs.size(), 1u);
                if (c.damage) {
                    EXPECT_EQ(pairs[0].code, -99999);
                    EXPECT_TRUE(pairs[0].value.find("Invalid value for group code") != std::string::npos) << pairs[0].value;
                } else {
                    EXPECT_EQ(pairs[0], (Pair{c.code, value}));
                }
            }
        }
    }
}

TEST(TextReader, EncodingAppliesToValuesOnly) {
    DxfTextReader r = text_reader("1\n\xC0\xC1\n1\n\xC0\\U+4E2D\n  1\n\xE9\n");
    auto first = r.read_pair();
    EXPECT_EQ((*first)->value, "\u00C0\u00C1");
    r.set_encoding(encoding_from_code_page("ANSI_1251"));
    EXPECT_EQ((*r.read_pair())->value, "\u0410\u4E2D");
    r.set_encoding(std::nullopt);
    EXPECT_EQ((*r.read_pair())->value, "\u00E9");
}

TEST(TextReader, DiagnosticContextAndReset) {
    std::string image = "0\nDIMSTYLE\n5\n1F\n105\n2A\n0\nLINE\n5\n 3B \n0\nTEXT\n5\nnot a handle\n";
    DxfTextReader r = text_reader(image);
    auto ctx = [&r] { return r.diagnostic_context(); };
    ASSERT_TRUE(r.read_pair());
    EXPECT_EQ(ctx().record_type, "DIMSTYLE");
    EXPECT_EQ(ctx().byte_offset, 0u);
    EXPECT_EQ(ctx().line, 1u);
    ASSERT_TRUE(r.read_pair());  // code 5 in a DIMSTYLE record leaves the handle alone
    EXPECT_EQ(ctx().handle, std::nullopt);
    EXPECT_EQ(ctx().line, 3u);
    EXPECT_EQ(ctx().byte_offset, 11u);
    ASSERT_TRUE(r.read_pair());
    EXPECT_EQ(ctx().handle, Handle(0x2A));
    ASSERT_TRUE(r.read_pair());
    EXPECT_EQ(ctx().record_type, "LINE");
    EXPECT_EQ(ctx().handle, std::nullopt);
    ASSERT_TRUE(r.read_pair());
    EXPECT_EQ(ctx().handle, Handle(0x3B));
    ASSERT_TRUE(r.read_pair());
    ASSERT_TRUE(r.read_pair());
    EXPECT_EQ(ctx().record_type, "TEXT");
    EXPECT_EQ(ctx().handle, std::nullopt);
    EXPECT_EQ(r.lines_read(), 14u);
    EXPECT_EQ(r.bytes_read(), image.size());

    // A peek reads ahead and sets the context; the slot survives until read.
    ASSERT_TRUE(r.reset());
    EXPECT_EQ(r.diagnostic_context(), DiagnosticContext{});
    EXPECT_EQ(r.lines_read(), 0u);
    EXPECT_EQ(*r.peek_code(), 0);
    EXPECT_EQ(ctx().record_type, "DIMSTYLE");
    EXPECT_EQ(*r.peek_code(), 0);
    auto again = r.read_pair();
    EXPECT_EQ((*again)->value, "DIMSTYLE");
    EXPECT_EQ((*r.read_pair())->code, 5);
}

// Views give the pairs, counters and context that read_pair gives, whatever
// the value needs (plain, carets, escapes, another code page, ISO 8859-1)
// and wherever the buffer ends.
TEST(TextReader, ViewsReadAsPairsDo) {
    const std::string samples[] = {
        text_image(kWritten, "\n"),
        text_image(kWritten, "\r\n"),
        "1\nA^JB\n1\n\\U+0041b\n  1\ncaf\xE9\n1\n12345678\xE9\n0\nLINE\n5\n2A\n999\nlong value with a ^ caret\n",
        "0\nA\n1\nlast line without a line feed\r",
        "0\nA\nabc\nx\n",
        "0\nA\n0\n",
    };
    for (const std::string& image : samples) {
        for (std::size_t buffer : {std::size_t{3}, std::size_t{7}, BufferedSource::kBufferSize}) {
            for (bool code_page : {false, true}) {
                SCOPED_TRACE(testing::Message() << support::text::quoted(image) << " " << buffer << " " << code_page);
                DxfTextReader pairs = text_reader(image, buffer);
                DxfTextReader views = text_reader(image, buffer);
                if (code_page) {
                    pairs.set_encoding(encoding_from_code_page("ANSI_1251"));
                    views.set_encoding(encoding_from_code_page("ANSI_1251"));
                }
                EXPECT_EQ(read_all_views(views), read_all(pairs));
                EXPECT_EQ(views.lines_read(), pairs.lines_read());
                EXPECT_EQ(views.bytes_read(), pairs.bytes_read());
                EXPECT_EQ(views.diagnostic_context(), pairs.diagnostic_context());
            }
        }
    }
    // A peeked or pushed-back pair comes first, then the file goes on.
    DxfTextReader r = text_reader("1\na\n2\nb\n3\nc\n");
    EXPECT_EQ(*r.peek_code(), 1);
    auto peeked = r.read_view();
    ASSERT_TRUE(peeked && *peeked);
    EXPECT_EQ((*peeked)->code, 1);
    EXPECT_EQ((*peeked)->value, "a");
    auto next = r.read_view();
    EXPECT_EQ((*next)->value, "b");
    r.push_back(DxfCodePair(7, "pushed"));
    EXPECT_EQ(read_all_views(r), (std::vector<Pair>{{7, "pushed"}, {3, "c"}}));
    EXPECT_EQ(r.diagnostic_context().line, 5u);
}

TEST(PairReaders, PushBackSlotAndRecorderStack) {
    DxfTextReader r = text_reader("1\na\n2\nb\n");
    r.push_back(DxfCodePair(7, "first"));
    r.push_back(DxfCodePair(8, "second"));
    EXPECT_EQ(read_all(r), (std::vector<Pair>{{8, "second"}, {1, "a"}, {2, "b"}}));
    EXPECT_EQ(*r.peek_code(), std::nullopt);

    XDataRecorder rec(std::make_unique<DxfTextReader>(memory("1\na\n")));
    rec.push_back(DxfCodePair(7, "first"));
    rec.push_back(DxfCodePair(8, "second"));
    EXPECT_EQ(*rec.peek_code(), 8);
    EXPECT_EQ(read_all(rec), (std::vector<Pair>{{8, "second"}, {7, "first"}, {1, "a"}}));
    rec.push_back(DxfCodePair(9, "x"));
    ASSERT_TRUE(rec.reset());
    EXPECT_EQ(read_all(rec), (std::vector<Pair>{{1, "a"}}));
}

TEST(PairReaders, RecorderKeepsExtendedDataOfOneRecord) {
    std::string image = text_image({{0, "LINE"},
                                    {5, " 2A "},
                                    {8, "0"},
                                    {1001, "APP"},
                                    {1000, "s"},
                                    {1070, "3"},
                                    {105, "FF"},
                                    {1000, "not in xdata"},
                                    {0, "CIRCLE"},
                                    {5, "2B"},
                                    {1001, "B"}},
                                   "\n");
    XDataRecorder rec(std::make_unique<DxfTextReader>(memory(image)));
    ASSERT_TRUE(rec.read_pair());
    rec.record_xdata(true);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(rec.read_pair());
    // Pairs given back are not recorded a second time.
    auto zero = rec.read_pair();
    rec.push_back(std::move(**zero));
    ASSERT_TRUE(rec.read_pair());
    RecordedXData x = rec.take_recorded_xdata();
    EXPECT_EQ(x.handle_text, "2A");
    std::vector<Pair> got;
    for (const auto& p : x.pairs) got.push_back({p.code, p.value});
    EXPECT_EQ(got, (std::vector<Pair>{{1001, "APP"}, {1000, "s"}, {1070, "3"}}));
    EXPECT_TRUE(rec.take_recorded_xdata().pairs.empty());
    // Recording goes on until switched off, and starts anew when switched on.
    ASSERT_TRUE(rec.read_pair());
    rec.record_xdata(true);
    ASSERT_TRUE(rec.read_pair());
    RecordedXData y = rec.take_recorded_xdata();
    EXPECT_EQ(y.handle_text, std::nullopt);
    ASSERT_EQ(y.pairs.size(), 1u);
    EXPECT_EQ(y.pairs[0].value, "B");
    rec.record_xdata(false);
    EXPECT_EQ(rec.diagnostic_context().record_type, "CIRCLE");
}

// Reads to the end into one pair, as the record loops do.
std::vector<Pair> read_all_into(DxfStreamReader& r) {
    std::vector<Pair> out;
    DxfCodePair pair(0, "a value held from before, longer than the small-string size");
    for (int guard = 0; guard < 10000; ++guard) {
        auto more = r.read_pair_into(pair);
        if (!more) {
            out.push_back(error(more.error().to_string()));
            break;
        }
        if (!*more) break;
        out.push_back({pair.code, pair.value});
    }
    return out;
}

TEST(PairReaders, PairsReadIntoOneReadAsPairsDo) {
    const std::string samples[] = {
        text_image(kWritten, "\r\n"),
        "1\nA^JB\n1\n\\U+0041b\n  1\ncaf\xE9\n999\nlong value with a ^ caret\n1\nshort\n",
        "0\nA\nabc\nx\n",
        "0\nA\n0\n",
    };
    for (const std::string& image : samples) {
        for (std::size_t buffer : {std::size_t{3}, BufferedSource::kBufferSize}) {
            SCOPED_TRACE(testing::Message() << support::text::quoted(image) << " " << buffer);
            DxfTextReader pairs = text_reader(image, buffer);
            const std::vector<Pair> expected = read_all(pairs);
            DxfTextReader alone = text_reader(image, buffer);
            EXPECT_EQ(read_all_into(alone), expected);
            XDataRecorder recorder(std::make_unique<DxfTextReader>(memory(image), buffer));
            EXPECT_EQ(read_all_into(recorder), expected);
            EXPECT_EQ(recorder.diagnostic_context(), pairs.diagnostic_context());
        }
    }
    DxfBinaryReader binary = binary_reader(binary_image(kWritten, false), false);
    EXPECT_EQ(read_all_into(binary), kSample);
}

TEST(PairReaders, ReadsIntoOnePairThroughPushBackPeekAndRecording) {
    XDataRecorder rec(std::make_unique<DxfTextReader>(memory("0\nLINE\n5\n2A\n1001\nAPP\n1000\ns\n0\nEOF\n")));
    DxfCodePair p(0, {});
    const auto next = [&]() -> Pair {
        auto more = rec.read_pair_into(p);
        if (!more) return error(more.error().to_string());
        return *more ? Pair{p.code, p.value} : Pair{-1, "end"};
    };
    rec.push_back(DxfCodePair(7, "pushed"));
    EXPECT_EQ(next(), (Pair{7, "pushed"}));
    EXPECT_EQ(*rec.peek_code(), 0);
    EXPECT_EQ(next(), (Pair{0, "LINE"}));
    rec.record_xdata(true);
    EXPECT_EQ(next(), (Pair{5, "2A"}));
    EXPECT_EQ(next(), (Pair{1001, "APP"}));
    EXPECT_EQ(next(), (Pair{1000, "s"}));
    RecordedXData x = rec.take_recorded_xdata();
    EXPECT_EQ(x.handle_text, "2A");
    EXPECT_EQ(x.pairs.size(), 2u);
    rec.record_xdata(false);
    EXPECT_EQ(next(), (Pair{0, "EOF"}));
    EXPECT_EQ(next(), (Pair{-1, "end"}));
    EXPECT_EQ(p.value, "EOF");

    // A loop inside a loop reads into a pair of its own.
    DxfTextReader r = text_reader("1\nouter\n2\ninner value past the small-string size\n");
    LentPair outer(r);
    ASSERT_TRUE(r.read_pair_into(outer.get()));
    {
        LentPair inner(r);
        ASSERT_TRUE(r.read_pair_into(inner.get()));
        EXPECT_EQ(inner.get().code, 2);
    }
    EXPECT_EQ(outer.get().code, 1);
    EXPECT_EQ(outer.get().value, "outer");
}

TEST(BinaryReader, GivesTheSamePairsAsText) {
    for (bool one_byte : {false, true}) {
        SCOPED_TRACE(one_byte);
        std::string image = binary_image(kWritten, one_byte);
        DxfBinaryReader r = binary_reader(image, one_byte);
        EXPECT_EQ(read_all(r), kSample);
        ASSERT_TRUE(r.reset());
        EXPECT_EQ(read_all(r), kSample);
        // Parsed values agree with those of the text reader.
        DxfBinaryReader b = binary_reader(image, one_byte);
        DxfTextReader t = text_reader(text_image(kWritten, "\n"));
        for (std::size_t i = 0; i < kSample.size(); ++i) {
            auto pb = b.read_pair();
            auto pt = t.read_pair();
            ASSERT_TRUE(pb && *pb && pt && *pt);
            EXPECT_EQ(**pb, **pt);
        }
    }
}

// Both file readers note each value that does not read whole as its
// group's type, with its place, and hand the pair on as read. Numbers of a
// binary file are stored as numbers; its handles are texts.
TEST(PairReaders, NoteValuesNotOfTheirType) {
    const std::vector<Pair> pairs = {{0, "LINE"}, {5, "2G"}, {10, "1.5"}, {20, "1.2.3"}, {70, "     7"}, {330, "1F"}};
    DxfTextReader text = text_reader(text_image(pairs, "\n"));
    EXPECT_EQ(read_all(text), pairs);
    BadValues noted = text.take_mistyped_values();
    ASSERT_EQ(noted.first.size(), 2u);
    EXPECT_EQ(noted.count, 2u);
    EXPECT_EQ((std::tuple(noted.first[0].code, noted.first[0].line, noted.first[0].byte_offset, noted.first[0].text)),
              (std::tuple(5, std::optional<std::uint64_t>(3), std::uint64_t{9}, "2G"s)));
    EXPECT_EQ((std::tuple(noted.first[1].code, noted.first[1].line, noted.first[1].text)),
              (std::tuple(20, std::optional<std::uint64_t>(7), "1.2.3"s)));
    EXPECT_EQ(text.take_mistyped_values().count, 0u);
    // A long value is cut as shown.
    DxfTextReader long_value = text_reader(" 40\n" + std::string(50, '1') + "x\n");
    (void)read_all(long_value);
    noted = long_value.take_mistyped_values();
    ASSERT_EQ(noted.first.size(), 1u);
    EXPECT_EQ(noted.first[0].text, std::string(40, '1'));
    EXPECT_TRUE(noted.first[0].cut);

    const std::string image = binary_image({{0, "LINE"}, {5, "2G"}, {20, "1.5"}, {330, "1F"}}, false);
    DxfBinaryReader binary = binary_reader(image, false);
    (void)read_all(binary);
    noted = binary.take_mistyped_values();
    ASSERT_EQ(noted.first.size(), 1u);
    EXPECT_EQ((std::tuple(noted.first[0].code, noted.first[0].line, noted.first[0].byte_offset, noted.first[0].text)),
              (std::tuple(5, std::optional<std::uint64_t>(), std::uint64_t{kBinarySentinel.size() + 7}, "2G"s)));
}

// The text reader tells a value's type in the same pass as its other
// looks when the buffer holds the value's lanes, and through the check of
// its own otherwise (a buffer of a few bytes): both note exactly the values
// that do not read whole, of every length up to past the lanes.
TEST(PairReaders, NoteWhatTheCheckSays) {
    plotwerk_test::TextDraws draws(0x9E3779B97F4A7C15ull);
    static constexpr std::string_view kAlphabet = "0123456789.-+e aF\t^\\G";
    static constexpr std::int32_t kCodes[] = {10, 70, 290, 330, 5, 310, 1};
    for (int i = 0; i < 3000; ++i) {
        const std::string value = draws.text(kAlphabet, 12, 40);
        const std::int32_t code = kCodes[draws.next() % std::size(kCodes)];
        const std::string image = fmt::format("{}\n{}\n  0\nEOF\n", code, value);
        SCOPED_TRACE(image);
        for (const std::size_t buffer : {BufferedSource::kBufferSize, std::size_t{5}}) {
            DxfTextReader r = text_reader(image, buffer);
            ASSERT_EQ(read_all(r).size(), 2u);
            EXPECT_EQ(r.take_mistyped_values().count, value_reads_whole(code, value) ? 0u : 1u);
        }
    }
}

TEST(BinaryReader, ValueForms) {
    // One-byte codes: 255 escapes a two-byte code.
    std::string esc = std::string(kBinarySentinel) +
                      "\xFF\xE9\x03"
                      "APP\0"
                      "\x00"
                      "EOF\0"s;
    EXPECT_EQ(read_binary(esc, true), (std::vector<Pair>{{1001, "APP"}, {0, "EOF"}}));

    std::string chunks = std::string(kBinarySentinel) +
                         "\x36\x01\x00"
                         "\x36\x01\x02\x0A\xFF"s;
    EXPECT_EQ(read_binary(chunks, false), (std::vector<Pair>{{310, ""}, {310, "0AFF"}}));

    double nan = std::nan("");
    std::string doubles = std::string(kBinarySentinel) + "\x28\x00"s;
    doubles.append(reinterpret_cast<const char*>(&nan), 8);
    DxfBinaryReader d = binary_reader(doubles, false);
    auto p = d.read_pair();
    EXPECT_EQ((*p)->value, "NaN");
    EXPECT_TRUE(std::isnan(*(*p)->as_double()));

    // Strings: what is not UTF-8 is read as windows-1252 (the drawing names
    // no code page), escapes are decoded, carets are not.
    std::string strings = std::string(kBinarySentinel) +
                          "\x01\x00"
                          "caf\xE9\0"
                          "\x01\x00"
                          "\\U+0041^J\0"s;
    EXPECT_EQ(read_binary(strings, false), (std::vector<Pair>{{1, "caf\u00E9"}, {1, "A^J"}}));
    DxfBinaryReader enc = binary_reader(strings, false);
    enc.set_encoding(LegacyEncoding::windows_1252());
    EXPECT_EQ((*enc.read_pair())->value, "caf\u00E9");

    std::string bools = std::string(kBinarySentinel) +
                        "\x22\x01\x07"
                        "\x46\x00\xFE\xFF"s;  // 290 and 70
    EXPECT_EQ(read_binary(bools, false), (std::vector<Pair>{{290, "1"}, {70, "-2"}}));
}

TEST(BinaryReader, EndsAndErrors) {
    const std::string s(kBinarySentinel);
    const std::string eof = "IO error: unexpected end of file";
    struct Case {
        std::string image;
        bool one_byte;
        std::vector<Pair> out;
    };
    const Case cases[] = {
        {s + "\x01\x00"s, false, {{1, ""}}},  // ends right after a text code
        {s + "\x01\x00"
             "abc"s,
         false,
         {{1, "abc"}}},                                      // string without its NUL
        {s + "\x01"s, false, {}},                            // inside an unescaped code
        {s + "\x46\x00\x01"s, false, {error(eof)}},          // inside a 2-byte integer
        {s + "\x5A\x00\x01\x02\x03"s, false, {error(eof)}},  // inside a 4-byte integer
        {s + "\x36\x01\x05\x01"s, false, {error(eof)}},      // inside a chunk
        {s + "\xFF"s, true, {error(eof)}},                   // right after the escape byte
        {s + "\xFF\xE9"s, true, {error(eof)}},
        {s, true, {}},
    };
    for (const Case& c : cases) {
        DxfBinaryReader r = binary_reader(c.image, c.one_byte);
        EXPECT_EQ(read_all(r), c.out) << support::text::quoted(c.image);
    }
    DxfBinaryReader bad = binary_reader("AutoCAD Binary DXF\r\n\x1A\x01\x00\x00", false);
    auto reset = bad.reset();
    ASSERT_FALSE(reset);
    EXPECT_EQ(reset.error().to_string(), "Parse error: Invalid binary DXF sentinel");
    DxfBinaryReader short_file = binary_reader(s + "\x00"s, false);
    EXPECT_EQ(short_file.reset().error().to_string(), eof);
    DxfBinaryReader ok = binary_reader(s + "\x00\x00"s, false);
    EXPECT_TRUE(ok.reset());
    // Binary pairs carry byte offsets and no line numbers.
    DxfBinaryReader ctx = binary_reader(binary_image(kWritten, false), false);
    ASSERT_TRUE(ctx.read_pair());
    ASSERT_TRUE(ctx.read_pair());
    EXPECT_EQ(ctx.diagnostic_context().byte_offset, 22u + 2 + 8);
    EXPECT_EQ(ctx.diagnostic_context().line, std::nullopt);
}

class FailingSource final : public ByteSource {
public:
    std::expected<std::size_t, support::file::IoError> read(std::span<std::byte>) override {
        return std::unexpected(support::file::from_errno(EIO));
    }
    std::expected<void, support::file::IoError> seek(std::uint64_t) override { return {}; }
};

// A source that is not in memory, giving a few bytes per read.
class TrickleSource final : public ByteSource {
public:
    explicit TrickleSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::expected<std::size_t, support::file::IoError> read(std::span<std::byte> out) override {
        const std::size_t n = std::min({out.size(), std::size_t{5}, bytes_.size() - pos_});
        std::memcpy(out.data(), bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::expected<void, support::file::IoError> seek(std::uint64_t position) override {
        if (position > bytes_.size()) return std::unexpected(support::file::from_errno(EINVAL));
        pos_ = static_cast<std::size_t>(position);
        return {};
    }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// Sources read through the buffer give what sources read in place give,
// after a reset too.
TEST(PairReaders, SourcesNotInMemoryReadTheSame) {
    for (std::size_t buffer : {std::size_t{3}, BufferedSource::kBufferSize}) {
        SCOPED_TRACE(buffer);
        DxfTextReader t(std::make_unique<TrickleSource>(text_image(kWritten, "\r\n")), buffer);
        EXPECT_EQ(read_all(t), kSample);
        ASSERT_TRUE(t.reset());
        EXPECT_EQ(read_all_views(t), kSample);
        for (bool one_byte : {false, true}) {
            DxfBinaryReader b(std::make_unique<TrickleSource>(binary_image(kWritten, one_byte)), buffer);
            b.set_one_byte_codes(one_byte);
            EXPECT_EQ(read_all(b), kSample);
            ASSERT_TRUE(b.reset());
            EXPECT_EQ(read_all(b), kSample);
        }
    }
}

// A carriage return alone inside a line ends it only where the file is
// written so: where the line would not read on as pairs without the end
// (a code before it on a code line; after a value, lines that do not read
// on as one value), or where the lines after it read on as pairs and end
// in carriage returns too. A value whose carriage return is followed by a
// number, and the pairs after it read on, keeps it. The same from every
// source, in any buffer, after a reset too, and each line end found is
// one of its own: a value's carriage return after lines ended by one is
// still the value's.
TEST(TextReader, CarriageReturnInsideALine) {
    const auto pairs_of = [](std::initializer_list<Pair> p) { return std::vector<Pair>(p); };
    struct Case {
        const char* name;
        std::string file;
        std::vector<Pair> pairs;
    };
    const std::string ints = " 70\n1\n 70\n2\n 70\n3\n 70\n4\n  0\nB\n";
    const Case cases[] = {
        {"a value's, a number after it", "  1\nRoom\r101\n  0\nLINE\n  8\n0\n",
         pairs_of({{1, "Room\r101"}, {0, "LINE"}, {8, "0"}})},
        {"the same in CR LF", "  1\r\nRoom\r101\r\n  0\r\nLINE\r\n  8\r\n0\r\n",
         pairs_of({{1, "Room\r101"}, {0, "LINE"}, {8, "0"}})},
        {"a value's before numbers that read as pairs either way", "  1\nTotal\r0\n" + ints,
         pairs_of({{1, "Total\r0"}, {70, "1"}, {70, "2"}, {70, "3"}, {70, "4"}, {0, "B"}})},
        {"two, numbers after each", "  1\nx\r0\r1\n" + ints,
         pairs_of({{1, "x\r0\r1"}, {70, "1"}, {70, "2"}, {70, "3"}, {70, "4"}, {0, "B"}})},
        {"a record's lines in an LF file", "  0\nA\n  0\rLINE\r  8\r0\r  0\nB\n",
         pairs_of({{0, "A"}, {0, "LINE"}, {8, "0"}, {0, "B"}})},
        {"one value line among LF lines", "  0\nA\r  8\nL\n", pairs_of({{0, "A"}, {8, "L"}})},
        {"lines from a value's on, that would read on either way",
         "  8\nL\r 10\r1\r 20\r2\r 30\r3\r 40\r4\r 50\r5\n  0\nB\n",
         pairs_of({{8, "L"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "4"}, {50, "5"}, {0, "B"}})},
        {"a value's after lines ended by one", "  0\rA\r  8\rL\n  1\nRoom\r101\n  0\nB\n",
         pairs_of({{0, "A"}, {8, "L"}, {1, "Room\r101"}, {0, "B"}})},
        {"a value's before lines ended by one", "  1\nab\r12\n  0\rLINE\r  8\r0\n  0\nEOF\n",
         pairs_of({{1, "ab\r12"}, {0, "LINE"}, {8, "0"}, {0, "EOF"}})},
        {"a value's where the data ends", "  1\nRoom\r101\n", pairs_of({{1, "Room\r101"}})},
        {"a code line's, the data ending after it", "  0\nA\n  1\rx", pairs_of({{0, "A"}, {1, "x"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t buffer : {std::size_t{3}, std::size_t{16}, BufferedSource::kBufferSize}) {
            SCOPED_TRACE(buffer);
            DxfTextReader in_memory = text_reader(c.file, buffer);
            EXPECT_EQ(read_all(in_memory), c.pairs);
            ASSERT_TRUE(in_memory.reset());
            EXPECT_EQ(read_all_views(in_memory), c.pairs);
            DxfTextReader read(std::make_unique<TrickleSource>(c.file), buffer);
            EXPECT_EQ(read_all(read), c.pairs);
            ASSERT_TRUE(read.reset());
            EXPECT_EQ(read_all(read), c.pairs);
        }
    }
    // Each line counts, and each pair stands where its line does.
    DxfTextReader r = text_reader("  0\nA\n  0\rLINE\r  8\r0\r  0\nB\n");
    for (const auto& [line, offset] : {std::pair{1u, 0u}, {3u, 6u}, {5u, 15u}, {7u, 21u}}) {
        ASSERT_TRUE(r.read_pair());
        EXPECT_EQ(r.diagnostic_context().line, line);
        EXPECT_EQ(r.diagnostic_context().byte_offset, offset);
    }
    EXPECT_EQ(r.lines_read(), 8u);
}

TEST(PairReaders, SourceFailuresAreIoErrors) {
    DxfTextReader t(std::make_unique<FailingSource>());
    auto p = t.read_pair();
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().kind(), DxfError::Kind::Io);
    DxfBinaryReader b(std::make_unique<FailingSource>());
    auto q = b.peek_code();
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error().kind(), DxfError::Kind::Io);
}

}  // namespace
