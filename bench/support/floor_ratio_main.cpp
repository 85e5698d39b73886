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

// Whether a run's suffix ("/1000000/iterations:3") is that of the size.
bool of_size(const std::string& suffix, std::int64_t size) {
    const std::string head = "/" + std::to_string(size);
    return suffix.starts_with(head) && (suffix.size() == head.size() || suffix[head.size()] == '/');
}

// "BM_ReadPairs/25" -> ("BM_ReadPairs", "/25").
std::pair<std::string, std::string> split_name(const std::string& name) {
    const auto slash = name.find('/');
    if (slash == std::string::npos) return {name, ""};
    return {name.substr(0, slash), name.substr(slash)};
}

class FloorReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
            // With repetitions the fastest repetition counts: the floor and
            // the path are both judged at their best, by wall time and by
            // the processor time of this program (which a loaded machine
            // disturbs less).
            const Seconds seconds{run.real_accumulated_time / static_cast<double>(run.iterations),
                                  run.cpu_accumulated_time / static_cast<double>(run.iterations)};
            auto [it, fresh] = seconds_.try_emplace(run.benchmark_name(), seconds);
            if (!fresh) {
                it->second.wall = std::min(it->second.wall, seconds.wall);
                it->second.cpu = std::min(it->second.cpu, seconds.cpu);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool heading = false;
        for (const auto& [name, seconds] : seconds_) {
            const auto [base, suffix] = split_name(name);
            for (const auto& [path, floor] : pairs()) {
                if (path != base) continue;
                const auto found = seconds_.find(floor + suffix);
                if (found == seconds_.end() || found->second.wall <= 0 || found->second.cpu <= 0) continue;
                if (!heading) {
                    std::printf("\nRatio to the floor of this run (wall time, CPU time per iteration):\n");
                    heading = true;
                }
                std::printf("  %-44s %7.2fx %7.2fx  %s\n", name.c_str(), seconds.wall / found->second.wall,
                            seconds.cpu / found->second.cpu, found->first.c_str());
            }
        }
        print_sizes();
        std::fflush(stdout);
    }

    void print_sizes() const {
        bool heading = false;
        for (const Sizes& pair : sizes()) {
            const Seconds* small = nullptr;
            const Seconds* large = nullptr;
            for (const auto& [name, seconds] : seconds_) {
                const auto [base, suffix] = split_name(name);
                if (base != pair.name) continue;
                if (of_size(suffix, pair.small)) small = &seconds;
                if (of_size(suffix, pair.large)) large = &seconds;
            }
            if (!small || !large || small->wall <= 0 || small->cpu <= 0) continue;
            if (!heading) {
                std::printf("\nTime per item at the large size over the small (wall time, CPU time; 1.00x is linear):\n");
                heading = true;
            }
            const double items = static_cast<double>(pair.large) / static_cast<double>(pair.small);
            std::printf("  %-44s %7.2fx %7.2fx  %lld over %lld\n", pair.name.c_str(), large->wall / small->wall / items,
                        large->cpu / small->cpu / items, static_cast<long long>(pair.large),
                        static_cast<long long>(pair.small));
        }
    }

private:
    struct Seconds {
        double wall;
        double cpu;
    };
    std::map<std::string, Seconds> seconds_;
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
