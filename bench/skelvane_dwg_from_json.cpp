// from-json on generated exchange files of growing size: wall time per
// conversion and the peak memory of the conversion as a multiple of the
// input's size ("peak_over_input"). Each conversion runs in a child process
// whose peak is reset at its start, so earlier runs do not count.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "skelvane_dwg/entry.hpp"

namespace {

namespace fs = std::filesystem;

// An exchange document of lines, polylines, circles and texts on a few layers.
void write_exchange(const fs::path& path, std::size_t entities) {
    std::ofstream out(path, std::ios::binary);
    out << R"({"format": "skelvane-exchange", "version": 1, "units": "millimeters",)"
        << R"("layers": [{"name": "Walls"}, {"name": "Text"}, {"name": "Rooms"}], "entities": [)";
    for (std::size_t i = 0; i < entities; ++i) {
        const double x = static_cast<double>(i % 1000) * 10.5, y = static_cast<double>(i / 1000) * 7.25;
        if (i) out << ",\n";
        switch (i % 4) {
            case 0: out << R"({"type": "line", "layer": "Walls", "start": [)" << x << ", " << y << R"(, 0], "end": [)" << x + 3 << ", " << y + 1 << ", 0]}"; break;
            case 1:
                out << R"({"type": "polyline", "layer": "Rooms", "closed": true, "points": [[)" << x << ", " << y << ", 0], [" << x + 2
                    << ", " << y << ", 0], [" << x + 2 << ", " << y + 2 << ", 0], [" << x << ", " << y + 2 << ", 0]]}";
                break;
            case 2: out << R"({"type": "circle", "layer": "Walls", "center": [)" << x << ", " << y << R"(, 0], "radius": 1.5})"; break;
            default: out << R"({"type": "text", "layer": "Text", "position": [)" << x << ", " << y << R"(, 0], "height": 2.5, "text": "Room )" << i << "\"}"; break;
        }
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

void from_json(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path();
    const std::string stem = "skelvane_bench_" + std::to_string(::getpid()) + "_" + std::to_string(state.range(0));
    const fs::path input = dir / (stem + ".json"), output = dir / (stem + ".dxf");
    write_exchange(input, static_cast<std::size_t>(state.range(0)));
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
    fs::remove(input, ec);
    fs::remove(output, ec);
}

BENCHMARK(from_json)->Arg(100'000)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
