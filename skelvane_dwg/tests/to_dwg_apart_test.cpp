// What a DWG or DXF cannot hold of a drawing read from DXF is said, and two
// records never become one: names cut to their field that would be
// another's, applications whose names are another's once cleaned for DWG,
// SummaryInfo texts past their field, lists past the counts that DWG
// records and DXF groups hold. Each drawing goes DXF -> DWG -> DXF.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/table_key.hpp"
#include "skelvane_dwg/tests/to_dwg_fixture.hpp"

namespace {

using plotwerk::CadDocument;
using plotwerk::Handle;
using skelvane_dwg::testing::holds_line;
using skelvane_dwg::testing::to_dwg_of;
using skelvane_dwg::testing::to_dxf_of;
using skelvane_dwg::testing::ToDwgRun;

std::string section(std::string_view name, std::string_view body) {
    return fmt::format("0\nSECTION\n2\n{}\n{}0\nENDSEC\n", name, body);
}

std::string drawing(std::string_view sections) { return fmt::format("{}0\nEOF\n", sections); }

std::string table(std::string_view name, std::string_view handle, std::string_view records) {
    return fmt::format("0\nTABLE\n2\n{}\n5\n{}\n70\n1\n{}0\nENDTAB\n", name, handle, records);
}

// Two layers and two blocks whose names differ only past the 32,767
// characters a DWG name holds: the later of each is written under a name
// of its own, said, and comes back apart with what it holds (a line on the
// second layer keeps that layer's colour, an insert its block).
TEST(ToDwgApart, NamesCutToTheirFieldStayApart) {
    const std::string stem(32767, 'N');
    const std::string first = stem + "A", second = stem + "B";
    const std::string layers =
        fmt::format("0\nLAYER\n5\n2A\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n{}\n70\n0\n62\n1\n6\n"
                    "CONTINUOUS\n0\nLAYER\n5\n2B\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n{}\n70\n"
                    "0\n62\n3\n6\nCONTINUOUS\n",
                    first, second);
    const auto record = [](std::string_view handle, const std::string& name) {
        return fmt::format("0\nBLOCK_RECORD\n5\n{}\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n{}\n",
                           handle, name);
    };
    const auto block = [](std::string_view handle, std::string_view owner, const std::string& name) {
        return fmt::format("0\nBLOCK\n5\n{}\n330\n{}\n8\n0\n2\n{}\n70\n0\n10\n0\n20\n0\n30\n0\n3\n{}\n0\nENDBLK\n8\n0\n",
                           handle, owner, name, name);
    };
    const auto insert = [](std::string_view handle, const std::string& name) {
        return fmt::format("0\nINSERT\n5\n{}\n8\n0\n2\n{}\n10\n0\n20\n0\n30\n0\n", handle, name);
    };
    const ToDwgRun run = to_dwg_of(
        "names-apart",
        drawing(section("TABLES", table("LAYER", "2", layers) +
                                      table("BLOCK_RECORD", "1", record("40", first) + record("41", second))) +
                section("BLOCKS", block("42", "40", first) + block("43", "41", second)) +
                section("ENTITIES", fmt::format("0\nLINE\n5\n50\n8\n{}\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n",
                                                second) +
                                        insert("51", first) + insert("52", second))));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(holds_line(run.err, "LAYER 2A: a text of 32768 characters is cut to its first 32767, as much as its "
                                    "DWG field holds"));
    EXPECT_TRUE(holds_line(run.err, "LAYER 2B: a name of 32768 characters is cut to its first 32766 and \"1\" put "
                                    "after them, since as much as its DWG field holds is the name of LAYER 2A"));
    EXPECT_TRUE(holds_line(run.err, "BLOCK_RECORD 41: a name of 32768 characters is cut to its first 32766 and \"1\" "
                                    "put after them, since as much as its DWG field holds is the name of "
                                    "BLOCK_RECORD 40"));
    EXPECT_TRUE(holds_line(run.err, "left out the end of a name of 1 LAYER object: longer than its DWG field holds, "
                                    "and then another record's: written as a name of its own"));

    const CadDocument back = to_dxf_of(run.dwg).document;
    const plotwerk::Layer* kept = back.layers.with_handle(Handle(0x2A));
    const plotwerk::Layer* apart = back.layers.with_handle(Handle(0x2B));
    ASSERT_TRUE(kept && apart);
    EXPECT_EQ(kept->name, stem);
    EXPECT_EQ(apart->name, stem.substr(0, 32766) + "1");
    EXPECT_EQ(apart->color, plotwerk::Color::from_index(3));
    const plotwerk::EntityType* line = back.get_entity(Handle(0x50));
    ASSERT_TRUE(line);
    EXPECT_EQ(std::string_view(line->common().layer), apart->name);
    const plotwerk::BlockRecord* b1 = back.block_records.with_handle(Handle(0x40));
    const plotwerk::BlockRecord* b2 = back.block_records.with_handle(Handle(0x41));
    ASSERT_TRUE(b1 && b2);
    EXPECT_NE(plotwerk::table_key(b1->name), plotwerk::table_key(b2->name));
    const plotwerk::EntityType* second_insert = back.get_entity(Handle(0x52));
    ASSERT_TRUE(second_insert && second_insert->get_if<plotwerk::Insert>());
    EXPECT_EQ(second_insert->get_if<plotwerk::Insert>()->block_name, b2->name);
}

// Applications whose names a DWG holds only without some characters: one
// written with a TAB after it ("ACAD<TAB>", as a writer that ends every
// line with one writes it) is the ACAD application, whose data its data
// joins; "XR|APP" beside "XRAPP" is another application, kept apart under
// a name of its own. No value is lost.
TEST(ToDwgApart, ApplicationsCleanedForDwgKeepTheirData) {
    const std::string apps = "0\nAPPID\n5\n2F\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\nACAD\t\n70\n0\n"
                             "0\nAPPID\n5\n30\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\nXRAPP\n70\n0\n"
                             "0\nAPPID\n5\n31\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\nXR|APP\n70\n0\n";
    const std::string line = "0\nLINE\n5\n50\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                             "1001\nACAD\n1000\nfirst\n1001\nXRAPP\n1000\nplain\n1001\nACAD\t\n1000\nafter a tab\n"
                             "1001\nXR|APP\n1000\npiped\n";
    const ToDwgRun run = to_dwg_of("applications", drawing(section("TABLES", table("APPID", "9", apps)) +
                                                           section("ENTITIES", line)));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_NE(run.err.find("APPID 2F: the name \"ACAD\\t\" is written as \"ACAD1\", since without the characters a DWG "
                           "name cannot hold it is \"ACAD\", the name of APPID "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(", under which its extended data is written\n"), std::string::npos) << run.err;
    EXPECT_TRUE(holds_line(run.err, "APPID 31: the name \"XR|APP\" is written as \"XRAPP1\", since without the "
                                    "characters a DWG name cannot hold it is \"XRAPP\", the name of APPID 30"));
    EXPECT_TRUE(holds_line(run.err, "left out characters of a name of 2 APPID objects: a DWG name cannot hold them, "
                                    "and without them it is another application's: written as a name of its own"));

    const CadDocument back = to_dxf_of(run.dwg).document;
    const plotwerk::EntityType* e = back.get_entity(Handle(0x50));
    ASSERT_TRUE(e);
    std::vector<std::pair<std::string, std::vector<std::string>>> data;
    for (const plotwerk::ExtendedDataRecord& r : e->common().extended_data().records()) {
        auto& [app, texts] = data.emplace_back(r.application_name, std::vector<std::string>{});
        for (const plotwerk::XDataValue& v : r.values)
            if (v.as_text()) texts.emplace_back(*v.as_text());
    }
    using Data = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(data, (Data{{"ACAD", {"first", "after a tab"}}, {"XRAPP", {"plain"}}, {"XRAPP1", {"piped"}}}));
}

// SummaryInfo texts past the 65,534 UTF-16 units their field holds are cut
// between characters, never inside a surrogate pair, and said; the
// header's hyperlink base, cut at 32,767, comes back whole from the
// SummaryInfo copy, as its line says.
TEST(ToDwgApart, SummaryInfoTextsCutBetweenCharacters) {
    const std::string title = std::string(65533, 'a') + "\xF0\x9F\x98\x80";  // U+1F600: two units
    const std::string base(40000, 'h');
    const ToDwgRun run = to_dwg_of(
        "summary", drawing(section("HEADER", fmt::format("9\n$ACADVER\n1\nAC1032\n9\n$TITLE\n1\n{}\n9\n"
                                                         "$HYPERLINKBASE\n1\n{}\n",
                                                         title, base))));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(holds_line(run.err, "summary $TITLE: a text of 65534 characters is cut to its first 65533, as much as "
                                    "its DWG field holds"));
    EXPECT_TRUE(holds_line(run.err, "header $HYPERLINKBASE: a text of 40000 characters is cut to its first 32767, as "
                                    "much as its DWG field holds; a read takes its SummaryInfo copy instead, all "
                                    "40000 characters"));
    EXPECT_TRUE(holds_line(run.err, "left out the end of a text of 1 summary text: longer than its DWG field holds"));

    const CadDocument back = to_dxf_of(run.dwg).document;
    EXPECT_EQ(back.summary_info.title, std::string(65533, 'a'));
    EXPECT_EQ(back.summary_info.hyperlink_base, base);
}

// Lists past what the counts before them hold: a polyface of 40,000
// vertices (its faces name vertices past 32,767, which their 16-bit
// indices cannot: damage of the DXF) is cut to the 32,767 its DWG record
// counts, said; a spline of 40,000 fit points keeps them all through DWG,
// whose counts hold them, and a DXF written from it holds as many as its
// 16-bit count groups count, said; an MLINE line's 40,000 segment
// parameters and a later vertex's extra line are cut to the DWG record's
// counts, said.
TEST(ToDwgApart, ListsPastTheirCountsAreCutAndSaid) {
    constexpr int kMany = 40000;
    std::string polyface = fmt::format("0\nPOLYLINE\n5\n2A\n8\n0\n100\nAcDbEntity\n100\nAcDbPolyFaceMesh\n66\n1\n10\n0\n"
                                       "20\n0\n30\n0\n70\n64\n71\n{}\n72\n2\n",
                                       kMany);
    for (int i = 0; i < kMany; ++i)
        polyface += fmt::format("0\nVERTEX\n8\n0\n100\nAcDbEntity\n100\nAcDbVertex\n100\nAcDbPolyFaceMeshVertex\n10\n{}\n"
                                "20\n{}\n30\n0\n70\n192\n",
                                i, i % 3);
    for (const int first : {1, kMany - 2})
        polyface += fmt::format("0\nVERTEX\n8\n0\n100\nAcDbEntity\n100\nAcDbFaceRecord\n10\n0\n20\n0\n30\n0\n70\n128\n"
                                "71\n{}\n72\n{}\n73\n{}\n",
                                first, first + 1, first + 2);
    polyface += "0\nSEQEND\n8\n0\n";
    std::string spline = fmt::format("0\nSPLINE\n5\n2B\n8\n0\n100\nAcDbEntity\n100\nAcDbSpline\n70\n8\n71\n3\n72\n0\n"
                                     "73\n0\n74\n{}\n42\n0.0000001\n43\n0.0000001\n44\n0.0000000001\n",
                                     kMany);
    for (int i = 0; i < kMany; ++i) spline += fmt::format("11\n{}\n21\n{}\n31\n0\n", i, i % 5);
    std::string mline = fmt::format("0\nMLINE\n5\n2C\n8\n0\n100\nAcDbMline\n2\nSTANDARD\n40\n1\n70\n0\n71\n1\n72\n2\n"
                                    "73\n1\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n11\n0\n21\n0\n31\n0\n12\n1\n"
                                    "22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n74\n{}\n",
                                    kMany);
    for (int i = 0; i < kMany; ++i) mline += fmt::format("41\n{}\n", i);
    mline += "75\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n74\n1\n41\n0\n75\n0\n74\n1\n41\n"
             "0\n75\n0\n";
    const ToDwgRun run = to_dwg_of("counted-lists", drawing(section("ENTITIES", polyface + spline + mline)));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_NE(run.err.find(" do not read as their group's type; the first at line "), std::string::npos) << run.err;
    EXPECT_TRUE(holds_line(run.err, fmt::format("MLINE 2C: {} segment parameters of line 1 of vertex 1 are cut to the "
                                                "first 32767, as many as its DWG record counts",
                                                kMany)));
    EXPECT_TRUE(holds_line(run.err, "MLINE 2C: 2 lines of vertex 2 are cut to the first 1, as many as its DWG record "
                                    "counts"));
    EXPECT_TRUE(holds_line(run.err, "POLYLINE 2A: 40000 vertices are cut to the first 32767, as many as its DWG "
                                    "record counts"));

    const auto [err, back] = to_dxf_of(run.dwg);
    EXPECT_TRUE(holds_line(err, "SPLINE 2B: 40000 fit points are cut to the first 32767, as many as its DXF group "
                                "counts"));
    EXPECT_TRUE(holds_line(err, "left out the end of a list of 1 SPLINE entity: longer than its DXF count holds"));
    const plotwerk::EntityType* p = back.get_entity(Handle(0x2A));
    ASSERT_TRUE(p && p->get_if<plotwerk::PolyfaceMesh>());
    EXPECT_EQ(p->get_if<plotwerk::PolyfaceMesh>()->vertices.size(), 32767u);
    ASSERT_EQ(p->get_if<plotwerk::PolyfaceMesh>()->faces.size(), 2u);
    EXPECT_EQ(p->get_if<plotwerk::PolyfaceMesh>()->faces[0].index3, 3);
    const plotwerk::EntityType* s = back.get_entity(Handle(0x2B));
    ASSERT_TRUE(s && s->get_if<plotwerk::Spline>());
    EXPECT_EQ(s->get_if<plotwerk::Spline>()->fit_points.size(), 32767u);
    const plotwerk::EntityType* m = back.get_entity(Handle(0x2C));
    ASSERT_TRUE(m && m->get_if<plotwerk::MLine>());
    const plotwerk::MLine& ml = *m->get_if<plotwerk::MLine>();
    ASSERT_EQ(ml.vertices.size(), 2u);
    EXPECT_EQ(ml.vertices[0].segment_parameters.at(0).size(), 32767u);
    EXPECT_EQ(ml.vertices[1].segment_parameters.size(), 1u);
}

}  // namespace
