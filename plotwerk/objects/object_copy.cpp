#include "plotwerk/objects/object.hpp"

namespace plotwerk {

// Copies of every kind (apart from the moves and the comparison, so that
// each file compiles in a reasonable time).
ObjectType::ObjectType(const ObjectType&) = default;

// A copy then a move: the variant's own copy assignment would instantiate
// every kind's assignment and copy again, beside the constructor above.
ObjectType& ObjectType::operator=(const ObjectType& other) {
    if (this != &other) *this = ObjectType(other);
    return *this;
}

}  // namespace plotwerk
