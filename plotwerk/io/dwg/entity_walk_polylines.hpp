#pragma once
// The bodies of the heavy polyline heads (2D, 3D, polygon mesh, polyface
// mesh) and of the records they own (vertices, faces), one walk per kind
// that both directions share (see entity_walk_io.hpp). The references to the
// owned records follow in the handle stream and are read apart.

#include <cmath>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

// From R2004 a head counts the records it owns.
template <typename Io>
void owned_count(Io& io, std::int32_t& count) {
    if (io.version >= DwgVersion::AC18) io.bl(count);
}

template <typename Io>
void walk(Io& io, ent::Vertex3dData& d) {
    io.rc(d.flags);
    io.bd3(d.point);
}

// Equal widths other than 0 go as one negated value; a negative first
// value is that form.
template <typename Io>
void walk(Io& io, ent::Vertex2dData& d) {
    io.rc(d.flags);
    io.bd3(d.point);
    bool one = d.start_width != 0.0 && d.start_width == d.end_width;
    double first = one ? -d.start_width : d.start_width;
    io.bd(first);
    if constexpr (Io::reads) one = first < 0;
    if (one) {
        d.start_width = d.end_width = std::fabs(first);
    } else {
        d.start_width = first;
        io.bd(d.end_width);
    }
    io.bd(d.bulge);
    if (io.version >= DwgVersion::AC24) io.bl(d.vertex_id);
    io.bd(d.tangent_direction);
}

template <typename Io>
void walk(Io& io, ent::PfaceFaceData& d) {
    for (auto& i : d.indices) io.bs(i);
}

template <typename Io>
void walk(Io& io, ent::Polyline2dData& d) {
    io.bs(d.flags);
    io.bs(d.curve_type);
    io.bd(d.start_width);
    io.bd(d.end_width);
    io.bt(d.thickness);
    io.bd(d.elevation);
    io.be(d.extrusion);
    owned_count(io, d.owned_count);
}

template <typename Io>
void walk(Io& io, ent::Polyline3dData& d) {
    io.rc(d.spline_flags);
    io.rc(d.closed_flags);
    owned_count(io, d.owned_count);
}

template <typename Io>
void walk(Io& io, ent::PolygonMeshData& d) {
    shorts(io, d.flags, d.curve_type, d.m_vertex_count, d.n_vertex_count, d.m_density, d.n_density);
    owned_count(io, d.owned_count);
}

template <typename Io>
void walk(Io& io, ent::PolyfaceMeshData& d) {
    io.bs(d.vertex_count);
    io.bs(d.face_count);
    owned_count(io, d.owned_count);
}

}  // namespace plotwerk::io::dwg::entity_walk
