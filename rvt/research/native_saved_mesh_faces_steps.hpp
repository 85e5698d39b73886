#pragma once
// The steps of face meshing, for the meshers of each surface kind and their
// tests: edge rings in a face's surface parameters, planar triangulation with
// its checks, the region and pinch repairs of planar faces, the cylinder
// helpers and meshers, and the edges refined where a planar face meets a
// curved one. Rings are closed polygons without the closing repeat.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "rvt/research/native_saved_mesh_faces.hpp"

namespace rvt::research::native_saved_mesh {

using Ring = std::vector<Vec2>;
using Segment = std::vector<Vec2>;

// One face's work counter, shared by its planar steps.
inline constexpr std::uint64_t kPlanarFaceWork = 250'000'000;
// Ring points of one planar face.
inline constexpr std::uint64_t kPlanarRingPoints = 10'000;
// Ring points of one cylindrical face, shared among its loops.
inline constexpr std::uint64_t kCylinderRingPoints = 20'000;
// Triangles of one cylindrical face.
inline constexpr std::uint64_t kCylinderTriangles = 4'000'000;

// The face's graphics tag ("m_GInfo"."m_tag"), -1 when absent or too large.
std::int64_t face_tag(const Fv& face);
// The face's render style identifier.
Result<std::int64_t> face_render_style(const Fv& face);

// ---- cylinder records and parameter-space helpers

// (u0, v0, u1, v1): two corners of a rectangle in (u, v).
using Envelope = std::array<double, 4>;

struct CylinderFrame {
    Vec3 center{};
    Vec3 x_axis{};
    Vec3 y_axis{};
    Vec3 z_axis{};
    double radius = 0;
    Envelope envelope{};

    static Result<CylinderFrame> read(const Fv& surface);
};

Result<Envelope> cylinder_envelope(const Fv& corners);
// The points inside the envelope (widened by 1e-9) or equal to an exempt one.
std::vector<Vec2> within_envelope(std::vector<Vec2> points, const std::vector<Vec2>& exempt, const Envelope& envelope);
// 0 when the polyline runs along u at constant v, 1 along v at constant u.
std::optional<int> isoparametric_axis(const std::vector<Vec2>& polyline);
double distance_to_chord(const Vec3& p, const Vec3& a, const Vec3& b);

// The model-space length of the straight parameter step from a to b.
using StepMetric = std::function<double(const Vec2& a, const Vec2& b)>;
std::optional<StepMetric> step_length(const ObjectGraph& graph, PointerIndex index, std::size_t face);

// ---- edge rings


Result<std::vector<Segment>> ring_segments(const ObjectGraph& graph, PointerIndex index, std::size_t face,
                                           std::size_t loop, bool curved, std::uint64_t point_budget);
Result<Ring> joined_ring(std::vector<Segment> segments, const ObjectGraph& graph, PointerIndex index, std::size_t face);
std::optional<Ring> joined_within(const std::vector<Segment>& segments, const StepMetric* metric);
Result<Ring> ring_impl(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t loop, bool curved,
                       std::uint64_t point_budget);

// ---- planar faces

struct PlaneMesh {
    std::vector<Vec3> points;
    std::vector<Triangle> triangles;
};
// Triangulates outer rings with their holes and lifts them onto the plane
// origin + u·x_axis + v·y_axis; work is added to `work`.
Result<PlaneMesh> plane_mesh(const std::vector<Ring>& rings, bool ccw, const Vec3& origin, const Vec3& x_axis,
                             const Vec3& y_axis, std::uint64_t& work);

using CoordTriangle = std::array<Vec2, 3>;  // counter-clockwise
Result<std::vector<CoordTriangle>> triangles_of(const Ring& polygon);
// The area two triangle sets share; `pairs` counts the pairs compared.
Result<double> shared_area_of(const std::vector<CoordTriangle>& a, const std::vector<CoordTriangle>& b,
                              std::uint64_t& pairs);

// Passes when the region faces listed by the face tile it exactly.
Result<void> plane_regions_tile(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t plane,
                                const Fv::List& regions, std::uint64_t& work);
// The rings cut at their pinch points; none when no ring has a pinch.
Result<std::optional<std::vector<Ring>>> split_pinched_rings(const std::vector<Ring>& rings, std::uint64_t& work);

// ---- cylindrical faces

struct TriMesh {
    std::vector<Vec3> points;
    std::vector<Vec3> normals;
    std::vector<Triangle> triangles;
};

Result<std::vector<double>> tessellation_axis(const std::vector<double>& extra, double low, double high, double step);
// The angle step whose chord strays at most 0.001 from the arc.
double cylinder_angle_step(double radius);
Result<TriMesh> strip_mesh(const Ring& ring, const std::vector<double>& u_axis, bool ccw,
                           const AnalyticCylinder& cylinder, double h, std::uint64_t triangle_cap = kCylinderTriangles);
Result<TriMesh> band_mesh(const std::vector<Ring>& rings, const std::vector<double>& u_axis, bool ccw,
                          const AnalyticCylinder& cylinder, double h, std::uint64_t triangle_cap = kCylinderTriangles);
Ring clip_u(const Ring& polygon, double c, bool keep_above);

// ---- refined edges

struct RefinementBound {
    std::uint64_t point_limit = 100'000;
    double tolerance = 0.00025;
    std::uint32_t halving_limit = 32;
};
using SurfacePoint = std::function<Result<Vec3>(const Vec2&)>;
using Crossing = std::function<double(const Vec3&)>;

Result<std::vector<Vec2>> refine_crossing_edge_within(const SurfacePoint& surface, const Crossing& crossing,
                                                      const std::vector<Vec2>& samples, RefinementBound bound);
Result<void> bisect_crossing_edge(const SurfacePoint& surface, const Crossing& crossing, RefinementBound bound,
                                  const Vec2& a, const Vec2& b, std::uint32_t depth, std::vector<Vec2>& out);

Result<Segment> refined_plane_edge(const ObjectGraph& graph, PointerIndex index, std::size_t face, std::size_t edge,
                                   std::size_t side, const Segment& own, std::size_t neighbour,
                                   std::size_t neighbour_surface, std::uint64_t remaining);
Result<Segment> refined_curved_edge(const Fv& cylinder_surface, const Fv& plane_surface, const Segment& own,
                                    std::uint64_t remaining);
Result<Segment> refined_cylinder_pair_edge(const ObjectGraph& graph, std::size_t edge, std::size_t side,
                                           const Segment& own, const Fv& own_surface, const Fv& other_surface,
                                           std::uint64_t remaining);

}  // namespace rvt::research::native_saved_mesh
