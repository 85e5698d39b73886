#pragma once
// The bodies of the entities that place a definition held elsewhere:
// IMAGE, WIPEOUT, the PDF, DWF and DGN underlays and OLE2FRAME, one walk per
// kind that both directions share (see entity_walk_io.hpp).

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

// Clip points as raw pairs, n of them.
template <typename Io>
void raw_points(Io& io, std::vector<std::array<double, 2>>& v, std::int64_t n) {
    for (std::int64_t i = 0; io.more(i, n); ++i) io.rd2(item(io, v, i));
}

// A clip rectangle (type 1) is its two corners without a count; any other
// boundary is counted.
template <typename Io>
void walk(Io& io, ent::RasterImageData& d) {
    io.bl(d.class_version);
    points(io, d.insertion_point, d.u_vector, d.v_vector);
    io.rd2(d.size);
    io.bs(d.display_flags);
    io.b(d.clipping);
    raw_bytes(io, d.brightness, d.contrast, d.fade);
    if (io.version >= DwgVersion::AC24) io.b(d.clip_mode);
    io.bs(d.clip_boundary_type);
    std::int64_t n = d.clip_boundary_type == 1 ? 2 : static_cast<std::int64_t>(d.clip_vertices.size());
    if (d.clip_boundary_type != 1) io.count(n);
    raw_points(io, d.clip_vertices, n);
    handles(io, 5, d.definition, d.reactor);
}

// The definition's handle comes before the counted clip points.
template <typename Io>
void walk(Io& io, ent::UnderlayData& d) {
    points(io, d.extrusion, d.insertion_point);
    doubles(io, d.scale_x, d.scale_y, d.scale_z, d.rotation);
    raw_bytes(io, d.flags, d.contrast, d.fade);
    io.h(d.definition, 5);
    auto n = static_cast<std::int64_t>(d.clip_vertices.size());
    io.count(n);
    raw_points(io, d.clip_vertices, n);
}

// The payload travels as its stored bytes; each direction decodes or
// encodes it apart.
template <typename Io>
void walk(Io& io, ent::Ole2FrameData& d) {
    io.bs(d.version);
    if (io.version >= DwgVersion::AC15) io.bs(d.mode);
    io.bytes(d.data);
    if (io.version >= DwgVersion::AC15) io.rc(d.trailing);
}

}  // namespace plotwerk::io::dwg::entity_walk
