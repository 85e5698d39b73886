#pragma once
// Doors, windows and other placed family instances: the family symbol each
// was first placed with, read from the data objects of their graphics
// elements.

#include <cstdint>
#include <span>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::openings {

using ElementList = std::vector<DecodedElement>;

// m_original_symbol on the instances of the lists (releases 2024 and later).
void attach_original_symbols(RevitFile& file, std::uint32_t release, std::span<ElementList* const> lists);

}  // namespace rvt::research::partition_schema_mvp::openings
