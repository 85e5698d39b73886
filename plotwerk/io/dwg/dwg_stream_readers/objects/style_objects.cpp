#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"

#include <algorithm>
#include <bit>

#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/objects/visual_style_settings.hpp"

namespace plotwerk::io::dwg::object_reader::objects {
namespace {

Handle read_h(DwgMergedReader& r) { return Handle(r.read_handle()); }
Color read_color(DwgMergedReader& r) { return r.read_cm_color_with_names().color; }

// A lineweight word: -1, -2 and -3 the three kinds, anything else a width.
LineWeight line_weight(std::int32_t v) { return LineWeight::from_dxf(static_cast<std::int16_t>(v)); }

// The cell style of the later table-style layout, with what a row style
// takes from it.
struct CellStyleBorder {
    std::int32_t edge_flags = 0, overrides = 0, type = 1;
    Color color = Color::by_block();
    LineWeight weight = LineWeight::by_block();
    bool hidden = false;
    double spacing = 0;
};

struct CellStyle {
    std::int32_t data_type = 512, unit_type = 0, alignment = 5;
    std::string format;
    Color background = Color::by_layer();
    Color content_color = Color::by_block();
    Handle text_style;
    double text_height = 0.18;
    double vertical_margin = 0, horizontal_margin = 0;
    std::vector<CellStyleBorder> borders;
    std::int32_t id = 0, type = 0;
    std::string name;
};

CellStyle read_cell_style(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    CellStyle s;
    (void)m.read_bit_long();  // the cell style type
    const std::int16_t data_flags = m.read_bit_short();
    if (data_flags != 0) {
        (void)m.read_bit_long();  // property overrides
        (void)m.read_bit_long();  // merge flags
        s.background = r.read_cm_true_color();
        (void)m.read_bit_long();  // content layout
        (void)m.read_bit_long();  // content format: property overrides
        (void)m.read_bit_long();  // and property flags
        s.data_type = m.read_bit_long();
        s.unit_type = m.read_bit_long();
        s.format = read_record_text(r);
        (void)m.read_bit_double();  // rotation
        (void)m.read_bit_double();  // block scale
        s.alignment = m.read_bit_long();
        s.content_color = r.read_cm_true_color();
        s.text_style = read_h(r);
        s.text_height = m.read_bit_double();
        if (m.read_bit_short() != 0) {
            s.vertical_margin = m.read_bit_double();
            s.horizontal_margin = m.read_bit_double();
            for (int i = 0; i < 4; ++i) (void)m.read_bit_double();
        }
        // At most six borders are kept; the rest are read and dropped so
        // the fields after them stay in place.
        const std::int64_t count = r.read_count();
        for (std::int64_t i = 0; i < count && !r.has_error(); ++i) {
            CellStyleBorder b;
            b.edge_flags = m.read_bit_long();
            if (b.edge_flags != 0) {
                b.overrides = m.read_bit_long();
                b.type = m.read_bit_long() == 2 ? 2 : 1;
                b.color = r.read_cm_true_color();
                b.weight = line_weight(m.read_bit_long());
                (void)read_h(r);  // the line type
                b.hidden = m.read_bit_long() == 0;
                b.spacing = m.read_bit_double();
            }
            if (s.borders.size() < 6) s.borders.push_back(b);
        }
    }
    s.id = m.read_bit_long();
    s.type = m.read_bit_long();
    s.name = read_record_text(r);
    return s;
}

std::int16_t alignment_or_centre(std::int32_t a) { return a >= 1 && a <= 9 ? static_cast<std::int16_t>(a) : 5; }

void apply_cell_style_to_row(RowCellStyle& row, const CellStyle& s) {
    row.data_type = s.data_type;
    row.unit_type = s.unit_type;
    row.format_string = s.format;
    row.alignment = alignment_or_centre(s.alignment);
    row.text_color = s.content_color;
    row.text_style_handle = s.text_style.is_null() ? std::nullopt : std::optional(s.text_style);
    row.text_height = s.text_height;
    if (s.background.kind() != Color::Kind::ByEntity) {
        row.fill_color = s.background;
        row.background_fill = true;
    } else {
        row.background_fill = false;
    }
    // One edge bit names the row border it replaces.
    TableCellBorder* by_bit[] = {&row.top,  &row.inside_horizontal, &row.bottom,
                                 &row.left, &row.inside_vertical,   &row.right};
    for (const CellStyleBorder& b : s.borders) {
        const auto bits = static_cast<std::uint32_t>(b.edge_flags) & 0x3F;
        if (bits == 0 || std::popcount(bits) != 1 || static_cast<std::uint32_t>(b.edge_flags) != bits) continue;
        TableCellBorder& t = *by_bit[std::countr_zero(bits)];
        t.value8 = std::bit_cast<std::uint64_t>(b.spacing);
        t.line_weight = b.weight;
        t.color = b.color;
        t.value32 = b.overrides;
        t.flag = b.type != 2;
        t.hidden = b.hidden;
    }
}

NamedTableCellStyle named(const CellStyle& s) {
    NamedTableCellStyle n;
    n.name = s.name;
    apply_cell_style_to_row(n.style, s);
    n.data.id = s.id;
    n.data.class_id = s.type;
    n.data.name = s.name;
    return n;
}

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

NamedTableCellStyle read_named_table_cell_style(DwgMergedReader& r) { return named(read_cell_style(r)); }

TableStyle read_table_style(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    TableStyle s = TableStyle::make({});
    if (dwg < DwgVersion::AC24) {
        s.description = read_record_text(r);
        s.flow_direction = m.read_bit_short() == 1 ? 1 : 0;
        s.flags = m.read_bit_short();
        s.horizontal_margin = m.read_bit_double();
        s.vertical_margin = m.read_bit_double();
        s.title_suppressed = m.read_bit();
        s.header_suppressed = m.read_bit();
        // The rows come in the order the DXF object lists them, so that a
        // converted drawing keeps each row's settings in its place.
        for (RowCellStyle* row : {&s.data_row, &s.header_row, &s.title_row}) read_legacy_row(*row, r, dwg);
    } else {
        s.style_version = m.read_byte();
        s.description = read_record_text(r);
        s.value1 = m.read_bit_long();
        s.flags = static_cast<std::int16_t>(s.value1 & 0xFFFF);
        s.title_suppressed = (s.flags & 1) != 0;
        s.header_suppressed = (s.flags & 2) != 0;
        s.value2 = m.read_bit_long();
        s.template_table = read_h(r);
        const CellStyle own = read_cell_style(r);
        s.horizontal_margin = own.horizontal_margin;
        s.vertical_margin = own.vertical_margin;
        apply_cell_style_to_row(s.data_row, own);
        s.own_cell_style = named(own).data;
        // At most 64 named cell styles are kept; the rest are read and
        // dropped.
        const std::int64_t count = r.read_count();
        for (std::int64_t i = 0; i < count && !r.has_error(); ++i) {
            (void)m.read_bit_long();
            const CellStyle c = read_cell_style(r);
            if (i >= 64) continue;
            if (c.name == "_DATA") apply_cell_style_to_row(s.data_row, c);
            else if (c.name == "_HEADER") apply_cell_style_to_row(s.header_row, c);
            else if (c.name == "_TITLE") apply_cell_style_to_row(s.title_row, c);
            s.named_cell_styles.push_back(named(c));
        }
    }
    if (s.title_suppressed) s.flags |= 1;
    if (s.header_suppressed) s.flags |= 2;
    s.title_suppressed = (s.flags & 1) != 0;
    s.header_suppressed = (s.flags & 2) != 0;
    return s;
}

Material read_material(DwgMergedReader& r, DwgVersion dwg) {
    Material x;
    object_walk::Reading io{r, dwg, r.main().version()};
    object_walk::walk(io, x);
    return x;
}

VisualStyle read_visual_style(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    VisualStyle s;
    s.description = read_record_text(r);
    s.style_type = static_cast<std::int16_t>(m.read_bit_long());
    auto& out = s.stored_properties;
    auto integer = [&] {
        const std::int32_t v = m.read_bit_long();
        out.push_back({v, m.read_bit_short()});
    };
    auto real = [&] {
        const double v = m.read_bit_double();
        out.push_back({v, m.read_bit_short()});
    };
    auto colour = [&] {
        const Color v = read_color(r);
        out.push_back({v, m.read_bit_short()});
    };
    auto flag = [&] {
        const bool v = m.read_bit();
        out.push_back({v, m.read_bit_short()});
    };
    if (dwg < DwgVersion::AC24) {
        object_walk::Reading io{r, dwg, dxf};
        object_walk::legacy_visual_style(io, s, out);
        s.flags = 0;
        return s;
    }
    s.flags = m.read_bit_short();
    s.internal_use = m.read_bit();
    auto run = [&](std::string_view kinds) {
        for (const char k : kinds) {
            switch (k) {
            case 'I': integer(); break;
            case 'D': real(); break;
            case 'C': colour(); break;
            case 'T': {
                std::string v = read_record_text(r);
                out.push_back({std::move(v), m.read_bit_short()});
                break;
            }
            default: flag(); break;
            }
        }
    };
    run("IIIIDDCIICCIIDICDIIICIIIBIDI");
    if (dxf >= DxfVersion::AC1027) run("BBBBBBBBBIDDICIICBIIIBICDITBDD");
    // The named settings follow their places in the list.
    take_visual_style_settings(s);
    return s;
}

}  // namespace plotwerk::io::dwg::object_reader::objects
