#pragma once
// Two facts of walls and wall types that only their element data holds: a
// wall's location-line setting, its orientation word and whether it is
// flipped (which side its exterior lies on), and the three face angles of a
// wall type of the 2024 and 2025 layouts (a type with angles [0, a, 0] makes
// its walls lean on their exterior face). Copies of one element that
// disagree leave the element out.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_wall_orientations {

struct WallOrientation {
    std::uint32_t location_line = 0;  // 0 to 5
    std::uint32_t word = 0;           // 0 to 2; stored from 2021, 0 before
    bool flipped = false;
    bool operator==(const WallOrientation&) const = default;
};

using FaceAngles = std::array<double, 3>;

// The orientation entry of one record window (the bytes from 18 after the
// header to the end of the record's window).
std::optional<WallOrientation> orientation_in(std::span<const std::byte> window, std::uint32_t release) noexcept;
// The face angles of one type record window (2024 and 2025 only).
std::optional<FaceAngles> face_angles_in(std::span<const std::byte> window, std::uint32_t release) noexcept;

// Wanted wall id -> its orientation. Never fails.
std::map<std::uint32_t, WallOrientation> scan_wall_orientations(RevitFile& file, std::uint32_t release,
                                                                const std::set<std::uint32_t>& wanted);
// Wanted wall type id -> its face angles; empty outside 2024 and 2025.
std::map<std::uint32_t, FaceAngles> scan_wall_type_face_angles(RevitFile& file, std::uint32_t release,
                                                               const std::set<std::uint32_t>& wanted);

}  // namespace rvt::research::partition_wall_orientations
