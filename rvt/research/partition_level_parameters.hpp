#pragma once
// Level parameters of the 2024 partitions: small parameter objects beside an
// element's id that name its base Level and, where it has one, its top
// Level, or, in the stair layout, the pair of Levels a stair runs between.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_level_parameters {

struct LevelParameters {
    std::optional<std::string> level_name;
    std::optional<std::string> top_level_name;
    std::optional<std::pair<std::string, std::string>> stair_level_names;
    bool operator==(const LevelParameters&) const = default;
};

using Parameters = std::map<std::uint32_t, LevelParameters>;
using LevelNames = std::map<std::uint32_t, std::string>;
using LevelElevations = std::map<std::uint32_t, double>;

// The parameter objects of the streams, in their order, against the Level
// names; the first object of an element wins.
Parameters parameters_in(std::span<const std::span<const std::byte>> streams, const LevelNames& names);

struct LevelParameterScan {
    Parameters parameters;
    LevelNames names;
    LevelElevations elevations;
};

// Three empty maps for any release but 2024, and an empty parameter map
// without the file's Levels.
LevelParameterScan level_parameters(RevitFile& file, std::uint32_t release);

}  // namespace rvt::research::partition_level_parameters
