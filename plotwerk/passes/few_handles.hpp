#pragma once
// A set of a few handles (table records, defaults, block begins and ends)
// that a pass asks about every handle of a whole drawing. Most of those
// handles lie apart from the few: below them, above them, or in the widest
// stretch between two of them (the entities of a file read after its
// tables, below the records the read made for the names no table
// declares). Such a handle is told apart by two comparisons, with no probe
// of the table.

#include <cstddef>
#include <cstdint>

#include "plotwerk/handle_map.hpp"

namespace plotwerk::passes {

class FewHandles {
public:
    bool insert(Handle h) {
        const bool fresh = set_.insert(h).second;
        if (fresh) apart_known_ = false;
        return fresh;
    }
    bool contains(Handle h) const {
        if (!apart_known_) find_apart();
        if (h.value < low_ || h.value > high_) return false;
        if (h.value > gap_low_ && h.value < gap_high_) return false;
        return set_.contains(h);
    }
    void reserve(std::size_t n) { set_.reserve(n); }
    std::size_t size() const noexcept { return set_.size(); }
    bool empty() const noexcept { return set_.empty(); }
    auto begin() const { return set_.begin(); }
    auto end() const { return set_.end(); }

private:
    // The widest stretch is looked for only in a set small enough to sort
    // at no cost beside the walk it serves.
    static constexpr std::size_t kSortedAtMost = 4096;

    void find_apart() const;

    HandleSet set_;
    mutable bool apart_known_ = false;
    // The lowest and highest handle held, and the widest stretch between
    // two that follow each other (both held, none between).
    mutable std::uint64_t low_ = UINT64_MAX, high_ = 0;
    mutable std::uint64_t gap_low_ = 0, gap_high_ = 0;
};

}  // namespace plotwerk::passes
