// Chunks made on helper threads and taken in order: every chunk is taken
// once, in order, and chunks are made as far ahead of the one taken next
// as the run allows, and no further.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "plotwerk/parallel_chunks.hpp"

namespace plotwerk {
namespace {

TEST(ParallelChunks, TakesInOrderAndMakesNoFurtherAheadThanAllowed) {
    struct Case {
        unsigned threads;
        std::size_t ahead;   // as given
        std::size_t window;  // what it allows
    };
    for (const Case c : {Case{4, 0, 8}, Case{4, 3, 3}, Case{3, 12, 12}, Case{1, 2, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.ahead << " ahead");
        constexpr std::size_t kCount = 200;
        std::atomic<std::size_t> taken{0};
        std::atomic<std::size_t> furthest{0};
        std::atomic<std::size_t> made{0};
        std::vector<std::size_t> order;
        run_chunks_in_order<std::size_t>(
            kCount, c.threads,
            [&](std::size_t k, std::size_t& slot) {
                // Chunk k is claimed only while fewer than `window` chunks
                // before it wait to be taken.
                const std::size_t before = taken.load();
                const std::size_t distance = k >= before ? k - before + 1 : 0;
                std::size_t seen = furthest.load();
                while (distance > seen && !furthest.compare_exchange_weak(seen, distance)) {
                }
                slot = k * 3;
                made.fetch_add(1);
            },
            [&](std::size_t k, std::size_t& slot) {
                // The first chunk is held until the helpers have made all
                // they may before it is taken, so the window is filled.
                if (k == 0)
                    while (made.load() < c.window) std::this_thread::yield();
                EXPECT_EQ(slot, k * 3);
                order.push_back(k);
                taken.store(k + 1);
                return true;
            },
            c.ahead);
        ASSERT_EQ(order.size(), kCount);
        for (std::size_t k = 0; k < kCount; ++k) EXPECT_EQ(order[k], k);
        EXPECT_EQ(furthest.load(), c.window);
    }
}

}  // namespace
}  // namespace plotwerk
