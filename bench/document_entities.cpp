// Adding many entities to a drawing: time per entity and bytes per entity.
// Run with 2,500,000 and 5,000,000 entities; twice the entities should take
// about twice the time.

#include <malloc.h>

#include <benchmark/benchmark.h>

#include "plotwerk/document.hpp"

namespace {

std::size_t heap_in_use() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

void BM_AddEntities(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    double bytes_per_entity = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<plotwerk::CadDocument>();
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        for (std::size_t i = 0; i < count; ++i) {
            double x = static_cast<double>(i);
            auto h = doc->add_entity(plotwerk::Line::between({x, 0, 0}, {x, 1, 0}));
            benchmark::DoNotOptimize(h);
        }
        state.PauseTiming();
        bytes_per_entity = static_cast<double>(heap_in_use() - before) / static_cast<double>(count);
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["bytes_per_entity"] = bytes_per_entity;
}

}  // namespace

BENCHMARK(BM_AddEntities)->Arg(2'500'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
