#pragma once
// The groups of an MLEADERSTYLE after its subclass marker and its version
// (179, written from AC1024 on and not kept), as one table:
// per group its code, how its value travels and the field that holds it.
// The object reader dispatches each pair's code through the table and the
// object writer writes the table in order, so the two directions share
// every code and rule.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "plotwerk/objects/styles.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::style_object_groups {

enum class Kind : std::uint8_t {
    Short,       // a 16-bit value
    Choice,      // a 16-bit value kept when `allowed` has its bit, else `otherwise`
    Order,       // a flag written as a 16-bit 0 or 1, any nonzero value on
    Long,        // a 32-bit value
    Real,        // a double
    Flag,        // a boolean
    Text,        // the text as read
    SomeText,    // the text as read, written only when not empty
    Color,       // a colour packed in a 32-bit value
    LineWeight,  // a line weight in a 32-bit value
    Handle,      // an optional handle, written when set
    LineType,    // the line-type handle, written as the by-block line type when unset
    Component,   // one coordinate of a vector (x, y or z by `component`), a double
};

using S = MultiLeaderStyle;
using Member = std::variant<std::int16_t S::*, bool S::*, std::int32_t S::*, double S::*, std::string S::*,
                            plotwerk::Color S::*, plotwerk::LineWeight S::*, std::optional<plotwerk::Handle> S::*,
                            Vector3 S::*>;

struct Group {
    std::int16_t code;
    Kind kind;
    Member member;
    std::uint16_t allowed = 0;  // a Choice: bit v set for each value v kept
    std::int16_t otherwise = 0;
    std::uint8_t component = 0;
    DxfVersion since = DxfVersion::Unknown;  // written from this version on
};

// Values 0 to n - 1.
constexpr std::uint16_t below(unsigned n) noexcept { return static_cast<std::uint16_t>((1u << n) - 1u); }
constexpr std::uint16_t one_of(unsigned a, unsigned b) noexcept {
    return static_cast<std::uint16_t>((1u << a) | (1u << b));
}

// In the order the writer writes them.
inline constexpr Group kMultiLeaderStyle[] = {
    {170, Kind::Choice, &S::content_type, below(4), 2},
    {171, Kind::Order, &S::draw_multileader_order},
    {172, Kind::Order, &S::draw_leader_order},
    {90, Kind::Long, &S::max_leader_points},
    {40, Kind::Real, &S::first_segment_angle},
    {41, Kind::Real, &S::second_segment_angle},
    {173, Kind::Choice, &S::leader_line_type, one_of(0, 2), 1},
    {91, Kind::Color, &S::leader_line_color},
    {340, Kind::LineType, &S::leader_line_type_handle},
    {92, Kind::LineWeight, &S::leader_line_weight},
    {290, Kind::Flag, &S::landing_enabled},
    {42, Kind::Real, &S::landing_gap},
    {291, Kind::Flag, &S::dogleg_enabled},
    {43, Kind::Real, &S::dogleg_length},
    {3, Kind::Text, &S::description},
    {341, Kind::Handle, &S::arrow_head_block},
    {44, Kind::Real, &S::arrow_head_size},
    {300, Kind::Text, &S::default_text},
    {304, Kind::SomeText, &S::second_text},
    {342, Kind::Handle, &S::text_style_handle},
    {174, Kind::Choice, &S::text_left_attachment, below(11), 1},
    {175, Kind::Choice, &S::text_angle_type, one_of(0, 2), 1},
    {176, Kind::Choice, &S::text_alignment, one_of(1, 2), 0},
    {178, Kind::Choice, &S::text_right_attachment, below(11), 1},
    {93, Kind::Color, &S::text_color},
    {45, Kind::Real, &S::text_height},
    {292, Kind::Flag, &S::text_frame},
    {297, Kind::Flag, &S::text_always_left},
    {46, Kind::Real, &S::align_space},
    {343, Kind::Handle, &S::block_content},
    {94, Kind::Color, &S::block_content_color},
    {47, Kind::Component, &S::block_content_scale, 0, 0, 0},
    {49, Kind::Component, &S::block_content_scale, 0, 0, 1},
    {140, Kind::Component, &S::block_content_scale, 0, 0, 2},
    {293, Kind::Flag, &S::block_content_scale_enabled},
    {141, Kind::Real, &S::block_content_rotation},
    {294, Kind::Flag, &S::block_content_rotation_enabled},
    {177, Kind::Short, &S::block_content_connection},
    {142, Kind::Real, &S::scale_factor},
    {295, Kind::Flag, &S::property_changed},
    {296, Kind::Flag, &S::annotative},
    {143, Kind::Real, &S::break_size},
    {271, Kind::Choice, &S::text_attachment_direction, below(2), 0, 0, DxfVersion::AC1024},
    {272, Kind::Choice, &S::text_bottom_attachment, below(11), 1, 0, DxfVersion::AC1024},
    {273, Kind::Choice, &S::text_top_attachment, below(11), 1, 0, DxfVersion::AC1024},
    {298, Kind::Flag, &S::text_extended_to_leader_end, 0, 0, 0, DxfVersion::AC1027},
};

// The group of a code; nothing for a code the table does not hold.
constexpr const Group* find(std::int32_t code) noexcept {
    for (const Group& g : kMultiLeaderStyle)
        if (g.code == code) return &g;
    return nullptr;
}

// The field a group names, as the type its kind works on.
template <typename T, typename Record>
auto& value(Record& s, const Group& g) {
    return s.*std::get<T S::*>(g.member);
}

}  // namespace plotwerk::io::dxf::style_object_groups
