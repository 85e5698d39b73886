#pragma once
// A GEODATA's values as the DXF groups the object keeps, and back. A
// version-1 record has a layout of its own (its reference point in 40 to
// 42, one unit and one unit scale for both axes, north as an angle, its
// point and vector in 11 and 43 to 45, two texts of its own and the civil
// block after the mesh); every other version the later layout.

#include <optional>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dwg::object_reader::objects {

// The angle of north from the y axis, in radians, that a version-1 record
// holds in place of the north direction, and the direction of an angle.
double geodata_north_angle(Vector2 north_direction) noexcept;
Vector2 geodata_north_direction(double north_angle) noexcept;

// In the layout of the record's version, after the reactor and
// extension-dictionary groups.
PreservedPairs geodata_groups(const GeoDataData& body, const std::vector<Handle>& reactors,
                              const std::optional<Handle>& xdictionary);

// The values of a GEODATA kept as its DXF groups, each read as its group's
// type as the DXF reader reads it; the host block, and the values of a
// version-1 record that its groups do not hold (two flags of the civil
// block, and the point and vector when no group gives them), are the
// model's.
GeoDataData geodata_from_groups(const GeoData& geodata);

}  // namespace plotwerk::io::dwg::object_reader::objects
