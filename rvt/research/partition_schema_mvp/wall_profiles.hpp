#pragma once
// Walls whose elevation profile was edited: the sketch lines in the wall's
// plane chained into one closed loop, the regions of the loop's bounding
// rectangle that lie outside it (openings), the inner loops of the sketch
// (holes, openings too) and the notches of the loop against its convex hull
// (pockets), written with the profile's extent and height range.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::wall_profiles {

using Point3 = std::array<double, 3>;
using Point2 = std::pair<double, double>;  // along the wall plane, elevation

struct Segment {
    Point3 start{};
    std::uint32_t curve = 0;
    Point3 end{};
};

struct ProfileLoop {
    std::vector<Point2> points;
    std::vector<std::uint32_t> edges;  // edge i runs from point i to point i + 1
    std::array<double, 2> base{}, direction{};
};

struct Outline {
    std::uint32_t tag = 0;
    std::vector<Point3> polygon;
};

std::optional<ProfileLoop> profile_loop(std::span<const Segment> segments);

// A sketch of several closed loops: the outline (the loop of largest area)
// and the loops inside it, each an outline tagged with its greatest curve id.
struct HoledProfile {
    ProfileLoop outline;
    std::vector<Outline> holes;
};
inline constexpr std::size_t kMaxProfileSegments = 4096;
std::vector<Outline> elevation_profile_cuts(const ProfileLoop& loop);
std::vector<std::size_t> hull_corners(std::span<const Point2> points);
std::vector<Outline> profile_pockets(const ProfileLoop& loop);

// Writes the profile fields of the walls of a 2024 file, and of a 2008 to
// 2023 file from its sketch-line records; never fails.
void attach_wall_profile_openings(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls);
// The fields of one wall from its segments (nothing when it has no opening).
void write_profile_fields(std::vector<std::pair<std::string, InstanceField>>& fields, std::span<const Segment> segments);

// ---- Readers -------------------------------------------------------------------

using Fields = std::vector<std::pair<std::string, InstanceField>>;

// The lower and the higher point of the profile extent.
std::optional<std::array<Point3, 2>> profile_extent_from_fields(const Fields& fields);
// The numbered outlines of a prefix ("m_profile_opening", "m_profile_pocket")
// up to the first number that is missing or does not read.
std::vector<Outline> indexed_outlines(const Fields& fields, std::string_view prefix);

}  // namespace rvt::research::partition_schema_mvp::wall_profiles
