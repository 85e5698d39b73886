#pragma once
// The bodies of LWPOLYLINE, of the heavy polyline heads (2D, 3D, polygon
// mesh, polyface mesh) and of the records they own (vertices, faces), one
// walk per kind that both directions share (see entity_walk_io.hpp). The references to the
// owned records follow in the handle stream and are read apart.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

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
// value is that form. A width is never negative, and a negative start width
// written as it stands would read as that form and shift every later field,
// so its magnitude is written.
template <typename Io>
void walk(Io& io, ent::Vertex2dData& d) {
    io.rc(d.flags);
    io.bd3(d.point);
    bool one = d.start_width != 0.0 && d.start_width == d.end_width;
    double first = one ? -std::fabs(d.start_width) : std::fabs(d.start_width);
    io.bd(first);
    if constexpr (Io::kReads) one = first < 0;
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
    shorts(io, d.flags, d.curve_type);
    doubles(io, d.start_width, d.end_width);
    io.bt(d.thickness);
    io.bd(d.elevation);
    io.be(d.extrusion);
    owned_count(io, d.owned_count);
}

template <typename Io>
void walk(Io& io, ent::Polyline3dData& d) {
    raw_bytes(io, d.spline_flags, d.closed_flags);
    owned_count(io, d.owned_count);
}

template <typename Io>
void walk(Io& io, ent::PolygonMeshData& d) {
    shorts(io, d.flags, d.curve_type, d.m_vertex_count, d.n_vertex_count, d.m_density, d.n_density);
    owned_count(io, d.owned_count);
}

template <typename Io>
void walk(Io& io, ent::PolyfaceMeshData& d) {
    shorts(io, d.vertex_count, d.face_count);
    owned_count(io, d.owned_count);
}

// The flags say which optional values and lists the record holds; the
// points come first (raw pairs, or after the first each against the one
// before), then the bulges, identifiers and width pairs, each list with
// its own count. A reader keeps no list longer than the points, and none
// at all when the counts exceed what the record holds.
template <typename Io>
void walk(Io& io, ent::LwPolylineData& d, bool raw_points) {
    io.bs(d.flags);
    const auto flags = static_cast<std::uint16_t>(d.flags);
    if (flags & 4) io.bd(d.constant_width);
    if (flags & 8) io.bd(d.elevation);
    if (flags & 2) io.bd(d.thickness);
    if (flags & 1) io.bd3(d.normal);
    else d.normal = {0, 0, 1};
    if (io.version <= DwgVersion::AC12) raw_points = true;
    std::int64_t n = static_cast<std::int64_t>(d.vertices.size());
    io.main_count(n, raw_points ? 128 : 4);
    std::int64_t bulges = (flags & 0x10) ? n : 0, ids = (flags & 0x400) ? n : 0, widths = (flags & 0x20) ? n : 0;
    if (flags & 0x10) io.count(bulges);
    if (flags & 0x400) io.count(ids);
    if (flags & 0x20) io.count(widths);
    bool keep = true;
    if constexpr (Io::kReads) {
        // Every count is at most the record's bits, so these sums stay far
        // below the 64-bit range.
        const std::int64_t point_bits = n == 0 ? 0 : raw_points ? 128 * n : 128 + 4 * (n - 1);
        (void)io.r.checked_main_count(2 * bulges + 4 * widths + 2 * ids + point_bits, 1);
        if (n < bulges || n < ids || n < widths) io.r.invalidate("LWPOLYLINE optional array exceeds vertex count");
        keep = io.r.check_error().has_value();
        d.vertices.clear();
    }
    for (std::int64_t i = 0; i < n && keep; ++i) {
        ent::LwPolylineVertex& v = item(io, d.vertices, i);
        if (raw_points || i == 0) {
            std::array<double, 2> p{v.x, v.y};
            io.rd2(p);
            v.x = p[0], v.y = p[1];
        } else {
            const ent::LwPolylineVertex& prev = d.vertices[static_cast<std::size_t>(i - 1)];
            io.dd(v.x, prev.x);
            io.dd(v.y, prev.y);
        }
    }
    // Past the points a value has no vertex to go to.
    const auto at = [&](std::int64_t i) -> ent::LwPolylineVertex* {
        return i < static_cast<std::int64_t>(d.vertices.size()) ? &d.vertices[static_cast<std::size_t>(i)] : nullptr;
    };
    for (std::int64_t i = 0; io.more(i, bulges); ++i) {
        ent::LwPolylineVertex* v = at(i);
        double bulge = v ? v->bulge : 0;
        io.bd(bulge);
        if (v) v->bulge = bulge;
    }
    for (std::int64_t i = 0; io.more(i, ids); ++i) {
        ent::LwPolylineVertex* v = at(i);
        std::int32_t id = v ? v->vertex_id : 0;
        io.bl(id);
        if (v) v->vertex_id = id;
    }
    for (std::int64_t i = 0; io.more(i, widths); ++i) {
        ent::LwPolylineVertex* v = at(i);
        double start = v ? v->start_width : 0, end = v ? v->end_width : 0;
        doubles(io, start, end);
        if (v) v->start_width = start, v->end_width = end;
    }
}


// The MESH body; the reader keeps the faces within the budgets (see
// read_mesh_faces), the writer writes them all.
template <typename Io>
void walk(Io& io, ent::MeshData& d, std::uint64_t face_budget = UINT64_MAX, std::uint64_t index_budget = UINT64_MAX) {
    io.bs(d.version);
    io.b(d.blend_crease);
    io.bl(d.subdivision_level);
    auto vertices = support::saturating_cast<std::int32_t>(d.vertices.size());
    io.count(vertices);
    items(io, d.vertices, static_cast<std::size_t>(std::max(vertices, 0)), Until::AnyFailure,
          [&](DwgPoint3& p) { io.bd3(p); });
    if constexpr (Io::kReads) {
        ent::read_mesh_faces(io.r, vertices, face_budget, index_budget, d);
    } else {
        std::uint64_t list_size = 0;
        for (const auto& f : d.faces) list_size += f.size() + 1;
        auto entries = static_cast<std::int32_t>(list_size);
        io.bl(entries);
        for (std::vector<std::int32_t>& f : d.faces) {
            auto size = static_cast<std::int32_t>(f.size());
            io.bl(size);
            for (std::int32_t& index : f) io.bl(index);
        }
    }
    counted(io, d.edges, [&](std::pair<std::int32_t, std::int32_t>& e) { io.bl(e.first), io.bl(e.second); });
    counted(io, d.creases, [&](double& c) { io.bd(c); });
    io.bl(d.trailing);
}

}  // namespace plotwerk::io::dwg::entity_walk
