// The remap after reading reaches the handles nested deep in associative,
// dynamic-block and solid-history records, and moves nothing else.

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
#include "plotwerk/passes/tests/handle_visitors_cases.hpp"

namespace plotwerk::objects {

namespace remap_cases {

ObjectType associative(AssociativeData data) {
    AssociativeObject o;
    o.data = std::move(data);
    return o;
}

}  // namespace remap_cases

namespace {

using namespace remap_cases;

Handle H(std::uint64_t v) { return Handle(v); }

// Records with every handle field set to `h`, written out here field by
// field: a field that the walks forget keeps the old handle and the
// comparison after the remap shows it.
AssocAction action_at(Handle h) {
    // Base of the network, variable and constraint group cases too, so a field added here is
    // checked in all of them.
    AssocAction a;
    a.owner_ref = h;
    a.owned_body = h;
    a.references = {{h, true}};
    a.owned_handles = {h};
    // The first value is itself a handle and the second a plain 1.5; the handle beside each must
    // move either way, as must the one closing the parameter.
    a.value_params = {{0, "P", 0, {{AssocEvalValue(h), 0, h}, {AssocEvalValue(1.5), 0, h}}, h}};
    return a;
}
// Shared by the surface, annotation and array modify bodies, which hold it at different depths.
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
    // Filled by position: the third, fourth and last members are the handles, so reordering the
    // struct would put them in the wrong places.
    c.child = AssocChildParameter{0, 1, h, h, 0, h};
    return c;
}
AssocSingleDependencyActionParam single_at(Handle h) {
    AssocSingleDependencyActionParam p;
    p.dependency = h;
    return p;
}
// Each item sets a different one of its two handles and leaves the other at its default, which
// shows whether the walk reaches both fields and leaves the unset ones alone.
std::vector<AssocArrayItem> items_at(Handle h) {
    std::vector<AssocArrayItem> items(2);
    items[0].handle_a = h;
    items[1].handle_b = h;
    return items;
}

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
             // The value is a variant holding a handle, apart from the four handles of the
             // dependency.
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
             // One node for each of six geometry or constraint kinds, numbered 1 to 6. The handle
             // lies at a different depth in several of them, so each alternative needs its own
             // visit.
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
        // The geometry measured and the dimension are entities.
        {"dimension association",
         [](Handle, Handle old) {
             AssocDimensionAssociation d;
             AssocDimensionReference r;
             r.main_objects = {old};
             r.intersection_objects = {old};
             // Fills slot 0 with one reference and slot 3 with two, leaving the slots between
             // empty: the walk must cover the whole array and each list in it.
             d.references[0] = {r};
             d.references[3] = {r, r};
             d.dimension = old;
             return associative(d);
         }},
    };
}

// One record per kind that holds nested handles; an entity shares the
// renumbered object's handle, so fields that name entities keep it.
NestedCases nested_cases() {
    // The other cases are appended after the associative ones, which keeps the visibility
    // parameter at the back, where the test looks for it.
    NestedCases cases = associative_nested_cases();
    for (auto& c : other_nested_cases()) cases.push_back(std::move(c));
    return cases;
}

// After the pass every reference to the renumbered object names its new
// handle, and nothing else in the records moved.
TEST(HandleVisitors, RemapAfterReadingReachesNestedRecords) {
    // Builds a drawing in which an object and a line share the handle 0x400, adds one record per
    // case naming that handle, runs the pass and compares each record with one made afresh from
    // the new handle.
    CadDocument doc;
    const Handle old_h = H(0x400);
    Line line;
    line.common.handle = old_h;
    // Gives the line a real owner, the model space block record of the new drawing.
    line.common.owner_handle = doc.header.model_space_block_record;
    // The entity is added by hand, so its index entry is too; it must be taken before push_back,
    // while size() is still the position the line will get.
    doc.entity_index[old_h] = doc.entities.size();
    doc.entities.push_back(std::make_shared<EntityType>(EntityType(std::move(line))));
    XRecord moved;
    moved.name = "moved";
    // The entity keeps its handle in such a clash and the object gives way, which is why object
    // references move and entity references do not.
    doc.objects.insert_or_assign(old_h, moved);  // collides with the line: renumbered
    const auto cases = nested_cases();
    // Keys count up from 0x1000, clear of the shared handle 0x400 and, with this few cases, of the
    // side-table key 0x2000.
    std::uint64_t key = 0x1000;
    for (const auto& [name, make] : cases) {
        // Both arguments are the old handle, as in a drawing just read, where the number alone
        // does not tell the object from the line.
        ObjectType o = make(old_h, old_h);
        // Comes after the maker, so that the record's own handle matches the key it is filed
        // under.
        o.set_handle(H(key));
        doc.objects.insert_or_assign(H(key++), std::move(o));
    }
    // The side table holds its own copy of such a parameter, and its references have to be
    // rewritten separately from those in doc.objects.
    BlockVisibilityParameter side = *cases.back().second(old_h, old_h).get_if<BlockVisibilityParameter>();
    side.handle = H(0x2000);
    doc.block_visibility_parameters.insert_or_assign(H(0x2000), side);

    // No reader ran here, so the entry point for drawings filled by a caller is used, with nothing
    // kept apart and no earlier moves.
    passes::resolve_references(doc);

    // The new handle is picked by the allocator, so the test finds the xrecord by its name instead
    // of expecting a fixed number.
    Handle new_h{};
    for (const auto& [k, o] : doc.objects)
        if (const XRecord* x = o.get_if<XRecord>(); x && x->name == "moved") new_h = k;
    ASSERT_FALSE(new_h.is_null());
    // If the xrecord had kept its handle, the comparisons below would pass without showing any
    // remap.
    ASSERT_NE(new_h, old_h);
    // Starts again at the same key and walks the cases in the same order, so each key meets the
    // record it was given to.
    key = 0x1000;
    for (const auto& [name, make] : cases) {
        // The new handle goes in first and the old one second: fields naming the object must have
        // moved, those naming the line must not.
        ObjectType expected = make(new_h, old_h);
        expected.set_handle(H(key));
        const ObjectType* got = doc.get_object(H(key++));
        ASSERT_NE(got, nullptr) << name;
        // Compares whole records, so a handle wrongly moved is caught as surely as one left
        // behind.
        EXPECT_TRUE(*got == expected) << name;
    }
    BlockVisibilityParameter expected_side = *cases.back().second(new_h, old_h).get_if<BlockVisibilityParameter>();
    expected_side.handle = H(0x2000);
    // A missing entry ends the test before the pointer is read on the next line.
    ASSERT_NE(doc.block_visibility_parameters.find(H(0x2000)), nullptr);
    EXPECT_EQ(*doc.block_visibility_parameters.find(H(0x2000)), expected_side);
}

}  // namespace
}  // namespace plotwerk::objects
