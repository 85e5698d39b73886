#pragma once
// Partition numbers, the latest-copy rule, and the number and name entries
// of rooms and areas.
//
// A partition stream's number (the decimal number at the end of its name)
// orders the streams and ranks the copies of a value: the copy of the
// highest-numbered partition is the latest.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "rvt/partition_number.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::partition_room_parameters {

// The container's partition numbers, under the name the scanners use.
using rvt::partition_number;

// The lenient reading: 0 for a name without a valid number, which ranks such
// a stream as the oldest generation.
inline std::uint32_t partition_number_or_zero(std::string_view name) { return partition_number(name).value_or(0); }

// Per key, the value of the highest generation; copies of that generation
// that disagree leave the key undecided. The result does not depend on the
// order in which copies are offered.
template <typename T>
class LatestCopy {
public:
    void offer(std::uint32_t key, std::uint32_t generation, T value) {
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            entries_.emplace(key, std::pair{generation, std::optional<T>(std::move(value))});
        } else if (it->second.first < generation) {
            it->second = {generation, std::optional<T>(std::move(value))};
        } else if (it->second.first == generation && it->second.second && !(*it->second.second == value)) {
            it->second.second.reset();
        }
    }
    std::map<std::uint32_t, T> into_values() && {
        std::map<std::uint32_t, T> out;
        for (auto& [k, e] : entries_)
            if (e.second) out.emplace(k, std::move(*e.second));
        return out;
    }
    std::map<std::uint32_t, std::optional<T>> into_options() && {
        std::map<std::uint32_t, std::optional<T>> out;
        for (auto& [k, e] : entries_) out.emplace(k, std::move(e.second));
        return out;
    }

private:
    std::map<std::uint32_t, std::pair<std::uint32_t, std::optional<T>>> entries_;
};

// A u32 count at most `cap` (0 allowed), then that many UTF-16LE units with
// no control character: the text and the offset just past it.
std::optional<std::pair<std::string, std::uint64_t>> counted_text_at(std::span<const std::byte> bytes, std::uint64_t offset,
                                                                    std::uint32_t cap);

struct RoomNumberName {
    std::string number;
    std::string name;
    bool operator==(const RoomNumberName&) const = default;
};

// The number and name entries that follow the records of the wanted rooms
// and areas, the latest partition's copy winning. Releases 2008 to 2027.
std::map<std::uint32_t, RoomNumberName> scan_room_parameter_entries(RevitFile& file, std::uint32_t release,
                                                                    const std::set<std::uint32_t>& ids);

}  // namespace rvt::partition_room_parameters
