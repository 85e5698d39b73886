#pragma once
// Pipes and ducts: the connector entries stored at each end of a pipe (who
// it is joined to), the circular body of a straight pipe fitted to its record
// box, and a grid of 1-foot cells over candidate boxes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_pipe_axes {

using Point3 = std::array<double, 3>;
using Box = std::array<double, 6>;  // lowest x, y, z, then highest x, y, z

// (element id, connector index) of a connector entry found at a pipe end.
using EndKey = std::pair<std::uint64_t, std::uint32_t>;
using EndKeys = std::map<std::uint32_t, std::array<std::vector<EndKey>, 2>>;
// Stream name -> (pipe id, end point 0, end point 1).
using PipeEnds = std::map<std::string, std::vector<std::tuple<std::uint32_t, Point3, Point3>>>;

// At most this many keys are kept for one pipe end.
inline constexpr std::size_t kMaxKeysPerEnd = 256;

// Releases 2024 to 2027. Always a success.
std::expected<EndKeys, rvt::error::Error> scan_pipe_end_keys(RevitFile& file, std::uint32_t release, const PipeEnds& pipes);

// The point of a connector entry whose marker word (u32 1) is at o: the
// connector index before it at most 255, three f64 after it, each finite and
// at most 1e30 in magnitude.
std::optional<Point3> connector_point(std::span<const std::byte> stream, std::uint64_t o);

struct PipeBody {
    Point3 start{}, end{};
    double radius = 0;
    bool operator==(const PipeBody&) const = default;
};
std::optional<PipeBody> pipe_body(const Box& box, const Point3& a, const Point3& b);

using Cell = std::array<std::int64_t, 3>;

struct BoxGrid {
    std::vector<std::size_t> outside;  // candidates kept outside the cells
    absl::flat_hash_map<Cell, std::vector<std::size_t>> cells;
    // The candidates of the point's cell, in the order they were added.
    const std::vector<std::size_t>& near(const Point3& point) const;
};

}  // namespace rvt::research::partition_pipe_axes
