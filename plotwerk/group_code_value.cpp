/*
 * Answers two questions about a DXF group code: which value type it carries, and which axis and
 * point it stands for. Types come from a table expanded from a short list of ranges, so a lookup
 * is one bounds check and one index. Coordinates are found by searching a few runs of codes, and
 * the axis and group queries share that search, so they always agree on which codes are
 * coordinates.
 */
#include "plotwerk/group_code_value.hpp"

#include <array>

namespace plotwerk {

namespace {

using V = GroupCodeValueType;

// Both ends are inclusive.
struct Range {
    std::int32_t first;
    std::int32_t last;
    V::Value type;
};

// Every code from 0 to 1071; the gaps between ranges are Untyped.
constexpr Range kRanges[] = {
    {0, 9, V::Text},         {10, 59, V::Double},   {60, 79, V::Int16},      {90, 99, V::Int32},
    {100, 109, V::Text},     {110, 149, V::Double}, {160, 169, V::Int64},    {170, 179, V::Int16},
    {210, 239, V::Double},   {270, 279, V::Int16},  {280, 289, V::Byte},     {290, 299, V::Bool},
    {300, 309, V::Text},     {310, 319, V::Binary}, {320, 369, V::Handle},   {370, 389, V::Int16},
    {390, 399, V::Handle},   {400, 409, V::Int16},  {410, 419, V::Text},     {420, 429, V::Int32},
    {430, 439, V::Text},     {440, 459, V::Int32},  {460, 469, V::Double},   {470, 479, V::Text},
    {480, 481, V::Handle},   {999, 999, V::Text},   {1000, 1003, V::Text},   {1004, 1004, V::Binary},
    {1005, 1005, V::Handle}, {1006, 1009, V::Text}, {1010, 1059, V::Double}, {1060, 1070, V::Int16},
    {1071, 1071, V::Int32},
};

// Must equal the highest last code in kRanges, as it sizes the table and bounds the lookup.
constexpr std::int32_t kLastTyped = 1071;

constexpr std::array<V::Value, kLastTyped + 1> build_table() {
    std::array<V::Value, kLastTyped + 1> t{};
    // Filled first, so that codes in no range, such as 80 to 89, stay Untyped.
    for (auto& v : t) v = V::Untyped;
    for (const Range& r : kRanges) {
        for (std::int32_t c = r.first; c <= r.last; ++c) t[static_cast<std::size_t>(c)] = r.type;
    }
    return t;
}

// Built at compile time, so a range reaching past the table fails to compile.
constexpr auto kTable = build_table();

// The first code and the first point index of each run of coordinate codes;
// x, y and z codes of one run lie 10 apart.
struct CoordinateRun {
    std::int32_t first_x;
    std::int32_t count;
    std::uint8_t first_group;
};
constexpr CoordinateRun kCoordinateRuns[] = {
    {10, 9, 0},
    {110, 3, 10},
    {210, 4, 21},
    {1010, 4, 100},
};

struct Coordinate {
    std::uint8_t axis;
    std::uint8_t group;
};

// Tries each run's x, y and z codes in turn. For 121, the run at 110 with axis 1 starts at 120, so
// the offset is 1 and the group is 10 + 1 = 11.
std::optional<Coordinate> coordinate(std::int32_t code) noexcept {
    for (const CoordinateRun& run : kCoordinateRuns) {
        for (std::uint8_t axis = 0; axis < 3; ++axis) {
            std::int32_t offset = code - (run.first_x + 10 * axis);
            // The count keeps neighbouring codes out: 19 has offset 9 in the first run, which
            // holds 9 codes, so it is a Double but no coordinate.
            if (offset >= 0 && offset < run.count) {
                return Coordinate{axis, static_cast<std::uint8_t>(run.first_group + offset)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

GroupCodeValueType GroupCodeValueType::from_raw_code(std::int32_t code) noexcept {
    // Must come before the cast below, which would turn a negative code into a huge index.
    if (code < 0 || code > kLastTyped) return Untyped;
    return kTable[static_cast<std::size_t>(code)];
}

std::optional<std::uint8_t> GroupCodeValueType::coordinate_axis_raw(std::int32_t code) noexcept {
    // Tests whether a coordinate was found, not its value, so axis 0 for code 10 is still
    // returned.
    if (auto c = coordinate(code)) return c->axis;
    return std::nullopt;
}

std::optional<std::uint8_t> GroupCodeValueType::coordinate_group_raw(std::int32_t code) noexcept {
    if (auto c = coordinate(code)) return c->group;
    return std::nullopt;
}

std::string_view GroupCodeValueType::name() const noexcept {
    static constexpr std::string_view names[] = {"Untyped", "Text",  "Bool",   "Byte",   "Int16",
                                                 "Int32",   "Int64", "Double", "Binary", "Handle"};
    // The names stand in the order of the Value enumerators; a new value type needs its name at
    // the same position.
    return names[v_];
}

}  // namespace plotwerk
