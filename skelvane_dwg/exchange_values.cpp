// The value rules that every exchange record shares: numbers, points,
// flags, colours, lineweights and the text clean-ups.

#include <algorithm>
#include <cmath>

#include "skelvane_dwg/exchange_reader.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::exchange {


// `first_control` tests this same set on raw bytes. The two must agree, as the clean-ups copy
// everything before the first control without looking at it again.
bool is_control(char32_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// This and the two helpers below keep shared messages in one place. They return a bare unexpected
// value, which converts to a `Result` of whatever type the caller returns.
std::unexpected<std::string> bad_number(std::string_view at, std::string_view key) {
    return fail("{}: \"{}\" must be a finite number of at most 1e15", at, key);
}

std::unexpected<std::string> missing(std::string_view at, std::string_view key) { return fail("{}: \"{}\" is missing", at, key); }

std::unexpected<std::string> bad_point(std::string_view at, std::string_view key) {
    return fail("{}: \"{}\" must be [x, y, z] with finite numbers", at, key);
}

// Accepts two or three coordinates and keeps the first two. The third must still be a number: [1,
// 2, 9] gives (1, 2), while [1, 2, "x"] gives nothing.
std::optional<Point2> plan_point(const Value& value) {
    if (!value.is_array() || value.size() < 2 || value.size() > 3) return std::nullopt;
    Point2 p{};
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto d = number(value[i]);
        if (!d) return std::nullopt;
        if (i < 2) p[i] = *d;
    }
    return p;
}

// Here an absent list is an error, unlike in the table readers. An empty one passes, so a caller
// that needs a minimum number of points has to test for it. The limit is checked before memory is
// reserved.
Result<std::vector<Point3>> points(const Value* value, std::string_view key, std::size_t limit, std::string_view at) {
    if (value == nullptr || !value->is_array()) return fail("{}: \"{}\" must be an array of [x, y, z] points", at, key);
    if (value->size() > limit) return fail("{}: \"{}\" has more than {} points", at, key, limit);
    std::vector<Point3> out;
    out.reserve(value->size());
    for (const Value& element : *value) {
        const auto p = point_value(element);
        if (!p) return fail("{}: \"{}\" must hold [x, y, z] points with finite numbers", at, key);
        out.push_back(*p);
    }
    return out;
}

// The fallback covers only an absent member; a value of another type, such as 1 or "true", is an
// error.
Result<bool> flag(const Value& object, std::string_view key, std::string_view at, bool fallback) {
    const Value* value = member(object, key);
    if (value == nullptr) return fallback;
    if (!value->is_boolean()) return fail("{}: \"{}\" must be true or false", at, key);
    return value->boolean();
}

namespace {

// A colour component: a whole number from 0 to 255 in integer or float form.
std::optional<std::uint32_t> color_component(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Unsigned: {
            const auto v = value.unsigned_value();
            if (v <= 255) return static_cast<std::uint32_t>(v);
            return std::nullopt;
        }
        case Value::Kind::Signed: return std::nullopt;  // negative
        case Value::Kind::Float: {
            const double v = value.as_double();
            // The range is tested before the cast, which keeps the conversion defined. 128.0
            // passes, 128.5 does not, and NaN fails the comparisons.
            if (v >= 0 && v <= 255 && std::trunc(v) == v) return static_cast<std::uint32_t>(v);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// The complete set of accepted lineweights. The bound of 211 in `lineweight` and its message
// repeat the last entry, so they have to change along with this list.
constexpr std::int16_t kLineweights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                         53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

}  // namespace

// Packs the components with the first in the lowest byte: [255, 128, 0] gives 0x0080FF, and a
// fourth component of 7 makes it 0x070080FF. An absent colour is a success with an empty optional,
// so the caller can tell it from black, which packs to 0.
Result<std::optional<std::uint32_t>> color(const Value& object, std::string_view at) {
    const Value* value = member(object, "color");
    if (value == nullptr) return std::optional<std::uint32_t>{};
    if (value->is_array() && (value->size() == 3 || value->size() == 4)) {
        std::uint32_t packed = 0;
        bool ok = true;
        for (std::size_t i = 0; i < value->size() && ok; ++i) {
            const auto c = color_component((*value)[i]);
            ok = c.has_value();
            if (ok) packed |= *c << (8 * i);
        }
        if (ok) return std::optional<std::uint32_t>{packed};
    }
    return fail("{}: \"color\" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255", at);
}

Result<std::optional<std::int16_t>> lineweight(const Value& object, std::string_view at) {
    const Value* value = member(object, "lineweight");
    if (value == nullptr) return std::optional<std::int16_t>{};
    // Stays empty for values of any other kind, which then fail below. A float is among them, so
    // 25.0 is refused here although a colour component accepts that form.
    std::optional<std::int64_t> v;
    if (value->is_unsigned()) {
        const auto u = value->unsigned_value();
        // Bounding the unsigned value first keeps a huge one from changing sign in the cast.
        if (u <= 211) v = static_cast<std::int64_t>(u);
    } else if (value->is_signed()) {
        v = value->signed_value();
    }
    if (v && std::ranges::find(kLineweights, *v) != std::end(kLineweights)) {
        return std::optional<std::int16_t>{static_cast<std::int16_t>(*v)};
    }
    return fail("{}: \"lineweight\" must be one of 0, 5, 9, ... 211", at);
}

namespace {

// The byte offset of the first control character of valid UTF-8 text (a
// byte below 0x20 or 0x7F, or U+0080 to U+009F, which are C2 80 to C2 9F),
// with line feeds passed over on request; the size when there is none.
std::size_t first_control(std::string_view s, bool keep_line_feed) noexcept {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // For a byte below 0x20 only the line feed exception matters; other bytes are tested for
        // 0x7F and for the C2 pair. An upper bound on the second byte is enough, since
        // continuation bytes in valid UTF-8 start at 0x80: C2 85 matches, C2 A0 does not.
        if (b < 0x20 ? !(keep_line_feed && b == '\n') : b == 0x7F || (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F))
            return i;
    }
    return s.size();
}

}  // namespace

// Copies the part before the first control in one go and decodes only the rest. Each control
// becomes one space, so words stay apart and the number of characters does not change: "a\tb"
// becomes "a b".
std::string controls_to_spaces(std::string_view s, bool keep_line_feed) {
    const std::size_t first = first_control(s, keep_line_feed);
    std::string out(s.substr(0, first));
    if (first == s.size()) return out;
    // A space is never longer than the control it replaces, so the source size is enough.
    out.reserve(s.size());
    for (const support::text::CodePoint cp : support::text::code_points(s.substr(first))) {
        if (is_control(cp.value) && !(keep_line_feed && cp.value == U'\n')) {
            out += ' ';
        } else {
            support::text::append_utf8(out, cp.value);
        }
    }
    return out;
}

// Drops controls instead of replacing them, so "a\tb" becomes "ab", and cuts the result at
// `max_chars` characters without an error.
std::string without_controls(std::string_view s, std::size_t max_chars) {
    // The plain start is taken whole when it holds no more than the
    // characters kept.
    std::size_t first = first_control(s, false);
    // A character takes at least one byte, so a start of at most `max_chars` bytes cannot hold too
    // many characters. With a limit of 5, five two-byte letters make a start of 10 bytes; they are
    // counted one by one and all kept.
    if (first > max_chars) first = 0;  // possibly more characters than kept: counted below
    std::string out(s.substr(0, first));
    std::size_t kept = support::text::count_code_points(out);
    for (const support::text::CodePoint cp : support::text::code_points(s.substr(first))) {
        // `kept` starts at or below the limit and grows by one, so testing for equality is enough.
        if (kept == max_chars) break;
        if (is_control(cp.value)) continue;
        support::text::append_utf8(out, cp.value);
        ++kept;
    }
    return out;
}

// An absent member gives an empty string, and an overlong one is shortened rather than refused,
// unlike the texts of drawing records.
Result<std::string> table_text(const Value& object, std::string_view key, std::string_view at) {
    const Value* value = member(object, key);
    if (value == nullptr) return std::string();
    if (!value->is_string()) return fail("{}: \"{}\" must be a string", at, key);
    return without_controls(value->text(), kMaxNameChars);
}

}  // namespace skelvane_dwg::exchange
