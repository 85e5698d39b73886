// Writes starting inputs for the fuzz targets from the files of the shared
// corpus, which it reads in place:
//
//   fuzz_seeds <corpus dir> <output dir>
//
// makes <output dir>/<target>/<name> files: small synthesised Revit files
// (fuzz/rvt_input.hpp) from the streams of every .rvt, .rfa and .rte file,
// the sections of every .dwg file in the form of fuzz/dwg_section_input.hpp,
// and the PNG previews found in the drawings as pictures and as packed
// documents. Seeds stay under 64 KiB, the length the fuzz script allows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/dwg_section_input.hpp"
#include "fuzz/rvt_input.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/preview.hpp"
#include "quicklook/orrin_io/document.hpp"
#include "quicklook/orrin_io/packing.hpp"
#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "support/byte_cursor.hpp"
#include "support/file.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSeedLimit = 65000;

void put(const fs::path& dir, const std::string& target, const std::string& name, std::span<const std::uint8_t> bytes) {
    fs::create_directories(dir / target);
    std::ofstream(dir / target / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
}

// The inflated members of a stored stream, each cut to `each` bytes.
std::vector<rvt::Bytes> members(std::string_view name, rvt::Bytes stored, std::size_t count, std::size_t each) {
    const rvt::Bytes raw = rvt::compression::prepare_stream_owned(name, std::move(stored));
    std::vector<rvt::Bytes> out;
    std::uint64_t covered = 0;
    for (const std::size_t start : rvt::compression::find_member_starts(raw)) {
        if (out.size() == count) break;
        if (start < covered) continue;
        rvt::Bytes data;
        auto len = rvt::compression::inflate_member_into(raw, start, 1u << 28, data);
        if (!len) continue;
        covered = start + *len;
        if (data.size() > each) data.resize(each);
        out.push_back(std::move(data));
    }
    return out;
}

void revit_seeds(const fs::path& file, const fs::path& out) {
    auto rf = rvt::RevitFile::open_with_limits(file, {});
    if (!rf) return;
    std::vector<std::uint8_t> seed;
    auto add = [&](std::size_t kind, std::span<const std::byte> bytes, std::size_t cap) {
        if (seed.size() + 3 + std::min(bytes.size(), cap) > kSeedLimit) return;
        fuzz_rvt::append_record(seed, kind, bytes.first(std::min(bytes.size(), cap)));
    };
    for (std::size_t kind : {0, 1})
        if (auto s = rf->read_stream(fuzz_rvt::kStreams[kind])) add(kind, *s, 4096);
    const std::pair<std::size_t, std::size_t> compressed[] = {{2, 16384}, {4, 4096}, {3, 8192}};
    for (const auto& [kind, cap] : compressed)
        if (auto s = rf->read_stream(fuzz_rvt::kStreams[kind]))
            for (auto& m : members(fuzz_rvt::kStreams[kind], std::move(*s), 1, cap)) add(kind, m, cap);
    if (auto first = rf->partition_stream_name())
        if (auto s = rf->read_stream(*first))
            for (auto& m : members(*first, std::move(*s), 6, 6144)) add(5, m, 6144);
    const std::string name = file.filename().string();
    put(out, "fuzz_rvt_export", name, seed);
    put(out, "fuzz_rvt_walk", name, seed);
    seed.insert(seed.begin(), 0);  // even first byte: synthesised
    put(out, "fuzz_rvt_open", name, seed);
}

const std::map<std::string, std::string, std::less<>> kSectionTargets = {
    {"AcDb:Header", "fuzz_dwg_header"},         {"AcDb:Classes", "fuzz_dwg_classes"},
    {"AcDb:Handles", "fuzz_dwg_handles"},       {"AcDb:SummaryInfo", "fuzz_dwg_small_sections"},
    {"AcDb:Template", "fuzz_dwg_small_sections"}, {"AcDb:Preview", "fuzz_dwg_preview"},
    {"AcDb:AcDsPrototype_1b", "fuzz_dwg_acds"},
};

void drawing_seeds(const fs::path& file, const fs::path& out) {
    auto bytes = support::file::read_file(file, 1u << 29);
    if (!bytes || bytes->size() < 6) return;
    const auto version = plotwerk::parse_dxf_version(support::as_chars(*bytes).substr(0, 6));
    if (!version) return;
    const auto shared = std::make_shared<const std::vector<std::byte>>(std::move(*bytes));
    plotwerk::io::dwg::DwgContainerReader reader(shared, true);
    auto info = reader.read_file_header();
    if (!info) return;
    std::vector<std::string> names;
    for (const auto& [name, loc] : info->locators) names.push_back(name);
    for (const auto& s : info->sections) names.push_back(s.name);
    for (const auto& name : names) {
        const auto target = kSectionTargets.find(name);
        if (target == kSectionTargets.end()) continue;
        auto section = reader.get_section_buffer(name, *info);
        if (!section) continue;
        std::vector<std::uint8_t> seed = {fuzz_dwg::version_byte(*version), info->maintenance_version};
        for (std::size_t i = 0; i < section->size() && seed.size() < kSeedLimit; ++i) seed.push_back(std::to_integer<std::uint8_t>((*section)[i]));
        put(out, target->second, file.stem().string() + "-" + name.substr(5), seed);
        if (name != "AcDb:Preview") continue;
        // A PNG preview also seeds the picture decoder and, packed into a
        // document, the Quick Look providers.
        const auto image = plotwerk::io::dwg::preview::parse_preview(*section, 0);
        if (!image || image->kind != plotwerk::io::dwg::preview::PreviewKind::Png || image->bytes.size() > kSeedLimit) continue;
        put(out, "fuzz_png_decode", file.stem().string(), image->bytes);
        const auto png = std::as_bytes(std::span(image->bytes));
        if (auto packed = orrin::io::pack(orrin::io::withPreview(R"({"name": "seed"})", png))) {
            std::vector<std::uint8_t> doc = {128, 128};
            for (std::byte b : *packed) doc.push_back(std::to_integer<std::uint8_t>(b));
            put(out, "fuzz_quicklook_providers", file.stem().string(), doc);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus dir> <output dir>\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1], out = argv[2];
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(corpus, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const auto ext = entry.path().extension().string();
        if (ext == ".rvt" || ext == ".rfa" || ext == ".rte") revit_seeds(entry.path(), out);
        if (ext == ".dwg") drawing_seeds(entry.path(), out);
    }
    return 0;
}
