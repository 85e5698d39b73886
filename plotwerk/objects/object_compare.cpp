#include "plotwerk/objects/object.hpp"

namespace plotwerk {

// The comparison of every kind, field by field.
bool operator==(const ObjectType& a, const ObjectType& b) { return a.value == b.value; }

}  // namespace plotwerk
