#pragma once
// The groups of the page setups that follow a fixed sequence, as tables the
// DXF reader and writer share: the reals of the plot settings (a LAYOUT's
// and a PLOTSETTINGS's alike) and the groups under a LAYOUT's "AcDbLayout"
// marker. The writer writes each table in order; the reader finds a pair's
// group by its code.

#include <cstdint>
#include <string>
#include <variant>

#include "plotwerk/objects/plot.hpp"

namespace plotwerk::io::dxf::layout_groups {

struct PaperReal {
    std::int16_t code;
    double PaperFields::*member;
};

// In the order the writer writes them, after the five plot names.
inline constexpr PaperReal kPaperReals[] = {
    {40, &PaperFields::margin_left},
    {41, &PaperFields::margin_bottom},
    {42, &PaperFields::margin_right},
    {43, &PaperFields::margin_top},
    {44, &PaperFields::paper_width},
    {45, &PaperFields::paper_height},
    {46, &PaperFields::plot_origin_x},
    {47, &PaperFields::plot_origin_y},
    {48, &PaperFields::window_lower_left_x},
    {49, &PaperFields::window_lower_left_y},
    {140, &PaperFields::window_upper_right_x},
    {141, &PaperFields::window_upper_right_y},
    {142, &PaperFields::real_world_units},
    {143, &PaperFields::drawing_units},
    {147, &PaperFields::custom_scale_factor},
    {148, &PaperFields::paper_image_origin_x},
    {149, &PaperFields::paper_image_origin_y},
};

// The field of a plot-settings real; nothing for another code.
inline double* paper_real(PaperFields& p, std::int32_t code) noexcept {
    for (const PaperReal& r : kPaperReals)
        if (r.code == code) return &(p.*r.member);
    return nullptr;
}

enum class Kind : std::uint8_t {
    Text,         // the text as read
    Short,        // a 16-bit value
    Point2,       // x at the code, y at code + 10, each taken on its own
    Point3,       // x, y and z at code, code + 10 and code + 20, each on its own
    Real,         // a double
    Handle,       // a handle, always written
    HandleIfSet,  // a handle, written when not null
};

using Member = std::variant<std::string Layout::*, std::int16_t Layout::*, Vector2 Layout::*, Vector3 Layout::*,
                            double Layout::*, plotwerk::Handle Layout::*>;

struct Group {
    std::int16_t code;
    Kind kind;
    Member member;
};

// In the order the writer writes them, after the marker.
inline constexpr Group kLayout[] = {
    {1, Kind::Text, &Layout::name},
    {70, Kind::Short, &Layout::layout_flags},
    {71, Kind::Short, &Layout::tab_order},
    {10, Kind::Point2, &Layout::limits_min},
    {11, Kind::Point2, &Layout::limits_max},
    {12, Kind::Point3, &Layout::insertion_base},
    {14, Kind::Point3, &Layout::extents_min},
    {15, Kind::Point3, &Layout::extents_max},
    {146, Kind::Real, &Layout::elevation},
    {13, Kind::Point3, &Layout::ucs_origin},
    {16, Kind::Point3, &Layout::ucs_x_axis},
    {17, Kind::Point3, &Layout::ucs_y_axis},
    {76, Kind::Short, &Layout::ucs_ortho_type},
    {330, Kind::Handle, &Layout::block_record_handle},
    {331, Kind::HandleIfSet, &Layout::last_active_viewport},
    {345, Kind::HandleIfSet, &Layout::named_ucs_handle},
    {346, Kind::HandleIfSet, &Layout::base_ucs_handle},
};

// Whether a pair of this code carries a value of the group (each axis of
// a point at its own code).
constexpr bool takes(const Group& g, std::int32_t code) noexcept {
    switch (g.kind) {
    case Kind::Point2: return code == g.code || code == g.code + 10;
    case Kind::Point3: return code == g.code || code == g.code + 10 || code == g.code + 20;
    default: return code == g.code;
    }
}

// The field a group names, as the type its kind works on.
template <typename T, typename Record>
auto& value(Record& l, const Group& g) {
    return l.*std::get<T Layout::*>(g.member);
}

}  // namespace plotwerk::io::dxf::layout_groups
