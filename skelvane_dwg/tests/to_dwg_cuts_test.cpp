// What a DWG field cannot hold of a drawing read from DXF is said by
// to-dwg, one line per record naming its kind and handle and one count
// line per kind, and never changes the values beside it: lists longer
// than their counts hold, values not of their group's type (left out) or
// width (written as much as their fields hold, counted apart), a
// line type text past its text area, header and class texts past their
// fields. Each drawing goes DXF -> DWG -> DXF.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "skelvane_dwg/tests/to_dwg_fixture.hpp"

namespace {

using plotwerk::CadDocument;
using plotwerk::Handle;
using skelvane_dwg::testing::back_through_to_dxf;
using skelvane_dwg::testing::to_dwg_of;
using skelvane_dwg::testing::ToDwgRun;

// A DXF of the sections given, with an OBJECTS section whose root
// dictionary (C) names the objects given as (name, handle) and holds the
// objects after it.
std::string dxf_of(std::string_view sections, std::string_view entries = {}, std::string_view objects = {}) {
    return fmt::format("{}0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n{}{}0\nENDSEC\n"
                       "0\nEOF\n",
                       sections, entries, objects);
}

std::string entities_of(std::string_view entities) {
    return fmt::format("0\nSECTION\n2\nENTITIES\n{}0\nENDSEC\n", entities);
}

// Whether stderr holds the line.
::testing::AssertionResult says(const ToDwgRun& run, std::string_view line) {
    return skelvane_dwg::testing::holds_line(run.err, line);
}

// An XRECORD's values that do not fit their groups: each is written in the
// form its code takes, clamped or left out, and said; the values after them
// come back as they were, and a binary chunk past 255 bytes is split.
TEST(ToDwgCuts, XRecordValuesTakeTheirCodesForm) {
    const std::string chunk(600, 'A');  // 300 bytes
    const ToDwgRun run = to_dwg_of(
        "xrecord-values",
        dxf_of({}, "3\nDATA\n350\n2D\n",
               fmt::format("0\nXRECORD\n5\n2D\n330\nC\n100\nAcDbXrecord\n280\n1\n70\n40000\n40\nabc\n280\n300\n"
                           "90\n3000000000\n1\nafter\n310\n{}\n71\n7\n",
                           chunk)));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(says(run, "XRECORD 2D: the value \"40000\" of group 70 is written as 32767, as much as its DWG field "
                          "holds"));
    EXPECT_TRUE(says(run, "XRECORD 2D: the value \"abc\" of group 40 is left out: it does not read as its group's "
                          "type"));
    EXPECT_TRUE(says(run, "XRECORD 2D: the value \"300\" of group 280 is written as 255, as much as its DWG field "
                          "holds"));
    EXPECT_TRUE(says(run, "XRECORD 2D: the value \"3000000000\" of group 90 is written as 2147483647, as much as its "
                          "DWG field holds"));
    EXPECT_TRUE(says(run, "left out a value of 1 XRECORD object: not of its group's type"));
    EXPECT_TRUE(says(run, "wrote 3 values of 1 XRECORD object as much as their DWG fields hold"));

    const CadDocument back = back_through_to_dxf(run.dwg);
    const plotwerk::ObjectType* o = back.objects.find(Handle(0x2D));
    ASSERT_TRUE(o && o->get_if<plotwerk::XRecord>());
    std::vector<std::int32_t> codes;
    for (const plotwerk::XRecordEntry& e : o->get_if<plotwerk::XRecord>()->entries) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<std::int32_t>{70, 280, 90, 1, 310, 310, 71}));
    const auto& e = o->get_if<plotwerk::XRecord>()->entries;
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].value, plotwerk::XRecordValue(std::int16_t{32767}));
    EXPECT_EQ(e[1].value, plotwerk::XRecordValue(std::uint8_t{255}));
    EXPECT_EQ(e[2].value, plotwerk::XRecordValue(std::int32_t{2147483647}));
    EXPECT_EQ(e[3].value, plotwerk::XRecordValue(std::string("after")));
    const auto* first = std::get_if<plotwerk::XRecordBytes>(&e[4].value);
    const auto* second = std::get_if<plotwerk::XRecordBytes>(&e[5].value);
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)->size() + (*second)->size(), 300u);
    EXPECT_EQ(e[6].value, plotwerk::XRecordValue(std::int16_t{7}));
}

// The count lines of XRECORD values tell a value written as much as its
// field holds (no loss) from one left out, record by record.
TEST(ToDwgCuts, XRecordCountLinesTellAClampFromALoss) {
    const std::string clamped = "70\n40000\n";
    const std::string lost = "40\nabc\n";
    struct Case {
        const char* name;
        std::string first, second;  // the values of two xrecords
        std::vector<std::string> said, not_said;
    };
    const std::string wrote_two = "wrote 2 values of 2 XRECORD objects as much as their DWG fields hold";
    const std::string wrote_one = "wrote 1 value of 1 XRECORD object as much as its DWG field holds";
    const std::string left_out = "left out a value of 1 XRECORD object: not of its group's type";
    const Case cases[] = {
        {"clamped-only", clamped, clamped, {wrote_two}, {"left out a value of"}},
        {"left-out-only", lost, "1\nkept\n", {left_out}, {"wrote "}},
        {"both", clamped + lost, "1\nkept\n", {wrote_one, left_out}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToDwgRun run = to_dwg_of(
            std::string("xrecord-count-") + c.name,
            dxf_of({}, "3\nA\n350\n2D\n3\nB\n350\n2E\n",
                   fmt::format("0\nXRECORD\n5\n2D\n330\nC\n100\nAcDbXrecord\n280\n1\n{}"
                               "0\nXRECORD\n5\n2E\n330\nC\n100\nAcDbXrecord\n280\n1\n{}",
                               c.first, c.second)));
        ASSERT_TRUE(run.result) << run.result.error();
        for (const std::string& line : c.said) EXPECT_TRUE(says(run, line));
        for (const std::string& start : c.not_said) EXPECT_EQ(run.err.find(start), std::string::npos) << run.err;
    }
}

std::string line_type_table(std::string_view records) {
    return fmt::format("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n5\n3\n70\n1\n0\nSTYLE\n5\n11\n2\nStandard\n70\n0\n"
                       "40\n0\n41\n1\n50\n0\n71\n0\n42\n1\n3\ntxt\n4\n\n0\nENDTAB\n"
                       "0\nTABLE\n2\nLTYPE\n5\n5\n70\n2\n{}0\nENDTAB\n0\nENDSEC\n",
                       records);
}

// Line types past what their DWG record holds: 300 dashes are cut to the
// 255 its count holds, with a pattern length of theirs; of three texts of 100 characters the third passes
// the text area and is left out, coming back empty rather than as another
// dash's text.
TEST(ToDwgCuts, LineTypeDashesAndTexts) {
    std::string dashes = "0\nLTYPE\n5\n30\n2\nDASHES\n70\n0\n3\n\n72\n65\n73\n300\n40\n300\n";
    for (int i = 0; i < 300; ++i) dashes += "49\n1\n74\n0\n";
    std::string texts = "0\nLTYPE\n5\n31\n2\nTEXTS\n70\n0\n3\n\n72\n65\n73\n3\n40\n3\n";
    for (const char c : {'a', 'b', 'c'})
        texts += fmt::format("49\n1\n74\n2\n75\n0\n340\n11\n46\n1\n50\n0\n44\n0\n45\n0\n9\n{}\n", std::string(100, c));
    const ToDwgRun run = to_dwg_of("line-types", dxf_of(line_type_table(dashes + texts)));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(says(run, "LTYPE 30: 300 dashes are cut to the first 255, as many as its DWG record counts"));
    EXPECT_TRUE(says(run, "LTYPE 31: the text of dash 3 (100 characters) is left out: it passes the 512 bytes of the "
                          "text area"));
    EXPECT_TRUE(says(run, "left out the end of a list of 1 LTYPE object: longer than its DWG count holds"));
    EXPECT_TRUE(says(run, "left out a text of a dash of 1 LTYPE object: past the text area of its DWG record"));

    const CadDocument back = back_through_to_dxf(run.dwg);
    const plotwerk::LineType* cut = back.line_types.get("DASHES");
    const plotwerk::LineType* with_texts = back.line_types.get("TEXTS");
    ASSERT_TRUE(cut && with_texts);
    EXPECT_EQ(cut->elements.size(), 255u);
    // The pattern of the dashes kept, as long as they are.
    EXPECT_EQ(cut->pattern_length, 255.0);
    ASSERT_EQ(with_texts->elements.size(), 3u);
    EXPECT_EQ(with_texts->elements[0].text, std::string(100, 'a'));
    EXPECT_EQ(with_texts->elements[1].text, std::string(100, 'b'));
    EXPECT_EQ(with_texts->elements[2].text, "");
}

// A multiline style of 300 elements and its multiline's 300 lines are cut
// to the 255 a byte counts; a multiline of 40,000 vertices to the 32,767
// a short counts; a spatial filter of 40,000 points likewise.
TEST(ToDwgCuts, MultilinesAndFiltersPastTheirCounts) {
    std::string style = "0\nMLINESTYLE\n5\n40\n330\nE\n100\nAcDbMlineStyle\n2\nBIG\n70\n0\n3\n\n62\n256\n51\n90\n"
                        "52\n90\n71\n300\n";
    for (int i = 0; i < 300; ++i) style += fmt::format("49\n{}\n62\n256\n6\nBYLAYER\n", i * 0.1);
    const std::string styles = "0\nDICTIONARY\n5\nE\n330\nC\n100\nAcDbDictionary\n3\nBIG\n350\n40\n" + style;
    const auto mline = [](std::string_view handle, int vertices, int lines) {
        std::string out = fmt::format("0\nMLINE\n5\n{}\n8\n0\n100\nAcDbMline\n2\nBIG\n340\n40\n40\n1\n70\n0\n71\n1\n"
                                      "72\n{}\n73\n{}\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n",
                                      handle, vertices, lines);
        for (int v = 0; v < vertices; ++v) {
            out += fmt::format("11\n{}\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n", v);
            for (int l = 0; l < lines; ++l) out += "74\n1\n41\n0\n75\n0\n";
        }
        return out;
    };
    std::string filter = "0\nSPATIAL_FILTER\n5\n50\n330\nC\n100\nAcDbFilter\n100\nAcDbSpatialFilter\n70\n40000\n";
    for (int i = 0; i < 40000; ++i) filter += fmt::format("10\n{}\n20\n{}\n", i, i % 7);
    filter += "210\n0\n220\n0\n230\n1\n11\n0\n21\n0\n31\n0\n71\n1\n72\n0\n73\n0\n";
    const ToDwgRun run =
        to_dwg_of("multilines", dxf_of(entities_of(mline("41", 2, 300) + mline("42", 40000, 1)),
                                       "3\nACAD_MLINESTYLE\n350\nE\n3\nFILTER\n350\n50\n", styles + filter));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(says(run, "MLINESTYLE 40: 300 elements are cut to the first 255, as many as its DWG record counts"));
    EXPECT_TRUE(says(run, "MLINE 41: 300 lines are cut to the first 255, as many as its DWG record counts"));
    EXPECT_TRUE(says(run, "MLINE 42: 40000 vertices are cut to the first 32767, as many as its DWG record counts"));
    EXPECT_TRUE(says(run, "SPATIAL_FILTER 50: 40000 points are cut to the first 32767, as many as its DWG record "
                          "counts"));
    EXPECT_TRUE(says(run, "left out the end of a list of 2 MLINE entities: longer than its DWG count holds"));

    const CadDocument back = back_through_to_dxf(run.dwg);
    const plotwerk::ObjectType* s = back.objects.find(Handle(0x40));
    ASSERT_TRUE(s && s->get_if<plotwerk::MLineStyle>());
    EXPECT_EQ(s->get_if<plotwerk::MLineStyle>()->elements.size(), 255u);
    const plotwerk::EntityType* many = back.get_entity(Handle(0x42));
    ASSERT_TRUE(many && many->get_if<plotwerk::MLine>());
    EXPECT_EQ(many->get_if<plotwerk::MLine>()->vertices.size(), 32767u);
    const plotwerk::ObjectType* f = back.objects.find(Handle(0x50));
    ASSERT_TRUE(f && f->get_if<plotwerk::SpatialFilter>());
    EXPECT_EQ(f->get_if<plotwerk::SpatialFilter>()->boundary.size(), 32767u);
}

// Header texts and a class's names past 32,767 characters are cut and
// said (of a class the DWG lists: one of its records', or of the objects
// every drawing holds); 300 custom properties all come back.
TEST(ToDwgCuts, HeaderAndClassTextsAndCustomProperties) {
    const std::string long_text(40000, 'h');
    std::string header = fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n9\n$MENU\n1\n{}\n"
                                     "9\n$PROJECTNAME\n1\n{}\n",
                                     long_text, long_text);
    for (int i = 0; i < 300; ++i)
        header += fmt::format("9\n$CUSTOMPROPERTYTAG\n1\nTAG{}\n9\n$CUSTOMPROPERTY\n1\nvalue {}\n", i, i);
    header += "0\nENDSEC\n";
    const std::string classes = fmt::format("0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nLAYOUT\n2\n{}\n3\nACME\n90\n0\n"
                                            "280\n0\n281\n0\n0\nENDSEC\n",
                                            std::string(40000, 'c'));
    const ToDwgRun run = to_dwg_of("header-texts", dxf_of(header + classes));
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(says(run, "header $MENU: a text of 40000 characters is cut to its first 32767, as much as its DWG "
                          "field holds"));
    EXPECT_TRUE(says(run, "header $PROJECTNAME: a text of 40000 characters is cut to its first 32767, as much as its "
                          "DWG field holds"));
    EXPECT_TRUE(says(run, "class LAYOUT: a text of 40000 characters is cut to its first 32767, as much as its DWG "
                          "field holds"));
    EXPECT_TRUE(says(run, "left out the end of a text of 2 header variables: longer than its DWG field holds"));
    EXPECT_TRUE(says(run, "left out the end of a text of 1 class: longer than its DWG field holds"));

    const CadDocument back = back_through_to_dxf(run.dwg);
    EXPECT_EQ(back.header.menu, long_text.substr(0, 32767));
    EXPECT_EQ(back.header.projectname, long_text.substr(0, 32767));
    ASSERT_EQ(back.summary_info.custom_properties.size(), 300u);
    EXPECT_EQ(back.summary_info.custom_properties.back(), (std::pair<std::string, std::string>{"TAG299", "value 299"}));
}

// Integers past their group's width in a DXF (one table of widths for every
// record, a true colour's 24 bits among them) and reals that hold no finite
// number are named as damage, as any value that does not read as its
// group's type is; the drawing goes on to DWG and back.
TEST(ToDwgCuts, DxfIntegersPastTheirWidthAreDamage) {
    struct Case {
        const char* name;
        std::string entity;
        int code;
        const char* value;
    };
    const std::string line = "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    const std::vector<Case> cases = {
        {"hatch-lines", "0\nHATCH\n5\n2B\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n2\nP\n70\n0\n71\n0\n91\n0\n75\n0\n"
                        "76\n1\n52\n0\n41\n1\n77\n0\n78\n33000\n",
         78, "33000"},
        {"hatch-dashes", "0\nHATCH\n5\n2B\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n2\nP\n70\n0\n71\n0\n91\n0\n75\n0\n"
                         "76\n1\n52\n0\n41\n1\n77\n0\n78\n1\n53\n0\n43\n0\n44\n0\n45\n0\n46\n1\n79\n33000\n",
         79, "33000"},
        {"minsert", "0\nINSERT\n5\n2B\n8\n0\n2\n*Model_Space\n10\n0\n20\n0\n30\n0\n70\n40000\n", 70, "40000"},
        {"xdata-16", line + "1001\nACAD\n1070\n40000\n", 1070, "40000"},
        {"xdata-32", line + "1001\nACAD\n1071\n3000000000\n", 1071, "3000000000"},
        {"mtext-columns", "0\nMTEXT\n5\n2B\n8\n0\n100\nAcDbMText\n10\n0\n20\n0\n30\n0\n40\n1\n1\nT\n75\n1\n76\n40000\n",
         76, "40000"},
        {"face-index", "0\nPOLYLINE\n5\n2B\n8\n0\n66\n1\n70\n64\n71\n3\n72\n1\n0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n192\n"
                       "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n40000\n0\nSEQEND\n8\n0\n",
         73, "40000"},
        {"colour-25-bits", "0\nLINE\n5\n2A\n8\n0\n420\n16777216\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n", 420, "16777216"},
        {"colour-32-bits", "0\nCIRCLE\n5\n2A\n8\n0\n420\n4278190335\n10\n0\n20\n0\n30\n0\n40\n1\n", 420, "4278190335"},
        {"height-inf", "0\nTEXT\n5\n2B\n8\n0\n10\n0\n20\n0\n30\n0\n40\ninf\n1\nT\n", 40, "inf"},
        {"end-minus-inf", "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n-inf\n21\n1\n31\n0\n", 11, "-inf"},
        {"end-nan", "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\nnan\n31\n0\n", 21, "nan"},
        {"end-past-double", "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1e400\n", 31, "1e400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToDwgRun run = to_dwg_of(c.name, dxf_of(entities_of(c.entity)));
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_NE(run.err.find("1 value does not read as its group's type, at line "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(fmt::format(", group {}: \"{}\"\n", c.code, c.value)), std::string::npos) << run.err;
        EXPECT_TRUE(back_through_to_dxf(run.dwg).get_entity(Handle(c.entity.find("\n5\n2B\n") != std::string::npos
                                                                            ? 0x2B
                                                                            : 0x2A)));
    }
}

}  // namespace
