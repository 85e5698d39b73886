/*
 * Takes what follows the last slash, drops one leading plus and accepts only decimal digits:
 * "Partitions/007" gives 7.
 */
#include "rvt/partition_number.hpp"

#include <charconv>

namespace rvt {

std::optional<std::uint32_t> partition_number(std::string_view name) {
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.starts_with('+')) name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    for (char c : name)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    // With only digits left, overflow is what fails here: 4294967296 gives nothing.
    if (ec != std::errc() || p != name.data() + name.size()) return std::nullopt;
    return v;
}

}  // namespace rvt
