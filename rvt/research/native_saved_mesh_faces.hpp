#pragma once
// The mesh of one boundary-represented face of saved graphics: its points in
// the graph's own coordinates, index triangles and per-point normals, with
// the face's identity values. Planar faces are triangulated from their edge
// rings, cylindrical faces on an exact grid of the cylinder (their exact
// description travels with the mesh), and cone, ruled and revolved faces on
// a grid of their parametric surface. A face without loops has no mesh; any
// problem fails the whole face.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "rvt/research/native_saved_mesh.hpp"

namespace rvt::research::native_saved_mesh {

using Vec2 = std::array<double, 2>;
using Triangle = std::array<std::uint32_t, 3>;

// A cylindrical face exactly: the surface point at (u, v) is
// center + radius·(cos u·x_axis + sin u·y_axis) + v·z_axis, over the angle
// range [u_low, u_high] and the axial range [v_low, v_high] of its envelope.
struct AnalyticCylinder {
    Vec3 center{};
    Vec3 x_axis{};
    Vec3 y_axis{};
    Vec3 z_axis{};
    double radius = 0;
    double u_low = 0;
    double u_high = 0;
    double v_low = 0;
    double v_high = 0;
    // Triangles run counter-clockwise in (u, v) and normals point along the
    // surface's positive side when set; both reversed when clear.
    bool ccw = true;
};

struct FaceMesh {
    std::vector<Vec3> points;
    std::vector<Triangle> triangles;
    std::vector<Vec3> normals;  // one per point
    // The trim points in the surface's parameters, loop after loop; empty
    // for planar faces.
    std::vector<Vec2> trim_uv;
    std::optional<AnalyticCylinder> cylinder;
    std::uint64_t face = 0;  // object index of the "Face"
    std::int64_t tag = -1;
    std::int64_t render_style = 0;
    // Planar faces: the unit plane normal; others: the first point normal.
    Vec3 normal{};
};

// The mesh of the "Face" object at `face`; none when it has no loops.
Result<std::optional<FaceMesh>> face_indexed(const ObjectGraph& graph, PointerIndex index, std::size_t face);

// The mesh of a face on a "CylSurf", with its exact cylinder.
Result<FaceMesh> cylinder_face(const ObjectGraph& graph, std::size_t face);

}  // namespace rvt::research::native_saved_mesh
