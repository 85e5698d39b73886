/*
 * Recovers the modelling operations behind an entity by collecting its history nodes and walking
 * them from the current one back to the first. solid_history_graph gathers the nodes, and
 * solid_history_operations then follows either the evaluation graph or the nodes' own input ids,
 * reversing the result into the order of application. Both walks give up entirely on a broken link
 * or a cycle, so a caller does not receive a partial chain. The document is read through const
 * references, and nothing is cached between calls.
 */
#include "plotwerk/document_solid_history.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "plotwerk/document.hpp"

namespace plotwerk {

namespace {

// A missing object, one of another type and one whose value is not allocated all end as nullptr,
// so callers need a single check. The pointer refers into the document and is not owned by the
// caller.
const DynamicBlockData* dynamic_data(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.get_object(h);
    const DynamicBlockObject* d = o ? o->get_if<DynamicBlockObject>() : nullptr;
    return d && d->value.allocated() ? &d->value.get() : nullptr;
}

template <typename T>
const T* dynamic_payload(const CadDocument& doc, Handle h, DynamicBlockKind kind) {
    const DynamicBlockData* d = dynamic_data(doc, h);
    // Both the kind tag and the payload's actual alternative must agree; a mismatch reads as
    // absent.
    return d && d->kind == kind ? std::get_if<T>(&d->payload) : nullptr;
}

const SolidHistory* history_object(const CadDocument& doc, Handle h) {
    return dynamic_payload<SolidHistory>(doc, h, DynamicBlockKind::SolidHistory);
}
const SolidHistoryOperation* history_node(const CadDocument& doc, Handle h) {
    return dynamic_payload<SolidHistoryOperation>(doc, h, DynamicBlockKind::SolidHistoryOperation);
}
const BlockEvaluationGraph* evaluation_graph(const CadDocument& doc, Handle h) {
    return dynamic_payload<BlockEvaluationGraph>(doc, h, DynamicBlockKind::EvaluationGraph);
}

// The one node among `nodes` whose effective id is `id`; nothing when
// none or several are.
std::optional<Handle> unique_node_with_id(const CadDocument& doc, const std::vector<Handle>& nodes, std::int32_t id) {
    std::optional<Handle> found;
    for (Handle h : nodes) {
        const SolidHistoryOperation* op = history_node(doc, h);
        const auto ids = op ? solid_history_node_ids(*op) : std::nullopt;
        // Effective ids are compared, so a node with id 0 and saved id 7 is found under 7.
        if (!ids || ids->effective() != id) continue;
        if (found) return std::nullopt;
        found = h;
    }
    return found;
}

// The fields of an evaluation graph's entries as the walk reads them: a
// node's id, the edge it leaves by towards the node whose result it takes
// (negative for none), and an edge's number and the node it leads to.
std::int32_t node_id(const BlockEvaluationNode& n) { return n.first_long; }
std::int32_t node_out_edge(const BlockEvaluationNode& n) { return n.fourth_long; }
std::int32_t edge_number(const BlockEvaluationEdge& e) { return e.longs[0]; }
std::int32_t edge_target(const BlockEvaluationEdge& e) { return e.longs[3]; }

// Returns the chain newest first. With the start node leaving by edge 4, and edge 4 leading to a
// node whose own out edge is -1, the chain holds those two handles and ends.
std::optional<std::vector<Handle>> chain_through_graph(const CadDocument& doc, const SolidHistoryGraph& graph,
                                                       const SolidHistory& history) {
    const BlockEvaluationGraph* eval = evaluation_graph(doc, graph.evaluation_graph);
    if (!eval) return std::nullopt;
    const auto start = unique_node_with_id(doc, graph.nodes, solid_history_current_node(history));
    if (!start) return std::nullopt;
    // The history's current id selects a node object, and that object's handle selects the graph
    // entry. From here on the walk uses the graph's own node ids, not the effective ids.
    auto entry = std::find_if(eval->nodes.begin(), eval->nodes.end(),
                              [&](const BlockEvaluationNode& n) { return n.handle == *start; });
    if (entry == eval->nodes.end()) return std::nullopt;
    std::vector<Handle> chain;
    // Each step either ends or adds a handle not yet in the chain, so the
    // walk is bounded by the graph's node count.
    while (true) {
        chain.push_back(entry->handle);
        const std::int32_t out = node_out_edge(*entry);
        if (out < 0) return chain;
        auto edge = std::find_if(eval->edges.begin(), eval->edges.end(),
                                 [&](const BlockEvaluationEdge& e) { return edge_number(e) == out; });
        if (edge == eval->edges.end()) return std::nullopt;
        const std::int32_t target = edge_target(*edge);
        entry = std::find_if(eval->nodes.begin(), eval->nodes.end(),
                             [&](const BlockEvaluationNode& n) { return node_id(n) == target; });
        if (entry == eval->nodes.end()) return std::nullopt;
        // Meeting a handle again means a cycle, which would otherwise keep the loop running
        // forever.
        if (std::find(chain.begin(), chain.end(), entry->handle) != chain.end()) return std::nullopt;
    }
}

// The walk for histories without an evaluation graph, also newest first. If the current id is 3,
// node 3 has input 2 and node 2 has input 0, the chain is 3, 2.
std::optional<std::vector<Handle>> chain_through_inputs(const CadDocument& doc, const SolidHistoryGraph& graph,
                                                        const SolidHistory& history) {
    std::vector<Handle> nodes;
    // Keeping just the nodes that have ids is what makes the unchecked dereferences in the loop
    // below valid.
    for (Handle h : graph.nodes)
        if (const SolidHistoryOperation* op = history_node(doc, h); op && solid_history_node_ids(*op)) nodes.push_back(h);
    auto current = unique_node_with_id(doc, nodes, solid_history_current_node(history));
    if (!current) return std::nullopt;
    std::vector<Handle> chain;
    std::vector<std::int32_t> met;
    while (true) {
        const SolidHistoryNodeIds ids = *solid_history_node_ids(*history_node(doc, *current));
        if (std::find(met.begin(), met.end(), ids.effective()) != met.end()) return std::nullopt;
        met.push_back(ids.effective());
        chain.push_back(*current);
        // An input of 0 or less marks the first operation, which takes no other node's result.
        if (ids.input_id <= 0) return chain;
        current = unique_node_with_id(doc, nodes, ids.input_id);
        if (!current) return std::nullopt;
    }
}

}  // namespace

std::optional<SolidHistoryNodeIds> solid_history_node_ids(const SolidHistoryOperation& operation) noexcept {
    return std::visit(
        [](const auto& node) -> std::optional<SolidHistoryNodeIds> {
            // The empty alternative has no base, so it must be split off at compile time. Any
            // other alternative of the payload has to provide the base fields read below.
            if constexpr (std::is_same_v<std::decay_t<decltype(node)>, std::monostate>) {
                return std::nullopt;
            } else {
                // The expression's first and last identifiers, and the
                // identifier the base keeps after its colour.
                return SolidHistoryNodeIds{node.base.expression.first_long, node.base.expression.id,
                                           node.base.third_number};
            }
        },
        operation.payload);
}

std::int32_t solid_history_current_node(const SolidHistory& history) noexcept { return history.third_number; }

std::optional<SolidHistoryGraph> solid_history_graph(const CadDocument& doc, Handle entity) {
    const std::optional<Handle> h = doc.entity_history_handle(entity);
    if (!h) return std::nullopt;
    const SolidHistory* history = history_object(doc, *h);
    if (!history) return std::nullopt;
    SolidHistoryGraph graph;
    graph.history = *h;
    for (const auto& [key, object] : doc.objects) {
        // The type test comes first, so the owner chain is followed just for history nodes.
        if (!history_node(doc, key)) continue;
        if (doc.owner_chain_reaches(object.owner_handle(), *h)) graph.nodes.push_back(key);
    }
    // Gives a fixed order whatever order the objects are walked in; comparing two graphs relies on
    // it.
    std::sort(graph.nodes.begin(), graph.nodes.end());
    // This is the handle stored inside the history's data, not the handle of the history object
    // itself. It is kept even when it names no evaluation graph, which the flag below tells apart.
    graph.evaluation_graph = history->handle;
    graph.has_evaluation_graph = evaluation_graph(doc, history->handle) != nullptr;
    return graph;
}

std::optional<std::vector<SolidHistoryOperation>> solid_history_operations(const CadDocument& doc, Handle entity) {
    const auto graph = solid_history_graph(doc, entity);
    if (!graph) return std::nullopt;
    const SolidHistory* history = history_object(doc, graph->history);
    if (!history) return std::nullopt;
    // There is no fallback: when an evaluation graph exists but its walk fails, the input ids are
    // not tried.
    const auto chain = graph->has_evaluation_graph ? chain_through_graph(doc, *graph, *history)
                                                   : chain_through_inputs(doc, *graph, *history);
    if (!chain) return std::nullopt;
    std::vector<SolidHistoryOperation> out;
    for (auto it = chain->rbegin(); it != chain->rend(); ++it) {
        const SolidHistoryOperation* op = history_node(doc, *it);
        // The graph walk checks just its starting node against the history nodes, so a later
        // handle may name something else; that voids the whole result.
        if (!op) return std::nullopt;
        out.push_back(*op);
    }
    return out;
}

// No operations give an empty list, not a missing one. Operations sharing an effective id all
// receive the same candidate, since matches are not used up.
std::optional<std::vector<Handle>> solid_history_node_handles(const CadDocument& doc,
                                                              std::span<const SolidHistoryOperation> operations,
                                                              std::span<const Handle> candidates) {
    std::vector<Handle> out;
    for (const SolidHistoryOperation& op : operations) {
        const auto ids = solid_history_node_ids(op);
        if (!ids) return std::nullopt;
        auto match = std::find_if(candidates.begin(), candidates.end(), [&](Handle h) {
            const SolidHistoryOperation* node = history_node(doc, h);
            const auto node_ids = node ? solid_history_node_ids(*node) : std::nullopt;
            return node_ids && node_ids->effective() == ids->effective();
        });
        if (match == candidates.end()) return std::nullopt;
        out.push_back(*match);
    }
    return out;
}

std::vector<Handle> legacy_solid_history_entities(const CadDocument& doc) {
    std::vector<Handle> out;
    // Only solids, regions, bodies and surfaces keep a history: a drawing
    // without any is done in one pass that looks nothing up.
    if (std::none_of(doc.entities.begin(), doc.entities.end(), [](const SharedEntity& e) {
            return e->get_if<Solid3D>() || e->get_if<Region>() || e->get_if<Body>() || e->get_if<Surface>();
        }))
        return out;
    for (const SharedEntity& e : doc.entities) {
        if (is_block_marker(*e)) continue;
        const std::optional<Handle> h = doc.entity_history_handle(e->handle());
        if (!h) continue;
        const SolidHistory* history = history_object(doc, *h);
        // The same test that clears has_evaluation_graph, made here without the scan over all
        // objects that gathering the nodes would cost.
        if (history && !evaluation_graph(doc, history->handle)) out.push_back(e->handle());
    }
    return out;
}

}  // namespace plotwerk
