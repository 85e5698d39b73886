/*
 * Finds pairs of boxes stored for known columns and derives from them where a column really starts
 * or ends vertically. column_nodes searches the inflated streams for a fixed marker, reads the id
 * and two boxes in front of it, and collects the pairs by id. Those pairs then go to
 * column_bottoms or column_cut_extents together with the same column boxes. Both rules demand a
 * matching plan outline and give nothing when the pairs contradict each other.
 */
#include "rvt/research/partition_column_nodes.hpp"

#include <algorithm>
#include <cmath>

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_column_nodes {

namespace {

// Compares only x and y, since z is what the callers want to learn. The negated comparisons make a
// NaN fail.
bool plan_match(const std::pair<Box, Box>& pair, const Box& c) {
    const auto& [a, b] = pair;
    for (const std::size_t k : {0u, 1u, 3u, 4u})
        if (!(std::abs(a[k] - b[k]) < 1e-9) || !(std::abs(b[k] - c[k]) < 1e-6)) return false;
    return true;
}

}  // namespace

std::optional<Box> boxes(std::span<const std::byte> bytes, std::uint64_t offset) {
    Box box{};
    for (std::size_t k = 0; k < 6; ++k) {
        const auto v = support::read_le_at<double>(bytes, offset + 8 * k);
        // The negated test also turns away NaN and infinity, so the order checks below see finite
        // values only.
        if (!v || !(std::abs(*v) < 100000)) return std::nullopt;
        box[k] = *v;
    }
    if (!(box[0] < box[3]) || !(box[1] < box[4]) || !(box[2] < box[5])) return std::nullopt;
    return box;
}

std::map<std::uint32_t, NodePairs> column_nodes(RevitFile& file, const std::map<std::uint32_t, Box>& columns) {
    std::map<std::uint32_t, NodePairs> out;
    if (columns.empty()) return out;
    std::array<std::byte, 16> needle{};
    needle[0] = std::byte{3};
    // Bytes 1 to 7 stay zero from the initialiser, which makes the first half a little-endian
    // 64-bit 3.
    std::fill(needle.begin() + 8, needle.end(), std::byte{0xFF});
    element_data_header::for_each_inflated(file, [&](std::string_view, std::span<const std::byte> b) {
        partition_needles::for_each_hit(b, needle, 16, [&](std::uint64_t h) {
            // The record lies before the hit: first box at -104, second at -56, id at -8. An
            // earlier hit has no room for it, and the unsigned subtractions would wrap.
            if (h < 104) return true;
            const auto id = *support::read_le_at<std::uint64_t>(b, h - 8);
            // The upper half must be zero before the id is narrowed; otherwise 0x100000005 would
            // pass for column 5.
            if (id >> 32 || !columns.contains(static_cast<std::uint32_t>(id))) return true;
            const auto first = boxes(b, h - 104), second = boxes(b, h - 56);
            if (first && second) out[static_cast<std::uint32_t>(id)].emplace_back(*first, *second);
            return true;
        });
    });
    return out;
}

// Pairs that don't fit are skipped, but two fitting bottoms 0.01 or more apart give none. For a
// column from z 0 to 10, a pair from 2 to 10 yields 2, and a further one from 2.5 to 10 cancels
// the answer.
std::optional<std::pair<std::uint32_t, double>> column_bottoms(std::uint32_t id, const NodePairs& pairs,
                                                               const std::map<std::uint32_t, Box>& columns) {
    const auto c = columns.find(id);
    if (c == columns.end()) return std::nullopt;
    std::optional<double> first;
    for (const auto& pair : pairs) {
        const Box& b = pair.second;
        if (!plan_match(pair, c->second) || !(std::abs(b[5] - c->second[5]) < 0.01) || !(std::abs(b[2] - c->second[2]) > 0.01))
            continue;
        if (!first) first = b[2];
        else if (!(std::abs(b[2] - *first) < 0.01)) return std::nullopt;
    }
    if (!first) return std::nullopt;
    return std::pair{id, *first};
}

// Stricter than column_bottoms: a single pair that differs in plan or height refuses the column.
std::optional<std::tuple<std::uint32_t, double, double>> column_cut_extents(std::uint32_t id, const NodePairs& pairs,
                                                                            const std::map<std::uint32_t, Box>& columns) {
    const auto c = columns.find(id);
    if (c == columns.end() || pairs.empty()) return std::nullopt;
    const Box& col = c->second;
    const double m = pairs.front().second[2], o = pairs.front().second[5];
    bool consistent = true;
    for (const auto& pair : pairs)
        consistent = consistent && plan_match(pair, col) && std::abs(pair.second[2] - m) < 0.01 && std::abs(pair.second[5] - o) < 0.01;
    // The extent may not reach past the column's box, and the next test wants at least one end to
    // differ from it. For a column from 0 to 10, pairs from 0 to 8 give (0, 8), while pairs from 0
    // to 10 give none.
    if (!(m > col[2] - 0.01) || !consistent || !(o < col[5] + 0.01)) return std::nullopt;
    if (!(std::abs(m - col[2]) > 0.01) && !(std::abs(o - col[5]) > 0.01)) return std::nullopt;
    return std::tuple{id, m, o};
}

}  // namespace rvt::research::partition_column_nodes
