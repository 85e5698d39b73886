// Reference resolution after reading over generated drawings of 1 M and
// 5 M entities: lines read without owners, one in a thousand sharing its
// handle with an xrecord that must be renumbered (so the remapping walks
// every entity). Time should grow linearly: the counter "per_entity_ns"
// makes the two sizes comparable, and after the run the main prints the
// time per entity at 5 M over that at 1 M. The floor is one pass that only
// touches every entity of the same drawing (its handle and owner), which
// shows what the memory of a drawing that size costs by itself. Each size
// runs kRepetitions times, one pass each, and the ratios are those of the
// medians.

#include <benchmark/benchmark.h>

#include "bench/floor_ratio.hpp"
#include "bench/over_generated.hpp"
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

// Times `pass` over a drawing of state.range(0) entities.
template <typename Pass>
void over_generated(benchmark::State& state, Pass pass) {
    bench::over_generated(state, generated, pass, "per_entity_ns");
}

void BM_ResolveReferences(benchmark::State& state) {
    over_generated(state, [](plotwerk::CadDocument& doc) {
        plotwerk::passes::resolve_references(doc);
        benchmark::DoNotOptimize(doc.next_handle());
    });
}
BENCHMARK(BM_ResolveReferences)->Arg(1'000'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::kRepetitions);

void BM_TouchEntities(benchmark::State& state) {
    over_generated(state, [](plotwerk::CadDocument& doc) {
        std::uint64_t sum = 0;
        for (const plotwerk::SharedEntity& e : doc.entities) sum += e->handle().value ^ e->common().owner_handle.value;
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_TouchEntities)->Arg(1'000'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::kRepetitions);

}  // namespace

BENCH_FLOOR(BM_ResolveReferences, BM_TouchEntities);
BENCH_SIZES(BM_ResolveReferences, 1'000'000, 5'000'000);
BENCH_SIZES(BM_TouchEntities, 1'000'000, 5'000'000);
