#include "plotwerk/io/dxf/writer/text_writer.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "plotwerk/io/dxf/writer/encode.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Decimal, right-aligned in width characters (never cut).
std::size_t format_aligned(char* out, std::int64_t value, int width) {
    if (value >= 0 && value < 1000000) {
        // Codes, flags and counts: at most six digits, placed from the right.
        auto v = static_cast<unsigned>(value);
        char digits[6];
        std::size_t n = 0;
        do {
            digits[5 - n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        const std::size_t pad = n < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - n : 0;
        for (std::size_t i = 0; i < pad; ++i) out[i] = ' ';
        for (std::size_t i = 0; i < n; ++i) out[pad + i] = digits[6 - n + i];
        return pad + n;
    }
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    auto n = static_cast<std::size_t>(end - digits);
    std::size_t pad = n < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - n : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, digits, n);
    return pad + n;
}

// The code lines of codes 0 to 999 (three characters and CR LF), eight bytes
// apart so that one is copied as a single word.
constexpr std::size_t kCodeLineSize = 5;
constexpr auto kCodeLines = [] {
    std::array<std::array<char, 8>, 1000> t{};
    for (unsigned v = 0; v < 1000; ++v) {
        t[v][0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
        t[v][1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
        t[v][2] = static_cast<char>('0' + v % 10);
        t[v][3] = '\r';
        t[v][4] = '\n';
    }
    return t;
}();

// Writes the code line of code (with its CR LF) at out; gives its length.
inline std::size_t put_code_line(char* out, std::int32_t code) noexcept {
    if (code >= 0 && code < 1000) {
        std::memcpy(out, kCodeLines[static_cast<std::size_t>(code)].data(), 8);
        return kCodeLineSize;
    }
    std::size_t n = format_aligned(out, code, 3);
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

// Eight bytes of a text at a time: whether any may be rewritten or dropped
// (^, and the control characters up to CR, among them NUL, LF and CR: the
// others of these pass the general path unchanged), and whether any is
// outside ASCII (which is transcoded when an encoding is set).
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;
inline std::uint64_t rewritten_bytes(std::uint64_t w) noexcept {
    const std::uint64_t caret = w ^ (kEachByte * '^');
    return ((caret - kEachByte) & ~caret & kHighBits) | ((w - kEachByte * ('\r' + 1)) & ~w & kHighBits);
}

// Copies a text of at most 40 bytes to out (which has room for 40) eight
// bytes at a time; false when the text needs rewriting or, with
// `ascii_only`, transcoding, and then out holds no meaning.
inline bool copy_plain_text(std::string_view text, char* out, bool ascii_only) noexcept {
    std::uint64_t rewritten = 0, high = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        std::memcpy(out + i, &w, 8);
        rewritten |= rewritten_bytes(w);
        high |= w;
    }
    if (i < text.size()) {
        // The tail: as the last eight bytes, which overlap the words before,
        // or, in a text shorter than a word, byte by byte into a word of
        // spaces (which need nothing).
        std::uint64_t w = kEachByte * ' ';
        if (text.size() >= 8) {
            i = text.size() - 8;
            std::memcpy(&w, text.data() + i, 8);
        } else {
            auto* bytes = reinterpret_cast<unsigned char*>(&w);
            for (std::size_t k = 0; k < text.size(); ++k) bytes[k] = static_cast<unsigned char>(text[k]);
        }
        std::memcpy(out + i, &w, 8);
        rewritten |= rewritten_bytes(w);
        high |= w;
    }
    return rewritten == 0 && (!ascii_only || (high & kHighBits) == 0);
}

constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t kIntPowers[] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000,
                                        100000000000,
                                        1000000000000,
                                        10000000000000,
                                        100000000000000,
                                        1000000000000000};
constexpr int kShortDigits = 15;

// The two digits of each number below 100, for writing digits two at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int v = 0; v < 100; ++v) {
        t[static_cast<std::size_t>(2 * v)] = static_cast<char>('0' + v / 10);
        t[static_cast<std::size_t>(2 * v + 1)] = static_cast<char>('0' + v % 10);
    }
    return t;
}();

// Writes the last count digits of v, leading zeros included, so that they
// end at end; two at a time, in 32 bits when v fits them (a cheaper
// division).
template <typename U>
inline void put_digits_as(U v, char* end, int count) noexcept {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs.data() + 2 * (v % 100), 2);
        v /= 100;
    }
    if (count > 0) *--end = static_cast<char>('0' + v % 10);
}
inline void put_digits(std::uint64_t v, char* end, int count) noexcept {
    if (v <= UINT32_MAX) put_digits_as(static_cast<std::uint32_t>(v), end, count);
    else put_digits_as(v, end, count);
}

// The number of decimal digits of a whole number (0 has none).
inline int decimal_digits(std::uint64_t v) noexcept {
    if (v == 0) return 0;
    // An estimate from the bit length that is at most one too high.
    const int estimate = ((64 - std::countl_zero(v)) * 1233) >> 12;
    return estimate + (v >= kIntPowers[estimate] ? 1 : 0);
}

// The texts of the whole numbers below 1000 (angles, sizes and offsets of
// most drawings): the digits and ".0", eight bytes apart.
constexpr auto kSmallWholes = [] {
    std::array<std::array<char, 8>, 1000> t{};
    for (unsigned v = 0; v < 1000; ++v) {
        std::size_t n = 0;
        if (v >= 100) t[v][n++] = static_cast<char>('0' + v / 100);
        if (v >= 10) t[v][n++] = static_cast<char>('0' + v / 10 % 10);
        t[v][n++] = static_cast<char>('0' + v % 10);
        t[v][n++] = '.';
        t[v][n] = '0';
    }
    return t;
}();

// A whole number below 10^15 as its digits and ".0" (out has room for 40).
inline std::size_t put_whole(bool negative, std::uint64_t whole, char* out) noexcept {
    std::size_t n = 0;
    if (negative) out[n++] = '-';
    if (whole < 1000) {
        std::memcpy(out + n, kSmallWholes[static_cast<std::size_t>(whole)].data(), 8);
        return n + (whole >= 100 ? 5 : whole >= 10 ? 4 : 3);
    }
    const int digits = whole == 0 ? 1 : decimal_digits(whole);
    put_digits(whole, out + n + digits, digits);
    n += static_cast<std::size_t>(digits);
    std::memcpy(out + n, ".0", 2);
    return n + 2;
}

// Values of one or two decimals below 10^13 (most coordinates of a
// drawing), without scaling to 15 digits: when value * 100 rounded, as a
// decimal of two places, reads back exactly as value (see
// format_short_fixed), that decimal less a trailing zero is the one that
// search finds, as no other decimal of 15 digits or fewer reads back as
// the same double. Gives 0 otherwise (and for whole numbers, which have
// their own path).
std::size_t format_few_decimals(double value, double mag, char* out) noexcept {
    if (!(mag < 1e13)) return 0;
    const auto scaled = static_cast<std::uint64_t>(mag * 100 + 0.5);
    if (static_cast<double>(scaled) / 100 != mag) return 0;
    const std::uint64_t whole = scaled / 100;
    std::uint64_t fraction = scaled - whole * 100;
    if (fraction == 0) return 0;
    int places = 2;
    if (fraction % 10 == 0) {
        fraction /= 10;
        places = 1;
    }
    std::size_t n = 0;
    if (std::signbit(value)) out[n++] = '-';
    const int digits = whole == 0 ? 1 : decimal_digits(whole);
    put_digits(whole, out + n + digits, digits);
    n += static_cast<std::size_t>(digits);
    out[n++] = '.';
    put_digits(fraction, out + n + places, places);
    return n + static_cast<std::size_t>(places);
}

// The shortest round-trip text of most coordinates a drawing holds, without
// the general search: when value is a decimal of at most 15 significant
// digits with at most 15 digits before the point, that decimal is its
// shortest text (two different decimals of 15 digits or fewer never read
// back as the same double). The decimal is found by scaling to 15 digits
// and is accepted only when it reads back exactly as value (a whole number
// below 2^53 divided by an exactly held power of ten is rounded once, as
// reading the text rounds it). Gives 0 when value is not such a decimal (or
// is zero): the caller then takes the general path.
std::size_t format_short_fixed(double value, char* out) noexcept {
    const double mag = std::fabs(value);
    if (!(mag > 0) || mag >= kPowers[kShortDigits]) return 0;
    // mag >= 10^k exactly when its whole part is, so the whole part's digits
    // are the digits before the point.
    const int whole_digits = decimal_digits(static_cast<std::uint64_t>(mag));
    const int decimals = kShortDigits - whole_digits;
    const auto scaled = static_cast<std::uint64_t>(mag * kPowers[decimals] + 0.5);
    if (static_cast<double>(scaled) / kPowers[decimals] != mag || scaled >= kIntPowers[kShortDigits]) return 0;
    // The fraction's trailing zeros (at most 15) go in steps of 8, 4, 2 and
    // 1, never into the whole part.
    std::uint64_t kept_digits = scaled;
    int kept = decimals;
    const auto strip = [&]<std::uint64_t kPower, int kZeros>() {
        if (kept >= kZeros && kept_digits % kPower == 0) {
            kept_digits /= kPower;
            kept -= kZeros;
        }
    };
    strip.template operator()<100000000, 8>();
    strip.template operator()<10000, 4>();
    strip.template operator()<100, 2>();
    strip.template operator()<10, 1>();
    // The digits once, then copied around the point in fixed-size moves
    // (out has room for them: the text is at most 40 bytes).
    char digits[32] = {};
    put_digits(kept_digits, digits + whole_digits + kept, whole_digits + kept);
    std::size_t n = 0;
    if (std::signbit(value)) out[n++] = '-';
    auto whole = static_cast<std::size_t>(whole_digits);
    if (whole == 0) {
        out[n] = '0';
        whole = 1;
        std::memmove(digits + 1, digits, 16);
    } else {
        std::memcpy(out + n, digits, 16);
    }
    out[n + whole] = '.';
    std::memcpy(out + n + whole + 1, digits + whole, 16);
    if (kept == 0) {
        out[n + whole + 1] = '0';
        kept = 1;
    }
    return n + whole + 1 + static_cast<std::size_t>(kept);
}

// Ends the value line of the pair that the sink's line room holds n bytes
// of.
inline DxfResult<void> end_value_line(DxfSink& sink, char* line, std::size_t n) {
    line[n++] = '\r';
    line[n++] = '\n';
    return sink.put_line(line + n);
}

// The value lines of 0 to 999 right-aligned in six characters, CR LF
// included: the flags and counts most 16- and 32-bit groups hold.
constexpr auto kSmallValueLines = [] {
    std::array<std::array<char, 8>, 1000> t{};
    for (unsigned v = 0; v < 1000; ++v) {
        t[v] = {' ', ' ', ' ', ' ', ' ', ' ', '\r', '\n'};
        t[v][3] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
        t[v][4] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
        t[v][5] = static_cast<char>('0' + v % 10);
    }
    return t;
}();

// The code line and the integer right-aligned to the width, as one line.
inline DxfResult<void> end_integer_line(DxfSink& sink, std::int32_t code, std::int64_t value, int width) {
    char* line = sink.line_room();
    std::size_t n = put_code_line(line, code);
    if (width == 6 && value >= 0 && value < 1000) {
        std::memcpy(line + n, kSmallValueLines[static_cast<std::size_t>(value)].data(), 8);
        return sink.put_line(line + n + 8);
    }
    n += format_aligned(line + n, value, width);
    return end_value_line(sink, line, n);
}

// The sink's line room holding the code line and a text of at most 40
// bytes that needs no rewriting (nor, with `ascii_only`, transcoding), n
// bytes in all, for end_value_line; nullptr for any other text.
inline char* plain_pair(DxfSink& sink, std::int32_t code, std::string_view text, bool ascii_only, std::size_t& n) {
    if (text.size() > 40) return nullptr;
    char* line = sink.line_room();
    n = put_code_line(line, code);
    if (!copy_plain_text(text, line + n, ascii_only)) return nullptr;
    n += text.size();
    return line;
}

// The caret forms that a reader turns back: a caret as "^ " (a caret left
// alone would read as the start of a form), a tab as "^I" and, with
// `line_breaks`, CR and LF as "^M" and "^J". Other control characters pass
// unchanged. A text without any of these is not copied.
std::string_view caret_forms(std::string_view text, bool line_breaks, std::string& out) {
    if (text.find_first_of(line_breaks ? std::string_view("^\t\r\n") : std::string_view("^\t")) ==
        std::string_view::npos)
        return text;
    out.clear();
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
        case '^': out.append("^ "); break;
        case '\t': out.append("^I"); break;
        case '\r':
            if (line_breaks) out.append("^M");
            else out.push_back(c);
            break;
        case '\n':
            if (line_breaks) out.append("^J");
            else out.push_back(c);
            break;
        default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::size_t format_dxf_double(double value, char* out) noexcept {
    if (!std::isfinite(value)) {
        std::memcpy(out, "0.0", 3);
        return 3;
    }
    double mag = std::fabs(value);
    // Whole numbers, zero and its negative included (most of a drawing's
    // flags, angles and zero coordinates): the digits and ".0", which is
    // their shortest fixed text.
    if (mag < kPowers[kShortDigits]) {
        const auto whole = static_cast<std::uint64_t>(mag);
        if (static_cast<double>(whole) == mag) return put_whole(std::signbit(value), whole, out);
    }
    if (value != 0 && (mag < 1e-15 || mag >= 1e15)) {
        char sci[40];
        auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
        (void)ec;
        std::string_view s(sci, static_cast<std::size_t>(end - sci));
        std::size_t e = s.find('e');
        std::string_view mantissa = s.substr(0, e);
        std::string_view exponent = s.substr(e + 1);
        std::size_t n = 0;
        std::size_t i = 0;
        if (mantissa[0] == '-') {
            out[n++] = '-';
            i = 1;
        }
        out[n++] = mantissa[i++];
        out[n++] = '.';
        std::size_t fraction = 0;
        if (i < mantissa.size() && mantissa[i] == '.') ++i;
        for (; i < mantissa.size() && fraction < 16; ++i, ++fraction) out[n++] = mantissa[i];
        for (; fraction < 16; ++fraction) out[n++] = '0';
        out[n++] = 'e';
        std::size_t k = 0;
        if (exponent[k] == '+') {
            ++k;
        } else if (exponent[k] == '-') {
            out[n++] = '-';
            ++k;
        }
        while (k + 1 < exponent.size() && exponent[k] == '0') ++k;
        for (; k < exponent.size(); ++k) out[n++] = exponent[k];
        return n;
    }
    if (std::size_t n = format_few_decimals(value, mag, out)) return n;
    if (std::size_t n = format_short_fixed(value, out)) return n;
    auto [end, ec] = std::to_chars(out, out + 40, value, std::chars_format::fixed);
    (void)ec;
    auto n = static_cast<std::size_t>(end - out);
    if (std::memchr(out, '.', n) == nullptr) {
        out[n++] = '.';
        out[n++] = '0';
    }
    return n;
}

DxfResult<void> DxfTextWriter::write_code(std::int32_t code) {
    char* line = sink_->line_room();
    return sink_->put_line(line + put_code_line(line, code));
}

DxfResult<void> DxfTextWriter::write_pair_line(std::int32_t code, std::string_view value) {
    // Code line and value line as one line of the sink; the value is at
    // most 41 bytes.
    char* line = sink_->line_room();
    std::size_t n = put_code_line(line, code);
    if (!value.empty()) std::memcpy(line + n, value.data(), value.size());
    return end_value_line(*sink_, line, n + value.size());
}

DxfResult<void> DxfTextWriter::write_text_crlf(std::string_view text) {
    // A value line holds no NUL (a reader takes one for damage): NULs are
    // dropped, as the binary form drops them.
    if (!text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr) {
        nul_free_.clear();
        for (const char c : text)
            if (c != '\0') nul_free_.push_back(c);
        text = nul_free_;
    }
    if (auto r = append_encoded(*sink_, encoding_, text); !r) return r;
    return sink_->append(std::string_view("\r\n", 2));
}

DxfResult<void> DxfTextWriter::write_string(std::int32_t code, std::string_view text) {
    // Short plain texts (names, markers) go out with their code line in one
    // append; the value line must need no rewriting and no transcoding.
    if (std::size_t n = 0; char* line = plain_pair(*sink_, code, text, encoding_.has_value(), n))
        return end_value_line(*sink_, line, n);
    if (auto r = write_code(code); !r) return r;
    // A line break in a text is a paragraph break.
    return write_text_crlf(paragraph_breaks(caret_forms(text, false, caret_), scratch_));
}

DxfResult<void> DxfTextWriter::write_xrecord_string(std::int32_t code, std::string_view text) {
    // Short plain texts, nearly all of an xrecord's, go out as write_string
    // gives them: with their code line, in one line of the sink.
    if (std::size_t n = 0; char* line = plain_pair(*sink_, code, text, encoding_.has_value(), n))
        return end_value_line(*sink_, line, n);
    if (auto r = write_code(code); !r) return r;
    return write_text_crlf(caret_forms(text, true, scratch_));
}

// The numeric writers format the value straight into the sink's line room
// after the code line (the code line takes at most 13 bytes and a value at
// most 40, within the room's 64).
DxfResult<void> DxfTextWriter::write_double(std::int32_t code, double value) {
    char* line = sink_->line_room();
    std::size_t n = put_code_line(line, code);
    n += format_dxf_double(value, line + n);
    return end_value_line(*sink_, line, n);
}

DxfResult<void> DxfTextWriter::write_i16(std::int32_t code, std::int16_t value) {
    return end_integer_line(*sink_, code, value, 6);
}

DxfResult<void> DxfTextWriter::write_i32(std::int32_t code, std::int32_t value) {
    return end_integer_line(*sink_, code, value, 6);
}

DxfResult<void> DxfTextWriter::write_i64(std::int32_t code, std::int64_t value) {
    return end_integer_line(*sink_, code, value, 0);
}

DxfResult<void> DxfTextWriter::write_byte(std::int32_t code, std::uint8_t value) {
    return end_integer_line(*sink_, code, value, 0);
}

DxfResult<void> DxfTextWriter::write_bool(std::int32_t code, bool value) {
    return write_pair_line(code, value ? std::string_view("     1") : std::string_view("     0"));
}

DxfResult<void> DxfTextWriter::write_handle(std::int32_t code, Handle handle) {
    char* line = sink_->line_room();
    std::size_t n = put_code_line(line, code);
    n += format_handle_hex(handle, line + n);
    return end_value_line(*sink_, line, n);
}

DxfResult<void> DxfTextWriter::write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) {
    if (auto r = write_code(code); !r) return r;
    // 32 bytes at a time through the line buffer.
    for (std::size_t i = 0; i < bytes.size(); i += 32) {
        std::size_t n = 0;
        for (std::size_t j = i; j < bytes.size() && j < i + 32; ++j) {
            line_[n++] = kHex[bytes[j] >> 4];
            line_[n++] = kHex[bytes[j] & 15];
        }
        if (auto r = sink_->append(std::string_view(line_, n)); !r) return r;
    }
    return sink_->append(std::string_view("\r\n", 2));
}

}  // namespace plotwerk::io::dxf::writer
