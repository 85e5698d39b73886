#pragma once
// Whether a DXF value reads whole as its group's type: the check the pair
// readers make of every value as they read it. Nearly every value of a file
// is a text, or a number or handle of the plain forms that writers write, of
// at most 32 bytes; those are told at once, sixteen bytes to a comparison,
// and only the rest go to the full check.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/byte_lanes.hpp"

namespace plotwerk {

// What a value of a code must be to read whole as its type, at the width
// its group holds. The integer shapes are named by their width; the
// readers take byte codes as 16-bit values and narrow them themselves.
enum class ValueShape : std::uint8_t {
    Any,           // any text
    Int64,         // a decimal integer within 64 bits, signed (the 64-bit integer codes)
    Int32,         // within 32 bits, signed (flag codes, extended data's 1071)
    Real,          // a finite decimal number (not inf or nan, nor past the range of a double)
    Handle,        // hexadecimal digits within 64 bits (handle codes; 5 and 105 hold a
                   // record's handle wherever they stand but where a record's reader says otherwise)
    Bytes,         // pairs of hexadecimal digits (binary chunks)
    Int16,         // within 16 bits, signed (the 16-bit and byte codes)
    Int32AnySign,  // within 32 bits of either sign (the other 32-bit codes, which
                   // readers of packed colours take unsigned)
    Colour,        // a true colour of 24 bits (0 to 16777215)
};

namespace detail {

inline constexpr std::size_t kShapedCodes = 1072;  // codes past 1071 are untyped

}  // namespace detail

// The shapes of the codes in one kind of record.
using ValueShapes = std::array<ValueShape, detail::kShapedCodes>;

// The shapes of the codes as the readers of most records take them: one
// table, by the code's type and width.
const ValueShapes& value_shapes() noexcept;
// The shapes of the codes in a record whose code-0 pair holds the type, as
// that record's reader takes them: a DIMSTYLE record's 5 is the name of its
// arrow block (its handle is in 105), an XRECORD's data has value types of
// its own (a 105 or a 320 is a text there, a 1060 a coordinate); every
// other record's are value_shapes().
const ValueShapes& record_value_shapes(std::string_view record_type) noexcept;

// The shape of a code's values among the shapes of its record.
inline ValueShape value_shape(const ValueShapes& shapes, std::int32_t code) noexcept {
    const auto index = static_cast<std::uint32_t>(code);
    return index < detail::kShapedCodes ? shapes[index] : ValueShape::Any;
}
// The shape of a code's values by the code's type.
inline ValueShape value_shape(std::int32_t code) noexcept { return value_shape(value_shapes(), code); }

// The first 32 bytes from a value's start (those past its end of any
// value), as two sets of lanes, with a comparison's result over them as one
// bit per byte of the value.
class ValueLanes {
public:
    static constexpr std::size_t kBytes = 32;

    // At least kBytes readable from text.data(); text.size() at most kBytes.
    ValueLanes(std::string_view text) noexcept
        : low_(support::bytes::load_lanes(reinterpret_cast<const std::byte*>(text.data()))),
          high_(support::bytes::load_lanes(reinterpret_cast<const std::byte*>(text.data()) + 16)),
          in_(static_cast<std::uint32_t>((std::uint64_t{1} << text.size()) - 1)),
          size_(text.size()),
          first_(text.empty() ? '\0' : text.front()) {}

    // The bytes of the value that pass test (a comparison of lanes).
    template <typename Test>
    [[gnu::always_inline]] std::uint32_t bits(Test test) const noexcept {
        using support::bytes::passing_lanes;
        return (passing_lanes(test(low_)) | passing_lanes(test(high_)) << 16) & in_;
    }
    std::uint32_t in() const noexcept { return in_; }
    std::size_t size() const noexcept { return size_; }
    char first() const noexcept { return first_; }

private:
    support::bytes::Lanes low_;
    support::bytes::Lanes high_;
    std::uint32_t in_;  // the bits of the value's bytes
    std::size_t size_;
    char first_;
};

// Whether the value is of the plain form of its shape: for a real, digits
// with at most one point among them and an optional minus first; for an
// integer, spaces (writers right-align integers), an optional minus (none
// for a colour) and digits, at most 18 bytes in all (9 for a 32-bit
// integer, 4 for a 16-bit one, 7 for a colour), so within the type's range; for a handle, one to sixteen hexadecimal digits; a text or untyped
// value is of any form, a binary chunk of none. A value of no plain form
// may still read whole: the full check decides.
[[gnu::always_inline]] inline bool plain_value(ValueShape shape, const ValueLanes& v) noexcept {
    using support::bytes::Lanes;
    const auto digits = [&] { return v.bits([](Lanes l) { return (l >= '0') & (l <= '9'); }); };
    const auto equal = [&](unsigned char c) { return v.bits([c](Lanes l) { return l == c; }); };
    switch (shape) {
        case ValueShape::Any:
            return true;
        case ValueShape::Real: {
            const std::uint32_t points = equal('.');
            const std::uint32_t minus = v.first() == '-' ? 1 : 0;
            const std::uint32_t d = digits();
            return d != 0 && (v.in() & ~d & ~points & ~minus) == 0 && (points & (points - 1)) == 0;
        }
        case ValueShape::Int64:
        case ValueShape::Int32:
        case ValueShape::Int16:
        case ValueShape::Int32AnySign:
        case ValueShape::Colour: {
            const std::uint32_t spaces = equal(' ');
            const std::uint32_t rest = v.in() & ~spaces;
            const std::uint32_t lead = rest & (0 - rest);  // the first byte past the spaces
            // A true colour is never negative.
            const std::uint32_t minus = shape == ValueShape::Colour ? 0u : equal('-') & lead;
            const std::uint32_t d = digits();
            const std::size_t most = shape == ValueShape::Int32 || shape == ValueShape::Int32AnySign ? 9u
                                     : shape == ValueShape::Int16                                    ? 4u
                                     : shape == ValueShape::Colour                                   ? 7u
                                                                                                     : 18u;
            return d != 0 && v.size() <= most &&
                   (v.in() & ~d & ~spaces & ~minus) == 0 && (spaces & ~(lead - 1)) == 0;
        }
        case ValueShape::Handle: {
            const std::uint32_t hex = v.bits([](Lanes l) {
                const Lanes folded = l | 0x20;  // A to F as a to f
                return ((l >= '0') & (l <= '9')) | ((folded >= 'a') & (folded <= 'f'));
            });
            return v.in() != 0 && hex == v.in() && v.size() <= 16;
        }
        case ValueShape::Bytes:
            break;
    }
    return false;
}

// The check of value_reads_whole for a value of any form and length.
bool reads_whole_in_full(ValueShape shape, std::string_view text) noexcept;

// Whether a value text reads whole as its group's type once the padding
// that writers put around it is set aside: any white space at its ends.
// That is exactly when the group's typed view gives a value (the handle
// view for codes 5 and 105). What a reader makes of a value that does not
// is its own affair; this only tells that the file held something else. (A
// reader that holds 32 bytes from the value's start tells plain values
// without this copy.)
inline bool value_reads_whole(ValueShape shape, std::string_view text) noexcept {
    if (shape == ValueShape::Any) return true;
    if (text.size() <= ValueLanes::kBytes) {
        char copy[ValueLanes::kBytes] = {};
        std::memcpy(copy, text.data(), text.size());
        if (plain_value(shape, ValueLanes(std::string_view(copy, text.size())))) return true;
    }
    return reads_whole_in_full(shape, text);
}
inline bool value_reads_whole(std::int32_t code, std::string_view text) noexcept {
    return value_reads_whole(value_shape(code), text);
}

}  // namespace plotwerk
