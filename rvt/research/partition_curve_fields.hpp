#pragma once
// The cross-section size and type of ducts and pipes: an object behind an
// anchor built from the RbsCurveConnectorManager class tag, placed on its
// element by the connector points that follow it (they lie at the curve's
// ends, inside the element's record box).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/research/partition_pipe_axes.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_curve_fields {

using partition_pipe_axes::Box;
using partition_pipe_axes::BoxGrid;

struct CurveFields {
    double width = 0, height = 0;
    std::uint32_t type_id = 0;
    bool operator==(const CurveFields&) const = default;
};

// Stream name -> (element id, record box) of the candidate elements.
using Candidates = std::map<std::string, std::vector<std::pair<std::uint32_t, Box>>>;

// The grid of one stream's candidates; none when it would need more than
// 4194304 cells (the "pipe_box_grid" budget).
std::optional<BoxGrid> candidate_grid(const std::vector<std::pair<std::uint32_t, Box>>& candidates);

std::map<std::uint32_t, CurveFields> scan_curve_fields(RevitFile& file, const Candidates& candidates);

}  // namespace rvt::research::partition_curve_fields
