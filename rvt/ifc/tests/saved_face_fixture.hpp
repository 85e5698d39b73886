/*
 * Builds small closed bodies as lists of flat saved faces, for tests that need graphics with known
 * geometry. quad and framed cut an outline into triangles, face turns these into one primitive
 * with the right winding, and box and window_wall put such faces together. placed then moves a
 * finished body in the plan and joined merges its faces into a single mesh. Points are not shared
 * between triangles or faces at any step, so code under test that needs connected edges has to
 * match equal coordinates itself.
 */
#pragma once
// Saved faces built in the test: one primitive per flat face, its triangles
// wound to face the given outward normal, with that normal at every point.

#include <array>
#include <cmath>
#include <vector>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/research/native_saved_graphics.hpp"

namespace saved_face_fixture {

using Primitive = rvt::research::native_saved_graphics::Primitive;
using P = std::array<double, 3>;
using Tri = std::array<P, 3>;

inline P sub(P a, P b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// Right-handed: x cross y gives z. face relies on this to tell which way a triangle turns.
inline P cross(P a, P b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
inline double dot(P a, P b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The triangles may come in either turning order. The normal is stored as given, so it should have
// length 1; without normals the list stays empty and is not filled with zeros.
inline Primitive face(const std::vector<Tri>& triangles, P normal, bool with_normals = true) {
    Primitive p;
    for (auto t : triangles) {
        // Example: the bottom of a unit box comes in as (0,0,0), (1,0,0), (1,1,0). The cross
        // product is (0,0,1), its dot with the normal (0,0,-1) is -1, and the last two corners are
        // swapped. The loop variable is a copy, so the caller's triangles keep their order.
        if (dot(cross(sub(t[1], t[0]), sub(t[2], t[0])), normal) < 0) std::swap(t[1], t[2]);
        const auto base = static_cast<std::uint32_t>(p.points.size());
        for (const auto& q : t) {
            p.points.push_back(q);
            if (with_normals) p.normals.push_back(normal);
        }
        p.triangles.push_back({base, base + 1, base + 2});
    }
    return p;
}

// The corners must follow the outline round, since the cut runs from a to c.
inline std::vector<Tri> quad(P a, P b, P c, P d) { return {{a, b, c}, {a, c, d}}; }

// A rectangle with a rectangular hole, both given corner by corner in the
// same turning order.
inline std::vector<Tri> framed(std::array<P, 4> outer, std::array<P, 4> inner) {
    std::vector<Tri> out;
    for (int k = 0; k < 4; ++k) {
        // Wraps the last side back to corner 0. Each side fills the strip between an outer edge
        // and the inner edge of the same index, so the four sides give eight triangles; an inner
        // ring starting at another corner would make the strips cross.
        const int n = (k + 1) % 4;
        out.push_back({outer[k], outer[n], inner[n]});
        out.push_back({outer[k], inner[n], inner[k]});
    }
    return out;
}

// The six faces of the box between two corners.
inline std::vector<Primitive> box(P lo, P hi, bool with_normals = true) {
    // lo must be the smaller corner on all three axes: the normals below are fixed per side and
    // would point inwards otherwise.
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    return {face(quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}), {0, 0, -1}, with_normals),
            face(quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}), {0, 0, 1}, with_normals),
            face(quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}), {0, -1, 0}, with_normals),
            face(quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}), {0, 1, 0}, with_normals),
            face(quad({x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}), {-1, 0, 0}, with_normals),
            face(quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}), {1, 0, 0}, with_normals)};
}

// A wall 10 long (x), 0.5 thick (y) and 8 high with a window 3 wide from
// x = 3 and 3 high from z = 2 cut through it.
inline std::vector<Primitive> window_wall() {
    const auto at = [](double x, double y, double z) { return P{x, y, z}; };
    std::vector<Primitive> faces;
    for (const double y : {0.0, 0.5})
        faces.push_back(face(framed({at(0, y, 0), at(10, y, 0), at(10, y, 8), at(0, y, 8)},
                                    {at(3, y, 2), at(6, y, 2), at(6, y, 5), at(3, y, 5)}),
                             {0, y == 0 ? -1.0 : 1.0, 0}));
    faces.push_back(face(quad(at(0, 0, 0), at(0, 0.5, 0), at(0, 0.5, 8), at(0, 0, 8)), {-1, 0, 0}));
    faces.push_back(face(quad(at(10, 0, 0), at(10, 0.5, 0), at(10, 0.5, 8), at(10, 0, 8)), {1, 0, 0}));
    faces.push_back(face(quad(at(0, 0, 0), at(10, 0, 0), at(10, 0.5, 0), at(0, 0.5, 0)), {0, 0, -1}));
    faces.push_back(face(quad(at(0, 0, 8), at(10, 0, 8), at(10, 0.5, 8), at(0, 0.5, 8)), {0, 0, 1}));
    // The sides of the hole face into the opening, away from the wall's material: at x = 3 the
    // wall lies towards smaller x, so the normal is +x.
    faces.push_back(face(quad(at(3, 0, 2), at(3, 0.5, 2), at(3, 0.5, 5), at(3, 0, 5)), {1, 0, 0}));   // jambs
    faces.push_back(face(quad(at(6, 0, 2), at(6, 0.5, 2), at(6, 0.5, 5), at(6, 0, 5)), {-1, 0, 0}));
    faces.push_back(face(quad(at(3, 0, 2), at(6, 0, 2), at(6, 0.5, 2), at(3, 0.5, 2)), {0, 0, 1}));   // sill
    faces.push_back(face(quad(at(3, 0, 5), at(6, 0, 5), at(6, 0.5, 5), at(3, 0.5, 5)), {0, 0, -1}));  // head
    return faces;
}

// Every point and normal turned about the vertical and moved.
inline std::vector<Primitive> placed(std::vector<Primitive> faces, double angle, P by) {
    // The turn is counterclockwise seen from above and comes before the move: a quarter turn and a
    // move by (5,0,0) take (1,0,0) to (5,1,0). Normals are turned but not moved.
    const double c = std::cos(angle), s = std::sin(angle);
    for (auto& f : faces) {
        for (auto& p : f.points) p = {c * p[0] - s * p[1] + by[0], s * p[0] + c * p[1] + by[1], p[2] + by[2]};
        for (auto& n : f.normals) n = {c * n[0] - s * n[1], s * n[0] + c * n[1], n[2]};
    }
    return faces;
}

inline rvt::ifc::body_geometry::Mesh joined(const std::vector<Primitive>& faces) {
    rvt::ifc::body_geometry::Mesh m;
    for (const auto& f : faces) {
        // Taken before this face's points are added, so that its indices are shifted past those
        // already there: for a second face after a quad, {0,1,2} becomes {6,7,8}.
        const auto base = static_cast<std::uint32_t>(m.points.size());
        for (const auto& p : f.points) m.points.push_back({p[0], p[1], p[2]});
        for (const auto& t : f.triangles) m.triangles.push_back({base + t[0], base + t[1], base + t[2]});
    }
    return m;
}

}  // namespace saved_face_fixture
