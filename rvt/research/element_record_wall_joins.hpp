#pragma once
// How the ends of straight walls meet their neighbours: the butt and tee
// joins of each wall end with how far the body and each layer reach past the
// end point, the corner member rules, and the trims of walls built from
// element record boxes.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "rvt/research/partition_element_records.hpp"

namespace rvt::research::element_record_wall_joins {

using Point2 = std::array<double, 2>;
using Layer = std::pair<double, std::uint32_t>;  // width, function

struct WallLine {
    std::optional<std::pair<double, double>> core_offsets;  // non-core thickness on the exterior and interior sides
    std::vector<Layer> layers;                              // exterior face to interior face, widths > 0
    Point2 start{}, end{};
    double thickness = 0;
    Point2 exterior{};  // unit, toward the exterior face
    double base = 0, top = 0;
    std::uint32_t id = 0;
    std::array<std::uint8_t, 2> end_flags{};
};

struct ButtJoin {
    std::uint32_t wall = 0;
    bool through = false;
    std::optional<double> reach;
    std::optional<std::vector<double>> layer_reaches;
    std::optional<std::vector<std::pair<double, double>>> layer_edge_reaches;
    bool operator==(const ButtJoin&) const = default;
};

using Joins = std::map<std::uint32_t, std::array<std::optional<ButtJoin>, 2>>;
using Partners = std::map<std::uint32_t, std::set<std::uint32_t>>;
using JoinedEntries = std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint32_t>>>;

Joins butt_joins(const std::vector<WallLine>& lines, const Partners* partners, const JoinedEntries* joined_entries);

// The layer boundary offsets along `direction` (thickness/2, then minus each
// width) and the layers in that order.
std::pair<std::vector<double>, std::vector<Layer>> boundaries_from(const WallLine& line, Point2 direction);

struct EdgeLine {
    Point2 point{}, direction{};
};
std::optional<std::vector<std::pair<double, double>>> edge_reaches(const WallLine& line, const std::vector<EdgeLine>& edges,
                                                                   Point2 point, Point2 inward);

// ---- Corner members ----------------------------------------------------------

struct CornerMember {
    Point2 direction{};
    double along = 0, across = 0, thickness = 0;
    std::uint32_t wall = 0;
    std::uint8_t kind = 0;  // 0 the wall itself, 1 perpendicular, 2 collinear
    bool coincident = false, layered = false;
};
// (minimum, maximum) when the values lie within 0.001 of each other.
std::optional<std::pair<double, double>> agreement(const std::vector<double>& values);

// ---- Trims of record walls ----------------------------------------------------

struct TrimSegment {
    std::uint64_t axis = 0;  // 0 along x, 1 along y
    double thickness = 0, centre = 0, start = 0, end = 0, base = 0, top = 0;
    std::uint32_t wall = 0;
};

struct JoinTrim {
    std::uint64_t axis = 0;
    double thickness = 0, start_trim = 0, end_trim = 0;
    bool operator==(const JoinTrim&) const = default;
};

class Solver {
public:
    explicit Solver(const std::vector<partition_element_records::PartitionElementRecord>& records);
    const std::vector<TrimSegment>& segments() const noexcept { return segments_; }
    std::vector<std::size_t> candidates(std::size_t segment, bool strict, double at, double excluded) const;
    std::optional<double> trim_at(std::size_t segment, double at) const;

private:
    std::vector<TrimSegment> segments_;
    std::map<std::uint32_t, std::set<std::uint32_t>> refs_;
    std::map<std::uint32_t, std::vector<std::size_t>> by_wall_;
};

std::map<std::uint32_t, JoinTrim> join_trims(const std::vector<partition_element_records::PartitionElementRecord>& records);

}  // namespace rvt::research::element_record_wall_joins
