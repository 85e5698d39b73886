#pragma once
// The largest Revit file of the shared corpus, and the floor the Revit
// benchmarks are judged against: opening it and inflating its partitions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "rvt/reader.hpp"
#include "rvt/research/partition_level_records.hpp"

namespace bench {

inline std::filesystem::path largest_corpus_rvt() {
    namespace fs = std::filesystem;
    fs::path best;
    std::uintmax_t best_size = 0;
    std::error_code ec;
    const fs::path dir = fs::path(SKELVANE_CORPUS_DIR) / "rvt";
    if (!fs::is_directory(dir, ec)) return best;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".rvt" || !e.is_regular_file(ec)) continue;
        const auto size = e.file_size(ec);
        if (!ec && (best.empty() || size > best_size)) {
            best = e.path();
            best_size = size;
        }
    }
    return best;
}

inline std::unique_ptr<rvt::RevitFile> open_rvt(const std::filesystem::path& path) {
    auto f = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
    if (!f) return nullptr;
    return std::make_unique<rvt::RevitFile>(std::move(*f));
}

// Opens the file and inflates every partition once per iteration.
inline void inflate_partitions(benchmark::State& state, const std::filesystem::path& path) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto file = open_rvt(path);
        if (!file) {
            state.SkipWithError("cannot open the corpus file");
            return;
        }
        bytes = 0;
        for (const auto b : rvt::research::partition_level_records::held_partitions(*file).bytes)
            bytes += static_cast<std::int64_t>(b.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

}  // namespace bench
