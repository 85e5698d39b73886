// DXF files of many small tables, read into a document, judged against a
// file of as many plain LINEs read the same way in the same run:
//   LayersInTablesOfTheirOwn    n LAYER tables of one layer each, in one
//                               TABLES section
//   LayersInSectionsOfTheirOwn  n TABLES sections of one LAYER table of one
//                               layer each
// The read puts each table in the file's order once, so each ratio stays
// within a small constant at every size; after the run the main prints the
// ratios to the floor and, for each shape, the time per record at the large
// size over that at the small one (1.00x is linear growth).
//
// Run: build/release/bench/bench_dxf_many_tables

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/floor_ratio.hpp"
#include "bench/made_once.hpp"
#include "bench/per_item.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"

namespace {

enum class Shape : std::uint8_t { PlainLines, LayersInTablesOfTheirOwn, LayersInSectionsOfTheirOwn };

constexpr std::uint64_t kFirst = 0x100;

std::string make(Shape shape, std::size_t n) {
    std::string s;
    auto out = std::back_inserter(s);
    const auto layer_table = [&](std::size_t i) {
        fmt::format_to(out, "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n5\n{:X}\n2\nL{}\n70\n0\n62\n7\n6\nContinuous\n0\nENDTAB\n",
                       kFirst + i, i);
    };
    switch (shape) {
        case Shape::PlainLines:
            s += "0\nSECTION\n2\nENTITIES\n";
            for (std::size_t i = 0; i < n; ++i)
                fmt::format_to(out, "0\nLINE\n5\n{:X}\n8\n0\n10\n{}\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n", kFirst + i, i);
            s += "0\nENDSEC\n";
            break;
        case Shape::LayersInTablesOfTheirOwn:
            s += "0\nSECTION\n2\nTABLES\n";
            for (std::size_t i = 0; i < n; ++i) layer_table(i);
            s += "0\nENDSEC\n";
            break;
        case Shape::LayersInSectionsOfTheirOwn:
            for (std::size_t i = 0; i < n; ++i) {
                s += "0\nSECTION\n2\nTABLES\n";
                layer_table(i);
                s += "0\nENDSEC\n";
            }
            break;
    }
    s += "0\nEOF\n";
    return s;
}

// The file of one shape and size, made once for its repetitions.
const std::vector<std::byte>& file(Shape shape, std::size_t n) { return bench::made_once(shape, n, make); }

void run(benchmark::State& state, Shape shape) {
    using namespace plotwerk::io::dxf::reader;
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::byte>& bytes = file(shape, n);
    for (auto _ : state) {
        auto reader = DxfReader::from_bytes(bytes);
        if (!reader) return state.SkipWithError("the reader failed");
        auto doc = std::move(*reader).read();
        if (!doc) return state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(doc->layers.size());
    }
    bench::time_per_item(state, "per_record_ns", static_cast<double>(n));
}

#define MANY_TABLES_SHAPE(name)                                                                          \
    void BM_##name(benchmark::State& state) { run(state, Shape::name); }                                 \
    BENCHMARK(BM_##name)->Arg(5'000)->Arg(20'000)->Arg(160'000)->Unit(benchmark::kMillisecond)          \
        ->Repetitions(bench::kRepetitions)

MANY_TABLES_SHAPE(PlainLines);
MANY_TABLES_SHAPE(LayersInTablesOfTheirOwn);
MANY_TABLES_SHAPE(LayersInSectionsOfTheirOwn);
BENCH_FLOOR(BM_LayersInTablesOfTheirOwn, BM_PlainLines);
BENCH_FLOOR(BM_LayersInSectionsOfTheirOwn, BM_PlainLines);
BENCH_SIZES(BM_PlainLines, 5'000, 160'000);
BENCH_SIZES(BM_LayersInTablesOfTheirOwn, 5'000, 160'000);
BENCH_SIZES(BM_LayersInSectionsOfTheirOwn, 5'000, 160'000);

}  // namespace
