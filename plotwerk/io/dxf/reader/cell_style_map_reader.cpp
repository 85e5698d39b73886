/*
 * Reads a CELLSTYLEMAP object into raw pairs and turns such pairs into named table cell styles.
 * cell_styles_of drops the groups that are not the styles' and passes the others in file order to
 * CellStyleMapRules. There take() works as a state machine: block_ names the open block, which
 * decides what most codes mean, and finish() turns the collected borders and backgrounds into row
 * style fields. Call finish() after the last pair, as it moves the styles out.
 */
#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"

#include <bit>

#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// A number that cannot be read counts as 0 and does not fail the read; real does the same.
std::int32_t integer(const DxfCodePair& p) noexcept { return p.as_i32().value_or(0); }
double real(const DxfCodePair& p) noexcept { return p.as_double().value_or(0.0); }

// 62 as a palette number (anything else by layer); 420 as a true colour
// (anything else black).
Color colour(const DxfCodePair& p) noexcept {
    if (p.code == 420) return tables::true_color(p).value_or(Color::rgb(0, 0, 0));
    if (auto v = p.as_i16()) return Color::from_index(*v);
    return Color::by_layer();
}

std::optional<Handle> handle_or_none(const DxfCodePair& p) noexcept {
    const Handle h = parse_dxf_handle(p.value);
    if (h.is_null()) return std::nullopt;
    return h;
}

// Values outside 1 to 9, such as 0 or 12, become 5. The range is tested before the cast, so
// narrowing cannot change a value.
std::int16_t alignment_or_centre(std::int32_t a) noexcept {
    return a >= 1 && a <= 9 ? static_cast<std::int16_t>(a) : std::int16_t{5};
}

}  // namespace

// last() is used without a test, so call this only when a style exists. The by-block weight and
// colour stay where the grid format gives none.
void CellStyleMapRules::new_border(std::int32_t mask) {
    Border b;
    b.mask = mask;
    b.border.line_weight = LineWeight::by_block();
    b.border.color = Color::by_block();
    last()->borders.push_back(b);
}

void CellStyleMapRules::take(const DxfCodePair& p) {
    const std::int32_t c = p.code;
    // Only outside a block does this pair open a style. Inside one, a 300 can be a name or a
    // format string, so a style that is itself named CELLSTYLE does not start another.
    if (c == 300 && !block_ && p.value == "CELLSTYLE") {
        Style s;
        s.named.style.data_type = 512;
        s.named.style.alignment = 5;
        s.named.style.text_height = 0.18;
        s.named.style.text_color = Color::by_block();
        styles_.push_back(std::move(s));
    }
    Style* style = last();
    // Stored ahead of the returns below, so groups that set no field are kept as well. The pair
    // that opens a style is its first, since last() is asked after the push.
    if (style) style->named.data.pairs.emplace_back(c, p.value);
    // The block state moves with or without a style; a border needs one.
    switch (c) {
    case 1:
        block_ = p.value;
        if (p.value == "GRIDFORMAT_BEGIN") {
            // The edge mask comes from a 95 ahead of the block, so it is known when the border is
            // made.
            if (style) new_border(mask_);
            grid_open_ = true;
        }
        return;
    case 309:
        if (p.value == "GRIDFORMAT_END") {
            // Cleared so that a later grid format without its own 95 does not take over this one's
            // edge.
            mask_ = 0;
            // An end without a begin still adds a border, but with mask 0, which finish() passes
            // over.
            if (!grid_open_ && style) new_border(0);
            grid_open_ = false;
            // A grid format lies inside the table format, so its end leads back there and a 62 or
            // 420 after it still sets the background.
            block_ = "TABLEFORMAT_BEGIN";
        } else if (p.value == "CELLMARGIN_END" || p.value == "CONTENTFORMAT_END") {
            block_ = "TABLEFORMAT_BEGIN";
        } else {
            // Any other end leaves no block open, which lets the next 300 CELLSTYLE start a style.
            block_.reset();
        }
        return;
    case 95: mask_ = integer(p); return;
    default: break;
    }
    if (!style) return;
    RowCellStyle& row = style->named.style;
    switch (c) {
    // Margins, scale and the 170 and 171 flags have no place in the model;
    // they stay among the style's groups.
    case 140:
    case 170:
    case 171: return;
    case 144: row.text_height = real(p); return;
    default: break;
    }
    // Outside a block a code has no meaning of its own here; the pair is only kept.
    if (!block_) return;
    const std::string_view block = *block_;
    if (block == "CELLSTYLE_BEGIN") {
        if (c == 300) style->named.name = style->named.data.name = p.value;
        else if (c == 90) style->named.data.id = integer(p);
        else if (c == 91) style->named.data.class_id = integer(p);
    } else if (block == "TABLEFORMAT_BEGIN") {
        if (c == 62 || c == 420) style->background = colour(p);
    } else if (block == "CONTENTFORMAT_BEGIN") {
        switch (c) {
        case 300: row.format_string = p.value; break;
        case 340: row.text_style_handle = handle_or_none(p); break;
        case 62:
        case 420: row.text_color = colour(p); break;
        case 92: row.data_type = integer(p); break;
        case 93: row.unit_type = integer(p); break;
        case 94: row.alignment = alignment_or_centre(integer(p)); break;
        default: break;
        }
    } else if (block == "GRIDFORMAT_BEGIN") {
        Border* b = last_border();
        if (!b) return;
        switch (c) {
        case 90: b->border.value32 = integer(p); break;
        // Only 2 clears the flag; a number that cannot be read counts as 0 and sets it.
        case 91: b->border.flag = integer(p) != 2; break;
        case 92: b->border.line_weight = LineWeight::from_dxf(static_cast<std::int16_t>(integer(p))); break;
        // 0 is a visible border, as in the grid formats of table content.
        case 93: b->border.hidden = integer(p) != 0; break;
        case 62:
        case 420: b->border.color = colour(p); break;
        case 40: b->spacing = real(p); break;
        default: break;
        }
    }
}

std::vector<NamedTableCellStyle> CellStyleMapRules::finish() {
    std::vector<NamedTableCellStyle> out;
    for (Style& s : styles_) {
        RowCellStyle& row = s.named.style;
        // A background of the special kind means no fill.
        if (s.background.kind() != Color::Kind::ByEntity) {
            row.fill_color = s.background;
            row.background_fill = true;
        } else {
            row.background_fill = false;
        }
        // One edge bit names the row border the grid format gives.
        TableCellBorder* by_bit[] = {&row.top,  &row.inside_horizontal, &row.bottom,
                                     &row.left, &row.inside_vertical,   &row.right};
        // Borders are applied in file order, so of two grid formats for one edge the later
        // replaces the earlier whole.
        for (const Border& b : s.borders) {
            const auto bits = static_cast<std::uint32_t>(b.mask);
            // Mask 4 has only bit 2 set and picks by_bit[2], the bottom border. Mask 3 names two
            // edges and is passed over, as are 0 and negative masks, which turn into large
            // unsigned values.
            if (bits == 0 || bits > 0x3F || std::popcount(bits) != 1) continue;
            TableCellBorder& t = *by_bit[std::countr_zero(bits)];
            t = b.border;
            // Holds the bit pattern of the double, not a rounded number, so it must be cast back
            // the same way. It is set after the copy, which would overwrite it.
            t.value8 = std::bit_cast<std::uint64_t>(b.spacing);
        }
        // by_bit points into s, so the style is moved out only after its borders are set.
        out.push_back(std::move(s.named));
    }
    styles_.clear();
    return out;
}

std::vector<NamedTableCellStyle> cell_styles_of(const PreservedPairs& groups) {
    CellStyleMapRules rules;
    std::string group;  // the open 102 group
    for (const auto& [code, text] : groups) {
        // The 102 that closes a group replaces the name too, so a 330 or 360 after it goes to the
        // rules again.
        if (code == 102) group = text;
        // Reactors, the extension dictionary and extended data are not
        // the styles'.
        if (code == 100 || code == 102 || code >= 1000 || (code == 330 && group == "{ACAD_REACTORS") ||
            (code == 360 && group == "{ACAD_XDICTIONARY"))
            continue;
        rules.take(DxfCodePair(code, text));
    }
    return rules.finish();
}

DxfResult<DataObject> read_cell_style_map_object(DxfStreamReader& stream) {
    DataObject o;
    o.kind = 2;
    o.data.class_name = "CELLSTYLEMAP";
    std::string group;  // the open 102 group
    bool owner_taken = false;
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 5) {
            o.handle = parse_dxf_handle(p.value);
            return {};
        }
        // Extended data is the section loop's.
        if (p.code >= 1000) return {};
        // Copied, not moved, because the same value goes into the pairs below.
        if (p.code == 102) group = p.value;
        // Reactor and dictionary handles are taken out here and also stay among the pairs, which
        // is why cell_styles_of has to skip them.
        if (p.code == 330 && group == "{ACAD_REACTORS") {
            o.reactors.push_back(parse_dxf_handle(p.value));
        } else if (p.code == 330 && !owner_taken) {
            // The first 330 outside the reactors is the owner and is not kept as a pair; later
            // ones are.
            o.owner_handle = parse_dxf_handle(p.value);
            owner_taken = true;
            return {};
        } else if (p.code == 360 && group == "{ACAD_XDICTIONARY") {
            o.xdictionary_handle = parse_dxf_handle(p.value);
        }
        // This empties p.value, so any use of it has to come before.
        o.data.pairs.emplace_back(p.code, std::move(p.value));
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return o;
}

}  // namespace plotwerk::io::dxf::reader
