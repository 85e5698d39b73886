/*
 * Looks up three class tags in the file's memoised schema and joins two of them into a byte
 * pattern; the third is only carried along as a number.
 */
#include "rvt/element_record_marker.hpp"

#include "rvt/formats.hpp"
#include "rvt/reader.hpp"

namespace rvt {

std::optional<RecordMarker> record_marker(RevitFile& file) {
    auto schema = file.memoised_schema_classes();
    if (!schema) return std::nullopt;
    const auto* outline = (*schema)->find("Outline");
    const auto* parents = (*schema)->find("ElementParents");
    const auto* header = (*schema)->find("ElementHeader");
    if (!outline || !parents || !header) return std::nullopt;
    RecordMarker m;
    m.outline_tag = outline->tag;
    m.parents_tag = parents->tag;
    m.element_header_tag = header->tag;
    // Tags are laid out low byte first: an outline tag of 0x0123 makes the pattern start 23 01 FF
    // FF.
    m.bytes = {static_cast<std::byte>(outline->tag & 0xFF), static_cast<std::byte>(outline->tag >> 8),
               std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
               static_cast<std::byte>(parents->tag & 0xFF), static_cast<std::byte>(parents->tag >> 8)};
    return m;
}

}  // namespace rvt
