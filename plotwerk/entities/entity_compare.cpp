#include "plotwerk/entities/entity.hpp"

namespace plotwerk {

// The comparison of every kind, field by field.
bool operator==(const EntityType& a, const EntityType& b) { return a.value == b.value; }

}  // namespace plotwerk
