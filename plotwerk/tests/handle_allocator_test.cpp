// The one allocator of new handles: from the seed up while it leaves room,
// else above the handles held, else from the gaps between them, never a
// handle twice and never past the top; a refusal only once nothing is free.
// A small space (handles below 0x40) stands for the 64-bit one, whose top
// no drawing reaches by its number of records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/handle_allocator.hpp"

namespace plotwerk {
namespace {

constexpr std::uint64_t kTop = 0x40;
using From = HandleAllocator::From;

struct Space {
    std::vector<std::uint64_t> held;
    std::uint64_t seed = 0;
    HandleAllocator allocator;

    Space(std::vector<std::uint64_t> h, std::uint64_t next, std::uint64_t s)
        : held(std::move(h)), seed(s), allocator(1, kTop, next) {}
    std::uint64_t next() const { return allocator.next(); }
    DxfResult<Handle> take(std::uint64_t count, From from = From::Seed) {
        return allocator.take(seed, count, [&](absl::FunctionRef<void(Handle)> visit) {
            for (const std::uint64_t h : held) visit(Handle(h));
        }, from);
    }
};

std::vector<std::uint64_t> run(std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t h = from; h <= to; ++h) out.push_back(h);
    return out;
}

std::vector<std::uint64_t> operator+(std::vector<std::uint64_t> a, const std::vector<std::uint64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HandleAllocator, TakesFromTheSeedThenAboveTheHandlesHeldThenFromTheHighestGap) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> held;
        std::uint64_t next, seed, count;
        From from;
        std::uint64_t first, next_after, seed_after;
    };
    const std::vector<Case> cases = {
        {"the seed leaves room", run(1, 5), 6, 0x20, 1, From::Seed, 0x20, 0x21, 0x21},
        {"a seed below the counter", run(1, 5), 6, 3, 2, From::Seed, 6, 8, 8},
        {"counter allocation passes over the seed", run(1, 5), 6, 0x20, 1, From::Counter, 6, 7, 0x20},
        {"a seed at the top", run(1, 5), 6, kTop, 1, From::Seed, 6, 7, kTop},
        {"a seed with room for fewer than asked", run(1, 5), 6, kTop - 2, 3, From::Seed, 6, 9, kTop - 2},
        {"the last handle below the top", run(1, 5), kTop - 1, kTop - 1, 1, From::Seed, kTop - 1, kTop, kTop},
        {"a counter behind a handle held, the seed at the top", run(1, 5) + run(0x10, 0x10), 6, kTop, 1, From::Seed,
         0x11, 0x12, kTop},
        {"nothing free above: the highest gap from its bottom", run(1, 5) + run(0x30, 0x3F), kTop, kTop, 1,
         From::Seed, 6, kTop, kTop},
        {"a run skips a gap too small for it", run(1, 5) + run(0x30, 0x35) + run(0x38, 0x3F), kTop, kTop, 3,
         From::Seed, 6, kTop, kTop},
        {"a run in the highest gap big enough", run(1, 5) + run(0x30, 0x35) + run(0x39, 0x3F), kTop, kTop, 3,
         From::Seed, 0x36, kTop, kTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Space s{c.held, c.next, c.seed};
        const auto h = s.take(c.count, c.from);
        ASSERT_TRUE(h) << h.error().to_string();
        EXPECT_EQ(h->value, c.first);
        EXPECT_EQ(s.next(), c.next_after);
        EXPECT_EQ(s.seed, c.seed_after);
    }
}

// Once nothing above the handles held is free, every free handle is given
// once, gaps from the highest down, none a record holds (those the
// drawing listed, those records brought since, those given above the
// counter meanwhile), and then the allocator refuses.
TEST(HandleAllocator, GivesEveryFreeHandleOnceAndThenRefuses) {
    Space s{run(1, 9) + run(0x20, 0x2F), kTop - 4, kTop - 4};
    // Handles the allocator gives, and handles records hold, as it goes.
    std::set<std::uint64_t> taken(s.held.begin(), s.held.end());
    const auto take = [&](std::uint64_t count) {
        const auto h = s.take(count);
        if (!h) return false;
        for (std::uint64_t k = 0; k < count; ++k) {
            EXPECT_LT(h->value + k, kTop);
            EXPECT_TRUE(taken.insert(h->value + k).second) << fmt::format("{:X} given twice", h->value + k);
        }
        return true;
    };
    ASSERT_TRUE(take(4));  // 3C: the seed and the counter are used up
    ASSERT_TRUE(take(1));  // 30: the gap below the top run
    EXPECT_EQ(s.next(), kTop);
    // A record brings a handle in a gap not reached yet, and one where the
    // walk stands.
    s.allocator.hold(Handle(0x31));
    s.allocator.hold(Handle(0x12));
    taken.insert(0x31);
    taken.insert(0x12);
    while (take(2)) {
    }
    while (take(1)) {
    }
    EXPECT_EQ(taken.size(), kTop - 1) << "every handle from 1 to the top";
    const auto refused = s.take(1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), kHandleSpaceExhausted);
}

// The highest gap may reach above the counter (here the counter stands
// above free handles): what the counter gives there while the gaps are in
// use is never given again from the gap.
TEST(HandleAllocator, TheGapsNeverGiveWhatTheCounterGave) {
    Space s{run(1, 0x10), 0x3E, 0x3E};
    const auto gap = s.take(3);  // the counter has two handles left
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->value, 0x11u);
    for (const std::uint64_t expected : {0x3E, 0x3F}) {
        const auto h = s.take(1);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->value, expected);
    }
    std::set<std::uint64_t> given;
    for (auto h = s.take(1); h; h = s.take(1)) {
        EXPECT_TRUE(h->value >= 0x14 && h->value < 0x3E) << fmt::format("{:X}", h->value);
        EXPECT_TRUE(given.insert(h->value).second);
    }
    EXPECT_EQ(given.size(), 0x3Eu - 0x14u);
}

// Runs of different lengths each take the highest gap that has room for
// them: a gap too small for one run is still there for a shorter one.
TEST(HandleAllocator, RunsOfEachLengthTakeTheHighestGapWithRoom) {
    // Gaps of four, three, two and one handles, from the bottom up.
    Space s{run(1, 0xF) + run(0x14, 0x14) + run(0x18, 0x18) + run(0x1B, 0x1B) + run(0x1D, 0x3F), kTop, kTop};
    const std::pair<std::uint64_t, std::uint64_t> runs[] = {
        {3, 0x15}, {2, 0x19}, {3, 0x10}, {1, 0x1C}, {1, 0x13}};
    for (const auto& [count, first] : runs) {
        SCOPED_TRACE(count);
        const auto h = s.take(count);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->value, first);
    }
    EXPECT_FALSE(s.take(1));
}

}  // namespace
}  // namespace plotwerk
