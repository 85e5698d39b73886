#pragma once
// A wall measured on the faces saved with its graphics: the volume its
// faces enclose, its height and, where the faces allow it, the net and
// gross area of one of its sides. The opening boxes tell the faces of the
// wall's openings from its sides.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rvt/research/native_saved_graphics.hpp"

namespace rvt::ifc::mesh_wall_quantities {

using research::native_saved_graphics::Primitive;

// The four plan corners (x, y) of an opening's outline, then its bottom and
// its top height.
using OpeningBox = std::array<double, 10>;

struct SideAreas {
    enum class Kind : std::uint8_t { NetOnly, NetAndGross, NotMeasured };
    Kind kind = Kind::NotMeasured;
    double net = 0.0;
    double gross = 0.0;  // NetAndGross only
    bool operator==(const SideAreas&) const = default;
};

struct WallMeshQuantities {
    SideAreas side_areas;
    double volume = 0.0;
    double height = 0.0;
};

// One vertical face of the wall: its horizontal unit normal, the area of its
// triangles and the area its outline encloses (NaN when the outline cannot
// be followed).
struct Side {
    double nx = 0.0, ny = 0.0;
    double net = 0.0;
    double gross = 0.0;
};

// The side areas the two largest vertical faces give.
SideAreas largest_side_areas(std::span<const Side> sides);

// None when the mesh is malformed, a face is not flat or the faces do not
// close into one solid. `angle` is the wall's direction in plan; the boxes
// are not trusted when `openings_unread` is set.
std::optional<WallMeshQuantities> wall_mesh_quantities(std::span<const Primitive> primitives,
                                                       std::span<const OpeningBox> boxes, bool openings_unread,
                                                       double angle);

}  // namespace rvt::ifc::mesh_wall_quantities
