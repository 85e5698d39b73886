// Converts the largest drawing of the shared corpus from DWG to DXF (read,
// write to memory) and, in the same run, reads the DXF of that drawing
// back: MB/s of the DWG file, peak memory of each phase and how the
// conversion's time compares with reading the same drawing from DXF.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "bench/largest_corpus_drawing.hpp"
#include "support/file.hpp"

namespace {

using plotwerk::io::dwg::dwg_reader::DwgReader;

// The peak resident size is reset before a phase and read after it, so each
// phase reports its own peak (Linux: clear_refs 5 resets VmHWM).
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

void BM_DwgToDxfLargestCorpusDrawing(benchmark::State& state) {
    const auto input = bench::largest_corpus_drawing();
    if (input.empty()) {
        state.SkipWithError("corpus not present");
        return;
    }
    const double file_bytes = static_cast<double>(std::filesystem::file_size(input));
    auto dxf = convert(input);
    if (!dxf) {
        state.SkipWithError(dxf.error().to_string().c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    // The same drawing read from its DXF, timed the same number of times.
    reset_peak();
    double dxf_seconds = 0;
    int dxf_runs = 0;
    for (; dxf_runs < 3; ++dxf_runs) {
        const auto start = Clock::now();
        auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(*dxf)));
        if (!reader) break;
        auto doc = std::move(*reader).read();
        benchmark::DoNotOptimize(doc);
        dxf_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double dxf_peak = peak_bytes();

    reset_peak();
    double seconds = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto out = convert(input);
        benchmark::DoNotOptimize(out);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++runs;
    }
    const double peak = peak_bytes();
    state.SetLabel(input.filename().string());
    state.SetBytesProcessed(static_cast<std::int64_t>(file_bytes) * runs);
    state.counters["dwg_MB_per_s"] = runs ? file_bytes * static_cast<double>(runs) / seconds / 1e6 : 0;
    state.counters["peak_rss_bytes"] = peak;
    state.counters["peak_per_file_byte"] = peak / file_bytes;
    state.counters["dxf_read_ms"] = dxf_runs ? dxf_seconds / dxf_runs * 1e3 : 0;
    state.counters["dxf_read_peak_rss_bytes"] = dxf_peak;
    // Below 1: converting costs less than reading the drawing from DXF.
    state.counters["time_ratio_to_dxf_read"] = runs && dxf_runs ? (seconds / static_cast<double>(runs)) / (dxf_seconds / dxf_runs) : 0;
    state.counters["peak_ratio_to_dxf_read"] = dxf_peak > 0 ? peak / dxf_peak : 0;
}
BENCHMARK(BM_DwgToDxfLargestCorpusDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
