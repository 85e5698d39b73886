/*
 * Turns ACIS tokens into plain values, whether they came from text, with the value already parsed,
 * or from SAB, as a tag with raw payload bytes that are decoded at each call. The local helpers
 * decode a payload by tag and size, and the token accessors choose among them by kind, giving
 * nullopt when the token holds something else. The record accessors build on these with an index
 * or number slot and pick a default or nullopt when it is out of range. No state is kept between
 * calls, but text views point into the token they came from, so that token must outlive them.
 */
#include "plotwerk/entities/acis/types.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::acis {

namespace {

// Decodes a little-endian value and insists on the exact payload size, so a short or overlong
// payload gives nullopt. On a big-endian host floating-point values are swapped through an
// unsigned integer of the same size, because std::byteswap takes integers only.
template <typename T>
std::optional<T> le(std::span<const std::uint8_t> b) {
    if (b.size() != sizeof(T)) return std::nullopt;
    T v;
    std::memcpy(&v, b.data(), sizeof(T));
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        if constexpr (std::is_integral_v<T>) v = std::byteswap(v);
        else {
            using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
            v = std::bit_cast<T>(std::byteswap(std::bit_cast<U>(v)));
        }
    }
    return v;
}

// Here i counts doubles, not bytes. The result of le is used unchecked, so the caller must have
// made sure that b holds at least (i + 1) * 8 bytes.
double read_double_at(std::span<const std::uint8_t> b, std::size_t i) { return *le<double>(b.subspan(i * 8, 8)); }

std::optional<std::int64_t> integral_float(double v) {
    // The limit is 2^63. That value itself passes the test but is one more than int64 can hold, so
    // the conversion has to be the saturating one; -2^63 fits exactly.
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 9223372036854775808.0) return std::nullopt;
    return support::saturating_cast<std::int64_t>(v);
}

// The tag fixes the width: one byte for 2, two for 3, four for 4 and 21, eight for 23. All are
// signed and sign-extended, and a payload of another size counts as no integer.
std::optional<std::int64_t> sab_integer(const SatToken& t) {
    switch (t.tag) {
    case 2: if (auto v = le<std::int8_t>(t.bytes)) return *v; break;
    case 3: if (auto v = le<std::int16_t>(t.bytes)) return *v; break;
    case 4:
    case 21: if (auto v = le<std::int32_t>(t.bytes)) return *v; break;
    case 23: if (auto v = le<std::int64_t>(t.bytes)) return *v; break;
    default: break;
    }
    return std::nullopt;
}

std::optional<double> sab_float(const SatToken& t) {
    if (t.tag == 5) {
        if (auto v = le<float>(t.bytes)) return static_cast<double>(*v);
    } else if (t.tag == 6) {
        if (auto v = le<double>(t.bytes)) return *v;
    }
    return std::nullopt;
}

std::string_view as_view(std::span<const std::uint8_t> b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace

// Matches whole words from a fixed list, so a mixed-case "Reversed" is not recognised. Unknown and
// empty words mean Forward.
Sense sense_from_str(std::string_view t) noexcept {
    for (std::string_view r : {"1", "reversed", "REVERSED", "reverse_v", "REVERSE_V", "reversed_v", "REVERSED_V"})
        if (t == r) return Sense::Reversed;
    return Sense::Forward;
}

// The payload still begins with its length field, whose width depends on the tag; this steps over
// it and takes the rest as the text. With tag 7 the payload 3, a, b, c gives "abc". A payload of
// just the length field gives an empty span, which is not the same as nullopt.
std::optional<std::span<const std::uint8_t>> sab_string_bytes(std::uint8_t tag, std::span<const std::uint8_t> p) {
    std::size_t field = 0;
    switch (tag) {
    case 7: case 13: case 14: field = 1; break;
    case 8: field = 2; break;
    case 9: case 18: field = 4; break;
    default: return std::nullopt;
    }
    if (p.size() < field) return std::nullopt;
    return p.subspan(field);
}

std::optional<std::int64_t> SatToken::as_integer() const {
    switch (kind) {
    case Kind::Integer: return integer;
    case Kind::Float: return integral_float(number);
    case Kind::Sab:
        if (auto v = sab_integer(*this)) return v;
        // A SAB double is accepted when it is whole: 2.0 gives 2, while 2.5 gives nullopt.
        if (auto f = sab_float(*this)) return integral_float(*f);
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Integers are accepted as well, since a file may write a coordinate as 2. Beyond 2^53 they are
// rounded to the nearest double.
std::optional<double> SatToken::as_float() const {
    switch (kind) {
    case Kind::Integer: return static_cast<double>(integer);
    case Kind::Float: return number;
    case Kind::Sab:
        if (auto v = sab_integer(*this)) return static_cast<double>(*v);
        return sab_float(*this);
    default: return std::nullopt;
    }
}

// Returns a view into bytes without copying, so it ends with the token. Text that is not valid
// UTF-8 gives nullopt.
std::optional<std::string_view> SatToken::sab_text() const {
    if (kind != Kind::Sab) return std::nullopt;
    auto b = sab_string_bytes(tag, bytes);
    if (!b) return std::nullopt;
    std::string_view s = as_view(*b);
    if (!support::text::is_valid_utf8(s)) return std::nullopt;
    return s;
}

std::optional<std::string_view> token_word(const SatToken& t) {
    switch (t.kind) {
    case SatToken::Kind::Ident:
    case SatToken::Kind::Keyword: return std::string_view(t.text);
    case SatToken::Kind::Sab:
        // The SAB brace tags are mapped to the text braces, so block scanning works the same on
        // both forms.
        if (t.tag == 15) return std::string_view("{");
        if (t.tag == 16) return std::string_view("}");
        return t.sab_text();
    default: return std::nullopt;
    }
}

bool is_open_brace(const SatToken& t) {
    auto w = token_word(t);
    return w && *w == "{";
}
bool is_close_brace(const SatToken& t) {
    auto w = token_word(t);
    return w && *w == "}";
}

std::optional<std::string> SatToken::as_ident() const {
    if (auto w = token_word(*this)) return std::string(*w);
    return std::nullopt;
}

std::optional<SatToken::Components> SatToken::coordinate_components() const {
    if (kind == Kind::Position) return Components{position.x, position.y, position.z, 3};
    if (kind != Kind::Sab) return std::nullopt;
    // The size check must come first, because read_double_at does not check its range.
    if ((tag == 19 || tag == 20) && bytes.size() == 24)
        return Components{read_double_at(bytes, 0), read_double_at(bytes, 1), read_double_at(bytes, 2), 3};
    if (tag == 22 && bytes.size() == 16) return Components{read_double_at(bytes, 0), read_double_at(bytes, 1), 0, 2};
    return std::nullopt;
}

std::string shortest_plain(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Fixed notation can get long: the largest double has 309 digits, and the smallest needs "0."
    // with 323 zeros and a 5. The buffer has room for both, so the error code of to_chars is not
    // looked at.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::optional<double> parse_float_word(std::string_view w) {
    if (w.empty()) return std::nullopt;
    bool negative = false;
    std::string_view body = w;
    // The sign is taken off by hand because from_chars does not accept a leading plus.
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    using support::text::equals_ignore_ascii_case;
    if (equals_ignore_ascii_case(body, "inf") || equals_ignore_ascii_case(body, "infinity"))
        return negative ? -INFINITY : INFINITY;
    if (equals_ignore_ascii_case(body, "nan")) return negative ? -NAN : NAN;
    const char c = body.front();
    // Stops what from_chars would still accept after the sign was removed, such as a second minus
    // in "--5" or a form like "nan(1)".
    if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range: overflow to infinity, underflow to zero.
        const bool big = body.find_first_of("eE") == std::string_view::npos || body[body.find_first_of("eE") + 1] != '-';
        // On a range error from_chars leaves v unchanged, so the text decides: 1e999 becomes
        // infinity and 1e-999 becomes zero.
        v = big ? INFINITY : 0.0;
    } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        // The whole word must be used up, so "1.5x" is refused and not read as 1.5.
        return std::nullopt;
    }
    return negative ? -v : v;
}

std::string SatToken::display() const {
    switch (kind) {
    case Kind::Ident:
    case Kind::Keyword: return text;
    case Kind::Pointer: return fmt::format("${}", pointer_index());
    case Kind::Integer: return fmt::format("{}", integer);
    case Kind::Terminator: return "#";
    case Kind::True: return "TRUE";
    case Kind::False: return "FALSE";
    case Kind::Float: {
        // A whole float gets ".0" to set it apart from an integer: 2.0 prints as "2.0" and the
        // integer 2 as "2". Infinities are kept out, since they equal their own truncation.
        if (std::isfinite(number) && number == std::trunc(number)) {
            std::string s = shortest_plain(number);
            return s + ".0";
        }
        return shortest_plain(number);
    }
    case Kind::Str: return fmt::format("@{} {}", text.size(), text);
    case Kind::Position:
        return fmt::format("{} {} {}", shortest_plain(position.x), shortest_plain(position.y),
                           shortest_plain(position.z));
    case Kind::Sab: {
        // Coordinates are tried first, then integer, float, text and braces. As as_integer takes
        // whole doubles too, a SAB double of 2.0 prints as "2".
        if (auto c = coordinate_components()) {
            if (c->count == 3)
                return fmt::format("{} {} {}", shortest_plain(c->x), shortest_plain(c->y), shortest_plain(c->z));
            return fmt::format("{} {}", shortest_plain(c->x), shortest_plain(c->y));
        }
        if (auto i = as_integer()) return fmt::format("{}", *i);
        if (auto f = as_float()) return shortest_plain(*f);
        if (auto s = sab_text()) {
            if (tag == 13 || tag == 14) return std::string(*s);
            return fmt::format("@{} {}", s->size(), *s);
        }
        if (tag == 15) return "{";
        if (tag == 16) return "}";
        // Other tags show as tag and payload size, so tag 11 without a payload gives "<sab:0B:0>".
        return fmt::format("<sab:{:02X}:{}>", tag, bytes.size());
    }
    }
    return {};
}

// "straight-curve" gives "curve", and a name without a dash is returned whole. The view points
// into name.
std::string_view SatRecord::last_segment() const noexcept {
    std::string_view n = name;
    const std::size_t dash = n.rfind('-');
    return dash == std::string_view::npos ? n : n.substr(dash + 1);
}

// Slots count numbers, not tokens: a coordinate token fills three slots, or two for tag 22, so the
// same slot works for text and SAB. With a pointer, a vector (7, 8, 9) and a 4, slot 2 gives 8 and
// slot 4 gives 4.
std::optional<double> SatRecord::token_float(std::size_t slot) const {
    std::size_t at = 0;
    for (const SatToken& t : tokens) {
        if (auto c = t.coordinate_components()) {
            const std::size_t n = static_cast<std::size_t>(c->count);
            if (slot < at + n) {
                const std::size_t k = slot - at;
                return k == 0 ? c->x : k == 1 ? c->y : c->z;
            }
            at += n;
            continue;
        }
        if (slot == at) return t.as_float();
        ++at;
    }
    return std::nullopt;
}

// Here i counts tokens, so a coordinate token is one step, unlike in token_float.
std::optional<std::string> SatRecord::token_string(std::size_t i) const {
    if (i >= tokens.size()) return std::nullopt;
    const SatToken& t = tokens[i];
    if (t.kind == SatToken::Kind::Str) return t.text;
    if (auto w = token_word(t)) return std::string(*w);
    return std::nullopt;
}

Sense SatRecord::token_sense(std::size_t i) const {
    if (i >= tokens.size()) return Sense::Forward;
    // Numbers are tried before words, so a sense stored as 0 or 1 works in both forms.
    if (auto v = tokens[i].as_integer()) return *v != 0 ? Sense::Reversed : Sense::Forward;
    if (auto s = token_string(i)) return sense_from_str(*s);
    return Sense::Forward;
}

// Zero, infinity and NaN are replaced by 1, so a caller can multiply or divide by the result.
// Negative values pass through.
double SatPlacement::effective_scale() const noexcept {
    return (scale == 0 || !std::isfinite(scale)) ? 1.0 : scale;
}

}  // namespace plotwerk::acis
