#pragma once
// Stand-in meshes for entourage and planting elements that kept a record box
// because no saved mesh was found for them: a tree, a standing figure or a
// car, sized to the element's box, in the element's own coordinates (feet,
// z from the element's base).

#include <array>
#include <cstdint>
#include <vector>

#include "rvt/ifc/entities.hpp"

namespace skelvane_rvt {

using rvt::ifc::entities::Point3;
using rvt::ifc::entities::Triangle;

class Mesh {
public:
    std::vector<Point3> points;
    std::vector<Triangle> triangles;

    // Appends a part; each triangle is turned to face away from `inside`.
    // Indices are from 0 into the part's own points.
    void add(const std::vector<Point3>& part_points, const std::vector<Triangle>& part_triangles, const Point3& inside);
    void cylinder(double rx, double ry, double height);
    void ellipsoid(const Point3& centre, const Point3& radii, std::uint32_t segments, std::uint32_t rings);
    void block(double x_size, double y_size, double z0, double z1);
};

Mesh tree(double a, double b, double h);
Mesh person(double a, double b, double h);
Mesh car(double a, double b, double h);

// Gives stand-ins to the chosen elements of the entity list; their count.
std::uint64_t attach_stand_ins(std::vector<rvt::ifc::entities::IfcEntity>& entities);

}  // namespace skelvane_rvt
