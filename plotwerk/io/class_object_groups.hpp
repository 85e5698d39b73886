#pragma once
// The DXF groups of a class-backed object's value after its header (the
// subclass markers and values), for a writer that holds the value without
// the groups it was read with. The groups are made by the DWG layer, which
// makes them for the objects it decodes; these are the model's entry points
// to them.

#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::class_object_groups {

// `version` is the file's: the parts a DXF file has only from some version
// on follow it.
PreservedPairs body_groups(const ClassObjectData& value, DxfVersion version);
// The record name of the value's kind (empty for a kind without one).
std::string_view dxf_name(const ClassObjectData& value) noexcept;

}  // namespace plotwerk::io::class_object_groups
