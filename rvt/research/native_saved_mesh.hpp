#pragma once
// The pieces every reader of saved graphics shares: pointer fields followed
// inside one object graph (checked against the edges the decoder recorded),
// the reader of stored points, and the unit normal of two axes.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameters.hpp"

namespace rvt::research::native_saved_mesh {

using graph_value::Fv;
using native_parameters::ObjectGraph;
using native_parameters::PointerLookup;
using Vec3 = std::array<double, 3>;

template <typename T>
using Result = std::expected<T, rvt::error::Error>;

// A view of one graph and its pointer lookup; owns nothing, lives as long as
// the graph, and is passed by value.
class PointerIndex {
public:
    // Builds the graph's lookup on first use (once, also under concurrent use).
    explicit PointerIndex(const ObjectGraph& graph) : graph_(&graph), lookup_(&graph.lookup()) {}

    const ObjectGraph& graph() const noexcept { return *graph_; }

    // The position of the object that the pointer `value`, held by the object
    // at `source`, names; none for the null pointer (token 0).
    Result<std::optional<std::size_t>> resolve(std::size_t source, const Fv& value) const;

private:
    const ObjectGraph* graph_;
    const PointerLookup* lookup_;
};

// resolve() through a fresh view of the graph.
Result<std::optional<std::size_t>> pointer(const ObjectGraph& graph, std::size_t source, const Fv& value);

// A stored point of N (2 or 3) finite numbers.
template <std::size_t N>
Result<std::array<double, N>> point(const Fv& value);
extern template Result<std::array<double, 2>> point<2>(const Fv& value);
extern template Result<std::array<double, 3>> point<3>(const Fv& value);

// The unit vector along a × b; fails when the axes are (nearly) parallel.
Result<Vec3> unit_normal(const Vec3& a, const Vec3& b);

// The error with a context message in front ("context: message").
rvt::error::Error with_context(std::string_view context, const rvt::error::Error& error);
// An error value of this module's kind with that message.
std::unexpected<rvt::error::Error> fail(std::string message);

}  // namespace rvt::research::native_saved_mesh
