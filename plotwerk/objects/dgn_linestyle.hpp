#pragma once
// The line styles a drawing took over from DGN files: one definition object
// per line style and the component objects (symbol, compound, stroke
// pattern, point and internal components) that the definition and each
// other refer to by handle. Numbers whose meaning the format does not show
// keep neutral names and are kept as read.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/types/handle.hpp"

namespace plotwerk::objects::dgn_linestyle {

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
using DgnLsComponentData =
    std::variant<DgnLsSymbol, DgnLsCompound, DgnLsStrokePattern, DgnLsPoint, DgnLsInternal>;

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

}  // namespace plotwerk::objects::dgn_linestyle
