#include "plotwerk/io/dxf/writer/text_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "plotwerk/io/dxf/writer/encode.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Decimal, right-aligned in width characters (never cut).
std::size_t format_aligned(char* out, std::int64_t value, int width) {
    if (width == 3 && value >= 0 && value < 1000) {
        // Most code lines.
        const auto v = static_cast<unsigned>(value);
        out[0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
        out[1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
        out[2] = static_cast<char>('0' + v % 10);
        return 3;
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
    int whole_digits = 0;
    while (mag >= kPowers[whole_digits]) ++whole_digits;
    int decimals = kShortDigits - whole_digits;
    const auto scaled = static_cast<std::uint64_t>(mag * kPowers[decimals] + 0.5);
    if (static_cast<double>(scaled) / kPowers[decimals] != mag) return 0;
    std::uint64_t whole = scaled / kIntPowers[decimals];
    std::uint64_t fraction = scaled % kIntPowers[decimals];
    std::size_t n = 0;
    if (std::signbit(value)) out[n++] = '-';
    n = static_cast<std::size_t>(std::to_chars(out + n, out + 40, whole).ptr - out);
    out[n++] = '.';
    if (fraction == 0) {
        out[n++] = '0';
        return n;
    }
    while (fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    for (int i = decimals - 1; i >= 0; --i) {
        out[n + static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return n + static_cast<std::size_t>(decimals);
}

}  // namespace

std::size_t format_dxf_double(double value, char* out) noexcept {
    if (!std::isfinite(value)) {
        std::memcpy(out, "0.0", 3);
        return 3;
    }
    double mag = std::fabs(value);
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
    std::size_t n = format_aligned(line_, code, 3);
    line_[n++] = '\r';
    line_[n++] = '\n';
    return sink_->append(std::string_view(line_, n));
}

DxfResult<void> DxfTextWriter::write_pair_line(std::int32_t code, std::string_view value) {
    // Code line and value line in one append; the value is at most 41 bytes.
    std::size_t n = format_aligned(line_, code, 3);
    line_[n++] = '\r';
    line_[n++] = '\n';
    if (!value.empty()) std::memcpy(line_ + n, value.data(), value.size());
    n += value.size();
    line_[n++] = '\r';
    line_[n++] = '\n';
    return sink_->append(std::string_view(line_, n));
}

DxfResult<void> DxfTextWriter::write_text_crlf(std::string_view text) {
    if (auto r = append_encoded(*sink_, encoding_, text); !r) return r;
    return sink_->append(std::string_view("\r\n", 2));
}

DxfResult<void> DxfTextWriter::write_string(std::int32_t code, std::string_view text) {
    // Short plain texts (names, markers) go out with their code line in one
    // append; the value line must need no rewriting and no transcoding.
    if (text.size() <= 40 && text.find_first_of("^\r\n") == std::string_view::npos &&
        (!encoding_ || std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })))
        return write_pair_line(code, text);
    if (auto r = write_code(code); !r) return r;
    std::string_view t = text;
    if (text.find('^') != std::string_view::npos) {
        caret_.clear();
        caret_.reserve(text.size() + 8);
        for (std::size_t i = 0; i < text.size(); ++i) {
            caret_.push_back(text[i]);
            if (text[i] == '^' && (i + 1 >= text.size() || text[i + 1] != ' ')) caret_.push_back(' ');
        }
        t = caret_;
    }
    return write_text_crlf(paragraph_breaks(t, scratch_));
}

DxfResult<void> DxfTextWriter::write_xrecord_string(std::int32_t code, std::string_view text) {
    if (auto r = write_code(code); !r) return r;
    if (text.find_first_of("^\r\n\t") == std::string_view::npos) return write_text_crlf(text);
    scratch_.clear();
    scratch_.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '^': scratch_.append("^ "); break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                scratch_.append("^M^J");
                ++i;
            } else {
                scratch_.append("^M");
            }
            break;
        case '\n': scratch_.append("^J"); break;
        case '\t': scratch_.append("^I"); break;
        default: scratch_.push_back(c);
        }
    }
    return write_text_crlf(scratch_);
}

DxfResult<void> DxfTextWriter::write_double(std::int32_t code, double value) {
    char v[48];
    std::size_t n = format_dxf_double(value, v);
    return write_pair_line(code, std::string_view(v, n));
}

DxfResult<void> DxfTextWriter::write_i16(std::int32_t code, std::int16_t value) {
    char v[24];
    return write_pair_line(code, std::string_view(v, format_aligned(v, value, 6)));
}

DxfResult<void> DxfTextWriter::write_i32(std::int32_t code, std::int32_t value) {
    char v[24];
    return write_pair_line(code, std::string_view(v, format_aligned(v, value, 6)));
}

DxfResult<void> DxfTextWriter::write_i64(std::int32_t code, std::int64_t value) {
    char v[24];
    return write_pair_line(code, std::string_view(v, format_aligned(v, value, 0)));
}

DxfResult<void> DxfTextWriter::write_byte(std::int32_t code, std::uint8_t value) {
    char v[24];
    return write_pair_line(code, std::string_view(v, format_aligned(v, value, 0)));
}

DxfResult<void> DxfTextWriter::write_bool(std::int32_t code, bool value) {
    return write_pair_line(code, value ? std::string_view("     1") : std::string_view("     0"));
}

DxfResult<void> DxfTextWriter::write_handle(std::int32_t code, Handle handle) {
    char v[24];
    return write_pair_line(code, std::string_view(v, format_handle_hex(handle, v)));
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
