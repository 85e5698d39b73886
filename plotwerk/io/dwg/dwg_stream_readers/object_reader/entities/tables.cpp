/*
 * Reads table entities in two layouts. After the insert fields, read_table from AC24 on walks the
 * table head and takes columns, rows and cells from read_table_content, whose cells nest their
 * contents, style and geometry. Earlier records give widths and heights first, then one run of
 * cells through read_legacy_table_cell, then the overrides of the whole table. Calls must keep the
 * order of the record, since every optional field moves what follows it, and the counted loops
 * stop once a stream has failed.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/tables.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/cell_values.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk_table.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

// The bounded counts and the field readers every entity decoder shares.
using namespace detail;

namespace {

// The fewest main-data bits one item of each list can take, which bounds
// how many items a record can really hold.
constexpr std::int64_t kMinColumnBits = 12;
constexpr std::int64_t kMinRowBits = 14;
constexpr std::int64_t kMinCellBits = 18;
// Three fields at their shortest, 2 bits each: the type, the attribute count and the format word.
constexpr std::int64_t kMinContentBits = 6;
// Ten bit doubles (two points of three, then four sizes) and one bit long, each at least 2 bits:
// 11 * 2 = 22.
constexpr std::int64_t kMinGeometryBits = 22;
constexpr std::int64_t kMinCustomItemBits = 4;
// The type short 2, the flag byte 8, two single bits, two spans and the rotation at 2 each, and
// the override bit: 2 + 8 + 2 + 6 + 1 = 19. A field added to or taken from every legacy cell
// changes this sum.
constexpr std::int64_t kMinLegacyCellBits = 19;
constexpr std::int64_t kMinBitDoubleBits = 2;

// Keeps the bit pattern, so -1 becomes 0xFFFFFFFF and flag words can be tested and shifted as
// unsigned.
std::uint32_t u32(std::int32_t v) { return static_cast<std::uint32_t>(v); }

void read_custom_items(DwgMergedReader& r, DwgVersion dwg, std::vector<TableCustomData>& out) {
    const std::int64_t count = checked_items(r, r.main().read_bit_long(), kMinCustomItemBits);
    for (std::int64_t i = 0; i < count && more(r); ++i) {
        TableCustomData item;
        item.name = read_tv(r);
        item.value = read_cad_value_with_schema(r, dwg, true);
        out.push_back(std::move(item));
    }
}

CellContentGeometry read_geometry(DwgBitReader& m) {
    CellContentGeometry g;
    const DwgPoint3 a = m.read_3bit_double();
    const DwgPoint3 b = m.read_3bit_double();
    g.distance_to_top_left = {a.x, a.y, a.z};
    g.distance_to_center = {b.x, b.y, b.z};
    g.content_width = m.read_bit_double();
    g.content_height = m.read_bit_double();
    g.width = m.read_bit_double();
    g.height = m.read_bit_double();
    g.flags = m.read_bit_long();
    return g;
}

CellContent read_content(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    CellContent c = default_cell_content();
    // The code decides which field follows: a value, a field handle or a block handle. Any other
    // code has none and gives type 0, but the attributes and the format word are still read.
    switch (m.read_bit_long()) {
    case 1:
        c.content_type = 1;
        c.value = read_cad_value_with_schema(r, dwg, true);
        c.value_type = static_cast<std::int32_t>(c.value.value_type);
        break;
    case 2:
        c.content_type = 2;
        c.field_handle = read_optional_h(r);
        break;
    case 4:
        c.content_type = 4;
        c.block_handle = read_optional_h(r);
        break;
    default: c.content_type = 0; break;
    }
    const std::int64_t attributes = r.read_count();
    for (std::int64_t i = 0; i < attributes && more(r); ++i) {
        TableAttribute a;
        a.definition = read_h(r);
        a.text = read_tv(r);
        a.value = m.read_bit_long();
        c.attributes.push_back(std::move(a));
    }
    // A nonzero word announces a format, which is laid over the defaults that c started from.
    if (m.read_bit_short() != 0) apply_content_format(read_cell_content_format(r), c);
    return c;
}

TableCell read_cell(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    TableCell cell;
    cell.extended_flags = m.read_bit_long();
    cell.text = read_tv(r);
    cell.override_flags = m.read_bit_long();
    read_custom_items(r, dwg, cell.custom_data);
    // The link handle and values are in the record only when this word is 1; link_values has a
    // fixed length, so no count comes before them.
    if (m.read_bit_long() == 1) {
        cell.link_flags = 1;
        cell.data_link_handle = read_optional_h(r);
        for (auto& v : cell.link_values) v = m.read_bit_long();
    }
    const std::int64_t contents = checked_items(r, m.read_bit_long(), kMinContentBits);
    for (std::int64_t i = 0; i < contents && more(r); ++i) cell.contents.push_back(read_content(r, dwg));
    cell.style = read_cell_style(r);
    // A cell that holds a block is a block cell, as the DXF form has it; so
    // is one without contents whose style sets a block scale.
    const bool block = std::any_of(cell.contents.begin(), cell.contents.end(),
                                   [](const CellContent& c) { return c.content_type == 4; }) ||
                       (cell.contents.empty() && cell.style &&
                        (cell.style->content_override_flags & kBlockScaleProperty) != 0);
    // Derived, not read: contents of types 1 and 4 give 2, a single content of type 1 gives 1.
    cell.cell_type = block ? 2 : 1;
    cell.style_id = u32(m.read_bit_long());
    if (m.read_bit_long() != 0) {
        cell.geometry_flags = u32(m.read_bit_long());
        cell.value_40 = m.read_bit_double();
        cell.value_41 = m.read_bit_double();
        cell.third_handle = read_optional_h(r);
        const std::int64_t count = checked_items(r, m.read_bit_long(), kMinGeometryBits);
        // Holds the checked count, which can be larger than geometries.size() when a read error
        // ends the loop early.
        cell.geometry_count = static_cast<std::uint32_t>(count);
        for (std::int64_t i = 0; i < count && more(r); ++i) {
            const CellContentGeometry g = read_geometry(m);
            // Geometry i belongs to content i, but the two counts are read separately. With two
            // contents and three geometries, the third is kept in geometries alone.
            if (static_cast<std::size_t>(i) < cell.contents.size()) cell.contents[static_cast<std::size_t>(i)].geometry = g;
            cell.geometries.push_back(g);
        }
        if (!cell.geometries.empty()) cell.geometry = cell.geometries.front();
    }
    return cell;
}

// A negative index becomes 0; a direct cast would turn -1 into 2^64 - 1.
std::uint64_t widened(std::int32_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// The override data of one cell of the older layout, as a cell style.
CellStyle read_legacy_overrides(DwgMergedReader& r, std::int16_t& virtual_edge) {
    DwgBitReader& m = r.main();
    CellStyle s = dxf::default_cell_style();
    const std::uint32_t flags = u32(m.read_bit_long());
    // Written for every cell with overrides, whatever the flags say.
    virtual_edge = m.read_byte();
    s.style_type = 1;
    s.legacy = true;
    // In the form a DXF read gives too, which the conversion for the later
    // layout takes.
    s.legacy_override_flags = flags;
    s.property_override_flags = legacy_override_properties(flags);
    // Each flag tells whether its field is in the record at all, so these tests must stay in
    // stream order: a field skipped or swapped shifts all later reads. Fields without a flag keep
    // the default style's value.
    if (flags & kLegacyAlignment) s.alignment = m.read_bit_short();
    // The stored bit is inverted: a set bit gives background_fill false.
    if (flags & kLegacyFill) s.background_fill = !m.read_bit();
    if (flags & kLegacyFillColor) s.background_color = read_cmc(r);
    if (flags & kLegacyTextColor) s.content_color = read_cmc(r);
    if (flags & kLegacyTextStyle) s.text_style = read_optional_h(r);
    if (flags & kLegacyTextHeight) s.text_height = m.read_bit_double();
    // The borders top, right, bottom, left.
    for (unsigned k = 0; k < 4; ++k) {
        CellBorder& b = s.borders[k];
        if (flags & legacy_border_color_bit(k)) b.color = read_cmc(r);
        // One flag covers two shorts, the weight and the visibility after it, and both must be
        // read even when the border stays visible.
        if (flags & legacy_border_weight_bit(k)) {
            b.line_weight = line_weight_from_word(m.read_bit_short());
            if (m.read_bit_short() == 0) b.visible = false;
        }
    }
    return s;
}

template <typename T, typename Read>
std::optional<TableOverrideGroup<T>> read_border_group(DwgMergedReader& r, Read read) {
    // A clear bit means no group, which differs from a group that is present with flags of 0 and
    // so holds no values.
    if (!r.main().read_bit()) return std::nullopt;
    TableOverrideGroup<T> g;
    g.flags = u32(r.main().read_bit_long());
    // Values are stored packed, without gaps: flags 0x11 give two values, the second belonging to
    // bit 4. A user of the group has to walk flags in the same order to match them up.
    for (unsigned bit = 0; bit < 18; ++bit)
        if (g.flags & (1u << bit)) g.values.push_back(read());
    return g;
}

LegacyTableOverrides read_table_overrides(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    LegacyTableOverrides o;
    o.flags = u32(m.read_bit_long());
    // Covers three neighbouring bits: first = 0x20 tests 0x20, 0x40 and 0x80 and stops at 0x100,
    // where the next call begins. The lists are packed too, so o.flags is needed to tell which
    // entry is whose.
    const auto each = [&](std::uint32_t first, auto read) {
        for (std::uint32_t bit = first; bit < first << 3; bit <<= 1)
            if (o.flags & bit) read();
    };
    if (o.flags & 0x1) o.title_suppressed = m.read_bit();
    if (o.flags & 0x2) o.header_suppressed = m.read_bit();
    if (o.flags & 0x4) o.flow_direction = m.read_bit_short();
    if (o.flags & 0x8) o.horizontal_margin = m.read_bit_double();
    if (o.flags & 0x10) o.vertical_margin = m.read_bit_double();
    each(0x20, [&] { o.text_colors.push_back(read_cmc(r)); });
    each(0x100, [&] { o.fill_on.push_back(m.read_bit()); });
    each(0x800, [&] { o.fill_colors.push_back(read_cmc(r)); });
    each(0x4000, [&] { o.alignments.push_back(m.read_bit_short()); });
    each(0x20000, [&] { o.handles.push_back(read_h(r)); });
    each(0x100000, [&] { o.text_heights.push_back(m.read_bit_double()); });
    return o;
}

// What a column and a row hold after their name or cells: the custom
// data word and items, the style, the style id and the width or height.
template <typename Line>
void read_line_tail(DwgMergedReader& r, DwgVersion dwg, Line& line, double& size) {
    DwgBitReader& m = r.main();
    line.value1 = m.read_bit_long();
    read_custom_items(r, dwg, line.custom_data);
    line.style = read_cell_style(r);
    line.value2 = m.read_bit_long();
    // size refers to a member of line itself, the width or the height, which lets one body serve
    // columns and rows.
    size = m.read_bit_double();
}

}  // namespace

TableContentData read_table_content(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    TableContentData d;
    d.name = read_tv(r);
    d.description = read_tv(r);
    const std::int64_t columns = checked_items(r, m.read_bit_long(), kMinColumnBits);
    for (std::int64_t i = 0; i < columns && more(r); ++i) {
        TableColumn c;
        c.name = read_tv(r);
        read_line_tail(r, dwg, c, c.width);
        d.columns.push_back(std::move(c));
    }
    const std::int64_t rows = checked_items(r, m.read_bit_long(), kMinRowBits);
    for (std::int64_t i = 0; i < rows && more(r); ++i) {
        TableRow row;
        // Checked anew for each row against the bits left at that moment, so earlier rows have
        // already used up their share.
        const std::int64_t cells = checked_items(r, m.read_bit_long(), kMinCellBits);
        for (std::int64_t k = 0; k < cells && more(r); ++k) row.cells.push_back(read_cell(r, dwg));
        // The row's tail comes after its cells, whereas a column's follows its name directly.
        read_line_tail(r, dwg, row, row.height);
        d.rows.push_back(std::move(row));
    }
    const std::int64_t fields = r.read_count();
    for (std::int64_t i = 0; i < fields && more(r); ++i) d.field_refs.push_back(read_h(r));
    d.cell_style = read_cell_style(r);
    // Four bit longs of at least 2 bits each make 8 bits a range.
    const std::int64_t ranges = checked_items(r, m.read_bit_long(), 8);
    for (std::int64_t i = 0; i < ranges && more(r); ++i) {
        MergedRangeData g;
        g.first_row = widened(m.read_bit_long());
        g.first_column = widened(m.read_bit_long());
        g.last_row = widened(m.read_bit_long());
        g.last_column = widened(m.read_bit_long());
        d.merged_ranges.push_back(g);
    }
    d.table_style = read_h(r);
    return d;
}

TableCell read_legacy_table_cell(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    TableCell cell;
    const std::int16_t type = m.read_bit_short();
    // Types other than 2 are stored as 1, but the branches below test the raw type: a type of 0
    // gives cell_type 1 and reads neither text nor block.
    cell.cell_type = type == 2 ? 2 : 1;
    cell.cell_flags = m.read_byte();
    cell.merged = m.read_bit() ? 1 : 0;
    cell.autofit = m.read_bit() ? 1 : 0;
    cell.column_span = m.read_bit_long();
    cell.row_span = m.read_bit_long();
    cell.rotation = m.read_bit_double();
    // Its meaning depends on the type: in a block cell it is the block, in a text cell its
    // presence means that no inline text follows.
    cell.first_handle = read_optional_h(r);
    if (type == 1) {
        // From AC1021 on no text is read here. The plain string is dressed up as a typed string
        // value, so that later code finds the same shape as in contents read with a schema.
        if (!cell.first_handle && dxf < DxfVersion::AC1021) {
            CellContent c = default_cell_content();
            c.content_type = 1;
            c.value.text = read_tv(r);
            c.value.formatted_text = c.value.text;
            c.value.raw_data_type = 4;
            c.value.value_type = CellValueType::String;
            c.value_type = static_cast<std::int32_t>(CellValueType::String);
            cell.contents.push_back(std::move(c));
        }
    } else if (type == 2) {
        cell.block_scale = m.read_bit_double();
        CellContent c = default_cell_content();
        c.content_type = 4;
        c.block_handle = cell.first_handle;
        if (m.read_bit()) {
            const std::int64_t count = r.checked_count(m.read_bit_short());
            for (std::int64_t i = 0; i < count && more(r); ++i) {
                TableAttribute a;
                a.definition = read_h(r);
                // The value comes before the text here and is a short; read_content reads the text
                // first and then a long.
                a.value = m.read_bit_short();
                a.text = read_tv(r);
                c.attributes.push_back(std::move(a));
            }
        }
        cell.contents.push_back(std::move(c));
    }
    if (m.read_bit()) cell.style = read_legacy_overrides(r, cell.virtual_edge);
    // This version adds a typed value after the overrides. In a block cell it becomes the second
    // content, behind the block.
    if (dwg == DwgVersion::AC21) {
        cell.extended_flags = m.read_bit_long();
        CellContent c = default_cell_content();
        c.content_type = 1;
        c.value = read_cad_value_with_schema(r, DwgVersion::AC21, true);
        c.value_type = static_cast<std::int32_t>(c.value.value_type);
        cell.contents.push_back(std::move(c));
    }
    return cell;
}

TableEntityData read_table(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    TableEntityData d;
    // The insert fields open the record in both layouts, so they are read before the version
    // decides the rest.
    d.insert = read_insert(r, dwg);
    if (dwg >= DwgVersion::AC24) {
        entity_walk::Reading io{r, dwg, dxf};
        // The embedded content is always in the AC1024 form.
        entity_walk::walk_table_head(
            io, d, [&] { static_cast<TableContentData&>(d) = read_table_content(r, DwgVersion::AC24); });
        return d;
    }

    d.table_value_flags = m.read_bit_short();
    d.horizontal_direction = m.read_3bit_double();
    std::int64_t columns = checked_items(r, m.read_bit_long(), kMinBitDoubleBits);
    std::int64_t rows = checked_items(r, m.read_bit_long(), kMinBitDoubleBits);
    // Every cell of the grid has its own record, so the grid must fit too.
    std::int64_t cells = 0;
    // INT64_MAX takes the place of a product too large to hold, so the test below sees a huge
    // count and not a wrapped, small one.
    if (__builtin_mul_overflow(columns, rows, &cells)) cells = INT64_MAX;
    // A grid of 10 columns and 20 rows has 200 cells and needs 200 * 19 = 3800 main bits. If it
    // does not fit, both counts become 0 together, so no partial grid is built.
    if (r.checked_count(cells) != cells || (cells > 0 && r.checked_main_count(cells, kMinLegacyCellBits) != cells))
        columns = rows = 0;
    for (std::int64_t i = 0; i < columns && more(r); ++i) {
        TableColumn c;
        c.width = m.read_bit_double();
        d.columns.push_back(std::move(c));
    }
    for (std::int64_t i = 0; i < rows && more(r); ++i) {
        TableRow row;
        row.height = m.read_bit_double();
        d.rows.push_back(std::move(row));
    }
    d.table_style = read_h(r);
    // The cells come after the table style, row by row, with no count of their own: the columns
    // and rows read above set how many there are. A read error ends the run and can leave later
    // rows with fewer cells.
    if (!d.columns.empty())
        for (TableRow& row : d.rows)
            for (std::size_t c = 0; c < d.columns.size() && more(r); ++c)
                row.cells.push_back(read_legacy_table_cell(r, dwg, dxf));
    if (m.read_bit()) d.legacy_overrides = read_table_overrides(r);
    // The three border groups follow one another as color, weight and visibility, each with its
    // own presence bit, so each must be read even when the one before is absent.
    d.border_color_overrides = read_border_group<Color>(r, [&] { return read_cmc(r); });
    d.border_line_weight_overrides =
        read_border_group<LineWeight>(r, [&] { return line_weight_from_word(m.read_bit_short()); });
    d.border_visibility_overrides = read_border_group<bool>(r, [&] { return m.read_bit_short() != 0; });
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
