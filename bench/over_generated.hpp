#pragma once
// Times a pass over a drawing made anew (and dropped) outside the timing
// for each iteration, so that only one drawing of the size measured is
// alive at a time. The counter `counter` gives the time per item, for
// items_per_arg items per unit of the benchmark's argument.

#include <benchmark/benchmark.h>

#include <optional>

#include "bench/per_item.hpp"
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
    time_per_item(state, counter, static_cast<double>(state.range(0)) * items_per_arg);
}

}  // namespace bench
