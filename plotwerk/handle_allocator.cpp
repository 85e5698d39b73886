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

DxfResult<Handle> HandleAllocator::take(std::uint64_t& seed, std::uint64_t count, HeldHandles held, From from) {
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
        held([&](Handle h) { next = std::max(next, h.value == UINT64_MAX ? h.value : h.value + 1); });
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
    std::vector<Range>& gaps = *gaps_;
    // The first gap that ends above `first`.
    auto it = std::upper_bound(gaps.begin(), gaps.end(), first,
                               [](std::uint64_t v, const Range& r) { return v < r.second; });
    while (it != gaps.end() && it->first < end) {
        if (it->first < first && end < it->second) {  // inside: split in two
            const Range above{end, it->second};
            it->second = first;
            gaps.insert(it + 1, above);
            return;
        }
        if (it->first < first) {
            it->second = first;
            ++it;
        } else if (end < it->second) {
            it->first = end;
            return;
        } else {
            it = gaps.erase(it);
        }
    }
}

void HandleAllocator::find_gaps(HeldHandles held) {
    std::vector<Range> ranges = given_;
    held([&](Handle h) {
        if (h.value >= bottom_ && h.value < top_) ranges.emplace_back(h.value, h.value + 1);
    });
    std::sort(ranges.begin(), ranges.end());
    std::vector<Range> gaps;
    std::uint64_t free_from = bottom_;
    for (const Range& r : ranges) {
        const std::uint64_t first = std::max(r.first, bottom_), end = std::min(r.second, top_);
        if (first >= end) continue;
        if (first > free_from) gaps.emplace_back(free_from, first);
        free_from = std::max(free_from, end);
    }
    if (free_from < top_) gaps.emplace_back(free_from, top_);
    gaps_ = std::move(gaps);
    given_.clear();
}

DxfResult<Handle> HandleAllocator::take_from_gaps(std::uint64_t count, HeldHandles held) {
    if (!gaps_) find_gaps(held);
    std::vector<Range>& gaps = *gaps_;
    // The highest gap with room first, each from its bottom up: the
    // handles given lie just above a run of held ones, as close to the
    // drawing's own as the space allows. A gap too small for a run stays
    // for a smaller one.
    for (std::size_t i = gaps.size(); i-- > 0;) {
        Range& g = gaps[i];
        if (g.second - g.first < count) continue;
        const std::uint64_t first = g.first;
        g.first += count;
        if (g.first == g.second) gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(i));
        return Handle(first);
    }
    return std::unexpected(DxfError::custom(kHandleSpaceExhausted));
}

}  // namespace plotwerk
