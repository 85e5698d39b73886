// Every corpus drawing, DXF and DWG, written as R12 DXF and read back: the
// kinds R12 has keep their count, the kinds it lacks come back as pieces,
// and only the kinds without a flattening rule are gone.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "dxf_checker.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

namespace fs = std::filesystem;

// Written as records of their own kind.
const std::set<std::string> kNative = {"POINT", "LINE",   "CIRCLE", "ARC",   "TEXT", "SOLID",
                                       "TRACE", "3DFACE", "ATTDEF", "INSERT"};
// Without a flattening rule: left out of R12 output.
const std::set<std::string> kDropped = {
    "VIEWPORT", "IMAGE", "3DSOLID", "REGION", "BODY", "ACAD_TABLE", "TOLERANCE", "WIPEOUT", "SHAPE", "OLE2FRAME",
    "LIGHT", "SECTIONOBJECT", "PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY", "PLANESURFACE", "EXTRUDEDSURFACE",
    "LOFTEDSURFACE", "REVOLVEDSURFACE", "SWEPTSURFACE", "NURBSURFACE", "SURFACE"};

// Counts only what model space lists directly; entities inside other blocks or in paper space are
// not included. Handles that resolve to no entity are skipped, and a document without the block
// record gives an empty map.
std::map<std::string, std::size_t> model_space_kinds(const CadDocument& doc) {
    std::map<std::string, std::size_t> out;
    const BlockRecord* model = doc.block_records.get("*Model_Space");
    if (!model) return out;
    for (Handle h : model->entity_handles)
        if (const EntityType* e = doc.get_entity(h)) ++out[std::string(e->entity_type())];
    return out;
}

// Picks the reader by extension: exactly ".dwg" goes to the DWG reader, anything else is read as
// DXF. Reader errors are passed on as they are, while a failed file read is replaced by a fixed
// message.
DxfResult<CadDocument> read_source(const fs::path& path) {
    if (path.extension() == ".dwg") {
        auto reader = dwg::dwg_reader::DwgReader::from_file_with_options(path, {});
        if (!reader) return std::unexpected(reader.error());
        return std::move(*reader).read();
    }
    auto bytes = support::file::read_file(path, 1u << 30);
    if (!bytes) return std::unexpected(DxfError::custom("cannot read the corpus file"));
    // The span does not own the data, so bytes has to stay in scope until read has returned.
    auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(*bytes)));
    if (!reader) return std::unexpected(reader.error());
    return std::move(*reader).read();
}

// The parameter is a path relative to the corpus directory.
class R12Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(R12Corpus, WritesAsR12AndReadsBack) {
    const fs::path path = fs::path(SKELVANE_CORPUS_DIR) / GetParam();
    // A checkout without the corpus skips these tests instead of failing them.
    if (!fs::exists(path)) GTEST_SKIP() << "corpus not present";
    auto source = read_source(path);
    ASSERT_TRUE(source) << source.error().to_string();
    auto written = DxfWriter{*source, static_cast<std::uint8_t>(DxfVersion::AC1009), false}.write_to_vec();
    ASSERT_TRUE(written) << written.error().to_string();
    const auto pairs = testing::read_pairs(*written);
    // Must stop the test here, since back() on an empty list is undefined. A closing EOF pair then
    // shows that the output was written to its end.
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs.back(), (testing::Pair{0, "EOF"}));
    auto back_reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(*written)));
    ASSERT_TRUE(back_reader);
    auto back = std::move(*back_reader).read();
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(back->version, DxfVersion::AC1009);

    const auto before = model_space_kinds(*source);
    const auto after = model_space_kinds(*back);
    // Looks up with find because the maps are const, and gives 0 for a kind that does not occur.
    auto count = [](const std::map<std::string, std::size_t>& m, const std::string& k) {
        auto it = m.find(k);
        return it == m.end() ? std::size_t{0} : it->second;
    };
    std::size_t converted = 0, hatches = 0;
    for (const auto& [kind, n] : before) {
        SCOPED_TRACE(kind);
        if (kNative.contains(kind)) {
            // INSERT is compared after the loop, because that check needs the complete hatch
            // count. For the other native kinds the count may grow, since flattened entities can
            // add lines, arcs or texts to it, but it may not shrink.
            if (kind != "INSERT") {
                EXPECT_GE(count(after, kind), n) << "a native kind keeps its records";
            }
        } else if (kind == "HATCH") {
            hatches += n;
        } else if (!kDropped.contains(kind)) {
            // Whatever is in neither set and is no hatch lands here, for example LWPOLYLINE, and
            // also POLYLINE although R12 can hold it as its own record.
            converted += n;
        }
    }
    // Hatches come back as inserts of their blocks; the others as pieces
    // (lines, arcs, texts, polylines ...) beyond the native records.
    EXPECT_GE(count(after, "INSERT") + hatches, count(before, "INSERT"));
    std::size_t native_before = 0, total_after = 0;
    for (const auto& [kind, n] : before)
        if (kNative.contains(kind)) native_before += n;
    for (const auto& [kind, n] : after) total_after += n;
    // The strict comparison holds only if something was converted. With 10 native records and 2
    // converted entities at least 11 records must come back, whereas a purely native drawing may
    // return exactly its 10.
    if (converted > 0) {
        EXPECT_GT(total_after, native_before) << "the flattened kinds leave pieces";
    }
    // Nothing of R12's kinds is lost: every record read back is one R12 has.
    for (const auto& [kind, n] : after)
        EXPECT_TRUE(kNative.contains(kind) || kind == "POLYLINE" || kind.starts_with("DIMENSION")) << kind;
}

// gtest allows only letters, digits and underscores in a parameter's test name, so the path goes
// through test_name_of. The names must also differ from each other, and moulding-package-ac1015
// occurs both as DXF and as DWG, so folder or extension has to remain part of the name.
INSTANTIATE_TEST_SUITE_P(Files, R12Corpus,
                         ::testing::Values("dxf/fireplace-ac1015.dxf", "dxf/keyboard-case-ac1009.dxf",
                                           "dxf/keyboard-case-ac1027-cp932.dxf", "dxf/moulding-package-ac1015.dxf",
                                           "dxf/northstar-ac1015.dxf", "dwg/desk-ac1021.dwg",
                                           "dwg/foundation-plan-ac1018.dwg", "dwg/moulding-package-ac1015.dwg",
                                           "dwg/print-template-ac1032.dwg", "dwg/roof-plan-ac1027.dwg",
                                           "dwg/site-plan-ac1027.dwg", "dwg/stakeout-ac1015.dwg",
                                           "dwg/title-block-ac1024.dwg"),
                         [](const auto& info) { return testing::test_name_of(info.param); });

}  // namespace
}  // namespace plotwerk::io::dxf::writer
