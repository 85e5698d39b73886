// from-json on generated exchange files of growing size, to DXF and to
// DWG, one shape of file per benchmark: the mix of lines, polylines, circles
// and texts, and files of one kind only (texts, multi-line texts,
// polylines, dimensions with their pictures, inserts with attributes).
// Reports wall time per conversion and the peak memory of the conversion as
// a multiple of the input's size ("peak_over_input"). Each conversion runs
// in a child process whose peak is reset at its start, so earlier runs do
// not count. The floor of each case is one event-driven pass of the JSON
// library the program links over the same file, keeping no values; the
// ratio to it is printed after the run. The cases of 32 MiB, which take
// less than a second, run five times, both sides, and the medians count;
// each file is written once for all the runs over it.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/floor_ratio.hpp"
#include "skelvane_dwg/entry.hpp"
#include "support/byte_cursor.hpp"
#include "support/file.hpp"

namespace {

namespace fs = std::filesystem;

enum class Shape { Mix, Texts, MTexts, Polylines, Dimensions, Inserts };

// The tables a shape needs, as root members.
const char* tables(Shape shape) {
    switch (shape) {
        case Shape::Dimensions:
            return R"("dimensionStyles": [{"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2,)"
                   R"("separator": ".", "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625,)"
                   R"("extensionBeyond": 1.25, "gap": 0.625}],)";
        case Shape::Inserts:
            return R"("blocks": [{"name": "Door", "entities": [{"type": "line", "start": [0, 0, 0], "end": [900, 0, 0]},)"
                   R"({"type": "arc", "center": [0, 0, 0], "radius": 900, "startAngle": 0, "endAngle": 90}],)"
                   R"("attributes": [{"tag": "NO", "position": [0, -300, 0], "height": 150},)"
                   R"({"tag": "FIRE", "position": [0, -500, 0], "height": 150}]}],)";
        default: return "";
    }
}

void write_text(std::ostream& out, std::size_t i, double x, double y) {
    out << R"({"type": "text", "layer": "Text", "position": [)" << x << ", " << y << R"(, 0], "height": 2.5, "text": "Room )" << i << "\"}";
}

// Record i of a shape at (x, y).
void write_record(std::ostream& out, Shape shape, std::size_t i, double x, double y) {
    switch (shape) {
        case Shape::Mix:
            switch (i % 4) {
                case 0: out << R"({"type": "line", "layer": "Walls", "start": [)" << x << ", " << y << R"(, 0], "end": [)" << x + 3 << ", " << y + 1 << ", 0]}"; return;
                case 1:
                    out << R"({"type": "polyline", "layer": "Rooms", "closed": true, "points": [[)" << x << ", " << y << ", 0], [" << x + 2
                        << ", " << y << ", 0], [" << x + 2 << ", " << y + 2 << ", 0], [" << x << ", " << y + 2 << ", 0]]}";
                    return;
                case 2: out << R"({"type": "circle", "layer": "Walls", "center": [)" << x << ", " << y << R"(, 0], "radius": 1.5})"; return;
                default: write_text(out, i, x, y); return;
            }
        case Shape::Texts: write_text(out, i, x, y); return;
        case Shape::MTexts:
            out << R"({"type": "mtext", "layer": "Text", "position": [)" << x << ", " << y
                << R"(, 0], "height": 2.5, "width": 40, "attach": "middle", "text": "Room )" << i << R"(\nFloor finish: oak"})";
            return;
        case Shape::Polylines:
            out << R"({"type": "polyline", "layer": "Rooms", "closed": true, "points": [)";
            for (int k = 0; k < 6; ++k) out << (k ? ", [" : "[") << x + (k % 3) * 2.5 << ", " << y + (k / 3) * 4.25 << ", 0]";
            out << "]}";
            return;
        case Shape::Dimensions:
            // A linear dimension with its picture: extension lines, the
            // dimension line, two solid arrowheads and the measurement.
            out << R"({"type": "dimension", "kind": "linear", "layer": "Dims", "measurement": 5, "style": "D", "start": [)" << x << ", " << y
                << R"(, 0], "end": [)" << x + 5 << ", " << y << R"(, 0], "line": [)" << x << ", " << y + 3 << R"(, 0], "textAt": [)" << x + 2.5
                << ", " << y + 3.5 << R"(, 0], "parts": [{"type": "line", "start": [)" << x << ", " << y + 0.6 << R"(, 0], "end": [)" << x << ", "
                << y + 4 << R"(, 0]}, {"type": "line", "start": [)" << x + 5 << ", " << y + 0.6 << R"(, 0], "end": [)" << x + 5 << ", " << y + 4
                << R"(, 0]}, {"type": "line", "start": [)" << x << ", " << y + 3 << R"(, 0], "end": [)" << x + 5 << ", " << y + 3
                << R"(, 0]}, {"type": "hatch", "solid": true, "loops": [[[)" << x << ", " << y + 3 << ", 0], [" << x + 2.5 << ", " << y + 2.6
                << ", 0], [" << x + 2.5 << ", " << y + 3.4 << R"(, 0]]]}, {"type": "hatch", "solid": true, "loops": [[[)" << x + 5 << ", " << y + 3
                << ", 0], [" << x + 2.5 << ", " << y + 2.6 << ", 0], [" << x + 2.5 << ", " << y + 3.4
                << R"(, 0]]]}, {"type": "text", "position": [)" << x + 2.5 << ", " << y + 3.5 << R"(, 0], "height": 2.5, "align": "center", "text": "5.00"}]})";
            return;
        case Shape::Inserts:
            out << R"({"type": "insert", "block": "Door", "layer": "Doors", "position": [)" << x << ", " << y
                << R"(, 0], "rotation": 90, "attributes": [{"tag": "NO", "value": "D)" << i << R"(", "position": [)" << x << ", " << y - 300
                << R"(, 0], "height": 150}, {"tag": "FIRE", "value": "EI30", "position": [)" << x << ", " << y - 500 << R"(, 0], "height": 150}]})";
            return;
    }
}

// An exchange document of the shape, of at least `bytes` bytes.
void write_exchange(const fs::path& path, Shape shape, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << R"({"format": "skelvane-exchange", "version": 1, "units": "millimeters",)" << tables(shape)
        << R"("layers": [{"name": "Walls"}, {"name": "Text"}, {"name": "Rooms"}, {"name": "Dims"}, {"name": "Doors"}], "entities": [)";
    for (std::size_t i = 0; static_cast<std::uint64_t>(out.tellp()) < bytes; ++i) {
        const double x = static_cast<double>(i % 1000) * 10.5, y = static_cast<double>(i / 1000) * 7.25;
        if (i) out << ",\n";
        write_record(out, shape, i, x, y);
    }
    out << "]}\n";
}

std::uint64_t status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::string_view(key).size()));
    return 0;
}

// The exchange file of a shape and size, written on first use. The files
// of one shape serve its floors, conversions and repetitions; asking for
// another shape removes them, so that at most one shape's files are on
// disk.
class Inputs {
public:
    ~Inputs() { clear(); }
    const fs::path& get(Shape shape, std::int64_t mib) {
        if (!files_.empty() && files_.begin()->first.first != shape) clear();
        auto [it, added] = files_.try_emplace({shape, mib});
        if (added) {
            it->second = fs::temp_directory_path() / ("skelvane_bench_" + std::to_string(::getpid()) + "_" +
                                                      std::to_string(static_cast<int>(shape)) + "_" +
                                                      std::to_string(mib) + ".json");
            write_exchange(it->second, shape, static_cast<std::uint64_t>(mib) << 20);
        }
        return it->second;
    }

private:
    void clear() {
        std::error_code ec;
        for (const auto& [key, path] : files_) fs::remove(path, ec);
        files_.clear();
    }
    std::map<std::pair<Shape, std::int64_t>, fs::path> files_;
};

Inputs& inputs() {
    static Inputs held;
    return held;
}

// Runs one conversion in a child; its peak resident memory above what it
// held at the start, in bytes (0 when the run failed).
std::uint64_t convert_in_child(const fs::path& input, const fs::path& output) {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the peak to the current size
        const std::uint64_t start = status_kib("VmRSS:");
        fs::remove(output);
        const std::vector<std::string> args = {"from-json", input.string(), output.string()};
        std::uint64_t extra = 0;
        if (std::freopen("/dev/null", "w", stdout) && skelvane_dwg::run(args)) extra = (status_kib("VmHWM:") - start) * 1024;
        (void)!::write(fds[1], &extra, sizeof extra);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::uint64_t extra = 0;
    if (pid < 0 || ::read(fds[0], &extra, sizeof extra) != sizeof extra) extra = 0;
    ::close(fds[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return extra;
}

// The argument is the input's size in MiB; the output's extension picks
// the DXF or the DWG writer.
void from_json(benchmark::State& state, Shape shape, const char* extension) {
    const fs::path& input = inputs().get(shape, state.range(0));
    const fs::path output = fs::temp_directory_path() /
                            ("skelvane_bench_" + std::to_string(::getpid()) + "_" + std::to_string(state.range(0)) + extension);
    const auto size = fs::file_size(input);
    std::uint64_t peak = 0;
    for (auto _ : state) {
        const std::uint64_t extra = convert_in_child(input, output);
        if (extra == 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        peak = std::max(peak, extra);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    state.counters["input_MiB"] = static_cast<double>(size) / 1048576.0;
    state.counters["peak_over_input"] = static_cast<double>(peak) / static_cast<double>(size);
    std::error_code ec;
    fs::remove(output, ec);
}

// A JSON reader client that keeps nothing.
struct KeepNothing : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// The floor: the same file mapped and passed once through the JSON
// library's event-driven reader. The argument and the extension match the
// conversion's, so each conversion pairs with the floor of its own file.
void json_floor(benchmark::State& state, Shape shape, const char* /*extension*/) {
    const fs::path& input = inputs().get(shape, state.range(0));
    const auto size = fs::file_size(input);
    for (auto _ : state) {
        auto mapped = support::file::MappedFile::open(input, size);
        if (!mapped) {
            state.SkipWithError("the input cannot be mapped");
            break;
        }
        const std::string_view text = support::as_chars(mapped->bytes());
        KeepNothing sax;
        if (!nlohmann::json::sax_parse(text, &sax)) {
            state.SkipWithError("the input is not valid JSON");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

// One conversion per run; the small size repeated.
void sizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
#define FROM_JSON_RUNS(function, name, shape, extension)                                                        \
    BENCHMARK_CAPTURE(function, name, shape, extension)->Arg(32)->Apply(sizes)->Repetitions(bench::kRepetitions); \
    BENCHMARK_CAPTURE(function, name, shape, extension)->Arg(64)->Arg(128)->Apply(sizes)
#define FROM_JSON_TO(name, shape, extension)           \
    FROM_JSON_RUNS(json_floor, name, shape, extension); \
    FROM_JSON_RUNS(from_json, name, shape, extension)
#define FROM_JSON(name, shape) \
    FROM_JSON_TO(name, shape, ".dxf");    \
    FROM_JSON_TO(name##_dwg, shape, ".dwg")

BENCH_FLOOR(from_json, json_floor);

FROM_JSON(mix, Shape::Mix);
FROM_JSON(texts, Shape::Texts);
FROM_JSON(mtexts, Shape::MTexts);
FROM_JSON(polylines, Shape::Polylines);
FROM_JSON(dimensions, Shape::Dimensions);
FROM_JSON(inserts, Shape::Inserts);

}  // namespace
