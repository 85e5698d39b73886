// The ACAD_TABLE entity: the older layout with one record per cell and the
// table-wide overrides (R13 to R2007), and from R2010 the table content
// (columns, rows, cells with typed contents, cell styles, geometry and
// merged ranges) followed by the break data.

#include <algorithm>
#include <cmath>
#include <limits>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/table_content_object.hpp"
#include "plotwerk/io/dwg/entity_walk_table.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

using support::saturating_cast;

std::int32_t bl(std::size_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n)); }
std::int32_t bl(std::uint32_t n) { return static_cast<std::int32_t>(n); }

std::uint64_t value_of(const std::optional<Handle>& h) { return h.value_or(Handle{}).value; }

// A style handle that is set and not null, else the style of that name.
std::uint64_t style_reference(const DwgObjectWriter& w, const std::optional<Handle>& handle, std::string_view name) {
    if (handle && !handle->is_null()) return handle->value;
    return name.empty() ? 0 : text_style_handle(w, name);
}

std::int32_t line_weight_word(LineWeight lw) { return lw.to_dxf(); }

// The content format a cell style and a cell content share, as written:
// its flags word, the value's kind and format, the placement, colour and
// text style.
struct ContentFormat {
    std::int32_t flags, property_flags, data_type, unit_type;
    const std::string& format;
    double rotation, scale;
    std::int32_t alignment;
    Color color;
    std::uint64_t text_style;
    double text_height;
};

void write_content_format(DwgObjectWriter& w, const ContentFormat& f) {
    DwgBitWriter& m = w.merged.main();
    for (std::int32_t v : {f.flags, f.property_flags, f.data_type, f.unit_type}) m.write_bit_long(v);
    w.merged.text_stream().write_variable_text(f.format);
    m.write_bit_double(f.rotation);
    m.write_bit_double(f.scale);
    m.write_bit_long(f.alignment);
    m.write_cm_true_color(f.color);
    w.merged.handles().write_handle(5, f.text_style);
    m.write_bit_double(f.text_height);
}

// The counted string of a cell value, in the main stream at every version.
void write_table_string_value(DwgObjectWriter& w, std::string_view text) {
    DwgBitWriter& m = w.merged.main();
    std::vector<std::byte> bytes;
    if (w.version >= DwgVersion::AC21) {
        for (char16_t u : support::text::to_utf16(text)) {
            bytes.push_back(static_cast<std::byte>(u & 0xFF));
            bytes.push_back(static_cast<std::byte>(u >> 8));
        }
        bytes.push_back(std::byte{0});
        bytes.push_back(std::byte{0});
        m.write_bit_long(bl(bytes.size()));
        m.write_bytes(bytes);
        return;
    }
    const std::vector<std::uint8_t> encoded = encode_legacy_string(text, encoding_from_dwg_code_page(w.code_page));
    m.write_bit_long(bl(encoded.size() + 1));
    for (std::uint8_t b : encoded) m.write_byte(b);
    m.write_byte(0);
}

// The stored number when it still names the kind the model holds (an
// unchanged value keeps its exact number), else the kind itself.
std::uint32_t data_type_of(const CellValue& v) {
    const auto raw = static_cast<std::uint32_t>(v.raw_data_type);
    return cell_value_type_from(raw) == v.value_type ? raw : static_cast<std::uint32_t>(v.value_type);
}

std::uint32_t unit_type_of(const CellValue& v) {
    const auto raw = static_cast<std::uint32_t>(v.raw_unit_type);
    return static_cast<std::uint8_t>(value_unit_type_from(raw)) == v.unit_type ? raw : v.unit_type;
}

}  // namespace

void write_cell_value(DwgObjectWriter& w, const CellValue& v, bool keep_general) {
    DwgBitWriter& m = w.merged.main();
    const bool flagged = w.version >= DwgVersion::AC21;
    if (flagged) m.write_bit_long(v.format_flags);
    std::uint32_t type = data_type_of(v);
    if (!keep_general) type &= ~0x200u;
    m.write_bit_long(bl(type));
    if (!flagged || (v.format_flags & 1) == 0) {
        const Vector3 p = v.point.value_or(Vector3{});
        switch (type) {
        case 0:
        case 1: m.write_bit_long(saturating_cast<std::int32_t>(std::trunc(v.number.value_or(0.0)))); break;
        case 2: m.write_bit_double(v.number.value_or(0.0)); break;
        case 4:
        case 512: write_table_string_value(w, v.text); break;
        case 8:
            m.write_bit_long(bl(v.bytes.size()));
            for (std::uint8_t b : v.bytes) m.write_byte(b);
            break;
        case 16:
            m.write_bit_long(v.size != 0 ? v.size : 16);
            m.write_raw_double(p.x);
            m.write_raw_double(p.y);
            break;
        case 32:
            m.write_bit_long(v.size != 0 ? v.size : 24);
            m.write_raw_double(p.x);
            m.write_raw_double(p.y);
            m.write_raw_double(p.z);
            break;
        case 64: w.merged.handles().write_handle(4, value_of(v.object_handle)); break;
        default: break;
        }
    }
    if (flagged) {
        const std::uint32_t unit = unit_type_of(v);
        m.write_bit_long(bl(unit));
        DwgBitWriter& t = w.merged.text_stream();
        t.write_variable_text(v.format);
        if (unit != 12) t.write_variable_text(v.formatted_text);
    }
}

namespace {

void write_cell_style(DwgObjectWriter& w, const std::optional<CellStyle>& style) {
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& h = w.merged.handles();
    if (!style) {
        m.write_bit_long(0);
        m.write_bit_short(0);
        return;
    }
    const CellStyle& s = *style;
    m.write_bit_long(s.style_type);
    m.write_bit_short(1);
    m.write_bit_long(bl(s.property_override_flags));
    m.write_bit_long(bl(s.property_flags));
    m.write_cm_true_color(s.background_color);
    m.write_bit_long(bl(s.content_layout_flags));
    write_content_format(w, {bl(s.content_override_flags), bl(s.content_property_flags), bl(s.value_data_type),
                             bl(s.value_unit_type), s.value_format, s.rotation, s.block_scale, s.alignment,
                             s.content_color, style_reference(w, s.text_style, s.text_style_name), s.text_height});
    m.write_bit_short(static_cast<std::int16_t>(s.margin_override_flags));
    if (s.margin_override_flags & 1)
        for (double v : {s.margin_top, s.margin_left, s.margin_bottom, s.margin_right, s.spacing_horizontal,
                         s.spacing_vertical})
            m.write_bit_double(v);
    std::vector<std::pair<std::int32_t, const CellBorder*>> borders;
    for (unsigned k = 0; k < 4; ++k)
        if (s.border_mask & (1u << k)) borders.emplace_back(1 << k, &s.borders[k]);
    for (const auto& [edge, b] : s.extra_borders) borders.emplace_back(edge, &b);
    m.write_bit_long(bl(borders.size()));
    for (const auto& [edge, b] : borders) {
        m.write_bit_long(edge);
        m.write_bit_long(bl(b->border_flags));
        m.write_bit_long(b->border_type);
        m.write_cm_true_color(b->color);
        m.write_bit_long(line_weight_word(b->line_weight));
        h.write_handle(5, value_of(b->handle));
        m.write_bit_long(b->visible ? 0 : 1);
        m.write_bit_double(b->double_line_spacing);
    }
}

void write_custom_items(DwgObjectWriter& w, const std::vector<TableCustomData>& items) {
    w.merged.main().write_bit_long(bl(items.size()));
    for (const TableCustomData& item : items) {
        w.merged.text_stream().write_variable_text(item.name);
        write_cell_value(w, item.value, true);
    }
}

bool default_format(const CellContent& c) {
    return c.content_flags == 0 && c.content_property_flags == 0 && c.value_data_type == 0 &&
           c.value_unit_type == 0 && c.alignment == 0 && !c.text_style && c.content_color == Color::by_block() &&
           c.rotation == 0.0 && c.scale == 1.0 && c.text_height == 0.18;
}

void write_content(DwgObjectWriter& w, const CellContent& c) {
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& t = w.merged.text_stream();
    DwgBitWriter& h = w.merged.handles();
    m.write_bit_long(c.content_type);
    if (c.content_type == 1) write_cell_value(w, c.value, true);
    else if (c.content_type == 2) h.write_handle(5, value_of(c.field_handle));
    else if (c.content_type >= 3) h.write_handle(5, value_of(c.block_handle));
    m.write_bit_long(bl(c.attributes.size()));
    for (const TableAttribute& a : c.attributes) {
        h.write_handle(5, a.definition.value);
        t.write_variable_text(a.text);
        m.write_bit_long(a.value);
    }
    const bool has_format = !default_format(c) || !c.value_format.empty();
    m.write_bit_short(has_format ? 1 : 0);
    if (!has_format) return;
    write_content_format(w, {c.content_flags, bl(c.content_property_flags), bl(c.value_data_type),
                             bl(c.value_unit_type), c.value_format, c.rotation, c.scale, bl(c.alignment),
                             c.content_color, style_reference(w, c.text_style, c.text_style_name), c.text_height});
}

void write_geometry(DwgBitWriter& m, const CellContentGeometry& g) {
    m.write_3bit_double(p3(g.distance_to_top_left));
    m.write_3bit_double(p3(g.distance_to_center));
    for (double v : {g.content_width, g.content_height, g.width, g.height}) m.write_bit_double(v);
    m.write_bit_long(g.flags);
}

void write_content_cell(DwgObjectWriter& w, const TableCell& stored) {
    std::optional<TableCell> converted;
    const TableCell* cell = &stored.binary_layout(converted);
    // This layout has no rotation or block scale of the cell's own: they go
    // with the first content's format, where a DWG read finds them, or, in
    // a cell without contents, marked in its style's content format (a
    // style that overrides nothing else when the cell has none).
    const bool rotate = cell->rotation != 0.0;
    const bool scale = cell->cell_type != 1 && cell->block_scale != 1.0;
    std::optional<TableCell> carried;
    if ((rotate || scale) && !cell->contents.empty()) {
        carried = *cell;
        CellContent& first = carried->contents.front();
        if (rotate && first.rotation == 0.0) first.rotation = cell->rotation;
        if (scale && first.scale == 1.0) first.scale = cell->block_scale;
        cell = &*carried;
    } else if (rotate || scale) {
        carried = *cell;
        CellStyle& s = carried->style ? *carried->style : carried->style.emplace();
        if (rotate) {
            s.rotation = cell->rotation;
            s.content_override_flags |= kRotationProperty;
        }
        if (scale) {
            s.block_scale = cell->block_scale;
            s.content_override_flags |= kBlockScaleProperty;
        }
        cell = &*carried;
    }
    const TableCell& c = *cell;
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& h = w.merged.handles();
    m.write_bit_long(c.extended_flags);
    w.merged.text_stream().write_variable_text(c.text);
    m.write_bit_long(c.override_flags);
    write_custom_items(w, c.custom_data);
    const bool linked = (c.link_flags & 1) != 0;
    m.write_bit_long(linked ? 1 : 0);
    if (linked) {
        h.write_handle(5, value_of(c.data_link_handle));
        for (std::int32_t v : c.link_values) m.write_bit_long(v);
    }
    m.write_bit_long(bl(c.contents.size()));
    for (const CellContent& content : c.contents) write_content(w, content);
    write_cell_style(w, c.style);
    m.write_bit_long(bl(c.style_id));

    std::vector<CellContentGeometry> geometries = c.geometries;
    bool has_geometry = true;
    if (geometries.empty()) {
        for (const CellContent& content : c.contents)
            if (content.geometry) geometries.push_back(*content.geometry);
        if (geometries.empty()) {
            if (c.geometry) geometries.push_back(*c.geometry);
            else if (!c.third_handle && c.geometry_flags == 0 && c.value_40 == 0.0 && c.value_41 == 0.0)
                has_geometry = c.extended_flags != 0;
        }
    }
    m.write_bit_long(has_geometry ? 1 : 0);
    if (!has_geometry) return;
    m.write_bit_long(bl(c.geometry_flags));
    m.write_bit_double(c.value_40);
    m.write_bit_double(c.value_41);
    h.write_handle(5, value_of(c.third_handle));
    m.write_bit_long(bl(geometries.size()));
    for (const CellContentGeometry& g : geometries) write_geometry(m, g);
}

// Rows without a style id of their own are numbered by position: title,
// header, then data rows, skipping the rows the overrides suppress.
std::int32_t row_style_id(const TableEntity& table, std::size_t i, bool any_stored) {
    if (any_stored) return table.rows[i].value2;
    const bool title_off = table.legacy_override && table.legacy_override->title_suppressed.value_or(false);
    const bool header_off = table.legacy_override && table.legacy_override->header_suppressed.value_or(false);
    if (i == 0 && !title_off) return 1;
    if (i == (title_off ? 0u : 1u) && !header_off) return 2;
    return 3;
}

// The table-wide overrides of a table read from DXF have no record of
// their own in this layout: the margins and the flow direction go into the
// table's own cell style and the values kept per row type (title, header,
// data) into the style of each row of that type, flagged the way those
// styles flag an override. Nothing when the table has no such overrides or
// already has that style.
std::optional<CellStyle> table_override_style(const TableEntity& table) {
    if (table.table_style || !table.legacy_override) return table.table_style;
    const LegacyTableStyleOverride& o = *table.legacy_override;
    if (!(o.flags & (0x4 | 0x8 | 0x10))) return std::nullopt;
    CellStyle s;
    if (o.flags & (0x8 | 0x10)) s.margin_override_flags = 1;
    if (o.flags & 0x8) s.margin_left = s.margin_right = o.horizontal_margin.value_or(0.0);
    if (o.flags & 0x10) s.margin_top = s.margin_bottom = o.vertical_margin.value_or(0.0);
    // The property word marks the flow direction as given, the override
    // word holds whether it runs upward: a direction of 0 comes back as
    // 0, any other as 1 (upward, the only other direction there is).
    if (o.flags & 0x4) {
        s.property_flags |= kFlowUpwardProperty;
        if (o.flow_direction.value_or(0) != 0) s.property_override_flags |= kFlowUpwardProperty;
    }
    return s;
}

// Entry of row type k (0 title, 1 header, 2 data) in the group of three
// bits from first_bit: the values hold only the set bits, in bit order.
template <typename T>
std::optional<T> row_type_entry(std::uint32_t flags, int first_bit, int k, const std::vector<T>& values,
                                T missing = T{}) {
    if (!(flags >> (first_bit + k) & 1u)) return std::nullopt;
    std::size_t i = 0;
    for (int b = first_bit; b < first_bit + k; ++b) i += flags >> b & 1u;
    return i < values.size() ? T(values[i]) : missing;
}

// Entry j (0 to 17) of a border override word; the fallback is what the
// DXF writer writes for a missing value.
std::optional<std::int32_t> border_entry(const std::optional<LegacyBorderOverrides>& g, int j,
                                         std::int32_t missing) {
    return g ? row_type_entry(g->flags, 0, j, g->values, missing) : std::nullopt;
}

std::optional<CellStyle> row_override_style(const TableEntity& table, const TableRow& row, std::int32_t style_id) {
    const bool borders = table.border_color_overrides || table.border_line_weight_overrides ||
                         table.border_visibility_overrides;
    if (row.style || (!table.legacy_override && !borders) || style_id < 1 || style_id > 3) return row.style;
    static const LegacyTableStyleOverride kNone;
    const LegacyTableStyleOverride& o = table.legacy_override ? *table.legacy_override : kNone;
    const int k = style_id - 1;
    CellStyle s;
    bool any = false;
    if (auto c = row_type_entry(o.flags, 5, k, o.text_colors)) {
        s.content_color = *c;
        s.content_override_flags |= kContentColorProperty;
        any = true;
    }
    // Fill on (0x100..) and fill colour (0x800..) share the background:
    // the colour goes there; a fill flag is marked in the property word
    // and sets the override only when on, so that a row type that does not
    // fill still keeps a colour of its own. Without a fill flag the colour
    // sets the override.
    const std::optional<bool> fill = row_type_entry(o.flags, 8, k, o.fill_on);
    const std::optional<Color> fill_color = row_type_entry(o.flags, 11, k, o.fill_colors);
    if (fill_color) s.background_color = *fill_color;
    if (fill) s.property_flags |= kBackgroundProperty;
    if (fill ? *fill : fill_color.has_value()) s.property_override_flags |= kBackgroundProperty;
    any = any || fill || fill_color;
    if (auto a = row_type_entry(o.flags, 14, k, o.alignments)) {
        s.alignment = *a;
        s.property_override_flags |= kAlignmentProperty;
        any = true;
    }
    if (o.flags >> (17 + k) & 1u) {
        if (auto h = row_type_entry(o.flags, 17, k, o.handles); h && !h->is_null()) s.text_style = *h;
        if (auto n = row_type_entry(o.flags, 17, k, o.text_style_names)) s.text_style_name = *n;
        s.content_override_flags |= kTextStyleProperty;
        any = true;
    }
    if (auto h = row_type_entry(o.flags, 20, k, o.text_heights)) {
        s.text_height = *h;
        s.content_override_flags |= kTextHeightProperty;
        any = true;
    }
    // The border overrides of the row type, bits 6k to 6k + 5 of each word
    // (one per border kind), are borders of its style at the kinds' edges;
    // each marks its overridden properties the way a cell's converted
    // borders do (colour 8, line weight 0x12), and its visibility with 0x20,
    // a bit neither of those uses.
    for (int kind = 0; kind < 6; ++kind) {
        const int j = 6 * k + kind;
        const auto color = border_entry(table.border_color_overrides, j, 0);
        const auto weight = border_entry(table.border_line_weight_overrides, j, -1);
        const auto visible = border_entry(table.border_visibility_overrides, j, 1);
        if (!color && !weight && !visible) continue;
        CellBorder& b = border_at(s, kTableBorderKindEdges[static_cast<std::size_t>(kind)]);
        if (color) {
            b.color = Color::from_index(saturating_cast<std::int16_t>(*color));
            b.border_flags |= 0x8;
        }
        if (weight) {
            b.line_weight = LineWeight::from_dxf(saturating_cast<std::int16_t>(*weight));
            b.border_flags |= 0x12;
        }
        if (visible) {
            b.visible = *visible != 0;
            b.border_flags |= 0x20;
        }
        any = true;
    }
    return any ? std::optional<CellStyle>(s) : std::nullopt;
}

void write_table_content(DwgObjectWriter& w, const TableEntity& table, std::string_view name,
                         std::string_view description) {
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& t = w.merged.text_stream();
    DwgBitWriter& h = w.merged.handles();
    t.write_variable_text(name);
    t.write_variable_text(description);
    m.write_bit_long(bl(table.columns.size()));
    for (const TableColumn& c : table.columns) {
        t.write_variable_text(c.name);
        m.write_bit_long(c.value1);
        write_custom_items(w, c.custom_data);
        write_cell_style(w, c.style);
        m.write_bit_long(c.value2);
        m.write_bit_double(c.width);
    }
    const bool any_stored = std::any_of(table.rows.begin(), table.rows.end(), [](const TableRow& r) { return r.value2 != 0; });
    m.write_bit_long(bl(table.rows.size()));
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const TableRow& row = table.rows[i];
        m.write_bit_long(bl(row.cells.size()));
        for (const TableCell& cell : row.cells) write_content_cell(w, cell);
        m.write_bit_long(row.value1);
        write_custom_items(w, row.custom_data);
        const std::int32_t style_id = row_style_id(table, i, any_stored);
        write_cell_style(w, row_override_style(table, row, style_id));
        m.write_bit_long(style_id);
        m.write_bit_double(row.height);
    }
    m.write_bit_long(bl(table.further_handles.size()));
    for (Handle f : table.further_handles) h.write_handle(5, f.value);
    write_cell_style(w, table_override_style(table));
    m.write_bit_long(bl(table.merged_ranges.size()));
    for (const CellRange& r : table.merged_ranges)
        for (std::size_t v : {r.row, r.column, r.last_row, r.last_column}) m.write_bit_long(bl(v));
    h.write_handle(5, value_of(table.style_handle));
}

// ---- the older layout ----

void write_legacy_color(DwgObjectWriter& w, const Color& c) { w.merged.write_cm_color(c); }

void write_legacy_cell_overrides(DwgObjectWriter& w, const TableCell& cell, const CellStyle& s) {
    DwgBitWriter& m = w.merged.main();
    const std::uint32_t f = s.legacy_override_flags;
    m.write_bit_long(bl(f));
    m.write_byte(static_cast<std::uint8_t>(cell.virtual_edge));
    if (f & kLegacyAlignment) m.write_bit_short(s.alignment);
    if (f & kLegacyFill) m.write_bit(!s.background_fill);
    if (f & kLegacyFillColor) write_legacy_color(w, s.background_color);
    if (f & kLegacyTextColor) write_legacy_color(w, s.content_color);
    if (f & kLegacyTextStyle)
        w.merged.handles().write_handle(5, style_reference(w, s.text_style, s.text_style_name));
    if (f & kLegacyTextHeight) m.write_bit_double(s.text_height);
    for (unsigned k = 0; k < 4; ++k) {
        const CellBorder& b = s.borders[k];
        if (f & legacy_border_color_bit(k)) write_legacy_color(w, b.color);
        if (f & legacy_border_weight_bit(k)) {
            m.write_bit_short(static_cast<std::int16_t>(line_weight_word(b.line_weight)));
            m.write_bit_short(b.visible ? 1 : 0);
        }
    }
}

const CellContent* first_content(const TableCell& cell, std::uint8_t type) {
    for (const CellContent& c : cell.contents)
        if (c.content_type == type) return &c;
    return nullptr;
}

void write_legacy_cell(DwgObjectWriter& w, const TableCell& cell) {
    DwgBitWriter& m = w.merged.main();
    const bool text_cell = cell.cell_type == 1;
    const bool with_content = text_cell && (!cell.contents.empty() || cell.first_handle);
    m.write_bit_short(!text_cell ? 2 : with_content ? 1 : 0);
    m.write_byte(cell.cell_flags);
    m.write_bit(cell.merged != 0);
    m.write_bit((cell.autofit & 1) != 0);
    m.write_bit_long(cell.column_span);
    m.write_bit_long(cell.row_span);
    m.write_bit_double(cell.shown_rotation());
    std::uint64_t block = value_of(cell.first_handle);
    if (!cell.first_handle && !cell.contents.empty()) block = value_of(cell.contents.front().block_handle);
    w.merged.handles().write_handle(5, block);
    // The reader takes the text only when no block is named, so the text
    // goes with a null handle.
    if (with_content && block == 0 && w.version < DwgVersion::AC21) {
        const CellValue& v = cell.contents.front().value;
        w.merged.text_stream().write_variable_text(!v.formatted_text.empty() ? v.formatted_text : v.text);
    }
    if (!text_cell) {
        m.write_bit_double(cell.shown_block_scale());
        const CellContent* b = first_content(cell, 4);
        const bool attributes = b && !b->attributes.empty();
        m.write_bit(attributes);
        if (attributes) {
            const std::size_t n = bs_list_size(b->attributes.size());
            w.note_list_cut("block attributes of a cell", b->attributes.size(), n);
            m.write_bit_short(static_cast<std::int16_t>(n));
            for (std::size_t i = 0; i < n; ++i) {
                const TableAttribute& a = b->attributes[i];
                w.merged.handles().write_handle(4, a.definition.value);
                m.write_bit_short(static_cast<std::int16_t>(a.value));
                w.merged.text_stream().write_variable_text(a.text);
            }
        }
    }
    // A style in the later form goes in the per-cell form; one that
    // overrides nothing is no override data.
    const std::optional<CellStyle> converted = cell.per_cell_style();
    const CellStyle* style = converted ? &*converted : cell.style ? &*cell.style : nullptr;
    if (converted && converted->legacy_override_flags == 0) style = nullptr;
    m.write_bit(style != nullptr);
    if (style) write_legacy_cell_overrides(w, cell, *style);
    if (w.version >= DwgVersion::AC21) {
        m.write_bit_long(cell.extended_flags);
        const CellContent* v = first_content(cell, 1);
        if (!v && !cell.contents.empty()) v = &cell.contents.front();
        write_cell_value(w, v ? v->value : CellValue{}, true);
    }
}

// The value list of one group of three bits, taken in bit order.
template <typename T, typename Write>
void write_group(std::uint32_t flags, std::uint32_t first, const std::vector<T>& values, T missing, Write write) {
    std::size_t next = 0;
    for (std::uint32_t bit = first; bit < first << 3; bit <<= 1)
        if (flags & bit) write(next < values.size() ? values[next++] : missing);
}

void write_legacy_table_overrides(DwgObjectWriter& w, const LegacyTableStyleOverride& o) {
    DwgBitWriter& m = w.merged.main();
    const std::uint32_t f = o.flags;
    m.write_bit_long(bl(f));
    if (f & 0x1) m.write_bit(o.title_suppressed.value_or(false));
    if (f & 0x2) m.write_bit(o.header_suppressed.value_or(false));
    if (f & 0x4) m.write_bit_short(o.flow_direction.value_or(0));
    if (f & 0x8) m.write_bit_double(o.horizontal_margin.value_or(0.0));
    if (f & 0x10) m.write_bit_double(o.vertical_margin.value_or(0.0));
    const auto color = [&](const Color& c) { write_legacy_color(w, c); };
    write_group(f, 0x20, o.text_colors, Color::by_block(), color);
    write_group<bool>(f, 0x100, o.fill_on, false, [&](bool b) { m.write_bit(b); });
    write_group(f, 0x800, o.fill_colors, Color::by_block(), color);
    write_group<std::int16_t>(f, 0x4000, o.alignments, 0, [&](std::int16_t a) { m.write_bit_short(a); });
    std::size_t next = 0;
    for (std::uint32_t bit = 0x20000; bit < 0x100000; bit <<= 1) {
        if (!(f & bit)) continue;
        const std::size_t i = next++;
        std::uint64_t style = i < o.handles.size() ? o.handles[i].value : 0;
        if (style == 0 && i < o.text_style_names.size()) style = text_style_handle(w, o.text_style_names[i]);
        w.merged.handles().write_handle(5, style);
    }
    write_group(f, 0x100000, o.text_heights, 0.0, [&](double v) { m.write_bit_double(v); });
}

// One border override group: the model keeps its values as numbers (a
// colour as its palette index).
void write_border_group(DwgObjectWriter& w, const std::optional<LegacyBorderOverrides>& g, int kind) {
    DwgBitWriter& m = w.merged.main();
    m.write_bit(g.has_value());
    if (!g) return;
    m.write_bit_long(bl(g->flags));
    std::size_t next = 0;
    for (unsigned bit = 0; bit < 18; ++bit) {
        if (!(g->flags & (1u << bit))) continue;
        const std::optional<std::int32_t> v =
            next < g->values.size() ? std::optional<std::int32_t>(g->values[next++]) : std::nullopt;
        switch (kind) {
        // A colour number as the DXF groups hold it: 256 by layer, 257 by
        // entity.
        case 0: write_legacy_color(w, Color::from_index(saturating_cast<std::int16_t>(v.value_or(0)))); break;
        case 1: m.write_bit_short(static_cast<std::int16_t>(v.value_or(-1))); break;
        default: m.write_bit_short(v.value_or(0) != 0 ? 1 : 0); break;
        }
    }
}

void write_legacy_layout(DwgObjectWriter& w, const TableEntity& table) {
    DwgBitWriter& m = w.merged.main();
    m.write_bit_short(static_cast<std::int16_t>(table.value_flags));
    m.write_3bit_double(p3(table.direction));
    m.write_bit_long(bl(table.columns.size()));
    m.write_bit_long(bl(table.rows.size()));
    for (const TableColumn& c : table.columns) m.write_bit_double(c.width);
    for (const TableRow& r : table.rows) m.write_bit_double(r.height);
    w.merged.handles().write_handle(5, value_of(table.style_handle));
    // The file holds one cell per column in every row: shorter rows are
    // padded with empty cells and longer ones cut, so that the cells that
    // follow stay where a reader looks for them.
    const TableCell empty;
    for (const TableRow& r : table.rows)
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            write_legacy_cell(w, c < r.cells.size() ? r.cells[c] : empty);
    m.write_bit(table.legacy_override.has_value());
    if (table.legacy_override) write_legacy_table_overrides(w, *table.legacy_override);
    write_border_group(w, table.border_color_overrides, 0);
    write_border_group(w, table.border_line_weight_overrides, 1);
    write_border_group(w, table.border_visibility_overrides, 2);
}

}  // namespace

DxfResult<void> write_table(DwgObjectWriter& w, const TableEntity& table) {
    w.write_common_entity_data(w.class_number_or("ACAD_TABLE", tc::kTable), table.common);
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& h = w.merged.handles();
    m.write_3bit_double(p3(table.insertion_point));
    if (w.version <= DwgVersion::AC12) {
        for (int i = 0; i < 3; ++i) m.write_bit_double(1.0);
    } else {
        m.write_2bits(3);
    }
    m.write_bit_double(0.0);
    m.write_3bit_double(p3(table.normal));
    m.write_bit(false);
    std::uint64_t block = value_of(table.block_record_handle);
    if (block == 0 && !table.block_name.empty())
        if (const BlockRecord* b = w.document->block_records.get(table.block_name)) block = b->handle.value;
    h.write_handle(5, block);
    if (w.version < DwgVersion::AC24) {
        write_legacy_layout(w, table);
        return w.register_object(table.common.handle);
    }
    // The words around the content as a DWG read kept them; the head
    // handle is the table's further handle.
    object_reader::entities::TableEntityData d;
    d.words = table.words;
    // The word as read; a table made otherwise has break data when it has
    // options, break heights or a spacing.
    const bool derived = table.break_option_flags != 0 || !table.break_data.empty() || table.break_spacing != 0.0;
    d.words.break_data_word = table.words.break_data_word.value_or(derived ? 1 : 0);
    d.further_handle = table.further_handle.value_or(Handle{});
    d.horizontal_direction = p3(table.direction);
    d.break_option_flags = table.break_option_flags;
    d.break_flow_direction = table.break_flow_direction;
    d.break_spacing = table.break_spacing;
    for (const TableBreakData& b : table.break_data)
        d.break_heights.push_back({p3(b.point), b.value, static_cast<std::uint32_t>(b.flags)});
    for (const TableBreakRange& r : table.break_ranges)
        d.break_row_ranges.push_back(
            {p3(r.point), static_cast<std::uint32_t>(r.start), static_cast<std::uint32_t>(r.end)});
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    // The entity keeps no name or description of its content.
    entity_walk::walk_table_head(io, d, [&] { write_table_content(w, table, "", ""); });
    return w.register_object(table.common.handle);
}

void write_table_content_object(DwgObjectWriter& w, const TableContent& content) {
    const dxf::reader::TableContentValues values = dxf::reader::table_content_values(content);
    w.write_common_non_entity_data(w.class_number_or("TABLECONTENT", tc::kTableContent), content.handle,
                                   content.owner_handle,
                                   content.reactors, content.xdictionary_handle);
    write_table_content(w, values.table, values.name, values.description);
    (void)w.register_object(content.handle);
}

}  // namespace plotwerk::io::dwg
