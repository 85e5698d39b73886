/*
 * Turns the model's table contents, cell style maps and single values into DXF groups. A table
 * content is written from the outside in: columns, then rows with their cells, contents and
 * formats, then the merged ranges, and the values inside go through write_cell_value. The
 * functions that take a StickyWriter write into the caller's stream, while those that return
 * PreservedPairs run the same code on a local PairCollector and move its pairs out. Results of
 * single writes are mostly ignored because the writer keeps its failure, so the last write or
 * status() reports it. A group code often has several meanings, which makes the order of the
 * writes part of the format.
 */
#include "plotwerk/io/dxf/writer/table_groups.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <string>

#include <fmt/format.h>

#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/table_geometry_fields.hpp"
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "support/saturating_cast.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/pair_collector.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// The 420 group with the packed RGB value follows 62 for an RGB colour alone. The content, grid
// and table formats further down call write_color_i16 directly and do not pass through here.
DxfResult<void> write_colour(StickyWriter& w, const Color& c) {
    write_color_i16(w, 62, c);
    if (c.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(c.rgb_value()));
    return w.status();
}

// Whether the groups a style was read with still give its model values:
// then they are written as they came, with what the model has no place for.
bool groups_still_hold(const NamedTableCellStyle& s) {
    // A style with no stored groups has nothing to replay, so it must be built from its values.
    if (s.data.pairs.empty()) return false;
    reader::CellStyleMapRules rules;
    // The stored groups are read again with the reader's own rules, so the comparison below sees
    // what a reader would make of them. If the text height was 0.18 when read and is now 0.25, the
    // second reading still gives 0.18, the styles differ and the stored groups are dropped.
    for (const auto& [code, text] : s.data.pairs) rules.take(DxfCodePair(code, text));
    const std::vector<NamedTableCellStyle> again = rules.finish();
    // Groups that give no style, or more than one, cannot stand for this single style.
    if (again.size() != 1) return false;
    NamedTableCellStyle a = again.front();
    // Without a fill the fill colour is no value of the style.
    if (!a.style.background_fill && !s.style.background_fill) a.style.fill_color = s.style.fill_color;
    // The id, class id and inner name are compared as well, because they are written into the
    // groups too and a change to one of them alone must also force a rebuild.
    return a.name == s.name && a.style == s.style && a.data.id == s.data.id && a.data.class_id == s.data.class_id &&
           a.data.name == s.data.name;
}

// One style from its model values, in the layout the binary form gives
// them: a filled table format whose content format carries the row
// style's text settings, no margins, and the six borders in edge order.
DxfResult<void> write_cell_style_from_values(StickyWriter& w, const NamedTableCellStyle& s) {
    const RowCellStyle& row = s.style;
    // The inner name wins over the model's name. The choice is made once because it decides the 92
    // group of the table format and is also the name written at the end.
    const std::string& name = s.data.name.empty() ? s.name : s.data.name;
    w.write_string(300, "CELLSTYLE");
    w.write_string(1, "TABLEFORMAT_BEGIN");
    w.write_i32(90, 5);
    w.write_i16(170, 1);
    w.write_i32(91, 0);
    w.write_i32(92, name == "_TITLE" ? 32768 : 0);
    // Without a fill the stored fill colour is ignored and by-entity is written, which fits
    // groups_still_hold, where that colour does not count either.
    write_colour(w, row.background_fill ? row.fill_color : Color::by_entity());
    w.write_i32(93, 1);
    w.write_string(300, "CONTENTFORMAT");
    w.write_string(1, "CONTENTFORMAT_BEGIN");
    w.write_i32(90, 0);
    w.write_i32(91, 0);
    w.write_i32(92, row.data_type);
    w.write_i32(93, row.unit_type);
    w.write_string(300, row.format_string);
    // These two are the rotation and the scale, as in write_content_format; a row style has
    // neither, so they get the neutral 0 and 1.
    w.write_double(40, 0.0);
    w.write_double(140, 1.0);
    w.write_i32(94, row.alignment);
    write_colour(w, row.text_color);
    w.write_handle(340, row.text_style_handle.value_or(Handle{}));
    w.write_double(144, row.text_height);
    w.write_string(309, "CONTENTFORMAT_END");
    // A 171 of 0 means that no margin block follows, the same rule as in write_table_format.
    w.write_i16(171, 0);
    // The position in this list sets the 95 tag below: the first border gets 1, the third (bottom)
    // 4 and the last (right) 32. Moving an entry gives a border another edge, and adding one also
    // needs a new count in the 94 group.
    const TableCellBorder* borders[] = {&row.top, &row.inside_horizontal, &row.bottom,
                                        &row.left, &row.inside_vertical, &row.right};
    w.write_i32(94, 6);
    std::int32_t edge = 1;
    for (const TableCellBorder* b : borders) {
        w.write_i32(95, edge);
        edge <<= 1;
        w.write_string(302, "GRIDFORMAT");
        w.write_string(1, "GRIDFORMAT_BEGIN");
        w.write_i32(90, b->value32);
        w.write_i32(91, b->flag ? 1 : 2);
        write_colour(w, b->color);
        w.write_i32(92, b->line_weight.to_dxf());
        w.write_handle(340, Handle{});
        w.write_i32(93, b->hidden ? 1 : 0);
        // The eight stored bytes are the bit pattern of a double, so they are reinterpreted, not
        // converted: 0x3FF0000000000000 comes out as 1.0.
        w.write_double(40, std::bit_cast<double>(b->value8));
        w.write_string(309, "GRIDFORMAT_END");
    }
    w.write_string(309, "TABLEFORMAT_END");
    w.write_string(1, "CELLSTYLE_BEGIN");
    w.write_i32(90, s.data.id);
    w.write_i32(91, s.data.class_id);
    w.write_string(300, name);
    return w.write_string(309, "CELLSTYLE_END");
}

// ---- table content ----

bool single_bit(std::uint32_t v, std::uint32_t highest) noexcept { return v != 0 && std::has_single_bit(v) && v <= highest; }

// The stored kind, or the raw code when the kind is 0 and the raw code is
// not one of the kinds.
std::uint32_t written_code(std::uint32_t kind, std::int32_t raw, std::uint32_t highest) noexcept {
    // With highest 512, kind 0 and raw 3 give 3, as two set bits are no kind, and raw 1024 is kept
    // because it lies above the highest. Raw 4 with kind 0 gives 0, since 4 is a known kind and
    // the model's own 0 then counts. A negative raw code survives the trip through unsigned and is
    // written back as the same negative number.
    const auto r = static_cast<std::uint32_t>(raw);
    return kind == 0 && !single_bit(r, highest) ? r : kind;
}

// Writes the value alone, under the group that the type selects. A type with no case, such as a
// raw code kept by written_code, writes nothing, and a missing number, point or handle becomes 0,
// the origin or the null handle.
DxfResult<void> write_value_groups(StickyWriter& w, const CellValue& v, std::uint32_t type, bool with_size) {
    switch (type) {
    case 0:
    // The fraction is cut towards zero, so 2.9 gives 2 and -2.9 gives -2, and a number outside the
    // 32-bit range is held at its nearest end.
    case 1: return w.write_i32(91, support::saturating_cast<std::int32_t>(std::trunc(v.number.value_or(0.0))));
    case 2: return w.write_double(140, v.number.value_or(0.0));
    case 4:
    case 512: return w.write_string(1, v.text);
    case 8:
        // The byte count must come before the 310 chunks, as it gives their total length.
        w.write_i32(92, static_cast<std::int32_t>(std::min<std::size_t>(v.bytes.size(), 0x7FFFFFFF)));
        return write_binary_chunks(w, 310, v.bytes);
    case 16:
    case 32: {
        // A stored size of 0 falls back to the size of the coordinates as doubles: two of 8 bytes
        // make 16, three make 24. Field values leave this group out.
        if (with_size) w.write_i32(92, v.size != 0 ? v.size : (type == 16 ? 16 : 24));
        const Vector3 p = v.point.value_or(Vector3{});
        w.write_double(11, p.x);
        w.write_double(21, p.y);
        if (type == 32) w.write_double(31, p.z);
        return w.status();
    }
    case 64: return w.write_handle(330, v.object_handle.value_or(Handle{}));
    default: return w.status();
    }
}

// Writes a value up to, but not including, its closing 304 ACVALUE_END group, which is left to the
// caller. A new caller must add it where the format needs one.
DxfResult<void> write_cell_value(StickyWriter& w, DxfVersion version, const CellValue& v, bool with_size) {
    const std::uint32_t type = written_code(static_cast<std::uint32_t>(v.value_type), v.raw_data_type, 512);
    if (version < DxfVersion::AC1021) {
        // Before AC1021 the form is just the type and the value, and bit 512 is taken out of the
        // type. A type of 512 thus becomes 0 and goes out as a 91 group, while a raw 516 becomes 4
        // and goes out as text.
        const std::uint32_t cleared = type & ~512u;
        w.write_i32(90, static_cast<std::int32_t>(cleared));
        return write_value_groups(w, v, cleared, with_size);
    }
    const std::uint32_t unit = written_code(v.unit_type, v.raw_unit_type, 32);
    w.write_i32(93, v.format_flags);
    w.write_i32(90, static_cast<std::int32_t>(type));
    // Bit 1 of the format flags means that there is no value: the 90 group still names the type,
    // but no value group follows it.
    if ((v.format_flags & 1) == 0) write_value_groups(w, v, type, with_size);
    w.write_i32(94, static_cast<std::int32_t>(unit));
    w.write_string(300, v.format);
    // Unit 12 has no 302 group. As 12 has two bits set, written_code lets it through as a raw code
    // when the unit kind is 0.
    if (unit != 12) w.write_string(302, v.formatted_text);
    return w.status();
}

// Columns, rows and cells share this block, and it is written even when empty, with a count of 0
// between its markers. The capped count also bounds the loop, so the 90 group and the number of
// entries agree.
DxfResult<void> write_custom_data(StickyWriter& w, DxfVersion version, const std::vector<TableCustomData>& data) {
    w.write_string(301, "CUSTOMDATA");
    w.write_string(1, "DATAMAP_BEGIN");
    const std::size_t n = std::min<std::size_t>(data.size(), 0x7FFFFFFF);
    w.write_i32(90, static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.write_string(300, data[i].name);
        w.write_string(301, "DATAMAP_VALUE");
        write_cell_value(w, version, data[i].value, true);
        w.write_string(304, "ACVALUE_END");
    }
    return w.write_string(309, "DATAMAP_END");
}

// The groups of a content format, from a content or a cell style.
struct FormatValues {
    // The references point into the content or style it was made from, so it must not outlive that
    // object; the callers pass it straight to write_content_format. Both format_of overloads fill
    // it by position, so swapping two fields of one type, such as rotation and scale, would still
    // compile.
    std::uint32_t override_flags, property_flags, data_type, unit_type;
    const std::string& format;
    double rotation, scale;
    std::uint32_t alignment;
    const Color& color;
    const std::optional<Handle>& text_style;
    const std::string& text_style_name;
    double text_height;
};

FormatValues format_of(const CellContent& c) {
    return {static_cast<std::uint32_t>(c.content_flags), c.content_property_flags, c.value_data_type, c.value_unit_type,
            c.value_format, c.rotation, c.scale, c.alignment, c.content_color, c.text_style, c.text_style_name,
            c.text_height};
}

FormatValues format_of(const CellStyle& s) {
    // Going through uint16_t keeps the upper half clear: an alignment of -1 becomes 65535 and not
    // 4294967295.
    return {s.content_override_flags, s.content_property_flags, s.value_data_type, s.value_unit_type,
            s.value_format, s.rotation, s.block_scale, static_cast<std::uint32_t>(static_cast<std::uint16_t>(s.alignment)),
            s.content_color, s.text_style, s.text_style_name, s.text_height};
}

// Tells whether a format value differs from its neutral one: scale 1, colour by block, height
// 0.18, the rest zero or empty. When none does, write_content leaves the format block out, so a
// new format field has to be tested here or it is lost when it is the only one set.
bool has_format(const CellContent& c) {
    return c.content_flags != 0 || c.content_property_flags != 0 || c.value_data_type != 0 || c.value_unit_type != 0 ||
           !c.value_format.empty() || c.rotation != 0.0 || c.scale != 1.0 || c.alignment != 0 ||
           c.content_color != Color::by_block() || c.text_style || !c.text_style_name.empty() || c.text_height != 0.18;
}

DxfResult<void> write_content_format(StickyWriter& w, const FormatValues& f) {
    w.write_string(300, "CONTENTFORMAT");
    w.write_string(1, "CONTENTFORMAT_BEGIN");
    w.write_i32(90, static_cast<std::int32_t>(f.override_flags));
    w.write_i32(91, static_cast<std::int32_t>(f.property_flags));
    w.write_i32(92, static_cast<std::int32_t>(f.data_type));
    w.write_i32(93, static_cast<std::int32_t>(f.unit_type));
    w.write_string(300, f.format);
    w.write_double(40, f.rotation);
    w.write_double(140, f.scale);
    w.write_i32(94, static_cast<std::int32_t>(f.alignment));
    write_color_i16(w, 62, f.color);
    // The handle wins over the name. Only when both are missing is the null handle written, so
    // there is one text style group in each case.
    if (f.text_style) w.write_handle(340, *f.text_style);
    else if (!f.text_style_name.empty()) w.write_string(7, f.text_style_name);
    else w.write_handle(340, Handle{});
    w.write_double(144, f.text_height);
    return w.write_string(309, "CONTENTFORMAT_END");
}

DxfResult<void> write_grid_format(StickyWriter& w, std::int32_t tag, const CellBorder& b) {
    // The tag says which edge the grid belongs to: a bit of the border mask for the four model
    // borders, the stored tag for an extra one.
    w.write_i32(95, tag);
    w.write_string(302, "GRIDFORMAT");
    w.write_string(1, "GRIDFORMAT_BEGIN");
    w.write_i32(90, static_cast<std::int32_t>(b.border_flags));
    w.write_i32(91, b.border_type);
    write_color_i16(w, 62, b.color);
    w.write_i32(92, b.line_weight.to_dxf());
    w.write_handle(340, b.handle.value_or(Handle{}));
    // 0 is a visible border, as the reader takes it.
    w.write_i32(93, b.visible ? 0 : 1);
    w.write_double(40, b.double_line_spacing);
    return w.write_string(309, "GRIDFORMAT_END");
}

// The default flags count only when there is no style: 1 for a cell, 2 for a row, 3 for a column
// and 4 for the whole table. The 170 group then is 0 and the block closes at once; with a style it
// is 1 and the full format follows.
DxfResult<void> write_table_format(StickyWriter& w, const std::optional<CellStyle>& style, std::int32_t default_flags) {
    w.write_string(1, "TABLEFORMAT_BEGIN");
    if (!style) {
        w.write_i32(90, default_flags);
        w.write_i16(170, 0);
        return w.write_string(309, "TABLEFORMAT_END");
    }
    const CellStyle& s = *style;
    w.write_i32(90, s.style_type);
    w.write_i16(170, 1);
    w.write_i32(91, static_cast<std::int32_t>(s.property_override_flags));
    w.write_i32(92, static_cast<std::int32_t>(s.property_flags));
    write_color_i16(w, 62, s.background_color);
    w.write_i32(93, static_cast<std::int32_t>(s.content_layout_flags));
    write_content_format(w, format_of(s));
    w.write_i16(171, static_cast<std::int16_t>(s.margin_override_flags));
    // The six margin values share group 40, so their order is all that tells them apart.
    if (s.margin_override_flags != 0) {
        w.write_string(301, "MARGIN");
        w.write_string(1, "CELLMARGIN_BEGIN");
        for (double m : {s.margin_left, s.margin_top, s.margin_right, s.margin_bottom, s.spacing_horizontal,
                         s.spacing_vertical})
            w.write_double(40, m);
        w.write_string(309, "CELLMARGIN_END");
    }
    // The count has to match the grids written below. A mask of 5 with one extra border gives 3:
    // borders[0] under tag 1, borders[2] under tag 4, then the extra one. Mask bits above 8 are
    // neither counted nor written.
    std::size_t n = s.extra_borders.size();
    for (std::uint32_t bit = 1; bit <= 8; bit <<= 1)
        if (s.border_mask & bit) ++n;
    w.write_i32(94, static_cast<std::int32_t>(std::min<std::size_t>(n, 0x7FFFFFFF)));
    for (std::size_t i = 0; i < 4; ++i)
        if (const std::uint32_t bit = 1u << i; s.border_mask & bit)
            write_grid_format(w, static_cast<std::int32_t>(bit), s.borders[i]);
    for (const auto& [tag, border] : s.extra_borders) write_grid_format(w, tag, border);
    return w.write_string(309, "TABLEFORMAT_END");
}

DxfResult<void> write_content(StickyWriter& w, DxfVersion version, const CellContent& c) {
    w.write_string(302, "CONTENT");
    w.write_string(1, "CELLCONTENT_BEGIN");
    w.write_i32(90, c.content_type);
    // Types 2 and 4 both use group 340, for a field and for a block, so the 90 group above is what
    // tells them apart. Another type writes no value and goes on with the attribute count.
    if (c.content_type == 1) {
        w.write_string(300, "VALUE");
        write_cell_value(w, version, c.value, true);
        w.write_string(304, "ACVALUE_END");
    } else if (c.content_type == 2) {
        w.write_handle(340, c.field_handle.value_or(Handle{}));
    } else if (c.content_type == 4) {
        w.write_handle(340, c.block_handle.value_or(Handle{}));
    }
    const std::size_t n = std::min<std::size_t>(c.attributes.size(), 0x7FFFFFFF);
    w.write_i32(91, static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.write_handle(330, c.attributes[i].definition);
        w.write_string(301, c.attributes[i].text);
        w.write_i32(92, c.attributes[i].value);
    }
    w.write_string(309, "CELLCONTENT_END");
    w.write_string(1, "FORMATTEDCELLCONTENT_BEGIN");
    const bool formatted = has_format(c);
    w.write_i16(170, formatted ? 1 : 0);
    if (formatted) write_content_format(w, format_of(c));
    return w.write_string(309, "FORMATTEDCELLCONTENT_END");
}

DxfResult<void> write_geometry(StickyWriter& w, const CellContentGeometry& g) {
    ValueWriter io{w};
    // The group codes and their order come from the shared field table, so a change to the
    // geometry's layout belongs there and not here.
    table_geometry_fields::walk(io, g, table_geometry_fields::kContentGeometry);
    return w.status();
}

// Writes a cell as three blocks in a fixed order: the linked data with its contents, the formatted
// part with the style, and the table part with the style id and geometry.
DxfResult<void> write_cell(StickyWriter& w, DxfVersion version, const TableCell& cell) {
    w.write_string(300, "CELL");
    w.write_string(1, "LINKEDTABLEDATACELL_BEGIN");
    w.write_i32(90, cell.extended_flags);
    w.write_string(300, cell.text);
    w.write_i32(91, cell.override_flags);
    write_custom_data(w, version, cell.custom_data);
    // The link flags are reduced to 0 or 1 in the file, and the link's handle and values follow
    // only after a 1. Its third value takes 96, as 95 is the content count that comes next.
    const bool linked = cell.link_flags != 0;
    w.write_i32(92, linked ? 1 : 0);
    if (linked) {
        w.write_handle(340, cell.data_link_handle.value_or(Handle{}));
        w.write_i32(93, cell.link_values[0]);
        w.write_i32(94, cell.link_values[1]);
        w.write_i32(96, cell.link_values[2]);
    }
    const std::size_t n = std::min<std::size_t>(cell.contents.size(), 0x7FFFFFFF);
    w.write_i32(95, static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n && !w.failed(); ++i) write_content(w, version, cell.contents[i]);
    w.write_string(309, "LINKEDTABLEDATACELL_END");
    w.write_string(1, "FORMATTEDTABLEDATACELL_BEGIN");
    w.write_string(300, "CELLTABLEFORMAT");
    write_table_format(w, cell.style, 1);
    w.write_string(309, "FORMATTEDTABLEDATACELL_END");
    w.write_string(1, "TABLECELL_BEGIN");
    w.write_i32(90, static_cast<std::int32_t>(cell.style_id));
    // One source of geometry is used, never a mix: the cell's list, else its single geometry, else
    // those of its contents in order. A cell with two listed geometries writes these two even if
    // its contents carry their own. The pointers refer into the cell, so nothing is copied.
    std::vector<const CellContentGeometry*> geometry;
    if (!cell.geometries.empty()) {
        for (const CellContentGeometry& g : cell.geometries) geometry.push_back(&g);
    } else if (cell.geometry) {
        geometry.push_back(&*cell.geometry);
    } else {
        for (const CellContent& c : cell.contents)
            if (c.geometry) geometry.push_back(&*c.geometry);
    }
    // One value that is set is enough for the whole block: with only value_40 at 2.5 the block is
    // written with a null handle and a geometry count of 0.
    const bool any = !geometry.empty() || cell.third_handle || cell.geometry_flags != 0 || cell.value_40 != 0.0 ||
                     cell.value_41 != 0.0;
    w.write_i32(91, any ? 1 : 0);
    if (any) {
        // This second 91 holds the geometry flags, while the one before it says whether the block
        // follows; a reader can tell them apart by position alone.
        w.write_i32(91, static_cast<std::int32_t>(cell.geometry_flags));
        w.write_double(40, cell.value_40);
        w.write_double(41, cell.value_41);
        w.write_handle(330, cell.third_handle.value_or(Handle{}));
        w.write_i32(92, static_cast<std::int32_t>(std::min<std::size_t>(geometry.size(), 0x7FFFFFFF)));
        for (const CellContentGeometry* g : geometry) write_geometry(w, *g);
    }
    return w.write_string(309, "TABLECELL_END");
}

// The cap at 2147483647 keeps a larger size from turning negative in the cast.
std::int32_t count_of(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, 0x7FFFFFFF)); }

// The markers of a column's or a row's three parts, and the format flags its
// style falls back to.
struct PartMarkers {
    // There is an end marker for the linked part but no begin marker, because table_content_groups
    // opens that part itself and a row writes its cells before the shared tail. The views refer to
    // string literals, so they stay valid for the whole run.
    std::string_view linked_end, formatted_begin, format, formatted_end, begin, end;
    std::int32_t format_flags;
};
constexpr PartMarkers kColumnMarkers{"LINKEDTABLEDATACOLUMN_END", "FORMATTEDTABLEDATACOLUMN_BEGIN",
                                     "COLUMNTABLEFORMAT",         "FORMATTEDTABLEDATACOLUMN_END",
                                     "TABLECOLUMN_BEGIN",         "TABLECOLUMN_END",
                                     3};
constexpr PartMarkers kRowMarkers{"LINKEDTABLEDATAROW_END", "FORMATTEDTABLEDATAROW_BEGIN",
                                  "ROWTABLEFORMAT",         "FORMATTEDTABLEDATAROW_END",
                                  "TABLEROW_BEGIN",         "TABLEROW_END",
                                  2};

// What a column and a row write alike after their own linked data: the end
// of that data, the formatted part and the table part with the size (a
// column's width, a row's height).
template <typename Part>
void write_part_tail(StickyWriter& w, DxfVersion v, const Part& part, double size, const PartMarkers& m) {
    // The linked part is still open here, so its last value and the custom data must come before
    // the end marker. The template works for columns and rows because both have value1,
    // custom_data, style and value2.
    w.write_i32(91, part.value1);
    write_custom_data(w, v, part.custom_data);
    w.write_string(309, m.linked_end);
    w.write_string(1, m.formatted_begin);
    w.write_string(300, m.format);
    write_table_format(w, part.style, m.format_flags);
    w.write_string(309, m.formatted_end);
    w.write_string(1, m.begin);
    w.write_i32(90, part.value2);
    w.write_double(40, size);
    w.write_string(309, m.end);
}

}  // namespace

// Gives other writers access to the file-local function. The closing 304 group stays with them, as
// write_table_cells shows.
DxfResult<void> write_cell_value_dxf_masked(StickyWriter& w, DxfVersion version, const CellValue& value, bool with_size) {
    return write_cell_value(w, version, value, with_size);
}

PreservedPairs table_content_groups(const reader::TableContentValues& t, DxfVersion v) {
    // The collector is declared before the writer that refers to it, and its pairs are moved out
    // only after the last write.
    PairCollector out;
    StickyWriter w(out);
    const TableEntity& table = t.table;
    w.write_string(100, "AcDbLinkedData");
    w.write_string(1, t.name);
    w.write_string(300, t.description);
    w.write_string(100, "AcDbLinkedTableData");
    w.write_i32(90, count_of(table.columns.size()));
    for (const TableColumn& c : table.columns) {
        w.write_string(300, "COLUMN");
        w.write_string(1, "LINKEDTABLEDATACOLUMN_BEGIN");
        w.write_string(300, c.name);
        write_part_tail(w, v, c, c.width, kColumnMarkers);
    }
    w.write_i32(91, count_of(table.rows.size()));
    for (const TableRow& r : table.rows) {
        w.write_string(301, "ROW");
        w.write_string(1, "LINKEDTABLEDATAROW_BEGIN");
        // The cell count comes first and the cells follow inside the row's linked part, which
        // write_part_tail then closes.
        w.write_i32(90, count_of(r.cells.size()));
        for (const TableCell& c : r.cells) write_cell(w, v, c);
        write_part_tail(w, v, r, r.height, kRowMarkers);
    }
    w.write_i32(92, count_of(table.further_handles.size()));
    for (Handle h : table.further_handles) w.write_handle(360, h);
    w.write_string(100, "AcDbFormattedTableData");
    w.write_string(300, "TABLEFORMAT");
    write_table_format(w, table.table_style, 4);
    w.write_i32(90, count_of(table.merged_ranges.size()));
    for (const CellRange& r : table.merged_ranges) {
        // Both ends of a range are inclusive: a block of two rows and two columns from row 0,
        // column 1 is written as 0, 1, 1, 2.
        w.write_i32(91, support::saturating_cast<std::int32_t>(r.row));
        w.write_i32(92, support::saturating_cast<std::int32_t>(r.column));
        w.write_i32(93, support::saturating_cast<std::int32_t>(r.last_row));
        w.write_i32(94, support::saturating_cast<std::int32_t>(r.last_column));
    }
    w.write_string(100, "AcDbTableContent");
    w.write_handle(340, table.style_handle.value_or(Handle{}));
    return std::move(out.pairs);
}

PreservedPairs cell_style_map_groups(const std::vector<NamedTableCellStyle>& styles) {
    PairCollector out;
    StickyWriter w(out);
    w.write_string(100, "AcDbCellStyleMap");
    const std::size_t n = std::min<std::size_t>(styles.size(), 0x7FFFFFFF);
    w.write_i32(90, static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const NamedTableCellStyle& s = styles[i];
        // The choice is made per style, so a change to one style leaves the groups of the others
        // as they were read.
        if (groups_still_hold(s)) {
            // The stored values are already text, so they are passed on as strings under their own
            // codes and numbers keep the digits they were read with.
            for (const auto& [code, text] : s.data.pairs) w.write_string(code, text);
        } else {
            write_cell_style_from_values(w, s);
        }
    }
    return std::move(out.pairs);
}

DxfResult<void> write_field_value_dxf(StickyWriter& w, DxfVersion version, const CellValue& value) {
    // A field value goes without the size group of a point. The end marker belongs to the longer
    // form from AC1021 on; before that, a 2.5 of type 2 is just 90 with 2 and 140 with 2.5.
    write_cell_value(w, version, value, false);
    if (version >= DxfVersion::AC1021) w.write_string(304, "ACVALUE_END");
    return w.status();
}

PreservedPairs field_value_groups(const CellValue& value, DxfVersion version) {
    PairCollector out;
    StickyWriter w(out);
    write_field_value_dxf(w, version, value);
    return std::move(out.pairs);
}

}  // namespace plotwerk::io::dxf::writer
