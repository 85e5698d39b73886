#pragma once
// The kind a user knows an entity's record by, as the notes of a write name
// it.

#include <string_view>

namespace plotwerk {

struct EntityType;

// An extended entity's record kind (REPEAT, CAMERA), not the model's one
// name for all of them; else the DXF name of the kind.
std::string_view record_kind_name(const EntityType& e) noexcept;

}  // namespace plotwerk
