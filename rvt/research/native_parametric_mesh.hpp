#pragma once
// Curved faces on surfaces of revolution, cones and ruled surfaces prepared
// for meshing (their trim read into the surface's parameters and the grid
// lines chosen from the surface's curvature) and meshed: on the whole grid
// when the trim is the parameter rectangle, else strip by strip and band by
// band inside the trim loops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "rvt/research/native_parametric_surface.hpp"

namespace rvt::research::native_parametric_mesh {

using native_parametric_surface::Curve;
using native_parametric_surface::Fv;
using native_parametric_surface::ObjectGraph;
using native_parametric_surface::ParametricSurface;
using native_parametric_surface::Result;
using native_parametric_surface::Vec3;
using UV = std::array<double, 2>;
using Triangle = std::array<std::uint32_t, 3>;

// One curved face prepared for meshing; all coordinates are parameters.
struct FaceGrid {
    ParametricSurface surface;
    std::vector<double> u_values;  // rising, at least 1e-12 apart
    std::vector<double> v_values;
    std::vector<UV> trim_points;               // loop by loop, edge by edge
    std::vector<std::vector<UV>> trim_rings;   // empty when rectangular
    std::vector<std::pair<UV, UV>> plane_edge_segments;
    UV lo{};
    UV hi{};
    std::set<std::size_t> plane_edges;  // edges shared with a planar face
    bool rectangular = false;
};

Result<FaceGrid> face_grid(const ObjectGraph& graph, std::size_t face);

struct ParametricMesh {
    std::vector<Vec3> points;
    std::vector<Vec3> normals;
    std::vector<Triangle> triangles;
};

Result<ParametricMesh> tessellate_uv(const ParametricSurface& surface, const std::vector<double>& u_values,
                                     const std::vector<double>& v_values, const UV& lo, const UV& hi, bool same_sense);
// The work caps of one trimmed face.
struct TrimCaps {
    std::uint64_t vertices = 2'000'000;
    std::uint64_t strip_work = 20'000'000;  // strips times segments
    std::uint64_t cut_work = 250'000'000;   // band cuts, all strips together
    std::size_t triangles = 4'000'000;
};
Result<ParametricMesh> tessellate_trimmed(const ParametricSurface& surface, const std::vector<std::vector<UV>>& rings,
                                          const std::vector<double>& u_values, const std::vector<double>& v_values,
                                          const std::vector<std::pair<UV, UV>>& plane_edge_segments, bool same_sense,
                                          const TrimCaps& caps = {});

enum class TriangleTest { keep, drop, degenerate };
TriangleTest keep_triangle(const Vec3& a, const Vec3& b, const Vec3& c);
std::vector<UV> clip_v(const std::vector<UV>& polygon, bool keep_above, double cut);

// ---- trim helpers

Result<UV> uv_point(const Fv& value);
// The edges' polylines bound exactly the rectangle lo..hi.
Result<bool> trim_is_rectangle(const ParametricSurface& surface, const std::vector<std::vector<UV>>& edges,
                               const UV& lo, const UV& hi);
// The v values where the rings turn in u or end an edge of constant u.
std::vector<double> trim_steps(const std::vector<std::vector<UV>>& rings);
// A bound of the profile's distance from the axis over [t0, t1].
double profile_reach(const Curve& curve, double t0, double t1, double speed);

struct RuledComponent {
    std::set<std::size_t> faces;
    bool touches_irregular = false;
};
// The faces joined to `face` across edges of exactly two faces.
Result<RuledComponent> ruled_surface_component(const ObjectGraph& graph, std::size_t face);

}  // namespace rvt::research::native_parametric_mesh
