#pragma once
// The walk of an element's saved graphics tree for one detail level: groups,
// filters with their view conditions, instances of symbols (whose graphics
// may live in another element's graph) and component references, down to the
// nodes that carry surfaces. Whatever the walk does not understand becomes an
// issue of that node and the walk goes on elsewhere.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameters.hpp"

namespace rvt::research::native_graphics_traversal {

using graph_value::Fv;
using native_parameters::ObjectGraph;

// Row-major 4x4; the last row is 0 0 0 1. A point p is placed as M·(p, 1).
using Transform = std::array<double, 16>;
inline constexpr Transform kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One node that carries surfaces ("Geometry" or "GPolyMesh").
struct SelectedGraphics {
    std::optional<std::uint64_t> owner;  // the symbol graph's element id; none for the element's own graph
    std::vector<std::uint64_t> path;     // positions from the root, the node last
    std::uint64_t position = 0;
    Transform transform = kIdentity;
    bool hidden = false;       // reached inside a hidden node
    bool conditional = false;  // reached inside a filter whose conditions did not all hold
};

struct GraphicsIssue {
    std::string message;
    std::uint64_t position = 0;  // in the graph that was current
};

struct GraphicsSelection {
    std::vector<SelectedGraphics> selected;
    std::vector<GraphicsIssue> issues;
    std::vector<std::string> notes;  // distinct
    std::uint64_t curve_nodes = 0;
    std::uint64_t filtered_nodes = 0;
    std::uint64_t hidden_nodes = 0;
};

// The graph holding the saved graphics of an element, or null.
using GraphOf = std::function<const ObjectGraph*(std::uint64_t element_id)>;

GraphicsSelection select_graphics_impl(const ObjectGraph& graph, const GraphOf& graph_of, std::uint64_t detail_level,
                                       bool include_hidden, bool include_conditional, bool legacy_instances);

Transform multiply(const Transform& a, const Transform& b);
// An "InstanceInfo"'s "m_Trf".
std::expected<Transform, std::string> read_transform(const Fv& value);
std::expected<bool, std::string> condition_at_detail(std::string_view class_name, const Fv& value,
                                                     std::uint64_t detail_level);
std::expected<bool, std::string> direction_condition(const Fv& value, const Transform& transform);

}  // namespace rvt::research::native_graphics_traversal
