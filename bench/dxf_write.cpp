// Writing a generated drawing of 1,000,000 entities as text DXF into a file
// through the DXF writer, next to a plain buffered copy of the same bytes
// (one write per line). Compare the two MB/s figures (the writer should stay
// within 2x of the copy).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "bench/generated_drawing.hpp"
#include "bench/scratch_file.hpp"
#include "support/file.hpp"
#include "bench/floor_ratio.hpp"

namespace {

namespace dw = plotwerk::io::dxf::writer;

using bench::drawing;

// Times encoding the shared generated drawing as DXF into a scratch file, then times writing
// already rendered text of the same drawing one line at a time. In the first benchmark data passes
// from the encoder to the sink and on to the buffered file. The second renders into memory before
// its timed loop, so encoding stays out of its figure. Both set up their file writer with the same
// arguments and take the byte count from it, which keeps the two rates comparable.
void BM_DxfWriter(benchmark::State& state) {
    // The drawing is built on the first call; fetching it before the loop keeps that work out of
    // the measured time.
    const plotwerk::CadDocument& doc = drawing();
    const int fd = bench::open_scratch("dxf_write_bench");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bench::rewind(fd);
        support::file::BufferedWriter file(fd, 8192);
        dw::DxfSink sink(file);
        dw::DxfTextWriter encoder(sink, std::nullopt);
        // The order matters: the sink sits on top of the file, so it must be flushed first for its
        // remaining bytes to reach the file's last flush. The && chain stops at the first step
        // that fails.
        if (!dw::write_prepared_dxf(encoder, doc, plotwerk::DxfVersion::AC1032) || !sink.flush() || !file.flush())
            state.SkipWithError("write failed");
        bytes += file.bytes_written();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    ::close(fd);
}
BENCHMARK(BM_DxfWriter)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::kRepetitions);

void BM_PlainBufferedCopy(benchmark::State& state) {
    std::vector<std::uint8_t> rendered;
    {
        dw::DxfSink sink(rendered);
        dw::DxfTextWriter encoder(sink, std::nullopt);
        if (!dw::write_prepared_dxf(encoder, drawing(), plotwerk::DxfVersion::AC1032)) state.SkipWithError("render failed");
    }
    // This view borrows the vector's storage, so rendered must outlive it and not change while the
    // copy runs.
    const std::string_view text(reinterpret_cast<const char*>(rendered.data()), rendered.size());
    const int fd = bench::open_scratch("dxf_write_bench");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bench::rewind(fd);
        support::file::BufferedWriter file(fd, 8192);
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t end = text.find('\n', pos);
            // The newline belongs to its line, and a last line without one runs to the end of the
            // text. For "0\nEOF\n" the pieces are [0, 2) and [2, 6).
            end = end == std::string_view::npos ? text.size() : end + 1;
            if (!file.write(text.substr(pos, end - pos))) state.SkipWithError("copy failed");
            pos = end;
        }
        (void)file.flush();
        bytes += file.bytes_written();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    ::close(fd);
}
BENCHMARK(BM_PlainBufferedCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::kRepetitions);

BENCH_FLOOR(BM_DxfWriter, BM_PlainBufferedCopy);

}  // namespace
