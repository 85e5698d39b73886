// Converts the largest drawing of the shared corpus from DWG to DXF (read,
// write to memory), judged against reading the DXF of that drawing back:
// MB/s of the DWG file and the peak memory of each, the conversion's also
// as a multiple of the DWG file's size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/floor_ratio.hpp"
#include "bench/largest_corpus_drawing.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "support/file.hpp"

namespace {

using plotwerk::io::dwg::dwg_reader::DwgReader;

// The peak resident size is reset before a run and read after it, so each
// run reports its own peak (Linux: clear_refs 5 resets VmHWM).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peak_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

plotwerk::DxfResult<std::vector<std::uint8_t>> convert(const std::filesystem::path& input) {
    auto reader = DwgReader::from_file_with_options(input, {});
    if (!reader) return std::unexpected(std::move(reader.error()));
    auto doc = std::move(*reader).read();
    if (!doc) return std::unexpected(std::move(doc.error()));
    plotwerk::io::dxf::writer::DxfWriter writer{*doc};
    return writer.write_to_vec();
}

// The drawing's DWG file and its DXF, made once.
struct Input {
    std::filesystem::path dwg;
    double dwg_bytes = 0;
    std::vector<std::uint8_t> dxf;
    std::string error;
};

const Input& input() {
    static const Input in = [] {
        Input i;
        i.dwg = bench::largest_corpus_drawing();
        if (i.dwg.empty()) {
            i.error = "corpus not present";
            return i;
        }
        i.dwg_bytes = static_cast<double>(std::filesystem::file_size(i.dwg));
        if (auto dxf = convert(i.dwg)) {
            i.dxf = std::move(*dxf);
        } else {
            i.error = dxf.error().to_string();
        }
        return i;
    }();
    return in;
}

void report(benchmark::State& state, double peak) {
    const Input& in = input();
    state.SetLabel(in.dwg.filename().string());
    state.SetBytesProcessed(static_cast<std::int64_t>(in.dwg_bytes) * state.iterations());
    state.counters["peak_rss_bytes"] = peak;
    state.counters["peak_per_dwg_byte"] = peak / in.dwg_bytes;
}

void BM_DwgToDxfLargestCorpusDrawing(benchmark::State& state) {
    const Input& in = input();
    if (!in.error.empty()) {
        state.SkipWithError(in.error.c_str());
        return;
    }
    reset_peak();
    for (auto _ : state) {
        auto out = convert(in.dwg);
        benchmark::DoNotOptimize(out);
    }
    report(state, peak_bytes());
}
BENCHMARK(BM_DwgToDxfLargestCorpusDrawing)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

void BM_DxfReadLargestCorpusDrawing(benchmark::State& state) {
    const Input& in = input();
    if (!in.error.empty()) {
        state.SkipWithError(in.error.c_str());
        return;
    }
    reset_peak();
    for (auto _ : state) {
        auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(in.dxf)));
        if (!reader) {
            state.SkipWithError("reader refused the DXF");
            return;
        }
        auto doc = std::move(*reader).read();
        benchmark::DoNotOptimize(doc);
    }
    report(state, peak_bytes());
}
BENCHMARK(BM_DxfReadLargestCorpusDrawing)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

// Below 1: converting costs less than reading the drawing from DXF.
BENCH_FLOOR(BM_DwgToDxfLargestCorpusDrawing, BM_DxfReadLargestCorpusDrawing);

}  // namespace
