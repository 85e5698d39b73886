// Pair encoder goldens, text and binary, and the double round trip.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <functional>
#include <vector>

#include "plotwerk/io/dxf/writer/binary_writer.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

// Copies byte for byte, so NULs and bytes of a legacy encoding reach the comparison unchanged.
std::string as_text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Runs f on a text writer over a fresh list and returns what it wrote. Without an encoding the
// texts stay UTF-8.
template <typename F>
std::string text_of(F&& f, std::optional<LegacyEncoding> enc = std::nullopt) {
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::move(enc));
    auto r = f(w);
    EXPECT_TRUE(r.has_value());
    // Read without a flush: the plain list sink has to hold every pair as soon as it is written,
    // unlike the in-place sink tested further down.
    return as_text(out);
}

// The binary counterpart of text_of. Only pairs are written and no sentinel, so the expected bytes
// begin with a group code.
template <typename F>
std::vector<std::uint8_t> binary_of(F&& f) {
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfBinaryWriter w(sink, std::nullopt);
    auto r = f(w);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    return out;
}

// The string ends where format_dxf_double says, not at a NUL. The longest fixed texts belong to
// values just above 1e-15: a sign, "0.", 14 zeros and 17 digits make 34 characters, so 48 leave
// room.
std::string dbl(double v) {
    char buf[48];
    return std::string(buf, format_dxf_double(v, buf));
}

// Pins the three forms of a double. From 1e-15 up to, but not including, 1e15 it is fixed
// notation, with ".0" added to whole numbers; outside that range it is an exponent form with
// sixteen decimals; NaN and the infinities become 0.0. Negative zero keeps its sign.
TEST(DxfDoubleText, Goldens) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-5.0, "-5.0"},
        {100000.0, "100000.0"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1.0000000000000000e15"},
        {-1e15, "-1.0000000000000000e15"},
        {999999999999999.9, "999999999999999.9"},
        {1e-15, "0.000000000000001"},
        {1e-16, "1.0000000000000000e-16"},
        {1.5e-20, "1.5000000000000000e-20"},
        {1e20, "1.0000000000000000e20"},
        {1.2345678901234567e300, "1.2345678901234567e300"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0"},
        {std::numeric_limits<double>::infinity(), "0.0"},
        {-std::numeric_limits<double>::infinity(), "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(dbl(c.value), c.text) << c.text;
}

// Every finite double written as text reads back bit-identical.
TEST(DxfDoubleText, RoundTripsBitForBit) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 rng(12345);
    // Compares bits, because == would take -0.0 for 0.0. The parse must also end at the end of the
    // text, or a stray character behind the number would go unnoticed. A failed ASSERT leaves only
    // this lambda, and the loops go on with the next value.
    auto check = [](double v) {
        std::string s = dbl(v);
        double back = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), back);
        ASSERT_EQ(ec, std::errc()) << s;
        ASSERT_EQ(end, s.data() + s.size()) << s;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << s;
    };
    for (int i = 0; i < 200000; ++i) {
        // Random bits reach all exponents, denormals included. NaN and the infinities are passed
        // over, since they are written as 0.0 and cannot read back.
        double v = std::bit_cast<double>(rng());
        if (std::isfinite(v)) check(v);
    }
    // Adds values of moderate size, which random bits seldom give.
    std::uniform_real_distribution<double> near(-1e6, 1e6);
    for (int i = 0; i < 50000; ++i) check(near(rng));
    // The ends of the double range and both sides of the two changes of notation: the double just
    // below 1e15 is still fixed and 1e15 is not, while 1e-15 is fixed and the double just below it
    // is not.
    for (double v : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1e-15, 1e15,
                     std::nextafter(1e15, 0.0), std::nextafter(1e-15, 0.0)})
        check(v);
}

// From 1e-15 up to 1e15 the text is the shortest round-trip text in fixed
// notation: short decimals (most coordinates), values a step off them,
// products that need 17 digits, and random values over the whole range.
TEST(DxfDoubleText, FixedRangeIsTheShortestText) {
    // The reference: to_chars without a precision gives the fewest digits that read back. It
    // writes whole numbers without a point, so 5 is made 5.0 to match the writer.
    auto shortest = [](double v) {
        char buf[48];
        auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr;
        std::string s(buf, end);
        if (s.find('.') == std::string::npos) s += ".0";
        return s;
    };
    std::vector<double> values;
    std::mt19937_64 rng(777);
    for (int i = 0; i < 100000; ++i) {
        // A whole number below 10^15, shifted right by 0 to 49 bits, so that short and long digit
        // strings both occur. Divided by a power of ten from 0 to 30 it becomes a decimal: 1234567
        // over 10^3 is 1234.567.
        const auto digits = static_cast<std::int64_t>(rng() % 1000000000000000ull) >> (rng() % 50);
        const double v = static_cast<double>(digits) / std::pow(10.0, static_cast<double>(rng() % 31));
        values.push_back(v);
        // One step off v the short decimal no longer reads back, so more digits are needed. The
        // minus brings in negative values.
        values.push_back(-std::nextafter(v, 1e300));
        values.push_back(v * 0.3048);
        values.push_back(0.1 * static_cast<double>(i % 31) + static_cast<double>(i));
    }
    // Whole numbers and values of one or two places, about 0 and about
    // 10^13, where the short forms of these give way to the general search.
    for (std::int64_t i = -20000; i <= 20000; ++i) {
        const auto d = static_cast<double>(i);
        // For i = 1234 these are 1234, 12.34, 123.45, 9999999999812.34, 10000000000123.4 and
        // 999999999981234. At i = 20000 the last one reaches 1e15, which the comparison below
        // leaves out.
        for (double v : {d, d / 100, d / 10 + 0.05, d / 100 + 9999999999800.0, d * 0.1 + 1e13, d + 999999999980000.0})
            values.push_back(v);
    }
    std::uniform_real_distribution<double> exponent(-15.0, 15.0);
    // Spreading the exponent evenly gives each power of ten the same share. Spread evenly by
    // value, about 99 in 100 would lie above 1e13.
    for (int i = 0; i < 100000; ++i) values.push_back(std::pow(10.0, exponent(rng)));
    for (double v : {1e-15, 9.99999999999999e14, 999999999999999.9, 123456789012345.0, 0.000123456789012345,
                     4503599627370497.0 / 4, 9007199254740993.0 / 1e6, 5e-324 * 1e300})
        values.push_back(v);
    for (double v : values) {
        // Outside the range the writer uses the exponent form with sixteen decimals, so the
        // reference does not apply. Zero is pinned in Goldens.
        if (v == 0 || std::fabs(v) < 1e-15 || std::fabs(v) >= 1e15) continue;
        ASSERT_EQ(dbl(v), shortest(v)) << std::bit_cast<std::uint64_t>(v);
    }
}

// Besides the layout of numbers, the cases pin how texts are rewritten. A plain string turns a
// line break into \P, with CR LF counting as one break; an xrecord string keeps CR and LF apart as
// ^M and ^J. Both write a tab as ^I, give each caret a blank and drop a NUL.
TEST(DxfTextWriter, PairGoldens) {
    // Each text is the whole output of a fresh writer. A pair is two lines, code and value, both
    // ended by CR LF. Codes are right-aligned to three characters, and 16-bit, 32-bit and bool
    // values to six; longer ones are not cut. Bytes, 64-bit values and handles get no padding.
    struct Case {
        const char* name;
        std::function<DxfResult<void>(DxfTextWriter&)> f;
        std::string text;
    } cases[] = {
        {"i16", [](auto& w) { return w.write_i16(70, 1); }, " 70\r\n     1\r\n"},
        {"i32 negative", [](auto& w) { return w.write_i32(90, -123456); }, " 90\r\n-123456\r\n"},
        {"four-digit code", [](auto& w) { return w.write_i16(1070, 5); }, "1070\r\n     5\r\n"},
        {"code 0", [](auto& w) { return w.write_string(0, "SECTION"); }, "  0\r\nSECTION\r\n"},
        {"negative code", [](auto& w) { return w.write_string(-1, "x"); }, " -1\r\nx\r\n"},
        {"bool", [](auto& w) { return w.write_bool(290, true); }, "290\r\n     1\r\n"},
        {"byte", [](auto& w) { return w.write_byte(280, 7); }, "280\r\n7\r\n"},
        {"i64", [](auto& w) { return w.write_i64(160, -300); }, "160\r\n-300\r\n"},
        {"handle", [](auto& w) { return w.write_handle(5, Handle(0x1fa)); }, "  5\r\n1FA\r\n"},
        {"null handle", [](auto& w) { return w.write_handle(330, Handle()); }, "330\r\n0\r\n"},
        {"double", [](auto& w) { return w.write_double(10, 2.5); }, " 10\r\n2.5\r\n"},
        {"binary", [](auto& w) {
             std::vector<std::uint8_t> b{0x0A, 0x1F, 0xFF};
             return w.write_binary(310, b);
         }, "310\r\n0A1FFF\r\n"},
        {"empty binary", [](auto& w) { return w.write_binary(310, {}); }, "310\r\n\r\n"},
        {"caret", [](auto& w) { return w.write_string(1, "a^b"); }, "  1\r\na^ b\r\n"},
        // Every caret takes its form, one before a blank too: the reader
        // turns "^ " back into a lone caret.
        {"carets", [](auto& w) { return w.write_string(1, "^^x^ y^"); }, "  1\r\n^ ^ x^  y^ \r\n"},
        {"tab", [](auto& w) { return w.write_string(1, "1.\tItem"); }, "  1\r\n1.^IItem\r\n"},
        {"line breaks", [](auto& w) { return w.write_string(1, "a\r\nb\nc\rd"); }, "  1\r\na\\Pb\\Pc\\Pd\r\n"},
        {"xrecord string", [](auto& w) { return w.write_xrecord_string(1, "a\tb^c\r\nd\ne\rf"); },
         "  1\r\na^Ib^ c^M^Jd^Je^Mf\r\n"},
        // Short plain xrecord texts take the one-line path; the others are
        // rewritten as above.
        {"xrecord plain text", [](auto& w) { return w.write_xrecord_string(1, "S_L*"); }, "  1\r\nS_L*\r\n"},
        {"xrecord tab in the tail", [](auto& w) { return w.write_xrecord_string(1, "abcdefghij\t"); },
         "  1\r\nabcdefghij^I\r\n"},
        {"xrecord NUL dropped", [](auto& w) { return w.write_xrecord_string(1, std::string_view("a\0b", 3)); },
         "  1\r\nab\r\n"},
        {"xrecord forty-one characters", [](auto& w) { return w.write_xrecord_string(1, std::string(41, 'x')); },
         "  1\r\n" + std::string(41, 'x') + "\r\n"},
        {"color", [](auto& w) { return w.write_color(62, Color::by_layer()); }, " 62\r\n   256\r\n"},
        {"point3d", [](auto& w) { return w.write_point3d(10, Vector3{1, 2, 3}); },
         " 10\r\n1.0\r\n 20\r\n2.0\r\n 30\r\n3.0\r\n"},
        {"point2d", [](auto& w) { return w.write_point2d(10, 1, 2); }, " 10\r\n1.0\r\n 20\r\n2.0\r\n"},
        // The ends of the short integer and code line forms.
        {"i32 six digits", [](auto& w) { return w.write_i32(999, 999999); }, "999\r\n999999\r\n"},
        {"i32 seven digits", [](auto& w) { return w.write_i32(1000, 1000000); }, "1000\r\n1000000\r\n"},
        {"i32 zero", [](auto& w) { return w.write_i32(90, 0); }, " 90\r\n     0\r\n"},
        {"i32 lowest", [](auto& w) { return w.write_i32(-5, INT32_MIN); }, " -5\r\n-2147483648\r\n"},
        {"i16 lowest", [](auto& w) { return w.write_i16(70, INT16_MIN); }, " 70\r\n-32768\r\n"},
        {"i64 ends", [](auto& w) {
             (void)w.write_i64(160, INT64_MIN);
             // Both ends go into one case, so the output is two pairs. The lowest value has no
             // positive counterpart in 64 bits, so negating it as a signed number before taking
             // its digits would overflow.
             return w.write_i64(160, INT64_MAX);
         }, "160\r\n-9223372036854775808\r\n160\r\n9223372036854775807\r\n"},
        {"byte largest", [](auto& w) { return w.write_byte(280, 255); }, "280\r\n255\r\n"},
        {"largest handle", [](auto& w) { return w.write_handle(1005, Handle(UINT64_MAX)); },
         "1005\r\nFFFFFFFFFFFFFFFF\r\n"},
        {"long negative double", [](auto& w) { return w.write_double(-2147483647, -1.2345678901234567e14); },
         "-2147483647\r\n-123456789012345.67\r\n"},
        {"forty-one characters", [](auto& w) { return w.write_string(1, std::string(41, 'x')); },
         "  1\r\n" + std::string(41, 'x') + "\r\n"},
        {"utf-8 text", [](auto& w) { return w.write_string(1, "caf\u00E9"); }, "  1\r\ncaf\u00E9\r\n"},
        // Short texts are looked over eight bytes at a time: what needs
        // rewriting is found in a full word and in the tail.
        {"forty characters", [](auto& w) { return w.write_string(1, std::string(40, 'x')); },
         "  1\r\n" + std::string(40, 'x') + "\r\n"},
        {"empty text", [](auto& w) { return w.write_string(1, ""); }, "  1\r\n\r\n"},
        {"caret in the tail", [](auto& w) { return w.write_string(1, "abcdefghij^"); }, "  1\r\nabcdefghij^ \r\n"},
        {"line feed in a full word", [](auto& w) { return w.write_string(1, "abcdefg\nhij"); },
         "  1\r\nabcdefg\\Phij\r\n"},
        {"carriage return last of forty", [](auto& w) { return w.write_string(1, std::string(39, 'y') + "\r"); },
         "  1\r\n" + std::string(39, 'y') + "\\P\r\n"},
        {"other control characters kept", [](auto& w) { return w.write_string(1, "a\tb\x0B" "c\x1F" "defghij\x0C"); },
         "  1\r\na^Ib\x0B" "c\x1F" "defghij\x0C\r\n"},
        {"tab in the tail", [](auto& w) { return w.write_string(1, "abcdefghij\t"); }, "  1\r\nabcdefghij^I\r\n"},
        {"NUL dropped", [](auto& w) { return w.write_string(1, std::string("abcdefgh\0ij", 11)); },
         "  1\r\nabcdefghij\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.f), c.text) << c.name;
}

TEST(DxfTextWriter, LegacyEncodingEscapesMissingCharacters) {
    auto enc = encoding_from_code_page("ANSI_1252");
    // Fatal, because an empty result passed on to text_of would mean plain UTF-8 and make the
    // comparison below misleading.
    ASSERT_TRUE(enc.has_value());
    // The bytes are U+00E9, U+2603 and U+1F600 in UTF-8. The last lies above U+FFFF and is escaped
    // as a surrogate pair: 1F600 less 10000 is F600, whose upper bits 3D give D83D and whose lower
    // ten bits 200 give DE00.
    std::string out = text_of([](auto& w) { return w.write_string(1, "\xC3\xA9\xE2\x98\x83\xF0\x9F\x98\x80"); }, enc);
    // é is in windows-1252, the snowman and the emoji are not.
    EXPECT_EQ(out, "  1\r\n\xE9\\U+2603\\U+D83D\\U+DE00\r\n");
    // Also after a full word of ASCII.
    EXPECT_EQ(text_of([](auto& w) { return w.write_string(1, "abcdefgh\xC3\xA9"); }, enc), "  1\r\nabcdefgh\xE9\r\n");
    // Without an encoding the UTF-8 bytes go through unchanged.
    EXPECT_EQ(text_of([](auto& w) { return w.write_string(1, "\xC3\xA9"); }), "  1\r\n\xC3\xA9\r\n");
}

// Pairs of every kind, with texts longer than a line and one longer than
// the file sink's stretch, for some hundreds of kilobytes.
DxfResult<void> write_sample(DxfTextWriter& w) {
    // About three times the 65536 bytes of the buffer in the file sink test, so a single value
    // cannot fit in it.
    const std::string long_text(200000, 'L');
    // The text length i % 90 runs from 0 to 89, so it crosses the forty characters up to which
    // PairGoldens tests short texts.
    for (int i = 0; i < 6000; ++i) {
        (void)w.write_string(0, "LINE");
        (void)w.write_handle(5, Handle(static_cast<std::uint64_t>(i)));
        (void)w.write_double(10, i * 0.25);
        (void)w.write_i16(70, static_cast<std::int16_t>(i));
        (void)w.write_string(1, std::string(static_cast<std::size_t>(i % 90), 'a'));
        // True for i = 0, 2000 and 4000, so three long texts stand among short pairs and meet a
        // sink that already holds some bytes.
        if (i % 2000 == 0) (void)w.write_string(1, long_text);
    }
    // Only this last result is returned. An earlier failure must therefore still show here or at
    // the caller's flush.
    return w.write_string(0, "EOF");
}

TEST(DxfSink, FileSinkWritesTheBytesOfTheListSink) {
    std::vector<std::uint8_t> expected;
    {
        // The plain list sink is the reference, since PairGoldens pins its output.
        DxfSink sink(expected);
        DxfTextWriter w(sink, std::nullopt);
        ASSERT_TRUE(write_sample(w).has_value());
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // Writes to the descriptor under the stream and so past the stream's own buffer; the
        // stream itself is used only from the rewind on.
        support::file::BufferedWriter out(::fileno(file), std::size_t{64} << 10);
        DxfSink sink(out);
        DxfTextWriter w(sink, std::nullopt);
        ASSERT_TRUE(write_sample(w).has_value());
        // The order matters: the sink first hands what it holds to out, and out then writes it to
        // the descriptor. The other way round the sink's last bytes would stay in out's buffer.
        ASSERT_TRUE(sink.flush().has_value());
        ASSERT_TRUE(out.flush().has_value());
        EXPECT_EQ(out.bytes_written(), expected.size());
    }
    // One byte more than expected, so a file that is too long gives a longer list and fails the
    // comparison. The resize then cuts the list to the number of bytes fread returned.
    std::vector<std::uint8_t> written(expected.size() + 1);
    std::rewind(file);
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_TRUE(written == expected);
}

TEST(DxfSink, InPlaceListSinkWritesTheBytesOfTheListSink) {
    // Each list starts with "head", so the test also shows that a sink adds behind what is there
    // and leaves it alone.
    std::vector<std::uint8_t> expected{'h', 'e', 'a', 'd'};
    {
        DxfSink sink(expected);
        DxfTextWriter w(sink, std::nullopt);
        ASSERT_TRUE(write_sample(w).has_value());
        // Goes to the sink directly and so adds bare bytes, with no code line and no line end.
        ASSERT_TRUE(sink.append(std::string_view("tail")).has_value());
    }
    // After what the list held; ended by flush, and by the sink's end.
    std::vector<std::uint8_t> flushed{'h', 'e', 'a', 'd'}, ended{'h', 'e', 'a', 'd'};
    {
        DxfSink sink(flushed, DxfSink::InPlace{});
        DxfTextWriter w(sink, std::nullopt);
        ASSERT_TRUE(write_sample(w).has_value());
        ASSERT_TRUE(sink.flush().has_value());
        // After this flush the list lacks only the four bytes of "tail". Had the sink left spare
        // room of four bytes or more at its end, the size would give it away.
        EXPECT_LT(flushed.size(), expected.size());
        // A flush does not end the sink: what follows must go on right behind the bytes already
        // there.
        ASSERT_TRUE(sink.append(std::string_view("tail")).has_value());
        ASSERT_TRUE(sink.flush().has_value());
        EXPECT_TRUE(flushed == expected);
    }
    // Compared a second time once the sink is gone, because its end must neither add nor cut
    // anything after a flush.
    EXPECT_TRUE(flushed == expected);
    {
        DxfSink sink(ended, DxfSink::InPlace{});
        DxfTextWriter w(sink, std::nullopt);
        ASSERT_TRUE(write_sample(w).has_value());
        ASSERT_TRUE(sink.append(std::string_view("tail")).has_value());
    }
    // Nothing was flushed here, so the list is complete only when the destructor has run; the
    // check has to stand outside the block.
    EXPECT_TRUE(ended == expected);
}

TEST(DxfSink, FailedFileWriteIsTheResult) {
    // On Linux this device can be opened for writing but fails each write as if the disk were
    // full, so the error arises while writing and not at the open.
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    // The buffer is far smaller than the sample, so it must be emptied many times along the way.
    support::file::BufferedWriter out(fd, 4096);
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    // Whether a later write or the flush meets it, the failure is an I/O error.
    auto r = write_sample(w);
    // Flushes only when no error has come back yet; otherwise the result of the flush would
    // replace the first error.
    if (r) r = sink.flush();
    ::close(fd);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), DxfError::Kind::Io);
}

// Takes ints so that a case can mix numbers with letters such as 'E', and keeps the low eight bits
// of each.
std::vector<std::uint8_t> bytes(std::initializer_list<int> v) {
    std::vector<std::uint8_t> out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Appends the eight bytes of d in the machine's own order, which equals the low-byte-first order
// of binary DXF on a little-endian machine.
std::vector<std::uint8_t> with_double(std::vector<std::uint8_t> prefix, double d) {
    std::uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    prefix.insert(prefix.end(), raw, raw + 8);
    return prefix;
}

TEST(DxfBinaryWriter, PairGoldens) {
    // Code 1070 is 0x042E and is written low byte first as 2E 04; the 16-bit value follows in the
    // same order.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_i16(1070, 5); }), bytes({0x2E, 0x04, 0x05, 0x00}));
    // The group code, and not the method called, sets the width of the value: write_i32 gives two
    // bytes on code 70 and four on code 90.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_i32(70, 3); }), bytes({70, 0, 3, 0}));
    EXPECT_EQ(binary_of([](auto& w) { return w.write_i32(90, -2); }), bytes({90, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(binary_of([](auto& w) { return w.write_bool(290, true); }), bytes({0x22, 0x01, 0x01}));
    // Code 280 holds a 16-bit value, so a byte is widened to two, while the bool on code 290 above
    // takes one.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_byte(280, 7); }), bytes({0x18, 0x01, 7, 0}));
    EXPECT_EQ(binary_of([](auto& w) { return w.write_bool(70, true); }), bytes({70, 0, 1, 0}));
    // On a code for doubles a bool becomes 1.0, with all eight bytes, so that a reader going by
    // the code stays in step.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_bool(40, true); }), with_double(bytes({40, 0}), 1.0));
    // Handles are hex text with a closing NUL in the binary form too. Code 330 is 0x014A.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_handle(330, Handle(0x1F)); }),
              bytes({0x4A, 0x01, '1', 'F', 0}));
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(0, "EOF"); }), bytes({0, 0, 'E', 'O', 'F', 0}));
    // The binary form keeps a NaN, where the text form writes 0.0.
    auto nan = binary_of([](auto& w) { return w.write_double(10, std::numeric_limits<double>::quiet_NaN()); });
    // Two bytes of code and eight of value. Fatal, so that the copy below cannot read past the
    // end.
    ASSERT_EQ(nan.size(), 10u);
    double back;
    std::memcpy(&back, nan.data() + 2, 8);
    EXPECT_TRUE(std::isnan(back));
}

TEST(DxfBinaryWriter, TypedTextAndStrings) {
    // A string on a typed code is parsed and written as that type. Blanks around the number are
    // accepted.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(40, " 2.5 "); }), with_double(bytes({40, 0}), 2.5));
    // Hex text on code 310 becomes a length byte and the bytes themselves: "0a1F" gives 2, 0A, 1F.
    // Both cases of letters are read.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(310, "0a1F"); }), bytes({0x36, 0x01, 2, 0x0A, 0x1F}));
    // An empty value still makes a pair, with a length of 0.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(310, ""); }), bytes({0x36, 0x01, 0}));
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(330, "1F"); }), bytes({0x4A, 0x01, '1', 'F', 0}));
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(70, "+12"); }), bytes({70, 0, 12, 0}));
    // A bool code takes a number other than zero as true: -3 gives 1 and not its low byte FD.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(290, "-3"); }), bytes({0x22, 0x01, 1}));
    // The length 6 takes in the NUL in the middle. It is dropped, since it would end the value
    // early for a reader, and CR LF becomes a single \P.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(1, std::string("a\0b\r\nc", 6)); }),
              bytes({1, 0, 'a', 'b', '\\', 'P', 'c', 0}));
    // An xrecord string keeps caret and line feed as they are, where the text form would write "^
    // " and ^J.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_xrecord_string(1, "a^b\n"); }),
              bytes({1, 0, 'a', '^', 'b', '\n', 0}));
    // The binary reader takes texts as they are: no caret forms.
    EXPECT_EQ(binary_of([](auto& w) { return w.write_string(1, "a^\tb"); }), bytes({1, 0, 'a', '^', '\t', 'b', 0}));
}

TEST(DxfBinaryWriter, RefusalsWriteNothing) {
    // Two kinds of error are told apart. A code whose type cannot take the value gives
    // invalid_dxf_code; a text that does not parse as the code's type gives a parse error. So
    // 40000 is above the 32767 of a 16-bit value, and "0a1" leaves half a byte over.
    struct Case {
        const char* name;
        std::function<DxfResult<void>(DxfBinaryWriter&)> f;
        DxfError error;
    } cases[] = {
        {"i16 on a text code", [](auto& w) { return w.write_i16(8, 1); }, DxfError::invalid_dxf_code(8)},
        {"bool on a handle code", [](auto& w) { return w.write_bool(330, true); }, DxfError::invalid_dxf_code(330)},
        {"text on an untyped code", [](auto& w) { return w.write_string(-1, "x"); }, DxfError::invalid_dxf_code(-1)},
        {"letter for an integer", [](auto& w) { return w.write_string(70, "a"); },
         DxfError::parse("Invalid text value for binary DXF group 70")},
        {"out of range", [](auto& w) { return w.write_string(70, "40000"); },
         DxfError::parse("Invalid text value for binary DXF group 70")},
        {"lone sign", [](auto& w) { return w.write_string(90, "-"); },
         DxfError::parse("Invalid text value for binary DXF group 90")},
        {"odd hex", [](auto& w) { return w.write_string(310, "0a1"); },
         DxfError::parse("Invalid text value for binary DXF group 310")},
        {"bad hex", [](auto& w) { return w.write_string(310, "0g"); },
         DxfError::parse("Invalid text value for binary DXF group 310")},
        {"bad double", [](auto& w) { return w.write_string(40, "1.5x"); },
         DxfError::parse("Invalid text value for binary DXF group 40")},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        // Built by hand, because binary_of expects success and would not give access to the error.
        DxfSink sink(out);
        DxfBinaryWriter w(sink, std::nullopt);
        auto r = c.f(w);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
        // The refusal must come before the group code is written: a code without its value would
        // put a reader out of step for the pairs behind it.
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST(DxfBinaryWriter, BinaryPiecesOf255) {
    std::vector<std::uint8_t> data(600, 0xAB);
    auto out = binary_of([&](auto& w) { return w.write_binary(310, data); });
    // The length of a piece is one byte, so a pair holds at most 255 bytes and 600 bytes need
    // three pairs of 255, 255 and 90. Each adds two bytes of code and one of length, 609 bytes in
    // all.
    ASSERT_EQ(out.size(), 3u * 3 + 600);
    EXPECT_EQ(out[2], 255);
    // A full pair takes 3 + 255 = 258 bytes, so the three length bytes stand at 2, 260 and 518.
    EXPECT_EQ(out[3 + 255 + 2], 255);
    EXPECT_EQ(out[2 * (3 + 255) + 2], 90);
}

TEST(DxfBinaryWriter, DoublesRoundTripBitForBit) {
    std::mt19937_64 rng(99);
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfBinaryWriter w(sink, std::nullopt);
    std::vector<double> values;
    // Not filtered for finite values as in the text test: NaN and the infinities must keep their
    // bits too. The comparison below is on integers, as a NaN does not equal itself.
    for (int i = 0; i < 10000; ++i) values.push_back(std::bit_cast<double>(rng()));
    for (double v : values) ASSERT_TRUE(w.write_double(10, v));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t raw;
        // Each pair takes ten bytes, so the value of pair i starts at i * 10 + 2, behind its code.
        std::memcpy(&raw, out.data() + i * 10 + 2, 8);
        ASSERT_EQ(raw, std::bit_cast<std::uint64_t>(values[i]));
    }
}

TEST(WriterHelpers, Degrees) {
    EXPECT_EQ(degrees(0.0), 0.0);
    EXPECT_EQ(degrees(1.5707963267948966), 90.0);
    EXPECT_EQ(degrees(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(degrees(std::numeric_limits<double>::quiet_NaN())));
    // Whenever some double within four steps of the product reads back, the
    // one returned does.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> angle(-10, 10);
    for (int i = 0; i < 20000; ++i) {
        double x = angle(rng);
        // The plain product is the starting point, and also the expected result when no double
        // nearby reads back.
        double d0 = x * 57.29577951308232;
        bool any = false;
        double up = d0, down = d0;
        // A value reads back when multiplying it by the factor from degrees to radians gives
        // exactly x.
        any = d0 * 0.017453292519943295 == x;
        // Moves one double outwards on both sides in each turn, so up to eight neighbours are
        // tried. The 1e300 in nextafter only gives the direction.
        for (int s = 0; s < 4 && !any; ++s) {
            up = std::nextafter(up, 1e300);
            down = std::nextafter(down, -1e300);
            any = up * 0.017453292519943295 == x || down * 0.017453292519943295 == x;
        }
        double d = degrees(x);
        if (any) {
            // Asks only that the result reads back, not which of several fitting neighbours was
            // chosen.
            ASSERT_EQ(d * 0.017453292519943295, x);
        } else {
            ASSERT_EQ(d, d0);
        }
    }
}

TEST(WriterHelpers, ColoursNormalsAndMatrix) {
    // Group 62 holds a colour index, which an RGB colour lacks, so 7 is written in its place.
    EXPECT_EQ(text_of([](auto& w) { return write_color_i16(w, 62, Color::rgb(1, 2, 3)); }), " 62\r\n     7\r\n");
    EXPECT_EQ(text_of([](auto& w) { return write_color_i16(w, 62, Color::by_entity()); }), " 62\r\n   257\r\n");
    // The number is 0xC2FF8000 read as signed: C2 in the top byte marks RGB, then FF, 80 and 00
    // are 255, 128 and 0. By layer has C0 there and zeros below, which gives -1073741824.
    EXPECT_EQ(text_of([](auto& w) { return write_color_i32(w, 421, Color::rgb(255, 128, 0)); }),
              "421\r\n-1023442944\r\n");
    EXPECT_EQ(text_of([](auto& w) { return write_color_i32(w, 421, Color::by_layer()); }), "421\r\n-1073741824\r\n");
    // An index colour has C3 on top and the index in the lowest byte.
    EXPECT_EQ(color_i32_value(Color::index(5)), static_cast<std::int32_t>(0xC3000005u));
    EXPECT_EQ(color_i32_value(Color::by_block()), static_cast<std::int32_t>(0xC1000000u));
    EXPECT_EQ(color_i32_value(Color::by_entity()), static_cast<std::int32_t>(0xC8000000u));
    EXPECT_EQ(text_of([](auto& w) { return write_normal(w, Vector3{0, 0, 1}); }), "");
    // Negative zero equals zero, so this normal counts as the default (0, 0, 1) and is left out as
    // well.
    EXPECT_EQ(text_of([](auto& w) { return write_normal(w, Vector3{-0.0, 0, 1}); }), "");
    EXPECT_EQ(text_of([](auto& w) { return write_normal(w, Vector3{0, 0, -1}); }),
              "210\r\n0.0\r\n220\r\n0.0\r\n230\r\n-1.0\r\n");
    std::array<double, 12> m{};
    // Only the first element differs from zero, so the output shows which one is written first.
    m[0] = 1;
    std::string mt = text_of([&](auto& w) { return write_matrix_4x3(w, m); });
    // A search with rfind from position 0 can match only at the start, so this holds just when the
    // text begins with the pair.
    EXPECT_EQ(mt.rfind(" 40\r\n1.0\r\n", 0), 0u);
    // All twelve elements go out, zeros included; each pair takes ten characters, so the text has
    // 120.
    EXPECT_EQ(mt.size(), 11 * std::string(" 40\r\n0.0\r\n").size() + std::string(" 40\r\n1.0\r\n").size());
}

TEST(WriterHelpers, ExtendedData) {
    ExtendedDataRecord rec("ACAD");
    // An xdata code is the value's kind plus 1000, and a point spreads over three codes ten apart:
    // 1010, 1020 and 1030.
    rec.values.push_back(XDataValue::integer16(5));
    rec.values.push_back(XDataValue::point3d(Vector3{1, 2, 3}));
    // A record without values still writes its application name.
    ExtendedDataRecord empty("EMPTY");
    std::vector<ExtendedDataRecord> records{rec, empty};
    EXPECT_EQ(text_of([&](auto& w) { return write_xdata(w, records); }),
              "1001\r\nACAD\r\n1070\r\n     5\r\n1010\r\n1.0\r\n1020\r\n2.0\r\n1030\r\n3.0\r\n1001\r\nEMPTY\r\n");
    ExtendedDataRecord all("APP");
    // The values are written in the order given. The lone brace goes out as it stands, so
    // write_xdata does not ask for a closing one.
    all.values = {XDataValue::string("s"), XDataValue::control_string("{"), XDataValue::layer_name("L"),
                  XDataValue::binary_data({1, 2}), XDataValue::database_handle(Handle(0xA)),
                  XDataValue::point(XDataValue::Kind::WorldDirection, Vector3{}), XDataValue::real(1),
                  XDataValue::distance(2), XDataValue::scale_factor(3), XDataValue::integer32(-1)};
    std::vector<ExtendedDataRecord> one{all};
    EXPECT_EQ(text_of([&](auto& w) { return write_xdata(w, one); }),
              "1001\r\nAPP\r\n1000\r\ns\r\n1002\r\n{\r\n1003\r\nL\r\n1004\r\n0102\r\n1005\r\nA\r\n"
              "1013\r\n0.0\r\n1023\r\n0.0\r\n1033\r\n0.0\r\n1040\r\n1.0\r\n1041\r\n2.0\r\n1042\r\n3.0\r\n"
              "1071\r\n    -1\r\n");
    // The two records differ in the second 1070 alone. They share one application name, and both
    // are written in full, one after the other, without being merged.
    const std::vector<ExtendedDataRecord> annotative{annotative_record(true), annotative_record(false)};
    EXPECT_EQ(text_of([&](auto& w) { return write_xdata(w, annotative); }),
              "1001\r\nAcadAnnotative\r\n1000\r\nAnnotativeData\r\n1002\r\n{\r\n1070\r\n     1\r\n1070\r\n     1\r\n"
              "1002\r\n}\r\n"
              "1001\r\nAcadAnnotative\r\n1000\r\nAnnotativeData\r\n1002\r\n{\r\n1070\r\n     1\r\n1070\r\n     0\r\n"
              "1002\r\n}\r\n");
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
