/*
 * Small value types whose operations return new vectors and leave their operands unchanged.
 * Nothing here checks for overflow or division by zero, so infinities and NaN pass through the
 * arithmetic and callers test results with is_finite.
 */
#pragma once
// Vector2 / Vector3: points and directions in 64-bit floats.

#include <cmath>

namespace plotwerk {

inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoPi = 6.283185307179586;

struct Vector2 {
    double x = 0, y = 0;
    // Exact comparison without tolerance: a vector holding NaN does not equal itself, while 0.0
    // and -0.0 match.
    friend constexpr bool operator==(const Vector2&, const Vector2&) noexcept = default;
    constexpr Vector2 operator+(Vector2 o) const noexcept { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const noexcept { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(double s) const noexcept { return {x * s, y * s}; }
    bool is_finite() const noexcept { return std::isfinite(x) && std::isfinite(y); }
};

struct Vector3 {
    double x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const Vector3&, const Vector3&) noexcept = default;
    constexpr Vector3 operator+(Vector3 o) const noexcept { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const noexcept { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const noexcept { return {-x, -y, -z}; }
    constexpr Vector3 operator*(double s) const noexcept { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(double s) const noexcept { return {x / s, y / s, z / s}; }
    constexpr double dot(Vector3 o) const noexcept { return x * o.x + y * o.y + z * o.z; }
    // Right-handed, so operand order sets the sign: x cross y is z, and y cross x is -z.
    constexpr Vector3 cross(Vector3 o) const noexcept {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // Components beyond about 1e154 overflow when squared and those below about 1e-162 become
    // zero, so code with extreme values scales them first.
    constexpr double length_squared() const noexcept { return x * x + y * y + z * z; }
    double length() const noexcept { return std::sqrt(length_squared()); }
    bool is_finite() const noexcept { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    // Divided by its length when that is positive; a zero vector stays zero.
    Vector3 normalized() const noexcept {
        double l2 = length_squared();
        // A NaN length also fails this test, so such a vector comes back unchanged.
        if (l2 > 0) return *this / std::sqrt(l2);
        return *this;
    }
    static constexpr Vector3 unit_z() noexcept { return {0, 0, 1}; }
};

}  // namespace plotwerk
