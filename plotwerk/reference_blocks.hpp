#pragma once
// The blocks of external references and overlays: a file holds such a
// block empty, the referenced drawing holds its entities, so every writer
// leaves the entities its record lists out alike.

#include <cstddef>

#include <absl/container/flat_hash_set.h>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/entity.hpp"

namespace plotwerk {

// Whether the block is an external reference or an overlay.
inline bool is_reference_block(const BlockRecord& b) noexcept { return b.is_xref || b.is_overlay; }

// Each entity the drawing holds that a reference block lists (not the
// block's begin or end), with that block, in the blocks' order.
template <typename F>
void for_each_reference_block_entity(const CadDocument& doc, F&& f) {
    for (const BlockRecord& b : doc.block_records) {
        if (!is_reference_block(b)) continue;
        for (const Handle h : b.entity_handles) {
            const auto at = doc.entity_index.find(h);
            if (at == doc.entity_index.end() || at->second >= doc.entities.size()) continue;
            const EntityType& e = *doc.entities[at->second];
            if (!is_block_marker(e)) f(b, e);
        }
    }
}

// Those entities by address: what every writer leaves out whatever it is
// (empty, and no walk over the entities, for a drawing without reference
// blocks).
inline absl::flat_hash_set<const EntityType*> reference_block_entities(const CadDocument& doc) {
    absl::flat_hash_set<const EntityType*> out;
    for_each_reference_block_entity(doc, [&](const BlockRecord&, const EntityType& e) { out.insert(&e); });
    return out;
}

}  // namespace plotwerk
