#pragma once
// The dimension variables of a DIMSTYLE table record as one table: per
// variable its group code, the kind of its value, the output versions it
// is written for and the DimStyle field that keeps it. The DIMSTYLE reader
// dispatches group codes through the table and the writer walks it in
// order, so the two directions share every code, kind and gate.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "plotwerk/tables.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::dimstyle_fields {

enum class Kind : std::uint8_t {
    Text,    // the text as read; written when not empty
    Real,    // a double
    Angle,   // degrees in the file (written within 5..90), radians in the record
    Short,   // a 16-bit value
    Switch,  // non-zero is on; written as 0 or 1
    OnFlag,  // non-zero is on; written as a boolean, and only when on
    Long,    // a 32-bit value of which the record keeps the low 16 bits
    Color,   // a colour number
    Handle,  // a handle; written when the record holds a non-null one
};

using Member = std::variant<std::string DimStyle::*, double DimStyle::*, std::int16_t DimStyle::*, bool DimStyle::*,
                            Color DimStyle::*, std::optional<plotwerk::Handle> DimStyle::*>;

inline constexpr DxfVersion kNotWritten = static_cast<DxfVersion>(0xFF);

struct Field {
    std::int16_t code;
    Kind kind;
    Member member;
    DxfVersion since = DxfVersion::Unknown;  // lowest output version written
    DxfVersion until = DxfVersion::AC1032;   // highest output version written
    // A further condition for writing; always written without one.
    bool (*written_if)(const DimStyle&) = nullptr;
};

// In the order the writer writes them (after the record's name and flags).
std::span<const Field> fields() noexcept;
// The field of a group code; nothing for the codes the record reads
// itself (2, 70, 105) and unknown codes.
const Field* find(std::int32_t code) noexcept;

// The record's field a member names, as the type its kind works on (the
// table is checked to hold only such pairs).
template <typename T, typename Record>
auto& value(Record& d, const Member& m) {
    return d.*std::get<T DimStyle::*>(m);
}

// Whether the writer writes the field for the output version and record.
bool is_written(const Field& field, DxfVersion version, const DimStyle& d) noexcept;

}  // namespace plotwerk::io::dxf::dimstyle_fields
