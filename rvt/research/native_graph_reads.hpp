#pragma once
// What the wall, cut, column-join and mullion readers share of the native
// record walk: the walk itself (a value, so that a caller can hand in its
// own records), the options their walks start from, pointers followed inside
// one object graph, the meshing of a face object, and small readers of
// member values that never fail.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/native_saved_mesh.hpp"

namespace rvt::research::native_graph_reads {

using graph_value::Fv;
using graph_value::Obj;
using native_document::Options;
using native_document::Record;
using native_document::Summary;
using native_document::Visitor;
using native_parameters::GraphObject;
using native_parameters::ObjectGraph;
using Ids = std::set<std::uint64_t>;
using Point3 = std::array<double, 3>;

// One record walk over the partition streams: the options, then the visitor
// for every selected record; the walk's error passes through unchanged.
using RecordWalk = std::function<std::expected<Summary, rvt::error::Error>(RevitFile&, const Options&, const Visitor&)>;

// The native document's own record walk.
const RecordWalk& extract_graphs();

// Channel 102, 256 MiB of groups, 100000 records and objects, the wanted ids,
// every class, the measured releases, and the record index kept on the file.
Options walk_options(Ids ids, std::pair<std::uint32_t, std::uint32_t> releases = {2015, 2027});

// The first member of that name of an object's value, or null.
const Fv* member(const GraphObject& object, std::string_view name) noexcept;
// A signed integer, or an unsigned one not above the largest signed value.
std::optional<std::int64_t> integer(const Fv* value) noexcept;
// An unsigned integer only.
std::optional<std::uint64_t> unsigned_integer(const Fv* value) noexcept;
// Any numeric value as a 64-bit float.
std::optional<double> number(const Fv* value) noexcept;
// A list of exactly n numbers (finite or not).
template <std::size_t N>
std::optional<std::array<double, N>> numbers(const Fv* value) noexcept {
    const auto* l = value ? value->as_list() : nullptr;
    if (!l || l->size() != N) return std::nullopt;
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto d = (*l)[i].as_f64();
        if (!d) return std::nullopt;
        out[i] = *d;
    }
    return out;
}
// The element identifier of an "m_id" value, when present.
std::optional<std::int64_t> identifier(const Fv* value) noexcept;
// Whether some object of the graph has that class.
bool has_class(const ObjectGraph& graph, std::string_view class_name) noexcept;
// The index of the first object of that class.
std::optional<std::size_t> first_of_class(const ObjectGraph& graph, std::string_view class_name) noexcept;

// The object that a pointer value held by object `source` names, through the
// graph's reference list; none when the pointer names nothing in the graph.
std::optional<std::size_t> resolve_pointer(const ObjectGraph& graph, std::size_t source, const Fv& pointer);

// The object that a pointer value held by object `source` names, as the
// saved-graphics readers follow it: by the graph's edges, else by its token;
// none for the null pointer, a target outside the graph or a pointer that
// does not resolve.
std::optional<std::size_t> followed_pointer(const native_saved_mesh::PointerIndex& index, std::size_t source,
                                            const Fv& pointer);

// The points of the triangle mesh of one face object of a graph: none when
// the face gives no mesh, or the mesher's error.
using FaceMesher =
    std::function<std::expected<std::optional<std::vector<Point3>>, rvt::error::Error>(const ObjectGraph&, std::size_t face)>;
// The mesh points of each "Geometry" object that the pointers of a list held
// by object 0 name, geometry by geometry; none when a pointer names no
// geometry, a geometry has no faces member, or a face does not resolve or
// fails to mesh (a face without mesh adds nothing).
std::optional<std::vector<std::vector<Point3>>> cut_geometry_points(const ObjectGraph& graph, const Fv& pointers,
                                                                    const FaceMesher& mesher);

// The mesher of the cut readers: the points of the face's saved-graphics
// mesh (none for a face without loops), or the meshing error.
const FaceMesher& saved_face_points();

}  // namespace rvt::research::native_graph_reads
