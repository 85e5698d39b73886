#pragma once
// The names the class-backed objects are known by, as DWG classes and as
// DXF records: one table for the readers of both formats and the writers.
// Each name selects a kind of value and, for a value that holds several
// kinds, which of them; the first name of a kind is the one it is written
// under.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plotwerk/objects/class_object.hpp"

namespace plotwerk::io::class_object_names {

struct Named {
    std::string_view name;
    std::size_t index = 0;     // the kind's alternative of ClassObjectData
    std::uint8_t variant = 0;  // which class-version-only object; 1 for an extended point cloud kind
    bool dwg = true;           // whether a DWG record of the name is decoded
};

// The entry of the name compared byte for byte, or none.
const Named* find_exact(std::string_view name) noexcept;
// The entry of the name after upper-casing, or none.
const Named* find(std::string_view name);
// A default value of the named kind, with its variant set.
ClassObjectData blank(const Named& named);
// The name the value's kind is written under.
std::string_view name_of(const ClassObjectData& value) noexcept;

}  // namespace plotwerk::io::class_object_names
