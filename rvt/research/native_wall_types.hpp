#pragma once
// Facts of one wall or wall type record read from its object graph: the wall
// type a wall names, whether its top is joined to a roof, whether it is
// load-bearing, and the function of a wall type; and the walk that reads the
// functions of given wall types.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_wall_types {

using native_graph_reads::GraphObject;
using native_graph_reads::Ids;
using native_graph_reads::RecordWalk;
using Objects = std::span<const GraphObject>;

// The first non-negative "m_WallAttributesId" of the objects, in order.
std::optional<std::int64_t> wall_type_id(Objects objects);
// Some "JoinToRoofGStep" whose "m_baseOrTop" is the integer 1.
bool is_top_joined(Objects objects);
// From the wall's own object: structurally significant and of structural
// usage 1; none when a needed setting is missing.
std::optional<bool> wall_load_bearing(Objects objects);
// The first integer "m_function" of the objects.
std::optional<std::int64_t> wall_function(Objects objects);

// Type id -> function, for the wanted types whose records hold one.
std::expected<std::map<std::uint64_t, std::int64_t>, rvt::error::Error> functions_of_types(
    RevitFile& file, const Ids& types, const RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_wall_types
