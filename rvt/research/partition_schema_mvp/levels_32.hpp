#pragma once
// The level parameters of the elements of 2008 to 2023 files, read from
// their native records: the Level an element is based on, the Level its top
// reaches and its reference Level, written as Level names.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_schema_mvp/step.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::levels {

// The members the second walk decodes for each class.
std::span<const std::string_view> level_read_fields(std::string_view class_name);

// The Level slots one element's native record gives (each a known Level).
struct LevelSlots {
    std::optional<std::uint32_t> base, top, schedule, start, reference;
    bool operator==(const LevelSlots&) const = default;
};

// Level id → name.
using LevelNames = std::map<std::uint32_t, std::string>;
// Element id → the associated Level of its element base (none once copies
// disagree).
using AssociatedLevels = std::map<std::uint32_t, std::optional<std::int64_t>>;
// Element id → the Level slots of its record (none once copies disagree).
using SlotsById = std::map<std::uint32_t, std::optional<LevelSlots>>;

// The two record walks over the wanted elements; an error stands for a walk
// that did not run.
struct LevelWalks {
    Step<std::expected<AssociatedLevels, rvt::error::Error>(RevitFile&, const std::set<std::uint64_t>&)> associated;
    Step<std::expected<SlotsById, rvt::error::Error>(RevitFile&, const std::set<std::uint64_t>&, const LevelNames&)>
        slots;
};

// The walks over the native records of releases 2015 to 2027 through the
// record walk: element bases alone for the associated Levels, then the
// members of level_read_fields for the slots (each a known Level).
LevelWalks record_level_walks(native_graph_reads::RecordWalk walk);

// Writes m_level_parameter, m_reference_level and m_top_level_parameter on
// the elements of the lists (walls, columns, doors, windows, floors,
// instances).
void attach_levels_32(RevitFile& file, std::span<const PartitionLevel> levels,
                      std::span<std::vector<DecodedElement>* const> lists, const LevelWalks& walks);

}  // namespace rvt::research::partition_schema_mvp::levels
