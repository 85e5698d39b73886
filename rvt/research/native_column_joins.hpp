#pragma once
// How columns and walls are joined to other elements, from the cut-pair and
// clean-pair steps of their native records, and on which side of its
// location line each wall lies.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_column_joins {

using native_graph_reads::Ids;
using native_graph_reads::Record;
using native_graph_reads::RecordWalk;
using Error = rvt::error::Error;

struct ColumnJoins {
    std::map<std::uint64_t, std::vector<std::uint64_t>> cut_order;  // other elements by step id
    Ids without_clean_pair;
    std::map<std::uint64_t, Ids> cut_pairs;
    std::map<std::uint64_t, Ids> clean_pairs;
};

// Origin x, y of the location line, then the unit vector towards the wall's side.
using WallSide = std::array<double, 4>;

std::expected<ColumnJoins, Error> joins(RevitFile& file, const Ids& elements,
                                        const RecordWalk& walk = native_graph_reads::extract_graphs());
std::expected<std::map<std::uint64_t, WallSide>, Error> wall_sides(
    RevitFile& file, const Ids& walls, const RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_column_joins
