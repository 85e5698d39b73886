// Writing a generated IFC model of 1,000,000 entity lines through the STEP
// writer into a file, next to a plain buffered copy of the same bytes.
// Compare the two MB/s figures (the writer should stay within 2x of the copy).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "rvt/ifc/step_writer.hpp"
#include "bench/scratch_file.hpp"
#include "support/file.hpp"
#include "bench/floor_ratio.hpp"

namespace {

namespace sw = rvt::ifc::step_writer;

// Measures the STEP writer in two ways: on a synthetic mix of entity lines emitted directly, and
// on a wall model passed through the header and data emitters. In both, text goes from the writer
// to a sink and then to a buffered scratch file, and finishing the writer must precede the file
// flush. A third benchmark copies text prepared in memory to give the direct mix a floor. The wall
// model has no floor and is reported alone.
constexpr int kEntities = 1'000'000;

// One model-like mix: points, directions, placements, property values.
void write_entities(sw::StepWriter& w) {
    // Each pass emits four lines, hence the step of 4: 250,000 passes give 1,000,000 lines. At k =
    // 4, x is 1.0 and the point's coordinates are 0.3048, -1 and 1.5.
    for (int k = 0; k < kEntities; k += 4) {
        const double x = k * 0.25;
        const auto p = w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{},{}))"), sw::R6{x * 0.3048}, sw::R6{-x}, sw::R6{1.5});
        const auto d = w.emit(FMT_COMPILE("IFCDIRECTION((0.,0.,1.))"));
        // The placement refers to the two lines before it by the ids their emit calls returned, so
        // those must be emitted first.
        w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},$)"), p, d);
        // The apostrophes in the second value give the escaping something to do, since a STEP
        // string delimits its text with that character.
        w.emit(FMT_COMPILE("IFCPROPERTYSINGLEVALUE('{}',$,IFCLABEL('{}'),$)"), sw::Escaped{"Name"}, sw::Escaped{"Wall 'A'"});
    }
}

void BM_StepWriter(benchmark::State& state) {
    const int fd = bench::open_scratch("ifc_step_writer_bench");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bench::rewind(fd);
        support::file::BufferedWriter file(fd, 8192);
        sw::BufferedWriterSink sink(file);
        sw::StepWriter w(&sink);
        write_entities(w);
        // Finishing consumes the writer, so w must not be used afterwards. It comes before the
        // file flush because it may still pass text through the sink.
        auto r = std::move(w).finish_to_sink();
        if (!r) state.SkipWithError("write failed");
        (void)file.flush();
        // A failed finish adds 0 here, so the total holds only the byte counts of successful runs.
        bytes += r.value_or(0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    ::close(fd);
}
BENCHMARK(BM_StepWriter)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

void BM_PlainBufferedCopy(benchmark::State& state) {
    // No sink is given, so the text is collected from the writer's own buffer; this happens before
    // the loop and is not timed.
    sw::StepWriter w(nullptr);
    write_entities(w);
    const std::string text(w.buffer());
    const int fd = bench::open_scratch("ifc_step_writer_bench");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bench::rewind(fd);
        support::file::BufferedWriter file(fd, 8192);
        // Writes go out in pieces of the writer's own flush size rather than line by line. substr
        // shortens the last piece, so a text of two and a half pieces takes three writes. Slicing
        // a string_view avoids allocating a string for each piece.
        for (std::size_t at = 0; at < text.size(); at += sw::StepWriter::kFlushBytes) {
            (void)file.write(std::string_view(text).substr(at, sw::StepWriter::kFlushBytes));
        }
        (void)file.flush();
        bytes += text.size();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    ::close(fd);
}
BENCHMARK(BM_PlainBufferedCopy)->Unit(benchmark::kMillisecond)->Repetitions(bench::kRepetitions);

// A model of 62,500 placed, extruded walls with a property set each: about
// 1,000,000 entity lines through emit_data.
rvt::ifc::IfcModel wall_model() {
    using namespace rvt::ifc::entities;
    rvt::ifc::IfcModel m;
    m.storeys = {{"Level 1", 0.0}};
    for (int k = 0; k < 62'500; ++k) {
        Element e;
        e.storey = 0;
        e.location = Point3{k * 1.0, k * 0.5, 0.0};
        e.rotation = k * 0.001;
        e.class_name = "IFCWALL";
        e.name = "Basic Wall";
        // Tags run from "100000" to "162499", so no two walls share one.
        e.tag = std::to_string(100000 + k);
        e.property_set = PropertySet{"Pset_WallCommon", {{"IsExternal", PropertyValue::Boolean(true)},
                                                         {"Width", PropertyValue::of_real(PropertyValue::Kind::LengthFeet, 0.6)}}};
        // The 0.6 here matches the Width property above; change both together to keep the wall
        // consistent.
        e.profile = Extrusion::rectangle(20.0, 0.6, 10.0);
        m.entities.push_back({std::move(e)});
    }
    return m;
}

void BM_EmitDataOfAWallModel(benchmark::State& state) {
    // Building the model before the loop leaves only emission and file output in the measured
    // time.
    const rvt::ifc::IfcModel model = wall_model();
    const int fd = bench::open_scratch("ifc_step_writer_bench");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bench::rewind(fd);
        support::file::BufferedWriter file(fd, 8192);
        sw::BufferedWriterSink sink(file);
        sw::StepWriter w(&sink);
        w.emit_header(model);
        w.emit_data(model);
        auto r = std::move(w).finish_to_sink();
        if (!r) state.SkipWithError("write failed");
        (void)file.flush();
        // The total grows over all iterations, as SetBytesProcessed expects the sum for the whole
        // run and not the size of one file.
        bytes += r.value_or(0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    ::close(fd);
}
BENCHMARK(BM_EmitDataOfAWallModel)->Unit(benchmark::kMillisecond);

// The macro turns these names into strings, so they must match the registered benchmark functions
// exactly.
BENCH_FLOOR(BM_StepWriter, BM_PlainBufferedCopy);

}  // namespace
