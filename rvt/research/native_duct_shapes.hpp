#pragma once
// The cross-section of duct types (rectangular, round or oval), from the one
// sweep-profile object of each type's object graph.

#include <cstdint>
#include <expected>
#include <map>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_duct_shapes {

enum class DuctShape : std::uint8_t { Rectangular = 0, Round = 1, Oval = 2 };

// Types whose shape is not decided (no profile object, or more than one)
// have no entry.
std::expected<std::map<std::uint64_t, DuctShape>, rvt::error::Error> duct_type_shapes(
    RevitFile& file, const native_graph_reads::Ids& types, const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_duct_shapes
