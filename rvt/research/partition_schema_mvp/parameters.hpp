#pragma once
// IsExternal, load bearing and type functions of recovered elements: the
// values that the standard common property sets of the export carry, written
// as instance fields ("m_is_external", "m_load_bearing", "m_type_function").
// The steps only append fields; they never fail.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::parameters {

// One element's IsExternal: its own stored value, its type's stored value,
// its type function (non-zero is external), true for roofs; then no
// decision unless strict, where walls, doors, floors, windows, pads and
// curtain parts stay undecided and every other class is not external.
std::optional<bool> calculated_is_external(const DecodedElement& e, bool strict);

// Reads the stored IsExternal values of releases 2024 and later (the
// element's own, and its type's for the definition named exactly
// "IsExternal") as named-parameter fields, then writes "m_is_external" on
// every element that has a decision (strict for 2024 to 2027).
void attach_is_external(RevitFile& file, std::uint32_t release, std::span<std::vector<DecodedElement>* const> groups);

// Structural framing and structural columns are load bearing.
void attach_load_bearing(std::span<std::vector<DecodedElement>* const> groups);

// The built-in load-bearing parameter of releases 2024 and later, on the
// elements that carry no load-bearing field yet: 0 is false for every class,
// 1 is true for floors only.
void attach_structural_load_bearing(RevitFile& file, std::uint32_t release,
                                    std::span<std::vector<DecodedElement>* const> groups);

// The function code of each element's type, from the type-function
// parameter (releases 2024 and later), as a 4-byte unsigned integer.
void attach_type_functions(RevitFile& file, std::uint32_t release, std::span<std::vector<DecodedElement>* const> groups);

}  // namespace rvt::research::partition_schema_mvp::parameters
