#pragma once
// Materials of columns whose type shows only the unnamed material: the
// materials of the walls they are joined to, when those walls agree.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::materials {

// The name of geometry that shows no material.
inline constexpr std::string_view kUnnamed = "<Unnamed>";

// Replaces the element's m_type_material fields by one per name, in order.
void set_type_materials(DecodedElement& e, const std::vector<std::string>& names);

// Type id → the names of the materials its geometry uses; an empty list
// marks a type known to have none.
using TypeMaterialMap = std::map<std::uint32_t, std::vector<std::string>>;

// Appends the materials of each element's type (m_type_material per name,
// or m_type_without_geometry for a type without any); elements whose type
// came from a native record keep what they have.
void attach_type_materials(const TypeMaterialMap& map, std::vector<DecodedElement>& elements);

// Whether the element has type materials and all of them are unnamed.
bool only_unnamed_materials(const DecodedElement& e);

// A column with only the unnamed material, joined to walls whose layers all
// name materials and agree on the set of them, takes that set (in byte
// order).
void attach_joined_wall_materials(std::vector<DecodedElement>& columns, const std::vector<DecodedElement>& walls);

// Column id -> the walls it is joined to, in the order of the file's join
// steps.
using JoinedWalls = std::map<std::uint64_t, std::vector<std::uint64_t>>;
// Wall id -> a point of its location line (x, y) and the unit plan vector
// towards the side of its first (exterior) layer; none when the read fails.
using WallSides = std::map<std::uint64_t, std::array<double, 4>>;
using WallSidesRead = std::function<std::optional<WallSides>(const std::set<std::uint64_t>& walls)>;

// A column with only the unnamed material takes the material of one layer
// of the first wall it is joined to: the layer on its side of the wall, or
// the exterior layer when it reaches past both faces. Nothing without joins.
void attach_first_join_materials(const JoinedWalls* joins, std::vector<DecodedElement>& columns,
                                 const std::vector<DecodedElement>& walls, const WallSidesRead& sides);

// Curtain panels and mullions (releases 2015 to 2027) take one material:
// the curtain-panel category's when all its styles agree on it (up to
// 2023), else the one their type's render style names.
void attach_curtain_materials(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements);

}  // namespace rvt::research::partition_schema_mvp::materials
