// One LINE whose extended data holds n applications, in a file where one
// application's name must be cleaned for DWG ("MY|APP", which is then
// "MYAPP", the name of another, so that it is written under a name of its
// own), taken as `to-dwg` takes it (the DXF read, then written as DWG, in
// memory), at 40,000 and 160,000 applications, judged against a file of as
// many plain LINEs through the same road in the same run. The write finds
// each record's application by lookup, so the ratio stays within a small
// constant at both sizes; after the run the main prints the ratios to the
// floor and the time per application at 160,000 over that at 40,000
// (1.00x is linear growth).
//
// Run: build/release/bench/bench_dwg_xdata_applications

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "bench/floor_ratio.hpp"
#include "bench/made_once.hpp"
#include "bench/per_item.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"

namespace {

enum class Shape { PlainLines, ApplicationsOfOneLine };

constexpr std::uint64_t kFirst = 0x100;

void add_appid(std::string& s, std::uint64_t handle, std::string_view name) {
    fmt::format_to(std::back_inserter(s),
                   "0\nAPPID\n5\n{:X}\n330\n9\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\n{}\n70\n0\n",
                   handle, name);
}

void add_line(std::string& s, std::uint64_t handle) {
    fmt::format_to(std::back_inserter(s), "0\nLINE\n5\n{:X}\n", handle);
    s += "8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
}

std::string make(Shape shape, std::size_t n) {
    std::string tables, entities;
    if (shape == Shape::PlainLines) {
        for (std::size_t i = 0; i < n; ++i) add_line(entities, kFirst + i);
    } else {
        // The applications after the LINE's handle: "MY|APP", "MYAPP", then
        // n - 2 of plain names; the LINE holds a value of each.
        std::uint64_t h = kFirst + 1;
        add_appid(tables, h++, "MY|APP");
        add_appid(tables, h++, "MYAPP");
        for (std::size_t i = 2; i < n; ++i) add_appid(tables, h++, fmt::format("APP{}", i));
        add_line(entities, kFirst);
        entities += "1001\nMY|APP\n1070\n1\n1001\nMYAPP\n1070\n2\n";
        for (std::size_t i = 2; i < n; ++i) fmt::format_to(std::back_inserter(entities), "1001\nAPP{}\n1070\n{}\n", i, i);
    }
    return fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n"
                       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n5\n9\n{}0\nENDTAB\n0\nENDSEC\n"
                       "0\nSECTION\n2\nENTITIES\n{}0\nENDSEC\n0\nEOF\n",
                       tables, entities);
}

bool convert(const std::vector<std::byte>& dxf) {
    using namespace plotwerk::io;
    auto reader = dxf::reader::DxfReader::from_bytes(dxf);
    if (!reader) return false;
    auto doc = std::move(*reader).read();
    if (!doc) return false;
    doc->version = plotwerk::DxfVersion::AC1032;
    auto dwg_bytes = dwg::dwg_writer::write_to_vec(*doc);
    if (!dwg_bytes) return false;
    benchmark::DoNotOptimize(dwg_bytes->data());
    return true;
}

void run(benchmark::State& state, Shape shape) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::byte>& bytes = bench::made_once(shape, n, make);
    for (auto _ : state)
        if (!convert(bytes)) {
            state.SkipWithError("the conversion failed");
            break;
        }
    bench::time_per_item(state, "per_record_ns", static_cast<double>(n));
}

void BM_PlainLines(benchmark::State& state) { run(state, Shape::PlainLines); }
void BM_ApplicationsOfOneLine(benchmark::State& state) { run(state, Shape::ApplicationsOfOneLine); }

BENCHMARK(BM_PlainLines)->Arg(40'000)->Arg(160'000)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);
BENCHMARK(BM_ApplicationsOfOneLine)
    ->Arg(40'000)
    ->Arg(160'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench::kRepetitions);
BENCH_FLOOR(BM_ApplicationsOfOneLine, BM_PlainLines);
BENCH_SIZES(BM_PlainLines, 40'000, 160'000);
BENCH_SIZES(BM_ApplicationsOfOneLine, 40'000, 160'000);

}  // namespace
