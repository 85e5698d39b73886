#pragma once
// The segment reader of the "Partitions/NN" streams: checks every marker,
// inflates the gzip member of each segment, joins segments into groups under
// a byte budget and hands each complete group to a handler.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "rvt/error.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::compression {
class InflatedStream;
}

namespace rvt::research::schema_registry {
class Registry;
}

namespace rvt::research::native_segments {

struct GroupHeader {
    std::optional<std::array<std::uint8_t, 16>> content_key;
    std::optional<std::uint32_t> content_element_count;
    std::uint64_t channel = 0;
    std::uint64_t first_marker_offset = 0;
    std::uint64_t segment_count = 0;
    std::uint64_t declared_objects = 0;
    std::uint64_t declared_body_bytes = 0;
    // Inflated start of the group when it is one contiguous memoised run.
    std::optional<std::uint64_t> inflated_base;
};

struct Statistics {
    std::string terminal_digest;
    std::uint64_t segments = 0;
    std::uint64_t groups = 0;
    std::uint64_t content_markers = 0;
    std::uint64_t inflated_bytes = 0;
    std::uint64_t terminal_zero_prefix = 0;
    std::uint64_t terminal_length = 0;
    // Content blocks (the groups between two content markers) whose groups
    // do not come in channel order 101, 102, 103 with each channel there:
    // the writer gives every block all three, in that order.
    std::uint64_t blocks_out_of_channel_order = 0;
};

// A bounds-tested reader of marker fields.
class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes, std::uint64_t pos = 0)
        : cursor_(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(pos, bytes.size()))) {}
    std::expected<std::span<const std::byte>, rvt::error::Error> take(std::uint64_t n);
    std::expected<std::uint16_t, rvt::error::Error> u16();
    std::expected<std::uint32_t, rvt::error::Error> u32();
    std::expected<std::uint64_t, rvt::error::Error> u64();
    std::uint64_t position() const noexcept { return cursor_.position(); }
    std::uint64_t size() const noexcept { return cursor_.size(); }

private:
    template <typename T>
    std::expected<T, rvt::error::Error> read();
    support::ByteCursor cursor_;
};

// Asked when a group starts: its first marker's offset and whether a content
// key is in force; true delivers the group.
using Selection = std::function<bool(std::uint64_t first_marker_offset, bool keyed)>;
using GroupHandler = std::function<std::expected<void, rvt::error::Error>(
    const GroupHeader& header, std::span<const std::byte> bytes, std::optional<std::uint64_t> inflated_base)>;

// A walk that fails at the stream's own framing (a marker that cannot be
// what the writer puts there, a segment whose payload does not inflate to
// its declared bounds, a stream too short for its prefix) also sets
// `framing_fault` to that error, when given: the stream is damaged. So
// does a walk that ends with content blocks out of channel order. A budget
// stop or an error of the handler leaves it unset.
std::expected<Statistics, rvt::error::Error> walk_selected(
    std::span<const std::byte> stream, std::uint32_t partition, const rvt::compression::InflatedStream* memo,
    std::uint64_t group_budget, const schema_registry::Registry& registry, const Selection& select,
    const GroupHandler& handler, std::optional<rvt::error::Error>* framing_fault = nullptr);

// The same walk delivering every group.
std::expected<Statistics, rvt::error::Error> walk_inflated(
    std::span<const std::byte> stream, std::uint32_t partition, const rvt::compression::InflatedStream* memo,
    std::uint64_t group_budget, const schema_registry::Registry& registry, const GroupHandler& handler,
    std::optional<rvt::error::Error>* framing_fault = nullptr);

}  // namespace rvt::research::native_segments
