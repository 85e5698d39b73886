// The dynamic-block, view, context and other records of the remap test.

#include "plotwerk/passes/tests/handle_visitors_cases.hpp"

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

namespace plotwerk::objects::remap_cases {

namespace {

// Takes the value by its variant type, so a caller can pass a handle directly and get an
// expression whose value is that handle.
BlockEvalExpression eval_of(BlockEvalValue v) {
    BlockEvalExpression e;
    e.value = std::move(v);
    return e;
}

// Sets only the handle buried in the evaluation expression, three levels below the parameter; the
// other fields keep their defaults.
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
// An action at h that selects `selected`.
BlockAction block_action_at(Handle h, Handle selected) {
    BlockAction a;
    a.element.eval = eval_of(h);
    // Listed twice so that a walk which handles just the first element would show up in the
    // comparison.
    a.handles = {selected, selected};
    return a;
}

// The kind and the payload are given separately and nothing here checks that they agree; each case
// has to pair them correctly.
ObjectType dynamic_block(DynamicBlockKind kind, DynamicBlockPayload payload) {
    DynamicBlockObject o;
    o.value.mut() = DynamicBlockData{kind, std::move(payload)};
    return o;
}

}  // namespace

// Each maker is called twice by the remap test: with the old handle for both arguments to build
// the input, then with the new handle first and the old one second to build the expected record. A
// field set from the first argument must therefore move, and one set from the second must stay.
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
             // Three separate places hold the handle: the nested expression, the record's own
             // field and the value, which is a variant.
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
        // What an action selects is the line, never the xrecord that
        // moves off its handle.
        {"polar stretch",
         [](Handle h, Handle as_read) {
             BlockPolarStretchAction a;
             // The expression inside the action follows the object, while the selected handles
             // keep the value read. One record thus checks both outcomes, here and in the rotate
             // action.
             a.action = block_action_at(h, as_read);
             a.handle_list = {as_read};
             a.handle_entries = {{as_read, {1}}};
             return dynamic_block(K::PolarStretchAction, a);
         }},
        {"rotate action",
         [](Handle h, Handle as_read) {
             BlockBasePointAction a;
             a.action.action = block_action_at(h, as_read);
             return dynamic_block(K::RotateAction, a);
         }},
        {"properties table",
         [](Handle h, Handle) {
             BlockPropertiesTable t;
             t.one_point_parameter = one_point_at(h);
             // The second field holds a string, so the walk has to pass over values that are not
             // handles.
             t.fields = {{BlockPropertiesTableValue(h), 331}, {BlockPropertiesTableValue(std::string("x")), 1}};
             return dynamic_block(K::PropertiesTable, t);
         }},
        {"evaluation graph",
         [](Handle h, Handle) {
             BlockEvaluationGraph g;
             // Two nodes with the same handle check that the walk goes through the whole list.
             g.nodes.resize(2);
             g.nodes[0].handle = g.nodes[1].handle = h;
             return dynamic_block(K::EvaluationGraph, g);
         }},
        // A representation names a block record, never the xrecord that
        // moves off the line's handle.
        {"representation",
         [](Handle, Handle as_read) { return dynamic_block(K::Representation, BlockRepresentationData{1, as_read}); }},
        {"solid history", [](Handle h, Handle) { return dynamic_block(K::SolidHistory, SolidHistory{h}); }},
        {"history node",
         [](Handle h, Handle) {
             // The handles sit in the base of one operation, inside a variant within the payload,
             // so the walk must open both levels.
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
             // Fills the whole fixed-size array, so a slot left out by the walk would differ.
             rep.handles.fill(h);
             rep.handle_l = h;
             rep.object_paths.resize(1);
             rep.object_paths[0].handles = {h, h};
             rep.optional_handle = h;
             // The path is optional and has to be created before its entries can be filled.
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
             // The handle is set at three depths: the manager, its sub-manager and the entry in
             // that one.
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
             // Source objects name entities and keep the old handle, whereas the destination
             // object beside them moves.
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
             // Only the second value gets a handle; the first keeps its default and must come out
             // unchanged.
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
             // The first symbol stays at its default, so the walk has to go past it to reach this
             // one.
             point.symbols[1].symbol = h;
             DgnLineStyleObject o;
             dgn::DgnLsComponent component;
             component.data = point;
             o.value = dgn::DgnLineStyleData(component);
             return ObjectType(o);
         }},
        {"visibility parameter",
         [](Handle h, Handle entity) {
             // Must stay the last case: the remap test takes cases.back() and reads it as a
             // BlockVisibilityParameter for its side-table check.
             BlockVisibilityParameter p;
             p.owner_handle = h;
             p.one_point = one_point_at(h);
             p.entities = {entity};
             // The entity lists inside a state are checked as well as the list of the parameter
             // itself; both keep the old handle.
             p.states = {{"A", {entity}, {entity}}};
             return ObjectType(p);
         }},
    };
}

}  // namespace plotwerk::objects::remap_cases
