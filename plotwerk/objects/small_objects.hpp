#pragma once
// Small pieces of logic the writers ask of object records: whether a
// material carries advanced values, and the evaluation a solid-history
// node saves.

#include <vector>

#include "plotwerk/objects/dictionary.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/objects/object.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::objects {

// Whether any advanced value differs from its default, or the record says
// advanced values came.
bool has_advanced_data(const Material& material) noexcept;

// An "ADVMATERIAL" xrecord's entries with the material's advanced values in
// them: each value takes the place of the first entry of its code, or
// follows the entries when none has its code. The scales are kept as
// percentages.
std::vector<XRecordEntry> with_advanced_values(const std::vector<XRecordEntry>& own, const Material& material);

// The node's saved evaluation as written: a parent id of 0 becomes -1, and
// a value type code of 0 becomes -9999 when no value is saved.
// The owner of an object the model keeps without one (an underlay
// definition): the dictionary that lists it, the first in handle order;
// none when no dictionary does.
Handle listing_dictionary(const OrderedHandleMap<ObjectType>& objects, Handle object);

BlockEvalExpression saved_eval(const SolidHistoryNodeBase& node);

}  // namespace plotwerk::objects
