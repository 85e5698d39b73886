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
        std::fflush(stdout);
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

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
