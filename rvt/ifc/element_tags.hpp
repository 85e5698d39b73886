#pragma once
// An entity's tag read back as the element id the export wrote into it: one
// optional "+", then decimal digits only, no overflow.

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace rvt::ifc {

inline std::optional<std::uint64_t> tag_number(std::string_view tag) {
    if (tag.starts_with('+')) tag.remove_prefix(1);
    if (tag.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), v);
    if (ec != std::errc{} || end != tag.data() + tag.size()) return std::nullopt;
    return v;
}

// The same, as a Revit ElementId (at most 4294967295).
inline std::optional<std::uint32_t> tag_element_id(std::string_view tag) {
    const auto v = tag_number(tag);
    if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

}  // namespace rvt::ifc
