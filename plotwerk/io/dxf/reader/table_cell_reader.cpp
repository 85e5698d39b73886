/*
 * Builds the cells of an inline table from a flat run of group pairs. The caller opens a cell with
 * start_cell, hands the groups that follow to take, and collects the cells with finish. What a
 * code means depends on state kept between calls: 91, 92 and 140 belong to the cell or its style
 * outside the value block and to the value inside it, and a 300 goes to an attribute just opened
 * or else to the value's format. Text may wait in a joiner, so it is flushed before a step that
 * changes where it would land.
 */
#include "plotwerk/io/dxf/reader/table_cell_reader.hpp"

#include "plotwerk/io/dxf/reader/table_entity_reader.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// A style override as a cell's first override group makes it.
CellStyle new_style_override() {
    CellStyle s;
    s.text_height = 0.18;
    s.background_fill = true;  // "no fill" is off until a 283 says otherwise
    for (CellBorder& b : s.borders) {
        b.line_weight = LineWeight::by_layer();
        b.color = Color::by_block();
        b.visible = true;
    }
    return s;
}

// The override is made at the first group that needs it, so a cell without such groups keeps no
// style. Later calls return the same one and add to it.
CellStyle& style_of(TableCell& cell) {
    if (!cell.style) cell.style = new_style_override();
    return *cell.style;
}

// The borders in the model's order: top, right, bottom, left.
constexpr std::size_t kTop = 0, kRight = 1, kBottom = 2, kLeft = 3;

// The legacy override bit that a group marks outside the value block, or
// 0 for a group that marks nothing.
std::uint32_t mark_of(std::int32_t code) noexcept {
    switch (code) {
        case 170: return kLegacyAlignment;
        case 283: return kLegacyFill;
        case 63: return kLegacyFillColor;
        case 64: return kLegacyTextColor;
        case 7: return kLegacyTextStyle;
        case 140: return kLegacyTextHeight;
        // The borders top, right, bottom, left.
        case 69: return legacy_border_color_bit(0);
        case 65: return legacy_border_color_bit(1);
        case 66: return legacy_border_color_bit(2);
        case 68: return legacy_border_color_bit(3);
        // Weight (27x) and visibility (28x) of a border share one bit, so either group marks the
        // border as overridden.
        case 279: case 289: return legacy_border_weight_bit(0);
        case 275: case 285: return legacy_border_weight_bit(1);
        case 276: case 286: return legacy_border_weight_bit(2);
        case 278: case 288: return legacy_border_weight_bit(3);
        default: return 0;
    }
}

// The border a border group of the given code family names: right (5),
// bottom (6), left (8) or top (9), by the last digit.
std::optional<std::size_t> border_of(std::int32_t code) noexcept {
    // 275 and 285 both end in 5 and give the right border, 289 ends in 9 and gives the top one.
    // Codes such as 283 name no border.
    switch (code % 10) {
        case 5: return kRight;
        case 6: return kBottom;
        case 8: return kLeft;
        case 9: return kTop;
        default: return std::nullopt;
    }
}

// The data type is held twice, by the content and by its value (which the
// value writers use); the two are set together.
void set_data_type(CellContent& content, CellValueType type) {
    content.value_type = static_cast<std::int32_t>(type);
    content.value.value_type = type;
}

void append_text(CellContent& content, std::string_view text) {
    content.value.text += text;
    // Only a content still without a type becomes a string; a type set earlier by a 90 group
    // stays. Empty text is enough to set it, which add_text relies on.
    if (content.value_type == 0) {
        set_data_type(content, CellValueType::String);
        content.value.raw_data_type = 4;
    }
}


// The groups that set a cell's style and layout wherever they come; false
// for any other group.
bool take_cell_property(TableCell& cell, const DxfCodePair& p) {
    // A group named below counts as taken even when its value does not parse: the field keeps what
    // it had, and true still stops the caller from reading the code in another sense.
    const auto i16 = p.as_i16();
    const auto real = p.as_double();
    switch (p.code) {
        case 7: style_of(cell).text_style_name = p.value; return true;
        case 63: case 64: case 65: case 66: case 68: case 69: {
            if (!i16) return true;
            const Color color = Color::from_index(*i16);
            CellStyle& s = style_of(cell);
            switch (p.code) {
                case 63: s.background_color = color; break;
                case 64: s.content_color = color; break;
                case 65: s.borders[kRight].color = color; break;
                case 66: s.borders[kBottom].color = color; break;
                case 68: s.borders[kLeft].color = color; break;
                default: s.borders[kTop].color = color; break;
            }
            return true;
        }
        case 144:
            if (real) cell.block_scale = *real;
            return true;
        case 145:
            if (real) cell.rotation = *real;
            return true;
        case 170:
            if (i16) style_of(cell).alignment = *i16;
            return true;
        case 172:
            // Only the low byte is kept: 257 is stored as 1.
            if (i16) cell.cell_flags = static_cast<std::uint8_t>(*i16);
            return true;
        case 173:
            if (i16) cell.merged = *i16;
            return true;
        case 174:
            if (i16) cell.autofit = *i16 != 0;
            return true;
        case 175:
            if (i16) cell.column_span = *i16;
            return true;
        case 176:
            if (i16) cell.row_span = *i16;
            return true;
        case 177:
            // A 91 outside the value block writes this same field, so the later of the two groups
            // wins.
            if (i16) cell.override_flags = *i16;
            return true;
        case 178:
            if (i16) cell.virtual_edge = *i16;
            return true;
        case 275: case 276: case 278: case 279:
            // The dereference holds because the case labels end in 5, 6, 8 or 9, the digits
            // border_of knows. A code added here must end in one of them too.
            if (i16) style_of(cell).borders[*border_of(p.code)].line_weight = LineWeight::from_dxf(*i16);
            return true;
        case 283:
            if (i16) style_of(cell).background_fill = *i16 != 0;
            return true;
        case 285: case 286: case 288: case 289:
            if (i16) style_of(cell).borders[*border_of(p.code)].visible = *i16 != 0;
            return true;
        default: return false;
    }
}

}  // namespace

// After this call contents.back() is valid. A cell that already has a content is left alone, so
// repeated calls add nothing.
void ensure_content(TableCell& cell) {
    if (cell.contents.empty()) cell.contents.emplace_back();
}

// The flush must come before the move: the waiting text belongs to the last content of the cell
// being closed. Value mode and the open attribute are reset so that a cell whose 304 never came
// does not affect the next one.
void TableCellReader::start_cell(const DxfCodePair& p) {
    flush_text();
    if (open_) cells_.push_back(std::move(*open_));
    open_.emplace();
    // 2 gives type 2; any other number, or a value that does not parse, gives 1.
    open_->cell_type = p.as_i16() == std::optional<std::int16_t>(2) ? 2 : 1;
    value_mode_ = false;
    open_attribute_.reset();
}

// Without a joiner the text goes straight into the content. With one, only the type is settled
// here, and the characters wait until flush_text.
void TableCellReader::add_text(CellContent& content, const DxfCodePair& p) {
    if (!joined_) return append_text(content, p.value);
    append_text(content, {});  // the content's type, at its first text
    joined_->add(p);
}

void TableCellReader::flush_text() {
    if (!joined_ || !joined_->any()) return;
    std::string text = joined_->take();
    // Text that has no open cell or no content to go to is dropped.
    if (open_ && !open_->contents.empty()) open_->contents.back().value.text += text;
}

void TableCellReader::take(const DxfCodePair& p, std::string_view marker) {
    if (!open_) return;
    // 1 and 2 groups may continue one text, so only another code ends it. Without this, text given
    // before a 301 would be added to the new value which that group starts.
    if (p.code != 1 && p.code != 2) flush_text();
    TableCell& cell = *open_;
    if (!value_mode_) {
        // The mark depends on the code alone and is set even if the value turns out not to parse.
        // The property flags are worked out again from all legacy bits gathered so far. Inside the
        // value block nothing is marked, since a 140 there is a number and not a text height.
        if (const std::uint32_t mark = mark_of(p.code)) {
            CellStyle& s = style_of(cell);
            s.legacy_override_flags |= mark;
            s.property_override_flags = legacy_override_properties(s.legacy_override_flags);
            s.legacy = true;
        }
    }
    const auto content = [&cell]() -> CellContent& {
        ensure_content(cell);
        return cell.contents.back();
    };
    // Bit 0 of the value flags keeps the value as it stands.
    const auto value_locked = [&cell] { return !cell.contents.empty() && (cell.contents.back().value.format_flags & 1); };
    // Cell properties go first and in both modes, so a code named there never reaches the switch
    // below.
    if (take_cell_property(cell, p)) return;
    const auto i32 = p.as_i32();
    const auto real = p.as_double();
    switch (p.code) {
        case 1: {
            CellContent& c = content();
            c.content_type = 1;
            if (!(value_mode_ && value_locked())) add_text(c, p);
            return;
        }
        case 2: {
            CellContent& c = content();
            c.content_type = 1;
            add_text(c, p);
            return;
        }
        case 11: case 21: case 31: {
            if (!value_mode_ || !real) return;
            CellContent& c = content();
            if (value_locked()) return;
            // The components come one group at a time, each replacing its own: 11 with 2.5 and
            // then 21 with 4 give x 2.5 and y 4.
            Vector3 point = c.value.point.value_or(Vector3{});
            (p.code == 11 ? point.x : p.code == 21 ? point.y : point.z) = *real;
            c.value.point = point;
            return;
        }
        case 90:
            if (!value_mode_ || !i32) return;
            // The number from the file is kept beside the type it maps to.
            content().value.raw_data_type = *i32;
            set_data_type(cell.contents.back(), cell_value_type_from(static_cast<std::uint32_t>(*i32)));
            return;
        case 91:
            if (!i32) return;
            if (!value_mode_) {
                cell.override_flags = *i32;
                return;
            }
            content();
            // The whole number goes into the same field as a 140 real.
            if (!value_locked()) cell.contents.back().value.number = static_cast<double>(*i32);
            return;
        case 92:
            if (!i32) return;
            if (value_mode_) content().value.size = *i32;
            else cell.extended_flags = *i32;
            return;
        case 93:
            // The lock acts only on groups after this one: a 93 with 1 followed by a 140 leaves
            // the number as it was, while a 140 before the 93 is stored.
            if (value_mode_ && i32) content().value.format_flags = *i32;
            return;
        case 94:
            if (!value_mode_ || !i32) return;
            content().value.raw_unit_type = *i32;
            cell.contents.back().value.unit_type =
                static_cast<std::uint8_t>(value_unit_type_from(static_cast<std::uint32_t>(*i32)));
            return;
        case 140:
            if (!real) return;
            if (!value_mode_) {
                style_of(cell).text_height = *real;
                return;
            }
            content();
            if (!value_locked()) cell.contents.back().value.number = *real;
            return;
        case 300: {
            if (cell.contents.empty()) return;
            CellContent& c = cell.contents.back();
            // The first 300 after a 331 is that attribute's text; the reset makes the next one the
            // value's format.
            if (open_attribute_) {
                if (*open_attribute_ < c.attributes.size()) c.attributes[*open_attribute_].text = p.value;
                open_attribute_.reset();
            } else {
                c.value.format = p.value;
            }
            return;
        }
        case 301: {
            CellContent& c = content();
            // A content tied to a field keeps its content type. The value and its type start
            // afresh, so the first text or 90 group inside the block decides the type again.
            if (!c.field_handle) c.content_type = 1;
            c.value_type = 0;
            c.value = CellValue{};
            value_mode_ = true;
            return;
        }
        case 302:
            // The unit type must already be known, so a 94 has effect here only if it precedes the
            // 302.
            if (value_mode_ && !cell.contents.empty() && cell.contents.back().value.raw_unit_type != 12)
                cell.contents.back().value.formatted_text = p.value;
            return;
        case 304: value_mode_ = false; return;
        case 310:
            // A 310 under the AcDbEntity marker is not part of the value.
            if (!value_mode_ || marker == "AcDbEntity") return;
            content();
            if (!value_locked()) append_hex_bytes(cell.contents.back().value.bytes, p.value);
            return;
        case 330:
            if (!value_mode_) return;
            if (auto h = p.as_handle()) content().value.object_handle = *h;
            else content();
            return;
        case 331: {
            CellContent& c = content();
            if (auto h = p.as_handle()) {
                // Numbered by its place: the attributes before it.
                const std::size_t before = c.attributes.size();
                // An index is kept, not a pointer, because a growing vector may move its elements.
                open_attribute_ = before;
                c.attributes.push_back(TableAttribute{*h, {}, support::saturating_cast<std::int32_t>(before)});
            }
            return;
        }
        case 340: {
            CellContent& c = content();
            if (auto h = p.as_handle()) {
                c.block_handle = *h;
                // The 1, 2, 340 and 344 groups each set the content type, so the last one read
                // decides.
                c.content_type = 4;
            }
            return;
        }
        case 344: {
            CellContent& c = content();
            if (auto h = p.as_handle()) {
                // A null handle clears the field, yet the content type still becomes 2; a later
                // 301 then turns it into 1.
                c.field_handle = h->is_null() ? std::nullopt : std::optional<Handle>(*h);
                c.content_type = 2;
            }
            return;
        }
        default: return;
    }
}

std::vector<TableCell> TableCellReader::finish() {
    flush_text();
    if (open_) cells_.push_back(std::move(*open_));
    // A moved-from optional still counts as holding a cell, so it is emptied explicitly; otherwise
    // cell_open would stay true.
    open_.reset();
    return std::move(cells_);
}

}  // namespace plotwerk::io::dxf::reader
