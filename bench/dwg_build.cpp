// Builds the largest drawing of the shared corpus from its sections:
// records per second, and the peak memory of the process against the size
// of the file.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>

#include "bench/largest_corpus_drawing.hpp"
#include "plotwerk/io/dwg/tests/dwg_build_fixture.hpp"
#include "support/file.hpp"

namespace {

// Returns null both when no drawing is found and when reading it fails, and sets name only on
// success. The bytes are shared and const, so one copy serves all iterations.
std::shared_ptr<const std::vector<std::byte>> largest_corpus_drawing(std::string& name) {
    const auto best = bench::largest_corpus_drawing();
    if (best.empty()) return nullptr;
    auto bytes = support::file::read_file(best, 64u << 20);
    if (!bytes) return nullptr;
    name = best.filename().string();
    return std::make_shared<const std::vector<std::byte>>(std::move(*bytes));
}

// The file is loaded before the timed loop, so disk reading stays out of the measured time.
void BM_DwgBuildLargestCorpusDrawing(benchmark::State& state) {
    std::string name;
    const auto file = largest_corpus_drawing(name);
    if (!file) {
        state.SkipWithError("corpus not present");
        return;
    }
    std::uint64_t records = 0;
    for (auto _ : state) {
        auto built = plotwerk::io::dwg::testing::build_dwg_file(file);
        if (!built) {
            state.SkipWithError(built.error().to_string().c_str());
            return;
        }
        // Summed over all iterations, because kIsRate divides the total by the elapsed time of the
        // whole run.
        records += built->outcome.records;
        benchmark::DoNotOptimize(built->document.entities.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes: 200,000 becomes 204,800,000 bytes. It is the high-water
    // mark since the process started, so it includes the loaded file and never falls between runs.
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
    state.SetLabel(name);
    state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = static_cast<double>(file->size());
    state.counters["peak_rss_bytes"] = peak;
    state.counters["peak_per_file_byte"] = peak / static_cast<double>(file->size());
}
BENCHMARK(BM_DwgBuildLargestCorpusDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
