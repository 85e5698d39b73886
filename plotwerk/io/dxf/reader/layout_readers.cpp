// Layouts and page setups. A LAYOUT's plot-settings groups are collected
// as they come and read once the object has ended; the collected list stays
// with the layout so that it is written back as it was read.

#include <limits>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

using tables::read_record_pairs;
using tables::record_handle;
using tables::set_if;

namespace {

// The double fields both records keep under the same codes.
double* paper_double(PaperFields& p, std::int32_t code) noexcept {
    switch (code) {
    case 40: return &p.margin_left;
    case 41: return &p.margin_bottom;
    case 42: return &p.margin_right;
    case 43: return &p.margin_top;
    case 44: return &p.paper_width;
    case 45: return &p.paper_height;
    case 46: return &p.plot_origin_x;
    case 47: return &p.plot_origin_y;
    case 48: return &p.window_lower_left_x;
    case 49: return &p.window_lower_left_y;
    case 140: return &p.window_upper_right_x;
    case 141: return &p.window_upper_right_y;
    case 142: return &p.real_world_units;
    case 143: return &p.drawing_units;
    case 147: return &p.custom_scale_factor;
    case 148: return &p.paper_image_origin_x;
    case 149: return &p.paper_image_origin_y;
    default: return nullptr;
    }
}

// The names both records keep under codes 1, 2, 4, 6 and 7.
template <typename R>
std::string* plot_name(R& r, std::int32_t code) noexcept {
    switch (code) {
    case 1: return &r.page_setup_name;
    case 2: return &r.printer_name;
    case 4: return &r.paper_size_name;
    case 6: return &r.plot_view_name;
    case 7: return &r.current_style_sheet;
    default: return nullptr;
    }
}

std::optional<std::int16_t> decimal_i16(std::string_view text) noexcept {
    auto v = parse_decimal_i64(text);
    if (!v || *v < std::numeric_limits<std::int16_t>::min() || *v > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

// One collected plot-settings group of a layout, read into its field.
void apply_layout_plot_group(Layout& l, std::int32_t code, const std::string& text) {
    if (std::string* name = plot_name(l, code)) {
        *name = text;
        return;
    }
    if (double* field = paper_double(l.paper, code)) {
        set_if(*field, parse_decimal_double(text));
        return;
    }
    std::int16_t* small = nullptr;
    switch (code) {
    case 70:
        if (auto v = parse_decimal_i64(text);
            v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max())
            l.paper.plot_flags = PlotFlags::from_bits(static_cast<std::uint32_t>(*v) & 0xFFFFu);
        return;
    case 72: small = &l.paper_units; break;
    case 73: small = &l.plot_rotation; break;
    case 74: small = &l.plot_type; break;
    case 75: small = &l.standard_scale_type; break;
    case 76: small = &l.shade_plot_mode; break;
    case 77: small = &l.shade_plot_resolution_level; break;
    case 78: small = &l.shade_plot_custom_dpi; break;
    case 333: set_if(l.paper.shade_plot_handle, parse_handle_text(text)); return;
    default: return;
    }
    set_if(*small, decimal_i16(text));
}

}  // namespace

DxfResult<Layout> read_layout(DxfStreamReader& stream) {
    enum class Part : std::uint8_t { Common, PlotSettings, Layout };
    Layout l;
    Part part = Part::Common;
    bool owner_read = false;
    PreservedPairs collected;

    auto coordinate = [](double& field, const DxfCodePair& p) { set_if(field, p.as_double()); };
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 100) {
            if (p.value == "AcDbPlotSettings") part = Part::PlotSettings;
            else if (p.value == "AcDbLayout") part = Part::Layout;
            return {};
        }
        if (p.code == 102) {
            // Both groups run to their next 102, a code-0 pair included.
            if (p.value == "{ACAD_XDICTIONARY") {
                auto x = read_xdictionary_handle(stream);
                if (!x) return std::unexpected(std::move(x.error()));
                if (*x) l.xdictionary_handle = *x;
            } else if (p.value == "{ACAD_REACTORS") {
                auto reactors = read_reactor_handles(stream);
                if (!reactors) return std::unexpected(std::move(reactors.error()));
                l.reactors.insert(l.reactors.end(), reactors->begin(), reactors->end());
            }
            return {};
        }
        switch (part) {
        case Part::Common:
            if (p.code == 5) {
                set_if(l.handle, record_handle(p));
            } else if (p.code == 330 && !owner_read) {
                owner_read = true;
                set_if(l.owner_handle, record_handle(p));
            }
            return {};
        case Part::PlotSettings: collected.emplace_back(p.code, std::move(p.value)); return {};
        case Part::Layout: break;
        }
        switch (p.code) {
        case 1: l.name = std::move(p.value); break;
        case 10: coordinate(l.limits_min.x, p); break;
        case 20: coordinate(l.limits_min.y, p); break;
        case 11: coordinate(l.limits_max.x, p); break;
        case 21: coordinate(l.limits_max.y, p); break;
        case 12: coordinate(l.insertion_base.x, p); break;
        case 22: coordinate(l.insertion_base.y, p); break;
        case 32: coordinate(l.insertion_base.z, p); break;
        case 14: coordinate(l.extents_min.x, p); break;
        case 24: coordinate(l.extents_min.y, p); break;
        case 34: coordinate(l.extents_min.z, p); break;
        case 15: coordinate(l.extents_max.x, p); break;
        case 25: coordinate(l.extents_max.y, p); break;
        case 35: coordinate(l.extents_max.z, p); break;
        case 146: coordinate(l.elevation, p); break;
        case 13: coordinate(l.ucs_origin.x, p); break;
        case 23: coordinate(l.ucs_origin.y, p); break;
        case 33: coordinate(l.ucs_origin.z, p); break;
        case 16: coordinate(l.ucs_x_axis.x, p); break;
        case 26: coordinate(l.ucs_x_axis.y, p); break;
        case 36: coordinate(l.ucs_x_axis.z, p); break;
        case 17: coordinate(l.ucs_y_axis.x, p); break;
        case 27: coordinate(l.ucs_y_axis.y, p); break;
        case 37: coordinate(l.ucs_y_axis.z, p); break;
        case 70: set_if(l.layout_flags, p.as_i16()); break;
        case 71: set_if(l.tab_order, p.as_i16()); break;
        case 76: set_if(l.ucs_ortho_type, p.as_i16()); break;
        case 330: set_if(l.block_record_handle, record_handle(p)); break;
        case 331: set_if(l.last_active_viewport, record_handle(p)); break;
        case 345: set_if(l.named_ucs_handle, record_handle(p)); break;
        case 346: set_if(l.base_ucs_handle, record_handle(p)); break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    for (const auto& [code, text] : collected) apply_layout_plot_group(l, code, text);
    if (!collected.empty()) l.preserved_pairs = std::move(collected);
    return l;
}

DxfResult<PlotSettings> read_plot_settings(DxfStreamReader& stream) {
    PlotSettings s;
    std::optional<std::string> open;  // the open 102 group, as read
    bool owner_read = false;
    // A 16-bit value compared as unsigned: kept when at most max (and, for
    // the paper units, at least 1), else the fallback.
    auto small = [](const DxfCodePair& p, std::uint8_t& field, std::uint16_t min, std::uint16_t max,
                    std::uint8_t fallback) {
        if (auto v = p.as_i16()) {
            const auto u = static_cast<std::uint16_t>(*v);
            field = u >= min && u <= max ? static_cast<std::uint8_t>(u) : fallback;
        }
    };
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (std::string* name = plot_name(s, p.code)) {
            *name = std::move(p.value);
            return {};
        }
        if (double* field = paper_double(s.paper, p.code)) {
            set_if(*field, p.as_double());
            return {};
        }
        switch (p.code) {
        case 5: set_if(s.handle, record_handle(p)); break;
        case 102:
            if (p.value == "}") open.reset();
            else open = std::move(p.value);
            break;
        case 330:
            if (!open) {
                if (!owner_read) set_if(s.owner_handle, record_handle(p));
                owner_read = true;
            } else if (*open == "{ACAD_REACTORS") {
                if (auto h = record_handle(p)) s.reactors.push_back(*h);
            }
            break;
        case 360:
            if (open && *open == "{ACAD_XDICTIONARY")
                if (auto h = record_handle(p)) s.xdictionary_handle = *h;
            break;
        case 333: set_if(s.paper.shade_plot_handle, record_handle(p)); break;
        case 70:
            if (auto v = p.as_i32()) s.paper.plot_flags = PlotFlags::from_bits(static_cast<std::uint32_t>(*v));
            break;
        case 72: small(p, s.paper_units, 1, 2, 0); break;
        case 73: small(p, s.plot_rotation, 0, 3, 0); break;
        case 74: small(p, s.plot_type, 0, 5, 4); break;
        case 75:
            if (auto v = p.as_i16())
                s.standard_scale_type = static_cast<std::uint8_t>(ScaledType::from_code(static_cast<std::uint16_t>(*v)).kind);
            break;
        case 76: small(p, s.shade_plot_mode, 0, 3, 0); break;
        case 77: small(p, s.shade_plot_resolution_level, 0, 5, 2); break;
        case 78: set_if(s.shade_plot_custom_dpi, p.as_i16()); break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return s;
}

}  // namespace plotwerk::io::dxf::reader
