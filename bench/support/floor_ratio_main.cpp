// The main of every benchmark program: Google Benchmark's console output,
// then one line per registered pair with its ratio to the floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/floor_ratio.hpp"

namespace {

std::vector<std::pair<std::string, std::string>>& pairs() {
    static std::vector<std::pair<std::string, std::string>> registered;
    return registered;
}

struct Sizes {
    std::string name;
    std::int64_t small, large;
};

std::vector<Sizes>& sizes() {
    static std::vector<Sizes> registered;
    return registered;
}

// Whether a run's suffix ("/1000000", or "/1000000/64" with a second
// argument) is that of the size.
bool of_size(const std::string& suffix, std::int64_t size) {
    const std::string head = "/" + std::to_string(size);
    return suffix.starts_with(head) && (suffix.size() == head.size() || suffix[head.size()] == '/');
}

// The name without the parts that say how it was run ("iterations:3",
// "repeats:5", "process_time", ...), so that a pair matches however each side is run.
std::string plain_name(const std::string& name) {
    std::string out;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        const bool how = part.starts_with("iterations:") || part.starts_with("repeats:") ||
                         part.starts_with("min_time:") || part.starts_with("threads:") || part == "real_time" ||
                         part == "manual_time" || part == "process_time";
        if (!how) out += (out.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return out;
}

// "BM_ReadPairs/25" -> ("BM_ReadPairs", "/25").
std::pair<std::string, std::string> split_name(const std::string& name) {
    const auto slash = name.find('/');
    if (slash == std::string::npos) return {name, ""};
    return {name.substr(0, slash), name.substr(slash)};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class FloorReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
            // With repetitions the median repetition counts, by wall time
            // and by the processor time of this program (which a loaded
            // machine disturbs less): one slow or lucky run moves neither.
            Times& t = times_[plain_name(run.benchmark_name())];
            t.wall.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            t.cpu.push_back(run.cpu_accumulated_time / static_cast<double>(run.iterations));
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool heading = false;
        for (const auto& [name, times] : times_) {
            const auto [base, suffix] = split_name(name);
            for (const auto& [path, floor] : pairs()) {
                if (path != base) continue;
                const auto found = times_.find(floor + suffix);
                if (found == times_.end()) continue;
                const double floor_wall = median(found->second.wall), floor_cpu = median(found->second.cpu);
                if (floor_wall <= 0 || floor_cpu <= 0) continue;
                if (!heading) {
                    std::printf("\nRatio to the floor of this run (wall time, CPU time per iteration; the median of "
                                "the repetitions):\n");
                    heading = true;
                }
                // A path that runs in a child process spends almost no
                // processor time of this program: its CPU ratio says nothing.
                const double path_wall = median(times.wall), path_cpu = median(times.cpu);
                char cpu[16] = "       -";
                if (path_cpu > 0.05 * path_wall) std::snprintf(cpu, sizeof cpu, "%7.2fx", path_cpu / floor_cpu);
                std::printf("  %-44s %7.2fx %s  %s (%zu and %zu runs)\n", name.c_str(), path_wall / floor_wall, cpu,
                            found->first.c_str(), times.wall.size(), found->second.wall.size());
            }
        }
        print_sizes();
        std::fflush(stdout);
    }

    // Time per item at the large size over the small one, from the medians
    // of the repetitions as the ratios above.
    void print_sizes() const {
        bool heading = false;
        for (const Sizes& pair : sizes()) {
            const Times* small = nullptr;
            const Times* large = nullptr;
            for (const auto& [name, times] : times_) {
                const auto [base, suffix] = split_name(name);
                if (base != pair.name) continue;
                if (of_size(suffix, pair.small)) small = &times;
                if (of_size(suffix, pair.large)) large = &times;
            }
            if (!small || !large) continue;
            const double small_wall = median(small->wall), small_cpu = median(small->cpu);
            if (small_wall <= 0 || small_cpu <= 0) continue;
            if (!heading) {
                std::printf("\nTime per item at the large size over the small (wall time, CPU time; 1.00x is linear):\n");
                heading = true;
            }
            const double items = static_cast<double>(pair.large) / static_cast<double>(pair.small);
            std::printf("  %-44s %7.2fx %7.2fx  %lld over %lld\n", pair.name.c_str(),
                        median(large->wall) / small_wall / items, median(large->cpu) / small_cpu / items,
                        static_cast<long long>(pair.large), static_cast<long long>(pair.small));
        }
    }

private:
    struct Times {
        std::vector<double> wall;
        std::vector<double> cpu;
    };
    std::map<std::string, Times> times_;
};

}  // namespace

namespace bench {

int compare_with_floor(const char* benchmark_name, const char* floor_name) {
    pairs().emplace_back(benchmark_name, floor_name);
    return 0;
}

int compare_sizes(const char* benchmark_name, std::int64_t small, std::int64_t large) {
    sizes().push_back({benchmark_name, small, large});
    return 0;
}

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
