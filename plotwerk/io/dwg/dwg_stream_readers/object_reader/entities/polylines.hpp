#pragma once
// Decoders of the old-style polyline heads and their vertices, LWPOLYLINE
// and the subdivision MESH, whose face list is bounded by a face budget and
// a face-index budget.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

// VERTEX_3D, VERTEX_MESH and VERTEX_PFACE.
struct Vertex3dData {
    std::uint8_t flags = 0;
    DwgPoint3 point;
};

struct Vertex2dData {
    DwgPoint3 point;
    double start_width = 0;
    double end_width = 0;
    double bulge = 0;
    double tangent_direction = 0;
    std::int32_t vertex_id = 0;
    std::uint8_t flags = 0;
};

struct PfaceFaceData {
    std::array<std::int16_t, 4> indices{};
};

struct Polyline2dData {
    double start_width = 0;
    double end_width = 0;
    double thickness = 0;
    double elevation = 0;
    DwgPoint3 extrusion;
    std::int32_t owned_count = 0;  // R2004+ only
    std::int16_t flags = 0;
    std::int16_t curve_type = 0;
};

struct Polyline3dData {
    std::uint8_t spline_flags = 0;
    std::uint8_t closed_flags = 0;
    std::int32_t owned_count = 0;
};

struct PolygonMeshData {
    std::int16_t flags = 0;
    std::int16_t curve_type = 0;
    std::int16_t m_vertex_count = 0;
    std::int16_t n_vertex_count = 0;
    std::int16_t m_density = 0;
    std::int16_t n_density = 0;
    std::int32_t owned_count = 0;
};

struct PolyfaceMeshData {
    std::int16_t vertex_count = 0;
    std::int16_t face_count = 0;
    std::int32_t owned_count = 0;
};

struct LwPolylineVertex {
    double x = 0;
    double y = 0;
    double bulge = 0;
    double start_width = 0;
    double end_width = 0;
    std::int32_t vertex_id = 0;
};

struct LwPolylineData {
    std::vector<LwPolylineVertex> vertices;
    std::int16_t flags = 0;
    double constant_width = 0;
    double elevation = 0;
    double thickness = 0;
    DwgPoint3 normal{0, 0, 1};
};

struct MeshData {
    std::vector<DwgPoint3> vertices;
    std::vector<std::vector<std::int32_t>> faces;
    std::vector<std::pair<std::int32_t, std::int32_t>> edges;
    std::vector<double> creases;
    std::int32_t subdivision_level = 0;
    std::int32_t trailing = 0;  // the final BL, kept as read
    std::int16_t version = 0;
    bool blend_crease = false;
    bool budget_reached = false;
};

Vertex2dData read_vertex2d(DwgMergedReader& r, DwgVersion dwg);
Vertex3dData read_vertex3d(DwgMergedReader& r);
PfaceFaceData read_pface_face(DwgMergedReader& r);
Polyline2dData read_polyline2d(DwgMergedReader& r, DwgVersion dwg);
Polyline3dData read_polyline3d(DwgMergedReader& r, DwgVersion dwg);
PolygonMeshData read_polygon_mesh(DwgMergedReader& r, DwgVersion dwg);
PolyfaceMeshData read_polyface_mesh(DwgMergedReader& r, DwgVersion dwg);
// raw_points reads every point as two raw doubles (always so for R13/R14).
void read_lwpolyline_impl(DwgMergedReader& r, DwgVersion dwg, bool raw_points, LwPolylineData& out);
void read_mesh_with_budget(DwgMergedReader& r, std::uint64_t face_budget, std::uint64_t index_budget, MeshData& out);
// The flattened face list of a MESH (each face's index count, then its
// indices), of which the reader keeps at most `face_budget` faces holding
// `index_budget` indices; a face of fewer than three indices or with one
// past the vertices is dropped.
void read_mesh_faces(DwgMergedReader& r, std::int64_t vertex_count, std::uint64_t face_budget,
                     std::uint64_t index_budget, MeshData& out);

}  // namespace plotwerk::io::dwg::object_reader::entities
