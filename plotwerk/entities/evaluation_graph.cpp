/*
 * Builds the missing evaluation graph of a solid history and ties both sides to it. Each history
 * is read and checked first; then a handle is allocated, the node objects are handed to the new
 * graph and numbered, and the history is pointed at it. The chain and the numbering loop both
 * count ids from 1 in the same node order, so a change to one needs the same change in the other.
 */
#include "plotwerk/entities/evaluation_graph.hpp"

#include <utility>
#include <vector>

#include "plotwerk/document_solid_history.hpp"

namespace plotwerk {

namespace {

constexpr std::int32_t kNodeFlags = 32;

// The kind is checked before mutable access is asked for. An operation whose payload has no base
// member gives null, which the requires test settles per alternative at compile time.
SolidHistoryNodeBase* node_base(ObjectType& o) {
    DynamicBlockObject* d = o.get_if_mut<DynamicBlockObject>();
    if (!d || d->value.get().kind != DynamicBlockKind::SolidHistoryOperation) return nullptr;
    auto* op = std::get_if<SolidHistoryOperation>(&d->value.mut().payload);
    if (!op) return nullptr;
    return std::visit(
        [](auto& p) -> SolidHistoryNodeBase* {
            if constexpr (requires { p.base; }) {
                return &p.base;
            } else {
                return nullptr;
            }
        },
        op->payload);
}

// Edge j joins node j to node j + 1, so m nodes have m - 1 edges. With three nodes the in and out
// links are -1/0, 0/1 and 1/-1; a single node has -1 for both and no edge.
BlockEvaluationGraph chain(std::span<const Handle> nodes) {
    const auto m = static_cast<std::int32_t>(nodes.size());
    BlockEvaluationGraph g;
    g.first_long = m;
    g.second_long = m;
    for (std::int32_t j = 0; j < m; ++j) {
        const std::int32_t in = j - 1;
        const std::int32_t out = j + 1 < m ? j : -1;
        BlockEvaluationNode n;
        n.handle = nodes[static_cast<std::size_t>(j)];
        n.first_long = j;           // index
        n.second_long = kNodeFlags; // flags
        n.third_long = j + 1;       // id
        n.fourth_long = in, n.fifth_long = in;
        n.sixth_long = out, n.seventh_long = out;
        g.nodes.push_back(n);
        if (j + 1 < m) g.edges.push_back({{j, 0, 1, j, j + 1, -1, -1, -1, -1, -1}});
    }
    return g;
}

}  // namespace

void ensure_solid_history_evaluation_graph(CadDocument& doc, std::span<const Handle> entities) {
    for (Handle entity : entities) {
        const std::optional<SolidHistoryGraph> graph = solid_history_graph(doc, entity);
        if (!graph || graph->has_evaluation_graph) continue;
        const auto operations = solid_history_operations(doc, entity);
        if (!operations || operations->size() != graph->nodes.size()) continue;
        const auto nodes = solid_history_node_handles(doc, *operations, graph->nodes);
        if (!nodes) continue;
        // Allocated after the checks, so a skipped history uses up no handle. A failure ends the
        // whole run, and graphs already made stay in place.
        auto allocated = doc.allocate_handle();
        if (!allocated) return;
        const Handle g = *allocated;
        for (std::size_t j = 0; j < nodes->size(); ++j) {
            ObjectType* o = doc.objects.find_mut((*nodes)[j]);
            if (!o) continue;
            o->set_owner_handle(g);
            if (SolidHistoryNodeBase* base = node_base(*o)) {
                base->expression.id = static_cast<std::int32_t>(j + 1);
                base->expression.first_long = -1;
            }
        }
        if (!doc.classes.contains(kEvaluationGraphClass))
            doc.classes.add_or_update(DxfClass::make(std::string(kEvaluationGraphClass), "AcDbEvalGraph"));
        DynamicBlockObject object;
        object.handle = g;
        object.owner_handle = graph->history;
        object.data.class_name = std::string(kEvaluationGraphClass);
        object.value.mut() = {DynamicBlockKind::EvaluationGraph, chain(*nodes)};
        doc.objects.insert_or_assign(g, std::move(object));
        if (ObjectType* h = doc.objects.find_mut(graph->history))
            if (DynamicBlockObject* d = h->get_if_mut<DynamicBlockObject>())
                if (auto* history = std::get_if<SolidHistory>(&d->value.mut().payload);
                    history && d->value.get().kind == DynamicBlockKind::SolidHistory) {
                    history->handle = g;
                    history->third_number = static_cast<std::int32_t>(nodes->size());
                }
    }
}

}  // namespace plotwerk
