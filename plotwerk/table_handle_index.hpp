#pragma once
// TableHandleIndex: the position of the first record holding each handle,
// for a table whose records callers may change in place (a record's handle
// is a plain field). The index follows the table without watching every
// write: the table tells it which positions it lent out for change, and it
// looks at those again, and only those, before the next lookup; a change it
// cannot follow that way (a walk over the records for change, a removal, a
// new order) has it build itself again, once, at the next lookup. So a
// lookup costs a hash probe however large the table, and a caller that
// looks up, changes the record it found and looks up again pays no walk.
//
// Lookups of a table that no one changes may run on several threads at
// once: bringing the index up to date is done by one of them, under a lock,
// and the others wait for it; once it is current they only read.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include <absl/functional/function_ref.h>

#include "plotwerk/handle_map.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {

class TableHandleIndex {
public:
    // The handle of the record at a position.
    using HandleAt = absl::FunctionRef<Handle(std::size_t)>;

    TableHandleIndex() = default;
    // A copy or a move starts over: it is built at its first lookup.
    TableHandleIndex(const TableHandleIndex&) noexcept {}
    TableHandleIndex(TableHandleIndex&&) noexcept {}
    TableHandleIndex& operator=(const TableHandleIndex&) noexcept {
        changed_all();
        return *this;
    }
    TableHandleIndex& operator=(TableHandleIndex&&) noexcept {
        changed_all();
        return *this;
    }

    // The position of the first of `count` records that holds `h` (not
    // null), or nullptr.
    const std::size_t* find(Handle h, std::size_t count, HandleAt handle_at) const;

    // The record at `pos` was lent out for change.
    void lent(std::size_t pos) {
        current_.store(false, std::memory_order_relaxed);
        if (all_stale_) return;
        if (lent_.size() < kMaxLent) lent_.push_back(pos);
        else all_stale_ = true;
    }
    // A record with handle `h` was added at `pos`, behind every other.
    void appended(std::size_t pos, Handle h) {
        if (all_stale_ || pos != seen_.size()) {
            changed_all();
            return;
        }
        seen_.push_back(h);
        if (!h.is_null()) first_.try_emplace(h, pos);
    }
    // Any record may have changed, moved or gone.
    void changed_all() noexcept {
        current_.store(false, std::memory_order_relaxed);
        all_stale_ = true;
    }

private:
    // Past this many positions lent out between lookups, building again
    // costs no more than looking at each.
    static constexpr std::size_t kMaxLent = 64;

    void bring_up_to_date(std::size_t count, HandleAt handle_at) const;
    void build(std::size_t count, HandleAt handle_at) const;

    mutable std::mutex mutex_;
    mutable std::atomic<bool> current_{false};
    mutable bool all_stale_ = true;
    mutable HandleHashMap<std::size_t> first_;
    // The handle each position held when last looked at.
    mutable std::vector<Handle> seen_;
    mutable std::vector<std::size_t> lent_;
};

}  // namespace plotwerk
