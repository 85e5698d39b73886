#pragma once
// Parameter values by id (releases 2024 and later): an element's parameter
// entries lie in the data objects it owns, keyed by the parameter's 64-bit
// id; a hit of the id is given to the object that owns it and the value next
// to it is read. The copy of the highest partition wins. Also the project's
// parameter definitions by name.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_parameters {

enum class EntryKind : std::uint8_t { Integer = 0, Text = 1, Number = 2 };

// Integer (u32), Text or Number (f64), equal by kind and contents.
using EntryValue = std::variant<std::uint32_t, std::string, double>;

std::map<std::string, std::uint32_t> find_parameter_definitions(RevitFile& file, std::uint32_t release);

std::map<std::int64_t, std::map<std::uint32_t, EntryValue>> scan_parameter_entries(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& elements,
    const std::vector<std::pair<std::int64_t, EntryKind>>& parameters);

// Only non-empty texts appear.
std::map<std::uint32_t, std::string> scan_text_parameter(RevitFile& file, std::uint32_t release,
                                                         const std::set<std::uint32_t>& elements, std::int64_t parameter);
std::map<std::uint32_t, std::uint32_t> scan_integer_parameter(RevitFile& file, std::uint32_t release,
                                                              const std::set<std::uint32_t>& elements, std::int64_t parameter);
std::map<std::int64_t, std::map<std::uint32_t, std::uint32_t>> scan_integer_parameters(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& elements, const std::vector<std::int64_t>& parameters);

}  // namespace rvt::research::partition_parameters
