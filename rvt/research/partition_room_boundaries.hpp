#pragma once
// The faces of a room's bounding solid as the partition stream stores them:
// planes and cylinders with their parameter ranges, read from a solid's
// face records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rvt::research::partition_room_boundaries {

using Vec3 = std::array<double, 3>;

// A plan segment (x0, y0, x1, y1), directed.
using PlanEdge = std::array<double, 4>;

struct Cylinder {
    Vec3 axis{};
    double radius = 0;
    bool operator==(const Cylinder&) const = default;
};

// A plane is origin + u x_axis + v y_axis; a cylinder is origin +
// r (cos u x_axis + sin u y_axis) + v axis, u an angle in radians.
struct RoomFace {
    std::optional<Cylinder> cylinder;
    double u_start = 0, v_start = 0, u_end = 0, v_end = 0;
    Vec3 origin{};
    Vec3 x_axis{};
    Vec3 y_axis{};
    bool operator==(const RoomFace&) const = default;

    // The plan segments of a vertical cylinder's arc, clockwise, each chord
    // within 5e-4 of the arc; none for any other face.
    std::optional<std::vector<PlanEdge>> arc_segments() const;
};

// Three little-endian doubles at the position, each at most 1e30 in size.
std::optional<Vec3> read_f64s(std::span<const std::byte> bytes, std::uint64_t pos);

std::optional<RoomFace> face_at(std::span<const std::byte> bytes, std::uint64_t pos);
std::optional<Cylinder> cylinder_at(std::span<const std::byte> bytes, std::uint64_t pos, const Vec3& x, const Vec3& y);
// The first face record at or after pos within 64 KiB.
std::optional<std::uint64_t> first_face_at(std::span<const std::byte> bytes, std::uint64_t pos);
// The face at pos and those that follow within gap bytes of each other, at
// most max + 1 faces.
std::vector<RoomFace> follow_faces(std::span<const std::byte> bytes, std::uint64_t pos, std::uint64_t gap, std::uint64_t max);
// Where the faces of the solid at pos start, after its header.
std::optional<std::uint64_t> solid_faces_start(std::span<const std::byte> bytes, std::uint64_t pos);
// The faces of the room solid at pos; empty when the solid does not read or
// has more than 512 faces.
std::vector<RoomFace> solid_faces(std::span<const std::byte> bytes, std::uint64_t pos);

}  // namespace rvt::research::partition_room_boundaries
