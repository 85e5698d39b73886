#pragma once
// The "Export to IFC As" and IFC predefined type values that a user set on
// an element or its type (files of release 2024 to 2027), and the release
// mark of furniture-like elements that settles their predefined type.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::types {

// The override value stored right after a parameter id hit at h: a counted
// text of 1 to 64 ASCII letters, digits and underscores; an export class
// must also be longer than three bytes, begin with "ifc" and hold no "_".
std::optional<std::string> override_value_at(std::span<const std::byte> bytes, std::uint64_t h, bool export_class);

void attach_ifc_export_overrides(RevitFile& file, std::uint32_t release, std::span<std::vector<DecodedElement>* const> lists);

}  // namespace rvt::research::partition_schema_mvp::types
