#include "plotwerk/entities/entity.hpp"

namespace plotwerk {

// Moves and destruction of every kind.
EntityType::EntityType(EntityType&&) noexcept = default;
EntityType& EntityType::operator=(EntityType&&) noexcept = default;
EntityType::~EntityType() = default;

}  // namespace plotwerk
