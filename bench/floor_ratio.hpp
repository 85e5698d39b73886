#pragma once
// Pairs a benchmark with the floor it is judged against (a plain copy of the
// same bytes, zlib alone, counting lines). After the run, the programs' main
// prints each pair's ratios of wall time and of CPU time per iteration, so a
// reader sees at a glance how far a path is from the cost of only moving its
// bytes.
//
// Runs with arguments pair by their argument suffix: "BM_ReadPairs/25" is
// compared with "BM_CountLines/25". A benchmark whose run takes less than a
// second repeats it kRepetitions times (both sides of a pair), and the ratio
// is that of the medians, so that one disturbed run does not move it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace bench {

inline constexpr int kRepetitions = 5;

// The floor of the text readers: counting the lines of the same bytes.
inline std::uint64_t count_lines(std::span<const std::byte> bytes) {
    std::uint64_t lines = 0;
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const char* end = p + bytes.size();
    while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++lines;
        p = static_cast<const char*>(nl) + 1;
    }
    return lines;
}

// Registers the pair; returns a dummy value so a namespace-scope constant
// can register it before main runs.
int compare_with_floor(const char* benchmark_name, const char* floor_name);

// Registers a benchmark run at two sizes (its first argument): after the
// run the main prints the time per item at the large size over the time per
// item at the small one, so 1.00x is linear growth.
int compare_sizes(const char* benchmark_name, std::int64_t small, std::int64_t large);

}  // namespace bench

#define BENCH_CONCAT_INNER(a, b) a##b
#define BENCH_CONCAT(a, b) BENCH_CONCAT_INNER(a, b)
#define BENCH_FLOOR(benchmark_function, floor_function)                           \
    [[maybe_unused]] static const int BENCH_CONCAT(bench_floor_pair_, __LINE__) = \
        ::bench::compare_with_floor(#benchmark_function, #floor_function)
#define BENCH_SIZES(benchmark_function, small, large)                             \
    [[maybe_unused]] static const int BENCH_CONCAT(bench_size_pair_, __LINE__) = \
        ::bench::compare_sizes(#benchmark_function, small, large)
