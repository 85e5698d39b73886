#pragma once
// The saved graphics of one element as placed triangle meshes: the surface
// nodes chosen for a detail level, their faceted meshes and boundary faces
// meshed and placed with each node's transform, and everything left
// unmeshed as counts and issue texts. The conversion never fails.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rvt/research/native_graphics_traversal.hpp"
#include "rvt/research/native_parameters.hpp"

namespace rvt::research::native_saved_graphics {

using native_graphics_traversal::GraphOf;
using native_parameters::ObjectGraph;
using Point3 = std::array<double, 3>;
using Triangle = std::array<std::uint32_t, 3>;

// One triangle mesh in the element's space.
struct Primitive {
    std::optional<std::uint64_t> owner;   // of the selected node
    std::optional<std::int64_t> material;  // faceted meshes: "m_materialID" when 0 or more
    std::vector<Point3> points;
    std::vector<Point3> normals;  // one unit normal per point
    std::vector<Triangle> triangles;
    std::uint64_t node = 0;  // the selected node's position in its graph
    std::int64_t tag = -1;
    std::int64_t style = 0;
    bool hidden = false;
    bool conditional = false;
};

struct GraphicsMeshes {
    std::vector<Primitive> primitives;
    std::vector<std::string> issues;
    std::vector<std::string> notes;
    std::uint64_t unqualified_empty_faces = 0;
    std::uint64_t qualified_empty_faces = 0;
    std::uint64_t filtered_nodes = 0;
    std::uint64_t hidden_nodes = 0;
    std::uint64_t curve_nodes = 0;
    bool collapsed_ruled_profile = false;  // a meshed face lies on a ruled surface with a null profile
};

GraphicsMeshes graphics_impl(const ObjectGraph& graph, const GraphOf& graph_of, std::uint64_t detail_level,
                             bool include_hidden, bool include_conditional, bool legacy_instances);

// Whether stored facet normals (one per triangle) lie within 0.1 degree of
// their triangles' winding normals.
bool normals_follow_winding(std::span<const Point3> points, std::span<const Triangle> triangles,
                            std::span<const Point3> normals);

}  // namespace rvt::research::native_saved_graphics
