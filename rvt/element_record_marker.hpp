#pragma once
// The element record marker of the 2023-and-later partition layouts, built
// from the schema: the "Outline" tag, four 0xFF bytes, the "ElementParents"
// tag, together with the "ElementHeader" tag. The container reads the
// layout release from it; the partition scanners anchor on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace rvt {

class RevitFile;

struct RecordMarker {
    std::array<std::byte, 8> bytes{};
    std::uint16_t outline_tag = 0;
    std::uint16_t parents_tag = 0;
    std::uint16_t element_header_tag = 0;
};

// Nothing when the schema cannot be read or a class is missing.
std::optional<RecordMarker> record_marker(RevitFile& file);

}  // namespace rvt
