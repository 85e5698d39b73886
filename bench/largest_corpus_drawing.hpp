#pragma once
// The largest DWG file of the shared corpus, read in place: the drawing the
// DWG benchmarks measure. Empty when the corpus is not there.

#include <filesystem>

namespace bench {

inline std::filesystem::path largest_corpus_drawing() {
    // The corpus directory comes from the build, so that the benchmark finds
    // it from any working directory.
    const auto dir = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dwg";
    std::error_code ec;
    std::filesystem::path best;
    std::uintmax_t best_size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".dwg" && entry.file_size() > best_size) {
            best = entry.path();
            best_size = entry.file_size();
        }
    return best;
}

}  // namespace bench
