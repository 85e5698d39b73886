#pragma once
// The project's Levels read from the partition streams alone: the Level
// element records, the name blocks that hold each Level's name, elevation
// and Building Story setting, and the fail-closed recovery that pairs them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rvt/compression.hpp"
#include "rvt/research/partition_levels.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_level_records {

using Marker = std::array<std::byte, 6>;

// Four prefix bytes and the serialization tag of the schema class "Plane".
std::optional<Marker> level_name_marker(RevitFile& file, std::uint32_t release);

struct NameElevationBlock {
    std::string name;
    double elevation = 0.0;  // feet
    std::uint64_t id_offset = 0;
    std::uint32_t element_id = 0;
    std::optional<bool> building_story;
};

std::vector<NameElevationBlock> find_name_blocks_sized(std::span<const std::byte> bytes,
                                                       const std::set<std::uint32_t>& declared, const Marker& marker,
                                                       unsigned id_width, std::size_t run);
std::optional<bool> building_story_after(std::span<const std::byte> bytes, std::uint64_t p, unsigned id_width);
std::optional<double> framed_plane_elevation(std::span<const std::byte> bytes, std::uint64_t p, const Marker& marker);

// The chain of records a partition stream opens with (64-bit layouts) and
// the chain records of the 32-bit layouts: (start, end, element id).
struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t id = 0;
};
std::vector<Span> partition_record_chain(std::span<const std::byte> bytes, std::uint16_t closing_tag);
std::vector<Span> record_spans(std::span<const std::byte> bytes, std::uint16_t header_tag,
                               const std::set<std::uint32_t>& declared);

struct PartitionLevelRecord {
    std::string stream;
    std::uint64_t offset = 0;
    std::int64_t container_reference = -1;
    std::uint32_t element_id = 0;
    std::uint32_t size_word = 0;
    std::int32_t placement_kind = 0;

    bool is_level_element() const noexcept { return container_reference == -1 && placement_kind == -4225; }
};

std::vector<PartitionLevelRecord> level_records(RevitFile& file, std::uint32_t release,
                                                const std::set<std::uint32_t>& declared);
std::set<std::uint32_t> scan_partition_level_ids(RevitFile& file, std::uint32_t release,
                                                 const std::set<std::uint32_t>& declared);

// The inflated bytes of every partition stream that inflates, in stream
// order, with the shared buffers that keep them alive.
struct HeldPartitions {
    std::vector<std::shared_ptr<const compression::InflatedStream>> held;
    std::vector<std::span<const std::byte>> bytes;
};
HeldPartitions held_partitions(RevitFile& file);

// Level objects: u32 1, an element's id and then its Level's id, each as a
// u64 below 2^32. Per declared element the one Level its objects agree on
// over all partitions; an element given two Levels is left out for good.
std::map<std::uint32_t, std::uint32_t> level_objects_of(std::span<const std::span<const std::byte>> streams,
                                                        const std::set<std::uint32_t>& declared,
                                                        const std::set<std::uint32_t>& levels);
std::map<std::uint32_t, std::uint32_t> scan_level_objects(RevitFile& file, const std::set<std::uint32_t>& declared,
                                                          const std::set<std::uint32_t>& levels);

// Empty unless every Level element has one consistent block; Levels that
// share an elevation are all kept.
std::vector<PartitionLevel> scan_partition_levels(RevitFile& file, std::uint32_t release,
                                                  const std::set<std::uint32_t>& declared);

}  // namespace rvt::research::partition_level_records
