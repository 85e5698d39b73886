#pragma once
// The multistory stair groups of a document: each "MultistoryStairs" record
// with its standard stair and, for each repetition of that stair on another
// level, the one stair element that carries it with its base and top level.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/graph_value.hpp"

namespace rvt::research::native_multistory_stairs {

struct StairSet {
    std::int64_t group = 0;  // floor(member index / 14) of the members forming the repetition
    std::uint64_t stair_id = 0;
    std::uint64_t base_level_id = 0;
    std::uint64_t top_level_id = 0;
};

struct MultistoryGroup {
    std::uint64_t record_id = 0;
    std::optional<std::uint64_t> standard_stair;
    std::vector<StairSet> sets;  // ascending group
};

// An element reference: an object whose "m_id" member is an object holding
// a positive "m_id" (or, lacking that, "m_id64") integer.
std::optional<std::uint64_t> id_of(const graph_value::Fv& value);

// What one record walk gathers, before the repetitions are formed.
struct Gathered {
    // record id -> (standard stair, (member index, member id) pairs sorted)
    std::map<std::uint64_t, std::pair<std::optional<std::uint64_t>, std::vector<std::pair<std::int64_t, std::uint64_t>>>>
        records;
    // stair element id -> (base level id, top level id)
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> stair_levels;
};

// The groups of the gathered records, in ascending record id.
std::vector<MultistoryGroup> groups_of(const Gathered& gathered);

// One walk over the "MultistoryStairs" and "StairsElement" records.
std::expected<std::vector<MultistoryGroup>, rvt::error::Error> multistory_groups(RevitFile& file);

}  // namespace rvt::research::native_multistory_stairs
