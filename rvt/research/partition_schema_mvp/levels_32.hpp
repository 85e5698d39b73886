#pragma once
// The level parameters of the elements of 2008 to 2023 files, read from
// their native records: the Level an element is based on, the Level its top
// reaches and its reference Level, written as Level names.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/partition_levels.hpp"

namespace rvt::research::partition_schema_mvp::levels {

// The members the second walk decodes for each class.
std::span<const std::string_view> level_read_fields(std::string_view class_name);

// The Level slots one element's native record gives (each a known Level).
struct LevelSlots {
    std::optional<std::uint32_t> base, top, schedule, start, reference;
    bool operator==(const LevelSlots&) const = default;
};

// The two record walks: the associated Level of each element's base (none
// once copies disagree), and the slots of the wanted elements' records
// (none once copies disagree); an error stands for a walk that did not run.
struct LevelWalks {
    std::function<std::expected<std::map<std::uint32_t, std::optional<std::int64_t>>, rvt::error::Error>(
        const std::set<std::uint64_t>&)>
        associated;
    std::function<std::expected<std::map<std::uint32_t, std::optional<LevelSlots>>, rvt::error::Error>(
        const std::set<std::uint64_t>&, const std::map<std::uint32_t, std::string>&)>
        slots;
};

// Writes m_level_parameter, m_reference_level and m_top_level_parameter on
// the elements of the lists (walls, columns, doors, windows, floors,
// instances).
void attach_levels_32(std::span<const PartitionLevel> levels, std::span<std::vector<DecodedElement>* const> lists,
                      const LevelWalks& walks);

}  // namespace rvt::research::partition_schema_mvp::levels
