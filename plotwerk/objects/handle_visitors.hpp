#pragma once
// Walks over the handle fields held deep inside associative, dynamic-block
// and solid-history records. Each hands every handle field of its record
// to the step exactly once, in a fixed order, and changes nothing else; a
// step may overwrite the field. Evaluation values are visited only when
// they hold a handle. The walks are generated from the same field tables
// as the drawing-wide handle walk, so a renumbering and a check see the
// same fields.

#include <span>

#include <absl/functional/function_ref.h>

#include "plotwerk/objects/associative.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::objects {

using HandleStep = absl::FunctionRef<void(Handle&)>;

// Own handle, owner, the saved value when it holds a handle, the
// controlled entities, then per state its first and second lists.
void visit_handles_mut(BlockVisibilityParameter& parameter, HandleStep step);

// Owning network, action body, each dependency, each owned parameter,
// then each value parameter.
void visit_action(AssocAction& action, HandleStep step);
// Per value: its handle when it holds one, then its own handle; finally
// the trailing handle.
void visit_value_param(AssocValueParam& param, HandleStep step);
// The handle list, the value parameters, the trailing handle.
void visit_parameter_body(AssocParamBasedActionBody& body, HandleStep step);
// The child parameters, then the three handles of the sub-record when
// there is one (all three, whatever its count).
void visit_compound(AssocCompoundActionParam& param, HandleStep step);
// The dependent-on object, the two further handles, the dependency body.
void visit_dependency(AssocDependency& dependency, HandleStep step);
// Per item: its first handle, then its second, where present.
void visit_array_items(std::span<AssocArrayItem> items, HandleStep step);

// The saved value when it holds a handle, then the dependency.
void visit_constraint(BlockConstraintParameter& constraint, HandleStep step);
// The saved value when it holds a handle, then the entities acted on.
void visit_block_action(BlockAction& action, HandleStep step);
// Nothing for the empty kind; else, in the node base, the saved value
// when it holds a handle, then the material.
void visit_solid_history_operation(SolidHistoryOperation& operation, HandleStep step);

}  // namespace plotwerk::objects
