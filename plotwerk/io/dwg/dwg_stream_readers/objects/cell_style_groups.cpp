/*
 * Turns a cell style record into a flat list of DXF groups and parses such a list back into a
 * record. The two directions mirror each other: a value written inside one BEGIN/END block is
 * found again by the block it stands in and its group code, so a change to a code or to the
 * nesting has to be made on both sides. The way back ends with a check that rebuilds the model's
 * style from the parsed record and gives the record up when the two differ.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/cell_style_groups.hpp"

#include <string_view>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/writer/group_list.hpp"

namespace plotwerk::io::dwg::object_reader::objects {

namespace {

using dxf::writer::Groups;

// The 62 group goes first and the 420 group after it, because the parser lets the later of the two
// win: a 62 read after the 420 would replace the RGB value with an index colour.
void colour(Groups& g, const Color& c) {
    g.color(62, c);
    if (c.kind() == Color::Kind::Rgb) g.integer(420, c.rgb_value());
}

// Where in the style a group stands.
enum class Block { None, Table, Content, Margin, Grid, Style };

}  // namespace

PreservedPairs cell_style_groups(const CellStyleRecord& s) {
    Groups g;
    g.text(300, "CELLSTYLE");
    g.text(1, "TABLEFORMAT_BEGIN");
    // The comma operator runs its operands from left to right, so the groups on one line come out
    // in the order they are written.
    g.integer(90, s.style_type), g.integer(170, s.data_flags), g.integer(91, s.property_overrides);
    g.integer(92, s.merge_flags);
    colour(g, s.background);
    g.integer(93, s.content_layout);
    g.text(300, "CONTENTFORMAT");
    g.text(1, "CONTENTFORMAT_BEGIN");
    g.integer(90, s.format_overrides), g.integer(91, s.format_flags), g.integer(92, s.data_type);
    g.integer(93, s.unit_type), g.text(300, s.format), g.real(40, s.rotation), g.real(140, s.block_scale);
    g.integer(94, s.alignment);
    colour(g, s.content_color);
    g.handle(340, s.text_style), g.real(144, s.text_height);
    g.text(309, "CONTENTFORMAT_END");
    g.integer(171, s.margin_flags);
    // With flags of zero no margin block is written, and the parser then leaves the margins of a
    // new record as they are.
    if (s.margin_flags != 0) {
        g.text(301, "MARGIN");
        g.text(1, "CELLMARGIN_BEGIN");
        for (double m : s.margins) g.real(40, m);
        g.text(309, "CELLMARGIN_END");
    }
    g.integer(94, static_cast<std::int64_t>(s.borders.size()));
    for (const CellStyleBorderRecord& b : s.borders) {
        // The edge flags stand before the grid block, not in it: the parser picks them up at table
        // level and gives them to the border that the next GRIDFORMAT_BEGIN opens.
        g.integer(95, b.edge_flags);
        g.text(302, "GRIDFORMAT");
        g.text(1, "GRIDFORMAT_BEGIN");
        g.integer(90, b.overrides), g.integer(91, b.type);
        colour(g, b.color);
        g.integer(92, b.line_weight), g.handle(340, b.line_type), g.integer(93, b.visibility == 0 ? 1 : 0);
        g.real(40, b.spacing);
        g.text(309, "GRIDFORMAT_END");
    }
    g.text(309, "TABLEFORMAT_END");
    g.text(1, "CELLSTYLE_BEGIN");
    g.integer(90, s.id), g.integer(91, s.class_id), g.text(300, s.name);
    g.text(309, "CELLSTYLE_END");
    // The list is a member of a local, which a return would copy without the move.
    return std::move(g.out);
}

std::optional<CellStyleRecord> cell_style_record_for(const NamedTableCellStyle& style) {
    if (style.data.pairs.empty()) return std::nullopt;
    CellStyleRecord s;
    // The same code means different things by block: 90 is the style type in the table block, the
    // overrides in the content and grid blocks and the id in the style block.
    Block at = Block::None;
    bool table = false;
    std::size_t margin = 0;
    std::int32_t edge = 0;
    for (const auto& [code, text] : style.data.pairs) {
        // Markers and numbers are compared and parsed trimmed, while the format and the name are
        // taken from the untrimmed text and keep their outer spaces.
        const std::string_view t = trim_white_space(text);
        // Each value as the DXF reader of the style reads it.
        const auto i32 = [&] { return parse_integer_or_zero<std::int32_t>(t); };
        const auto real = [&] { return parse_double_or_zero(t); };
        const auto handle = [&] { return parse_dxf_handle(t); };
        const auto set_colour = [&](Color& c) {
            if (code == 420) {
                // The bits are red, green and blue from the top: 16744448 (0xFF8000) gives 255,
                // 128, 0.
                const std::uint32_t v = true_color_bits(t).value_or(0);
                c = Color::rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v));
            } else {
                const std::optional<std::int16_t> index = parse_decimal_integer<std::int16_t>(t);
                c = index ? Color::from_index(*index) : Color::by_layer();
            }
        };
        if (code == 1) {
            if (t == "TABLEFORMAT_BEGIN") at = Block::Table, table = true;
            else if (t == "CONTENTFORMAT_BEGIN") at = Block::Content;
            else if (t == "CELLMARGIN_BEGIN") at = Block::Margin;
            else if (t == "CELLSTYLE_BEGIN") at = Block::Style;
            else if (t == "GRIDFORMAT_BEGIN") {
                s.borders.push_back({});
                s.borders.back().edge_flags = edge;
                at = Block::Grid;
            }
            continue;
        }
        if (code == 309) {
            // Content, margin and grid blocks lie inside the table block, so their end markers
            // lead back to it; otherwise the 171, 94 and 95 groups that follow would be lost.
            at = t == "TABLEFORMAT_END" || t == "CELLSTYLE_END" ? Block::None : Block::Table;
            continue;
        }
        switch (at) {
        case Block::Table:
            switch (code) {
            case 90: s.style_type = i32(); break;
            case 170: s.data_flags = static_cast<std::int16_t>(i32()); break;
            case 91: s.property_overrides = i32(); break;
            case 92: s.merge_flags = i32(); break;
            case 62:
            case 420: set_colour(s.background); break;
            case 93: s.content_layout = i32(); break;
            case 171: s.margin_flags = static_cast<std::int16_t>(i32()); break;
            case 95: edge = i32(); break;
            default: break;
            }
            break;
        case Block::Content:
            switch (code) {
            case 90: s.format_overrides = i32(); break;
            case 91: s.format_flags = i32(); break;
            case 92: s.data_type = i32(); break;
            case 93: s.unit_type = i32(); break;
            case 300: s.format = text; break;
            case 40: s.rotation = real(); break;
            case 140: s.block_scale = real(); break;
            case 94: s.alignment = i32(); break;
            case 62:
            case 420: set_colour(s.content_color); break;
            case 340: s.text_style = handle(); break;
            case 144: s.text_height = real(); break;
            default: break;
            }
            break;
        case Block::Margin:
            // Values beyond the size of the margin array are dropped.
            if (code == 40 && margin < s.margins.size()) s.margins[margin++] = real();
            break;
        case Block::Grid: {
            // There is a last border here, since the grid block is entered only right after one
            // was appended.
            CellStyleBorderRecord& b = s.borders.back();
            switch (code) {
            case 90: b.overrides = i32(); break;
            case 91: b.type = i32(); break;
            case 62:
            case 420: set_colour(b.color); break;
            case 92: b.line_weight = i32(); break;
            case 340: b.line_type = handle(); break;
            // Undoes the writer's inversion: a visibility of 1 is written as 0 and comes back as
            // 1, and any other nonzero visibility also comes back as 1.
            case 93: b.visibility = i32() == 0 ? 1 : 0; break;
            case 40: b.spacing = real(); break;
            default: break;
            }
            break;
        }
        case Block::Style:
            if (code == 90) s.id = i32();
            else if (code == 91) s.class_id = i32();
            else if (code == 300) s.name = text;
            break;
        case Block::None: break;
        }
    }
    // The block state is back at none after the end marker, so a separate flag remembers that a
    // table format was met at all.
    if (!table) return std::nullopt;
    // Only while the groups still give what the model holds; without a fill
    // the fill colour is no value of the style.
    NamedTableCellStyle again = named_cell_style(s);
    if (!again.style.background_fill && !style.style.background_fill) again.style.fill_color = style.style.fill_color;
    // Id, class id and name lie outside the compared style, so a style that was only renamed is
    // caught by these extra comparisons.
    if (again.style != style.style || again.data.id != style.data.id || again.data.class_id != style.data.class_id ||
        again.data.name != style.data.name)
        return std::nullopt;
    return s;
}

}  // namespace plotwerk::io::dwg::object_reader::objects
