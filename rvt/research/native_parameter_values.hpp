#pragma once
// Named parameter values of elements and the type names of elements, as the
// model assembly asks for them, both read from the native element records.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::native_parameter_values {

struct ParameterRecord {
    std::optional<std::string> name;
    std::optional<bool> boolean;  // present for a value of the boolean kind
    bool excluded = false;
};

using NameFilter = bool (*)(std::string_view);

// The values of the selected elements whose names pass the filter; the
// selectors are the type scope (0 type classes, 1 referenced types, 2 the
// selected records only) and whether records are prefiltered by the wanted
// definition ids (nonzero).

std::expected<std::map<std::uint32_t, std::vector<ParameterRecord>>, rvt::error::Error> read_selected(
    RevitFile& file, const std::set<std::uint32_t>& ids, NameFilter filter, int first_selector, int second_selector);

// Element id -> the name of the element's system type; the input maps
// element ids to their kinds ("Pipe", "WallSweep", "Ramp", "Level").
std::expected<std::map<std::uint32_t, std::string>, rvt::error::Error> system_type_names(
    RevitFile& file, const std::map<std::uint32_t, std::string>& categories);

}  // namespace rvt::research::native_parameter_values
