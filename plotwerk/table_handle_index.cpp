/*
 * Answers handle lookups from a hash map that is repaired only when a lookup needs it. find tests
 * one atomic flag; when it is off, one thread either rechecks the lent positions or builds
 * everything again. The remembered handle of each position tells the recheck what changed.
 */
#include "plotwerk/table_handle_index.hpp"

namespace plotwerk {

const std::size_t* TableHandleIndex::find(Handle h, std::size_t count, HandleAt handle_at) const {
    if (!current_.load(std::memory_order_acquire)) {
        const std::lock_guard lock(mutex_);
        // Another thread may have finished the update while this one waited for the lock.
        if (!current_.load(std::memory_order_relaxed)) {
            bring_up_to_date(count, handle_at);
            current_.store(true, std::memory_order_release);
        }
    }
    const auto it = first_.find(h);
    return it == first_.end() ? nullptr : &it->second;
}

void TableHandleIndex::bring_up_to_date(std::size_t count, HandleAt handle_at) const {
    if (all_stale_ || seen_.size() != count) return build(count, handle_at);
    for (const std::size_t pos : lent_) {
        const Handle now = handle_at(pos), was = seen_[pos];
        if (now == was) continue;
        // The first holder of a handle gave it up: which record holds it
        // next is found by building again.
        if (!was.is_null()) {
            if (const auto it = first_.find(was); it != first_.end() && it->second == pos) return build(count, handle_at);
        }
        seen_[pos] = now;
        if (now.is_null()) continue;
        const auto [it, fresh] = first_.try_emplace(now, pos);
        // The lowest position must win: if handle 5 is mapped to position 7 and position 3 now
        // takes it too, the entry moves to 3.
        if (!fresh && it->second > pos) it->second = pos;
    }
    lent_.clear();
}

void TableHandleIndex::build(std::size_t count, HandleAt handle_at) const {
    first_.clear();
    first_.reserve(count);
    seen_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        seen_[i] = handle_at(i);
        if (!seen_[i].is_null()) first_.try_emplace(seen_[i], i);
    }
    lent_.clear();
    all_stale_ = false;
}

}  // namespace plotwerk
