// The style objects: MLINESTYLE, MLEADERSTYLE, TABLESTYLE and VISUALSTYLE
// records.

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/cell_style_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace objects = object_reader::objects;

namespace {

using support::text::equals_ignore_ascii_case;

// Before R2018 an element names its line type by its place among the line
// types other than ByLayer and ByBlock; 32767 stands for ByLayer and for
// every name that is not found.
std::int16_t line_type_index(const CadDocument& doc, std::string_view name) {
    constexpr std::int16_t kByLayer = 32767;
    if (name.empty() || equals_ignore_ascii_case(name, "BYLAYER")) return kByLayer;
    std::int16_t index = 0;
    for (const LineType& lt : doc.line_types) {
        if (equals_ignore_ascii_case(lt.name, "BYLAYER") || equals_ignore_ascii_case(lt.name, "BYBLOCK")) continue;
        if (equals_ignore_ascii_case(lt.name, name)) return index;
        if (index == kByLayer - 1) break;
        ++index;
    }
    return kByLayer;
}

}  // namespace

void DwgObjectWriter::write_mlinestyle(const MLineStyle& s) {
    write_common_non_entity_data(tc::kMLineStyle, s.handle, s.owner_handle, {}, std::nullopt);
    objects::MLineStyleData d;
    d.name = s.name, d.description = s.description, d.flags = static_cast<std::int16_t>(s.flags.to_bits());
    d.fill_color = s.fill_color, d.start_angle = s.start_angle, d.end_angle = s.end_angle;
    // The element count is one byte: at most 255 elements, so that the
    // count and the elements agree.
    const std::size_t elements = std::min<std::size_t>(s.elements.size(), 255);
    note_list_cut("elements", s.elements.size(), elements);
    for (std::size_t i = 0; i < elements; ++i) {
        const MLineStyleElement& e = s.elements[i];
        std::int64_t line_type = line_type_index(*document, e.line_type);
        if (dxf_version >= DxfVersion::AC1032) {
            const LineType* lt = document->line_types.get(e.line_type);
            line_type = static_cast<std::int64_t>(lt ? lt->handle.value : 0);
        }
        d.elements.push_back({e.offset, line_type, e.color});
    }
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(s.handle);
}

void DwgObjectWriter::write_multileader_style(const MultiLeaderStyle& s) {
    write_common_non_entity_data(class_number_or("MLEADERSTYLE", tc::kMLeaderStyle), s.handle,
                                 s.owner_handle, {}, std::nullopt);
    objects::MultiLeaderStyleData d;
    d.content_type = s.content_type;
    d.draw_multileader_order = s.draw_multileader_order ? 1 : 0, d.draw_leader_order = s.draw_leader_order ? 1 : 0;
    d.max_leader_points = s.max_leader_points;
    d.first_segment_angle = s.first_segment_angle, d.second_segment_angle = s.second_segment_angle;
    d.leader_type = s.leader_line_type, d.leader_line_color = s.leader_line_color;
    d.leader_line_type = s.leader_line_type_handle.value_or(Handle{});
    d.leader_line_weight = s.leader_line_weight.to_dxf();
    d.landing_enabled = s.landing_enabled, d.landing_gap = s.landing_gap;
    d.dogleg_enabled = s.dogleg_enabled, d.dogleg_length = s.dogleg_length;
    d.description = s.description, d.default_text = s.default_text;
    d.arrow_head_block = s.arrow_head_block.value_or(Handle{}), d.arrow_head_size = s.arrow_head_size;
    d.text_style = s.text_style_handle.value_or(Handle{});
    d.left_attachment = s.text_left_attachment, d.right_attachment = s.text_right_attachment;
    d.text_angle_type = s.text_angle_type, d.text_alignment = s.text_alignment;
    d.text_color = s.text_color, d.text_height = s.text_height;
    d.text_frame = s.text_frame, d.text_always_left = s.text_always_left, d.align_space = s.align_space;
    d.block = s.block_content.value_or(Handle{}), d.block_color = s.block_content_color;
    d.block_scale = {s.block_content_scale.x, s.block_content_scale.y, s.block_content_scale.z};
    d.block_scale_enabled = s.block_content_scale_enabled;
    d.block_rotation = s.block_content_rotation, d.block_rotation_enabled = s.block_content_rotation_enabled;
    d.block_connection = s.block_content_connection, d.scale_factor = s.scale_factor;
    d.property_changed = s.property_changed, d.annotative = s.annotative, d.break_size = s.break_size;
    d.attachment_direction = s.text_attachment_direction;
    d.bottom_attachment = s.text_bottom_attachment, d.top_attachment = s.text_top_attachment;
    d.text_extended_to_leader_end = s.text_extended_to_leader_end;
    object_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(s.handle);
}

}  // namespace plotwerk::io::dwg

namespace plotwerk::io::dwg {

namespace {

// The text style a cell style names: its own when the drawing has it,
// else the one of its name, else "Standard", else the first one there is.
std::uint64_t resolved_text_style(const CadDocument& doc, const RowCellStyle& row) {
    if (row.text_style_handle && doc.text_styles.with_handle(*row.text_style_handle)) return row.text_style_handle->value;
    if (const TextStyle* s = doc.text_styles.get(row.text_style_name); s && !s->handle.is_null()) return s->handle.value;
    if (const TextStyle* s = doc.text_styles.get("Standard"); s && !s->handle.is_null()) return s->handle.value;
    for (const TextStyle& s : doc.text_styles)
        if (!s.handle.is_null()) return s.handle.value;
    return 0;
}

std::int16_t style_line_weight(LineWeight lw) { return lw.to_dxf(); }

// The flags word of both layouts: the stored word with bit 1 cleared, then
// the title and header suppression in bits 0 and 1. The other bits stay as
// stored (real drawings hold 8).
std::uint16_t table_style_flags(const TableStyle& s) {
    const auto stored = static_cast<std::uint16_t>(s.flags);
    std::uint16_t f = stored & static_cast<std::uint16_t>(~0x2u);
    if (s.title_suppressed) f |= 1;
    if ((stored & 2) || s.header_suppressed) f |= 2;
    return f;
}


}  // namespace

void DwgObjectWriter::write_legacy_table_row_style(const RowCellStyle& row) {
    DwgBitWriter& m = merged.main();
    // The model may name the row's text style only by name (as a DXF file
    // does); the record then refers to the style of that name.
    std::uint64_t style = row.text_style_handle.value_or(Handle{}).value;
    if (style == 0) {
        const TextStyle* s = document->text_styles.get(row.text_style_name);
        style = s ? s->handle.value : 0;
    }
    merged.handles().write_handle(5, style);
    m.write_bit_double(row.text_height);
    m.write_bit_short(row.alignment);
    m.write_cm_true_color(row.text_color);
    m.write_cm_true_color(row.fill_color);
    m.write_bit(row.background_fill);
    for (const TableCellBorder* b :
         {&row.top, &row.inside_horizontal, &row.bottom, &row.left, &row.inside_vertical, &row.right}) {
        m.write_bit_short(style_line_weight(b->line_weight));
        m.write_bit(!b->hidden);
        m.write_cm_true_color(b->color);
    }
    if (version == DwgVersion::AC21) {
        m.write_bit_long(row.data_type);
        m.write_bit_long(row.unit_type);
        merged.text_stream().write_variable_text(row.format_string);
    }
}

// A cell style of the later layout from what a row style holds: its six
// borders, its content format, no margins.
void DwgObjectWriter::write_row_as_named_cell_style(const RowCellStyle& row, std::int32_t merge_flags,
                                                     std::int32_t id, std::int32_t class_id, std::string_view name,
                                                     bool invisibility) {
    objects::CellStyleRecord s;
    s.merge_flags = merge_flags;
    s.background = row.background_fill ? row.fill_color : Color::by_entity();
    s.data_type = row.data_type, s.unit_type = row.unit_type, s.format = row.format_string;
    s.alignment = row.alignment, s.content_color = row.text_color;
    s.text_style = Handle(resolved_text_style(*document, row));
    s.text_height = row.text_height;
    std::int32_t edge = 1;
    for (const TableCellBorder* b :
         {&row.top, &row.inside_horizontal, &row.bottom, &row.left, &row.inside_vertical, &row.right}) {
        const std::int32_t field = b->hidden == invisibility ? 1 : 0;
        s.borders.push_back({edge, b->value32, b->flag ? 1 : 2, b->color, style_line_weight(b->line_weight), Handle{},
                             field, std::bit_cast<double>(b->value8)});
        edge <<= 1;
    }
    s.id = id, s.class_id = class_id, s.name = std::string(name);
    object_walk::write_body(merged, version, dxf_version, s);
}

void DwgObjectWriter::write_named_cell_style(const NamedTableCellStyle& c, bool invisibility) {
    // Whole, as its groups keep it, while they still give its values.
    if (std::optional<objects::CellStyleRecord> kept = objects::cell_style_record_for(c)) {
        if (invisibility)
            for (objects::CellStyleBorderRecord& b : kept->borders) b.visibility = b.visibility == 0 ? 1 : 0;
        object_walk::write_body(merged, version, dxf_version, *kept);
        return;
    }
    write_row_as_named_cell_style(c.style, c.data.name == "_TITLE" ? 32768 : 0, c.data.id, c.data.class_id,
                                  c.data.name.empty() ? std::string_view(c.name) : std::string_view(c.data.name),
                                  invisibility);
}

void DwgObjectWriter::write_table_style(const TableStyle& s) {
    // Without the drawing's class there is no type code for the record.
    const std::int16_t type = class_number_or("TABLESTYLE", 0);
    if (type == 0) return;
    write_common_non_entity_data(type, s.handle, s.owner_handle, {}, std::nullopt);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& t = merged.text_stream();
    const std::uint16_t flags = table_style_flags(s);
    if (version < DwgVersion::AC24) {
        t.write_variable_text(s.description);
        m.write_bit_short(s.flow_direction);
        m.write_bit_short(static_cast<std::int16_t>(flags));
        m.write_bit_double(s.horizontal_margin);
        m.write_bit_double(s.vertical_margin);
        m.write_bit((flags & 1) != 0);
        m.write_bit((flags & 2) != 0);
        // Data, title, header: the order of the rows in the DXF object,
        // which the corpus drawings' records share.
        for (const RowCellStyle* row : {&s.data_row, &s.title_row, &s.header_row}) write_legacy_table_row_style(*row);
        (void)register_object(s.handle);
        return;
    }
    m.write_byte(s.style_version);
    t.write_variable_text(s.description);
    m.write_bit_long(static_cast<std::int16_t>(flags));
    m.write_bit_long(s.value2);
    merged.handles().write_handle(3, s.template_table.value);
    // The table's own cell style: the built-in one, under the stored id,
    // class and name when the style kept them.
    const TableCellStyleData own = s.own_cell_style.value_or(TableCellStyleData{4, 2, "Table", {}});
    objects::CellStyleRecord c;
    c.background = Color::by_entity();
    c.alignment = 1;
    c.margin_flags = 1;
    c.margins = {s.vertical_margin, s.horizontal_margin, s.vertical_margin, s.horizontal_margin, 0.18, 0.18};
    c.id = own.id, c.class_id = own.class_id, c.name = own.name;
    object_walk::write_body(merged, version, dxf_version, c);
    if (!s.named_cell_styles.empty()) {
        const std::size_t n = std::min<std::size_t>(s.named_cell_styles.size(), 0x7FFFFFFF);
        m.write_bit_long(static_cast<std::int32_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const NamedTableCellStyle& c = s.named_cell_styles[i];
            // The number it was listed under, else its place from 1.
            m.write_bit_long(c.list_id.value_or(static_cast<std::int32_t>(i + 1)));
            write_named_cell_style(c, false);
        }
    } else {
        m.write_bit_long(3);
        m.write_bit_long(1);
        write_row_as_named_cell_style(s.title_row, 32768, 1, 1, "_TITLE");
        m.write_bit_long(2);
        write_row_as_named_cell_style(s.header_row, 0, 2, 1, "_HEADER");
        m.write_bit_long(3);
        write_row_as_named_cell_style(s.data_row, 0, 3, 2, "_DATA");
    }
    (void)register_object(s.handle);
}

}  // namespace plotwerk::io::dwg

namespace plotwerk::io::dwg {

void DwgObjectWriter::write_visual_style(const VisualStyle& s) {
    // Without the drawing's class there is no type code for the record.
    const std::int16_t type = class_number_or("VISUALSTYLE", 0);
    if (type == 0) return;
    const bool legacy = version < DwgVersion::AC24;
    NonEntityOptions options;
    if (legacy) {
        ExtendedDataRecord saved("ACAD");
        saved.values.push_back(XDataValue::string("AcDbSavedByObjectVersion"));
        saved.values.push_back(XDataValue::integer16(0));
        if (std::optional<EedBlock> block = encode_xdata_record(saved)) options.extra_blocks.push_back(std::move(*block));
    }
    write_common_non_entity_data(type, s.handle, s.owner_handle, s.reactors, s.xdictionary_handle, options);
    merged.text_stream().write_variable_text(s.description);
    merged.main().write_bit_long(s.style_type);
    VisualStyle copy = s;
    object_walk::Writing io{merged, version, dxf_version};
    if (legacy) {
        std::vector<VisualStyleProperty> entries = s.legacy_properties();
        object_walk::legacy_visual_style(io, copy, entries);
    } else {
        std::vector<VisualStyleProperty> entries = s.core_properties();
        if (dxf_version >= DxfVersion::AC1027)
            for (VisualStyleProperty& p : s.extended_properties()) entries.push_back(std::move(p));
        object_walk::visual_style(io, copy, entries);
    }
    (void)register_object(s.handle);
}

}  // namespace plotwerk::io::dwg
