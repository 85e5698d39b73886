#pragma once
// Runs of to-dwg over a DXF text a test writes, and the DWG file it makes
// read back through to-dxf.

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "skelvane_dwg/entry.hpp"

namespace skelvane_dwg::testing {

struct ToDwgRun {
    std::expected<void, std::string> result;
    std::string err;
    std::string dwg;
};

// Whether a program's standard error holds the line.
inline ::testing::AssertionResult holds_line(const std::string& err, std::string_view line) {
    if (err.find(std::string(line) + "\n") != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line \"" << line << "\" in:\n" << err.substr(0, 4000);
}

// to-dwg over the DXF text, under the name given in the test directory.
inline ToDwgRun to_dwg_of(const std::string& name, std::string_view dxf_text) {
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + name + ".dxf", dwg = dir + name + ".dwg";
    {
        std::ofstream out(dxf, std::ios::binary);
        out << dxf_text;
    }
    std::filesystem::remove(dwg);
    ::testing::internal::CaptureStderr();
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    return {std::move(r), ::testing::internal::GetCapturedStderr(), dwg};
}

inline plotwerk::CadDocument read_dxf_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(text)));
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto doc = std::move(*reader).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    return doc ? std::move(*doc) : plotwerk::CadDocument{};
}

// The DWG file through to-dxf, read back, with what to-dxf said on
// standard error.
struct ToDxfRun {
    std::string err;
    plotwerk::CadDocument document;
};

inline ToDxfRun to_dxf_of(const std::string& dwg) {
    const std::string back = dwg + ".dxf";
    std::filesystem::remove(back);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto to_dxf = skelvane_dwg::run(std::vector<std::string>{"to-dxf", dwg, back});
    std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(to_dxf) << to_dxf.error();
    return {std::move(err), to_dxf ? read_dxf_file(back) : plotwerk::CadDocument{}};
}

// The DWG file through to-dxf, read back.
inline plotwerk::CadDocument back_through_to_dxf(const std::string& dwg) {
    const std::string back = dwg + ".dxf";
    std::filesystem::remove(back);
    ::testing::internal::CaptureStdout();
    auto to_dxf = skelvane_dwg::run(std::vector<std::string>{"to-dxf", dwg, back});
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(to_dxf) << to_dxf.error();
    return to_dxf ? read_dxf_file(back) : plotwerk::CadDocument{};
}

}  // namespace skelvane_dwg::testing
