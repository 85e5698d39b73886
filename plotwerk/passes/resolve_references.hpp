#pragma once
// Reference resolution after reading: the one pass that makes the handles
// of a drawing filled from a file usable. It gives missing handles,
// renumbers objects (and table controls, block begin and end handles)
// that collide with records or entities and entities that collide with
// table records, rewrites every reference to a renumbered object, settles
// entity ownership and space, fills raster image paths from their
// definitions and raises the handle seed. It cannot fail; of its repairs
// only a renumbered entity is noted (in the drawing's notifications).

#include <cstdint>
#include <utility>
#include <vector>

#include "plotwerk/handle_map.hpp"

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::passes {

using RenumberList = std::vector<std::pair<Handle, Handle>>;  // (old, new), ascending old

// The remapping rule: a handle that the map holds becomes its new value.
inline void remap_handle(const HandleHashMap<Handle>& map, Handle& h) {
    if (map.empty()) return;
    if (auto it = map.find(h); it != map.end()) h = it->second;
}

// The handle repairs; returns the objects renumbered because their keys
// equalled a table record or entity handle.
RenumberList repair_handles(CadDocument& doc);
// Rewrites every reference that may name an object through the map and
// moves the side-table entries of renumbered objects to their new keys.
void remap_references(CadDocument& doc, const RenumberList& renumbered);
// Owners from block-record lists, default owners, space values from the
// owners, raster image paths from their definitions.
void settle_ownership(CadDocument& doc);

// All of the above in order, then the book colours, the xrecord names and
// xrecord-backed properties, and the handle seed.
void resolve_references(CadDocument& doc);

}  // namespace plotwerk::passes
