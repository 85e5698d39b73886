// Reads a text DXF that the benchmark generates (lines, arcs, texts and
// polylines with handles and layers) into a document. Reports bytes per
// second and the peak resident memory of the read (the input buffer
// included, the generation of the input not) against the input size; the
// sizes double to show that time and memory grow with the input. Counting
// the lines of the same bytes is the floor it is judged against.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/floor_ratio.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"

namespace {

using namespace plotwerk::io::dxf::reader;

// The generated input.
std::vector<std::byte> make_drawing(std::size_t megabytes) {
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    const std::size_t target = megabytes << 20;
    for (std::uint64_t i = 0; s.size() < target; ++i) {
        const double x = static_cast<double>(i % 100000) * 0.125 + 1000.0 / static_cast<double>(i % 97 + 1);
        const std::uint64_t h = 4 * i + 0x100;
        switch (i % 4) {
            case 0:
                s += fmt::format("  0\nLINE\n  5\n{:X}\n100\nAcDbEntity\n  8\nWalls\n 62\n7\n100\nAcDbLine\n"
                                 " 10\n{}\n 20\n{}\n 30\n0.0\n 11\n{}\n 21\n{}\n 31\n0.0\n",
                                 h, x, x * 0.75, x + 12.5, x * 0.75 - 3.0);
                break;
            case 1:
                s += fmt::format("  0\nARC\n  5\n{:X}\n100\nAcDbEntity\n  8\nWalls\n100\nAcDbCircle\n"
                                 " 10\n{}\n 20\n{}\n 30\n0.0\n 40\n{}\n100\nAcDbArc\n 50\n15.0\n 51\n{}\n",
                                 h, x, -x, 1.0 + x * 0.01, 90.0 + static_cast<double>(i % 180));
                break;
            case 2:
                s += fmt::format("  0\nTEXT\n  5\n{:X}\n100\nAcDbEntity\n  8\nAnnotation\n100\nAcDbText\n"
                                 " 10\n{}\n 20\n{}\n 30\n0.0\n 40\n2.5\n  1\nRoom {}\n",
                                 h, x, -x * 0.5, i);
                break;
            default:
                s += fmt::format("  0\nPOLYLINE\n  5\n{:X}\n  8\nWalls\n 66\n1\n 70\n1\n"
                                 "  0\nVERTEX\n  5\n{:X}\n 10\n{}\n 20\n{}\n"
                                 "  0\nVERTEX\n  5\n{:X}\n 10\n{}\n 20\n{}\n  0\nSEQEND\n",
                                 h, h + 1, x, x, h + 2, x + 1, x - 1);
                break;
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    const auto* b = reinterpret_cast<const std::byte*>(s.data());
    return std::vector<std::byte>(b, b + s.size());
}

// The input of one size, made once for the repetitions of that size; the
// input of another size is dropped first, so that it does not count in the
// resident memory the read is judged by.
const std::vector<std::byte>& drawing(std::size_t megabytes) {
    static std::size_t made = 0;
    static std::vector<std::byte> bytes;
    if (made != megabytes) {
        std::vector<std::byte>().swap(bytes);
        bytes = make_drawing(megabytes);
        made = megabytes;
    }
    return bytes;
}

// Linux keeps the process's high-water mark in /proc/self/status (VmHWM);
// writing "5" to /proc/self/clear_refs resets it to the current size, so
// the read's own peak can be taken apart from the input's generation.
bool reset_peak_resident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

double peak_resident_megabytes() {
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        double kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtod(line + 6, nullptr);
        std::fclose(f);
        if (kb >= 0) return kb / 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_ReadDocument(benchmark::State& state) {
    const std::vector<std::byte>& bytes = drawing(static_cast<std::size_t>(state.range(0)));
    std::size_t entities = 0;
    const bool peak_is_the_reads = reset_peak_resident();
    for (auto _ : state) {
        auto reader = DxfReader::from_bytes(bytes);
        if (!reader) {
            state.SkipWithError("reader refused the input");
            return;
        }
        auto doc = std::move(*reader).read();
        if (!doc) {
            state.SkipWithError("read failed");
            return;
        }
        entities = doc->entities.size();
        benchmark::DoNotOptimize(entities);
    }
    state.counters["entities"] = static_cast<double>(entities);
    const double peak = peak_resident_megabytes();
    const double input = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["peak_rss_mb"] = peak;
    state.counters["input_mb"] = input;
    state.counters["peak_per_input"] = peak / input;
    if (!peak_is_the_reads) state.SetLabel("peak includes the input's generation");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadDocument)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(bench::kRepetitions);

void BM_CountLines(benchmark::State& state) {
    const std::vector<std::byte>& bytes = drawing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(bench::count_lines(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CountLines)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

BENCH_FLOOR(BM_ReadDocument, BM_CountLines);

}  // namespace
