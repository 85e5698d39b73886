#pragma once
// Small pieces of logic the writers ask of object records: whether a
// material carries advanced values, and the evaluation a solid-history
// node saves.

#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::objects {

// Whether any advanced value differs from its default, or the record says
// advanced values came.
bool has_advanced_data(const Material& material) noexcept;

// The node's saved evaluation as written: a parent id of 0 becomes -1, and
// a value type code of 0 becomes -9999 when no value is saved.
BlockEvalExpression saved_eval(const SolidHistoryNodeBase& node);

}  // namespace plotwerk::objects
