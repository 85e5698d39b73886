#pragma once
// The counter that gives a benchmark's time per item: its time over the
// items one iteration handles (the same figure for every repetition).

#include <benchmark/benchmark.h>

#include <cstddef>

namespace bench {

inline void time_per_item(benchmark::State& state, const char* counter, double items) {
    state.counters[counter] = benchmark::Counter(items * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

}  // namespace bench
