#pragma once
// The names of the system types that pipes, wall sweeps, ramps and levels
// take, read from the native records: each wanted element is linked to its
// type record through the member its kind names, and the type's name comes
// from the type record's symbol information.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <utility>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_element_types {

// Element id -> kind ("Pipe", "WallSweep", "Ramp" or "Level").
using Wanted = std::map<std::uint64_t, std::string>;
// Element id -> (type id, type name).
using TypeNames = std::map<std::uint64_t, std::pair<std::uint64_t, std::string>>;

// One walk over the wanted records and every system type record (releases
// 2023 to 2027); the elements whose type and name agree across all their
// records.
std::expected<TypeNames, rvt::error::Error> system_type_names(
    RevitFile& file, const Wanted& wanted, const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_element_types
