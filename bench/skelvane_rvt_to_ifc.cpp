// to-ifc on the largest Revit file of the shared corpus: wall time per
// conversion and the process's peak resident memory, next to opening the
// same file and inflating its partitions. Without the corpus the
// benchmark is not registered. The output is written to memory where the
// system offers it (see output_directory).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/floor_ratio.hpp"
#include "bench/rvt_corpus.hpp"
#include "skelvane_rvt/export.hpp"

namespace {

namespace fs = std::filesystem;

// Where the output goes: a memory-backed directory where there is one. The
// conversion commits its output with a flush to the device, and on a disk
// that wait is the device's and the other traffic's on it, not the
// converter's: it moved the wall time by a tenth from run to run.
fs::path output_directory() {
    std::error_code ec;
    const fs::path memory = "/dev/shm";
    if (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) return memory;
    return fs::temp_directory_path();
}

void to_ifc(benchmark::State& state, const fs::path& input) {
    const fs::path output = output_directory() / ("skelvane_bench_" + std::to_string(::getpid()) + ".ifc");
    for (auto _ : state) {
        const auto outcome = skelvane_rvt::to_ifc(input, output, skelvane_rvt::export_);
        if (outcome.status != 0) {
            state.SkipWithError(outcome.error_line.c_str());
            break;
        }
    }
    std::error_code ec;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(input, ec)));
    fs::remove(output, ec);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

const bool registered = [] {
    const fs::path input = bench::largest_corpus_rvt();
    if (input.empty()) {
        std::fprintf(stderr, "no Revit corpus file: the to-ifc benchmark is left out\n");
        return false;
    }
    benchmark::RegisterBenchmark(("to_ifc/" + input.filename().string()).c_str(),
                                 [input](benchmark::State& s) { to_ifc(s, input); })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    benchmark::RegisterBenchmark(("inflate_partitions/" + input.filename().string()).c_str(),
                                 [input](benchmark::State& s) { bench::inflate_partitions(s, input); })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(bench::kRepetitions);
    bench::compare_with_floor("to_ifc", "inflate_partitions");
    return true;
}();

}  // namespace
