#pragma once
// Finding entities by handle where the handles mostly come in the order of
// the drawing's entity list, as a block's list of entities does.

#include <cstddef>

#include "plotwerk/document.hpp"

namespace plotwerk {

// The entity of handle h, or nullptr. The entity after the last one found
// (`hint`) is tried before the hash look-up, which for a list in order
// saves a trip to a slot of the index anywhere in memory. The guess is taken
// only while the index has one entry per entity, so a handle held twice
// resolves as the index says.
inline const EntityType* entity_in_order(const CadDocument& doc, Handle h, std::size_t& hint) {
    if (hint < doc.entities.size()) {
        const EntityType* guess = doc.entities[hint].get();
        if (guess->handle() == h && doc.entity_index.size() == doc.entities.size()) {
            ++hint;
            return guess;
        }
    }
    auto it = doc.entity_index.find(h);
    if (it == doc.entity_index.end() || it->second >= doc.entities.size()) return nullptr;
    hint = it->second + 1;
    return doc.entities[it->second].get();
}

}  // namespace plotwerk
