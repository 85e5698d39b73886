// Page setups and the style objects of the OBJECTS section: LAYOUT,
// PLOTSETTINGS, MLINESTYLE, MLEADERSTYLE, TABLESTYLE with its cell styles,
// VISUALSTYLE with its property tables and MATERIAL with its maps.

#include <algorithm>
#include <cmath>
#include <span>

#include "plotwerk/io/dxf/layout_groups.hpp"
#include "plotwerk/io/dxf/style_object_groups.hpp"
#include "plotwerk/io/dxf/writer/linked_object_head.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// The plot-settings values, widened to the 16-bit form both records share.
struct PlotValues {
    // The texts and the paper fields are references into the layout or plot settings, so this must
    // not outlive them. Both writers fill the struct by position; as the five texts have one type,
    // swapping two of them would still compile and put them under the wrong codes.
    const std::string& page_setup_name;
    const std::string& printer_name;
    const std::string& paper_size_name;
    const std::string& plot_view_name;
    const std::string& current_style_sheet;
    const PaperFields& paper;
    std::int16_t paper_units, plot_rotation, plot_type, standard_scale_type;
    std::int16_t shade_plot_mode, shade_plot_resolution_level, shade_plot_custom_dpi;
};

// Writes the groups that LAYOUT and PLOTSETTINGS have in common; the caller has already written
// the AcDbPlotSettings marker. extra_flags are bits that the caller adds to group 70 without
// changing the model.
DxfResult<void> write_plot_values(StickyWriter& w, const PlotValues& v, std::uint32_t extra_flags) {
    const PaperFields& p = v.paper;
    w.write_string(1, v.page_setup_name);
    w.write_string(2, v.printer_name);
    w.write_string(4, v.paper_size_name);
    w.write_string(6, v.plot_view_name);
    w.write_string(7, v.current_style_sheet);
    // The table gives both the code and the member to read, and its order is the order in the
    // output.
    for (const layout_groups::PaperReal& r : layout_groups::kPaperReals) w.write_double(r.code, p.*r.member);
    // Stored bits 0x10 with extra bits 0x400 give 0x410, written as 1040. The mask keeps the low
    // 16 bits, all that the group holds.
    w.write_i16(70, static_cast<std::int16_t>((p.plot_flags.to_bits() | extra_flags) & 0xFFFF));
    w.write_i16(72, v.paper_units);
    w.write_i16(73, v.plot_rotation);
    w.write_i16(74, v.plot_type);
    w.write_i16(75, v.standard_scale_type);
    w.write_i16(76, v.shade_plot_mode);
    w.write_i16(77, v.shade_plot_resolution_level);
    w.write_i16(78, v.shade_plot_custom_dpi);
    // A null handle leaves the group out instead of writing a zero.
    if (!p.shade_plot_handle.is_null()) w.write_handle(333, p.shade_plot_handle);
    return w.status();
}

// The multiline style's colour number: special kinds by their number, an
// indexed colour its index, anything else (a true colour too) by layer.
std::int16_t mline_color_number(const Color& c) noexcept {
    switch (c.kind()) {
    case Color::Kind::ByLayer: return 256;
    case Color::Kind::ByEntity: return 257;
    case Color::Kind::ByBlock: return 0;
    case Color::Kind::Index: return c.palette_index();
    case Color::Kind::Rgb: return 256;
    }
    // Reached just when the kind holds a value outside the enumeration; it then counts as by
    // layer, like a true colour.
    return 256;
}

// For truth values whose group is a 16-bit number, where write_bool would be the wrong form of
// pair.
std::int16_t flag16(bool b) noexcept { return b ? 1 : 0; }

}  // namespace

// ---- layouts and plot settings ----

DxfResult<void> SectionWriter::write_layout(const Layout& l) {
    StickyWriter& w = w_;
    write_filtered_object_head("LAYOUT", l.handle, l.xdictionary_handle, l.reactors, l.owner_handle);
    w.write_string(100, "AcDbPlotSettings");
    // Kept pairs replace the whole plot-settings part: they go out in their stored order, and
    // neither the layout's own plot values nor the extra flag below is used.
    if (l.preserved_pairs) {
        for (const auto& [code, text] : *l.preserved_pairs) w.write_string(code, text);
    } else {
        const PlotValues v{l.page_setup_name,      l.printer_name,    l.paper_size_name, l.plot_view_name,
                           l.current_style_sheet,  l.paper,           l.paper_units,     l.plot_rotation,
                           l.plot_type,            l.standard_scale_type, l.shade_plot_mode,
                           l.shade_plot_resolution_level, l.shade_plot_custom_dpi};
        // Just the layout named exactly "Model", case included, gets the extra bit. It is added by
        // OR, so a bit already in the plot flags of another layout stays.
        write_plot_values(w, v, l.name == "Model" ? 0x400u : 0u);
    }
    w.write_string(100, "AcDbLayout");
    using K = layout_groups::Kind;
    using layout_groups::value;
    // The table drives this part: its order is the output order, and g.kind says which type the
    // member has. The type given to value<> in a case must therefore match the member behind the
    // table's entry.
    for (const layout_groups::Group& g : layout_groups::kLayout) {
        switch (g.kind) {
        case K::Text: w.write_string(g.code, value<std::string>(l, g)); break;
        case K::Short: w.write_i16(g.code, value<std::int16_t>(l, g)); break;
        case K::Point2: {
            const Vector2& v = value<Vector2>(l, g);
            w.write_point2d(g.code, v.x, v.y);
            break;
        }
        case K::Point3: w.write_point3d(g.code, value<Vector3>(l, g)); break;
        case K::Real: w.write_double(g.code, value<double>(l, g)); break;
        // This kind writes its group even for a null handle, while HandleIfSet below leaves the
        // group out.
        case K::Handle: w.write_handle(g.code, value<Handle>(l, g)); break;
        case K::HandleIfSet:
            if (const Handle h = value<Handle>(l, g); !h.is_null()) w.write_handle(g.code, h);
            break;
        }
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_plot_settings(const PlotSettings& s) {
    StickyWriter& w = w_;
    // This head takes the reactors before the extension dictionary, the other way round from the
    // layout's head above.
    write_stored_object_head("PLOTSETTINGS", s.handle, s.reactors, s.xdictionary_handle, s.owner_handle);
    w.write_string(100, "AcDbPlotSettings");
    const PlotValues v{s.page_setup_name,     s.printer_name,  s.paper_size_name, s.plot_view_name,
                       s.current_style_sheet, s.paper,         s.paper_units,     s.plot_rotation,
                       s.plot_type,           s.standard_scale_type, s.shade_plot_mode,
                       s.shade_plot_resolution_level, s.shade_plot_custom_dpi};
    // No extra bits here, so group 70 holds the stored plot flags alone.
    return write_plot_values(w, v, 0);
}

// ---- style objects ----

DxfResult<void> SectionWriter::write_mline_style(const MLineStyle& s) {
    StickyWriter& w = write_linked_object_head(*this, "MLINESTYLE", s.handle, s.owner_handle, "AcDbMlineStyle");
    w.write_string(2, s.name);
    w.write_i16(70, static_cast<std::int16_t>(s.flags.to_bits()));
    w.write_string(3, s.description);
    w.write_i16(62, mline_color_number(s.fill_color));
    w.write_double(51, degrees(s.start_angle));
    w.write_double(52, degrees(s.end_angle));
    // Group 71 is a 16-bit count, so a longer list is cut to what it can hold and the cut is kept
    // for reporting under this handle. The final false marks the record as an object, not an
    // entity.
    const std::size_t elements = w.counted("MLINESTYLE", s.handle, "elements", s.elements.size(), false);
    w.write_i16(71, static_cast<std::int16_t>(elements));
    // The loop runs over the same number that was written as the count; looping over the whole
    // list would put uncounted elements behind a cut one.
    for (const MLineStyleElement& e : std::span(s.elements).first(elements)) {
        // Group 49 opens each element. Code 62 served for the fill colour above as well, so it is
        // the place after a 49 that makes it an element's colour.
        w.write_double(49, e.offset);
        w.write_i16(62, mline_color_number(e.color));
        w.write_string(6, e.line_type);
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_mleader_style(const MultiLeaderStyle& s) {
    StickyWriter& w = write_linked_object_head(*this, "MLEADERSTYLE", s.handle, s.owner_handle, "AcDbMLeaderStyle",
                                               s.reactors, s.xdictionary_handle);
    using K = style_object_groups::Kind;
    using style_object_groups::value;
    // The record version, the one the DWG record carries too.
    if (at_least(DxfVersion::AC1024)) w.write_i16(179, 2);
    for (const style_object_groups::Group& g : style_object_groups::kMultiLeaderStyle) {
        // An entry that came in with a later version than the one being written is skipped, so
        // older files do not get groups they do not know.
        if (!at_least(g.since)) continue;
        switch (g.kind) {
        case K::Short:
        case K::Choice: w.write_i16(g.code, value<std::int16_t>(s, g)); break;
        // Order and Flag are both bool in the model; Order goes out as a 16-bit 0 or 1, Flag as a
        // boolean group. The code in the table decides which kind an entry must have.
        case K::Order: w.write_i16(g.code, flag16(value<bool>(s, g))); break;
        case K::Long: w.write_i32(g.code, value<std::int32_t>(s, g)); break;
        case K::Real: w.write_double(g.code, value<double>(s, g)); break;
        case K::Flag: w.write_bool(g.code, value<bool>(s, g)); break;
        case K::Text: w.write_string(g.code, value<std::string>(s, g)); break;
        case K::SomeText:
            if (const std::string& text = value<std::string>(s, g); !text.empty()) w.write_string(g.code, text);
            break;
        case K::Color: write_color_i32(w, g.code, value<Color>(s, g)); break;
        case K::LineWeight: w.write_i32(g.code, value<LineWeight>(s, g).to_dxf()); break;
        case K::Handle:
            // Only an unset handle is left out here; one that is set but null is still written,
            // unlike the line type below.
            if (const auto& h = value<std::optional<Handle>>(s, g)) w.write_handle(g.code, *h);
            break;
        case K::LineType: {
            const auto& h = value<std::optional<Handle>>(s, g);
            // Both an unset and a null line type fall back to the by-block one. If that is null
            // too, the group is left out.
            const Handle line_type = h && !h->is_null() ? *h : by_block_line_type_;
            if (!line_type.is_null()) w.write_handle(g.code, line_type);
            break;
        }
        case K::Component: {
            const Vector3& v = value<Vector3>(s, g);
            // A point is spread over separate table entries, each naming one coordinate: 0 is x, 1
            // is y and any other number z.
            w.write_double(g.code, g.component == 0 ? v.x : g.component == 1 ? v.y : v.z);
            break;
        }
        }
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_table_cell_style(const RowCellStyle& s) {
    StickyWriter& w = w_;
    // Writes one row of a table style, with no marker of its own. The three rows use the same
    // codes, so group 7 has to stay first as the start of a row.
    w.write_string(7, s.text_style_name);
    w.write_double(140, s.text_height);
    w.write_i16(170, s.alignment);
    write_color_i16(w, 62, s.text_color);
    write_color_i16(w, 63, s.fill_color);
    w.write_byte(283, s.background_fill ? 1 : 0);
    w.write_i32(90, s.data_type);
    w.write_i32(91, s.unit_type);
    w.write_string(1, s.format_string);
    // The position k in this list is added to four base codes, so the order is part of the format.
    // The bottom border has k = 2 and gets 276 for its weight, 286 for its visibility, 66 for its
    // colour and 424 for a true colour.
    const TableCellBorder* borders[] = {&s.top, &s.inside_horizontal, &s.bottom, &s.left, &s.inside_vertical, &s.right};
    for (std::int32_t k = 0; k < 6; ++k) {
        const TableCellBorder& b = *borders[k];
        w.write_i16(274 + k, b.line_weight.to_dxf());
        // The group states visibility, the opposite of the stored member, so a hidden border
        // writes 0.
        w.write_i16(284 + k, b.hidden ? 0 : 1);
        write_color_i16(w, 64 + k, b.color);
        if (b.color.kind() == Color::Kind::Rgb)
            w.write_i32(422 + k, static_cast<std::int32_t>(b.color.rgb_value()));
    }
    // The true colours of text and fill come after the borders and have codes of their own, 420
    // and 421, just below the 422 to 427 of the borders.
    if (s.text_color.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(s.text_color.rgb_value()));
    if (s.fill_color.kind() == Color::Kind::Rgb) w.write_i32(421, static_cast<std::int32_t>(s.fill_color.rgb_value()));
    return w.status();
}

DxfResult<void> SectionWriter::write_table_style(const TableStyle& s) {
    StickyWriter& w = w_;
    // Suppression of the title and of the header is held twice, as a bool and as a bit of the
    // flags; either one is enough to suppress the row.
    const bool title = s.title_suppressed || (s.flags & 1) != 0;
    const bool header = s.header_suppressed || (s.flags & 2) != 0;
    // The merged answers go back into the bits, so group 71 agrees with groups 280 and 281. Flags
    // of 4 with the header suppressed by its bool and the title shown give 4 | 0 | 2 = 6.
    const auto flags = static_cast<std::int16_t>((s.flags & ~2) | (title ? 1 : 0) | (header ? 2 : 0));
    // A style without kept groups is built from the model and returns from this branch; the code
    // after it replays a style that was read.
    if (!s.preserved_pairs) {
        write_linked_object_head(*this, "TABLESTYLE", s.handle, s.owner_handle, "AcDbTableStyle");
        // The record's version leads it (a DWG record of AC1024 and later
        // keeps it too); 0, what a style without one takes, is left out.
        if (s.style_version != 0) w.write_byte(280, s.style_version);
        w.write_string(3, s.description);
        w.write_i16(70, s.flow_direction);
        w.write_i16(71, flags);
        w.write_double(40, s.horizontal_margin);
        w.write_double(41, s.vertical_margin);
        // Code 280 has two meanings in this record: before the description in group 3 it is the
        // version, after it the title flag. The replay below depends on that split.
        w.write_byte(280, title ? 1 : 0);
        w.write_byte(281, header ? 1 : 0);
        // The rows carry no name, so a reader knows them by their order: data, title, header.
        for (const RowCellStyle* row : {&s.data_row, &s.title_row, &s.header_row}) write_table_cell_style(*row);
        // The extended data a DWG read keeps for it, with the annotative
        // marker merged in, as the text and dimension styles write theirs.
        return write_table_annotative_xdata(s.handle, s.annotative);
    }
    // Replay the groups the style was read with, the three flag groups
    // recomputed from the model.
    w.write_string(0, "TABLESTYLE");
    const auto& groups = *s.preserved_pairs;
    // The size of the list stands for "no group 3 found"; the tests below compare against it.
    std::size_t first_description = groups.size();
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].first == 3) {
            first_description = i;
            break;
        }
    auto any_code = [&](std::int32_t code, std::size_t from) {
        for (std::size_t i = from; i < groups.size(); ++i)
            if (groups[i].first == code) return true;
        return false;
    };
    const bool has_71 = any_code(71, 0);
    // Just a 280 behind the description counts as the title flag; a 280 before it is the version
    // and must not hide that the flag is missing. Codes 71 and 281 have one meaning here, so those
    // are looked for in the whole list.
    const bool has_280_after = first_description < groups.size() && any_code(280, first_description + 1);
    const bool has_281 = any_code(281, 0);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& [code, text] = groups[i];
        // A flag group that was read keeps its place and gets the current value. Other groups, the
        // version's 280 among them, are written with the text they were read with.
        if (code == 71) w.write_i16(71, flags);
        else if (code == 280 && i > first_description && first_description < groups.size())
            w.write_byte(280, title ? 1 : 0);
        else if (code == 281) w.write_byte(281, header ? 1 : 0);
        else w.write_string(code, text);
        // Flag groups that were not read are put in right behind the description. Groups 3, 70, 40
        // come out as 3, 71, 280, 281, 70, 40. A style without a group 3 gets none added, and its
        // 280 groups keep their text.
        if (i == first_description) {
            if (!has_71) w.write_i16(71, flags);
            if (!has_280_after) w.write_byte(280, title ? 1 : 0);
            if (!has_281) w.write_byte(281, header ? 1 : 0);
        }
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_visual_style_dxf_property(const VisualStyleProperty& p, std::optional<std::int32_t> code,
                                                                bool with_operation) {
    // Writes one property's value under the given code, or under a default for the value's type
    // when there is none: 90 for integers, 40 for reals, 290 for bools, 62 for colours and 1 for
    // texts.
    StickyWriter& w = w_;
    // The code ranges treated as 16-bit integers; other integer codes take the 32-bit form.
    auto short_form = [](std::int32_t c) {
        return (c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289);
    };
    // The code decides the width, not the type the property is stored in. A value of 2 goes out as
    // a 16-bit number under 71 and as a 32-bit one under 90, even if the model holds both in the
    // same type.
    auto integer = [&](std::int32_t v) -> DxfResult<void> {
        const std::int32_t c = code.value_or(90);
        if (short_form(c)) return w.write_i16(c, static_cast<std::int16_t>(v));
        return w.write_i32(c, v);
    };
    // The visit's result can be dropped, because a failed write stays in w and comes back from
    // w.status() at the end.
    std::visit(
        [&](const auto& v) -> DxfResult<void> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>) return integer(v);
            else if constexpr (std::is_same_v<T, double>) return w.write_double(code.value_or(40), v);
            else if constexpr (std::is_same_v<T, bool>) return w.write_bool(code.value_or(290), v);
            else if constexpr (std::is_same_v<T, Color>) {
                w.write_color(code.value_or(62), v);
                if (v.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(v.rgb_value()));
                return w.status();
            } else return w.write_string(code.value_or(1), v);
        },
        p.value);
    // The operation directly follows its value, which ties the two together; the oldest layout has
    // no such group and passes false.
    if (with_operation) w.write_i16(176, p.operation);
    return w.status();
}

DxfResult<void> SectionWriter::write_visual_style(const VisualStyle& s) {
    StickyWriter& w = w_;
    write_stored_object_head("VISUALSTYLE", s.handle, s.reactors, s.xdictionary_handle, s.owner_handle);
    w.write_string(100, "AcDbVisualStyle");
    w.write_string(2, s.description);
    w.write_i16(70, s.style_type);
    // The record has three layouts by version: from AC1027 on a counted list with codes by value
    // type, for AC1024 a fixed code for each position, and before that named fields followed by
    // the legacy list.
    if (at_least(DxfVersion::AC1027)) {
        std::vector<VisualStyleProperty> all = s.core_properties();
        // The extended properties follow the core ones in one list. Properties are written without
        // a name or number, so their position is what identifies them.
        for (VisualStyleProperty& p : s.extended_properties()) all.push_back(std::move(p));
        const std::size_t n = w.counted("VISUALSTYLE", s.handle, "properties", all.size(), false);
        w.write_i16(177, s.flags);
        w.write_bool(291, s.internal_use);
        // This second group 70 is the number of properties; the first, above, is the style's type.
        // It has to hold the cut number n, which the loop uses too.
        w.write_i16(70, static_cast<std::int16_t>(n));
        for (std::size_t i = 0; i < n; ++i) write_visual_style_dxf_property(all[i], std::nullopt, true);
        return w.status();
    }
    if (at_least(DxfVersion::AC1024)) {
        // Code i belongs to core property i, so this table must keep the order of
        // core_properties(). An integer at index 0 goes out as a 16-bit 71, one at index 3 as a
        // 32-bit 90.
        static constexpr std::int32_t codes[] = {71, 72, 73, 90, 40, 41, 63, 74, 91, 64, 65, 75, 175, 42,
                                                 92, 66, 43, 76, 77, 78, 67, 79, 170, 171, 290, 93, 44, 173};
        const std::vector<VisualStyleProperty> core = s.core_properties();
        w.write_i16(177, s.flags);
        w.write_bool(291, s.internal_use);
        // The shorter of the two lengths bounds the loop, so neither list is read past its end;
        // properties beyond the table are not written.
        for (std::size_t i = 0; i < std::min(core.size(), std::size(codes)); ++i)
            write_visual_style_dxf_property(core[i], codes[i], true);
        return w.status();
    }
    // The codes of the legacy list, again by position. They differ from the AC1024 table, as the
    // face and edge fields below are written from members of their own.
    static constexpr std::int32_t codes[] = {40, 41, 63, 64, 65, 75, 42, 92, 66, 43, 76, 77,
                                             78, 67, 79, 170, 171, 290, 174, 175, 93, 44, 173, 45};
    w.write_i16(71, s.face_lighting_model);
    w.write_i16(72, s.face_lighting_quality);
    w.write_i16(73, s.face_color_mode);
    w.write_i32(90, s.face_modifiers);
    w.write_i32(74, s.edge_style_model);
    w.write_i32(91, s.edge_style);
    const std::vector<VisualStyleProperty> legacy = s.legacy_properties();
    for (std::size_t i = 0; i < std::min(legacy.size(), std::size(codes)); ++i)
        write_visual_style_dxf_property(legacy[i], codes[i], false);
    // In this layout the internal-use flag ends the record, while the two newer ones write it
    // before the properties.
    return w.write_bool(291, s.internal_use);
}

// ---- materials ----

DxfResult<void> SectionWriter::write_material_dxf_color(const MaterialColor& c, std::int32_t method_code,
                                                        std::int32_t factor_code, std::int32_t value_code) {
    StickyWriter& w = w_;
    w.write_i16(method_code, c.method);
    w.write_double(factor_code, c.factor);
    // Just method 1 carries a colour of its own, with 0 standing in for a missing value. With the
    // ambient codes 70, 40 and 90, method 1 writes all three groups and another method only 70 and
    // 40.
    if (c.method == 1) w.write_i32(value_code, static_cast<std::int32_t>(c.value.value_or(0)));
    return w.status();
}

DxfResult<void> SectionWriter::write_material_dxf_texture(const MaterialTexture& t) {
    StickyWriter& w = w_;
    // The kind goes first because it tells a reader which groups follow.
    w.write_i16(277, t.kind);
    if (t.kind == 0 || t.kind == 1) {
        // Kinds 0 and 1 both consist of two colours and differ in their codes: kind 0 uses 278,
        // 460, 95 and 279, 461, 96, kind 1 uses 280, 465, 97 and 281, 466, 98.
        const bool wood = t.kind == 0;
        write_material_dxf_color(t.first, wood ? 278 : 280, wood ? 460 : 465, wood ? 95 : 97);
        return write_material_dxf_color(t.second, wood ? 279 : 281, wood ? 461 : 466, wood ? 96 : 98);
    }
    // For another kind, or for kind 2 without a value, group 277 stands alone.
    if (t.kind != 2 || !t.value) return w.status();
    return std::visit(
        [&](const auto& v) -> DxfResult<void> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) return w.write_bool(291, v);
            else if constexpr (std::is_same_v<T, std::int16_t>) return w.write_i16(271, v);
            else if constexpr (std::is_same_v<T, double>) return w.write_double(469, v);
            else if constexpr (std::is_same_v<T, Color>) {
                w.write_color(62, v);
                if (v.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(v.rgb_value()));
                return w.status();
            } else if constexpr (std::is_same_v<T, std::string>) return w.write_string(301, v);
            else {
                // A list calls this method again for each entry, so textures nest as deep as the
                // model holds them. Two entries give 300, 277 and its groups, 300, 277 and its
                // groups, and then one 292, which closes the list.
                const std::size_t n = bs_list_size(v.entries.size());
                for (std::size_t i = 0; i < n; ++i) {
                    w.write_string(300, v.entries[i].name);
                    write_material_dxf_texture(v.entries[i].texture);
                }
                return w.write_bool(292, v.flag != 0);
            }
        },
        *t.value);
}

DxfResult<void> SectionWriter::write_material_dxf_map(const MaterialMap& map, const std::array<std::int32_t, 7>& codes) {
    StickyWriter& w = w_;
    // The codes are matched by position, and that is not the order of writing: the file name goes
    // out before the source. For the diffuse map's {42, 72, 3, 73, 74, 75, 43} the output runs 42,
    // 3, 72, 73, 74, 75 and then 43 once for each value of the transform.
    const auto [blend, source, file, projection, tiling, auto_transform, transform] = codes;
    w.write_double(blend, map.blend_factor);
    if (!map.file_name.empty()) w.write_string(file, map.file_name);
    w.write_i16(source, map.source);
    w.write_i16(projection, map.projection);
    w.write_i16(tiling, map.tiling);
    w.write_i16(auto_transform, map.auto_transform);
    for (double v : map.transform) w.write_double(transform, v);
    // Just source 2 is followed by a texture; for the others the transform ends the map.
    if (map.source != 2) return w.status();
    // A procedural map always names its texture: a plain wood one when it
    // holds none.
    return write_material_dxf_texture(map.texture.value_or(MaterialTexture{}));
}

DxfResult<void> SectionWriter::write_material(const Material& m) {
    StickyWriter& w = w_;
    write_stored_object_head("MATERIAL", m.handle, m.reactors, m.xdictionary_handle, m.owner_handle);
    w.write_string(100, "AcDbMaterial");
    w.write_string(1, m.name);
    // The standard names are matched without regard to ASCII case, so "ByLayer" and "BYLAYER" take
    // the same short form.
    const std::string upper = support::text::to_ascii_upper(m.name);
    if (upper == "GLOBAL" || upper == "BYLAYER" || upper == "BYBLOCK") {
        w.write_i16(72, m.diffuse_map.source);
        // The standard materials hold only their maps' sources and
        // transforms; those go out when a transform was set, in the
        // authoring application's order (the refraction map without its
        // source).
        const MaterialMap* maps[] = {&m.diffuse_map, &m.specular_map, &m.reflection_map,
                                     &m.opacity_map, &m.bump_map,     &m.refraction_map};
        // One transform that differs from the identity brings out the groups of all six maps,
        // since a reader could not tell which map had been left out.
        if (std::any_of(std::begin(maps), std::end(maps),
                        [](const MaterialMap* map) { return map->transform != kIdentityMatrix4; })) {
            // Zero means that no source group is written here. The diffuse map has one because its
            // source already went out as group 72 above.
            constexpr std::int32_t kSource[] = {0, 77, 171, 175, 179, 0};
            constexpr std::int32_t kTransform[] = {43, 47, 49, 142, 144, 147};
            for (std::size_t i = 0; i < std::size(maps); ++i) {
                if (kSource[i] != 0) w.write_i16(kSource[i], maps[i]->source);
                for (double v : maps[i]->transform) w.write_double(kTransform[i], v);
            }
        }
        // The short form ends here; colours, factors and file names of a standard material are not
        // written.
        return w.write_i32(94, m.channel_flags);
    }
    if (!m.description.empty()) w.write_string(2, m.description);
    // From here on the order of the calls is the order of the record. The code sets passed in keep
    // the maps apart, so a changed code must not collide with another map's.
    write_material_dxf_color(m.ambient, 70, 40, 90);
    write_material_dxf_color(m.diffuse, 71, 41, 91);
    write_material_dxf_map(m.diffuse_map, {42, 72, 3, 73, 74, 75, 43});
    write_material_dxf_color(m.specular, 76, 45, 92);
    w.write_double(44, m.gloss);
    write_material_dxf_map(m.specular_map, {46, 77, 4, 78, 79, 170, 47});
    write_material_dxf_map(m.reflection_map, {48, 171, 6, 172, 173, 174, 49});
    w.write_double(140, m.opacity);
    write_material_dxf_map(m.opacity_map, {141, 175, 7, 176, 177, 178, 142});
    write_material_dxf_map(m.bump_map, {143, 179, 8, 270, 271, 272, 144});
    w.write_double(145, m.refraction_index);
    write_material_dxf_map(m.refraction_map, {146, 273, 9, 274, 275, 276, 147});
    w.write_double(148, m.translucence);
    // The value goes out twice, rounded here and in full under 149: 12.6 gives 13 and 12.6.
    // Rounding comes before the clamping cast, so a value too large for 32 bits becomes the limit.
    // Code 90 may also have held the ambient colour earlier in the record.
    w.write_i32(90, support::saturating_cast<std::int32_t>(std::round(m.self_illumination)));
    w.write_double(149, m.self_illumination);
    w.write_double(468, m.reflectivity);
    w.write_i32(93, m.illumination_model);
    w.write_i32(94, m.channel_flags);
    return w.write_i16(282, static_cast<std::int16_t>(m.mode));
}

}  // namespace plotwerk::io::dxf::writer
