#pragma once
// The partition scans of the stair bodies: the 2024 record of a run or
// landing starts with one header, and what follows it up to the next header
// (at most 64 KiB) is its window. Copies of a record in several partitions
// must agree; the agreed findings are noted as value sources.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::stair_bodies {

using Lines = std::vector<partition_beam_axes::BoundedLine>;

// Each window of a wanted record, stream by stream in name order, with the
// stream's partition number (when it has one) and the header's offset.
using WindowVisit = std::function<void(std::uint32_t id, std::optional<std::uint32_t> partition, std::uint64_t hit,
                                       std::span<const std::byte> window)>;

// The bounded lines of each wanted record's window (only its first
// `search` bytes are read), kept where every copy agrees and noted under
// `label`.
std::map<std::uint32_t, Lines> record_lines(RevitFile& file, const std::set<std::uint32_t>& wanted, std::uint64_t search,
                                            std::string_view label);

// The sketch of a straight run from its lines: the first line is one side
// edge, the first level parallel line off it the other, and the level lines
// across the run that span it are its risers.
std::optional<RunSketch> run_sketch(std::span<const partition_beam_axes::BoundedLine> lines);

// Whether a run begins and ends with a riser.
struct RunEnds {
    bool begins_with_riser = false, ends_with_riser = false;
    bool operator==(const RunEnds&) const = default;
};
// The end block of each sketched run's window: its base height, width and
// flags must fit the sketch; copies must agree ("stair_run_ends").
std::map<std::uint32_t, RunEnds> run_ends(RevitFile& file, const std::map<std::uint32_t, RunSketch>& sketches);

}  // namespace rvt::research::partition_schema_mvp::stair_bodies
