// Reads a text DXF that the benchmark generates (LINE and TEXT entities with
// handles, layers and coordinates) pair by pair, next to a plain count of its
// lines with memchr over the same bytes. Pairs are read as the section
// readers get them: from the stream the DXF reader builds (the extended-data
// recorder over the text reader), each into the one pair a record loop reads
// into, a number parsed only when a reader asks; the same with every number
// asked for; each as a pair of its own (read_pair, which the readers that
// keep every pair still take); and as views into the read buffer, the layer
// below that every read goes through. All report bytes per second; the pair
// reader should stay within a small factor of counting lines, and the sizes
// double to show that the time grows with the input.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "bench/floor_ratio.hpp"

namespace {

using namespace plotwerk::io::dxf::reader;

const std::vector<std::byte>& drawing(std::size_t megabytes) {
    static std::map<std::size_t, std::vector<std::byte>> cache;
    auto& out = cache[megabytes];
    if (!out.empty()) return out;
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    const std::size_t target = megabytes << 20;
    for (std::uint64_t i = 0; s.size() < target; ++i) {
        double x = static_cast<double>(i % 100000) * 0.125 + 1000.0 / static_cast<double>(i % 97 + 1);
        if (i % 4 == 3) {
            s += fmt::format(
                "  0\nTEXT\n  5\n{:X}\n330\n1F\n100\nAcDbEntity\n  8\nAnnotation\n100\nAcDbText\n"
                " 10\n{}\n 20\n{}\n 30\n0.0\n 40\n2.5\n  1\nRoom {} ^J level\n",
                i + 0x100, x, -x * 0.5, i);
        } else {
            s += fmt::format(
                "  0\nLINE\n  5\n{:X}\n330\n1F\n100\nAcDbEntity\n  8\nWalls\n 62\n7\n100\nAcDbLine\n"
                " 10\n{}\n 20\n{}\n 30\n0.0\n 11\n{}\n 21\n{}\n 31\n0.0\n",
                i + 0x100, x, x * 0.75, x + 12.5, x * 0.75 - 3.0);
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    auto b = reinterpret_cast<const std::byte*>(s.data());
    out.assign(b, b + s.size());
    return out;
}

// Reads the drawing to its end, each pair through read_one, from the
// stream the DXF reader builds over a text file.
template <typename ReadOne>
void read_every_pair(benchmark::State& state, ReadOne read_one) {
    const auto& bytes = drawing(static_cast<std::size_t>(state.range(0)));
    std::uint64_t pairs = 0;
    for (auto _ : state) {
        auto recorder = std::make_unique<XDataRecorder>(
            std::make_unique<DxfTextReader>(std::make_unique<MemorySource>(std::span<const std::byte>(bytes))));
        // Held as the section readers hold it, its type hidden from the
        // compiler, so that nothing is devirtualised here that is not there.
        XDataRecorder* stream = recorder.get();
        benchmark::DoNotOptimize(stream);
        LentPair pair(*stream);
        pairs = 0;
        while (read_one(*stream, pair.get())) ++pairs;
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void BM_ReadPairs(benchmark::State& state) {
    read_every_pair(state, [](DxfStreamReader& stream, plotwerk::DxfCodePair& pair) {
        auto more = stream.read_pair_into(pair);
        if (!more || !*more) return false;
        benchmark::DoNotOptimize(pair.value.data());
        return true;
    });
}
BENCHMARK(BM_ReadPairs)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

void BM_ReadPairsParsed(benchmark::State& state) {
    read_every_pair(state, [](DxfStreamReader& stream, plotwerk::DxfCodePair& pair) {
        auto more = stream.read_pair_into(pair);
        if (!more || !*more) return false;
        benchmark::DoNotOptimize(pair.parsed());
        return true;
    });
}
BENCHMARK(BM_ReadPairsParsed)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

void BM_ReadPairsOwned(benchmark::State& state) {
    read_every_pair(state, [](DxfStreamReader& stream, plotwerk::DxfCodePair&) {
        auto p = stream.read_pair();
        if (!p || !*p) return false;
        benchmark::DoNotOptimize((*p)->value.data());
        return true;
    });
}
BENCHMARK(BM_ReadPairsOwned)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

void BM_ReadPairViews(benchmark::State& state) {
    read_every_pair(state, [](XDataRecorder& stream, plotwerk::DxfCodePair&) {
        auto p = static_cast<DxfTextReader&>(stream.inner()).read_view();
        if (!p || !*p) return false;
        benchmark::DoNotOptimize((*p)->code);
        benchmark::DoNotOptimize((*p)->value.data());
        return true;
    });
}
BENCHMARK(BM_ReadPairViews)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

void BM_CountLines(benchmark::State& state) {
    const auto& bytes = drawing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(bench::count_lines(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CountLines)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

BENCH_FLOOR(BM_ReadPairs, BM_CountLines);
BENCH_FLOOR(BM_ReadPairsParsed, BM_CountLines);
BENCH_FLOOR(BM_ReadPairsOwned, BM_CountLines);
BENCH_FLOOR(BM_ReadPairViews, BM_CountLines);

}  // namespace
