#pragma once
// Work cut into chunks that are made on helper threads and taken in order
// on the calling thread: chunk k is made into a slot by any thread, and the
// caller takes the slots strictly as 0, 1, 2, ... so that whatever it does
// with them (committing into a drawing, appending to a file) happens as it
// would with one thread. At most `window` chunks are made ahead of the one
// taken next, so what is held at once stays bounded however long the run.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/system.hpp"

namespace plotwerk {

// The most threads a run of chunks uses, the caller included. More cost
// the caller more than they save on the drawings measured: each wakes on
// every chunk taken, and each keeps an allocator arena of its own, which
// raises the peak memory of the read.
inline constexpr unsigned kMaxChunkThreads = 4;

// The threads for a run of `chunks` chunks: `asked` when not 0, else one
// per online processor up to kMaxChunkThreads; never more than the chunks.
inline unsigned chunk_threads(std::size_t chunks, unsigned asked = 0) noexcept {
    unsigned n = asked;
    if (n == 0) {
        const unsigned online = support::system::online_processors();
        n = std::min(online == 0 ? 1u : online, kMaxChunkThreads);
    }
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(n, chunks)));
}

// Makes chunks 0 .. count-1 with make(k, slot) and takes each with
// take(k, slot), in order, on the calling thread, until take answers false
// (no later chunk is taken then). `threads` counts the
// caller; a helper that cannot be started leaves its share to the others,
// and with one thread every chunk is made and taken in turn on the caller.
// make runs on any thread and must only read what the others share; a slot
// is reused for a later chunk once taken, so make overwrites it whole. A
// make that takes a third argument is given the index of the thread it
// runs on (0 the caller, 1 .. threads-1 the helpers), for state of its own
// per thread.
//
// At most `ahead` chunks are made ahead of the one taken next (0: twice
// the threads).
//
// What make throws for chunk k is thrown here once chunks 0 .. k-1 have
// been taken, as it would be on one thread; what take throws is thrown at
// once. In both cases every helper has stopped first.
template <typename Slot, typename Make, typename Take>
void run_chunks_in_order(std::size_t count, unsigned threads, Make&& make, Take&& take, std::size_t ahead = 0) {
    const auto make_on = [&](unsigned t, std::size_t k, Slot& slot) {
        if constexpr (std::is_invocable_v<Make&, std::size_t, Slot&, unsigned>)
            make(k, slot, t);
        else
            make(k, slot);
    };
    if (threads <= 1 || count <= 1) {
        Slot slot{};
        for (std::size_t k = 0; k < count; ++k) {
            make_on(0, k, slot);
            if (!take(k, slot)) return;
        }
        return;
    }
    struct Entry {
        Slot slot{};
        bool ready = false;
        std::exception_ptr failure;
    };
    const std::size_t window = ahead != 0 ? ahead : 2 * static_cast<std::size_t>(threads);
    std::vector<Entry> entries(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t claimed = 0, taken = 0;
    // No chunk is claimed after one failed or once the caller gave up.
    bool stop = false;
    std::exception_ptr take_failure;

    // Under the lock: the next chunk to make, if one may be made now.
    const auto claim = [&]() -> std::optional<std::size_t> {
        if (stop || claimed >= count || claimed >= taken + window) return std::nullopt;
        return claimed++;
    };
    // Makes chunk k with the lock let go meanwhile.
    const auto produce = [&](unsigned t, std::size_t k, std::unique_lock<std::mutex>& lock) {
        Entry& e = entries[k % window];
        lock.unlock();
        std::exception_ptr failure;
        try {
            make_on(t, k, e.slot);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        e.failure = failure;
        if (failure) stop = true;
        e.ready = true;
        changed.notify_all();
    };
    {
        // Every helper started is joined when this scope ends.
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back([&, t] {
                    std::unique_lock lock(mutex);
                    for (;;) {
                        changed.wait(lock, [&] { return stop || claimed >= count || claimed < taken + window; });
                        const std::optional<std::size_t> k = claim();
                        if (!k) return;
                        produce(t, *k, lock);
                    }
                });
            } catch (...) {
                // No thread (or no room for one): the others take its share.
                break;
            }
        }
        std::unique_lock lock(mutex);
        while (taken < count) {
            Entry& next = entries[taken % window];
            if (next.ready) {
                if (next.failure) {
                    take_failure = next.failure;
                    break;
                }
                lock.unlock();
                bool more = false;
                try {
                    more = take(taken, next.slot);
                } catch (...) {
                    take_failure = std::current_exception();
                }
                lock.lock();
                if (!more) break;
                next.ready = false;
                ++taken;
                changed.notify_all();
            } else if (const std::optional<std::size_t> k = claim()) {
                produce(0, *k, lock);
            } else {
                changed.wait(lock);
            }
        }
        stop = true;
        changed.notify_all();
    }
    if (take_failure) std::rethrow_exception(take_failure);
}

}  // namespace plotwerk
