#pragma once
// The planar arrangement of one group of area boundary lines that run along
// the plan axes: free ends carried on to the lines they are joined to, small
// jogs bridged, crossings cut, coincident points merged, dangling pieces
// dropped and the closed rings traced. Lengths in feet.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace rvt::research::partition_area_boundaries {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Segment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint32_t id = 0;  // the area boundary line's element id
};

// Line id → the ids its record names as joined to it.
using Joins = std::map<std::uint32_t, std::set<std::uint32_t>>;

// Each id is in the other's set.
bool name_each_other(const Joins& joins, std::uint32_t a, std::uint32_t b);

struct Ring {
    std::vector<std::size_t> nodes;
    std::vector<Point> points;
    double left = 0, bottom = 0, right = 0, top = 0;
    double area = 0;  // positive counter-clockwise
    std::set<std::uint32_t> line_ids;
    std::size_t component = 0;
    bool added = false;   // an edge of a connector or beyond its line's drawn extent
    bool simple = false;  // no node visited twice
};

// 0 outside, 1 inside, 2 on the boundary (within 1e-5).
int inside_ring(const Ring& ring, double x, double y);

// The ring's box and signed area from its points.
void measure_ring(Ring& ring);

struct Arrangement {
    std::vector<Point> nodes;
    std::vector<std::size_t> degree;
    std::vector<Ring> rings;
    std::vector<std::size_t> faces;                  // the counter-clockwise rings, ascending
    std::map<std::size_t, std::size_t> outer_rings;  // component → its last clockwise ring
    std::set<std::size_t> multiple_outer;            // components with two or more clockwise rings

    // None when the lines cannot be arranged: no line or more than 2048, a
    // coordinate not finite or beyond 1e7, a line off the axes or of no
    // length, two parallel lines overlapping along one another, too much
    // work, or two lines giving one edge.
    static std::optional<Arrangement> build(std::span<const Segment> segments, const Joins& joins);

    // The ring's corner points: nodes of degree 2 on a straight side are
    // dropped; none when fewer than three remain.
    std::optional<std::vector<Point>> corners(std::span<const std::size_t> ring_nodes) const;
};

// A face of an arrangement (or the plan topology's region): the outline's
// corners with one optional arc point per edge, the holes likewise, the
// boundary lines along them and whether a ring was joined.
struct AreaFace {
    std::vector<Point> outline;
    std::vector<std::optional<Point>> outline_arcs;
    std::vector<std::vector<Point>> holes;
    std::vector<std::vector<std::optional<Point>>> arcs_of_holes;
    std::set<std::uint32_t> line_ids;
    bool joined = false;
    bool operator==(const AreaFace&) const = default;
};

}  // namespace rvt::research::partition_area_boundaries
