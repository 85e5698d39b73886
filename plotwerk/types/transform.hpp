#pragma once
// Matrix3, Matrix4 and Transform (an affine 3-D transform that is always
// finite: unusable constructor input gives the identity).

#include <array>

#include "plotwerk/types/vector.hpp"

namespace plotwerk {

// Row by row; applied to a column vector p it gives M·p.
struct Matrix3 {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    static Matrix3 from_columns(Vector3 a, Vector3 b, Vector3 c) noexcept {
        return Matrix3{{a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z}};
    }
    double at(int r, int c) const noexcept { return m[static_cast<std::size_t>(r * 3 + c)]; }
    Vector3 column(int c) const noexcept { return {at(0, c), at(1, c), at(2, c)}; }
    Vector3 operator*(Vector3 p) const noexcept {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
                m[6] * p.x + m[7] * p.y + m[8] * p.z};
    }
    // The object coordinate system of a normal (arbitrary-axis algorithm):
    // columns X axis, Y axis and the unit normal.
    static Matrix3 arbitrary_axis(Vector3 normal) noexcept;
    friend bool operator==(const Matrix3&, const Matrix3&) noexcept = default;
};

// Row by row; an affine transform keeps its translation in column 3.
struct Matrix4 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double at(int r, int c) const noexcept { return m[static_cast<std::size_t>(r * 4 + c)]; }
    double& at(int r, int c) noexcept { return m[static_cast<std::size_t>(r * 4 + c)]; }
    Matrix4 operator*(const Matrix4& o) const noexcept;
    friend bool operator==(const Matrix4&, const Matrix4&) noexcept = default;
};

class Transform {
public:
    Transform() noexcept = default;
    // The matrix as given; a matrix with a non-finite element gives the identity.
    static Transform from_matrix(const Matrix4& m) noexcept;
    static Transform identity() noexcept { return {}; }
    static Transform translation(Vector3 offset) noexcept;
    static Transform scaling(Vector3 factors) noexcept;
    // translate(origin) · scale · translate(-origin).
    static Transform scaling_with_origin(Vector3 factors, Vector3 origin) noexcept;
    // Rotation about the line through origin in direction axis (right-hand rule).
    static Transform from_rotation_with_origin(Vector3 axis, double angle, Vector3 origin) noexcept;
    // Reflection in the plane through point with the given normal.
    static Transform from_mirror_plane(Vector3 point, Vector3 normal) noexcept;
    // Reflection in the vertical plane through the XY line of two points.
    static Transform from_mirror_line(Vector2 first, Vector2 second) noexcept;

    const Matrix4& matrix() const noexcept { return m_; }
    Vector3 apply_point(Vector3 p) const noexcept;
    // The linear part only (directions, sizes).
    Vector3 apply_vector(Vector3 v) const noexcept;
    // Determinant of the linear part.
    double determinant() const noexcept;
    // A reflection: finite and the linear part's determinant is negative.
    bool is_mirror() const noexcept;
    bool is_identity() const noexcept { return m_ == Matrix4{}; }
    // this · other (other is applied first).
    Transform then_after(const Transform& other) const noexcept;

private:
    Matrix4 m_{};
};

}  // namespace plotwerk
