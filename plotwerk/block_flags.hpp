#pragma once
// The flags of a block that the writers take from what the block holds.

#include <cstddef>

#include "plotwerk/document.hpp"

namespace plotwerk {

// Flag 2 of a block, for the DXF and the DWG writer alike: its record says
// it holds attribute definitions, or one of the entities it lists is one,
// which is how the authoring application marks such a block.
// `is_definition(i)` tells whether the entity of the record's i-th handle is
// one (a writer that has looked at every entity already asks its notes).
template <typename IsDefinition>
bool marks_attribute_definitions(const BlockRecord& block, IsDefinition&& is_definition) {
    if (block.has_attribute_definitions) return true;
    for (std::size_t i = 0; i < block.entity_handles.size(); ++i)
        if (is_definition(i)) return true;
    return false;
}

// Whether an entity the drawing holds (null for none) is an attribute
// definition.
inline bool is_attribute_definition(const EntityType* e) { return e && e->get_if<AttributeDefinition>(); }

}  // namespace plotwerk
