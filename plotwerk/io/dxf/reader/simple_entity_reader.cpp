// XLINE, SOLID, 3DFACE and SHAPE.

#include <cmath>

#include "plotwerk/io/dxf/reader/entity_group_reader.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"

namespace plotwerk::io::dxf::reader {

// The direction starts as the X axis, which stands when the groups give none, and is brought to
// length 1 once the groups are read: 3, 4, 0 has length 5 and becomes 0.6, 0.8, 0.
DxfResult<XLine> read_xline(SectionReader& section) {
    XLine initial;
    initial.direction = Vector3{1, 0, 0};
    auto x = read_groups_with_held_color(section, initial, entity_groups::kXLine);
    if (!x) return x;
    Vector3& d = x->direction;
    // A zero vector, or one with a NaN part, fails this test and stays as read; dividing by its
    // length would spoil it.
    if (const double sq = d.x * d.x + d.y * d.y + d.z * d.z; sq > 0) {
        const double len = std::sqrt(sq);
        d = Vector3{d.x / len, d.y / len, d.z / len};
    }
    return x;
}

DxfResult<Solid> read_solid(SectionReader& section) {
    return read_groups_with_held_color(section, Solid{}, entity_groups::kSolid);
}

DxfResult<Face3D> read_face3d(SectionReader& section) {
    return read_groups_with_held_color(section, Face3D{}, entity_groups::kFace3D);
}

DxfResult<Shape> read_shape(SectionReader& section) { return read_groups(section, Shape{}, entity_groups::kShape); }

}  // namespace plotwerk::io::dxf::reader
