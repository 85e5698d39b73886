#pragma once
// The decoder of the line styles a drawing took over from DGN files: one
// definition object per line style and the component objects (symbol,
// compound, stroke pattern, point and internal components) that the
// definition and each other refer to by handle. Numbers whose meaning the
// format does not show keep neutral names and are kept as read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dwg::object_reader::dgn_linestyle {

struct DgnLsStroke {
    bool first_flag = false, second_flag = false, third_flag = false, fourth_flag = false, fifth_flag = false;
    double first_real = 0, second_real = 0, third_real = 0;
    std::int32_t first_number = 0, second_number = 0;
    friend bool operator==(const DgnLsStroke&, const DgnLsStroke&) = default;
};

struct DgnLsStrokePattern {
    bool first_flag = false, second_flag = false;
    std::int32_t first_number = 0;
    double first_real = 0, second_real = 0;
    std::uint8_t option_bits = 0;  // the first bit read is worth 2, the second 1
    std::vector<DgnLsStroke> strokes;
    friend bool operator==(const DgnLsStrokePattern&, const DgnLsStrokePattern&) = default;
};

struct DgnLsSymbol {
    double first_real = 0, second_real = 0;
    bool first_flag = false, second_flag = false;
    Handle reference{};
    friend bool operator==(const DgnLsSymbol&, const DgnLsSymbol&) = default;
};

struct DgnLsCompoundEntry {
    double value = 0;
    Handle component{};
    friend bool operator==(const DgnLsCompoundEntry&, const DgnLsCompoundEntry&) = default;
};

struct DgnLsCompound {
    std::vector<DgnLsCompoundEntry> entries;
    friend bool operator==(const DgnLsCompound&, const DgnLsCompound&) = default;
};

struct DgnLsSymbolReference {
    bool first_flag = false, second_flag = false, third_flag = false, fourth_flag = false, fifth_flag = false,
         sixth_flag = false;
    std::int32_t first_number = 0, second_number = 0, third_number = 0;
    double first_real = 0, second_real = 0, third_real = 0;
    std::int32_t fourth_number = 0;
    Handle symbol{};
    friend bool operator==(const DgnLsSymbolReference&, const DgnLsSymbolReference&) = default;
};

struct DgnLsPoint {
    Handle reference{};
    std::vector<DgnLsSymbolReference> symbols;
    friend bool operator==(const DgnLsPoint&, const DgnLsPoint&) = default;
};

struct DgnLsInternal {
    DgnLsStrokePattern pattern;
    std::int32_t first_number = 0, second_number = 0;
    bool flag = false;
    std::int32_t third_number = 0;
    friend bool operator==(const DgnLsInternal&, const DgnLsInternal&) = default;
};

// In the order of the component kinds 0 to 4.
using DgnLsComponentData = std::variant<DgnLsSymbol, DgnLsCompound, DgnLsStrokePattern, DgnLsPoint, DgnLsInternal>;

struct DgnLsDefinition {
    std::string name;
    std::array<std::uint8_t, 16> guid{};
    double first_real = 0, second_real = 0;
    Handle reference{};
    std::int32_t first_number = 0, second_number = 0, third_number = 0;
    bool first_flag = false, second_flag = false, third_flag = false, fourth_flag = false, fifth_flag = false;
    friend bool operator==(const DgnLsDefinition&, const DgnLsDefinition&) = default;
};

struct DgnLsComponent {
    std::string name;
    DgnLsComponentData data;
    std::array<std::uint8_t, 16> guid{};
    double first_real = 0;
    std::int32_t first_number = 0;
    std::uint8_t kind = 0;  // 0 symbol, 1 compound, 2 stroke pattern, 3 point, 4 internal
    std::uint8_t flag_byte = 0;
    friend bool operator==(const DgnLsComponent&, const DgnLsComponent&) = default;
};

using DgnLineStyleData = std::variant<DgnLsDefinition, DgnLsComponent>;

// Whether the class name (any letter case) is one of the six line-style
// classes.
bool is_dgn_line_style_name(std::string_view class_name);

// The body of a record of one of those classes, read after the common
// object data. None, reading nothing, for another name; none after the
// common head for a component whose type code is not 1, 2, 3, 4 or 6.
// Problems become the reader's sticky error.
std::optional<DgnLineStyleData> read_dgn_line_style_data(DwgMergedReader& r, std::string_view class_name);

DgnLsStrokePattern read_stroke_pattern(DwgMergedReader& r);

// The class name a component kind is written under.
std::string_view dgn_component_class_name(std::uint8_t kind) noexcept;

// The components a component refers to: a symbol's one handle, a
// compound's entries in order, a point's stroke component then its
// symbols; none for stroke patterns and internal components.
std::vector<Handle> component_references(const DgnLsComponentData& data);

}  // namespace plotwerk::io::dwg::object_reader::dgn_linestyle
