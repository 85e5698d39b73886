#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/objects/dgn_linestyle.hpp"
#include "plotwerk/objects/handle_visitors.hpp"
#include "plotwerk/passes/resolve_references.hpp"

namespace plotwerk::objects {
namespace {

Handle H(std::uint64_t v) { return Handle(v); }

using Seen = std::vector<std::uint64_t>;

// The handles a walk hands to its step, in order.
template <typename Walk>
Seen seen(Walk&& walk) {
    Seen out;
    walk([&](Handle& h) { out.push_back(h.value); });
    return out;
}

BlockEvalExpression eval_of(BlockEvalValue v) {
    BlockEvalExpression e;
    e.value = std::move(v);
    return e;
}

TEST(HandleVisitors, VisitEachFieldOnceInOrder) {
    struct Case {
        const char* name;
        std::function<Seen()> run;
        Seen expected;
    };
    const std::vector<Case> cases = {
        {"visibility parameter",
         [] {
             BlockVisibilityParameter p;
             p.handle = H(1);
             p.owner_handle = H(2);
             p.one_point.parameter.element.eval = eval_of(H(3));
             p.entities = {H(4), H(5)};
             p.states = {{"A", {H(6)}, {H(7)}}, {"B", {H(8)}, {}}};
             p.reactors = {H(99)};  // the document walk's, not this one's
             return seen([&](auto step) { visit_handles_mut(p, step); });
         },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"action",
         [] {
             AssocAction a;
             a.owner_ref = H(1);
             a.owned_body = H(2);
             a.references = {{H(3), true}, {H(4), false}};
             a.owned_handles = {H(5)};
             a.value_params = {{0, "P", 0, {{AssocEvalValue(H(6)), 0, H(7)}, {AssocEvalValue(2.5), 0, H(8)}}, H(9)}};
             return seen([&](auto step) { visit_action(a, step); });
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"parameter body",
         [] {
             AssocParamBasedActionBody b;
             b.handles = {H(1), H(2)};
             b.value_params = {{0, "P", 0, {{AssocEvalValue(std::int32_t{42}), 0, H(3)}}, H(4)}};
             b.handle = H(5);
             return seen([&](auto step) { visit_parameter_body(b, step); });
         },
         {1, 2, 3, 4, 5}},
        {"compound with its sub-record",
         [] {
             AssocCompoundActionParam c;
             c.handles = {H(1)};
             c.child = AssocChildParameter{0, 0, H(2), H(3), 0, H(4)};  // count 0: all three still visited
             return seen([&](auto step) { visit_compound(c, step); });
         },
         {1, 2, 3, 4}},
        {"compound without it",
         [] {
             AssocCompoundActionParam c;
             c.handles = {H(1), H(2)};
             return seen([&](auto step) { visit_compound(c, step); });
         },
         {1, 2}},
        {"dependency",
         [] {
             AssocDependency d;
             d.handle_a = H(1);
             d.handle_b = H(2);
             d.handle_c = H(3);
             d.handle_d = H(4);
             return seen([&](auto step) { visit_dependency(d, step); });
         },
         {1, 2, 3, 4}},
        {"array items",
         [] {
             std::vector<AssocArrayItem> items(3);
             items[0].handle_a = H(1);
             items[0].handle_b = H(2);
             items[1].handle_b = H(3);
             items[2].handle_a = H(4);
             return seen([&](auto step) { visit_array_items(items, step); });
         },
         {1, 2, 3, 4}},
        {"constraint with a handle value",
         [] {
             BlockConstraintParameter c;
             c.parameter.parameter.element.eval = eval_of(H(1));
             c.handle = H(2);
             return seen([&](auto step) { visit_constraint(c, step); });
         },
         {1, 2}},
        {"constraint with a real value of a mapped handle's bits",
         [] {
             BlockConstraintParameter c;
             c.parameter.parameter.element.eval = eval_of(std::bit_cast<double>(std::uint64_t{0x2A}));
             c.handle = H(2);
             return seen([&](auto step) { visit_constraint(c, step); });
         },
         {2}},
        {"block action",
         [] {
             BlockAction a;
             a.element.eval = eval_of(H(1));
             a.handles = {H(2), H(3)};
             return seen([&](auto step) { visit_block_action(a, step); });
         },
         {1, 2, 3}},
        {"empty history operation",
         [] {
             SolidHistoryOperation op;
             return seen([&](auto step) { visit_solid_history_operation(op, step); });
         },
         {}},
        {"history operation",
         [] {
             SolidHistoryBox box;
             box.base.expression = eval_of(H(1));
             box.base.handle = H(2);
             SolidHistoryOperation op{SolidHistoryOperationKind::Box, box};
             return seen([&](auto step) { visit_solid_history_operation(op, step); });
         },
         {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(HandleVisitors, RewriteStepMapsOnceAndKeepsTheRest) {
    const HandleHashMap<Handle> chained{{H(0x2A), H(0x3F1)}, {H(0x3F1), H(0x500)}};
    BlockVisibilityParameter p;
    p.handle = H(0x10);
    p.owner_handle = H(0x2A);
    p.entities = {H(0x11)};
    p.states = {{"A", {H(0x12)}, {}}, {"B", {}, {H(0x2A), H(0x2A)}}};
    BlockVisibilityParameter expected = p;
    expected.owner_handle = H(0x3F1);
    expected.states[1].second_handles = {H(0x3F1), H(0x3F1)};
    visit_handles_mut(p, [&](Handle& h) { passes::remap_handle(chained, h); });
    EXPECT_EQ(p, expected);

    const HandleHashMap<Handle> empty;
    AssocAction a;
    a.owner_ref = H(0x2A);
    a.references = {{H(0x2A), true}};
    const AssocAction before = a;
    visit_action(a, [&](Handle& h) { passes::remap_handle(empty, h); });
    EXPECT_EQ(a, before);
}

// Records with every handle field set to `h`, written out here field by
// field: a field that the walks forget keeps the old handle and the
// comparison after the remap shows it.
AssocAction action_at(Handle h) {
    AssocAction a;
    a.owner_ref = h;
    a.owned_body = h;
    a.references = {{h, true}};
    a.owned_handles = {h};
    a.value_params = {{0, "P", 0, {{AssocEvalValue(h), 0, h}, {AssocEvalValue(1.5), 0, h}}, h}};
    return a;
}
AssocParamBasedActionBody body_at(Handle h) {
    AssocParamBasedActionBody b;
    b.handles = {h, h};
    b.value_params = {{0, "Q", 0, {{AssocEvalValue(h), 0, h}}, h}};
    b.handle = h;
    return b;
}
AssocDependency dependency_at(Handle h) {
    AssocDependency d;
    d.handle_a = d.handle_b = d.handle_c = d.handle_d = h;
    return d;
}
AssocCompoundActionParam compound_at(Handle h) {
    AssocCompoundActionParam c;
    c.handles = {h};
    c.child = AssocChildParameter{0, 1, h, h, 0, h};
    return c;
}
AssocSingleDependencyActionParam single_at(Handle h) {
    AssocSingleDependencyActionParam p;
    p.dependency = h;
    return p;
}
std::vector<AssocArrayItem> items_at(Handle h) {
    std::vector<AssocArrayItem> items(2);
    items[0].handle_a = h;
    items[1].handle_b = h;
    return items;
}
BlockOnePointParameter one_point_at(Handle h) {
    BlockOnePointParameter p;
    p.parameter.element.eval = eval_of(h);
    return p;
}
BlockTwoPointParameter two_point_at(Handle h) {
    BlockTwoPointParameter p;
    p.parameter.element.eval = eval_of(h);
    return p;
}
BlockAction block_action_at(Handle h) {
    BlockAction a;
    a.element.eval = eval_of(h);
    a.handles = {h, h};
    return a;
}

ObjectType associative(AssociativeData data) {
    AssociativeObject o;
    o.data = std::move(data);
    return o;
}
ObjectType dynamic_block(DynamicBlockKind kind, DynamicBlockPayload payload) {
    DynamicBlockObject o;
    o.value.mut() = DynamicBlockData{kind, std::move(payload)};
    return o;
}

using NestedCases = std::vector<std::pair<const char*, std::function<ObjectType(Handle object, Handle entity)>>>;

// The associative records.
NestedCases associative_nested_cases() {
    return {
        {"action", [](Handle h, Handle) { return associative(action_at(h)); }},
        {"network",
         [](Handle h, Handle) {
             return associative(AssocNetwork{action_at(h), 0, 0, {{h, false}}, {h}});
         }},
        {"value dependency",
         [](Handle h, Handle) {
             AssocValueDependency d;
             d.dependency = dependency_at(h);
             d.value.value = h;
             return associative(d);
         }},
        {"geometry dependency",
         [](Handle h, Handle) {
             AssocGeomDependency d;
             d.dependency = dependency_at(h);
             return associative(d);
         }},
        {"surface body",
         [](Handle h, Handle) {
             AssocSurfaceActionBody b;
             b.parameter_body = body_at(h);
             b.surface.handle = h;
             return associative(b);
         }},
        {"annotation body",
         [](Handle h, Handle) {
             AssocAnnotationActionBody b;
             b.parameter_body = body_at(h);
             b.body_handle = b.handle_a = b.handle_b = b.handle_c = b.handle_d = h;
             b.entries = {{h, 1}};
             return associative(b);
         }},
        {"variable",
         [](Handle h, Handle) {
             AssocVariable v;
             v.action = action_at(h);
             v.value.value = h;
             v.pairs = {{h, 2}};
             return associative(v);
         }},
        {"constraint group",
         [](Handle h, Handle) {
             Assoc2dConstraintGroup g;
             g.action = action_at(h);
             g.owned_handle = h;
             g.handles = {h};
             constraint_node::Angle angle;
             angle.explicit_part.first_handle = angle.explicit_part.second_handle = h;
             constraint_node::Arc arc;
             arc.circle.geometry_handle = h;
             constraint_node::BoundedEllipse ellipse;
             ellipse.ellipse.geometry_handle = h;
             constraint_node::Spline spline;
             spline.geometry_handle = h;
             g.nodes = {{1, {}, "", angle}, {2, {}, "", arc}, {3, {}, "", ellipse}, {4, {}, "", spline},
                        {5, {}, "", constraint_node::Line{h}}, {6, {}, "", constraint_node::ImplicitPoint{h}}};
             return associative(g);
         }},
        {"compound parameters",
         [](Handle h, Handle) {
             AssocOsnapPointRefActionParam p;
             p.compound = compound_at(h);
             return associative(p);
         }},
        {"edge parameter",
         [](Handle h, Handle) {
             AssocEdgeActionParam p;
             p.param = single_at(h);
             p.handle = h;
             return associative(p);
         }},
        {"body parameter",
         [](Handle h, Handle) {
             AssocAsmBodyActionParam p;
             p.param = single_at(h);
             p.handle = h;
             return associative(p);
         }},
        {"hatch manager",
         [](Handle h, Handle) {
             AssocViewRepHatchManager m;
             m.compound = compound_at(h);
             m.entries = {{1, 2, 3, h}};
             return associative(m);
         }},
        {"array modify body",
         [](Handle h, Handle) {
             AssocArrayModifyActionBody b;
             b.body.parameter_body = body_at(h);
             b.body.items = items_at(h);
             return associative(b);
         }},
        {"array parameters",
         [](Handle h, Handle) {
             AssocArrayParameters p;
             p.items = items_at(h);
             return associative(p);
         }},
        {"dimension association",
         [](Handle h, Handle) {
             AssocDimensionAssociation d;
             AssocDimensionReference r;
             r.main_objects = {h};
             r.intersection_objects = {h};
             d.references[0] = {r};
             d.references[3] = {r, r};
             d.dimension = h;
             return associative(d);
         }},
    };
}

// The dynamic-block, view, context and other records.
NestedCases other_nested_cases() {
    using K = DynamicBlockKind;
    return {
        {"view representation body",
         [](Handle h, Handle) {
             AssocViewRepActionBody b;
             b.handle = h;
             return associative(b);
         }},
        {"user parameter",
         [](Handle h, Handle) {
             BlockUserParameter p;
             p.one_point = one_point_at(h);
             p.handle = h;
             p.value = h;
             return dynamic_block(K::UserParameter, p);
         }},
        {"constraint parameter",
         [](Handle h, Handle) {
             BlockLinearConstraintParameter p;
             p.constraint.parameter = two_point_at(h);
             p.constraint.handle = h;
             return dynamic_block(K::LinearConstraintParameter, p);
         }},
        {"polar stretch",
         [](Handle h, Handle) {
             BlockPolarStretchAction a;
             a.action = block_action_at(h);
             a.handle_list = {h};
             a.handle_entries = {{h, {1}}};
             return dynamic_block(K::PolarStretchAction, a);
         }},
        {"rotate action",
         [](Handle h, Handle) {
             BlockBasePointAction a;
             a.action.action = block_action_at(h);
             return dynamic_block(K::RotateAction, a);
         }},
        {"properties table",
         [](Handle h, Handle) {
             BlockPropertiesTable t;
             t.one_point_parameter = one_point_at(h);
             t.fields = {{BlockPropertiesTableValue(h), 331}, {BlockPropertiesTableValue(std::string("x")), 1}};
             return dynamic_block(K::PropertiesTable, t);
         }},
        {"evaluation graph",
         [](Handle h, Handle) {
             BlockEvaluationGraph g;
             g.nodes.resize(2);
             g.nodes[0].handle = g.nodes[1].handle = h;
             return dynamic_block(K::EvaluationGraph, g);
         }},
        {"representation",
         [](Handle h, Handle) { return dynamic_block(K::Representation, BlockRepresentationData{1, h}); }},
        {"solid history", [](Handle h, Handle) { return dynamic_block(K::SolidHistory, SolidHistory{h}); }},
        {"history node",
         [](Handle h, Handle) {
             SolidHistoryLoft loft;
             loft.base.expression = eval_of(h);
             loft.base.handle = h;
             return dynamic_block(K::SolidHistoryOperation,
                                  SolidHistoryOperation{SolidHistoryOperationKind::Loft, loft});
         }},
        {"view representation",
         [](Handle h, Handle) {
             namespace co = objects::class_object;
             co::ViewRep rep;
             rep.sketches.resize(1);
             rep.sketches[0].references = {{h}};
             rep.handles.fill(h);
             rep.handle_l = h;
             rep.object_paths.resize(1);
             rep.object_paths[0].handles = {h, h};
             rep.optional_handle = h;
             rep.block_path = co::ViewRepBlockPath{};
             rep.block_path->entries.resize(1);
             rep.block_path->entries[0].handle = h;
             ClassObject o;
             o.value.mut() = ClassObjectData(std::move(rep));
             return ObjectType(o);
         }},
        {"context data manager",
         [](Handle h, Handle) {
             namespace co = objects::class_object;
             co::ContextDataManager manager;
             manager.handle = h;
             manager.sub_managers.resize(1);
             manager.sub_managers[0].handle = h;
             manager.sub_managers[0].entries.resize(1);
             manager.sub_managers[0].entries[0].object = h;
             ClassObject o;
             o.value.mut() = ClassObjectData(std::move(manager));
             return ObjectType(o);
         }},
        {"section settings",
         [](Handle h, Handle entity) {
             namespace co = objects::class_object;
             co::SectionSettings settings;
             settings.type_settings.resize(1);
             settings.type_settings[0].source_objects = {entity};
             settings.type_settings[0].destination_object = h;
             ClassObject o;
             o.value.mut() = ClassObjectData(std::move(settings));
             return ObjectType(o);
         }},
        {"data table",
         [](Handle h, Handle) {
             namespace co = objects::class_object;
             co::DataTable table;
             table.columns.resize(1);
             table.columns[0].values.resize(2);
             table.columns[0].values[1].handle = h;
             ClassObject o;
             o.value.mut() = ClassObjectData(std::move(table));
             return ObjectType(o);
         }},
        {"DGN line style point component",
         [](Handle h, Handle) {
             namespace dgn = objects::dgn_linestyle;
             dgn::DgnLsPoint point;
             point.reference = h;
             point.symbols.resize(2);
             point.symbols[1].symbol = h;
             DgnLineStyleObject o;
             dgn::DgnLsComponent component;
             component.data = point;
             o.value = dgn::DgnLineStyleData(component);
             return ObjectType(o);
         }},
        {"visibility parameter",
         [](Handle h, Handle entity) {
             BlockVisibilityParameter p;
             p.owner_handle = h;
             p.one_point = one_point_at(h);
             p.entities = {entity};
             p.states = {{"A", {entity}, {entity}}};
             return ObjectType(p);
         }},
    };
}

// One record per kind that holds nested handles; an entity shares the
// renumbered object's handle, so fields that name entities keep it.
NestedCases nested_cases() {
    NestedCases cases = associative_nested_cases();
    for (auto& c : other_nested_cases()) cases.push_back(std::move(c));
    return cases;
}

// After the pass every reference to the renumbered object names its new
// handle, and nothing else in the records moved.
TEST(HandleVisitors, RemapAfterReadingReachesNestedRecords) {
    CadDocument doc;
    const Handle old_h = H(0x400);
    Line line;
    line.common.handle = old_h;
    line.common.owner_handle = doc.header.model_space_block_record;
    doc.entity_index[old_h] = doc.entities.size();
    doc.entities.push_back(std::make_shared<EntityType>(EntityType(std::move(line))));
    XRecord moved;
    moved.name = "moved";
    doc.objects.insert_or_assign(old_h, moved);  // collides with the line: renumbered
    const auto cases = nested_cases();
    std::uint64_t key = 0x1000;
    for (const auto& [name, make] : cases) {
        ObjectType o = make(old_h, old_h);
        o.set_handle(H(key));
        doc.objects.insert_or_assign(H(key++), std::move(o));
    }
    BlockVisibilityParameter side = *cases.back().second(old_h, old_h).get_if<BlockVisibilityParameter>();
    side.handle = H(0x2000);
    doc.block_visibility_parameters.insert_or_assign(H(0x2000), side);

    passes::resolve_references(doc);

    Handle new_h{};
    for (const auto& [k, o] : doc.objects)
        if (const XRecord* x = o.get_if<XRecord>(); x && x->name == "moved") new_h = k;
    ASSERT_FALSE(new_h.is_null());
    ASSERT_NE(new_h, old_h);
    key = 0x1000;
    for (const auto& [name, make] : cases) {
        ObjectType expected = make(new_h, old_h);
        expected.set_handle(H(key));
        const ObjectType* got = doc.get_object(H(key++));
        ASSERT_NE(got, nullptr) << name;
        EXPECT_TRUE(*got == expected) << name;
    }
    BlockVisibilityParameter expected_side = *cases.back().second(new_h, old_h).get_if<BlockVisibilityParameter>();
    expected_side.handle = H(0x2000);
    ASSERT_NE(doc.block_visibility_parameters.find(H(0x2000)), nullptr);
    EXPECT_EQ(*doc.block_visibility_parameters.find(H(0x2000)), expected_side);
}

}  // namespace
}  // namespace plotwerk::objects
