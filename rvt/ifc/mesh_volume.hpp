#pragma once
// Measures of the triangle meshes saved with an element's graphics: whether
// a mesh closes into a consistently wound surface and what it encloses,
// whether every saved face is flat, and whether the mesh is a prism along an
// axis or along its own longest edge direction. Pure functions: no result is
// the only refusal. Absolute tolerances are in the model's unit (feet).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/research/native_saved_graphics.hpp"

namespace rvt::ifc::mesh_volume {

using body_geometry::Point3;
using body_geometry::Triangle;
using research::native_saved_graphics::Primitive;

struct ClosedMesh {
    double volume = 0.0;  // finite and greater than 0
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    std::uint64_t components = 0;
};

struct PrismCap {
    double area = 0.0;
    Point3 centroid;
    bool square = false;  // the cap plane stands square to the axis
};

struct AxisPrism {
    PrismCap caps[2];  // in the order their planes were first met
    double length = 0.0;
    double side_area = 0.0;
};

struct FlatPrism : AxisPrism {
    Point3 direction;  // unit, signed as the edge it came from
    double cap_area = 0.0;
    double volume = 0.0;
};

struct BeamQuantities {
    double cross_section_area = 0.0;
    double outer_surface_area = 0.0;
    double surface_area = 0.0;
    double volume = 0.0;
};

struct ColumnQuantities {
    double length = 0.0;
    double cross_section_area = 0.0;
    double outer_surface_area = 0.0;
    double volume = 0.0;
};

// Merges the sets of a and b (the root of b goes under the root of a).
void join_roots(std::vector<std::uint32_t>& parents, std::uint32_t a, std::uint32_t b);

// The volume and counts of a closed, 2-manifold, consistently wound mesh;
// points weld when they agree to 1e-6.
std::optional<ClosedMesh> closed_mesh(std::span<const Point3> points, std::span<const Triangle> triangles);

// Whether every face has normals and all of them agree within 1e-9.
bool all_faces_flat(std::span<const Primitive> primitives);

// The mesh seen as a prism along the axis: exactly two cap planes, the
// others parallel to the axis.
std::optional<AxisPrism> prism_along(std::span<const Point3> points, std::span<const Triangle> triangles, Point3 axis);

// The one straight prism with square caps along an edge direction of the
// mesh that is longer than every other, when its volume is length times cap.
std::optional<FlatPrism> longest_flat_prism(std::span<const Point3> points, std::span<const Triangle> triangles);

}  // namespace rvt::ifc::mesh_volume
