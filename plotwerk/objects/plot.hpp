/*
 * Holds the plot data of a drawing as plain values: a page setup and a layout each embed the same
 * PaperFields, which in turn carries the plot flags. The other plot fields are declared separately
 * in both, with different integer widths and some different defaults, so a conversion between the
 * two has to go field by field. Equality is memberwise throughout and takes in handles and owners.
 */
#pragma once
// Page setups and layouts: PlotFlags, ScaledType, PlotSettings, Layout.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/types.hpp"

namespace plotwerk {

// A new flag needs a member here and a row in the bit table of plot.cpp, and its bit must lie
// outside the masks that from_bits and to_bits apply to raw.
struct PlotFlags {
    bool plot_viewport_borders = false;   // 1
    bool show_plot_styles = false;        // 2
    bool plot_centered = false;           // 4
    bool plot_hidden = false;             // 8
    bool use_standard_scale = false;      // 16
    bool plot_plot_styles = false;        // 32
    bool scale_line_weights = false;      // 64
    bool print_line_weights = false;      // 128
    bool draw_viewports_first = false;    // 512
    bool model_type = false;              // 1024
    bool update_paper = false;            // 2048
    bool zoom_to_paper_on_update = false; // 4096
    bool initializing = false;            // 8192
    bool prev_plot_init = false;          // 16384
    // It takes part in equality, so two values with the same flags can differ even when to_bits
    // gives the same word, as with a raw of 0 and one of 4.
    std::uint32_t raw = 0;  // bits without a flag of their own (8, 15, 16 and up)

    // Each flag from its bit; the raw word keeps bits 8 and 15 only.
    static PlotFlags from_bits(std::uint32_t bits) noexcept;
    // The flags' bits with the raw word's bits 8, 15 and 16 up.
    std::uint32_t to_bits() const noexcept;
    friend bool operator==(const PlotFlags&, const PlotFlags&) = default;
};

// A plot's standard scale type from its stored code: 0 stays 0, 16 to 31
// keep their number, every other code is 1. Only the low 16 bits count.
struct ScaledType {
    std::uint16_t kind = 0;
    static ScaledType from_code(std::uint32_t code) noexcept;
    friend bool operator==(const ScaledType&, const ScaledType&) = default;
};

// The paper, window and scale values that page setups and layouts share.
struct PaperFields {
    double paper_width = 0, paper_height = 0;
    double margin_left = 0, margin_bottom = 0, margin_right = 0, margin_top = 0;
    double plot_origin_x = 0, plot_origin_y = 0;
    double window_lower_left_x = 0, window_lower_left_y = 0, window_upper_right_x = 0, window_upper_right_y = 0;
    // The two units start at 1 to 1, and the custom factor agrees with them.
    double real_world_units = 1, drawing_units = 1;
    double custom_scale_factor = 1;
    double paper_image_origin_x = 0, paper_image_origin_y = 0;
    Handle plot_view_handle{};
    Handle shade_plot_handle{};
    PlotFlags plot_flags{};
    friend bool operator==(const PaperFields&, const PaperFields&) = default;
};

struct PlotSettings {
    // Absent and present but null are different states, and equality tells them apart.
    std::optional<Handle> xdictionary_handle;
    std::vector<Handle> reactors;
    std::string page_setup_name;
    std::string printer_name, paper_size_name, plot_view_name, current_style_sheet;
    Handle handle{};
    Handle owner_handle{};
    PaperFields paper{};
    std::int16_t shade_plot_custom_dpi = 300;
    std::uint8_t paper_units = 0, plot_rotation = 0, shade_plot_mode = 0;
    // A layout starts at 5 instead, and its shade plot resolution level at 0 rather than 2.
    std::uint8_t plot_type = 4;
    std::uint8_t shade_plot_resolution_level = 2;
    std::uint8_t standard_scale_type = 0;

    // Sets the name alone; the handle and owner stay null until the caller assigns them.
    static PlotSettings make(std::string page_setup_name) {
        PlotSettings p;
        p.page_setup_name = std::move(page_setup_name);
        return p;
    }
    friend bool operator==(const PlotSettings&, const PlotSettings&) = default;
};

struct Layout {
    Handle handle{};
    Handle owner_handle{};
    std::optional<Handle> xdictionary_handle;
    std::vector<Handle> reactors;
    std::string name;
    std::vector<Handle> viewport_handles;
    std::string page_setup_name, printer_name, paper_size_name, plot_view_name, current_style_sheet;
    // An empty list is not the same as none: the two compare unequal.
    std::optional<std::vector<std::pair<std::int32_t, std::string>>> preserved_pairs;
    Vector2 limits_min{}, limits_max{};
    Vector3 insertion_base{};
    Vector3 extents_min{};
    Vector3 extents_max{12, 9, 0};
    double elevation = 0;
    Vector3 ucs_origin{};
    Vector3 ucs_x_axis{1, 0, 0}, ucs_y_axis{0, 1, 0};
    Handle block_record_handle{};
    Handle last_active_viewport{};
    Handle base_ucs_handle{}, named_ucs_handle{};
    PaperFields paper{};
    std::int16_t layout_flags = 0, tab_order = 0, ucs_ortho_type = 0;
    // These are 16 bits wide here and 8 bits in PlotSettings, so a value such as 256 would become
    // 0 when narrowed.
    std::int16_t plot_rotation = 0, paper_units = 0;
    std::int16_t plot_type = 5;
    std::int16_t standard_scale_type = 0;
    std::int16_t shade_plot_mode = 0, shade_plot_resolution_level = 0;
    std::int16_t shade_plot_custom_dpi = 300;

    static Layout make(std::string name) {
        Layout l;
        l.name = std::move(name);
        return l;
    }
    friend bool operator==(const Layout&, const Layout&) = default;
};

}  // namespace plotwerk
