#pragma once
// Polygon triangulation by ear clipping, with holes.
//
// The polygon is one outer ring followed by hole rings, all as 2-D points
// (rings are closed implicitly; either winding is accepted for any ring).
// The result lists vertex indices into that concatenated point list, three
// per triangle, every triangle counter-clockwise (positive area). Holes are
// bridged into the outer ring, so no new points are made.
//
// Degenerate input never fails loudly: fewer than three points, zero area,
// non-finite coordinates or malformed hole starts give an empty result;
// repeated and collinear points are dropped (they appear in no triangle);
// a ring that crosses itself is clipped as far as it goes, so the result can
// be partial. Every loop is bounded by a work cap, and the result depends
// only on the input (no addresses, no hashing).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace support::triangulate {

struct Point {
    double x = 0;
    double y = 0;
};

struct Options {
    // Upper bound on elementary steps (vertex visits); reaching it stops the
    // triangulation with the triangles found so far.
    std::uint64_t max_work = 1'000'000'000;
    // Reaching the cap gives an empty result instead of the triangles found
    // so far, for callers that need the whole polygon or nothing.
    bool whole_or_nothing = false;
};

// points: the outer ring, then each hole; hole_starts: the index at which
// each hole begins, strictly increasing, each above 0 and below points.size().
std::vector<std::uint32_t> triangulate(std::span<const Point> points, std::span<const std::size_t> hole_starts,
                                       const Options& options = {});

// The same for rings given separately; indices count the outer ring's
// points first, then each hole's in order.
std::vector<std::uint32_t> triangulate_rings(std::span<const Point> outer,
                                             std::span<const std::vector<Point>> holes,
                                             const Options& options = {});

// The signed area of a ring (positive when counter-clockwise).
double signed_area(std::span<const Point> ring) noexcept;

}  // namespace support::triangulate
