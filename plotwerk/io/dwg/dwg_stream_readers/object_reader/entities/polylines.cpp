/*
 * Decodes polyline heads, vertices and meshes. Most functions let the shared walk fill and return
 * a new record; the lightweight polyline and the mesh fill the caller's record, because their
 * walks take extra arguments. The face list is read by hand, so that it can drop faces and still
 * keep its place in the stream.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"

#include <algorithm>
#include <cmath>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;

namespace {

using entity_walk::read_walked;


}  // namespace

Vertex2dData read_vertex2d(DwgMergedReader& r, DwgVersion dwg) { return read_walked<Vertex2dData>(r, dwg); }

Vertex3dData read_vertex3d(DwgMergedReader& r) { return read_walked<Vertex3dData>(r); }

PfaceFaceData read_pface_face(DwgMergedReader& r) { return read_walked<PfaceFaceData>(r); }

Polyline2dData read_polyline2d(DwgMergedReader& r, DwgVersion dwg) { return read_walked<Polyline2dData>(r, dwg); }

Polyline3dData read_polyline3d(DwgMergedReader& r, DwgVersion dwg) { return read_walked<Polyline3dData>(r, dwg); }

PolygonMeshData read_polygon_mesh(DwgMergedReader& r, DwgVersion dwg) { return read_walked<PolygonMeshData>(r, dwg); }

PolyfaceMeshData read_polyface_mesh(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<PolyfaceMeshData>(r, dwg);
}

void read_lwpolyline_impl(DwgMergedReader& r, DwgVersion dwg, bool raw_points, LwPolylineData& out) {
    record_walk::Reading io{r, dwg};
    entity_walk::walk(io, out, raw_points);
}

void read_mesh_with_budget(DwgMergedReader& r, std::uint64_t face_budget, std::uint64_t index_budget, MeshData& out) {
    record_walk::Reading io{r};
    entity_walk::walk(io, out, face_budget, index_budget);
}

// Here `n` counts list entries, not faces: 4 0 1 2 3 3 0 1 2 has n = 9 and holds two faces. Kept
// faces are appended to `out`.
void read_mesh_faces(DwgMergedReader& r, std::int64_t vertex_count, std::uint64_t face_budget,
                     std::uint64_t index_budget, MeshData& out) {
    DwgBitReader& m = r.main();
    const std::int64_t n = m.read_bit_long();
    const std::int64_t left = r.main_remaining_bits();
    // Each entry of the list takes at least two bits.
    if (n < 0 || (left - 6) / 2 < n) {
        r.invalidate("MESH face count exceeds remaining main data");
    } else {
        std::uint64_t kept_indices = 0;
        std::vector<std::int32_t> face;
        for (std::int64_t j = 0; j < n && more(r);) {
            const std::int64_t t = m.read_bit_long();
            // A face cannot claim more entries than remain: with n = 10 and j = 8, a count of 3
            // has one entry left. The rest is read and discarded so that the stream ends up past
            // the list.
            if (t < 0 || t > n - j - 1) {
                for (std::int64_t k = j + 1; k < n && more(r); ++k) (void)m.read_bit_long();
                break;
            }
            const bool shape_ok = t >= 3 && t <= vertex_count;
            // Only kept faces use up the budget. With 7 of 10 indices used, a quad is dropped, but
            // a later triangle still fits.
            const bool in_budget = out.faces.size() < face_budget &&
                                   kept_indices + static_cast<std::uint64_t>(t) <= index_budget;
            if (shape_ok && !in_budget) out.budget_reached = true;
            bool keep = shape_ok && in_budget;
            face.clear();
            // Indices of a dropped face are still read, since the next count follows them.
            for (std::int64_t k = 0; k < t && more(r); ++k) {
                const std::int32_t index = m.read_bit_long();
                if (index < 0 || index >= vertex_count) keep = false;
                if (keep) face.push_back(index);
            }
            if (keep) {
                out.faces.push_back(face);
                kept_indices += static_cast<std::uint64_t>(t);
            }
            // Steps over the count and its indices: a quad at j = 0 puts the next count at 5.
            j += t + 1;
        }
    }
}

}  // namespace plotwerk::io::dwg::object_reader::entities
