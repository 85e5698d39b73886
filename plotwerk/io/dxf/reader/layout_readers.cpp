// Layouts and page setups. A LAYOUT's plot-settings groups are collected
// as they come and read once the object has ended; the collected list stays
// with the layout so that it is written back as it was read.

#include "plotwerk/io/dxf/layout_groups.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

using tables::read_record_pairs;
using tables::record_handle;
using tables::set_if;

namespace {

using layout_groups::paper_real;

// The names both records keep under codes 1, 2, 4, 6 and 7.
template <typename R>
std::string* plot_name(R& r, std::int32_t code) noexcept {
    // The pointer leads into the caller's record, so a write through it sets the field directly.
    // Null means that the code is no name, and callers then go on to their other codes.
    switch (code) {
    case 1: return &r.page_setup_name;
    case 2: return &r.printer_name;
    case 4: return &r.paper_size_name;
    case 6: return &r.plot_view_name;
    case 7: return &r.current_style_sheet;
    default: return nullptr;
    }
}

// One collected plot-settings group of a layout, read into its field.
void apply_layout_plot_group(Layout& l, std::int32_t code, const std::string& text) {
    // Names come first, then the paper's reals, then the small integers. The text is copied, not
    // moved, because the collected list it stands in is kept with the layout afterwards.
    if (std::string* name = plot_name(l, code)) {
        *name = text;
        return;
    }
    if (double* field = paper_real(l.paper, code)) {
        set_if(*field, parse_decimal_double(text));
        return;
    }
    // Each case below either points this at a field or returns, so it is not null where it is
    // written through after the switch.
    std::int16_t* small = nullptr;
    switch (code) {
    case 70:
        // Parsed as 32 bits and cut to the low 16, so that a file may write the same flags signed
        // or unsigned: -1 and 65535 both give 0xFFFF.
        if (auto v = parse_decimal_integer<std::int32_t>(text))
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
    // A layout keeps these numbers without a range check, unlike read_plot_settings: a 72 of 9
    // stays 9 here and becomes 0 there.
    set_if(*small, parse_decimal_integer<std::int16_t>(text));
}

// One pair under the "AcDbLayout" marker, by its group in the table: a
// value that does not parse leaves the field (a coordinate its axis) as it
// was; a code of no group is dropped.
void take_layout_group(Layout& l, DxfCodePair& p) {
    using K = layout_groups::Kind;
    using layout_groups::value;
    // The first group of the table that takes the code wins, and each kind returns from inside the
    // loop. The kind must match the type of the field behind the group, since value<T> is chosen
    // by it.
    for (const layout_groups::Group& g : layout_groups::kLayout) {
        if (!layout_groups::takes(g, p.code)) continue;
        // The distance from the group's first code tells the coordinate: 0 is x, 10 is y, 20 is z.
        // For a point group starting at 10, code 30 gives 20 and so sets z.
        const std::int32_t axis = p.code - g.code;
        switch (g.kind) {
        case K::Text: value<std::string>(l, g) = std::move(p.value); return;
        case K::Short: return set_if(value<std::int16_t>(l, g), p.as_i16());
        case K::Point2: {
            Vector2& v = value<Vector2>(l, g);
            return set_if(axis == 0 ? v.x : v.y, p.as_double());
        }
        case K::Point3: {
            Vector3& v = value<Vector3>(l, g);
            return set_if(axis == 0 ? v.x : axis == 10 ? v.y : v.z, p.as_double());
        }
        case K::Real: return set_if(value<double>(l, g), p.as_double());
        case K::Handle:
        case K::HandleIfSet: return set_if(value<Handle>(l, g), record_handle(p));
        }
    }
}

}  // namespace

// Subclass markers steer the reading, because the same code means different things in each part: a
// 70 holds plot flags under the plot settings but is looked up in the layout table under the
// layout marker. Handle and owner are taken only before the first of the two markers.
DxfResult<Layout> read_layout(DxfStreamReader& stream) {
    enum class Part : std::uint8_t { Common, PlotSettings, Layout };
    Layout l;
    Part part = Part::Common;
    bool owner_read = false;
    PreservedPairs collected;

    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        // Another marker leaves the part as it is. Markers are consumed here, so they do not get
        // into the collected list.
        if (p.code == 100) {
            if (p.value == "AcDbPlotSettings") part = Part::PlotSettings;
            else if (p.value == "AcDbLayout") part = Part::Layout;
            return {};
        }
        // Handled before the part is looked at, so these groups are read in whichever part they
        // stand and their handles are not mistaken for the part's own codes. The helpers read on
        // from the same stream that feeds this callback.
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
                // Set before the handle is parsed: the first 330 uses up the owner's place even if
                // its value is unreadable.
                owner_read = true;
                set_if(l.owner_handle, record_handle(p));
            }
            return {};
        // File order and repeated codes are kept; when the list is applied, the last readable
        // value of a repeated code stands.
        case Part::PlotSettings: collected.emplace_back(p.code, std::move(p.value)); return {};
        case Part::Layout: break;
        }
        take_layout_group(l, p);
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // The fields must be filled before the list is moved into the layout, which leaves it empty
    // for further use.
    for (const auto& [code, text] : collected) apply_layout_plot_group(l, code, text);
    if (!collected.empty()) l.preserved_pairs = std::move(collected);
    return l;
}

// Here the codes are read without regard to subclass markers, and the fields are set at once, with
// no list kept. An open 102 group is tracked as state between pairs, since its content arrives
// through the same callback.
DxfResult<PlotSettings> read_plot_settings(DxfStreamReader& stream) {
    PlotSettings s;
    std::optional<std::string> open;  // the open 102 group, as read
    bool owner_read = false;
    // A 16-bit value compared as unsigned: kept when at most max (and, for
    // the paper units, at least 1), else the fallback.
    auto small = [](const DxfCodePair& p, std::uint8_t& field, std::uint16_t min, std::uint16_t max,
                    std::uint8_t fallback) {
        // Negative values turn into large unsigned ones and so fail the upper bound: a 74 of -1 is
        // seen as 65535, exceeds 5 and becomes 4.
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
        if (double* field = paper_real(s.paper, p.code)) {
            set_if(*field, p.as_double());
            return {};
        }
        switch (p.code) {
        case 5: set_if(s.handle, record_handle(p)); break;
        case 102:
            // A new opening text replaces one that was not closed, so groups do not nest.
            if (p.value == "}") open.reset();
            else open = std::move(p.value);
            break;
        case 330:
            // Outside a group the first 330 is the owner; within the reactors group each readable
            // one is added to the list; within another group it is ignored.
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
        // The number is mapped to a scale kind and the kind's own number is stored, not the code
        // from the file.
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
