// ACAD_TABLE in the inline form that every version reads: the table header,
// the legacy table-style override values, the row heights and column
// widths, then one run of groups per cell, row by row, each beginning with
// its 171 group.

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <span>

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

std::int32_t count_i32(std::size_t n) noexcept {
    return static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// The style of the first row of each type (title, header, data) that has
// one in the later form (a DWG read of AC1024 or later), or null.
std::array<const CellStyle*, 3> row_type_styles(const TableEntity& t) {
    std::array<const CellStyle*, 3> by_type{};
    for (const TableRow& r : t.rows)
        if (r.value2 >= 1 && r.value2 <= 3 && !by_type[r.value2 - 1] && r.style && !r.style->legacy)
            by_type[r.value2 - 1] = &*r.style;
    return by_type;
}

// The table-wide overrides of a table in the later form, where they sit in
// the table's own cell style (the margins and the flow direction), in the
// style of the first row of each type (title, header, data: the values
// kept per row type) and in the row types the rows have (a suppressed
// title or header has no row). Nothing when none is overridden.
std::optional<LegacyTableStyleOverride> later_form_override(const TableEntity& t) {
    LegacyTableStyleOverride o;
    if (t.table_style && !t.table_style->legacy) {
        const CellStyle& s = *t.table_style;
        if (s.margin_override_flags & 1) {
            o.flags |= 0x8 | 0x10;
            o.horizontal_margin = s.margin_left;
            o.vertical_margin = s.margin_top;
        }
        if (s.property_flags & kFlowUpwardProperty) {
            o.flags |= 0x4;
            o.flow_direction = (s.property_override_flags & kFlowUpwardProperty) ? 1 : 0;
        }
    }
    // Rows of the later types without one of the title type mean a
    // suppressed title; data rows without a header row a suppressed header.
    // A title or header that is not suppressed has its row, with or without
    // an override of its own, so it gives no override here.
    std::array<bool, 3> has{};
    for (const TableRow& r : t.rows)
        if (r.value2 >= 1 && r.value2 <= 3) has[r.value2 - 1] = true;
    if (!has[0] && (has[1] || has[2])) {
        o.flags |= 0x1;
        o.title_suppressed = true;
    }
    if (!has[1] && has[2]) {
        o.flags |= 0x2;
        o.header_suppressed = true;
    }
    const std::array<const CellStyle*, 3> by_type = row_type_styles(t);
    // Row types in order, so that each list holds its set bits in bit order.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const CellStyle* s = by_type[k];
        if (!s) continue;
        if (s->content_override_flags & kContentColorProperty) {
            o.flags |= 0x20u << k;
            o.text_colors.push_back(s->content_color);
        }
        // A fill flag is marked in the property word and its value is the
        // override bit; with it the colour counts only when it fills with
        // one (by block is no colour), without it the override bit names
        // the colour.
        const bool fill_flag = (s->property_flags & kBackgroundProperty) != 0;
        if (fill_flag) {
            o.flags |= 0x100u << k;
            o.fill_on.push_back((s->property_override_flags & kBackgroundProperty) != 0);
        }
        if (fill_flag ? s->background_color != Color::by_block()
                      : (s->property_override_flags & kBackgroundProperty) != 0) {
            o.flags |= 0x800u << k;
            o.fill_colors.push_back(s->background_color);
        }
        if (s->property_override_flags & kAlignmentProperty) {
            o.flags |= 0x4000u << k;
            o.alignments.push_back(s->alignment);
        }
        if (s->content_override_flags & kTextStyleProperty) {
            o.flags |= 0x20000u << k;
            o.handles.push_back(s->text_style.value_or(Handle{}));
            o.text_style_names.push_back(s->text_style_name);
        }
        if (s->content_override_flags & kTextHeightProperty) {
            o.flags |= 0x100000u << k;
            o.text_heights.push_back(s->text_height);
        }
    }
    if (o.flags == 0) return std::nullopt;
    return o;
}

// The table's own override record, else the one its later-form styles give
// (kept in scratch); null when it has none.
const LegacyTableStyleOverride* table_override(const TableEntity& t, std::optional<LegacyTableStyleOverride>& scratch) {
    if (t.legacy_override) return &*t.legacy_override;
    scratch = later_form_override(t);
    return scratch ? &*scratch : nullptr;
}

// The border override words (colours, line weights, visibility) of a table
// in the later form: bits 6k to 6k + 5 for the borders of row type k's
// style at the six border kinds' edges that mark an override of that
// property (colour 8, line weight 2 of the 0x12 a converted border has,
// visibility 0x20). Values as the model keeps them: a colour as its
// palette index, a line weight as its DXF value, a visibility as 0 or 1.
using BorderWords = std::array<std::optional<LegacyBorderOverrides>, 3>;
BorderWords later_form_borders(const TableEntity& t) {
    const std::array<const CellStyle*, 3> by_type = row_type_styles(t);
    std::array<LegacyBorderOverrides, 3> g{};
    for (int j = 0; j < 18; ++j) {
        const CellStyle* s = by_type[static_cast<std::size_t>(j / 6)];
        const std::uint32_t edge = kTableBorderKindEdges[static_cast<std::size_t>(j % 6)];
        const CellBorder* b = s ? border_at(*s, edge) : nullptr;
        if (!b) continue;
        const auto take = [&](std::size_t word, std::uint32_t bit, std::int32_t value) {
            if (!(b->border_flags & bit)) return;
            g[word].flags |= 1u << j;
            g[word].values.push_back(value);
        };
        take(0, 0x8, b->color.approximate_index());
        take(1, 0x2, b->line_weight.to_dxf());
        take(2, 0x20, b->visible ? 1 : 0);
    }
    BorderWords out;
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g[i].flags != 0) out[i] = std::move(g[i]);
    return out;
}

// The table's own border override words, each taken from the later-form
// styles when the table has none of that property.
BorderWords border_overrides(const TableEntity& t) {
    BorderWords own{t.border_color_overrides, t.border_line_weight_overrides, t.border_visibility_overrides};
    if (own[0] && own[1] && own[2]) return own;
    const BorderWords later = later_form_borders(t);
    for (std::size_t i = 0; i < own.size(); ++i)
        if (!own[i]) own[i] = later[i];
    return own;
}

// Entry k of a list, or the fallback when the list is shorter.
template <typename T>
T entry(const std::vector<T>& list, std::size_t k, T fallback) {
    return k < list.size() ? list[k] : fallback;
}

// The border override groups of a cell in the model's border order: top,
// right, bottom, left.
struct BorderCodes {
    std::int32_t color, weight, visibility;
};
// Top, right, bottom, left: border k has the override bits of border k.
constexpr std::array<BorderCodes, 4> kCellBorders{
    {{69, 279, 289}, {65, 275, 285}, {66, 276, 286}, {68, 278, 288}}};

}  // namespace

DxfResult<void> SectionWriter::write_table_body(const TableEntity& t, Handle owner) {
    StickyWriter& w = write_entity_head("ACAD_TABLE", t.common, owner, "AcDbBlockReference");
    if (!t.block_name.empty()) {
        w.write_string(2, t.block_name);
    } else if (t.block_record_handle) {
        if (auto it = block_names_.find(*t.block_record_handle); it != block_names_.end()) w.write_string(2, it->second);
    }
    w.write_point3d(10, t.insertion_point);
    w.write_point3d(210, t.normal);
    w.write_string(100, "AcDbTable");
    if (t.style_handle) w.write_handle(342, *t.style_handle);
    if (t.block_record_handle) w.write_handle(343, *t.block_record_handle);
    w.write_byte(280, static_cast<std::uint8_t>(std::clamp<std::int16_t>(t.version, 0, 255)));
    w.write_point3d(11, t.direction);
    w.write_i32(90, t.value_flags);
    w.write_i32(91, count_i32(t.rows.size()));
    w.write_i32(92, count_i32(t.columns.size()));
    write_legacy_table_overrides_dxf(t);
    for (const TableRow& r : t.rows) w.write_double(141, r.height);
    for (const TableColumn& c : t.columns) w.write_double(142, c.width);
    if (w.failed()) return w.status();
    return write_table_cells(t);
}

DxfResult<void> SectionWriter::write_legacy_table_overrides_dxf(const TableEntity& t) {
    StickyWriter& w = w_;
    static const LegacyTableStyleOverride kNone;
    std::optional<LegacyTableStyleOverride> scratch;
    const LegacyTableStyleOverride* found = table_override(t, scratch);
    const LegacyTableStyleOverride& o = found ? *found : kNone;
    const BorderWords lists = border_overrides(t);
    // The override word and the three border words (colours, line weights,
    // visibility); a missing record or list gives 0.
    const auto word_of = [](const std::optional<LegacyBorderOverrides>& g) { return g ? g->flags : 0u; };
    const std::array<std::uint32_t, 4> flags{found ? found->flags : 0u, word_of(lists[0]), word_of(lists[1]),
                                             word_of(lists[2])};
    for (std::size_t i = 0; i < flags.size(); ++i)
        w.write_i32(93 + static_cast<std::int32_t>(i), static_cast<std::int32_t>(flags[i]));
    const std::uint32_t word = flags[0];
    const auto bit = [word](int b) { return (word >> b & 1u) != 0; };
    // The set bits of a group of three each take the next entry of its list.
    const auto per_row_type = [&](int first_bit, auto&& write_entry) {
        std::size_t k = 0;
        for (int b = first_bit; b < first_bit + 3; ++b)
            if (bit(b)) write_entry(k++);
    };
    if (bit(0)) w.write_byte(280, o.title_suppressed.value_or(false) ? 1 : 0);
    if (bit(1)) w.write_byte(281, o.header_suppressed.value_or(false) ? 1 : 0);
    if (bit(2)) w.write_i16(70, o.flow_direction.value_or(0));
    if (bit(3)) w.write_double(40, o.horizontal_margin.value_or(0.0));
    if (bit(4)) w.write_double(41, o.vertical_margin.value_or(0.0));
    per_row_type(5, [&](std::size_t k) {
        if (k < o.text_colors.size()) w.write_color(64, o.text_colors[k]);
        else w.write_i16(64, 0);
    });
    per_row_type(8, [&](std::size_t k) { w.write_byte(283, entry<bool>(o.fill_on, k, false) ? 1 : 0); });
    per_row_type(11, [&](std::size_t k) {
        if (k < o.fill_colors.size()) w.write_color(63, o.fill_colors[k]);
        else w.write_i16(63, 0);
    });
    per_row_type(14, [&](std::size_t k) { w.write_i16(170, entry<std::int16_t>(o.alignments, k, 0)); });
    per_row_type(17, [&](std::size_t k) {
        // A name wins; an empty one (a style a DWG read gives by handle)
        // takes the handle's name when there is one.
        if (k < o.handles.size() && (k >= o.text_style_names.size() || o.text_style_names[k].empty()))
            if (auto it = text_style_names_.find(o.handles[k]); it != text_style_names_.end()) {
                w.write_string(7, it->second);
                return;
            }
        w.write_string(7, k < o.text_style_names.size() ? o.text_style_names[k] : "Standard");
    });
    per_row_type(20, [&](std::size_t k) { w.write_double(140, entry<double>(o.text_heights, k, 0.0)); });

    // Six border kinds for each of the three row types; the fourth kind's
    // colour goes under 63, as 67 is never a border colour.
    constexpr std::array<std::int32_t, 6> kColorCodes{64, 65, 66, 63, 68, 69};
    for (std::size_t list = 0; list < lists.size(); ++list) {
        static const std::vector<std::int32_t> kEmpty;
        const std::vector<std::int32_t>& values = lists[list] ? lists[list]->values : kEmpty;
        std::size_t k = 0;
        for (int j = 0; j < 18; ++j) {
            if ((flags[list + 1] >> j & 1u) == 0) continue;
            const int kind = j % 6;
            switch (list) {
            case 0: w.write_i16(kColorCodes[kind], support::saturating_cast<std::int16_t>(entry(values, k, 0))); break;
            case 1: w.write_i16(274 + kind, support::saturating_cast<std::int16_t>(entry(values, k, -1))); break;
            default: w.write_bool(284 + kind, entry(values, k, 1) != 0); break;
            }
            ++k;
        }
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_table_cells(const TableEntity& t) {
    StickyWriter& w = w_;
    const std::vector<CellRange> ranges = t.canonical_merged_ranges();
    const MergedCellIndex index = MergedCellIndex::make(t, ranges);
    const bool modern = at_least(DxfVersion::AC1021);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const std::vector<TableCell>& cells = t.rows[i].cells;
        for (std::size_t j = 0; j < cells.size(); ++j) {
            const TableCell& cell = cells[j];
            const std::optional<std::uint32_t> in_range = index.range_of(i, j);
            const CellRange* range = in_range && *in_range < ranges.size() ? &ranges[*in_range] : nullptr;
            const bool top_left = range && range->row == i && range->column == j;
            w.write_i16(171, cell.cell_type);
            w.write_i16(172, cell.cell_flags);
            w.write_i16(173, top_left ? 0 : range ? 1 : support::saturating_cast<std::int16_t>(cell.merged));
            w.write_i16(174, cell.autofit);
            if (top_left) {
                w.write_i16(175, support::saturating_cast<std::int16_t>(range->last_column - range->column + 1));
                w.write_i16(176, support::saturating_cast<std::int16_t>(range->last_row - range->row + 1));
            } else {
                w.write_i16(175, support::saturating_cast<std::int16_t>(cell.column_span));
                w.write_i16(176, support::saturating_cast<std::int16_t>(cell.row_span));
            }
            if (modern) {
                w.write_i32(91, cell.override_flags);
                w.write_i32(92, cell.extended_flags);
            } else {
                w.write_i16(177, support::saturating_cast<std::int16_t>(cell.override_flags));
            }
            w.write_i16(178, cell.virtual_edge);
            // A DWG read of AC1024 or later finds the rotation and the
            // block scale in the first content's format.
            w.write_double(145, cell.shown_rotation());

            const CellContent* content = cell.contents.empty() ? nullptr : &cell.contents.front();
            if (cell.cell_type == 2) {
                w.write_double(144, cell.shown_block_scale());
                if (content && content->block_handle) w.write_handle(340, *content->block_handle);
            } else if (content) {
                const bool value_block = modern && content->content_type == 1;
                if (content->field_handle) {
                    w.write_handle(344, *content->field_handle);
                } else if (!value_block) {
                    const CellValue& v = content->value;
                    write_text_pieces(w, 2, v.text.empty() ? v.formatted_text : v.text);
                }
                if (value_block) {
                    w.write_string(301, "CELL_VALUE");
                    write_cell_value_dxf_masked(w, version(), content->value, true);
                    w.write_string(304, "ACVALUE_END");
                }
            }
            if (content && !content->attributes.empty()) {
                const std::size_t n = w.counted("ACAD_TABLE", t.common.handle, "block attributes of a cell",
                                                content->attributes.size());
                w.write_i16(179, static_cast<std::int16_t>(n));
                for (const TableAttribute& a : std::span(content->attributes).first(n)) {
                    w.write_handle(331, a.definition);
                    w.write_string(300, a.text);
                }
            }

            const std::optional<CellStyle> converted = cell.per_cell_style();
            if (cell.style && (!converted || converted->legacy_override_flags != 0)) {
                CellStyle named;
                const CellStyle* style = converted ? &*converted : &*cell.style;
                // A DWG read names the text style by its handle only.
                if (style->text_style_name.empty() && style->text_style)
                    if (const std::string* name = text_style_name(*style->text_style)) {
                        named = *style;
                        named.text_style_name = *name;
                        style = &named;
                    }
                const CellStyle& s = *style;
                const std::uint32_t f = s.legacy_override_flags;
                const auto on = [f](std::uint32_t b) { return f == 0 || (f & b) != 0; };
                // With no flag every property is written, in the order of
                // the properties; else the flagged ones in the flags' order.
                if (f == 0) {
                    if (!s.text_style_name.empty()) w.write_string(7, s.text_style_name);
                    w.write_double(140, s.text_height);
                    w.write_i16(170, s.alignment);
                    w.write_color(64, s.content_color);
                    w.write_color(63, s.background_color);
                    w.write_byte(283, s.background_fill ? 1 : 0);
                } else {
                    if (on(kLegacyAlignment)) w.write_i16(170, s.alignment);
                    if (on(kLegacyFill)) w.write_byte(283, s.background_fill ? 1 : 0);
                    if (on(kLegacyFillColor)) w.write_color(63, s.background_color);
                    if (on(kLegacyTextColor)) w.write_color(64, s.content_color);
                    if (on(kLegacyTextStyle) && !s.text_style_name.empty())
                        w.write_string(7, s.text_style_name);
                    if (on(kLegacyTextHeight)) w.write_double(140, s.text_height);
                }
                for (unsigned b = 0; b < kCellBorders.size(); ++b) {
                    const BorderCodes& c = kCellBorders[b];
                    const CellBorder& border = s.borders[b];
                    if (on(legacy_border_color_bit(b))) w.write_color(c.color, border.color);
                    if (on(legacy_border_weight_bit(b))) {
                        w.write_i16(c.weight, border.line_weight.to_dxf());
                        w.write_byte(c.visibility, border.visible ? 1 : 0);
                    }
                }
            }
            if (w.failed()) return w.status();
        }
    }
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
