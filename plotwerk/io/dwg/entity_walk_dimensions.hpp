#pragma once
// The bodies of the dimension kinds: the part they share after the common
// entity data, then each kind's points, one walk per kind that both
// directions share (see entity_walk_io.hpp). Point names carry the DXF
// group code of the same point.

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

template <typename Io>
void walk(Io& io, ent::CommonDimensionData& d) {
    if (io.version >= DwgVersion::AC24) io.rc(d.version);
    fields(io, d.extrusion, d.text_midpoint, d.elevation, d.flags, d.user_text, d.text_rotation,
           d.horizontal_direction, d.insertion_scale, d.insertion_rotation);
    if (io.version >= DwgVersion::AC15)
        fields(io, d.attachment_point, d.line_spacing_style, d.line_spacing_factor, d.actual_measurement);
    if (io.version >= DwgVersion::AC21) {
        bits(io, d.first_flag, d.flip_arrow1, d.flip_arrow2);
    }
    io.rd2(d.clone_insertion_point);
    handles(io, 5, d.dimension_style, d.block);
}

// Aligned and linear dimensions; a linear one adds its rotation.
template <typename Io, typename D>
void aligned_fields(Io& io, D& d) {
    walk(io, d.common);
    points(io, d.point13, d.point14, d.point10);
    io.bd(d.extension_line_rotation);
}

template <typename Io>
void walk(Io& io, ent::AlignedDimensionData& d) {
    aligned_fields(io, d);
}

template <typename Io>
void walk(Io& io, ent::LinearDimensionData& d) {
    aligned_fields(io, d);
    io.bd(d.rotation);
}

// The kind byte is 1 for an x ordinate, 0 otherwise.
template <typename Io>
void walk(Io& io, ent::OrdinateDimensionData& d) {
    walk(io, d.common);
    points(io, d.point10, d.point13, d.point14);
    std::uint8_t kind = d.x_type ? 1 : 0;
    io.rc(kind);
    d.x_type = kind == 1;
}

// Radius and diameter.
template <typename Io>
void walk(Io& io, ent::RadialDimensionData& d) {
    walk(io, d.common);
    points(io, d.second_point, d.first_point);
    io.bd(d.leader_length);
}

template <typename Io>
void walk(Io& io, ent::Angular3PtDimensionData& d) {
    walk(io, d.common);
    points(io, d.point10, d.point13, d.point14, d.point15);
}

template <typename Io>
void walk(Io& io, ent::Angular2LnDimensionData& d) {
    walk(io, d.common);
    io.rd2(d.point16);
    points(io, d.point13, d.point14, d.point15, d.point10);
}

template <typename Io>
void walk(Io& io, ent::LargeRadialDimensionData& d) {
    walk(io, d.common);
    points(io, d.first_point, d.second_point);
    io.bd(d.jog_angle);
    points(io, d.third_point, d.fourth_point);
}

template <typename Io>
void walk(Io& io, ent::ArcDimensionData& d) {
    walk(io, d.common);
    points(io, d.point10, d.point13, d.point14, d.point15);
    io.b(d.partial);
    doubles(io, d.arc_start, d.arc_end);
    io.b(d.has_leader);
    points(io, d.leader_point1, d.leader_point2);
}

}  // namespace plotwerk::io::dwg::entity_walk
