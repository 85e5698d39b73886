#include "plotwerk/value_shape.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/group_code_value.hpp"
#include "plotwerk/objects/dictionary.hpp"
#include "support/text.hpp"

namespace plotwerk {

namespace {

// The width of each integer type as the readers take it: a byte code as
// a 16-bit value they narrow themselves.
ValueShape shape_of(GroupCodeValueType type) noexcept {
    switch (type) {
        case GroupCodeValueType::Byte:
        case GroupCodeValueType::Int16:
            return ValueShape::Int16;
        case GroupCodeValueType::Int32:
            return ValueShape::Int32AnySign;
        case GroupCodeValueType::Int64:
            return ValueShape::Int64;
        case GroupCodeValueType::Bool:
            return ValueShape::Int32;
        case GroupCodeValueType::Double:
            return ValueShape::Real;
        case GroupCodeValueType::Handle:
            return ValueShape::Handle;
        case GroupCodeValueType::Binary:
            return ValueShape::Bytes;
        default:
            return ValueShape::Any;
    }
}

ValueShape shape_of(XRecordValueType type) noexcept {
    switch (type) {
        case XRecordValueType::Point3D:
        case XRecordValueType::Double:
            return ValueShape::Real;
        case XRecordValueType::Int8:
        case XRecordValueType::Int16:
        case XRecordValueType::Int32:
        case XRecordValueType::Int64:
            return ValueShape::Int64;
        case XRecordValueType::Boolean:
            return ValueShape::Int32;
        case XRecordValueType::Handle:
        case XRecordValueType::ObjectReference:
            return ValueShape::Handle;
        case XRecordValueType::Binary:
            return ValueShape::Bytes;
        default:
            return ValueShape::Any;  // texts, and codes an xrecord keeps as text
    }
}

const ValueShapes kValueShapes = [] {
    ValueShapes t{};
    for (std::size_t c = 0; c < t.size(); ++c)
        t[c] = shape_of(GroupCodeValueType::from_raw_code(static_cast<std::int32_t>(c)));
    // Text codes by type, but a record's handle wherever they stand.
    t[5] = ValueShape::Handle;
    t[105] = ValueShape::Handle;
    // Extended data takes its 32-bit integers signed.
    t[1071] = ValueShape::Int32;
    // The true colours (a record's, a background's, a border's): 24 bits.
    for (std::size_t c = 420; c <= 427; ++c) t[c] = ValueShape::Colour;
    return t;
}();

const ValueShapes kDimStyleShapes = [] {
    ValueShapes t = kValueShapes;
    t[5] = ValueShape::Any;
    return t;
}();

// The xrecord's 5 is its handle wherever it stands; the rest are its data.
const ValueShapes kXRecordShapes = [] {
    ValueShapes t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = shape_of(xrecord_value_type_from_code(static_cast<std::int32_t>(c)));
    t[5] = ValueShape::Handle;
    return t;
}();

}  // namespace

const ValueShapes& value_shapes() noexcept { return kValueShapes; }

const ValueShapes& record_value_shapes(std::string_view record_type) noexcept {
    if (record_type == "DIMSTYLE") return kDimStyleShapes;
    if (record_type == "XRECORD") return kXRecordShapes;
    return kValueShapes;
}

namespace {

bool is_digit(char c) noexcept { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0' <= 9; }

bool is_hex_digit(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return is_digit(c) || static_cast<unsigned>((b | 0x20) - 'a') <= 5;
}

// Digits with an optional point (a digit on at least one side), then an
// optional exponent, within the range of a double. The words inf, infinity
// and nan, which the parser takes, hold no finite number. The sign is
// taken.
bool reads_as_real(std::string_view s) noexcept {
    const char* p = s.data();
    const char* const end = p + s.size();
    const auto digits = [&] {
        const char* from = p;
        while (p < end && is_digit(*p)) ++p;
        return p - from;
    };
    auto mantissa = digits();
    if (p < end && *p == '.') {
        ++p;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (digits() == 0) return false;
    }
    if (p != end) return false;
    // Only an exponent or a long run of digits can pass the range.
    if (s.size() < 300 && s.find_first_of("eE") == std::string_view::npos) return true;
    const std::optional<double> v = parse_decimal_double(s);
    return v && std::isfinite(*v);
}

// Digits only after one optional sign, within the range of `bits`.
bool reads_as_integer(std::string_view s, int bits) noexcept {
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty()) return false;
    for (const char c : digits)
        if (!is_digit(c)) return false;
    // Four digits fit 16 bits, nine 32 and eighteen 64; past them the
    // parser decides.
    if (digits.size() <= (bits == 16 ? 4u : bits == 32 ? 9u : 18u)) return true;
    const auto v = parse_decimal_i64(s);
    if (!v) return false;
    if (bits == 16) return std::in_range<std::int16_t>(*v);
    return bits == 64 || std::in_range<std::int32_t>(*v);
}

// A 32-bit integer of either sign (-2147483648 to 4294967295).
bool reads_as_int32_any_sign(std::string_view s) noexcept {
    if (reads_as_integer(s, 32)) return true;
    const auto v = reads_as_integer(s, 64) ? parse_decimal_i64(s) : std::nullopt;
    return v && std::in_range<std::uint32_t>(*v);
}

// A true colour: digits only after an optional plus sign, at most 16777215.
bool reads_as_colour(std::string_view s) noexcept {
    if (s.starts_with('-') || !reads_as_integer(s, 64)) return false;
    const auto v = parse_decimal_i64(s);
    return v && *v <= 0xFFFFFF;
}

// Hexadecimal digits after one optional plus sign, within 64 bits (leading
// zeros are free).
bool reads_as_handle(std::string_view s) noexcept {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    for (const char c : s)
        if (!is_hex_digit(c)) return false;
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos || s.size() - first <= 16;
}

}  // namespace

bool reads_whole_in_full(ValueShape shape, std::string_view text) noexcept {
    // Without the white space at its ends, tabs included: writers pad with
    // it, and the typed views and the hexadecimal readers read through it.
    std::string_view s = trim_white_space(text);
    switch (shape) {
        case ValueShape::Any:
            return true;
        case ValueShape::Int64:
            return reads_as_integer(s, 64);
        case ValueShape::Int32:
            return reads_as_integer(s, 32);
        case ValueShape::Int16:
            return reads_as_integer(s, 16);
        case ValueShape::Int32AnySign:
            return reads_as_int32_any_sign(s);
        case ValueShape::Colour:
            return reads_as_colour(s);
        case ValueShape::Real:
            if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
            return reads_as_real(s);
        case ValueShape::Handle:
            return reads_as_handle(s);
        case ValueShape::Bytes:
            if (s.size() % 2 != 0) return false;
            for (const char c : s)
                if (!is_hex_digit(c)) return false;
            return true;
    }
    return true;
}

}  // namespace plotwerk
