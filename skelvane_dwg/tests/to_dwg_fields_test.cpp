// Values a DWG field cannot hold as a DXF gives them, through to-dwg and
// back through to-dxf: each is written as the nearest value its field
// holds (or, for an enumeration past its values, the value the read took)
// and said with its record, then counted.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "skelvane_dwg/tests/to_dwg_fixture.hpp"

namespace {

using plotwerk::CadDocument;
using plotwerk::HeaderVariables;
using skelvane_dwg::testing::holds_line;
using skelvane_dwg::testing::to_dwg_of;
using skelvane_dwg::testing::to_dxf_of;
using skelvane_dwg::testing::ToDwgRun;

std::string dxf_of(std::string_view header, std::string_view sections, std::string_view entities = {}) {
    return fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n{}0\nENDSEC\n{}0\nSECTION\n2\nENTITIES\n{}"
                       "0\nENDSEC\n0\nEOF\n",
                       header, sections, entities);
}

// The lines of stderr, in order.
std::vector<std::string> lines_of(const std::string& err) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(err.substr(start, end - start));
    return out;
}

// The header values a DWG holds in a byte: a number or a choice past it is
// written as the nearer bound, a word of flags as the bits the byte holds;
// a value the byte holds stays as it is, unsaid.
TEST(ToDwgFields, HeaderBytesAsNearAsTheirFieldHolds) {
    struct Case {
        std::string_view name;
        std::int16_t given;
        std::int16_t HeaderVariables::* field;
        std::int16_t back;
    };
    const Case cases[] = {
        {"$SORTENTS", 300, &HeaderVariables::sortents, 44},  // flags: bit 256 has no place
        {"$INDEXCTL", -1, &HeaderVariables::indexctl, 255},  // flags: every bit the byte has
        {"$HIDETEXT", -2, &HeaderVariables::hidetext, 0},
        {"$DIMASSOC", 300, &HeaderVariables::dimassoc, 255},
        {"$HALOGAP", 1000, &HeaderVariables::halogap, 255},
        {"$OBSLTYPE", 256, &HeaderVariables::obsltype, 255},
        {"$INTERSECTIONDISPLAY", 511, &HeaderVariables::intersectiondisplay, 255},
        {"$LOFTNORMALS", 200, &HeaderVariables::loftnormals, 200},
    };
    std::string header;
    std::vector<std::string> said;
    for (const Case& c : cases) {
        header += fmt::format("9\n{}\n280\n{}\n", c.name, c.given);
        if (c.given != c.back)
            said.push_back(fmt::format("header {}: the value {} is written as {}, as much as its DWG field holds",
                                       c.name, c.given, c.back));
    }
    said.push_back("wrote 7 values of 7 header variables as much as their DWG fields hold");
    const ToDwgRun run = to_dwg_of("fields-header-bytes", dxf_of(header, {}));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(lines_of(run.err), said);
    const CadDocument back = to_dxf_of(run.dwg).document;
    for (const Case& c : cases) EXPECT_EQ(back.header.*c.field, c.back) << c.name;
}

// A class's proxy flags: a DXF gives 32 bits, a DWG record holds 16; the
// word is written with the bits its field holds, each flag kept that it
// has a place for.
TEST(ToDwgFields, ClassProxyFlagsAsTheBitsTheirFieldHolds) {
    const std::string classes =
        "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nLAYOUT\n2\nAcDbLayout\n3\nObjectDBX Classes\n90\n70000\n91\n0\n280\n0\n"
        "281\n0\n0\nCLASS\n1\nSCALE\n2\nAcDbScale\n3\nObjectDBX Classes\n90\n-1\n91\n0\n280\n0\n281\n0\n0\nENDSEC\n";
    const ToDwgRun run = to_dwg_of("fields-class-flags", dxf_of({}, classes));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(lines_of(run.err),
              (std::vector<std::string>{
                  "class LAYOUT: the value 70000 of group 90 is written as 4464, as much as its DWG field holds",
                  "class SCALE: the value -1 of group 90 is written as 65535, as much as its DWG field holds",
                  "wrote 2 values of 2 classes as much as their DWG fields hold"}));
    const CadDocument back = to_dxf_of(run.dwg).document;
    ASSERT_TRUE(back.classes.get_by_name("LAYOUT") && back.classes.get_by_name("SCALE"));
    EXPECT_EQ(back.classes.get_by_name("LAYOUT")->proxy_flags, 4464);
    EXPECT_EQ(back.classes.get_by_name("SCALE")->proxy_flags, 65535);
}

// Enumerations past their values: the read takes a TEXT's alignments of
// 300 as 0 and an MTEXT's attachment, direction and spacing style as 1,
// the values no nearest one means anything for, and the write says each.
TEST(ToDwgFields, EnumerationsPastTheirValuesAreSaid) {
    const std::string entities =
        "0\nTEXT\n5\n2B\n8\n0\n100\nAcDbEntity\n100\nAcDbText\n10\n0\n20\n0\n30\n0\n40\n1\n1\nabc\n72\n300\n"
        "100\nAcDbText\n73\n300\n"
        "0\nMTEXT\n5\n2C\n8\n0\n100\nAcDbEntity\n100\nAcDbMText\n10\n0\n20\n0\n30\n0\n40\n1\n71\n300\n72\n300\n"
        "73\n300\n1\nabc\n"
        // Values of their fields: nothing to say.
        "0\nMTEXT\n5\n2D\n8\n0\n100\nAcDbEntity\n100\nAcDbMText\n10\n0\n20\n0\n30\n0\n40\n1\n71\n5\n72\n3\n73\n2\n"
        "1\nabc\n";
    const ToDwgRun run = to_dwg_of("fields-enumerations", dxf_of({}, {}, entities));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(lines_of(run.err),
              (std::vector<std::string>{
                  "TEXT 2B: the value 300 of group 72 is written as 0, as much as its DWG field holds",
                  "TEXT 2B: the value 300 of group 73 is written as 0, as much as its DWG field holds",
                  "MTEXT 2C: the value 300 of group 71 is written as 1, as much as its DWG field holds",
                  "MTEXT 2C: the value 300 of group 72 is written as 1, as much as its DWG field holds",
                  "MTEXT 2C: the value 300 of group 73 is written as 1, as much as its DWG field holds",
                  "wrote 3 values of 1 MTEXT entity as much as their DWG fields hold",
                  "wrote 2 values of 1 TEXT entity as much as their DWG fields hold"}));
    const CadDocument back = to_dxf_of(run.dwg).document;
    const auto* text = back.get_entity(plotwerk::Handle(0x2B))->get_if<plotwerk::Text>();
    const auto* mtext = back.get_entity(plotwerk::Handle(0x2C))->get_if<plotwerk::MText>();
    const auto* kept = back.get_entity(plotwerk::Handle(0x2D))->get_if<plotwerk::MText>();
    ASSERT_TRUE(text && mtext && kept);
    EXPECT_EQ(text->horizontal_alignment, 0);
    EXPECT_EQ(text->vertical_alignment, 0);
    EXPECT_EQ(mtext->attachment_point, 1);
    EXPECT_EQ(mtext->drawing_direction, 1);
    EXPECT_EQ(mtext->line_spacing_style, 1);
    EXPECT_EQ(kept->attachment_point, 5);
    EXPECT_EQ(kept->drawing_direction, 3);
    EXPECT_EQ(kept->line_spacing_style, 2);
}

}  // namespace
