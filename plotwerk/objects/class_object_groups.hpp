#pragma once
// The DXF groups of a class-backed object's value after its header (the
// subclass markers and values), for a writer that holds the value without
// the groups it was read with. The groups are made by the DWG layer, which
// makes them for the objects it decodes and installs its maker here.

#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::objects::class_object_groups {

// `version` is the file's: the parts a DXF file has only from some version
// on follow it.
PreservedPairs body_groups(const ClassObjectData& value, DxfVersion version);
// The record name of the value's kind (empty for a kind without one).
std::string_view dxf_name(const ClassObjectData& value) noexcept;

// The maker behind the two functions above; until one is installed they
// give no groups and no name.
struct Maker {
    PreservedPairs (*body_groups)(const ClassObjectData&, DxfVersion) = nullptr;
    std::string_view (*dxf_name)(const ClassObjectData&) noexcept = nullptr;
};
void install(const Maker& maker) noexcept;

}  // namespace plotwerk::objects::class_object_groups
