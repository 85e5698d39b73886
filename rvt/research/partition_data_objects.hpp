#pragma once
// The checksummed data objects of a partition stream: an id, a zero word, the
// Adler-32 of the payload, the payload length, the payload and the length
// again. Scanners use them to tell which object, and so which element, owns
// a byte found inside the stream. Also the two readers of counted UTF-16
// texts that the parameter and room scanners share.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_data_objects {

struct DataObject {
    std::uint64_t end = 0;  // just past the record: start + payload length + 20
    std::uint32_t id = 0;   // the owning element
    std::uint32_t head = 0; // the first four payload bytes
    bool operator==(const DataObject&) const = default;
};

using ObjectList = std::vector<std::pair<std::uint64_t, DataObject>>;  // (start, object), ascending, never overlapping

// Every record of the stream that passes its checks, left to right; an
// accepted record's bytes are never looked at again.
ObjectList data_objects(std::span<const std::byte> bytes);

// The stream's objects, split once per stream and kept on the file.
std::expected<std::shared_ptr<const ObjectList>, rvt::error::Error> memoised_partition_data_objects(RevitFile& file,
                                                                                                    std::string_view stream);

// The object that owns a needle found at `position`: the last object that
// starts at least 20 bytes before it, when the position lies before its end
// and at most 200000 bytes after its start.
std::optional<std::pair<std::uint64_t, DataObject>> owning_object(const ObjectList& objects, std::uint64_t position);

// A u32 count n in 1..=256, then n UTF-16LE units without a control character.
std::optional<std::string> utf16_entry(std::span<const std::byte> bytes, std::uint64_t offset);
// Exactly `units` (1..=64) UTF-16LE units at the offset.
std::optional<std::string> utf16_at(std::span<const std::byte> bytes, std::uint64_t offset, std::uint64_t units);

// The units decoded strictly, refused when a character is a control character
// (U+0000 to U+001F, U+007F to U+009F).
std::optional<std::string> decode_units_without_controls(std::span<const std::byte> units);

}  // namespace rvt::research::partition_data_objects
