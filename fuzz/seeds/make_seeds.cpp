// Writes starting inputs for the fuzz targets from the files of the shared
// corpus, which it reads in place:
//
//   fuzz_seeds <corpus dir> <output dir>
//
// makes <output dir>/<target>/<name> files: small synthesised Revit files
// (fuzz/rvt_input.hpp) from the streams of every .rvt, .rfa and .rte file,
// the sections of every .dwg file in the form of fuzz/dwg_section_input.hpp,
// the first text records of every .dwg file for the records target,
// and the PNG previews found in the drawings as pictures and as packed
// documents. Seeds stay under 64 KiB, the length the fuzz script allows.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/dwg_section_input.hpp"
#include "fuzz/rvt_input.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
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
    std::error_code ec;
    fs::create_directories(dir / target, ec);
    if (auto written = support::file::write_file_safely(dir / target / name, std::as_bytes(bytes)); !written)
        std::fprintf(stderr, "cannot write %s: %s\n", (dir / target / name).c_str(), written.error().message.c_str());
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

// The first TEXT, ATTRIB, ATTDEF and MTEXT record of a drawing, each at the
// start of a seed of the records target (its first byte is the version's
// number less two), followed by the bytes after it.
void text_record_seeds(const fs::path& file, const fs::path& out, plotwerk::DxfVersion version,
                       std::vector<std::byte> objects, std::span<const std::byte> handles) {
    namespace dwg = plotwerk::io::dwg;
    std::vector<std::uint64_t> offsets;
    for (const auto& [handle, at] : dwg::dwg_stream_readers::handle_reader::read_handles(handles))
        if (at >= 0) offsets.push_back(static_cast<std::uint64_t>(at));
    std::sort(offsets.begin(), offsets.end());
    auto reader = dwg::DwgObjectReader::create(std::move(objects), version, {});
    if (!reader) return;
    const std::pair<std::uint16_t, const char*> kinds[] = {{1, "text"}, {2, "attrib"}, {3, "attdef"}, {44, "mtext"}};
    for (const auto& [code, kind] : kinds) {
        for (const std::uint64_t at : offsets) {
            const auto type = reader->type_code_at(at);
            if (!type || *type != code || !reader->read_record_at(at)) continue;
            const auto rest = reader->data().subspan(static_cast<std::size_t>(at));
            std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(static_cast<int>(version) - 2)};
            for (std::size_t i = 0; i < rest.size() && seed.size() < 4096; ++i) seed.push_back(std::to_integer<std::uint8_t>(rest[i]));
            put(out, "fuzz_dwg_records", file.stem().string() + "-" + kind, seed);
            break;
        }
    }
}

void drawing_seeds(const fs::path& file, const fs::path& out) {
    auto bytes = support::file::read_file(file, 1u << 29);
    if (!bytes || bytes->size() < 6) return;
    const auto version = plotwerk::parse_dxf_version(support::as_chars(*bytes).substr(0, 6));
    if (!version) return;
    // Whole drawings seed the reader front end; the damage the fuzzer does
    // to them reaches every section.
    if (bytes->size() <= 2 * kSeedLimit)
        put(out, "fuzz_dwg_reader", file.stem().string(),
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    const auto shared = std::make_shared<const std::vector<std::byte>>(std::move(*bytes));
    plotwerk::io::dwg::DwgContainerReader reader(shared, true);
    auto info = reader.read_file_header();
    if (!info) return;
    std::vector<std::string> names;
    for (const auto& [name, loc] : info->locators) names.push_back(name);
    for (const auto& s : info->sections) names.push_back(s.name);
    if (auto handles = reader.get_section_buffer("AcDb:Handles", *info)) {
        // R2000 handles give offsets in the whole file; later layouts, in
        // the objects section.
        auto objects = *version == plotwerk::DxfVersion::AC1015 ? std::expected<std::vector<std::byte>, plotwerk::DxfError>(*shared)
                                                                : reader.get_section_buffer("AcDb:AcDbObjects", *info);
        if (objects) text_record_seeds(file, out, *version, std::move(*objects), *handles);
    }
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

// A one-face solid as SAT text and as SAB bytes for the ACIS readers.
void acis_seeds(const fs::path& out) {
    const std::string sat =
        "700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
        "body $-1 -1 $-1 $1 $-1 $-1 #\nlump $-1 -1 $-1 $-1 $2 $0 #\nshell $-1 -1 $-1 $-1 $-1 $3 $-1 $1 #\n"
        "face $-1 -1 $-1 $-1 $-1 $2 $-1 $4 forward single out #\n"
        "plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #\n"
        "spline-surface $-1 -1 $-1 forward { exactsur full nubs 1 1 open open none none 2 2 0 1 1 1 0 1 1 1 "
        "0 0 0 1 0 0 0 1 0 1 1 0 0 } I I I I #\nEnd-of-ACIS-data\n";
    put(out, "fuzz_acis_sat", "solid", std::span(reinterpret_cast<const std::uint8_t*>(sat.data()), sat.size()));
    if (auto doc = plotwerk::acis::SatParser::parse(sat))
        if (auto sab = plotwerk::acis::SabWriter::write(*doc)) put(out, "fuzz_acis_sab", "solid", *sab);
}

// Class-backed and registered-class objects for the DXF reader, some of
// them with the largest counts their lists take.
void dxf_object_seeds(const fs::path& out) {
    const std::string dxf =
        "0\nSECTION\n2\nOBJECTS\n"
        "0\nCONTEXTDATAMANAGER\n5\n2A\n330\nC\n100\nAcDbContextDataManager\n340\n1\n90\n100000\n340\n2\n"
        "91\n100000\n350\n3\n3\n1:1\n91\n100000\n"
        "0\nACDBVIEWREP\n5\n2B\n100\nAcDbViewRep\n90\n1\n90\n2\n90\n100000\n90\n42\n90\n100000\n"
        "0\nDATATABLE\n5\n2C\n100\nAcDbDataTable\n90\n2\n91\n100000\n92\n1\n92\n4\n"
        "0\nSECTION_SETTINGS\n5\n2D\n100\nAcDbSectionSettings\n91\n4\n92\n100000\n93\n100000\n"
        "0\nACDBPOINTCLOUDCOLORMAP\n5\n2E\n100\nAcDbPointCloudColorMap\n90\n100000\n90\n100000\n"
        "0\nSUN\n5\n2F\n100\nAcDbSun\n90\n1\n63\n5\n92\n3600\n"
        "0\nNPOCOLLECTION\n5\n30\n100\nAcDbNpo\n90\n7\n"
        "0\nENDSEC\n0\nEOF\n";
    put(out, "fuzz_dxf_reader", "class-objects", std::span(reinterpret_cast<const std::uint8_t*>(dxf.data()), dxf.size()));
}

// Dynamic-block, solid-history and DGN line-style objects for the DXF
// reader, with counts far beyond their lists.
void dxf_dynamic_block_seeds(const fs::path& out) {
    const std::string dxf =
        "0\nSECTION\n2\nOBJECTS\n"
        "0\nBLOCKLOOKUPACTION\n5\n2A\n330\nC\n100\nAcDbBlockLookupAction\n92\n2000000000\n93\n2000000000\n"
        "302\na\n94\n1\n"
        "0\nBLOCKVISIBILITYPARAMETER\n5\n2B\n100\nAcDbBlockVisibilityParameter\n303\nA\n94\n4000000000\n332\n1F\n"
        "0\nBLOCKSTRETCHACTION\n5\n2C\n100\nAcDbBlockStretchAction\n331\n1F\n74\n18446744073709551615\n94\n1\n"
        "0\nACAD_EVALUATION_GRAPH\n5\n2D\n100\nAcDbEvalGraph\n91\n1\n93\n2\n95\n3\n360\n4\n"
        "0\nACSH_LOFT_CLASS\n5\n2E\n100\nAcDbShLoft\n93\n19\n94\n18446744073709551615\n310\nABCD\n"
        "0\nACSH_SWEEP_CLASS\n5\n2F\n100\nAcDbShSweepBase\n92\n16\n1\nsat\n93\n19\n90\n8\n310\n7F\n"
        "0\nLSPOINTCOMPONENT\n5\n30\n100\nAcDbLSPointComponent\n93\n2000000000\n341\n1F\n"
        "0\nLSSTROKEPATTERNCOMPONENT\n5\n31\n100\nAcDbLSStrokePatternComponent\n93\n2000000000\n43\n1\n"
        "0\nENDSEC\n0\nEOF\n";
    put(out, "fuzz_dxf_reader", "dynamic-blocks",
        std::span(reinterpret_cast<const std::uint8_t*>(dxf.data()), dxf.size()));
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus dir> <output dir>\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1], out = argv[2];
    std::error_code ec;
    acis_seeds(out);
    dxf_object_seeds(out);
    dxf_dynamic_block_seeds(out);
    for (const auto& entry : fs::recursive_directory_iterator(corpus, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const auto ext = entry.path().extension().string();
        if (ext == ".rvt" || ext == ".rfa" || ext == ".rte") revit_seeds(entry.path(), out);
        if (ext == ".dwg") drawing_seeds(entry.path(), out);
    }
    return 0;
}
