// Reference resolution after reading over generated drawings of 1 M and
// 5 M entities: lines read without owners, one in a thousand sharing its
// handle with an xrecord that must be renumbered (so the remapping walks
// every entity). Time should grow linearly; the counter "per_entity_ns"
// makes the two sizes comparable.

#include <benchmark/benchmark.h>

#include <optional>

#include "plotwerk/document.hpp"
#include "plotwerk/passes/resolve_references.hpp"

namespace {

// A drawing as a reader leaves it. Each run builds its own, so only one
// drawing of the size being measured is alive at a time.
plotwerk::CadDocument generated(std::int64_t count) {
    plotwerk::CadDocument d;
    d.entities.reserve(static_cast<std::size_t>(count));
    d.entity_index.reserve(static_cast<std::size_t>(count));
    const std::uint64_t first = 0x1000;
    for (std::int64_t k = 0; k < count; ++k) {
        plotwerk::Line l = plotwerk::Line::between({k * 0.5, 1, 0}, {k * 0.5 + 1, 2, 0});
        l.common.handle = plotwerk::Handle(first + static_cast<std::uint64_t>(k));
        if (k % 2 == 0) l.common.rare_fields_mut().xdictionary_handle = plotwerk::Handle(first + static_cast<std::uint64_t>(k / 1000 * 1000));
        (void)d.add_loaded_entity(plotwerk::EntityType(std::move(l)));
        if (k % 1000 == 0) {
            plotwerk::XRecord x;
            x.handle = plotwerk::Handle(first + static_cast<std::uint64_t>(k));
            x.owner_handle = d.header.named_objects_dictionary;
            d.objects.insert_or_assign(x.handle, std::move(x));
        }
    }
    return d;
}

void BM_ResolveReferences(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<plotwerk::CadDocument> doc;
        doc.emplace(generated(state.range(0)));
        state.ResumeTiming();
        plotwerk::passes::resolve_references(*doc);
        benchmark::DoNotOptimize(doc->next_handle);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["per_entity_ns"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResolveReferences)->Arg(1'000'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
