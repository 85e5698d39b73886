#pragma once
// Materials of columns whose type shows only the unnamed material: the
// materials of the walls they are joined to, when those walls agree.

#include <cstdint>
#include <map>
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

// Curtain panels and mullions (releases 2015 to 2027) take one material:
// the curtain-panel category's when all its styles agree on it (up to
// 2023), else the one their type's render style names.
void attach_curtain_materials(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements);

}  // namespace rvt::research::partition_schema_mvp::materials
