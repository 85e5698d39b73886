// A block's external-reference path (BLOCK 1) and description (BLOCK 4)
// live in its block record; every road that can hold them brings them
// back: DXF text and binary, through DWG and back, and R12 as far as it
// has a place for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Pair = dxf::writer::testing::Pair;
using Pairs = std::vector<Pair>;

constexpr std::string_view kDescription = "A block with a description";

// An external reference XR, a block XR|B1 that depends on it, and a block
// with a description and one line.
std::string drawing_dxf(std::string_view version) {
    std::string out = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n";
    out += version;
    out += "\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    const auto block = [&](std::string_view handle, std::string_view end, std::string_view name, int flags,
                           std::string_view path, std::string_view description, std::string_view body = {}) {
        out += "0\nBLOCK\n5\n" + std::string(handle) + "\n8\n0\n2\n" + std::string(name) + "\n70\n" +
               std::to_string(flags) + "\n10\n1\n20\n2\n30\n0\n3\n" + std::string(name) + "\n1\n" +
               std::string(path) + "\n";
        if (!description.empty()) out += "4\n" + std::string(description) + "\n";
        out += body;
        out += "0\nENDBLK\n5\n" + std::string(end) + "\n8\n0\n";
    };
    block("20", "21", "*Model_Space", 0, "", "");
    block("22", "23", "*Paper_Space", 0, "", "");
    block("24", "25", "XR", 4, "xr.dwg", "");
    block("26", "27", "XR|B1", 48, "", "");
    block("28", "29", "Described", 0, "", kDescription, "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n");
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

CadDocument read_dxf(const std::vector<std::uint8_t>& bytes) {
    return testing::read_dxf_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> write_dxf(const CadDocument& doc, bool binary,
                                    std::uint8_t version = dxf::writer::DxfWriter::kDrawingVersion) {
    auto bytes = dxf::writer::DxfWriter{doc, version, binary}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

using object_links::via_dwg;

// The groups of the BLOCK record of the name, leading blanks taken off;
// none when there is none.
std::optional<Pairs> block_groups(const Pairs& pairs, std::string_view name) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] != Pair{0, "BLOCK"}) continue;
        Pairs groups;
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j)
            groups.emplace_back(pairs[j].first, std::string(support::text::trim(pairs[j].second)));
        if (std::find(groups.begin(), groups.end(), Pair{2, std::string(name)}) != groups.end()) return groups;
    }
    return std::nullopt;
}

std::vector<std::string> values(const Pairs& groups, int code) {
    std::vector<std::string> out;
    for (const auto& [c, v] : groups)
        if (c == code) out.push_back(v);
    return out;
}

using Values = std::vector<std::string>;

// The three blocks as the DXF reader files them: path, description and
// flags in the block record.
void expect_records(const CadDocument& doc, std::string_view description = kDescription) {
    const BlockRecord* xref = doc.block_records.get("XR");
    const BlockRecord* dependent = doc.block_records.get("XR|B1");
    const BlockRecord* described = doc.block_records.get("Described");
    ASSERT_TRUE(xref && dependent && described);
    EXPECT_TRUE(xref->is_xref);
    EXPECT_EQ(xref->xref_path, "xr.dwg");
    EXPECT_TRUE(dependent->xref_dependent && dependent->xref_resolved);
    EXPECT_EQ(dependent->xref_path, "");
    EXPECT_EQ(described->description, description);
    EXPECT_EQ(described->xref_path, "");
}

// The BLOCK records of a written DXF: the path always (empty when there
// is none), the description when there is one.
void expect_blocks(const Pairs& pairs) {
    const auto xref = block_groups(pairs, "XR");
    const auto dependent = block_groups(pairs, "XR|B1");
    const auto described = block_groups(pairs, "Described");
    ASSERT_TRUE(xref && dependent && described);
    EXPECT_EQ(values(*xref, 70), Values{"4"});
    EXPECT_EQ(values(*xref, 1), Values{"xr.dwg"});
    EXPECT_EQ(values(*xref, 4), Values{});
    EXPECT_EQ(values(*dependent, 70), Values{"48"});
    EXPECT_EQ(values(*dependent, 1), Values{""});
    EXPECT_EQ(values(*described, 1), Values{""});
    EXPECT_EQ(values(*described, 4), Values{std::string(kDescription)});
}

TEST(BlockPathAndDescription, ReadersFillTheBlockRecord) {
    const CadDocument dxf = testing::read_dxf_text(drawing_dxf("AC1015"));
    expect_records(dxf);
    expect_records(via_dwg(dxf));
}

// DXF -> DXF and DXF -> DWG -> DXF, in text and in binary.
TEST(BlockPathAndDescription, ComeBackThroughDxfAndDwg) {
    const CadDocument source = testing::read_dxf_text(drawing_dxf("AC1015"));
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const CadDocument dxf = read_dxf(write_dxf(source, binary));
        expect_blocks(dxf::writer::testing::read_pairs(write_dxf(dxf, binary)));
        expect_blocks(dxf::writer::testing::read_pairs(write_dxf(via_dwg(dxf), binary)));
    }
}

// R12 has no place for a description. Its DXF text writes an external
// reference with its flag and path, and a block that depends on one keeps
// only its name without the "|"; an R12 DWG made from the full text keeps
// the path and the flags.
TEST(BlockPathAndDescription, WhatR12Keeps) {
    CadDocument source = testing::read_dxf_text(drawing_dxf("AC1015"));
    const Pairs r12 = dxf::writer::testing::read_pairs(
        write_dxf(source, false, static_cast<std::uint8_t>(DxfVersion::AC1009)));
    const auto xref = block_groups(r12, "XR");
    ASSERT_TRUE(xref);
    EXPECT_EQ(values(*xref, 70), Values{"4"});
    EXPECT_EQ(values(*xref, 1), Values{"xr.dwg"});
    const auto dependent = block_groups(r12, "XR_B1");
    const auto described = block_groups(r12, "Described");
    ASSERT_TRUE(dependent && described);
    EXPECT_EQ(values(*dependent, 70), Values{"0"});
    EXPECT_EQ(values(*described, 1), Values{});
    EXPECT_EQ(values(*described, 4), Values{});

    source.version = DxfVersion::AC1009;
    expect_records(via_dwg(source), "");
}

// A block record without a BLOCK entity (a drawing made in memory) has
// its base point written by every writer: the DXF, text and binary, the
// R12 DXF, and the DWG, which a DXF of it then shows.
TEST(BlockBasePoint, WrittenFromTheRecordWithoutABlockEntity) {
    CadDocument doc;
    BlockRecord b = BlockRecord::make("B1");
    b.base_point = Vector3{1.5, 2, -3};
    for (Handle* h : {&b.handle, &b.block_entity_handle, &b.block_end_handle}) *h = doc.allocate_handle().value();
    ASSERT_TRUE(doc.block_records.add(std::move(b)));
    auto expect_base = [](const Pairs& pairs, std::string_view name) {
        const auto groups = block_groups(pairs, name);
        ASSERT_TRUE(groups);
        const double expected[] = {1.5, 2, -3};
        for (int axis = 0; axis < 3; ++axis) {
            const Values v = values(*groups, 10 * (axis + 1));
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(std::stod(v[0]), expected[axis]);
        }
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        expect_base(dxf::writer::testing::read_pairs(write_dxf(doc, binary)), "B1");
        const CadDocument back = read_dxf(write_dxf(doc, binary));
        const BlockRecord* read = back.block_records.get("B1");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->base_point, (Vector3{1.5, 2, -3}));
    }
    expect_base(dxf::writer::testing::read_pairs(write_dxf(doc, false, static_cast<std::uint8_t>(DxfVersion::AC1009))),
                "B1");
    expect_base(dxf::writer::testing::read_pairs(write_dxf(via_dwg(doc), false)), "B1");
}

}  // namespace
}  // namespace plotwerk::io::dwg
