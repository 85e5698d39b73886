/*
 * Checks that the handle walks of several record types reach each handle once, in a fixed order,
 * and that rewriting through them changes only mapped handles. The first test numbers the handles
 * of a record 1, 2, 3 and so on in the expected visiting order, so a skipped, repeated or
 * misplaced field shows up as a different list. The second test passes a remapping step to the
 * same walks and compares whole records, which also catches changes to fields that should stay as
 * they were.
 */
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
    // The walks below take their step by value, but the lambda captures this vector by reference,
    // so every copy of the step appends to the same list.
    Seen out;
    walk([&](Handle& h) { out.push_back(h.value); });
    return out;
}

// Takes the variant by value so that a caller can pass a handle or a real directly; which
// alternative is held decides whether a walk reports it.
BlockEvalExpression eval_of(BlockEvalValue v) {
    BlockEvalExpression e;
    e.value = std::move(v);
    return e;
}

TEST(HandleVisitors, VisitEachFieldOnceInOrder) {
    // Each case builds its record inside the function, so records of unrelated types fit into one
    // table and live until their walk has ended.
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
             // States are walked one after another, both lists of "A" (6, 7) before the first of
             // "B" (8); the empty second list of "B" adds nothing.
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
             // The flag beside a reference makes no difference: 3 and 4 are both visited.
             a.references = {{H(3), true}, {H(4), false}};
             a.owned_handles = {H(5)};
             // Within a parameter each value comes with its own handle before the next value: 6,
             // 7, then 8 alone because 2.5 is no handle, and the parameter's closing handle 9
             // last.
             a.value_params = {{0, "P", 0, {{AssocEvalValue(H(6)), 0, H(7)}, {AssocEvalValue(2.5), 0, H(8)}}, H(9)}};
             return seen([&](auto step) { visit_action(a, step); });
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"parameter body",
         [] {
             AssocParamBasedActionBody b;
             b.handles = {H(1), H(2)};
             b.value_params = {{0, "P", 0, {{AssocEvalValue(std::int32_t{42}), 0, H(3)}}, H(4)}};
             // Assigned last because it is visited last, after the handles inside the value
             // parameters.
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
             // Handles left unset in the second and third item are passed over, not reported as 0.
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
             // The double has the bit pattern of handle 0x2A. The walk must go by the type held,
             // not by the bits, or a remap could alter a plain number.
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
             // A default operation holds no shape, so the walk must cope with that and call the
             // step zero times.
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
    // The first target is itself a key: 0x2A becomes 0x3F1, and a second visit to the same field
    // would push it on to 0x500.
    const HandleHashMap<Handle> chained{{H(0x2A), H(0x3F1)}, {H(0x3F1), H(0x500)}};
    BlockVisibilityParameter p;
    p.handle = H(0x10);
    p.owner_handle = H(0x2A);
    p.entities = {H(0x11)};
    p.states = {{"A", {H(0x12)}, {}}, {"B", {}, {H(0x2A), H(0x2A)}}};
    // Copied before the walk, so the unmapped 0x10, 0x11 and 0x12 are expected unchanged; only the
    // owner and the repeated 0x2A entries, both of them, differ.
    BlockVisibilityParameter expected = p;
    expected.owner_handle = H(0x3F1);
    expected.states[1].second_handles = {H(0x3F1), H(0x3F1)};
    visit_handles_mut(p, [&](Handle& h) { passes::remap_handle(chained, h); });
    EXPECT_EQ(p, expected);

    // With an empty map the step still runs on each handle but must leave the record equal to its
    // copy.
    const HandleHashMap<Handle> empty;
    AssocAction a;
    a.owner_ref = H(0x2A);
    a.references = {{H(0x2A), true}};
    const AssocAction before = a;
    visit_action(a, [&](Handle& h) { passes::remap_handle(empty, h); });
    EXPECT_EQ(a, before);
}

}  // namespace
}  // namespace plotwerk::objects
