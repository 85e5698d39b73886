// The architectural strip over generated drawings of 10,000 and 100,000
// bare architectural records of each kind: entities (replaced by their
// preview lines) and objects (removed), each beside a line and an xrecord
// that stay. The floor walks the same records once, looking at each class
// name. After the run the main prints the time per record at 100,000 over
// that at 10,000 (1.00x is linear; a pass per record would give about 10x)
// and each size's ratio to the floor.

#include <benchmark/benchmark.h>

#include "bench/floor_ratio.hpp"
#include "bench/over_generated.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/entities/solid_passes.hpp"

namespace {

plotwerk::CadDocument generated(std::int64_t count) {
    plotwerk::CadDocument d;
    d.entities.reserve(static_cast<std::size_t>(count) * 2);
    for (std::int64_t k = 0; k < count; ++k) {
        const double x = static_cast<double>(k);
        plotwerk::ExtendedEntity wall;
        wall.data.variant = plotwerk::ExtendedEntityData::Variant::Named;
        wall.data.class_name = "AecDbWall";
        wall.data.arch_point_lists = {{{x, 0, 0}, {x, 1, 0}}};
        (void)d.add_entity(std::move(wall));
        (void)d.add_entity(plotwerk::Line::between({x, 2, 0}, {x, 3, 0}));
        for (const bool bare : {true, false}) {
            auto h = d.allocate_handle();
            if (!h) return d;
            if (bare) {
                d.objects.insert_or_assign(*h, plotwerk::ArchObject::make("AecDbWallStyle", *h, d.header.named_objects_dictionary));
            } else {
                plotwerk::XRecord kept;
                kept.handle = *h;
                kept.owner_handle = d.header.named_objects_dictionary;
                d.objects.insert_or_assign(*h, std::move(kept));
            }
        }
    }
    return d;
}

// Four records per unit of the argument: two entities, two objects.
template <typename Pass>
void run_over_generated(benchmark::State& state, Pass&& pass) {
    bench::over_generated(state, generated, pass, "per_record_ns", 4);
}

void BM_ArchStrip(benchmark::State& state) {
    run_over_generated(state, [&](plotwerk::CadDocument& doc) {
        const auto counts = plotwerk::arch::strip(doc);
        if (counts.first != static_cast<std::uint64_t>(state.range(0)) ||
            counts.second != static_cast<std::uint64_t>(state.range(0)))
            state.SkipWithError("not every bare record was stripped");
        benchmark::DoNotOptimize(doc.entities.size());
    });
}
BENCHMARK(BM_ArchStrip)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WalkRecords(benchmark::State& state) {
    run_over_generated(state, [](const plotwerk::CadDocument& doc) {
        std::size_t architectural = 0;
        for (const plotwerk::SharedEntity& e : doc.entities)
            if (const auto* x = e->get_if<plotwerk::ExtendedEntity>())
                architectural += plotwerk::arch::is_architecture_class(x->data.class_name);
        for (const auto& [h, o] : doc.objects)
            if (const auto* a = o.get_if<plotwerk::ArchObject>())
                architectural += plotwerk::arch::is_architecture_class(a->data.class_name);
        benchmark::DoNotOptimize(architectural);
    });
}
BENCHMARK(BM_WalkRecords)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCH_FLOOR(BM_ArchStrip, BM_WalkRecords);
BENCH_SIZES(BM_ArchStrip, 10'000, 100'000);
BENCH_SIZES(BM_WalkRecords, 10'000, 100'000);
