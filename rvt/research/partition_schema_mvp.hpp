#pragma once
// The partition-schema recovery: elements recovered from the partition
// streams, in ten lists. The recovery itself is not part of this library
// yet; it returns no elements.

#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/reader.hpp"

namespace rvt::research {

struct PartitionSchemaMvp {
    std::array<std::vector<DecodedElement>, 10> lists;
    // The ten lists joined, list after list.
    std::vector<DecodedElement> into_elements() &&;
};

std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile& file, std::uint32_t release,
                                                                                 const WalkScanLimits& limits);

}  // namespace rvt::research
