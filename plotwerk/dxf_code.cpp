#include "plotwerk/dxf_code.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "support/number.hpp"
#include "support/text.hpp"

namespace plotwerk {

namespace {

constexpr std::int32_t kFirstNamed = -6;
constexpr std::int32_t kLastNamed = 1071;

struct NamedRun {
    std::int32_t first;
    std::int32_t last;
};
constexpr NamedRun kNamedRuns[] = {
    {-6, 3},      {7, 18},      {20, 28},     {30, 58},     {60, 62},     {66, 79},   {90, 101},  {110, 112},
    {120, 122},   {130, 132},   {140, 149},   {160, 179},   {210, 210},   {220, 220}, {230, 230}, {270, 370},
    {380, 380},   {390, 390},   {400, 410},   {420, 420},   {430, 430},   {440, 440}, {450, 481}, {999, 1005},
    {1010, 1013}, {1020, 1023}, {1030, 1033}, {1040, 1042}, {1070, 1071},
};

constexpr auto kNamed = [] {
    std::array<bool, kLastNamed - kFirstNamed + 1> t{};
    for (const NamedRun& r : kNamedRuns) {
        for (std::int32_t c = r.first; c <= r.last; ++c) t[static_cast<std::size_t>(c - kFirstNamed)] = true;
    }
    return t;
}();

bool is_ascii_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr int hex_digit(char32_t c) noexcept {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool equals_lower(std::string_view s, std::string_view lower) noexcept {
    return support::text::equals_ignore_ascii_case(s, lower);
}

}  // namespace

DxfCode DxfCode::from_i32(std::int32_t code) noexcept {
    if (code < kFirstNamed || code > kLastNamed) return {};
    return kNamed[static_cast<std::size_t>(code - kFirstNamed)] ? DxfCode{code} : DxfCode{};
}

std::string_view trim_white_space(std::string_view s) noexcept {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && is_ascii_space(s[b])) ++b;
    while (e > b && is_ascii_space(s[e - 1])) --e;
    s = s.substr(b, e - b);
    if (!s.empty() &&
        (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80)) {
        return support::text::trim(s);
    }
    return s;
}

namespace {

// The text trimmed as trim_white_space does; most number texts have printable
// ASCII at both ends, and they are given back at once.
inline std::string_view trim_number_text(std::string_view s) noexcept {
    const auto printable = [](char c) { return static_cast<unsigned char>(c - 0x21) < 0x5E; };
    if (!s.empty() && printable(s.front()) && printable(s.back())) return s;
    return trim_white_space(s);
}

}  // namespace

namespace {

// The sign and the digits of a decimal integer text, the digits' value
// within 64 bits.
struct DecimalDigits {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

inline std::optional<DecimalDigits> decimal_digits(std::string_view text) noexcept {
    std::string_view s = trim_number_text(text);
    DecimalDigits out;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        out.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
        if (d > 9) return std::nullopt;
        if (__builtin_mul_overflow(out.magnitude, 10u, &out.magnitude) ||
            __builtin_add_overflow(out.magnitude, d, &out.magnitude)) {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::optional<std::int64_t> parse_decimal_i64(std::string_view text) noexcept {
    const std::optional<DecimalDigits> d = decimal_digits(text);
    if (!d) return std::nullopt;
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (d->magnitude > kMaxPositive + (d->negative ? 1 : 0)) return std::nullopt;
    if (d->negative) return static_cast<std::int64_t>(0 - d->magnitude);
    return static_cast<std::int64_t>(d->magnitude);
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) noexcept {
    const std::optional<DecimalDigits> d = decimal_digits(text);
    if (!d || (d->negative && d->magnitude != 0)) return std::nullopt;
    return d->magnitude;
}

namespace {

// Every power of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of eight ASCII digits, the first in the lowest byte.
inline std::uint64_t eight_digits_value(std::uint64_t w) noexcept {
    w -= 0x3030303030303030ull;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFull;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFull;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFFull;
}

// The high bit of each byte of w that is not an ASCII digit (exact: no carry
// crosses a byte).
inline std::uint64_t non_digits(std::uint64_t w) noexcept {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t low = w & ~kHigh;
    const std::uint64_t at_least_0 = low + 0x5050505050505050ull;  // high bit: low >= '0'
    const std::uint64_t above_9 = low + 0x4646464646464646ull;     // high bit: low > '9'
    return (~at_least_0 | above_9 | w) & kHigh;
}

// The value of the first k (1 to 8) bytes of w, all ASCII digits, the first
// in the lowest byte.
inline std::uint64_t leading_digits_value(std::uint64_t w, unsigned k) noexcept {
    if (k < 8) w = (w << (8 * (8 - k))) | (0x3030303030303030ull >> (8 * k));
    return eight_digits_value(w);
}

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Appends the run of decimal digits at p to mantissa (wrapping past 19
// digits, which the caller refuses) and counts them; gives the end of the
// run. Runs are taken up to eight digits at a time, from a word at p, or for
// the last bytes of the text from the word that ends with them (the text
// starts at begin).
[[gnu::always_inline]] inline const char* take_digits(const char* begin, const char* p, const char* end,
                                                      std::uint64_t& mantissa, int& digits) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        while (p < end) {
            std::uint64_t w;
            unsigned avail = 8;
            if (end - p >= 8) {
                std::memcpy(&w, p, 8);
            } else if (end - begin >= 8) {
                avail = static_cast<unsigned>(end - p);
                std::memcpy(&w, end - 8, 8);
                w >>= 8 * (8 - avail);
            } else {
                break;
            }
            const std::uint64_t stop = non_digits(w) | (avail < 8 ? ~std::uint64_t{0} << (8 * avail) : 0);
            const unsigned k = stop == 0 ? 8 : static_cast<unsigned>(std::countr_zero(stop)) / 8;
            if (k == 0) return p;
            mantissa = mantissa * kPowersOfTen[k] + leading_digits_value(w, k);
            digits += static_cast<int>(k);
            p += k;
            if (k < 8) return p;
        }
    }
    for (; p < end && static_cast<unsigned>(*p - '0') <= 9; ++p, ++digits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    return p;
}

// The value of an unsigned decimal text when it is a whole number of at most
// 2^53 times an exactly held power of ten: then one multiplication or
// division, rounded once, gives the nearest double, just as the general
// parser would. Nothing for any other text (the general parser decides).
std::optional<double> exact_short_decimal(std::string_view body) noexcept {
    const char* p = body.data();
    const char* const end = p + body.size();
    std::uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    p = take_digits(body.data(), p, end, mantissa, digits);
    if (p < end && *p == '.') {
        const int whole_digits = digits;
        p = take_digits(body.data(), p + 1, end, mantissa, digits);
        exponent = whole_digits - digits;
    }
    // 19 digits cannot overflow the mantissa (more are refused below).
    if (digits == 0 || digits > 19) return std::nullopt;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        int e = 0;
        int exponent_digits = 0;
        for (; p < end && static_cast<unsigned>(*p - '0') <= 9 && exponent_digits < 4; ++p, ++exponent_digits) {
            e = e * 10 + (*p - '0');
        }
        if (exponent_digits == 0) return std::nullopt;
        exponent += negative ? -e : e;
    }
    if (p != end) return std::nullopt;
    if (mantissa == 0) return 0.0;
    constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
    constexpr int kLastPower = static_cast<int>(std::size(kExactPowers)) - 1;
    if (mantissa > kExactMantissa || exponent < -kLastPower || exponent > kLastPower) return std::nullopt;
    const auto m = static_cast<double>(mantissa);
    return exponent < 0 ? m / kExactPowers[-exponent] : m * kExactPowers[exponent];
}

}  // namespace

std::optional<double> parse_decimal_double(std::string_view text) noexcept {
    std::string_view s = trim_number_text(text);
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    const char first = body.front();
    if (first == 'i' || first == 'I' || first == 'n' || first == 'N') {
        constexpr double inf = std::numeric_limits<double>::infinity();
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        if (equals_lower(body, "inf") || equals_lower(body, "infinity")) return negative ? -inf : inf;
        if (equals_lower(body, "nan")) return negative ? -nan : nan;
        return std::nullopt;
    }
    if (first != '.' && (first < '0' || first > '9')) return std::nullopt;
    if (auto v = exact_short_decimal(body)) return negative ? -*v : *v;
    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (r.ptr != body.data() + body.size()) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // Too large is infinite and too small is zero, as rounding gives them.
        return support::number::parse_double(body).transform(
            [negative](double d) { return negative ? -d : d; });
    }
    if (r.ec != std::errc()) return std::nullopt;
    return negative ? -v : v;
}

namespace {

// The Bool view of a text: a decimal within 32 bits, true when not zero.
std::optional<bool> parse_bool_text(std::string_view text) noexcept {
    return parse_decimal_integer<std::int32_t>(text).transform([](std::int32_t v) { return v != 0; });
}

bool is_integer_type(GroupCodeValueType type) noexcept {
    return type == GroupCodeValueType::Byte || type == GroupCodeValueType::Int16 ||
           type == GroupCodeValueType::Int32 || type == GroupCodeValueType::Int64;
}

template <typename T>
std::optional<T> as_integer(std::int32_t code, std::string_view text) noexcept {
    const GroupCodeValueType type = GroupCodeValueType::from_raw_code(code);
    if (is_integer_type(type)) return parse_decimal_integer<T>(text);
    if (type == GroupCodeValueType::Bool) {
        if (auto b = parse_bool_text(text)) return static_cast<T>(*b ? 1 : 0);
    }
    return std::nullopt;
}

}  // namespace

std::optional<DxfParsedValue> DxfCodePair::parsed() const noexcept {
    const GroupCodeValueType type = GroupCodeValueType::from_raw_code(code);
    if (is_integer_type(type)) {
        if (auto v = parse_decimal_i64(value)) return DxfParsedValue(*v);
    } else if (type == GroupCodeValueType::Bool) {
        if (auto v = parse_bool_text(value)) return DxfParsedValue(*v);
    } else if (type == GroupCodeValueType::Double) {
        if (auto v = parse_decimal_double(value)) return DxfParsedValue(*v);
    }
    return std::nullopt;
}

bool value_shows_damage(std::int32_t code, std::string_view text) noexcept {
    if (!text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr) return true;
    const GroupCodeValueType type = GroupCodeValueType::from_raw_code(code);
    const bool typed = is_integer_type(type) || type == GroupCodeValueType::Bool ||
                       type == GroupCodeValueType::Double || type == GroupCodeValueType::Binary ||
                       type == GroupCodeValueType::Handle;
    if (!typed) return false;
    // White space (a CR of a CRLF file, a tab) is not damage, nor is white
    // space past ASCII around the value (a no-break space), which the views
    // read through. Numbers, flags, handles and hexadecimal chunks are ASCII
    // in every code page, so a byte past 0x7F among them is a changed byte,
    // not text.
    for (const char c : trim_white_space(text)) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && (c < '\t' || c > '\r')) || b > 0x7F) return true;
    }
    return false;
}

std::optional<double> DxfGroupView::as_double() const noexcept {
    if (GroupCodeValueType::from_raw_code(code) != GroupCodeValueType::Double) return std::nullopt;
    return parse_decimal_double(value);
}

std::optional<std::int64_t> DxfGroupView::as_i64() const noexcept {
    if (!is_integer_type(GroupCodeValueType::from_raw_code(code))) return std::nullopt;
    return parse_decimal_i64(value);
}

std::optional<std::int16_t> DxfGroupView::as_i16() const noexcept { return as_integer<std::int16_t>(code, value); }
std::optional<std::int32_t> DxfGroupView::as_i32() const noexcept { return as_integer<std::int32_t>(code, value); }

std::optional<bool> DxfGroupView::as_bool() const noexcept {
    if (GroupCodeValueType::from_raw_code(code) != GroupCodeValueType::Bool) return std::nullopt;
    return parse_bool_text(value);
}

std::optional<Handle> DxfGroupView::as_handle() const noexcept { return parse_handle_text(value); }

std::int64_t first_kept_integer(std::span<const std::pair<std::int32_t, std::string>> groups, std::int32_t code,
                                std::int64_t fallback) noexcept {
    for (const auto& [c, text] : groups)
        if (c == code) return DxfGroupView{c, text}.as_i64().value_or(fallback);
    return fallback;
}

namespace {

// The value of each hexadecimal digit byte; 255 for every other byte.
constexpr auto kHexValues = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(255);
    for (int c = 0; c < 256; ++c) {
        if (const int d = hex_digit(static_cast<char32_t>(c)); d >= 0) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(d);
    }
    return t;
}();

}  // namespace

std::optional<Handle> parse_handle_text(std::string_view text) noexcept {
    std::string_view s = trim_number_text(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        const std::uint64_t d = kHexValues[static_cast<unsigned char>(c)];
        if (d > 15 || (v >> 60) != 0) return std::nullopt;
        v = (v << 4) | d;
    }
    return Handle(v);
}

Handle parse_dxf_handle(std::string_view text) noexcept { return parse_handle_text(text).value_or(Handle{}); }

std::optional<std::uint32_t> true_color_bits(std::string_view text) noexcept {
    auto v = parse_decimal_i64(text);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
        *v > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v) & 0xFFFFFFFFu);
}

void append_hex_bytes(std::vector<std::uint8_t>& out, std::string_view text) {
    std::string_view s = trim_white_space(text);
    auto it = support::text::code_points(s).begin();
    auto end = support::text::code_points(s).end();
    while (it != end) {
        char32_t hi = it->value;
        ++it;
        if (it == end) break;  // a lone last character
        char32_t lo = it->value;
        ++it;
        int h = hex_digit(hi);
        int l = hex_digit(lo);
        if (h >= 0 && l >= 0) out.push_back(static_cast<std::uint8_t>(h * 16 + l));
    }
}

}  // namespace plotwerk
