#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "support/number.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using detail::more;
using detail::read_h;
using detail::tv;

// Which parts of the MTEXT body a reading includes.
struct MTextLayout {
    bool rectangle_height = false;  // R2007+
    bool spacing = false;           // R2000+
    bool background = false;        // R2004+
    bool frame_fields = false;      // flags 0x10 alone brings the background fields
    bool ac1032_block = false;
};

void read_mtext_body(DwgMergedReader& r, const MTextLayout& layout, MTextData& d) {
    DwgBitReader& m = r.main();
    d.insertion_point = m.read_3bit_double();
    d.extrusion = m.read_3bit_double();
    d.x_axis_direction = m.read_3bit_double();
    d.rectangle_width = m.read_bit_double();
    if (layout.rectangle_height) d.rectangle_height = m.read_bit_double();
    d.text_height = m.read_bit_double();
    d.attachment = m.read_bit_short();
    d.drawing_direction = m.read_bit_short();
    d.extents_height = m.read_bit_double();
    d.extents_width = m.read_bit_double();
    d.text = tv(r).read_variable_text();
    d.style = read_h(r);
    if (layout.spacing) {
        d.line_spacing_style = m.read_bit_short();
        d.line_spacing_factor = m.read_bit_double();
        d.extra_bit = m.read_bit();
    }
    if (layout.background) {
        d.background_flags = static_cast<std::uint32_t>(m.read_bit_long());
        if ((d.background_flags & 0x01) || ((d.background_flags & 0x10) && layout.frame_fields)) {
            d.background_scale_factor = m.read_bit_double();
            d.background_color = r.read_cm_true_color();
            d.background_transparency = static_cast<std::uint32_t>(m.read_bit_long());
        }
    }
    if (!layout.ac1032_block) return;
    if (!m.read_bit()) {
        d.annotative = true;
        return;
    }
    (void)m.read_bit_short();
    (void)m.read_bit();
    (void)r.read_handle();
    (void)m.read_bit_long();
    (void)m.read_3bit_double();
    (void)m.read_3bit_double();
    for (int i = 0; i < 4; ++i) (void)m.read_bit_double();
    d.column_type = m.read_bit_short();
    if (d.column_type == 0) return;
    d.column_count = static_cast<std::int32_t>(r.read_count());
    d.column_width = m.read_bit_double();
    d.gutter = m.read_bit_double();
    d.auto_height = m.read_bit();
    d.flow_reversed = m.read_bit();
    if (d.column_count >= 1 && d.column_type == 2 && !d.auto_height)
        for (std::int32_t i = 0; i < d.column_count && more(r); ++i) d.column_heights.push_back(m.read_bit_double());
}

AttributeData read_attribute_common(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    AttributeData d;
    d.text = read_text(r, dwg);
    if (dwg >= DwgVersion::AC24) d.version = m.read_byte();
    if (dxf == DxfVersion::AC1032) {
        d.attribute_type = m.read_byte();
        if (d.attribute_type >= 2) {
            d.mtext = read_embedded_mtext(r, DxfVersion::AC1032);
            const std::int16_t size = m.read_bit_short();
            if (size > 0) {
                (void)m.read_bytes(static_cast<std::uint64_t>(size));
                (void)r.read_handle();
                (void)m.read_bit_short();
            }
            d.text.text = d.mtext->text;
        }
    }
    d.tag = tv(r).read_variable_text();
    d.field_length = m.read_bit_short();
    d.flags = m.read_byte();
    if (dwg >= DwgVersion::AC21) d.lock_position = m.read_bit();
    return d;
}

double number_or_zero(const std::string& text) { return support::number::parse_double(text).value_or(0.0); }

}  // namespace

TextData read_text_entity_data(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    TextData d;
    if (dwg <= DwgVersion::AC12) {
        const double elevation = m.read_bit_double();
        const auto insertion = m.read_2raw_double();
        const auto alignment = m.read_2raw_double();
        d.insertion_point = {insertion[0], insertion[1], elevation};
        d.alignment_point = {alignment[0], alignment[1], elevation};
        d.extrusion = m.read_3bit_double();
        d.thickness = m.read_bit_double();
        d.oblique_angle = m.read_bit_double();
        d.rotation = m.read_bit_double();
        d.height = m.read_bit_double();
        d.width_factor = m.read_bit_double();
        d.text = tv(r).read_variable_text();
        d.generation = m.read_bit_short();
        d.horizontal_alignment = m.read_bit_short();
        d.vertical_alignment = m.read_bit_short();
        return d;
    }
    const std::uint8_t flags = m.read_byte();
    const double elevation = (flags & 0x01) ? 0.0 : m.read_raw_double();
    const auto insertion = m.read_2raw_double();
    d.insertion_point = {insertion[0], insertion[1], elevation};
    d.alignment_point = {0, 0, elevation};
    if (!(flags & 0x02)) {
        d.alignment_point.x = m.read_bit_double_with_default(insertion[0]);
        d.alignment_point.y = m.read_bit_double_with_default(insertion[1]);
    }
    d.extrusion = m.read_bit_extrusion();
    d.thickness = m.read_bit_thickness();
    if (!(flags & 0x04)) d.oblique_angle = m.read_raw_double();
    if (!(flags & 0x08)) d.rotation = m.read_raw_double();
    d.height = m.read_raw_double();
    if (!(flags & 0x10)) d.width_factor = m.read_raw_double();
    d.text = tv(r).read_variable_text();
    if (!(flags & 0x20)) d.generation = m.read_bit_short();
    if (!(flags & 0x40)) d.horizontal_alignment = m.read_bit_short();
    if (!(flags & 0x80)) d.vertical_alignment = m.read_bit_short();
    return d;
}

TextData read_text(DwgMergedReader& r, DwgVersion dwg) {
    TextData d = read_text_entity_data(r, dwg);
    d.style = read_h(r);
    return d;
}

AttributeData read_attribute_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    return read_attribute_common(r, dwg, dxf);
}

AttributeData read_attribute_definition(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    AttributeData d = read_attribute_common(r, dwg, dxf);
    if (dwg >= DwgVersion::AC24) (void)r.main().read_byte();
    d.prompt = tv(r).read_variable_text();
    return d;
}

MTextData read_mtext_layout(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, bool frame_only) {
    MTextLayout layout;
    layout.rectangle_height = dwg >= DwgVersion::AC21;
    layout.spacing = dwg >= DwgVersion::AC15;
    layout.background = dwg >= DwgVersion::AC18;
    layout.frame_fields = frame_only;
    layout.ac1032_block = dxf == DxfVersion::AC1032;
    MTextData d;
    read_mtext_body(r, layout, d);
    return d;
}

MTextData read_mtext(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    if (dxf != DxfVersion::AC1032) return read_mtext_layout(r, dwg, dxf, false);
    DwgMergedReader copy = r;
    MTextData first = read_mtext_layout(r, dwg, dxf, false);
    if ((first.background_flags & 0x11) != 0x10) return first;
    MTextData framed = read_mtext_layout(copy, dwg, dxf, true);
    if (copy.check_error().has_value() && copy.main_remaining_bits() == 0) {
        r = std::move(copy);
        return framed;
    }
    r.invalidate("Invalid frame-only MTEXT layout");
    return first;
}

MTextData read_embedded_mtext(DwgMergedReader& r, DxfVersion layout_version) {
    DwgBitReader& m = r.main();
    // The embedded entity's own common part, read and dropped.
    if (m.read_2bits() == 0) (void)r.read_handle();
    const std::int64_t reactors = r.read_count();
    for (std::int64_t i = 0; i < reactors && more(r); ++i) (void)r.read_handle();
    if (!m.read_bit()) (void)r.read_handle();
    (void)m.read_bit();
    if (m.read_en_color().has_book) (void)r.read_handle();
    (void)m.read_bit_double();
    (void)r.read_handle();
    for (int i = 0; i < 2; ++i)
        if (m.read_2bits() == 3) (void)r.read_handle();
    (void)m.read_byte();
    if (m.read_2bits() == 3) (void)r.read_handle();
    for (int i = 0; i < 3; ++i)
        if (m.read_bit()) (void)r.read_handle();
    (void)m.read_bit_short();
    (void)m.read_byte();

    MTextLayout layout;
    layout.rectangle_height = true;
    layout.spacing = true;
    layout.background = true;
    layout.frame_fields = layout_version == DxfVersion::AC1032;
    layout.ac1032_block = true;
    MTextData d;
    read_mtext_body(r, layout, d);
    return d;
}

RemoteTextData read_remote_text(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    RemoteTextData d;
    d.insertion_point = m.read_3bit_double();
    d.extrusion = m.read_3bit_double();
    d.rotation = m.read_bit_double();
    d.height = m.read_bit_double();
    d.flags = m.read_bit_short();
    d.text = tv(r).read_variable_text();
    d.style = read_h(r);
    return d;
}

ArcAlignedTextData read_arc_aligned_text(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    DwgBitReader& t = tv(r);
    ArcAlignedTextData d;
    d.text_height = number_or_zero(t.read_variable_text());
    d.width_factor = number_or_zero(t.read_variable_text());
    d.char_spacing = number_or_zero(t.read_variable_text());
    d.style_name = t.read_variable_text();
    d.font_name = t.read_variable_text();
    d.bigfont_name = t.read_variable_text();
    d.text = t.read_variable_text();
    d.offset_from_arc = number_or_zero(t.read_variable_text());
    d.right_offset = number_or_zero(t.read_variable_text());
    d.left_offset = number_or_zero(t.read_variable_text());
    d.center = m.read_3bit_double();
    d.radius = m.read_bit_double();
    d.start_angle = m.read_bit_double();
    d.end_angle = m.read_bit_double();
    d.normal = m.read_3bit_double();
    d.color = m.read_bit_long();
    d.char_set = m.read_bit_short();
    d.pitch_and_family = m.read_bit_short();
    d.font_type = m.read_bit_short() != 0;
    d.bold = m.read_bit_short() != 0;
    d.italic = m.read_bit_short() != 0;
    d.underline = m.read_bit_short() != 0;
    d.alignment = m.read_bit_short();
    d.reversed = m.read_bit_short() != 0;
    d.wizard = m.read_bit_short() != 0;
    d.side = m.read_bit_short();
    d.direction = m.read_bit_short();
    d.arc = read_h(r);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
