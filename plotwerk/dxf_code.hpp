#pragma once
// DXF group codes and the typed pair that the pair readers hand on: the
// value text as read, and its views as the code's value type. Parsing never
// fails loudly: a text that does not parse gives no parsed value, and the
// typed views give nothing.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "plotwerk/group_code_value.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {

// A group code as a named code: the code itself for the 304 named codes,
// kUnnamed for every other code.
struct DxfCode {
    static constexpr std::int32_t kUnnamed = -9999;

    std::int32_t value = kUnnamed;

    static DxfCode from_i32(std::int32_t code) noexcept;
    friend constexpr bool operator==(DxfCode, DxfCode) noexcept = default;
};

// The parsed value of a pair: Integer (64-bit), Double or Bool.
using DxfParsedValue = std::variant<std::int64_t, double, bool>;

// A group's code and its text as read, seen as its code's value type: the
// views of a pair just read, for the groups an object keeps for writing
// back (a DXF file pads an integer with spaces, "        1", and the view
// reads it as the pair reader does).
struct DxfGroupView {
    std::int32_t code = 0;
    std::string_view value;

    // The Double of a double code.
    std::optional<double> as_double() const noexcept;
    // The Integer of an integer code (never a Bool).
    std::optional<std::int64_t> as_i64() const noexcept;
    // The Integer of an integer code within the type's range, or the Bool of
    // a flag code as 0 or 1.
    std::optional<std::int16_t> as_i16() const noexcept;
    std::optional<std::int32_t> as_i32() const noexcept;
    // The Bool of a flag code.
    std::optional<bool> as_bool() const noexcept;
    // The text read as a hexadecimal handle.
    std::optional<Handle> as_handle() const noexcept;
};

// The Integer of the first kept group of the code, else the fallback.
std::int64_t first_kept_integer(std::span<const std::pair<std::int32_t, std::string>> groups, std::int32_t code,
                                std::int64_t fallback) noexcept;

// A pair keeps only its code and its text: a number is parsed from the text
// when it is asked for, so reading a pair costs no parse and a text that no
// reader asks about is never parsed. The views are pure functions of the
// pair, safe to call from any number of threads at once.
class DxfCodePair {
public:
    // Takes the text as it is (never trimmed).
    DxfCodePair(std::int32_t c, std::string text) noexcept : value(std::move(text)), code(c) {}

    std::string value;  // the text (UTF-8)
    std::int32_t code = 0;

    DxfCode dxf_code() const noexcept { return DxfCode::from_i32(code); }
    // The value parsed by the code's value type; absent for text-like codes
    // and for a text that does not parse.
    std::optional<DxfParsedValue> parsed() const noexcept;

    // The views of DxfGroupView.
    DxfGroupView view() const noexcept { return {code, value}; }
    std::optional<double> as_double() const noexcept { return view().as_double(); }
    std::optional<std::int64_t> as_i64() const noexcept { return view().as_i64(); }
    std::optional<std::int16_t> as_i16() const noexcept { return view().as_i16(); }
    std::optional<std::int32_t> as_i32() const noexcept { return view().as_i32(); }
    std::optional<bool> as_bool() const noexcept { return view().as_bool(); }
    std::optional<Handle> as_handle() const noexcept { return view().as_handle(); }

    // Equal code and text, and equal parsed values (so a pair holding NaN
    // equals no pair).
    friend bool operator==(const DxfCodePair& a, const DxfCodePair& b) noexcept {
        return a.code == b.code && a.value == b.value && a.parsed() == b.parsed();
    }
};

// Whether a value line of a text DXF file shows damage: it holds a NUL byte
// (no writer puts one there: the block of NULs that a damaged disk leaves
// does), or a value of a number, flag, handle or binary code holds a control
// character. A value that is merely not of its code's type ("x" for a
// number) is not damage here: each reader takes it as its kind decides.
bool value_shows_damage(std::int32_t code, std::string_view text) noexcept;

// The text as a hexadecimal handle (trimmed, one optional leading "+",
// digits of either case, at most 64 bits), or nothing.
std::optional<Handle> parse_handle_text(std::string_view text) noexcept;
// The same, with the null handle where that gives nothing.
Handle parse_dxf_handle(std::string_view text) noexcept;

// A true-colour text: a decimal integer from -2147483648 to 4294967295,
// given as its low 32 bits.
std::optional<std::uint32_t> true_color_bits(std::string_view text) noexcept;

// Appends the bytes of a hexadecimal text, two characters at a time from its
// start; a pair that is not two hexadecimal digits is skipped, and a lone
// last character is ignored.
void append_hex_bytes(std::vector<std::uint8_t>& out, std::string_view text);

// The text trimmed of Unicode white space (fast for ASCII ends).
std::string_view trim_white_space(std::string_view text) noexcept;
// A decimal integer: trimmed, one optional "+" or "-", ASCII digits only.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text) noexcept;
// The same for the whole unsigned 64-bit range ("-0" is 0).
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) noexcept;
// The same within the range of T, or nothing: the one reading of an
// integer from group text (the integer views above read through it).
template <std::integral T>
std::optional<T> parse_decimal_integer(std::string_view text) noexcept {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == sizeof(std::uint64_t)) {
        return parse_decimal_u64(text).transform([](std::uint64_t v) { return static_cast<T>(v); });
    } else {
        const std::optional<std::int64_t> v = parse_decimal_i64(text);
        if (!v || !std::in_range<T>(*v)) return std::nullopt;
        return static_cast<T>(*v);
    }
}
// The same, 0 where that gives nothing: for the fields whose default is 0.
template <std::integral T>
T parse_integer_or_zero(std::string_view text) noexcept {
    return parse_decimal_integer<T>(text).value_or(T{0});
}
// A decimal number: trimmed, optional sign, digits with an optional point
// and exponent, or inf, infinity or nan in any letter case.
std::optional<double> parse_decimal_double(std::string_view text) noexcept;
// The same, 0.0 where that gives nothing.
inline double parse_double_or_zero(std::string_view text) noexcept {
    return parse_decimal_double(text).value_or(0.0);
}

}  // namespace plotwerk
