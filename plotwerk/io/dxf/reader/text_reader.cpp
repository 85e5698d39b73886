#include "plotwerk/io/dxf/reader/text_reader.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <limits>

#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/read_diagnostics.hpp"
#include "plotwerk/value_shape.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// Replaces every `from` (two bytes) by `to`, left to right in one pass.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = s.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::size_t done = 0;
    while (at != std::string::npos) {
        out.append(s, done, at - done);
        out.append(to);
        done = at + from.size();
        at = s.find(from, done);
    }
    out.append(s, done, std::string::npos);
    s = std::move(out);
}

// Plain ASCII, eight bytes at a time: most lines of a drawing are, and for
// them the UTF-8 check is this one test.
bool is_ascii(std::string_view s) noexcept {
    std::size_t i = 0;
    std::uint64_t bits = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        bits |= w;
    }
    for (; i < s.size(); ++i) bits |= static_cast<unsigned char>(s[i]);
    return (bits & 0x8080808080808080ull) == 0;
}

// What a value holds that asks for more work than a copy.
struct Marks {
    bool non_ascii = false;
    bool backslash = false;
    bool caret = false;
};

// Eight bytes at a time: a byte equal to b in w shows as its high bit in
// has_byte (exact, no false positives).
constexpr std::uint64_t kLow = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;
inline std::uint64_t has_byte(std::uint64_t w, unsigned char b) noexcept {
    std::uint64_t x = w ^ (kLow * b);
    return ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh);
}

// The mark bits of each byte value, for the bytes after the last whole word
// (most values are shorter than a word).
constexpr unsigned char kNonAscii = 1;
constexpr unsigned char kBackslash = 2;
constexpr unsigned char kCaret = 4;
constexpr auto kByteMarks = [] {
    std::array<unsigned char, 256> t{};
    for (std::size_t b = 0x80; b < 256; ++b) t[b] = kNonAscii;
    t['\\'] = kBackslash;
    t['^'] = kCaret;
    return t;
}();

inline Marks scan(std::string_view s) noexcept {
    std::uint64_t high = 0;
    std::uint64_t backslash = 0;
    std::uint64_t caret = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        high |= w;
        backslash |= has_byte(w, '\\');
        caret |= has_byte(w, '^');
    }
    unsigned char tail = 0;
    for (; i < s.size(); ++i) tail |= kByteMarks[static_cast<unsigned char>(s[i])];
    return Marks{(high & kHigh) != 0 || (tail & kNonAscii) != 0, backslash != 0 || (tail & kBackslash) != 0,
                 caret != 0 || (tail & kCaret) != 0};
}

// Whether a value asks for a closer look, in one bit per word: a mark of
// scan, or a byte below 0x20 (a tab of a text, or damage, which
// value_shows_damage tells apart). Most values have none. The bytes after
// the last whole word are gathered into one more word (some of them twice,
// the rest a plain letter, which changes nothing).
inline bool needs_look(std::string_view s) noexcept {
    // '\\' and '^' differ only in bit 1: one test finds both.
    static_assert(('\\' | 2) == '^');
    // Any byte below 0x20 shows in the high bit of some byte of the word
    // (the word as a whole is told exactly; which byte is not needed here).
    const auto look_of = [](std::uint64_t w) {
        return (w & kHigh) | has_byte(w | kLow * 2, '^') | ((w - kLow * 0x20) & ~w & kHigh);
    };
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t look = 0;
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            look |= look_of(w);
        }
        if (i < n) {
            std::uint64_t w;
            std::memcpy(&w, p + n - 8, 8);
            look |= look_of(w);
        }
        return look != 0;
    }
    std::uint64_t w;
    if (n >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        w = (std::uint64_t{tail} << 32) | head;
    } else if (n > 0) {
        const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
        // One, two or three bytes: the first, the middle and the last.
        w = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16 | 0x4141414141000000ull;
    } else {
        return false;
    }
    return look_of(w) != 0;
}

// needs_look over lanes: a byte past 0x7F or below 0x20 (both below 0x20
// as signed bytes), a backslash or a caret.
constexpr auto look_lanes = [](support::bytes::Lanes l) {
    using Signed = signed char __attribute__((vector_size(16)));
    return ((Signed)l < 0x20) | (l == '\\') | (l == '^');
};

bool is_utf8(std::string_view s) noexcept { return is_ascii(s) || support::text::is_valid_utf8(s); }

// What the code parsers give for a line that holds no code (outside every
// 32-bit code). A plain number rather than an optional: the code stays in a
// register on the way to its pair.
constexpr std::int64_t kNoCode = std::int64_t{1} << 40;

// The group code of a code line made of an optional sign and decimal
// digits, within 32 bits, with white space around them; kNoCode for any
// other line, which holds no group code (a changed byte or a control byte
// among the digits is damage, not padding).
std::int64_t parse_plain_code_other(std::string_view line) noexcept;

[[gnu::always_inline]] inline std::int64_t parse_plain_code(std::string_view line) noexcept {
    if (line.size() == 3) {
        // Most code lines: right-aligned in three characters.
        const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; };
        const unsigned d0 = digit(line[0]);
        const unsigned d1 = digit(line[1]);
        const unsigned d2 = digit(line[2]);
        if (d2 <= 9) {
            if (d1 <= 9) {
                if (d0 <= 9) return d0 * 100 + d1 * 10 + d2;
                if (line[0] == ' ') return d1 * 10 + d2;
            } else if (line[0] == ' ' && line[1] == ' ') {
                return d2;
            }
        }
    }
    return parse_plain_code_other(line);
}

// The code of a line of blanks, an optional sign and digits, or kNoCode.
std::int64_t parse_code_digits(std::string_view line) noexcept {
    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && line[b] == ' ') ++b;
    while (e > b && line[e - 1] == ' ') --e;
    bool negative = false;
    if (b < e && (line[b] == '+' || line[b] == '-')) {
        negative = line[b] == '-';
        ++b;
    }
    if (b == e) return kNoCode;
    while (e - b > 1 && line[b] == '0') ++b;  // leading zeros are free
    if (e - b > 10) return kNoCode;
    std::int64_t v = 0;
    for (std::size_t i = b; i < e; ++i) {
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(line[i])) - '0';
        if (d > 9) return kNoCode;
        v = v * 10 + d;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return kNoCode;
    return v;
}

// parse_plain_code for a line of any other width. Writers pad codes with
// blanks; a line padded with other white space (a tab, a no-break space)
// is trimmed only once it fails as it stands, so a plain line costs no
// more.
[[gnu::noinline]] std::int64_t parse_plain_code_other(std::string_view line) noexcept {
    const std::int64_t code = parse_code_digits(line);
    if (code != kNoCode) return code;
    const std::string_view trimmed = trim_white_space(line);
    return trimmed.size() == line.size() ? kNoCode : parse_code_digits(trimmed);
}

// Whether the first line is UTF-16 text: a byte-order mark of UTF-16, or
// NULs between its characters (every other byte), at least two of them or
// one and a next line that begins with the NUL of its line feed. A NUL after
// a code, with a line of text after it, is no UTF-16.
bool is_utf16_line(std::string_view line, std::string_view next) noexcept {
    if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF")) return true;
    const std::size_t first = line.find('\0');
    if (first == std::string_view::npos) return false;
    std::size_t nuls = 0;
    for (std::size_t i = first % 2; i < line.size(); i += 2) {
        if (line[i] != '\0') return false;
        ++nuls;
    }
    return nuls >= 2 || next.starts_with('\0');
}

// Why a line that is not a plain code line holds no code (next: the line
// after it, as far as known).
[[gnu::noinline]] DxfError invalid_code(std::string_view code_text, std::uint64_t code_line,
                                        std::string_view next = {}) {
    if (code_line == 1 && is_utf16_line(code_text, next))
        return DxfError::parse(
            fmt::format("Invalid UTF-8 in code at line {}: the file is UTF-16 text, which a DXF file is not "
                        "(save it as UTF-8 or ASCII DXF)",
                        code_line));
    if (const std::size_t nul = code_text.find('\0'); nul != std::string_view::npos)
        return DxfError::parse(fmt::format("Invalid DXF code at line {}: a NUL byte follows '{}'", code_line,
                                           support::text::utf8_lossy(code_text.substr(0, nul))));
    if (!is_utf8(code_text))
        return DxfError::parse(fmt::format("Invalid UTF-8 in code at line {}: '{}'", code_line,
                                           support::text::utf8_lossy(code_text)));
    return DxfError::parse(fmt::format("Invalid DXF code at line {}: '{}'", code_line, code_text));
}

[[gnu::noinline]] DxfError eof_after_code(std::int32_t code, std::uint64_t code_line) {
    return DxfError::parse(fmt::format("Unexpected EOF after code {} at line {}", code, code_line));
}

// A value that is not plain ASCII, or is read through a legacy encoding:
// decoded, its escapes resolved and its caret forms replaced. Without an
// encoding, fell_back tells whether the fallback decoded some of it (see
// decode_utf8_or, also for group_ends).
std::string decode_value(std::string_view value, Marks marks, const std::optional<LegacyEncoding>& encoding,
                         const std::optional<LegacyEncoding>& fallback = std::nullopt,
                         std::span<const std::size_t> group_ends = {}, bool* fell_back = nullptr) {
    std::string text;
    if (encoding) {
        text = encoding->decode(support::as_bytes(value)).text;
        marks = scan(text);
    } else if (!marks.non_ascii) {
        text.assign(value);
    } else {
        text = decode_utf8_or(value, fallback, group_ends, fell_back);
        // A code page of two-byte characters may take a backslash or a
        // caret into one.
        if (fallback) marks = scan(text);
    }
    if (marks.backslash && has_legacy_escape(text)) {
        text = decode_cif_escapes(decode_mif_escapes(text));
        marks = scan(text);
    }
    if (marks.caret) {
        replace_all(text, "^J", "\n");
        replace_all(text, "^M", "\r");
        replace_all(text, "^I", "\t");
        replace_all(text, "^ ", "^");
    }
    return text;
}

}  // namespace

std::string decode_text_value(std::string_view value, const std::optional<LegacyEncoding>& encoding) {
    return decode_value(value, scan(value), encoding);
}

namespace {

// Only pairs of codes 0, 5 and 105 move the context; the test for them is
// made here, on every pair, without a call.
inline void note(DiagnosticContext& context, std::int32_t code, std::string_view value) {
    const auto c = static_cast<std::uint32_t>(code);
    if ((c < 6 && ((0x21u >> c) & 1) != 0) || c == 105) note_pair(context, code, value);
}

}  // namespace

DxfTextReader::DxfTextReader(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source), buffer_size) {}

DxfResult<std::optional<DxfCodePair>> DxfTextReader::read_pair() {
    return read_through_slot([this] { return read_pair_internal(); });
}

DxfResult<std::optional<std::int32_t>> DxfTextReader::peek_code() {
    return peek_through_slot([this] { return read_pair_internal(); });
}

DxfResult<std::optional<std::string_view>> DxfTextReader::read_line_slow() {
    auto line = source_.read_line();
    if (!line) return std::unexpected(DxfError::io(std::move(line.error())));
    if (line->empty()) return std::optional<std::string_view>();
    return strip(*line);
}

inline DxfResult<std::optional<DxfPairView>> DxfTextReader::next_view() {
    std::uint64_t offset;
    std::uint64_t code_line;
    std::int32_t code;
    std::string_view value;
    bool in_lanes;  // the value's lanes can be read from the buffer
    // A comment (999) is no part of the drawing, wherever it stands: the
    // pair after it is read in its place.
    for (;;) {
        offset = source_.position();
        // Every line read holds at least one byte, so the count of lines
        // stays within the count of bytes and cannot overflow.
        code_line = lines_read_ + 1;

        // Each line is a view into the buffer until the next read.
        std::string_view code_text;
        if (source_.take_buffered_line(code_text)) {
            code_text = strip_buffered(code_text);
        } else {
            auto line = read_line_slow();
            if (!line) return std::unexpected(std::move(line.error()));
            if (!*line) return std::optional<DxfPairView>();
            code_text = **line;
        }
        lines_read_ = code_line;
        std::int64_t parsed = parse_plain_code(code_text);
        if (parsed == kNoCode) [[unlikely]] {
            parsed = code_before_cr(code_text);
            if (parsed == kNoCode) return std::unexpected(invalid_first_code(code_text, code_line));
        }
        code = static_cast<std::int32_t>(parsed);

        in_lanes = false;
        if (source_.take_buffered_line(value)) {
            in_lanes = source_.buffered_from(value.data()) >= ValueLanes::kBytes;
            value = strip_buffered(value);
        } else {
            auto line = read_line_slow();
            if (!line) return std::unexpected(std::move(line.error()));
            if (!*line) return std::unexpected(eof_after_code(code, code_line));
            value = **line;
        }
        lines_read_ = code_line + 1;
        if (__builtin_expect(code != 999, 1)) break;
        (void)value_before_cr(value);
    }
    start_file_pair();
    context_.byte_offset = offset;
    context_.line = code_line;
    // Most values are plain ASCII without control bytes and are taken as
    // they are. Each is checked against its group's type as written:
    // numbers and handles are ASCII in every code page, and escapes and
    // carets are no part of them.
    value_decoded_ = false;
    const ValueShape shape = value_shape(*shapes_, code);
    in_lanes = in_lanes && value.size() <= ValueLanes::kBytes;
    bool look;
    bool plain;
    if (in_lanes) [[likely]] {
        // One pass of comparisons tells both.
        const ValueLanes lanes(value);
        look = lanes.bits(look_lanes) != 0;
        plain = plain_value(shape, lanes);
    } else {
        look = needs_look(value);
        plain = shape == ValueShape::Any;
    }
    const auto reads_whole = [&] {
        return in_lanes ? reads_whole_in_full(shape, value) : value_reads_whole(shape, value);
    };
    if (encoding_ || look) [[unlikely]] {
        if (look && !value.empty() && std::memchr(value.data(), '\r', value.size())) value = value_before_cr(value);
        // The line as read: an escape may decode to a NUL, which is text.
        const bool damaged = value_shows_damage(code, value);
        if (damaged)
            if (auto r = bad_value(code, value, code_line, offset); !r) return std::unexpected(std::move(r.error()));
        const Marks marks = encoding_ ? Marks{} : scan(value);
        if (!text_outside_ascii_) text_outside_ascii_ = encoding_ ? scan(value).non_ascii : marks.non_ascii;
        value_decoded_ = encoding_ || marks.non_ascii || marks.backslash || marks.caret;
        const std::string_view as_read = value;
        if (value_decoded_) {
            keep_raw(as_read);
            bool fell_back = false;
            decoded_ = decode_value(value, marks, encoding_, fallback_, {}, &fell_back);
            if (fell_back) note_fell_back();
            value = decoded_;
        }
        // Whether it reads whole is asked of the text the readers parse: the
        // code page decides which bytes are white space.
        if (!damaged && !plain && !value_reads_whole(shape, value)) note_mistyped(code, as_read, code_line, offset);
    } else if (!plain && !reads_whole()) [[unlikely]] {
        note_mistyped(code, value, code_line, offset);
    }
    if (code == 0) [[unlikely]] {
        // Nearly every record type is written without blanks around it:
        // printable ASCII at both ends needs no trimming.
        const auto printable = [](char c) { return static_cast<unsigned char>(c - 0x21) < 0x5E; };
        if (value_decoded_) {
            trim_structural_word(decoded_);
            value = decoded_;
        } else if (value.empty() || !printable(value.front()) || !printable(value.back())) {
            value = trim_white_space(value);
        }
        if (has_small_letter(value)) [[unlikely]] value = fold_record(value);
        note_record_type(code, value);
    }
    note(context_, code, value);
    return DxfPairView{code, value};
}

namespace {

// Where a line read up to its line feed holds the end of another: its first
// carriage return, unless only carriage returns follow it (a line feed
// keeps those before it); npos where there is none.
std::size_t line_end_inside(std::string_view line) noexcept {
    const std::size_t cr = line.find('\r');
    if (cr == std::string_view::npos) return cr;
    const std::size_t after = line.find_first_not_of('\r', cr);
    return after == std::string_view::npos ? after : cr;
}

// Whether a line holds a code before a carriage return alone in it.
bool code_stands_before_cr(std::string_view line) noexcept {
    const std::size_t end = line_end_inside(line);
    return end != std::string_view::npos && parse_plain_code(line.substr(0, end)) != kNoCode;
}

// How far a carriage return in a value is looked past: lines, and bytes
// past the line that holds it.
constexpr std::size_t kLinesAhead = 8;
constexpr std::size_t kBytesAhead = 4096;

// The lines of some bytes of the file one at a time, each ended by a line
// feed (with the carriage returns right before it) and, with at_cr, by a
// carriage return that no line feed follows too. The bytes end a last line
// where `whole` (they end where a line of the file ends), else it is cut
// off and not given.
class LineWalk {
public:
    struct Line {
        std::string_view text;
        bool cr_alone;  // ended by a carriage return alone
    };

    LineWalk(std::string_view bytes, bool at_cr, bool whole) noexcept
        : bytes_(bytes), at_cr_(at_cr), whole_(whole) {}

    std::optional<Line> next() noexcept {
        if (bytes_.empty()) return std::nullopt;
        const std::size_t end = at_cr_ ? bytes_.find_first_of("\r\n") : bytes_.find('\n');
        std::size_t after = end;  // where the next line begins
        bool cr_alone = false;
        if (end == std::string_view::npos) {
            if (!whole_) return std::nullopt;
        } else if (bytes_[end] == '\n') {
            after = end + 1;
        } else {
            after = bytes_.find_first_not_of('\r', end);
            if (after == std::string_view::npos) {
                if (!whole_) return std::nullopt;
            } else if (bytes_[after] == '\n') {
                ++after;
            } else {
                cr_alone = true;
                after = end + 1;
            }
        }
        std::string_view text = bytes_.substr(0, end);
        if (!cr_alone) text = text.substr(0, text.find_last_not_of('\r') + 1);
        bytes_.remove_prefix(after == std::string_view::npos ? bytes_.size() : after);
        return Line{text, cr_alone};
    }

private:
    std::string_view bytes_;
    bool at_cr_;
    bool whole_;
};

// The pairs that lines read as, looked at from a line on.
struct ReadOn {
    bool reads_on = true;   // each code line holds a code
    bool code_next = true;  // the next line is a code line
    bool all_cr = true;     // each line looked at ended by a carriage return alone
    bool holds_cr = false;  // a line looked at holds a carriage return alone
    std::size_t lines = 0;  // the lines looked at
    bool complete = false;  // kLinesAhead of them, the data's end, or where the read would end a line

    // Takes the walk's lines. A code line that holds a code before a
    // carriage return alone ends the look: the read would end it there.
    void take(LineWalk walk) noexcept {
        while (reads_on && !complete) {
            const auto line = walk.next();
            if (!line) return;
            all_cr = all_cr && line->cr_alone;
            if (line->text.find('\r') != std::string_view::npos) holds_cr = true;
            if (code_next && parse_plain_code(line->text) == kNoCode) {
                if (code_stands_before_cr(line->text))
                    complete = true;
                else
                    reads_on = false;
                return;
            }
            code_next = !code_next;
            complete = ++lines == kLinesAhead;
        }
    }
    // The data ends after the lines taken: a code line without its value
    // does not read on.
    void end_of_data() noexcept {
        if (!complete) reads_on = reads_on && code_next;
        complete = true;
    }
};

}  // namespace

std::int64_t DxfTextReader::code_before_cr(std::string_view line) {
    // A line that holds no code would refuse the file: where a code stands
    // before a carriage return alone, the file's lines end there.
    if (!code_stands_before_cr(line)) return kNoCode;
    const std::size_t end = line_end_inside(line);
    source_.split_last_line(line.data() + end + 1);
    return parse_plain_code(line.substr(0, end));
}

std::string_view DxfTextReader::value_before_cr(std::string_view line) {
    const std::size_t end = line_end_inside(line);
    if (end == std::string_view::npos || !ends_value_at_cr(line, end)) return without_line_end(line);
    source_.split_last_line(line.data() + end + 1);
    return line.substr(0, end);
}

bool DxfTextReader::ends_value_at_cr(std::string_view line, std::size_t cr) {
    // A code after the carriage return first: else it is a character of the
    // value, as a value's carriage return always was.
    const LineWalk rest(line.substr(cr + 1), true, true);
    if (LineWalk first = rest; parse_plain_code(first.next()->text) == kNoCode) return false;
    const std::string_view after = source_.peek(kBytesAhead, ahead_);
    const bool to_end = after.size() < kBytesAhead;
    // The lines after the line, the value whole: where they do not read on
    // as pairs, the file would be refused, and the line ends at the
    // carriage return (a line of the file ended by one alone among lines
    // ended by line feeds).
    ReadOn whole;
    whole.take(LineWalk(after, false, to_end));
    if (to_end) whole.end_of_data();
    if (!whole.reads_on) return true;
    // They do. The line ends there where the lines after it read on as
    // pairs too: where lines around it end at carriage returns alone (they
    // read on as they stand only by chance), or where each of them is
    // ended by one, so far as they are looked at (the file is written so
    // there); never on one line that happens to hold a number.
    ReadOn split;
    split.take(rest);
    split.take(LineWalk(after, true, to_end));
    if (to_end) split.end_of_data();
    if (whole.holds_cr) return split.reads_on;
    return split.reads_on && split.complete && split.all_cr;
}

DxfError DxfTextReader::invalid_first_code(std::string_view code_text, std::uint64_t code_line) {
    if (code_text.find('\0') == std::string_view::npos) {
        // A carriage return ends the line that holds no code, whatever
        // follows it: the line is told as far as it goes.
        return invalid_code(code_text.substr(0, code_text.find('\r')), code_line);
    }
    if (code_line != 1) return invalid_code(code_text, code_line);
    // The first line's NULs tell UTF-16 from a NUL after a code by the line
    // after it; the read ends here, so the line is taken.
    const std::string line(code_text);
    std::string next;
    if (std::string_view buffered; source_.take_buffered_line(buffered)) next.assign(buffered);
    else if (auto slow = read_line_slow(); slow && *slow) next.assign(**slow);
    return invalid_code(line, code_line, next);
}

std::string_view DxfTextReader::fold_record(std::string_view value) {
    std::string folded;
    if (!fold_record_type(value, folded)) return value;
    decoded_ = std::move(folded);
    value_decoded_ = true;
    return decoded_;
}

DxfResult<void> DxfTextReader::bad_value(std::int32_t code, std::string_view value, std::uint64_t line,
                                         std::uint64_t offset) {
    BadValue shown = BadValue::of(code, value, line, offset);
    if (!keep_bad_values_) {
        return std::unexpected(DxfError::parse(fmt::format("Invalid value for group code {} at line {}: {}{}", code,
                                                           line, support::text::quoted(shown.text),
                                                           shown.cut ? "\u2026" : "")));
    }
    if (bad_values_.first.size() < kMaxReadDiagnostics) bad_values_.first.push_back(std::move(shown));
    ++bad_values_.count;
    return {};
}

DxfResult<std::optional<DxfPairView>> DxfTextReader::read_view() {
    if (!slot_) return next_view();
    held_ = std::move(slot_);
    slot_.reset();
    last_from_slot_ = true;
    return DxfPairView{held_->code, held_->value};
}

DxfResult<std::optional<DxfCodePair>> DxfTextReader::read_pair_internal() {
    auto view = next_view();
    if (!view) return std::unexpected(std::move(view.error()));
    if (!*view) return std::optional<DxfCodePair>();
    // A decoded value is a string of its own already: it moves into the pair.
    return DxfResult<std::optional<DxfCodePair>>(
        std::in_place, std::in_place, (*view)->code,
        value_decoded_ ? std::move(decoded_) : std::string((*view)->value));
}

inline DxfResult<bool> DxfTextReader::read_into(DxfCodePair& out) {
    if (slot_) {
        out = std::move(*slot_);
        slot_.reset();
        last_from_slot_ = true;
        return true;
    }
    auto view = next_view();
    if (!view) return std::unexpected(std::move(view.error()));
    if (!*view) return false;
    out.code = (*view)->code;
    if (value_decoded_)
        out.value.swap(decoded_);
    else
        out.value.assign((*view)->value);
    return true;
}

DxfResult<bool> read_text_pair_into(DxfTextReader& reader, DxfCodePair& out) { return reader.read_into(out); }

std::string DxfTextReader::decode_raw_text(std::string_view bytes, std::span<const std::size_t> group_ends) {
    bool fell_back = false;
    std::string text = decode_value(bytes, scan(bytes), encoding_, fallback_, group_ends, &fell_back);
    if (fell_back) ++texts_fell_back_;
    return text;
}

DxfResult<bool> DxfTextReader::read_other_pair_into(DxfCodePair& out) { return read_into(out); }

DxfResult<void> DxfTextReader::reset() {
    source_.seek(start_);
    lines_read_ = 0;
    slot_.reset();
    held_.reset();
    context_ = {};
    bad_values_ = {};  // the values are read again
    mistyped_ = {};
    texts_fell_back_ = 0;
    shapes_ = &value_shapes();
    return {};
}

}  // namespace plotwerk::io::dxf::reader
