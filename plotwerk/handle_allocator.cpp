#include "plotwerk/handle_allocator.hpp"

#include <algorithm>

namespace plotwerk {

namespace {

bool fits(std::uint64_t first, std::uint64_t count, std::uint64_t top) noexcept {
    return first < top && count <= top - first;
}

}  // namespace

HandleAllocator::HandleAllocator(std::uint64_t bottom, std::uint64_t top, std::uint64_t next) noexcept
    : bottom_(std::max<std::uint64_t>(bottom, 1)), top_(top), next_(next) {}

DxfResult<Handle> HandleAllocator::take(std::uint64_t& seed, std::uint64_t count, HeldHandleWalk held, From from) {
    std::uint64_t& next = next_;
    if (count == 0) return std::unexpected(DxfError::custom(kHandleSpaceExhausted));
    const auto give = [&](std::uint64_t first) {
        given(first, count);
        next = first + count;
        seed = std::max(seed, next);
        return Handle(first);
    };
    // From the seed when it leaves room: it lies above what the drawing
    // holds. Else from the counter, once it is known to lie above every
    // handle held.
    if (const std::uint64_t first = std::max({next, seed, bottom_}); from == From::Seed && fits(first, count, top_))
        return give(first);
    if (!counter_above_held_) {
        next = std::max(next, above(held));
        counter_above_held_ = true;
    }
    if (const std::uint64_t first = std::max(next, bottom_); fits(first, count, top_)) return give(first);
    auto taken = take_from_gaps(count, held);
    if (!taken) return taken;
    // A gap may reach above the counter (the counter was never raised
    // there); it is raised past what the gap gave.
    next = std::max(next, taken->value + count);
    seed = std::max(seed, next);
    return taken;
}

void HandleAllocator::given(std::uint64_t first, std::uint64_t count) {
    // While the gaps are in use, the highest one may reach above the
    // counter, where the counter gives.
    if (gaps_) {
        carve(first, first + count);
    } else if (!given_.empty() && given_.back().second == first) {
        given_.back().second = first + count;
    } else {
        given_.emplace_back(first, first + count);
    }
}

void HandleAllocator::hold(Handle h) {
    if (gaps_ && h.value < top_) carve(h.value, h.value + 1);
}

void HandleAllocator::claim(Handle h, std::uint64_t& seed) {
    if (h.is_null()) return;
    hold(h);
    if (h.value < next_) return;
    next_ = h.value == UINT64_MAX ? h.value : h.value + 1;
    raise_seed(seed);
}

void HandleAllocator::synchronized(std::uint64_t above_held, std::uint64_t& seed) noexcept {
    raise_to(above_held);
    raise_seed(seed);
    gaps_.reset();
    too_small_above_.clear();
    given_.clear();
    counter_above_held_ = true;
}

void HandleAllocator::restart_at(std::uint64_t next) noexcept {
    next_ = next;
    gaps_.reset();
    given_.clear();
    counter_above_held_ = false;
}

void HandleAllocator::carve(std::uint64_t first, std::uint64_t end) {
    auto& gaps = *gaps_;
    // The first gap that ends above `first`.
    auto it = gaps.upper_bound(first);
    while (it != gaps.end() && it->second < end) {
        const std::uint64_t gap_first = it->second, gap_end = it->first;
        if (gap_first < first && end < gap_end) {  // inside: split in two
            it->second = end;
            gaps.emplace_hint(it, first, gap_first);
            return;
        }
        if (gap_first < first) {  // its top goes: it now ends at `first`
            it = gaps.erase(it);
            gaps.emplace_hint(it, first, gap_first);
        } else if (end < gap_end) {  // its bottom goes
            it->second = end;
            return;
        } else {
            it = gaps.erase(it);
        }
    }
}

void HandleAllocator::find_gaps(HeldHandleWalk held) {
    std::vector<Range> ranges = given_;
    held([&](Handle h) {
        if (h.value >= bottom_ && h.value < top_) ranges.emplace_back(h.value, h.value + 1);
    });
    std::sort(ranges.begin(), ranges.end());
    std::map<std::uint64_t, std::uint64_t> gaps;
    std::uint64_t free_from = bottom_;
    for (const Range& r : ranges) {
        const std::uint64_t first = std::max(r.first, bottom_), end = std::min(r.second, top_);
        if (first >= end) continue;
        if (first > free_from) gaps.emplace_hint(gaps.end(), first, free_from);
        free_from = std::max(free_from, end);
    }
    if (free_from < top_) gaps.emplace_hint(gaps.end(), top_, free_from);
    gaps_ = std::move(gaps);
    too_small_above_.clear();
    given_.clear();
}

DxfResult<Handle> HandleAllocator::take_from_gaps(std::uint64_t count, HeldHandleWalk held) {
    if (!gaps_) find_gaps(held);
    auto& gaps = *gaps_;
    // The highest gap with room first, each from its bottom up: the
    // handles given lie just above a run of held ones, as close to the
    // drawing's own as the space allows. A gap too small for a run stays
    // for a smaller one; every gap has room for one handle.
    std::uint64_t* below = nullptr;
    if (count > 1) {
        const auto known = std::ranges::find(too_small_above_, count, &Range::first);
        if (known != too_small_above_.end()) below = &known->second;
        else if (too_small_above_.size() < kCountsRemembered) below = &too_small_above_.emplace_back(count, top_).second;
    }
    auto it = below ? gaps.upper_bound(*below) : gaps.end();
    while (it != gaps.begin()) {
        --it;
        if (it->first - it->second < count) continue;
        const std::uint64_t first = it->second;
        if (below) *below = it->first;
        it->second += count;
        if (it->second == it->first) gaps.erase(it);
        return Handle(first);
    }
    if (below) *below = 0;
    return std::unexpected(DxfError::custom(kHandleSpaceExhausted));
}

}  // namespace plotwerk
