#pragma once
// Where an exported value came from: its field, the stream and position that
// hold it, and the trail of copies that brought it to its element.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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

    // A source gathered from parts: their number, at most kMaxTrail of them
    // kept and how many were left out.
    static ValueSource from_parts(std::string field, std::uint8_t kind, std::vector<SourcePart> parts) {
        ValueSource v;
        v.field = std::move(field);
        v.kind = kind;
        v.trail_parts = static_cast<std::uint32_t>(std::min<std::size_t>(parts.size(), UINT32_MAX));
        if (parts.size() > kMaxTrail) {
            v.dropped_parts = static_cast<std::uint32_t>(std::min<std::size_t>(parts.size() - kMaxTrail, UINT32_MAX));
            parts.resize(kMaxTrail);
        }
        v.trail = std::move(parts);
        return v;
    }
};

// What a partition scanner remembers, per element id, while it reads every
// copy of a record: the first copy that gave a value, the partitions in which
// the record was seen and those whose copy gave a value.
struct CopyTrail {
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint64_t>> first_copy;
    std::map<std::uint32_t, std::set<std::uint32_t>> seen_in;
    std::map<std::uint32_t, std::set<std::uint32_t>> gave_in;

    void saw(std::uint32_t id, std::uint32_t partition) { seen_in[id].insert(partition); }
    void gave(std::uint32_t id, std::uint32_t partition, std::uint64_t offset) {
        first_copy.try_emplace(id, partition, offset);
        gave_in[id].insert(partition);
    }
    // The value source of an id whose copies all agreed (kind 1), or none
    // when no copy of it gave a value.
    std::optional<ValueSource> agreed_source(std::uint32_t id, std::string_view label) const {
        const auto first = first_copy.find(id);
        if (first == first_copy.end()) return std::nullopt;
        ValueSource v;
        v.field = std::string(label);
        v.stream = "Partitions/" + std::to_string(first->second.first);
        v.held_at = first->second.second;
        if (const auto g = gave_in.find(id); g != gave_in.end()) v.partitions.assign(g->second.begin(), g->second.end());
        if (const auto s = seen_in.find(id); s != seen_in.end())
            v.trail_parts = static_cast<std::uint32_t>(std::min<std::size_t>(s->second.size(), UINT32_MAX));
        v.kind = 1;
        return v;
    }
};

}  // namespace rvt
