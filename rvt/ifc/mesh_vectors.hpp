#pragma once
// Small vector helpers shared by the saved-mesh measures.

#include <array>
#include <cmath>
#include <cstdint>

#include "rvt/ifc/entities.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::ifc::mesh_vectors {

using entities::Point3;

inline Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 add(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 scale(Point3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 cross(Point3 a, Point3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Point3 a) { return std::sqrt(dot(a, a)); }
inline bool finite(Point3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline Point3 point(const std::array<double, 3>& p) { return {p[0], p[1], p[2]}; }

// (b - a) x (c - a).
inline Point3 normal_of(Point3 a, Point3 b, Point3 c) { return cross(sub(b, a), sub(c, a)); }

// A point on an integer grid: each coordinate divided by the step (or
// times the factor), rounded with halves away from zero; NaN gives 0 and
// values out of range saturate.
using GridKey = std::array<std::int64_t, 3>;
inline std::int64_t rounded(double v) { return support::saturating_cast<std::int64_t>(std::round(v)); }
inline GridKey grid_key(Point3 p, double step) { return {rounded(p.x / step), rounded(p.y / step), rounded(p.z / step)}; }
inline GridKey scaled_key(Point3 p, double factor) { return {rounded(p.x * factor), rounded(p.y * factor), rounded(p.z * factor)}; }

}  // namespace rvt::ifc::mesh_vectors
