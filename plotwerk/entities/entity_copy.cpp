#include "plotwerk/entities/entity.hpp"

namespace plotwerk {

// Copies of every kind (apart from the moves and the comparison, so that
// each file compiles in a reasonable time).
EntityType::EntityType(const EntityType&) = default;

// A copy then a move: the variant's own copy assignment would instantiate
// every kind's assignment and copy again, beside the constructor above.
EntityType& EntityType::operator=(const EntityType& other) {
    if (this != &other) *this = EntityType(other);
    return *this;
}

}  // namespace plotwerk
