// Writing a generated drawing of 1,000,000 entities as an AC1032 DWG file
// through the DWG writer, and writing the same bytes with a plain 8 KiB
// buffered writer in the same run. The counters give both speeds in MB/s
// and the ratio of the writer's time to the plain write's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <vector>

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

void BM_DwgWriter(benchmark::State& state) {
    const plotwerk::CadDocument& doc = drawing();
    const int fd = bench::open_scratch("dwg_write_bench");
    using Clock = std::chrono::steady_clock;
    double writer_seconds = 0, plain_seconds = 0, megabytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto bytes = plotwerk::io::dwg::dwg_writer::write_to_vec(doc);
        if (!bytes || !plain_write(fd, *bytes)) {
            state.SkipWithError("write failed");
            break;
        }
        const auto written = Clock::now();
        if (!plain_write(fd, *bytes)) state.SkipWithError("plain write failed");
        const auto copied = Clock::now();
        writer_seconds += std::chrono::duration<double>(written - start).count();
        plain_seconds += std::chrono::duration<double>(copied - written).count();
        megabytes += static_cast<double>(bytes->size()) / 1e6;
    }
    ::close(fd);
    if (writer_seconds > 0 && plain_seconds > 0) {
        state.counters["writer_MB_per_s"] = megabytes / writer_seconds;
        state.counters["plain_write_MB_per_s"] = megabytes / plain_seconds;
        state.counters["writer_to_plain_time_ratio"] = writer_seconds / plain_seconds;
    }
}
BENCHMARK(BM_DwgWriter)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
