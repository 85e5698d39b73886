#pragma once
// The value type that each DXF group code carries, and the coordinate
// groups of the point codes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace plotwerk {

class GroupCodeValueType {
public:
    // Declaration order is observable; keep it.
    enum Value : std::uint8_t { Untyped, Text, Bool, Byte, Int16, Int32, Int64, Double, Binary, Handle };

    constexpr GroupCodeValueType(Value v) noexcept : v_(v) {}
    constexpr operator Value() const noexcept { return v_; }

    // The value type of a group code; negative codes and codes outside every
    // range are Untyped.
    static GroupCodeValueType from_raw_code(std::int32_t code) noexcept;

    // The axis of a coordinate code (0 = x, 1 = y, 2 = z), or nothing.
    static std::optional<std::uint8_t> coordinate_axis_raw(std::int32_t code) noexcept;
    // The point a coordinate code belongs to: the x, y and z codes of one
    // point share an index (10/20/30 give 0, 110/120/130 give 10, 210/220/230
    // give 21, 1010/1020/1030 give 100); nothing for other codes.
    static std::optional<std::uint8_t> coordinate_group_raw(std::int32_t code) noexcept;

    std::string_view name() const noexcept;

private:
    Value v_;
};

}  // namespace plotwerk
