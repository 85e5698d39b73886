/*
 * Builds small graphics object graphs in memory and checks what the traversal selects from them,
 * what it counts and which issues it reports. A test adds nodes to a Builder, links them by
 * position, then runs select(), which hands the graph and a lookup for external symbol graphs to
 * select_graphics_impl. Nodes have to be added before they are linked, since links name positions.
 * The last test calls the condition and transform readers directly, without a graph.
 */
#include "rvt/research/native_graphics_traversal.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/tests/saved_graphics_fixture.hpp"

namespace gt = rvt::research::native_graphics_traversal;
using namespace saved_graphics_fixture;

namespace {

// Maps symbol ids to graphs owned by the test. These are raw pointers, so a Builder must outlive
// the select() calls that may look its graph up.
struct Graphs {
    std::map<std::uint64_t, const ObjectGraph*> by_id;
    gt::GraphOf graph_of() const {
        // The lambda captures this, so the Graphs object must stay alive while the function is in
        // use. An unknown id gives null, which the walk reports as a missing symbol.
        return [this](std::uint64_t id) -> const ObjectGraph* {
            const auto it = by_id.find(id);
            return it == by_id.end() ? nullptr : it->second;
        };
    }
};

// The defaults describe a plain run: level 3, hidden and conditional nodes left out, no legacy
// mode, no external graphs. The default Graphs temporary lives until the full expression with the
// call ends, which covers the whole walk.
gt::GraphicsSelection select(const ObjectGraph& g, std::uint64_t level = 3, bool hidden = false, bool conditional = false,
                             bool legacy = false, const Graphs& graphs = {}) {
    return gt::select_graphics_impl(g, graphs.graph_of(), level, hidden, conditional, legacy);
}

std::vector<std::string> messages(const gt::GraphicsSelection& s) {
    std::vector<std::string> out;
    for (const auto& i : s.issues) out.push_back(i.message);
    return out;
}

// A node reached along two paths appears twice. A position alone does not tell which graph it
// belongs to; the owner does.
std::vector<std::uint64_t> positions(const gt::GraphicsSelection& s) {
    std::vector<std::uint64_t> out;
    for (const auto& n : s.selected) out.push_back(n.position);
    return out;
}

// A "GInstance" at `at` placing through an info with `transform`, either the
// embedded node `embedded` or the external symbol `symbol`.
void instance(Builder& b, std::size_t at, Fv transform, std::optional<std::size_t> embedded, std::int64_t symbol = 0,
              Members extra = {}) {
    // The caller adds the node at `at` first; the info node is added here and linked from it.
    // Positions the caller already holds stay valid.
    const auto info = b.add("InstanceInfo");
    b.set(info, {{"m_GRepId", u(0)},
                 {"m_Trf", std::move(transform)},
                 {"m_symbolId", id(symbol)},
                 {"m_cda", obj({{"m_pDoc", obj({{"pointer_token", u(1)}})}})}});
    // These members make an instance the walk accepts: no scale, no view resolution and target
    // value 0. Without an embedded node the pointer is null, and the symbol id in the info decides
    // what is placed.
    Members m{{"m_bHasScale", flag(false)},
              {"m_resolveSymInView", flag(false)},
              {"m_forbiddenTarget", obj({{"m_targets", u(0)}})},
              {"m_instanceInfo", b.ptr(at, info)},
              {"m_oEmbeddedSymbolGRep", embedded ? b.ptr(at, *embedded) : null_ptr()}};
    for (auto& e : extra) {
        // An extra member replaces the default of the same name and is appended if there is none.
        // Passing m_bHasScale as true thus changes that member instead of leaving two with one
        // name.
        auto it = std::find_if(m.begin(), m.end(), [&](const auto& p) { return p.first == e.first; });
        if (it != m.end()) it->second = std::move(e.second); else m.push_back(std::move(e));
    }
    b.set(at, std::move(m));
}

TEST(GraphicsTraversal, RefusesBadDetailLevelsAndEmptyGraphs) {
    Builder b;
    b.add("Geometry", {});
    // 0 and 4 lie just outside the accepted range of 1 to 3. The graph holds a node, so the single
    // issue comes from the level and not from an empty graph.
    for (const std::uint64_t level : {0u, 4u}) {
        const auto s = select(b.g, level);
        EXPECT_TRUE(s.selected.empty());
        ASSERT_EQ(s.issues.size(), 1u);
        EXPECT_EQ(s.issues[0].message, "detail level must be1,2,or3");
        EXPECT_EQ(s.issues[0].position, 0u);
    }
    EXPECT_EQ(messages(select(ObjectGraph{})), std::vector<std::string>{"empty graphics graph"});
}

TEST(GraphicsTraversal, WalksGroupsReportsCyclesAndSelectsSharedNodesTwice) {
    Builder b;
    const auto root = b.add("GElement");
    const auto left = b.add("GGroup");
    const auto right = b.add("GGTag");
    const auto geometry = b.add("Geometry", {});
    const auto line = b.add("GLine", {});
    b.set(root, {{"m_subNodes", b.ptrs(root, {left, right})}});
    b.set(left, {{"m_subNodes", b.ptrs(left, {geometry, left, line})}});  // left names itself
    b.set(right, {{"m_subNodes", b.ptrs(right, {geometry})}});
    const auto s = select(b.g);
    // A node met again on another path is selected again, while a node met again on its own path
    // is a cycle. The geometry under left and under right gives two entries; left under left gives
    // the one issue.
    EXPECT_EQ(positions(s), (std::vector<std::uint64_t>{geometry, geometry}));
    EXPECT_EQ(s.selected[0].path, (std::vector<std::uint64_t>{root, left, geometry}));
    EXPECT_EQ(s.selected[1].path, (std::vector<std::uint64_t>{root, right, geometry}));
    ASSERT_EQ(s.issues.size(), 1u);
    EXPECT_EQ(s.issues[0].message, "graphics reference cycle");
    EXPECT_EQ(s.issues[0].position, left);
    // The line follows the self reference in the child list, so counting it shows that a cycle
    // ends just that branch and later siblings are still walked.
    EXPECT_EQ(s.curve_nodes, 1u);

    // An unknown class and unreadable children are issues of their node.
    Builder c;
    const auto r = c.add("GElement");
    const auto odd = c.add("GMystery", {});
    const auto bare = c.add("GGroup", {});
    c.set(r, {{"m_subNodes", c.ptrs(r, {odd, bare})}});
    EXPECT_EQ(messages(select(c.g)),
              (std::vector<std::string>{"unsupported reachable graphics class GMystery", "missing graphics children"}));
}

TEST(GraphicsTraversal, DeepChainsStopAtTheDepthLimit) {
    Builder b;
    std::vector<std::size_t> groups;
    for (int k = 0; k < 128; ++k) groups.push_back(b.add("GGroup"));
    const auto geometry = b.add("Geometry", {});
    // Each group holds the next one, and the last, k = 127, holds the geometry.
    for (int k = 0; k < 128; ++k) b.set(groups[k], {{"m_subNodes", b.ptrs(groups[k], {k + 1 < 128 ? groups[k + 1] : geometry})}});
    const auto s = select(b.g);
    EXPECT_TRUE(s.selected.empty());
    ASSERT_EQ(s.issues.size(), 1u);
    EXPECT_EQ(s.issues[0].message, "graphics traversal resource limit");
    // The issue names the geometry, the 129th node on the path, so 128 nested groups still pass
    // and one more level is refused.
    EXPECT_EQ(s.issues[0].position, geometry);
}

TEST(GraphicsTraversal, CurveScansSpendTheWalksBudget) {
    // Three hundred filters over one shared group of curves: each scan alone
    // is small, but together they exceed the walk's budget, which then ends
    // the remaining branches instead of scanning on.
    Builder b;
    const auto root = b.add("GElement");
    std::vector<std::size_t> filters;
    for (int k = 0; k < 300; ++k) filters.push_back(b.add("GFilter"));
    const auto curves = b.add("GGroup");
    std::vector<std::size_t> lines;
    // If each of the 300 filters scanned these 400 lines to the end, that would make 120,000
    // visits.
    for (int k = 0; k < 400; ++k) lines.push_back(b.add("GLine", {}));
    b.set(curves, {{"m_subNodes", b.ptrs(curves, lines)}});
    for (const auto f : filters) b.set(f, {{"m_subNodes", b.ptrs(f, {curves})}, {"m_oConditions", list({})}});
    b.set(root, {{"m_subNodes", b.ptrs(root, filters)}});
    const auto s = select(b.g);
    // If each of the 300 filters added even one curve node the count would reach 300, so a lower
    // figure shows that the walk stopped early.
    EXPECT_LT(s.curve_nodes, 300u);
    EXPECT_FALSE(s.issues.empty());
    for (const auto& i : s.issues) EXPECT_EQ(i.message, "graphics traversal resource limit");
}

TEST(GraphicsTraversal, HiddenNodesAreSkippedOrMarked) {
    Builder b;
    const auto root = b.add("GElement");
    const auto group = b.add("GGroup");
    const auto geometry = b.add("Geometry", {});
    b.set(root, {{"m_subNodes", b.ptrs(root, {group})}});
    b.set(group, {{"m_GInfo", ginfo(0x20)}, {"m_subNodes", b.ptrs(group, {geometry})}});
    const auto off = select(b.g);
    EXPECT_TRUE(off.selected.empty());
    EXPECT_EQ(off.hidden_nodes, 1u);
    const auto on = select(b.g, 3, true);
    ASSERT_EQ(on.selected.size(), 1u);
    // The mark is inherited: the geometry carries no flag of its own and is hidden because its
    // group is. hidden_nodes counts skipped nodes, so it stays 0 when they are walked.
    EXPECT_TRUE(on.selected[0].hidden);
    EXPECT_EQ(on.hidden_nodes, 0u);

    // A hidden instance drawn through its target restriction is walked anyway.
    Builder c;
    const auto r = c.add("GElement");
    const auto inst = c.add("GInstance");
    const auto g = c.add("Geometry", {});
    c.set(r, {{"m_subNodes", c.ptrs(r, {inst})}});
    // 0xA0 contains the bit 0x20 that hid the group above. instance() appends m_GInfo and replaces
    // the default m_forbiddenTarget. Target value 53246 is accepted here, whereas 7 is refused in
    // InstanceRefusals.
    instance(c, inst, translation(0, 0, 0), g, 0,
             {{"m_GInfo", ginfo(0xA0)}, {"m_forbiddenTarget", obj({{"m_targets", u(53246)}})}});
    for (const bool hidden : {false, true}) {
        const auto s = select(c.g, 3, hidden);
        EXPECT_EQ(positions(s), std::vector<std::uint64_t>{g}) << hidden;
        // The streamed part runs only when the check fails, that is, when there is an issue, so
        // front() is not called on an empty vector.
        EXPECT_TRUE(s.issues.empty()) << messages(s).front();
    }
}

TEST(GraphicsTraversal, FiltersFollowTheirConditions) {
    // Surface beside a curve under a detail-level condition (level == 2).
    const auto build = [](Builder& b, Fv condition_class_members, std::string condition_class) {
        const auto root = b.add("GElement");
        const auto filter = b.add("GFilter");
        const auto geometry = b.add("Geometry", {});
        const auto line = b.add("GLine", {});
        const auto condition = b.add(std::move(condition_class));
        b.g.objects[condition].value = std::move(condition_class_members);
        // The root names the filter twice, so whatever the filter yields is seen doubled: two
        // selected nodes, two filtered ones or two issues.
        b.set(root, {{"m_subNodes", b.ptrs(root, {filter, filter})}});
        b.set(filter, {{"m_subNodes", b.ptrs(filter, {geometry, line})}, {"m_oConditions", b.ptrs(filter, {condition})}});
        return geometry;
    };
    Builder b;
    const auto geometry =
        build(b, obj({{"m_param", u(3)}, {"m_comp", u(3)}, {"m_value", u(2)}}), "GConditionViewDetailLevel");
    // Comparison 3 tests for equality: level 2 against value 2 passes the filter, level 3 against
    // 2 does not. A condition that is met leaves no conditional mark.
    const auto at2 = select(b.g, 2);
    ASSERT_EQ(at2.selected.size(), 2u);
    EXPECT_FALSE(at2.selected[0].conditional);
    const auto at3 = select(b.g, 3);
    EXPECT_TRUE(at3.selected.empty());
    EXPECT_EQ(at3.filtered_nodes, 2u);
    // With conditional nodes asked for, the failed filter is walked anyway and its geometry is
    // marked. The hidden mark is separate and stays false.
    const auto kept = select(b.g, 3, false, true);
    EXPECT_EQ(positions(kept), (std::vector<std::uint64_t>{geometry, geometry}));
    EXPECT_TRUE(kept.selected[0].conditional && kept.selected[0].hidden == false);

    Builder n;
    build(n, obj({{"m_param", i(7)}, {"m_value", i(2)}, {"m_comp", i(0)}}), "GConditionInt");
    const auto noted = select(n.g);
    EXPECT_EQ(noted.selected.size(), 2u);
    // The filter is visited twice but the note appears once. Issues differ: they repeat for each
    // visit, as the next case shows.
    EXPECT_EQ(noted.notes, std::vector<std::string>{"integer parameter7/value2/comparison0 accepted in native runtime; "
                                                    "semantic meaning unqualified"});

    // An unreadable condition is an issue, or marks the nodes conditional.
    Builder e;
    build(e, obj({{"m_param", u(9)}, {"m_comp", u(3)}, {"m_value", u(2)}}), "GConditionInt");
    EXPECT_EQ(messages(select(e.g)), (std::vector<std::string>(2, "unsupported integer condition parameter type 9")));
    const auto lenient = select(e.g, 3, false, true);
    ASSERT_EQ(lenient.selected.size(), 2u);
    EXPECT_TRUE(lenient.selected[1].conditional);

    // An imposter beside a surface makes the filter curve-only.
    Builder m;
    const auto root = m.add("GElement");
    const auto filter = m.add("GFilter");
    const auto imposter = m.add("GImposter", {});
    const auto g = m.add("Geometry", {});
    m.set(root, {{"m_subNodes", m.ptrs(root, {filter})}});
    m.set(filter, {{"m_subNodes", m.ptrs(filter, {imposter, g})}});
    const auto s = select(m.g);
    EXPECT_TRUE(s.selected.empty());
    // The geometry is left out although nothing hides it, and the filter with its two children
    // adds just one to the curve count.
    EXPECT_EQ(s.curve_nodes, 1u);
}

TEST(GraphicsTraversal, InstancesPlaceEmbeddedAndExternalSymbols) {
    Builder symbol;
    const auto sroot = symbol.add("GElement");
    const auto sgeom = symbol.add("Geometry", {});
    symbol.set(sroot, {{"m_elementId", u(42)}, {"m_subNodes", symbol.ptrs(sroot, {sgeom})}});
    // The copy keeps the same positions, so sroot and sgeom address both graphs. The graphs differ
    // in the element id of the root, 43 against 42.
    Builder other = symbol;
    other.set(sroot, {{"m_elementId", u(43)}, {"m_subNodes", other.ptrs(sroot, {sgeom})}});

    Builder b;
    const auto root = b.add("GElement");
    const auto outer = b.add("GInstance");
    const auto inner_group = b.add("GGroup");
    const auto inner = b.add("GInstance");
    b.set(root, {{"m_subNodes", b.ptrs(root, {outer})}});
    instance(b, outer, translation(10, 0, 0), inner_group);
    b.set(inner_group, {{"m_subNodes", b.ptrs(inner_group, {inner})}});
    instance(b, inner, trf({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 5, 0}), std::nullopt, 42);

    Graphs graphs;
    graphs.by_id[42] = &symbol.g;
    const auto s = select(b.g, 3, false, false, false, graphs);
    ASSERT_EQ(s.selected.size(), 1u) << (s.issues.empty() ? "" : s.issues[0].message);
    const auto& n = s.selected[0];
    // The owner becomes the symbol's id once the walk enters its graph. It is needed to read
    // position, which is an index into that graph and may equal an index in the outer one.
    EXPECT_EQ(n.owner, 42u);
    EXPECT_EQ(n.position, sgeom);
    EXPECT_EQ(n.path, (std::vector<std::uint64_t>{root, outer, inner_group, inner, sroot, sgeom}));
    // The matrix is row-major with the translation in the fourth column, and the outer transform
    // is applied last. The inner offset (0, 5, 0) moved by (10, 0, 0) gives (10, 5, 0). In the
    // reverse order the rotation would turn (10, 0, 0) into (0, 10, 0) and the result would be (0,
    // 15, 0).
    const gt::Transform expected = {0, -1, 0, 10, 1, 0, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(n.transform, expected);

    // The lookup for 42 now returns a graph whose root says 43, so a graph is checked against the
    // id it was asked for.
    graphs.by_id[42] = &other.g;
    EXPECT_EQ(messages(select(b.g, 3, false, false, false, graphs)),
              std::vector<std::string>{"resolved symbol graphics owner mismatch"});
    graphs.by_id.clear();
    EXPECT_EQ(messages(select(b.g, 3, false, false, false, graphs)),
              std::vector<std::string>{"missing current symbol graphics 42"});
}

TEST(GraphicsTraversal, InstanceRefusals) {
    struct Case {
        const char* name;
        Fv transform;
        Members extra;
        bool legacy;
        const char* message;
    };
    const Fv rotation = trf({0, -1, 0, 1, 0, 0, 0, 0, 1}, {1, 2, 3});
    // Each case changes one thing in an otherwise accepted instance. The second stores an unsigned
    // 0 where a flag belongs, which is refused like a set flag instead of being read as false. The
    // singular matrix has the rows 1 0 0 and 2 0 0, multiples of each other, so its determinant is
    // 0.
    const std::vector<Case> cases = {
        {"scaled", rotation, {{"m_bHasScale", flag(true)}}, false, "scaled instance mode is not qualified"},
        {"scale flag missing", rotation, {{"m_bHasScale", u(0)}}, false, "scaled instance mode is not qualified"},
        {"view resolved", rotation, {{"m_resolveSymInView", flag(true)}}, false, "view-resolved instance is unsupported"},
        {"restricted", rotation, {{"m_forbiddenTarget", obj({{"m_targets", u(7)}})}}, false,
         "instance target restrictions are unsupported"},
        {"singular", trf({1, 0, 0, 2, 0, 0, 0, 0, 1}, {0, 0, 0}), {}, false, "singular instance transform"},
    };
    for (const auto& c : cases) {
        Builder g;
        const auto root = g.add("GElement");
        const auto inst = g.add("GInstance");
        const auto geometry = g.add("Geometry", {});
        g.set(root, {{"m_subNodes", g.ptrs(root, {inst})}});
        instance(g, inst, c.transform, geometry, 0, c.extra);
        EXPECT_EQ(messages(select(g.g, 3, false, false, c.legacy)), std::vector<std::string>{c.message}) << c.name;
    }

    // A scaled legacy instance passes when its three-field info is a pure rotation.
    Builder g;
    const auto root = g.add("GElement");
    const auto inst = g.add("GInstance");
    const auto info = g.add("InstanceInfo");
    const auto geometry = g.add("Geometry", {});
    g.set(root, {{"m_subNodes", g.ptrs(root, {inst})}});
    // instance() writes four info fields, so this info is built by hand: m_GRepId is left out and
    // m_cda is empty.
    g.set(info, {{"m_Trf", rotation}, {"m_symbolId", id(0)}, {"m_cda", obj({})}});
    g.set(inst, {{"m_bHasScale", flag(true)},
                 {"m_resolveSymInView", flag(false)},
                 {"m_forbiddenTarget", obj({{"m_targets", u(0)}})},
                 {"m_instanceInfo", g.ptr(inst, info)},
                 {"m_oEmbeddedSymbolGRep", g.ptr(inst, geometry)}});
    EXPECT_EQ(positions(select(g.g, 3, false, false, true)), std::vector<std::uint64_t>{geometry});
    EXPECT_EQ(messages(select(g.g, 3, false, false, false)), std::vector<std::string>{"scaled instance mode is not qualified"});
}

TEST(GraphicsTraversal, ComponentsCountOnlyCurves) {
    const auto component_graph = [](std::string leaf) {
        Builder c;
        const auto r = c.add("GElement");
        const auto l = c.add(std::move(leaf), {});
        c.set(r, {{"m_elementId", u(77)}, {"m_subNodes", c.ptrs(r, {l})}});
        return c;
    };
    const Builder curves = component_graph("GArc");
    const Builder solid = component_graph("Geometry");
    Builder b;
    const auto root = b.add("GElement");
    const auto ref = b.add("GComponentRef");
    const auto info = b.add("InstanceInfo");
    b.set(root, {{"m_subNodes", b.ptrs(root, {ref})}});
    b.set(info, {{"m_GRepId", u(0)},
                 {"m_Trf", translation(0, 0, 0)},
                 {"m_symbolId", id(77)},
                 {"m_cda", obj({{"m_pDoc", obj({{"pointer_token", u(1)}})}})}});
    b.set(ref, {{"m_instanceInfo", b.ptr(ref, info)}});
    Graphs graphs;
    graphs.by_id[77] = &curves.g;
    const auto s = select(b.g, 3, false, false, false, graphs);
    EXPECT_TRUE(s.issues.empty());
    EXPECT_EQ(s.curve_nodes, 1u);
    // Swapping the map entry is enough, since the next select() call looks the symbol up anew.
    // With a geometry leaf in place of the arc the component is refused.
    graphs.by_id[77] = &solid.g;
    EXPECT_EQ(messages(select(b.g, 3, false, false, false, graphs)),
              std::vector<std::string>{"surface-bearing component requires qualified owner/view visibility"});
}

TEST(GraphicsTraversal, ConditionsAndTransformsRead) {
    struct Detail {
        std::uint64_t param, comp;
        std::int64_t value;
        std::uint64_t level;
        // Messages in the tables are wrapped in std::string because a bare literal is a pointer,
        // which can also convert to the bool alternative.
        std::variant<bool, std::string> expected;
    };
    // With parameter 3 the level is compared with the value: comparison 3 holds for 2 and 2 but
    // not for level 3 and value 2, and comparison 5 fails for 3 and 3. Parameters 1, 6 and 7 are
    // accepted as well, while 5 is refused by type.
    const std::vector<Detail> details = {
        {3, 3, 2, 2, true},   {3, 3, 2, 3, false},  {3, 0, 2, 3, true},  {3, 1, 4, 3, true}, {3, 2, 3, 3, true},
        {3, 4, 3, 3, true},   {3, 5, 3, 3, false},  {1, 3, 4, 1, true},  {6, 3, 0, 1, true},
        {7, 0, 2, 1, true},   {5, 3, 0, 1, std::string("unsupported integer condition parameter type 5")},
        {3, 9, 0, 1, std::string("unsupported integer condition comparison")},
    };
    for (const auto& d : details) {
        const auto r = gt::condition_at_detail(
            "GConditionViewType", obj({{"m_param", u(d.param)}, {"m_comp", u(d.comp)}, {"m_value", i(d.value)}}), d.level);
        if (const auto* b = std::get_if<bool>(&d.expected)) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, *b) << d.param << " " << d.comp << " " << d.value;
        } else {
            EXPECT_EQ(r.error(), std::get<std::string>(d.expected));
        }
    }
    // The object has no members, yet the message is about the class, so the class name is checked
    // before any member is read.
    EXPECT_EQ(gt::condition_at_detail("GConditionOther", obj({}), 3).error(), "unsupported solid-affecting condition GConditionOther");
    EXPECT_EQ(gt::condition_at_detail("GConditionInt", obj({{"m_value", u(1)}}), 3).error(),
              "missing integer condition parameter type");

    // Each component is close to 1/sqrt(3) in size, which makes a unit vector. The last digits
    // differ on purpose of the exact case below, where shifting one component by 1e-8 already
    // changes the outcome.
    const double r0 = -0.577350269189625, r1 = -0.577350269189627, r2 = 0.577350269189626;
    struct Dir {
        std::int64_t comp;
        bool negate;
        std::array<double, 3> dir;
        std::variant<bool, std::string> expected;
    };
    // Comparisons 3 and 0 give opposite answers for the same direction, and the negate flag turns
    // 3 from true to false. A shift of 1e-8 is neither equal nor different and becomes an error,
    // while (1, 0, 0) is far enough off to be plainly false. Comparison 7 accepts a zero vector,
    // which comparison 3 refuses.
    const std::vector<Dir> dirs = {
        {3, false, {r0, r1, r2}, true},
        {0, false, {r0, r1, r2}, false},
        {3, true, {r0, r1, r2}, false},
        {3, false, {1, 0, 0}, false},
        {3, false, {r0 + 1e-8, r1, r2}, std::string("direction equality inside unqualified native tolerance band")},
        {10, false, {r0, r1, r2}, true},
        {11, false, {-r0, -r1, -r2}, true},
        {7, true, {0, 0, 0}, true},
        {3, false, {0, 0, 0}, std::string("zero filter direction")},
        {4, false, {1, 0, 0}, std::string("unsupported direction comparison 4")},
    };
    for (const auto& d : dirs) {
        const auto r = gt::direction_condition(
            obj({{"m_negateDirCondition", flag(d.negate)}, {"m_comp", i(d.comp)}, {"m_dir", nums({d.dir[0], d.dir[1], d.dir[2]})}}),
            gt::kIdentity);
        if (const auto* e = std::get_if<bool>(&d.expected)) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, *e) << d.comp;
        } else {
            EXPECT_EQ(r.error(), std::get<std::string>(d.expected));
        }
    }

    struct Trf {
        Fv value;
        const char* message;
    };
    // Each value breaks one rule: both members present, three numbers in a row, numeric
    // coefficients, finite translation, invertible matrix. The last has determinant 1e-7 times
    // 1e-7, or 1e-14, so a matrix counts as singular before its determinant is exactly 0.
    const std::vector<Trf> bad = {
        {obj({{"m_or", nums({0, 0, 0})}}), "missing instance matrix"},
        {obj({{"m_3x3", list({nums({1, 0, 0}), nums({0, 1, 0}), nums({0, 0, 1})})}}), "missing instance translation"},
        {obj({{"m_3x3", list({nums({1, 0}), nums({0, 1, 0}), nums({0, 0, 1})})}, {"m_or", nums({0, 0, 0})}}),
         "invalid instance matrix row"},
        {obj({{"m_3x3", list({nums({1, 0, 0}), list({f(0), Fv::str("x"), f(0)}), nums({0, 0, 1})})}, {"m_or", nums({0, 0, 0})}}),
         "invalid instance coefficient"},
        {obj({{"m_3x3", list({nums({1, 0, 0}), nums({0, 1, 0}), nums({0, 0, 1})})},
              {"m_or", nums({0, std::numeric_limits<double>::infinity(), 0})}}),
         "invalid instance translation"},
        {trf({1, 0, 0, 0, 1e-7, 0, 0, 0, 1e-7}, {0, 0, 0}), "singular instance transform"},
    };
    for (const auto& t : bad) EXPECT_EQ(gt::read_transform(t.value).error(), t.message);
}

}  // namespace
