/*
 * Reads the parameter objects that tie an element to its Levels in 2024 partitions.
 * level_parameters first recovers the Level names, then parameters_in searches the streams for a
 * fixed byte pattern and reads an element id and a Level id behind it. An id counts as a Level
 * only if it is among those names, so without names no stream is searched. The value in the Level
 * field selects between the base layout and the stair layout.
 */
#include "rvt/research/partition_level_parameters.hpp"

#include <array>
#include <vector>

#include "rvt/research/partition_levels.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_level_parameters {

namespace {

using Bytes = std::span<const std::byte>;

constexpr std::array<std::byte, 6> kNeedle{std::byte{0xD3}, std::byte{0x02}, std::byte{1},
                                           std::byte{0},    std::byte{0},    std::byte{0}};
constexpr std::uint32_t kStairLayout = 0xFFFFFFFFu;
// Where the stair layout keeps its base Level id; the top Level id is 32
// bytes further on.
constexpr std::array<std::uint64_t, 4> kStairOffsets{115, 121, 129, 137};

std::optional<std::uint32_t> u32(Bytes b, std::uint64_t pos) { return support::read_le_at<std::uint32_t>(b, pos); }

// A missing id and an unknown id both give null. The pointer refers into the map, which must stay
// unchanged while it is used.
const std::string* name_of(const LevelNames& names, std::optional<std::uint32_t> id) {
    if (!id) return nullptr;
    const auto it = names.find(*id);
    return it == names.end() ? nullptr : &it->second;
}

// The top Level of a base-layout object: the first Level id between two
// zero words and before a word of at least 0xFFFFFFF0, within 100 to 319
// bytes of the element id and before the window ends.
std::optional<std::string> top_level(Bytes b, std::uint64_t id_at, std::uint64_t window_end, const LevelNames& names) {
    for (std::uint64_t i = 100; i <= 319; ++i) {
        const std::uint64_t p = id_at + i;
        if (p + 8 > window_end) break;
        // Zero words on both sides make it likely that the number at p is a whole id and not a
        // piece of other data.
        if (u32(b, p - 4) != 0u || u32(b, p + 4) != 0u) continue;
        const auto tail = u32(b, p + 8);
        if (!tail || *tail < 0xFFFFFFF0u) continue;
        if (const auto* name = name_of(names, u32(b, p))) return *name;
    }
    return std::nullopt;
}

// Tries the four offsets and accepts the result only if exactly one gives two known Levels with
// different names. At offset 115 the base id is at id_at + 115 and the top id at id_at + 147.
std::optional<std::pair<std::string, std::string>> stair_levels(Bytes b, std::uint64_t id_at, const LevelNames& names) {
    std::optional<std::pair<std::string, std::string>> found;
    for (const auto k : kStairOffsets) {
        const auto* base = name_of(names, u32(b, id_at + k));
        const auto* top = name_of(names, u32(b, id_at + k + 32));
        if (!base || !top || *base == *top) continue;
        // A second readable pair makes the object ambiguous, so neither is used.
        if (found) return std::nullopt;
        found = std::pair{*base, *top};
    }
    return found;
}

}  // namespace

Parameters parameters_in(std::span<const Bytes> streams, const LevelNames& names) {
    Parameters out;
    if (names.empty()) return out;
    for (const Bytes b : streams) {
        std::vector<std::uint64_t> hits;
        std::uint64_t from = 0;
        while (const auto w = partition_element_records::find_subslice_from(b, kNeedle, from)) {
            hits.push_back(*w);
            from = *w + kNeedle.size();
        }
        for (std::size_t k = 0; k < hits.size(); ++k) {
            const std::uint64_t w = hits[k];
            // An object's window ends at the next pattern, which keeps top_level from taking a
            // Level out of the following object.
            const std::uint64_t window_end = k + 1 < hits.size() ? hits[k + 1] : b.size();
            // The fixed fields end 22 bytes after the pattern start, and the upper half of the
            // 64-bit element id must be zero.
            if (b.size() - w < 22 || u32(b, w + 10) != 0u) continue;
            const std::uint32_t a = *u32(b, w + 6);
            const std::uint32_t level = *u32(b, w + 14);
            const std::uint64_t id_at = w + 6;
            LevelParameters entry;
            if (const auto* base = name_of(names, level); base && u32(b, w + 18) == 0u) {
                entry.level_name = *base;
                entry.top_level_name = top_level(b, id_at, window_end, names);
            } else if (level == kStairLayout) {
                auto pair = stair_levels(b, id_at, names);
                if (!pair) continue;
                entry.level_name = pair->first;
                entry.stair_level_names = std::move(pair);
            } else {
                continue;
            }
            // Objects skipped above do not claim the element, so a later readable object can still
            // supply its entry.
            out.try_emplace(a, std::move(entry));
        }
    }
    return out;
}

LevelParameterScan level_parameters(RevitFile& file, std::uint32_t release) {
    LevelParameterScan out;
    if (release != 2024) return out;
    if (auto levels = recover_partition_levels(file, release)) {
        for (const auto& level : *levels) {
            out.elevations[level.element_id] = level.elevation;
            out.names[level.element_id] = level.name;
        }
    }
    if (out.names.empty()) return out;
    // The holder must stay alive through the next call, since the spans point into the buffers it
    // keeps.
    const auto streams = partition_level_records::held_partitions(file);
    out.parameters = parameters_in(streams.bytes, out.names);
    return out;
}

}  // namespace rvt::research::partition_level_parameters
