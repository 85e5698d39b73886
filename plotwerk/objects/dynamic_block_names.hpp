#pragma once
// The names of the dynamic-block family: which DXF object names belong to
// it, and the data-less parameter and grip entities with their DXF and
// class names. Names compare after ASCII upper-casing only.

#include <cstdint>
#include <optional>
#include <string_view>

namespace plotwerk::objects {

// One of the 46 DXF object names of the family (the visibility parameter
// has an object kind of its own and is not among them).
bool is_dynamic_block_object_name(std::string_view name);

// The parameter and grip entities, by the sub-kind an extended entity of
// the dynamic-block kind carries (0 alignment parameter ... 14 XY grip).
// The entity of a DXF name; nothing for another name, and for the angular
// constraint parameter entity, which has no DXF name of its own.
std::optional<std::uint8_t> dynamic_block_entity_from_dxf_name(std::string_view name);
// The class name of a sub-kind; nothing for a sub-kind outside the table.
std::optional<std::string_view> dynamic_block_entity_class_name(std::uint8_t sub_kind) noexcept;

}  // namespace plotwerk::objects
