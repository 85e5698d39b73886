/*
 * Recomputes the bounds and the widest gap that let contains() reject handles without a probe, run
 * lazily after an insertion.
 */
#include "plotwerk/passes/few_handles.hpp"

#include <algorithm>
#include <vector>

namespace plotwerk::passes {

void FewHandles::find_apart() const {
    low_ = UINT64_MAX;
    high_ = 0;
    gap_low_ = gap_high_ = 0;
    for (const Handle h : set_) {
        low_ = std::min(low_, h.value);
        high_ = std::max(high_, h.value);
    }
    if (set_.size() > 1 && set_.size() <= kSortedAtMost) {
        std::vector<std::uint64_t> sorted;
        sorted.reserve(set_.size());
        for (const Handle h : set_) sorted.push_back(h.value);
        std::sort(sorted.begin(), sorted.end());
        // Handles 5, 9 and 100 give the gap 9 to 100; its ends fail the strict comparisons of
        // contains() and are still probed.
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i] - sorted[i - 1] > gap_high_ - gap_low_) {
                gap_low_ = sorted[i - 1];
                gap_high_ = sorted[i];
            }
    }
    apart_known_ = true;
}

}  // namespace plotwerk::passes
