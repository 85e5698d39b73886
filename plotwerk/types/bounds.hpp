#pragma once
// BoundingBox3D: minimum and maximum corners.

#include <cstddef>

#include "plotwerk/types/vector.hpp"

namespace plotwerk {

struct BoundingBox3D {
    Vector3 min{};
    Vector3 max{};

    friend bool operator==(const BoundingBox3D&, const BoundingBox3D&) noexcept = default;

    // The world extent of a box given in the object coordinate system of
    // normal (unchanged for exactly (0, 0, 1)).
    static BoundingBox3D ocs_to_wcs(const BoundingBox3D& box, Vector3 normal) noexcept;
    // The box of a set of points (the zero box when there are none); NaN
    // coordinates are ignored by the minimum and maximum.
    static BoundingBox3D from_points(const Vector3* points, std::size_t count) noexcept;
    // Grows the box to hold p (NaN components ignored).
    void extend(Vector3 p) noexcept;
    void extend(const BoundingBox3D& other) noexcept {
        extend(other.min);
        extend(other.max);
    }
};

// Minimum and maximum that ignore a NaN operand.
inline double nan_min(double a, double b) noexcept { return std::fmin(a, b); }
inline double nan_max(double a, double b) noexcept { return std::fmax(a, b); }

}  // namespace plotwerk
