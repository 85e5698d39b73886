#include "rvt/research/partition_schema_mvp.hpp"

namespace rvt::research {

std::vector<DecodedElement> PartitionSchemaMvp::into_elements() && {
    std::vector<DecodedElement> out;
    for (auto& l : lists)
        for (auto& e : l) out.push_back(std::move(e));
    return out;
}

std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile&, std::uint32_t,
                                                                                 const WalkScanLimits&) {
    // No recovery yet: no elements.
    return PartitionSchemaMvp{};
}

}  // namespace rvt::research
