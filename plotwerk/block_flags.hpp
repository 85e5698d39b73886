#pragma once
// The flags of a block that the writers take from what the block holds.

#include <cstddef>

#include "plotwerk/document.hpp"

namespace plotwerk {

// Flag 2 of a block, for the DXF and the DWG writer alike: its record says
// it holds attribute definitions, or one of the entities it lists is one,
// which is how the authoring application marks such a block. `listed(i)`
// gives the entity of the record's i-th handle, or null for a handle whose
// entity the drawing does not hold.
template <typename Listed>
bool marks_attribute_definitions(const BlockRecord& block, Listed&& listed) {
    if (block.has_attribute_definitions) return true;
    for (std::size_t i = 0; i < block.entity_handles.size(); ++i)
        if (const EntityType* e = listed(i); e && e->get_if<AttributeDefinition>()) return true;
    return false;
}

}  // namespace plotwerk
