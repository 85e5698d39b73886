#pragma once
// A pass over a large drawing's entities in parts, one per helper thread:
// each entity is a trip to memory, and the trips of several threads
// overlap. The parts are contiguous and their findings come back in the
// list's order, so a caller that joins them in order finds what one pass
// over the whole list would. The entities are only read.

#include <algorithm>
#include <cstddef>
#include <future>
#include <span>
#include <system_error>
#include <vector>

#include "plotwerk/document.hpp"
#include "support/system.hpp"

namespace plotwerk::io::dwg {

// The fewest entities of a part, and the most parts.
inline constexpr std::size_t kEntityPart = std::size_t{1} << 17;
inline constexpr std::size_t kMaxEntityParts = 4;

// `scan(from, to, found)` fills a Found for each part [from, to) of the
// `count` items; fewer than two parts of `part_size` are one part, scanned
// on the calling thread.
template <typename Found, typename Scan>
std::vector<Found> scan_in_parts(std::size_t count, Scan scan, std::size_t part_size = kEntityPart) {
    const unsigned online = support::system::online_processors();
    const std::size_t parts = std::max<std::size_t>(
        1, std::min<std::size_t>({count / std::max<std::size_t>(1, part_size), kMaxEntityParts,
                                  online == 0 ? 1 : online}));
    std::vector<Found> found(parts);
    const std::size_t size = (count + parts - 1) / parts;
    const auto run = [&](std::size_t k) {
        const std::size_t from = std::min(count, k * size);
        scan(from, std::min(count, from + size), found[k]);
    };
    // Every helper started is waited for before the findings are given; one
    // that cannot be started leaves its part to the calling thread.
    std::vector<std::future<void>> helpers;
    for (std::size_t k = 1; k < parts; ++k) {
        try {
            helpers.push_back(std::async(std::launch::async, [&, k] { run(k); }));
        } catch (const std::system_error&) {
            run(k);
        }
    }
    run(0);
    for (std::future<void>& h : helpers) h.get();
    return found;
}

// The same over a list of entities: `scan(part, found)`.
template <typename Found, typename Scan>
std::vector<Found> scan_entity_parts(std::span<const SharedEntity> entities, Scan scan,
                                     std::size_t part_size = kEntityPart) {
    return scan_in_parts<Found>(
        entities.size(), [&](std::size_t from, std::size_t to, Found& found) { scan(entities.subspan(from, to - from), found); },
        part_size);
}

}  // namespace plotwerk::io::dwg
