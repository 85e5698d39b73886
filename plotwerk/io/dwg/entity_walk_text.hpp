#pragma once
// The text part that TEXT, ATTRIB and ATTDEF share, and the attribute
// fields around it, one walk for both directions (see entity_walk_io.hpp).

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

// The flags byte of a text from AC1015 on: a set bit leaves out a field
// that holds its default.
inline std::uint8_t text_default_flags(const ent::TextData& d) {
    std::uint8_t flags = 0;
    if (d.insertion_point.z == 0.0) flags |= 0x01;
    if (d.alignment_point.x == 0.0 && d.alignment_point.y == 0.0 && d.alignment_point.z == 0.0) flags |= 0x02;
    if (d.oblique_angle == 0.0) flags |= 0x04;
    if (d.rotation == 0.0) flags |= 0x08;
    if (d.width_factor == 1.0) flags |= 0x10;
    if (d.generation == 0) flags |= 0x20;
    if (d.horizontal_alignment == 0) flags |= 0x40;
    if (d.vertical_alignment == 0) flags |= 0x80;
    return flags;
}

// The text fields before the style handle. Both points lie at the
// insertion's elevation; a text without an alignment point has it at the
// origin.
template <typename Io>
void text_fields(Io& io, ent::TextData& d) {
    DwgPoint3& at = d.insertion_point;
    DwgPoint3& align = d.alignment_point;
    if (io.version <= DwgVersion::AC12) {
        io.bd(at.z);
        io.rd(at.x);
        io.rd(at.y);
        io.rd(align.x);
        io.rd(align.y);
        io.bd3(d.extrusion);
        doubles(io, d.thickness, d.oblique_angle, d.rotation, d.height, d.width_factor);
        io.t(d.text);
        shorts(io, d.generation, d.horizontal_alignment, d.vertical_alignment);
        align.z = at.z;
        d.has_alignment_point = align.x != 0.0 || align.y != 0.0;
        return;
    }
    std::uint8_t flags = text_default_flags(d);
    io.rc(flags);
    if (!(flags & 0x01)) io.rd(at.z);
    io.rd(at.x);
    io.rd(at.y);
    d.has_alignment_point = !(flags & 0x02);
    if (d.has_alignment_point) {
        io.dd(align.x, at.x);
        io.dd(align.y, at.y);
    }
    align.z = at.z;
    io.be(d.extrusion);
    io.bt(d.thickness);
    if (!(flags & 0x04)) io.rd(d.oblique_angle);
    if (!(flags & 0x08)) io.rd(d.rotation);
    io.rd(d.height);
    if (!(flags & 0x10)) io.rd(d.width_factor);
    io.t(d.text);
    if (!(flags & 0x20)) io.bs(d.generation);
    if (!(flags & 0x40)) io.bs(d.horizontal_alignment);
    if (!(flags & 0x80)) io.bs(d.vertical_alignment);
}

template <typename Io>
void walk(Io& io, ent::TextData& d) {
    text_fields(io, d);
    io.h(d.style, 5);
}

// The MTEXT fields from the insertion point on, in the layout given.
template <typename Io>
void mtext_fields(Io& io, ent::MTextData& d, const ent::MTextLayout& layout) {
    points(io, d.insertion_point, d.extrusion, d.x_axis_direction);
    io.bd(d.rectangle_width);
    if (layout.rectangle_height) io.bd(d.rectangle_height);
    io.bd(d.text_height);
    shorts(io, d.attachment, d.drawing_direction);
    doubles(io, d.extents_height, d.extents_width);
    io.t(d.text);
    io.h(d.style, 5);
    if (layout.spacing) {
        io.bs(d.line_spacing_style);
        io.bd(d.line_spacing_factor);
        io.b(d.extra_bit);
    }
    if (layout.background) {
        io.bl(d.background_flags);
        if ((d.background_flags & 0x01) || ((d.background_flags & 0x10) && layout.frame_fields)) {
            io.bd(d.background_scale_factor);
            io.true_color(d.background_color);
            io.bl(d.background_transparency);
        }
    }
    if (!layout.ac1032_block) return;
    bool frame = !d.annotative;
    io.b(frame);
    d.annotative = !frame;
    if (!frame) return;
    io.bs(d.frame_version);
    io.b(d.frame_default);
    io.h(d.frame_handle, 5);
    io.bl(d.frame_attachment);
    points(io, d.frame_x_direction, d.frame_insertion_point);
    for (double& v : d.frame_sizes) io.bd(v);
    io.bs(d.column_type);
    if (d.column_type == 0) return;
    io.count(d.column_count);
    doubles(io, d.column_width, d.gutter);
    bits(io, d.auto_height, d.flow_reversed);
    if (d.column_count >= 1 && d.column_type == 2 && !d.auto_height)
        for (std::int32_t i = 0; io.more(i, d.column_count); ++i) io.bd(item(io, d.column_heights, i));
}

// The fields of ATTRIB and ATTDEF. From R2018 an attribute may hold a
// multi-line text, written as an embedded entity: `embedded(io, d)` walks
// that part, which each direction does its own way (the reader keeps the
// text, the writer makes the entity from the model's attribute).
template <typename Io, typename Embedded>
void attribute_fields(Io& io, ent::AttributeData& d, Embedded&& embedded) {
    walk(io, d.text);
    if (io.version >= DwgVersion::AC24) io.rc(d.version);
    if (io.dxf == DxfVersion::AC1032) {
        io.rc(d.attribute_type);
        if (d.attribute_type >= 2) embedded(io, d);
    }
    io.t(d.tag);
    io.bs(d.field_length);
    io.rc(d.flags);
    if (io.version >= DwgVersion::AC21) io.b(d.lock_position);
}

// An ATTDEF: the attribute's fields, then its own version and the prompt.
template <typename Io, typename Embedded>
void definition_fields(Io& io, ent::AttributeData& d, Embedded&& embedded) {
    attribute_fields(io, d, embedded);
    if (io.version >= DwgVersion::AC24) io.rc(d.definition_version);
    io.t(d.prompt);
}

}  // namespace plotwerk::io::dwg::entity_walk
