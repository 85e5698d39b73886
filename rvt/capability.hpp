#pragma once
// The reader's support matrix: how well each capability is supported, and
// the question the export asks of it: the support of one release's records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rvt::capability {

// (status, capability id) for the element records of a release year.
std::pair<std::string, std::optional<std::string>> release_support(std::uint32_t year);
// The same answer read from a given matrix document.
std::pair<std::string, std::optional<std::string>> release_support_in(std::string_view document, std::uint32_t year);

}  // namespace rvt::capability
