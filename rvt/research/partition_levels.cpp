#include "rvt/research/partition_levels.hpp"

#include "rvt/elem_table.hpp"
#include "rvt/research/partition_level_records.hpp"

namespace rvt {

std::expected<std::vector<PartitionLevel>, rvt::error::Error> recover_partition_levels(RevitFile& file,
                                                                                      std::uint32_t layout_release) {
    if (layout_release < 2008 || layout_release > 2027) return std::vector<PartitionLevel>{};
    const auto records = elem_table::parse_records(file);
    if (!records) return std::vector<PartitionLevel>{};
    return research::partition_level_records::scan_partition_levels(file, layout_release, elem_table::declared_ids(*records));
}

}  // namespace rvt
