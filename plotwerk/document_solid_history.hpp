#pragma once
// The solid history of a 3D solid, region, body or surface as the drawing
// keeps it: one history object that the entity names, one node object per
// modelling operation (owned, directly or through dictionaries, by the
// history object) and optionally an evaluation graph that chains the
// nodes. These queries gather it; they answer nothing for a history that
// is incomplete, ambiguous or cyclic instead of guessing.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {

class CadDocument;

struct SolidHistoryGraph {
    Handle history{};           // the history object
    Handle evaluation_graph{};  // the graph the history object names
    bool has_evaluation_graph = false;  // whether that names an evaluation graph
    std::vector<Handle> nodes;  // the history's node objects, ascending
    friend bool operator==(const SolidHistoryGraph&, const SolidHistoryGraph&) = default;
};

// A node's identifiers: the node whose result it consumes (0 or less for
// none), its id and the saved id that stands in when the id is not
// positive. Nothing for the empty operation, which has no node base.
struct SolidHistoryNodeIds {
    std::int32_t input_id = 0;
    std::int32_t node_id = 0;
    std::int32_t saved_node_id = 0;
    std::int32_t effective() const noexcept { return node_id >= 1 ? node_id : saved_node_id; }
};
std::optional<SolidHistoryNodeIds> solid_history_node_ids(const SolidHistoryOperation& operation) noexcept;
// The node id the history object marks as its current one.
std::int32_t solid_history_current_node(const SolidHistory& history) noexcept;

// The history graph of an entity: nothing when the entity names no
// history object.
std::optional<SolidHistoryGraph> solid_history_graph(const CadDocument& doc, Handle entity);
// The entity's operations, the first applied first.
std::optional<std::vector<SolidHistoryOperation>> solid_history_operations(const CadDocument& doc, Handle entity);
// For each operation in order, the first candidate that is a history node
// with the same effective id; nothing when one operation has none (or is
// the empty operation).
std::optional<std::vector<Handle>> solid_history_node_handles(const CadDocument& doc,
                                                              std::span<const SolidHistoryOperation> operations,
                                                              std::span<const Handle> candidates);
// In entity order, the entities whose history object names no evaluation
// graph (block begins and ends skipped).
std::vector<Handle> legacy_solid_history_entities(const CadDocument& doc);

}  // namespace plotwerk
