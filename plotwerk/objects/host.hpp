#pragma once
// Host relations of architectural entities, as the document uses them when
// an entity is removed: the entities anchored to a removed host and the
// objects owned by it go with it.

#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/handle_map.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::classes::arch::host {

// Whether a class name is one of the architectural classes (AEC, AAEC and
// ABST_ prefixes, ignoring surrounding blanks and ASCII case).
bool is_architecture_class_name(std::string_view name);
// True when the handle names an extended entity of an architectural class.
bool is_architecture_entity(const CadDocument& doc, Handle h);
// The entity itself, or the first entity up the object's owner chain (at
// most 24 handles looked at; a missing, null or self owner ends it).
std::optional<Handle> owning_entity(const CadDocument& doc, Handle h);
// The architectural entities anchored to the host, each once, in the order
// found, never the host itself: the owning entities of the associative
// dependencies that depend on the host, then those of the anchor objects
// whose record refers to it within its first handle references.
std::vector<Handle> entities_anchored_to(const CadDocument& doc, Handle host);
// The same for every host at once (one pass over the objects): host → its
// anchored entities; hosts without any are left out.
HandleHashMap<std::vector<Handle>> anchored_entities(const CadDocument& doc);
// The keys of the object map, in map order, whose owner chain (at most 24
// owner steps; stopping at a missing owner, an owner of 0 or a self-owned
// object) reaches the handle.
std::vector<Handle> objects_owned_by(const CadDocument& doc, Handle h);
// The same for a set of owners at once: the objects whose chain reaches
// one of them.
std::vector<Handle> objects_owned_by_any(const CadDocument& doc, const HandleSet& owners);

}  // namespace plotwerk::classes::arch::host
