#pragma once
// The level records of the partition streams.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {

class RevitFile;

struct PartitionLevel {
    std::string name;
    double elevation = 0.0;  // feet
    std::uint32_t element_id = 0;
    std::optional<bool> building_storey;  // none when the file does not tell
};

// The Levels of the partition streams, by ascending elevation; an empty list
// when the file does not state them completely and consistently.
std::expected<std::vector<PartitionLevel>, rvt::error::Error> recover_partition_levels(RevitFile& file,
                                                                                      std::uint32_t layout_release);

}  // namespace rvt
