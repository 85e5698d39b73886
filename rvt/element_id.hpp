#pragma once
// The identity of a Revit element, shown in plain decimal.

#include <compare>
#include <cstdint>
#include <string>

namespace rvt {

struct ElementId {
    std::int64_t value = 0;
    std::string text() const { return std::to_string(value); }
    auto operator<=>(const ElementId&) const = default;
};

}  // namespace rvt
