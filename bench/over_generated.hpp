#pragma once
// Times a pass over a drawing made anew (and dropped) outside the timing
// for each iteration, so that only one drawing of the size measured is
// alive at a time. The counter `counter` gives the time per item, for
// items_per_arg items per unit of the benchmark's argument.

#include <benchmark/benchmark.h>

#include <optional>

#include "plotwerk/document.hpp"

namespace bench {

template <typename Make, typename Pass>
void over_generated(benchmark::State& state, Make&& make, Pass&& pass, const char* counter, double items_per_arg = 1) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<plotwerk::CadDocument> doc;
        doc.emplace(make(state.range(0)));
        state.ResumeTiming();
        pass(*doc);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters[counter] =
        benchmark::Counter(static_cast<double>(state.range(0)) * items_per_arg * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace bench
