// Ear clipping on rings that the benchmark makes: a convex polygon (every
// corner an ear) and a zig-zag rim with a hole (half the corners reflex).
// Doubling the point count shows how the work grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/triangulate.hpp"

namespace {

using support::triangulate::Point;

std::vector<Point> ring(std::size_t n, double inner, double outer) {
    std::vector<Point> r;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        const double radius = i % 2 ? outer : inner;
        r.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return r;
}

void BM_Convex(benchmark::State& state) {
    const auto points = ring(static_cast<std::size_t>(state.range(0)), 10, 10);
    for (auto _ : state) benchmark::DoNotOptimize(support::triangulate::triangulate(points, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Convex)->RangeMultiplier(2)->Range(64, 4096)->Complexity();

void BM_ZigZagWithHole(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto points = ring(n, 9, 10);
    const std::size_t starts[] = {points.size()};
    for (const Point& p : ring(n / 4, 3, 3)) points.push_back({-p.x, p.y});
    for (auto _ : state) benchmark::DoNotOptimize(support::triangulate::triangulate(points, starts));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ZigZagWithHole)->RangeMultiplier(2)->Range(64, 4096)->Complexity();

}  // namespace
