// Writing a generated drawing of 1,000,000 entities as an AC1032 DWG file
// through the DWG writer (the bytes made, then written to a file), judged
// against writing the same bytes with a plain 8 KiB buffered writer. The
// counters give both speeds in MB/s.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/floor_ratio.hpp"
#include "bench/generated_drawing.hpp"
#include "bench/scratch_file.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "support/file.hpp"

namespace {

using bench::drawing;

bool plain_write(int fd, const std::vector<std::byte>& bytes) {
    bench::rewind(fd);
    support::file::BufferedWriter file(fd, 8192);
    constexpr std::size_t kChunk = 4096;
    for (std::size_t pos = 0; pos < bytes.size(); pos += kChunk)
        if (!file.write(std::span(bytes).subspan(pos, std::min(kChunk, bytes.size() - pos)))) return false;
    return file.flush().has_value();
}

void report_speed(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_DwgWriter(benchmark::State& state) {
    const plotwerk::CadDocument& doc = drawing();
    const int fd = bench::open_scratch("dwg_write_bench");
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = plotwerk::io::dwg::dwg_writer::write_to_vec(doc);
        if (!bytes || !plain_write(fd, *bytes)) {
            state.SkipWithError("write failed");
            break;
        }
        size = bytes->size();
    }
    ::close(fd);
    report_speed(state, size);
}
// The writer may compress pages on helper threads: its CPU time is that of
// the whole process, so that the ratio counts their work too.
BENCHMARK(BM_DwgWriter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(bench::kRepetitions)
    ->MeasureProcessCPUTime();

void BM_PlainWrite(benchmark::State& state) {
    static const auto bytes = plotwerk::io::dwg::dwg_writer::write_to_vec(drawing());
    if (!bytes) {
        state.SkipWithError("write failed");
        return;
    }
    const int fd = bench::open_scratch("dwg_write_bench");
    for (auto _ : state)
        if (!plain_write(fd, *bytes)) state.SkipWithError("plain write failed");
    ::close(fd);
    report_speed(state, bytes->size());
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

BENCH_FLOOR(BM_DwgWriter, BM_PlainWrite);

}  // namespace
