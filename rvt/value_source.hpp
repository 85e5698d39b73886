#pragma once
// Where an exported value came from: its field, the stream and position that
// hold it, and the trail of copies that brought it to its element.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rvt {

struct SourcePart {
    std::string stream;
    std::uint64_t offset = 0;
    std::uint32_t element_id = 0;
    bool operator==(const SourcePart&) const = default;
};

struct ValueSource {
    static constexpr std::size_t kMaxTrail = 64;
    std::string field;
    std::optional<std::uint64_t> held_at;  // byte offset when the position is known
    std::optional<std::string> stream;
    std::vector<std::uint32_t> partitions;
    std::vector<SourcePart> trail;  // at most kMaxTrail stored
    std::uint32_t trail_parts = 0;
    std::uint32_t dropped_parts = 0;
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;  // 3: gathered from several elements' sources
    bool operator==(const ValueSource&) const = default;
};

}  // namespace rvt
