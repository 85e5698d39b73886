#pragma once
// The variables of the DXF HEADER section as one table: per variable its
// name, the kind of its value (which fixes how a pair is read into the
// drawing and how the value is written back), its group code, the output
// versions it is written for and where the drawing keeps it. The
// HEADER reader dispatches names through the table and the HEADER writer
// walks it in order, so a variable is added once for both directions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::header_fields {

// How a variable's value travels; "read" is what the reader stores, "write"
// what the writer puts out.
enum class Kind : std::uint8_t {
    Real,           // a double both ways (optionally bounded, or with a fallback, on writing)
    Angle,          // degrees in the file, radians in the drawing
    Short,          // a 16-bit value both ways
    Byte,           // a 16-bit value; written as a byte (its low 8 bits)
    ClampedShort,   // a 16-bit value kept within 0..2 both ways
    Long,           // read as 32 bits, written as 16 bits
    Int64,          // read only when parsed as an integer
    Flag,           // true only for the value 1; written as 0 or 1
    Boolean,        // true only for a parsed true; written as a boolean
    BooleanOrTrue,  // false only for a parsed false; written as a boolean
    PositiveByte,   // true for a value above 0; written as the byte 0 or 1
    FlagByte,       // true only for the value 1; written as the byte 0 or 1
    FrameByte,      // a 16-bit value; written as a byte within 0..2
    FrameBoolean,   // a 16-bit value; written as a boolean, set for a value above 0
    ClampedByte,    // a 16-bit value kept within 0..2; written as such a byte
    Color,          // a colour number
    LineWeight,     // a 16-bit value; written only as a valid line weight, else -1
    Character,      // the low byte of a 16-bit value; written as its code
    Text,           // the text as read
    Handle,         // a hexadecimal handle; written as a handle of the drawing, else 0
    Arrow,          // an arrow block name (text), written from the name or its block
    Point3,         // x, y and z; a coordinate not read keeps its value
    Point2,         // x and y; a coordinate not read keeps its value
    WholePoint,     // x, y and z, a coordinate not read is 0
    PlanePoint,     // read as a whole point, only x and y kept
    SummaryText,    // a text of the summary information
    Special,        // read and written by the section's own rule (see Special)
};

enum class Special : std::uint8_t {
    None,
    Version,             // $ACADVER
    MaintenanceVersion,  // $ACADMAINTVER, read and dropped
    CodePage,            // $DWGCODEPAGE, which also sets the text encoding
    SummaryInfo,         // the summary variables, written at this place
    HandleSeed,          // $HANDSEED
    HyperlinkBase,       // $HYPERLINKBASE, kept in the header and the summary
    LastSavedBy,         // $LASTSAVEDBY, a summary text written also empty ahead of custom properties
    Tolerance,           // $SKTOLERANCE, kept within 0..1
    CustomPropertyTag,   // $CUSTOMPROPERTYTAG
    CustomProperty,      // $CUSTOMPROPERTY
};

// When the writer leaves a text variable out.
enum class Omit : std::uint8_t { Never, WhenStandard };

using Member = std::variant<std::monostate, double HeaderVariables::*, std::int16_t HeaderVariables::*,
                            std::int32_t HeaderVariables::*, std::int64_t HeaderVariables::*, bool HeaderVariables::*,
                            Color HeaderVariables::*, std::string HeaderVariables::*, Vector3 HeaderVariables::*,
                            Vector2 HeaderVariables::*, Handle HeaderVariables::*, std::int16_t LegacyHeaderState::*,
                            double LegacyHeaderState::*, Vector3 LegacyHeaderState::*, Vector2 LegacyHeaderState::*,
                            std::string SummaryInfo::*>;

// Written for no output version.
inline constexpr DxfVersion kNotWritten = static_cast<DxfVersion>(0xFF);

struct Field {
    std::string_view name;
    Kind kind;
    std::int16_t code = 0;              // the value's group code (a point's x)
    DxfVersion since = DxfVersion::Unknown;  // lowest output version written
    Member member{};
    // A real written as the value of `fallback` while its own is 0; the
    // block record handle of an arrow.
    Member fallback{};
    double (*bound)(double) = nullptr;  // a real as written
    Omit omit = Omit::Never;
    DxfVersion until = DxfVersion::AC1032;  // highest output version written
    Special special = Special::None;
};

// Calls visit with std::type_identity<T>, T the type of the drawing's value
// that a variable of this kind holds (an arrow's name, a point's vector);
// with std::type_identity<void> for the kinds that hold no such value
// (summary texts, the section's own rules).
template <typename Visit>
constexpr decltype(auto) with_value_type(Kind kind, Visit&& visit) {
    switch (kind) {
    case Kind::Real:
    case Kind::Angle: return visit(std::type_identity<double>{});
    case Kind::Short:
    case Kind::Byte:
    case Kind::ClampedShort:
    case Kind::FrameByte:
    case Kind::FrameBoolean:
    case Kind::ClampedByte:
    case Kind::LineWeight: return visit(std::type_identity<std::int16_t>{});
    case Kind::Long:
    case Kind::Character: return visit(std::type_identity<std::int32_t>{});
    case Kind::Int64: return visit(std::type_identity<std::int64_t>{});
    case Kind::Flag:
    case Kind::Boolean:
    case Kind::BooleanOrTrue:
    case Kind::PositiveByte:
    case Kind::FlagByte: return visit(std::type_identity<bool>{});
    case Kind::Color: return visit(std::type_identity<Color>{});
    case Kind::Text:
    case Kind::Arrow: return visit(std::type_identity<std::string>{});
    case Kind::Handle: return visit(std::type_identity<Handle>{});
    case Kind::Point3:
    case Kind::WholePoint: return visit(std::type_identity<Vector3>{});
    case Kind::Point2:
    case Kind::PlanePoint: return visit(std::type_identity<Vector2>{});
    case Kind::SummaryText:
    case Kind::Special: break;
    }
    return visit(std::type_identity<void>{});
}

// Whether the writer writes the variable at the output version.
constexpr bool written_at(const Field& f, DxfVersion v) noexcept { return f.since <= v && v <= f.until; }

// The variables in the order the writer writes them, then those it only
// reads. A variable whose place or code depends on the output version has
// a row for each form; the reader takes the first.
std::span<const Field> fields() noexcept;
// The summary variables, in the order written.
std::span<const Field> summary_fields() noexcept;
// The variable of a name (either list); nothing for an unknown name.
const Field* find(std::string_view name) noexcept;

template <typename T, typename V>
inline constexpr bool kIsAlternative = false;
template <typename T, typename... Ts>
inline constexpr bool kIsAlternative<T, std::variant<Ts...>> = (std::is_same_v<T, Ts> || ...);

// The stored value a member names: a header field, a field of the legacy
// state (created on first use) or nothing for another kind of member.
template <typename T>
T* target(const Member& m, HeaderVariables& h) {
    if constexpr (kIsAlternative<T HeaderVariables::*, Member>)
        if (const auto* p = std::get_if<T HeaderVariables::*>(&m)) return &(h.**p);
    if constexpr (kIsAlternative<T LegacyHeaderState::*, Member>) {
        if (const auto* p = std::get_if<T LegacyHeaderState::*>(&m)) {
            if (!h.legacy) h.legacy.emplace();
            return &(*h.legacy.**p);
        }
    }
    return nullptr;
}

// The value a member names; a field of a legacy state the header does not
// carry has a new drawing's value.
template <typename T>
const T* source(const Member& m, const HeaderVariables& h) {
    if constexpr (kIsAlternative<T HeaderVariables::*, Member>)
        if (const auto* p = std::get_if<T HeaderVariables::*>(&m)) return &(h.**p);
    if constexpr (kIsAlternative<T LegacyHeaderState::*, Member>) {
        static const LegacyHeaderState kNew{};
        if (const auto* p = std::get_if<T LegacyHeaderState::*>(&m)) return &((h.legacy ? *h.legacy : kNew).**p);
    }
    return nullptr;
}

}  // namespace plotwerk::io::dxf::header_fields
