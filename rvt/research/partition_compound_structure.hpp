#pragma once
// The compound structure of wall, floor, roof and ceiling types (their layer
// lists), and the lists in a wall's element data that name the walls joined
// to it: join lists (a tag and the joined wall ids) and joined-entry lists
// (per joined wall, a few u32 values).

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_compound_structure {

struct CompoundLayer {
    std::optional<std::uint32_t> material;  // none: the layer takes its category's material
    double width = 0;                       // feet
    std::uint32_t function = 0;             // 0 to 5, 100 or 200; 4 and 5 are finishes
    bool operator==(const CompoundLayer&) const = default;
};

// The layer list after a type's element data header (the window starts 18
// bytes after it), or none.
std::optional<std::vector<CompoundLayer>> layer_list_in(std::span<const std::byte> window, std::uint32_t release,
                                                        const std::set<std::uint32_t>& materials,
                                                        const std::set<std::uint32_t>& decks);

// Wanted type id -> its layers in file order. Always a success.
std::expected<std::map<std::uint32_t, std::vector<CompoundLayer>>, rvt::error::Error> scan_type_layers(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted, const std::set<std::uint32_t>& materials,
    const std::set<std::uint32_t>& decks);

// ---- Wall join lists ----------------------------------------------------------

struct JoinList {
    std::uint32_t tag = 0;
    std::vector<std::uint32_t> ids;
    bool operator==(const JoinList&) const = default;
};
using WallJoinLists = std::map<std::uint32_t, std::optional<std::vector<JoinList>>>;  // none: copies disagree

// The join lists of one window of the releases with 64-bit ids (count at +12
// for 2024, +16 for 2025 to 2027).
std::vector<JoinList> wall_join_lists(std::span<const std::byte> window, std::uint64_t count_offset,
                                      const std::set<std::uint32_t>& valid);
// The one tag that every entry of every present list carries.
std::optional<std::uint32_t> join_list_tag(const WallJoinLists& lists);

using PartnerMap = std::map<std::uint32_t, std::set<std::uint32_t>>;
using JoinedEntries = std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint32_t>>>;

// Releases 2015 to 2027.
std::optional<PartnerMap> scan_wall_join_partners(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& valid,
                                                  const std::set<std::uint32_t>& wanted);
// Releases 2024 to 2027; always a success.
std::expected<JoinedEntries, rvt::error::Error> scan_wall_joined_entries(RevitFile& file, std::uint32_t release,
                                                                         const std::set<std::uint32_t>& valid,
                                                                         const std::set<std::uint32_t>& wanted);
// The joined entries of one window with the common join-list tag.
std::map<std::uint32_t, std::vector<std::uint32_t>> wall_joined_entries(std::span<const std::byte> window, std::uint32_t release,
                                                                        std::uint32_t tag, const std::set<std::uint32_t>& valid);

}  // namespace rvt::research::partition_compound_structure
