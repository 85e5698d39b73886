#pragma once
// The real drawings of the shared corpus, read in place, with their file
// headers and sections for the section reader tests.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg::corpus_test {

// The file's bytes, or null when the corpus is absent.
inline std::shared_ptr<const std::vector<std::byte>> corpus_file(const char* name) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty()) return nullptr;
    auto bytes = support::file::read_file(std::filesystem::path(dir) / "dwg" / name, 64u << 20);
    if (!bytes) return nullptr;
    return std::make_shared<const std::vector<std::byte>>(std::move(*bytes));
}

struct CorpusDrawing {
    std::shared_ptr<const std::vector<std::byte>> file;
    std::unique_ptr<DwgContainerReader> reader;
    DwgFileHeaderInfo info;

    std::vector<std::byte> section(std::string_view name) {
        auto bytes = reader->get_section_buffer(name, info);
        return bytes ? std::move(*bytes) : std::vector<std::byte>{};
    }
};

// The drawing with its file header read strictly; nothing when the corpus
// is absent or the header does not read.
inline std::optional<CorpusDrawing> open_corpus_drawing(const char* name) {
    auto file = corpus_file(name);
    if (!file) return std::nullopt;
    CorpusDrawing d{file, std::make_unique<DwgContainerReader>(file, false), {}};
    auto info = d.reader->read_file_header();
    if (!info) return std::nullopt;
    d.info = std::move(*info);
    return d;
}

}  // namespace plotwerk::io::dwg::corpus_test
