#pragma once
// The level records of the partition streams.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {

class RevitFile;

struct PartitionLevel {
    std::string name;
    double elevation = 0.0;  // feet
    std::uint32_t element_id = 0;
    bool building_storey = false;
};

// The level records in their fixed order. Their record layout is not
// decoded by this library yet, so the answer is an error that says so.
std::expected<std::vector<PartitionLevel>, rvt::error::Error> recover_partition_levels(RevitFile& file,
                                                                                      std::uint32_t layout_release);

}  // namespace rvt
