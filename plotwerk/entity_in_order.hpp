#pragma once
// Finding entities by handle where the handles mostly come in the order of
// the drawing's entity list, as a block's list of entities does.

#include <cstddef>
#include <cstdint>

#include "plotwerk/document.hpp"

namespace plotwerk {

// The place of the entity of handle h in the entity list, or SIZE_MAX when
// the drawing holds none. The entity after the last one found (`hint`) is
// tried before the hash look-up, which for a list in order saves a trip to
// a slot of the index anywhere in memory. The guess is taken only while
// the index has one entry per entity, so a handle held twice resolves as
// the index says.
inline std::size_t entity_position_in_order(const CadDocument& doc, Handle h, std::size_t& hint) {
    if (hint < doc.entities.size()) {
        const EntityType* guess = doc.entities[hint].get();
        if (guess->handle() == h && doc.entity_index.size() == doc.entities.size()) return hint++;
    }
    auto it = doc.entity_index.find(h);
    if (it == doc.entity_index.end() || it->second >= doc.entities.size()) return SIZE_MAX;
    hint = it->second + 1;
    return it->second;
}

// The entity of handle h, or nullptr, found as entity_position_in_order
// finds it.
inline const EntityType* entity_in_order(const CadDocument& doc, Handle h, std::size_t& hint) {
    const std::size_t at = entity_position_in_order(doc, h, hint);
    return at == SIZE_MAX ? nullptr : doc.entities[at].get();
}

}  // namespace plotwerk
