#pragma once
// Type records of the 2024 to 2027 partitions: frames with the prologue of
// an element record but a slot list naming the record's own id where an
// element has its box.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_type_records {

struct PartitionTypeRecord {
    std::string stream;
    std::uint64_t offset = 0;
    std::int64_t category = 0;
    std::uint32_t element_id = 0;
    std::uint32_t size_word = 0;
    std::uint64_t container_reference = 0;
    std::uint32_t placement_kind = 0;
    std::vector<std::uint64_t> slots;
};

std::optional<PartitionTypeRecord> decode_frame_as(std::string_view stream, std::span<const std::byte> bytes, std::uint64_t s,
                                                   std::uint32_t id, bool test_prologue, std::uint32_t prologue,
                                                   const partition_element_records::Marker& marker);

// The type frames of one category in one stream.
std::vector<PartitionTypeRecord> scan_stream_type_records(std::string_view stream, std::span<const std::byte> bytes,
                                                          std::int64_t category, const std::set<std::uint32_t>& declared,
                                                          const partition_element_records::Marker& marker);

// The type frames of one category over all partitions; empty outside 2024
// to 2027; never an error.
std::expected<std::vector<PartitionTypeRecord>, rvt::error::Error> scan_type_records(RevitFile& file, std::uint32_t release,
                                                                                    std::int64_t category,
                                                                                    const std::set<std::uint32_t>& declared);

// The ids of the type definitions among the records.
std::set<std::uint32_t> type_definition_ids(std::span<const PartitionTypeRecord> records);

}  // namespace rvt::research::partition_type_records
