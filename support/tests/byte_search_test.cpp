#include "support/byte_search.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

std::span<const std::byte> bytes_of(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

TEST(ByteSearch, Cases) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view haystack;
        std::string_view needle;
        std::size_t from;
        std::optional<std::size_t> found;
    } cases[] = {
        {"abcabc", "abc", 0, 0},
        {"abcabc", "abc", 1, 3},
        {"abcabc", "abc", 4, std::nullopt},
        {"abcabc", "", 6, 6},
        {"abcabc", "", 7, std::nullopt},
        {"abc", "abcd", 0, std::nullopt},
        {"\0\0\0\x16\0\0\0"sv, "\x16\0\0\0"sv, 0, 3},          // the rare byte is not the first
        {"\0\x16\0\0\x16\0\0\0"sv, "\0\x16\0\0\0"sv, 0, 3},     // a near match before the match
        {"\xff\xff\xff\xff\x48\x02"sv, "\xff\xff\x48\x02"sv, 0, 2},
        {"aaaa", "aa", 1, 1},                                    // overlapping starts
        {"xyz\0"sv, "\0"sv, 0, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(support::bytes::find(bytes_of(c.haystack), bytes_of(c.needle), c.from), c.found)
            << testing::PrintToString(std::string(c.haystack)) << " / " << testing::PrintToString(std::string(c.needle))
            << " from " << c.from;
    }
}

// On streams of zeros, all-ones and small counts, every answer is memmem's.
TEST(ByteSearch, AgreesWithMemmem) {
    std::mt19937 random(7);
    const unsigned char alphabet[] = {0, 0, 0, 0, 0xFF, 1, 2, 0x16, 0x48};
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> hay(1 + random() % 200);
        for (auto& c : hay) c = alphabet[random() % sizeof alphabet];
        std::vector<unsigned char> needle(1 + random() % 6);
        for (auto& c : needle) c = alphabet[random() % sizeof alphabet];
        const std::size_t from = random() % (hay.size() + 1);
        std::optional<std::size_t> expected;
        if (const void* hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size()))
            expected = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - hay.data());
        EXPECT_EQ(support::bytes::find(std::as_bytes(std::span(hay)), std::as_bytes(std::span(needle)), from), expected)
            << "round " << round;
    }
}

// Needles that start with a run of one byte, over streams made of runs of
// all lengths.
TEST(ByteSearch, RunsOfOneByteAgreeWithMemmem) {
    std::mt19937 random(11);
    const unsigned char values[] = {0xFF, 0, 7};
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> hay;
        const std::size_t runs = 1 + random() % 12;
        for (std::size_t r = 0; r < runs; ++r) hay.insert(hay.end(), random() % 40, values[random() % 3]);
        hay.push_back(7);  // never empty: memmem is not given a null haystack
        std::vector<unsigned char> needle(3 + random() % 30, values[random() % 2]);
        // Half of them end in other bytes, as padding before a value does.
        if (round % 2 == 1) needle.insert(needle.end(), {0, 0, static_cast<unsigned char>(random() % 3)});
        const std::size_t from = random() % (hay.size() + 1);
        std::optional<std::size_t> expected;
        if (const void* hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size()))
            expected = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - hay.data());
        EXPECT_EQ(support::bytes::find(std::as_bytes(std::span(hay)), std::as_bytes(std::span(needle)), from), expected)
            << "round " << round;
    }
}

}  // namespace
