#pragma once
// WrittenHandles: the set of handles whose records a section holds. A
// drawing's handles mostly lie close together from 1 up, so those are bits
// of one array, indexed by the handle; the array grows while it stays
// within a few words per record, and handles beyond it go to a hash set.
// Millions of records then cost a bit each and no trip through a hash
// table's scattered slots.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotwerk/handle_map.hpp"

namespace plotwerk::io::dwg {

class WrittenHandles {
public:
    // Room from the start for handles below `bound`, when that is within
    // the words allowed for about `records` handles.
    void reserve_below(std::uint64_t bound, std::size_t records) {
        const std::uint64_t word = bound / 64;
        if (word < words_for(records) && word >= bits_.size()) bits_.resize(word + 1, 0);
    }
    // False when the handle is already in the set.
    bool insert(Handle h) {
        const std::uint64_t word = h.value / 64;
        if (word >= bits_.size() && !grow_to(word)) return others_.insert(h).second;
        const std::uint64_t bit = std::uint64_t{1} << (h.value % 64);
        if (bits_[word] & bit) return false;
        // A handle taken by the hash set before the array reached it.
        if (!others_.empty() && others_.contains(h)) return false;
        bits_[word] |= bit;
        ++count_;
        return true;
    }
    bool contains(Handle h) const {
        const std::uint64_t word = h.value / 64;
        if (word < bits_.size() && (bits_[word] >> (h.value % 64) & 1)) return true;
        return !others_.empty() && others_.contains(h);
    }

private:
    // At most four words (256 handles) for each handle, and a few thousand
    // to start with.
    static std::uint64_t words_for(std::uint64_t handles) { return 4 * handles + 4096; }

    bool grow_to(std::uint64_t word) {
        const std::uint64_t allowed = words_for(count_ + others_.size());
        if (word >= allowed) return false;
        bits_.resize(std::max<std::uint64_t>(word + 1, std::min<std::uint64_t>(allowed, 2 * bits_.size())), 0);
        return true;
    }

    std::vector<std::uint64_t> bits_;
    std::size_t count_ = 0;
    HandleSet others_;
};

}  // namespace plotwerk::io::dwg
