/*
 * Checks the clocks, random source and machine queries of support::system by bounds and ordering,
 * since the values themselves differ from run to run.
 */
#include "support/system.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

TEST(System, MonotonicClockNeverGoesBack) {
    auto prev = support::system::monotonic_now();
    for (int i = 0; i < 1000; ++i) {
        auto now = support::system::monotonic_now();
        ASSERT_GE(now, prev);
        prev = now;
    }
    support::system::Stopwatch w;
    EXPECT_GE(w.elapsed().count(), 0);
    EXPECT_GE(w.elapsed_ms(), 0.0);
}

TEST(System, RandomBytesFillTheBuffer) {
    std::array<std::byte, 4096> buf{};
    ASSERT_TRUE(support::system::random_bytes(buf));
    // 4096 zero bytes from the kernel's source do not happen.
    std::size_t zeros = 0;
    for (auto b : buf) zeros += b == std::byte{0};
    // Uniform bytes give about 16 zeros in 4096, so the limit of 256 leaves ample room for chance
    // yet fails on a buffer that was never written.
    EXPECT_LT(zeros, buf.size() / 16);
    // An empty buffer counts as filled.
    EXPECT_TRUE(support::system::random_bytes({}));

    std::set<std::uint64_t> seen;
    for (int i = 0; i < 16; ++i) seen.insert(support::system::random_u64());
    EXPECT_GT(seen.size(), 1u);
}

TEST(System, MachineFacts) {
    auto mem = support::system::physical_memory_bytes();
    ASSERT_TRUE(mem.has_value());
    EXPECT_GE(*mem, 16u << 20);
    EXPECT_GE(support::system::online_processors(), 1u);
}

}  // namespace
