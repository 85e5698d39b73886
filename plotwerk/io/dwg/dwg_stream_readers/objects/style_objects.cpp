/*
 * Decodes the bodies of table, cell, multileader, material and visual styles. Most field orders
 * live in the object walks, which get the reader together with the versions; the table style is
 * put together here because its layout changes at AC24. Before that, each row is read directly
 * into its RowCellStyle; from AC24 on, cell style records are read and then mapped onto the rows.
 * Both paths end by making the table's flags and its suppression booleans agree.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"

#include <algorithm>
#include <bit>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/cell_style_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/objects/visual_style_settings.hpp"

namespace plotwerk::io::dwg::object_reader::objects {
namespace {

// A lineweight word: -1, -2 and -3 the three kinds, anything else a width.
LineWeight line_weight(std::int32_t v) { return LineWeight::from_dxf(static_cast<std::int16_t>(v)); }

// A cell style of the later table-style layout by its walk.
CellStyleRecord read_cell_style(DwgMergedReader& r) {
    return read_walked<CellStyleRecord>(r, [](auto& io, auto& s) { object_walk::walk(io, s); });
}

// Alignments run from 1 to 9, and anything else becomes 5, the centre: 9 stays 9, while 0 and 12
// both give 5.
std::int16_t alignment_or_centre(std::int32_t a) { return a >= 1 && a <= 9 ? static_cast<std::int16_t>(a) : 5; }

// Everything but the fill colour and the borders is overwritten each time. A second call on the
// same row therefore layers over the first, and borders that the later style does not name keep
// their earlier values.
void apply_cell_style_to_row(RowCellStyle& row, const CellStyleRecord& s) {
    row.data_type = s.data_type;
    row.unit_type = s.unit_type;
    row.format_string = s.format;
    row.alignment = alignment_or_centre(s.alignment);
    row.text_color = s.content_color;
    row.text_style_handle = s.text_style.is_null() ? std::nullopt : std::optional(s.text_style);
    row.text_height = s.text_height;
    // A background of the special kind means no fill; the fill colour is
    // then left as the row had it.
    row.background_fill = s.background.kind() != Color::Kind::ByEntity;
    if (row.background_fill) row.fill_color = s.background;
    // One edge bit names the row border it replaces.
    TableCellBorder* by_bit[] = {&row.top,  &row.inside_horizontal, &row.bottom,
                                 &row.left, &row.inside_vertical,   &row.right};
    for (const CellStyleBorderRecord& b : s.borders) {
        // Only a record with exactly one of the low six bits set is used. Flags of 4 have bit 2
        // set and pick the bottom border; 3 names two edges and 0x41 has a bit outside the six, so
        // both are skipped. The single bit also keeps the index below within the array.
        const auto bits = static_cast<std::uint32_t>(b.edge_flags) & 0x3F;
        if (bits == 0 || std::popcount(bits) != 1 || static_cast<std::uint32_t>(b.edge_flags) != bits) continue;
        TableCellBorder& t = *by_bit[std::countr_zero(bits)];
        // The spacing is kept as the bit pattern of the double, not converted to an integer, so
        // reading it back needs the reverse bit cast.
        t.value8 = std::bit_cast<std::uint64_t>(b.spacing);
        t.line_weight = line_weight(b.line_weight);
        t.color = b.color;
        t.value32 = b.overrides;
        t.flag = b.type != 2;
        t.hidden = b.visibility == 0;
    }
}


// Each field of the row is set, either from the stream or to a fixed value, so no default of the
// new table style survives. The borders come in the same order as the bits in
// apply_cell_style_to_row.
void read_legacy_row(RowCellStyle& row, DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    row.text_style_handle = std::nullopt;
    if (const Handle h = read_h(r); !h.is_null()) row.text_style_handle = h;
    row.text_height = m.read_bit_double();
    row.alignment = alignment_or_centre(m.read_bit_short());
    row.text_color = r.read_cm_true_color();
    row.fill_color = r.read_cm_true_color();
    row.background_fill = m.read_bit();
    for (TableCellBorder* b : {&row.top, &row.inside_horizontal, &row.bottom, &row.left, &row.inside_vertical,
                               &row.right}) {
        b->line_weight = line_weight(m.read_bit_short());
        // The bit is set for a visible border, as the same drawing's DXF
        // shows; a bit that cannot be read leaves the border visible.
        const bool visible = m.read_bit();
        b->hidden = !visible && !m.has_error();
        b->color = r.read_cm_true_color();
        b->value8 = 0, b->value32 = 0, b->flag = true;
    }
    // Only AC21 stores the data type, unit type and format. For the other versions nothing may be
    // read here, as the next row starts at this bit.
    if (dwg == DwgVersion::AC21) {
        row.data_type = m.read_bit_long();
        row.unit_type = m.read_bit_long();
        row.format_string = read_record_text(r);
    } else {
        row.data_type = 512, row.unit_type = 0, row.format_string.clear();
    }
}

}  // namespace

MultiLeaderStyleData read_multileader_style(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    MultiLeaderStyleData d;
    object_walk::Reading io{r, dwg, dxf};
    object_walk::walk(io, d);
    return d;
}

// The row values start from defaults, so borders the record does not name stay at those. The group
// pairs are left empty here; named adds them.
NamedTableCellStyle named_cell_style(const CellStyleRecord& s) {
    NamedTableCellStyle n;
    n.name = s.name;
    apply_cell_style_to_row(n.style, s);
    n.data.id = s.id;
    n.data.class_id = s.class_id;
    n.data.name = s.name;
    return n;
}

namespace {

// The model's values, and the whole record as its groups.
NamedTableCellStyle named(const CellStyleRecord& s) {
    NamedTableCellStyle n = named_cell_style(s);
    n.data.pairs = cell_style_groups(s);
    return n;
}

}  // namespace

NamedTableCellStyle read_named_table_cell_style(DwgMergedReader& r, bool invisibility) {
    CellStyleRecord s = read_cell_style(r);
    // With this switch the stored value has the opposite sense: 0 becomes 1 and any other value
    // becomes 0. It must be turned before named runs, since a visibility of 0 is taken as hidden
    // there and the groups are built from the same record.
    if (invisibility)
        for (CellStyleBorderRecord& b : s.borders) b.visibility = b.visibility == 0 ? 1 : 0;
    return named(s);
}

TableStyle read_table_style(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    TableStyle s = TableStyle::make({});
    if (dwg < DwgVersion::AC24) {
        s.description = read_record_text(r);
        // Only a stored 1 gives 1; every other value falls back to 0.
        s.flow_direction = m.read_bit_short() == 1 ? 1 : 0;
        s.flags = m.read_bit_short();
        s.horizontal_margin = m.read_bit_double();
        s.vertical_margin = m.read_bit_double();
        s.title_suppressed = m.read_bit();
        s.header_suppressed = m.read_bit();
        // The rows come in the order the DXF object lists them (data,
        // title, header), so that a converted drawing keeps each row's
        // settings in its place.
        for (RowCellStyle* row : {&s.data_row, &s.title_row, &s.header_row}) read_legacy_row(*row, r, dwg);
    } else {
        s.style_version = m.read_byte();
        s.description = read_record_text(r);
        s.value1 = m.read_bit_long();
        // The flags are the low 16 bits, while value1 keeps the whole number. A value of 0x10003
        // gives flags of 3, which suppresses both title and header.
        s.flags = static_cast<std::int16_t>(s.value1 & 0xFFFF);
        s.title_suppressed = (s.flags & 1) != 0;
        s.header_suppressed = (s.flags & 2) != 0;
        s.value2 = m.read_bit_long();
        s.template_table = read_h(r);
        const CellStyleRecord own = read_cell_style(r);
        // The vertical margin comes first here, whereas the older layout stores the horizontal one
        // first.
        s.vertical_margin = own.margins[0];
        s.horizontal_margin = own.margins[1];
        // The table's own style fills the data row first; a named _DATA style in the list below
        // then overrides it.
        apply_cell_style_to_row(s.data_row, own);
        s.own_cell_style = named_cell_style(own).data;
        // At most 64 named cell styles are kept; the rest are read and
        // dropped.
        const std::int64_t count = r.read_count();
        for (std::int64_t i = 0; i < count && !r.has_error(); ++i) {
            const std::int32_t list_id = m.read_bit_long();
            // The style is read before the limit is tested, to keep the stream in step. The limit
            // covers the rows too: a _TITLE at index 64 is not applied.
            const CellStyleRecord c = read_cell_style(r);
            if (i >= 64) continue;
            if (c.name == "_DATA") apply_cell_style_to_row(s.data_row, c);
            else if (c.name == "_HEADER") apply_cell_style_to_row(s.header_row, c);
            else if (c.name == "_TITLE") apply_cell_style_to_row(s.title_row, c);
            s.named_cell_styles.push_back(named(c));
            s.named_cell_styles.back().list_id = list_id;
        }
    }
    // A suppression set in either place counts in both. Flags of 0 with the title bit read as set
    // become 1, and flags of 2 turn header suppression on even if its own bit was clear.
    if (s.title_suppressed) s.flags |= 1;
    if (s.header_suppressed) s.flags |= 2;
    s.title_suppressed = (s.flags & 1) != 0;
    s.header_suppressed = (s.flags & 2) != 0;
    return s;
}

Material read_material(DwgMergedReader& r, DwgVersion dwg) {
    Material x;
    // With no DXF version passed in, it is taken from the main stream.
    object_walk::Reading io{r, dwg, r.main().version()};
    object_walk::walk(io, x);
    return x;
}

VisualStyle read_visual_style(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    VisualStyle s;
    s.description = read_record_text(r);
    // Stored as a long but kept in 16 bits. Description and type precede the walked fields in both
    // layouts.
    s.style_type = static_cast<std::int16_t>(r.main().read_bit_long());
    object_walk::Reading io{r, dwg, dxf};
    if (dwg < DwgVersion::AC24) {
        // The older layout has its own walk, sets the flags to 0 and returns without taking named
        // settings from the property list.
        object_walk::legacy_visual_style(io, s, s.stored_properties);
        s.flags = 0;
        return s;
    }
    object_walk::visual_style(io, s, s.stored_properties);
    // The named settings follow their places in the list.
    take_visual_style_settings(s);
    return s;
}

}  // namespace plotwerk::io::dwg::object_reader::objects
