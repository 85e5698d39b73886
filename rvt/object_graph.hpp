#pragma once
// Partition string records: an 8-byte header (a prefix word and a count of
// UTF-16 units) and a run of ASCII units, collected from the file's first
// partition stream.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;

struct StringRecord {
    std::string text;
    std::uint64_t offset = 0;
    std::uint32_t prefix = 0;
    bool operator==(const StringRecord&) const = default;
};

}  // namespace rvt

namespace rvt::object_graph {

struct RecordHit {
    std::string text;
    std::size_t position = 0;
    std::uint32_t prefix = 0;
    std::size_t end = 0;
};

std::optional<RecordHit> record_at(std::span<const std::byte> bytes, std::size_t a);
std::expected<std::vector<StringRecord>, rvt::error::Error> extract_partition_string_records(RevitFile& file);

}  // namespace rvt::object_graph
