#pragma once
// The records of the remap test that hold nested handles, each made with
// every handle field set to the object's or the entity's handle. The
// dynamic-block and other records are made in handle_visitors_cases.cpp,
// apart from the test, so that neither file takes long to compile.

#include <functional>
#include <utility>
#include <vector>

#include "plotwerk/objects/object.hpp"

namespace plotwerk::objects::remap_cases {

using NestedCases = std::vector<std::pair<const char*, std::function<ObjectType(Handle object, Handle entity)>>>;

ObjectType associative(AssociativeData data);
// The dynamic-block, view, context and other records.
NestedCases other_nested_cases();

}  // namespace plotwerk::objects::remap_cases
