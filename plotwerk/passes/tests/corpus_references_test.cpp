// The corpus drawings, read in place from DWG and DXF: after the reader's
// passes every reference of a DWG drawing resolves or is null.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <map>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/passes/dangling.hpp"
#include "support/file.hpp"

namespace plotwerk::passes {
namespace {

// Counts the references per missing handle, in ascending order of handle: 2A, 3F, 2A gives " 2Ax2
// 3Fx1".
std::string describe(const std::vector<DanglingReference>& found) {
    std::map<std::uint64_t, std::size_t> by_handle;
    for (const DanglingReference& d : found) ++by_handle[d.handle.value];
    std::string out;
    for (auto [h, n] : by_handle) out += fmt::format(" {:X}x{}", h, n);
    return out;
}

// The extension decides the reader: exactly ".dwg" goes to the DWG reader, anything else to the
// DXF reader. Failures of either come back as the error of the result.
DxfResult<CadDocument> read_corpus(const std::filesystem::path& path) {
    auto bytes = support::file::read_file(path, 1u << 30);
    if (!bytes) return std::unexpected(DxfError::custom("unreadable"));
    if (path.extension() == ".dwg") {
        // The DWG reader takes a vector of its own, so the bytes are copied; the DXF reader gets a
        // span over bytes, which lives until read() has returned.
        std::vector<std::byte> data(reinterpret_cast<const std::byte*>(bytes->data()),
                                    reinterpret_cast<const std::byte*>(bytes->data()) + bytes->size());
        return io::dwg::dwg_reader::DwgReader::from_bytes(std::move(data), io::dwg::dwg_reader::DwgReadOptions{}).read();
    }
    auto reader = io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(*bytes)));
    if (!reader) return std::unexpected(reader.error());
    return std::move(*reader).read();
}

TEST(CorpusReferences, EveryReferenceResolvesOrIsNull) {
    const auto root = std::filesystem::path(SKELVANE_CORPUS_DIR);
    std::size_t files = 0;
    for (const char* dir : {"dwg", "dxf"}) {
        if (!std::filesystem::exists(root / dir)) continue;
        std::vector<std::filesystem::path> paths;
        for (const auto& e : std::filesystem::directory_iterator(root / dir)) paths.push_back(e.path());
        // Directory iteration has no set order; sorting makes the files run, and fail, in the same
        // order on each run.
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            auto doc = read_corpus(path);
            // An unreadable drawing ends the test here, while dangling references below are
            // reported and the loop goes on.
            ASSERT_TRUE(doc) << path << ": " << doc.error().to_string();
            auto found = find_dangling_references(*doc);
            EXPECT_TRUE(found.empty()) << path.filename() << ":" << describe(found);
            ++files;
        }
    }
    // Without any drawing the loops check nothing, so the test reports a skip instead of a pass.
    if (files == 0) GTEST_SKIP() << "corpus not present";
}

}  // namespace
}  // namespace plotwerk::passes
