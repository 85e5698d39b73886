#pragma once
// The groups of a multileader's CONTEXT_DATA{ block as one table: per group
// its code, how its value travels, the field that holds it, the part of the
// block it stands in and the first version that has it. The context reader
// takes each pair's code through the table and the writer writes each part
// in table order, so both directions share every code and rule. The
// counted lists (144, 47) and the LEADER{ roots stay with each side.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>

#include "plotwerk/entities/multileader.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::multileader_context_groups {

enum class Kind : std::uint8_t {
    Real,        // a double
    Point,       // x at the code, y at code + 10, z at code + 20; set when x and y came
    Attachment,  // a text attachment, 16 bits unsigned (below 11, else 2)
    Choice,      // 16 bits kept unsigned when `allowed` has its bit, else `otherwise`
    Unsigned,    // 16 bits kept unsigned
    Flag,        // a boolean
    Color,       // a colour packed in a 32-bit value
    Long,        // a 32-bit value
    Text,        // the text as read
    Handle,      // an optional handle (a 0 kept when read), written when set
};

// Where a group stands: the head, then the text part when the context has
// text (its end after the column sizes), the block flag, the block part
// when it has a block, then the base and, after the roots, the attachments.
enum class Part : std::uint8_t { Head, Text, TextEnd, BlockFlag, Block, Base, Attachments };

using C = MultiLeaderAnnotContext;
using Member = std::variant<double C::*, Vector3 C::*, std::uint16_t C::*, bool C::*, plotwerk::Color C::*,
                            std::int32_t C::*, std::string C::*, std::optional<plotwerk::Handle> C::*>;

struct Group {
    std::int16_t code;
    Kind kind;
    Member member;
    Part part;
    DxfVersion since = DxfVersion::Unknown;
    std::uint16_t allowed = 0;  // a Choice: bit v set for each value v kept
    std::uint16_t otherwise = 0;
};

constexpr std::uint16_t bits(std::initializer_list<unsigned> values) noexcept {
    unsigned out = 0;
    for (unsigned v : values) out |= 1u << v;
    return static_cast<std::uint16_t>(out);
}

using K = Kind;
using P = Part;

// In the order the writer writes them.
inline constexpr Group kContext[] = {
    {40, K::Real, &C::overall_scale, P::Head},
    {10, K::Point, &C::content_base_point, P::Head},
    {41, K::Real, &C::text_height, P::Head},
    {140, K::Real, &C::arrowhead_size, P::Head},
    {145, K::Real, &C::landing_gap, P::Head},
    {174, K::Attachment, &C::left_attachment, P::Head},
    {175, K::Attachment, &C::right_attachment, P::Head},
    {176, K::Choice, &C::text_align_type, P::Head, DxfVersion::Unknown, bits({1, 2}), 0},
    {177, K::Choice, &C::attachment_type, P::Head, DxfVersion::Unknown, bits({1}), 0},
    {290, K::Flag, &C::has_text_contents, P::Head},
    {304, K::Text, &C::text_label, P::Text},
    {11, K::Point, &C::text_normal, P::Text},
    {340, K::Handle, &C::text_style_handle, P::Text},
    {12, K::Point, &C::text_location, P::Text},
    {13, K::Point, &C::text_direction, P::Text},
    {42, K::Real, &C::text_rotation, P::Text},
    {43, K::Real, &C::boundary_width, P::Text},
    {44, K::Real, &C::boundary_height, P::Text},
    {45, K::Real, &C::line_spacing_factor, P::Text},
    {170, K::Choice, &C::line_spacing_style, P::Text, DxfVersion::Unknown, bits({2}), 1},
    {90, K::Color, &C::text_color, P::Text},
    {171, K::Choice, &C::text_alignment, P::Text, DxfVersion::Unknown, bits({1, 3}), 2},
    {172, K::Choice, &C::flow_direction, P::Text, DxfVersion::Unknown, bits({3, 5}), 1},
    {91, K::Color, &C::background_color, P::Text},
    {141, K::Real, &C::background_scale_factor, P::Text},
    {92, K::Long, &C::background_transparency, P::Text},
    {291, K::Flag, &C::background_fill_enabled, P::Text},
    {292, K::Flag, &C::background_mask_fill_on, P::Text},
    {173, K::Unsigned, &C::column_type, P::Text},
    {293, K::Flag, &C::text_height_automatic, P::Text},
    {142, K::Real, &C::column_width, P::Text},
    {143, K::Real, &C::column_gutter, P::Text},
    {294, K::Flag, &C::column_flow_reversed, P::Text},
    // The column sizes (144) come here.
    {295, K::Flag, &C::word_break, P::TextEnd, DxfVersion::AC1027},
    {296, K::Flag, &C::has_block_contents, P::BlockFlag},
    {341, K::Handle, &C::block_content_handle, P::Block},
    {14, K::Point, &C::block_normal, P::Block},
    {15, K::Point, &C::block_location, P::Block},
    {16, K::Point, &C::block_scale, P::Block},
    {46, K::Real, &C::block_rotation, P::Block},
    {93, K::Color, &C::block_color, P::Block},
    {110, K::Point, &C::base_point, P::Base},
    {111, K::Point, &C::base_direction, P::Base},
    {112, K::Point, &C::base_vertical, P::Base},
    {297, K::Flag, &C::normal_reversed, P::Base},
    {272, K::Attachment, &C::bottom_attachment, P::Attachments, DxfVersion::AC1024},
    {273, K::Attachment, &C::top_attachment, P::Attachments, DxfVersion::AC1024},
};

// Whether a pair of this code carries a value of the group (the three codes
// of a point, the one code of any other value).
constexpr bool takes(const Group& g, std::int32_t code) noexcept {
    if (g.kind == Kind::Point) return code == g.code || code == g.code + 10 || code == g.code + 20;
    return code == g.code;
}

// The field a group names, as the type its kind works on.
template <typename T, typename Record>
auto& value(Record& c, const Group& g) {
    return c.*std::get<T C::*>(g.member);
}

}  // namespace plotwerk::io::dxf::multileader_context_groups
