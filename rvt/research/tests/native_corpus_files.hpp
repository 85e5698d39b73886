#pragma once
// The corpus RVT files a native-reader test reads, opened in place: the
// 2014 projects (whose records the native walk refuses) or the files of 2015
// and later.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rvt/reader.hpp"

namespace native_corpus {

enum class Releases { only_2014, from_2015 };

inline std::vector<std::pair<std::string, rvt::RevitFile>> open_files(Releases which) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    std::vector<std::filesystem::path> paths;
    if (!dir.empty() && std::filesystem::exists(dir + "/rvt"))
        for (auto& e : std::filesystem::directory_iterator(dir + "/rvt"))
            if (e.path().filename().string().ends_with("-2014.rvt") == (which == Releases::only_2014))
                paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, rvt::RevitFile>> files;
    for (const auto& path : paths) {
        auto f = rvt::RevitFile::open_with_limits(path, {});
        if (f) files.emplace_back(path.filename().string(), std::move(*f));
        else ADD_FAILURE() << path << ": " << f.error().text();
    }
    return files;
}

}  // namespace native_corpus
