#include "rvt/research/partition_levels.hpp"

#include <memory>
#include <string>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_level_records.hpp"

namespace rvt {

namespace {

// The levels of each release asked for.
constexpr MemoKey<std::vector<PartitionLevel>, std::uint32_t> kPartitionLevels;

}  // namespace

std::expected<std::vector<PartitionLevel>, rvt::error::Error> recover_partition_levels(RevitFile& file,
                                                                                      std::uint32_t layout_release) {
    if (layout_release < 2008 || layout_release > 2027) return std::vector<PartitionLevel>{};
    // The storeys, the GlobalIds and the partition recovery each ask for the
    // levels; the scan is kept for the run. With value-source notes on, every
    // call scans again, since the scan is what makes those notes.
    const bool keep = !file.value_sources().has_value();
    if (keep) {
        if (const auto kept = file.memos().get(kPartitionLevels, layout_release)) return *kept;
    }
    const auto records = elem_table::parse_records(file);
    if (!records) return std::vector<PartitionLevel>{};
    auto levels =
        research::partition_level_records::scan_partition_levels(file, layout_release, elem_table::declared_ids(*records));
    if (keep) file.memos().keep(kPartitionLevels, layout_release, std::make_shared<const std::vector<PartitionLevel>>(levels));
    return levels;
}

}  // namespace rvt
