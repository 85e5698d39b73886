#pragma once
// Which end faces of a curtain mullion stay exposed where the mullions of one
// host wall meet: an end is covered by a mullion that runs on from it or that
// it crosses at its centre, and stays exposed where it meets a face flush or
// runs free. Mullions whose ends cannot be told (an unknown axis, an offset or
// oblique meeting, a partner of an unusual section) get no answer, and nor do
// their near neighbours. All lengths in feet.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace rvt::research::partition_schema_mvp::mullion_ends {

using Vector = std::array<double, 3>;

struct MullionBox {
    bool axis_known = false;
    unsigned along = 0;  // the axis of `axes` the mullion runs along
    std::uint64_t symbol = 0;
    Vector centre{};
    std::array<Vector, 3> axes{Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}};
    Vector half{};
    std::uint32_t id = 0;
    bool unusual_section = false;

    bool valid() const noexcept { return axis_known && along <= 2; }
};

struct KeptEnds {
    bool start = false;
    bool end = false;
    std::uint8_t count = 0;
    bool operator==(const KeptEnds&) const = default;
};

inline constexpr std::size_t kLargestHostGroup = 4096;

// The half extents, along the given axes (x axis first), of the box whose
// axis-aligned box has the given size; none when the axes are too close to
// dependent or a half extent is not positive.
std::optional<Vector> oriented_halves(const std::array<Vector, 3>& axes, const Vector& size);

// Distance from a point to a box (0 inside).
double distance_to_box(const Vector& point, const MullionBox& box);

// Marks the boxes whose cross-section is not the one most boxes of their
// family symbol share.
void usual_sections(std::span<MullionBox> boxes);

// The kept ends of the mullions of one host wall, for those whose ends can
// be told.
std::map<std::uint32_t, KeptEnds> kept_ends_with_partners(std::span<const MullionBox> group);

}  // namespace rvt::research::partition_schema_mvp::mullion_ends
