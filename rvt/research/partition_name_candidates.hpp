#pragma once
// Two pure classifiers of names found as text in a file: what a candidate
// name denotes (a material, a storey or level, a room), and whether it is
// the name of a building storey.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <string_view>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_name_candidates {

// Ordered as listed: callers keep (bucket, name) pairs in ordered sets.
enum class NameBucket : std::uint8_t { Material = 0, Level = 1, Room = 2 };

std::optional<NameBucket> classify_name(std::string_view text);
bool is_building_storey_name(std::string_view text);

// The texts that classify_name accepts, each trimmed, with its bucket.
using NameCandidates = std::set<std::pair<NameBucket, std::string>>;
NameCandidates collect_name_candidates(std::span<const std::string_view> texts);

// The candidates among the texts of the file's partition string records,
// computed once and shared; empty while the records cannot be read.
std::shared_ptr<const NameCandidates> string_record_name_candidates(RevitFile& file);

}  // namespace rvt::research::partition_name_candidates
