#pragma once
// Room outlines cut from the faces of a room's bounding solid at the bottom
// of the room's record box: the plain walk of the wall faces, the outline
// that tolerates walls which overlap or stop short, and the outline taken
// from the topology of the room's solids.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_room_boundaries.hpp"

namespace rvt::research::partition_room_boundaries {

using element_record_plan_profiles::PlanProfile;
// Minimum x, y, z and maximum x, y, z of the room's record.
using RecordBox = std::array<double, 6>;

// The plan edges of the wall faces (vertical planes, and with arcs set the
// vertical cylinders) whose lower edge lies within 0.001 of z; mode 2 tests
// every face as a plane, any other mode only faces without a cylinder.
std::optional<std::vector<PlanEdge>> wall_edges(std::span<const RoomFace> faces, std::uint8_t mode, bool arcs, double z);
// Each end snaps to the first earlier end within the tolerance in x and y.
void snap_ends_within(std::vector<PlanEdge>& edges, double tolerance);
// The profile when its bounding rectangle touches the box's sides within
// the tolerance and stays inside it (0.001 of slack both ways).
std::optional<PlanProfile> profile_on_box(PlanProfile profile, const RecordBox& box, double tolerance);
std::optional<PlanProfile> walk_outline(std::span<const RoomFace> faces, const RecordBox& box, bool arcs);
// The outline of the room solid at position s.
std::optional<PlanProfile> room_outline_at(std::span<const std::byte> bytes, std::uint64_t s, const RecordBox& box);

// Where two segments meet, as positions along each (0 at the start, 1 at
// the end); collinear overlaps give both ends of the overlap.
std::pair<std::vector<double>, std::vector<double>> cut_parameters(const PlanEdge& p, const PlanEdge& q);
// Whether two of the edges cross or meet inside one of them.
bool crosses(std::span<const PlanEdge> edges);
// The pieces of the edges that separate the inside of their winding from
// the outside, directed with the inside on their left.
std::optional<std::vector<PlanEdge>> region_boundary(std::span<const PlanEdge> edges);
// The outline of walls that may overlap or stop short, and whether the wall
// edges closed by themselves (direct).
std::optional<std::pair<PlanProfile, bool>> span_outline(std::span<const RoomFace> faces, const RecordBox& box, double tolerance);

// The one outline that the topology of every solid of the room gives at
// the floor, with the positions of the solids that gave it (when asked).
std::optional<std::pair<PlanProfile, std::vector<std::uint64_t>>> edge_outline_of_solids_at(
    std::span<const std::byte> bytes, std::span<const std::uint64_t> solids, const RecordBox& box, bool keep_positions);

}  // namespace rvt::research::partition_room_boundaries
