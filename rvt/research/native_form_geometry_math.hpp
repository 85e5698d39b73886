#pragma once
// Small vector arithmetic shared by the family form readers.

#include <array>
#include <cmath>

namespace rvt::research::native_form_geometry {

using Vec3 = std::array<double, 3>;

inline Vec3 add(const Vec3& a, const Vec3& b) noexcept { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 sub(const Vec3& a, const Vec3& b) noexcept { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 scale(const Vec3& a, double s) noexcept { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double dot(const Vec3& a, const Vec3& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) noexcept {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double length(const Vec3& a) noexcept { return std::sqrt(dot(a, a)); }
// Whether x, y and n are unit length and pairwise perpendicular within tol
// (a value that is not a number fails).
inline bool orthonormal(const Vec3& x, const Vec3& y, const Vec3& n, double tol) noexcept {
    return std::abs(dot(x, x) - 1) < tol && std::abs(dot(y, y) - 1) < tol && std::abs(dot(n, n) - 1) < tol &&
           std::abs(dot(x, y)) < tol && std::abs(dot(x, n)) < tol && std::abs(dot(y, n)) < tol;
}

}  // namespace rvt::research::native_form_geometry
