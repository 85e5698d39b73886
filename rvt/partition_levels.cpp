/*
 * Answers every call with an invalid-input error; the file and the layout release are ignored.
 */
#include "rvt/partition_levels.hpp"

namespace rvt {

std::expected<std::vector<PartitionLevel>, rvt::error::Error> recover_partition_levels(RevitFile&, std::uint32_t) {
    return std::unexpected(rvt::error::Error::invalid_input("the level records of the partition streams are not read by this build"));
}

}  // namespace rvt
