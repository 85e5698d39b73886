#pragma once
// The real drawings of the shared corpus, read in place, with their file
// headers and sections for the section reader tests.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg::corpus_test {

// Every DWG drawing of the corpus, for suites over them.
inline const auto kDwgFiles =
    ::testing::Values("stakeout-ac1015.dwg", "moulding-package-ac1015.dwg", "foundation-plan-ac1018.dwg",
                      "desk-ac1021.dwg", "title-block-ac1024.dwg", "roof-plan-ac1027.dwg", "site-plan-ac1027.dwg",
                      "print-template-ac1032.dwg");

// A test named by its file: every character but letters and digits an
// underscore.
inline std::string file_test_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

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

// A suite over corpus drawings whose cases name their `file`: each test
// finds its drawing open, with the version and text encoding its file
// header gives, or is skipped when the corpus is absent.
template <typename Case>
class CorpusSuite : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        d = open_corpus_drawing(this->GetParam().file);
        if (!d) GTEST_SKIP() << "corpus not present";
        version = parse_dxf_version(d->info.version_text).value();
        encoding = encoding_from_dwg_code_page(d->info.code_page);
    }
    std::optional<CorpusDrawing> d;
    DxfVersion version = DxfVersion::Unknown;
    LegacyEncoding encoding = LegacyEncoding::windows_1252();
};

}  // namespace plotwerk::io::dwg::corpus_test
