#include "plotwerk/objects/object.hpp"

namespace plotwerk {

// Moves and destruction of every kind.
ObjectType::ObjectType(ObjectType&&) noexcept = default;
ObjectType& ObjectType::operator=(ObjectType&&) noexcept = default;
ObjectType::~ObjectType() = default;

}  // namespace plotwerk
