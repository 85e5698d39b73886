/*
 * Checks how the modelling steps of a solid are found and put in order. The helpers build a
 * document in which a solid names a history object, and the history object names a current node
 * and, if wanted, an evaluation graph. Without a graph the order comes from following each node's
 * input id back from the current node; with one it comes from the graph's edges. The last test
 * goes the other way, from operations to the handles of their nodes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/document_solid_history.hpp"

namespace plotwerk {
namespace {

Handle H(std::uint64_t v) { return Handle(v); }

constexpr Handle kSolid{0x500}, kHistory{0x600}, kGraph{0x700};

struct Node {
    std::uint64_t handle;
    std::int32_t id, input;
    std::int32_t saved_id = 0;
    // Nodes belong to the solid's history unless a test names another owner, which is how foreign
    // and nested nodes are made.
    std::uint64_t owner = kHistory.value;
};

void put_dynamic(CadDocument& doc, Handle h, Handle owner, DynamicBlockKind kind, DynamicBlockPayload payload) {
    DynamicBlockObject o;
    o.handle = h;
    o.owner_handle = owner;
    o.value.mut() = DynamicBlockData{kind, std::move(payload)};
    doc.objects.insert_or_assign(h, std::move(o));
}

SolidHistoryOperation op(const Node& n) {
    SolidHistoryBox box;
    box.base.expression.first_long = n.input;
    box.base.expression.id = n.id;
    box.base.third_number = n.saved_id;
    // The order helper casts this number back to a handle. The handles used here are small, so a
    // double holds them exactly.
    box.first_real = static_cast<double>(n.handle);  // tells the operations apart
    return SolidHistoryOperation{SolidHistoryOperationKind::Box, box};
}

// A solid whose history object names `graph` and has `current` as its
// current node, with the given nodes.
CadDocument drawing(std::int32_t current, const std::vector<Node>& nodes, Handle graph = Handle{}) {
    CadDocument doc;
    Solid3D solid;
    solid.common.handle = kSolid;
    solid.history_handle = kHistory;
    // The index entry is set by hand before the push, because the solid must keep its fixed
    // handle.
    doc.entity_index[kSolid] = doc.entities.size();
    doc.entities.push_back(std::make_shared<EntityType>(EntityType(std::move(solid))));
    SolidHistory history;
    history.handle = graph;
    history.third_number = current;
    put_dynamic(doc, kHistory, H(0x10), DynamicBlockKind::SolidHistory, history);
    for (const Node& n : nodes) put_dynamic(doc, H(n.handle), H(n.owner), DynamicBlockKind::SolidHistoryOperation, op(n));
    return doc;
}

std::optional<std::vector<std::uint64_t>> order(const CadDocument& doc) {
    auto ops = solid_history_operations(doc, kSolid);
    if (!ops) return std::nullopt;
    std::vector<std::uint64_t> out;
    for (const SolidHistoryOperation& o : *ops)
        out.push_back(static_cast<std::uint64_t>(std::get<SolidHistoryBox>(o.payload).first_real));
    return out;
}

TEST(SolidHistory, GraphListsTheNodesItOwnsInHandleOrder) {
    // Added 0x30, 0x10, 0x20; 0x40 belongs to another history; 0x50 is
    // owned through a dictionary the history owns.
    CadDocument doc = drawing(3, {{0x30, 3, 2}, {0x10, 1, 0}, {0x20, 2, 1}, {0x40, 9, 0, 0, 0x999}, {0x50, 4, 0, 0, 0x800}});
    doc.objects.insert_or_assign(H(0x800), Dictionary::make(H(0x800), kHistory));
    const auto graph = solid_history_graph(doc, kSolid);
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->history, kHistory);
    EXPECT_EQ(graph->nodes, (std::vector<Handle>{H(0x10), H(0x20), H(0x30), H(0x50)}));
    EXPECT_FALSE(graph->has_evaluation_graph);
    // The solid is listed because its history has no evaluation graph; the graph handle was left
    // null when the document was built.
    EXPECT_EQ(legacy_solid_history_entities(doc), std::vector<Handle>{kSolid});

    // No history handle, or one naming another kind of object: nothing.
    doc.objects.insert_or_assign(kHistory, Dictionary::make(kHistory, H(0x10)));
    // The solid still names the same handle, but a dictionary now sits there, so the kind of
    // object decides and not just its presence.
    EXPECT_FALSE(solid_history_graph(doc, kSolid));
    EXPECT_FALSE(solid_history_operations(doc, kSolid));
    EXPECT_TRUE(legacy_solid_history_entities(doc).empty());
    EXPECT_FALSE(solid_history_graph(doc, H(0x12345)));
}

TEST(SolidHistory, OperationsFollowTheInputsBackToTheFirst) {
    using Order = std::optional<std::vector<std::uint64_t>>;
    struct Case {
        const char* name;
        std::int32_t current;
        std::vector<Node> nodes;
        Order expected;
    };
    // In the chain, current node 3 is 0x30, its input 2 is 0x20 and that one's input 1 is 0x10,
    // whose input 0 ends the walk; the result is then listed oldest first. A missing, doubled or
    // circling id gives no list at all rather than a partial one. In the saved id case 0x30 has id
    // 0, so its saved id 5 is matched instead.
    const std::vector<Case> cases = {
        {"chain", 3, {{0x30, 3, 2}, {0x10, 1, 0}, {0x20, 2, 1}}, std::vector<std::uint64_t>{0x10, 0x20, 0x30}},
        {"no such current node", 4, {{0x30, 3, 2}, {0x10, 1, 0}, {0x20, 2, 1}}, std::nullopt},
        {"dangling input", 3, {{0x30, 3, 7}, {0x10, 1, 0}, {0x20, 2, 1}}, std::nullopt},
        {"two current nodes", 3, {{0x30, 3, 0}, {0x31, 3, 0}}, std::nullopt},
        {"saved id stands in", 5, {{0x30, 0, 1, 5}, {0x10, 1, 0}}, std::vector<std::uint64_t>{0x10, 0x30}},
        {"cycle", 2, {{0x10, 1, 2}, {0x20, 2, 1}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(order(drawing(c.current, c.nodes)), c.expected) << c.name;
}

// An evaluation graph as the writer chains a history: node j takes the
// result of node j - 1 through edge j - 1.
BlockEvaluationGraph chained_graph(const std::vector<std::uint64_t>& handles) {
    BlockEvaluationGraph g;
    const auto m = static_cast<std::int32_t>(handles.size());
    for (std::int32_t j = 0; j < m; ++j) {
        BlockEvaluationNode n;
        n.first_long = j;
        n.second_long = 32;
        n.third_long = j + 1;
        n.handle = H(handles[static_cast<std::size_t>(j)]);
        // The first pair names the edge coming in and the second the edge going out, with -1 for
        // none. With three nodes, node 0 has -1 and 0, node 1 has 0 and 1, and node 2 has 1 and
        // -1.
        n.fourth_long = n.fifth_long = j - 1;
        n.sixth_long = n.seventh_long = j + 1 < m ? j : -1;
        g.nodes.push_back(n);
    }
    // There is one edge fewer than nodes, and edge j runs from node j to node j + 1.
    for (std::int32_t j = 0; j + 1 < m; ++j) g.edges.push_back({{j, 0, 1, j, j + 1, -1, -1, -1, -1, -1}});
    return g;
}

TEST(SolidHistory, OperationsFollowTheEvaluationGraph) {
    // The node ids say nothing of the order here: the graph does.
    const std::vector<Node> nodes{{0x10, 7, 0}, {0x20, 5, 0}, {0x30, 6, 0}};
    // All the inputs are 0, so a walk along the ids from current node 6 would stop at 0x30 alone.
    // The full order can come only from the graph.
    CadDocument doc = drawing(6, nodes, kGraph);
    put_dynamic(doc, kGraph, kHistory, DynamicBlockKind::EvaluationGraph, chained_graph({0x20, 0x10, 0x30}));
    EXPECT_TRUE(solid_history_graph(doc, kSolid)->has_evaluation_graph);
    EXPECT_TRUE(legacy_solid_history_entities(doc).empty());
    EXPECT_EQ(order(doc), (std::vector<std::uint64_t>{0x20, 0x10, 0x30}));

    // Edges that lead back round give nothing.
    BlockEvaluationGraph cyclic = chained_graph({0x20, 0x10, 0x30});
    // Node 0 had no edge coming in and was the start. Now it names edge 1, which is changed to run
    // from node 2 back to node 0, so no node is left to begin with.
    cyclic.nodes[0].fourth_long = 1;
    cyclic.edges[1] = {{1, 0, 1, 2, 0, -1, -1, -1, -1, -1}};
    put_dynamic(doc, kGraph, kHistory, DynamicBlockKind::EvaluationGraph, cyclic);
    EXPECT_EQ(order(doc), std::nullopt);
}

TEST(SolidHistory, OperationsMapBackToTheirNodes) {
    CadDocument doc = drawing(2, {{0x10, 1, 0}, {0x20, 0, 1, 2}, {0x30, 2, 1}});
    const std::vector<Handle> candidates{H(0x10), H(0x20), H(0x30)};
    // The operations carry ids 2 and 1, and the handles come back in that order, not in the order
    // of the candidates.
    const std::vector<SolidHistoryOperation> ops{op({0, 2, 1}), op({0, 1, 0})};
    // The first candidate with the id wins: 0x20 counts as node 2.
    EXPECT_EQ(solid_history_node_handles(doc, ops, candidates), (std::vector<Handle>{H(0x20), H(0x10)}));
    // One operation without a matching node empties the whole answer, so callers never get a list
    // shorter than what they passed in.
    EXPECT_FALSE(solid_history_node_handles(doc, std::vector{op({0, 9, 0})}, candidates));
    EXPECT_FALSE(solid_history_node_handles(doc, std::vector{SolidHistoryOperation{}}, candidates));
}

}  // namespace
}  // namespace plotwerk
